#pragma once
// Every message box of the program goes through one service, so that tests
// can record the texts and answer without a dialog ever blocking.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace tavolin {

// Buttons and icons, as bit flags a caller combines (values of our own).
enum MessageFlags : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};

// Answers, as a box returns them.
enum MessageResult : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  // owner may be null (a QWidget* in the Qt implementation). An empty
  // caption is the program's own (kMessageCaption).
  virtual int show(QObject* owner, const QString& text, unsigned flags, const QString& caption) = 0;
  int show(QObject* owner, const QString& text, unsigned flags) { return show(owner, text, flags, QString()); }
};

// The caption a box shows: its own, or the program's when it has none.
QString MessageCaption(const QString& caption);

// The service in use. Before any is installed, a service that writes the
// text to stderr and answers the default button is used.
MessageService& messageService();
// A service for runs without a window (the command line): each box's text
// goes to standard error, and the box answers its default button.
std::unique_ptr<MessageService> MakeStderrMessageService();
// Installs a service (takes ownership); returns the previous one.
std::unique_ptr<MessageService> setMessageService(std::unique_ptr<MessageService> service);

// Test double: records every box and answers from a queue (or a fixed answer).
class RecordingMessageService : public MessageService {
 public:
  struct Box {
    QString text;
    unsigned flags = 0;
    QString caption;  // as shown
  };
  using MessageService::show;
  int show(QObject* owner, const QString& text, unsigned flags, const QString& caption) override;
  QList<Box> boxes;
  QList<int> answers;             // taken from the front; when empty...
  int defaultAnswer = IDOK;       // ...this one
  QStringList texts() const;
};

// The answer a box gives when it is closed on its default button (the first
// button, or the one MB_DEFBUTTON2/3 names).
int DefaultMessageAnswer(unsigned flags);
// The answers a box with these flags can give, in button order.
QList<int> MessageButtons(unsigned flags);

// The caption every box carries.
inline constexpr const char* kMessageCaption = "Tavolin";

}  // namespace tavolin
