// Pens and brushes drawn as Windows draws them: which pens keep their
// dashes and how long those are, how far a mitred join reaches, and brush
// patterns that are tiles of device pixels in the colours in force when
// they are used.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "platform/metafile/Metafile.h"

using namespace tavolin;
using test::dwords;
using test::EmfBuilder;
using test::pixelWmf;
using test::WmfBuilder;
using test::words;

namespace {

// The picture drawn over white into a side x side image, into `target`.
QImage drawnInto(const QByteArray& data, int side, const QRectF& target) {
  QImage img(side, side, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  EXPECT_TRUE(PlayMetafile(data, p, target));
  return img;
}
QImage drawnAt(const QByteArray& data, int side) { return drawnInto(data, side, QRectF(0, 0, side, side)); }

bool inked(QRgb c) { return qGray(c) < 160; }

// The lengths of the inked and clear stretches along a band of rows, from
// column x0 to x1; the first one is inked when the band starts with ink.
std::vector<int> runs(const QImage& img, int y0, int y1, int x0, int x1, bool* startsInked) {
  std::vector<int> out;
  bool current = false;
  for (int x = x0; x <= x1; ++x) {
    bool any = false;
    for (int y = y0; y <= y1 && !any; ++y) any = inked(img.pixel(x, y));
    if (x == x0) {
      *startsInked = any;
      current = any;
      out.push_back(0);
    }
    if (any != current) {
      out.push_back(0);
      current = any;
    }
    ++out.back();
  }
  return out;
}

quint32 ref(quint32 rgb) { return WmfBuilder::colorRef(rgb); }

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// CreateMonoBrush of 8 x 8 pixels whose rows are all `row` (the leftmost
// pixel in the high bit), without a colour table, selected with no pen.
EmfBuilder& monoBrush(EmfBuilder& b, quint32 handle, quint8 row) {
  QByteArray header = dwords({40, 8, 8});
  test::putU16(header, 1);
  test::putU16(header, 1);
  header += dwords({0, 0, 0, 0, 0, 0});
  QByteArray bits;
  for (int y = 0; y < 8; ++y) bits += QByteArray(1, char(row)) + QByteArray(3, '\0');
  b.rec(93, dwords({handle, 2, 32, 40, 72, bits.size()}) + header + bits);
  b.rec(37, dwords({handle}));
  return b.rec(37, dwords({0x80000008}));
}

constexpr QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

}  // namespace

// Monochrome pattern brushes paint their 0 bits in the text colour and
// their 1 bits in the background colour in force when they fill (nothing
// in transparent mode); hatches likewise in the brush's colour. Every
// pattern is a tile of device pixels from the target's corner and the
// brush origin, whatever the picture's scale.
TEST(MetafileStyles, PatternBrushesTakeTheirColoursWhenUsedAndTileInDevicePixels) {
  // Stripes: pixels 0-3 of each 8 are 0 bits.
  const auto emfStripes = [](const std::function<void(EmfBuilder&)>& before) {
    EmfBuilder b;
    b.rec(24, dwords({ref(0x00FF00)})).rec(25, dwords({ref(0x00FF00)}));  // not the colours used
    monoBrush(b, 1, 0x0F);
    b.rec(24, dwords({ref(0xFF0000)})).rec(25, dwords({ref(0x0000FF)}));
    before(b);
    return b.rectangle(0, 0, 97, 97).bytes();
  };
  const auto stripes = [](int phase, QRgb zero, QRgb one) {
    return [=](int x, int) { return (((x - phase) % 8 + 8) % 8) < 4 ? zero : one; };
  };
  // A vertical hatch: one line in each 8 columns (column 4 of the tile).
  const auto vertical = [](int phase, QRgb line, QRgb rest) {
    return [=](int x, int) { return (((x - phase) % 8 + 8) % 8) == 4 ? line : rest; };
  };
  const auto horizontal = [](int phase, QRgb line, QRgb rest) {
    return [=](int, int y) { return (((y - phase) % 8 + 8) % 8) == 7 ? line : rest; };
  };
  const auto hatch = [](int style, const std::function<void(EmfBuilder&)>& before) {
    EmfBuilder b;
    b.rec(25, dwords({ref(0x0000FF)}));
    before(b);
    b.rec(39, dwords({1, 2, ref(0xFF0000), quint32(style)})).rec(37, dwords({1})).rec(37, dwords({0x80000008}));
    return b.rectangle(0, 0, 97, 97).bytes();
  };
  // A 1-bit pattern of a Windows metafile, rows 0x0F, in a BS_PATTERN
  // DIB brush or a device bitmap brush; colours set after it is made.
  const QByteArray dib = test::dib1(8, 8, [](int x, int) { return x < 4; });
  const auto wmf = [](const QByteArray& brushRecord, quint16 fn, int mode) {
    return pixelWmf().rec(0x0209, dwords({ref(0x00FF00)})).rec(fn, brushRecord).rec(0x012D, words({0}))
        .rec(0x02FA, words({5, 0, 0}) + dwords({0})).rec(0x012D, words({1}))
        .rec(0x0209, dwords({ref(0xFF0000)})).rec(0x0201, dwords({ref(0x0000FF)})).rec(0x0102, words({mode}))
        .rectangle(0, 0, 97, 97).bytes();
  };
  QByteArray bitmap16 = words({0, 8, 8, 2});
  bitmap16.append(char(1));
  bitmap16.append(char(1));
  const QByteArray deviceBrush = bitmap16 + dwords({0}) + QByteArray(18, '\0') + QByteArray(16, char(0x0F));
  const auto none = [](EmfBuilder&) {};

  const struct {
    const char* name;
    QByteArray data;
    int side;
    QRect target;
    std::function<QRgb(int, int)> expected;
  } cases[] = {
      {"EMF mono brush, colours when used", emfStripes(none), 96, QRect(0, 0, 96, 96), stripes(0, kRed, kBlue)},
      {"EMF mono brush, transparent background", emfStripes([](EmfBuilder& b) { b.rec(18, dwords({1})); }), 96,
       QRect(0, 0, 96, 96), stripes(0, kRed, kWhite)},
      {"EMF mono brush at twice the size", emfStripes(none), 192, QRect(0, 0, 192, 192), stripes(0, kRed, kBlue)},
      {"EMF mono brush, target away from the corner", emfStripes(none), 128, QRect(10, 10, 96, 96),
       stripes(10, kRed, kBlue)},
      {"EMF mono brush, SetBrushOrgEx", emfStripes([](EmfBuilder& b) { b.rec(13, dwords({2, 0})); }), 192,
       QRect(0, 0, 192, 192), stripes(2, kRed, kBlue)},
      {"EMF mono brush, SetBrushOrgEx restored", emfStripes([](EmfBuilder& b) {
         b.rec(33, {}).rec(13, dwords({2, 0})).rec(34, dwords({-1}));
       }),
       96, QRect(0, 0, 96, 96), stripes(0, kRed, kBlue)},
      {"EMF colour DIB pattern of one bit keeps its colours",
       [&] {
         EmfBuilder b;
         b.rec(24, dwords({ref(0xFF0000)})).rec(25, dwords({ref(0x0000FF)}));
         return b.patternBrush(dib, 48, 1).rec(37, dwords({0x80000008})).rectangle(0, 0, 97, 97).bytes();
       }(),
       96, QRect(0, 0, 96, 96), stripes(0, kBlack, kWhite)},
      {"EMF hatch at twice the size, SetBrushOrgEx", hatch(1, [](EmfBuilder& b) { b.rec(13, dwords({3, 0})); }), 192,
       QRect(0, 0, 192, 192), vertical(3, kRed, kBlue)},
      {"EMF hatch, transparent, origin down", hatch(0, [](EmfBuilder& b) { b.rec(18, dwords({1})).rec(13, dwords({0, 2})); }),
       96, QRect(0, 0, 96, 96), horizontal(2, kRed, kWhite)},
      {"WMF BS_PATTERN brush of one bit", wmf(words({3, 0}) + dib, 0x0142, 2), 96, QRect(0, 0, 96, 96),
       stripes(0, kRed, kBlue)},
      {"WMF device bitmap brush of one bit, transparent", wmf(deviceBrush, 0x01F9, 1), 192, QRect(0, 0, 192, 192),
       stripes(0, kRed, kWhite)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = drawnInto(c.data, c.side, c.target);
    int wrong = 0;
    const int margin = 3, inner = c.target.width() * 90 / 96;
    for (int y = c.target.top() + margin; y < c.target.top() + inner; ++y)
      for (int x = c.target.left() + margin; x < c.target.left() + inner; ++x)
        if (!near(img.pixel(x, y), c.expected(x, y)) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << img.pixel(x, y) << ", expected "
                        << c.expected(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// A pen with a dash style draws its dashes only while it is one device
// pixel wide, in lengths of device pixels; wider it draws solid. Pens made
// geometric keep their dashes at any width, measured in their widths.
TEST(MetafileStyles, PensDrawDashesOnlyWhenTheyShouldAndAsLongAsWindowsDoes) {
  const auto wmfLine = [](WmfBuilder b, int style, int width, int y, int x0, int x1) {
    return b.pen(style, width, 0, 0).rec(0x0214, words({y, x0})).rec(0x0213, words({y, x1})).bytes();
  };
  const auto emfLine = [](EmfBuilder b) {
    return b.rec(27, dwords({4, 48})).rec(54, dwords({92, 48})).bytes();
  };
  const auto extPen = [&](quint32 style, int width) {
    return emfLine(EmfBuilder().rec(95, dwords({1, 0, 0, 0, 0, style, quint32(width), 0, 0, 0, 0})).rec(37, dwords({1})));
  };
  const std::vector<int> solid;
  const struct {
    const char* name;
    QByteArray data;
    std::vector<int> dashes;  // inked, clear, ... repeating; empty: solid
  } cases[] = {
      {"WMF dotted pen 6 pixels wide", wmfLine(pixelWmf(), 2, 6, 48, 4, 92), solid},
      {"WMF dash-dot pen 6 pixels wide, flat ends", wmfLine(pixelWmf(), 0x2203, 6, 48, 4, 92), solid},
      {"WMF dashed pen of one unit, four pixels a unit",
       wmfLine(WmfBuilder(true, QRect(0, 0, 24, 24), 24), 1, 1, 12, 1, 23), solid},
      {"WMF dashed pen of one pixel", wmfLine(pixelWmf(), 1, 1, 48, 4, 92), {18, 6}},
      {"WMF dotted pen of no width", wmfLine(pixelWmf(), 2, 0, 48, 4, 92), {3, 3}},
      {"WMF dotted pen of a tenth of a pixel", wmfLine(WmfBuilder(true, QRect(0, 0, 960, 960), 960), 2, 1, 480, 40, 920),
       {3, 3}},
      {"EMF dashed pen 6 pixels wide", emfLine(EmfBuilder().pen(1, 6, 0, 1)), solid},
      {"EMF dash-dot pen of one pixel", emfLine(EmfBuilder().pen(3, 1, 0, 1)), {9, 6, 3, 6}},
      {"EMF dash-dot-dot pen of no width", emfLine(EmfBuilder().pen(4, 0, 0, 1)), {9, 3, 3, 3, 3, 3}},
      {"EMF cosmetic ExtCreatePen, dashed", extPen(1, 1), {18, 6}},
      {"EMF cosmetic ExtCreatePen, alternate", extPen(8, 1), {1, 1}},
      {"EMF cosmetic ExtCreatePen 6 pixels wide", extPen(1, 6), solid},
      {"EMF geometric dashed pen, flat ends", extPen(0x10000 | 0x200 | 1, 6), {18, 6}},
      {"EMF geometric dotted pen, flat ends", extPen(0x10000 | 0x200 | 2, 4), {4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = drawnAt(c.data, 96);
    bool startsInked = false;
    // From the line's start (x 4) to short of its end.
    std::vector<int> found = runs(img, 44, 52, 4, 86, &startsInked);
    std::string seen;
    for (int n : found) seen += std::to_string(n) + " ";
    SCOPED_TRACE("runs " + seen);
    // Where in its first pixel a one-pixel dash starts is the painter's.
    if (!startsInked && found.size() > 1 && found[0] == 1) found.erase(found.begin()), startsInked = true;
    EXPECT_TRUE(startsInked);
    if (c.dashes.empty()) {
      EXPECT_EQ(found.size(), 1u) << "a gap at " << (found.empty() ? 0 : 4 + found[0]);
      continue;
    }
    ASSERT_GT(found.size(), c.dashes.size()) << "no dashes";
    // Every run but the last (cut by the band's end) as long as the style says.
    for (size_t i = 0; i + 1 < found.size(); ++i)
      EXPECT_NEAR(found[i], c.dashes[i % c.dashes.size()], 1) << "run " << i;
  }
}

// A mitred join reaches as far as Windows lets it: up to ten pen widths
// from its inner corner to its tip unless SetMiterLimit says otherwise
// (given as a float, or by some writers as a whole number); past the limit
// it is bevelled.
TEST(MetafileStyles, MitredJoinsReachAsFarAsTheLimitLets) {
  // Two arms 10 pixels wide meeting at (48, 60) at about 21 degrees: the
  // miter's tip lies 28 pixels below the corner (a ratio of 5.5).
  QByteArray poly = dwords({0, 0, 0, 0, 3});
  for (int v : {37, 0, 48, 60, 59, 0}) test::putU16(poly, quint16(v));
  const auto drawn = [&](const std::function<void(EmfBuilder&)>& limit) {
    EmfBuilder b;
    limit(b);
    b.rec(95, dwords({1, 0, 0, 0, 0, 0x10000 | 0x2000 | 0x200, 10, 0, 0, 0, 0})).rec(37, dwords({1}));
    return drawnAt(b.rec(87, poly).bytes(), 96);
  };
  const auto lowestInk = [](const QImage& img) {
    for (int y = img.height() - 1; y >= 0; --y)
      for (int x = 40; x < 57; ++x)
        if (inked(img.pixel(x, y))) return y;
    return -1;
  };
  QByteArray five, eight;
  test::putF32(five, 5.0f);
  test::putF32(eight, 8.0f);
  const struct {
    const char* name;
    std::function<void(EmfBuilder&)> limit;
    bool full;
  } cases[] = {
      {"the default limit", [](EmfBuilder&) {}, true},
      {"a limit of 8", [&](EmfBuilder& b) { b.rec(58, eight); }, true},
      {"a limit of 5", [&](EmfBuilder& b) { b.rec(58, five); }, false},
      {"a limit of 5 as a whole number", [](EmfBuilder& b) { b.rec(58, dwords({5})); }, false},
      {"a limit below 1 is refused", [](EmfBuilder& b) { b.rec(58, dwords({0})); }, true},
  };
  for (const auto& c : cases) {
    const int lowest = lowestInk(drawn(c.limit));
    if (c.full) {
      EXPECT_GE(lowest, 84) << c.name;
    } else {
      EXPECT_LE(lowest, 64) << c.name;
    }
  }
}

// In opaque mode the gaps of a dashed pen take the background colour; in
// transparent mode they leave what is under them.
TEST(MetafileStyles, DashGapsTakeTheBackgroundInOpaqueMode) {
  // A blue picture, then a dashed line across it at y 48 on a red background.
  const auto line = [](int mode, const std::function<void(EmfBuilder&)>& pen) {
    EmfBuilder b;
    b.solidBrush(0x0000FF, 1).rectangle(0, 0, 97, 97);
    b.rec(25, dwords({ref(0xFF0000)})).rec(18, dwords({quint32(mode)}));
    pen(b);
    return drawnAt(b.rec(27, dwords({4, 48})).rec(54, dwords({92, 48})).bytes(), 96);
  };
  // A cosmetic dash of 18 then a gap (22 to 27); a geometric one 4 pixels
  // wide, flat: 12 then a gap (16 to 19).
  const auto cosmetic = [](EmfBuilder& b) { b.pen(1, 1, 0, 2); };
  const auto geometric = [](EmfBuilder& b) {
    b.rec(95, dwords({2, 0, 0, 0, 0, 0x10000 | 0x200 | 1, 4, 0, 0, 0, 0})).rec(37, dwords({2}));
  };
  const struct {
    const char* name;
    QImage img;
    QPoint gap;
    bool red;
  } cases[] = {
      {"one pixel, opaque", line(2, cosmetic), QPoint(24, 48), true},
      {"one pixel, transparent", line(1, cosmetic), QPoint(24, 48), false},
      {"geometric, opaque", line(2, geometric), QPoint(18, 48), true},
      {"geometric, transparent", line(1, geometric), QPoint(18, 48), false},
  };
  for (const auto& c : cases) {
    const QRgb px = c.img.pixel(c.gap);
    EXPECT_EQ(qRed(px) > 100, c.red) << c.name << ": " << std::hex << px;
    if (!c.red) {
      EXPECT_GT(qBlue(px), 200) << c.name << ": " << std::hex << px;
    }
    EXPECT_LT(qGray(c.img.pixel(c.gap.x() - 8, 48)), 100) << c.name << ": the dash";
  }
}

// A pen of the inside-frame style wider than a pixel draws a shape's frame
// inside its bounding box.
TEST(MetafileStyles, InsideFramePensKeepInsideTheBox) {
  // A frame 10 pixels wide round 10..86: ink from 10 to 20, none at 7.
  const auto frame = [](quint32 type, int style, int width) {
    return drawnAt(EmfBuilder().pen(style, width, 0, 1).rec(37, dwords({0x80000005})).rec(type, dwords({10, 10, 86, 86}))
                       .bytes(),
                   96);
  };
  const auto wmfFrame = [](quint16 fn, int style) {
    return drawnAt(pixelWmf().pen(style, 10, 0, 0).rec(0x02FC, words({1, 0, 0, 0})).rec(0x012D, words({1}))
                       .rec(fn, words({86, 86, 10, 10})).bytes(),
                   96);
  };
  const struct {
    const char* name;
    QImage img;
    bool inside;
  } cases[] = {
      {"EMF Rectangle", frame(43, 6, 10), true},
      {"EMF Ellipse", frame(42, 6, 10), true},
      {"EMF Rectangle, solid pen", frame(43, 0, 10), false},
      {"WMF Rectangle", wmfFrame(0x041B, 6), true},
      {"WMF Ellipse", wmfFrame(0x0418, 6), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qGray(c.img.pixel(7, 48)) > 200, c.inside) << c.name;
    EXPECT_LT(qGray(c.img.pixel(12, 48)), 100) << c.name;
    EXPECT_EQ(qGray(c.img.pixel(18, 48)) < 100, c.inside) << c.name;
  }
}

// A masked blit without a mask whose operation copies the brush fills with
// the brush as a pattern blit does: patterns and hatches, not their colour.
TEST(MetafileStyles, MaskedBlitsCopyPatternBrushes) {
  // MaskBlt of the brush (PATCOPY where the mask would be set) over the
  // upper-left quarter, neither source nor mask.
  const QByteArray blit = test::emfBounds() + dwords({0, 0, 48, 48, 0xAAF00021, 0, 0}) +
                          dwords({0, 0, 0, 0, 0, 0}) + dwords({0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EmfBuilder mono;
  mono.rec(24, dwords({ref(0xFF0000)})).rec(25, dwords({ref(0x0000FF)}));
  monoBrush(mono, 1, 0x0F);
  EmfBuilder hatched;
  hatched.rec(25, dwords({ref(0x0000FF)})).rec(39, dwords({1, 2, ref(0xFF0000), 1})).rec(37, dwords({1}));
  const struct {
    const char* name;
    QByteArray data;
    std::function<QRgb(int)> expected;  // by column
  } cases[] = {
      {"monochrome pattern", mono.rec(78, blit).bytes(), [](int x) { return x % 8 < 4 ? kRed : kBlue; }},
      {"hatch", hatched.rec(78, blit).bytes(), [](int x) { return x % 8 == 4 ? kRed : kBlue; }},
  };
  for (const auto& c : cases) {
    const QImage img = drawnAt(c.data, 96);
    int wrong = 0;
    for (int y = 4; y < 44; ++y)
      for (int x = 4; x < 44; ++x) wrong += !near(img.pixel(x, y), c.expected(x));
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_TRUE(near(img.pixel(60, 60), kWhite)) << c.name;
  }
}
