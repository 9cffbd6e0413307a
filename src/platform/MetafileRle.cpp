#include "platform/MetafileRle.h"

namespace tavolin {

QImage ExpandRleBitmap(const uchar* data, qint64 size, int width, int height, int bitsPerPixel,
                       const QList<QRgb>& palette) {
  if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 4) || size < 0 || (size > 0 && !data))
    return {};
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  const auto color = [&](int index) { return (index < palette.size() ? palette[index] : qRgb(0, 0, 0)) | 0xFF000000; };
  // The data's rows run from the bottom up.
  qint64 x = 0, row = 0;
  const auto put = [&](int index) {
    if (x < width && row < height) reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - row)))[x] = color(index);
    ++x;
  };
  qint64 at = 0;
  while (at + 1 < size && row < height) {
    const int count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      // A run: one index, or two alternating ones in 4-bit data. Pixels past
      // the line's end are dropped (x stays at the end until the line ends).
      for (int i = 0; i < count && x < width; ++i) put(bitsPerPixel == 8 ? value : (i & 1) ? value & 0x0F : value >> 4);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        return image;
      case 2:  // delta: right and up
        if (at + 1 >= size) return image;
        x += data[at];
        row += data[at + 1];
        at += 2;
        break;
      default: {  // absolute: `value` indexes, padded to a 16-bit boundary
        const qint64 bytes = bitsPerPixel == 8 ? value : (value + 1) / 2;
        if (at + bytes > size) return image;
        for (int i = 0; i < value && x < width; ++i)
          put(bitsPerPixel == 8 ? data[at + i] : (i & 1) ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4);
        at += bytes + (bytes & 1);
        break;
      }
    }
  }
  return image;
}

}  // namespace tavolin
