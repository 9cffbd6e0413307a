#pragma once
// Hands a web page (a local file or an address) to the desktop's default
// program for it, the way a file manager opens a file on a double click
// (xdg-open).

#include <QString>

#include <functional>

class QUrl;

namespace tavolin {

// Told why the target could not be shown, when the opener gives up.
using DesktopOpenFailed = std::function<void(const QString& why)>;

// Starts the desktop's opener on Target. False (and Why set) when no opener
// could be started; otherwise Failed is called later if the opener ends
// without showing it. The opener is not ended with the program.
bool OpenWithDesktop(const QUrl& target, DesktopOpenFailed failed, QString* why = nullptr);

// Stands in for the desktop's opener (tests); an empty one puts it back.
using DesktopOpener = std::function<bool(const QUrl& target, DesktopOpenFailed failed, QString* why)>;
void SetDesktopOpener(DesktopOpener opener);

// What an exit code of xdg-open means.
QString DesktopOpenerExitText(int code);

}  // namespace tavolin
