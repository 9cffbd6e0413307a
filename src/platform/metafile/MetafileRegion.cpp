/*
 * Turns metafile region data into lists of rectangles, and those lists into painter paths. Both
 * readers read little-endian fields and check every count against the bytes given and the
 * rectangle cap before reading any rectangle. Each rectangle then passes through addRect, which
 * clamps it and drops empty ones. The path builders first merge the list into one QRegion by
 * pairwise unions, so overlapping rectangles give their union.
 */
#include "platform/metafile/MetafileRegion.h"

#include <QRegion>

#include <algorithm>

namespace tavolin {

namespace {

// Far beyond any picture, and small enough that sizes and offsets of
// regions stay inside int.
constexpr qint64 kMaxCoordinate = 1 << 26;

qint32 i32(const uchar* p) { return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24); }
qint16 i16(const uchar* p) { return qint16(quint16(p[0] | p[1] << 8)); }
quint16 u16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

void addRect(QList<QRect>& out, qint64 l, qint64 t, qint64 r, qint64 b) {
  // Clamping keeps widths and heights inside int. A rectangle lying wholly beyond one side clamps
  // to zero width and is dropped: l = 2^27 and r = 2^28 both become 2^26.
  l = std::clamp(l, -kMaxCoordinate, kMaxCoordinate);
  r = std::clamp(r, -kMaxCoordinate, kMaxCoordinate);
  t = std::clamp(t, -kMaxCoordinate, kMaxCoordinate);
  b = std::clamp(b, -kMaxCoordinate, kMaxCoordinate);
  if (r > l && b > t) out.push_back(QRect(int(l), int(t), int(r - l), int(b - t)));
}

// Unions taken pairwise, so each rectangle joins log(n) unions rather than n.
QRegion unite(const QList<QRect>& rects, qsizetype from, qsizetype to) {
  if (to - from == 1) return QRegion(rects[from]);
  if (to <= from) return {};
  const qsizetype mid = from + (to - from) / 2;
  return unite(rects, from, mid).united(unite(rects, mid, to));
}

}  // namespace

bool ReadEmfRegionRects(const uchar* data, qint64 size, QList<QRect>& out) {
  out.clear();
  if (!data || size < 32) return false;
  // The fields are read as unsigned, so a count of 0xFFFFFFFF becomes a large positive number that
  // fails the checks below rather than going negative.
  const qint64 header = quint32(i32(data)), type = quint32(i32(data + 4)), count = quint32(i32(data + 8));
  if (header != 32 || type != 1 || count > kMetafileMaxRegionRects || count > (size - 32) / 16) return false;
  out.reserve(count);
  for (qint64 i = 0; i < count; ++i) {
    const uchar* p = data + 32 + 16 * i;
    addRect(out, i32(p), i32(p + 4), i32(p + 8), i32(p + 12));
  }
  return true;
}

bool ReadWmfRegionRects(const uchar* data, qint64 size, QList<QRect>& out) {
  out.clear();
  if (!data || size < 22) return false;
  const qint64 scans = i16(data + 10);
  if (scans < 0) return false;
  qint64 at = 22;
  for (qint64 s = 0; s < scans; ++s) {
    if (at + 6 > size) return false;
    const qint64 count = u16(data + at);
    // A scan takes 8 + 2*count bytes: its count, top, bottom, the coordinates, and the count again
    // at the end. An odd count cannot pair each left with a right.
    if (count % 2 || at + 8 + 2 * count > size || u16(data + at + 6 + 2 * count) != count) return false;
    // The cap holds for the total over all scans and is checked before this scan's rectangles are
    // added.
    if (out.size() + count / 2 > kMetafileMaxRegionRects) return false;
    const qint64 top = i16(data + at + 2), bottom = i16(data + at + 4);
    for (qint64 k = 0; k < count; k += 2)
      addRect(out, i16(data + at + 6 + 2 * k), top, i16(data + at + 8 + 2 * k), bottom);
    at += 8 + 2 * count;
  }
  return true;
}

QPainterPath RegionPath(const QList<QRect>& rects) {
  QPainterPath path;
  path.addRegion(unite(rects, 0, rects.size()));
  return path;
}

QPainterPath RegionFramePath(const QList<QRect>& rects, int width, int height) {
  const QRegion region = unite(rects, 0, rects.size());
  const int w = int(std::clamp<qint64>(std::abs(qint64(width)), 0, kMaxCoordinate));
  const int h = int(std::clamp<qint64>(std::abs(qint64(height)), 0, kMaxCoordinate));
  // What stays inside when the region moves by the frame's width or height
  // in any direction is its inner part.
  const QRegion inner =
      region.translated(w, 0) & region.translated(-w, 0) & region.translated(0, h) & region.translated(0, -h) & region;
  QPainterPath path;
  path.addRegion(region.subtracted(inner));
  return path;
}

}  // namespace tavolin
