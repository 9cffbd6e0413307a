// The table and the mouse: clicks in cells, the rectangular selection of
// cells, whole rows and columns from the table's edges, and dragging the
// borders between columns and rows. The cells' answers about their
// surroundings (offsets, cursor, focus) come from the document holding the
// table.

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

// ---- the cell's surroundings ------------------------------------------------------------

void TRVTableCellData::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) const {
  // Both outputs start as "none", so a cell with no table, or a table with no parent data, answers
  // item -1 and an empty location. The location carries the cell's row and column only when
  // GetCellPosition finds the cell in the grid.
  parentItemNo = -1;
  location.reset();
  const TRVTableItemInfo* table = GetTable();
  const TCustomRVData* parent = GetParentData();
  if (!table || !parent) return;
  parentItemNo = parent->GetItemNo(table);
  if (int r, c; table->GetCellPosition(*this, r, c)) location = std::make_unique<TRVTableStoreSubRVData>(r, c);
}

// The cell is looked up by pointer. Its row must belong to this table's Rows, so a cell whose row
// sits in another table answers false. The row's index and the cell's place in that row's list
// then give the row and column. Both stay -1 on each false answer.
bool TRVTableItemInfo::GetCellPosition(const TRVTableCellData& cell, int& row, int& col) const {
  row = col = -1;
  const TRVTableRow* r = cell.Row();
  if (!r || r->Rows != &Rows) return false;
  const int index = Rows.IndexOf(r);
  if (index < 0) return false;
  const std::vector<TRVTableCellData*>& cells = r->Cells();
  const auto it = std::find(cells.begin(), cells.end(), &cell);
  if (it == cells.end()) return false;
  row = index;
  col = int(it - cells.begin());
  return true;
}

namespace {

// The table's place in the document holding it plus the cell's content
// offset, added to that document's origin.
void cellOrigin(const TRVTableCellData& cell, int& x, int& y, bool extended) {
  // The origin is a sum: the host's origin (extended or plain), plus the table item's coordinates
  // in the host, plus the cell's offset, padding and ContentVOffset. With host origin (10,20),
  // item at (5,100), cell Left 30, Top 40, padding 2 and ContentVOffset 3, it gives (47,165). With
  // no table or an unformatted host it stays 0,0. If the item is not found in the host, the item's
  // coordinates are left out.
  x = y = 0;
  const TRVTableItemInfo* t = cell.GetTable();
  auto* host = t ? dynamic_cast<const TCustomRVFormattedData*>(t->Rows.HostRVData) : nullptr;
  if (!host) return;
  if (extended) host->GetOriginEx(x, y);
  else host->GetOrigin(x, y);
  int left = 0, top = 0;
  const int itemNo = host->GetItemNo(t);
  if (itemNo >= 0 && host->GetItemCoords(itemNo, left, top)) {
    x += left;
    y += top;
  }
  x += cell.Left() + t->CellPadding;
  y += cell.Top() + t->CellPadding + cell.ContentVOffset;
}

}  // namespace

// GetOrigin and GetOriginEx differ only in which of the host's origins the sum starts from.
void TRVTableCellData::GetOrigin(int& x, int& y) const { cellOrigin(*this, x, y, false); }

void TRVTableCellData::GetOriginEx(int& x, int& y) const { cellOrigin(*this, x, y, true); }

// The answer is whatever the table's LayoutData gives for this cell, made non-const, and it can be
// other data than the cell itself. A cell with no table is its own active data.
TCustomRVFormattedData* TRVTableCellData::GetActiveData() {
  const TRVTableItemInfo* t = GetTable();
  return t ? const_cast<TCustomRVFormattedData*>(&t->LayoutData(*this)) : this;
}

// When the active data is already something other than this cell, it is returned and nothing is
// opened. Otherwise the table opens editing at the cell's position and the active data is asked
// again, so a successful EditCell shows up as a different answer. A cell not found in the grid
// returns itself.
TCustomRVFormattedData* TRVTableCellData::Edit() {
  TRVTableItemInfo* t = GetTable();
  if (!t || GetActiveData() != this) return GetActiveData();
  int r, c;
  if (!t->GetCellPosition(*this, r, c)) return this;
  t->EditCell(r, c);
  return GetActiveData();
}

// Null for an empty table, for a point that hits no cell, or when the grid has no cell object at
// that place.
TCustomRVFormattedData* TRVTableItemInfo::GetSubRVDataAt(int x, int y) const {
  int row, col;
  if (Rows.IsEmpty() || !GetCellAt(x, y, row, col)) return nullptr;
  TRVTableCellData* cell = GetCell(row, col);
  return cell ? cell->GetActiveData() : nullptr;
}

TCustomRVFormattedData* TRVTableCellData::ParentFormatted() const {
  // A cell parked in the undo history is shown nowhere.
  if (parkedRoot_) return nullptr;
  // Only the formatted form of the parent is of use. Each forwarding method below does nothing, or
  // answers a default, when this comes back null.
  if (!List) return nullptr;
  TCustomRVData* parent = List->GetParentRVData();
  return parent ? parent->AsFormatted() : nullptr;
}

// The horizontal offset of the cell's content, negated, so -GetHOffs() is the content's left edge.
// With PaintedX 100, padding 2 and Left 30 it answers -132.
int TRVTableCellData::GetHOffs() const {
  const TRVTableItemInfo* t = GetTable();
  if (!t) return 0;
  return -t->PaintedX() - t->CellPadding - Left();
}

// The vertical counterpart also takes ContentVOffset, so vertically centred or bottom-aligned
// content starts lower.
int TRVTableCellData::GetVOffs() const {
  const TRVTableItemInfo* t = GetTable();
  if (!t) return 0;
  return -ContentVOffset - t->PaintedY() - t->CellPadding - Top();
}

// The point is kept inside the content: x in [-h, -h + area width] and y in [-v, -v +
// DocumentHeight]. Negative sizes count as 0, so std::clamp never gets a high bound below its low
// one. With -h = 132 and an area width of 50, x = 300 becomes 182.
void TRVTableCellData::ClampToVisibleArea(int& x, int& y) const {
  const int h = GetHOffs(), v = GetVOffs();
  x = std::clamp(x, -h, -h + std::max(0, GetAreaWidth()));
  y = std::clamp(y, -v, -v + std::max(0, DocumentHeight));
}

// This method and the forwarding methods after it pass straight to the formatted parent. A parked
// or unlisted cell does nothing, answers crDefault as its cursor and answers not focused.
void TRVTableCellData::Invalidate() {
  if (TCustomRVFormattedData* p = ParentFormatted()) p->Invalidate();
}

void TRVTableCellData::Refresh() {
  if (TCustomRVFormattedData* p = ParentFormatted()) p->Refresh();
}

