// Undo of table changes. A change of the grid records only what it
// changed: the rows and columns it added or removed, the entries, row
// alignments and cell spans and widths that differ, and the content of the
// cells it rewrote; cells that leave the grid are kept by the record, not
// copied. Undoing puts them back and records the same for what it replaces,
// so Redo goes the same way. Property changes of the table and of single
// cells record only the old values.

#include <algorithm>
#include <unordered_set>

#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/editing/RVUndo.h"

namespace tavolin {

namespace {

TRVTableItemInfo* tableAt(TRVEditRVData& data, int itemNo) {
  if (itemNo < 0 || itemNo >= data.ItemCount()) throw ERichTextError("Undo error");
  auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(itemNo));
  if (!table) throw ERichTextError("Undo error");
  return table;
}

// A cell's content as it is stored: nothing for an empty cell.
QByteArray cellContent(const TRVTableCellData& cell) {
  QByteArray data;
  if (cell.HasContent(true)) cell.SaveRVFToStreamSized(data);
  return data;
}

void setCellContent(TRVTableCellData& cell, const QByteArray& data) {
  cell.Clear();
  qsizetype pos = 0;
  if (data.isEmpty() || !cell.LoadRVFFromStreamSized(data, pos)) {
    cell.Clear();
    cell.AddTextItem(QByteArray(), 0, 0);
  }
  cell.FormattedWidth = -1;
  cell.MinWidthCache = -1;
}

// The table holding the cell at (row, col) that a cell's record aims at; nullptr when there is none.
TRVTableItemInfo* tableWithCell(TRVEditRVData& data, int itemNo, int row, int col) {
  if (itemNo < 0 || itemNo >= data.ItemCount()) return nullptr;
  auto* t = dynamic_cast<TRVTableItemInfo*>(data.GetItem(itemNo));
  if (!t || row < 0 || col < 0 || row >= t->RowCount() || col >= t->ColCount() || !t->GetCell(row, col))
    return nullptr;
  return t;
}

// The records of a cell's properties (one or several) aim at the cell at (Row, Col).
template <class Self, class Record>
class TRVCellPropertyRecord : public Record {
 public:
  qint32 Row = -1, Col = -1;
  static std::unique_ptr<Self> Make(int row, int col) {
    auto r = std::make_unique<Self>();
    r->Row = row;
    r->Col = col;
    return r;
  }
  bool GetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32& value) override {
    TRVTableItemInfo* t = tableWithCell(data, this->ItemNo, Row, Col);
    return t && t->GetCellIntProperty(name, value, Row, Col);
  }
  std::unique_ptr<Record> CreateOpposite() const override { return Make(Row, Col); }
};

class TRVUndoModifyCellIntProperty
    : public TRVCellPropertyRecord<TRVUndoModifyCellIntProperty, TRVUndoModifyItemIntProperty> {
 public:
  bool SetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32 value) override {
    TRVTableItemInfo* t = tableWithCell(data, ItemNo, Row, Col);
    if (!t) return false;
    t->paintOnlyChange_ = !TRVTableItemInfo::PropertyChangesLayout(name);
    t->cellOnlyChange_ = true;
    return t->SetCellIntPropertyValue(name, value, Row, Col);
  }
};

class TRVUndoModifyCellIntProperties
    : public TRVCellPropertyRecord<TRVUndoModifyCellIntProperties, TRVUndoModifyItemIntProperties> {
 public:
  // Several properties: one that changes the layout is enough to lay the table out again.
  bool SetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32 value) override {
    TRVTableItemInfo* t = tableWithCell(data, ItemNo, Row, Col);
    if (!t) return false;
    if (TRVTableItemInfo::PropertyChangesLayout(name)) t->paintOnlyChange_ = false;
    t->cellOnlyChange_ = true;
    return t->SetCellIntPropertyValue(name, value, Row, Col);
  }
};

}  // namespace

// ---- the grid's shape ------------------------------------------------------------------

