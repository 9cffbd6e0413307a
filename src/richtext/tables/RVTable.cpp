// The table item: cells, rows, grid operations and the plain-text form.

#include "richtext/tables/RVTable.h"

#include <QPainter>

#include <algorithm>
#include <unordered_set>

#include "platform/PropertyStream.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Thrown by the grid and item operations when an index, span or count is out of range. Being
// [[noreturn]] lets callers use it as the whole body of an if, with no else.
[[noreturn]] void badIndex() { throw ERichTextError("Invalid row or column index"); }

}  // namespace

// ---- cells --------------------------------------------------------------------------

TRVTableCellData::TRVTableCellData(TRVTableRow* row) : TRVItemFormattedData(row) {
  // A new cell always holds one empty text item with style 0 and paragraph 0. In strict mode,
  // DocHasContent treats exactly this item as no content.
  AddTextItem(QByteArray(), 0, 0);
}


// The cell's row is kept in the inherited List pointer. PutCell, InsertCell and adopt set it,
// while SetCells, ReplaceCells and Dispose clear it, so this returns null for a parked or detached
// cell.
TRVTableRow* TRVTableCellData::Row() const { return static_cast<TRVTableRow*>(List); }

// Looks up the row's LayoutIndex in the table's formatted RowTops. It gives 0 when the cell has no
// row, the row has no grid, the grid has no table, or the index falls outside the vector (for
// instance before any formatting).
int TRVTableCellData::Top() const {
  const TRVTableRow* row = Row();
  const TRVTableItemInfo* t = row && row->Rows ? row->Rows->Table : nullptr;
  if (!t) return 0;
  const std::vector<int>& tops = t->Formatting.RowTops;
  return row->LayoutIndex >= 0 && row->LayoutIndex < int(tops.size()) ? tops[size_t(row->LayoutIndex)] : 0;
}

TRVTableItemInfo* TRVTableCellData::GetTable() const {
  const TRVTableRow* row = Row();
  return row && row->Rows ? row->Rows->Table : nullptr;
}

// Falls back to the style that was current when the table was created. Inserting clears
// StyleBeforeInserting once a host document supplies the style.
TRVStyle* TRVTableCellData::GetRVStyle() const {
  if (TRVStyle* style = TRVItemFormattedData::GetRVStyle()) return style;
  const TRVTableRow* row = Row();
  return row && row->Rows ? row->Rows->StyleBeforeInserting : nullptr;
}

bool TRVTableCellData::HasContent(bool strict) const { return DocHasContent(*this, strict); }

// More than one item counts as content and none counts as empty. With exactly one item, strict
// mode counts it as empty only when it is style 0, paragraph 0 and has no raw text. Non-strict
// mode counts any text item (StyleNo >= 0) without text as empty, and any non-text item (negative
// StyleNo) as content.
bool TRVTableCellData::DocHasContent(const TCustomRVData& d, bool strict) {
  if (d.ItemCount() > 1) return true;
  if (d.ItemCount() == 0) return false;
  const TCustomRVItemInfo* item = d.GetItem(0);
  if (strict)
    return !(item->StyleNo == 0 && item->ParaNo == 0 && d.GetItemTextRaw(0).isEmpty());
  if (item->StyleNo >= 0) return !d.GetItemTextRaw(0).isEmpty();
  return true;
}

// Copies the look (colors, borders, alignment, background) but never the content or the spans.
// With divide, the best sizes are divided by the divisors, each clamped to at least 1: BestWidth
// 300 with colDivisor 3 gives 100. Without divide, BestWidth and BestHeight keep their old values,
// so callers set them afterwards.
void TRVTableCellData::AssignProperties(const TRVTableCellData& s, bool divide, int colDivisor,
                                        int rowDivisor) {
  Color = s.Color;
  BorderColor = s.BorderColor;
  BorderLightColor = s.BorderLightColor;
  TVLDColor = s.TVLDColor;
  TVLBColor = s.TVLBColor;
  TVLLColor = s.TVLLColor;
  VisibleBorders = s.VisibleBorders;
  VAlign = s.VAlign;
  SetBackgroundImage(s.BackgroundImage());
  BackgroundStyle = s.BackgroundStyle;
  BackgroundImageFileName = s.BackgroundImageFileName;
  if (divide) {
    BestWidth = s.BestWidth / std::max(1, colDivisor);
    BestHeight = s.BestHeight / std::max(1, rowDivisor);
  }
}

// The cell owns its own copy of the image. Passing the image it already holds returns early,
// because resetting first would destroy the argument. Null or empty clears the image; anything
// else is cloned, so the caller keeps its object.
void TRVTableCellData::SetBackgroundImage(const TRVGraphic* image) {
  if (image == backgroundImage_.get()) return;
  if (!image || image->IsEmpty())
    backgroundImage_.reset();
  else
    backgroundImage_ = image->Clone();
}

// Cell width minus the padding on both sides: width 100 with CellPadding 4 gives 92. Without a
// table there is no padding.
int TRVTableCellData::GetAreaWidth() const {
  const TRVTableItemInfo* t = GetTable();
  return Width() - 2 * (t ? t->CellPadding : 0);
}

int TRVTableCellData::GetAreaHeight() const {
  const TRVTableItemInfo* t = GetTable();
  return Height - 2 * (t ? t->CellPadding : 0);
}

// ---- rows ---------------------------------------------------------------------------

TRVTableRow::~TRVTableRow() {
  // The row owns its cells. Null entries mark covered positions, and deleting them does nothing.
  for (TRVTableCellData* c : cells_) delete c;
}

TCustomRVData* TRVTableRow::GetParentRVData() const { return Rows ? Rows->HostRVData : nullptr; }

// The fresh cell holds only its empty text item, so there are no widgets or links to note.
TRVTableCellData* TRVTableRow::Add() {
  cells_.push_back(new TRVTableCellData(this));
  return cells_.back();
}

// The index must lie in 0..Count(); it is not checked here.
TRVTableCellData* TRVTableRow::Insert(int index) {
  auto* c = new TRVTableCellData(this);
  cells_.insert(cells_.begin() + index, c);
  return c;
}

// The cell may be null, which inserts a covered position. A real cell is pointed at this row and
// unparked before the table learns of its widgets and links.
void TRVTableRow::InsertCell(int index, TRVTableCellData* cell) {
  if (cell) {
    cell->List = this;
    cell->Unpark();
  }
  cells_.insert(cells_.begin() + index, cell);
  noteWidgets(cell);
}

void TRVTableRow::noteWidgets(TRVTableCellData* cell) {
  // Until the table lists its cells holding widgets (hyperlinks), nothing
  // is noted and the cell is not read.
  if (!cell || !Rows || !Rows->Table) return;
  TRVTableItemInfo* t = Rows->Table;
  // Each list is extended only when the table reports it as already known, so a cell is never
  // noted into a list that has not been built.
  if (t->WidgetCellsKnown() && cell->HoldsWidgetItems()) t->NoteWidgetCell(*cell);
  if (t->LinkCellsKnown() && (cell->NextJumpID != 0 || cell->NumberedJumps != 0)) t->NoteLinkCell(*cell);
}

// Overwrites the entry without freeing the old one. Callers use it on null (covered) positions, or
// on positions whose cell they have already moved or freed.
void TRVTableRow::PutCell(int index, TRVTableCellData* cell) {
  if (cell) {
    cell->List = this;
    cell->Unpark();
  }
  cells_[size_t(index)] = cell;
  noteWidgets(cell);
}

