// Embedded controls inside table cells: the cells' controls follow the
// table's place in the view (layout, scrolling, the cell editor opening and
// closing), and keyboard focus that goes into one of them is recorded as the
// table's focused cell and item, so that Tab goes on from there.

#include <QWidget>

#include <algorithm>

#include "richtext/document/RVItem.h"
#include "richtext/document/RichTextData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

bool TRVTableCellData::PrepareCoordinates() {
  TRVTableItemInfo* t = GetTable();
  TCustomRVFormattedData* parent = ParentFormatted();
  if (!t || !parent || !parent->PrepareCoordinates()) return false;
  return t->UpdateAbsoluteCoords();
}

namespace {

// The widgets of a document's controls leave the view, those of the tables
// nested in it too (an open cell editor's document holds its cell's items).
void detachWidgets(const TCustomRVData& d, int depth) {
  if (depth > 64) return;
  for (int i = 0; i < d.ItemCount(); ++i) {
    TCustomRVItemInfo* item = d.GetItem(i);
    if (auto* control = dynamic_cast<TRVControlItemInfo*>(item)) {
      if (QWidget* c = control->Control()) c->setParent(nullptr);
    } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
      TRVTableInplaceEdit* ed = table->CellEditor();
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (const TRVTableCellData* cell = table->GetCell(r, c)) {
            const bool edited = ed && ed->Row() == r && ed->Col() == c;
            detachWidgets(edited ? static_cast<const TCustomRVData&>(*ed->RVData()) : *cell, depth + 1);
          }
    }
  }
}

}  // namespace

void TRVTableItemInfo::AdoptCellControls(QWidget* parent) {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c) {
      TRVTableCellData* cell = GetCell(r, c);
      if (!cell || (editor_ && editor_->Row() == r && editor_->Col() == c)) continue;
      for (int i = 0; i < cell->ItemCount(); ++i) {
        TCustomRVItemInfo* item = cell->GetItem(i);
        if (auto* control = dynamic_cast<TRVControlItemInfo*>(item)) {
          if (QWidget* w = control->Control(); w && w->parentWidget() != parent) w->setParent(parent);
        } else if (auto* nested = dynamic_cast<TRVTableItemInfo*>(item)) {
          nested->AdoptCellControls(parent);
        }
      }
    }
}

void TRVTableCellData::DetachControls(const TRVTableCellData* leaving) {
  if (leaving) {
    parkedRoot_ = leaving->parkedRoot_;
    parkedControl_ = leaving->parkedControl_;
  } else {
    Park();
  }
  // Taken in again by the view when the cell is laid out in a grid again.
  // Controls and nested tables are counted as items come and go: a cell
  // of text has no widgets to look for.
  if (holdsWidgets_) detachWidgets(*this, 0);
}

void TRVTableCellData::Park() {
  Unpark();
  // The undo history of every document in the tree belongs to the
  // outermost one (a cell editor's goes there when it closes), which lives
  // as long as its control.
  auto* root = dynamic_cast<TRichTextRVData*>(GetAbsoluteRootData());
  if (!root || !root->RichText()) return;
  parkedRoot_ = root;
  parkedControl_ = root->RichText();
}

TCustomRVData* TRVTableCellData::ParkedData() const {
  if (!parkedRoot_ || !parkedControl_ || parkedRoot_->IsDestroying()) return nullptr;
  return parkedRoot_;
}

void TRVTableCellData::DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                                    TCustomRVData* rvData) {
  if (!parkedRoot_) return TRVItemFormattedData::DoItemAction(action, item, text, rvData);
  if (TCustomRVData* d = ParkedData()) d->DoItemAction(action, item, text, rvData);
}

void TRVTableCellData::DoControlAction(TRVControlAction action, int /*itemNo*/, TCustomRVItemInfo* item) {
  if (parkedRoot_) {
    // A control that goes with a parked cell goes from the undo history.
    if (TCustomRVData* d = ParkedData()) d->DoControlAction(action == rvcaDestroy ? rvcaDestroyInUndoList : action, -1, item);
    return;
  }
  TRVTableItemInfo* t = GetTable();
  if (TCustomRVData* host = GetParentData(); t && host) host->DoControlAction(action, host->GetItemNo(t), item);
}

void TRVTableItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData) {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (TRVTableCellData* cell = GetCell(r, c))
        for (int i = 0; i < cell->ItemCount(); ++i) cell->GetItem(i)->MovingToUndoList(i, cell);
  TRVFullLineItemInfo::MovingToUndoList(itemNo, rvData);
  // From here the cells' items speak to the undo history.
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) cell->Park();
  // The table is out of its document, which may go before the history does
  // (a cell editor's); putting it back in tells it its document again.
  State &= ~(rvtsInserted | rvtsEditMode);
}

void TRVTableItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData) {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) cell->Unpark();
  TRVFullLineItemInfo::MovingFromUndoList(itemNo, rvData);
  // A table nested in a cell is told its document here: only the outermost
  // one is inserted again by its document.
  if (rvData) {
    Rows.HostRVData = rvData;
    State |= rvtsInserted;
  }
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (TRVTableCellData* cell = GetCell(r, c))
        for (int i = 0; i < cell->ItemCount(); ++i) cell->GetItem(i)->MovingFromUndoList(i, cell);
}

bool TRVTableItemInfo::UpdateAbsoluteCoords() const {
  const TCustomRVFormattedData* host = HostFormatted();
  int itemNo, left, top;
  if (!host || !host->GetItemPlace(this, itemNo, left, top)) return false;
  SetPaintedPosition(left - host->GetHOffs(), top - host->GetVOffs());
  return true;
}

void TRVTableItemInfo::MoveControlTo(int x, int y, bool /*adjustY*/) {
  SetPaintedPosition(x, y);
  placeEditor();
  // A cell works out its place in the view through every document above it:
  // only cells with something to move ask.
  for (TRVTableCellData* cell : WidgetCells()) cell->RepositionControls();
}

void TRVTableCellData::WidgetHoldersChanged() {
  // A cell never shows another document's items: the count is its own.
  holdsWidgets_ = HoldsWidgets();
  if (TRVTableItemInfo* t = GetTable()) t->NoteWidgetCell(*this);
}

void TRVTableItemInfo::NoteWidgetCell(TRVTableCellData& cell) {
  if (!widgetCellsKnown_ || !cell.HoldsWidgetItems()) return;
  if (cell.widgetTable_ && cell.widgetTable_ != this) cell.widgetTable_->widgetCells_.erase(&cell);
  cell.widgetTable_ = this;
  widgetCells_.insert(&cell);
}

void TRVTableItemInfo::ForgetWidgetCells() {
  for (TRVTableCellData* cell : widgetCells_) cell->widgetTable_ = nullptr;
  widgetCells_.clear();
  widgetCellsKnown_ = false;
}

bool TRVTableItemInfo::inGrid(const TRVTableCellData& cell) const {
  int row, col;
  return GetCellPosition(cell, row, col);
}

std::vector<TRVTableCellData*> TRVTableItemInfo::WidgetCells() {
  if (!widgetCellsKnown_) {
    widgetCellsKnown_ = true;
    for (int r = 0; r < RowCount(); ++r)
      for (int c = 0; c < ColCount(); ++c)
        if (TRVTableCellData* cell = GetCell(r, c)) NoteWidgetCell(*cell);
  }
  std::vector<TRVTableCellData*> cells;
  cells.reserve(widgetCells_.size());
  for (auto it = widgetCells_.begin(); it != widgetCells_.end();) {
    TRVTableCellData* cell = *it;
    if (cell->HoldsWidgetItems() && inGrid(*cell)) {
      cells.push_back(cell);
      ++it;
    } else {
      cell->widgetTable_ = nullptr;
      it = widgetCells_.erase(it);
    }
  }
  return cells;
}

bool TRVTableItemInfo::AdjustFocus(const QWidget* control, TCustomRVFormattedData*& topData, int& topItemNo) {
  if (!control) return false;
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c) {
      TRVTableCellData* cell = GetCell(r, c);
      if (!cell) continue;
      // An edited cell's items live in its editor's document.
      auto& data = const_cast<TCustomRVFormattedData&>(LayoutData(*cell));
      int itemNo = data.FindControlItemNo(control);
      TCustomRVItemInfo* nested = nullptr;
      if (itemNo < 0)
        for (int i = 0; i < data.ItemCount() && itemNo < 0; ++i) {
          TCustomRVItemInfo* item = data.GetItem(i);
          TCustomRVFormattedData* d = nullptr;
          int n = -1;
          if (item->HasSubDocuments() && item->AdjustFocus(control, d, n)) {
            itemNo = i;
            nested = item;
            topData = d;
            topItemNo = n;
          }
        }
      if (itemNo < 0) continue;
      if (FocusedRow >= 0 && FocusedCol >= 0 && (FocusedRow != r || FocusedCol != c)) ClearFocus();
      FocusedRow = r;
      FocusedCol = c;
      data.FocusedItemNo = itemNo;
      if (&data != cell) cell->FocusedItemNo = -1;
      if (!nested && data.IsItemFocusable(itemNo)) {
        topData = &data;
        topItemNo = itemNo;
      }
      return true;
    }
  return false;
}

}  // namespace tavolin
