// Stored references, one a line, as a site file may hold them, judged for a
// site kept in a folder of its own: nothing may crash, a relative name never
// leads out of the site's folder (also by ".." after a link to a folder
// outside it), a judge keeps to what it said, what it lets through opens as
// the file judged, and a file address names a local path only without a host
// or on localhost, and never a network path.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzEnv.h"
#include "model/SiteReferences.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"

#include <sys/stat.h>

using namespace tavolin;

namespace {

QString g_site;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(*argc, *argv);
  const QString work = fuzz::SetUpProgramState();
  // A site with a hidden file of its own, a file beside it and a link out.
  g_site = QDir::cleanPath(work + QStringLiteral("/../fuzzsite")) + QLatin1Char('/');
  fuzz::TouchFile(g_site + QStringLiteral("site/a.png"));
  fuzz::TouchFile(g_site + QStringLiteral("site/.htaccess"));
  fuzz::TouchFile(g_site + QStringLiteral("outside.png"));
  QFile::link(g_site + QStringLiteral("outside.png"), g_site + QStringLiteral("site/out.png"));
  // A link to a folder beside the site, and one back into the site.
  fuzz::TouchFile(g_site + QStringLiteral("docs/.ssh/id_rsa"));
  fuzz::TouchFile(g_site + QStringLiteral("site/.ssh/id_rsa"));
  QFile::link(g_site + QStringLiteral("docs"), g_site + QStringLiteral("site/d"));
  QFile::link(g_site + QStringLiteral("site"), g_site + QStringLiteral("site/self"));
  QFile::link(g_site + QStringLiteral("site/loop"), g_site + QStringLiteral("site/loop"));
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
    if (!readable.isEmpty()) {
      // What may be read opens as the file judged, where its links lead.
      const JudgedFile file = judge.Judged(readable);
      if (!file.IsValid()) std::abort();
      if (relative && !QFile::decodeName(file.real).startsWith(g_site)) std::abort();
      const FileHandle fd = OpenJudgedFile(file);
      struct stat st {};
      if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || st.st_ino != file.inode) std::abort();
    }
    // A file address: a local path, only without a host or on localhost.
    const QString local = FileUrlToPath(stored);
    if (!local.isEmpty() && (!local.startsWith(QLatin1Char('/')) || local.contains(QChar(0)))) std::abort();
    // A network path ("file:////host/share") is a file of another computer.
    if (local.startsWith(QLatin1String("//")) || local.startsWith(QLatin1String("/\\"))) std::abort();
    if (stored.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) && !local.isEmpty()) {
      const QString host = stored.mid(7).section(QLatin1Char('/'), 0, 0);
      if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) std::abort();
    }
  }
  return 0;
}
