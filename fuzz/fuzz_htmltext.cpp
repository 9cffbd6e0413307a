// The text of an HTML page read from its bytes, for a page the browser could
// not show: any bytes give bounded text without a crash, and the page made of
// it imports and is written as HTML.
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>

#include "FuzzEnv.h"
#include "model/dwPageImport.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PageHtml.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The text boxes measure their text with the program's fonts.
  fuzz::StartProgram(argc, argv);
  ImportFolder = TempFolder + QStringLiteral("Import/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray html(reinterpret_cast<const char*>(data), qsizetype(size));
  const THtmlSourceText text = TextOfHtmlSource(html, 4096);
  if (text.text.size() > 4096) __builtin_trap();
  // The page as the import's browser gets it differs only by the names of
  // the attributes set aside.
  const QByteArray served = SetAsideInlinePictures(html);
  const qsizetype renamed = served.count("data-tavolin-src") - html.count("data-tavolin-src");
  if (renamed < 0 || served.size() != html.size() + renamed * 13) __builtin_trap();
  QByteArray back = served;
  if (renamed > 0 && html.count("data-tavolin-src") == 0 && back.replace("data-tavolin-src", "src") != html)
    __builtin_trap();
  THtmlDocument doc;
  PlainTextDocument(QStringLiteral("http://127.0.0.1/page.html"), text, doc);
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  (void)page->ImportHtml(doc, nullptr);
  page->EnsureComponents();
  (void)PageToHtml(page, nullptr, false);
  CurrentSite = nullptr;
  return 0;
}
