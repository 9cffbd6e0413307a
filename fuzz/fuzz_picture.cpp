// Picture bytes as any reader of the program gets them: read without a
// crash, a picture past the decoding limit refused with its reason before
// anything is decoded, and what is read within the limit.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "FuzzEnv.h"
#include "platform/PictureFile.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QImage image;
  QString error;
  PictureFormat format = PictureFormat::Unknown;
  if (LoadPictureData(bytes, &image, &error, &format)) {
    if (image.isNull() || image.format() != QImage::Format_ARGB32) std::abort();
    if (!PictureSizeDecodable(image.width(), image.height())) std::abort();
  } else {
    if (!image.isNull() || error.isEmpty()) std::abort();
  }
  return 0;
}
