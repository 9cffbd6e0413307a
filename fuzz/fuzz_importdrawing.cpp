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
  size_t at = 1;
  const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
  // A number spread over many scales: 0.001 .. 65000.
  const auto number = [&]() {
    const int hi = next(), lo = next();
    return QByteArray::number(double(hi * 256 + lo) / double(1 << (next() % 17)), 'g', 6);
  };
  const int side = 1 + next() * 8;
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(side) + "\" height=\"" +
                   QByteArray::number(1 + next() * 8) + "\" viewBox=\"0 0 " + number() + " " + number() + "\">";
  while (at < size) {
    QByteArray style = " fill=\"" + QByteArray(next() % 2 ? "red" : "none") + "\" stroke=\"#000\" stroke-width=\"" +
                       number() + "\"";
    if (next() % 2) style += " stroke-dasharray=\"" + number() + "," + number() + "\"";
    if (next() % 4 == 0) style += " transform=\"scale(" + number() + ")\"";
    switch (next() % 4) {
      case 0:
        svg += "<circle cx=\"" + number() + "\" cy=\"" + number() + "\" r=\"" + number() + "\"" + style + "/>";
        break;
      case 1:
        svg += "<rect x=\"" + number() + "\" y=\"" + number() + "\" width=\"" + number() + "\" height=\"" + number() +
               "\"" + style + "/>";
        break;
      case 2: {
        QByteArray points;
        for (int n = next() * 4; n > 0 && at < size; --n) points += number() + "," + number() + " ";
        svg += "<polygon points=\"" + points + "\"" + style + "/>";
        break;
      }
      default: {
        // A zigzag of many edges across the whole height.
        QByteArray points;
        const int n = next() * 40;
        for (int i = 0; i < n; ++i)
          points += QByteArray::number(double(i) * side / std::max(1, n)) + "," + (i % 2 ? "0 " : "10000 ");
        svg += "<polyline points=\"" + points + "\"" + style + "/>";
      }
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
