// Undo of table changes: every grid or property change of a table in an
// editable document records the table's body as it was; undoing puts that
// body back and records the body it replaces, so Redo goes the same way.

#include "richtext/RVERVData.h"
#include "richtext/RVTable.h"
#include "richtext/RVUndo.h"

namespace tavolin {

namespace {

class TRVUndoTableBody : public TRVUndoItemNoInfo {
 public:
  QByteArray Body;
  void Undo(TRVEditRVData& data) override {
    if (ItemNo < 0 || ItemNo >= data.ItemCount()) throw ERichTextError("Undo error");
    auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(ItemNo));
    if (!table) throw ERichTextError("Undo error");
    if (TRVUndoList* l = data.GetActiveUndoList()) addBody(*l, ItemNo, table->SaveBody());
    if (!table->LoadBody(Body, &data)) throw ERichTextError("Undo error");
  }
  static void addBody(TRVUndoList& list, int itemNo, QByteArray body) {
    auto r = std::make_unique<TRVUndoTableBody>();
    r->Kind = rvrkModifyItem;
    r->ItemNo = r->LastItemNo = itemNo;
    r->Body = std::move(body);
    list.AddRecord(std::move(r));
  }
};

TRVTableItemInfo* tableAt(TRVEditRVData& data, int itemNo) {
  if (itemNo < 0 || itemNo >= data.ItemCount()) throw ERichTextError("Undo error");
  auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(itemNo));
  if (!table) throw ERichTextError("Undo error");
  return table;
}

// Rows or columns inserted: undoing removes them, and its inverse inserts
// them again as new cells copied from the same row or column.
class TRVUndoTableInsert : public TRVUndoItemNoInfo {
 public:
  bool Cols = false, Reverse = false;
  int Index = 0, Count = 0, CopyIndex = -1;
  void Undo(TRVEditRVData& data) override {
    TRVTableItemInfo* table = tableAt(data, ItemNo);
    if (TRVUndoList* l = data.GetActiveUndoList()) {
      auto r = std::make_unique<TRVUndoTableInsert>(*this);
      r->Owner = nullptr;
      r->Reverse = !Reverse;
      l->AddRecord(std::move(r));
    }
    // Selected cells may not survive the change of the grid.
    if (table->PartiallySelected()) table->Deselect();
    TRVTableRows& rows = table->Rows;
    const int limit = Cols ? rows.ColCount() : rows.Count();
    if (Index < 0 || Count < 1 || (!Reverse && Index + Count > limit) || (Reverse && Index > limit))
      throw ERichTextError("Undo error");
    if (!Reverse) {
      if (Cols) rows.DeleteCols(Index, Count, false);
      else rows.DeleteRows(Index, Count, false);
    } else {
      if (Cols) rows.InsertCols(Index, Count, CopyIndex, false);
      else rows.InsertRows(Index, Count, CopyIndex, false);
    }
    table->Changed();
    table->ReuseCellLayout = true;
  }
};

}  // namespace

TRVEditRVData* TRVTableItemInfo::BeginGridInsert(bool cols, int index, int count, int copyIndex) {
  // The edited cell may move: its items and typing history go back first.
  CloseEditor(true);
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  if (!e) return nullptr;
  const int itemNo = e->GetItemNo(this);
  if (itemNo < 0) return nullptr;
  if (e->UndoDest != 2 && e->UndoList->GroupDepth == 0) e->BeginUndoGroup(rvukModifyItem);
  if (TRVUndoList* l = e->GetActiveUndoList()) {
    auto r = std::make_unique<TRVUndoTableInsert>();
    r->Kind = rvrkModifyItem;
    r->ItemNo = r->LastItemNo = itemNo;
    r->Cols = cols;
    r->Index = index;
    r->Count = count;
    r->CopyIndex = copyIndex;
    l->AddRecord(std::move(r));
  }
  return e;
}

TRVEditRVData* TRVTableItemInfo::BeginTableChange() {
  // The edited cell's items and typing history go back before the change.
  CloseEditor(true);
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  if (!e) return nullptr;
  const int itemNo = e->GetItemNo(this);
  if (itemNo < 0) return nullptr;
  // A change made while an undo or redo runs lands in the list it fills.
  if (e->UndoDest != 2 && e->UndoList->GroupDepth == 0) e->BeginUndoGroup(rvukModifyItem);
  if (TRVUndoList* l = e->GetActiveUndoList()) TRVUndoTableBody::addBody(*l, itemNo, SaveBody());
  return e;
}

void TRVTableItemInfo::EndTableChange(TRVEditRVData* e) {
  Changed();
  if (e) e->Change();
}

}  // namespace tavolin
