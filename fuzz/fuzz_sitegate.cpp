// Stored references, one a line, as a site file may hold them, judged for a
// site kept in a folder of its own: nothing may crash, a relative name never
// leads out of the site's folder, and a judge keeps to what it said.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzEnv.h"
#include "model/SiteReferences.h"

using namespace tavolin;

namespace {

QString g_site;

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write("x");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(*argc, *argv);
  const QString work = fuzz::SetUpProgramState();
  // A site with a hidden file of its own, a file beside it and a link out.
  g_site = QDir::cleanPath(work + QStringLiteral("/../fuzzsite")) + QLatin1Char('/');
  touch(g_site + QStringLiteral("site/a.png"));
  touch(g_site + QStringLiteral("site/.htaccess"));
  touch(g_site + QStringLiteral("outside.png"));
  QFile::link(g_site + QStringLiteral("outside.png"), g_site + QStringLiteral("site/out.png"));
  g_site += QStringLiteral("site/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  SiteFileJudge judge(g_site);
  for (const QString& stored : text.split(QLatin1Char('\n'))) {
    const QString path = judge.Resolve(stored);
    if (!path.isEmpty() && (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)) std::abort();
    // A name without a root of its own stays in the site's folder.
    QString plain = stored;
    plain.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool relative = !plain.startsWith(QLatin1Char('/')) && !plain.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    if (relative && !path.isEmpty() && !path.startsWith(g_site)) std::abort();
    QString why;
    const QString readable = judge.Readable(stored, &why);
    if (!readable.isEmpty() && (readable != path || !why.isEmpty() || !judge.Refused(path).isEmpty())) std::abort();
    if (judge.Resolve(stored) != path || judge.Readable(stored) != readable) std::abort();
  }
  return 0;
}
