// Property changes of a table and its cells, the commands that work on a
// rectangle of cells, and the small queries the cell editor and printing
// use (adjacent cells, blocks of rows joined by spans).

#include <algorithm>
#include <functional>

#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTable.h"
#include "richtext/editing/RVUndo.h"

namespace tavolin {

namespace {

// Callers get an exception rather than a false result: cellAt throws here for a position outside
// the grid and for a covered one, and checkRange throws for a bad rectangle.
[[noreturn]] void badIndex() { throw ERichTextError("Invalid row or column index"); }

// One named table property: get widens the field to qint32, and set narrows it back to the field's
// own type. Neither one checks the value; SetIntPropertyValue runs validTableValue before it calls
// set.
struct TableProp {
  const char* name;
  qint32 (*get)(const TRVTableItemInfo&);
  void (*set)(TRVTableItemInfo&, qint32);
};

struct CellProp {
  const char* name;
  qint32 (*get)(const TRVTableCellData&);
  void (*set)(TRVTableCellData&, qint32);
};

// The field name is stringized, so a property's name is exactly its member's name, for example
// "CellPadding". decltype makes the setter cast to the field's declared type, so enum and colour
// fields go through the same qint32 path.
#define RV_TABLE_PROP(F) \
  {#F, [](const TRVTableItemInfo& t) { return qint32(t.F); }, \
   [](TRVTableItemInfo& t, qint32 v) { t.F = static_cast<decltype(t.F)>(v); }}
#define RV_CELL_PROP(F) \
  {#F, [](const TRVTableCellData& c) { return qint32(c.F); }, \
   [](TRVTableCellData& c, qint32 v) { c.F = static_cast<decltype(c.F)>(v); }}

// GetIntProperty, SetIntPropertyValue and resetProperties all walk this list. findProp searches it
// linearly by exact name, so a name that is not listed is unknown to all of them and they report
// false.
const TableProp kTableProps[] = {
    RV_TABLE_PROP(BestWidth),        RV_TABLE_PROP(BorderWidth),
    RV_TABLE_PROP(BorderHSpacing),   RV_TABLE_PROP(CellBorderWidth),
    RV_TABLE_PROP(CellHSpacing),     RV_TABLE_PROP(CellPadding),
    RV_TABLE_PROP(BorderVSpacing),   RV_TABLE_PROP(CellVSpacing),
    RV_TABLE_PROP(BorderColor),      RV_TABLE_PROP(BorderLightColor),
    RV_TABLE_PROP(BorderStyle),      RV_TABLE_PROP(CellBorderColor),
    RV_TABLE_PROP(CellBorderLightColor), RV_TABLE_PROP(CellBorderStyle),
    RV_TABLE_PROP(Color),            RV_TABLE_PROP(HeadingRowCount),
    RV_TABLE_PROP(HOutermostRule),   RV_TABLE_PROP(HRuleColor),
    RV_TABLE_PROP(HRuleWidth),       RV_TABLE_PROP(VOutermostRule),
    RV_TABLE_PROP(VRuleColor),       RV_TABLE_PROP(VRuleWidth),
};

// The four visible sides as one number: left 1, top 2, right 4, bottom 8.
qint32 visibleBordersValue(bool left, bool top, bool right, bool bottom) {
  // For example, only left and bottom visible gives 1 | 8 = 9, and all four sides give 15.
  return (left ? 1 : 0) | (top ? 2 : 0) | (right ? 4 : 0) | (bottom ? 8 : 0);
}

// The four VisibleBorders booleans are packed into one number, so they travel through the same
// integer property path and undo records as the plain fields.
const CellProp kCellProps[] = {
    RV_CELL_PROP(Color),     RV_CELL_PROP(BorderColor), RV_CELL_PROP(BorderLightColor),
    RV_CELL_PROP(TVLBColor), RV_CELL_PROP(TVLLColor),   RV_CELL_PROP(TVLDColor),
    RV_CELL_PROP(VAlign),    RV_CELL_PROP(BackgroundStyle),
    RV_CELL_PROP(BestWidth), RV_CELL_PROP(BestHeight),
    {"VisibleBorders",
     [](const TRVTableCellData& c) {
       const TRVBooleanRect& b = c.VisibleBorders;
       return visibleBordersValue(b.Left, b.Top, b.Right, b.Bottom);
     },
     [](TRVTableCellData& c, qint32 v) {
       // Each bit test converts to bool. For example, 9 sets Left and Bottom and clears Top and
       // Right; validCellValue keeps v in 0..15 before this runs.
       c.VisibleBorders.Left = v & 1;
       c.VisibleBorders.Top = v & 2;
       c.VisibleBorders.Right = v & 4;
       c.VisibleBorders.Bottom = v & 8;
     }},
};

#undef RV_TABLE_PROP
#undef RV_CELL_PROP

// N is deduced from the array, so the same template serves both tables. The QByteArray is compared
// against the const char* name.
template <typename P, size_t N>
const P* findProp(const P (&props)[N], const QByteArray& name) {
  for (const P& p : props)
    if (name == p.name) return &p;
  return nullptr;
}

// Values a property may take: a stored or typed value outside them would
// draw nothing sensible.
bool validTableValue(const QByteArray& name, qint32 v) {
  // Border styles must lie in rvtbRaised..rvtbLoweredColor, and the outermost rules take only 0 or
  // 1. Colours and BestWidth accept any qint32, and every other table property must be
  // non-negative.
  if (name == "BorderStyle" || name == "CellBorderStyle") return v >= rvtbRaised && v <= rvtbLoweredColor;
  if (name == "HOutermostRule" || name == "VOutermostRule") return v == 0 || v == 1;
  if (name == "BestWidth" || name == "Color" || name.endsWith("Color")) return true;
  return v >= 0;
}

bool validCellValue(const QByteArray& name, qint32 v) {
  // Enumerated cell fields must stay inside their ranges, and VisibleBorders must fit its four
  // bits. BestWidth and the colours are not restricted.
  if (name == "VAlign") return v >= rvcTop && v <= rvcVDefault;
  if (name == "BackgroundStyle") return v >= rvbsColor && v <= rvbsCentered;
  if (name == "BestHeight") return v >= 0;
  if (name == "VisibleBorders") return v >= 0 && v <= 15;
  return true;
}

}  // namespace

// The records of a cell's properties (with the table's undo records).
std::unique_ptr<TRVUndoModifyItemIntProperty> NewCellIntPropertyRecord(int row, int col);
std::unique_ptr<TRVUndoModifyItemIntProperties> NewCellIntPropertiesRecord(int row, int col);

// For an unknown name this returns false and leaves value untouched.
bool TRVTableItemInfo::GetIntProperty(const QByteArray& name, qint32& value) const {
  const TableProp* p = findProp(kTableProps, name);
  if (!p) return false;
  value = p->get(*this);
  return true;
}

// This writes the field directly, with no undo record and no relayout. applyChangedValues uses it
// when the table is not an item of an editable document.
bool TRVTableItemInfo::SetIntPropertyValue(const QByteArray& name, qint32 value) {
  const TableProp* p = findProp(kTableProps, name);
  if (!p || !validTableValue(name, value)) return false;
  p->set(*this, value);
  return true;
}

// This returns false for an unknown name or an out-of-range value. It returns true without
// recording anything when the value already equals the current one.
bool TRVTableItemInfo::ChangeIntProperty(const QByteArray& name, qint32 value) {
  // Only the old value is recorded, not the whole table.
  return ChangeIntProperties({{name, value}});
}

// A position holding no cell of its own (covered by a merged cell) throws as well as one outside
// the grid. The callers therefore always get a non-null cell.
TRVTableCellData* TRVTableItemInfo::cellAt(int row, int col) const {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount()) badIndex();
  TRVTableCellData* cell = GetCell(row, col);
  if (!cell) badIndex();
  return cell;
}

