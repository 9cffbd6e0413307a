// Metafile records beyond lines, shapes and plain bitmaps: regions and clip
// regions, flood fills, masked and parallelogram blits, run-length bitmaps
// and texts given as lists or glyph numbers. Each small picture draws a
// known shape; it must be drawn where the shape is and nowhere else, on
// screen, at a printer's resolution and on a device whose pixels cannot be
// read back.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRawFont>

#include <functional>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"

using namespace tavolin;
using test::dwords;
using test::EmfBuilder;
using test::emfBounds;
using test::maskBlt;
using test::pixelWmf;
using test::plgBlt;
using test::rle4Bits;
using test::rle8Bits;
using test::stretchDibits;
using test::WmfBuilder;
using test::words;

namespace {

bool dark(QRgb c) { return qAlpha(c) > 128 && qGray(c) < 100; }

int darkCount(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (dark(img.pixel(x, y))) ++n;
  return n;
}

enum class Device { Screen, Printer, Recorded };

// The program's limits with time no machine uses up, however slow or busy (a
// sanitizer build runs many times slower): what ends a hostile drawing here
// is its units, never the clocks.
MetafileLimits unhurried() {
  MetafileLimits limits = MetafileLimits::Default();
  limits[MetafileCost::Time] = limits[MetafileCost::Elapsed] = 3600 * 1000;
  return limits;
}

// The picture (96 x 96 pixels at 96 dpi) drawn over white: on screen, at
// 600 dpi, or recorded into a picture that is played back later (a device
// whose pixels cannot be read, as a printer's).
QImage drawnOn(const QByteArray& data, Device device, double* scale) {
  *scale = device == Device::Printer ? 600.0 / 96 : 1.0;
  const int side = int(96 * *scale);
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  if (device == Device::Recorded) {
    QPicture picture;
    {
      QPainter p(&picture);
      MetafileBudget budget(unhurried());
      EXPECT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 96, 96), &budget));
    }
    QPainter p(&img);
    p.drawPicture(0, 0, picture);
  } else {
    QPainter p(&img);
    p.scale(*scale, *scale);
    MetafileBudget budget(unhurried());
    EXPECT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 96, 96), &budget));
  }
  return img;
}

QRect scaled(const QRect& r, double k) {
  return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k).toAlignedRect();
}

struct Shape {
  std::vector<QRect> ink, clear;  // in pixels of the 96 x 96 picture
};

// Ink almost everywhere in each ink rectangle, none in the clear ones.
void expectShape(const QByteArray& data, const Shape& shape, const char* name) {
  for (Device device : {Device::Screen, Device::Printer, Device::Recorded}) {
    double k = 1;
    const QImage img = drawnOn(data, device, &k);
    const char* on = device == Device::Screen ? "screen" : device == Device::Printer ? "600 dpi" : "recorded";
    for (const QRect& r : shape.ink) {
      const QRect s = scaled(r, k);
      EXPECT_GE(darkCount(img, s), s.width() * s.height() * 95 / 100) << name << ", " << on << ", ink " << r.x() << ","
                                                                         << r.y();
    }
    for (const QRect& r : shape.clear)
      EXPECT_EQ(darkCount(img, scaled(r, k)), 0) << name << ", " << on << ", clear " << r.x() << "," << r.y();
  }
}

// The upper-left quarter, inked; the rest clear.
const Shape kUpperLeft{{QRect(2, 2, 44, 44)}, {QRect(52, 0, 44, 96), QRect(0, 52, 96, 44)}};
const Shape nothing{{}, {QRect(0, 0, 96, 96)}};

struct ShapeCase {
  const char* name;
  QByteArray data;
  Shape shape;
};

// A bottom-up 32-bit DIB whose pixels `at(x, y)` gives as 0xAARRGGBB
// (colours premultiplied, as blended bitmaps hold them).
template <typename At>
QByteArray dib32(int w, int h, At at) {
  QByteArray b = dwords({40, w, h});
  test::putU16(b, 1);
  test::putU16(b, 32);
  b += dwords({0, 0, 0, 0, 0, 0});
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) test::putU32(b, at(x, h - 1 - row));
  return b;
}

// AlphaBlend (114) or TransparentBlt (116) of a whole DIB onto dest.
QByteArray blendBlt(quint32 how, const QByteArray& dib, int bmiSize, QRect dest, QSize source) {
  QByteArray p = emfBounds() + dwords({dest.x(), dest.y(), dest.width(), dest.height(), how, 0, 0});
  p += dwords({0, 0, 0, 0, 0, 0});
  p += dwords({0, 0, 108, bmiSize, 108 + bmiSize, dib.size() - bmiSize, source.width(), source.height()});
  return p + dib;
}

// A vertex of GradientFill: where, and its colour (0xRRGGBB).
QByteArray vertex(int x, int y, quint32 rgb) {
  QByteArray b = dwords({x, y});
  b += words({int((rgb >> 16) & 0xFF) << 8, int((rgb >> 8) & 0xFF) << 8, int(rgb & 0xFF) << 8, 0});
  return b;
}

}  // namespace

