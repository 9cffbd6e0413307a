// A site file's objects as the editor opens their pages: every object's
// stand-in pictures are made again from its attributes (turned pictures,
// shapes, navigation bar buttons, art text, Flash movies and stand-ins kept
// as base64, script previews). Any bytes open (or are refused) and build
// without a crash, and nothing is written outside the preview folder, the
// site's folder and the drawing cache.
//
// Input: the site file. The site seeds (fuzz/seeds/site) start it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>

#include "FuzzEnv.h"
#include "model/PreviewRenderer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "platform/FileUtil.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  // The drawing cache of this process, never the user's.
  qputenv("XDG_CACHE_HOME", QFile::encodeName(TempFolder + QStringLiteral("cache")));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString siteFolder = TempFolder + QStringLiteral("site/");
  static const QString previews = TempFolder + QStringLiteral("prev/");
  QDir().mkpath(siteFolder);
  QDir().mkpath(previews);
  const QString path = siteFolder + QStringLiteral("fuzz.wss");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  {
    TXMLWebSite site;
    if (site.LoadFromFile(path) == slSite) {
      CurrentSite = &site;
      const int pages = std::min(site.GetPageCount(), 4);
      for (int i = 0; i < pages; ++i) {
        TXMLWebPage* page = site.GetPageAt(i);
        if (!page) continue;
        page->EnsureComponents();
        if (page->GetComponentCount() > 64) continue;
        BuildPagePreviews(page, previews);
      }
      CurrentSite = nullptr;
    }
  }
  static const QSet<QString> allowed = {QStringLiteral("site"), QStringLiteral("prev"), QStringLiteral("cache")};
  for (const QString& name : QDir(TempFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    if (!allowed.contains(name)) {
      fprintf(stderr, "written outside: %s\n", qPrintable(name));
      __builtin_trap();
    }
  for (const QString& name : QDir(siteFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    if (name != QStringLiteral("fuzz.wss")) {
      fprintf(stderr, "written beside the site: %s\n", qPrintable(name));
      __builtin_trap();
    }
  DeleteFolderTree(previews);
  return 0;
}
