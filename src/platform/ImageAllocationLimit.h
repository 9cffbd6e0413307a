#pragma once
// Qt keeps one limit on what any image reader of the program may allocate.
// A reader that needs another limit sets it for its read only, through this
// guard: the limit is back to what it was once no read needs it, so no later
// reader inherits a limit meant for another. While reads of several threads
// overlap, the largest limit any of them asked for holds; each reader checks
// its own sizes before it reads.

namespace tavolin {

class ScopedImageAllocationLimit {
public:
  explicit ScopedImageAllocationLimit(int megabytes);
  ~ScopedImageAllocationLimit();
  ScopedImageAllocationLimit(const ScopedImageAllocationLimit&) = delete;
  ScopedImageAllocationLimit& operator=(const ScopedImageAllocationLimit&) = delete;

private:
  int megabytes_;
};

}  // namespace tavolin
