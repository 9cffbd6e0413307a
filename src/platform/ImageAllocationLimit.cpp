#include "platform/ImageAllocationLimit.h"

#include <QImageReader>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tavolin {

namespace {

std::mutex& limitMutex() {
  static std::mutex m;
  return m;
}
// The limits of the reads under way, and the limit from before the first.
std::vector<int>& activeLimits() {
  static std::vector<int> limits;
  return limits;
}
int savedLimit = 0;

// 0 is Qt's "no limit": the largest of all.
bool lessLimit(int a, int b) { return a != 0 && (b == 0 || a < b); }

void applyLargest() {
  const std::vector<int>& limits = activeLimits();
  QImageReader::setAllocationLimit(limits.empty() ? savedLimit
                                                  : *std::max_element(limits.begin(), limits.end(), lessLimit));
}

}  // namespace

ScopedImageAllocationLimit::ScopedImageAllocationLimit(int megabytes) : megabytes_(std::max(0, megabytes)) {
  std::lock_guard<std::mutex> lock(limitMutex());
  if (activeLimits().empty()) savedLimit = QImageReader::allocationLimit();
  activeLimits().push_back(megabytes_);
  applyLargest();
}

ScopedImageAllocationLimit::~ScopedImageAllocationLimit() {
  std::lock_guard<std::mutex> lock(limitMutex());
  std::vector<int>& limits = activeLimits();
  limits.erase(std::find(limits.begin(), limits.end(), megabytes_));
  applyLargest();
}

}  // namespace tavolin
