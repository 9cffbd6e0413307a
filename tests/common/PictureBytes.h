#pragma once
// Small encoded pictures for tests, and the same with a header that claims
// another size than the pixels that follow: the few bytes a hostile payload
// needs to stand for a huge picture.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace tavolin::test {

// A w x h picture of one colour in Qt's format ("PNG", "BMP", "JPEG" ...);
// a colour that is not opaque keeps its alpha where the format can.
inline QByteArray EncodedPicture(int w, int h, const char* format, QColor colour = QColor(10, 120, 200)) {
  QImage image(w, h, colour.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&out, format));
  return bytes;
}

inline QByteArray PngOf(int w, int h, QColor colour = Qt::blue) { return EncodedPicture(w, h, "PNG", colour); }

// A whole 4 x 4 bitmap whose header claims w x h.
inline QByteArray BmpClaiming(qint32 w, qint32 h) {
  QByteArray bytes = EncodedPicture(4, 4, "BMP");
  qToLittleEndian<qint32>(w, bytes.data() + 18);
  qToLittleEndian<qint32>(h, bytes.data() + 22);
  return bytes;
}

// A whole 4 x 4 PNG whose header (with its checksum) claims w x h.
inline QByteArray PngClaiming(quint32 w, quint32 h) {
  QByteArray bytes = EncodedPicture(4, 4, "PNG");
  qToBigEndian<quint32>(w, bytes.data() + 16);
  qToBigEndian<quint32>(h, bytes.data() + 20);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17);
  qToBigEndian<quint32>(quint32(crc), bytes.data() + 29);
  return bytes;
}

}  // namespace tavolin::test
