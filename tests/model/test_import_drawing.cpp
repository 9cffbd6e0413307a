// The drawings a page import draws itself: the work each asks for is counted
// before a pixel is drawn, those past it are left out with why, ordinary ones
// (dashed strokes among them) are drawn as before, and a drawing under way
// stops when asked.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include <cmath>

#include "common/TestWaits.h"
#include "model/ImportDrawing.h"
#include "model/dwPageImport.h"

using namespace tavolin;

namespace {

QByteArray svg(int width, int height, const QByteArray& body, const QByteArray& viewBox = {}) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) + "\" height=\"" +
         QByteArray::number(height) + "\"" + (viewBox.isEmpty() ? QByteArray() : " viewBox=\"" + viewBox + "\"") +
         ">" + body + "</svg>";
}

// A ring of width stroked as dashes: r=500 and a stroke as wide as the
// ring, dashes of one unit: some 1,600 dashes, each across the whole picture.
QByteArray dashedRing(int side, const QByteArray& viewBox = {}) {
  return svg(side, side,
             "<circle cx=\"500\" cy=\"500\" r=\"500\" fill=\"none\" stroke=\"#000\" stroke-width=\"1000\" "
             "stroke-dasharray=\"1,1\"/>",
             viewBox);
}

// A polygon going up and down the whole height points times: every row
// crosses all its edges.
QByteArray zigzag(int side, int points) {
  QByteArray list;
  for (int i = 0; i < points; ++i)
    list += QByteArray::number(double(i) * side / points, 'f', 3) + ',' + (i % 2 ? QByteArray::number(side) : "0") + ' ';
  return svg(side, side, "<polygon fill=\"red\" points=\"" + list + "\"/>");
}

struct ScopedDrawingLimits {
  ScopedDrawingLimits(double steps, int milliseconds) { SetDrawingLimitsForTest(steps, milliseconds); }
  ~ScopedDrawingLimits() { SetDrawingLimitsForTest(0, 0); }
};

}  // namespace

