#include "platform/DesktopOpen.h"

#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tavolin {

namespace {

DesktopOpener& standIn() {
  static DesktopOpener opener;
  return opener;
}

}  // namespace

void SetDesktopOpener(DesktopOpener opener) { standIn() = std::move(opener); }

QString DesktopOpenerExitText(int code) {
  switch (code) {
    case 2: return QStringLiteral("the file could not be found");
    case 3: return QStringLiteral("no web browser is set up on this desktop");
    case 4: return QStringLiteral("the browser could not open it");
    default: return QStringLiteral("the desktop's opener ended with code %1").arg(code);
  }
}

bool OpenWithDesktop(const QUrl& target, DesktopOpenFailed failed, QString* why) {
  if (why) why->clear();
  if (standIn()) return standIn()(target, std::move(failed), why);
  // The desktop's opener is asked directly: it says when nothing is set up to
  // show the target, where a hand-over that merely starts it would never know.
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (exe.isEmpty()) {
    if (why)
      *why = QStringLiteral("no program could be started to show it; the desktop's opener \"xdg-open\" "
                            "comes with the xdg-utils package");
    return false;
  }
  auto* process = new QProcess;
  process->setProgram(exe);
  process->setArguments({target.toString(QUrl::FullyEncoded)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // The opener may wait for the program it starts; it lives on its own and
  // tells of a failure when it ends.
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed](int code, QProcess::ExitStatus status) {
                     if ((status != QProcess::NormalExit || code != 0) && failed)
                       failed(status == QProcess::NormalExit ? DesktopOpenerExitText(code)
                                                             : QStringLiteral("the desktop's opener stopped unexpectedly"));
                     process->deleteLater();
                   });
  process->start();
  if (!process->waitForStarted(10000)) {
    if (why) *why = QStringLiteral("the desktop's opener \"xdg-open\" could not be started");
    delete process;
    return false;
  }
  return true;
}

}  // namespace tavolin