void TRVTableCellData::SetCursor(int cursor) {
  if (TCustomRVFormattedData* p = ParentFormatted()) p->SetCursor(cursor);
}

int TRVTableCellData::GetNormalCursor() const {
  const TCustomRVFormattedData* p = ParentFormatted();
  return p ? p->GetNormalCursor() : crDefault;
}

bool TRVTableCellData::IsControlFocused() const {
  const TCustomRVFormattedData* p = ParentFormatted();
  return p && p->IsControlFocused();
}

void TRVTableCellData::SetControlFocus() {
  if (TCustomRVFormattedData* p = ParentFormatted()) p->SetControlFocus();
}

// The base class's answer stands in only when there is no parent to ask.
bool TRVTableCellData::JumpsActive() const {
  const TCustomRVFormattedData* p = ParentFormatted();
  return p ? p->JumpsActive() : TCustomRVFormattedData::JumpsActive();
}

TRVTableCellData::~TRVTableCellData() {
  // The cell unlinks itself from each table set that may still point at it: widgets, links and
  // selection. No table is left holding a freed pointer.
  if (widgetTable_) widgetTable_->widgetCells_.erase(this);
  widgetTable_ = nullptr;
  if (linkTable_) linkTable_->dropLinkCell(*this);
  if (selTable_) selTable_->selCells_.erase(this);
  selTable_ = nullptr;
  // The cell's items go with it: told here, while the cell still routes
  // their item and control actions - to the document holding the table
  // (which the table checked once), or, for controls, the undo history.
  const TRVTableItemInfo* table = GetTable();
  // A live cell whose table is gone or stays in its document gets neither branch, and its items
  // are left alone. A parked cell only tells its controls, one item at a time, that they are
  // destroyed.
  if (!parkedRoot_ && table && table->GoingFromItsDocument()) {
    Clear();
  } else if (parkedRoot_) {
    for (int i = 0; i < ItemCount(); ++i)
      if (GetItem(i)->StyleNo == rvsComponent) DoControlAction(rvcaDestroy, i, GetItem(i));
  }
  // The document holding the table forgets a cell that held its caret,
  // and its hyperlinks.
  if (TRVTableItemInfo* t = GetTable(); t && (t->State & rvtsInserted))
    if (TCustomRVFormattedData* p = ParentFormatted()) {
      // This runs only for an inserted table. The parent's chosen pointers are reset if they name
      // this cell. JumpsOutdated runs whether or not they did, because the cell's hyperlinks leave
      // the document either way.
      if (p->ChosenRVData == this) {
        p->ChosenRVData = nullptr;
        p->ChosenItem = nullptr;
      }
      p->JumpsOutdated();
    }
}

TRVTableItemInfo::~TRVTableItemInfo() {
  // The widget and link cells are forgotten first. goingFromHost_ is worked out in the body, from
  // whether the host still lists this item, so it is known before member data such as Rows and
  // their cells go.
  ForgetWidgetCells();
  ForgetLinkCells();
  // Looked up once for all the cells going with the table.
  if (State & rvtsInserted)
    if (const TCustomRVData* host = Rows.HostRVData) goingFromHost_ = host->GetItemNo(this) >= 0;
  if (TRVTableInplaceEdit* ed = editor_) {
    // The table goes with its editor: the items come back into their cell
    // first, which reports them going to the document holding the table.
    editor_ = nullptr;
    const int row = ed->Row(), col = ed->Col();
    // Detached first: emptying it must not reach the program's handlers
    // while the table is half gone.
    ed->Detach();
    // The editor's row and column are checked against the current grid, since the grid may have
    // shrunk. The cell is then emptied and refilled from the editor's data.
    if (row >= 0 && col >= 0 && row < RowCount() && col < ColCount())
      if (TRVTableCellData* cell = GetCell(row, col)) {
        cell->Clear();
        cell->AppendFrom(*ed->RVData());
      }
    // Hidden with the focus, Qt would look for the next control through a
    // document that may be half cleared: the focus just goes.
    if (QWidget* f = QApplication::focusWidget(); f && (f == ed || ed->isAncestorOf(f))) f->clearFocus();
    // deleteLater leaves freeing the widget to the event loop, so a caller further up the stack
    // that still holds the editor does not hold freed memory.
    ed->hide();
    ed->deleteLater();
  }
  // Each of the host's per-item pointers that names this table is reset. The chosen item and the
  // chosen data are reset together.
  if (TCustomRVFormattedData* doc = HostFormatted()) {
    if (doc->CaptureMouseItem == this) doc->CaptureMouseItem = nullptr;
    if (doc->OverlayItem == this) doc->OverlayItem = nullptr;
    if (doc->PartiallySelectedItem == this) doc->PartiallySelectedItem = nullptr;
    if (doc->ChosenItem == this) {
      doc->ChosenItem = nullptr;
      doc->ChosenRVData = nullptr;
    }
  }
  // Cells held by undo records may outlive the table.
  for (TRVTableCellData* cell : selCells_) cell->selTable_ = nullptr;
  selCells_.clear();
}

// ---- helpers ------------------------------------------------------------------------------

TCustomRVFormattedData* TRVTableItemInfo::HostFormatted() const {
  // No host answer until the table is inserted, even when Rows already knows its host data.
  if (!(State & rvtsInserted) || !Rows.HostRVData) return nullptr;
  return Rows.HostRVData->AsFormatted();
}

// The sizing cursors and border drags are offered only when this is true, that is, when the root
// of the host is editable data.
bool TRVTableItemInfo::InEditor() const {
  return Rows.HostRVData && dynamic_cast<const TRVEditRVData*>(Rows.HostRVData->GetRootData());
}

// The point must lie inside the cell by 1 pixel plus the padding on each side. With Left 30, Width
// 50 and padding 2, x hits from 33 to 76. The strip around the content stays with the table for
// cell selection and does not go to the cell's own mouse handling.
bool TRVTableItemInfo::cellContentHit(const TRVTableCellData& cell, int x, int y) const {
  const int p = CellPadding;
  return x >= cell.Left() + 1 + p && x < cell.Left() + cell.Width() - 1 - p && y >= cell.Top() + 1 + p &&
         y < cell.Top() + cell.Height - 1 - p;
}

