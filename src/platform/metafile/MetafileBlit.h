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

namespace tavolin {

// The size of a device-dependent bitmap as old Windows metafiles hold it (a
// header of type, width, height, bytes per row, planes and bits per pixel,
// then rows from the top); empty when the header is not one that can be
// read (one plane of 1, 24 or 32 bits) or its rows do not fit `size`.
QSize Bitmap16Size(const uchar* data, qint64 size);

// Its pixels: 1-bit ones take `zero` and `one` (a monochrome bitmap drawn
// in colour takes the text and background colours), others their own.
QImage DecodeBitmap16(const uchar* data, qint64 size, QRgb zero, QRgb one);

}  // namespace tavolin

namespace tavolin {

// A bitmap whose bits are a JPEG or PNG file: decoded only when the file
// says it is of the header's size; null otherwise.
QImage DecodeEmbeddedPicture(const uchar* data, qint64 size, bool png, QSize header);

}  // namespace tavolin
