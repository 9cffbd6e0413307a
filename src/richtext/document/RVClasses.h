#pragma once
// The engine's basic containers: an owning list of objects and a list of
// signed 32-bit integers (style mappings, colour tables, marker counters).

#include "platform/PlatformColors.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tavolin {

// A list that owns the objects it holds: Clear and Delete free them,
// DeleteWithoutFree hands an object back to the caller.
template <class T>
class TRVList {
 public:
  TRVList() = default;
  TRVList(const TRVList&) = delete;
  TRVList& operator=(const TRVList&) = delete;
  TRVList(TRVList&&) noexcept = default;
  TRVList& operator=(TRVList&&) noexcept = default;
  virtual ~TRVList() { Clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }
  T* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  T* operator[](int index) const { return Items(index); }
  T* First() const { return items_.empty() ? nullptr : items_.front(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back(); }

  // Takes ownership; returns the index.
  int Add(T* item) {
    items_.push_back(item);
    return Count() - 1;
  }
  void Insert(int index, T* item) { items_.insert(items_.begin() + index, item); }
  int IndexOf(const T* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == item) return static_cast<int>(i);
    return -1;
  }
  // Frees every object in index order, then empties the list.
  void Clear() {
    std::vector<T*> old;
    old.swap(items_);
    for (T* p : old) delete p;
  }
  void Delete(int index) {
    T* p = items_.at(static_cast<size_t>(index));
    items_.erase(items_.begin() + index);
    delete p;
  }
  // Removes the entry; the caller owns the object from now on.
  T* DeleteWithoutFree(int index) {
    T* p = items_.at(static_cast<size_t>(index));
    items_.erase(items_.begin() + index);
    return p;
  }
  void Exchange(int a, int b) { std::swap(items_.at(size_t(a)), items_.at(size_t(b))); }
  void Move(int from, int to) {
    T* p = DeleteWithoutFree(from);
    Insert(to, p);
  }
  // Stable: equal elements keep their order.
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(), less);
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};

class TRVIntegerList {
 public:
  TRVIntegerList() = default;
  static TRVIntegerList CreateFilled(int count, std::int32_t value) {
    TRVIntegerList l;
    l.items_.fill(value, count);
    return l;
  }
  static TRVIntegerList CreateCopy(const TRVIntegerList& source) { return source; }

  int Count() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.isEmpty(); }
  std::int32_t Items(int index) const { return items_.at(index); }
  std::int32_t operator[](int index) const { return items_.at(index); }
  std::int32_t& operator[](int index) { return items_[index]; }
  void SetItem(int index, std::int32_t value) { items_[index] = value; }

  int Add(std::int32_t value) {
    items_.append(value);
    return Count() - 1;
  }
  void Insert(int index, std::int32_t value) { items_.insert(index, value); }
  void Delete(int index) { items_.removeAt(index); }
  void Clear() { items_.clear(); }
  void Assign(const TRVIntegerList& source) { items_ = source.items_; }
  void SetCapacity(int capacity) { items_.reserve(capacity); }
  int IndexOf(std::int32_t value) const { return static_cast<int>(items_.indexOf(value)); }
  // The index of Value when present, else Value appended and its new index.
  int AddUnique(std::int32_t value) {
    const int i = IndexOf(value);
    return i >= 0 ? i : Add(value);
  }
  // AddUnique for colours other than clNone.
  void AddColorOnce(TColor value) {
    if (value != clNone) AddUnique(value);
  }

  const QList<std::int32_t>& values() const { return items_; }
  bool operator==(const TRVIntegerList& o) const { return items_ == o.items_; }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  QList<std::int32_t> items_;
};

}  // namespace tavolin