// Leaves a null entry so the row keeps its width, marking the position as covered. The cell is
// parked while a change is being recorded and deleted otherwise.
void TRVTableRow::FreeCell(int index) {
  TRVTableCellData* cell = cells_[size_t(index)];
  cells_[size_t(index)] = nullptr;
  if (Rows) Rows->Dispose(cell);
  else delete cell;
}

// Unlike FreeCell, this shrinks the row by one entry. It is used when whole columns go.
void TRVTableRow::Remove(int index) {
  TRVTableCellData* cell = cells_[size_t(index)];
  cells_.erase(cells_.begin() + index);
  if (Rows) Rows->Dispose(cell);
  else delete cell;
}

void TRVTableRow::SetCells(std::vector<TRVTableCellData*> cells) {
  // A cell that leaves for no other row stops naming this one, which may go.
  for (TRVTableCellData* c : cells_)
    if (c && c->List == this) c->List = nullptr;
  // The new list is adopted after the old cells are released, so a cell present in both lists
  // still names this row afterwards.
  cells_ = std::move(cells);
  for (TRVTableCellData* c : cells_) adopt(c);
}

// Replaces count entries starting at first with n given cells (nulls allowed), so the row grows by
// n - count. The replaced cells are only detached, never freed: the caller takes them over.
void TRVTableRow::ReplaceCells(int first, int count, TRVTableCellData* const* cells, int n) {
  if (first < 0 || count < 0 || n < 0 || first + count > Count()) badIndex();
  // Only the entries replaced are read: the cells around them stay as
  // they are, in this row.
  for (int i = first; i < first + count; ++i)
    if (TRVTableCellData* c = cells_[size_t(i)]; c && c->List == this) c->List = nullptr;
  // A column change moves a row's few entries by one or two: shifted in
  // place, not through the general insert and erase.
  const int size = Count(), d = n - count;
  // Example: size 5, first 1, count 1, n 3 gives d = 2. Two slots are appended, entries 2..4 move
  // to 4..6, then positions 1..3 receive the three new cells.
  if (d > 0) {
    for (int i = 0; i < d; ++i) cells_.push_back(nullptr);
    for (int i = size - 1; i >= first + count; --i) cells_[size_t(i + d)] = cells_[size_t(i)];
  } else if (d < 0) {
    // When shrinking, the later entries move left by -d before the now-stale tail is erased.
    for (int i = first + count; i < size; ++i) cells_[size_t(i + d)] = cells_[size_t(i)];
    cells_.erase(cells_.end() + d, cells_.end());
  }
  for (int i = 0; i < n; ++i) {
    cells_[size_t(first + i)] = cells[i];
    adopt(cells[i]);
  }
}

// Shared step of SetCells and ReplaceCells. Null entries stay as covered positions.
void TRVTableRow::adopt(TRVTableCellData* cell) {
  if (!cell) return;
  cell->List = this;
  cell->Unpark();
  noteWidgets(cell);
}

// While Parking is set, a removed cell is kept instead of deleted, presumably for the change being
// recorded. Its controls are detached, with the last parked cell passed to DetachControls. It then
// stops naming a row and drops its other-width layout before being appended.
void TRVTableRows::Dispose(TRVTableCellData* cell) {
  if (!cell) return;
  if (Parking) {
    // Every cell a change parks is of this grid: one outermost document.
    cell->DetachControls(Parking->empty() ? nullptr : Parking->back());
    cell->List = nullptr;
    cell->DropOtherWidthLayout();
    Parking->push_back(cell);
  } else {
    delete cell;
  }
}

// Rows missing from the new list are first emptied with SetCells({}), which leaves their former
// cells alive and no longer naming them, and then deleted. Every kept row is pointed at this grid.
// The table's widget and link lists are then forgotten, because the cell set may have changed.
void TRVTableRows::SetRowObjects(std::vector<TRVTableRow*> rows) {
  std::unordered_set<const TRVTableRow*> staying(rows.begin(), rows.end());
  for (TRVTableRow* row : rows_)
    if (!staying.count(row)) {
      row->SetCells({});
      delete row;
    }
  rows_ = std::move(rows);
  for (TRVTableRow* row : rows_) row->Rows = this;
  if (Table) {
    Table->ForgetWidgetCells();
    Table->ForgetLinkCells();
  }
}

void TRVTableRows::ReplaceRowObjects(int first, int count, std::vector<TRVTableRow*> rows) {
  if (first < 0 || count < 0 || first + count > Count()) badIndex();
  // A row that keeps its place stays (a change of the columns keeps every
  // row); the others are looked up among the new ones.
  std::unordered_set<const TRVTableRow*> staying;
  bool listed = false;
  for (int r = first; r < first + count; ++r) {
    TRVTableRow* row = rows_[size_t(r)];
    // Fast path: a row that stays at the same relative position is skipped. The set of new rows is
    // built only on the first mismatch.
    if (size_t(r - first) < rows.size() && rows[size_t(r - first)] == row) continue;
    if (!listed) {
      staying.insert(rows.begin(), rows.end());
      listed = true;
    }
    // A row that goes is emptied before deletion, so its cells survive wherever else they are
    // held.
    if (!staying.count(row)) {
      row->SetCells({});
      delete row;
    }
  }
  // The cells of this grid's rows were noted as they came into them; a
  // row from elsewhere brings cells the table has not seen.
  for (TRVTableRow* row : rows)
    if (row->Rows != this) {
      row->Rows = this;
      for (TRVTableCellData* cell : row->Cells()) row->noteWidgets(cell);
    }
  // The splice happens after the old rows are handled, and the count is validated at entry, so the
  // erase range is always inside rows_.
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  rows_.insert(rows_.begin() + first, rows.begin(), rows.end());
}

// ---- the grid -----------------------------------------------------------------------

void TRVTableRows::Clear() {
  if (Table) {
    Table->ForgetWidgetCells();
    Table->ForgetLinkCells();
  }
  std::vector<TRVTableRow*> old;
  old.swap(rows_);
  for (TRVTableRow* r : old) delete r;
}

void TRVTableRows::Reset(int rowCount, int colCount) {
  Clear();
  for (int r = 0; r < rowCount; ++r) Add(colCount);
}

TRVTableRow* TRVTableRows::Add(int colCount) { return Insert(Count(), colCount); }

// This is O(1) when the row's cached indexHint_ still matches. Otherwise a full scan refreshes
// every row's hint and returns the index, or -1 if the row is absent.
int TRVTableRows::IndexOf(const TRVTableRow* row) const {
  if (!row) return -1;
  const int hint = row->indexHint_;
  if (hint >= 0 && hint < Count() && rows_[size_t(hint)] == row) return hint;
  int found = -1;
  for (int i = 0; i < Count(); ++i) {
    rows_[size_t(i)]->indexHint_ = i;
    if (rows_[size_t(i)] == row) found = i;
  }
  return found;
}

// Makes a row of colCount fresh cells; index is not checked.
TRVTableRow* TRVTableRows::Insert(int index, int colCount) {
  auto* row = new TRVTableRow(this);
  for (int c = 0; c < colCount; ++c) row->Add();
  rows_.insert(rows_.begin() + index, row);
  return row;
}

