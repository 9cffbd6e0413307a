#include "richtext/RVGraphic.h"

#include <QBuffer>
#include <QImageReader>

namespace tavolin {

bool TRVGraphic::IsRegisteredClass(const QByteArray& className) {
  return className == "TBitmap" || className == "TIcon" || className == "TMetafile" ||
         className == "TJPEGImage";
}

bool TRVGraphic::HasKnownSignature(const QByteArray& data) {
  return data.startsWith("GIF87a") || data.startsWith("GIF89a") ||
         data.startsWith("\x89PNG\r\n\x1a\n");
}

bool TRVGraphic::CanDecode() const {
  if (Data.isEmpty()) return false;
  if (IsMetafile()) return true;
  return Size().isValid() && !Size().isEmpty();
}

QSize TRVGraphic::Size() const {
  if (!sizeKnown_) {
    sizeKnown_ = true;
    size_ = QSize(0, 0);
    if (!Data.isEmpty() && !IsMetafile()) {
      QBuffer buffer;
      buffer.setData(Data);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      const QSize s = reader.size();
      if (s.isValid()) {
        size_ = s;
      } else {
        const QImage image = reader.read();
        if (!image.isNull()) size_ = image.size();
      }
    }
  }
  return size_;
}

}  // namespace tavolin
