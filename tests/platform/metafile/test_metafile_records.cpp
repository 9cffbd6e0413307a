// Records that change how later ones draw: meta regions, right-to-left
// layout, text justification, the source transforms of blits and flattened
// paths. Each small picture draws a known shape at 96 x 96 pixels.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <cmath>
#include <numbers>

#include <functional>
#include <string>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "common/TestEnv.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/DrawnMetafile.h"

using namespace tavolin;
using test::drawn;
using test::darkCount;
using test::dwords;
using test::EmfBuilder;
using test::emfBounds;
using test::pixelWmf;
using test::words;

namespace {

struct Shape {
  std::vector<QRect> ink, clear;
};

void expectShape(const QByteArray& data, const Shape& shape, const char* name) {
  const QImage img = drawn(data);
  for (const QRect& r : shape.ink)
    EXPECT_GE(darkCount(img, r), r.width() * r.height() * 95 / 100) << name << ", ink " << r.x() << "," << r.y();
  for (const QRect& r : shape.clear) EXPECT_EQ(darkCount(img, r), 0) << name << ", clear " << r.x() << "," << r.y();
}

const Shape kUpperLeft{{QRect(2, 2, 44, 44)}, {QRect(52, 0, 44, 96), QRect(0, 52, 96, 44)}};

// A bottom-up 24-bit DIB whose pixel colours (0xRRGGBB) `at(x, y)` gives.
template <typename At>
QByteArray dib24Of(int w, int h, At at) {
  QByteArray b = dwords({40, w, h});
  test::putU16(b, 1);
  test::putU16(b, 24);
  b += dwords({0, 0, 0, 0, 0, 0});
  const int stride = ((w * 24 + 31) / 32) * 4;
  for (int row = 0; row < h; ++row) {
    QByteArray line;
    for (int x = 0; x < w; ++x) {
      const quint32 c = at(x, h - 1 - row);
      line.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF)).append(char((c >> 16) & 0xFF));
    }
    b += line + QByteArray(stride - line.size(), '\0');
  }
  return b;
}

QByteArray floats(std::initializer_list<float> list) {
  QByteArray b;
  for (float f : list) test::putF32(b, f);
  return b;
}

// The rightmost column with ink.
int rightmostInk(const QImage& img) {
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 160) return x;
  return -1;
}

}  // namespace

