/*
 * Cuts a rectangle out of an image and clears each pixel whose mask pixel is not in the wanted
 * state, walking both as 32-bit ARGB scan lines.
 */
#include "platform/MetafileBlit.h"

namespace tavolin {

bool MaskPixelSet(QRgb c) { return qAlpha(c) >= 128 && qGray(c) >= 128; }

QImage MaskedImage(const QImage& image, QRect source, const QImage& mask, QPoint maskOrigin, bool whereSet) {
  const QRect clipped = source & image.rect();
  if (clipped.isEmpty()) return {};
  // Clipping moves the copy's origin, so the mask origin moves with it: a source starting at x =
  // -2 clipped to x = 0 shifts maskOrigin right by 2.
  maskOrigin += clipped.topLeft() - source.topLeft();
  QImage out = image.copy(clipped).convertToFormat(QImage::Format_ARGB32);
  const QImage m = mask.isNull() ? QImage() : mask.convertToFormat(QImage::Format_ARGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const int my = maskOrigin.y() + y;
    const QRgb* maskLine = my >= 0 && my < m.height() ? reinterpret_cast<const QRgb*>(m.constScanLine(my)) : nullptr;
    for (int x = 0; x < out.width(); ++x) {
      const int mx = maskOrigin.x() + x;
      const bool set = maskLine && mx >= 0 && mx < m.width() && MaskPixelSet(maskLine[mx]);
      // Zero is fully transparent black.
      if (set != whereSet) line[x] = 0;
    }
  }
  return out;
}

}  // namespace tavolin
