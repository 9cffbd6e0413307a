#pragma once
// What the table benchmarks share: the median of timed runs and the
// document as RVF for the checks between them.

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "richtext/document/CRVFData.h"

namespace tavolin::bench {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The document as RVF.
inline QByteArray Saved(TCustomRVData& doc) {
  QByteArray out;
  doc.SaveRVF(out);
  return out;
}

// The checks between the timed steps save the whole table: a large table
// would start each step with colder caches than a small one, and the ratio
// would weigh the caches instead of the work. Every step of both sizes
// starts after the same walk over memory larger than the caches it evicts.
inline void EvictCaches() {
  static std::vector<char> junk(size_t(32) << 20);
  for (size_t i = 0; i < junk.size(); i += 64) ++junk[i];
  benchmark::DoNotOptimize(junk.data());
}

}  // namespace tavolin::bench
