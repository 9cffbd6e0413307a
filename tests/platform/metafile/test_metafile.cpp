// Metafiles read and played: sizes from their headers, the records real
// files use drawn where they say, and hostile records refused without a
// crash or a hang.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include "common/MetafileBuilder.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/DrawnMetafile.h"

using namespace tavolin;
using test::drawn;
using test::dark;
using test::darkCount;
using test::dwords;
using test::EmfBuilder;
using test::WmfBuilder;
using test::words;

namespace {

// Ink in the upper-left quarter (the middle of it) and none in the lower-right one.
void expectUpperLeft(const QImage& img, const char* name) {
  // (24, 24) is the middle of the upper-left quarter of the 96 x 96 picture. More than half of the
  // 24 x 24 square around it must be dark. The 40 x 40 corner starting at 56 must hold no dark
  // pixel at all, which leaves a margin for antialiased edges near 48.
  EXPECT_TRUE(dark(img, 24, 24)) << name;
  EXPECT_GT(darkCount(img, QRect(12, 12, 24, 24)), 24 * 24 / 2) << name;
  EXPECT_EQ(darkCount(img, QRect(56, 56, 40, 40)), 0) << name;
}

// Builds the payload of a WMF poly record: a 16-bit point count, half the number of values, then
// each value as a 16-bit word. For example, {0, 0, 500, 0} gives count 2 followed by four words.
QByteArray pointsWmf(std::initializer_list<int> xy) {
  QByteArray b = words({int(xy.size() / 2)});
  for (int v : xy) test::putU16(b, quint16(v));
  return b;
}

}  // namespace

