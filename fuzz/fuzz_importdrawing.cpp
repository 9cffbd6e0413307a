// A local SVG drawing as the page import's browser is given it as a picture:
// nothing may crash; a picture comes back as a PNG within the drawing limits
// (its side, the pixels one import draws), or none and why. The same drawing
// is counted at a size a page could give it. The work each drawing may take
// keeps every run short: run with -timeout=30, and a drawing that takes
// longer (its work counted too low) is a finding.
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "FuzzEnv.h"
#include "model/ImportDrawing.h"
#include "model/dwPageImport.h"
#include "SvgShapeBytes.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

namespace {

// Input that starts with '#' is read as numbers for shapes, so that the
// geometry the work count must judge (dashes, widths, scales, edges piled
// up) is explored even where the fuzzer sees no coverage.
QByteArray shapesOf(const uint8_t* data, size_t size) {
  fuzz::SvgShapeBytes in(data, size);
  const int side = 1 + in.next() * 8;
  QByteArray svg = in.openSvg(side, 1 + in.next() * 8);
  while (in.more()) {
    QByteArray style = " fill=\"" + QByteArray(in.next() % 2 ? "red" : "none") +
                       "\" stroke=\"#000\" stroke-width=\"" + in.number() + "\"";
    if (in.next() % 2) style += " stroke-dasharray=\"" + in.number() + "," + in.number() + "\"";
    if (in.next() % 4 == 0) style += " transform=\"scale(" + in.number() + ")\"";
    if (const int kind = in.next() % 4; kind < 3) {
      svg += in.plainShape(kind, style);
    } else {
      // A zigzag of many edges across the whole height.
      QByteArray points;
      const int n = in.next() * 40;
      for (int i = 0; i < n; ++i)
        points += QByteArray::number(double(i) * side / std::max(1, n)) + "," + (i % 2 ? "0 " : "10000 ");
      svg += "<polyline points=\"" + points + "\"" + style + "/>";
    }
  }
  return svg + "</svg>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const QByteArray bytes = size > 0 && data[0] == '#' ? shapesOf(data, size)
                                                      : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
  // Most runs draw from a fresh budget; some from one nearly spent.
  qint64 drawn = size % 7 == 0 ? 200LL * 1000 * 1000 - 1000 : 0;
  const qint64 before = drawn;
  QString why;
  const QByteArray png = DrawingAsPicture(bytes, &drawn, &why);
  if (size > 0) {
    // Drawn as a drawing of the page, at the size of its box.
    const QSize box(1 + int(data[0]) * 8, 1 + int(data[size - 1]) * 8);
    const std::unique_ptr<TDrawingJob> inPage = DrawingAsPictureJob(bytes, NewImportDrawingBudget(), box);
    inPage->Wait({}, {});
    if (inPage->Png().isEmpty() == inPage->Why().isEmpty()) std::abort();
  }
  if (png.isEmpty()) {
    if (why.isEmpty()) std::abort();
    return 0;
  }
  const QImage image = QImage::fromData(png, "PNG");
  if (image.isNull() || image.width() > 8000 || image.height() > 8000) std::abort();
  if (drawn != before + qint64(image.width()) * image.height() || drawn > 200LL * 1000 * 1000) std::abort();
  return 0;
}