// Returns the cell whose span covers (r,c) and puts its top-left position in mainRow/mainCol. It
// walks upward from r; in each row it steps left from c to the nearest non-null entry and accepts
// that cell if its spans reach both c and r. Example: a cell at (1,0) spanning 2 rows and 3
// columns. For (2,2), row 2 holds only nulls, so the walk moves to row 1 and finds the cell at
// column 0: 2-0 < 3 and 2-1 < 2, so it is returned. When nothing covers the position, both outputs
// are -1 and the result is null.
TRVTableCellData* TRVTableRows::GetCoveringCell(int r, int c, int& mainRow, int& mainCol) const {
  mainRow = r;
  mainCol = c;
  if (TRVTableCellData* cell = Cell(r, c)) return cell;
  while (mainRow >= 0) {
    while (mainCol > 0 && !Cell(mainRow, mainCol)) --mainCol;
    TRVTableCellData* cell = Cell(mainRow, mainCol);
    if (cell && c - mainCol < cell->SpannedColumns && r - mainRow < cell->SpannedRows) return cell;
    mainCol = c;
    --mainRow;
  }
  mainRow = mainCol = -1;
  return nullptr;
}

// Returns an empty array when the grid is consistent, or else a description of the first violation
// found. owner is a row-major map from each position to its covering cell, used to catch overlaps
// and gaps.
QByteArray TRVTableRows::CheckInvariants() const {
  const int n = ColCount();
  std::vector<const TRVTableCellData*> owner(size_t(Count()) * size_t(n), nullptr);
  for (int r = 0; r < Count(); ++r) {
    const TRVTableRow* row = GetItem(r);
    if (row->Count() != n) return "row " + QByteArray::number(r) + " has another width";
    if (row->Rows != this) return "row " + QByteArray::number(r) + " has another owner";
    for (int c = 0; c < n; ++c) {
      const TRVTableCellData* cell = row->Cell(c);
      if (!cell) continue;
      const QByteArray at = "(" + QByteArray::number(r) + "," + QByteArray::number(c) + ")";
      if (cell->List != row) return "cell " + at + " has another row";
      if (cell->SpannedRows < 1 || cell->SpannedColumns < 1) return "cell " + at + " spans < 1";
      if (r + cell->SpannedRows > Count() || c + cell->SpannedColumns > n)
        return "cell " + at + " reaches out of the grid";
      for (int rr = r; rr < r + cell->SpannedRows; ++rr)
        for (int cc = c; cc < c + cell->SpannedColumns; ++cc) {
          const TRVTableCellData*& o = owner[size_t(rr) * size_t(n) + size_t(cc)];
          if (o) return "cell " + at + " overlaps another";
          if ((rr != r || cc != c) && Cell(rr, cc)) return "cell " + at + " covers a cell";
          o = cell;
        }
    }
  }
  for (size_t i = 0; i < owner.size(); ++i)
    if (!owner[i]) return "position " + QByteArray::number(qint64(i)) + " is covered by nothing";
  return {};
}

// Inserts count columns before index (index == n appends). copyIndex, or -1, names the column
// whose cells lend their look. When newCellsEnd >= 0, rows outside newCellsFirst..newCellsEnd-1
// may widen an existing cell instead of getting new ones; splitCell uses this.
void TRVTableRows::InsertCols(int index, int count, int copyIndex, bool divide, int newCellsFirst,
                              int newCellsEnd) {
  const int n = ColCount();
  if (index < 0 || index > n || copyIndex < -1 || copyIndex >= n || count < 0) badIndex();
  if (count == 0) return;
  std::vector<bool> noted(size_t(Count()), false);
  // First pass, bottom-up: a cell that starts left of index and reaches over it widens by count.
  // Every row it spans is noted, so those rows get only null entries. Jumping to mr - 1 skips rows
  // that cell already covers.
  if (index < n) {
    int r = Count() - 1;
    while (r >= 0) {
      int mr, mc;
      TRVTableCellData* cell = GetCoveringCell(r, index, mr, mc);
      if (cell && mc < index) {
        cell->SpannedColumns += count;
        for (int k = mr; k < mr + cell->SpannedRows; ++k) noted[size_t(k)] = true;
      }
      r = (cell ? mr : r) - 1;
    }
  }
  for (int r = 0; r < Count(); ++r) {
    TRVTableRow* row = GetItem(r);
    if (noted[size_t(r)]) {
      for (int k = 0; k < count; ++k) row->InsertEmpty(index);
      continue;
    }
    TRVTableCellData* source = copyIndex >= 0 ? row->Cell(copyIndex) : nullptr;
    // Divide shares the source's width with the new cells. BestWidth 300, span 1, count 2 becomes
    // 300*1/3 = 100, and each new cell also gets 100 through AssignProperties.
    if (source && divide)
      source->BestWidth = source->BestWidth * source->SpannedColumns / (count + source->SpannedColumns);
    // The new cells span the source's rows, but never into a row that a
    // widened cell already covers there.
    int rs = 1;
    if (source)
      while (rs < source->SpannedRows && r + rs < Count() && !noted[size_t(r + rs)]) ++rs;
    // A cell that new cells would only be merged into again widens over
    // the new columns: the divided width summed back, no cells made.
    if (newCellsEnd >= 0 && (r < newCellsFirst || r >= newCellsEnd) && source && divide && copyIndex == index &&
        source->SpannedColumns == 1 && rs == source->SpannedRows) {
      source->BestWidth *= count + 1;
      source->SpannedColumns += count;
      for (int k = 0; k < count; ++k) row->InsertEmpty(index + 1);
      for (int k = 1; k < rs; ++k)
        for (int j = 0; j < count; ++j) GetItem(r + k)->InsertEmpty(index);
      // The rows below, which the source spans, got only null entries here, so they are skipped.
      r += rs - 1;
      continue;
    }
    for (int k = 0; k < count; ++k) {
      TRVTableCellData* cell = row->Insert(index);
      if (source) {
        cell->AssignProperties(*source, true, source->SpannedColumns, 1);
        cell->BestHeight = source->BestHeight;
        cell->SpannedRows = rs;
      }
    }
    // New cells spanning rs rows cover these lower positions, which therefore receive null
    // entries.
    for (int k = 1; k < rs; ++k)
      for (int j = 0; j < count; ++j) GetItem(r + k)->InsertEmpty(index);
    r += rs - 1;
  }
}

// Same scheme as InsertCols with rows and columns swapped. Cells from above that reach over index
// grow, and the columns they cover are noted.
void TRVTableRows::InsertRows(int index, int count, int copyIndex, bool divide) {
  const int m = Count();
  const int n = ColCount();
  if (index < 0 || index > m || copyIndex < -1 || copyIndex >= m || count < 0) badIndex();
  if (count == 0) return;
  std::vector<bool> noted(size_t(n), false);
  if (index < m) {
    int c = n - 1;
    while (c >= 0) {
      int mr, mc;
      TRVTableCellData* cell = GetCoveringCell(index, c, mr, mc);
      if (cell && mr < index) {
        cell->SpannedRows += count;
        for (int k = mc; k < mc + cell->SpannedColumns; ++k) noted[size_t(k)] = true;
      }
      c = (cell ? mc : c) - 1;
    }
  }
  // Inserting at or above the source row pushes it down by count.
  if (copyIndex >= index) copyIndex += count;
  // The new rows start full of fresh cells. Below, cells under a spanning cell are freed, and
  // cells copying a wide source are widened over the cells they then cover.
  for (int k = 0; k < count; ++k) Insert(index, n);
  for (int c = 0; c < n;) {
    if (noted[size_t(c)]) {
      for (int k = 0; k < count; ++k) GetItem(index + k)->FreeCell(c);
      ++c;
      continue;
    }
    TRVTableCellData* source = copyIndex >= 0 ? Cell(copyIndex, c) : nullptr;
    if (!source) {
      ++c;
      continue;
    }
    // Example: BestHeight 90, span 1, count 2 gives 30 for the source. The new cells get 30
    // through AssignProperties with divisor SpannedRows.
    if (divide)
      source->BestHeight = source->BestHeight * source->SpannedRows / (count + source->SpannedRows);
    // Widened like the source, but never over a column that a spanning
    // cell covers in the new rows.
    int cs = 1;
    while (cs < source->SpannedColumns && c + cs < n && !noted[size_t(c + cs)]) ++cs;
    for (int k = 0; k < count; ++k) {
      TRVTableRow* row = GetItem(index + k);
      TRVTableCellData* cell = row->Cell(c);
      cell->AssignProperties(*source, true, 1, source->SpannedRows);
      cell->BestWidth = source->BestWidth;
      cell->SpannedColumns = cs;
      for (int j = 1; j < cs; ++j) row->FreeCell(c + j);
    }
    c += cs;
  }
}