// SetMetaRgn makes the clip a region every later clip stays inside, and
// clears the clip; SaveDC and RestoreDC keep and bring back the meta region.
TEST(MetafileRecords, MetaRegionsBoundEveryLaterClip) {
  const auto left = [] { return EmfBuilder().rec(30, dwords({0, 0, 48, 96})); };
  const auto fill = [](EmfBuilder b) { return b.solidBrush(0, 1).rectangle(0, 0, 96, 96).bytes(); };
  const Shape leftHalf{{QRect(2, 2, 44, 92)}, {QRect(52, 0, 44, 96)}};
  const Shape all{{QRect(2, 2, 92, 92)}, {}};
  const struct {
    const char* name;
    QByteArray data;
    Shape shape;
  } cases[] = {
      {"the clip cleared to the meta region", fill(left().rec(28, {}).rec(75, dwords({0, 5}))), leftHalf},
      {"a later clip inside it", fill(left().rec(28, {}).rec(30, dwords({0, 0, 96, 48}))), kUpperLeft},
      {"a later clip copied over it", fill(left().rec(28, {}).rec(75, dwords({48, 5}) + test::emfRegion({QRect(0, 0, 96, 48)}))),
       kUpperLeft},
      {"an excluded rectangle inside it",
       fill(left().rec(28, {}).rec(29, dwords({0, 48, 96, 96}))), kUpperLeft},
      {"two meta regions meet", fill(left().rec(28, {}).rec(30, dwords({0, 0, 96, 48})).rec(28, {}).rec(75, dwords({0, 5}))),
       kUpperLeft},
      {"RestoreDC brings back the one before", fill(EmfBuilder().rec(33, {}).rec(30, dwords({0, 0, 48, 96})).rec(28, {})
                                                        .rec(34, dwords({-1}))),
       all},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

// SetLayout right to left mirrors the picture across its target: shapes
// and bitmaps (unless the layout keeps bitmaps' orientation), and the
// boxes of texts, whose letters still read left to right.
TEST(MetafileRecords, RightToLeftLayoutMirrorsThePicture) {
  const Shape right{{QRect(74, 2, 20, 92)}, {QRect(0, 0, 70, 96)}};
  // A bitmap black on its left half, white on its right, over 0..48.
  const QByteArray halves = dib24Of(2, 1, [](int x, int) { return x == 0 ? 0x000000u : 0xFFFFFFu; });
  const auto blit = [&](int layout) {
    EmfBuilder b;
    if (layout >= 0) b.rec(115, dwords({layout}));
    return b.rec(81, test::stretchDibits(halves, 40, QRect(0, 0, 48, 96), QSize(2, 1))).bytes();
  };
  const struct {
    const char* name;
    QByteArray data;
    Shape shape;
  } cases[] = {
      {"EMF rectangle", EmfBuilder().rec(115, dwords({1})).solidBrush(0, 1).rectangle(0, 0, 24, 96).bytes(), right},
      {"WMF rectangle", pixelWmf().rec(0x0149, words({1, 0})).solidBrush(0, 0).rectangle(0, 0, 24, 96).bytes(), right},
      {"EMF layout back to left to right", EmfBuilder().rec(115, dwords({1})).rec(115, dwords({0})).solidBrush(0, 1)
                                               .rectangle(0, 0, 24, 96).bytes(),
       Shape{{QRect(2, 2, 20, 92)}, {QRect(26, 0, 70, 96)}}},
      {"EMF bitmap, left to right", blit(-1), Shape{{QRect(2, 2, 20, 92)}, {QRect(26, 0, 70, 96)}}},
      {"EMF bitmap mirrored", blit(1), right},
      {"EMF bitmap keeping its orientation", blit(9), Shape{{QRect(50, 2, 20, 92)}, {QRect(0, 0, 48, 96), QRect(74, 0, 22, 96)}}},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);

  // A text set left at 10 right to left is the same text set right at 86
  // left to right: mirrored in place, not in its letters.
  const auto text = [](int layout, int align, int x) {
    return drawn(EmfBuilder().rec(115, dwords({layout})).rec(22, dwords({align})).font(1, -20, "Arial").text(x, 30, "Lq7")
                     .bytes());
  };
  const QImage rtl = text(1, 0, 10);
  EXPECT_GT(darkCount(rtl, rtl.rect()), 20);
  EXPECT_EQ(rtl, text(0, 2, 86));
  EXPECT_NE(rtl, text(0, 0, 10));
}

// SetTextJustification spreads its extra space over the spaces of texts
// drawn without spacing of their own, in EMF and WMF, until it is reset.
TEST(MetafileRecords, TextJustificationWidensTheSpaces) {
  // ExtTextOutW of Latin-1 text, each character `step` units on when step > 0.
  const auto emf = [](const std::function<void(EmfBuilder&)>& before, const QByteArray& s, int step) {
    EmfBuilder b;
    b.font(1, -20, "Arial");
    before(b);
    const int textAt = 76, dxAt = textAt + int((s.size() * 2 + 3) / 4 * 4);
    QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, 10, 30, s.size(), textAt, 0, 0, 0, 0, 0, step > 0 ? dxAt : 0});
    for (char c : s) test::putU16(p, quint16(uchar(c)));
    while (p.size() + 8 < dxAt) p.append('\0');
    if (step > 0)
      for (qsizetype i = 0; i < s.size(); ++i) test::putU32(p, quint32(step));
    return b.rec(84, p).bytes();
  };
  const auto wmf = [](const std::function<void(test::WmfBuilder&)>& before, const QByteArray& s) {
    test::WmfBuilder b = pixelWmf();
    QByteArray font = words({-20, 0, 0, 0, 400, 0, 0, 0, 0});
    font += QByteArray("Arial").leftJustified(32, '\0');
    b.rec(0x02FB, font).rec(0x012D, words({0}));
    before(b);
    QByteArray p = words({int(s.size())}) + s;
    if (p.size() % 2) p.append('\0');
    return b.rec(0x0521, p + words({30, 10})).bytes();
  };
  const auto none = [](EmfBuilder&) {};
  const auto wmfNone = [](test::WmfBuilder&) {};
  const struct {
    const char* name;
    QByteArray plain, justified;
    int moved;
  } cases[] = {
      {"EMF, one space", emf(none, "I I", 0), emf([](EmfBuilder& b) { b.rec(120, dwords({40, 1})); }, "I I", 0), 40},
      {"EMF, extra spread over two spaces", emf(none, "I I", 0),
       emf([](EmfBuilder& b) { b.rec(120, dwords({40, 2})); }, "I I", 0), 20},
      {"EMF, narrowed", emf(none, "I  I", 0), emf([](EmfBuilder& b) { b.rec(120, dwords({-6, 2})); }, "I  I", 0), -6},
      {"EMF, reset", emf(none, "I I", 0),
       emf([](EmfBuilder& b) { b.rec(120, dwords({40, 1})).rec(120, dwords({0, 0})); }, "I I", 0), 0},
      {"EMF, spacing of its own", emf(none, "I I", 12), emf([](EmfBuilder& b) { b.rec(120, dwords({40, 1})); }, "I I", 12), 0},
      {"WMF, one space", wmf(wmfNone, "I I"), wmf([](test::WmfBuilder& b) { b.rec(0x020A, words({1, 40})); }, "I I"), 40},
  };
  for (const auto& c : cases) {
    const int before = rightmostInk(drawn(c.plain)), after = rightmostInk(drawn(c.justified));
    ASSERT_GT(before, 10) << c.name;
    EXPECT_NEAR(after - before, c.moved, 1) << c.name;
  }
}