namespace {

// A null document allows no selection.
bool selectionAllowed(const TCustomRVData* doc) { return doc && (doc->GetOptions() & rvoAllowSelection); }

// A border hit among the sorted starts: edges at h (width o) and at
// extent - h, inner borders at starts[i] - gap / 2.
int borderAt(int v, int extent, int o, int gap, const std::vector<int>& starts, int& start, int& line) {
  const int n = int(starts.size());
  if (v < 0 || v > extent || n == 0) return -1;
  const int h = o / 2;
  const int edgeTol = std::max(o / 2, 2), innerTol = std::max(gap / 2, 2);
  if (std::abs(v - h) <= edgeTol) {
    start = -1;
    line = h;
    return 0;
  }
  if (std::abs(v - (extent - h)) <= edgeTol) {
    start = starts[size_t(n - 1)];
    line = extent - h;
    return n;
  }
  // The nearest inner border: the first start after v and the one before.
  const int i = int(std::upper_bound(starts.begin(), starts.end(), v) - starts.begin());
  // Only the nearest starts are tried, because upper_bound already places v. k = 0 is skipped,
  // since the border before the first place is the edge tested above.
  for (int k : {i, i - 1, i + 1}) {
    if (k < 1 || k >= n) continue;
    if (std::abs(v - (starts[size_t(k)] - gap / 2)) <= innerTol) {
      start = starts[size_t(k - 1)];
      line = starts[size_t(k)] - (gap + 1) / 2;
      return k;
    }
  }
  return -1;
}

int indexAt(int v, const std::vector<int>& starts, const std::vector<int>& extents) {
  // The last start at or before v is taken, and v must lie within that start plus its extent, ends
  // included. With starts {6,70} and extents {60,60}: v = 50 gives 0, v = 68 falls in the gap and
  // gives -1, and v = 3 gives -1.
  const int i = int(std::upper_bound(starts.begin(), starts.end(), v) - starts.begin()) - 1;
  if (i < 0 || i >= int(extents.size())) return -1;
  return v <= starts[size_t(i)] + extents[size_t(i)] ? i : -1;
}

bool editorAllowsChange(TRVEditRVData* e) {
  // No editable root, or a read-only one, refuses. A BeforeChange handler, when set, can veto;
  // without one the change goes ahead.
  if (!e || e->ReadOnly) return false;
  return !e->Host.BeforeChange || e->Host.BeforeChange();
}

}  // namespace

int TRVTableItemInfo::GetColBorderAt(int x, int& start, int& line) const {
  // The edge width combines the table border, its spacing and one cell border. The inner gap is
  // two cell borders plus the cell spacing. When the stored column lefts do not match ColCount,
  // the layout is stale and no border is hit.
  if (Rows.IsEmpty() || int(Formatting.ColumnLefts.size()) != ColCount()) return -1;
  return borderAt(x, Formatting.Width, BorderWidth + BorderHSpacing + CellBorderWidth,
                  2 * CellBorderWidth + CellHSpacing, Formatting.ColumnLefts, start, line);
}

int TRVTableItemInfo::GetRowBorderAt(int y, int& start, int& line) const {
  // The row counterpart uses the vertical spacings and the stored row tops.
  if (Rows.IsEmpty() || int(Formatting.RowTops.size()) != RowCount()) return -1;
  return borderAt(y, Formatting.Height, BorderWidth + BorderVSpacing + CellBorderWidth,
                  2 * CellBorderWidth + CellVSpacing, Formatting.RowTops, start, line);
}

int TRVTableItemInfo::GetColumnAt(int x) const {
  if (int(Formatting.ColumnLefts.size()) != ColCount()) return -1;
  // The content widths are copied and widened by the padding on both sides to give each column's
  // extent from its left. Formatting itself is left unchanged.
  std::vector<int> widths(Formatting.ContentWidths);
  for (int& w : widths) w += 2 * CellPadding;
  return indexAt(x, Formatting.ColumnLefts, widths);
}

int TRVTableItemInfo::GetRowAt(int y) const {
  if (int(Formatting.RowTops.size()) != RowCount()) return -1;
  std::vector<int> heights(Formatting.ContentHeights);
  for (int& h : heights) h += 2 * CellPadding;
  return indexAt(y, Formatting.RowTops, heights);
}

// ---- the selection of cells --------------------------------------------------------------

bool TRVTableItemInfo::IsCellSelected(int row, int col) const {
  // The rectangle is the anchor and the anchor plus the offsets, put in order. A place counts as
  // selected when the span of the cell covering it overlaps the rectangle. With anchor (1,1) and
  // offsets (-1,2), the rows are 0..1 and the columns 1..3. A cell at (1,0) spanning two columns
  // reaches column 1 and so counts.
  if (!(State & rvtsSelExists) || selStartRow_ < 0) return false;
  int mr, mc;
  const TRVTableCellData* cell = Rows.GetCoveringCell(row, col, mr, mc);
  if (!cell) return false;
  const int r1 = std::min(selStartRow_, selStartRow_ + selRowOffs_);
  const int r2 = std::max(selStartRow_, selStartRow_ + selRowOffs_);
  const int c1 = std::min(selStartCol_, selStartCol_ + selColOffs_);
  const int c2 = std::max(selStartCol_, selStartCol_ + selColOffs_);
  return mr <= r2 && mr + cell->SpannedRows - 1 >= r1 && mc <= c2 && mc + cell->SpannedColumns - 1 >= c1;
}

std::vector<std::pair<int, int>> TRVTableItemInfo::SelectedCells() const {
  std::vector<std::pair<int, int>> cells;
  if (!(State & rvtsSelExists) || selStartRow_ < 0) return cells;
  // The corners are clamped to the grid, so offsets that reach past the edge never index outside
  // it.
  const int r1 = std::max(0, std::min(selStartRow_, selStartRow_ + selRowOffs_));
  const int r2 = std::min(RowCount() - 1, std::max(selStartRow_, selStartRow_ + selRowOffs_));
  const int c1 = std::max(0, std::min(selStartCol_, selStartCol_ + selColOffs_));
  const int c2 = std::min(ColCount() - 1, std::max(selStartCol_, selStartCol_ + selColOffs_));
  // A selected cell covers a place of the rectangle: the cells covering its
  // places, each once.
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      int mr, mc;
      if (Rows.GetCoveringCell(r, c, mr, mc)) cells.emplace_back(mr, mc);
    }
  // Sorting and then unique drop the repeats a merged cell leaves when it covers several places.
  // The result is ordered by row, then by column.
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

void TRVTableItemInfo::noteSelCell(TRVTableCellData& cell) {
  // A cell is tracked by at most one table. Noting it here first takes it out of any other table's
  // set.
  if (cell.selTable_ == this) return;
  if (cell.selTable_) cell.selTable_->selCells_.erase(&cell);
  cell.selTable_ = this;
  selCells_.insert(&cell);
}

void TRVTableItemInfo::dropSelCell(TRVTableCellData& cell) {
  // Only the table that tracks the cell can drop it, so one table cannot untrack another's cell.
  if (cell.selTable_ != this) return;
  cell.selTable_ = nullptr;
  selCells_.erase(&cell);
}

