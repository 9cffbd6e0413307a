/*
 * Keeps a set of device pixels as horizontal bands, each a half-open row range with its own
 * strictly increasing list of left and right span edges, built top to bottom by Builder, which
 * joins a band to an equal one just above it and works out the bounds once at the end. Combine
 * sweeps two sets row range by row range and merges the spans with mergeSpans; Unite joins
 * rectangles pairwise through Combine; Fill turns polygons into bands by pixel centres under the
 * even-odd or winding rule. Each of these charges MetafileBudget as it goes and returns false,
 * leaving `out` untouched, as soon as a charge is refused. A finished set's data is held as const
 * behind a shared pointer.
 */
#include "platform/metafile/MetafileRectSet.h"

#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

namespace {

// Far beyond any device, and small enough that sizes and moves stay inside int.
constexpr int kFar = 1 << 26;

// Clamps a 64-bit coordinate into plus or minus kFar, so sums such as left plus width, or a
// coordinate plus a move, still fit an int.
int clampCoordinate(qint64 v) { return int(std::clamp<qint64>(v, -kFar, kFar)); }

// Spans of one band (left, right pairs) combined by an operation: one walk
// over both lists' edges, which are strictly increasing in each.
void mergeSpans(const int* a, qint64 na, const int* b, qint64 nb, RectSet::Op op, std::vector<int>& out) {
  qint64 ia = 0, ib = 0;
  const qint64 ea = 2 * na, eb = 2 * nb;
  bool inA = false, inB = false, was = false;
  int start = 0;
  while (ia < ea || ib < eb) {
    const int xa = ia < ea ? a[ia] : std::numeric_limits<int>::max();
    const int xb = ib < eb ? b[ib] : std::numeric_limits<int>::max();
    const int x = std::min(xa, xb);
    // Each edge flips its list's inside state, and equal edges flip both in one step: OR of A
    // [0,5) and B [5,9) stays inside at x = 5 and gives the single span [0,9), not two touching
    // ones.
    if (xa == x) inA = !inA, ++ia;
    if (xb == x) inB = !inB, ++ib;
    bool now = false;
    switch (op) {
      case RectSet::Op::And: now = inA && inB; break;
      case RectSet::Op::Or: now = inA || inB; break;
      case RectSet::Op::Xor: now = inA != inB; break;
      case RectSet::Op::Diff: now = inA && !inB; break;
    }
    // A span opens only on a rising edge and closes on the next falling one, so no empty span is
    // written and the output edges stay strictly increasing.
    if (now == was) continue;
    if (now) {
      start = x;
    } else {
      out.push_back(start);
      out.push_back(x);
    }
    was = now;
  }
}

}  // namespace

// Bands added top to bottom; a band that continues the one above with the
// same spans makes it taller instead.
class RectSet::Builder {
 public:
  // Bands must come in row order; one that starts where the last ended with the same edges extends
  // it, so rows [0,1) and [1,2) both spanning [2,5) become the one band [0,2).
  void add(int top, int bottom, const int* xs, qint64 spans) {
    if (spans <= 0 || bottom <= top) return;
    if (!d_.bands.empty()) {
      Band& last = d_.bands.back();
      if (last.bottom == top && last.count == spans &&
          std::equal(xs, xs + 2 * spans, d_.xs.begin() + last.first)) {
        last.bottom = bottom;
        return;
      }
    }
    d_.bands.push_back(Band{top, bottom, qint64(d_.xs.size()), int(spans)});
    d_.xs.insert(d_.xs.end(), xs, xs + 2 * spans);
  }

  // Bounds come from each band's first and last edge; the edges are half-open, hence right - 1 and
  // bottom - 1 in the QRect. The data is moved out, so finish is called once.
  RectSet finish() {
    RectSet r;
    if (d_.bands.empty()) return r;
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    for (const Band& b : d_.bands) {
      left = std::min(left, d_.xs[b.first]);
      right = std::max(right, d_.xs[b.first + 2 * b.count - 1]);
    }
    d_.bounds = QRect(QPoint(left, d_.bands.front().top), QPoint(right - 1, d_.bands.back().bottom - 1));
    r.d_ = std::make_shared<const Data>(std::move(d_));
    return r;
  }

 private:
  Data d_;
};

RectSet::RectSet(const QRect& r) {
  const qint64 l = clampCoordinate(r.left()), t = clampCoordinate(r.top());
  // Right and bottom are summed in 64 bits before clamping: left 10 and width 5 give the span
  // [10,15); an empty or inverted rectangle gives the empty set.
  const qint64 rt = clampCoordinate(qint64(r.left()) + r.width()), b = clampCoordinate(qint64(r.top()) + r.height());
  if (rt <= l || b <= t) return;
  Builder builder;
  const int xs[2] = {int(l), int(rt)};
  builder.add(int(t), int(b), xs, 1);
  *this = builder.finish();
}

