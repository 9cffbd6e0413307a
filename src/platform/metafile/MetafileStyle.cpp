/*
 * Builds the tiles and dash lists a painter needs to reproduce metafile pens and brushes. The tile
 * makers all produce Format_Mono images in which each pixel is a 0 or 1 bit. ColoredPattern turns
 * such a tile into colour by mapping bit 0 and bit 1 to two colours, so the same tile can take
 * whatever colours are current when it is used.
 */
#include "platform/metafile/MetafileStyle.h"

#include <algorithm>
#include <cstring>

namespace tavolin {

QImage HatchTile(int hatch) {
  // Set bits are the lines here; the tile keeps them as 0 bits.
  static const uchar rows[6][8] = {
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // down from the left
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // up from the left
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // cross
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
  };
  if (hatch < 0 || hatch >= 6) return {};
  QImage tile(8, 8, QImage::Format_Mono);
  // Each 8-pixel row fits in one byte, inverted so that the table's set bits become the 0 bits
  // that mark the lines.
  for (int y = 0; y < 8; ++y) *tile.scanLine(y) = uchar(~rows[hatch][y]);
  return tile;
}

QImage MonoPattern(const uchar* bits, qint64 size, int width, int height, bool bottomUp) {
  if (!bits || width <= 0 || height <= 0) return {};
  // Source rows are padded to 4 bytes, but only the bytes that hold pixels are copied. For width
  // 10, the stride is 4 and 2 bytes are copied; with 12 bytes of data and height 8, only 3 rows
  // are made.
  const qint64 stride = ((qint64(width) + 31) / 32) * 4;
  const qint64 rows = std::min<qint64>(height, size / stride);
  if (rows <= 0) return {};
  QImage out(width, int(rows), QImage::Format_Mono);
  if (out.isNull()) return {};
  const qint64 used = (qint64(width) + 7) / 8;
  for (qint64 r = 0; r < rows; ++r) {
    const qint64 y = bottomUp ? rows - 1 - r : r;
    std::memcpy(out.scanLine(int(y)), bits + r * stride, size_t(used));
  }
  return out;
}

QImage MonoPatternOf(const QImage& image, QRgb zero) {
  if (image.isNull()) return {};
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QImage out(rgb.size(), QImage::Format_Mono);
  if (out.isNull()) return {};
  out.fill(1);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (zero & 0xFFFFFF)) out.setPixel(x, y, 0);
  }
  return out;
}

QImage ColoredPattern(const QImage& mono, QRgb zero, QRgb one) {
  if (mono.isNull()) return {};
  QImage tile = mono;
  tile.setColorTable({qPremultiply(zero), qPremultiply(one)});
  return tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QList<double> PenDashes(int style, bool geometric) {
  switch (style) {
    case 1: return geometric ? QList<double>{3, 1} : QList<double>{18, 6};
    case 2: return geometric ? QList<double>{1, 1} : QList<double>{3, 3};
    case 3: return geometric ? QList<double>{3, 1, 1, 1} : QList<double>{9, 6, 3, 6};
    case 4: return geometric ? QList<double>{3, 1, 1, 1, 1, 1} : QList<double>{9, 3, 3, 3, 3, 3};
    case 8: return {1, 1};
    default: return {};
  }
}

}  // namespace tavolin
