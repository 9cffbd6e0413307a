#pragma once
// What the table benchmarks share: the median of timed runs, the
// document as RVF for the checks between them, and a key pressed until the
// view painted.

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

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

// Notes the paint events of a widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// 'a' (add) or Backspace into the focused widget, the event loop run until
// the watched widget painted; false when it did not.
inline bool PressKeyUntilPainted(bool add, PaintWatch& watch) {
  QKeyEvent press(QEvent::KeyPress, add ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                  add ? QStringLiteral("a") : QString());
  QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, press.text());
  watch.painted = false;
  QApplication::sendEvent(QApplication::focusWidget(), &press);
  QApplication::sendEvent(QApplication::focusWidget(), &release);
  for (int i = 0; i < 100 && !watch.painted; ++i) QCoreApplication::processEvents();
  return watch.painted;
}

}  // namespace tavolin::bench
