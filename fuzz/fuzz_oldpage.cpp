// Older single-page files as an old disk or a download brings them: any bytes
// import (or are refused) without a crash, embedded files never land outside
// the resource folder, and the page that results is written as HTML.
#include <cstdint>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "FuzzEnv.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PageHtml.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  ImportFolder = TempFolder + QStringLiteral("Import/");
  NavbarFolder = TempFolder + QStringLiteral("Navbar/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = TempFolder + QStringLiteral("old.tvl");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  const QString resources = ImportFolder + QStringLiteral("old/");
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  if (page->ImportOldPage(path, resources)) {
    page->EnsureComponents();
    (void)PageToHtml(page, nullptr, false);
    // Whatever the file named, decoded files stay inside the resource folder.
    for (const QString& name : QDir(TempFolder).entryList(QDir::Files))
      if (name != QStringLiteral("old.tvl")) __builtin_trap();
  }
  CurrentSite = nullptr;
  DeleteFolderTree(resources);
  return 0;
}
