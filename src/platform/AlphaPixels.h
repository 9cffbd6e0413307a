#pragma once
// Exact conversions between straight and premultiplied alpha.
//
// Qt chooses its own conversion routines by processor when the program runs,
// and they round differently from one another, so a picture with transparency
// that went through them is not the same bytes on every machine. Every path of
// the program that turns premultiplied pixels into straight ones, or back,
// goes through these instead.
//
// Straight to premultiplied: each colour becomes round(c * a / 255) (a half
// cannot occur, 255 being odd). Premultiplied to straight: alpha 0 gives 0
// (all four channels); otherwise each colour becomes min(255, round(c * 255 /
// a)) with halves rounded up. Premultiplying the straight form of a valid
// premultiplied pixel gives that pixel back.

#include <QImage>

namespace tavolin {

// 0xAARRGGBB pixels.
quint32 PremultiplyPixel(quint32 argb);
quint32 UnpremultiplyPixel(quint32 premultiplied);

// `count` pixels from `in` to `out`; `in` may be `out`.
void PremultiplyLine(const quint32* in, quint32* out, int count);
void UnpremultiplyLine(const quint32* in, quint32* out, int count);

// A copy in Format_ARGB32 (straight alpha) of a picture in any format, never
// through Qt's premultiplied conversions. An ARGB32 picture comes back shared.
QImage StraightArgb32(const QImage& image);
// A copy in Format_ARGB32_Premultiplied of a picture in any format. A
// picture already in that format comes back shared.
QImage PremultipliedArgb32(const QImage& image);
// An opaque copy keeping each pixel's straight colour (alpha dropped, not
// laid over anything), in RGB32 or another format without alpha.
QImage WithoutAlpha(const QImage& image, QImage::Format format = QImage::Format_RGB32);
// Whether the picture's format holds premultiplied colour.
bool IsPremultipliedFormat(const QImage& image);

}  // namespace tavolin
