// Blits as the system does them: raster operations that read what is
// there, over a colour and over transparency; bitmaps placed on whole device
// pixels; shrinking by the stretch mode in force; masked blits of a
// patterned brush.

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileRaster.h"

using namespace tavolin;
using test::dwords;
using test::EmfBuilder;
using test::emfBounds;
using test::stretchDibits;

namespace {

// A bottom-up 24-bit DIB whose pixel (x, y) is colour(x, y) (0xRRGGBB).
QByteArray dibOf(int w, int h, const std::function<quint32(int, int)>& colour) {
  QByteArray b = dwords({40, w, h});
  test::putU16(b, 1);
  test::putU16(b, 24);
  b += dwords({0, 0, 0, 0, 0, 0});
  const int stride = ((w * 24 + 31) / 32) * 4;
  for (int row = 0; row < h; ++row) {
    QByteArray bits(stride, '\0');
    for (int x = 0; x < w; ++x) {
      const quint32 c = colour(x, h - 1 - row);
      bits[3 * x] = char(c & 0xFF);
      bits[3 * x + 1] = char((c >> 8) & 0xFF);
      bits[3 * x + 2] = char((c >> 16) & 0xFF);
    }
    b += bits;
  }
  return b;
}

// StretchDIBits of a whole DIB with a raster operation.
QByteArray stretchRop(const QByteArray& dib, QRect dest, quint32 rop) {
  return stretchDibits(dib, 40, dest, QSize(test::dibWidth(dib), test::dibHeight(dib))).replace(60, 4, dwords({rop}));
}

quint32 ref(quint32 rgb) { return test::WmfBuilder::colorRef(rgb); }

// "T" for a transparent pixel, else its colour as six hex digits.
std::string seen(QRgb c) {
  if (qAlpha(c) == 0) return "T";
  if (qAlpha(c) != 255) return "partly " + std::to_string(qAlpha(c));
  char s[8];
  std::snprintf(s, sizeof s, "%06X", c & 0xFFFFFFu);
  return s;
}

}  // namespace

// Each raster operation combines the source with what is there bit by bit.
// Over transparency (a picture drawn for a page) what the operation leaves
// as it was stays transparent, what does not depend on it is opaque, and
// what depends on it otherwise is shown as over white.
TEST(MetafileRaster, RasterOperationsOverAColourAndOverTransparency) {
  // The upper half blue-grey, the lower half nothing; a bitmap of three
  // columns (black, white, red) stretched over all of it.
  constexpr quint32 kBack = 0x3060C0;
  const QByteArray columns = dibOf(3, 1, [](int x, int) { return x == 0 ? 0x000000u : x == 1 ? 0xFFFFFFu : 0xFF0000u; });
  const struct {
    const char* name;
    quint32 rop;
    const char* over[3];   // over the colour, by column
    const char* under[3];  // over transparency
  } cases[] = {
      {"SRCCOPY", 0x00CC0020, {"000000", "FFFFFF", "FF0000"}, {"000000", "FFFFFF", "FF0000"}},
      {"SRCAND", 0x008800C6, {"000000", "3060C0", "300000"}, {"000000", "T", "FF0000"}},
      {"SRCPAINT", 0x00EE0086, {"3060C0", "FFFFFF", "FF60C0"}, {"T", "FFFFFF", "FFFFFF"}},
      {"SRCINVERT", 0x00660046, {"3060C0", "CF9F3F", "CF60C0"}, {"T", "000000", "00FFFF"}},
      {"MERGEPAINT", 0x00BB0226, {"FFFFFF", "3060C0", "30FFFF"}, {"FFFFFF", "T", "FFFFFF"}},
      {"NOTSRCERASE", 0x001100A6, {"CF9F3F", "000000", "009F3F"}, {"000000", "000000", "000000"}},
      {"SRCERASE", 0x00440328, {"000000", "CF9F3F", "CF0000"}, {"000000", "000000", "000000"}},
      {"NOTSRCCOPY", 0x00330008, {"FFFFFF", "000000", "00FFFF"}, {"FFFFFF", "000000", "00FFFF"}},
      {"MERGECOPY with a yellow brush", 0x00C000CA, {"000000", "FFFF00", "FF0000"}, {"000000", "FFFF00", "FF0000"}},
  };
  for (const auto& c : cases) {
    EmfBuilder b;
    b.solidBrush(kBack, 1).rectangle(0, 0, 97, 48);
    b.rec(39, dwords({2, 0, ref(0xFFFF00), 0})).rec(37, dwords({2}));
    const QImage img = RenderMetafile(b.rec(81, stretchRop(columns, QRect(0, 0, 96, 96), c.rop)).bytes(), QSize(96, 96));
    ASSERT_FALSE(img.isNull());
    for (int col = 0; col < 3; ++col) {
      EXPECT_EQ(seen(img.pixel(16 + 32 * col, 24)), c.over[col]) << c.name << ", column " << col;
      EXPECT_EQ(seen(img.pixel(16 + 32 * col, 72)), c.under[col]) << c.name << ", column " << col << ", transparent";
    }
  }
}

