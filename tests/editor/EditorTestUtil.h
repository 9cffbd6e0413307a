#pragma once
// Waiting helpers for editor tests: pump events until a condition holds;
// the dialog table kept for one test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QVariant>

#include <functional>

#include "common/TestWaits.h"
#include "editor/design/DesignView.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "editor/window/EditorDialogs.h"

namespace tavolin::test {

// The browser's own sandbox cannot run as root in CI containers; the editor
// tests need it off whichever way they are started.
inline const bool kWebEngineSandboxOff = [] {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  return true;
}();

// The page's objects of one kind, in stacking order.
inline QList<TXMLWebComponent*> componentsOfKind(TXMLWebPage* page, int kind) {
  QList<TXMLWebComponent*> list;
  for (int i = 0; i < page->GetComponentCount(); ++i)
    if (page->GetComponent(i)->GetType() == kind) list << page->GetComponent(i);
  return list;
}

// How long a test waits for something the program is to do (a window shown,
// an answer from the browser, a helper program's file): see TestWaits.h.
constexpr int kEventWaitMs = kReadyWaitMs;

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = kEventWaitMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Every queued operation has run in the page.
inline bool waitForView(DesignView* view, int timeoutMs = kEventWaitMs) {
  return waitFor([view] { return !view->hasPendingWork(); }, timeoutMs);
}

// Runs a script in the program's world and waits for its result.
inline QVariant evalInView(DesignView* view, const QString& script, int timeoutMs = kEventWaitMs) {
  QVariant result;
  bool done = false;
  view->runInProgramWorld(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  waitFor([&] { return done; }, timeoutMs);
  return result;
}

// Keeps the editor's dialog table as it was and puts it back at the end, so
// that the answers a test fills in go with it; fill, if given, fills
// entries at once.
class ScopedEditorDialogs {
 public:
  explicit ScopedEditorDialogs(const std::function<void(TEditorDialogs&)>& fill = {})
      : saved_(EditorDialogs()) {
    if (fill) fill(EditorDialogs());
  }
  ~ScopedEditorDialogs() { EditorDialogs() = saved_; }
  ScopedEditorDialogs(const ScopedEditorDialogs&) = delete;
  ScopedEditorDialogs& operator=(const ScopedEditorDialogs&) = delete;

 private:
  TEditorDialogs saved_;
};

}  // namespace tavolin::test
