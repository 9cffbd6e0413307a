// A picture file as HTML import, text boxes and list bullets read it
// (ReadRVPictureFile): any file gives a status without a crash; a picture
// that is read keeps to both limits, bytes and pixels, with what it decoded
// too; one that is refused says which limit or why.
//
// Input: the first byte picks the limits and whether the picture is decoded;
// the rest is the file. The picture seeds (fuzz/seeds/picture) start it.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include "FuzzEnv.h"
#include "richtext/document/RVGraphic.h"

using namespace tavolin;

namespace {
QString g_file;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  g_file = TempFolder + QStringLiteral("picture.bin");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t pick = size > 0 ? data[0] : 0;
  const QByteArray bytes = size > 0 ? QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))
                                    : QByteArray();
  {
    QFile f(g_file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
  }
  const bool decode = pick & 1;
  const qint64 maxBytes = (pick & 2) ? 64 : 1 << 20;
  const qint64 maxPixels = (pick & 4) ? 256 : 4 << 20;
  const TRVPictureFile r = ReadRVPictureFile(g_file, maxBytes, maxPixels, decode);
  switch (r.status) {
    case TRVPictureFile::Read: {
      if (bytes.size() > maxBytes) std::abort();
      if (!r.size.isValid() || r.size.isEmpty()) std::abort();
      if (qint64(r.size.width()) * r.size.height() > maxPixels) std::abort();
      if (r.graphic.Data.isEmpty()) std::abort();
      // What was decoded is no larger than the limit either, whatever the
      // header said.
      if (!r.image.isNull() && qint64(r.image.width()) * r.image.height() > maxPixels) std::abort();
      if (decode && r.image.isNull()) std::abort();
      break;
    }
    case TRVPictureFile::TooManyBytes:
      if (bytes.size() <= maxBytes) std::abort();
      break;
    case TRVPictureFile::TooManyPixels:
      if (qint64(r.size.width()) * r.size.height() <= maxPixels) std::abort();
      break;
    case TRVPictureFile::NotAPicture:
    case TRVPictureFile::CannotDecode:
      if (!r.graphic.Data.isEmpty()) std::abort();
      break;
    case TRVPictureFile::CannotOpen:
      std::abort();  // the file was just written
  }
  return 0;
}
