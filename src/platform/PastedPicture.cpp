#include "platform/PastedPicture.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QVariant>

#include <typeinfo>

#include "platform/AlphaPixels.h"
#include "platform/PictureFile.h"

namespace tavolin {

namespace {

// Lossless and compact first; Qt's own name last, since a foreign payload
// gives under it the bytes of one of the others.
const char* const kPictureTypes[] = {"image/png", "image/bmp", "image/x-bmp", "image/x-ms-bmp",
                                     "image/jpeg", "image/gif", "application/x-qt-image"};
const QLatin1String kQtImage("application/x-qt-image");

// A picture held decoded by a payload of this process (QClipboard::setImage).
// Only a plain QMimeData is one: the platform's payloads from other programs
// are subclasses that decode their bytes when asked for a picture.
bool heldPicture(const QMimeData& data, QImage* image, QString* error) {
  if (typeid(data) != typeid(QMimeData)) return false;
  const QVariant held = data.imageData();
  if (held.metaType() != QMetaType::fromType<QImage>()) return false;
  const QImage picture = held.value<QImage>();
  if (picture.isNull()) {
    *error = PastedPictureEmptyText();
  } else if (!PictureSizeDecodable(picture.width(), picture.height())) {
    *error = PictureTooLargeText(picture.width(), picture.height());
  } else {
    *image = StraightArgb32(picture);
    image->setDotsPerMeterX(kDotsPerMeter96);
    image->setDotsPerMeterY(kDotsPerMeter96);
  }
  return true;
}

}  // namespace

QString PastedPictureEmptyText() { return QStringLiteral("The picture on the clipboard is empty."); }

QString NoPastedPictureText() { return QStringLiteral("The clipboard holds no picture."); }

bool HasPastedPicture(const QMimeData& data) {
  for (const char* type : kPictureTypes)
    if (data.hasFormat(QLatin1String(type))) return true;
  return false;
}

bool ReadPastedPicture(const QMimeData& data, QImage* image, QString* error) {
  QImage picture;
  QString firstError;
  for (const char* type : kPictureTypes) {
    const QLatin1String name(type);
    if (!data.hasFormat(name)) continue;
    const QByteArray bytes = data.data(name);
    QString why;
    if (bytes.isEmpty() && name == kQtImage && heldPicture(data, &picture, &why)) {
      if (!picture.isNull()) break;
    } else if (bytes.isEmpty()) {
      why = PastedPictureEmptyText();
    } else if (LoadPictureData(bytes, &picture, &why)) {
      break;
    }
    if (firstError.isEmpty()) firstError = why;
  }
  if (picture.isNull() && firstError.isEmpty()) firstError = NoPastedPictureText();
  if (image) *image = picture;
  if (error && picture.isNull()) *error = firstError;
  return !picture.isNull();
}

}  // namespace tavolin
