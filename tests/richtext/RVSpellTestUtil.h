#pragma once
// Live spelling answers from its own thread: a test waits until every word
// taken was answered and its marks set.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "richtext/controls/RichText.h"

namespace tavolin::test {

// Only a fault runs into the time-out; a busy machine answers late.
inline bool WaitForSpelling(TCustomRichText& rt, int timeoutMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (!rt.LiveSpellingIdle() && t.elapsed() < timeoutMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  // Results posted just before the worker went idle.
  QApplication::processEvents();
  return rt.LiveSpellingIdle();
}

}  // namespace tavolin::test