// Writers draw a bitmap with transparency as a mask and an image: the mask
// or-ed on (white where the picture is), then the image and-ed (white where
// it is not), or the image exclusive-or-ed on, the mask and-ed and the
// image exclusive-or-ed again. Where the bitmap is not, what lies beneath
// stays: a colour, or transparency.
TEST(MetafileRaster, MaskAndImagePairsLeaveWhatLiesBeneath) {
  // A 4 x 4 bitmap whose left half is part of the picture (dark green).
  const QByteArray mask = dibOf(4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFu : 0x000000u; });
  const QByteArray inverse = dibOf(4, 4, [](int x, int) { return x < 2 ? 0x000000u : 0xFFFFFFu; });
  const QByteArray image = dibOf(4, 4, [](int x, int) { return x < 2 ? 0x006000u : 0xFFFFFFu; });
  const QByteArray imageOnBlack = dibOf(4, 4, [](int x, int) { return x < 2 ? 0x006000u : 0x000000u; });
  const QRect all(0, 0, 96, 96);
  using Records = std::function<void(EmfBuilder&)>;
  const struct {
    const char* name;
    Records pair;
  } pairs[] = {
      {"mask or-ed, image and-ed",
       [&](EmfBuilder& b) { b.rec(81, stretchRop(mask, all, 0x00EE0086)).rec(81, stretchRop(image, all, 0x008800C6)); }},
      {"mask and-ed, image or-ed",
       [&](EmfBuilder& b) { b.rec(81, stretchRop(inverse, all, 0x008800C6)).rec(81, stretchRop(imageOnBlack, all, 0x00EE0086)); }},
      // White where the bitmap is not: the first exclusive-or inverts what
      // is beneath until the second one turns it back.
      {"image exclusive-or-ed twice around the mask", [&](EmfBuilder& b) {
         b.rec(81, stretchRop(image, all, 0x00660046)).rec(81, stretchRop(inverse, all, 0x008800C6))
             .rec(81, stretchRop(image, all, 0x00660046));
       }},
  };
  for (const auto& p : pairs) {
    for (const bool red : {false, true}) {
      SCOPED_TRACE(std::string(p.name) + (red ? " over red" : " over transparency"));
      EmfBuilder b;
      if (red) b.solidBrush(0xFF0000, 1).rectangle(0, 0, 97, 97);
      p.pair(b);
      const QImage img = RenderMetafile(b.bytes(), QSize(96, 96));
      ASSERT_FALSE(img.isNull());
      int wrong = 0;
      for (int y = 0; y < 96; y += 3)
        for (int x = 0; x < 96; x += 3) wrong += seen(img.pixel(x, y)) != (x < 48 ? "006000" : red ? "FF0000" : "T");
      EXPECT_EQ(wrong, 0) << seen(img.pixel(60, 10));
    }
  }
}

