#include "platform/metafile/MetafileRle.h"

#include <algorithm>

namespace tavolin {

namespace {

// Walks the data, calling put(x, row, index) for each pixel inside the
// bitmap (rows counted from the bottom).
template <typename Put>
void walkRle(const uchar* data, qint64 size, int width, int height, int bitsPerPixel, Put&& put) {
  qint64 x = 0, row = 0;
  const auto pixel = [&](int index) {
    if (x < width && row < height) put(int(x), int(row), index);
    ++x;
  };
  qint64 at = 0;
  while (at + 1 < size && row < height) {
    const int count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      // A run: one index, or two alternating ones in 4-bit data. Pixels past
      // the line's end are dropped (x stays at the end until the line ends).
      for (int i = 0; i < count && x < width; ++i) pixel(bitsPerPixel == 8 ? value : (i & 1) ? value & 0x0F : value >> 4);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta: right and up
        if (at + 1 >= size) return;
        x += data[at];
        row += data[at + 1];
        at += 2;
        break;
      default: {  // absolute: `value` indexes, padded to a 16-bit boundary
        const qint64 bytes = bitsPerPixel == 8 ? value : (value + 1) / 2;
        if (at + bytes > size) return;
        for (int i = 0; i < value && x < width; ++i)
          pixel(bitsPerPixel == 8 ? data[at + i] : (i & 1) ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4);
        at += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

int RleRowsReached(const uchar* data, qint64 size, int width, int height, int bitsPerPixel) {
  if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 4) || size <= 0 || !data) return 0;
  int rows = 0;
  walkRle(data, size, width, height, bitsPerPixel, [&](int, int row, int) { rows = std::max(rows, row + 1); });
  return rows;
}

QImage ExpandRleBitmap(const uchar* data, qint64 size, int width, int height, int bitsPerPixel,
                       const QList<QRgb>& palette, int rows) {
  if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 4) || size < 0 || (size > 0 && !data))
    return {};
  if (rows < 0) rows = height;
  if (rows == 0) return {};
  rows = std::min(rows, height);
  QImage image(width, rows, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  const auto color = [&](int index) { return (index < palette.size() ? palette[index] : qRgb(0, 0, 0)) | 0xFF000000; };
  // The data's rows run from the bottom up.
  walkRle(data, size, width, height, bitsPerPixel, [&](int x, int row, int index) {
    if (row < rows) reinterpret_cast<QRgb*>(image.scanLine(rows - 1 - row))[x] = color(index);
  });
  return image;
}

}  // namespace tavolin
