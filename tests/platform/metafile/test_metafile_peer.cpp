// Metafiles written by other programs (tests/fixtures/metafiles/peer, see
// its README), drawn as an export draws a picture: 480 pixels on the
// longest side.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "common/TestEnv.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"

using namespace tavolin;

namespace {

QByteArray peerFile(const char* name) {
  QFile f(test::fixturePath(QStringLiteral("metafiles/peer/") + QLatin1String(name)));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// The program's limits with time enough that no machine, however slow or
// busy, cuts a picture short: the pixels looked at are of the whole picture.
MetafileLimits unhurried() {
  MetafileLimits limits = MetafileLimits::Default();
  limits[MetafileCost::Time] = limits[MetafileCost::Elapsed] = 3600 * 1000;
  return limits;
}

QImage drawnWhole(const QByteArray& data, QSize size) {
  MetafileBudget budget(unhurried());
  return RenderMetafile(data, size, &budget);
}

QSize exportSize(const QByteArray& data) { return ReadMetafileHeader(data).size.scaled(480, 480, Qt::KeepAspectRatio); }

quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Calls `each` with the offset of every record of a placeable WMF and its function.
void wmfRecords(const QByteArray& wmf, const std::function<void(qsizetype, quint16)>& each) {
  qsizetype at = 22 + 2 * qsizetype(u16(wmf, 24));
  while (at + 6 <= wmf.size()) {
    const qsizetype size = 2 * qsizetype(qFromLittleEndian<quint32>(wmf.constData() + at));
    const quint16 fn = u16(wmf, at + 4);
    if (fn == 0 || size < 6) break;
    each(at, fn);
    at += size;
  }
}

// Device pixels per logical unit when the picture is drawn at `size`.
double pixelsPerUnit(const QByteArray& wmf, QSize size) {
  double w = 0, h = 0;
  wmfRecords(wmf, [&](qsizetype at, quint16 fn) {
    if (fn == 0x020C) h = qint16(u16(wmf, at + 6)), w = qint16(u16(wmf, at + 8));
  });
  return std::sqrt(std::abs(size.width() / w * size.height() / h));
}

// The file with its pens of a dash style made solid: those wider than a
// pixel (`k` pixels a unit), or all. *count tells how many were.
QByteArray solidPens(QByteArray wmf, double k, bool all, int* count) {
  *count = 0;
  wmfRecords(wmf, [&](qsizetype at, quint16 fn) {
    if (fn != 0x02FA) return;
    const quint16 style = u16(wmf, at + 6);
    const double width = std::abs(qint16(u16(wmf, at + 8))) * k;
    if ((style & 0x0F) < 1 || (style & 0x0F) > 4 || (!all && width <= 1)) return;
    qToLittleEndian<quint16>(style & 0xFFF0, wmf.data() + at + 6);
    ++*count;
  });
  return wmf;
}

bool near(QRgb c, QRgb want) {
  return qAlpha(c) == 255 && std::abs(qRed(c) - qRed(want)) <= 8 && std::abs(qGreen(c) - qGreen(want)) <= 8 &&
         std::abs(qBlue(c) - qBlue(want)) <= 8;
}

}  // namespace

// Inkscape writes outlines with dotted and dashed pens tens of units wide:
// drawn solid, as Windows draws such pens. Its thin dotted pens keep
// their dots.
TEST(MetafilePeerFiles, WideDashedPensDrawSolidAndThinOnesKeepTheirDashes) {
  const struct {
    const char* name;
    bool thinDashes;
  } files[] = {
      {"oc-multiline.wmf", false},
      {"oc-cake1_jarno_vasamaa_01.wmf", false},
      {"ink-markers.wmf", true},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const QByteArray data = peerFile(f.name);
    for (const QSize size : {exportSize(data), ReadMetafileHeader(data).size}) {
      const double k = pixelsPerUnit(data, size);
      const QImage drawn = drawnWhole(data, size);
      ASSERT_FALSE(drawn.isNull());
      int wide = 0, dashed = 0;
      EXPECT_EQ(drawn, drawnWhole(solidPens(data, k, false, &wide), size)) << size.width();
      if (size == exportSize(data)) {
        EXPECT_GT(wide, 0);
      }
      const QByteArray allSolid = solidPens(data, k, true, &dashed);
      if (f.thinDashes && size == exportSize(data)) {
        EXPECT_GT(dashed, wide);
        EXPECT_NE(drawn, drawnWhole(allSolid, size)) << "thin dashes drawn solid";
      }
    }
  }
}

// gnuplot fills its histogram's bars with monochrome pattern brushes (no
// colour table) in the text colour, background left transparent: the bars
// come out hatched in their colour, or solid where the pattern has no 1
// bits.
TEST(MetafilePeerFiles, MonochromeBrushesHatchTheHistogramBars) {
  const QByteArray data = peerFile("gp-hist.emf");
  const QImage img = drawnWhole(data, exportSize(data));
  ASSERT_FALSE(img.isNull());
  // A brush whose pattern cannot be read fills grey (160, 160, 164): the
  // grid has a few such pixels, the bars none.
  const QRgb purple = qRgb(0x94, 0x00, 0xD3), green = qRgb(0x00, 0x9E, 0x73), grey = qRgb(160, 160, 164);
  int purples = 0, lonePurples = 0, greens = 0, loneGreens = 0, greys = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 1; x + 1 < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      const bool lone = !near(img.pixel(x - 1, y), c) && !near(img.pixel(x + 1, y), c);
      if (near(c, purple)) ++purples, lonePurples += lone;
      if (near(c, green)) ++greens, loneGreens += lone;
      if (near(c, grey)) ++greys;
    }
  EXPECT_LT(greys, 1000);
  EXPECT_GT(purples, 2000);
  // Hatched: many purple pixels stand alone in their row.
  EXPECT_GT(lonePurples, purples / 5);
  EXPECT_GT(greens, 2000);
  EXPECT_LT(loneGreens, greens / 50);
}