TEST(MetafileFamilies, RegionsArePaintedFramedAndInverted) {
  const auto black = [] { return EmfBuilder().rec(39, dwords({1, 0, 0, 0})); };  // brush 1, not selected
  const QByteArray quarter = test::emfRegion({QRect(0, 0, 48, 20), QRect(0, 20, 48, 28)});
  const Shape frame{{QRect(1, 1, 46, 6), QRect(1, 41, 46, 6), QRect(1, 1, 6, 46), QRect(41, 1, 6, 46)},
                    {QRect(10, 10, 28, 28), QRect(52, 0, 44, 96), QRect(0, 52, 96, 44)}};
  // Inverting a black band and the white beside it: black where only one was.
  const Shape crossed{{QRect(50, 2, 44, 44), QRect(2, 50, 44, 44)}, {QRect(0, 0, 46, 46), QRect(52, 52, 44, 44)}};
  const QByteArray wmfQuarter = test::wmfRegion({QRect(0, 0, 48, 48)});
  const QByteArray wmfLeft = test::wmfRegion({QRect(0, 0, 48, 96)});
  const ShapeCase cases[] = {
      {"EMF FillRgn", black().rec(71, emfBounds() + dwords({quarter.size(), 1}) + quarter).bytes(), kUpperLeft},
      {"EMF FillRgn, stock black brush", EmfBuilder().rec(71, emfBounds() + dwords({quarter.size(), 0x80000004}) + quarter).bytes(),
       kUpperLeft},
      {"EMF PaintRgn", EmfBuilder().solidBrush(0, 1).rec(74, emfBounds() + dwords({quarter.size()}) + quarter).bytes(), kUpperLeft},
      {"EMF FrameRgn", black().rec(72, emfBounds() + dwords({quarter.size(), 1, 8, 8}) + quarter).bytes(), frame},
      {"EMF InvertRgn", EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 96, 48)
                            .rec(73, emfBounds() + dwords({48}) + test::emfRegion({QRect(0, 0, 48, 96)})).bytes(),
       crossed},
      {"EMF FillRgn through a world transform",
       black().xform(35, 2, 0, 0, 2, 0, 0).rec(71, emfBounds() + dwords({48, 1}) + test::emfRegion({QRect(0, 0, 24, 24)})).bytes(),
       kUpperLeft},
      {"WMF FillRegion", pixelWmf().solidBrush(0, 0).rec(0x06FF, wmfQuarter).rec(0x0228, words({2, 0})).bytes(), kUpperLeft},
      {"WMF PaintRegion", pixelWmf().solidBrush(0, 0).rec(0x06FF, wmfQuarter).rec(0x012B, words({2})).bytes(), kUpperLeft},
      {"WMF FrameRegion", pixelWmf().solidBrush(0, 0).rec(0x06FF, wmfQuarter).rec(0x0429, words({2, 0, 8, 8})).bytes(), frame},
      {"WMF InvertRegion", pixelWmf().solidBrush(0, 0).rectangle(0, 0, 96, 48).rec(0x06FF, wmfLeft).rec(0x012A, words({2})).bytes(),
       crossed},
      {"WMF region through the window", WmfBuilder(true, QRect(0, 0, 96, 96), 96).window(0, 0, 960, 960).solidBrush(0, 0)
                                             .rec(0x06FF, test::wmfRegion({QRect(0, 0, 480, 480)})).rec(0x012B, words({2})).bytes(),
       kUpperLeft},
      {"WMF region deleted, then painted", pixelWmf().solidBrush(0, 0).rec(0x06FF, wmfQuarter).rec(0x01F0, words({2}))
                                               .rec(0x012B, words({2})).bytes(),
       nothing},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

TEST(MetafileFamilies, ClipRegionsCombineByTheirMode) {
  // The clip is first the left half (copied), then combined with the upper
  // half by the mode; a black rectangle over everything shows it.
  const QByteArray left = test::emfRegion({QRect(0, 0, 48, 96)}), upper = test::emfRegion({QRect(0, 0, 96, 48)});
  const auto clipped = [&](int mode) {
    return EmfBuilder()
        .rec(75, dwords({left.size(), 5}) + left)
        .rec(75, dwords({upper.size(), mode}) + upper)
        .solidBrush(0, 1)
        .rectangle(0, 0, 96, 96)
        .bytes();
  };
  const QRect ul(2, 2, 44, 44), ur(50, 2, 44, 44), ll(2, 50, 44, 44), lr(50, 50, 44, 44);
  const struct {
    const char* name;
    int mode;
    Shape shape;
  } cases[] = {
      {"AND", 1, {{ul}, {ur, ll, lr}}},
      {"OR", 2, {{ul, ur, ll}, {lr}}},
      {"XOR", 3, {{ur, ll}, {ul, lr}}},
      {"DIFF", 4, {{ll}, {ul, ur, lr}}},
      {"COPY", 5, {{ul, ur}, {ll, lr}}},
  };
  for (const auto& c : cases) expectShape(clipped(c.mode), c.shape, c.name);
  // A null region copied clips nothing again.
  expectShape(EmfBuilder().rec(75, dwords({left.size(), 5}) + left).rec(75, dwords({0, 5})).solidBrush(0, 1)
                  .rectangle(0, 0, 96, 96).bytes(),
              Shape{{ul, ur, ll, lr}, {}}, "null region");

  // WMF SelectClipRegion sets the clip to the region; selecting an object
  // that is not a region takes it away.
  const QByteArray wmfClip = pixelWmf().rec(0x06FF, test::wmfRegion({QRect(0, 0, 48, 48)})).rec(0x012C, words({0}))
                                 .solidBrush(0, 1).rectangle(0, 0, 96, 96).bytes();
  expectShape(wmfClip, kUpperLeft, "WMF SelectClipRegion");
  const QByteArray wmfUnclip = pixelWmf().rec(0x06FF, test::wmfRegion({QRect(0, 0, 48, 48)})).rec(0x012C, words({0}))
                                   .solidBrush(0, 1).rec(0x012C, words({1})).rectangle(0, 0, 96, 96).bytes();
  expectShape(wmfUnclip, Shape{{ul, ur, ll, lr}, {}}, "WMF SelectClipRegion of a brush");
}

TEST(MetafileFamilies, FloodFillsSpreadToABorderOrOverASurface) {
  // A frame drawn with a 2-pixel black pen and no brush, filled inside by
  // its border; a yellow square filled over its surface, while a yellow
  // square apart from it stays yellow.
  const auto framed = [] {
    return EmfBuilder().pen(0, 2, 0x000000, 1).rec(37, dwords({0x80000005})).rectangle(1, 1, 47, 47);
  };
  const auto yellow = [] {
    return EmfBuilder().solidBrush(0xFFFF00, 1).rectangle(0, 0, 48, 48).rectangle(60, 60, 90, 90);
  };
  const QByteArray emfBorder = framed().rec(39, dwords({2, 0, 0, 0})).rec(37, dwords({2})).rec(53, dwords({24, 24, 0, 0})).bytes();
  const QByteArray emfSurface = yellow().rec(39, dwords({2, 0, 0, 0})).rec(37, dwords({2}))
                                    .rec(53, dwords({24, 24, WmfBuilder::colorRef(0xFFFF00), 1})).bytes();
  const auto wmfFramed = [] {
    return pixelWmf().pen(0, 2, 0, 0).rec(0x02FC, words({1, 0, 0, 0})).rec(0x012D, words({1})).rectangle(1, 1, 47, 47);
  };
  const QByteArray wmfBorder = wmfFramed().rec(0x02FC, words({0, 0, 0, 0})).rec(0x012D, words({2}))
                                   .rec(0x0419, dwords({0}) + words({24, 24})).bytes();
  QByteArray yellowRef;
  test::putU32(yellowRef, WmfBuilder::colorRef(0xFFFF00));
  const QByteArray wmfSurface = pixelWmf().solidBrush(0xFFFF00, 0).rectangle(0, 0, 48, 48).rectangle(60, 60, 90, 90)
                                    .rec(0x02FC, words({0, 0, 0, 0})).rec(0x012D, words({2}))
                                    .rec(0x0548, words({1}) + yellowRef + words({24, 24})).bytes();
  const Shape filled{{QRect(2, 2, 44, 44)}, {QRect(52, 0, 44, 58), QRect(0, 52, 58, 44), QRect(62, 62, 26, 26)}};
  expectShape(emfBorder, filled, "EMF ExtFloodFill by border");
  expectShape(emfSurface, filled, "EMF ExtFloodFill by surface");
  expectShape(wmfBorder, filled, "WMF FloodFill");
  expectShape(wmfSurface, filled, "WMF ExtFloodFill by surface");

  // From outside the frame the fill takes the rest of the picture and
  // stops at its edge; from a point of the border colour it does nothing.
  const QByteArray outside = framed().rec(39, dwords({2, 0, 0, 0})).rec(37, dwords({2})).rec(53, dwords({80, 80, 0, 0})).bytes();
  expectShape(outside, Shape{{QRect(52, 0, 44, 96), QRect(0, 52, 96, 44)}, {QRect(5, 5, 38, 38)}}, "fill outside");
  QImage wide(200, 200, QImage::Format_ARGB32_Premultiplied);
  wide.fill(Qt::white);
  {
    QPainter p(&wide);
    ASSERT_TRUE(PlayMetafile(outside, p, QRectF(50, 50, 96, 96)));
  }
  EXPECT_EQ(darkCount(wide, QRect(0, 0, 200, 48)), 0);
  EXPECT_EQ(darkCount(wide, QRect(148, 0, 52, 200)), 0);
  EXPECT_GT(darkCount(wide, QRect(110, 110, 30, 30)), 850);
  // On a picture of two device pixels a unit, as a high-density screen
  // has, the fill still covers the frame's inside.
  for (const QByteArray& data : {emfBorder, wmfBorder}) {
    QImage dense(192, 192, QImage::Format_ARGB32_Premultiplied);
    dense.setDevicePixelRatio(2);
    dense.fill(Qt::white);
    {
      QPainter p(&dense);
      ASSERT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 96, 96)));
    }
    EXPECT_GE(darkCount(dense, QRect(4, 4, 88, 88)), 88 * 88 * 95 / 100);
    EXPECT_EQ(darkCount(dense, QRect(104, 0, 88, 192)), 0);
    EXPECT_EQ(darkCount(dense, QRect(0, 104, 192, 88)), 0);
  }
  const QByteArray onBorder = framed().rec(39, dwords({2, 0, 0, 0})).rec(37, dwords({2})).rec(53, dwords({1, 24, 0, 0})).bytes();
  expectShape(onBorder, Shape{{}, {QRect(4, 4, 40, 40), QRect(52, 0, 44, 96)}}, "fill from the border");
}

TEST(MetafileFamilies, MaskedAndParallelogramBlitsCopyWhereTheySay) {
  const QByteArray black = test::dib24(48, 48, 0x000000), white = test::dib24(48, 48, 0xFFFFFF);
  const auto leftHalf = [](int x, int) { return x < 24; };
  const auto upperHalf = [](int, int y) { return y < 24; };
  const ShapeCase cases[] = {
      // Source copied where the mask is set, the destination kept elsewhere.
      {"MaskBlt, copy and keep", EmfBuilder().rec(78, maskBlt(0xAACC0020, black, 48, 48, leftHalf)).bytes(),
       {{QRect(1, 1, 22, 46)}, {QRect(26, 0, 70, 96), QRect(0, 50, 96, 46)}}},
      // White source where set, blackness where clear.
      {"MaskBlt, copy and blackness", EmfBuilder().rec(78, maskBlt(0x00CC0020, white, 48, 48, leftHalf)).bytes(),
       {{QRect(25, 1, 22, 46)}, {QRect(0, 0, 22, 48), QRect(50, 0, 46, 96), QRect(0, 50, 96, 46)}}},
      {"MaskBlt without a mask is a copy",
       EmfBuilder().rec(78, maskBlt(0xAACC0020, black, 48, 48, leftHalf).left(128 + black.size())).bytes(), kUpperLeft},
      {"PlgBlt onto a slanted parallelogram",
       EmfBuilder().rec(79, plgBlt({0, 0}, {48, 0}, {24, 48}, test::dib24(8, 8, 0), 8, 8, false, leftHalf)).bytes(),
       {{QRect(26, 2, 20, 44)}, {QRect(0, 30, 10, 18), QRect(76, 0, 20, 52), QRect(0, 52, 96, 44)}}},
      {"PlgBlt with a mask",
       EmfBuilder().rec(79, plgBlt({0, 0}, {48, 0}, {24, 48}, test::dib24(8, 8, 0), 8, 8, true,
                                   [](int, int y) { return y < 4; }))
           .bytes(),
       {{QRect(13, 2, 34, 20)}, {QRect(30, 28, 40, 18), QRect(0, 52, 96, 44)}}},
  };
  (void)upperHalf;
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

TEST(MetafileFamilies, RunLengthBitmapsExpandWithTheirEscapes) {
  const QByteArray palette8 = test::dibRle(8, 8, 8, {0xFFFFFF, 0x000000}, rle8Bits());
  const QByteArray palette4 = test::dibRle(8, 8, 4, {0xFFFFFF, 0x000000}, rle4Bits());
  const int bmi = 40 + 8;
  const Shape upperLeft{{QRect(2, 2, 44, 44)}, {QRect(50, 0, 46, 96), QRect(0, 50, 96, 46)}};
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"EMF StretchDIBits, RLE8", EmfBuilder().rec(81, stretchDibits(palette8, bmi, QRect(0, 0, 96, 96), QSize(8, 8))).bytes()},
      {"EMF StretchDIBits, RLE4", EmfBuilder().rec(81, stretchDibits(palette4, bmi, QRect(0, 0, 96, 96), QSize(8, 8))).bytes()},
      {"WMF StretchDIB, RLE8",
       pixelWmf().rec(0x0F43, dwords({0x00CC0020}) + words({0, 8, 8, 0, 0, 96, 96, 0, 0}) + palette8).bytes()},
      {"WMF DIBStretchBlt, RLE4",
       pixelWmf().rec(0x0B41, dwords({0x00CC0020}) + words({8, 8, 0, 0, 96, 96, 0, 0}) + palette4).bytes()},
  };
  for (const auto& c : cases) expectShape(c.data, upperLeft, c.name);

  // Left-out pixels let what is under them show.
  const QByteArray under = EmfBuilder().solidBrush(0, 1).rectangle(0, 48, 96, 96)
                               .rec(81, stretchDibits(palette8, bmi, QRect(0, 0, 96, 96), QSize(8, 8))).bytes();
  expectShape(under, Shape{{QRect(2, 2, 44, 44), QRect(2, 50, 92, 44)}, {QRect(50, 0, 46, 46)}}, "left-out pixels");
}

