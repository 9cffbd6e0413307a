#pragma once
// Asks a headless Chromium how it laid out a page: a script added to the
// page's head runs when the page has loaded and writes its answer into the
// title (the program's one browser, unless a default font size is asked). The browser's default font size can be set, as a visitor may have
// set it. Nothing leaves this machine.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include "common/TestWaits.h"
#include "editor/ChromiumSession.h"

namespace tavolin::test {

// The title the script set (an expression whose value becomes the title);
// empty when no Chromium is installed. defaultFontPx: the browser's default
// font size in pixels, 0 for its own.
inline QString chromiumLayout(const QString& folder, const QString& page, const QString& expression,
                              int defaultFontPx = 0) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) return QString();
  QFile in(folder + page);
  if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("no page");
  QString html = QString::fromUtf8(in.readAll());
  html.replace("<head>",
               "<head><script>window.addEventListener('load',function(){document.title=String(" + expression +
                   ");});</script>",
               Qt::CaseInsensitive);
  const QString checked = folder + "layout-check.html";
  QFile out(checked);
  if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the check");
  out.write(html.toUtf8());
  out.close();
  if (defaultFontPx <= 0) {
    ChromiumVisit visit;
    ChromiumSession::Get()->Visit(QUrl::fromLocalFile(checked).toString(), visit);
    return visit.error.isEmpty() ? visit.title : visit.error;
  }
  // A default font size of its own: a browser with that preference.
  const QTemporaryDir profile;
  {
    QDir().mkpath(profile.path() + "/Default");
    QFile prefs(profile.path() + "/Default/Preferences");
    if (!prefs.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the preferences");
    prefs.write(QStringLiteral("{\"webkit\":{\"webprefs\":{\"default_font_size\":%1}}}").arg(defaultFontPx).toUtf8());
  }
  QProcess p;
  p.start(browser, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--no-first-run", "--user-data-dir=" + profile.path(), "--allow-file-access-from-files",
                    "--host-resolver-rules=MAP * ~NOTFOUND", "--virtual-time-budget=1000", "--dump-dom",
                    QUrl::fromLocalFile(checked).toString()});
  if (!p.waitForFinished(tavolin::test::kReadyWaitMs)) {
    p.kill();
    return QStringLiteral("timeout");
  }
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  const int a = text.indexOf("<title>"), b = text.indexOf("</title>");
  return a >= 0 && b > a ? text.mid(a + 7, b - a - 7) : text.left(200);
}

}  // namespace tavolin::test
