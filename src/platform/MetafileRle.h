#pragma once
// Run-length compressed device-independent bitmaps (8 and 4 bits per pixel)
// as metafiles carry them. The bits come from files: runs, deltas and
// absolute stretches are checked against the data and the bitmap's size, so
// the work stays within the pixels the bitmap has.

#include <QImage>
#include <QList>
#include <QRgb>

namespace tavolin {

// Expands `size` bytes of RLE8 (bitsPerPixel 8) or RLE4 (4) data into a
// width x height picture, the first row of the data at the bottom. Pixels
// the data leaves out (deltas, lines or the bitmap ended early) stay
// transparent; indexes beyond the palette are black. Null when the size or
// depth cannot be expanded.
QImage ExpandRleBitmap(const uchar* data, qint64 size, int width, int height, int bitsPerPixel,
                       const QList<QRgb>& palette);

}  // namespace tavolin
