// The budget of one metafile drawing: each kind of work charged by what it
// covers or holds, before it is done, and a spent budget ending the drawing
// with what was drawn so far kept.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "common/MetafileBuilder.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"

using namespace tavolin;
using test::dark;
using test::darkCount;
using test::dwords;
using test::EmfBuilder;
using test::WmfBuilder;
using test::words;

namespace {

// The program's limits with time no machine uses up, however slow or busy:
// what runs out is the units a test looks at, never the clocks (the tests of
// the clocks set their own).
MetafileLimits unhurried(MetafileLimits limits = MetafileLimits::Default()) {
  limits[MetafileCost::Time] = limits[MetafileCost::Elapsed] = 3600 * 1000;
  return limits;
}

QImage played(const QByteArray& data, MetafileBudget& budget) {
  QImage img(96, 96, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  EXPECT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 96, 96), &budget));
  return img;
}

// A 1-bit DIB whose header claims w x h pixels but whose bits hold one row,
// all black.
QByteArray oneRowDib(int w, int h) {
  QByteArray dib = test::dib1(w, 1, [](int, int) { return true; });
  const QByteArray height = dwords({h});
  dib.replace(8, 4, height);
  return dib;
}

// Region data of n one-unit stripes, every other row (or column) from 0.
QByteArray stripes(int n, bool rows) {
  QByteArray b = dwords({32, 1, n, n * 16, 0, 0, 2 * n, 2 * n});
  for (int i = 0; i < n; ++i) b += rows ? dwords({0, 2 * i, 2 * n, 2 * i + 1}) : dwords({2 * i, 0, 2 * i + 1, 2 * n});
  return b;
}

// A font of `height` units, turned by `escapement` tenths of a degree.
void fontRec(EmfBuilder& b, int height, int escapement = 0, int weight = 400, const QByteArray& face = "Arial") {
  QByteArray p = dwords({2, height, 0, escapement, escapement, weight, 0, 0});
  for (int i = 0; i < 32; ++i) test::putU16(p, i < face.size() ? quint16(uchar(face[i])) : 0);
  b.rec(82, p).rec(37, dwords({2}));
}

// ExtTextOutW whose letters stand `advance` units apart.
void spacedText(EmfBuilder& b, int x, int y, const QByteArray& s, int advance) {
  const qint64 n = s.size();
  const qint64 dxAt = 76 + (2 * n + 3) / 4 * 4;
  QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, x, y, n, 76, 0, 0, 0, 0, 0, dxAt});
  for (char c : s) test::putU16(p, quint16(uchar(c)));
  while (p.size() % 4) p.append('\0');
  for (qint64 i = 0; i < n; ++i) p += dwords({advance});
  b.rec(84, p);
}

MetafileLimits limitsWith(MetafileCost kind, qint64 max) {
  MetafileLimits l = unhurried();
  l[kind] = max;
  return l;
}

}  // namespace

TEST(MetafileBudget, ChargesUntilALimitAndStaysSpent) {
  MetafileLimits l = unhurried();
  l[MetafileCost::Pixels] = 100;
  l[MetafileCost::Bytes] = 50;
  MetafileBudget b(l);
  EXPECT_TRUE(b.charge(MetafileCost::Pixels, 60));
  EXPECT_TRUE(b.charge(MetafileCost::Pixels, -1000));  // nothing given back by a charge
  EXPECT_TRUE(b.charge(MetafileCost::Pixels, 40));     // exactly the limit
  EXPECT_EQ(b.used(MetafileCost::Pixels), 100);
  EXPECT_TRUE(b.charge(MetafileCost::Bytes, 50));
  b.release(MetafileCost::Bytes, 30);
  EXPECT_EQ(b.used(MetafileCost::Bytes), 20);
  b.release(MetafileCost::Bytes, 1000);
  EXPECT_EQ(b.used(MetafileCost::Bytes), 0);
  EXPECT_FALSE(b.spent());
  EXPECT_FALSE(b.charge(MetafileCost::Pixels, 1));
  EXPECT_TRUE(b.spent());
  EXPECT_EQ(b.spentOn(), MetafileCost::Pixels);
  // Spent for good: other kinds are refused too.
  EXPECT_FALSE(b.charge(MetafileCost::Records, 1));
  EXPECT_FALSE(b.charge(MetafileCost::Texts, 0));
  EXPECT_EQ(b.spentOn(), MetafileCost::Pixels);

  MetafileBudget huge(unhurried());
  EXPECT_TRUE(huge.charge(MetafileCost::Points, 5));
  EXPECT_FALSE(huge.charge(MetafileCost::Points, std::numeric_limits<qint64>::max()));  // no overflow
  EXPECT_EQ(huge.used(MetafileCost::Points), std::numeric_limits<qint64>::max());

  const struct {
    QRectF r;
    qint64 area;
  } areas[] = {
      {QRectF(0, 0, 10, 20), 200},
      {QRectF(5, 5, 0.2, 0.3), 1},
      {QRectF(0, 0, 0, 50), 0},
      {QRectF(10, 10, -4, -5), 20},
      {QRectF(0, 0, 2.5, 2), 6},
      {QRectF(0, 0, std::numeric_limits<double>::infinity(), 1), std::numeric_limits<qint64>::max()},
      {QRectF(0, 0, 1e300, 1e300), std::numeric_limits<qint64>::max()},
  };
  for (const auto& a : areas) EXPECT_EQ(MetafileBudget::Area(a.r), a.area) << a.r.width() << "x" << a.r.height();
}

