#pragma once
// Runs commands that open dialogs and looks at each dialog's access keys
// while it is open (common/AccessKeys.h), then closes it unchanged.

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <functional>

#include "common/AccessKeys.h"
#include "forms/ModalAnswer.h"

namespace tavolin::test {

// For each command: before() sets the scene, the command runs, and the
// dialog it opens (if any) is looked at and rejected. opened receives the
// commands that opened one. Returns the clashes, each named by its command.
inline QStringList DialogAccessKeyClashes(const QList<QAction*>& commands, const std::function<void()>& before,
                                          QStringList* opened, const QString& label = QString()) {
  QStringList clashes;
  for (QAction* a : commands) {
    if (before) before();
    a->setEnabled(true);
    const QString what = (label.isEmpty() ? QString() : label + " ") + a->text();
    // A command that opens no dialog leaves the answer unused; it gives up
    // before the next command runs.
    answerNextDialog<QDialog>(
        [&clashes, opened, what](QDialog* d) {
          if (opened) *opened << what;
          for (const QString& c : AccessKeyClashes(d)) clashes << what + ": " + c;
          d->reject();
        },
        20);
    a->trigger();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return clashes;
}

}  // namespace tavolin::test