namespace {

struct CellGeom {
  TRVTableCellData* cell;
  qint32 rowSpan, colSpan, bestWidth, bestHeight;
  bool Same(const TRVTableCellData& c) const {
    return c.SpannedRows == rowSpan && c.SpannedColumns == colSpan && c.BestWidth == bestWidth &&
           c.BestHeight == bestHeight;
  }
  void Restore() const {
    cell->SpannedRows = rowSpan;
    cell->SpannedColumns = colSpan;
    cell->BestWidth = bestWidth;
    cell->BestHeight = bestHeight;
  }
};

// Marks the cells of one grid so that "was it there?" costs nothing.
int nextStamp() {
  static int stamp = 0;
  if (++stamp == 0) stamp = 1;
  return stamp;
}

// The grid as it stands at one moment, in a window of rows [first, end)
// and columns [colFirst, colEnd) (all of them unless the change says which
// it reaches): while a change runs, and while an undo step is taken, to
// find what differs afterwards. Outside the window the grid stays: rows
// are the same objects with the same cells, only moved up or down by the
// rows the change added or removed, and entries left or right of the
// window are the same cells, moved by the columns it added or removed.
// A change of the row count reaches every column, one of the column count
// every row. Never kept.
struct GridSnapshot {
  int rows = 0, cols = 0, first = 0, end = 0, colFirst = 0, colEnd = 0;
  int stamp = 0;
  std::vector<const TRVTableRow*> rowObjects;
  std::vector<int> vAligns;
  std::vector<TRVTableCellData*> entries;  // (end - first) x (colEnd - colFirst)
  std::vector<CellGeom> geoms;             // every cell of the window, in grid order
  void Take(const TRVTableRows& g, int firstRow, int endRow, int firstCol = 0, int endCol = -1) {
    rows = g.Count();
    cols = g.ColCount();
    first = std::clamp(firstRow, 0, rows);
    end = endRow < 0 ? rows : std::clamp(endRow, first, rows);
    colFirst = std::clamp(firstCol, 0, cols);
    colEnd = endCol < 0 ? cols : std::clamp(endCol, colFirst, cols);
    stamp = nextStamp();
    const int w = end - first, wc = Width();
    rowObjects.resize(size_t(w));
    vAligns.resize(size_t(w));
    entries.assign(size_t(w) * size_t(wc), nullptr);
    geoms.clear();
    for (int r = first; r < end; ++r) {
      const TRVTableRow* row = g.GetItem(r);
      rowObjects[size_t(r - first)] = row;
      vAligns[size_t(r - first)] = row->VAlign;
      const auto& cells = row->Cells();
      for (int c = colFirst; c < colEnd && c < int(cells.size()); ++c)
        if (TRVTableCellData* cell = cells[size_t(c)]) {
          entries[size_t(r - first) * size_t(wc) + size_t(c - colFirst)] = cell;
          cell->UndoStamp = stamp;
          geoms.push_back({cell, cell->SpannedRows, cell->SpannedColumns, cell->BestWidth, cell->BestHeight});
        }
    }
  }
  int Width() const { return colEnd - colFirst; }
  bool WholeRows() const { return first == 0 && end == rows; }
  bool WholeCols() const { return colFirst == 0 && colEnd == cols; }
  const TRVTableRow* RowAt(int r) const { return rowObjects[size_t(r - first)]; }
  int VAlignAt(int r) const { return vAligns[size_t(r - first)]; }
  TRVTableCellData* At(int r, int c) const {
    return entries[size_t(r - first) * size_t(Width()) + size_t(c - colFirst)];
  }
  bool Holds(const TRVTableCellData* cell) const { return cell && cell->UndoStamp == stamp; }
};

// Consecutive positions of one grid that stand at consecutive positions
// of another.
struct IndexRun {
  qint32 from, count, to;
};

std::vector<int> expandRuns(const std::vector<IndexRun>& runs, int count) {
  std::vector<int> map(size_t(count), -1);
  for (const IndexRun& run : runs)
    for (int k = 0; k < run.count; ++k)
      if (run.from + k >= 0 && run.from + k < count) map[size_t(run.from + k)] = run.to + k;
  return map;
}

// Rows and columns added or removed by a change form one block: the same
// prefix and suffix on both sides.
std::vector<IndexRun> prefixSuffixRuns(int before, int after, int prefix, int suffix) {
  std::vector<IndexRun> runs;
  if (prefix > 0) runs.push_back({0, prefix, 0});
  if (suffix > 0) runs.push_back({before - suffix, suffix, after - suffix});
  return runs;
}

// The cells in the table's grid now. A cell a record names may have left the
// grid and been freed since: it is looked up, never read.
std::unordered_set<const TRVTableCellData*> gridCells(const TRVTableItemInfo& table) {
  std::unordered_set<const TRVTableCellData*> cells;
  for (int r = 0; r < table.RowCount(); ++r)
    for (int c = 0; c < table.ColCount(); ++c)
      if (const TRVTableCellData* cell = table.GetCell(r, c)) cells.insert(cell);
  return cells;
}

}  // namespace