// What each record is charged, played at 96 x 96 (EMF: one unit a pixel;
// WMF: 1000 units an inch). Pixel work is at least the pixels covered, and
// within a few times that (edges turned into spans, the clipping set up).
TEST(MetafileBudget, WorkIsChargedByWhatItCovers) {
  const QByteArray black1x1 = test::dib24(1, 1, 0);
  EmfBuilder setPixels;
  for (int i = 0; i < 100; ++i) setPixels.rec(15, dwords({i % 10, i / 10, 0}));
  EmfBuilder texts;
  texts.font(2, 12, "Arial");
  for (int i = 0; i < 5; ++i) texts.text(0, 10 * i, "ab");
  EmfBuilder faces;
  for (const char* face : {"Arial", "Courier New", "Times New Roman"}) {
    faces.font(2, 12, face);
    for (int i = 0; i < 4; ++i) faces.text(0, 10 * i, "ab");
  }
  faces.font(2, 12, "Arial").text(0, 0, "again");
  EmfBuilder clipOffsets;
  clipOffsets.rec(30, dwords({0, 0, 50, 50}));
  for (int i = 0; i < 10; ++i) clipOffsets.rec(26, dwords({1, 1}));
  QByteArray polygon = dwords({0, 0, 0, 0, 1000});
  for (int i = 0; i < 1000; ++i) polygon += dwords({i % 96, (i * 7) % 96});
  const struct {
    const char* name;
    QByteArray data;
    MetafileCost kind;
    qint64 min, max;
  } cases[] = {
      // A pattern of one row of bits is one row, whatever its header claims.
      {"EMF pattern brush of one row", EmfBuilder().patternBrush(oneRowDib(4096, 4096), 48, 1).bytes(),
       MetafileCost::Decoded, 4096, 4096},
      {"EMF pattern brush held", EmfBuilder().patternBrush(oneRowDib(4096, 4096), 48, 1).bytes(), MetafileCost::Bytes,
       4096 * 4, 4096 * 4},
      {"EMF pattern brush deleted", EmfBuilder().patternBrush(oneRowDib(4096, 4096), 48, 1).rec(40, dwords({1})).bytes(),
       MetafileCost::Bytes, 0, 0},
      {"WMF pattern brush of one row", WmfBuilder().patternBrush(oneRowDib(4096, 4096), 0).bytes(),
       MetafileCost::Decoded, 4096, 4096},
      {"1x1 bitmap stretched over the picture: decoded", EmfBuilder().stretchDib(0, 0, 96, 96, black1x1).bytes(),
       MetafileCost::Decoded, 1, 1},
      {"1x1 bitmap stretched over the picture: covered", EmfBuilder().stretchDib(0, 0, 96, 96, black1x1).bytes(),
       MetafileCost::Pixels, 96 * 96, 2 * 96 * 96},
      {"WMF 1x1 bitmap stretched", WmfBuilder().stretchDib(0, 0, 1000, 1000, black1x1).bytes(), MetafileCost::Pixels,
       96 * 96, 2 * 96 * 96},
      {"bitmap outside the picture is not decoded", EmfBuilder().stretchDib(200, 200, 50, 50, black1x1).bytes(),
       MetafileCost::Decoded, 0, 0},
      {"filled rectangle by its area and edges", EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 96, 96).bytes(),
       MetafileCost::Pixels, 96 * 96, 8 * 96 * 96},
      {"pattern fill by many times its area",
       EmfBuilder().patternBrush(test::dib1(8, 8, [](int x, int) { return x % 2; }), 48, 1)
           .rec(37, dwords({0x80000008}))
           .rectangle(0, 0, 96, 96)
           .bytes(),
       MetafileCost::Pixels, 16 * 96 * 96, 24 * 96 * 96},
      {"filled rectangle far larger than the picture",
       EmfBuilder().solidBrush(0, 1).rectangle(-100000, -100000, 100000, 100000).bytes(), MetafileCost::Pixels,
       96 * 96, 8 * 96 * 96},
      {"PatBlt by its area",
       EmfBuilder().rec(76, dwords({0, 0, 0, 0, 0, 0, 96, 48, 0x00F00021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
           .bytes(),
       MetafileCost::Pixels, 96 * 48, 8 * 96 * 48},
      {"SetPixel by the pixel", setPixels.bytes(), MetafileCost::Pixels, 100, 100 + 96 * 96},
      {"opaque text background by its box", EmfBuilder().text(0, 0, "", 2, QRect(0, 0, 96, 96)).bytes(),
       MetafileCost::Pixels, 96 * 96, 8 * 96 * 96},
      // Letters far larger than the picture cost by their size, not by what shows.
      {"huge letters by their size", EmfBuilder().font(2, -1500, "Arial").text(0, 0, "WW").bytes(),
       MetafileCost::Pixels, 2 * 1500 * 64, 2 * 1500 * 64 + 2 * 96 * 96},
      {"texts by count", texts.bytes(), MetafileCost::Texts, 5, 5},
      {"fonts made once for a face", texts.bytes(), MetafileCost::Fonts, 1, 1},
      {"fonts kept by face", faces.bytes(), MetafileCost::Fonts, 3, 3},
      {"clip offsets by the clip's rectangles", clipOffsets.bytes(), MetafileCost::Clips, 10, 100},
      // Points are charged as they are read and again as they are drawn.
      {"polygon by its points", EmfBuilder().rec(3, polygon).bytes(), MetafileCost::Points, 2000, 2100},
  };
  for (const auto& c : cases) {
    MetafileBudget budget(unhurried());
    played(c.data, budget);
    EXPECT_FALSE(budget.spent()) << c.name;
    EXPECT_GE(budget.used(c.kind), c.min) << c.name;
    EXPECT_LE(budget.used(c.kind), c.max) << c.name;
  }
}

// A pattern decoded from the rows it holds still fills the shape.
TEST(MetafileBudget, OneRowPatternsFillTheirShapes) {
  const QByteArray emf = EmfBuilder().patternBrush(oneRowDib(4096, 4096), 48, 1).rec(37, dwords({0x80000008}))
                             .rectangle(0, 0, 48, 48).bytes();
  const QByteArray wmf = WmfBuilder().patternBrush(oneRowDib(4096, 4096), 0).rectangle(0, 0, 500, 500).bytes();
  for (const QByteArray& data : {emf, wmf}) {
    MetafileBudget budget(unhurried());
    const QImage img = played(data, budget);
    EXPECT_GT(darkCount(img, QRect(12, 12, 24, 24)), 24 * 24 / 2);
    EXPECT_EQ(darkCount(img, QRect(56, 56, 40, 40)), 0);
  }
}

// Each kind of work, past its limit, ends the drawing: the shape drawn
// before stays, the one after is not drawn, and the picture is still a
// played one.
TEST(MetafileBudget, ASpentBudgetEndsTheDrawingAndKeepsWhatIsDrawn) {
  const auto picture = [](const std::function<void(EmfBuilder&)>& work) {
    EmfBuilder b;
    b.solidBrush(0, 1).rectangle(0, 0, 48, 48);
    work(b);
    return b.solidBrush(0, 3).rectangle(56, 56, 96, 96).bytes();
  };
  const QByteArray white16 = test::dib24(16, 16, 0xFFFFFF);
  MetafileBudget first(unhurried());
  played(EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 48, 48).bytes(), first);
  const qint64 firstShape = first.used(MetafileCost::Pixels);
  const struct {
    const char* name;
    MetafileCost kind;
    qint64 limit;
    QByteArray data;
  } cases[] = {
      {"records", MetafileCost::Records, 500, picture([](EmfBuilder& b) {
         for (int i = 0; i < 1000; ++i) b.rec(18, dwords({1}));
       })},
      {"points", MetafileCost::Points, 20000, picture([](EmfBuilder& b) {
         QByteArray p = dwords({0, 0, 0, 0, 30000});
         for (int i = 0; i < 30000; ++i) p += dwords({60 + i % 3, 0});
         b.rec(4, p);
       })},
      {"pixels", MetafileCost::Pixels, firstShape + 500, picture([](EmfBuilder& b) {
         for (int i = 0; i < 2000; ++i) b.rec(15, dwords({90, 0, 0xFFFFFF}));
       })},
      {"decoded bitmap pixels", MetafileCost::Decoded, 200, picture([](EmfBuilder& b) {
         b.stretchDib(60, 0, 10, 10, test::dib24(16, 16, 0xFFFFFF));
       })},
      {"bytes held", MetafileCost::Bytes, 4000, picture([&](EmfBuilder& b) {
         for (int i = 0; i < 10; ++i) b.rec(94, dwords({quint32(10 + i), 0, 32, 40, 72, white16.size() - 40}) + white16);
       })},
      {"clips", MetafileCost::Clips, 500, picture([](EmfBuilder& b) {
         for (int i = 0; i < 1000; ++i) b.rec(30, dwords({0, 0, 96, 96}));
       })},
      {"texts", MetafileCost::Texts, 50, picture([](EmfBuilder& b) {
         b.font(2, 12, "Arial");
         for (int i = 0; i < 100; ++i) b.text(60, 0, " ");
       })},
      {"fonts", MetafileCost::Fonts, 10, picture([](EmfBuilder& b) {
         for (int i = 0; i < 100; ++i) b.font(2, 12, "Face " + QByteArray::number(i)).text(60, 0, " ");
       })},
      // Each size makes every letter anew.
      {"glyphs made", MetafileCost::Glyphs, 100000, picture([](EmfBuilder& b) {
         for (int i = 0; i < 100; ++i) b.font(2, 8 + i % 20, "Arial").text(60, 0, "abcdefghijklmnopqrstuvwxyz");
       })},
      // Clip regions combine by the rectangles they make: 40 x 40 cells.
      {"clip regions combined", MetafileCost::Clips, 1000, picture([](EmfBuilder& b) {
         b.rec(75, dwords({stripes(40, true).size(), 5}) + stripes(40, true));
         b.rec(75, dwords({stripes(40, false).size(), 1}) + stripes(40, false));
         b.rec(75, dwords({0, 5}));
       })},
      // A path of arcs of ten turns each costs all its turns, drawn or not.
      {"turns of arcs in a path", MetafileCost::Points, 20000, picture([](EmfBuilder& b) {
         b.rec(59, {});
         for (int i = 0; i < 200; ++i) {
           QByteArray arc = dwords({70, 70, 10});
           test::putF32(arc, 0);
           test::putF32(arc, 3600);
           b.rec(41, arc);
         }
         b.rec(68, {});
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a limit the whole picture draws.
    MetafileBudget whole(unhurried());
    const QImage all = played(c.data, whole);
    EXPECT_FALSE(whole.spent());
    EXPECT_GT(darkCount(all, QRect(60, 60, 30, 30)), 30 * 30 / 2);

    MetafileBudget budget(limitsWith(c.kind, c.limit));
    const QImage img = played(c.data, budget);
    EXPECT_TRUE(budget.spent());
    EXPECT_EQ(budget.spentOn(), c.kind);
    EXPECT_GT(darkCount(img, QRect(12, 12, 24, 24)), 24 * 24 / 2);
    EXPECT_EQ(darkCount(img, QRect(56, 56, 40, 40)), 0);

    MetafileBudget again(limitsWith(c.kind, c.limit));
    const QImage rendered = RenderMetafile(c.data, QSize(), &again);
    ASSERT_FALSE(rendered.isNull());
    EXPECT_TRUE(again.spent());
    EXPECT_TRUE(dark(rendered, 24, 24));
    EXPECT_EQ(qAlpha(rendered.pixel(80, 80)), 0);
  }
}

// Shapes that reach far beyond the picture are cut to a window around it
// before the painter turns them into spans: what shows inside is the same.
TEST(MetafileBudget, ShapesReachingFarOutsideDrawTheirVisiblePart) {
  const auto poly = [](std::initializer_list<std::initializer_list<int>> polygons) {
    QByteArray counts, points;
    int total = 0;
    for (const auto& p : polygons) {
      counts += dwords({qint64(p.size() / 2)});
      total += int(p.size() / 2);
      for (int v : p) points += dwords({v});
    }
    return dwords({0, 0, 0, 0, qint64(polygons.size()), total}) + counts + points;
  };
  const int far = 3000000;
  const struct {
    const char* name;
    QByteArray data;
    std::vector<QPoint> inked, clean;
  } cases[] = {
      {"a rectangle given by far corners",
       EmfBuilder().solidBrush(0, 1).rec(8, poly({{-far, 0, 48, 0, 48, 48, -far, 48}})).bytes(),
       {{2, 2}, {24, 24}, {45, 45}},
       {{52, 24}, {24, 52}, {80, 80}}},
      {"a hole in a far square (alternate fill)",
       EmfBuilder().solidBrush(0, 1)
           .rec(8, poly({{-far, -far, far, -far, far, far, -far, far}, {48, 48, far, 48, far, far, 48, far}}))
           .bytes(),
       {{24, 24}, {24, 72}, {72, 24}},
       {{72, 72}, {90, 90}}},
      {"a far star, winding fill",
       EmfBuilder().solidBrush(0, 1).rec(19, dwords({2}))
           .rec(8, poly({{-far, -far, 48, far, far, -far, -far, far, far, far}}))
           .bytes(),
       {{24, 10}, {72, 10}},
       {}},
      {"a line between far points",
       EmfBuilder().pen(0, 4, 0, 2).rec(27, dwords({-far, 24})).rec(54, dwords({far, 24})).bytes(),
       {{2, 24}, {48, 24}, {93, 24}},
       {{48, 40}, {48, 8}}},
      {"a polyline leaving and coming back",
       EmfBuilder().pen(0, 4, 0, 2).rec(4, dwords({0, 0, 0, 0, 3, 10, 60, far, 60, 10, 80})).bytes(),
       {{10, 60}, {10, 80}, {90, 60}, {90, 80}},
       {{50, 70}, {10, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetafileBudget budget(unhurried());
    const QImage img = played(c.data, budget);
    EXPECT_FALSE(budget.spent());
    for (const QPoint& p : c.inked) EXPECT_TRUE(dark(img, p.x(), p.y())) << p.x() << "," << p.y();
    for (const QPoint& p : c.clean) EXPECT_FALSE(dark(img, p.x(), p.y())) << p.x() << "," << p.y();
  }
}

// Letters larger than the font engine is asked to make are made smaller and
// drawn scaled: the same letter, in proportion to its size.
TEST(MetafileBudget, LargeLettersAreDrawnAtTheirSize) {
  // A 96-unit picture drawn at 480 x 480: 40 units are 200 pixels (made
  // as they are), 80 units 400 pixels (made smaller and scaled up).
  const auto inkBox = [](int height) {
    const QByteArray emf = EmfBuilder().font(2, -height, "Arial").text(4, 4, "H").bytes();
    QImage img(480, 480, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    EXPECT_TRUE(PlayMetafile(emf, p, QRectF(0, 0, 480, 480)));
    p.end();
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (dark(img, x, y)) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect made = inkBox(40), scaled = inkBox(80);
  ASSERT_FALSE(made.isEmpty());
  ASSERT_FALSE(scaled.isEmpty());
  EXPECT_NEAR(double(scaled.height()) / made.height(), 2.0, 0.1);
  EXPECT_NEAR(double(scaled.width()) / made.width(), 2.0, 0.1);
  // Both start where the text does.
  EXPECT_NEAR(scaled.left() - 20, 2 * (made.left() - 20), 6);
  EXPECT_NEAR(scaled.top() - 20, 2 * (made.top() - 20), 12);
}

// Clip regions of many stripes combine into the cells they cross; the
// clip is drawn through on screen and at a printer's resolution, where the
// painter gets it in pieces (a 300 x 300 grid at 2400 pixels).
TEST(MetafileBudget, StripedClipRegionsClipToTheirCells) {
  const auto grid = [](int n) {
    return EmfBuilder(QRect(0, 0, 2540 * 2 * n / 96, 2540 * 2 * n / 96))
        .rec(75, dwords({stripes(n, true).size(), 5}) + stripes(n, true))
        .rec(75, dwords({stripes(n, false).size(), 1}) + stripes(n, false))
        .solidBrush(0, 1)
        .rectangle(0, 0, 2 * n, 2 * n)
        .bytes();
  };
  for (const auto& [n, scale] : {std::pair{40, 1}, std::pair{40, 6}, std::pair{300, 4}}) {
    SCOPED_TRACE(testing::Message() << n << " stripes at " << scale << " pixels a unit");
    const int side = 2 * n * scale;
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::white);
    MetafileBudget budget(unhurried());
    {
      QPainter p(&img);
      ASSERT_TRUE(PlayMetafile(grid(n), p, QRectF(0, 0, side, side), &budget));
    }
    EXPECT_FALSE(budget.spent());
    EXPECT_GE(budget.used(MetafileCost::Clips), qint64(n) * n);
    for (int i = 0; i < n; i += 7)
      for (int j = 0; j < n; j += 5) {
        const int x = 2 * i * scale + scale / 2, y = 2 * j * scale + scale / 2;
        EXPECT_TRUE(dark(img, x, y)) << i << "," << j;
        EXPECT_FALSE(dark(img, x + scale, y)) << i << "," << j;
        EXPECT_FALSE(dark(img, x, y + scale)) << i << "," << j;
      }
  }
}

// Records that add to a path extend it where it is: a long path costs by
// its elements, and what it draws is the whole of it.
TEST(MetafileBudget, PathsGrowRecordByRecord) {
  EmfBuilder b;
  b.pen(0, 1, 0, 1).rec(59, {}).rec(27, dwords({0, 0}));
  for (int i = 1; i <= 20000; ++i) b.rec(54, dwords({i % 2 ? 90 : 4, i * 90 / 20000}));
  b.rec(60, {}).rec(64, dwords({0, 0, 96, 96}));
  MetafileBudget budget(unhurried());
  const QImage img = played(b.bytes(), budget);
  EXPECT_FALSE(budget.spent());
  // Read once and drawn once: about two points each.
  EXPECT_GE(budget.used(MetafileCost::Points), 2 * 20000);
  EXPECT_LE(budget.used(MetafileCost::Points), 3 * 20000);
  EXPECT_GT(darkCount(img, QRect(0, 0, 96, 92)), 96 * 80);
}

// The drawings of one group (a page's export, a document's drawing) share
// its limits: once it is spent every drawing charging it ends, those
// outside it do not, and what they held is given back when they end.
TEST(MetafileBudget, AGroupEndsTheDrawingsThatShareIt) {
  const auto picture = [] {
    EmfBuilder b;
    b.solidBrush(0, 1).rectangle(0, 0, 48, 48);
    b.patternBrush(test::dib24(16, 16, 0xFFFFFF), 40, 5);
    for (int i = 0; i < 4; ++i) b.font(2, 12, "Face " + QByteArray::number(i)).text(60, 0, " ");
    return b.solidBrush(0, 3).rectangle(56, 56, 96, 96).bytes();
  }();
  MetafileLimits limits = unhurried(MetafileBudgetGroup::Default());
  limits[MetafileCost::Fonts] = 6;
  MetafileBudgetGroup group(limits);
  struct Drawn {
    bool first, last;
  };
  const auto draw = [&] {
    MetafileBudget budget(unhurried());
    const QImage img = played(picture, budget);
    return Drawn{darkCount(img, QRect(12, 12, 24, 24)) > 24 * 24 / 2, darkCount(img, QRect(60, 60, 30, 30)) > 0};
  };
  {
    const MetafileBudgetScope scope(&group);
    const Drawn whole = draw(), cut = draw(), none = draw();
    EXPECT_TRUE(whole.first && whole.last);
    EXPECT_TRUE(cut.first);
    EXPECT_FALSE(cut.last);
    EXPECT_FALSE(none.first || none.last);
    EXPECT_TRUE(group.spent());
    EXPECT_EQ(group.used(MetafileCost::Bytes), 0);
    MetafileBudget more(unhurried());
    EXPECT_FALSE(more.charge(MetafileCost::Records, 1));
    EXPECT_TRUE(more.spentInGroup());
  }
  const Drawn outside = draw();
  EXPECT_TRUE(outside.first && outside.last);

  // Several threads charging one group: every charge is counted once
  // (however long a busy machine takes over them).
  MetafileBudgetGroup shared(unhurried(MetafileBudgetGroup::Default()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      const MetafileBudgetScope scope(&shared);
      for (int i = 0; i < 10000; ++i) {
        MetafileBudget b(unhurried());
        b.charge(MetafileCost::Texts, 1);
        b.charge(MetafileCost::Bytes, 100);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(shared.used(MetafileCost::Texts), 40000);
  EXPECT_EQ(shared.used(MetafileCost::Bytes), 0);
  // Bytes a group cannot hold are refused to that drawing only.
  MetafileLimits small = unhurried(MetafileBudgetGroup::Default());
  small[MetafileCost::Bytes] = 1000;
  MetafileBudgetGroup held(small);
  const MetafileBudgetScope scope(&held);
  MetafileBudget big(unhurried()), little(unhurried());
  EXPECT_FALSE(big.charge(MetafileCost::Bytes, 2000));
  EXPECT_TRUE(little.charge(MetafileCost::Bytes, 500));
  EXPECT_FALSE(held.spent());
  EXPECT_EQ(held.used(MetafileCost::Bytes), 500);
}

namespace {

qint64 threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Work the units do not see: a millisecond of the processor's time.
void busyMillisecond() {
  const qint64 until = threadCpuMs() + 1;
  volatile quint64 x = 1;
  while (threadCpuMs() < until)
    for (int i = 0; i < 1000; ++i) x = x * 6364136223846793005ULL + 1;
}

}  // namespace

// What the units leave out still ends a drawing: its thread's processor
// time and its time since it began are read where the units are charged.
// Work the units cover, however long the machine takes, is ended by the
// units alone; charges that cost little never meet the clocks' limits.
TEST(MetafileBudget, TimeTheUnitsMissEndsTheDrawing) {
  const auto spin = [] { busyMillisecond(); };
  const auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  struct Case {
    const char* what;
    std::function<void()> work;  // done before each charge
    qint64 time, elapsed;        // the limits
    bool ends;
    MetafileCost on;
  } cases[] = {
      {"processor time", spin, 40, 100000, true, MetafileCost::Time},
      {"waiting", wait, 100000, 200, true, MetafileCost::Elapsed},
      // The processor time of the charges themselves: a busy machine may
      // hold the thread for seconds between them, which is not the drawing's.
      {"charges alone", [] {}, 40, 3600 * 1000, false, MetafileCost::Records},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetafileLimits l = MetafileLimits::Default();
    l[MetafileCost::Time] = c.time;
    l[MetafileCost::Elapsed] = c.elapsed;
    l[MetafileCost::Records] = std::numeric_limits<qint64>::max();
    MetafileBudget b(l);
    int charges = 0;
    while (charges < 3000 && b.charge(MetafileCost::Records, 0)) {
      c.work();
      ++charges;
    }
    EXPECT_EQ(b.spent(), c.ends);
    if (!c.ends) continue;
    EXPECT_EQ(b.spentOn(), c.on);
    EXPECT_GT(b.used(c.on), b.limit(c.on));
    // Read every few charges: ended soon after its limit.
    EXPECT_LT(charges, 3 * b.limit(c.on) + 40);
  }

  // A picture the units would let run for seconds: a thousand fonts each
  // drawing text, with work limits far above it, ends by its time.
  EmfBuilder b;
  for (int i = 0; i < 1000; ++i) {
    fontRec(b, -(6 + i % 300), i * 7, 400, "Face " + QByteArray::number(i));
    b.text(4, i % 90, "Wave");
  }
  MetafileLimits l = MetafileLimits::Default();
  for (qint64& max : l.max) max = std::numeric_limits<qint64>::max();
  l[MetafileCost::Time] = 30;
  l[MetafileCost::Elapsed] = 100000;
  MetafileBudget clocked(l);
  const qint64 before = threadCpuMs();
  const QImage cut = played(b.bytes(), clocked);
  EXPECT_TRUE(clocked.spent());
  EXPECT_EQ(clocked.spentOn(), MetafileCost::Time);
  EXPECT_LT(clocked.used(MetafileCost::Fonts), 1000);
  EXPECT_GT(darkCount(cut, cut.rect()), 0) << "what was drawn stays";
  EXPECT_LT(threadCpuMs() - before, 2000);
}

// A group's processor time is its drawings' sum: drawings that each stay
// within their own time end once together they pass the group's.
TEST(MetafileBudget, AGroupsTimeIsItsDrawingsSum) {
  // Only the processor time runs out: a busy machine may take long
  // between the spins.
  MetafileLimits page = unhurried(MetafileBudgetGroup::Default());
  page[MetafileCost::Time] = 60;
  MetafileBudgetGroup group(page);
  const MetafileBudgetScope scope(&group);
  std::vector<int> spins;
  for (int d = 0; d < 10; ++d) {
    MetafileLimits own = unhurried();
    own[MetafileCost::Time] = 5000;
    MetafileBudget drawing(own);  // five seconds of its own
    int n = 0;
    while (n < 25 && drawing.charge(MetafileCost::Fonts, 1)) {
      busyMillisecond();
      ++n;
    }
    spins.push_back(n);
    if (drawing.spent() && n > 0) {  // the drawing that ran the group out
      EXPECT_TRUE(drawing.spentInGroup());
      EXPECT_EQ(drawing.spentOn(), MetafileCost::Time);
    }
  }
  EXPECT_TRUE(group.spent());
  EXPECT_GE(group.used(MetafileCost::Time), 60);
  EXPECT_EQ(spins[0], 25);
  EXPECT_EQ(spins[1], 25);
  EXPECT_EQ(spins.back(), 0) << "a spent group ends the drawings after it at once";
}

// The font engine makes a picture of each glyph the first time it draws it
// in a face at a size, style and turn, and keeps it: a glyph is charged
// once for each of those, however often it is drawn.
TEST(MetafileBudget, GlyphsAreChargedOnceForEachFaceSizeStyleAndTurn) {
  struct Text {
    int height = -12, escapement = 0, weight = 400;
    QByteArray face = "Arial", text = "abc";
    bool numbers = false;
  };
  const auto glyphsOf = [](std::initializer_list<Text> texts) {
    EmfBuilder b;
    for (const Text& t : texts) {
      fontRec(b, t.height, t.escapement, t.weight, t.face);
      b.text(10, 40, t.text, t.numbers ? 0x10 : 0);
    }
    MetafileBudget budget(unhurried());
    played(b.bytes(), budget);
    EXPECT_FALSE(budget.spent());
    return budget.used(MetafileCost::Glyphs);
  };
  const qint64 one = glyphsOf({{.text = "a"}});
  ASSERT_GT(one, 0);
  const struct {
    const char* name;
    qint64 glyphs;
    qint64 made;
  } cases[] = {
      {"three letters", glyphsOf({{}}), 3},
      {"letters again in the text", glyphsOf({{.text = "abcabcaaa"}}), 3},
      {"the same letters in another text", glyphsOf({{}, {.text = "cab"}}), 3},
      {"another size", glyphsOf({{}, {.height = -13}}), 6},
      {"turned", glyphsOf({{}, {.escapement = 900}}), 6},
      {"bold", glyphsOf({{}, {.weight = 700}}), 6},
      {"another face", glyphsOf({{}, {.face = "Courier New"}}), 6},
      {"as glyph numbers", glyphsOf({{}, {.text = "\x2b\x3a\x30", .numbers = true}}), 6},
      {"glyph numbers again", glyphsOf({{.text = "\x2b\x3a\x2b", .numbers = true}}), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.glyphs, c.made * one) << c.name;

  // Drawn larger, the picture's glyphs are made anew at that size.
  const QByteArray abc = [] {
    EmfBuilder b;
    fontRec(b, -12);
    b.text(10, 40, "abc");
    return b.bytes();
  }();
  MetafileBudget small(unhurried()), large(unhurried());
  played(abc, small);
  QImage big(400, 400, QImage::Format_ARGB32);
  QPainter p(&big);
  ASSERT_TRUE(PlayMetafile(abc, p, QRectF(0, 0, 400, 400), &large));
  EXPECT_GT(large.used(MetafileCost::Glyphs), small.used(MetafileCost::Glyphs));
}

// The glyphs the font engine keeps serve every drawing of the thread: the
// drawings of a group each pay for the glyphs they make, the group once
// for each glyph on each thread.
TEST(MetafileBudget, AGroupIsChargedForAGlyphOnceOnEachThread) {
  EmfBuilder b;
  fontRec(b, -12);
  b.text(10, 40, "abcd");
  const QByteArray picture = b.bytes();
  MetafileBudget alone(unhurried());
  played(picture, alone);
  const qint64 glyphs = alone.used(MetafileCost::Glyphs);
  ASSERT_GT(glyphs, 0);

  MetafileBudgetGroup group(unhurried(MetafileBudgetGroup::Default()));
  const auto drawInGroup = [&] {
    const MetafileBudgetScope scope(&group);
    MetafileBudget budget(unhurried());
    played(picture, budget);
    return budget.used(MetafileCost::Glyphs);
  };
  EXPECT_EQ(drawInGroup(), glyphs);
  EXPECT_EQ(group.used(MetafileCost::Glyphs), glyphs);
  EXPECT_EQ(drawInGroup(), glyphs);
  EXPECT_EQ(group.used(MetafileCost::Glyphs), glyphs);
  qint64 onOther = 0;
  std::thread([&] { onOther = drawInGroup(); }).join();
  EXPECT_EQ(onOther, glyphs);
  EXPECT_EQ(group.used(MetafileCost::Glyphs), 2 * glyphs);

  // A group whose glyphs are spent ends the drawings that make more.
  MetafileLimits limits = unhurried(MetafileBudgetGroup::Default());
  limits[MetafileCost::Glyphs] = glyphs;
  MetafileBudgetGroup small(limits);
  const MetafileBudgetScope scope(&small);
  MetafileBudget first(unhurried()), second(unhurried());
  played(picture, first);
  EXPECT_FALSE(first.spent());
  EmfBuilder more;
  fontRec(more, -12);
  more.text(10, 40, "abcdef");
  played(more.bytes(), second);
  EXPECT_TRUE(second.spent());
  EXPECT_TRUE(second.spentInGroup());
  EXPECT_EQ(second.spentOn(), MetafileCost::Glyphs);
}

// Letters larger than the engine keeps pictures of are filled from their
// outlines each time they are drawn: charged by the outlines' elements
// every time, so a letter of many curves costs more than a dot.
TEST(MetafileBudget, LargeLettersAreChargedByTheirOutlinesEachTimeTheyAreDrawn) {
  const auto points = [](const QByteArray& text, int times) {
    EmfBuilder b;
    fontRec(b, -150);
    for (int i = 0; i < times; ++i) b.text(0, 0, text);
    MetafileBudget budget(unhurried());
    played(b.bytes(), budget);
    EXPECT_FALSE(budget.spent());
    return budget.used(MetafileCost::Points);
  };
  const qint64 dots = points("....", 1), ws = points("WWWW", 1), wsTwice = points("WWWW", 2);
  const qint64 ampersands = points("&&&&", 1);
  // A W has some tens of elements, an ampersand more, a dot a handful.
  EXPECT_GT(ws, dots + 4 * 8);
  EXPECT_GT(ampersands, ws);
  // Drawn again, its outlines are loaded and filled again.
  EXPECT_GT(wsTwice - ws, 4 * 8 + 8);
}

// Letters far larger than the picture are built from their outlines only
// where they can show: those wholly outside a window around it are left
// out, and what shows is the same.
TEST(MetafileBudget, GiantLettersOutsideThePictureAreLeftOut) {
  const auto drawn = [](const QByteArray& text, int advance) {
    EmfBuilder b;
    fontRec(b, -80);
    spacedText(b, 4, 4, text, advance);
    QImage img(480, 480, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    MetafileBudget budget(unhurried());
    EXPECT_TRUE(PlayMetafile(b.bytes(), p, QRectF(0, 0, 480, 480), &budget));
    EXPECT_FALSE(budget.spent());
    return img;
  };
  const QImage h = drawn("H", 60);
  ASSERT_GT(darkCount(h, QRect(0, 0, 240, 480)), 1000);
  // Letters far to the right: nothing of them shows.
  EXPECT_EQ(drawn("HWWWWWWWWWWWWWWWWWWWW", 400), h);
  // The next letter in the picture is drawn.
  const QImage two = drawn("HH", 60);
  EXPECT_EQ(darkCount(two, QRect(0, 0, 280, 480)), darkCount(h, QRect(0, 0, 280, 480)));
  EXPECT_GT(darkCount(two, QRect(300, 0, 180, 480)), 1000);
}

// Stretching a bitmap costs by its mode and direction: HALFTONE blends each
// destination pixel from its neighbours, shrinking reads every source pixel
// it combines, and getting the bitmap ready reads it all; a picture whose
// stretching passes its budget ends there.
TEST(MetafileBudget, StretchedBitmapsAreChargedByModeAndDirection) {
  const auto stretched = [](int mode, int w, int h, int records = 1, bool turned = false) {
    EmfBuilder b;
    if (mode) b.rec(21, dwords({mode}));
    // Turned by 30 degrees about the picture's centre, still covering it.
    if (turned) b.xform(35, 0.866f, 0.5f, -0.5f, 0.866f, 30.43f, -17.57f);
    const QByteArray dib = test::dib24(w, h, 0x336699);
    for (int i = 0; i < records; ++i) b.stretchDib(0, 0, 96, 96, dib);
    return b.bytes();
  };
  constexpr qint64 area = 96 * 96;
  const struct {
    const char* name;
    QByteArray data;
    qint64 min, max;
  } cases[] = {
      // Picked pixels repeated down the rows cost little more than drawing them.
      {"2x2 grown, default mode", stretched(0, 2, 2), area, 2 * area},
      {"2x2 grown, COLORONCOLOR", stretched(3, 2, 2), area, 2 * area},
      {"2x2 grown, HALFTONE", stretched(4, 2, 2), 3 * area, 4 * area},
      // Each destination row of a strip is worked out on its own.
      {"1x200 shrunk, BLACKONWHITE", stretched(1, 1, 200), 2 * area, 3 * area},
      {"1x200 shrunk, HALFTONE", stretched(4, 1, 200), 3 * area, 5 * area},
      // Shrinking reads the source: 400 x 400 pixels, each combined once.
      {"400x400 shrunk, WHITEONBLACK", stretched(2, 400, 400), 4 * 160000, 5 * 160000 + 3 * area},
      {"400x400 shrunk, HALFTONE", stretched(4, 400, 400), 4 * 160000, 5 * 160000 + 5 * area},
      // COLORONCOLOR picks one pixel of each; the bitmap is still read once to be made ready.
      {"400x400 shrunk, COLORONCOLOR", stretched(3, 400, 400), 2 * 160000, 2 * 160000 + 3 * area},
      // Turned, the painter samples every pixel through the turn.
      {"2x2 turned, COLORONCOLOR", stretched(3, 2, 2, 1, true), 5 * area, 6 * area},
      {"2x2 turned, HALFTONE", stretched(4, 2, 2, 1, true), 11 * area, 12 * area},
  };
  for (const auto& c : cases) {
    MetafileBudget budget(unhurried());
    played(c.data, budget);
    EXPECT_FALSE(budget.spent()) << c.name;
    EXPECT_GE(budget.used(MetafileCost::Pixels), c.min) << c.name;
    EXPECT_LE(budget.used(MetafileCost::Pixels), c.max) << c.name;
  }
  // 40 HALFTONE records over the picture in a budget of 50 of its areas:
  // the drawing ends on the Pixels limit, what was drawn kept.
  MetafileBudget budget(limitsWith(MetafileCost::Pixels, 50 * area));
  const QImage img = played(stretched(4, 2, 2, 40), budget);
  EXPECT_TRUE(budget.spent());
  EXPECT_EQ(budget.spentOn(), MetafileCost::Pixels);
  EXPECT_EQ(img.pixel(48, 48), 0xFF336699u);
}

// What an inversion over transparency remembers (to give the transparency
// back when it is inverted again) is held by areas, not by pixels: a
// picture inverted twice over all of it needs little memory, and ends
// transparent.
TEST(MetafileBudget, InversionsOverLargeAreasHoldLittle) {
  constexpr int side = 1000;
  const int hundredths = side * 2540 / 96;
  EmfBuilder b{QRect(0, 0, hundredths, hundredths)};
  const QByteArray dstInvert = dwords({0, 0, 0, 0, 0, 0, side, side, 0x00550009, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  b.rec(76, dstInvert).rec(76, dstInvert);
  MetafileBudget budget(limitsWith(MetafileCost::Bytes, 2 * 1024 * 1024));
  const QImage img = RenderMetafile(b.bytes(), QSize(side, side), &budget);
  ASSERT_FALSE(img.isNull());
  EXPECT_FALSE(budget.spent());
  int shown = 0;
  for (int y = 0; y < side; y += 7)
    for (int x = 0; x < side; x += 7) shown += qAlpha(img.pixel(x, y)) != 0;
  EXPECT_EQ(shown, 0);
}
