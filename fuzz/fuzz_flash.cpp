// Flash movies as a download, an imported page or an older site file brings
// them: the frame size is read from any bytes without a crash, and a size
// that is read gives a stand-in picture of exactly that size, or is refused
// as too large to draw, never drawn at a cost the movie's few bytes ask for.
//
// Input: the movie. The seeds in fuzz/seeds/flash start it.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QFile>
#include <QImage>

#include "FuzzEnv.h"
#include "platform/PictureFile.h"
#include "publish/gwFlash.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  int w = -7, h = -7;
  if (!GetSwfSizeFromData(bytes, &w, &h)) {
    if (w != -7 || h != -7) std::abort();
    return 0;
  }
  if (w <= 0 || h <= 0) std::abort();
  static const QString movie = TempFolder + QStringLiteral("movie.swf");
  static const QString picture = TempFolder + QStringLiteral("swf.gif");
  QFile::remove(picture);
  // Large stand-ins within the limit cost their pixels: left to the tests,
  // so the target stays quick.
  if (PictureSizeDecodable(w, h) && qint64(w) * h > 4LL * 1024 * 1024) return 0;
  const bool drawn = SaveFlashPreview(movie, picture, w, h);
  if (drawn != PictureSizeDecodable(w, h)) std::abort();
  if (drawn) {
    QImage img;
    if (!LoadPicture(picture, &img) || img.size() != QSize(w, h)) std::abort();
  } else if (QFile::exists(picture)) {
    std::abort();
  }
  return 0;
}