// Bitmaps cover whole device pixels, as the system places them: tiles whose
// edges fall between pixels meet without a seam, over transparency and over
// white.
TEST(MetafileRaster, TilesMeetOnWholePixels) {
  EmfBuilder b;
  const QByteArray tile = dibOf(4, 4, [](int, int) { return 0x000080u; });
  for (int x = 0; x < 96; x += 12)
    for (int y = 0; y < 96; y += 12) b.rec(81, stretchRop(tile, QRect(x, y, 12, 12), 0x00CC0020));
  // 97 pixels for 96 units: every tile edge falls between two pixels.
  for (const QSize size : {QSize(97, 97), QSize(61, 83)}) {
    const QImage img = RenderMetafile(b.bytes(), size);
    ASSERT_FALSE(img.isNull());
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) wrong += img.pixel(x, y) != 0xFF000080u;
    EXPECT_EQ(wrong, 0) << size.width();
  }
}

// Shrinking, the default stretch mode (BLACKONWHITE) ands the pixels it
// leaves out, so a fine black grid keeps its lines; WHITEONBLACK ors them,
// COLORONCOLOR drops them and HALFTONE averages them.
TEST(MetafileRaster, StretchModesCombineTheDroppedPixels) {
  // One-pixel black lines every four pixels on white, shrunk to half.
  const QByteArray grid = dibOf(64, 64, [](int x, int y) { return x % 4 == 0 || y % 4 == 0 ? 0x000000u : 0xFFFFFFu; });
  const QByteArray whiteGrid = dibOf(64, 64, [](int x, int y) { return x % 4 == 0 || y % 4 == 0 ? 0xFFFFFFu : 0x000000u; });
  const struct {
    const char* name;
    int mode;  // 0: none set
    const QByteArray& dib;
    int onLine, between;  // grey levels: a column of a line, and one between lines (in a row between lines)
  } cases[] = {
      {"default", 0, grid, 0, 255},          {"BLACKONWHITE", 1, grid, 0, 255}, {"WHITEONBLACK", 2, grid, 255, 255},
      {"COLORONCOLOR", 3, grid, 255, 255},   {"HALFTONE", 4, grid, 128, 255},   {"WHITEONBLACK, white lines", 2, whiteGrid, 255, 0},
      {"BLACKONWHITE, white lines", 1, whiteGrid, 0, 0},
  };
  for (const auto& c : cases) {
    EmfBuilder b;
    if (c.mode) b.rec(21, dwords({c.mode}));
    const QImage img = RenderMetafile(b.rec(81, stretchRop(c.dib, QRect(0, 0, 32, 32), 0x00CC0020)).bytes(), QSize(96, 96));
    ASSERT_FALSE(img.isNull());
    // Dest pixel 2k covers source pixels 4k and 4k + 1: a line's column.
    // Row 1 covers source rows 2 and 3: no line.
    for (int k = 0; k < 16; ++k) {
      EXPECT_NEAR(qGray(img.pixel(2 * k, 1)), c.onLine, 2) << c.name << ", column " << 2 * k;
      EXPECT_NEAR(qGray(img.pixel(2 * k + 1, 1)), c.between, 2) << c.name << ", column " << 2 * k + 1;
    }
  }
}

// MaskBlt with a mask fills with the brush where its operation copies the
// brush: a hatch or a pattern, not the brush's plain colour.
TEST(MetafileRaster, MaskedBlitsOfABrushDrawItsPattern) {
  // The left half of the mask is set: PATCOPY there, the rest kept.
  const QByteArray blit = test::maskBlt(0xAAF00021, QByteArray(), 48, 48, [](int x, int) { return x < 24; });
  EmfBuilder hatched;
  hatched.rec(25, dwords({ref(0x0000FF)})).rec(39, dwords({1, 2, ref(0xFF0000), 1})).rec(37, dwords({1}));
  EmfBuilder pattern;
  pattern.patternBrush(dibOf(2, 2, [](int x, int y) { return (x + y) % 2 ? 0xFF0000u : 0x00FF00u; }), 40, 1);
  const struct {
    const char* name;
    QByteArray data;
    std::function<QRgb(int, int)> expected;
  } cases[] = {
      // A vertical hatch: one red column in eight on the blue background.
      {"hatch", hatched.rec(78, blit).bytes(), [](int x, int) { return x % 8 == 4 ? 0xFFFF0000u : 0xFF0000FFu; }},
      {"pattern", pattern.rec(78, blit).bytes(), [](int x, int y) { return (x + y) % 2 ? 0xFFFF0000u : 0xFF00FF00u; }},
  };
  for (const auto& c : cases) {
    const QImage img = RenderMetafile(c.data, QSize(96, 96));
    ASSERT_FALSE(img.isNull());
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 24; ++x) wrong += img.pixel(x, y) != c.expected(x, y);
    EXPECT_EQ(wrong, 0) << c.name << ": " << seen(img.pixel(1, 1)) << " " << seen(img.pixel(4, 1));
    EXPECT_EQ(seen(img.pixel(36, 24)), "T") << c.name;
  }
}

