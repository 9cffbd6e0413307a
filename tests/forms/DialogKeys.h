#pragma once
// Runs commands that open dialogs and looks at each dialog's access keys
// while it is open (common/AccessKeys.h), and at those of the dialogs its
// buttons open (push buttons named "...", and tool buttons that only act
// when pressed), then closes them unchanged.

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QList>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "common/AccessKeys.h"
#include "forms/ModalAnswer.h"

namespace tavolin::test {

namespace detail {

// Whether pressing the button may open a dialog worth a look: a push
// button whose text ends in "...", or a tool button that is no switch and
// has no menu of its own (its menu's items are looked at with the dialog).
inline bool mayOpenDialog(const QAbstractButton* b, const QDialog* d) {
  if (!b->isVisibleTo(d) || !b->isEnabled()) return false;
  if (qobject_cast<const QPushButton*>(b)) return b->text().endsWith("...");
  const auto* tool = qobject_cast<const QToolButton*>(b);
  return tool && !tool->isCheckable() && !tool->menu() && !tool->defaultAction();
}

// Answers the first modal dialog other than `parent` that opens while
// `*live` holds. A button that opens nothing leaves `parent` the modal one:
// it is not taken for the button's dialog, and the answer ends with the
// look at the button, never reaching a dialog opened later.
inline void answerInnerDialog(const QDialog* parent, std::shared_ptr<bool> live, std::function<void(QDialog*)> answer) {
  QTimer::singleShot(10, TestTimerContext(), [parent, live, answer = std::move(answer)]() mutable {
    if (!*live) return;
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog != parent) {
      *live = false;
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();  // never left open
      return;
    }
    answerInnerDialog(parent, live, std::move(answer));
  });
}

// Closes any pop-up menu a pressed button opened, for a while.
inline void closePopups(int triesLeft = 30) {
  QTimer::singleShot(10, TestTimerContext(), [triesLeft] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (triesLeft > 0) closePopups(triesLeft - 1);
  });
}

// Looks at an open dialog, then at the dialogs its own buttons open, down
// to a few levels; the desktop's choosers (files, colours, fonts) are not
// ours and are only closed.
inline void lookAtDialog(QDialog* d, const QString& what, QStringList& clashes, QStringList* opened, int depth) {
  const bool ours = !qobject_cast<QFileDialog*>(d) && !qobject_cast<QColorDialog*>(d) &&
                    !qobject_cast<QFontDialog*>(d);
  if (ours) {
    if (opened) *opened << what;
    for (const QString& c : AccessKeyClashes(d)) clashes << what + ": " + c;
    if (depth < 3)
      for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
        if (!mayOpenDialog(b, d)) continue;
        const QString inner = what + " > " + (b->text().isEmpty() ? b->toolTip() : b->text());
        auto live = std::make_shared<bool>(true);
        answerInnerDialog(d, live, [&clashes, opened, inner, depth](QDialog* sub) {
          lookAtDialog(sub, inner, clashes, opened, depth + 1);
        });
        closePopups();
        b->click();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        *live = false;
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
    // An answer still polling when this command's wait is over must not
    // look at the next command's dialog, nor outlive `clashes`.
    TestTimerScope answers;
    if (before) before();
    a->setEnabled(true);
    const QString what = (label.isEmpty() ? QString() : label + " ") + a->text();
    // A command that opens no dialog leaves the answer unused; the scope
    // drops it before the next command runs, however slowly a dialog opens.
    answerNextDialog<QDialog>(
        [&clashes, opened, what](QDialog* d) { detail::lookAtDialog(d, what, clashes, opened, 0); });
    a->trigger();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return clashes;
}

}  // namespace tavolin::test