// A change of the grid kept as what it changed: the grid before it is the
// grid after it with rows and columns mapped back, plus the entries,
// alignments and cell geometry that differ and the content of the cells
// the change rewrote. The cells that left the grid are held here.
class TRVUndoTableGrid : public TRVUndoModifyItemProps {
 public:
  qint32 RowsBefore = 0, ColsBefore = 0, RowsAfter = 0, ColsAfter = 0;
  // The rows the change reached: [WinFirst, WinEndBefore) before it,
  // [WinFirst, WinEndAfter) after it; the rows around them stayed. The
  // same for the columns.
  qint32 WinFirst = 0, WinEndBefore = 0, WinEndAfter = 0;
  qint32 ColWinFirst = 0, ColWinEndBefore = 0, ColWinEndAfter = 0;
  std::vector<IndexRun> RowRuns, ColRuns;
  struct Entry {
    qint32 row, col;
    TRVTableCellData* cell;
  };
  std::vector<Entry> Entries;
  std::vector<std::pair<qint32, qint32>> VAligns;
  std::vector<CellGeom> Geoms;
  std::vector<std::pair<TRVTableCellData*, QByteArray>> Contents;
  // Cells out of the grid that the record keeps.
  std::vector<TRVTableCellData*> Parked;
  // The grid as the change found it, until the change ends.
  std::unique_ptr<GridSnapshot> Before;
  // The cells in Contents, until the change ends.
  std::unordered_set<const TRVTableCellData*> noted_;

  ~TRVUndoTableGrid() override {
    for (TRVTableCellData* c : Parked) delete c;
  }
  bool NeedsFormatting() const override { return true; }

  void Start(const TRVTableItemInfo& t, const std::vector<TRVTableCellData*>& contentCells, int firstRow,
             int endRow, int firstCol = 0, int endCol = -1) {
    Before = std::make_unique<GridSnapshot>();
    Before->Take(t.Rows, firstRow, endRow, firstCol, endCol);
    for (TRVTableCellData* c : contentCells)
      if (noted_.insert(c).second) Contents.emplace_back(c, cellContent(*c));
  }

  // A cell whose content the change is about to alter, once.
  void NoteContent(TRVTableCellData* cell) {
    // Cells the change made itself leave with its undo: their content
    // does not matter.
    if (Before && !Before->Holds(cell)) return;
    if (!noted_.insert(cell).second) return;
    Contents.emplace_back(cell, cellContent(*cell));
  }