// Texts are drawn in whatever face the machine has: they are compared with
// the same text drawn from characters by one ExtTextOutW each.
TEST(MetafileFamilies, PolyTextsAndGlyphNumbersDrawAsTheirCharacters) {
  const auto font = [](EmfBuilder b) {
    QByteArray f = dwords({1, -30, 0, 0, 0, 400, 0, 0});
    for (QChar c : QStringLiteral("Arial")) test::putU16(f, c.unicode());
    f.append(QByteArray(64 - 10 + 256, '\0'));
    return b.rec(82, f).rec(37, dwords({1})).rec(18, dwords({1}));
  };
  // One text of an ExtTextOut or PolyTextOut record: its fields, its
  // offsets counted from the record's start.
  const auto emrText = [](QPoint ref, int n, int offString, quint32 options) {
    return dwords({ref.x(), ref.y(), n, offString, options, 0, 0, 0, 0, 0});
  };
  const auto utf16 = [](const QString& s) {
    QByteArray b;
    for (QChar c : s) test::putU16(b, c.unicode());
    return b;
  };
  const auto extTextOut = [&](EmfBuilder b, QPoint ref, const QByteArray& chars, int n, quint32 options) {
    return b.rec(84, emfBounds() + dwords({1, 0, 0}) + emrText(ref, n, 76, options) + chars);
  };
  const auto start = [&] { return font(EmfBuilder()); };
  const QImage separate = RenderMetafile(
      extTextOut(extTextOut(start(), {4, 10}, utf16("Hm"), 2, 0), {40, 60}, utf16("kW"), 2, 0).bytes(), QSize(96, 96));
  ASSERT_FALSE(separate.isNull());
  ASSERT_GT(darkCount(separate, QRect(0, 0, 96, 96)), 40) << "the texts draw";
  EXPECT_EQ(darkCount(separate, QRect(0, 0, 96, 6)), 0);

  // PolyTextOutW: two texts, strings after both of them.
  QByteArray poly = emfBounds() + dwords({1, 0, 0, 2});
  poly += emrText({4, 10}, 2, 120, 0) + emrText({40, 60}, 2, 124, 0);
  poly += utf16("Hm") + utf16("kW");
  const QImage together = RenderMetafile(start().rec(97, poly).bytes(), QSize(96, 96));
  EXPECT_EQ(together, separate);

  // Glyph numbers of the face the player picks for Arial, 30 pixels to the em.
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(30);
  const QRawFont raw = QRawFont::fromFont(f);
  ASSERT_TRUE(raw.isValid());
  const auto glyphs = [&](const QString& s) {
    QByteArray b;
    for (quint32 g : raw.glyphIndexesForString(s)) test::putU16(b, quint16(g));
    return b;
  };
  const QImage byGlyph = RenderMetafile(
      extTextOut(extTextOut(start(), {4, 10}, glyphs("Hm"), 2, 0x10), {40, 60}, glyphs("kW"), 2, 0x10).bytes(), QSize(96, 96));
  int differ = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) differ += dark(byGlyph.pixel(x, y)) != dark(separate.pixel(x, y));
  EXPECT_LE(differ, 12) << "glyph numbers draw the characters they stand for";
  EXPECT_GT(darkCount(byGlyph, QRect(0, 0, 96, 96)), 40);
}

namespace {

// The records that blit a DIB onto (0, 0, w, h) from its own (0, 0, w, h),
// each as the families lay it out.
struct DibRoute {
  const char* name;
  std::function<QByteArray(const QByteArray& dib, int w, int h)> picture;
};

std::vector<DibRoute> dibRoutes() {
  const auto emf = [](quint32 type, const QByteArray& params) { return EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 96, 96).rec(type, params).bytes(); };
  return {
      {"EMF StretchDIBits", [=](const QByteArray& d, int w, int h) { return emf(81, stretchDibits(d, 40, QRect(0, 0, w, h), QSize(w, h))); }},
      {"EMF SetDIBitsToDevice",
       [=](const QByteArray& d, int w, int h) {
         return emf(80, emfBounds() + dwords({0, 0, 0, 0, w, h, 76, 40, 116, d.size() - 40, 0, 0, h}) + d);
       }},
      {"EMF StretchBlt",
       [=](const QByteArray& d, int w, int h) {
         return emf(77, emfBounds() + dwords({0, 0, w, h, 0x00CC0020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 108, 40, 148,
                                              d.size() - 40, w, h}) + d);
       }},
      {"EMF AlphaBlend", [=](const QByteArray& d, int w, int h) { return emf(114, blendBlt(0x00FF0000, d, 40, QRect(0, 0, w, h), QSize(w, h))); }},
      {"EMF MaskBlt", [=](const QByteArray& d, int w, int h) { return emf(78, maskBlt(0xAACC0020, d, w, h, [](int, int) { return true; })); }},
      {"EMF PlgBlt", [=](const QByteArray& d, int w, int h) { return emf(79, plgBlt({0, 0}, {w, 0}, {0, h}, d, w, h, false, [](int, int) { return true; })); }},
      {"WMF StretchDIB",
       [](const QByteArray& d, int w, int h) {
         return pixelWmf().solidBrush(0, 0).rectangle(0, 0, 96, 96)
             .rec(0x0F43, dwords({0x00CC0020}) + words({0, h, w, 0, 0, h, w, 0, 0}) + d).bytes();
       }},
      {"WMF DIBBitBlt",
       [](const QByteArray& d, int w, int h) {
         return pixelWmf().solidBrush(0, 0).rectangle(0, 0, 96, 96)
             .rec(0x0940, dwords({0x00CC0020}) + words({0, 0, h, w, 0, 0}) + d).bytes();
       }},
  };
}

// A DIB whose header claims `h` rows of `w` pixels but whose bits hold only
// the first `rows` of them (the bottom ones when it runs bottom-up).
QByteArray shortDib(int w, int h, int rows, bool topDown = false) {
  QByteArray d = test::dib24(w, rows, 0xFFFFFF);
  d.replace(8, 4, dwords({topDown ? -h : h}));
  return d;
}

}  // namespace

// A bitmap whose bits end before the rows its header gives draws the rows
// they hold and leaves the others out, so what is under them shows, and it
// is decoded at the size of those rows: a few bytes claiming 4096 x 4096
// pixels made a picture of 64 MB before.
TEST(MetafileFamilies, BitmapsWithShortBitsDrawOnlyTheRowsTheyHold) {
  // White bits over black: the held half is white, the other half black.
  const Shape lowerHeld{{QRect(2, 2, 92, 44)}, {QRect(2, 50, 92, 44)}};
  const Shape upperHeld{{QRect(2, 50, 92, 44)}, {QRect(2, 2, 92, 44)}};
  for (const DibRoute& route : dibRoutes()) {
    SCOPED_TRACE(route.name);
    expectShape(route.picture(shortDib(96, 96, 48), 96, 96), lowerHeld, "bottom-up");
    expectShape(route.picture(shortDib(96, 96, 48, true), 96, 96), upperHeld, "top-down");
    // Bits for every row draw them all.
    expectShape(route.picture(shortDib(96, 96, 96), 96, 96), Shape{{}, {QRect(2, 2, 92, 92)}}, "whole");

    MetafileBudget budget;
    EXPECT_FALSE(RenderMetafile(route.picture(shortDib(4096, 4096, 1), 96, 96), QSize(96, 96), &budget).isNull());
    EXPECT_FALSE(budget.spent());
    // The row held, and a masked blit's whole mask of 96 x 96.
    EXPECT_LE(budget.used(MetafileCost::Decoded), 4096 + 96 * 96) << "decoded past the rows the bits hold";
  }
  // Run-length bits that reach only the bottom row, and a pattern brush of
  // one row.
  const QByteArray rle = test::dibRle(4096, 4096, 8, {0xFFFFFF}, QByteArray::fromHex("ff00" "0001"));
  const QByteArray pattern = shortDib(4096, 4096, 1);
  QByteArray brush = dwords({2, 0, 32, 40, 72, pattern.size() - 40}) + pattern;
  const struct {
    const char* name;
    QByteArray data;
  } more[] = {
      {"EMF RLE8", EmfBuilder().rec(81, stretchDibits(rle, 44, QRect(0, 0, 96, 96), QSize(4096, 4096))).bytes()},
      {"EMF DIB pattern brush", EmfBuilder().rec(94, brush).rec(37, dwords({2})).rectangle(0, 0, 96, 96).bytes()},
  };
  for (const auto& c : more) {
    MetafileBudget budget;
    EXPECT_FALSE(RenderMetafile(c.data, QSize(96, 96), &budget).isNull()) << c.name;
    EXPECT_FALSE(budget.spent()) << c.name;
    EXPECT_LE(budget.used(MetafileCost::Decoded), 2 * 4096) << c.name;
  }
}