// Starting at row 0 with more rows than exist throws. From a later row, n is clamped to the rows
// left; e is the last deleted row.
void TRVTableRows::DeleteRows(int r, int n, bool shrink) {
  if (r < 0 || r >= Count() || n <= 0 || (r == 0 && n > Count())) badIndex();
  n = std::min(n, Count() - r);
  const int e = r + n - 1;
  const int cols = ColCount();
  // Cells that start inside the deleted rows and reach below them are cut.
  for (int c = cols - 1; c >= 0;) {
    int mr, mc;
    TRVTableCellData* cell = GetCoveringCell(e, c, mr, mc);
    if (!cell) {
      --c;
      continue;
    }
    // Cut case: the part below the deleted rows becomes a new cell at row r+n, column mc, with the
    // look but not the content. Example: a cell at row 2 spanning 4, deleting rows 1..3, gives
    // newRS 2. The piece spans the old rows 4..5, and with BestHeight 200 it gets 100. The
    // original cell then lies inside the deleted rows and goes with them.
    if (mr >= r && mr + cell->SpannedRows - 1 > e) {
      const int newRS = mr + cell->SpannedRows - (r + n);
      const int oldRS = cell->SpannedRows;
      auto* piece = new TRVTableCellData(GetItem(r + n));
      piece->AssignProperties(*cell, false, 1, 1);
      piece->BestWidth = cell->BestWidth;
      piece->SpannedColumns = cell->SpannedColumns;
      piece->SpannedRows = newRS;
      piece->BestHeight = newRS * cell->BestHeight / oldRS;
      if (shrink) cell->BestHeight = (oldRS - newRS) * cell->BestHeight / oldRS;
      cell->SpannedRows -= newRS;
      GetItem(r + n)->PutCell(mc, piece);
    }
    c = mc - 1;
  }
  // Cells that start above the deleted rows and reach into them shrink.
  for (int c = cols - 1; c >= 0;) {
    int mr, mc;
    TRVTableCellData* cell = GetCoveringCell(r, c, mr, mc);
    if (!cell) {
      --c;
      continue;
    }
    // l is the span that remains. A cell reaching past e loses n rows; otherwise it now ends just
    // above r. Example: a cell at row 0 spanning 5, deleting rows 2..3, gives l = 3. A cell at row
    // 0 spanning 3, deleting rows 2..4, gives l = 2.
    if (mr < r) {
      const int h = cell->SpannedRows;
      const int l = mr + h - 1 > e ? h - n : r - mr;
      if (shrink) cell->BestHeight = l * cell->BestHeight / h;
      cell->SpannedRows = l;
    }
    c = mc - 1;
  }
  // The rows always leave at index r, one at a time, so the next row to delete slides into that
  // slot.
  for (int k = 0; k < n; ++k) {
    TRVTableRow* row = rows_[size_t(r)];
    rows_.erase(rows_.begin() + r);
    for (TRVTableCellData* cell : row->Cells()) Dispose(cell);
    // Every cell is freed or parked (no longer naming the row): none may be
    // touched again.
    row->cells_.clear();
    delete row;
  }
}

// Mirror of DeleteRows for columns. Cells cut on the right leave a piece at column c+n of their
// top row; cells reaching in from the left shrink.
void TRVTableRows::DeleteCols(int c, int n, bool shrink) {
  const int cols = ColCount();
  if (c < 0 || c >= cols || n <= 0 || (c == 0 && n > cols)) badIndex();
  n = std::min(n, cols - c);
  const int e = c + n - 1;
  for (int r = Count() - 1; r >= 0;) {
    int mr, mc;
    TRVTableCellData* cell = GetCoveringCell(r, e, mr, mc);
    if (!cell) {
      --r;
      continue;
    }
    if (mc >= c && mc + cell->SpannedColumns - 1 > e) {
      const int newCS = mc + cell->SpannedColumns - (c + n);
      const int oldCS = cell->SpannedColumns;
      TRVTableRow* row = GetItem(mr);
      auto* piece = new TRVTableCellData(row);
      piece->AssignProperties(*cell, false, 1, 1);
      piece->BestHeight = cell->BestHeight;
      piece->SpannedRows = cell->SpannedRows;
      piece->SpannedColumns = newCS;
      // Example: a cell spanning columns 1..4 with BestWidth 400, deleting columns 0..2 (c 0, n
      // 3), gives newCS 2 and a piece width of 200.
      piece->BestWidth = newCS * cell->BestWidth / oldCS;
      if (shrink) cell->BestWidth = (oldCS - newCS) * cell->BestWidth / oldCS;
      cell->SpannedColumns -= newCS;
      row->PutCell(c + n, piece);
    }
    r = mr - 1;
  }
  for (int r = Count() - 1; r >= 0;) {
    int mr, mc;
    TRVTableCellData* cell = GetCoveringCell(r, c, mr, mc);
    if (!cell) {
      --r;
      continue;
    }
    if (mc < c) {
      const int h = cell->SpannedColumns;
      const int l = mc + h - 1 > e ? h - n : c - mc;
      if (shrink) cell->BestWidth = l * cell->BestWidth / h;
      cell->SpannedColumns = l;
    }
    r = mr - 1;
  }
  // Remove disposes each entry, parking it when a change is being recorded.
  for (TRVTableRow* row : rows_)
    for (int k = 0; k < n; ++k) row->Remove(c);
}

// Clamps the spans to the grid. Returns false for a single position, and throws when only one span
// is below 1. Otherwise it returns true only when the top-left cell exists and is smaller than the
// rectangle; a covered top-left gives false.
bool TRVTableRows::NormalizeMergeRect(int topRow, int leftCol, int& colSpan, int& rowSpan) const {
  if (topRow < 0 || leftCol < 0 || topRow >= Count() || leftCol >= ColCount()) badIndex();
  rowSpan = std::min(rowSpan, Count() - topRow);
  colSpan = std::min(colSpan, GetItem(topRow)->Count() - leftCol);
  if (colSpan <= 1 && rowSpan <= 1) return false;
  if (colSpan < 1 || rowSpan < 1) throw ERichTextError("Parameters for cell merging are not correct");
  const TRVTableCellData* cell = Cell(topRow, leftCol);
  return cell && (cell->SpannedRows < rowSpan || cell->SpannedColumns < colSpan);
}

bool TRVTableRows::HasEmptyCols(int firstCol, int lastCol, int r1a, int r1b, int r2a,
                                int r2b) const {
  for (int c = firstCol; c <= lastCol; ++c) {
    bool own = false;
    for (int r = r1a; r <= r1b && !own; ++r) own = Cell(r, c) != nullptr;
    for (int r = r2a; r <= r2b && !own; ++r) own = Cell(r, c) != nullptr;
    if (!own) return true;
  }
  return false;
}

