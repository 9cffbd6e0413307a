#pragma once
// Regions as metafiles store them: rectangles (left and top inside, right and
// bottom outside) whose union is the region, and the shapes drawn from them.
// The data comes from files: counts and sizes are checked against it.

#include <QList>
#include <QPainterPath>
#include <QRect>

namespace tavolin {

// More rectangles than this make a region that is not read.
inline constexpr int kMetafileMaxRegionRects = 10000;

// The rectangles of an enhanced metafile's region data (a 32-byte header
// with the count, then left, top, right and bottom of each). False when the
// header, the count or the rectangles do not fit the data.
bool ReadEmfRegionRects(const uchar* data, qint64 size, QList<QRect>& out);

// The rectangles of a Windows metafile's region object (CreateRegion's
// parameters: a header, then scans of left/right pairs between a top and a
// bottom). False when a scan does not fit or contradicts itself.
bool ReadWmfRegionRects(const uchar* data, qint64 size, QList<QRect>& out);

// The region as a path (rectangles may overlap: the path is their union).
QPainterPath RegionPath(const QList<QRect>& rects);

// The region's frame: the parts of it within `width` of its left or right
// edges or `height` of its top or bottom edges.
QPainterPath RegionFramePath(const QList<QRect>& rects, int width, int height);

}  // namespace tavolin
