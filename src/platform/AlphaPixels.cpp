#include "platform/AlphaPixels.h"

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QRgba64>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavolin {

namespace {

// floor(n / a) == (n * kReciprocal[a]) >> 24 for every n below 2^16 and a
// from 1 to 255: the reciprocal is ceil(2^24 / a), whose error times n stays
// below 2^24.
constexpr std::array<quint32, 256> MakeReciprocals() {
  std::array<quint32, 256> r{};
  for (quint32 a = 1; a < 256; ++a) r[a] = ((1u << 24) + a - 1) / a;
  return r;
}
constexpr std::array<quint32, 256> kReciprocal = MakeReciprocals();

inline quint32 StraightChannel(quint32 c, quint32 a) {
  // round(c * 255 / a), halves up; c * 255 + a / 2 is below 2^16.
  const quint32 v = quint32((quint64(c * 255 + a / 2) * kReciprocal[a]) >> 24);
  return v > 255 ? 255 : v;
}

void CopyMetadata(const QImage& from, QImage& to) {
  to.setDotsPerMeterX(from.dotsPerMeterX());
  to.setDotsPerMeterY(from.dotsPerMeterY());
  to.setOffset(from.offset());
  to.setDevicePixelRatio(from.devicePixelRatio());
  for (const QString& key : from.textKeys()) to.setText(key, from.text(key));
  to.setColorSpace(from.colorSpace());
}

// Straight alpha formats of more than 8 bits a channel, pixel by pixel.
QImage WideStraightToArgb32(const QImage& image) {
  QImage out(image.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < image.height(); ++y) {
    quint32* to = reinterpret_cast<quint32*>(out.scanLine(y));
    if (image.format() == QImage::Format_RGBA64) {
      const QRgba64* from = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) to[x] = from[x].toArgb32();
    } else {
      for (int x = 0; x < image.width(); ++x) to[x] = image.pixelColor(x, y).rgba();
    }
  }
  CopyMetadata(image, out);
  return out;
}

}  // namespace

quint32 PremultiplyPixel(quint32 p) {
  const quint32 a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  // Red and blue in one word, then green: round(c * a / 255) as
  // (t + (t >> 8)) >> 8 with t = c * a + 128, which stays inside 16 bits.
  quint32 rb = (p & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  quint32 g = ((p >> 8) & 0xFFu) * a + 0x80u;
  g = ((g + (g >> 8)) >> 8) & 0xFFu;
  return (a << 24) | rb | (g << 8);
}

quint32 UnpremultiplyPixel(quint32 p) {
  const quint32 a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  return (a << 24) | (StraightChannel((p >> 16) & 0xFFu, a) << 16) |
         (StraightChannel((p >> 8) & 0xFFu, a) << 8) | StraightChannel(p & 0xFFu, a);
}

void PremultiplyLine(const quint32* in, quint32* out, int count) {
  int x = 0;
#if defined(__SSE2__)
  // The same arithmetic four pixels at a time, in 16-bit lanes; alpha is
  // multiplied by 255, which the rounding gives back unchanged.
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i keepAlpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i dropAlpha = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  auto two = [&](__m128i px) {
    // Alpha of each pixel in its four lanes (255 in the alpha lane itself).
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
    a = _mm_or_si128(_mm_and_si128(a, dropAlpha), keepAlpha);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(px, a), half);
    t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
    return _mm_srli_epi16(t, 8);
  };
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i lo = two(_mm_unpacklo_epi8(v, zero)), hi = two(_mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < count; ++x) out[x] = PremultiplyPixel(in[x]);
}

