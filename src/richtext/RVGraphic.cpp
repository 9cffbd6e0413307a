/*
 * Keeps a picture's bytes in Data and works out its pixel size only when asked, caching it in
 * size_ with the sizeKnown_ flag. Both loaders clear that flag, so the next Size() reads the new
 * bytes. The bytes go into RVF either as hex text or in binary as a 4-byte little-endian length
 * followed by the bytes.
 */
#include "richtext/RVGraphic.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include "richtext/RVFMisc.h"

namespace tavolin {

// True only for these four exact class names; the comparison is case-sensitive.
bool TRVGraphic::IsRegisteredClass(const QByteArray& className) {
  return className == "TBitmap" || className == "TIcon" || className == "TMetafile" ||
         className == "TJPEGImage";
}

// Only the GIF87a, GIF89a and PNG signatures are recognised, so JPEG or BMP bytes answer false.
bool TRVGraphic::HasKnownSignature(const QByteArray& data) {
  return data.startsWith("GIF87a") || data.startsWith("GIF89a") ||
         data.startsWith("\x89PNG\r\n\x1a\n");
}

// A metafile counts as decodable without reading a size; any other picture needs a width and
// height above zero.
bool TRVGraphic::CanDecode() const {
  if (Data.isEmpty()) return false;
  if (IsMetafile()) return true;
  return Size().isValid() && !Size().isEmpty();
}

QSize TRVGraphic::Size() const {
  // The first call decides the size; unreadable bytes give 0x0, and that result stays cached until
  // a loader clears sizeKnown_.
  if (!sizeKnown_) {
    sizeKnown_ = true;
    size_ = QSize(0, 0);
    if (!Data.isEmpty() && !IsMetafile()) {
      QBuffer buffer;
      buffer.setData(Data);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      // The reader tries the header first; only when that gives no size is the whole picture
      // decoded.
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

QByteArray RVFSavePicture(const TRVGraphic& graphic) { return RVFStringToHex(graphic.Data); }

bool RVFLoadPicture(const QByteArray& hex, TRVGraphic& graphic) {
  QByteArray data;
  const bool ok = RVFHexToStream(hex, data);
  graphic.Data = data;
  // Data is replaced even when the hex did not convert fully.
  graphic.sizeKnown_ = false;
  return ok;
}

void RVFSavePictureBinary(QByteArray& stream, const TRVGraphic& graphic) {
  char len[4];
  // The length goes first, little-endian: a 300-byte picture is written as 2C 01 00 00 followed by
  // its 300 bytes.
  qToLittleEndian<quint32>(static_cast<quint32>(graphic.Data.size()), len);
  stream.append(len, 4);
  stream += graphic.Data;
}

bool RVFLoadPictureBinary(const QByteArray& stream, qsizetype& pos, TRVGraphic& graphic) {
  // Fewer than four bytes left (or a negative pos) fails with pos and graphic untouched.
  if (pos < 0 || stream.size() - pos < 4) return false;
  const quint32 n = qFromLittleEndian<quint32>(stream.constData() + pos);
  // A length larger than the bytes that remain fails here, before anything is changed.
  if (n > static_cast<quint64>(stream.size() - pos - 4)) return false;
  graphic.Data = stream.mid(pos + 4, n);
  graphic.sizeKnown_ = false;
  pos += 4 + n;
  return true;
}

}  // namespace tavolin