  // After the change: only what differs from the grid it found is kept.
  void Finish(const TRVTableItemInfo& t) {
    if (!Before) return;
    const GridSnapshot& b = *Before;
    const TRVTableRows& a = t.Rows;
    RowsBefore = b.rows;
    ColsBefore = b.cols;
    RowsAfter = a.Count();
    ColsAfter = a.ColCount();
    WinFirst = b.first;
    WinEndBefore = b.end;
    WinEndAfter = b.end + RowsAfter - RowsBefore;
    ColWinFirst = b.colFirst;
    ColWinEndBefore = b.colEnd;
    ColWinEndAfter = b.colEnd + ColsAfter - ColsBefore;
    if (WinEndAfter < WinFirst || ColWinEndAfter < ColWinFirst || (!b.WholeRows() && ColsBefore != ColsAfter) ||
        (!b.WholeCols() && RowsBefore != RowsAfter))
      throw ERichTextError("Undo error");
    // Rows by their objects, which grid changes keep; those around the
    // window stayed.
    int p = 0, s = 0;
    const int minRows = std::min(WinEndBefore, WinEndAfter) - WinFirst;
    while (p < minRows && b.RowAt(WinFirst + p) == a.GetItem(WinFirst + p)) ++p;
    while (s < minRows - p && b.RowAt(WinEndBefore - 1 - s) == a.GetItem(WinEndAfter - 1 - s)) ++s;
    RowRuns = prefixSuffixRuns(RowsBefore, RowsAfter, WinFirst + p, RowsBefore - WinEndBefore + s);
    const std::vector<int> rowMap = expandRuns(RowRuns, RowsBefore);
    // Columns: the block added or removed starts where most rows first
    // differ inside the window.
    if (ColsBefore == ColsAfter) {
      ColRuns = prefixSuffixRuns(ColsBefore, ColsAfter, ColsBefore, 0);
    } else {
      const int minW = std::min(ColWinEndBefore, ColWinEndAfter) - ColWinFirst;
      std::vector<int> votes(size_t(minW) + 1, 0);
      for (int r = WinFirst; r < WinEndBefore; ++r) {
        if (rowMap[size_t(r)] < 0) continue;
        const auto& cells = a.GetItem(rowMap[size_t(r)])->Cells();
        int k = 0;
        while (k < minW && b.At(r, ColWinFirst + k) == cells[size_t(ColWinFirst + k)]) ++k;
        ++votes[size_t(k)];
      }
      const int prefix = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
      ColRuns = prefixSuffixRuns(ColsBefore, ColsAfter, ColWinFirst + prefix,
                                 ColsBefore - ColWinEndBefore + minW - prefix);
    }
    const std::vector<int> colMap = expandRuns(ColRuns, ColsBefore);
    for (int r = WinFirst; r < WinEndBefore; ++r) {
      const int ar = rowMap[size_t(r)];
      const TRVTableRow* row = ar >= 0 ? a.GetItem(ar) : nullptr;
      if (!row || row->VAlign != b.VAlignAt(r)) VAligns.emplace_back(r, b.VAlignAt(r));
      for (int c = ColWinFirst; c < ColWinEndBefore; ++c) {
        const int ac = colMap[size_t(c)];
        TRVTableCellData* now = row && ac >= 0 ? row->Cell(ac) : nullptr;
        if (now != b.At(r, c)) Entries.push_back({r, c, b.At(r, c)});
      }
    }
    for (const CellGeom& g : b.geoms)
      if (!g.Same(*g.cell)) Geoms.push_back(g);
    // Cells made and dropped again by the change itself were never in the
    // grid this record restores; only the content of its cells matters.
    std::vector<std::pair<TRVTableCellData*, QByteArray>> contents;
    for (auto& c : Contents)
      if (b.Holds(c.first)) contents.push_back(std::move(c));
    Contents.swap(contents);
    noted_.clear();
    std::vector<TRVTableCellData*> kept;
    for (TRVTableCellData* c : Parked) {
      if (b.Holds(c)) kept.push_back(c);
      else delete c;
    }
    Parked.swap(kept);
    Before.reset();
  }

