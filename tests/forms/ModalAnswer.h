#pragma once
// Answers the next modal dialog of a type from inside its own event loop, so
// that a test can drive a command that runs a real dialog with exec().

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

#include "common/TestTimers.h"

namespace tavolin::test {

// Polls until a modal dialog of type T is active, then hands it to answer,
// which must close it (accept or reject). Gives up after about ten seconds,
// or when the test or the innermost TestTimerScope ends.
template <class T>
void answerNextDialog(std::function<void(T*)> answer, int triesLeft = 1000) {
  QTimer::singleShot(10, TestTimerContext(), [answer = std::move(answer), triesLeft]() mutable {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();  // never left open
      return;
    }
    if (triesLeft > 0) answerNextDialog<T>(std::move(answer), triesLeft - 1);
  });
}

}  // namespace tavolin::test