// Sizes are pixels at 96 per inch. A placeable 2880 x 1440 at 1440 units per inch is 2 x 1 inch,
// so 192 x 96. An EMF named 5 x 2 cm gives 50 / 25.4 * 96 = 189 by 20 / 25.4 * 96 = 76 after
// rounding. The huge case, 30000 x 15000 at 10 per inch, would be 288000 pixels wide, so it is
// clamped to kMetafileMaxSide with its 2:1 ratio kept.
TEST(Metafile, SizesComeFromTheHeaders) {
  const struct {
    const char* name;
    QByteArray data;
    MetafileKind kind;
    QSize size;
  } cases[] = {
      {"placeable, 1000 per inch", WmfBuilder(true, QRect(0, 0, 1000, 500), 1000).bytes(), MetafileKind::PlaceableWmf,
       QSize(96, 48)},
      {"placeable, twips", WmfBuilder(true, QRect(100, 100, 2880, 1440), 1440).bytes(), MetafileKind::PlaceableWmf,
       QSize(192, 96)},
      {"placeable without units per inch counts twips", WmfBuilder(true, QRect(0, 0, 1440, 1440), 0).bytes(),
       MetafileKind::PlaceableWmf, QSize(96, 96)},
      {"plain, window given", WmfBuilder(false).window(0, 0, 2880, 1440).rectangle(0, 0, 10, 10).bytes(),
       MetafileKind::Wmf, QSize(192, 96)},
      {"plain, window from what is drawn", WmfBuilder(false).rectangle(0, 0, 720, 1440).bytes(), MetafileKind::Wmf,
       QSize(48, 96)},
      {"enhanced, one inch square", EmfBuilder().bytes(), MetafileKind::Emf, QSize(96, 96)},
      {"enhanced, 5 x 2 cm", EmfBuilder(QRect(0, 0, 5000, 2000)).bytes(), MetafileKind::Emf, QSize(189, 76)},
      {"huge, kept in proportion", WmfBuilder(true, QRect(0, 0, 30000, 15000), 10).bytes(),
       MetafileKind::PlaceableWmf, QSize(kMetafileMaxSide, kMetafileMaxSide / 2)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(LooksLikeMetafile(c.data)) << c.name;
    const MetafileHeader h = ReadMetafileHeader(c.data);
    EXPECT_EQ(h.kind, c.kind) << c.name;
    EXPECT_EQ(h.size, c.size) << c.name;
  }
  // A placeable header with 0 units per inch reports 1440, the twips default that gives the third
  // case its 96 x 96 size.
  EXPECT_EQ(ReadMetafileHeader(WmfBuilder(true, QRect(0, 0, 1440, 1440), 0).bytes()).inch, 1440);

  // Not metafiles, or ones without a size.
  const QByteArray none[] = {
      QByteArray(),
      QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24),
      WmfBuilder(true, QRect(0, 0, 0, 100)).bytes().left(22) + WmfBuilder(false).bytes(),  // empty bounds, nothing drawn
      WmfBuilder(false).bytes(),                                                         // plain, nothing drawn
      EmfBuilder(QRect(0, 0, 0, 0), QSize(0, 0)).bytes().left(88),
      [] {  // a plain header of an unknown version
        // Apart from byte 4 this is a playable plain WMF with a window and a drawing, so changing
        // that single byte must be enough to reject it.
        QByteArray b = WmfBuilder(false).window(0, 0, 200, 100).rectangle(0, 0, 10, 10).bytes();
        b[4] = 7;
        return b;
      }(),
  };
  // Every entry must be rejected the same way by all three entry points: kind None, PlayMetafile
  // false and a null image from RenderMetafile.
  for (const QByteArray& d : none) {
    EXPECT_EQ(ReadMetafileHeader(d).kind, MetafileKind::None);
    EXPECT_FALSE(PlayMetafile(d, *std::make_unique<QPainter>(), QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(RenderMetafile(d).isNull());
  }
}

TEST(Metafile, WmfRecordsDrawWhereTheySay) {
  // Every picture is 1000 x 1000 units, drawn at 96 x 96; the shape takes
  // the upper-left quarter (0..500).
  const auto brush = [] { return WmfBuilder().solidBrush(0x000000, 0); };
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"Rectangle", brush().rectangle(0, 0, 500, 500).bytes()},
      {"RoundRect", brush().rec(0x061C, words({50, 50, 500, 500, 0, 0})).bytes()},
      {"Ellipse", brush().ellipse(0, 0, 500, 500).bytes()},
      {"Pie", brush().rec(0x081A, words({251, 500, 249, 500, 500, 500, 0, 0})).bytes()},
      {"Chord", brush().rec(0x0830, words({249, 0, 251, 0, 500, 500, 0, 0})).bytes()},
      {"Polygon", brush().rec(0x0324, pointsWmf({0, 0, 500, 0, 500, 500, 0, 500})).bytes()},
      {"PolyPolygon", brush().rec(0x0538, words({2, 4, 3, 0, 0, 500, 0, 500, 500, 0, 500, 600, 0, 700, 0, 600, 100})).bytes()},
      {"Polyline, wide pen", WmfBuilder().pen(0, 500, 0, 0).rec(0x0325, pointsWmf({0, 250, 500, 250})).bytes()},
      {"MoveTo and LineTo", WmfBuilder().pen(0x200, 500, 0, 0).rec(0x0214, words({250, 0})).rec(0x0213, words({250, 500})).bytes()},
      {"window and its origin",
       WmfBuilder().window(1000, 1000, 100, 100).solidBrush(0, 0).rectangle(1000, 1000, 1050, 1050).bytes()},
      {"ScaleWindowExt", WmfBuilder().window(0, 0, 100, 100).rec(0x0410, words({1, 10, 1, 10})).solidBrush(0, 0)
                             .rectangle(0, 0, 500, 500).bytes()},
      {"StretchDIB", WmfBuilder().rec(0x0F43, dwords({0x00CC0020}) + words({0, 4, 4, 0, 0, 500, 500, 0, 0}) +
                                                  test::dib24(4, 4, 0x101010)).bytes()},
      {"DIBStretchBlt", WmfBuilder().rec(0x0B41, dwords({0x00CC0020}) + words({4, 4, 0, 0, 500, 500, 0, 0}) +
                                                     test::dib24(4, 4, 0x101010)).bytes()},
      {"DIBBitBlt, 1-bit", WmfBuilder(true, QRect(0, 0, 16, 16), 16)
                               .rec(0x0940, dwords({0x00CC0020}) + words({0, 0, 8, 8, 0, 0}) +
                                                test::dib1(8, 8, [](int, int) { return true; }))
                               .bytes()},
      {"SetDIBitsToDevice", WmfBuilder(true, QRect(0, 0, 16, 16), 16)
                                .rec(0x0D33, words({0, 8, 0, 0, 0, 8, 8, 0, 0}) + test::dib24(8, 8, 0))
                                .bytes()},
      {"PatBlt", brush().rec(0x061D, dwords({0x00F00021}) + words({500, 500, 0, 0})).bytes()},
      {"SaveDC keeps the brush for RestoreDC",
       brush().rec(0x001E, {}).solidBrush(0xFFFFFF, 2).rec(0x0127, words({-1})).rectangle(0, 0, 500, 500).bytes()},
      {"IntersectClipRect", brush().rec(0x0416, words({500, 500, 0, 0})).rectangle(0, 0, 1000, 1000).bytes()},
      {"ExcludeClipRect", brush().rec(0x0415, words({1000, 1000, 500, 0})).rec(0x0415, words({1000, 1000, 0, 500}))
                              .rectangle(0, 0, 1000, 1000).bytes()},
  };
  // Each case draws alone over white at 96 x 96 and must give the same upper-left ink.
  for (const auto& c : cases) expectUpperLeft(drawn(c.data), c.name);

  // A deleted brush leaves its place for the next object; selecting what
  // is gone changes nothing.
  const QByteArray reused = WmfBuilder()
                                .solidBrush(0x000000, 0)
                                .rec(0x01F0, words({0}))
                                .rec(0x02FC, words({0}) + dwords({0x00FFFFFF}) + words({0}))  // white, into place 0
                                .rec(0x012D, words({0}))
                                .rec(0x012D, words({7}))
                                .rectangle(0, 0, 500, 500)
                                .bytes();
  // Trace of the case above: brush 0 is deleted, a white brush takes over slot 0, slot 0 is
  // selected, and selecting the empty slot 7 is ignored. The rectangle is therefore filled white,
  // and the whole picture has no dark pixel.
  EXPECT_EQ(darkCount(drawn(reused), QRect(0, 0, 96, 96)), 0);
}