void UnpremultiplyLine(const quint32* in, quint32* out, int count) {
  int x = 0;
#if defined(__SSE2__)
  // floor((c * 255 + a / 2) / a) in single precision is exact: the dividend
  // is below 2^16, so a quotient that is not whole lies at least 1/255 from
  // the next whole number, far more than the division's rounding, and a
  // whole one comes out exact.
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128 f255 = _mm_set1_ps(255.0f);
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i ai = _mm_srli_epi32(v, 24);
    // Opaque pixels stay as they are; that is the common case.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(ai, byte)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), v);
      continue;
    }
    const __m128 a = _mm_cvtepi32_ps(ai);
    const __m128 halfA = _mm_cvtepi32_ps(_mm_srli_epi32(ai, 1));
    auto channel = [&](int shift) {
      const __m128 c = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, shift), byte));
      const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_add_ps(_mm_mul_ps(c, f255), halfA), a));
      // At most 255 (a colour above its alpha).
      const __m128i over = _mm_cmpgt_epi32(q, byte);
      return _mm_or_si128(_mm_andnot_si128(over, q), _mm_and_si128(over, byte));
    };
    __m128i p = _mm_or_si128(_mm_slli_epi32(ai, 24),
                             _mm_or_si128(_mm_slli_epi32(channel(16), 16),
                                          _mm_or_si128(_mm_slli_epi32(channel(8), 8), channel(0))));
    // Alpha 0 gives 0 (its quotients are not numbers).
    p = _mm_andnot_si128(_mm_cmpeq_epi32(ai, _mm_setzero_si128()), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), p);
  }
#endif
  for (; x < count; ++x) out[x] = UnpremultiplyPixel(in[x]);
}

bool IsPremultipliedFormat(const QImage& image) {
  return image.hasAlphaChannel() &&
         image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
}

QImage StraightArgb32(const QImage& image) {
  if (image.isNull()) return QImage();
  switch (image.format()) {
    case QImage::Format_ARGB32:
      return image;
    case QImage::Format_RGBA8888: {
      // Bytes R, G, B, A in memory.
      QImage out(image.size(), QImage::Format_ARGB32);
      if (out.isNull()) return out;
      for (int y = 0; y < image.height(); ++y) {
        const uchar* from = image.constScanLine(y);
        quint32* to = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x, from += 4)
          to[x] = qRgba(from[0], from[1], from[2], from[3]);
      }
      CopyMetadata(image, out);
      return out;
    }
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      // The palette holds straight colours: a look-up, no alpha arithmetic.
      return image.convertToFormat(QImage::Format_ARGB32);
    default:
      break;
  }
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_ARGB32);
  if (!IsPremultipliedFormat(image)) return WideStraightToArgb32(image);
  // Premultiplied to premultiplied keeps every colour below its alpha; only
  // the last step divides.
  const QImage pm = image.format() == QImage::Format_ARGB32_Premultiplied
                        ? image
                        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(pm.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < pm.height(); ++y)
    UnpremultiplyLine(reinterpret_cast<const quint32*>(pm.constScanLine(y)),
                      reinterpret_cast<quint32*>(out.scanLine(y)), pm.width());
  CopyMetadata(image, out);
  return out;
}

QImage PremultipliedArgb32(const QImage& image) {
  if (image.isNull()) return QImage();
  if (image.format() == QImage::Format_ARGB32_Premultiplied) return image;
  if (IsPremultipliedFormat(image)) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage straight = StraightArgb32(image);
  QImage out(straight.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  for (int y = 0; y < straight.height(); ++y)
    PremultiplyLine(reinterpret_cast<const quint32*>(straight.constScanLine(y)),
                    reinterpret_cast<quint32*>(out.scanLine(y)), straight.width());
  CopyMetadata(image, out);
  return out;
}

QImage WithoutAlpha(const QImage& image, QImage::Format format) {
  if (image.isNull()) return QImage();
  if (!image.hasAlphaChannel()) return image.format() == format ? image : image.convertToFormat(format);
  QImage out = StraightArgb32(image);
  for (int y = 0; y < out.height(); ++y) {
    quint32* line = reinterpret_cast<quint32*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) line[x] |= 0xFF000000u;
  }
  out.reinterpretAsFormat(QImage::Format_RGB32);
  return format == QImage::Format_RGB32 ? out : out.convertToFormat(format);
}

}  // namespace tavolin