  void Undo(TRVEditRVData& data) override {
    TRVTableItemInfo* table = tableAt(data, ItemNo);
    table->CloseEditor(true);
    if (table->PartiallySelected()) table->Deselect();
    TRVTableRows& g = table->Rows;
    const bool wholeCols = ColWinFirst == 0 && ColWinEndBefore == ColsBefore && ColWinEndAfter == ColsAfter;
    if (g.Count() != RowsAfter || g.ColCount() != ColsAfter || WinFirst < 0 || WinEndBefore < WinFirst ||
        WinEndAfter < WinFirst || WinEndBefore > RowsBefore || WinEndAfter > RowsAfter || ColWinFirst < 0 ||
        ColWinEndBefore < ColWinFirst || ColWinEndAfter < ColWinFirst || ColWinEndBefore > ColsBefore ||
        ColWinEndAfter > ColsAfter || (!wholeCols && RowsBefore != RowsAfter))
      throw ERichTextError("Undo error");
    auto inverse = std::make_unique<TRVUndoTableGrid>();
    inverse->Kind = rvrkModifyItem;
    inverse->ItemNo = inverse->LastItemNo = ItemNo;
    inverse->ChangesSize = inverse->ChangesWidth = true;
    // The content of cells out of the grid now is not kept: it comes back
    // with them.
    std::vector<TRVTableCellData*> contentCells;
    const std::unordered_set<const TRVTableCellData*> before = gridCells(*table);
    for (const auto& c : Contents)
      if (before.count(c.first)) contentCells.push_back(c.first);
    // Only the rows and columns this record reached change back: the
    // window after it.
    inverse->Start(*table, contentCells, WinFirst, WinEndAfter, ColWinFirst, ColWinEndAfter);
    const GridSnapshot& now = *inverse->Before;

    // The window to restore: the current entries mapped back, then the
    // entries that differ.
    const std::vector<int> rowMap = expandRuns(RowRuns, RowsBefore);
    const std::vector<int> colMap = expandRuns(ColRuns, ColsBefore);
    const int wb = WinEndBefore - WinFirst, wa = WinEndAfter - WinFirst;
    const int wcb = ColWinEndBefore - ColWinFirst, wca = ColWinEndAfter - ColWinFirst;
    std::vector<std::vector<TRVTableCellData*>> rows(static_cast<size_t>(wb));
    std::vector<int> vAligns(size_t(wb), rvcTop);
    // Current positions of the window whose cell stays in the restored grid.
    std::vector<char> kept(size_t(wa) * size_t(wca), 0);
    for (int r = WinFirst; r < WinEndBefore; ++r) {
      const int ar = rowMap[size_t(r)];
      auto& row = rows[size_t(r - WinFirst)];
      row.assign(size_t(wcb), nullptr);
      if (ar < 0) continue;
      if (ar < WinFirst || ar >= WinEndAfter) throw ERichTextError("Undo error");
      vAligns[size_t(r - WinFirst)] = now.VAlignAt(ar);
      for (int c = ColWinFirst; c < ColWinEndBefore; ++c) {
        const int ac = colMap[size_t(c)];
        if (ac < 0) continue;
        if (ac < ColWinFirst || ac >= ColWinEndAfter) throw ERichTextError("Undo error");
        row[size_t(c - ColWinFirst)] = now.At(ar, ac);
        kept[size_t(ar - WinFirst) * size_t(wca) + size_t(ac - ColWinFirst)] = 1;
      }
    }
    for (const auto& [r, v] : VAligns)
      if (r >= WinFirst && r < WinEndBefore) vAligns[size_t(r - WinFirst)] = v;
    const int entering = nextStamp();
    for (const Entry& e : Entries) {
      if (e.row < WinFirst || e.row >= WinEndBefore || e.col < ColWinFirst || e.col >= ColWinEndBefore)
        throw ERichTextError("Undo error");
      const int ar = rowMap[size_t(e.row)], ac = colMap[size_t(e.col)];
      if (ar >= 0 && ac >= 0) kept[size_t(ar - WinFirst) * size_t(wca) + size_t(ac - ColWinFirst)] = 0;
      rows[size_t(e.row - WinFirst)][size_t(e.col - ColWinFirst)] = e.cell;
      if (e.cell) e.cell->UndoStamp = entering;
    }
    // Current cells that the restored grid does not hold leave it; the
    // cells it holds that are not in the grid now come from this record.
    std::vector<TRVTableCellData*> leaving;
    for (int r = WinFirst; r < WinEndAfter; ++r)
      for (int c = ColWinFirst; c < ColWinEndAfter; ++c)
        if (TRVTableCellData* cell = now.At(r, c);
            cell && !kept[size_t(r - WinFirst) * size_t(wca) + size_t(c - ColWinFirst)]) {
          if (cell->UndoStamp == entering) cell->UndoStamp = now.stamp;  // only moved
          else leaving.push_back(cell);
        }
    std::vector<TRVTableCellData*> stillParked;
    for (TRVTableCellData* c : Parked) {
      if (c->UndoStamp == entering) c->UndoStamp = 0;
      else stillParked.push_back(c);
    }
    for (const Entry& e : Entries)
      if (e.cell && e.cell->UndoStamp == entering) throw ERichTextError("Undo error");
    for (TRVTableCellData* c : leaving) {
      c->DetachControls();
      c->List = nullptr;
      inverse->Parked.push_back(c);
    }
    // The cells coming back belong to the grid again; the record frees the rest.
    Parked = std::move(stillParked);

    // Rows the change kept stay the same objects, so that the record of
    // this step finds them again; entries left and right of the column
    // window stay where they are.
    std::vector<TRVTableRow*> rowObjects(static_cast<size_t>(wb), nullptr);
    for (int r = WinFirst; r < WinEndBefore; ++r) {
      const int ar = rowMap[size_t(r)];
      if (ar < 0 && !wholeCols) throw ERichTextError("Undo error");
      TRVTableRow* row = ar >= 0 ? g.GetItem(ar) : new TRVTableRow(&g);
      std::vector<TRVTableCellData*>& window = rows[size_t(r - WinFirst)];
      if (wholeCols) {
        row->SetCells(std::move(window));
      } else {
        std::vector<TRVTableCellData*> cells;
        cells.reserve(size_t(ColsBefore));
        const auto& current = row->Cells();
        cells.insert(cells.end(), current.begin(), current.begin() + ColWinFirst);
        cells.insert(cells.end(), window.begin(), window.end());
        cells.insert(cells.end(), current.begin() + ColWinEndAfter, current.end());
        row->SetCells(std::move(cells));
      }
      row->VAlign = vAligns[size_t(r - WinFirst)];
      rowObjects[size_t(r - WinFirst)] = row;
    }
    g.ReplaceRowObjects(WinFirst, wa, std::move(rowObjects));
    for (const CellGeom& geom : Geoms) geom.Restore();
    const std::unordered_set<const TRVTableCellData*> restored = gridCells(*table);
    for (const auto& [cell, bytes] : Contents)
      if (restored.count(cell)) setCellContent(*cell, bytes);
    inverse->Finish(*table);
    if (table->ChosenRow >= table->RowCount() || table->ChosenCol >= table->ColCount() ||
        (table->ChosenRow >= 0 && table->ChosenCol >= 0 && !table->GetCell(table->ChosenRow, table->ChosenCol)))
      table->UnchooseCell();
    table->ClearFocus();
    bool jumpsCame = false;
    for (const Entry& e : Entries) jumpsCame = jumpsCame || (e.cell && (e.cell->NextJumpID != 0 || e.cell->NumberedJumps != 0));
    // Rows [WinFirst, WinEndAfter) of the grid as it was are now
    // [WinFirst, WinEndBefore); a change of the columns moves every cell.
    if (ColsBefore != ColsAfter) table->GridChanged(jumpsCame);
    else table->GridRowsChanged(jumpsCame, WinFirst, WinEndAfter, WinEndBefore);
    if (TRVUndoList* l = data.GetActiveUndoList()) l->AddRecord(std::move(inverse));
  }
};