// The name is checked before the position: an unknown name returns false even for a bad index,
// while a known name with a bad index throws.
bool TRVTableItemInfo::GetCellIntProperty(const QByteArray& name, qint32& value, int row,
                                          int col) const {
  const CellProp* p = findProp(kCellProps, name);
  if (!p) return false;
  value = p->get(*cellAt(row, col));
  return true;
}

// An invalid value returns false before cellAt runs, so it never throws, even when the index is
// bad.
bool TRVTableItemInfo::SetCellIntPropertyValue(const QByteArray& name, qint32 value, int row, int col) {
  const CellProp* p = findProp(kCellProps, name);
  if (!p || !validCellValue(name, value)) return false;
  p->set(*cellAt(row, col), value);
  return true;
}

bool TRVTableItemInfo::ChangeCellIntProperty(const QByteArray& name, qint32 value, int row,
                                             int col) {
  return ChangeCellIntProperties({{name, value}}, row, col);
}

// ---- properties --------------------------------------------------------------------------

bool TRVTableItemInfo::PropertyChangesLayout(const QByteArray& name) {
  // Any name ending in "Color", and the three style names, only change how the table is painted.
  // Every other name, including one that is not a property at all, counts as a layout change.
  return !(name.endsWith("Color") || name == "BorderStyle" || name == "CellBorderStyle" ||
           name == "BackgroundStyle");
}

