// Clip regions as sets of device rectangles: combined by mode as the pixel
// sets they are, filled from shapes by their pixel centres, handed to the
// painter in pieces it can hold, and charged per span before the work.

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QTransform>
#include <QRegion>

#include <random>

#include "platform/metafile/MetafileBudget.h"
#include "platform/metafile/MetafileRectSet.h"

using namespace tavolin;

namespace {

// The region's pixels, as Qt's own regions give them.
QRegion region(const RectSet& s) {
  QRegion r;
  for (const QRect& q : s.rects()) r += q;
  return r;
}

RectSet united(const QList<QRect>& rects) {
  MetafileBudget budget;
  RectSet out;
  EXPECT_TRUE(RectSet::Unite(rects, budget, out));
  return out;
}

// Rows, each a horizontal stripe one pixel high every other row, and
// columns alike.
QList<QRect> stripes(int n, bool rows) {
  QList<QRect> out;
  for (int i = 0; i < n; ++i) out.push_back(rows ? QRect(0, 2 * i, 2 * n, 1) : QRect(2 * i, 0, 1, 2 * n));
  return out;
}

}  // namespace

// Random small sets against Qt's regions: every mode gives the same pixels,
// the rectangles are the system's (no two overlapping, bands kept apart),
// and moving and cutting into pieces keep them.
TEST(MetafileRectSet, CombinesAsPixelSets) {
  std::mt19937 random(7);
  const auto any = [&](int n) { return int(random() % unsigned(n)); };
  for (int round = 0; round < 400; ++round) {
    QList<QRect> a, b;
    for (int i = any(7); i > 0; --i) a.push_back(QRect(any(24) - 4, any(24) - 4, any(12), any(12)));
    for (int i = any(7); i > 0; --i) b.push_back(QRect(any(24) - 4, any(24) - 4, any(12), any(12)));
    const RectSet A = united(a), B = united(b);
    QRegion qa, qb;
    for (const QRect& r : a) qa += r;
    for (const QRect& r : b) qb += r;
    ASSERT_TRUE(region(A).xored(qa).isEmpty());
    const struct {
      RectSet::Op op;
      QRegion expected;
    } modes[] = {{RectSet::Op::And, qa & qb}, {RectSet::Op::Or, qa | qb}, {RectSet::Op::Xor, qa ^ qb}, {RectSet::Op::Diff, qa - qb}};
    for (const auto& m : modes) {
      MetafileBudget budget;
      RectSet c;
      ASSERT_TRUE(RectSet::Combine(A, B, m.op, budget, c));
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << int(m.op));
      EXPECT_TRUE(region(c).xored(m.expected).isEmpty());
      EXPECT_EQ(c.boundingRect(), m.expected.boundingRect());
      const QList<QRect> rects = c.rects();
      for (qsizetype i = 0; i < rects.size(); ++i)
        for (qsizetype j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(rects[i].intersects(rects[j]));
      for (int y = -5; y < 30; y += 3)
        for (int x = -5; x < 30; x += 2) EXPECT_EQ(c.contains(QPoint(x, y)), m.expected.contains(QPoint(x, y)));
      EXPECT_TRUE(region(c.translated(5, -3)).xored(m.expected.translated(5, -3)).isEmpty());
      for (qint64 most : {1, 4, 30}) {
        QRegion joined;
        for (const QRegion& piece : c.pieces(most)) {
          // The painter holds rows times rectangles of each piece.
          EXPECT_TRUE(piece.rectCount() == 1 || qint64(piece.boundingRect().height()) * piece.rectCount() <= most ||
                      piece.boundingRect().height() == 1);
          EXPECT_TRUE((joined & piece).isEmpty());
          joined += piece;
        }
        EXPECT_TRUE(joined.xored(m.expected).isEmpty());
      }
    }
  }
}