TRVEditRVData* TRVTableItemInfo::BeginTableChange(const std::vector<std::pair<int, int>>& contentCells,
                                                  int firstRow, int endRow, int firstCol, int endCol) {
  // The edited cell's items and typing history go back before the change.
  CloseEditor(true);
  changeRows_ = RowCount();
  changeCols_ = ColCount();
  changeFirst_ = std::clamp(firstRow, 0, changeRows_);
  changeEnd_ = endRow < 0 ? changeRows_ : std::clamp(endRow, changeFirst_, changeRows_);
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  if (!e) return nullptr;
  const int itemNo = e->GetItemNo(this);
  if (itemNo < 0) return nullptr;
  // A change made while an undo or redo runs lands in the list it fills.
  if (e->UndoDest != 2 && e->UndoList->GroupDepth == 0) e->BeginUndoGroup(rvukModifyItem);
  std::vector<TRVTableCellData*> cells;
  for (const auto& [r, c] : contentCells)
    if (r >= 0 && c >= 0 && r < RowCount() && c < ColCount())
      if (TRVTableCellData* cell = GetCell(r, c)) {
        cells.push_back(cell);
        cell->FormattedWidth = -1;
        cell->MinWidthCache = -1;
      }
  if (TRVUndoList* l = e->GetActiveUndoList()) {
    auto r = std::make_unique<TRVUndoTableGrid>();
    r->Kind = rvrkModifyItem;
    r->ItemNo = r->LastItemNo = itemNo;
    r->ChangesSize = r->ChangesWidth = true;
    r->Start(*this, cells, changeFirst_, changeEnd_, firstCol, endCol);
    TRVUndoTableGrid* raw = r.get();
    l->AddRecord(std::move(r));
    PendingGridRecord = raw;
    Rows.Parking = &raw->Parked;
    Rows.ContentChanging = [raw](TRVTableCellData* cell) { raw->NoteContent(cell); };
  }
  return e;
}

