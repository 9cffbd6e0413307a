#include "model/cwUndoRedo.h"

namespace tavolin {

// ---- WUndoRedoList ----------------------------------------------------------

WUndoRedoList::~WUndoRedoList() {
  while (!items_.empty()) items_.pop_back();
}

void WUndoRedoList::Clear() {
  while (!items_.empty()) items_.pop_back();
  position_ = -1;
  savedMark_ = LostMark;
  htmlPublishedMark_ = LostMark;
  filesPublishedMark_ = LostMark;
}

bool WUndoRedoList::CanUndo() const { return position_ >= 0 && !items_.empty(); }

bool WUndoRedoList::CanRedo() const {
  return !items_.empty() && position_ >= -1 && position_ < Count() - 1;
}

WUndoRedoItem* WUndoRedoList::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void WUndoRedoList::setFlags(WUndoRedoItem* item) const {
  item->AtHtmlPublished = position_ == htmlPublishedMark_;
  item->AtFilesPublished = position_ == filesPublishedMark_;
}

void WUndoRedoList::Undo(TXMLWebPage* page) {
  if (!CanUndo() || position_ >= Count()) return;
  WUndoRedoItem* item = items_[static_cast<size_t>(position_)].get();
  --position_;
  setFlags(item);
  item->Undo(page);
}

void WUndoRedoList::Redo(TXMLWebPage* page) {
  if (!CanRedo()) return;
  ++position_;
  WUndoRedoItem* item = items_[static_cast<size_t>(position_)].get();
  setFlags(item);
  item->Redo(page);
}

void WUndoRedoList::Add(WUndoRedoItem* item) { Add(std::unique_ptr<WUndoRedoItem>(item)); }

void WUndoRedoList::Add(std::unique_ptr<WUndoRedoItem> item) {
  if (!item) return;
  // Drop the undone tail, newest first.
  while (Count() - 1 > position_) items_.pop_back();
  items_.push_back(std::move(item));
  position_ = Count() - 1;
  // A mark at or after the new index recorded a state that is now cut off.
  for (int* mark : {&savedMark_, &htmlPublishedMark_, &filesPublishedMark_})
    if (*mark >= position_) *mark = LostMark;
}

}  // namespace tavolin
