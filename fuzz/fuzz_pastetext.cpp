// Text another program put on the clipboard, pasted onto a page as a new
// text box in the font the settings name: any text (control characters,
// lone surrogates, NUL, any line ends) and any font name become a box whose
// stored document reads back whole with one paragraph a line, and whose
// HTML is written for the page and the design view.
//
// Input: byte 0's low seven bits are the font size; the text up to the
// first NUL is the font name (as the settings file may hold it), used only
// when byte 0's high bit is set (each new name costs a font look-up);
// after the NUL, a first byte 'U' reads the rest as UTF-16, anything else
// as UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "FuzzEnv.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int fontSize = int(data[0] & 0x7f) - 8;
  const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const qsizetype nul = rest.indexOf('\0');
  const QString font = (data[0] & 0x80) ? QString::fromUtf8(nul < 0 ? rest : rest.left(nul)) : QStringLiteral("Arial");
  const QByteArray body = nul < 0 ? QByteArray() : rest.mid(nul + 1);
  QString text;
  if (body.startsWith('U'))
    text = QString(reinterpret_cast<const QChar*>(body.constData() + 1), (body.size() - 1) / 2);
  else
    text = QString::fromUtf8(body);

  static TXMLWebSite* site = [] {
    auto* s = new TXMLWebSite();
    s->NewSite();
    return s;
  }();
  CurrentSite = site;
  auto made = site->GetPageAt(0)->NewComponent(ckText);
  TXMLWebComponent* c = made.get();
  c->SetWidth(412);
  if (!RichTextBoxServices().SetPlainText(c, text, font, fontSize, MinHeight)) std::abort();
  if (c->GetHeight() < MinHeight) std::abort();

  TRVStyle style;
  SetupTextBoxStyle(style, clWindowText, QStringLiteral("DejaVu Sans"));
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(TextBoxRVFOptions());
  const TStoredLoad load = LoadStoredDocument(doc, c);
  if (load == TStoredLoad::Failed) std::abort();
  QString lines = text;
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const int paragraphs = int(lines.count(QLatin1Char('\n'))) + 1;
  int starts = 0;
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (doc.IsParaStart(i)) ++starts;
  if (load == TStoredLoad::Loaded && starts != paragraphs) {
    fprintf(stderr, "%d paragraphs for %d lines\n", starts, paragraphs);
    std::abort();
  }
  (void)ComponentToHtml(c, true);
  (void)ComponentToDesignHtml(c);
  CurrentSite = nullptr;
  return 0;
}
