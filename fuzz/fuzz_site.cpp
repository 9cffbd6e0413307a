// Site files as a download or a colleague's backup brings them: any bytes
// open (or are refused) without a crash, and every page of a site that
// opens is written as the exported and the design-view HTML.
#include <cstdint>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include "FuzzEnv.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "publish/PageHtml.h"
#include "publish/cwPublishInfo.h"
#include "platform/XmlDom.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = TempFolder + QStringLiteral("site/fuzz.wss");
  static const bool made = QDir().mkpath(TempFolder + QStringLiteral("site"));
  (void)made;
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  TXMLWebSite site;
  if (site.LoadFromFile(path) != slSite) return 0;
  CurrentSite = &site;
  // Not too much work per input: the first pages and their first objects.
  const int pages = std::min(site.GetPageCount(), 8);
  for (int i = 0; i < pages; ++i) {
    TXMLWebPage* page = site.GetPageAt(i);
    if (!page) continue;
    page->EnsureComponents();
    TSitePublishInfo job;
    job.OutputFolder = TempFolder + QStringLiteral("out/");
    // The names the export gives its files: names of the export or web
    // addresses (a stored "//host/x" is one without a scheme), never a
    // file's address or a Windows network path. Names the file brings are
    // marked first, so only what this export wrote is judged.
    static const char* const kNames[] = {"exportfilename", "exportfilename2", "exportsound", "thumbexport",
                                         "dlfilename", "exportthumbs", "exportfiles", "dllink0", "imgsrc0",
                                         "navdl0", "dlfilename0"};
    const QString unset = QStringLiteral("\x01unset");
    const int collected = std::min(page->GetComponentCount(), 64);
    for (int k = 0; k < collected; ++k) {
      XmlElement e = page->GetComponent(k)->GetAttrNode();
      if (e.isNull()) continue;
      for (const char* name : kNames)
        if (e.hasAttribute(QString::fromLatin1(name))) e.setAttribute(QString::fromLatin1(name), unset);
    }
    (void)PageToHtml(page, &job, true);
    const auto foreign = [](const QString& v) {
      const QString t = v.trimmed();
      return t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("\\\\"));
    };
    for (const char* body : {"bgoutput", "bgsoutput"})
      if (foreign(page->GetBodyAttr(QString::fromLatin1(body)))) std::abort();
    for (int k = 0; k < std::min(page->GetComponentCount(), collected); ++k) {
      const XmlElement e = page->GetComponent(k)->GetAttrNode();
      if (e.isNull()) continue;
      for (const char* name : kNames) {
        const QString v = e.attribute(QString::fromLatin1(name));
        if (v != unset && foreign(v)) std::abort();
      }
    }
    (void)PageToHtml(page, nullptr, false);
    const int objects = std::min(page->GetComponentCount(), 64);
    for (int k = 0; k < objects; ++k) (void)ComponentToDesignHtml(page->GetComponent(k));
  }
  CurrentSite = nullptr;
  return 0;
}