namespace {

// A device that draws nothing and counts what reaches its engine: texts
// (glyphs the font engine draws from its pictures of them) and paths.
class CountingEngine : public QPaintEngine {
 public:
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
  void drawPath(const QPainterPath&) override { ++paths; }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++paths; }
  Type type() const override { return QPaintEngine::User; }
  int texts = 0, paths = 0;
};

class CountingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable CountingEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight: return 96;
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

// Letters far larger than the font they are made from are filled as their
// outlines, given as characters or as glyph numbers alike: drawn as glyphs,
// the font engine would keep a picture of each at the size drawn (a giant
// text held gigabytes). Small letters stay glyphs.
TEST(MetafileFamilies, GiantLettersAreFilledOutlinesAlsoByGlyphNumber) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(30);
  const QRawFont raw = QRawFont::fromFont(f);
  ASSERT_TRUE(raw.isValid());
  QByteArray glyphs;
  for (quint32 g : raw.glyphIndexesForString(QStringLiteral("HW"))) {
    ASSERT_LT(g, 256u) << "the builder writes one byte a glyph";
    glyphs.append(char(g));
  }
  const auto text = [](int height, const QByteArray& s, quint32 options) {
    return EmfBuilder().font(2, height, "Arial").text(-40, -60, s, options).bytes();
  };
  const struct {
    const char* name;
    QByteArray data;
    bool outlines;
  } cases[] = {
      {"giant characters", text(-3000, "HW", 0), true},
      {"giant glyph numbers", text(-3000, glyphs, 0x10), true},
      {"small characters", text(-30, "HW", 0), false},
      {"small glyph numbers", text(-30, glyphs, 0x10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingDevice device;
    {
      QPainter p(&device);
      ASSERT_TRUE(PlayMetafile(c.data, p, QRectF(0, 0, 96, 96)));
    }
    EXPECT_EQ(device.engine.texts > 0, !c.outlines);
    if (c.outlines) {
      EXPECT_GT(device.engine.paths, 0);
    }
  }
  // Both giant texts draw the same letters: the stem of the H fills the
  // picture's left.
  const QImage byChars = RenderMetafile(cases[0].data, QSize(96, 96));
  const QImage byGlyphs = RenderMetafile(cases[1].data, QSize(96, 96));
  ASSERT_FALSE(byChars.isNull());
  ASSERT_EQ(byGlyphs.size(), byChars.size());
  int differ = 0, drawn = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      differ += (qAlpha(byGlyphs.pixel(x, y)) > 128) != (qAlpha(byChars.pixel(x, y)) > 128);
      drawn += qAlpha(byGlyphs.pixel(x, y)) > 128;
    }
  EXPECT_GT(drawn, 500);
  EXPECT_LE(differ, 96);
}

// Broken and hostile records of these families: refused or cut short, with
// the records after them still played.
TEST(MetafileFamilies, HostileRecordsEndBounded) {
  const auto afterEmf = [](EmfBuilder b) { return b.solidBrush(0, 1).rectangle(0, 0, 48, 48).bytes(); };
  const auto afterWmf = [](WmfBuilder b) { return b.solidBrush(0, 0).rectangle(0, 0, 48, 48).bytes(); };
  QByteArray manyRects = dwords({32, 1, 20000, 0, 0, 0, 0, 0});
  for (int i = 0; i < 20000; ++i) manyRects += dwords({i, 0, i + 1, 1});
  EmfBuilder floods;  // every fill reads the whole picture
  floods.rec(39, dwords({2, 0, 0x00FFFF, 0})).rec(37, dwords({2}));
  for (int i = 0; i < 20000; ++i) floods.rec(53, dwords({60 + i % 30, 60, i % 2 ? 0x00FFFF : 0xFFFFFF, 1}));
  QByteArray wild;  // runs, deltas and absolute runs that point past the bitmap and the data
  for (int i = 0; i < 200; ++i) wild += QByteArray::fromHex("ff01" "0002ffff" "00ff0101");
  const QByteArray wildRle = test::dibRle(8, 8, 8, {0xFFFFFF, 0xFFFFFF}, wild + QByteArray::fromHex("00ff01"));
  const QByteArray hugeRle = dwords({40, 100000, 100000, 0x00080001, 1, 8, 0, 0, 2, 0, 0xFFFFFF, 0}) +
                             QByteArray::fromHex("ff01ff01");
  QByteArray badScans = words({0, 6, 0, 0, 0, 30000, 2, 0, 0, 0, 0});  // scans claimed, none there
  QByteArray oddScan = words({0, 6, 0, 0, 0, 1, 2, 0, 0, 0, 0}) + words({3, 0, 48, 0, 48, 3});
  const QByteArray dib = test::dib24(4, 4, 0);
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"EMF region of too many rectangles", afterEmf(EmfBuilder().rec(74, emfBounds() + dwords({manyRects.size()}) + manyRects))},
      {"EMF region size past the record", afterEmf(EmfBuilder().rec(71, emfBounds() + dwords({0x7FFFFFFF, 0x80000004}) +
                                                                         test::emfRegion({QRect(0, 0, 96, 96)})))},
      {"EMF region count past its data", afterEmf(EmfBuilder().rec(73, emfBounds() + dwords({48}) +
                                                                        dwords({32, 1, 1000, 0, 0, 0, 0, 0, 0, 0, 96, 96})))},
      {"EMF FillRgn with no brush", afterEmf(EmfBuilder().rec(71, emfBounds() + dwords({48, 77}) + test::emfRegion({QRect(0, 0, 96, 96)})))},
      {"EMF FrameRgn of huge frame", afterEmf(EmfBuilder().rec(39, dwords({1, 0, 0xFFFFFF, 0})).rec(72, emfBounds() +
                                                                     dwords({48, 1, 0x7FFFFFFF, -0x7FFFFFFF}) +
                                                                     test::emfRegion({QRect(60, 60, 30, 30)})))},
      {"EMF region of far coordinates", afterEmf(EmfBuilder().rec(74, emfBounds() + dwords({48}) +
                                                                     dwords({32, 1, 1, 16, 0, 0, 0, 0, -0x7FFFFFFF, 60, 0x7FFFFFFF, 61})))},
      {"EMF flood fills without end", afterEmf(floods)},
      {"EMF flood fill far outside", afterEmf(EmfBuilder().rec(53, dwords({0x7FFFFFFF, -0x7FFFFFFF, 0, 0})))},
      {"EMF RLE8 runs past everything", afterEmf(EmfBuilder().rec(81, stretchDibits(wildRle, 48, QRect(50, 50, 40, 40), QSize(8, 8))))},
      {"EMF RLE of absurd size", afterEmf(EmfBuilder().rec(81, stretchDibits(hugeRle, 48, QRect(50, 50, 40, 40), QSize(8, 8))))},
      {"EMF RLE of the wrong depth", afterEmf(EmfBuilder().rec(81, stretchDibits(test::dibRle(8, 8, 4, {0}, QByteArray(64, 1)).replace(16, 1, "\1"),
                                                                                 44, QRect(50, 50, 40, 40), QSize(8, 8))))},
      {"EMF MaskBlt with offsets outside", afterEmf(EmfBuilder().rec(78, emfBounds() + dwords({60, 60, 30, 30, 0xAACC0020, 0, 0}) +
                                                                       dwords({0, 0, 0, 0, 0, 0}) +
                                                                       dwords({0, 0, 0xFFFFFFF0, 40, 0x7FFFFFFF, 64, 0, 0, 0, 200, 48, 0xFFFFFFFF, 1})))},
      {"EMF MaskBlt of a huge destination", afterEmf(EmfBuilder().rec(78, maskBlt(0x00CC0020, dib, 4, 4, [](int, int) { return false; })
                                                                              .replace(24, 16, dwords({60, 60, 0x7FFFFFFF, 0x7FFFFFFF}))))},
      {"EMF PlgBlt onto a line", afterEmf(EmfBuilder().rec(79, plgBlt({60, 60}, {60, 60}, {60, 60}, dib, 4, 4, false, [](int, int) { return true; })))},
      {"EMF PlgBlt of far corners", afterEmf(EmfBuilder().rec(79, plgBlt({-0x7FFFFFFF, 0}, {0x7FFFFFFF, 0}, {0, 0x7FFFFFFF}, dib, 4, 4, false,
                                                                         [](int, int) { return true; })))},
      {"EMF PlgBlt of no source", afterEmf(EmfBuilder().rec(79, plgBlt({60, 60}, {90, 60}, {60, 90}, dib, 4, 4, false, [](int, int) { return true; })
                                                                    .replace(40, 16, dwords({0, 0, -4, 0x7FFFFFFF}))))},
      {"EMF PolyTextOut count past the record", afterEmf(EmfBuilder().rec(97, emfBounds() + dwords({1, 0, 0, 0x7FFFFFFF})))},
      {"EMF glyph numbers past any font", afterEmf(EmfBuilder().rec(24, dwords({0xFFFFFF})).rec(84, emfBounds() + dwords({1, 0, 0, 60, 60, 3, 76, 0x10, 0, 0, 0, 0, 0}) +
                                                                           words({0xFFFF, 0xFFFE, 40000})))},
      {"EMF short records", afterEmf(EmfBuilder().rec(71, {}).rec(72, {}).rec(53, {}).rec(78, dwords({1})).rec(79, {}).rec(96, {}))},
      {"EMF GradientFill counts past the record", afterEmf(EmfBuilder().rec(118, emfBounds() + dwords({0x7FFFFFFF, 0x7FFFFFFF, 2})))},
      {"EMF GradientFill corners that are not there",
       afterEmf(EmfBuilder().rec(118, emfBounds() + dwords({1, 2, 2}) + vertex(60, 60, 0) + dwords({0, 5, 0x7FFFFFFF, 0, 0, 0})))},
      {"EMF GradientFill triangle of far corners",
       afterEmf(EmfBuilder().rec(118, emfBounds() + dwords({3, 1, 2}) + vertex(-0x7FFFFFFF, 60, 0xFFFFFF) +
                                          vertex(0x7FFFFFFF, 60, 0xFFFFFF) + vertex(60, 0x7FFFFFFF, 0xFFFFFF) + dwords({0, 1, 2})))},
      {"EMF GradientFill of an unknown mode", afterEmf(EmfBuilder().rec(118, emfBounds() + dwords({2, 1, 7}) + vertex(60, 60, 0) +
                                                                             vertex(90, 90, 0) + dwords({0, 1})))},
      {"EMF AlphaBlend with offsets outside", afterEmf(EmfBuilder().rec(114, emfBounds() + dwords({60, 60, 30, 30, 0x01FF0000, 0, 0}) +
                                                                              dwords({0, 0, 0, 0, 0, 0}) +
                                                                              dwords({0, 0, 0xFFFFFFF0, 40, 0x7FFFFFFF, 64, 8, 8})))},
      {"EMF AlphaBlend of bits cut short", afterEmf(EmfBuilder().rec(114, blendBlt(0x01FF0000, dib32(8, 8, [](int, int) { return 0xFF000000u; }).left(60),
                                                                                   40, QRect(60, 60, 30, 30), QSize(8, 8))
                                                                              .replace(108 - 8 + 4 * 0, 0, QByteArray())))},
      {"EMF SmallTextOut count past the record", afterEmf(EmfBuilder().rec(108, dwords({60, 60, 0x7FFFFFFF, 0x100, 1, 0, 0})))},
      {"EMF SmallTextOut of 8-bit glyph numbers", afterEmf(EmfBuilder().rec(108, dwords({60, 60, 2, 0x310, 1, 0, 0}) + QByteArray("ab")))},
      {"WMF BitBlt of a bitmap past the record", afterWmf(pixelWmf().rec(0x0922, dwords({0x00CC0020}) + words({0, 0, 30, 30, 60, 60}) +
                                                                          words({0, 30000, 30000, 4000}) + QByteArray("\1\1", 2)))},
      {"WMF StretchBlt of an unknown depth", afterWmf(pixelWmf().rec(0x0B23, dwords({0x00CC0020}) + words({8, 8, 0, 0, 30, 30, 60, 60}) +
                                                                               words({0, 8, 8, 8}) + QByteArray("\1\7", 2) + QByteArray(64, 0)))},
      {"EMF palette count past the record", afterEmf(EmfBuilder().rec(49, dwords({2}) + words({0x300, 0xFFFF}) + dwords({0xFFFFFF}))
                                                          .rec(48, dwords({2})).rec(50, dwords({2, 0x7FFFFFF0, 0x7FFFFFFF, 0})))},
      {"WMF palette entries past the palette", afterWmf(pixelWmf().rec(0x00F7, words({0x300, 1}) + dwords({0xFFFFFF})).rec(0x0234, words({0}))
                                                            .rec(0x0037, words({0xFFF0, 0xFFFF}) + dwords({0xFFFFFF})))},
      {"EMF user style of zero dashes", afterEmf(EmfBuilder().rec(95, dwords({1, 0, 0, 0, 0, 0x00010207, 8, 0, 0xFFFFFF, 0, 2, 0, 0}))
                                                      .rec(37, dwords({1})).rec(27, dwords({60, 70})).rec(54, dwords({90, 70})))},
      {"EMF user style of too many dashes", afterEmf(EmfBuilder().rec(95, dwords({1, 0, 0, 0, 0, 0x00010207, 8, 0, 0xFFFFFF, 0, 0x7FFFFFFF, 1}))
                                                           .rec(37, dwords({1})).rec(27, dwords({60, 70})).rec(54, dwords({90, 70})))},
      {"EMF widened path of a huge pen", afterEmf(EmfBuilder().rec(95, dwords({1, 0, 0, 0, 0, 0x00010000, 0x7FFFFFFF, 0, 0xFFFFFF, 0, 0}))
                                                        .rec(37, dwords({1})).rec(59, {}).rec(27, dwords({60, 70})).rec(54, dwords({90, 70}))
                                                        .rec(60, {}).rec(66, {}).rec(66, {}).rec(64, emfBounds()).rec(37, dwords({0x80000007})))},
      {"WMF region scans that are not there", afterWmf(pixelWmf().rec(0x06FF, badScans).rec(0x012B, words({0})))},
      {"WMF region scan of odd count", afterWmf(pixelWmf().rec(0x06FF, oddScan).rec(0x012B, words({0})))},
      {"WMF region painted with a region", afterWmf(pixelWmf().rec(0x06FF, test::wmfRegion({QRect(60, 60, 30, 30)}))
                                                        .rec(0x0228, words({0, 0})).rec(0x0429, words({0, 0, 5, 5})))},
      {"WMF region records naming nothing", afterWmf(pixelWmf().rec(0x0228, words({9, 9})).rec(0x012B, words({300}))
                                                         .rec(0x012A, {}).rec(0x0429, words({1})))},
      {"WMF flood fill out of the picture", afterWmf(pixelWmf().rec(0x0419, dwords({0}) + words({-30000, -30000})))},
      {"WMF RLE4 cut short", afterWmf(pixelWmf().rec(0x0F43, dwords({0x00CC0020}) + words({0, 8, 8, 0, 0, 40, 40, 60, 60}) +
                                                             test::dibRle(8, 8, 4, {0, 0xFFFFFF}, QByteArray::fromHex("0009ff"))))},
  };
  for (const auto& c : cases) expectShape(c.data, kUpperLeft, c.name);
}