void TRVTableItemInfo::UpdateCellSelection() {
  // The cells now selected, and those that may hold a flag or a text
  // selection from before: the flagged ones, the last start cell and the
  // chosen cell. Nothing else in the table can need a change.
  std::unordered_set<TRVTableCellData*> now;
  for (const auto& [r, c] : SelectedCells())
    if (TRVTableCellData* cell = GetCell(r, c)) now.insert(cell);
  // The start cell keeps its text selection from the drag's start even outside the rectangle, and
  // it is tracked afterwards so a later update can still reach it.
  TRVTableCellData* start = nullptr;
  if (selStartRow_ >= 0 && selStartCol_ >= 0 && selStartRow_ < RowCount() && selStartCol_ < ColCount())
    start = GetCell(selStartRow_, selStartCol_);
  std::vector<TRVTableCellData*> before(selCells_.begin(), selCells_.end());
  if (ChosenRow >= 0 && ChosenCol >= 0 && ChosenRow < RowCount() && ChosenCol < ColCount())
    if (TRVTableCellData* chosen = GetCell(ChosenRow, ChosenCol)) before.push_back(chosen);
  for (TRVTableCellData* cell : before) {
    if (now.count(cell)) continue;
    dropSelCell(*cell);
    if (!inGrid(*cell)) {
      // Taken out of the grid (into an undo record): it comes back unselected.
      if (!cell->Row()) cell->CellState &= ~rvcsSelected;
      continue;
    }
    cell->CellState &= ~rvcsSelected;
    // A tracked cell that is no longer selected loses its flag and any text selection, except the
    // start cell, whose text may be what the drag is selecting.
    if (cell != start && cell->SelStartNo >= 0) cell->Deselect(nullptr, true);
  }
  for (TRVTableCellData* cell : now) {
    cell->CellState |= rvcsSelected;
    noteSelCell(*cell);
  }
  // The start cell stays in selCells_ even when it is not selected, so the next update can
  // deselect its text.
  if (start) noteSelCell(*start);
}

void TRVTableItemInfo::Select(int startRow, int startCol, int rowOffs, int colOffs) {
  // Without a host document, or with selection turned off, the call does nothing. The editor is
  // closed before the corners are checked, so a bad index closes it and then throws. Both the
  // anchor and the anchor plus the offsets must lie inside the grid.
  TCustomRVFormattedData* doc = HostFormatted();
  if (!doc || !selectionAllowed(doc)) return;
  CloseEditor(true);
  if (startRow < 0 || startCol < 0 || startRow >= RowCount() || startCol >= ColCount() ||
      startRow + rowOffs < 0 || startRow + rowOffs >= RowCount() || startCol + colOffs < 0 ||
      startCol + colOffs >= ColCount())
    throw ERichTextError("Invalid row or column index");
  doc->SetPartiallySelectedItem(this);
  State |= rvtsSelExists;
  selStartRow_ = startRow;
  selStartCol_ = startCol;
  selRowOffs_ = rowOffs;
  selColOffs_ = colOffs;
  UpdateCellSelection();
  doc->Invalidate();
  doc->DoSelect();
}

// One column from top to bottom when count is 1; the offset is count - 1.
void TRVTableItemInfo::SelectCols(int col, int count) { Select(0, col, RowCount() - 1, count - 1); }

void TRVTableItemInfo::SelectRows(int row, int count) {
  // The row is checked here first, because its own cell count gives the selection's width before
  // Select checks the rest.
  if (row < 0 || row >= RowCount()) throw ERichTextError("Invalid row or column index");
  Select(row, 0, count - 1, Rows.GetItem(row)->Count() - 1);
}

bool TRVTableItemInfo::GetSelectionAnchor(int& startRow, int& startCol, int& rowOffs, int& colOffs) const {
  // False when there is no selection or no anchor. The offsets come back as stored, so they can be
  // negative.
  if (!(State & rvtsSelExists) || selStartRow_ < 0 || selStartCol_ < 0) return false;
  startRow = selStartRow_;
  startCol = selStartCol_;
  rowOffs = selRowOffs_;
  colOffs = selColOffs_;
  return true;
}

bool TRVTableItemInfo::GetSelectionBounds(bool useEditedCell, int& topRow, int& leftCol, int& colCount,
                                          int& rowCount) {
  TCustomRVFormattedData* doc = HostFormatted();
  // A selection flag without an anchor is cleared, and the capture and chosen data are released
  // before answering, which is why this method is not const.
  if ((State & rvtsSelExists) && selStartRow_ < 0) {
    // A broken selection is dropped rather than answered.
    State &= ~rvtsSelExists;
    if (doc) {
      doc->ReleaseMouseCapture(this);
      if (doc->ChosenItem == this) doc->UnassignChosenRVData(doc->ChosenRVData);
    }
    mouseSelecting_ = false;
  }
  if (!(State & rvtsSelExists)) {
    // With no selection, the edited cell stands in for it when useEditedCell asks for that, with
    // its own spans as the counts.
    if (!useEditedCell || !editor_) return false;
    const TRVTableCellData* cell = GetCell(editor_->Row(), editor_->Col());
    if (!cell) return false;
    topRow = editor_->Row();
    leftCol = editor_->Col();
    colCount = cell->SpannedColumns;
    rowCount = cell->SpannedRows;
    return true;
  }
  int r1, c1, r2, c2;
  const TRVTableCellData* a = Rows.GetCoveringCell(selStartRow_, selStartCol_, r1, c1);
  const TRVTableCellData* b =
      Rows.GetCoveringCell(selStartRow_ + selRowOffs_, selStartCol_ + selColOffs_, r2, c2);
  if (!a || !b) return false;
  // Only the two corner cells widen the bounds by their spans. With corner cells at (1,1) spanning
  // 2 rows and at (0,3) spanning 1, the bounds are top 0, left 1, rowCount 3 and colCount 3. The
  // outputs come back in the order colCount, then rowCount.
  topRow = std::min(r1, r2);
  leftCol = std::min(c1, c2);
  const int bottom = std::max(r1 + a->SpannedRows, r2 + b->SpannedRows);
  const int right = std::max(c1 + a->SpannedColumns, c2 + b->SpannedColumns);
  rowCount = bottom - topRow;
  colCount = right - leftCol;
  return true;
}

bool TRVTableItemInfo::GetPartialSelectionRect(int& left, int& top, int& right, int& bottom) const {
  if (!(State & rvtsSelExists) || selStartRow_ < 0) return false;
  int r1, c1, r2, c2;
  const TRVTableCellData* a = Rows.GetCoveringCell(selStartRow_, selStartCol_, r1, c1);
  const TRVTableCellData* b = Rows.GetCoveringCell(selStartRow_ + selRowOffs_, selStartCol_ + selColOffs_, r2, c2);
  if (!a || !b) return false;
  // The cells from one corner's to the other's, merged ones whole.
  const int rowFirst = std::min(r1, r2), colFirst = std::min(c1, c2);
  const int rowEnd = std::max(r1 + a->SpannedRows, r2 + b->SpannedRows);
  const int colEnd = std::max(c1 + a->SpannedColumns, c2 + b->SpannedColumns);
  // The sum starts from INT_MAX and INT_MIN, so when no cell is found the box stays inverted and
  // the answer is false.
  left = top = INT_MAX;
  right = bottom = INT_MIN;
  for (int r = rowFirst; r < rowEnd; ++r)
    for (int c = colFirst; c < colEnd; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c)) {
        left = std::min(left, cell->Left());
        top = std::min(top, cell->Top());
        right = std::max(right, cell->Left() + cell->Width());
        bottom = std::max(bottom, cell->Top() + cell->Height);
      }
  return left <= right && top <= bottom;
}