// The source rectangle of a blit goes through the source device's
// transform to the bitmap's pixels (one of no scale counts as none).
TEST(MetafileRecords, BlitsReadTheirSourceThroughItsTransform) {
  // 96 x 96 pixels: white on the left half, black on the right.
  const QByteArray source = dib24Of(96, 96, [](int x, int) { return x < 48 ? 0xFFFFFFu : 0x000000u; });
  const auto mask = [&](std::initializer_list<float> xform) {
    QByteArray p = emfBounds() + dwords({0, 0, 48, 48, 0xAACC0020, 0, 0}) + floats(xform);
    p += dwords({0xFFFFFF, 0, 128, 40, 168, source.size() - 40, 0, 0, 0, 0, 0, 0, 0});
    return EmfBuilder().rec(78, p + source).bytes();
  };
  const auto plg = [&](std::initializer_list<float> xform) {
    QByteArray p = emfBounds() + dwords({0, 0, 48, 0, 0, 48, 0, 0, 48, 48}) + floats(xform);
    p += dwords({0xFFFFFF, 0, 140, 40, 180, source.size() - 40, 0, 0, 0, 0, 0, 0, 0});
    return EmfBuilder().rec(79, p + source).bytes();
  };
  const auto stretch = [&](std::initializer_list<float> xform) {
    QByteArray p = emfBounds() + dwords({0, 0, 48, 48, 0x00CC0020, 0, 0}) + floats(xform);
    p += dwords({0xFFFFFF, 0, 108, 40, 148, source.size() - 40, 48, 48});
    return EmfBuilder().rec(77, p + source).bytes();
  };
  const Shape nothing{{}, {QRect(0, 0, 96, 96)}};
  const Shape rightOfQuarter{{QRect(26, 2, 20, 44)}, {QRect(0, 0, 22, 96), QRect(52, 0, 44, 96), QRect(0, 52, 96, 44)}};
  const struct {
    const char* name;
    QByteArray data;
    Shape shape;
  } cases[] = {
      {"MaskBlt, moved", mask({1, 0, 0, 1, 48, 0}), kUpperLeft},
      {"MaskBlt, no transform", mask({1, 0, 0, 1, 0, 0}), nothing},
      {"MaskBlt, transform of zeros", mask({0, 0, 0, 0, 48, 0}), nothing},
      {"PlgBlt, moved", plg({1, 0, 0, 1, 48, 0}), kUpperLeft},
      {"PlgBlt, no transform", plg({1, 0, 0, 1, 0, 0}), nothing},
      {"StretchBlt, scaled", stretch({2, 0, 0, 2, 0, 0}), rightOfQuarter},
      {"StretchBlt, no transform", stretch({1, 0, 0, 1, 0, 0}), nothing},
  };
  for (const auto& c : cases) expectShape(c.data, c.shape, c.name);
}

