// An SVG file as every picture reader of the program meets it (its bytes, and
// the drawer at a size a page could give it): nothing may crash; a picture
// comes back within the drawing limits (its side, its pixels), or none and
// why. The budget keeps every run short: run with -timeout=30, and a drawing
// that takes longer (its work counted too low) is a finding. Built against
// the platform layer alone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "platform/PictureFile.h"
#include "platform/SvgDrawing.h"
#include "SvgShapeBytes.h"

using namespace tavolin;

// The font libraries keep caches of their own for the life of the process
// (as in FuzzEnv.h, which this target, built on the platform layer alone,
// does not include).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libfreetype\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

namespace {

// Input that starts with '#' is read as numbers for shapes, so that the
// work count meets gradients, references, pictures and sizes the fuzzer
// would seldom spell.
QByteArray shapesOf(const uint8_t* data, size_t size) {
  fuzz::SvgShapeBytes in(data, size);
  const int width = 1 + in.next() * 16, height = 1 + in.next() * 16;
  QByteArray svg = in.openSvg(width, height, " xmlns:xlink=\"http://www.w3.org/1999/xlink\"") +
                   "<defs><linearGradient id=\"g\"><stop "
                   "offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                   "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" "
                   "stop-opacity=\"0\"/></radialGradient></defs>";
  int shapes = 0;
  while (in.more()) {
    static const char* const paints[] = {"url(#g)", "url(#r)", "none", "#123"};
    QByteArray style = " id=\"s" + QByteArray::number(shapes++) + "\" fill=\"" + paints[in.next() % 4] +
                       "\" stroke=\"" + paints[in.next() % 4] + "\" stroke-width=\"" + in.number() + "\"";
    if (in.next() % 3 == 0) style += " stroke-dasharray=\"" + in.number() + "," + in.number() + "\"";
    if (in.next() % 4 == 0) style += " transform=\"scale(" + in.number() + ") rotate(" + in.number() + ")\"";
    if (in.next() % 5 == 0) style += " opacity=\"0.5\"";
    switch (const int kind = in.next() % 5) {
      case 2: {
        // A use of an earlier shape, or of a group of many.
        const int n = 1 + in.next() % 16;
        svg += "<g" + style + ">";
        for (int i = 0; i < n; ++i)
          svg += "<use xlink:href=\"#s" + QByteArray::number(in.next() % std::max(1, shapes)) + "\"/>";
        svg += "</g>";
        break;
      }
      case 3:
        svg += "<text x=\"" + in.number() + "\" y=\"" + in.number() + "\" font-size=\"" + in.number() + "\"" + style +
               ">Ag</text>";
        break;
      default: svg += in.plainShape(kind == 4 ? 2 : kind, style);
    }
  }
  return svg + "</svg>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  const QByteArray bytes = size > 0 && data[0] == '#' ? shapesOf(data, size)
                                                      : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
  // As a picture file's bytes: decoded within the program's limits, or not.
  QImage image;
  QString why;
  if (LoadPictureData(bytes, &image, &why)) {
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxDecodedPicturePixels) std::abort();
  } else if (!image.isNull() || why.isEmpty()) {
    std::abort();
  }
  // Drawn at a size a page gives it.
  if (size > 1) {
    const QSize box(1 + int(data[size - 2]) * 4, 1 + int(data[size - 1]) * 4);
    QString drawnWhy;
    const QImage drawn = DrawSvgPicture(bytes, box, &drawnWhy);
    if (drawn.isNull() == drawnWhy.isEmpty()) std::abort();
    if (!drawn.isNull() && drawn.size() != box) std::abort();
  }
  return 0;
}