namespace {

// Property values that really change; an empty list when none does.
template <typename Get>
std::vector<std::pair<QByteArray, qint32>> changedValues(const std::vector<std::pair<QByteArray, qint32>>& values,
                                                         Get get) {
  // This keeps only values that differ from the current ones. For example, {Color 5, BorderWidth
  // 1} when BorderWidth is already 1 leaves {Color 5}. An unreadable name empties the whole
  // result, which applyChangedValues treats as nothing to do.
  std::vector<std::pair<QByteArray, qint32>> out;
  for (const auto& [name, v] : values) {
    qint32 old = 0;
    if (!get(name, old)) return {};
    if (old != v) out.emplace_back(name, v);
  }
  return out;
}

bool anyChangesLayout(const std::vector<std::pair<QByteArray, qint32>>& values) {
  for (const auto& v : values)
    if (TRVTableItemInfo::PropertyChangesLayout(v.first)) return true;
  return false;
}

}  // namespace

bool TRVTableItemInfo::ChangeCellIntProperties(const std::vector<std::pair<QByteArray, qint32>>& values,
                                               int row, int col) {
  // Called only for its exception, so a bad position throws before any value is looked at.
  cellAt(row, col);
  // The whole list is validated before anything is applied, so one bad entry leaves every property
  // unchanged.
  for (const auto& [name, v] : values)
    if (!findProp(kCellProps, name) || !validCellValue(name, v)) return false;
  return applyChangedValues(
      changedValues(values, [&](const QByteArray& n, qint32& v) { return GetCellIntProperty(n, v, row, col); }), row,
      col);
}

// GetIntProperty serves as the name check. Row and column -1 tell applyChangedValues that the
// change belongs to the table, not to a cell.
bool TRVTableItemInfo::ChangeIntProperties(const std::vector<std::pair<QByteArray, qint32>>& values) {
  for (const auto& [name, v] : values) {
    qint32 old;
    if (!GetIntProperty(name, old) || !validTableValue(name, v)) return false;
  }
  return applyChangedValues(
      changedValues(values, [&](const QByteArray& n, qint32& v) { return GetIntProperty(n, v); }), -1, -1);
}

namespace {

// A cell's height, alignment or borders changed, not its content: its
// rows are laid out again and the rows below move, instead of every row
// being placed again. A cell's width reaches its column's measure, which
// the next pass works out from every row.
void cellLayoutChanged(TRVTableItemInfo& t, int row, int col, bool width) {
  // Row or column -1 (a table property), an index out of range and a covered position all fall
  // back to placing the whole table again.
  TRVTableCellData* cell =
      row >= 0 && col >= 0 && row < t.RowCount() && col < t.ColCount() ? t.GetCell(row, col) : nullptr;
  if (cell && !width) t.CellContentChanged(*cell);
  else t.CellGeometryChanged();
}

}  // namespace

// The flags describe the change just undone or redone. They are cleared afterwards so that the
// next change starts with none set, and -1 marks no changed cell.
void TRVTableItemInfo::AfterUndoChangeProperty() {
  if (!paintOnlyChange_) {
    if (cellOnlyChange_) cellLayoutChanged(*this, changedRow_, changedCol_, cellWidthChange_);
    else Changed();
  }
  paintOnlyChange_ = cellOnlyChange_ = cellWidthChange_ = false;
  changedRow_ = changedCol_ = -1;
  RefreshEditorLook();
}