void TRVTableItemInfo::Deselect() {
  // The editor is closed first. The anchor is reset, so SelectedCells is empty and
  // UpdateCellSelection clears each tracked cell. Then the chosen cell is let go. The host
  // repaints only if a selection existed, but DoSelect is called whenever there is a host.
  CloseEditor(true);
  TCustomRVFormattedData* doc = HostFormatted();
  const bool had = State & rvtsSelExists;
  State &= ~rvtsSelExists;
  selStartRow_ = selStartCol_ = -1;
  selRowOffs_ = selColOffs_ = 0;
  UpdateCellSelection();
  UnchooseCell();
  if (!doc) return;
  if (doc->PartiallySelectedItem == this) doc->PartiallySelectedItem = nullptr;
  if (had) doc->Invalidate();
  doc->DoSelect();
}

void TRVTableItemInfo::UnchooseCell() {
  // When the host's chosen item is this table, the host unchooses the data and ChosenRow and
  // ChosenCol are left for CleanUpChosen to reset. Otherwise they are reset here.
  if (ChosenRow >= 0 && ChosenCol >= 0 && ChosenRow < RowCount() && ChosenCol < ColCount())
    if (TCustomRVFormattedData* doc = HostFormatted(); doc && doc->ChosenItem == this) {
      doc->UnassignChosenRVData(doc->ChosenRVData);
      return;  // the document's unchoosing cleans up through CleanUpChosen
    }
  ChosenRow = ChosenCol = -1;
}

void TRVTableItemInfo::CleanUpChosen() {
  // The editor is closed, the chosen cell's text selection is dropped and the chosen place is
  // forgotten.
  CloseEditor(true);
  if (ChosenRow >= 0 && ChosenCol >= 0 && ChosenRow < RowCount() && ChosenCol < ColCount())
    if (TRVTableCellData* cell = GetCell(ChosenRow, ChosenCol); cell && cell->SelStartNo >= 0)
      cell->Deselect(nullptr, false);
  ChosenRow = ChosenCol = -1;
}

bool TRVTableItemInfo::StartSelecting(int row, int col) {
  TCustomRVFormattedData* doc = HostFormatted();
  if (!doc || !selectionAllowed(doc)) return false;
  // The anchor is placed with zero offsets and no selection flag. MouseMove sets the flag only
  // once the pointer reaches another cell. The capture sends later moves and the release to the
  // table; the left and top it gives back are not used here.
  selStartRow_ = row;
  selStartCol_ = col;
  selRowOffs_ = selColOffs_ = 0;
  State &= ~rvtsSelExists;
  doc->SetPartiallySelectedItem(this);
  int left, top;
  doc->SetMouseCapture(this, left, top);
  UpdateCellSelection();
  mouseSelecting_ = true;
  return true;
}

std::unique_ptr<TRVTableItemInfo> TRVTableItemInfo::CopySelectedCells() const {
  if (!(State & rvtsSelExists) || selStartRow_ < 0 || selStartRow_ >= RowCount() || selStartCol_ < 0 ||
      selStartCol_ >= ColCount())
    return nullptr;
  const int m = RowCount(), n = ColCount();
  // The end corner is clamped to the grid. The rectangle then grows until no covering cell crosses
  // its edge. Rows 1..1 with a cell at (0,0) spanning two rows becomes rows 0..1, and the scan
  // repeats after each growth, since the new area can hold further merged cells.
  const int er = std::clamp(selStartRow_ + selRowOffs_, 0, m - 1), ec = std::clamp(selStartCol_ + selColOffs_, 0, n - 1);
  int top = std::min(selStartRow_, er), bottom = std::max(selStartRow_, er);
  int left = std::min(selStartCol_, ec), right = std::max(selStartCol_, ec);
  for (bool grown = true; grown;) {
    grown = false;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        int mr, mc;
        const TRVTableCellData* cell = Rows.GetCoveringCell(r, c, mr, mc);
        if (!cell) continue;
        const int t = std::min(top, mr), l = std::min(left, mc);
        const int b = std::max(bottom, mr + cell->SpannedRows - 1), rt = std::max(right, mc + cell->SpannedColumns - 1);
        if (t != top || l != left || b != bottom || rt != right) {
          top = t, left = l, bottom = b, right = rt;
          grown = true;
        }
      }
  }
  // No cell crosses the rectangle's edge: only its cells are copied, so the
  // copy costs what was selected, not the table.
  auto copy = std::make_unique<TRVTableItemInfo>(Rows.HostRVData);
  if (!copy->AssignCells(*this, top, left, bottom, right)) return nullptr;
  // Only the heading rows that fall inside the copy stay headings. With HeadingRowCount 2 and top
  // 1, the copy has 1 heading row.
  copy->HeadingRowCount = std::clamp(HeadingRowCount - top, 0, copy->RowCount());
  return copy;
}

bool TRVTableItemInfo::SavePartialRVF(QByteArray& stream, const TCustomRVData* rvData, const QByteArray& paraNo,
                                      const QByteArray& name) const {
  // False, and nothing written, when no cell selection can be copied. Item number -1 is passed to
  // SaveRVF.
  const std::unique_ptr<TRVTableItemInfo> copy = CopySelectedCells();
  if (!copy) return false;
  copy->SaveRVF(stream, rvData, -1, paraNo, name, false);
  return true;
}

QByteArray TRVTableItemInfo::PartialAsText(int lineWidth, TCustomRVData* rvData, bool textOnly, bool unicode) const {
  // An empty array when no cell selection can be copied.
  const std::unique_ptr<TRVTableItemInfo> copy = CopySelectedCells();
  return copy ? copy->AsText(lineWidth, rvData, QByteArray(), textOnly, unicode) : QByteArray();
}

bool TRVTableItemInfo::IsInDocSelection() const {
  const TCustomRVFormattedData* doc = HostFormatted();
  if (!doc || !doc->SelectionExists()) return false;
  int itemNo, left, top;
  if (!doc->GetItemPlace(this, itemNo, left, top)) return false;
  int sNo, sOffs, eNo, eOffs;
  doc->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
  // The whole item lies in the document selection when the selection starts at or before its
  // offset 0 and ends at or after its offset 1. A selection from item 3, offset 0, to item 5 holds
  // the table at item 3.
  const bool startsBefore = sNo < itemNo || (sNo == itemNo && sOffs <= 0);
  const bool endsAfter = eNo > itemNo || (eNo == itemNo && eOffs >= 1);
  return startsBefore && endsAfter;
}