// EMF cases at one inch: shapes spanning 0..48 units fill the upper-left quarter. Several reach
// that size only through mapping. With SetWorldTransform scaling by 4, 12 units become 48. With
// HIMETRIC, 1270 hundredths of a millimetre is half an inch, 48 pixels, and y runs upward, so
// -1270 lies below the origin. In the anisotropic case, a 10-unit window mapped onto 96 with
// origin 100 turns 100..105 into 0..48.
TEST(Metafile, EmfRecordsDrawWhereTheySay) {
  // One inch (96 reference pixels) square; the shape takes 0..48.
  const auto brush = [] { return EmfBuilder().solidBrush(0x000000, 1); };
  // The bounds rectangle that starts each poly record is left at zero, so the player must draw
  // from the points, not from the bounds.
  const auto bounds = dwords({0, 0, 0, 0});
  // Polygon16 payload: bounds, a 32-bit point count of 4, then 16-bit x, y pairs.
  QByteArray poly16 = bounds + dwords({4});
  for (int v : {0, 0, 48, 0, 48, 48, 0, 48}) test::putU16(poly16, quint16(v));
  QByteArray poly32 = bounds + dwords({4, 0, 0, 48, 0, 48, 48, 0, 48});
  // Two polygons with 7 points in all, split 4 and 3; the triangle sits at 60..70 x 0..10, outside
  // the lower-right check.
  QByteArray polypoly16 = bounds + dwords({2, 7, 4, 3});
  for (int v : {0, 0, 48, 0, 48, 48, 0, 48, 60, 0, 70, 0, 60, 10}) test::putU16(polypoly16, quint16(v));
  QByteArray bezier16 = bounds + dwords({4});
  for (int v : {0, 24, 16, 24, 32, 24, 48, 24}) test::putU16(bezier16, quint16(v));
  const QByteArray dib = test::dib24(4, 4, 0x000000);
  // The offsets count from the start of the record. The 8-byte record header, 16 bytes of bounds
  // and these 14 dwords (56 bytes) add up to 80, where the 40-byte bitmap header begins. The bits
  // follow at 120 and are dib.size() - 40 bytes long, and the 4 x 4 source is stretched to 48 x
  // 48.
  QByteArray stretch = bounds + dwords({0, 0, 0, 0, 4, 4, 80, 40, 120, dib.size() - 40, 0, 0x00CC0020, 48, 48});
  stretch += dib;
  // The same offset arithmetic for StretchBlt: 8 + 16 + 28 + 24 + 32 bytes = 108 for the bitmap
  // header, and 108 + 40 = 148 for the bits.
  QByteArray bitblt = bounds + dwords({0, 0, 48, 48, 0x00CC0020, 0, 0}) + dwords({0, 0, 0, 0, 0, 0}) +
                      dwords({0, 0, 108, 40, 148, dib.size() - 40, 4, 4});
  bitblt += dib;
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"Rectangle", brush().rectangle(0, 0, 48, 48).bytes()},
      {"Ellipse", brush().ellipse(0, 0, 48, 48).bytes()},
      {"RoundRect", brush().rec(44, dwords({0, 0, 48, 48, 8, 8})).bytes()},
      {"Pie", brush().rec(47, dwords({0, 0, 48, 48, 48, 23, 48, 24})).bytes()},
      {"Polygon16", brush().rec(86, poly16).bytes()},
      {"Polygon", brush().rec(3, poly32).bytes()},
      {"PolyPolygon16", brush().rec(91, polypoly16).bytes()},
      {"PolyBezier16, wide pen", EmfBuilder().pen(0x200, 48, 0, 1).rec(85, bezier16).bytes()},
      {"path filled", brush().rec(59, {}).rec(27, dwords({0, 0})).rec(54, dwords({48, 0})).rec(54, dwords({48, 48}))
                          .rec(54, dwords({0, 48})).rec(61, {}).rec(60, {}).rec(62, bounds).bytes()},
      {"StretchDIBits", EmfBuilder().rec(81, stretch).bytes()},
      {"StretchBlt", EmfBuilder().rec(77, bitblt).bytes()},
      {"SetWorldTransform", brush().xform(35, 4, 0, 0, 4, 0, 0).rectangle(0, 0, 12, 12).bytes()},
      {"ModifyWorldTransform", brush().xform(36, 2, 0, 0, 2, 0, 0, 4).xform(36, 2, 0, 0, 2, 0, 0, 2)
                                   .rectangle(0, 0, 12, 12).bytes()},
      {"HIMETRIC, y up", brush().rec(17, dwords({3})).rectangle(0, 0, 1270, -1270).bytes()},
      {"ANISOTROPIC window and viewport", brush().rec(17, dwords({8})).rec(9, dwords({10, 10})).rec(11, dwords({96, 96}))
                                              .rec(10, dwords({100, 100})).rectangle(100, 100, 105, 105).bytes()},
      {"IntersectClipRect", brush().rec(30, dwords({0, 0, 48, 48})).rectangle(0, 0, 96, 96).bytes()},
      {"SaveDC and RestoreDC bring the clip back",
       brush().rec(30, dwords({0, 0, 48, 48})).rec(33, {}).rec(29, dwords({0, 0, 96, 96})).rec(34, dwords({-1}))
           .rectangle(0, 0, 96, 96).bytes()},
      {"stock black brush", EmfBuilder().rec(37, dwords({0x80000004})).rec(37, dwords({0x80000008}))
                                .rectangle(0, 0, 48, 48).bytes()},
      {"unknown records are skipped", brush().rec(70, QByteArray(12, 'x')).rec(9999, QByteArray(8, 'y'))
                                          .rectangle(0, 0, 48, 48).bytes()},
  };
  // All EMF cases go through the same upper-left check.
  for (const auto& c : cases) expectUpperLeft(drawn(c.data), c.name);
}