// Pens and brushes that mix with what is there (SetROP2) do so pixel by
// pixel too: a shape drawn twice in exclusive-or leaves what was beneath,
// transparency included. Writers clip a fill to a shape that way: the fill
// exclusive-or-ed, the shape in black, the fill again.
TEST(MetafileRaster, MixedPensAndBrushesCancelOverTransparency) {
  const auto xorFill = [](EmfBuilder& b, quint32 rgb, quint32 handle) {
    b.rec(20, dwords({7})).rec(39, dwords({handle, 0, ref(rgb), 0})).rec(37, dwords({handle}));
    b.rec(37, dwords({0x80000008})).rectangle(0, 0, 97, 97);
  };
  const struct {
    const char* name;
    std::function<void(EmfBuilder&)> build;
    const char* left[2];  // upper and lower left quarter
    const char* right[2];
  } cases[] = {
      {"twice in exclusive-or", [&](EmfBuilder& b) {
         xorFill(b, 0x00C000, 1);
         xorFill(b, 0x00C000, 2);
       },
       {"T", "T"}, {"T", "T"}},
      {"clipped to the left half",
       [&](EmfBuilder& b) {
         xorFill(b, 0x00C000, 1);
         b.rec(20, dwords({13})).solidBrush(0x000000, 2).rectangle(0, 0, 48, 97);
         xorFill(b, 0x00C000, 3);
       },
       {"00C000", "00C000"}, {"T", "T"}},
      {"clipped to the left half over a blue band",
       [&](EmfBuilder& b) {
         b.solidBrush(0x0000FF, 4).rectangle(0, 0, 97, 48);
         xorFill(b, 0x00C000, 1);
         b.rec(20, dwords({13})).solidBrush(0x000000, 2).rectangle(0, 0, 48, 97);
         xorFill(b, 0x00C000, 3);
       },
       {"00C000", "00C000"}, {"0000FF", "T"}},
      {"once, as over white", [&](EmfBuilder& b) { xorFill(b, 0x00C000, 1); }, {"FF3FFF", "FF3FFF"}, {"FF3FFF", "FF3FFF"}},
  };
  for (const auto& c : cases) {
    EmfBuilder b;
    c.build(b);
    const QImage img = RenderMetafile(b.bytes(), QSize(96, 96));
    ASSERT_FALSE(img.isNull());
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(seen(img.pixel(24, 24 + 48 * row)), c.left[row]) << c.name << ", left, row " << row;
      EXPECT_EQ(seen(img.pixel(72, 24 + 48 * row)), c.right[row]) << c.name << ", right, row " << row;
    }
  }
}

// A mitred join reaches as far as the system's default limit (10) lets it
// when no SetMiterLimit is given: a 10-pixel pen turning back at 24.8
// degrees has its tip 23.3 pixels past the corner (a ratio of 4.7).
TEST(MetafileRaster, MitredJoinsReachTheDefaultLimit) {
  QByteArray poly = dwords({0, 0, 0, 0, 3});
  for (int v : {10, 37, 60, 48, 10, 59}) test::putU16(poly, quint16(v));
  QByteArray wmfPoly = test::words({3, 10, 37, 60, 48, 10, 59});
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"EMF ExtCreatePen", EmfBuilder().rec(95, dwords({1, 0, 0, 0, 0, 0x10000 | 0x2000 | 0x200, 10, 0, 0, 0, 0}))
                               .rec(37, dwords({1})).rec(87, poly).bytes()},
      {"EMF CreatePen", EmfBuilder().pen(0x2000, 10, 0, 1).rec(87, poly).bytes()},
      {"WMF CreatePenIndirect", test::pixelWmf().pen(0x2000, 10, 0, 0).rec(0x0325, wmfPoly).bytes()},
  };
  for (const auto& c : cases) {
    const QImage img = RenderMetafile(c.data, QSize(96, 96));
    ASSERT_FALSE(img.isNull());
    int rightmost = -1;
    for (int x = 0; x < 96; ++x)
      for (int y = 40; y < 56; ++y)
        if (qAlpha(img.pixel(x, y)) > 0) rightmost = std::max(rightmost, x);
    EXPECT_EQ(rightmost, 83) << c.name;
  }
}

