/*
 * Thin wrappers that forward each box to messageService().show, adding MB_OK | MB_ICONINFORMATION
 * for information boxes and a caption only when the caller gives one.
 */
#include "model/wCommonMessage.h"

#include "platform/MessageService.h"

namespace tavolin {

void ShowInfoMessage(const QString& text) { ShowInfoMessageFor(nullptr, text); }

void ShowInfoMessageFor(QObject* owner, const QString& text) {
  messageService().show(owner, text, MB_OK | MB_ICONINFORMATION);
}

int ShowMessageBox(QObject* owner, const QString& text, unsigned flags) {
  return messageService().show(owner, text, flags);
}

int ShowMessageBox(QObject* owner, const QString& text, unsigned flags, const QString& caption) {
  return messageService().show(owner, text, flags, caption);
}

}  // namespace tavolin
