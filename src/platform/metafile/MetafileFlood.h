#pragma once
// Flood fills on a picture's pixels, as a metafile asks for them: from a
// point, through the pixels joined to it that are not of a border colour, or
// that are of a surface colour.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace tavolin {

// The pixels of `pixels` within `bounds` a fill from `start` reaches, as a
// mask of the bounds' size (255 where filled, 0 elsewhere). By border it
// spreads through pixels that are nearer the start pixel's colour than
// `color` (so a drawn edge softened by anti-aliasing still holds it); by
// surface, through pixels of `color`. Transparent pixels count as white, as
// pictures are shown over white. At most maxPixels pixels are filled; *filled
// tells how many were. Empty when the start lies outside or nothing matches.
QImage FloodFillMask(const QImage& pixels, QPoint start, QRect bounds, QRgb color, bool surface, qint64 maxPixels,
                     qint64* filled);

}  // namespace tavolin