TEST(MetafileFamilies, BlendedShadedAndInvertingRecordsDrawWhereTheySay) {
  const QByteArray band = EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 96, 48).bytes();
  // Left half white, right half black; black is the colour left out.
  const QByteArray halves = test::dib1(8, 8, [](int x, int) { return x >= 4; });
  const QByteArray leftOpaque = dib32(8, 8, [](int x, int) { return x < 4 ? 0xFF000000u : 0u; });
  const Shape upperRight{{QRect(50, 2, 44, 44)}, {QRect(0, 0, 46, 96), QRect(50, 50, 46, 46)}};
  const Shape crossed{{QRect(50, 2, 44, 44), QRect(2, 50, 44, 44)}, {QRect(0, 0, 46, 46), QRect(52, 52, 44, 44)}};
  const Shape leftHalf{{QRect(2, 2, 44, 92)}, {QRect(50, 0, 46, 96)}};
  const auto onBand = [](const QByteArray& record, quint32 type) {
    return EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 96, 48).rec(type, record).bytes();
  };
  const ShapeCase cases[] = {
      {"TransparentBlt leaves its colour out", onBand(blendBlt(0, halves, 48, QRect(0, 0, 96, 96), QSize(8, 8)), 116),
       upperRight},
      {"AlphaBlend of the source's own alpha",
       EmfBuilder().rec(114, blendBlt(0x01FF0000, leftOpaque, 40, QRect(0, 0, 96, 96), QSize(8, 8))).bytes(), leftHalf},
      {"AlphaBlend fully opaque", EmfBuilder().rec(114, blendBlt(0x00FF0000, test::dib24(8, 8, 0), 40, QRect(0, 0, 48, 48),
                                                                 QSize(8, 8))).bytes(),
       kUpperLeft},
      {"AlphaBlend fully transparent", EmfBuilder().rec(114, blendBlt(0, test::dib24(8, 8, 0), 40, QRect(0, 0, 48, 48),
                                                                      QSize(8, 8))).bytes(),
       nothing},
      {"GradientFill across", EmfBuilder().rec(118, emfBounds() + dwords({2, 1, 0}) + vertex(0, 0, 0) + vertex(96, 48, 0xFFFFFF) +
                                                      dwords({0, 1})).bytes(),
       Shape{{QRect(1, 2, 28, 44)}, {QRect(60, 0, 36, 48), QRect(0, 52, 96, 44)}}},
      {"GradientFill down", EmfBuilder().rec(118, emfBounds() + dwords({2, 1, 1}) + vertex(0, 0, 0) + vertex(48, 96, 0xFFFFFF) +
                                                    dwords({0, 1})).bytes(),
       Shape{{QRect(2, 1, 44, 28)}, {QRect(0, 60, 48, 36), QRect(52, 0, 44, 96)}}},
      {"GradientFill triangle", EmfBuilder().rec(118, emfBounds() + dwords({3, 1, 2}) + vertex(0, 0, 0) + vertex(96, 0, 0) +
                                                        vertex(0, 96, 0) + dwords({0, 1, 2})).bytes(),
       Shape{{QRect(2, 2, 40, 40)}, {QRect(60, 60, 36, 36)}}},
      {"EMF PatBlt DSTINVERT", onBand(emfBounds() + dwords({0, 0, 48, 96, 0x00550009, 0, 0}) + dwords({0, 0, 0, 0, 0, 0}) +
                                          dwords({0, 0, 0, 0, 0, 0}), 76),
       crossed},
      {"WMF PatBlt DSTINVERT", test::pixelWmf().solidBrush(0, 0).rectangle(0, 0, 96, 48)
                                   .rec(0x061D, dwords({0x00550009}) + words({96, 48, 0, 0})).bytes(),
       crossed},
      {"WMF PatBlt PATINVERT with white", test::pixelWmf().solidBrush(0, 0).rectangle(0, 0, 96, 48).solidBrush(0xFFFFFF, 2)
                                              .rec(0x061D, dwords({0x005A0049}) + words({96, 48, 0, 0})).bytes(),
       crossed},
  };
  (void)band;
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

