// A local SVG drawing as the page import's browser is given it as a picture:
// nothing may crash; a picture comes back as a PNG within the drawing limits
// (its side, the pixels one import draws), or none and why.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "FuzzEnv.h"
#include "model/dwPageImport.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // Most runs draw from a fresh budget; some from one nearly spent.
  qint64 drawn = size % 7 == 0 ? 200LL * 1000 * 1000 - 1000 : 0;
  const qint64 before = drawn;
  QString why;
  const QByteArray png = DrawingAsPicture(bytes, &drawn, &why);
  if (png.isEmpty()) {
    if (why.isEmpty()) std::abort();
    return 0;
  }
  const QImage image = QImage::fromData(png, "PNG");
  if (image.isNull() || image.width() > 8000 || image.height() > 8000) std::abort();
  if (drawn != before + qint64(image.width()) * image.height() || drawn > 200LL * 1000 * 1000) std::abort();
  return 0;
}