// There are two paths. Outside an editable document, or when the document does not list the table
// as an item, the values are set directly and the layout is refreshed here. Otherwise the change
// goes through the document's undoable calls.
bool TRVTableItemInfo::applyChangedValues(const std::vector<std::pair<QByteArray, qint32>>& changed, int row,
                                          int col) {
  if (changed.empty()) return true;
  // Only table-level callers pass -1, so a non-negative row means a cell change.
  const bool ofCell = row >= 0;
  const bool layout = anyChangesLayout(changed);
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  const int itemNo = e ? e->GetItemNo(this) : -1;
  if (itemNo < 0) {
    for (const auto& [name, v] : changed) {
      if (ofCell) SetCellIntPropertyValue(name, v, row, col);
      else SetIntPropertyValue(name, v);
    }
    // Only BestWidth moves a column, so it alone sends a cell change down the whole-geometry path.
    // Other layout changes relay only the cell's rows.
    if (layout && ofCell)
      cellLayoutChanged(*this, row, col,
                        std::any_of(changed.begin(), changed.end(), [](const auto& v) { return v.first == "BestWidth"; }));
    else if (layout) Changed();
    RefreshEditorLook();
    return true;
  }
  // The cell editor stays open: its history so far goes first, so that the
  // document's steps stay in the order they were made.
  if (e->UndoDest != 2 && e->UndoList->GroupDepth == 0) {
    TransferUndoToParent(false);
    e->BeginUndoGroup(rvukModifyItem);
  }
  // This is set before the undoable call, so that while the call runs a colour-only or style-only
  // change is marked as needing no relayout.
  paintOnlyChange_ = !layout;
  // A single value takes the single-property record, and several values take one record for all of
  // them, so either way the change is one undo step.
  if (changed.size() == 1)
    e->UndoableSetItemIntProperty(itemNo, changed[0].first, changed[0].second, layout, layout,
                                  ofCell ? NewCellIntPropertyRecord(row, col) : nullptr);
  else
    e->UndoableSetItemIntProperties(itemNo, changed, layout, layout,
                                    ofCell ? NewCellIntPropertiesRecord(row, col) : nullptr);
  // The record's own setting marked what the layout has to redo.
  paintOnlyChange_ = cellOnlyChange_ = cellWidthChange_ = false;
  RefreshEditorLook();
  e->Invalidate();
  e->Change();
  return true;
}

void TRVTableItemInfo::SetCellVisibleBorders(bool left, bool top, bool right, bool bottom, int row,
                                             int col) {
  // Called for its exception, so a bad position throws before the value is built.
  cellAt(row, col);
  ChangeCellIntProperties({{"VisibleBorders", visibleBordersValue(left, top, right, bottom)}}, row, col);
}

// The background picture goes first through a record of its own, then every numeric property in
// one call. With divide, the sizes are split over the divisors: BestWidth 300 with colDivisor 3
// becomes 100, and a divisor of 0 counts as 1. Without divide, the sizes are not copied at all.
void TRVTableItemInfo::AssignCellProperties(int row, int col, const TRVTableCellData& source,
                                            bool divide, int colDivisor, int rowDivisor) {
  TRVTableCellData* cell = cellAt(row, col);
  if (cell->BackgroundImage() != source.BackgroundImage() ||
      cell->BackgroundImageFileName != source.BackgroundImageFileName) {
    // The picture and its file name are not numbers: a record of their own.
    SetCellBackground(row, col, source.BackgroundImage(), source.BackgroundImageFileName);
  }
  std::vector<std::pair<QByteArray, qint32>> values;
  for (const CellProp& p : kCellProps) {
    if (!divide && (QByteArray(p.name) == "BestWidth" || QByteArray(p.name) == "BestHeight")) continue;
    qint32 v = p.get(source);
    if (QByteArray(p.name) == "BestWidth") v = source.BestWidth / std::max(1, colDivisor);
    if (QByteArray(p.name) == "BestHeight") v = source.BestHeight / std::max(1, rowDivisor);
    values.emplace_back(p.name, v);
  }
  const TRVBooleanRect& vb = source.VisibleBorders;
  values.emplace_back("VisibleBorders", visibleBordersValue(vb.Left, vb.Top, vb.Right, vb.Bottom));
  // changedValues drops the values that already match the cell, so only real differences are
  // recorded.
  ChangeCellIntProperties(values, row, col);
}

// The defaults come from a freshly built empty table instead of being restated here. Only
// table-level settings and the background picture are reset; the rows are left alone.
void TRVTableItemInfo::resetProperties() {
  const TRVTableItemInfo fresh(0, 0, nullptr);
  Options = fresh.Options;
  PrintOptions = fresh.PrintOptions;
  BackgroundStyle = fresh.BackgroundStyle;
  TextRowSeparator = fresh.TextRowSeparator;
  TextColSeparator = fresh.TextColSeparator;
  for (const TableProp& p : kTableProps) p.set(*this, p.get(fresh));
  backgroundImage_.reset();
}