// ---- mouse ---------------------------------------------------------------------------------

bool TRVTableItemInfo::MouseMove(int shift, int x, int y, int /*itemNo*/, TCustomRVData* rvData) {
  auto* doc = dynamic_cast<TCustomRVFormattedData*>(rvData);
  if (Rows.IsEmpty() || !doc) return false;
  // A border drag in progress only moves the painted line. Otherwise the point goes to the cell
  // under it, or, between cells, to the border cursors.
  if (doc->OverlayItem == this && drag_.border >= 0) {
    // The dragged line follows the mouse; it is painted from this state.
    drag_.current = (State & rvtsDragColBorder) ? x : y;
    doc->Invalidate();
    return true;
  }
  SetPaintedPosition(0, 0);
  int row, col;
  if (GetCellAt(x, y, row, col)) {
    TRVTableCellData* cell = GetCell(row, col);
    if (mouseSelecting_ && (shift & ssLeft)) {
      // The offsets are measured from the anchor: with anchor (2,1) and the mouse in (4,0) they
      // are 2 and -1. Returning to the anchor cell clears the flag, so a drag inside one cell
      // stays a text selection. A repaint happens only when the offsets change.
      const int ro = row - selStartRow_, co = col - selStartCol_;
      const bool changed = ro != selRowOffs_ || co != selColOffs_;
      selRowOffs_ = ro;
      selColOffs_ = co;
      if (ro != 0 || co != 0) State |= rvtsSelExists;
      else State &= ~rvtsSelExists;
      if (changed) {
        UpdateCellSelection();
        doc->Invalidate();
        if (editor_) editor_->SetSelectedLook(State & rvtsSelExists);
      }
    }
    if (editor_ && editor_->Row() == row && editor_->Col() == col) {
      // The edited cell: its editor selects its text, here when the press
      // that opened it came through the table.
      if (editorGetsMouse_ && !(State & rvtsSelExists)) {
        int ex, ey;
        editorPoint(*cell, x, y, ex, ey);
        editor_->RVData()->MouseMove(shift, ex, ey);
      }
      return true;
    }
    // The cell gets the move only when no cell selection is being dragged, and only over its
    // content. Otherwise the arrow shows.
    if ((!(State & rvtsSelExists) || !mouseSelecting_) && cellContentHit(*cell, x, y)) {
      cell->MouseMove(shift, x, y);
      return true;
    }
    doc->SetCursor(crArrow);
    return true;
  }
  const bool sel = selectionAllowed(doc), editor = InEditor();
  int start, line;
  const int cb = GetColBorderAt(x, start, line);
  const int rb = GetRowBorderAt(y, start, line);
  int cursor = crArrow;
  // The first test that matches sets the cursor. The first edge (cb or rb equal to 0) selects rows
  // or columns, while inner borders size them, and sizing is offered only in an editor.
  if (cb == 0 && (Options & rvtoRowSelect) && sel) cursor = rvcrSelectRow;
  else if (cb > 0 && (Options & rvtoColSizing) && editor) cursor = crHSplit;
  else if (rb == 0 && (Options & rvtoColSelect) && sel) cursor = rvcrSelectCol;
  else if (rb > 0 && (Options & rvtoRowSizing) && editor) cursor = crVSplit;
  doc->SetCursor(cursor);
  return true;
}

bool TRVTableItemInfo::MouseDown(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData) {
  auto* doc = dynamic_cast<TCustomRVFormattedData*>(rvData);
  // A press that ends a double-click word selection is left to the document.
  if (Rows.IsEmpty() || !doc || doc->WordSelectedByDblClick) return false;
  SetPaintedPosition(0, 0);
  const bool editor = InEditor();
  int row, col;
  if (GetCellAt(x, y, row, col)) {
    TRVTableCellData* cell = GetCell(row, col);
    // A right press on a selected cell, or on a table inside the document selection, is left to
    // the document, so that selection is kept.
    if (button == mbRight && (cell->CellState & rvcsSelected || IsInDocSelection())) return false;
    if (editor && (Options & rvtoEditing) && (button == mbLeft || button == mbRight) &&
        StartEditing(row, col, false, false) && editor_) {
      // The click places the caret in the opened cell; a drag from it
      // selects its text, or cells once it leaves the cell.
      TRVEditRVData* d = editor_->RVData();
      if (button == mbLeft) editor_->RememberClickTime();
      int ex, ey;
      editorPoint(*cell, x, y, ex, ey);
      // Shift is removed so the press places the caret in the freshly opened cell. A left press
      // also starts a cell selection, and editorGetsMouse_ routes later moves to the editor. Any
      // other press is finished at once with MouseUp.
      d->MouseDown(TRVMouseButton(button), shift & ~ssShift, ex, ey);
      if (button == mbLeft && StartSelecting(row, col)) {
        editorGetsMouse_ = true;
      } else {
        d->MouseUp(TRVMouseButton(button), shift & ~ssShift, ex, ey);
      }
      return false;
    }
    CloseEditor(true);
    if (editor) doc->SetControlFocus();
    if (button == mbLeft || button == mbRight) {
      // The host is told about the chosen cell only when it changes, which avoids unchoosing and
      // choosing the same cell again.
      if (ChosenRow != row || ChosenCol != col || doc->ChosenRVData != cell) {
        doc->AssignChosenRVData(cell, this);
        ChosenRow = row;
        ChosenCol = col;
      }
    }
    if (cellContentHit(*cell, x, y)) cell->MouseDown(TRVMouseButton(button), shift, x, y);
    // A cell selection starts unless the cell has begun a drag of its own.
    if (button == mbLeft && !cell->DragPending && StartSelecting(row, col)) doc->Invalidate();
    return false;
  }
  // Outside the cells, only a left press with at least one of the four options set does anything.
  if (button != mbLeft ||
      !(Options & (rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect)))
    return false;
  int lower = 0, line = 0, cb = -1, rb = -1;
  bool dragging = false;
  if ((editor && (Options & rvtoColSizing)) || (Options & rvtoRowSelect)) {
    cb = GetColBorderAt(x, lower, line);
    if (cb > 0 && (Options & rvtoColSizing) && editor) {
      drag_ = {cb, x, line - x, lower, -1, x};
      State |= rvtsDragColBorder;
      dragging = true;
    }
  }
  if (!dragging && ((editor && (Options & rvtoRowSizing)) || (Options & rvtoColSelect))) {
    int rowLower = 0, rowLine = 0;
    rb = GetRowBorderAt(y, rowLower, rowLine);
    if (rb > 0 && (Options & rvtoRowSizing) && editor) {
      drag_ = {rb, y, rowLine - y, rowLower, -1, y};
      State &= ~rvtsDragColBorder;
      dragging = true;
    }
  }
  int left, top;
  if (dragging) {
    try {
      // If SuspendEditing throws, the border is reset so nothing paints a drag, and the error goes
      // on to the caller.
      SuspendEditing();
    } catch (const ERVTableInplaceError&) {
      drag_.border = -1;
      throw;
    }
    if (shift & ssShift) State |= rvtsDragShift;
    else State &= ~rvtsDragShift;
    // Becoming the overlay item makes the host call PaintOverlay, and the capture brings the moves
    // to MouseMove.
    doc->OverlayItem = this;
    doc->SetMouseCapture(this, left, top);
    doc->Invalidate();
    return false;
  }
  // At a corner, where both edges match, column selection is chosen first.
  if (rb == 0 && (Options & rvtoColSelect)) {
    const int c = GetColumnAt(x);
    if (c < 0) return false;
    SelectCols(c, 1);
  } else if (cb == 0 && (Options & rvtoRowSelect)) {
    const int r = GetRowAt(y);
    if (r < 0) return false;
    SelectRows(r, 1);
  } else {
    return false;
  }
  doc->SetMouseCapture(this, left, top);
  (void)itemNo;
  return false;
}

