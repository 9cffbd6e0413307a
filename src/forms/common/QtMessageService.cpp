/*
 * Maps the shared message flags and ID* answers onto a QMessageBox. createBox() builds the box
 * with the buttons from MessageButtons(), an icon from the flags' icon bits and the default
 * answer. show() runs the box modally and maps the clicked button back to an ID* answer. If the
 * box closes without a mapped button, the answer is Cancel when the box offers one, and the
 * default answer otherwise.
 */
#include "forms/common/QtMessageService.h"

#include <QMessageBox>
#include <QWidget>

namespace tavolin {

namespace {

QMessageBox::StandardButton buttonFor(int answer) {
  switch (answer) {
    case IDOK:
      return QMessageBox::Ok;
    case IDCANCEL:
      return QMessageBox::Cancel;
    case IDABORT:
      return QMessageBox::Abort;
    case IDRETRY:
      return QMessageBox::Retry;
    case IDIGNORE:
      return QMessageBox::Ignore;
    case IDYES:
      return QMessageBox::Yes;
    case IDNO:
      return QMessageBox::No;
    default:
      return QMessageBox::NoButton;
  }
}

QMessageBox::Icon iconFor(unsigned flags) {
  // Only the icon bits (0xF0) of the flags pick the icon; a value matching none of the four cases
  // shows no icon.
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int QtMessageService::answerFor(int standardButton) {
  // Searches the ids from IDOK to IDNO for the one that buttonFor() maps to this button, and gives
  // 0 when none matches.
  for (int id = IDOK; id <= IDNO; ++id)
    if (buttonFor(id) == standardButton) return id;
  return 0;
}

std::unique_ptr<QMessageBox> QtMessageService::createBox(QWidget* owner, const QString& text, unsigned flags,
                                                        const QString& caption) {
  auto box = std::make_unique<QMessageBox>(owner);
  box->setWindowTitle(MessageCaption(caption));
  box->setText(text);
  box->setIcon(iconFor(flags));
  QMessageBox::StandardButtons buttons;
  const QList<int> answers = MessageButtons(flags);
  // The ID* answers are merged into one set of standard buttons, so a repeated answer adds no
  // second button.
  for (int a : answers) buttons |= buttonFor(a);
  box->setStandardButtons(buttons);
  box->setDefaultButton(buttonFor(DefaultMessageAnswer(flags)));
  // Escape means Cancel where there is one; a single button box closes with it.
  if (answers.contains(IDCANCEL))
    box->setEscapeButton(QMessageBox::Cancel);
  else if (answers.size() == 1)
    box->setEscapeButton(buttonFor(answers.first()));
  return box;
}

int QtMessageService::show(QObject* owner, const QString& text, unsigned flags, const QString& caption) {
  std::unique_ptr<QMessageBox> box = createBox(qobject_cast<QWidget*>(owner), text, flags, caption);
  box->exec();
  const int answer = answerFor(box->standardButton(box->clickedButton()));
  // 0 means no mapped button was clicked, as when the box was closed some other way.
  if (answer != 0) return answer;
  const QList<int> answers = MessageButtons(flags);
  return answers.contains(IDCANCEL) ? IDCANCEL : DefaultMessageAnswer(flags);
}

}  // namespace tavolin
