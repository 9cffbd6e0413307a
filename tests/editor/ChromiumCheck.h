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

#include "editor/ChromiumSession.h"

namespace tavolin::test {

// The title the check wrote ("loaded N broken M errors E"); empty when no
// Chromium is installed. dom: the page's document after its scripts ran.
// readyWhen: a script expression the page is read once it holds (see
// ChromiumVisit), for a page whose scripts change it after its load.
inline QString chromiumCheck(const QString& folder, const QString& page, QString* dom = nullptr,
                             const QString& readyWhen = QString()) {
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
  ChromiumVisit visit;
  visit.wantDom = dom != nullptr;
  // The page's scripts get the second a browser started for it alone gives
  // them.
  visit.settleMs = 1000;
  visit.readyWhen = readyWhen;
  ChromiumSession::Get()->Visit(QUrl::fromLocalFile(folder + "check.html").toString(), visit);
  if (!visit.error.isEmpty()) return visit.error;
  if (dom) *dom = visit.dom;
  return visit.title;
}

}  // namespace tavolin::test