namespace {

// Stretching as each mode defines it, one destination pixel at a time from
// all the source pixels it takes: what the stretching must give, however it
// gets there.
QRgb stretchedPixel(const QImage& src, QSize size, int mode, int x, int y) {
  const auto range = [](qint64 i, qint64 s, qint64 d, bool all, int& lo, int& hi) {
    qint64 a = all && s > d ? i * s / d : (2 * i + 1) * s / (2 * d);
    qint64 b = all && s > d ? std::max(a + 1, (i + 1) * s / d) : a + 1;
    a = std::clamp<qint64>(a, 0, s - 1), b = std::clamp<qint64>(b, a + 1, s);
    lo = int(a), hi = int(b);
  };
  if (mode == kStretchHalftone) {
    // Weights along each side: the covered pixels averaged when shrinking,
    // the two nearest centres when growing.
    const auto taps = [&](qint64 i, qint64 s, qint64 d) {
      std::vector<std::pair<int, double>> t;
      if (s > d) {
        int lo, hi;
        range(i, s, d, true, lo, hi);
        for (int k = lo; k < hi; ++k) t.push_back({k, 1.0 / (hi - lo)});
        return t;
      }
      const double u = (i + 0.5) * double(s) / double(d) - 0.5, base = std::floor(u), f = u - base;
      t.push_back({int(std::clamp<double>(base, 0, s - 1)), 1 - f});
      t.push_back({int(std::clamp<double>(base + 1, 0, s - 1)), f});
      return t;
    };
    double c[4] = {0, 0, 0, 0};
    for (const auto& [row, wr] : taps(y, src.height(), size.height()))
      for (const auto& [col, wc] : taps(x, src.width(), size.width())) {
        const QRgb p = qPremultiply(src.pixel(col, row));
        c[0] += wr * wc * qAlpha(p), c[1] += wr * wc * qRed(p), c[2] += wr * wc * qGreen(p), c[3] += wr * wc * qBlue(p);
      }
    const auto ch = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return qUnpremultiply(qRgba(ch(c[1]), ch(c[2]), ch(c[3]), ch(c[0])));
  }
  const bool all = mode == kStretchAnd || mode == kStretchOr;
  int x0, x1, y0, y1;
  range(x, src.width(), size.width(), all, x0, x1);
  range(y, src.height(), size.height(), all, y0, y1);
  quint32 rgb = mode == kStretchAnd ? 0xFFFFFFu : 0u;
  int alpha = 0;
  bool any = false;
  for (int sy = y0; sy < y1; ++sy)
    for (int sx = x0; sx < x1; ++sx) {
      const QRgb p = src.pixel(sx, sy);
      alpha = std::max(alpha, qAlpha(p));
      if (qAlpha(p) < 128) continue;
      any = true;
      rgb = mode == kStretchAnd ? rgb & (p & 0xFFFFFFu) : rgb | (p & 0xFFFFFFu);
    }
  return any ? (quint32(alpha) << 24) | rgb : src.pixel((x0 + x1) / 2, (y0 + y1) / 2);
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qAlpha(a) - qAlpha(b)) <= tolerance && std::abs(qRed(a) - qRed(b)) <= tolerance &&
         std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

// Each mode stretches as it is defined, pixel by pixel: growing and
// shrinking along either side, parts of the destination, pixels that are
// no part of the bitmap (transparent) and half transparent ones; the
// premultiplied result is the same pixels premultiplied.
TEST(MetafileRaster, StretchingGivesEachModesPixels) {
  const auto source = [](int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const quint32 c = quint32(x * 97 + y * 31) * 0x010203u & 0xFFFFFFu;
        const int a = (x + 2 * y) % 7 == 0 ? 0 : (x * 3 + y) % 5 == 0 ? 100 : 255;
        img.setPixel(x, y, (quint32(a) << 24) | c);
      }
    return img;
  };
  const struct {
    QSize from, to;
    QRect part;  // empty: all of it
  } cases[] = {
      {{2, 2}, {37, 29}, {}},        {{1, 101}, {40, 50}, {}},        {{1, 99}, {40, 100}, {}},
      {{400, 8}, {50, 60}, {}},      {{8, 400}, {60, 50}, {}},        {{90, 70}, {31, 23}, {}},
      {{30, 40}, {70, 90}, {}},      {{64, 64}, {64, 64}, {}},        {{300, 5}, {7, 300}, {}},
      {{50, 50}, {120, 17}, {3, 5, 40, 9}}, {{200, 150}, {40, 60}, {10, 20, 25, 30}},
  };
  for (const auto& c : cases)
    for (int mode : {kStretchAnd, kStretchOr, kStretchDrop, kStretchHalftone}) {
      const QImage src = source(c.from.width(), c.from.height());
      const QRect part = c.part.isEmpty() ? QRect(QPoint(), c.to) : c.part;
      const QImage plain = StretchPixels(src, c.to, mode, part);
      const QImage premultiplied = StretchPixels(src, c.to, mode, part, true);
      const std::string name = std::to_string(c.from.width()) + "x" + std::to_string(c.from.height()) + " to " +
                               std::to_string(c.to.width()) + "x" + std::to_string(c.to.height()) + ", mode " +
                               std::to_string(mode);
      ASSERT_EQ(plain.size(), part.size()) << name;
      ASSERT_EQ(premultiplied.size(), part.size()) << name;
      EXPECT_EQ(plain.format(), QImage::Format_ARGB32) << name;
      int wrong = 0, wrongPremultiplied = 0;
      for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
          const QRgb want = stretchedPixel(src, c.to, mode, part.left() + x, part.top() + y);
          // Blends are made premultiplied: a step of rounding there is some
          // steps of colour where the alpha is low.
          const int tolerance = mode == kStretchHalftone ? 2 + 255 / std::max(1, qAlpha(want)) : 0;
          wrong += !near(plain.pixel(x, y), want, tolerance);
          // Premultiplied, or opaque pixels all of them (RGB32): the same bits.
          const QRgb made = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y))[x];
          wrongPremultiplied += !near(made, qPremultiply(want), mode == kStretchHalftone ? 1 : 0);
        }
      EXPECT_EQ(wrong, 0) << name;
      EXPECT_EQ(wrongPremultiplied, 0) << name;
    }
}