bool TRVTableRows::HasEmptyRows(int firstRow, int lastRow, int c1a, int c1b, int c2a,
                                int c2b) const {
  for (int r = firstRow; r <= lastRow; ++r) {
    bool own = false;
    for (int c = c1a; c <= c1b && !own; ++c) own = Cell(r, c) != nullptr;
    for (int c = c2a; c <= c2b && !own; ++c) own = Cell(r, c) != nullptr;
    if (!own) return true;
  }
  return false;
}

// Every position must be covered by a cell lying wholly inside the rectangle. several records that
// more than one cell is involved. Without allowWhole, the merge is also refused when an inner
// column (or row) would have no cell starting in it outside the rectangle either.
bool TRVTableRows::CanMergeCells(int topRow, int leftCol, int colSpan, int rowSpan,
                                 bool allowWhole) const {
  if (!NormalizeMergeRect(topRow, leftCol, colSpan, rowSpan)) return false;
  const TRVTableCellData* main = Cell(topRow, leftCol);
  bool several = false;
  for (int r = topRow; r < topRow + rowSpan; ++r)
    for (int c = leftCol; c < leftCol + colSpan; ++c) {
      int mr, mc;
      const TRVTableCellData* cell = GetCoveringCell(r, c, mr, mc);
      if (!cell || mr < topRow || mc < leftCol || mr + cell->SpannedRows > topRow + rowSpan ||
          mc + cell->SpannedColumns > leftCol + colSpan)
        return false;
      if (cell != main) several = true;
    }
  if (allowWhole) return several;
  const int m = Count(), n = ColCount();
  if (colSpan > 1 && HasEmptyCols(leftCol + 1, leftCol + colSpan - 1, 0, topRow - 1,
                                  topRow + rowSpan, m - 1))
    return false;
  if (rowSpan > 1 && HasEmptyRows(topRow + 1, topRow + rowSpan - 1, 0, leftCol - 1,
                                  leftCol + colSpan, n - 1))
    return false;
  return true;
}

// Within a row, positive widths add while the sum is non-negative. A negative width drops any
// positive sum and accumulates, and later positives are then ignored. Across rows, a negative sum
// beats any non-negative answer, and the most negative wins; otherwise the largest sum wins.
// Example: a row of 100, -20, 50 gives -20, which beats another row's 300.
qint32 TRVTableRows::GetRangeBestWidth(int topRow, int leftCol, int colCount, int rowCount) const {
  qint32 answer = 0;
  for (int r = topRow; r < topRow + rowCount; ++r) {
    qint32 sum = 0;
    for (int c = leftCol; c < leftCol + colCount; ++c) {
      const TRVTableCellData* cell = Cell(r, c);
      if (!cell) continue;
      const qint32 w = cell->BestWidth;
      if (w > 0) {
        if (sum >= 0) sum += w;
      } else if (w < 0) {
        if (sum > 0) sum = 0;
        sum += w;
      }
    }
    if (sum < 0) {
      if (answer >= 0 || sum < answer) answer = sum;
    } else if (answer >= 0 && sum > answer) {
      answer = sum;
    }
  }
  return answer;
}

// Other cells' content is appended to main in row-major order, each after ContentChanging is
// called for both cells. Every absorbed cell is then freed, which parks it when a change is being
// recorded.
bool TRVTableRows::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowWhole,
                              bool combineWidths) {
  if (!NormalizeMergeRect(topRow, leftCol, colSpan, rowSpan)) return false;
  if (!CanMergeCells(topRow, leftCol, colSpan, rowSpan, allowWhole)) return false;
  TRVTableCellData* main = Cell(topRow, leftCol);
  if (combineWidths) main->BestWidth = GetRangeBestWidth(topRow, leftCol, colSpan, rowSpan);
  for (int r = topRow; r < topRow + rowSpan; ++r)
    for (int c = leftCol; c < leftCol + colSpan; ++c) {
      TRVTableCellData* cell = Cell(r, c);
      if (!cell || cell == main) continue;
      if (cell->HasContent(false)) {
        if (ContentChanging) {
          ContentChanging(main);
          ContentChanging(cell);
        }
        // An empty main cell takes the content without keeping its blank line.
        if (!main->HasContent(false)) main->Clear();
        main->AppendFrom(*cell);
      }
      GetItem(r)->FreeCell(c);
    }
  main->SpannedRows = rowSpan;
  main->SpannedColumns = colSpan;
  return true;
}

// Acts only on a top-left cell with a span greater than 1 in a requested direction. w is the
// per-column width, kept at magnitude 1 or more when nonzero: 5 over 10 columns gives 1, and -5
// gives -1.
void TRVTableRows::UnmergeCell(int row, int col, bool rows, bool cols) {
  TRVTableCellData* cell = Cell(row, col);
  if (!cell || !((cols && cell->SpannedColumns > 1) || (rows && cell->SpannedRows > 1))) return;
  const int cs = cell->SpannedColumns, rs = cell->SpannedRows;
  qint32 w = cell->BestWidth;
  if (cols) {
    w = cell->BestWidth / cs;
    if (w == 0 && cell->BestWidth != 0) w = cell->BestWidth > 0 ? 1 : -1;
  }
  // Fills positions col+1..col+cs-1 of row r with new cells that copy c0's look and take width w
  // and the given row span.
  auto splitColumns = [&](TRVTableCellData* c0, int r, int spanRows) {
    for (int k = 1; k < cs; ++k) {
      auto* piece = new TRVTableCellData(GetItem(r));
      piece->AssignProperties(*c0, false, 1, 1);
      piece->BestHeight = c0->BestHeight;
      piece->BestWidth = w;
      piece->SpannedRows = spanRows;
      GetItem(r)->PutCell(col + k, piece);
    }
    c0->SpannedColumns = 1;
    c0->BestWidth = w;
  };
  // Each lower row gets a cell at col spanning cs columns, with its height divided by rs. If
  // columns split too, every one of these cells and the original is then split into single cells.
  if (rows && rs > 1) {
    for (int r = row + 1; r < row + rs; ++r) {
      auto* piece = new TRVTableCellData(GetItem(r));
      piece->AssignProperties(*cell, true, 1, rs);
      piece->BestWidth = cell->BestWidth;
      piece->SpannedColumns = cs;
      GetItem(r)->PutCell(col, piece);
    }
    cell->SpannedRows = 1;
    cell->BestHeight = cell->BestHeight / rs;
    if (cols && cs > 1)
      for (int r = row; r < row + rs; ++r) splitColumns(Cell(r, col), r, 1);
  } else if (cols && cs > 1) {
    splitColumns(cell, row, rs);
  }
}

int TRVTableRows::SplitCellVertically(int row, int col, int parts) { return splitCell(row, col, parts, true); }

int TRVTableRows::SplitCellHorizontally(int row, int col, int parts) { return splitCell(row, col, parts, false); }