void TRVTableItemInfo::endDrag(TCustomRVFormattedData* doc) {
  // The border is reset before the release and the repaint, so the repaint no longer draws the
  // line.
  doc->OverlayItem = nullptr;
  drag_.border = -1;
  doc->ReleaseMouseCapture(this);
  doc->Invalidate();
}

bool TRVTableItemInfo::MouseUp(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData) {
  auto* doc = dynamic_cast<TCustomRVFormattedData*>(rvData);
  if (Rows.IsEmpty() || !doc) return false;
  SetPaintedPosition(0, 0);
  int row = -1, col = -1;
  const bool onCell = GetCellAt(x, y, row, col);
  // A right press with rvoRClickDeselects on an unselected cell collapses the document selection
  // to just after the table. This happens unless the press lands on the chosen cell and that cell
  // holds a text selection.
  if (button != mbLeft) {
    if (onCell && cellContentHit(*GetCell(row, col), x, y)) GetCell(row, col)->MouseUp(TRVMouseButton(button), shift, x, y);
    if (button == mbRight && onCell && (doc->GetOptions() & rvoRClickDeselects) &&
        !(GetCell(row, col)->CellState & rvcsSelected) && !IsInDocSelection()) {
      const TRVTableCellData* chosen =
          ChosenRow >= 0 && ChosenRow < RowCount() && ChosenCol >= 0 && ChosenCol < ColCount()
              ? GetCell(ChosenRow, ChosenCol)
              : nullptr;
      if (!(ChosenRow == row && ChosenCol == col) || !chosen || !chosen->SelectionExists())
        doc->SetSelectionBounds(itemNo, 1, itemNo, 1);
    }
    return false;
  }
  if (doc->OverlayItem == this && drag_.border >= 0) {
    // The drag is copied before endDrag resets it. The new extent is measured from the lower
    // start: x = 90 with offset -2 and lower 6 gives 82. Nothing resizes if the mouse did not
    // move, and editing resumes either way.
    const BorderDrag d = drag_;
    const bool column = State & rvtsDragColBorder;
    endDrag(doc);
    auto* e = dynamic_cast<TRVEditRVData*>(doc->GetRootData());
    if (editorAllowsChange(e)) {
      if (column && x != d.press) ResizeColumn(d.border - 1, x + d.offset - d.lower, State & rvtsDragShift);
      else if (!column && y != d.press) ResizeRow(d.border - 1, y + d.offset - d.lower);
    }
    ResumeEditing();
    return false;
  }
  if (mouseSelecting_ && editor_) {
    if (editorGetsMouse_)
      if (TRVTableCellData* cell = GetCell(editor_->Row(), editor_->Col())) {
        int ex, ey;
        editorPoint(*cell, x, y, ex, ey);
        editor_->RVData()->MouseUp(TRVMouseButton(button), shift, ex, ey);
      }
    // Cells were selected from the edited cell: the editor goes, the
    // selection of cells stays.
    if (State & rvtsSelExists) {
      if (editorGetsMouse_) CloseEditor(true);
      else editor_->SetSelectedLook(true);
    }
  } else if (mouseSelecting_) {
    if (selStartRow_ >= 0 && selStartRow_ < RowCount() && selStartCol_ >= 0 && selStartCol_ < ColCount())
      if (TRVTableCellData* start = GetCell(selStartRow_, selStartCol_)) {
        start->MouseUp(TRVMouseButton(button), shift, x, y);
        if (doc->ChosenItem == this && doc->ChosenRVData &&
            (static_cast<TRVTableCellData*>(doc->ChosenRVData)->CellState & rvcsSelected))
          doc->UnassignChosenRVData(doc->ChosenRVData);
      }
  } else if (onCell && cellContentHit(*GetCell(row, col), x, y)) {
    GetCell(row, col)->MouseUp(TRVMouseButton(button), shift, x, y);
  }
  // Each left release reaching this point ends the capture and both mouse-selection flags.
  doc->ReleaseMouseCapture(this);
  mouseSelecting_ = false;
  editorGetsMouse_ = false;
  return false;
}

void TRVTableItemInfo::editorPoint(const TRVTableCellData& cell, int x, int y, int& ex, int& ey) const {
  // The point is taken from table coordinates to the editor's content coordinates. A negative
  // ContentVOffset counts as 0 here. With Left 30, Top 40, padding 2 and offset 5, the point
  // (50,60) becomes (18,13).
  ex = x - cell.Left() - CellPadding;
  ey = y - cell.Top() - CellPadding - std::max(0, cell.ContentVOffset);
}

void TRVTableItemInfo::PaintOverlay(QPainter& painter, TCustomRVData* rvData) const {
  const auto* doc = dynamic_cast<const TCustomRVFormattedData*>(rvData);
  if (!doc || drag_.border < 0) return;
  int itemNo, left, top;
  if (!doc->GetItemPlace(this, itemNo, left, top)) return;
  // The line sits at the grip-adjusted position, no lower than the previous border's start and no
  // higher than upper when upper is set. It is moved into view coordinates by the host's scroll
  // offsets.
  int v = drag_.current + drag_.offset;
  v = std::max(v, drag_.lower);
  if (drag_.upper >= 0) v = std::min(v, drag_.upper);
  painter.save();
  // NotDestination inverts the pixels under the pen, so the dotted line shows on any background.
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  if (State & rvtsDragColBorder) {
    const int cx = left + v - doc->GetHOffs();
    painter.drawLine(cx, 0, cx, doc->GetAreaHeight());
  } else {
    const int cy = top + v - doc->GetVOffs();
    painter.drawLine(0, cy, doc->GetAreaWidth(), cy);
  }
  painter.restore();
}

