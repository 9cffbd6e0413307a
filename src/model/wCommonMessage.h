#pragma once
// The program's information and question boxes; they carry the caption
// "Tavolin" unless one names its own, and go through the message service.

#include <QString>

class QObject;

namespace tavolin {

// Information icon, OK, no owner window.
void ShowInfoMessage(const QString& text);
// The same with an owner window.
void ShowInfoMessageFor(QObject* owner, const QString& text);
// The caller's icon and button flags (MB_* of platform/MessageService.h);
// returns the ID* code of the button pressed.
int ShowMessageBox(QObject* owner, const QString& text, unsigned flags);
// The same under a caption of its own.
int ShowMessageBox(QObject* owner, const QString& text, unsigned flags, const QString& caption);

}  // namespace tavolin
