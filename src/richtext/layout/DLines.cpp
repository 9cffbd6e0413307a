/*
 * Keeps drawn pieces in drawing order and owns each of them, with one pending range of freed
 * slots. MarkForDelete frees a range, Insert refills its slots from the front, Delete adds the
 * slot just before it, and DeleteMarked erases whatever slots are left.
 */
#include "richtext/layout/DLines.h"

#include <typeinfo>

#include "richtext/document/RVUni.h"

namespace tavolin {

void TRVDrawLines::Clear() {
  for (TRVDrawLineInfo* p : items_) delete p;
  items_.clear();
  pendingStart_ = -1;
  pendingCount_ = 0;
}

bool TRVDrawLines::CopyPlainFrom(const TRVDrawLines& other) {
  Clear();
  // A list with a pending range holds null slots, so it is not copied.
  if (other.pendingCount_ > 0) return false;
  items_.reserve(other.items_.size());
  for (const TRVDrawLineInfo* p : other.items_) {
    // Only pieces of exactly TRVDrawLineInfo copy; a null slot or a subclass empties the list.
    if (!p || typeid(*p) != typeid(TRVDrawLineInfo)) {
      Clear();
      return false;
    }
    items_.push_back(new TRVDrawLineInfo(*p));
  }
  return true;
}

void TRVDrawLines::MarkForDelete(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, Count() - 1);
  // A range left empty after clamping only moves the pending start.
  if (last < first) {
    pendingStart_ = first;
    pendingCount_ = 0;
    return;
  }
  for (int i = first; i <= last; ++i) {
    delete items_[i];
    items_[i] = nullptr;
  }
  pendingStart_ = first;
  pendingCount_ = last - first + 1;
}

void TRVDrawLines::Insert(int index, TRVDrawLineInfo* piece) {
  if (pendingCount_ > 0 && index == pendingStart_) {
    items_[index] = piece;
    ++pendingStart_;
    --pendingCount_;
    return;
  }
  items_.insert(items_.begin() + index, piece);
  // An insertion before the range shifts the range one slot right.
  if (pendingCount_ > 0 && index < pendingStart_) ++pendingStart_;
}

void TRVDrawLines::Delete(int index) {
  delete items_[index];
  items_[index] = nullptr;
  // Only the slot just before the range joins it: range 5..7 plus slot 4 gives start 4 and count
  // 4.
  if (pendingCount_ > 0 && index == pendingStart_ - 1) {
    --pendingStart_;
    ++pendingCount_;
    return;
  }
  items_.erase(items_.begin() + index);
  if (pendingCount_ > 0 && index < pendingStart_) --pendingStart_;
}

void TRVDrawLines::DeleteMarked() {
  if (pendingCount_ > 0) {
    items_.erase(items_.begin() + pendingStart_, items_.begin() + pendingStart_ + pendingCount_);
    pendingCount_ = 0;
  }
  pendingStart_ = -1;
}

QByteArray TRVDrawLines::GetString(int drawItemNo, const QByteArray& itemText,
                                   int itemOptions) const {
  const TRVDrawLineInfo* d = items_[drawItemNo];
  return CopyCharacters(itemText, d->Offs, d->Length, itemOptions);
}

QByteArray TRVDrawLines::GetSubString(int drawItemNo, const QByteArray& itemText, int itemOptions,
                                      int start, int count) const {
  const TRVDrawLineInfo* d = items_[drawItemNo];
  // The take is cut at the piece's end: Length 5, start 3, count 10 takes 3 characters, beginning
  // at Offs + 2.
  const int take = (d->Length + 1 < count + start) ? d->Length - start + 1 : count;
  return CopyCharacters(itemText, d->Offs + start - 1, take, itemOptions);
}

}  // namespace tavolin