// ---- commands on a rectangle of cells ----------------------------------------------

void TRVTableItemInfo::checkRange(int topRow, int leftCol, int colCount, int rowCount) const {
  // Both counts must be at least 1, and the rectangle must fit inside the grid. For example,
  // topRow 2 with rowCount 3 on a four-row table reaches 5 > 4 and throws.
  if (topRow < 0 || leftCol < 0 || colCount < 1 || rowCount < 1 || topRow + rowCount > RowCount() ||
      leftCol + colCount > ColCount())
    badIndex();
}

// Only positions where a cell starts are listed; positions covered by a merged cell are skipped.
// The order is row by row, left to right.
std::vector<std::pair<int, int>> TRVTableItemInfo::CellsInRange(int topRow, int leftCol,
                                                                int colCount, int rowCount) const {
  checkRange(topRow, leftCol, colCount, rowCount);
  std::vector<std::pair<int, int>> out;
  for (int r = topRow; r < topRow + rowCount; ++r)
    for (int c = leftCol; c < leftCol + colCount; ++c)
      if (GetCell(r, c)) out.emplace_back(r, c);
  return out;
}

bool TRVTableItemInfo::CanMergeRange(int topRow, int leftCol, int colCount, int rowCount,
                                     bool allowWhole) const {
  // Only the corner is checked here; Rows.CanMergeCells judges the extent and the cells inside.
  if (topRow < 0 || leftCol < 0 || topRow >= RowCount() || leftCol >= ColCount()) return false;
  return Rows.CanMergeCells(topRow, leftCol, colCount, rowCount, allowWhole);
}

int TRVTableItemInfo::DeleteEmptyCols() { return deleteEmptyLines(true); }

int TRVTableItemInfo::DeleteEmptyRows() { return deleteEmptyLines(false); }

// A line counts as empty when no cell starts in it, that is when every position in it is covered
// by a merged cell from another line. Working from the end keeps the lower indices valid after a
// deletion. lines() is read again on each pass because the count shrinks. The table change is
// opened only at the first deletion and closed once for all of them.
int TRVTableItemInfo::deleteEmptyLines(bool cols) {
  int deleted = 0;
  TRVEditRVData* e = nullptr;
  auto lines = [&] { return cols ? ColCount() : RowCount(); };
  // From the last line; one line always stays.
  for (int k = lines() - 1; k >= 0 && lines() > 1; --k) {
    bool own = false;
    for (int j = 0; j < (cols ? RowCount() : ColCount()) && !own; ++j)
      own = (cols ? GetCell(j, k) : GetCell(k, j)) != nullptr;
    if (own) continue;
    if (!deleted) e = BeginTableChange();
    if (cols) Rows.DeleteCols(k, 1, false);
    else Rows.DeleteRows(k, 1, false);
    ++deleted;
  }
  if (deleted) EndTableChange(e);
  return deleted;
}

// This returns false when editing is off. A text item blocks the deletion when its style carries
// rvprDeleteProtect, and a non-text item blocks it through DeleteProtected. Covered positions are
// skipped, and without a style sheet text never blocks.
bool TRVTableItemInfo::CanDeleteCells(const std::vector<std::pair<int, int>>& cells) const {
  if (!(Options & rvtoEditing)) return false;
  const TRVStyle* style = Rows.HostRVData ? Rows.HostRVData->GetRVStyle() : nullptr;
  for (const auto& [r, c] : cells) {
    const TRVTableCellData* cell = GetCell(r, c);
    if (!cell) continue;
    for (int i = 0; i < cell->ItemCount(); ++i) {
      const TCustomRVItemInfo* item = cell->GetItem(i);
      if (item->StyleNo >= 0) {
        const int s = cell->GetActualStyle(item);
        const TFontInfo* fi = style ? style->TextStyles().At(s) : nullptr;
        if (fi && (fi->Protection & rvprDeleteProtect)) return false;
      } else if (auto* nt = dynamic_cast<const TRVNonTextItemInfo*>(item); nt && nt->DeleteProtected) {
        return false;
      }
    }
  }
  return true;
}

bool TRVTableItemInfo::CanDeletePartiallySelected() const {
  if (!(Options & rvtoEditing)) return false;
  // With no cell selection there is nothing here to protect, so the answer is yes.
  if (!(State & rvtsSelExists)) return true;
  return CanDeleteCells(SelectedCells());
}

