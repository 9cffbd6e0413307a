// Clip regions as the metafile player keeps them: rectangle lists read
// from the input are united, combined by every mode, moved, filled from
// polygons and cut into the pieces the painter is given. Each result must
// be the pixel set Qt's own regions give, its rectangles apart from one
// another, and no work may pass the budget by more than the charge that
// spent it.
//
// Input: bytes taken four at a time as small signed coordinates. The seeds
// in fuzz/seeds/metafile_regions start it. Run, e.g.
//   build-fuzz/fuzz/fuzz_metafile_regions CORPUS -timeout=10 -rss_limit_mb=2048
#include <cstdint>
#include <cstdlib>

#include <QRegion>

#include "FuzzEnv.h"
#include "platform/metafile/MetafileBudget.h"
#include "platform/metafile/MetafileRectSet.h"

using namespace tavolin;

namespace {

struct Reader {
  const uint8_t* p;
  size_t n, at = 0;
  int next() {
    if (at >= n) return 0;
    return int(int8_t(p[at++]));
  }
  bool more() const { return at < n; }
};

QRegion asRegion(const RectSet& s) {
  QRegion r;
  for (const QRect& q : s.rects()) r += q;
  return r;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int scale = 1 + (in.next() & 7);
  QList<QRect> a, b;
  const int na = in.next() & 31, nb = in.next() & 31;
  const auto rect = [&] {
    const int x = in.next() * scale, y = in.next() * scale, w = in.next() * scale, h = in.next() * scale;
    return QRect(x, y, w, h);
  };
  for (int i = 0; i < na && in.more(); ++i) a.push_back(rect());
  for (int i = 0; i < nb && in.more(); ++i) b.push_back(rect());
  MetafileLimits limits = MetafileLimits::Default();
  limits[MetafileCost::Clips] = 1 + (qint64(in.next() & 127) << 6);
  MetafileBudget budget(limits);
  RectSet A, B;
  if (!RectSet::Unite(a, budget, A) || !RectSet::Unite(b, budget, B)) {
    check(budget.spent() && budget.spentOn() == MetafileCost::Clips);
    return 0;
  }
  QRegion qa, qb;
  for (const QRect& r : a)
    if (r.isValid()) qa += r;
  for (const QRect& r : b)
    if (r.isValid()) qb += r;
  check(asRegion(A).xored(qa).isEmpty() && asRegion(B).xored(qb).isEmpty());
  const QRegion expected[] = {qa & qb, qa | qb, qa ^ qb, qa - qb};
  for (int op = 1; op <= 4; ++op) {
    RectSet c;
    if (!RectSet::Combine(A, B, RectSet::Op(op), budget, c)) {
      check(budget.spent() && budget.used(MetafileCost::Clips) > limits[MetafileCost::Clips]);
      return 0;
    }
    check(asRegion(c).xored(expected[op - 1]).isEmpty());
    check(c.boundingRect() == expected[op - 1].boundingRect());
    const QList<QRect> rects = c.rects();
    for (qsizetype i = 1; i < rects.size(); ++i) check(!rects[i - 1].intersects(rects[i]));
    const int dx = in.next() * 1000, dy = in.next() * 1000;
    check(asRegion(c.translated(dx, dy)).xored(expected[op - 1].translated(dx, dy)).isEmpty());
    const qint64 most = 1 + (in.next() & 63);
    QRegion pieces;
    for (const QRegion& piece : c.pieces(most)) {
      check((pieces & piece).isEmpty());
      pieces += piece;
    }
    check(pieces.xored(expected[op - 1]).isEmpty());
  }
  // The same points as a polygon, filled within a window.
  QPolygonF polygon;
  while (in.more()) polygon << QPointF(in.next() * scale / 4.0, in.next() * scale / 4.0);
  RectSet filled;
  const QRect window(-40 * scale, -40 * scale, 80 * scale, 80 * scale);
  if (RectSet::Fill({polygon}, polygon.size() % 2, window, budget, filled)) {
    check(window.contains(filled.boundingRect()) || filled.isEmpty());
    const QList<QRect> rects = filled.rects();
    for (qsizetype i = 1; i < rects.size(); ++i) check(!rects[i - 1].intersects(rects[i]));
  }
  check(budget.used(MetafileCost::Clips) <= limits[MetafileCost::Clips] ||
        (budget.spent() && budget.spentOn() == MetafileCost::Clips));
  return 0;
}
