/*
 * Supplies the Qt versions of two replaceable services: file dialogs held behind one owning
 * pointer, and a message box driven by bit flags. fileDialogService() returns whatever
 * setFileDialogService last installed. On first use that is the Qt dialog service. Each swap hands
 * the previous service back to its caller. installQtMessageService registers the message box
 * version through setMessageService. The message box takes its icon from bits 4 to 7 of flags and
 * its buttons from bits 0 to 3, and answers with the ID constant of the button pressed.
 */
#include "editor/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "platform/MessageService.h"

namespace tavolin {

namespace {

// Default service: each call opens a real modal Qt file dialog parented to the given widget.
class QtFileDialogService : public FileDialogService {
 public:
  QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  }
  // Built as a dialog object rather than through the static helper so that accept mode, file mode
  // and default suffix can be set before it runs.
  QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path,
                          const QString& filter, const QString& defaultSuffix) override {
    QFileDialog dlg(parent, caption, path, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    // Clearing DontConfirmOverwrite makes the dialog ask before an existing file is chosen.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Cancel, or an accept with nothing selected, yields an empty QString, which callers read as
    // cancelled.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
  }
};

// A function-local static, created with the Qt service on first call, so the service exists before
// any caller needs it.
std::unique_ptr<FileDialogService>& current() {
  static std::unique_ptr<FileDialogService> s = std::make_unique<QtFileDialogService>();
  return s;
}

// Named apart from any other Qt message service of the program.
class EditorMessageService : public MessageService {
 public:
  // Maps flags onto the box and returns the matching ID constant. With MB_OKCANCEL, pressing
  // Cancel returns IDCANCEL.
  int show(QObject* owner, const QString& text, unsigned flags) override {
    QWidget* parent = qobject_cast<QWidget*>(owner);
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromLatin1(kMessageCaption));
    box.setText(text);
    // Only the four icon bits are compared, so button and default-button bits cannot change which
    // case matches. Any other value leaves the box without an icon.
    switch (flags & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    // Pairs each Qt button with the ID returned for it, in display order, so a default-button
    // index can pick one.
    struct B {
      QMessageBox::StandardButton b;
      int id;
    };
    QList<B> buttons;
    switch (flags & 0x0F) {
      case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
      case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO},
                   {QMessageBox::Cancel, IDCANCEL}};
        break;
      case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
      // Unknown button bits fall back to a single OK button.
      default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.b;
    box.setStandardButtons(all);
    int def = 0;
    // MB_DEFBUTTON3 is tested second, so it wins when both bits are set.
    if (flags & MB_DEFBUTTON2) def = 1;
    if (flags & MB_DEFBUTTON3) def = 2;
    // An index past the buttons present sets no default. For example, MB_DEFBUTTON3 with MB_YESNO
    // gives index 2 with two buttons.
    if (def < buttons.size()) box.setDefaultButton(buttons[def].b);
    // With standard buttons, exec returns the StandardButton value of the button pressed, which
    // the loop below compares.
    const int r = box.exec();
    for (const B& b : buttons)
      if (b.b == r) return b.id;
    // Closed with the window's button: the escape answer.
    for (const B& b : buttons)
      if (b.id == IDCANCEL || b.id == IDNO) return b.id;
    // Reached only when no button is Cancel or No. Abort/Retry/Ignore, for example, answers
    // IDABORT.
    return buttons.first().id;
  }
};

}  // namespace

// The reference is to the object installed at the time of the call. A later swap hands that object
// to the swapper's caller.
FileDialogService& fileDialogService() { return *current(); }

std::unique_ptr<FileDialogService> setFileDialogService(std::unique_ptr<FileDialogService> s) {
  // The old service is moved out before the new one goes in, so the caller receives it intact.
  std::unique_ptr<FileDialogService> old = std::move(current());
  current() = std::move(s);
  return old;
}

// Replaces the platform's current message service with the editor's QMessageBox version.
void installQtMessageService() { setMessageService(std::make_unique<EditorMessageService>()); }

}  // namespace tavolin