namespace {

// A device of 960 x 960 pixels that draws nothing, as a printer's or a
// document's: it notes the largest picture given to it.
class ImageEngine : public QPaintEngine {
 public:
  ImageEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap& pm, const QRectF&) override { note(pm.size()); }
  void drawImage(const QRectF&, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
    note(image.size());
  }
  Type type() const override { return QPaintEngine::User; }
  void note(QSize s) { largest = std::max(largest, qint64(s.width()) * s.height()); }
  qint64 largest = 0;
};

class ImageDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable ImageEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight: return 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return QPaintDevice::metric(m);
    }
  }
};

}  // namespace

// A printer or a document is given a bitmap grown over the picture as the
// bitmap, scaled, not as pixels of the size it is shown at (a 2 x 2 bitmap
// over a page would be a page of pixels in the document).
TEST(MetafileRaster, PrintersAndDocumentsGetGrownBitmapsAsTheyAre) {
  const QByteArray dib = test::dib24(2, 2, 0x3366CC);
  for (int mode : {kStretchAnd, kStretchHalftone}) {
    EmfBuilder b;
    b.rec(21, dwords({mode})).stretchDib(0, 0, 96, 96, dib);
    ImageDevice device;
    {
      QPainter p(&device);
      ASSERT_TRUE(PlayMetafile(b.bytes(), p, QRectF(0, 0, 960, 960)));
    }
    EXPECT_GT(device.engine.largest, 0) << mode;
    EXPECT_LE(device.engine.largest, 4) << mode;
  }
}