// Returns the number of columns or rows inserted. The cell is first unmerged along the split
// direction into b single-span cells, each spanning other across. If b exceeds parts, they are
// regrouped. If b is below parts, new lines are inserted.
int TRVTableRows::splitCell(int row, int col, int parts, bool vertical) {
  // "Along" is the direction being split (columns for a vertical split),
  // "across" the other one.
  auto at = [&](int along, int across) { return vertical ? Cell(across, along) : Cell(along, across); };
  auto put = [&](int along, int across, TRVTableCellData* cell) {
    if (vertical) GetItem(across)->PutCell(along, cell);
    else GetItem(along)->PutCell(across, cell);
  };
  auto alongSpan = [&](const TRVTableCellData* c) { return vertical ? c->SpannedColumns : c->SpannedRows; };
  auto acrossSpan = [&](const TRVTableCellData* c) { return vertical ? c->SpannedRows : c->SpannedColumns; };
  auto merge = [&](int along, int across, int alongCount, int acrossCount) {
    if (vertical) MergeCells(across, along, alongCount, acrossCount, true, true);
    else MergeCells(along, across, acrossCount, alongCount, true, true);
  };
  TRVTableCellData* cell = Cell(row, col);
  if (parts <= 1 || !cell) return 0;
  const int start = vertical ? col : row, fixed = vertical ? row : col;
  int b = alongSpan(cell);
  const int other = acrossSpan(cell);
  if (b > 1) UnmergeCell(row, col, !vertical, vertical);
  if (b == parts) return 0;
  // Groups are taken from the right, each b/parts of what remains. With b = 5 and parts = 2, the
  // last two merge, then the first three.
  if (b > parts) {
    int last = start + b - 1;
    while (parts > 0) {
      const int d = b / parts;
      merge(last - d + 1, fixed, d, other);
      last -= d;
      b -= d;
      --parts;
    }
    return 0;
  }
  // Parts are spread from the right, each line getting d/n. With b = 2 and parts = 5, the right
  // line gets 2 (one inserted), then the left gets 3 (two inserted), so inserted is 3.
  const int inserted = parts - b;
  int d = parts;
  for (int n = b; n > 0; --n) {
    const int p = start + n - 1;
    const int e = d / n;
    if (e > 1) {
      // Real new cells are made only in the split cell's own rows; elsewhere the fast path may
      // widen the existing cell instead.
      if (vertical) InsertCols(p, e - 1, p, true, fixed, fixed + other);
      else InsertRows(p, e - 1, p, true);
      // The other lines keep one cell over the new ones.
      for (int k = 0; k < (vertical ? Count() : ColCount()); ++k) {
        if (k >= fixed && k < fixed + other) continue;
        TRVTableCellData* first = at(p, k);
        if (!first) continue;
        TRVTableCellData* old = at(p + e - 1, k);
        // The line's old cell now sits at p+e-1, after the e-1 new ones. The merge covers the new
        // cells plus the old cell's span.
        const int alongCount = (e - 1) + (old ? alongSpan(old) : 1);
        // The line's own cell goes in front of the new ones, which took
        // their look from it, and stays the one over them: the line keeps
        // its cell, and an undo record holds nothing of it.
        if (old && alongSpan(old) == 1 && acrossSpan(old) == acrossSpan(first)) {
          for (int j = e - 1; j > 0; --j) put(p + j, k, at(p + j - 1, k));
          put(p, k, old);
          first = old;
        }
        merge(p, k, alongCount, acrossSpan(first));
      }
    }
    d -= e;
  }
  return inserted;
}

// Each listed cell returns to the single empty text item a new cell has. Covered positions are
// skipped.
void TRVTableRows::ClearCells(const std::vector<std::pair<int, int>>& positions) {
  for (const auto& [r, c] : positions) {
    TRVTableCellData* cell = Cell(r, c);
    if (!cell) continue;
    cell->Clear();
    cell->AddTextItem(QByteArray(), 0, 0);
  }
}

// ---- the item -----------------------------------------------------------------------

TRVTableItemInfo::TRVTableItemInfo(TCustomRVData* rvData) : TRVTableItemInfo(1, 1, rvData) {}

// Rows(this) ties the grid to the table. The creating document's style is kept until Inserting
// supplies a host.
TRVTableItemInfo::TRVTableItemInfo(int rowCount, int colCount, TCustomRVData* rvData)
    : TRVFullLineItemInfo(rvData), Rows(this) {
  StyleNo = rvsTable;
  Rows.Reset(rowCount, colCount);
  if (rvData) Rows.StyleBeforeInserting = rvData->GetRVStyle();
}


TCustomRVItemInfo* CreateTableItem(TCustomRVData* rvData) { return new TRVTableItemInfo(rvData); }

// The table answers true for the listed properties, two of which are given only as numbers.
// Everything else goes to the base class.
bool TRVTableItemInfo::GetBoolValue(int prop) const {
  switch (prop) {
    case rvbpDrawingChangesFont:
    case rvbpCanSaveUnicode:
    case rvbpAlwaysInText:
    case 10:
    case 12:
      return true;
    default:
      return TRVFullLineItemInfo::GetBoolValue(prop);
  }
}

bool TRVTableItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  if (prop == 0) return false;
  return TRVFullLineItemInfo::GetBoolValueEx(prop, style);
}

// Another table's full cell range is copied. If that fails, the table falls back to one empty
// cell; other item kinds go to the base class.
void TRVTableItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  auto* s = dynamic_cast<const TRVTableItemInfo*>(&source);
  if (!s)
    TRVFullLineItemInfo::AssignItem(source);
  else if (!AssignCells(*s, 0, 0, s->RowCount() - 1, s->ColCount() - 1))
    Rows.Reset(1, 1);
}

// Works like the cell's version, and then also calls Changed().
void TRVTableItemInfo::SetBackgroundImage(const TRVGraphic* image) {
  if (image == backgroundImage_.get()) return;
  if (!image || image->IsEmpty())
    backgroundImage_.reset();
  else
    backgroundImage_ = image->Clone();
  Changed();
}

// Cells are joined by colSep and each row, including the last, ends with rowSep. A covered
// position adds no text and no separator of its own, so a 2x2 grid with a merged top row gives
// "A", colSep, rowSep, then "C", colSep, "D", rowSep.
QByteArray TRVTableItemInfo::AsText(int lineWidth, TCustomRVData*, const QByteArray&, bool textOnly,
                                    bool unicode) const {
  QByteArray rowSep, colSep;
  if (unicode) {
    rowSep = WideToRawString(TextRowSeparator);
    colSep = WideToRawString(TextColSeparator);
  } else {
    rowSep = EncodeAnsi1252(TextRowSeparator);
    colSep = EncodeAnsi1252(TextColSeparator);
  }
  QByteArray out;
  for (int r = 0; r < Rows.Count(); ++r) {
    const TRVTableRow* row = Rows.GetItem(r);
    for (int c = 0; c < row->Count(); ++c) {
      if (const TRVTableCellData* cell = row->Cell(c))
        out += cell->SaveTextToBytes(lineWidth, textOnly, unicode, false);
      if (c + 1 < row->Count()) out += colSep;
    }
    out += rowSep;
  }
  return out;
}

// The host now supplies the style, so StyleBeforeInserting is dropped. Each cell is pointed at its
// row, unparked if going into a document, given an item if empty, and renumbered. The base call
// comes last, once the cells are ready.
void TRVTableItemInfo::Inserting(TCustomRVData* rvData, QByteArray& text, bool safe) {
  Rows.HostRVData = rvData;
  Rows.StyleBeforeInserting = nullptr;
  if (rvData) State |= rvtsInserted;
  else State &= ~(rvtsInserted | rvtsEditMode);
  for (int r = 0; r < Rows.Count(); ++r)
    for (int c = 0; c < Rows.ColCount(); ++c)
      if (TRVTableCellData* cell = Rows.Cell(r, c)) {
        cell->List = Rows.GetItem(r);
        if (rvData) cell->Unpark();
        if (cell->ItemCount() == 0) cell->AddTextItem(QByteArray(), 0, 0);
        // Lists made before the table had a document (and a style sheet)
        // are numbered now.
        if (rvData) RecalcAllCounters(cell->GetMarkers(false), cell->GetRVStyle());
      }
  // The cells' controls go with the table into the new document's view
  // (out of a closing cell editor's, which would take them along).
  AdoptCellControls(safe || !rvData ? nullptr : rvData->GetParentControl());
  TRVFullLineItemInfo::Inserting(rvData, text, safe);
}

