// Undo of table changes. A change of the grid records only what it
// changed: the rows and columns it added or removed, the entries, row
// alignments and cell spans and widths that differ, and the content of the
// cells it rewrote; cells that leave the grid are kept by the record, not
// copied. Undoing puts them back and records the same for what it replaces,
// so Redo goes the same way. Property changes of the table and of single
// cells record only the old values.

#include <algorithm>
#include <unordered_map>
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

 protected:
  // The table lays out only this cell's rows again after the change.
  void noteCell(TRVTableItemInfo& t, const QByteArray& name) const {
    t.cellOnlyChange_ = true;
    t.changedRow_ = Row;
    t.changedCol_ = Col;
    if (name == "BestWidth") t.cellWidthChange_ = true;
  }
};

class TRVUndoModifyCellIntProperty
    : public TRVCellPropertyRecord<TRVUndoModifyCellIntProperty, TRVUndoModifyItemIntProperty> {
 public:
  bool SetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32 value) override {
    TRVTableItemInfo* t = tableWithCell(data, ItemNo, Row, Col);
    if (!t) return false;
    t->paintOnlyChange_ = !TRVTableItemInfo::PropertyChangesLayout(name);
    this->noteCell(*t, name);
    return t->SetCellIntPropertyValue(name, value, Row, Col);
  }
};

class TRVUndoModifyCellIntProperties
    : public TRVCellPropertyRecord<TRVUndoModifyCellIntProperties, TRVUndoModifyItemIntProperties> {
 public:
  // Several properties: one that changes the layout is enough to lay the
  // cell's rows out again; colours alone only repaint.
  bool SetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32 value) override {
    TRVTableItemInfo* t = tableWithCell(data, ItemNo, Row, Col);
    if (!t) return false;
    // The first value set: the record notes each value before it sets it.
    if (Properties.size() == 1) t->paintOnlyChange_ = true;
    if (TRVTableItemInfo::PropertyChangesLayout(name)) t->paintOnlyChange_ = false;
    noteCell(*t, name);
    return t->SetCellIntPropertyValue(name, value, Row, Col);
  }
};

}  // namespace

// ---- the grid's shape ------------------------------------------------------------------

