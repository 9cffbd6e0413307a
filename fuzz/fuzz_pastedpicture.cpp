// A picture payload as another program may offer it: the first byte picks
// the formats offered, the second where the bytes split between the first
// format and the others. Any payload reads without a crash, is never asked
// for a picture Qt decodes itself, and what reads is within the decoding
// limit; what does not says why.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>

#include "FuzzEnv.h"
#include "platform/PastedPicture.h"
#include "platform/PictureFile.h"

using namespace tavolin;

namespace {

const char* const kTypes[] = {"image/png", "image/bmp", "image/x-ms-bmp", "image/jpeg",
                              "image/gif", "application/x-qt-image", "text/plain", "image/tiff"};

// As the platform's payloads of other programs: asking one for a picture
// would decode its bytes at whatever size they claim.
class ForeignPayload : public QMimeData {
 protected:
  QVariant retrieveData(const QString& type, QMetaType as) const override {
    if (as == QMetaType::fromType<QImage>()) std::abort();
    return QMimeData::retrieveData(type, as);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned mask = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  const qsizetype split = bytes.size() * data[1] / 255;
  ForeignPayload payload;
  bool offered = false, first = true;
  for (unsigned i = 0; i < sizeof kTypes / sizeof *kTypes; ++i) {
    if (!(mask & (1u << i))) continue;
    payload.setData(QLatin1String(kTypes[i]), first ? bytes.left(split) : bytes.mid(split));
    first = false;
    offered = offered || i < 6;
  }
  if (HasPastedPicture(payload) != offered) std::abort();
  QImage image(1, 1, QImage::Format_RGB32);
  QString error;
  if (ReadPastedPicture(payload, &image, &error)) {
    if (image.isNull() || image.format() != QImage::Format_ARGB32) std::abort();
    if (!PictureSizeDecodable(image.width(), image.height())) std::abort();
  } else {
    if (!image.isNull() || error.isEmpty()) std::abort();
    if (!offered && error != NoPastedPictureText()) std::abort();
  }
  return 0;
}