// ---- border drags applied ---------------------------------------------------------------------

bool TRVTableItemInfo::IsPercentColumn(int col) const {
  // A single-column cell with a negative BestWidth makes the column a percent column.
  for (int r = 0; r < RowCount(); ++r)
    if (const TRVTableCellData* cell = GetCell(r, col); cell && cell->SpannedColumns == 1 && cell->BestWidth < 0)
      return true;
  return false;
}

void TRVTableItemInfo::ResizeColumn(int c, int v, bool single) {
  const int n = ColCount();
  if (c < 0 || c >= n || int(Formatting.ContentWidths.size()) != n) return;
  TRVEditRVData* e = BeginTableChange();
  const int pad = CellPadding, cb = CellBorderWidth, hs = CellHSpacing;
  // H is the width taken by borders and spacings. The v argument is the new distance from the
  // column's left to its right line.
  const int H = (n - 1) * hs + 2 * (BorderWidth + BorderHSpacing) + n * 2 * cb;
  const bool last = c == n - 1;
  const int newLine = Formatting.ColumnLefts[size_t(c)] + v;
  auto hasSingle = [&](int col) {
    for (int r = 0; r < RowCount(); ++r)
      if (const TRVTableCellData* cell = GetCell(r, col); cell && cell->SpannedColumns == 1) return true;
    return false;
  };
  auto pixelWidth = [&](int col, int extent) {
    return col == n - 1 ? extent - 2 * pad - (BorderWidth + BorderHSpacing + cb + 1) / 2
                        : extent - 2 * pad - cb - hs / 2;
  };
  const bool singles = hasSingle(c);
  if (IsPercentColumn(c)) {
    const int allowance = last ? (BorderWidth + BorderHSpacing + cb) / 2 : cb + hs / 2;
    const int span = std::max(1, Formatting.Width - H);
    // Percent of the width left for content, at most -1. With Width 600, three columns, spacing 4,
    // borders 1 and 2 and cell border 1, H is 20 and span is 580. For v = 119 and allowance 3, p
    // is -20.
    const int p = std::min(-1, -((v - allowance) * 100 / span));
    for (int r = 0; r < RowCount(); ++r)
      for (int k = 0; k <= c; ++k) {
        TRVTableCellData* cell = GetCell(r, k);
        // Only cells ending at column c change. A merged cell gets 0, which leaves sizing to the
        // single cells, when the column has any single cells. Otherwise it is measured from its
        // own left to the new line.
        if (!cell || k + cell->SpannedColumns - 1 != c) continue;
        if (cell->SpannedColumns == 1) cell->BestWidth = p;
        else if (singles) cell->BestWidth = 0;
        else cell->BestWidth = std::min(-1, -((newLine - allowance - cell->Left()) * 100 / span));
      }
  } else {
    // Content width from the extent: with v = 119, padding 2, cell border 1 and spacing 4, it is
    // 112.
    const int w = pixelWidth(c, v);
    for (int r = 0; r < RowCount(); ++r)
      for (int k = 0; k <= c; ++k) {
        TRVTableCellData* cell = GetCell(r, k);
        if (!cell || k + cell->SpannedColumns - 1 != c) continue;
        if (cell->SpannedColumns == 1) cell->BestWidth = std::max(w, 1);
        else if (singles) cell->BestWidth = 0;
        else cell->BestWidth = std::max(1, cell->Width() + v - Formatting.ContentWidths[size_t(c)] - 2 * pad);
      }
    // Shift, a percent neighbour or no neighbour at all leave the next column alone.
    if (!single && c + 1 < n && !IsPercentColumn(c + 1)) {
      // The next column keeps its right border where it was.
      int s, rightLine;
      if (c + 2 < n) rightLine = Formatting.ColumnLefts[size_t(c + 2)] - (2 * cb + hs + 1) / 2;
      else rightLine = Formatting.Width - (BorderWidth + BorderHSpacing + cb) / 2;
      (void)s;
      const int extent = rightLine - newLine - (hs + 1) / 2 - cb;
      const int nw = std::max(1, pixelWidth(c + 1, extent));
      for (int r = 0; r < RowCount(); ++r)
        if (TRVTableCellData* cell = GetCell(r, c + 1); cell && cell->SpannedColumns == 1) cell->BestWidth = nw;
    }
  }
  Formatting.Width = 0;  // a new layout at any width
  // The edit is bracketed by BeginTableChange and EndTableChange. With no editable root, no
  // reformat is asked for here.
  EndTableChange(e);
  if (e) {
    int itemNo, left, top;
    // Only the paragraphs of this item are reformatted.
    if (e->GetItemPlace(this, itemNo, left, top)) e->ReformatDrawRange(e->ParaDrawRangeOf(itemNo, itemNo), 0);
    e->Invalidate();
  }
}

void TRVTableItemInfo::ResizeRow(int r, int v) {
  const int m = RowCount();
  if (r < 0 || r >= m || int(Formatting.RowTops.size()) != m) return;
  TRVEditRVData* e = BeginTableChange();
  const int pad = CellPadding, cb = CellBorderWidth, vs = CellVSpacing;
  // Height from the extent: with v = 40, padding 2, spacing 2 and cell border 1, h is 34. Heights
  // are floored at 0, not at 1.
  const int h = r == m - 1 ? v - 2 * pad - (BorderWidth + BorderVSpacing + cb + 1) / 2
                           : v - 2 * pad - (vs / 2 + cb);
  bool singles = false;
  for (int c = 0; c < ColCount(); ++c)
    if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedRows == 1) singles = true;
  const int rowStart = Formatting.RowTops[size_t(r)];
  for (int k = 0; k <= r; ++k)
    for (int c = 0; c < ColCount(); ++c) {
      TRVTableCellData* cell = GetCell(k, c);
      if (!cell || k + cell->SpannedRows - 1 != r) continue;
      // A merged cell ending at row r gets 0 if the row has single cells. Otherwise it gets h plus
      // the distance from its top to the row's start: 34 + 100 - 60 = 74.
      if (cell->SpannedRows == 1) cell->BestHeight = std::max(h, 0);
      else cell->BestHeight = singles ? 0 : std::max(h + rowStart - cell->Top(), 0);
    }
  Formatting.Width = 0;
  EndTableChange(e);
  if (e) {
    int itemNo, left, top;
    if (e->GetItemPlace(this, itemNo, left, top)) e->ReformatDrawRange(e->ParaDrawRangeOf(itemNo, itemNo), 0);
    e->Invalidate();
  }
}

}  // namespace tavolin