void TRVTableItemInfo::EndTableChange(TRVEditRVData* e) {
  if (PendingGridRecord) {
    PendingGridRecord->Finish(*this);
    PendingGridRecord = nullptr;
  }
  Rows.Parking = nullptr;
  Rows.ContentChanging = nullptr;
  // Cells whose width stays keep their layout; those whose content
  // changed were marked for a new one. Cells that came in are new and
  // hold no hyperlinks. Rows outside the window the change named stayed.
  const int newEnd = changeEnd_ + RowCount() - changeRows_;
  if (ColCount() != changeCols_ || newEnd < changeFirst_) GridChanged(false);
  else GridRowsChanged(false, changeFirst_, changeEnd_, newEnd);
  if (e) e->Change();
}

// ---- a cell's background picture ---------------------------------------------------------

namespace {

class TRVUndoModifyBackgroundImage : public TRVUndoModifyItemProps {
 public:
  qint32 Row = -1, Col = -1;
  std::unique_ptr<TRVGraphic> Picture;
  QString FileName;
  void Undo(TRVEditRVData& data) override {
    TRVTableItemInfo* t = tableWithCell(data, ItemNo, Row, Col);
    if (!t) throw ERichTextError("Undo error");
    t->SetCellBackground(Row, Col, Picture.get(), FileName);
  }
};

}  // namespace

void TRVTableItemInfo::SetCellBackground(int row, int col, const TRVGraphic* picture, const QString& fileName) {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount() || !GetCell(row, col))
    throw ERichTextError("Invalid row or column index");
  TRVTableCellData* cell = GetCell(row, col);
  if (cell->BackgroundImage() == picture && cell->BackgroundImageFileName == fileName) return;
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  const int itemNo = e ? e->GetItemNo(this) : -1;
  if (itemNo >= 0) {
    // Undone or redone, the record goes into the list that is being filled;
    // an open cell editor stays, its history going first.
    if (e->UndoDest == 0 && e->UndoList->GroupDepth == 0) {
      TransferUndoToParent(false);
      e->BeginUndoGroup(rvukModifyItem);
    }
    if (TRVUndoList* l = e->GetActiveUndoList()) {
      auto r = std::make_unique<TRVUndoModifyBackgroundImage>();
      r->Kind = rvrkModifyItem;
      r->ItemNo = r->LastItemNo = itemNo;
      r->Row = row;
      r->Col = col;
      if (cell->BackgroundImage()) r->Picture = cell->BackgroundImage()->Clone();
      r->FileName = cell->BackgroundImageFileName;
      l->AddRecord(std::move(r));
    }
  }
  cell->SetBackgroundImage(picture);
  cell->BackgroundImageFileName = fileName;
  if (e) {
    e->Invalidate();
    if (e->UndoDest == 0) e->Change();
  }
}

// ---- records of cells' properties, for the property changes ----------------------------

std::unique_ptr<TRVUndoModifyItemIntProperty> NewCellIntPropertyRecord(int row, int col) {
  return TRVUndoModifyCellIntProperty::Make(row, col);
}

std::unique_ptr<TRVUndoModifyItemIntProperties> NewCellIntPropertiesRecord(int row, int col) {
  return TRVUndoModifyCellIntProperties::Make(row, col);
}

}  // namespace tavolin
