// The design view's HTML of a text box, whose pictures that are metafiles
// show as the PNGs they draw. The box's HTML comes from a site file: any
// text. Only the address inside src="file:///..." may change, and only to a
// PNG the program drew; everything else comes out as it went in, and the
// work stays linear in the HTML's length.
//
// Input: UTF-8 HTML. The working folder holds one metafile, "m.wmf", which
// the input reaches as "@" (replaced by the folder's path).
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "FuzzEnv.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"

using namespace tavolin;

namespace {

// A placeable WMF of 96 x 96 pixels with one rectangle.
QByteArray smallMetafile() {
  const unsigned char bytes[] = {
      0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00,  // key, handle, bounds, inch, reserved; checksum below
      0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x07, 0x00, 0x00, 0x00, 0x1B, 0x04, 0xE8, 0x03, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x00,  // Rectangle
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00};                                                  // end
  QByteArray b(reinterpret_cast<const char*>(bytes), sizeof bytes);
  quint16 sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= quint16(uchar(b[2 * i]) | (uchar(b[2 * i + 1]) << 8));
  b[20] = char(sum & 0xFF);
  b[21] = char(sum >> 8);
  return b;
}

// The text with every src="..." value taken out (into Values), in order.
QString withoutSources(const QString& text, QStringList& values) {
  static const QLatin1String open("src=\"");
  QString rest;
  qsizetype from = 0;
  for (qsizetype at = 0; (at = text.indexOf(open, from, Qt::CaseInsensitive)) >= 0;) {
    const qsizetype start = at + open.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    if (end < 0) break;
    rest += text.mid(from, start - from);
    values.push_back(text.mid(start, end - start));
    from = end;
  }
  return rest + text.mid(from);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  QFile f(TempFolder + QStringLiteral("m.wmf"));
  if (f.open(QIODevice::WriteOnly)) f.write(smallMetafile());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  html.replace(QLatin1Char('@'), TempFolder);
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  auto c = page->NewComponent(ckText);
  c->SetHtmlCode(html);
  const QString out = ComponentToDesignHtml(c.get());
  // The text around the src values agrees; a value that changed names a PNG.
  QStringList valuesIn, valuesOut;
  if (withoutSources(html, valuesIn) != withoutSources(out, valuesOut) || valuesIn.size() != valuesOut.size())
    __builtin_trap();
  for (qsizetype k = 0; k < valuesIn.size(); ++k)
    if (valuesIn[k] != valuesOut[k] &&
        (!valuesOut[k].startsWith(QLatin1String("file:")) || !valuesOut[k].endsWith(QLatin1String(".png"))))
      __builtin_trap();
  CurrentSite = nullptr;
  return 0;
}
