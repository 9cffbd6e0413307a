#pragma once
// Runs commands that open dialogs and looks at each dialog's access keys
// while it is open (common/AccessKeys.h), and at those of the dialogs its
// buttons open, then closes them unchanged.

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QList>
#include <QPushButton>
#include <QStringList>

#include <functional>

#include "common/AccessKeys.h"
#include "forms/ModalAnswer.h"

namespace tavolin::test {

namespace detail {

// Looks at an open dialog, then at the dialogs of its own buttons that open
// one ("..."), down to a few levels; the desktop's choosers (files, colours,
// fonts) are not ours and are only closed.
inline void lookAtDialog(QDialog* d, const QString& what, QStringList& clashes, QStringList* opened, int depth) {
  const bool ours = !qobject_cast<QFileDialog*>(d) && !qobject_cast<QColorDialog*>(d) &&
                    !qobject_cast<QFontDialog*>(d);
  if (ours) {
    if (opened) *opened << what;
    for (const QString& c : AccessKeyClashes(d)) clashes << what + ": " + c;
    if (depth < 3)
      for (QPushButton* b : d->findChildren<QPushButton*>()) {
        if (!b->text().endsWith("...") || !b->isVisibleTo(d) || !b->isEnabled()) continue;
        const QString inner = what + " > " + b->text();
        answerNextDialog<QDialog>(
            [&clashes, opened, inner, depth](QDialog* sub) {
              lookAtDialog(sub, inner, clashes, opened, depth + 1);
            },
            20);
        b->click();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      }
  }
  d->reject();
}

}  // namespace detail

// For each command: before() sets the scene, the command runs, and the
// dialog it opens (if any) is looked at and rejected, after the dialogs its
// own "..." buttons open. opened receives what opened one. Returns the
// clashes, each named by its command.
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
        [&clashes, opened, what](QDialog* d) { detail::lookAtDialog(d, what, clashes, opened, 0); }, 20);
    a->trigger();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return clashes;
}

}  // namespace tavolin::test