void TRVTableItemInfo::Inserted(TCustomRVData* rvData, int itemNo) {
  TRVFullLineItemInfo::Inserted(rvData, itemNo);
  State &= ~rvtsJustCreated;
}

void TRVTableItemInfo::BeforeLoading(int) { State &= ~rvtsJustCreated; }

// Each cell's styles are added to the lists after the base item's own.
void TRVTableItemInfo::MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                                       TRVIntegerList& usedList) const {
  TRVFullLineItemInfo::MarkStylesInUse(usedText, usedPara, usedList);
  for (int r = 0; r < Rows.Count(); ++r)
    for (int c = 0; c < Rows.ColCount(); ++c)
      if (const TRVTableCellData* cell = Rows.Cell(r, c))
        cell->MarkStylesInUse(usedText, usedPara, usedList);
  // An open cell's items are in its editor meanwhile, with its typing style.
  if (editor_ && editedCell()) editor_->RVData()->MarkStylesInUse(usedText, usedPara, usedList);
}

void TRVTableItemInfo::UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                                    const TRVIntegerList& listMap) {
  TRVFullLineItemInfo::UpdateStyles(textMap, paraMap, listMap);
  for (int r = 0; r < Rows.Count(); ++r)
    for (int c = 0; c < Rows.ColCount(); ++c)
      if (TRVTableCellData* cell = Rows.Cell(r, c)) cell->UpdateStyles(textMap, paraMap, listMap);
  if (editor_ && editedCell()) editor_->RVData()->StylesRemoved(textMap, paraMap, listMap);
}

// The first row of the cells that cover row r (r itself when none reaches
// into it from above).
int TRVTableItemInfo::firstRowCovering(int r) const {
  int first = r;
  if (r < 0 || r >= RowCount()) return first;
  for (int c = ColCount() - 1; c >= 0;) {
    int mr, mc;
    const TRVTableCellData* cell = Rows.GetCoveringCell(r, c, mr, mc);
    if (!cell) {
      --c;
      continue;
    }
    first = std::min(first, mr);
    c = mc - 1;
  }
  return first;
}

int TRVTableItemInfo::firstColCovering(int c) const {
  int first = c;
  if (c < 0 || c >= ColCount()) return first;
  for (int r = RowCount() - 1; r >= 0;) {
    int mr, mc;
    const TRVTableCellData* cell = Rows.GetCoveringCell(r, c, mr, mc);
    if (!cell) {
      --r;
      continue;
    }
    first = std::min(first, mc);
    r = mr - 1;
  }
  return first;
}

// One past the last row reached by cells starting in the range. Rows 2..3 with a cell at row 3
// spanning 3 gives 6.
int TRVTableItemInfo::rangeRowEnd(int topRow, int leftCol, int colCount, int rowCount) const {
  int end = topRow + rowCount;
  for (int r = topRow; r < topRow + rowCount; ++r)
    for (int c = leftCol; c < leftCol + colCount; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c)) end = std::max(end, r + int(cell->SpannedRows));
  return end;
}

int TRVTableItemInfo::rangeColEnd(int topRow, int leftCol, int colCount, int rowCount) const {
  int end = leftCol + colCount;
  for (int r = topRow; r < topRow + rowCount; ++r)
    for (int c = leftCol; c < leftCol + colCount; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c)) end = std::max(end, c + int(cell->SpannedColumns));
  return end;
}

// The change is recorded from the first row reaching over index. Afterwards ReuseCellLayout is
// set, which lets existing cells keep their layout.
void TRVTableItemInfo::InsertRows(int index, int count, int copyIndex) {
  if (count < 1 || index < 0 || index > RowCount() || copyIndex < -1 || copyIndex >= RowCount()) badIndex();
  // Only cells reaching over the new rows from above change.
  TRVEditRVData* e = BeginTableChange({}, firstRowCovering(index), index);
  Rows.InsertRows(index, count, copyIndex, false);
  EndTableChange(e);
  ReuseCellLayout = true;
}

void TRVTableItemInfo::InsertCols(int index, int count, int copyIndex) {
  if (count < 1 || index < 0 || index > ColCount() || copyIndex < -1 || copyIndex >= ColCount()) badIndex();
  // Only cells reaching over the new columns from the left change.
  TRVEditRVData* e = BeginTableChange({}, 0, -1, firstColCovering(index), index);
  Rows.InsertCols(index, count, copyIndex, false);
  EndTableChange(e);
  ReuseCellLayout = true;
}

// The edited position is shifted when it lies below the deleted rows: editing row 7 while deleting
// 2..4 gives 4. A position inside the deleted rows is clamped by reopenAfterDelete.
bool TRVTableItemInfo::DeleteRows(int row, int count, bool shrink) {
  if (Rows.IsEmpty()) return false;
  if (row < 0 || row >= RowCount() || count <= 0 || (row == 0 && count > RowCount())) badIndex();
  count = std::min(count, RowCount() - row);
  int er = row, ec = 0;
  if (editor_) {
    er = editor_->Row() >= row + count ? editor_->Row() - count : editor_->Row();
    ec = editor_->Col();
  }
  // The rows go; cells reaching into them from above or out of them below
  // change.
  int end = row + count;
  // end is one past the last row touched by cells starting in the deleted rows.
  for (int r = row; r < row + count; ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (const TRVTableCellData* cell = GetCell(r, c)) end = std::max(end, r + int(cell->SpannedRows));
  TRVEditRVData* e = BeginTableChange({}, firstRowCovering(row), end);
  // Deselect runs before the rows go, so no selection refers to removed cells.
  Deselect();
  Rows.DeleteRows(row, count, shrink);
  EndTableChange(e);
  ReuseCellLayout = !Rows.IsEmpty();
  reopenAfterDelete(er, ec);
  return true;
}

bool TRVTableItemInfo::DeleteCols(int col, int count, bool shrink) {
  if (Rows.IsEmpty()) return false;
  if (col < 0 || col >= ColCount() || count <= 0 || (col == 0 && count > ColCount())) badIndex();
  count = std::min(count, ColCount() - col);
  int er = 0, ec = col;
  if (editor_) {
    er = editor_->Row();
    ec = editor_->Col() >= col + count ? editor_->Col() - count : editor_->Col();
  }
  // The columns go; cells reaching into them from the left or out of them
  // to the right change. Without columns the rows go too.
  TRVEditRVData* e = count == ColCount()
                         ? BeginTableChange()
                         : BeginTableChange({}, 0, -1, firstColCovering(col), rangeColEnd(0, col, count, RowCount()));
  Deselect();
  Rows.DeleteCols(col, count, shrink);
  // Rows without a single position are no rows: the table is empty.
  if (ColCount() == 0) Rows.DeleteRows(0, RowCount(), false);
  EndTableChange(e);
  ReuseCellLayout = !Rows.IsEmpty();
  reopenAfterDelete(er, ec);
  return true;
}

// Reopens editing only when rows remain, editing is enabled and the table is in an editor. The
// position is clamped, and the covering cell's top-left is opened.
void TRVTableItemInfo::reopenAfterDelete(int row, int col) {
  if (Rows.IsEmpty() || !(Options & rvtoEditing) || !InEditor()) return;
  int mr = 0, mc = 0;
  if (Rows.GetCoveringCell(std::clamp(row, 0, RowCount() - 1), std::clamp(col, 0, ColCount() - 1), mr, mc))
    StartEditing(mr, mc, false, false);
}

bool TRVTableItemInfo::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan,
                                  bool allowWhole) {
  if (!Rows.CanMergeCells(topRow, leftCol, colSpan, rowSpan, allowWhole)) return false;
  // Only the merged cells' content is recorded.
  int cs = colSpan, rs = rowSpan;
  // CanMergeCells normalizes only its own copies, so the normalized rectangle is computed again to
  // record exactly the merged cells.
  Rows.NormalizeMergeRect(topRow, leftCol, cs, rs);
  TRVEditRVData* e = BeginTableChange(CellsInRange(topRow, leftCol, cs, rs), topRow, topRow + rs);
  Rows.MergeCells(topRow, leftCol, colSpan, rowSpan, allowWhole, true);
  EndTableChange(e);
  return true;
}