void TRVTableItemInfo::DeletePartiallySelected() {
  // Only selected cells that the OnCellEditing handler allows are cleared.
  if (State & rvtsSelExists) clearCells(CellsAllowedForEditing(SelectedCells()), false);
}

bool TRVTableItemInfo::DeleteCellsContent(const std::vector<std::pair<int, int>>& cells) {
  return clearCells(cells, false);
}

// evenEmpty lets cells that are already empty count as cleared. The first allowed cell, in
// selection order, is handed back for input; clearCells has already refused an empty list, so
// front() exists.
bool TRVTableItemInfo::ClearSelectedCellsForInput(int& row, int& col) {
  if (!(State & rvtsSelExists)) return false;
  const std::vector<std::pair<int, int>> cells = CellsAllowedForEditing(SelectedCells());
  if (!clearCells(cells, true)) return false;
  row = cells.front().first;
  col = cells.front().second;
  return true;
}

// Without evenEmpty, the call fails when none of the cells has content, so nothing is recorded for
// a clear that changes nothing.
bool TRVTableItemInfo::clearCells(const std::vector<std::pair<int, int>>& cells, bool evenEmpty) {
  if (cells.empty() || !CanDeleteCells(cells)) return false;
  if (!evenEmpty) {
    bool any = false;
    for (const auto& [r, c] : cells) any |= GetCell(r, c) && GetCell(r, c)->HasContent(true);
    if (!any) return false;
  }
  // The grid keeps its shape: only the cleared cells' rectangle is looked at.
  int top = RowCount(), left = ColCount(), bottom = 0, right = 0;
  // The ends are exclusive. For example, cells (1,2) and (3,0) give top 1, left 0, bottom 4 and
  // right 3.
  for (const auto& [r, c] : cells) {
    top = std::min(top, r);
    left = std::min(left, c);
    bottom = std::max(bottom, r + 1);
    right = std::max(right, c + 1);
  }
  CloseEditor(true);
  auto* host = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  // The selection goes into the step first, so that undoing the step
  // selects the cells once they are back.
  const bool ownGroup = host && host->UndoDest != 2 && host->UndoList->GroupDepth == 0 &&
                        host->GetItemNo(this) >= 0 && host->BeginUndoGroup(rvukModifyItem);
  if (ownGroup) host->SetUndoGroupMode(true);
  if (host && (State & rvtsSelExists)) recordCellSelection(*host);
  TRVEditRVData* e = BeginTableChange(cells, top, bottom, left, right);
  Rows.ClearCells(cells);
  EndTableChange(e);
  if (ownGroup) host->SetUndoGroupMode(false);
  return true;
}

// Positions out of range and covered positions are dropped. The OnCellEditing handler can veto a
// cell by setting allow to false, and the input order is kept.
std::vector<std::pair<int, int>> TRVTableItemInfo::CellsAllowedForEditing(
    const std::vector<std::pair<int, int>>& cells) {
  std::vector<std::pair<int, int>> out;
  for (const auto& [r, c] : cells) {
    if (r < 0 || c < 0 || r >= RowCount() || c >= ColCount() || !GetCell(r, c)) continue;
    bool allow = true;
    if (OnCellEditing) OnCellEditing(this, r, c, allow);
    if (allow) out.emplace_back(r, c);
  }
  return out;
}

// ---- queries --------------------------------------------------------------------------