// Played on a painter, the picture lands in the target and nowhere else,
// and the painter is left as it was.
TEST(Metafile, PlaysIntoItsTargetClipped) {
  // Both pictures cover far more than their own frame on every side, so clipping alone decides
  // what reaches the image.
  const QByteArray emf = EmfBuilder().solidBrush(0, 1).rectangle(-500, -500, 500, 500).bytes();
  const QByteArray wmf = WmfBuilder().solidBrush(0, 0).rectangle(-5000, -5000, 5000, 5000).bytes();
  for (const QByteArray& data : {emf, wmf}) {
    QImage img(300, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(10, 10);
    p.scale(2, 2);  // as a printer's painter may be
    const QTransform before = p.transform();
    // The painter maps the target 20, 10, 50 x 40 through scale 2 and translate 10 to device 50,
    // 30, 100 x 80. Exactly those 8000 pixels must be dark, both inside that rectangle and across
    // the whole image.
    ASSERT_TRUE(PlayMetafile(data, p, QRectF(20, 10, 50, 40)));
    EXPECT_EQ(p.transform(), before);
    EXPECT_FALSE(p.hasClipping());
    p.end();
    EXPECT_EQ(darkCount(img, QRect(50, 30, 100, 80)), 100 * 80);
    EXPECT_EQ(darkCount(img, QRect(0, 0, 300, 200)), 100 * 80);
  }
  // Rendered at its own size over transparent pixels.
  const QImage own = RenderMetafile(EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 48, 96).bytes());
  // A one-inch EMF renders at 96 x 96. Its rectangle 0..48 x 0..96 inks the left half, and the
  // right half stays fully transparent.
  ASSERT_EQ(own.size(), QSize(96, 96));
  EXPECT_TRUE(dark(own, 10, 50));
  EXPECT_EQ(qAlpha(own.pixel(80, 50)), 0);
}

