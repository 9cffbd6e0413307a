// Fuzz target for the RVF reader. The first byte picks the reader's options;
// the rest is the stream. A document that loads must save, load again and
// save to the same bytes: the writer never breaks its own stream. Embedded
// controls of the listed classes become widgets (the target runs a widget
// application), so their streamed form is read and written too.

#include <cstddef>
#include <cstdint>

#include <QApplication>
#include <QByteArray>
#include <QImage>

#include "FuzzEnv.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

void setUp(TCustomRVData& doc, TRVStyle& style, uint8_t mode) {
  doc.SetRVStyle(&style);
  if (mode & 1) doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  quint32 opts = rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties |
                 rvfoLoadDocProperties | rvfoSavePicturesBody | rvfoSaveControlsBody |
                 rvfoSaveBack | rvfoLoadBack | rvfoLoadLayout | rvfoSaveLayout;
  if (mode & 2) opts |= rvfoSaveBinary;
  if (mode & 4) opts |= rvfoConvUnknownStylesToZero;
  if (mode & 8) opts |= rvfoIgnoreUnknownPicFmt | rvfoConvLargeImageIdxToZero;
  if (mode & 16) opts |= rvfoUseStyleNames;
  if (mode & 32) opts |= rvfoIgnoreUnknownCtrls;
  doc.SetRVFOptions(opts);
  doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  static TCustomImageList list;
  if (list.Count() == 0) {
    QImage strip(4 * list.Width(), list.Height(), QImage::Format_RGB32);
    strip.fill(Qt::gray);
    list.Add(strip);
  }
  doc.OnRVFImageListNeeded = [](int) { return &list; };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram<QApplication>(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  TRVStyle style;
  TCustomRVData doc;
  setUp(doc, style, mode);
  qint32 color = rvclNone;
  TRVBackground background;
  TRVLayoutInfo layout;
  if (!doc.LoadRVF(input, &color, &background, &layout)) return 0;
  // Style names need not be unique in hostile input: names cannot round-trip then.
  if (mode & 16) return 0;
  QByteArray first;
  if (!doc.SaveRVF(first, color, &background, layout.Loaded ? &layout : nullptr)) __builtin_trap();

  TRVStyle style2;
  TCustomRVData again;
  setUp(again, style2, mode);
  qint32 color2 = rvclNone;
  TRVBackground background2;
  TRVLayoutInfo layout2;
  if (!again.LoadRVF(first, &color2, &background2, &layout2)) __builtin_trap();
  QByteArray second;
  again.SaveRVF(second, color2, &background2, layout2.Loaded ? &layout2 : nullptr);
  if (second != first) __builtin_trap();
  return 0;
}
