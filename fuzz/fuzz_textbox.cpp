// A text box's stored content as a site file may hold it: the "rvf" text
// (base64 of hostile RVF, or text that is not base64 at all) is loaded the
// way the text-box editor loads it, with picture names looked up on disk,
// then written back through both HTML passes with its links and file
// lists. What a whole load gives must load whole again after the save.
// A box kept only as HTML (mode bit 2) is read from that HTML as the
// window opens it, pictures looked up on disk. The target runs a widget
// application, so embedded controls stored with their bodies become live
// controls and are written back from them.
#include <cstdint>

#include <QApplication>
#include <QByteArray>

#include "FuzzEnv.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

// Live controls of the top level and of table cells.
int liveControls(const TCustomRVData& d) {
  int n = 0;
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (auto* c = dynamic_cast<const TRVControlItemInfo*>(d.GetItem(i)); c && c->Control()) ++n;
    if (auto* t = dynamic_cast<const TRVTableItemInfo*>(d.GetItem(i)))
      for (int r = 0; r < t->RowCount(); ++r)
        for (int col = 0; col < t->ColCount(); ++col)
          if (const TRVTableCellData* cell = t->GetCell(r, col)) n += liveControls(*cell);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram<QApplication>(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  static TXMLWebSite* site = [] {
    auto* s = new TXMLWebSite();
    s->NewSite();
    return s;
  }();
  auto made = site->GetPageAt(0)->NewComponent(ckText);
  TXMLWebComponent* c = made.get();
  // Mode byte: bit 2 stores the bytes as the box's HTML and no document;
  // else odd stores them as base64 RVF, even as the text itself.
  const bool htmlOnly = data[0] & 2;
  if (htmlOnly) c->SetHtmlCode(QString::fromUtf8(body));
  else c->SetRvf((data[0] & 1) ? RvfToBase64Lines(body) : QString::fromLatin1(body));
  c->SetAttr(QStringLiteral("dlcount"), QString::number(data[0] >> 2));

  TRVStyle style;
  SetupTextBoxStyle(style, clWindowText, QStringLiteral("DejaVu Sans"));
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(TextBoxRVFOptions());
  doc.OnRVFPictureNeeded = [&style](const QByteArray& name, const TRVTag&) {
    return TextBoxPictureNeeded(name, &style, QString());
  };
  TStoredLoad load = LoadStoredDocument(doc, c);
  if (htmlOnly && load == TStoredLoad::Empty) {
    if (!ImportTextBoxHtml(doc, c->GetHtmlCode(), SiteTextBoxLinkCodec(), clWindowText, true)) return 0;
    load = TStoredLoad::Loaded;
  }
  if (doc.ItemCount() > 3000) return 0;
  TAttributeList list;
  TextBoxPasses passes;
  SaveTextBoxContent(doc, c, &list, true, passes, clNone, load == TStoredLoad::Failed);
  if (load == TStoredLoad::Loaded) {
    TCustomRVData again;
    again.SetRVStyle(&style);
    again.SetOptions(doc.GetOptions());
    again.SetRVFOptions(doc.GetRVFOptions());
    again.OnRVFPictureNeeded = doc.OnRVFPictureNeeded;
    // An empty document is stored as no text at all.
    if (LoadStoredDocument(again, c) == TStoredLoad::Failed) __builtin_trap();
    // Every live control is written so that it reads back live.
    if (liveControls(again) != liveControls(doc)) __builtin_trap();
  }
  return 0;
}