// LibreOffice writes a bitmap fill as a mask or-ed on, then the tile and-ed,
// tile by tile. Over transparency the picture has no white (what lies
// outside the ellipse stays transparent), and over white the tiles meet
// without seams: inside the ellipse only the tile's two colours, at sizes
// where the tiles' edges fall between pixels.
TEST(MetafilePeerFiles, MaskedTilesKeepTransparencyAndMeetWithoutSeams) {
  const QByteArray data = peerFile("lo-tiles.emf");
  const QRgb cream = qRgb(0xFA, 0xF0, 0xC8), red = qRgb(0xC8, 0x28, 0x28);
  for (const QSize size : {ReadMetafileHeader(data).size, QSize(251, 203), QSize(77, 61)}) {
    SCOPED_TRACE(size.width());
    const QImage clear = drawnWhole(data, size);
    ASSERT_FALSE(clear.isNull());
    QImage white(size, QImage::Format_ARGB32);
    white.fill(Qt::white);
    {
      QPainter p(&white);
      MetafileBudget budget(unhurried());
      PlayMetafile(data, p, QRectF(QPointF(0, 0), QSizeF(size)), &budget);
    }
    int opaqueWhite = 0, seams = 0, inside = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb c = clear.pixel(x, y);
        opaqueWhite += qAlpha(c) == 255 && qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
        // The ellipse spans 0.1 to 0.9 across and 0.125 to 0.875 down;
        // well inside it, away from its outline.
        const double u = ((x + 0.5) / size.width() - 0.5) / 0.4, v = ((y + 0.5) / size.height() - 0.5) / 0.375;
        if (u * u + v * v > 0.8) continue;
        ++inside;
        seams += !near(white.pixel(x, y), cream) && !near(white.pixel(x, y), red);
      }
    EXPECT_EQ(opaqueWhite, 0);
    EXPECT_GT(inside, size.width() * size.height() / 3);
    EXPECT_EQ(seams, 0);
    // Outside the ellipse, nothing.
    EXPECT_EQ(qAlpha(clear.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(clear.pixel(size.width() - 2, size.height() - 2)), 0);
  }
}

// LibreOffice clips a gradient to its shape by exclusive-or: the bands over
// the shape's box, the shape in black, the bands again. Drawn over
// transparency, the box around the ellipse stays transparent (no white
// corners) and the ellipse is opaque; over white, it has no black left in
// it from the shape drawn between.
TEST(MetafilePeerFiles, GradientsClippedByExclusiveOrLeaveTheirBoxTransparent) {
  const QByteArray data = peerFile("lo-gradient.emf");
  for (const QSize size : {ReadMetafileHeader(data).size, QSize(240, 192)}) {
    SCOPED_TRACE(size.width());
    const QImage clear = drawnWhole(data, size);
    ASSERT_FALSE(clear.isNull());
    int outside = 0, opaqueOutside = 0, inside = 0, seeThrough = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        // The ellipse spans 0.1 to 0.9 across and 0.125 to 0.875 down.
        const double u = ((x + 0.5) / size.width() - 0.5) / 0.4, v = ((y + 0.5) / size.height() - 0.5) / 0.375;
        const double r = u * u + v * v;
        if (r > 1.15 && std::abs(u) < 1 && std::abs(v) < 1) ++outside, opaqueOutside += qAlpha(clear.pixel(x, y)) != 0;
        if (r < 0.85) ++inside, seeThrough += qAlpha(clear.pixel(x, y)) != 255;
      }
    EXPECT_GT(outside, 0);
    EXPECT_EQ(opaqueOutside, 0);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(seeThrough, 0);
  }
}