bool RectSet::Combine(const RectSet& a, const RectSet& b, Op op, MetafileBudget& budget, RectSet& out) {
  // A null set reads as this band-less data.
  static const Data none;
  const Data& A = a.d_ ? *a.d_ : none;
  const Data& B = b.d_ ? *b.d_ : none;
  const size_t na = A.bands.size(), nb = B.bands.size();
  Builder builder;
  std::vector<int> spans;
  size_t i = 0, j = 0;
  // The sweep starts at the topmost band of either set; kFar stands in for a set with no bands.
  int y = std::min(na ? A.bands[0].top : kFar, nb ? B.bands[0].top : kFar);
  while (true) {
    while (i < na && A.bands[i].bottom <= y) ++i;
    while (j < nb && B.bands[j].bottom <= y) ++j;
    if (i == na && j == nb) break;
    const bool inA = i < na && A.bands[i].top <= y, inB = j < nb && B.bands[j].top <= y;
    int next = std::numeric_limits<int>::max();
    if (i < na) next = std::min(next, inA ? A.bands[i].bottom : A.bands[i].top);
    // The next stop is the nearest band boundary of either side. With A rows [0,4) and B rows
    // [2,6) under OR: [0,2) comes from A alone, [2,4) from both, [4,6) from B alone.
    if (j < nb) next = std::min(next, inB ? B.bands[j].bottom : B.bands[j].top);
    // Rows where one side only has spans need no walk for AND, nor for
    // DIFF when it is the second side.
    const bool walk = (inA || inB) && !(op == Op::And && !(inA && inB)) && !(op == Op::Diff && !inA);
    if (walk) {
      const qint64 ca = inA ? A.bands[i].count : 0, cb = inB ? B.bands[j].count : 0;
      // One unit for each span of either side, plus one for the step.
      if (!budget.charge(MetafileCost::Clips, ca + cb + 1)) return false;
      spans.clear();
      mergeSpans(inA ? A.xs.data() + A.bands[i].first : nullptr, ca, inB ? B.xs.data() + B.bands[j].first : nullptr,
                 cb, op, spans);
      builder.add(y, next, spans.data(), qint64(spans.size() / 2));
    }
    y = next;
  }
  out = builder.finish();
  return true;
}

// Charges one unit a rectangle first; empty rectangles are dropped, and an odd one out is carried
// up a level unchanged, so five sets go 5, 3, 2, 1.
bool RectSet::Unite(const QList<QRect>& rects, MetafileBudget& budget, RectSet& out) {
  // Pairwise, so that each rectangle takes part in log(n) unions.
  std::vector<RectSet> level;
  level.reserve(size_t(rects.size()));
  if (!budget.charge(MetafileCost::Clips, rects.size())) return false;
  for (const QRect& r : rects) {
    RectSet one(r);
    if (!one.isEmpty()) level.push_back(std::move(one));
  }
  while (level.size() > 1) {
    std::vector<RectSet> up;
    up.reserve(level.size() / 2 + 1);
    for (size_t k = 0; k + 1 < level.size(); k += 2) {
      RectSet joined;
      if (!Combine(level[k], level[k + 1], Op::Or, budget, joined)) return false;
      up.push_back(std::move(joined));
    }
    if (level.size() % 2) up.push_back(std::move(level.back()));
    level.swap(up);
  }
  // With no non-empty rectangle the result is the empty set.
  out = level.empty() ? RectSet() : level.front();
  return true;
}

