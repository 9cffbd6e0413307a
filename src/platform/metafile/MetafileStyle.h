#pragma once
// How Windows draws a pen's dashes and a brush's hatches and monochrome
// patterns, as metafiles expect them: patterns are tiles of device pixels,
// and the bits of a monochrome one take the colours in force when it is used.

#include <QImage>
#include <QList>
#include <QRgb>

namespace tavolin {

// The 8 x 8 tile of a hatch style (0 horizontal ... 5 diagonal cross) as a
// monochrome pattern: 0 bits are the hatch lines. Null for other styles.
QImage HatchTile(int hatch);

// A monochrome pattern from 1-bit rows of bits (the leftmost pixel in the
// high bit, each row padded to 32 bits) of `width` x `height` pixels; rows
// from the bottom when bottomUp. Only the rows the bits hold are made (from
// the picture's top when they run down, else its bottom). Each pixel keeps
// its bit: 0 or 1. Null when no row fits.
QImage MonoPattern(const uchar* bits, qint64 size, int width, int height, bool bottomUp);

// The same from a picture whose pixels are `zero` or another colour.
QImage MonoPatternOf(const QImage& image, QRgb zero);

// A monochrome pattern in colour: 0 bits in `zero`, 1 bits in `one`
// (premultiplied; a transparent `one` leaves what is under it).
QImage ColoredPattern(const QImage& mono, QRgb zero, QRgb one);

// The dashes and gaps of a pen style (1 dash ... 4 dash-dot-dot, 8
// alternate) as Windows draws them: in device pixels for a one-pixel pen,
// in pen widths for a geometric one. Empty for a solid style.
QList<double> PenDashes(int style, bool geometric);

// Windows measures a mitred join from its inner corner to its tip in pen
// widths and bevels one that passes the limit (10 unless a picture sets
// another): the painter's SVG mitre join works the same way.
inline constexpr double kDefaultMiterLimit = 10;

}  // namespace tavolin
