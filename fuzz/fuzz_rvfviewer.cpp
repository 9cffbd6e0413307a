// The viewer's clipboard and drop payload as another program may fill it:
// the length-prefixed RVF is read, laid out, and mouse gestures derived
// from the input hit-test, select, and copy the selection again. Every
// selection stays inside the document and its copy loads back.
#include <cstdint>

#include <QGuiApplication>
#include <QByteArray>
#include <QMimeData>

#include "FuzzEnv.h"
#include "richtext/document/CRVFData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 12 bytes of gestures, then the payload.
  if (size < 12) return 0;
  // g names the 12 leading bytes that steer width, hit tests and mouse gestures.
  const uint8_t* g = data;
  QMimeData mime;
  mime.setData(QLatin1String(kRVFMimeType), QByteArray(reinterpret_cast<const char*>(data + 12), qsizetype(size - 12)));
  QByteArray rvf;
  // Payloads from which no RVF can be taken end the run.
  if (!TCustomRichText::RVFFromMimeData(&mime, rvf)) return 0;

  TRVStyle style;
  TCustomRVFormattedData doc;
  doc.SetRVStyle(&style);
  doc.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  if (!doc.LoadRVF(rvf) || doc.ItemCount() > 2000) return 0;
  // Width is 40 + 4*g[0], from 40 to 1060 pixels.
  doc.AreaWidth = 40 + g[0] * 4;
  doc.AreaHeight = 300;
  doc.Format();
  if (doc.DrawItems.Count() == 0) return 0;

  const int h = std::max(1, doc.DocumentHeight), w = std::max(1, doc.GetDocumentWidth());
  // px and py spread a byte over the document plus 20 pixels on each side, so points can fall
  // outside it: with w = 100, 0 gives -20, 128 gives 128*140/255 - 20 = 50, and 255 gives 120.
  auto px = [&](uint8_t b) { return int(b) * (w + 40) / 255 - 20; };
  auto py = [&](uint8_t b) { return int(b) * (h + 40) / 255 - 20; };
  int offs, no;
  doc.FindDrawItemAtPos(px(g[1]), py(g[2]), g[3] & 1, offs, no);
  // Even a point outside the document must yield a draw item index below the count.
  if (no >= doc.DrawItems.Count()) __builtin_trap();
  (void)doc.FindDrawItemContaining(px(g[1]), py(g[2]));
  QString word;
  int itemNo, itemOffs, styleNo;
  doc.GetWordAt(px(g[4]), py(g[5]), word, itemNo, itemOffs, styleNo);
  if (itemNo >= doc.ItemCount()) __builtin_trap();

  // g[6] picks the selection mode; the press at g[8], g[9] extends with Shift when g[7] has that
  // bit, and the drag ends at g[10], g[11].
  style.SelectionMode = TRVSelectionMode(g[6] % 3);
  doc.MouseDown(mbLeft, g[7] & ssShift, px(g[8]), py(g[9]));
  doc.MouseMove(ssLeft, px(g[10]), py(g[11]));
  doc.MouseUp(mbLeft, 0, px(g[10]), py(g[11]));
  // Bits 1 to 3 of g[3] add a double click, then extension to whole lines, then to whole
  // paragraphs.
  if (g[3] & 2) doc.HandleDblClick(px(g[4]), py(g[5]));
  if (g[3] & 4) doc.ExtendSelectionToLines(false);
  if (g[3] & 8) doc.ExtendSelectionToParagraphs(false);

  int s, so, e, eo;
  doc.GetSelectionBounds(s, so, e, eo, true);
  if (doc.SelectionExists()) {
    // A selection must run forward and stay within the items.
    if (s < 0 || e >= doc.ItemCount() || s > e) __builtin_trap();
    (void)doc.GetSelText();
    (void)doc.GetSelImageItemNo();
    QByteArray copy;
    // The selection must save, and load into a fresh document with the same options and picture
    // handler.
    if (!doc.SaveRVFSelection(copy)) __builtin_trap();
    TRVStyle style2;
    TCustomRVData again;
    again.SetRVStyle(&style2);
    again.SetRVFOptions(doc.GetRVFOptions());
    again.OnRVFPictureNeeded = doc.OnRVFPictureNeeded;
    if (!again.LoadRVF(copy)) __builtin_trap();
  }
  return 0;
}
