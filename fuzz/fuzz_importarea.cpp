// Pages outside the home folder, in shared folders of a system tree the
// target makes (temporary folders, mounted disks, packages' documentation):
// whatever a page names, however its name climbs or its links lead, a file
// the import's area lets through is the page itself or lies in the page's
// own tree there, never in another folder of a shared one. The first byte
// picks the page; the rest is the name asked for, against its folder.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "FuzzEnv.h"
#include "model/ImportFiles.h"

using namespace tavolin;

namespace {

QString g_sys;
const char* const kPages[] = {"tmp/x/site/page.html", "tmp/saved.html", "mnt/disk/web/page.html",
                              "media/user/disk/page.html", "usr/share/doc/pkg-doc/html/lib/os.html",
                              "opt/app/docs/html/a/page.html"};
// The tree each page may read, as written and where its links lead.
const char* const kTrees[][2] = {{"tmp/x/", "tmp/x/"},
                                 {"tmp/saved_files/", "tmp/saved_files/"},
                                 {"mnt/disk/", "mnt/disk/"},
                                 {"media/user/disk/", "media/user/disk/"},
                                 {"usr/share/doc/pkg-doc/", "usr/share/doc/pkg/"},
                                 {"opt/app/docs/", "opt/app/docs/"}};
std::unique_ptr<ImportFileArea> g_areas[std::size(kPages)];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(*argc, *argv);
  const QString work = fuzz::SetUpProgramState();
  g_sys = QDir::cleanPath(work + QStringLiteral("/../importarea")) + QStringLiteral("/");
  for (const char* f : {"tmp/x/site/pic.png", "tmp/x/s.css", "tmp/other/shot.png", "tmp/krb5cc_0",
                        "tmp/saved_files/p.png", "mnt/disk/a.png", "mnt/other/b.png", "media/user/disk/c.png",
                        "media/user/other/d.png", "usr/share/doc/pkg/html/_static/s.css",
                        "usr/share/doc/other/e.png", "usr/share/javascript/j.js", "opt/app/docs/html/s.css",
                        "opt/app/f.png", "opt/other/g.png"})
    fuzz::TouchFile(g_sys + QString::fromLatin1(f));
  for (const char* p : kPages) fuzz::TouchFile(g_sys + QString::fromLatin1(p).replace("pkg-doc/html", "pkg/html"));
  QDir().mkpath(g_sys + QStringLiteral("usr/share/doc/pkg-doc"));
  QFile::link(QStringLiteral("../pkg/html"), g_sys + QStringLiteral("usr/share/doc/pkg-doc/html"));
  QFile::link(QStringLiteral("../../../../javascript/j.js"), g_sys + QStringLiteral("usr/share/doc/pkg/html/_static/j.js"));
  QFile::link(g_sys + QStringLiteral("tmp/other"), g_sys + QStringLiteral("tmp/x/site/other"));
  QFile::link(QStringLiteral("../../other"), g_sys + QStringLiteral("mnt/disk/up"));
  SetImportSystemRootForTest(g_sys);
  for (size_t i = 0; i < std::size(kPages); ++i)
    g_areas[i] = std::make_unique<ImportFileArea>(g_sys + QString::fromLatin1(kPages[i]));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const size_t pick = data[0] % std::size(kPages);
  // An import keeps what it judged for its own life only: a fresh area now
  // and then, as every import has.
  static int runs = 0;
  if (++runs % 2000 == 0)
    for (size_t i = 0; i < std::size(kPages); ++i)
      g_areas[i] = std::make_unique<ImportFileArea>(g_sys + QString::fromLatin1(kPages[i]));
  ImportFileArea& area = *g_areas[pick];
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  for (const QString& path : {area.PageFolder() + name, g_sys + name}) {
    if (path.contains(QChar(0))) continue;
    QString why;
    const JudgedFile file = area.Take(path, &why);
    if (!file.IsValid()) {
      if (why.isEmpty()) std::abort();
      continue;
    }
    if (file.path == area.Page()) continue;
    const QString real = QFile::decodeName(file.real);
    if (!file.path.startsWith(g_sys + QString::fromLatin1(kTrees[pick][0])) ||
        !real.startsWith(QFileInfo(g_sys).canonicalFilePath() + u'/' + QString::fromLatin1(kTrees[pick][1])))
      std::abort();
  }
  return 0;
}
