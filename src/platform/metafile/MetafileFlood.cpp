/*
 * Computes which pixels a flood fill reaches from a start point inside a clipped rectangle, as an
 * 8-bit mask the size of that rectangle. Every pixel read is first flattened over white, so colour
 * tests ignore alpha. The fill works in spans. A stack of seeds is popped, each seed widens left
 * and right along its row, and each open run in the rows above and below adds one seed. The mask
 * also serves as the visited set, and the fill stops once maxPixels pixels are set.
 */
#include "platform/metafile/MetafileFlood.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tavolin {

namespace {

// Colours within this much on every channel are the same surface.
constexpr int kSurfaceTolerance = 24;

QRgb overWhite(QRgb c) {
  const int a = qAlpha(c);
  // Example: alpha 128 over white turns red 255, green 0 into red 255, green 127.
  const auto ch = [&](int v) { return (v * a + 255 * (255 - a)) / 255; };
  return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

int distance(QRgb a, QRgb b) {
  // The largest single-channel difference; alpha plays no part.
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

QImage FloodFillMask(const QImage& pixels, QPoint start, QRect bounds, QRgb color, bool surface, qint64 maxPixels,
                     qint64* filled) {
  if (filled) *filled = 0;
  // Clipping here keeps every later read inside the image.
  bounds &= pixels.rect();
  if (bounds.isEmpty() || !bounds.contains(start) || maxPixels <= 0) return {};
  // Pixels are read where they lie; other formats are converted once.
  const bool direct = pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_RGB32 ||
                      pixels.format() == QImage::Format_ARGB32_Premultiplied;
  const QImage converted = direct ? QImage() : pixels.copy(bounds).convertToFormat(QImage::Format_ARGB32);
  if (!direct && converted.isNull()) return {};
  const QImage& source = direct ? pixels : converted;
  // Direct reads are offset to the bounds' corner; the converted copy already begins there.
  const QPoint origin = direct ? bounds.topLeft() : QPoint(0, 0);
  const bool premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied;
  const auto at = [&](int x, int y) {
    const QRgb c = reinterpret_cast<const QRgb*>(source.constScanLine(y + origin.y()))[x + origin.x()];
    return overWhite(premultiplied ? qUnpremultiply(c) : c);
  };
  const int w = bounds.width(), h = bounds.height();
  const QPoint s = start - bounds.topLeft();
  const QRgb border = color | 0xFF000000;
  const QRgb first = at(s.x(), s.y());
  // Returns empty in two cases: with surface, when the start pixel is not of the surface colour;
  // by border, when the start pixel already is the border colour.
  if (surface ? distance(first, border) > kSurfaceTolerance : distance(first, border) <= kSurfaceTolerance) return {};
  const auto fills = [&](int x, int y) {
    const QRgb c = at(x, y);
    // Ties do not fill. With a white start and black border, grey 128 fills (127 against 128), but
    // grey 127 does not.
    return surface ? distance(c, border) <= kSurfaceTolerance : distance(c, first) < distance(c, border);
  };
  QImage mask(w, h, QImage::Format_Grayscale8);
  if (mask.isNull()) return {};
  mask.fill(0);
  qint64 count = 0;
  // Spans: each seed widens to its whole run on its row, then seeds the rows
  // above and below where they continue it.
  std::vector<QPoint> seeds{s};
  while (!seeds.empty() && count < maxPixels) {
    const QPoint p = seeds.back();
    seeds.pop_back();
    uchar* line = mask.scanLine(p.y());
    // A seed can be pushed twice before its run is filled, so pixels already set are skipped.
    if (line[p.x()] || !fills(p.x(), p.y())) continue;
    int l = p.x(), r = p.x();
    while (l > 0 && !line[l - 1] && fills(l - 1, p.y())) --l;
    while (r + 1 < w && !line[r + 1] && fills(r + 1, p.y())) ++r;
    // Cuts the span to the pixels still allowed, so count never passes maxPixels. Example: count
    // 95, max 100, l 10 gives r at most 14.
    r = int(std::min<qint64>(r, l + (maxPixels - count) - 1));
    std::fill(line + l, line + r + 1, uchar(255));
    count += r - l + 1;
    for (int dy : {-1, 1}) {
      const int y = p.y() + dy;
      if (y < 0 || y >= h) continue;
      const uchar* next = mask.constScanLine(y);
      bool inRun = false;
      for (int x = l; x <= r; ++x) {
        const bool open = !next[x] && fills(x, y);
        // Each open run in the neighbour row gets one seed, at its leftmost pixel.
        if (open && !inRun) seeds.push_back(QPoint(x, y));
        inRun = open;
      }
    }
  }
  // Reports the pixels set even when the limit stopped the fill early.
  if (filled) *filled = count;
  return mask;
}

}  // namespace tavolin
