#pragma once
// Opens an exported page in a headless Chromium with a check added at its
// end: the title becomes the number of pictures that loaded, the pictures
// that did not, and the script errors. Nothing leaves this machine.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace tavolin::test {

// The title the check wrote ("loaded N broken M errors E"); empty when no
// Chromium is installed. dom: the page's document after its scripts ran.
inline QString chromiumCheck(const QString& folder, const QString& page, QString* dom = nullptr) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) return QString();
  QFile in(folder + page);
  if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("no page");
  QString html = QString::fromUtf8(in.readAll());
  const QString check = QStringLiteral(
      "<script>var errors=0;window.onerror=function(){errors++;};"
      "window.addEventListener('load',function(){var ok=0,bad=0;for(var i=0;i<document.images.length;i++){"
      "var m=document.images[i];if(m.complete&&m.naturalWidth>0)ok++;else bad++;}"
      "document.title='loaded '+ok+' broken '+bad+' errors '+errors;});</script>");
  html.replace("<head>", "<head>" + check, Qt::CaseInsensitive);
  QFile out(folder + "check.html");
  if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the check");
  out.write(html.toUtf8());
  out.close();
  QProcess p;
  // A profile of its own each time; nothing of the browser's own reaches the
  // network, and every host name fails to resolve.
  const QTemporaryDir profile;
  p.start(browser, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--no-first-run", "--user-data-dir=" + profile.path(), "--allow-file-access-from-files",
                    "--host-resolver-rules=MAP * ~NOTFOUND", "--virtual-time-budget=1000", "--dump-dom",
                    QUrl::fromLocalFile(folder + "check.html").toString()});
  if (!p.waitForFinished(60000)) {
    p.kill();
    return QStringLiteral("timeout");
  }
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  if (dom) *dom = text;
  const int a = text.indexOf("<title>"), b = text.indexOf("</title>");
  return a >= 0 && b > a ? text.mid(a + 7, b - a - 7) : text.left(200);
}

}  // namespace tavolin::test
