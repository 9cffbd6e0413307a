// The exact alpha conversions: every (colour, alpha) pair against the rounding
// they promise, the round trips, and the whole-picture forms for the formats
// pictures arrive in.

#include <gtest/gtest.h>

#include "platform/AlphaPixels.h"

#include <QColor>
#include <QImage>
#include <QRgba64>

#include <cmath>
#include <cstring>
#include <vector>

using namespace tavolin;

namespace {

// round(c * a / 255): no halves, so floor((c * a + 127) / 255).
quint32 expectedPremultiplied(quint32 c, quint32 a) { return (c * a + 127) / 255; }

// The nearest whole number to c * 255 / a, halves up, at most 255. (In double
// precision a true half is exact, and any other value is at least 1 / (2a)
// away from one, far above the rounding error.)
quint32 expectedStraight(quint32 c, quint32 a) {
  const double v = std::floor(double(c) * 255.0 / double(a) + 0.5);
  return quint32(std::min(255.0, v));
}

quint32 channel(quint32 p, int shift) { return (p >> shift) & 0xFFu; }

}  // namespace

TEST(AlphaPixels, EveryColourAndAlphaConvertsByTheFormula) {
  int wrongUp = 0, wrongDown = 0;
  for (quint32 a = 0; a < 256; ++a) {
    for (quint32 c = 0; c < 256; ++c) {
      // The colour in each channel, with different ones beside it, so that a
      // carry from one channel into the next shows.
      const quint32 others = (c * 37 + 11) & 0xFFu;
      for (int shift : {0, 8, 16}) {
        quint32 straight = (a << 24) | (others * 0x010101u);
        straight = (straight & ~(0xFFu << shift)) | (c << shift);
        const quint32 pm = PremultiplyPixel(straight);
        ASSERT_EQ(channel(pm, 24), a);
        if (channel(pm, shift) != expectedPremultiplied(c, a)) ++wrongUp;
        for (int other : {0, 8, 16})
          if (other != shift && channel(pm, other) != expectedPremultiplied(others, a)) ++wrongUp;

        // Premultiplied input, valid (c <= a) or not.
        quint32 given = (a << 24) | (others * 0x010101u);
        given = (given & ~(0xFFu << shift)) | (c << shift);
        const quint32 back = UnpremultiplyPixel(given);
        if (a == 0) {
          if (back != 0) ++wrongDown;
          continue;
        }
        ASSERT_EQ(channel(back, 24), a);
        if (channel(back, shift) != expectedStraight(c, a)) ++wrongDown;
        for (int other : {0, 8, 16})
          if (other != shift && channel(back, other) != expectedStraight(others, a)) ++wrongDown;
      }
    }
  }
  EXPECT_EQ(wrongUp, 0);
  EXPECT_EQ(wrongDown, 0);
  // A few by hand: halves go up, a colour above its alpha stays at 255.
  EXPECT_EQ(UnpremultiplyPixel(0x02010000u), 0x02800000u);  // 1 * 255 / 2 = 127.5
  EXPECT_EQ(UnpremultiplyPixel(0x80FF0000u), 0x80FF0000u);
  EXPECT_EQ(PremultiplyPixel(0x80FF4000u), 0x80802000u);
  EXPECT_EQ(PremultiplyPixel(0x00FFFFFFu), 0u);
  EXPECT_EQ(PremultiplyPixel(0xFF123456u), 0xFF123456u);
}

TEST(AlphaPixels, RoundTripsKeepWhatTheyCan) {
  for (quint32 a = 0; a < 256; ++a) {
    for (quint32 c = 0; c <= 255; ++c) {
      // Every valid premultiplied pixel survives the way to straight and back.
      if (c <= a) {
        const quint32 pm = (a << 24) | (c << 16) | ((a - c) << 8) | (c / 2);
        ASSERT_EQ(PremultiplyPixel(UnpremultiplyPixel(pm)), pm) << a << " " << c;
      }
      // Straight to premultiplied and back lands within half a step of the
      // colour (one step of alpha is 255 / a levels), and alpha 255 is exact.
      const quint32 straight = (a << 24) | (c << 16) | ((255 - c) << 8) | (c ^ 0x5A);
      const quint32 again = UnpremultiplyPixel(PremultiplyPixel(straight));
      if (a == 0) {
        ASSERT_EQ(again, 0u);
        continue;
      }
      if (a == 255) {
        ASSERT_EQ(again, straight);
      }
      for (int shift : {0, 8, 16}) {
        const double err = std::abs(double(channel(again, shift)) - double(channel(straight, shift)));
        ASSERT_LE(err, 127.5 / double(a) + 0.5) << a << " " << c;
      }
      // Monotonic in the colour.
      if (c > 0) {
        ASSERT_GE(channel(UnpremultiplyPixel((a << 24) | c), 0),
                  channel(UnpremultiplyPixel((a << 24) | (c - 1)), 0));
      }
    }
  }
}

