// The browser's snapshot of an imported HTML page, as a hostile page could
// shape it: any bytes parse (or are refused) and import without a crash,
// nothing is downloaded, and the page that results is written as HTML.
#include <cstdint>

#include <QByteArray>
#include <QCoreApplication>

#include "FuzzEnv.h"
#include "model/ImportFiles.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PageHtml.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;

namespace {
class NoNetwork : public THtmlImportServices {
 public:
  bool Download(const QString&, const QString&) override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  ImportFolder = TempFolder + QStringLiteral("Import/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtmlDocument doc;
  if (!ParseHtmlSnapshot(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), doc)) return 0;
  // As the editor hands it over: the browser's own addresses as files.
  ImportAddressesToFiles(doc);
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  NoNetwork net;
  (void)page->ImportHtml(doc, &net);
  page->EnsureComponents();
  (void)PageToHtml(page, nullptr, false);
  CurrentSite = nullptr;
  return 0;
}