// Broken and hostile records: nothing crashes, nothing runs away, and the
// records after a refused one still play.
TEST(Metafile, HostileRecordsAreRefused) {
  const auto afterEmf = [](EmfBuilder b) { return b.solidBrush(0, 1).rectangle(0, 0, 48, 48).bytes(); };
  const auto afterWmf = [](WmfBuilder b) { return b.solidBrush(0, 0).rectangle(0, 0, 500, 500).bytes(); };
  // A bitmap header claiming 100000 x 100000 pixels, with 0x00180001 packing one plane and 24 bits
  // per pixel, and no bits after it: the player must refuse it rather than try to allocate it.
  const QByteArray hugeDib = dwords({40, 100000, 100000, 0x00180001, 0, 0, 0, 0, 0, 0});
  // 5000 saved states, then restores that go 4000 back, to absolute level 2, past the bottom of
  // the stack, and with 0.
  EmfBuilder deepSave;
  for (int i = 0; i < 5000; ++i) deepSave.rec(33, {});
  deepSave.rec(34, dwords({-4000})).rec(34, dwords({2})).rec(34, dwords({-100000})).rec(34, dwords({0}));
  EmfBuilder runaway;
  // 200 successive multiplications by 1e6 overflow float range long before the end.
  for (int i = 0; i < 200; ++i) runaway.xform(36, 1e6f, 0, 0, 1e6f, 0, 0, 2);
  runaway.rec(36, dwords({0, 0, 0, 0, 0, 0, 1}));  // back to identity
  EmfBuilder manyObjects;
  // Seventy white brushes are created and selected at handles 0, 1000, … 69000, reaching past any
  // reasonable table. Because the black brush is chosen afterwards, the check still passes if they
  // are ignored.
  for (int i = 0; i < 70000; i += 1000) manyObjects.rec(39, dwords({i, 0, 0xFFFFFF, 0})).rec(37, dwords({i}));
  WmfBuilder wmfObjects(true, QRect(0, 0, 1000, 1000), 1000, 2);
  // A hundred brush creations fill the object table, followed by a selection, a double delete of
  // slot 0, a selection of slot 60000 and a delete of slot 1.
  for (int i = 0; i < 100; ++i) wmfObjects.rec(0x02FC, words({0}) + dwords({0xFFFFFF}) + words({0}));
  wmfObjects.rec(0x012D, words({1})).rec(0x01F0, words({0})).rec(0x01F0, words({0})).rec(0x012D, words({60000}));
  wmfObjects.rec(0x01F0, words({1}));
  EmfBuilder excluded;  // each rectangle makes the clipping more complex
  // 46 x 46 = 2116 one-pixel exclusions over the lower-right corner, none of which touch the
  // upper-left square drawn afterwards.
  for (int y = 50; y < 96; ++y)
    for (int x = 50; x < 96; ++x) excluded.rec(29, dwords({x, y, x + 1, y + 1}));
  // Six floats, each with the bit pattern of a quiet NaN, used as the whole transform.
  QByteArray nan;
  for (int i = 0; i < 6; ++i) test::putU32(nan, 0x7FC00000);
  // Each bad record comes first, and afterEmf or afterWmf append a black upper-left square. The
  // check passes only if the bad record was refused without ending playback or leaving broken
  // state. Counts are picked to break size arithmetic: 0x20000000 points of 8 bytes each make 2^32
  // bytes, which wraps to zero in 32 bits.
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"EMF poly count past the record", afterEmf(EmfBuilder().rec(86, dwords({0, 0, 0, 0, 0x7FFFFFFF, 1, 2})))},
      {"EMF poly count wrapping", afterEmf(EmfBuilder().rec(3, dwords({0, 0, 0, 0, 0x20000000, 1, 2})))},
      {"EMF polypolygon counts that disagree",
       afterEmf(EmfBuilder().rec(8, dwords({0, 0, 0, 0, 2, 3, 0xFFFFFFFF, 4, 0, 0, 1, 1, 2, 2})))},
      {"EMF polypolygon huge polygon count", afterEmf(EmfBuilder().rec(91, dwords({0, 0, 0, 0, 0xFFFFFFF, 0})))},
      {"EMF bitmap offsets outside", afterEmf(EmfBuilder().rec(81, dwords({0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 0xFFFFFFF0, 40,
                                                                           0x7FFFFFFF, 64, 0, 0xCC0020, 10, 10})))},
      {"EMF bitmap of absurd size", afterEmf(EmfBuilder().rec(81, dwords({0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 80, 40, 120, 16,
                                                                          0, 0xCC0020, 10, 10}) + hugeDib + QByteArray(16, 'z')))},
      {"EMF text count past the record", afterEmf(EmfBuilder().rec(84, dwords({0, 0, 0, 0, 1, 0, 0, 5, 5, 0x40000000, 76,
                                                                              0, 0, 0, 0, 0, 0})))},
      {"EMF text offsets outside", afterEmf(EmfBuilder().rec(84, dwords({0, 0, 0, 0, 1, 0, 0, 5, 5, 3, 0xFFFFFFF0, 0,
                                                                         0, 0, 0, 0, 0xFFFFFFF0})))},
      {"EMF region count past the record", afterEmf(EmfBuilder().rec(75, dwords({48, 1, 32, 1, 0x7FFFFFFF, 0, 0, 0, 10, 10})))},
      {"EMF transform of NaN", afterEmf(EmfBuilder().rec(35, nan))},
      {"EMF transforms that run away", afterEmf(runaway)},
      {"EMF window of no size", afterEmf(EmfBuilder().rec(17, dwords({8})).rec(9, dwords({0, 0})).rec(31, dwords({1, 0, 1, 0})))},
      {"EMF deep SaveDC and bad RestoreDC", afterEmf(deepSave)},
      {"EMF thousands of excluded rectangles", afterEmf(excluded)},
      {"EMF handles past the table", afterEmf(manyObjects)},
      {"EMF short records", afterEmf(EmfBuilder().rec(43, {}).rec(81, dwords({1})).rec(38, {}).rec(84, {}).rec(75, {}))},
      {"WMF polygon count past the record", afterWmf(WmfBuilder().rec(0x0324, words({0x7FFF, 1, 2})))},
      {"WMF negative count", afterWmf(WmfBuilder().rec(0x0325, words({-5, 1, 2})))},
      {"WMF polypolygon counts past the record", afterWmf(WmfBuilder().rec(0x0538, words({3, 0xFFFF, 0xFFFF, 0xFFFF})))},
      {"WMF text past the record", afterWmf(WmfBuilder().rec(0x0A32, words({0, 0, 0x7FFF, 6, 0, 0, 1, 1})).rec(0x0521, words({0x7000})))},
      {"WMF DIB of absurd size", afterWmf(WmfBuilder().rec(0x0F43, dwords({0xCC0020}) + words({0, 4, 4, 0, 0, 5, 5, 0, 0}) + hugeDib))},
      {"WMF DIB with its bits cut", afterWmf(WmfBuilder().rec(0x0F43, dwords({0xCC0020}) + words({0, 4, 4, 0, 0, 5, 5, 0, 0}) +
                                                                        test::dib24(64, 64, 0).left(60)))},
      {"WMF object table overflow and bad selections", afterWmf(wmfObjects)},
      {"WMF window of no size", afterWmf(WmfBuilder().rec(0x020C, words({0, 0})).rec(0x0410, words({0, 0, 0, 0})))},
  };
  // The same upper-left check applies to every hostile case.
  for (const auto& c : cases) expectUpperLeft(drawn(c.data), c.name);

  // Records that claim more than the file holds end the playing; every
  // cut of a sound file is read without harm.
  const QByteArray whole = EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 48, 48).rec(84, dwords({0, 0, 0, 0, 1, 0, 0, 5, 5,
                                                                                         2, 76, 0, 0, 0, 0, 0, 0}) + QByteArray("A\0B\0", 4))
                               .bytes();
  // Both files end in a text record, so truncating them cuts strings and counts as well as shapes.
  const QByteArray wmf = WmfBuilder().solidBrush(0, 0).rectangle(0, 0, 500, 500).rec(0x0521, words({2, 0x4241, 5, 5})).bytes();
  // Every prefix, from empty up to one byte short, is rendered. Only finishing without a crash or
  // a hang is tested, so the images are discarded.
  for (const QByteArray& d : {whole, wmf})
    for (qsizetype n = 0; n < d.size(); ++n) (void)RenderMetafile(d.left(n), QSize(32, 32));
  // A record header whose length field claims far more than the file holds. Playing stops there,
  // so the 50..96 rectangle after it never draws and the lower-right corner stays empty.
  QByteArray longRecord;
  test::putU32(longRecord, 43);
  test::putU32(longRecord, 0x7FFFFFF0);
  expectUpperLeft(drawn(EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 48, 48).raw(longRecord).rectangle(50, 50, 96, 96)
                            .bytes()),
                  "record longer than the file");
}