// A grid from 200 rows and 200 columns of stripes: one pass over the bands,
// charged by the spans read and made (40,000 cells), and refused with
// nothing made when the budget is smaller.
TEST(MetafileRectSet, StripesCombineChargedByTheSpansTheyMake) {
  const RectSet rows = united(stripes(200, true)), columns = united(stripes(200, false));
  EXPECT_EQ(rows.rectCount(), 200);
  EXPECT_EQ(rows.bandCount(), 200);
  EXPECT_EQ(columns.rectCount(), 200);
  EXPECT_EQ(columns.bandCount(), 1);
  MetafileBudget budget;
  RectSet grid;
  ASSERT_TRUE(RectSet::Combine(rows, columns, RectSet::Op::And, budget, grid));
  EXPECT_EQ(grid.rectCount(), 200 * 200);
  EXPECT_TRUE(grid.contains(QPoint(2, 4)));
  EXPECT_FALSE(grid.contains(QPoint(3, 4)));
  EXPECT_FALSE(grid.contains(QPoint(2, 5)));
  EXPECT_GE(budget.used(MetafileCost::Clips), 200 * 200);
  EXPECT_LE(budget.used(MetafileCost::Clips), 4 * 200 * 201);

  MetafileLimits small = MetafileLimits::Default();
  small[MetafileCost::Clips] = 10000;
  MetafileBudget refusing(small);
  RectSet untouched = rows;
  EXPECT_FALSE(RectSet::Combine(rows, columns, RectSet::Op::And, refusing, untouched));
  EXPECT_TRUE(refusing.spent());
  EXPECT_EQ(refusing.spentOn(), MetafileCost::Clips);
  EXPECT_EQ(untouched, rows);
  // The painter gets the grid in pieces of at most a million spans.
  qint64 rects = 0;
  for (const QRegion& piece : grid.pieces(1 << 20)) {
    EXPECT_LE(qint64(piece.boundingRect().height()) * piece.rectCount(), 1 << 20);
    rects += piece.rectCount();
  }
  EXPECT_EQ(rects, 200 * 200);
}

// Shapes become the pixels whose centres they cover, by their fill rule,
// within the window asked for; far or broken points do not break it.
TEST(MetafileRectSet, ShapesFillThePixelsTheyCover) {
  const QPolygonF star{QPointF(10, 0), QPointF(16, 20), QPointF(0, 7), QPointF(20, 7), QPointF(4, 20)};
  for (const bool winding : {false, true}) {
    MetafileBudget budget;
    RectSet set;
    ASSERT_TRUE(RectSet::Fill({star}, winding, QRect(0, 0, 20, 20), budget, set));
    QPainterPath path;
    path.addPolygon(star);
    path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        EXPECT_EQ(set.contains(QPoint(x, y)), path.contains(QPointF(x + 0.5, y + 0.5))) << x << "," << y << " " << winding;
    // The centre of the star is inside only by winding.
    EXPECT_EQ(set.contains(QPoint(10, 10)), winding);
    EXPECT_GT(budget.used(MetafileCost::Clips), 0);
  }
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::vector<QPolygonF> shapes;
    QRect inside;
  } cases[] = {
      {"a rotated square reaching far out",
       {QPolygonF{QPointF(-1e9, 10), QPointF(10, -1e9), QPointF(1e9, 10), QPointF(10, 1e9)}},
       QRect(0, 0, 20, 20)},
      {"points that are not numbers", {QPolygonF{QPointF(0, 0), QPointF(inf, 5), QPointF(std::nan(""), 9), QPointF(0, 20)}}, {}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    MetafileBudget budget;
    RectSet set;
    ASSERT_TRUE(RectSet::Fill(c.shapes, true, QRect(0, 0, 20, 20), budget, set)) << c.name;
    EXPECT_TRUE(region(set).xored(QRegion(c.inside)).isEmpty()) << c.name;
  }
  // The rows the edges cross are charged before any is scanned.
  MetafileLimits small = MetafileLimits::Default();
  small[MetafileCost::Clips] = 100;
  MetafileBudget refusing(small);
  RectSet set;
  EXPECT_FALSE(RectSet::Fill({QTransform::fromScale(100, 100).map(star)}, true, QRect(0, 0, 2000, 2000), refusing, set));
  EXPECT_TRUE(set.isEmpty());
}
