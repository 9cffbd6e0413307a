// Fuzz target for printing documents: a stored document (RVF with its
// layout) is read by the print component, laid out at a width, cut into
// pages of a height and every page is drawn and previewed; then a part of
// it (from byte 0's item to byte 1's) is saved with the markers before it
// and read and printed again. Bytes 0-1 pick the width, bytes 2-3 the page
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

namespace {

// Reads RVF into a report and prints every page; the number of pages.
int printAll(TRVReportHelper& helper, TRVStyle& style, const QByteArray& input, int width, int pageHeight,
             TRVColorMode mode) {
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.SetRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoLoadLayout | rvfoLoadBack | rvfoSaveLayout |
                    rvfoIgnoreUnknownPicFmt | rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero);
  doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  helper.LoadRVF(input);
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
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int width = (data[0] | (data[1] << 8)) % 2000;
  const int pageHeight = (data[2] | (data[3] << 8)) % 1200;
  const auto mode = TRVColorMode(data[4] % 5);
  const QByteArray input(reinterpret_cast<const char*>(data + 5), static_cast<qsizetype>(size - 5));
  TRVStyle style;
  TRVReportHelper helper;
  printAll(helper, style, input, width, pageHeight, mode);
  TReportRVData& doc = helper.RichText();
  if (doc.ItemCount() == 0) return 0;
  // A part of the document, saved as a clipboard copy would be.
  const int first = data[0] % doc.ItemCount(), last = data[1] % doc.ItemCount();
  doc.SetSelectionBounds(std::min(first, last), doc.GetOffsBeforeItem(std::min(first, last)), std::max(first, last),
                         doc.GetOffsAfterItem(std::max(first, last)));
  QByteArray part;
  if (!doc.SaveRVFSelection(part)) return 0;
  TRVStyle partStyle;
  TRVReportHelper again;
  printAll(again, partStyle, part, width, pageHeight, mode);
  return 0;
}