// Files named by the user: a metafile by its first bytes, whatever its
// name; its bytes only when its header can be played.
TEST(Metafile, FilesAreKnownByTheirContent) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return f.fileName();
  };
  const QByteArray wmf = WmfBuilder().solidBrush(0, 0).rectangle(0, 0, 500, 500).bytes();
  const QByteArray emf = EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 48, 48).bytes();
  // Twenty-four bytes keep the WMF signature but no playable header, so the file looks like a
  // metafile while ReadMetafileFile returns nothing.
  QByteArray cut = wmf;
  cut.truncate(24);
  struct Case {
    QString path;
    bool looks;
    QByteArray bytes;
  };
  // Detection goes by content alone: WMF bytes named .png are accepted, and PNG bytes named .wmf
  // are not. Missing files, a directory and an empty path all give false and empty bytes.
  const Case cases[] = {
      {write("a.wmf", wmf), true, wmf},
      {write("b.emf", emf), true, emf},
      {write("named.png", wmf), true, wmf},
      {write("cut.wmf", cut), true, {}},
      {write("photo.wmf", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x')), false, {}},
      {write("empty.emf", {}), false, {}},
      {dir.filePath("missing.wmf"), false, {}},
      {dir.path(), false, {}},
      {QString(), false, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.path.toStdString());
    EXPECT_EQ(IsMetafileFile(tc.path), tc.looks);
    const QByteArray read = ReadMetafileFile(tc.path);
    EXPECT_EQ(read, tc.bytes);
    // The bytes hold no more memory than they are: an export keeps them
    // for each picture of a page.
    EXPECT_LE(read.capacity(), tc.bytes.size() + 64);
  }
  // A file written over is looked at again.
  write("a.wmf", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
  // After a.wmf is rewritten with PNG bytes and then with EMF bytes, IsMetafileFile must follow
  // the file's current content each time.
  EXPECT_FALSE(IsMetafileFile(cases[0].path));
  write("a.wmf", emf);
  EXPECT_TRUE(IsMetafileFile(cases[0].path));
}