bool RectSet::Fill(const std::vector<QPolygonF>& polygons, bool winding, const QRect& within, MetafileBudget& budget,
                   RectSet& out) {
  struct Edge {
    int firstRow, lastRow;
    double x0, y0, slope;  // x at y0 and its change per row
    int dir;
  };
  if (within.isEmpty()) {
    out = RectSet();
    return true;
  }
  const qint64 top = within.top(), bottom = qint64(within.top()) + within.height();  // rows top .. bottom - 1
  std::vector<Edge> edges;
  qint64 edgeRows = 0, points = 0;
  for (const QPolygonF& p : polygons) points += p.size();
  if (!budget.charge(MetafileCost::Clips, points)) return false;
  for (const QPolygonF& poly : polygons) {
    for (qsizetype k = 0; k < poly.size(); ++k) {
      // The last point joins back to the first, closing each polygon.
      const QPointF a = poly[k], b = poly[(k + 1) % poly.size()];
      if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
      if (a.y() == b.y()) continue;
      const QPointF lo = a.y() < b.y() ? a : b, hi = a.y() < b.y() ? b : a;
      // Rows whose centre lies in [lo.y, hi.y).
      const double r0 = std::ceil(std::clamp(lo.y(), -1e12, 1e12) - 0.5);
      // Rows whose centres lie in [lo.y, hi.y): an edge from y 0.2 to 2.7 gives r0 = ceil(-0.3) =
      // 0 and r1 = ceil(2.2) - 1 = 2, rows 0 to 2 with centres 0.5, 1.5 and 2.5.
      const double r1 = std::ceil(std::clamp(hi.y(), -1e12, 1e12) - 0.5) - 1;
      const qint64 first = qint64(std::max<double>(r0, double(top)));
      const qint64 last = qint64(std::min<double>(r1, double(bottom - 1)));
      if (first > last) continue;
      const double slope = (hi.x() - lo.x()) / (hi.y() - lo.y());
      if (!std::isfinite(slope)) continue;
      // The edge is kept from its upper point; dir is +1 where y grows from a to b and -1
      // otherwise, which the winding rule sums.
      edges.push_back(Edge{int(first), int(last), lo.x(), lo.y(), slope, a.y() < b.y() ? 1 : -1});
      edgeRows += last - first + 1;
    }
  }
  // Each row sorts the edges crossing it: charged by those crossings.
  if (!budget.charge(MetafileCost::Clips, edgeRows) || !budget.charge(MetafileCost::Pixels, edgeRows * 20))
    return false;
  // Sorted by first row, so edges are taken into the active list in order as the rows advance.
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.firstRow < y.firstRow; });
  Builder builder;
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  std::vector<int> spans;
  const int left = within.left();
  const qint64 right = qint64(within.left()) + within.width();
  size_t nextEdge = 0;
  int row = edges.empty() ? 0 : edges.front().firstRow;
  while (nextEdge < edges.size() || !active.empty()) {
    // With nothing active, the row jumps to the next edge's first row, skipping empty rows.
    if (active.empty()) row = std::max(row, edges[nextEdge].firstRow);
    while (nextEdge < edges.size() && edges[nextEdge].firstRow <= row) active.push_back(&edges[nextEdge++]);
    const double yc = row + 0.5;
    crossings.clear();
    // Each active edge's x at the centre of this row.
    for (const Edge* e : active) crossings.emplace_back(e->x0 + (yc - e->y0) * e->slope, e->dir);
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int count = 0;
    double startX = 0;
    for (const auto& [x, dir] : crossings) {
      // Even-odd counts every crossing; winding sums the directions. A span opens where the count
      // goes inside and closes where it leaves.
      const bool wasIn = winding ? count != 0 : (count & 1);
      count += winding ? dir : 1;
      const bool isIn = winding ? count != 0 : (count & 1);
      if (!wasIn && isIn) {
        startX = x;
        continue;
      }
      if (!wasIn || isIn) continue;
      // Pixels whose centres lie between the two crossings.
      const double xa = std::ceil(std::clamp(startX, -1e12, 1e12) - 0.5);
      // Pixels whose centres lie between the crossings: 1.2 and 3.6 give ceil(0.7) = 1 and
      // ceil(3.1) = 4, pixels 1 to 3, then clipped to `within`.
      const double xb = std::ceil(std::clamp(x, -1e12, 1e12) - 0.5);
      const qint64 l = qint64(std::max<double>(xa, left)), r = qint64(std::min<double>(xb, double(right)));
      if (r <= l) continue;
      // A span touching or overlapping the previous one is merged into it, keeping the edges
      // strictly increasing as Builder and mergeSpans need.
      if (!spans.empty() && spans.back() >= l) spans.back() = std::max<int>(spans.back(), int(r));
      else spans.push_back(int(l)), spans.push_back(int(r));
    }
    if (!spans.empty()) {
      if (!budget.charge(MetafileCost::Clips, qint64(spans.size() / 2))) return false;
      builder.add(row, row + 1, spans.data(), qint64(spans.size() / 2));
    }
    // An edge leaves once its last row is done.
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->lastRow <= row; }),
                 active.end());
    ++row;
  }
  out = builder.finish();
  return true;
}