// FlattenPath turns the path's curves into lines as fine as the device's
// pixels: a circle two units across, drawn 80 pixels wide, stays round.
TEST(MetafileRecords, FlattenedPathsStayAsFineAsThePixels) {
  const QByteArray data = EmfBuilder()
                              .solidBrush(0, 1)
                              .xform(35, 40, 0, 0, 40, 8, 8)
                              .rec(59, {})
                              .ellipse(0, 0, 2, 2)
                              .rec(60, {})
                              .rec(65, {})
                              .rec(62, emfBounds())
                              .bytes();
  const QImage img = drawn(data);
  // The centre is (48, 48), the radius 40: at 45 degrees, ink out to 38
  // pixels and none past 42.
  EXPECT_TRUE(test::dark(img, 48 + 26, 48 + 26));
  EXPECT_TRUE(test::dark(img, 48 - 27, 48 - 27));
  EXPECT_FALSE(test::dark(img, 48 + 30, 48 + 30));
  EXPECT_TRUE(test::dark(img, 48, 10));
  EXPECT_FALSE(test::dark(img, 48, 5));
}

// A bitmap stretched under a mirroring scale up to the edge of the clip (a
// file whose box runs upwards, drawn by a clipped and scaled painter, as a
// printer's may be) writes nothing outside its device or its clip.
TEST(MetafileRecords, MirroredBitmapsAtAClipsEdgeStayInside) {
  const QByteArray upwards = QByteArray::fromBase64(
      "183GmgAAAAC3AGAAYABgAAAAAABxVwEACQAAAzAAAAAQABoAAAAAAAUAAAABAgAAAAAFAAAACQL///8AGgAAACMLIADMAAgAEAAAAAAA"
      "YABgAAAAAAAAABAACAACAAEBDw8PDw8PDw8PDw8PDw8PDwMAAAAAAA==");
  QImage canvas(90, 70, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    p.setClipRect(5, 5, 70, 50);
    p.translate(3, 4);
    p.scale(1.5, 0.75);
    EXPECT_TRUE(PlayMetafile(upwards, p, QRectF(4, 2, 40, 60)));
  }
  // The picture's box on the canvas: x 9 to 69, y 5.5 to 50.5.
  const QRect box(9, 5, 60, 46);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (!box.contains(x, y)) {
        ASSERT_EQ(canvas.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
      }
  EXPECT_GT(darkCount(canvas, box), 0);
}

// A path keeps its points where they were on the device when they were
// added: a rectangle built at 24 x 24 and filled after the world transform
// doubled is filled 24 x 24; one built across a change of transform keeps
// each part where it was drawn.
TEST(MetafileRecords, PathsKeepTheirPointsInDeviceUnits) {
  const auto filled = [](const std::function<void(EmfBuilder&)>& build) {
    EmfBuilder b;
    b.solidBrush(0, 1).rec(59, {});
    build(b);
    return drawn(b.rec(60, {}).rec(62, emfBounds()).bytes());
  };
  const struct {
    const char* name;
    std::function<void(EmfBuilder&)> build;
    Shape shape;
  } cases[] = {
      {"scaled after the rectangle",
       [](EmfBuilder& b) { b.rectangle(0, 0, 24, 24).xform(35, 2, 0, 0, 2, 0, 0); },
       Shape{{QRect(1, 1, 22, 22)}, {QRect(26, 0, 70, 96), QRect(0, 26, 96, 70)}}},
      {"moved after the rectangle, by ModifyWorldTransform",
       [](EmfBuilder& b) { b.rectangle(0, 0, 24, 24).xform(36, 1, 0, 0, 1, 48, 48, 2); },
       Shape{{QRect(1, 1, 22, 22)}, {QRect(26, 0, 70, 96), QRect(0, 26, 96, 70)}}},
      {"a line half drawn before the transform doubled",
       [](EmfBuilder& b) {
         b.rec(27, dwords({0, 0})).rec(54, dwords({24, 0}));
         b.xform(35, 2, 0, 0, 2, 0, 0).rec(54, dwords({12, 12})).rec(54, dwords({0, 12})).rec(61, {});
       },
       Shape{{QRect(1, 1, 22, 22)}, {QRect(26, 0, 70, 96), QRect(0, 26, 96, 70)}}},
      {"the window moved by SetWindowOrgEx", [](EmfBuilder& b) { b.rectangle(0, 0, 24, 24).rec(10, dwords({-48, 0})); },
       Shape{{QRect(1, 1, 22, 22)}, {QRect(26, 0, 70, 96)}}},
  };
  for (const auto& c : cases) {
    const QImage img = filled(c.build);
    for (const QRect& r : c.shape.ink)
      EXPECT_GE(darkCount(img, r), r.width() * r.height() * 95 / 100) << c.name << ", ink " << r.x() << "," << r.y();
    for (const QRect& r : c.shape.clear) EXPECT_EQ(darkCount(img, r), 0) << c.name << ", clear " << r.x() << "," << r.y();
  }
}

// FlattenPath makes the curves lines of the device it plays on, no finer:
// played into a recording that is shown eight times larger, a flattened
// circle shows its chords (each within half a pixel of the circle as it
// was drawn); a curve left as it is stays round.
TEST(MetafileRecords, FlattenedPathsAreLinesOfTheDeviceTheyWereMadeOn) {
  const QByteArray data = EmfBuilder()
                              .solidBrush(0, 1)
                              .rec(59, {})
                              .ellipse(8, 8, 88, 88)
                              .rec(60, {})
                              .rec(65, {})
                              .rec(62, emfBounds())
                              .bytes();
  QPicture picture;
  {
    QPainter p(&picture);
    ASSERT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 96, 96)));
  }
  QImage img(768, 768, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.scale(8, 8);
    p.drawPicture(0, 0, picture);
  }
  // Points a quarter and a half pixel of the first drawing inside the
  // circle (radius 40, 320 shown), and four pixels inside.
  int chords = 0, lost = 0;
  for (int k = 0; k < 720; ++k) {
    const double a = k * std::numbers::pi / 360, c = std::cos(a), s = std::sin(a);
    for (double r : {318.0, 316.0}) chords += !test::dark(img, int(384 + r * c), int(384 + r * s));
    lost += !test::dark(img, int(384 + 288 * c), int(384 + 288 * s));
  }
  EXPECT_GT(chords, 10);
  EXPECT_EQ(lost, 0);
}

