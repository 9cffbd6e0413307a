#pragma once
// What the table benchmarks share: the median of timed runs and the
// document as RVF for the checks between them.

#include <QByteArray>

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

}  // namespace tavolin::bench
