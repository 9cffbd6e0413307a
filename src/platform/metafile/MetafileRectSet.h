#pragma once
// A region as the system keeps one: rows grouped in bands, each band a
// sorted list of disjoint spans (left inside, right outside). Combining two
// takes one pass over their bands, and every span read or made is charged
// to the drawing's budget before the work, so a region of many rectangles
// costs by its size and never more. Copies share their data.

#include <QList>
#include <QPolygonF>
#include <QRect>

#include <memory>
#include <vector>

class QPainterPath;
class QRegion;

namespace tavolin {

class MetafileBudget;

class RectSet {
 public:
  enum class Op { And = 1, Or = 2, Xor = 3, Diff = 4 };

  RectSet() = default;
  explicit RectSet(const QRect& r);

  // The union of rectangles given in any order, overlapping or not. False
  // (and `out` left alone) when the budget refuses the work.
  static bool Unite(const QList<QRect>& rects, MetafileBudget& budget, RectSet& out);
  // a op b; false (and `out` left alone) when the budget refuses the work.
  static bool Combine(const RectSet& a, const RectSet& b, Op op, MetafileBudget& budget, RectSet& out);
  // The pixels of `within` whose centres the polygons cover, by the fill
  // rule (winding or alternate); the edges' rows are charged before.
  static bool Fill(const std::vector<QPolygonF>& polygons, bool winding, const QRect& within, MetafileBudget& budget,
                   RectSet& out);

  // Moved by whole pixels (coordinates stay inside the range regions keep).
  RectSet translated(int dx, int dy) const;

  bool isEmpty() const { return !d_ || d_->bands.empty(); }
  qint64 rectCount() const { return d_ ? qint64(d_->xs.size() / 2) : 0; }
  qint64 bandCount() const { return d_ ? qint64(d_->bands.size()) : 0; }
  QRect boundingRect() const { return d_ ? d_->bounds : QRect(); }
  // Whether it is a single rectangle (or nothing).
  bool isRect() const { return rectCount() <= 1; }
  bool contains(const QPoint& p) const;
  // Rows times spans of every band: the spans the painter walks for it.
  qint64 spanRows() const;
  QList<QRect> rects() const;
  // Parts of rows top..bottom whose spans times rows stay within `spans`
  // (a band taller than that is cut by rows): each part is a region the
  // painter can clip by without holding more than that many spans.
  std::vector<QRegion> pieces(qint64 spans) const;
  QPainterPath toPath() const;

  bool operator==(const RectSet& o) const;

 private:
  struct Band {
    int top, bottom;
    qint64 first;  // index into xs of its first left edge
    int count;     // spans
  };
  struct Data {
    std::vector<Band> bands;
    std::vector<int> xs;  // left, right of each span
    QRect bounds;
  };
  class Builder;

  std::shared_ptr<const Data> d_;
};

}  // namespace tavolin