// WidenPath widens curves as the lines they flatten into: a small circle
// widened by a wide pen is a disc, whichever fill mode fills it.
TEST(MetafileRecords, WidenedCurvesAreWholeOutlines) {
  for (int mode : {1, 2}) {
    const QByteArray data = EmfBuilder()
                                .solidBrush(0, 5)
                                .rec(95, dwords({1, 0, 0, 0, 0, 0x10000 | 0x2000 | 0x200, 16, 0, 0, 0, 0}))
                                .rec(37, dwords({1}))
                                .rec(19, dwords({mode}))
                                .rec(59, {})
                                .ellipse(47, 47, 49, 49)
                                .rec(60, {})
                                .rec(66, {})
                                .rec(62, emfBounds())
                                .bytes();
    // A disc of radius 9 about (48, 48).
    EXPECT_EQ(darkCount(drawn(data), QRect(43, 43, 11, 11)), 11 * 11) << mode;
  }
}

namespace {

QByteArray pathFixture(const char* name) {
  QFile f(test::fixturePath(QStringLiteral("metafiles/paths/") + QLatin1String(name)));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

}  // namespace

// A path keeps its points where they were on the device until it is used,
// whatever mapping is in force then: files whose mapping changes after
// EndPath fill their square where it was built, at 10..33.
TEST(MetafileRecords, PathFilesFillTheirSquareWhereItWasBuilt) {
  for (const char* name : {"path_identity.emf", "path_after.emf", "path_winorg.emf"}) {
    const QByteArray data = pathFixture(name);
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      ASSERT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 100, 100))) << name;
    }
    EXPECT_EQ(darkCount(img, QRect(11, 11, 22, 22)), 22 * 22) << name;
    EXPECT_EQ(darkCount(img, QRect(0, 0, 100, 9)), 0) << name;
    EXPECT_EQ(darkCount(img, QRect(0, 0, 9, 100)), 0) << name;
    EXPECT_EQ(darkCount(img, QRect(36, 0, 64, 100)), 0) << name;
    EXPECT_EQ(darkCount(img, QRect(0, 36, 100, 64)), 0) << name;
  }
}

