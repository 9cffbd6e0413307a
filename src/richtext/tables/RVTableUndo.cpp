// Undo of table changes. A change of the grid records the grid's shape
// (the cells of every position with their spans, widths and heights, and
// the rows' alignments) and the content of just the cells it changes;
// cells that leave the grid are kept by the record, not copied. Undoing
// puts that shape and content back and records the shape it replaces, so
// Redo goes the same way. Property changes of the table and of single
// cells record only the old values.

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
    return t->SetCellIntPropertyValue(name, value, Row, Col);
  }
};

}  // namespace

// ---- the grid's shape ------------------------------------------------------------------

class TRVUndoTableGrid : public TRVUndoModifyItemProps {
 public:
  struct Geom {
    TRVTableCellData* cell;
    qint32 rowSpan, colSpan, bestWidth, bestHeight;
  };
  std::vector<std::vector<TRVTableCellData*>> Rows;
  std::vector<int> VAligns;
  std::vector<Geom> Cells;
  std::vector<std::pair<TRVTableCellData*, QByteArray>> Contents;
  // Cells out of the grid that the record keeps.
  std::vector<TRVTableCellData*> Parked;

  ~TRVUndoTableGrid() override {
    for (TRVTableCellData* c : Parked) delete c;
  }
  bool NeedsFormatting() const override { return true; }

  void Capture(const TRVTableItemInfo& t, const std::vector<TRVTableCellData*>& contentCells) {
    const int m = t.RowCount();
    Rows.resize(size_t(m));
    VAligns.resize(size_t(m));
    for (int r = 0; r < m; ++r) {
      const TRVTableRow* row = t.Rows.GetItem(r);
      Rows[size_t(r)] = row->Cells();
      VAligns[size_t(r)] = row->VAlign;
      for (TRVTableCellData* c : row->Cells())
        if (c) Cells.push_back({c, c->SpannedRows, c->SpannedColumns, c->BestWidth, c->BestHeight});
    }
    for (TRVTableCellData* c : contentCells) Contents.emplace_back(c, cellContent(*c));
  }

  // A cell whose content the change is about to alter, once.
  void NoteContent(TRVTableCellData* cell) {
    for (const auto& c : Contents)
      if (c.first == cell) return;
    Contents.emplace_back(cell, cellContent(*cell));
  }

  // After the change: cells made and dropped again by the change itself
  // were never in the grid the record keeps, and only the content of the
  // cells it keeps matters.
  void DropStrangers() {
    std::unordered_set<const TRVTableCellData*> known;
    for (const Geom& g : Cells) known.insert(g.cell);
    std::vector<std::pair<TRVTableCellData*, QByteArray>> contents;
    for (auto& c : Contents)
      if (known.count(c.first)) contents.push_back(std::move(c));
    Contents.swap(contents);
    std::vector<TRVTableCellData*> kept;
    for (TRVTableCellData* c : Parked) {
      if (known.count(c)) kept.push_back(c);
      else delete c;
    }
    Parked.swap(kept);
  }

  void Undo(TRVEditRVData& data) override {
    TRVTableItemInfo* table = tableAt(data, ItemNo);
    table->CloseEditor(true);
    if (table->PartiallySelected()) table->Deselect();
    auto inverse = std::make_unique<TRVUndoTableGrid>();
    inverse->Kind = rvrkModifyItem;
    inverse->ItemNo = inverse->LastItemNo = ItemNo;
    inverse->ChangesSize = inverse->ChangesWidth = true;
    std::vector<TRVTableCellData*> contentCells;
    for (const auto& c : Contents) contentCells.push_back(c.first);
    // The content of cells out of the grid now is not kept: it comes back
    // with them.
    std::unordered_set<const TRVTableCellData*> now;
    for (int r = 0; r < table->RowCount(); ++r)
      for (TRVTableCellData* c : table->Rows.GetItem(r)->Cells())
        if (c) now.insert(c);
    std::vector<TRVTableCellData*> nowContent;
    for (TRVTableCellData* c : contentCells)
      if (now.count(c)) nowContent.push_back(c);
    inverse->Capture(*table, nowContent);
    std::unordered_set<const TRVTableCellData*> old;
    for (const Geom& g : Cells) old.insert(g.cell);
    std::unordered_set<const TRVTableCellData*> parked(Parked.begin(), Parked.end());
    for (const Geom& g : Cells)
      if (!now.count(g.cell) && !parked.count(g.cell)) throw ERichTextError("Undo error");
    for (const TRVTableCellData* c : now)
      if (!old.count(c)) {
        auto* leaving = const_cast<TRVTableCellData*>(c);
        leaving->List = nullptr;
        inverse->Parked.push_back(leaving);
      }
    Parked.clear();
    table->Rows.SetShape(Rows, VAligns);
    for (const Geom& g : Cells) {
      g.cell->SpannedRows = g.rowSpan;
      g.cell->SpannedColumns = g.colSpan;
      g.cell->BestWidth = g.bestWidth;
      g.cell->BestHeight = g.bestHeight;
    }
    for (const auto& [cell, bytes] : Contents)
      if (old.count(cell)) setCellContent(*cell, bytes);
    if (table->ChosenRow >= table->RowCount() || table->ChosenCol >= table->ColCount() ||
        (table->ChosenRow >= 0 && table->ChosenCol >= 0 && !table->GetCell(table->ChosenRow, table->ChosenCol)))
      table->UnchooseCell();
    table->ClearFocus();
    table->Changed();
    table->ReuseCellLayout = true;
    if (TRVUndoList* l = data.GetActiveUndoList()) l->AddRecord(std::move(inverse));
  }
};

TRVEditRVData* TRVTableItemInfo::BeginTableChange(const std::vector<std::pair<int, int>>& contentCells) {
  // The edited cell's items and typing history go back before the change.
  CloseEditor(true);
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
    r->Capture(*this, cells);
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
    PendingGridRecord->DropStrangers();
    PendingGridRecord = nullptr;
  }
  Rows.Parking = nullptr;
  Rows.ContentChanging = nullptr;
  // Cells whose width stays keep their layout; those whose content
  // changed were marked for a new one.
  Changed();
  ReuseCellLayout = true;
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
  CloseEditor(true);
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  const int itemNo = e ? e->GetItemNo(this) : -1;
  if (itemNo >= 0) {
    // Undone or redone, the record goes into the list that is being filled.
    if (e->UndoDest == 0 && e->UndoList->GroupDepth == 0) e->BeginUndoGroup(rvukModifyItem);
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