bool TRVTableItemInfo::CanMergeSelectedCells(bool allowWhole) const {
  int top, left, cols, rows;
  // GetSelectionBounds is not const, hence the cast.
  if (!const_cast<TRVTableItemInfo*>(this)->GetSelectionBounds(false, top, left, cols, rows)) return false;
  return Rows.CanMergeCells(top, left, cols, rows, allowWhole);
}

bool TRVTableItemInfo::MergeSelectedCells(bool allowWhole) {
  int top, left, cols, rows;
  if (!GetSelectionBounds(false, top, left, cols, rows)) return false;
  return MergeCells(top, left, cols, rows, allowWhole);
}

bool TRVTableItemInfo::InsertRowsAbove(int count) { return insertBesideSelection(0, count); }
bool TRVTableItemInfo::InsertRowsBelow(int count) { return insertBesideSelection(1, count); }
bool TRVTableItemInfo::InsertColsLeft(int count) { return insertBesideSelection(2, count); }
bool TRVTableItemInfo::InsertColsRight(int count) { return insertBesideSelection(3, count); }

// where codes 0..3 come from the four public methods. A missing selection or a count below 1
// beeps. New lines copy the adjacent edge of the selection and become the new selection: with rows
// 2..3 selected, inserting one row below calls InsertRows(4, 1, 3) and selects row 4.
bool TRVTableItemInfo::insertBesideSelection(int where, int count) {
  int top, left, cols, rows;
  if (count < 1 || !GetSelectionBounds(true, top, left, cols, rows)) {
    if (auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData ? Rows.HostRVData->GetRootData() : nullptr)) e->Beep();
    return false;
  }
  switch (where) {
    case 0:
      InsertRows(top, count, top);
      SelectRows(top, count);
      break;
    case 1:
      InsertRows(top + rows, count, top + rows - 1);
      SelectRows(top + rows, count);
      break;
    case 2:
      InsertCols(left, count, left);
      SelectCols(left, count);
      break;
    default:
      InsertCols(left + cols, count, left + cols - 1);
      SelectCols(left + cols, count);
      break;
  }
  return true;
}

void TRVTableItemInfo::UnmergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool rows,
                                    bool cols) {
  if (topRow < 0 || leftCol < 0 || topRow + rowSpan > RowCount() || leftCol + colSpan > ColCount())
    badIndex();
  // New cells come only inside the cells being unmerged.
  TRVEditRVData* e = BeginTableChange({}, topRow, rangeRowEnd(topRow, leftCol, colSpan, rowSpan), leftCol,
                                      rangeColEnd(topRow, leftCol, colSpan, rowSpan));
  // The walk goes bottom-right to top-left, so the pieces an unmerge puts below or to the right
  // land on positions already passed and are never split again.
  for (int r = topRow + rowSpan - 1; r >= topRow; --r)
    for (int c = leftCol + colSpan - 1; c >= leftCol; --c) Rows.UnmergeCell(r, c, rows, cols);
  EndTableChange(e);
}

int TRVTableItemInfo::SplitSelectedCellsVertically(int topRow, int leftCol, int colSpan,
                                                   int rowSpan, int parts) {
  if (topRow < 0 || leftCol < 0 || topRow + rowSpan > RowCount() || leftCol + colSpan > ColCount())
    badIndex();
  // Columns come inside the split cells; cells reaching over them from
  // the left widen. The cells of later rows may first be merged over
  // their right neighbours.
  TRVEditRVData* e = BeginTableChange(CellsInRange(topRow, leftCol, colSpan, rowSpan), 0, -1,
                                      firstColCovering(leftCol),
                                      rowSpan > 1 ? -1 : rangeColEnd(topRow, leftCol, colSpan, rowSpan));
  int total = 0;
  // Columns are processed right to left, so the columns inserted for one never shift the columns
  // still to come. added counts the columns inserted by splits in this column so far.
  for (int c = leftCol + colSpan - 1; c >= leftCol; --c) {
    int added = 0;  // columns the splits of this column inserted
    for (int r = topRow; r < topRow + rowSpan; ++r) {
      TRVTableCellData* cell = Rows.Cell(r, c);
      if (!cell) continue;
      if (added > 0) {
        int own = 0;
        // Only the new columns right of the cell's own: beyond them stand
        // the neighbours, which the split must leave alone.
        for (int k = 1; k <= added && c + k < ColCount(); ++k)
          if (Rows.Cell(r, c + k)) ++own;
        // A later cell in the same column did not get those columns. It is first merged over the
        // new cells right of it, so its split shares the widened span.
        if (own > 0)
          Rows.MergeCells(r, c, cell->SpannedColumns + own, cell->SpannedRows, true, true);
      }
      added += Rows.SplitCellVertically(r, c, parts);
    }
    total += added;
  }
  EndTableChange(e);
  return total;
}

int TRVTableItemInfo::SplitSelectedCellsHorizontally(int topRow, int leftCol, int colSpan,
                                                     int rowSpan, int parts) {
  if (topRow < 0 || leftCol < 0 || topRow + rowSpan > RowCount() || leftCol + colSpan > ColCount())
    badIndex();
  // Rows come inside the split cells; cells reaching over them from above
  // grow. The cells of later columns may first be merged over the cells
  // below them.
  TRVEditRVData* e = BeginTableChange(CellsInRange(topRow, leftCol, colSpan, rowSpan), firstRowCovering(topRow),
                                      colSpan > 1 ? -1 : rangeRowEnd(topRow, leftCol, colSpan, rowSpan));
  int total = 0;
  // Mirror of the vertical case. Rows are processed bottom-up, and later cells in a row are merged
  // down over the rows inserted before they are split.
  for (int r = topRow + rowSpan - 1; r >= topRow; --r) {
    int added = 0;
    for (int c = leftCol; c < leftCol + colSpan; ++c) {
      TRVTableCellData* cell = Rows.Cell(r, c);
      if (!cell) continue;
      if (added > 0) {
        int own = 0;
        for (int k = 1; k <= added && r + k < RowCount(); ++k)
          if (Rows.Cell(r + k, c)) ++own;
        if (own > 0)
          Rows.MergeCells(r, c, cell->SpannedColumns, cell->SpannedRows + own, true, true);
      }
      added += Rows.SplitCellHorizontally(r, c, parts);
    }
    total += added;
  }
  EndTableChange(e);
  return total;
}

}  // namespace tavolin