TEST(AlphaPixels, LinesAndPicturesAgreeWithThePixels) {
  std::vector<quint32> in(65536), out(65536);
  for (quint32 k = 0; k < 65536; ++k) in[k] = (k >> 8) << 24 | (k & 0xFF) << 16 | ((k * 7) & 0xFF) << 8 | (k % 251);
  PremultiplyLine(in.data(), out.data(), int(in.size()));
  for (size_t k = 0; k < in.size(); ++k) ASSERT_EQ(out[k], PremultiplyPixel(in[k])) << k;
  std::vector<quint32> inPlace = in;
  UnpremultiplyLine(inPlace.data(), inPlace.data(), int(inPlace.size()));
  for (size_t k = 0; k < in.size(); ++k) ASSERT_EQ(inPlace[k], UnpremultiplyPixel(in[k])) << k;

  // One picture of every pair, 256 x 256, in the formats pictures come in.
  QImage straight(256, 256, QImage::Format_ARGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      reinterpret_cast<quint32*>(straight.scanLine(y))[x] = in[size_t(y * 256 + x)];
  straight.setDotsPerMeterX(3780);
  straight.setText(QStringLiteral("Title"), QStringLiteral("pairs"));

  const QImage pm = PremultipliedArgb32(straight);
  ASSERT_EQ(pm.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(pm.dotsPerMeterX(), 3780);
  EXPECT_EQ(pm.text(QStringLiteral("Title")), QStringLiteral("pairs"));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(reinterpret_cast<const quint32*>(pm.constScanLine(y))[x], PremultiplyPixel(in[size_t(y * 256 + x)]));

  const QImage back = StraightArgb32(pm);
  ASSERT_EQ(back.format(), QImage::Format_ARGB32);
  EXPECT_EQ(back.dotsPerMeterX(), 3780);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(reinterpret_cast<const quint32*>(back.constScanLine(y))[x],
                UnpremultiplyPixel(PremultiplyPixel(in[size_t(y * 256 + x)])));

  // Shared, not copied, when nothing needs doing.
  EXPECT_EQ(StraightArgb32(straight).constBits(), straight.constBits());
  EXPECT_EQ(PremultipliedArgb32(pm).constBits(), pm.constBits());
  EXPECT_TRUE(StraightArgb32(QImage()).isNull());
  EXPECT_TRUE(PremultipliedArgb32(QImage()).isNull());

  // Straight formats of other layouts keep their colours exactly.
  QImage rgba(256, 256, QImage::Format_RGBA8888), wide(256, 256, QImage::Format_RGBA64);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const quint32 p = in[size_t(y * 256 + x)];
      uchar* b = rgba.scanLine(y) + 4 * x;
      b[0] = uchar(qRed(p)), b[1] = uchar(qGreen(p)), b[2] = uchar(qBlue(p)), b[3] = uchar(qAlpha(p));
      reinterpret_cast<QRgba64*>(wide.scanLine(y))[x] = QRgba64::fromArgb32(p);
    }
  for (const QImage* img : {&rgba, &wide}) {
    SCOPED_TRACE(int(img->format()));
    const QImage s = StraightArgb32(*img);
    ASSERT_EQ(s.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
      ASSERT_EQ(0, std::memcmp(s.constScanLine(y), straight.constScanLine(y), 256 * 4)) << y;
    const QImage p = PremultipliedArgb32(*img);
    for (int y = 0; y < 256; ++y)
      ASSERT_EQ(0, std::memcmp(p.constScanLine(y), pm.constScanLine(y), 256 * 4)) << y;
  }

  // A palette with transparency is looked up, not divided.
  QImage indexed(2, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgba(200, 100, 50, 3), qRgba(1, 2, 3, 0)});
  indexed.scanLine(0)[0] = 0;
  indexed.scanLine(0)[1] = 1;
  const QImage fromIndexed = StraightArgb32(indexed);
  EXPECT_EQ(fromIndexed.pixel(0, 0), qRgba(200, 100, 50, 3));
  EXPECT_EQ(fromIndexed.pixel(1, 0), qRgba(1, 2, 3, 0));
  EXPECT_EQ(reinterpret_cast<const quint32*>(PremultipliedArgb32(indexed).constScanLine(0))[0],
            PremultiplyPixel(qRgba(200, 100, 50, 3)));

  // Opaque formats are opaque, and premultiplied ones of another layout
  // divide once, at the end.
  QImage rgb(1, 1, QImage::Format_RGB888);
  rgb.setPixel(0, 0, qRgb(9, 8, 7));
  EXPECT_EQ(reinterpret_cast<const quint32*>(StraightArgb32(rgb).constScanLine(0))[0], 0xFF090807u);
  QImage rgbaPm(1, 1, QImage::Format_RGBA8888_Premultiplied);
  uchar* b = rgbaPm.scanLine(0);
  b[0] = 1, b[1] = 0, b[2] = 2, b[3] = 2;
  EXPECT_EQ(reinterpret_cast<const quint32*>(StraightArgb32(rgbaPm).constScanLine(0))[0],
            UnpremultiplyPixel(0x02010002u));
}
