#pragma once
// Masked copies of bitmaps, as metafiles' masked and parallelogram blits
// ask for them.

#include <QImage>
#include <QPoint>
#include <QPointF>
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

namespace tavolin {

// A 32-bit bitmap's alpha bytes (its colours already premultiplied by them)
// put back into the picture decodeDib made of it: rows of `bits` run from
// the bottom when bottomUp. Colours above their alpha are lowered to it.
QImage WithDibAlpha(const QImage& image, const uchar* bits, qint64 size, bool bottomUp);

// The pixels of `color` (0xRRGGBB) made transparent.
QImage WithoutColor(const QImage& image, QRgb color);

// A triangle shaded from its corners' colours, drawn into a picture of
// `bounds` (device pixels); pixels outside the triangle stay transparent.
QImage ShadedTriangle(const QPointF corners[3], const QRgb colors[3], const QRect& bounds);

}  // namespace tavolin