namespace {

// A cell of the grid a change found: its place and its geometry then.
struct SnapCell {
  TRVTableCellData* cell;
  qint32 row, col, rowSpan, colSpan, bestWidth, bestHeight;
  bool Same(const TRVTableCellData& c) const {
    return c.SpannedRows == rowSpan && c.SpannedColumns == colSpan && c.BestWidth == bestWidth &&
           c.BestHeight == bestHeight;
  }
};

// The geometry the cells (Row + k, Col), k < Count, had before a change:
// a column split widens the cell of its column in every row alike, which
// is one run, not one entry per row.
struct GeomRun {
  qint32 row, col, count, rowSpan, colSpan, bestWidth, bestHeight;
  bool Extends(const SnapCell& s) const {
    return s.col == col && s.row == row + count && s.rowSpan == rowSpan && s.colSpan == colSpan &&
           s.bestWidth == bestWidth && s.bestHeight == bestHeight;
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
// every row. Never kept: the cells it points at live only as long as the
// change or the undo step.
struct GridSnapshot {
  int rows = 0, cols = 0, first = 0, end = 0, colFirst = 0, colEnd = 0;
  int stamp = 0;
  std::vector<const TRVTableRow*> rowObjects;
  std::vector<int> vAligns;
  std::vector<TRVTableCellData*> entries;  // (end - first) x (colEnd - colFirst)
  std::vector<SnapCell> cells;             // every cell of the window, in grid order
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
    cells.clear();
    cells.reserve(entries.size());
    for (int r = first; r < end; ++r) {
      const TRVTableRow* row = g.GetItem(r);
      rowObjects[size_t(r - first)] = row;
      vAligns[size_t(r - first)] = row->VAlign;
      const auto& rowCells = row->Cells();
      for (int c = colFirst; c < colEnd && c < int(rowCells.size()); ++c)
        if (TRVTableCellData* cell = rowCells[size_t(c)]) {
          entries[size_t(r - first) * size_t(wc) + size_t(c - colFirst)] = cell;
          cell->UndoStamp = stamp;
          cells.push_back({cell, r, c, cell->SpannedRows, cell->SpannedColumns, cell->BestWidth, cell->BestHeight});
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

// Where the positions [first, end) of one grid stand in the other (-1:
// nowhere), from its runs: a window's worth, whatever the table's size.
struct WindowMap {
  int first = 0;
  std::vector<int> to;
  int operator[](int i) const { return to[size_t(i - first)]; }
};

WindowMap expandRuns(const std::vector<IndexRun>& runs, int first, int end) {
  WindowMap map{first, std::vector<int>(size_t(std::max(0, end - first)), -1)};
  for (const IndexRun& run : runs) {
    const int from = std::max(run.from, first), until = std::min(run.from + run.count, end);
    for (int i = from; i < until; ++i) map.to[size_t(i - first)] = run.to + (i - run.from);
  }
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

qint64 placeKey(int row, int col) { return (qint64(row) << 32) | quint32(col); }

}  // namespace

// A change of the grid kept as what it changed: the grid before it is the
// grid after it with rows and columns mapped back, plus the entries,
// alignments and cell geometry that differ and the content of the cells
// the change rewrote. The cells that left the grid are held here. Cells
// still in the grid are named by their place, never by their address: a
// table in a cell is a new object with new cells whenever its cell's
// content is read back (a cell editor closed and opened again by undo, an
// outer change undone), and a record of its grid must still find them.
class TRVUndoTableGrid : public TRVUndoModifyItemProps {
 public:
  qint32 RowsBefore = 0, ColsBefore = 0, RowsAfter = 0, ColsAfter = 0;
  // The rows the change reached: [WinFirst, WinEndBefore) before it,
  // [WinFirst, WinEndAfter) after it; the rows around them stayed. The
  // same for the columns.
  qint32 WinFirst = 0, WinEndBefore = 0, WinEndAfter = 0;
  qint32 ColWinFirst = 0, ColWinEndBefore = 0, ColWinEndAfter = 0;
  std::vector<IndexRun> RowRuns, ColRuns;
  // An entry of the grid before the change that the grid after it does
  // not give by the mapping: a cell held in Parked, the cell standing at
  // (FromRow, FromCol) after the change, or none.
  struct Entry {
    qint32 row, col;
    TRVTableCellData* held;
    qint32 fromRow, fromCol;
  };
  std::vector<Entry> Entries;
  std::vector<std::pair<qint32, qint32>> VAligns;
  std::vector<GeomRun> Geoms;
  // The content the cells at these places of the grid before the change had.
  struct Content {
    qint32 row, col;
    QByteArray data;
  };
  std::vector<Content> Contents;
  // Cells out of the grid that the record keeps.
  std::vector<TRVTableCellData*> Parked;
  // The grid as the change found it, until the change ends.
  std::unique_ptr<GridSnapshot> Before;
  // The cells whose content the change rewrites, until it ends.
  std::vector<std::pair<TRVTableCellData*, QByteArray>> noting_;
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
      if (noted_.insert(c).second) noting_.emplace_back(c, cellContent(*c));
  }

  // A cell whose content the change is about to alter, once.
  void NoteContent(TRVTableCellData* cell) {
    // Cells the change made itself leave with its undo: their content
    // does not matter.
    if (Before && !Before->Holds(cell)) return;
    if (!noted_.insert(cell).second) return;
    noting_.emplace_back(cell, cellContent(*cell));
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
    const WindowMap rowMap = expandRuns(RowRuns, WinFirst, WinEndBefore);
    // Columns: the block added or removed starts where most rows first
    // differ inside the window.
    if (ColsBefore == ColsAfter) {
      ColRuns = prefixSuffixRuns(ColsBefore, ColsAfter, ColsBefore, 0);
    } else {
      const int minW = std::min(ColWinEndBefore, ColWinEndAfter) - ColWinFirst;
      std::vector<int> votes(size_t(minW) + 1, 0);
      for (int r = WinFirst; r < WinEndBefore; ++r) {
        if (rowMap[r] < 0) continue;
        const auto& cells = a.GetItem(rowMap[r])->Cells();
        int k = 0;
        while (k < minW && b.At(r, ColWinFirst + k) == cells[size_t(ColWinFirst + k)]) ++k;
        ++votes[size_t(k)];
      }
      const int prefix = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
      ColRuns = prefixSuffixRuns(ColsBefore, ColsAfter, ColWinFirst + prefix,
                                 ColsBefore - ColWinEndBefore + minW - prefix);
    }
    const WindowMap colMap = expandRuns(ColRuns, ColWinFirst, ColWinEndBefore);
    std::vector<std::pair<std::pair<qint32, qint32>, TRVTableCellData*>> differing;
    for (int r = WinFirst; r < WinEndBefore; ++r) {
      const int ar = rowMap[r];
      const TRVTableRow* row = ar >= 0 ? a.GetItem(ar) : nullptr;
      if (!row || row->VAlign != b.VAlignAt(r)) VAligns.emplace_back(r, b.VAlignAt(r));
      for (int c = ColWinFirst; c < ColWinEndBefore; ++c) {
        const int ac = colMap[c];
        TRVTableCellData* now = row && ac >= 0 ? row->Cell(ac) : nullptr;
        if (now != b.At(r, c)) differing.push_back({{r, c}, b.At(r, c)});
      }
    }
    // Geometry by place, in runs down each column.
    std::vector<int> openRun(size_t(b.Width()), -1);
    for (const SnapCell& sc : b.cells) {
      if (sc.Same(*sc.cell)) continue;
      int& open = openRun[size_t(sc.col - b.colFirst)];
      if (open >= 0 && Geoms[size_t(open)].Extends(sc)) {
        ++Geoms[size_t(open)].count;
      } else {
        open = int(Geoms.size());
        Geoms.push_back({sc.row, sc.col, 1, sc.rowSpan, sc.colSpan, sc.bestWidth, sc.bestHeight});
      }
    }
    // Contents by place. Cells made and dropped again by the change itself
    // were never in the grid this record restores.
    // The window's cells are looked up among the few noted ones, not the
    // other way round: nothing as large as the window is built.
    if (!noting_.empty()) {
      std::unordered_map<const TRVTableCellData*, size_t> noted;
      for (size_t i = 0; i < noting_.size(); ++i)
        if (b.Holds(noting_[i].first)) noted.emplace(noting_[i].first, i);
      for (const SnapCell& sc : b.cells) {
        if (noted.empty()) break;
        if (auto it = noted.find(sc.cell); it != noted.end()) {
          Contents.push_back({sc.row, sc.col, std::move(noting_[it->second].second)});
          noted.erase(it);
        }
      }
    }
    noting_.clear();
    noted_.clear();
    // The cells the record keeps are those of the grid it restores; the
    // others the change made and dropped itself.
    const int held = nextStamp();
    std::vector<TRVTableCellData*> kept;
    for (TRVTableCellData* c : Parked) {
      if (b.Holds(c)) kept.push_back(c);
      else delete c;
    }
    Parked.swap(kept);
    for (TRVTableCellData* c : Parked) c->UndoStamp = held;
    // A cell that only moved is named by its place after the change: its
    // row has it, and the grid knows the row's index. A cell its row does
    // not hold (which no change leaves) is looked for in the whole grid.
    std::unordered_map<const TRVTableCellData*, std::pair<qint32, qint32>> after;
    auto placeAfter = [&](const TRVTableCellData* cell) {
      if (const int r = a.IndexOf(cell->Row()); r >= 0) {
        const auto& cells = a.GetItem(r)->Cells();
        for (size_t c = 0; c < cells.size(); ++c)
          if (cells[c] == cell) return std::pair<qint32, qint32>(r, qint32(c));
      }
      if (after.empty())
        for (int r = 0; r < RowsAfter; ++r)
          for (int c = 0; c < a.GetItem(r)->Count(); ++c)
            if (const TRVTableCellData* x = a.Cell(r, c)) after.emplace(x, std::pair(r, c));
      auto it = after.find(cell);
      if (it == after.end()) throw ERichTextError("Undo error");
      return it->second;
    };
    Entries.reserve(differing.size());
    for (const auto& [place, cell] : differing) {
      if (!cell || cell->UndoStamp == held) {
        Entries.push_back({place.first, place.second, cell, -1, -1});
      } else {
        const auto [ar, ac] = placeAfter(cell);
        Entries.push_back({place.first, place.second, nullptr, ar, ac});
      }
    }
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
    auto inWindowBefore = [&](int r, int c) {
      return r >= WinFirst && r < WinEndBefore && c >= ColWinFirst && c < ColWinEndBefore;
    };
    for (const Content& c : Contents)
      if (!inWindowBefore(c.row, c.col)) throw ERichTextError("Undo error");
    for (const GeomRun& run : Geoms)
      if (run.count < 1 || !inWindowBefore(run.row, run.col) || !inWindowBefore(run.row + run.count - 1, run.col))
        throw ERichTextError("Undo error");
    // The entries' cells as they are now: held here, or standing in the
    // window after the change.
    struct Placed {
      qint32 row, col;
      TRVTableCellData* cell;
      bool held;
    };
    std::vector<Placed> entries;
    entries.reserve(Entries.size());
    // Looked up by the contents only: built when there are any.
    std::unordered_map<qint64, size_t> entryAt;
    if (!Contents.empty()) entryAt.reserve(Entries.size());
    for (const Entry& e : Entries) {
      if (!inWindowBefore(e.row, e.col)) throw ERichTextError("Undo error");
      TRVTableCellData* cell = e.held;
      if (!cell && e.fromRow >= 0) {
        if (e.fromRow >= RowsAfter || e.fromCol < 0 || e.fromCol >= ColsAfter ||
            !(cell = g.Cell(e.fromRow, e.fromCol)))
          throw ERichTextError("Undo error");
      }
      if (!Contents.empty()) entryAt[placeKey(e.row, e.col)] = entries.size();
      entries.push_back({e.row, e.col, cell, e.held != nullptr});
    }
    auto inverse = std::make_unique<TRVUndoTableGrid>();
    inverse->Kind = rvrkModifyItem;
    inverse->ItemNo = inverse->LastItemNo = ItemNo;
    inverse->ChangesSize = inverse->ChangesWidth = true;
    // Only the rows and columns this record reached change back: the
    // window after it.
    inverse->Start(*table, {}, WinFirst, WinEndAfter, ColWinFirst, ColWinEndAfter);
    const GridSnapshot& now = *inverse->Before;

    const WindowMap rowMap = expandRuns(RowRuns, WinFirst, WinEndBefore);
    const WindowMap colMap = expandRuns(ColRuns, ColWinFirst, ColWinEndBefore);
    // The cells in the grid now whose content this step rewrites keep
    // theirs in the inverse; cells held here come back with their own.
    for (const Content& c : Contents) {
      TRVTableCellData* cell = nullptr;
      if (auto it = entryAt.find(placeKey(c.row, c.col)); it != entryAt.end()) {
        if (!entries[it->second].held) cell = entries[it->second].cell;
      } else if (const int ar = rowMap[c.row], ac = colMap[c.col];
                 ar >= WinFirst && ar < WinEndAfter && ac >= ColWinFirst && ac < ColWinEndAfter) {
        cell = now.At(ar, ac);
      }
      if (cell) inverse->NoteContent(cell);
    }

    // The window to restore: the current entries mapped back, then the
    // entries that differ.
    const int wb = WinEndBefore - WinFirst, wa = WinEndAfter - WinFirst;
    const int wcb = ColWinEndBefore - ColWinFirst, wca = ColWinEndAfter - ColWinFirst;
    // The restored window, row after row.
    std::vector<TRVTableCellData*> rows(size_t(wb) * size_t(wcb), nullptr);
    auto rowAt = [&](int r) { return rows.begin() + std::ptrdiff_t(r - WinFirst) * wcb; };
    std::vector<int> vAligns(size_t(wb), rvcTop);
    // Current positions of the window whose cell stays in the restored grid.
    std::vector<char> kept(size_t(wa) * size_t(wca), 0);
    for (int r = WinFirst; r < WinEndBefore; ++r) {
      const int ar = rowMap[r];
      const auto row = rowAt(r);
      if (ar < 0) continue;
      if (ar < WinFirst || ar >= WinEndAfter) throw ERichTextError("Undo error");
      vAligns[size_t(r - WinFirst)] = now.VAlignAt(ar);
      for (int c = ColWinFirst; c < ColWinEndBefore; ++c) {
        const int ac = colMap[c];
        if (ac < 0) continue;
        if (ac < ColWinFirst || ac >= ColWinEndAfter) throw ERichTextError("Undo error");
        row[c - ColWinFirst] = now.At(ar, ac);
        kept[size_t(ar - WinFirst) * size_t(wca) + size_t(ac - ColWinFirst)] = 1;
      }
    }
    for (const auto& [r, v] : VAligns)
      if (r >= WinFirst && r < WinEndBefore) vAligns[size_t(r - WinFirst)] = v;
    const int entering = nextStamp();
    for (const Placed& e : entries) {
      const int ar = rowMap[e.row], ac = colMap[e.col];
      if (ar >= 0 && ac >= 0) kept[size_t(ar - WinFirst) * size_t(wca) + size_t(ac - ColWinFirst)] = 0;
      rowAt(e.row)[e.col - ColWinFirst] = e.cell;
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
    for (const Placed& e : entries)
      if (e.cell && e.cell->UndoStamp == entering) throw ERichTextError("Undo error");
    for (TRVTableCellData* c : leaving) {
      c->DetachControls(inverse->Parked.empty() ? nullptr : inverse->Parked.back());
      c->List = nullptr;
      c->DropOtherWidthLayout();
      inverse->Parked.push_back(c);
    }
    // The cells coming back belong to the grid again; the record frees the rest.
    Parked = std::move(stillParked);

    // Rows the change kept stay the same objects, so that the record of
    // this step finds them again; entries left and right of the column
    // window stay where they are.
    std::vector<TRVTableRow*> rowObjects(static_cast<size_t>(wb), nullptr);
    for (int r = WinFirst; r < WinEndBefore; ++r) {
      const int ar = rowMap[r];
      if (ar < 0 && !wholeCols) throw ERichTextError("Undo error");
      TRVTableRow* row = ar >= 0 ? g.GetItem(ar) : new TRVTableRow(&g);
      const auto window = rowAt(r);
      // A kept row gets only the entries of the column window: the cells
      // left and right of it are not read.
      if (wholeCols) row->SetCells(std::vector<TRVTableCellData*>(window, window + wcb));
      else row->ReplaceCells(ColWinFirst, wca, rows.data() + std::ptrdiff_t(r - WinFirst) * wcb, wcb);
      row->VAlign = vAligns[size_t(r - WinFirst)];
      rowObjects[size_t(r - WinFirst)] = row;
    }
    g.ReplaceRowObjects(WinFirst, wa, std::move(rowObjects));
    // The grid is the one before the change again: places name its cells.
    for (const GeomRun& run : Geoms)
      for (int k = 0; k < run.count; ++k)
        if (TRVTableCellData* cell = g.Cell(run.row + k, run.col)) {
          cell->SpannedRows = run.rowSpan;
          cell->SpannedColumns = run.colSpan;
          cell->BestWidth = run.bestWidth;
          cell->BestHeight = run.bestHeight;
        }
    for (const Content& c : Contents)
      if (TRVTableCellData* cell = g.Cell(c.row, c.col)) setCellContent(*cell, c.data);
    inverse->Finish(*table);
    if (table->ChosenRow >= table->RowCount() || table->ChosenCol >= table->ColCount() ||
        (table->ChosenRow >= 0 && table->ChosenCol >= 0 && !table->GetCell(table->ChosenRow, table->ChosenCol)))
      table->UnchooseCell();
    table->ClearFocus();
    bool jumpsCame = false;
    for (const Placed& e : entries)
      jumpsCame = jumpsCame || (e.cell && (e.cell->NextJumpID != 0 || e.cell->NumberedJumps != 0));
    // Rows [WinFirst, WinEndAfter) of the grid as it was are now
    // [WinFirst, WinEndBefore); a change of the columns moves every cell.
    if (ColsBefore != ColsAfter && RowsBefore == RowsAfter && WinFirst == 0 && WinEndBefore == RowsBefore)
      table->GridColsChanged(jumpsCame, ColWinFirst, ColWinEndAfter, ColWinEndBefore);
    else if (ColsBefore != ColsAfter)
      table->GridChanged(jumpsCame);
    else
      table->GridRowsChanged(jumpsCame, WinFirst, WinEndAfter, WinEndBefore);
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
  changeColFirst_ = std::clamp(firstCol, 0, changeCols_);
  changeColEnd_ = endCol < 0 ? changeCols_ : std::clamp(endCol, changeColFirst_, changeCols_);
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
  // The grid stops parking cells in the record before it sums up, whatever
  // the summing up meets.
  TRVUndoTableGrid* record = PendingGridRecord;
  PendingGridRecord = nullptr;
  Rows.Parking = nullptr;
  Rows.ContentChanging = nullptr;
  if (record) record->Finish(*this);
  // Cells whose width stays keep their layout; those whose content
  // changed were marked for a new one. Cells that came in are new and
  // hold no hyperlinks. Rows outside the window the change named stayed.
  const int newEnd = changeEnd_ + RowCount() - changeRows_;
  const int newColEnd = changeColEnd_ + ColCount() - changeCols_;
  if (ColCount() != changeCols_ && RowCount() == changeRows_ && changeFirst_ == 0 && changeEnd_ == changeRows_ &&
      newColEnd >= changeColFirst_)
    GridColsChanged(false, changeColFirst_, changeColEnd_, newColEnd);
  else if (ColCount() != changeCols_ || newEnd < changeFirst_)
    GridChanged(false);
  else
    GridRowsChanged(false, changeFirst_, changeEnd_, newEnd);
  if (e) e->Change();
}

// ---- the selected cells ------------------------------------------------------------------

namespace {

// The cells a step found selected. Undone after the step's other records
// gave the cells back, it selects them again; its inverse holds what was
// selected at that moment (nothing, as the step left it), so Redo lets go
// of them again.
class TRVUndoCellSelection : public TRVUndoModifyItemProps {
 public:
  bool Selected = false;
  qint32 StartRow = -1, StartCol = -1, RowOffs = 0, ColOffs = 0;

  static std::unique_ptr<TRVUndoCellSelection> Of(const TRVTableItemInfo& t, int itemNo) {
    auto r = std::make_unique<TRVUndoCellSelection>();
    r->Kind = rvrkModifyItem;
    r->ItemNo = r->LastItemNo = itemNo;
    r->Selected = t.GetSelectionAnchor(r->StartRow, r->StartCol, r->RowOffs, r->ColOffs);
    return r;
  }
  bool NeedsFormatting() const override { return false; }
  void Undo(TRVEditRVData& data) override {
    TRVTableItemInfo* t = tableAt(data, ItemNo);
    if (TRVUndoList* l = data.GetActiveUndoList()) l->AddRecord(Of(*t, ItemNo));
    auto fits = [&](int r, int c) { return r >= 0 && c >= 0 && r < t->RowCount() && c < t->ColCount(); };
    // A selection the grid no longer holds is only let go.
    if (Selected && fits(StartRow, StartCol) && fits(StartRow + RowOffs, StartCol + ColOffs))
      t->Select(StartRow, StartCol, RowOffs, ColOffs);
    else if (t->PartiallySelected())
      t->Deselect();
  }
};

}  // namespace

void TRVTableItemInfo::recordCellSelection(TRVEditRVData& e) {
  const int itemNo = e.GetItemNo(this);
  if (itemNo < 0) return;
  if (TRVUndoList* l = e.GetActiveUndoList()) l->AddRecord(TRVUndoCellSelection::Of(*this, itemNo));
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