bool TRVTableItemInfo::GetAdjacentCell(int row, int col, int direction, int& newRow, int& newCol,
                                       bool quiet) const {
  // Directions 0 to 3 are left, up, right and down, and 6 and 7 are next and previous. A start
  // position without a cell of its own returns false.
  const int m = RowCount(), n = ColCount();
  if (row < 0 || col < 0 || row >= m || col >= n || !GetCell(row, col)) return false;
  const TRVTableCellData* cell = GetCell(row, col);
  auto beep = [&] {
    if (quiet) return;
    if (auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData ? Rows.HostRVData->GetRootData() : nullptr))
      e->Beep();
  };
  auto covering = [&](int r, int c) {
    int mr, mc;
    if (!Rows.GetCoveringCell(r, c, mr, mc)) return false;
    newRow = mr;
    newCol = mc;
    return true;
  };
  // The next or previous cell in reading order, row after row, that is not covered by a merged one.
  auto walk = [&](int step) {
    // i is the position's index in reading order. For example, with n = 3, stepping forward from
    // (1,2) gives i = 6, which is (2,0). The loop skips covered positions and beeps when it runs
    // off either end.
    for (int i = row * n + col + step; i >= 0 && i < m * n; i += step)
      if (GetCell(i / n, i % n)) {
        newRow = i / n;
        newCol = i % n;
        return true;
      }
    beep();
    return false;
  };
  switch (direction) {
    case 0:  // left
      if (col == 0 && row == 0) return false;
      // Moving left from column 0 goes to the previous cell in reading order, quietly so that it
      // does not beep.
      if (col == 0) return GetAdjacentCell(row, col, 7, newRow, newCol, true);
      return covering(row, col - 1);
    case 1:  // up
      if (row == 0) return false;
      return covering(row - 1, col);
    case 2: {  // right
      // The span decides where the right neighbour lies. For example, a cell at column 1 spanning
      // 2 of 4 columns moves to covering(row, 3).
      const bool lastCol = col + cell->SpannedColumns >= n;
      const bool lastRow = row + cell->SpannedRows >= m;
      if (lastCol && lastRow) return false;
      if (lastCol) return GetAdjacentCell(row, col, 6, newRow, newCol, true);
      return covering(row, col + cell->SpannedColumns);
    }
    case 3:  // down
      // Moving down skips every row the cell spans and lands on the cell covering the position
      // below it.
      if (row + cell->SpannedRows >= m) return false;
      return covering(row + cell->SpannedRows, col);
    case 6:  // next
      return walk(1);
    case 7:  // previous
      return walk(-1);
    default:
      return false;
  }
}

// This returns the last row of the block that row spans tie to row. The scan repeats whenever the
// end moves down, because the new last row can hold cells reaching further still. For example, a
// row-0 cell spanning 2 rows gives 1; if a cell in row 1 spans rows 1 to 3, the result becomes 3.
// An out-of-range row is returned unchanged.
int TRVTableItemInfo::GetRowGroupEnd(int row) const {
  const int m = RowCount();
  if (row < 0 || row >= m) return row;
  int cur = row;
  for (bool again = true; again && cur < m - 1;) {
    again = false;
    for (int c = ColCount() - 1; c >= 0; --c) {
      int mr, mc;
      const TRVTableCellData* cell = Rows.GetCoveringCell(cur, c, mr, mc);
      if (cell && mr + cell->SpannedRows - 1 > cur) {
        cur = mr + cell->SpannedRows - 1;
        again = true;
        break;
      }
      // Jumping to the merged cell's left column means it is checked once; the loop's --c then
      // moves just left of it.
      if (cell) c = mc;
    }
  }
  return cur;
}

// The mirror of GetRowGroupEnd: the start climbs to the top row of any cell reaching up into the
// current row, until no cell reaches higher.
int TRVTableItemInfo::GetRowGroupStart(int row) const {
  if (row <= 0 || row >= RowCount()) return row;
  int cur = row;
  for (bool again = true; again && cur > 0;) {
    again = false;
    for (int c = ColCount() - 1; c >= 0; --c) {
      int mr, mc;
      const TRVTableCellData* cell = Rows.GetCoveringCell(cur, c, mr, mc);
      if (cell && mr < cur) {
        cur = mr;
        again = true;
        break;
      }
      if (cell) c = mc;
    }
  }
  return cur;
}

// This is true only when the cell, the table and the paragraph all have no background colour.
bool TRVTableItemInfo::IsCellEditorTransparent(const TRVTableCellData& cell, TColor paraBack) const {
  return cell.Color == clNone && Color == clNone && paraBack == clNone;
}

// The heading count is clamped to the row count. Headings cannot repeat when a cell in the last
// heading row spans below it; for example, HeadingRowCount 2 with a row-1 cell spanning 2 rows
// gives false.
bool TRVTableItemInfo::HeadingRowsRepeatable() const {
  const int h = std::min<int>(HeadingRowCount, RowCount());
  if (h <= 0) return false;
  for (int c = 0; c < ColCount(); ++c) {
    int mr, mc;
    const TRVTableCellData* cell = Rows.GetCoveringCell(h - 1, c, mr, mc);
    if (cell && mr + cell->SpannedRows > h) return false;
  }
  return true;
}

}  // namespace tavolin