// What the budget stops, and the ordinary drawings beside them it lets
// through, each at the size it is given as a picture.
TEST(ImportDrawing, DrawingsPastTheirWorkAreLeftOutWithWhyAndOrdinaryOnesAreDrawn) {
  // Ten slanting lines of some 14,000 dashes each.
  QByteArray longDashes;
  for (int i = 0; i < 10; ++i)
    longDashes += "<path d=\"M" + QByteArray::number(i * 20) + " 0 l 4000 4000\" stroke=\"blue\" "
                  "stroke-dasharray=\"0.2\"/>";
  const struct {
    const char* name;
    QByteArray drawing;
    const char* why;  // "" when drawn
    QPoint inked;     // a pixel the drawing colours
  } cases[] = {
      {"the dashed ring", dashedRing(1000), "pile up over the same pixels", {}},
      {"the dashed ring in a small picture", dashedRing(100, "0 0 1000 1000"), "pile up over the same pixels", {}},
      {"the dashed ring drawn at ten times its size", dashedRing(1000, "0 0 100 100"), "pixels wide, more than 4000", {}},
      {"a few dashes far wider than the picture",
       svg(100, 100, "<circle cx=\"0.5\" cy=\"0.5\" r=\"0.3\" fill=\"none\" stroke=\"#000\" stroke-width=\"1000\" "
                     "stroke-dasharray=\"0.2,0.1\"/>", "0 0 1 1"),
       "stroke dashes 100000 pixels wide, more than 400 (four times the picture's size)",
       {}},
      {"a polygon whose edges all cross every row", zigzag(1000, 4000), "pile up over the same pixels", {}},
      {"more dashes than a drawing may have", svg(400, 300, longDashes), "stroke dashes, more than the 100000", {}},
      {"an ordinary dashed circle",
       svg(100, 100, "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"6\" "
                     "stroke-dasharray=\"20,4\"/>"),
       "",
       {90, 50}},
      {"a dashed frame and a dotted line",
       svg(200, 100, "<rect x=\"10\" y=\"10\" width=\"180\" height=\"80\" fill=\"#00ff00\" stroke=\"#000\" "
                     "stroke-width=\"2\" stroke-dasharray=\"5 3 1 3\"/><path d=\"M0 50 H200\" stroke=\"#000\" "
                     "stroke-dasharray=\"1\"/>"),
       "",
       {100, 30}},
      {"a ring as wide as itself, not dashed", dashedRing(200, "0 0 1000 1000").replace(" stroke-dasharray=\"1,1\"", ""),
       "",
       {100, 100}},
      {"a polygon of a few hundred edges", zigzag(300, 300), "", {150, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qint64 drawn = 0;
    QString why;
    const qint64 before = DrawingsProcessorNs();
    const QByteArray png = DrawingAsPicture(c.drawing, &drawn, &why);
    if (*c.why) {
      EXPECT_TRUE(png.isEmpty());
      EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
      EXPECT_EQ(drawn, 0);
      // Counted, never drawn: far within the time one drawing may take (in
      // processor time, which a busy machine does not stretch).
      EXPECT_LT((DrawingsProcessorNs() - before) / 1000000, kMaxDrawingMs);
      continue;
    }
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull()) << why.toStdString();
    EXPECT_EQ(drawn, qint64(image.width()) * image.height());
    EXPECT_GT(qAlpha(image.pixel(c.inked)), 0) << c.inked.x() << "," << c.inked.y();
  }
}

// Drawn in strips, a drawing is the same picture as one drawn at once.
TEST(ImportDrawing, StripsMakeThePictureADrawingMakesAtOnce) {
  // Time no busy machine uses up: the strips must be drawn whole to compare.
  const ScopedDrawingLimits unhurried(0, 3600 * 1000);
  const QByteArray drawing =
      svg(300, 700,
          "<circle cx=\"150\" cy=\"350\" r=\"140\" fill=\"#3366cc\" stroke=\"#ff0000\" stroke-width=\"9\" "
          "stroke-dasharray=\"13,7\"/><text x=\"20\" y=\"690\" font-size=\"40\">Ag</text>",
          "0 0 300 700");
  qint64 drawn = 0;
  QString why;
  const QImage strips = QImage::fromData(DrawingAsPicture(drawing, &drawn, &why), "PNG");
  ASSERT_FALSE(strips.isNull()) << why.toStdString();
  QImage once(300, 700, QImage::Format_ARGB32_Premultiplied);
  once.fill(Qt::transparent);
  EXPECT_EQ(DrawingWorkTooLarge(drawing, once.size()), QString());
  // The picture at once, as the program's picture reader draws it.
  const QImage reference = QImage::fromData(drawing, "svg").scaled(300, 700);
  ASSERT_FALSE(reference.isNull());
  EXPECT_EQ(strips.convertToFormat(QImage::Format_ARGB32), reference.convertToFormat(QImage::Format_ARGB32));
}

// A drawing within the budget that takes long stops when told (the import's
// Cancel and end) and when its own time is up, within a strip or two.
TEST(ImportDrawing, ADrawingUnderWayStopsWhenToldAndWhenItsTimeIsUp) {
  // The budget let wide open: the ring is drawn for minutes.
  const struct {
    const char* name;
    int stopAfterMs;  // 0: not told
    int timeMs;
    const char* why;
  } cases[] = {
      {"told to stop", 300, 600000, "cancelled"},
      {"its time is up", 0, 1000, "not drawn within 1 second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedDrawingLimits limits(1e18, c.timeMs);
    TDrawingJob job([](QString*) { return dashedRing(2000, "0 0 1000 1000"); }, QSize(), NewImportDrawingBudget(), true);
    const qint64 before = DrawingsProcessorNs();
    job.Start();
    EXPECT_FALSE(job.WaitFor(c.stopAfterMs ? c.stopAfterMs : 200));
    if (c.stopAfterMs) job.Stop(QStringLiteral("cancelled"));
    EXPECT_TRUE(job.WaitFor(test::kReadyWaitMs));
    // Drawn whole, the ring takes minutes of processor time; the drawing
    // used no more than it had until it was told (or its time was up), and
    // a strip or two after.
    const qint64 usedMs = (DrawingsProcessorNs() - before) / 1000000;
    EXPECT_LT(usedMs, (c.stopAfterMs ? c.stopAfterMs : c.timeMs) + 5000) << usedMs << " ms of processor time";
    EXPECT_TRUE(job.Png().isEmpty());
    EXPECT_TRUE(job.Why().startsWith(QLatin1String(c.why))) << job.Why().toStdString();
  }
  EXPECT_EQ(DrawingsUnderWay(), 0);
}
