#pragma once
// Masked copies of bitmaps, as metafiles' masked and parallelogram blits
// ask for them.

#include <QImage>
#include <QPoint>
#include <QRect>

namespace tavolin {

// Whether a mask pixel is set: masks are monochrome, light pixels set.
bool MaskPixelSet(QRgb c);

// The part `source` of `image` (clipped to it) with the pixels kept where
// the mask is set (whereSet) or clear (!whereSet), the others transparent.
// Mask pixel maskOrigin + (x, y) goes with pixel source.topLeft() + (x, y);
// pixels beyond the mask count as clear. Null when nothing is left.
QImage MaskedImage(const QImage& image, QRect source, const QImage& mask, QPoint maskOrigin, bool whereSet);

}  // namespace tavolin
