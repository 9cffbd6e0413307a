/*
 * Pixel work that metafile blits and bitmap records need. It cuts a source rectangle out under a
 * monochrome mask, puts a 32-bit bitmap's alpha bytes back, keys out one colour, shades a triangle
 * from its corners, and decodes old 16-bit device bitmaps and embedded JPEG or PNG files. Each
 * function builds and returns a new QImage, and no state is shared between calls. The decoders
 * check header sizes against the data, and the embedded picture's size against its header, before
 * any pixel is read.
 */
#include "platform/metafile/MetafileBlit.h"

#include "platform/ImageAllocationLimit.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace tavolin {

bool MaskPixelSet(QRgb c) { return qAlpha(c) >= 128 && qGray(c) >= 128; }

QImage MaskedImage(const QImage& image, QRect source, const QImage& mask, QPoint maskOrigin, bool whereSet) {
  const QRect clipped = source & image.rect();
  if (clipped.isEmpty()) return {};
  // Clipping moves the top-left, and the mask origin moves with it so pairs stay aligned: a source
  // at (-2, 0) clipped to (0, 0) shifts maskOrigin by +2 in x.
  maskOrigin += clipped.topLeft() - source.topLeft();
  QImage out = image.copy(clipped).convertToFormat(QImage::Format_ARGB32);
  // A null mask stays null with height 0, so every pixel counts as clear.
  const QImage m = mask.isNull() ? QImage() : mask.convertToFormat(QImage::Format_ARGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const int my = maskOrigin.y() + y;
    const QRgb* maskLine = my >= 0 && my < m.height() ? reinterpret_cast<const QRgb*>(m.constScanLine(my)) : nullptr;
    for (int x = 0; x < out.width(); ++x) {
      const int mx = maskOrigin.x() + x;
      const bool set = maskLine && mx >= 0 && mx < m.width() && MaskPixelSet(maskLine[mx]);
      // Pixels whose mask state differs from whereSet become fully transparent (0).
      if (set != whereSet) line[x] = 0;
    }
  }
  return out;
}

}  // namespace tavolin

namespace tavolin {

QImage WithDibAlpha(const QImage& image, const uchar* bits, qint64 size, bool bottomUp) {
  if (image.isNull() || !bits) return image;
  // Each source row is exactly width times 4 bytes, one byte each of blue, green, red and alpha.
  const qint64 stride = qint64(image.width()) * 4;
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  for (int y = 0; y < out.height(); ++y) {
    const qint64 row = bottomUp ? out.height() - 1 - y : y;
    // Rows that would run past `size` are skipped and keep the converted colours.
    if ((row + 1) * stride > size) continue;
    const uchar* src = bits + row * stride;
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int a = src[4 * x + 3];
      // Clamping keeps the premultiplied pixel valid: red 200 under alpha 100 becomes 100.
      line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
    }
  }
  return out;
}

QImage WithoutColor(const QImage& image, QRgb color) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (color & 0xFFFFFF)) line[x] = 0;
  }
  return out;
}

QImage ShadedTriangle(const QPointF corners[3], const QRgb colors[3], const QRect& bounds) {
  if (bounds.isEmpty()) return {};
  QImage out(bounds.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  const QPointF a = corners[0], b = corners[1], c = corners[2];
  // This is twice the signed area; the negated test also rejects NaN, leaving a transparent
  // picture for collinear corners.
  const double area = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
  if (!(std::abs(area) > 1e-9)) return out;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Weights are taken at pixel centres, offset into device space by bounds.
    const double py = bounds.top() + y + 0.5;
    for (int x = 0; x < out.width(); ++x) {
      const double px = bounds.left() + x + 0.5;
      // Barycentric weights: all of one sign inside.
      const double wa = ((b.x() - px) * (c.y() - py) - (c.x() - px) * (b.y() - py)) / area;
      const double wb = ((c.x() - px) * (a.y() - py) - (a.x() - px) * (c.y() - py)) / area;
      const double wc = 1 - wa - wb;
      // A zero weight counts as inside, so pixels on an edge are drawn.
      if (wa < 0 || wb < 0 || wc < 0) continue;
      const auto mix = [&](int (*ch)(QRgb)) {
        return std::clamp(int(std::lround(wa * ch(colors[0]) + wb * ch(colors[1]) + wc * ch(colors[2]))), 0, 255);
      };
      line[x] = qRgb(mix(qRed), mix(qGreen), mix(qBlue));
    }
  }
  return out;
}

}  // namespace tavolin

namespace tavolin {

namespace {

struct Bitmap16 {
  int width = 0, height = 0, rowBytes = 0, bits = 0;
};

Bitmap16 readBitmap16(const uchar* p, qint64 n) {
  if (!p || n < 10) return {};
  const auto i16 = [&](int at) { return int(qint16(quint16(p[at] | p[at + 1] << 8))); };
  // The fields are little-endian signed 16-bit values: width at 2, height at 4, bytes per row at
  // 6, then planes at byte 8 and bits at byte 9.
  Bitmap16 b{i16(2), i16(4), i16(6), p[9]};
  const int planes = p[8];
  if (b.width <= 0 || b.height <= 0 || planes != 1 || (b.bits != 1 && b.bits != 24 && b.bits != 32)) return {};
  // A row must hold its pixels rounded up to bytes (width 10 at 1 bit needs 2), and all rows must
  // fit after the 10-byte header.
  if (qint64(b.rowBytes) < (qint64(b.width) * b.bits + 7) / 8 || 10 + qint64(b.rowBytes) * b.height > n) return {};
  return b;
}

}  // namespace

QSize Bitmap16Size(const uchar* data, qint64 size) {
  const Bitmap16 b = readBitmap16(data, size);
  return b.width > 0 ? QSize(b.width, b.height) : QSize();
}

QImage DecodeBitmap16(const uchar* data, qint64 size, QRgb zero, QRgb one) {
  const Bitmap16 b = readBitmap16(data, size);
  if (b.width <= 0) return {};
  QImage out(b.width, b.height, QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < b.height; ++y) {
    const uchar* row = data + 10 + qint64(b.rowBytes) * y;
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < b.width; ++x) {
      switch (b.bits) {
        // The most significant bit is the leftmost pixel.
        case 1: line[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? one : zero; break;
        case 24: line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: line[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
      }
      // Every decoded pixel is made opaque.
      line[x] |= 0xFF000000;
    }
  }
  return out;
}

}  // namespace tavolin

namespace tavolin {

QImage DecodeEmbeddedPicture(const uchar* data, qint64 size, bool png, QSize header) {
  if (!data || size <= 0) return {};
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, png ? "png" : "jpeg");
  // The format given above is used whatever the bytes look like.
  reader.setDecideFormatFromContent(false);
  // The header's size was charged before: a file of another size is refused
  // before it is decoded.
  if (reader.size() != header) return {};
  QImage image;
  {
    const ScopedImageAllocationLimit limit(
        int(std::min<qint64>(1024, qint64(header.width()) * header.height() * 8 / (1024 * 1024) + 1)));
    image = reader.read();
  }
  // The decoded image is checked again, since the reader may return another size or a null image.
  if (image.size() != header) return {};
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace tavolin
