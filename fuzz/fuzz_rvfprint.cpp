// Fuzz target for printing documents: a stored document (RVF with its
// layout) is laid out at a width, cut into pages of a height and every page
// is drawn and previewed. Bytes 0-1 pick the width, bytes 2-3 the page
// height (may be zero or tiny), byte 4 the colour mode; the rest is the RVF.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "FuzzEnv.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int width = (data[0] | (data[1] << 8)) % 2000;
  const int pageHeight = (data[2] | (data[3] << 8)) % 1200;
  const auto mode = TRVColorMode(data[4] % 5);
  const QByteArray input(reinterpret_cast<const char*>(data + 5), static_cast<qsizetype>(size - 5));
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.SetRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoLoadLayout | rvfoLoadBack |
                    rvfoIgnoreUnknownPicFmt | rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero);
  doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  qint32 color = rvclNone;
  TRVBackground background;
  TRVLayoutInfo layout;
  doc.LoadRVF(input, &color, &background, &layout);
  doc.ApplyLayoutInfo(layout);
  doc.Color = color == rvclNone ? clNone : color;
  doc.Background = &background;
  helper.SetColorMode(mode);
  helper.Init(width);
  int pages = 0;
  // Every call adds a page: never more than the pieces plus the parts of
  // pieces split over pages, each part at least a pixel high.
  const int limit = 4 * doc.DrawItems.Count() + 64 + doc.DocumentHeight;
  while (helper.FormatNextPage(pageHeight))
    if (++pages > limit) __builtin_trap();
  QImage image(64, 64, QImage::Format_RGB32);
  QPainter painter(&image);
  for (int p = 1; p <= std::min(pages, 20); ++p) {
    helper.DrawPage(p, painter, false, pageHeight);
    helper.DrawPreview(p, painter, QRect(0, 0, 64, 64));
  }
  return 0;
}