RectSet RectSet::translated(int dx, int dy) const {
  // An empty set or a zero move returns this set itself, sharing its data.
  if (isEmpty() || (dx == 0 && dy == 0)) return *this;
  Builder builder;
  std::vector<int> xs;
  for (const Band& b : d_->bands) {
    xs.assign(d_->xs.begin() + b.first, d_->xs.begin() + b.first + 2 * b.count);
    for (int& x : xs) x = clampCoordinate(qint64(x) + dx);
    // Spans pressed together at the edge of the range become one or none.
    std::vector<int> kept;
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      if (xs[k + 1] <= xs[k]) continue;
      if (!kept.empty() && kept.back() >= xs[k]) kept.back() = std::max(kept.back(), xs[k + 1]);
      else kept.push_back(xs[k]), kept.push_back(xs[k + 1]);
    }
    // A band moved wholly past the range clamps to no rows, and add drops it.
    builder.add(clampCoordinate(qint64(b.top) + dy), clampCoordinate(qint64(b.bottom) + dy), kept.data(),
                qint64(kept.size() / 2));
  }
  return builder.finish();
}

bool RectSet::contains(const QPoint& p) const {
  if (isEmpty() || !d_->bounds.contains(p)) return false;
  // Finds the first band whose bottom is below y; y is inside only if that band also starts at or
  // above it.
  const auto band = std::upper_bound(d_->bands.begin(), d_->bands.end(), p.y(),
                                     [](int y, const Band& b) { return y < b.bottom; });
  if (band == d_->bands.end() || band->top > p.y()) return false;
  const auto from = d_->xs.begin() + band->first, to = from + 2 * band->count;
  // The first edge right of x: inside when it is a right edge.
  const auto edge = std::upper_bound(from, to, p.x());
  // With edges 2, 5, 8, 10: x = 4 finds 5 at index 1, odd, so inside; x = 5 finds 8 at index 2,
  // even, so outside, since right edges are exclusive.
  return edge != to && (edge - from) % 2 == 1;
}

qint64 RectSet::spanRows() const {
  qint64 n = 0;
  if (d_)
    for (const Band& b : d_->bands) n += qint64(b.bottom - b.top) * b.count;
  return n;
}

QList<QRect> RectSet::rects() const {
  QList<QRect> out;
  if (isEmpty()) return out;
  out.reserve(rectCount());
  for (const Band& b : d_->bands)
    for (int k = 0; k < b.count; ++k) {
      const int l = d_->xs[b.first + 2 * k], r = d_->xs[b.first + 2 * k + 1];
      out.push_back(QRect(l, b.top, r - l, b.bottom - b.top));
    }
  return out;
}

// Cuts the set into QRegions whose rows times rectangles stay near `spans`. A band of 10 rows with
// 3 spans and spans = 12 starts a part of 12 / 3 = 4 rows, whose 3 rectangles make 12 and flush
// it; then 4 rows more, then the last 2, which stay open for the next band.
std::vector<QRegion> RectSet::pieces(qint64 spans) const {
  std::vector<QRegion> out;
  if (isEmpty()) return out;
  spans = std::max<qint64>(spans, 1);
  std::vector<QRect> part;
  int partTop = 0;
  const auto flush = [&] {
    if (part.empty()) return;
    QRegion r;
    r.setRects(part.data(), int(part.size()));
    out.push_back(r);
    part.clear();
  };
  for (const Band& b : d_->bands) {
    int top = b.top;
    while (top < b.bottom) {
      // The painter holds (rows of the part) x (rectangles of the part) spans.
      if (!part.empty() && (qint64(b.bottom) - partTop) * (qint64(part.size()) + b.count) > spans) flush();
      int bottom = b.bottom;
      if (part.empty()) {
        partTop = top;
        bottom = int(std::min<qint64>(b.bottom, top + std::max<qint64>(1, spans / b.count)));
      }
      for (int k = 0; k < b.count; ++k) {
        const int l = d_->xs[b.first + 2 * k], r = d_->xs[b.first + 2 * k + 1];
        part.push_back(QRect(l, top, r - l, bottom - top));
      }
      top = bottom;
      if ((qint64(bottom) - partTop) * qint64(part.size()) >= spans) flush();
    }
  }
  flush();
  return out;
}

QPainterPath RectSet::toPath() const {
  QPainterPath path;
  // One rectangle a span of each band.
  for (const QRect& r : rects()) path.addRect(r);
  return path;
}

bool RectSet::operator==(const RectSet& o) const {
  // Empty sets equal only each other, whatever their data.
  if (isEmpty() || o.isEmpty()) return isEmpty() == o.isEmpty();
  if (d_ == o.d_) return true;
  // The edge lists are compared whole; the bands' rows and counts must then match one by one,
  // since the same edges could split differently between bands.
  if (d_->bands.size() != o.d_->bands.size() || d_->xs != o.d_->xs) return false;
  for (size_t k = 0; k < d_->bands.size(); ++k) {
    const Band &a = d_->bands[k], &b = o.d_->bands[k];
    if (a.top != b.top || a.bottom != b.bottom || a.count != b.count) return false;
  }
  return true;
}

}  // namespace tavolin
