/*
 * Keeps one process-wide message service, created on first use as a writer to stderr unless
 * setMessageService installed another, and works out from a box's flags which buttons it has and
 * which one it answers by default. The stderr service and the recording test double both fill an
 * empty caption through MessageCaption; the stderr one answers with DefaultMessageAnswer.
 */
#include "platform/MessageService.h"

#include <cstdio>

namespace tavolin {

namespace {

// Without a window system (command line, tests) the text goes to stderr and
// the box answers as if its default button had been pressed.
class StderrMessageService : public MessageService {
 public:
  int show(QObject*, const QString& text, unsigned flags, const QString& caption) override {
    const QByteArray line = (MessageCaption(caption) + QStringLiteral(": ") + text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    return DefaultMessageAnswer(flags);
  }
};

std::unique_ptr<MessageService>& current() {
  static std::unique_ptr<MessageService> service;
  return service;
}

}  // namespace

QString MessageCaption(const QString& caption) {
  return caption.isEmpty() ? QString::fromLatin1(kMessageCaption) : caption;
}

QList<int> MessageButtons(unsigned flags) {
  // Only the low four bits choose the buttons, since the icon and default-button bits lie above
  // them: MB_YESNO | MB_ICONQUESTION (0x24) still gives {IDYES, IDNO}. Any other low value gives
  // OK alone.
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int DefaultMessageAnswer(unsigned flags) {
  const QList<int> buttons = MessageButtons(flags);
  int index = 0;
  // MB_DEFBUTTON3 is tested first, so flags with both bits set pick the third button.
  if (flags & MB_DEFBUTTON3)
    index = 2;
  else if (flags & MB_DEFBUTTON2)
    index = 1;
  // A default the box lacks falls back to the first button: MB_YESNO | MB_DEFBUTTON3 asks for
  // index 2 of two buttons and answers IDYES.
  return buttons.value(index, buttons.first());
}

MessageService& messageService() {
  auto& s = current();
  if (!s) s = std::make_unique<StderrMessageService>();
  return *s;
}

std::unique_ptr<MessageService> MakeStderrMessageService() { return std::make_unique<StderrMessageService>(); }

std::unique_ptr<MessageService> setMessageService(std::unique_ptr<MessageService> service) {
  auto& s = current();
  // The old service is handed back rather than destroyed, so a test can put it back; installing
  // null makes the next messageService() call create a new stderr service.
  std::unique_ptr<MessageService> old = std::move(s);
  s = std::move(service);
  return old;
}

int RecordingMessageService::show(QObject*, const QString& text, unsigned flags, const QString& caption) {
  boxes.append(Box{text, flags, MessageCaption(caption)});
  // Queued answers go one per box, in order; once the queue is empty, every box gets
  // defaultAnswer.
  if (!answers.isEmpty()) return answers.takeFirst();
  return defaultAnswer;
}

QStringList RecordingMessageService::texts() const {
  QStringList out;
  for (const Box& b : boxes) out << b.text;
  return out;
}

}  // namespace tavolin