namespace {

// A bottom-up DIB of 16 (5 bits a colour), 24 or 32 bits whose pixels
// at(x, y) gives as 0xAARRGGBB.
template <typename At>
QByteArray dibOf(int bits, int w, int h, At at) {
  QByteArray b = dwords({40, w, h});
  test::putU16(b, 1);
  test::putU16(b, quint16(bits));
  b += dwords({0, 0, 0, 0, 0, 0});
  const int stride = ((w * bits + 31) / 32) * 4;
  for (int row = 0; row < h; ++row) {
    QByteArray line;
    for (int x = 0; x < w; ++x) {
      const quint32 c = at(x, h - 1 - row);
      if (bits == 16) {
        test::putU16(line, quint16(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31)));
      } else if (bits == 24) {
        for (int shift : {0, 8, 16}) line.append(char((c >> shift) & 0xFF));
      } else {
        test::putU32(line, c);
      }
    }
    b += line + QByteArray(stride - line.size(), '\0');
  }
  return b;
}

// The picture (96 x 96) drawn over white, the stretch mode set first.
QImage overWhite(int stretchMode, quint32 type, const QByteArray& record) {
  QImage img(96, 96, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  EXPECT_TRUE(PlayMetafile(EmfBuilder().rec(21, dwords({stretchMode})).rec(type, record).bytes(), p, QRectF(0, 0, 96, 96)));
  return img;
}

int pixelsApart(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

// AlphaBlend picks the pixels it keeps whatever the stretch mode
// (COLORONCOLOR), TransparentBlt under BLACKONWHITE and WHITEONBLACK too:
// grid lines 7 pixels apart drawn at a fifth keep the white between them, pixel for pixel
// as StretchDIBits draws them picking.
TEST(MetafileFamilies, BlendsShrinkByPickingPixels) {
  const QByteArray grid = dibOf(24, 300, 200, [](int x, int y) { return x % 7 == 0 || y % 7 == 0 ? 0u : 0xFFFFFFu; });
  const QRect dest(0, 0, 60, 40);
  const QImage picked = overWhite(3, 81, test::stretchDibits(grid, 40, dest, QSize(300, 200)));
  ASSERT_GT(darkCount(picked, dest), 0);
  ASSERT_LT(darkCount(picked, dest), dest.width() * dest.height() / 2);
  const struct {
    const char* name;
    int mode;
    quint32 type, how;
  } cases[] = {
      {"AlphaBlend, BLACKONWHITE", 1, 114, 0x00FF0000},
      {"AlphaBlend, WHITEONBLACK", 2, 114, 0x00FF0000},
      {"AlphaBlend, COLORONCOLOR", 3, 114, 0x00FF0000},
      {"AlphaBlend, HALFTONE", 4, 114, 0x00FF0000},
      {"TransparentBlt of red, BLACKONWHITE", 1, 116, 0x0000FF},
      {"TransparentBlt of red, WHITEONBLACK", 2, 116, 0x0000FF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pixelsApart(overWhite(c.mode, c.type, blendBlt(c.how, grid, 40, dest, QSize(300, 200))), picked), 0) << c.name;
  // Plain blits keep the mode: BLACKONWHITE keeps every line.
  EXPECT_GT(darkCount(overWhite(1, 81, test::stretchDibits(grid, 40, dest, QSize(300, 200))), dest),
            dest.width() * dest.height() * 8 / 10);
}

// A blend drawn at a fifth keeps its colours: each pixel is, over white,
// the blend of one of the source pixels it covers, by the constant opacity
// and, with AC_SRC_ALPHA, the pixels' own premultiplied alpha. AC_SRC_ALPHA
// on a bitmap of less than 32 bits is refused, as are mirrored blends and
// sources reaching outside the bitmap; the source is read through the
// record's source transform.
TEST(MetafileFamilies, ShrunkBlendsKeepTheirColours) {
  const int w = 300, h = 200;
  // Smooth colours, and alpha across the picture.
  const auto colour = [&](int x, int y) {
    return quint32(x * 255 / (w - 1)) << 16 | quint32(y * 255 / (h - 1)) << 8 | quint32((x + y) * 255 / (w + h - 2));
  };
  const auto alpha = [&](int x, int) { return 40 + x * 215 / (w - 1); };
  const auto premultiplied = [&](int x, int y) {
    const quint32 c = colour(x, y);
    const int a = alpha(x, y);
    return quint32(a) << 24 | ((c >> 16 & 0xFF) * a / 255) << 16 | ((c >> 8 & 0xFF) * a / 255) << 8 | ((c & 0xFF) * a / 255);
  };
  const auto five = [](int v) { return (v >> 3) * 255 / 31; };  // a colour as 16 bits keep it
  const struct {
    const char* name;
    int bits;
    quint32 how;
    std::function<quint32(int, int)> at;
    // Over white: one channel (shift 16, 8, 0) of source pixel x, y blended.
    std::function<double(int, int, int)> blended;
  } cases[] = {
      {"24 bits at half opacity", 24, 0x00800000, colour,
       [&](int x, int y, int s) { return (colour(x, y) >> s & 0xFF) * 128 / 255.0 + 255 * (1 - 128 / 255.0); }},
      {"16 bits at three quarters", 16, 0x00C00000, colour,
       [&](int x, int y, int s) { return five(colour(x, y) >> s & 0xFF) * 192 / 255.0 + 255 * (1 - 192 / 255.0); }},
      {"32 bits of their own alpha", 32, 0x01FF0000, premultiplied,
       [&](int x, int y, int s) { return double(premultiplied(x, y) >> s & 0xFF) + 255 - alpha(x, y); }},
      {"32 bits of their own alpha at half opacity", 32, 0x01800000, premultiplied,
       [&](int x, int y, int s) { return (double(premultiplied(x, y) >> s & 0xFF) + 255 - alpha(x, y)) * 128 / 255 + 255 * (1 - 128 / 255.0); }},
      {"32 bits, their alpha bytes not asked for", 32, 0x00FF0000, [&](int x, int y) { return colour(x, y); },
       [&](int x, int y, int s) { return double(colour(x, y) >> s & 0xFF); }},
  };
  const QRect dest(0, 0, 60, 40);
  for (const auto& c : cases) {
    const QImage img = overWhite(1, 114, blendBlt(c.how, dibOf(c.bits, w, h, c.at), 40, dest, QSize(w, h)));
    int wrong = 0;
    for (int y = 0; y < dest.height(); ++y)
      for (int x = 0; x < dest.width(); ++x)
        for (int s : {16, 8, 0}) {
          double lo = 1e9, hi = -1e9;
          for (int sy = 5 * y; sy < 5 * y + 5; ++sy)
            for (int sx = 5 * x; sx < 5 * x + 5; ++sx) {
              lo = std::min(lo, c.blended(sx, sy, s));
              hi = std::max(hi, c.blended(sx, sy, s));
            }
          const int v = int(img.pixel(x, y) >> s & 0xFF);
          if (v < lo - 3 || v > hi + 3) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << c.name;
  }
  // What the blend refuses draws nothing; what it takes it draws.
  const QByteArray black24 = test::dib24(30, 20, 0);
  const QByteArray black32 = dibOf(32, 30, 20, [](int, int) { return 0xFF000000u; });
  const QByteArray leftBlack = dibOf(32, 30, 20, [](int x, int) { return x < 15 ? 0xFF000000u : 0xFFFFFFFFu; });
  const auto halfPixels = [](QByteArray record) {
    QByteArray scale;
    for (float f : {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f}) test::putF32(scale, f);
    return record.replace(52 - 8, 24, scale);
  };
  const auto source = [](QByteArray record, QRect r) {
    return record.replace(44 - 8, 8, dwords({r.x(), r.y()})).replace(100 - 8, 8, dwords({r.width(), r.height()}));
  };
  const struct {
    const char* name;
    QByteArray record;
    int ink;
  } drawnOrNot[] = {
      {"AC_SRC_ALPHA on 24 bits", blendBlt(0x01FF0000, black24, 40, dest, QSize(30, 20)), 0},
      {"mirrored across", blendBlt(0x00FF0000, black32, 40, QRect(60, 0, -60, 40), QSize(30, 20)), 0},
      {"mirrored down", blendBlt(0x00FF0000, black32, 40, QRect(0, 40, 60, -40), QSize(30, 20)), 0},
      {"source past the bitmap", source(blendBlt(0x00FF0000, black32, 40, dest, QSize(30, 20)), QRect(10, 0, 30, 20)), 0},
      {"source of negative height", source(blendBlt(0x00FF0000, black32, 40, dest, QSize(30, 20)), QRect(0, 20, 30, -20)), 0},
      {"the same, inside", source(blendBlt(0x00FF0000, black32, 40, dest, QSize(30, 20)), QRect(10, 0, 20, 20)), 60 * 40},
      {"AC_SRC_ALPHA on 32 bits", blendBlt(0x01FF0000, black32, 40, dest, QSize(30, 20)), 60 * 40},
      {"no alpha asked on 24 bits", blendBlt(0x00FF0000, black24, 40, dest, QSize(30, 20)), 60 * 40},
      // Source units of half a pixel: 15 x 10 of them are the whole bitmap,
      // its left half black.
      {"source through its transform", halfPixels(blendBlt(0x00FF0000, leftBlack, 40, dest, QSize(15, 10))), 30 * 40},
  };
  for (const auto& c : drawnOrNot) EXPECT_EQ(darkCount(overWhite(1, 114, c.record), QRect(0, 0, 96, 96)), c.ink) << c.name;
}

// SmallTextOut draws as ExtTextOutW does with the same text.
TEST(MetafileFamilies, SmallTextsDrawAsTheirLongForm) {
  QByteArray font = dwords({1, -30, 0, 0, 0, 400, 0, 0});
  for (QChar c : QStringLiteral("Arial")) test::putU16(font, c.unicode());
  font.append(QByteArray(64 - 10 + 256, '\0'));
  const auto start = [&] { return EmfBuilder().rec(82, font).rec(37, dwords({1})).rec(18, dwords({1})); };
  QByteArray wide;
  for (QChar c : QStringLiteral("Hm")) test::putU16(wide, c.unicode());
  const QImage longForm = RenderMetafile(
      start().rec(84, emfBounds() + dwords({1, 0, 0, 4, 10, 2, 76, 0, 0, 0, 0, 0, 0}) + wide).bytes(), QSize(96, 96));
  ASSERT_GT(darkCount(longForm, QRect(0, 0, 96, 96)), 40);
  const struct {
    const char* name;
    QByteArray record;
  } cases[] = {
      {"16-bit, with a rectangle", dwords({4, 10, 2, 0, 1, 0, 0, 0, 0, 0, 0}) + wide},
      {"16-bit, no rectangle", dwords({4, 10, 2, 0x100, 1, 0, 0}) + wide},
      {"8-bit, no rectangle", dwords({4, 10, 2, 0x300, 1, 0, 0}) + QByteArray("Hm")},
  };
  for (const auto& c : cases) EXPECT_EQ(RenderMetafile(start().rec(108, c.record).bytes(), QSize(96, 96)), longForm) << c.name;
}

// The first metafiles' records: blits of device bitmaps (monochrome ones
// take the text and background colours), and clips moved.
TEST(MetafileFamilies, OldBlitsAndMovedClipsOfWmf) {
  const auto bitmap16 = [](int w, int h, int bits, char fill) {
    const int rowBytes = ((w * bits + 15) / 16) * 2;
    QByteArray b = words({0, w, h, rowBytes});
    b.append(char(1));
    b.append(char(bits));
    return b + QByteArray(rowBytes * h, fill);
  };
  const Shape lowerRight{{QRect(50, 50, 44, 44)}, {QRect(0, 0, 96, 46), QRect(0, 0, 46, 96)}};
  // An 8 x 8 monochrome pattern brush of rows `bits`, filling the upper-left quarter.
  const auto patternBrush = [&](char bits) {
    const QByteArray header = bitmap16(8, 8, 1, bits);
    const QByteArray params = header.left(10) + dwords({0}) + QByteArray(18, '\0') + header.mid(10);
    return test::pixelWmf().rec(0x01F9, params).rec(0x012D, words({0})).rec(0x02FA, words({5, 0, 0}) + dwords({0}))
        .rec(0x012D, words({1})).rectangle(0, 0, 48, 48).bytes();
  };
  const ShapeCase cases[] = {
      {"BitBlt, 24-bit", test::pixelWmf().rec(0x0922, dwords({0x00CC0020}) + words({0, 0, 48, 48, 0, 0}) +
                                                          bitmap16(48, 48, 24, 0)).bytes(),
       kUpperLeft},
      {"StretchBlt, monochrome in the text colour", test::pixelWmf().rec(0x0B23, dwords({0x00CC0020}) + words({8, 8, 0, 0, 48, 48, 0, 0}) +
                                                                                 bitmap16(8, 8, 1, 0)).bytes(),
       kUpperLeft},
      {"StretchBlt, monochrome in the background colour",
       test::pixelWmf().rec(0x0201, dwords({0})).rec(0x0209, dwords({0xFFFFFF}))
           .rec(0x0B23, dwords({0x00CC0020}) + words({8, 16, 0, 0, 96, 96, 0, 0}) + bitmap16(16, 8, 1, char(0x0F))).bytes(),
       Shape{{QRect(26, 2, 20, 92), QRect(74, 2, 20, 92)}, {QRect(2, 0, 20, 96), QRect(50, 0, 20, 96)}}},
      {"BitBlt without a bitmap", test::pixelWmf().solidBrush(0, 0).rec(0x0922, dwords({0x00F00021}) + words({0, 0, 0, 48, 48, 0, 0})).bytes(),
       kUpperLeft},
      {"CreatePatternBrush, monochrome in the text colour", patternBrush(char(0x00)), kUpperLeft},
      {"CreatePatternBrush, monochrome in the background colour", patternBrush(char(0xFF)), nothing},
      {"OffsetClipRgn", test::pixelWmf().rec(0x0416, words({48, 48, 0, 0})).rec(0x0220, words({48, 48})).solidBrush(0, 0)
                            .rectangle(0, 0, 96, 96).bytes(),
       lowerRight},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);

  // A pattern of stripes 4 pixels wide is a tile of device pixels: at 600
  // dpi its stripes are 4 printer pixels wide, and nothing past the quarter.
  for (Device device : {Device::Screen, Device::Printer}) {
    double k = 1;
    const QImage img = drawnOn(patternBrush(char(0x0F)), device, &k);
    const int side = int(47 * k), y = side / 2;
    int wrong = 0;
    for (int x = 0; x < side; ++x) wrong += dark(img.pixel(x, y)) != (x % 8 < 4);
    EXPECT_EQ(wrong, 0) << "stripes at scale " << k;
    EXPECT_EQ(darkCount(img, scaled(QRect(0, 52, 96, 44), k)), 0);
  }
}

// Bitmaps whose bits are a PNG or JPEG file, drawn when the file is of the
// size the header gives.
TEST(MetafileFamilies, EmbeddedPngAndJpegBitmapsAreDrawn) {
  QImage quarter(8, 8, QImage::Format_RGB32);
  quarter.fill(Qt::white);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) quarter.setPixel(x, y, qRgb(0, 0, 0));
  const auto encoded = [](const QImage& img, const char* format) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format, 100));
    return b;
  };
  QImage black(8, 8, QImage::Format_RGB32);
  black.fill(Qt::black);
  // A header (8 x 8 unless told, no colour table) and the file.
  const auto dib = [](const QByteArray& file, int compression, int w = 8, int h = 8) {
    return dwords({40, w, h, 0x00000001, compression, file.size(), 0, 0, 0, 0}) + file;
  };
  const QByteArray png = encoded(quarter, "PNG"), jpeg = encoded(black, "JPEG");
  const ShapeCase cases[] = {
      {"PNG", EmfBuilder().rec(81, stretchDibits(dib(png, 5), 40, QRect(0, 0, 96, 96), QSize(8, 8))).bytes(), kUpperLeft},
      {"JPEG", EmfBuilder().rec(81, stretchDibits(dib(jpeg, 4), 40, QRect(0, 0, 48, 48), QSize(8, 8))).bytes(), kUpperLeft},
      {"PNG of another size than the header's",
       EmfBuilder().rec(81, stretchDibits(dib(png, 5, 4, 4), 40, QRect(0, 0, 96, 96), QSize(4, 4))).bytes(), nothing},
      {"PNG cut short", EmfBuilder().rec(81, stretchDibits(dib(png.left(png.size() / 2), 5), 40, QRect(0, 0, 96, 96),
                                                           QSize(8, 8))).bytes(),
       nothing},
      {"JPEG said to be PNG", EmfBuilder().rec(81, stretchDibits(dib(jpeg, 5), 40, QRect(0, 0, 48, 48), QSize(8, 8))).bytes(),
       nothing},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

// Colours given as palette indexes take the selected palette's entries,
// or the system palette's when none is selected.
TEST(MetafileFamilies, PaletteIndexesTakeTheSelectedPalettesColours) {
  const auto entries = [](std::initializer_list<quint32> rgb) {
    QByteArray b;
    for (quint32 c : rgb) b += QByteArray(1, char(c >> 16)) + char((c >> 8) & 0xFF) + char(c & 0xFF) + char(0);
    return b;
  };
  const quint32 index1 = 0x01000001, index0 = 0x01000000;
  const auto emfBrush = [](EmfBuilder b, quint32 color) {
    return b.rec(39, dwords({1, 0, color, 0})).rec(37, dwords({1})).rec(37, dwords({0x80000008})).rectangle(0, 0, 48, 48).bytes();
  };
  const auto wmfBrush = [](WmfBuilder b, quint32 color) {
    return b.rec(0x02FC, words({0}) + dwords({color}) + words({0})).rec(0x012D, words({1}))
        .rec(0x02FA, words({5, 0, 0}) + dwords({0})).rec(0x012D, words({2})).rectangle(0, 0, 48, 48).bytes();
  };
  const QByteArray whiteBlack = entries({0xFFFFFF, 0x000000});
  const ShapeCase cases[] = {
      {"EMF, selected palette", emfBrush(EmfBuilder().rec(49, dwords({2}) + words({0x300, 2}) + whiteBlack).rec(48, dwords({2})), index1),
       kUpperLeft},
      {"EMF, its other entry", emfBrush(EmfBuilder().rec(49, dwords({2}) + words({0x300, 2}) + whiteBlack).rec(48, dwords({2})), index0),
       nothing},
      {"EMF, entry changed before use",
       emfBrush(EmfBuilder().rec(49, dwords({2}) + words({0x300, 2}) + whiteBlack).rec(48, dwords({2}))
                    .rec(50, dwords({2, 1, 1}) + entries({0xFFFFFF})), index1),
       nothing},
      {"EMF, index past the palette", emfBrush(EmfBuilder().rec(49, dwords({2}) + words({0x300, 2}) + entries({0xFFFFFF, 0xFFFFFF}))
                                                   .rec(48, dwords({2})), 0x01000009),
       kUpperLeft},
      {"EMF, system palette", emfBrush(EmfBuilder(), index0), kUpperLeft},
      {"EMF, system palette's white", emfBrush(EmfBuilder(), 0x01000013), nothing},
      {"WMF, selected palette", wmfBrush(test::pixelWmf().rec(0x00F7, words({0x300, 2}) + whiteBlack).rec(0x0234, words({0})), index1),
       kUpperLeft},
      {"WMF, its other entry", wmfBrush(test::pixelWmf().rec(0x00F7, words({0x300, 2}) + whiteBlack).rec(0x0234, words({0})), index0),
       nothing},
      {"WMF, entry changed before use",
       wmfBrush(test::pixelWmf().rec(0x00F7, words({0x300, 2}) + whiteBlack).rec(0x0234, words({0}))
                    .rec(0x0037, words({1, 1}) + entries({0xFFFFFF})), index1),
       nothing},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

// Pens and brushes mix with what is drawn as SetROP2 says; blank parts of
// the picture count as white.
TEST(MetafileFamilies, MixModesOfPensAndBrushes) {
  const Shape crossed{{QRect(50, 2, 44, 44), QRect(2, 50, 44, 44)}, {QRect(0, 0, 46, 46), QRect(52, 52, 44, 44)}};
  const Shape band{{QRect(50, 2, 44, 44), QRect(2, 2, 44, 44)}, {QRect(0, 52, 96, 44)}};
  const Shape upperRight{{QRect(50, 2, 44, 44)}, {QRect(0, 0, 46, 96), QRect(0, 52, 96, 44)}};
  // A black band over the upper half, then the left half drawn in `rgb`
  // with the mix mode.
  const auto emf = [](int rop, quint32 rgb) {
    return EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 96, 48).rec(20, dwords({rop})).solidBrush(rgb, 2)
        .rectangle(0, 0, 48, 96).bytes();
  };
  const ShapeCase cases[] = {
      {"XOR pen, white", emf(7, 0xFFFFFF), crossed},
      {"NOT", emf(6, 0x123456), crossed},
      {"NOT XOR pen, black", emf(10, 0x000000), crossed},
      {"mask pen, yellow", emf(9, 0xFFFF00), band},
      {"nothing", emf(11, 0x000000), band},
      {"black", emf(1, 0xFFFFFF), Shape{{QRect(2, 2, 92, 44), QRect(2, 50, 44, 44)}, {QRect(52, 52, 44, 44)}}},
      {"white", emf(16, 0x000000), upperRight},
      {"copy pen", emf(13, 0xFFFFFF), upperRight},
      {"WMF NOT", test::pixelWmf().solidBrush(0, 0).rectangle(0, 0, 96, 48).rec(0x0104, words({6})).rectangle(0, 0, 48, 96).bytes(),
       crossed},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
  // Over nothing, as when drawn for a page: NOT turns it black.
  const QImage alone = RenderMetafile(EmfBuilder().rec(20, dwords({6})).solidBrush(0xFFFFFF, 1).rectangle(0, 0, 48, 48).bytes());
  EXPECT_GE(darkCount(alone, QRect(2, 2, 44, 44)), 44 * 44 * 95 / 100);
  EXPECT_EQ(qAlpha(alone.pixel(70, 70)), 0);
}

// Pens of a user's dash style draw their dashes; a widened path is filled
// as the outline its pen would draw.
TEST(MetafileFamilies, UserDashesAndWidenedPaths) {
  // ExtCreatePen: geometric, user style, flat ends, 8 wide, black, dashes.
  const auto userPen = [](std::initializer_list<qint64> dashes) {
    QByteArray p = dwords({1, 0, 0, 0, 0, 0x00010207, 8, 0, 0, 0, qint64(dashes.size())});
    for (qint64 d : dashes) p += dwords({d});
    return EmfBuilder().rec(95, p).rec(37, dwords({1}));
  };
  const auto line = [](EmfBuilder b) { return b.rec(27, dwords({0, 24})).rec(54, dwords({96, 24})).bytes(); };
  const ShapeCase cases[] = {
      {"dash 16, gap 16", line(userPen({16, 16})),
       {{QRect(2, 22, 12, 4), QRect(34, 22, 12, 4), QRect(66, 22, 12, 4)},
        {QRect(18, 0, 12, 96), QRect(50, 0, 12, 96), QRect(82, 0, 12, 96), QRect(0, 0, 96, 18), QRect(0, 30, 96, 66)}}},
      {"an odd list runs twice", line(userPen({16, 16, 32})),
       {{QRect(2, 22, 12, 4), QRect(34, 22, 28, 4)}, {QRect(18, 0, 12, 96), QRect(66, 0, 12, 96)}}},
      {"WidenPath, then FillPath", EmfBuilder().solidBrush(0, 2).pen(0x200, 48, 0, 1).rec(59, {}).rec(27, dwords({0, 24}))
                                       .rec(54, dwords({48, 24})).rec(60, {}).rec(66, {}).rec(62, emfBounds()).bytes(),
       kUpperLeft},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

// Bitmaps that mix with what is drawn mix with white where nothing is (as
// pictures are shown over white), and HALFTONE stretching averages pixels.
TEST(MetafileFamilies, BitmapsMixOverWhiteAndHalftoneAverages) {
  const QByteArray white = test::dib24(4, 4, 0xFFFFFF), black = test::dib24(4, 4, 0x000000);
  // StretchDIBits with a raster operation, after SetStretchBltMode when given.
  const auto stretch = [](const QByteArray& dib, int bmiSize, quint32 rop, QRect dest, int mode, QSize from) {
    EmfBuilder b;
    if (mode) b.rec(21, dwords({mode}));
    return b.rec(81, stretchDibits(dib, bmiSize, dest, from).replace(60, 4, dwords({rop}))).bytes();
  };
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "over nothing" : "over white");
    const auto drawn = [&](const QByteArray& data) {
      if (transparent) return RenderMetafile(data, QSize(96, 96));
      QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::white);
      QPainter p(&img);
      PlayMetafile(data, p, QRectF(0, 0, 96, 96));
      return img;
    };
    // White exclusive-or white is black; black or-ed onto white stays white;
    // white and-ed with black is black.
    EXPECT_GE(darkCount(drawn(stretch(white, 40, 0x00660046, QRect(0, 0, 48, 48), 0, QSize(4, 4))), QRect(2, 2, 44, 44)), 1900);
    EXPECT_EQ(darkCount(drawn(stretch(black, 40, 0x00EE0086, QRect(0, 0, 48, 48), 0, QSize(4, 4))), QRect(0, 0, 96, 96)), 0);
    EXPECT_GE(darkCount(drawn(stretch(black, 40, 0x008800C6, QRect(0, 0, 48, 48), 0, QSize(4, 4))), QRect(2, 2, 44, 44)), 1900);
  }
  // Two pixels, black and white, stretched across: averaged in between,
  // or each kept whole.
  const QByteArray pair = test::dib1(2, 1, [](int x, int) { return x == 0; });
  for (int mode : {3, 4}) {
    const QImage img = RenderMetafile(stretch(pair, 48, 0x00CC0020, QRect(0, 0, 96, 48), mode, QSize(2, 1)), QSize(96, 96));
    const int middle = qGray(img.pixel(48, 24));
    if (mode == 4) {
      EXPECT_GT(middle, 40);
      EXPECT_LT(middle, 215);
    } else {
      EXPECT_TRUE(middle < 10 || middle > 245) << middle;
    }
  }
}

// SetTextCharExtra puts that much more after each character of a text.
TEST(MetafileFamilies, CharacterExtraSpacesTexts) {
  const auto rightmostInk = [](const QImage& img) {
    for (int x = img.width() - 1; x >= 0; --x)
      for (int y = 0; y < img.height(); ++y)
        if (dark(img.pixel(x, y))) return x;
    return -1;
  };
  const auto drawn = [](int extra) {
    QByteArray font = words({-20, 0, 0, 0, 400}) + QByteArray(8, '\0') + QByteArray("Arial");
    font.append(QByteArray(32 - 5, '\0'));
    WmfBuilder b = test::pixelWmf();
    b.rec(0x02FB, font).rec(0x012D, words({0})).rec(0x0102, words({1}));
    if (extra) b.rec(0x0108, words({extra}));
    return RenderMetafile(b.rec(0x0521, words({2}) + QByteArray("HH") + words({10, 4})).bytes());
  };
  const int plain = rightmostInk(drawn(0)), spaced = rightmostInk(drawn(20));
  ASSERT_GT(plain, 10);
  // The last H moves by one extra; the text's own end by another, unseen.
  EXPECT_NEAR(spaced - plain, 20, 2);
}

// The pictures the other places that show metafiles are tested with.
TEST(MetafileFamilies, EachFamilysQuarterPictureDrawsItsQuarter) {
  for (const auto& f : test::QuarterFamilyPictures()) expectShape(f.data, kUpperLeft, f.name);
}