// Every use of a path (filled, stroked, both, made the clip, widened or
// flattened and then filled) takes it where it was built, after any change
// of mapping between EndPath and the use: the square of 10..34 stays there.
TEST(MetafileRecords, PathsStayOnTheDeviceWhenTheMappingChangesAfterEndPath) {
  const struct {
    const char* name;
    std::function<void(EmfBuilder&)> before, after;
  } mappings[] = {
      {"SetWorldTransform scaling by 3", {}, [](EmfBuilder& b) { b.xform(35, 3, 0, 0, 3, 0, 0); }},
      {"ModifyWorldTransform moving by 40", {}, [](EmfBuilder& b) { b.xform(36, 1, 0, 0, 1, 40, 40, 2); }},
      {"SetWindowOrgEx to -20,-20", {}, [](EmfBuilder& b) { b.rec(10, dwords({-20, -20})); }},
      {"SetViewportOrgEx to 30,30", {}, [](EmfBuilder& b) { b.rec(12, dwords({30, 30})); }},
      {"SetViewportExtEx tripled", [](EmfBuilder& b) { b.rec(17, dwords({8})).rec(9, dwords({10, 10})).rec(11, dwords({10, 10})); },
       [](EmfBuilder& b) { b.rec(11, dwords({30, 30})); }},
      {"RestoreDC of a halved world", [](EmfBuilder& b) { b.rec(33, {}).xform(35, 0.5f, 0, 0, 0.5f, 0, 0); },
       [](EmfBuilder& b) { b.rec(34, dwords({-1})); }},
  };
  // The square, at 10..34 on the device under the mapping `before` sets.
  const auto square = [](EmfBuilder& b, bool halved) {
    const int k = halved ? 2 : 1;
    b.rec(27, dwords({10 * k, 10 * k})).rec(54, dwords({34 * k, 10 * k})).rec(54, dwords({34 * k, 34 * k}));
    b.rec(54, dwords({10 * k, 34 * k})).rec(61, {});
  };
  const struct {
    const char* name;
    std::function<void(EmfBuilder&)> use;
    bool filled;
  } uses[] = {
      {"FillPath", [](EmfBuilder& b) { b.rec(62, emfBounds()); }, true},
      {"StrokeAndFillPath", [](EmfBuilder& b) { b.rec(63, emfBounds()); }, true},
      {"StrokePath", [](EmfBuilder& b) { b.rec(64, emfBounds()); }, false},
      {"SelectClipPath, then a fill of the picture",
       [](EmfBuilder& b) { b.rec(67, dwords({5})).rectangle(-200, -200, 400, 400); }, true},
      {"FlattenPath, then FillPath", [](EmfBuilder& b) { b.rec(65, {}).rec(62, emfBounds()); }, true},
      {"WidenPath, then FillPath", [](EmfBuilder& b) { b.rec(66, {}).rec(62, emfBounds()); }, false},
  };
  for (const auto& m : mappings) {
    for (const auto& u : uses) {
      EmfBuilder b;
      b.solidBrush(0, 1).rec(38, dwords({2, 0, 2, 0, 0})).rec(37, dwords({2}));
      if (m.before) m.before(b);
      b.rec(59, {});
      square(b, std::string(m.name).starts_with("RestoreDC"));
      b.rec(60, {});
      m.after(b);
      u.use(b);
      const QImage img = drawn(b.bytes());
      const std::string name = std::string(m.name) + ", " + u.name;
      if (u.filled) {
        EXPECT_GE(darkCount(img, QRect(12, 12, 20, 20)), 20 * 20 * 95 / 100) << name;
      }
      // The outline of the square: its left and top edges.
      EXPECT_GT(darkCount(img, QRect(8, 14, 4, 16)), 16) << name;
      EXPECT_GT(darkCount(img, QRect(14, 8, 16, 4)), 16) << name;
      EXPECT_EQ(darkCount(img, QRect(40, 0, 56, 96)), 0) << name;
      EXPECT_EQ(darkCount(img, QRect(0, 40, 96, 56)), 0) << name;
      EXPECT_EQ(darkCount(img, QRect(0, 0, 6, 96)), 0) << name;
      EXPECT_EQ(darkCount(img, QRect(0, 0, 96, 6)), 0) << name;
    }
  }
}
