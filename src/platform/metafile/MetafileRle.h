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
// depth cannot be expanded. With `rows` (0 <= rows <= height) only the
// bottom `rows` rows are made: the picture's top row is row height - rows.
QImage ExpandRleBitmap(const uchar* data, qint64 size, int width, int height, int bitsPerPixel,
                       const QList<QRgb>& palette, int rows = -1);
// How many rows from the bottom the data puts pixels in (0 when none), found
// without making the picture: data of a few bytes may claim a huge bitmap.
int RleRowsReached(const uchar* data, qint64 size, int width, int height, int bitsPerPixel);

}  // namespace tavolin
