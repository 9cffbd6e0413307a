#include "platform/metafile/MetafileRaster.h"

#include "platform/metafile/MetafileBlit.h"
#include "platform/metafile/MetafileBudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavolin {

namespace {

// The source pixels [lo, hi) that make destination pixel i of `dst` along
// one side of `src`: all those it covers when shrinking and `all`, else the
// one under its centre.
void sourceRange(qint64 i, qint64 src, qint64 dst, bool all, int& lo, int& hi) {
  qint64 a, b;
  if (all && src > dst) {
    a = i * src / dst;
    b = std::max(a + 1, (i + 1) * src / dst);
  } else {
    a = (2 * i + 1) * src / (2 * dst);
    b = a + 1;
  }
  a = std::clamp<qint64>(a, 0, src - 1);
  b = std::clamp<qint64>(b, a + 1, src);
  lo = int(a), hi = int(b);
}

struct Tap {
  int at;
  float weight;
};

// HALFTONE's weights along one side: an average of the covered pixels when
// shrinking, the two nearest centres blended when growing.
std::vector<Tap> halftoneTaps(qint64 i, qint64 src, qint64 dst) {
  std::vector<Tap> taps;
  if (src > dst) {
    int lo, hi;
    sourceRange(i, src, dst, true, lo, hi);
    const float w = 1.0f / float(hi - lo);
    for (int k = lo; k < hi; ++k) taps.push_back({k, w});
    return taps;
  }
  const double u = (double(i) + 0.5) * double(src) / double(dst) - 0.5;
  const double base = std::floor(u);
  const float f = float(u - base);
  const int a = int(std::clamp<double>(base, 0, double(src - 1)));
  const int b = int(std::clamp<double>(base + 1, 0, double(src - 1)));
  taps.push_back({a, 1 - f});
  if (f > 0) taps.push_back({b, f});
  return taps;
}

}  // namespace

QImage StretchPixels(const QImage& image, QSize size, int mode, const QRect& part) {
  const QRect want = part & QRect(QPoint(), size);
  if (image.isNull() || want.isEmpty()) return {};
  QImage out(want.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  const qint64 sw = image.width(), sh = image.height(), dw = size.width(), dh = size.height();
  if (mode == kStretchHalftone) {
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull()) return {};
    std::vector<std::vector<Tap>> columns(size_t(want.width()));
    for (int x = 0; x < want.width(); ++x) columns[size_t(x)] = halftoneTaps(want.left() + x, sw, dw);
    for (int y = 0; y < want.height(); ++y) {
      const std::vector<Tap> rows = halftoneTaps(want.top() + y, sh, dh);
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < want.width(); ++x) {
        float a = 0, r = 0, g = 0, b = 0;
        for (const Tap& row : rows) {
          const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(row.at));
          for (const Tap& col : columns[size_t(x)]) {
            const float w = row.weight * col.weight;
            const QRgb c = s[col.at];
            a += w * float(qAlpha(c)), r += w * float(qRed(c)), g += w * float(qGreen(c)), b += w * float(qBlue(c));
          }
        }
        const auto ch = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
        const int alpha = ch(a);
        line[x] = qUnpremultiply(qRgba(std::min(ch(r), alpha), std::min(ch(g), alpha), std::min(ch(b), alpha), alpha));
      }
    }
    return out;
  }
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);  // no copy when it is one
  if (src.isNull()) return {};
  const bool all = mode == kStretchAnd || mode == kStretchOr;
  std::vector<int> colLo(size_t(want.width())), colHi(size_t(want.width()));
  for (int x = 0; x < want.width(); ++x) sourceRange(want.left() + x, sw, dw, all, colLo[size_t(x)], colHi[size_t(x)]);
  for (int y = 0; y < want.height(); ++y) {
    int rowLo, rowHi;
    sourceRange(want.top() + y, sh, dh, all, rowLo, rowHi);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < want.width(); ++x) {
      const int lo = colLo[size_t(x)], hi = colHi[size_t(x)];
      if (hi - lo == 1 && rowHi - rowLo == 1) {
        line[x] = reinterpret_cast<const QRgb*>(src.constScanLine(rowLo))[lo];
        continue;
      }
      // The colours of the pixels left out are combined; transparent ones
      // (no part of the bitmap) take no part.
      quint32 rgb = mode == kStretchAnd ? 0xFFFFFFu : 0u;
      int alpha = 0;
      bool any = false;
      for (int sy = rowLo; sy < rowHi; ++sy) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        for (int sx = lo; sx < hi; ++sx) {
          const QRgb c = s[sx];
          alpha = std::max(alpha, qAlpha(c));
          if (qAlpha(c) < 128) continue;
          any = true;
          if (mode == kStretchAnd) rgb &= c & 0xFFFFFFu;
          else rgb |= c & 0xFFFFFFu;
        }
      }
      if (!any) {
        line[x] = reinterpret_cast<const QRgb*>(src.constScanLine((rowLo + rowHi) / 2))[(lo + hi) / 2];
        continue;
      }
      line[x] = (quint32(alpha) << 24) | rgb;
    }
  }
  return out;
}

QImage MaskPixels(const QImage& mask, QPoint origin, QSize size) {
  if (size.isEmpty()) return {};
  QImage out(size, QImage::Format_ARGB32);
  if (out.isNull()) return out;
  out.fill(0xFF000000u);
  const QImage m = mask.isNull() ? QImage() : mask.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    const qint64 my = qint64(origin.y()) + y;
    if (m.isNull() || my < 0 || my >= m.height()) continue;
    const auto* s = reinterpret_cast<const QRgb*>(m.constScanLine(int(my)));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const qint64 mx = qint64(origin.x()) + x;
      if (mx >= 0 && mx < m.width() && MaskPixelSet(s[mx])) line[x] = 0xFFFFFFFFu;
    }
  }
  return out;
}

QRgb TernaryRop(int index, QRgb pattern, QRgb source, QRgb destination) {
  quint32 out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (!((index >> bit) & 1)) continue;
    out |= ((bit & 4) ? pattern : ~pattern) & ((bit & 2) ? source : ~source) & ((bit & 1) ? destination : ~destination);
  }
  return out & 0xFFFFFFu;
}

bool RopReadsDestination(int index) { return ((index >> 1) & 0x55) != (index & 0x55); }
bool RopReadsSource(int index) { return ((index >> 2) & 0x33) != (index & 0x33); }
bool RopReadsPattern(int index) { return ((index >> 4) & 0x0F) != (index & 0x0F); }

RopMemory::~RopMemory() { budget_.release(MetafileCost::Bytes, qint64(entries_.size()) * qint64(sizeof(Entry) + 16)); }

const RopMemory::Entry* RopMemory::find(QPoint at) const {
  const auto it = entries_.constFind(key(at));
  return it == entries_.constEnd() ? nullptr : &*it;
}

void RopMemory::set(QPoint at, const Entry& e) {
  const auto it = entries_.find(key(at));
  if (it != entries_.end()) {
    *it = e;
    return;
  }
  // Without room the pixel simply stays as over white.
  if (!budget_.charge(MetafileCost::Bytes, qint64(sizeof(Entry) + 16))) return;
  entries_.insert(key(at), e);
}

bool RopMemory::Same(QRgb written, QRgb now) {
  // A device that keeps colours unpremultiplied gives them back rounded.
  return qAlpha(now) == kMarked && std::abs(qRed(now) - qRed(written)) <= 2 &&
         std::abs(qGreen(now) - qGreen(written)) <= 2 && std::abs(qBlue(now) - qBlue(written)) <= 2;
}

void RopMemory::Settle(QImage& device) const {
  if (entries_.isEmpty() || !device.isDetached() ||
      (device.format() != QImage::Format_ARGB32 && device.format() != QImage::Format_ARGB32_Premultiplied))
    return;
  for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
    const int x = int(quint32(it.key())), y = int(it.key() >> 32);
    if (!device.rect().contains(x, y)) continue;
    QRgb& c = reinterpret_cast<QRgb*>(device.scanLine(y))[x];
    const QRgb now = device.format() == QImage::Format_ARGB32 ? qPremultiply(c) : c;
    if (!Same(it->written, now)) continue;
    const QRgb plain = qUnpremultiply(now);
    const QRgb opaque = qRgba(qRed(plain), qGreen(plain), qBlue(plain), 255);
    c = device.format() == QImage::Format_ARGB32 ? opaque : qPremultiply(opaque);
  }
}

void RopMemory::erase(QPoint at) {
  if (entries_.remove(key(at))) budget_.release(MetafileCost::Bytes, qint64(sizeof(Entry) + 16));
}

namespace {

QRgb premultipliedPixel(const QImage& image, int x, int y) {
  const QRgb c = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
  switch (image.format()) {
    case QImage::Format_RGB32: return c | 0xFF000000u;
    case QImage::Format_ARGB32: return qPremultiply(c);
    default: return c;
  }
}

// Channels of a premultiplied pixel mixed: `a` of `x` and the rest of `y`.
QRgb mix(QRgb x, QRgb y, int a) {
  const auto ch = [&](int cx, int cy) { return (cx * a + cy * (255 - a) + 127) / 255; };
  return qRgba(ch(qRed(x), qRed(y)), ch(qGreen(x), qGreen(y)), ch(qBlue(x), qBlue(y)), ch(qAlpha(x), qAlpha(y)));
}

}  // namespace

QImage RopPixels(const QRect& at, const QImage* device, const QImage* source, const RopBrush& brush,
                 const QImage* mask, int fore, int back, RopMemory* memory) {
  if (at.isEmpty()) return {};
  if (device && !(device->format() == QImage::Format_RGB32 || device->format() == QImage::Format_ARGB32 ||
                  device->format() == QImage::Format_ARGB32_Premultiplied))
    device = nullptr;
  if (device && !device->rect().contains(at)) return {};
  if (!device) memory = nullptr;
  QImage out(at.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  const bool tiled = !brush.tile.isNull() && brush.tile.format() == QImage::Format_ARGB32;
  for (int y = 0; y < at.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const QRgb* src = source ? reinterpret_cast<const QRgb*>(source->constScanLine(y)) : nullptr;
    const QRgb* set = mask ? reinterpret_cast<const QRgb*>(mask->constScanLine(y)) : nullptr;
    const int dy = at.top() + y;
    const QRgb* tileLine = nullptr;
    if (tiled) {
      const int ty = int(((qint64(dy) - brush.origin.y()) % brush.tile.height() + brush.tile.height()) % brush.tile.height());
      tileLine = reinterpret_cast<const QRgb*>(brush.tile.constScanLine(ty));
    }
    for (int x = 0; x < at.width(); ++x) {
      const int dx = at.left() + x;
      const QRgb d = device ? premultipliedPixel(*device, dx, dy) : 0u;
      line[x] = d;
      const int index = set && !MaskPixelSet(set[x]) ? back : fore;
      const QRgb s = src ? src[x] : 0xFF000000u;
      const int sourceAlpha = RopReadsSource(index) ? qAlpha(s) : 255;
      if (sourceAlpha == 0 || index == 0xAA) continue;
      QRgb p = brush.color;
      if (tileLine && RopReadsPattern(index)) {
        p = tileLine[((qint64(dx) - brush.origin.x()) % brush.tile.width() + brush.tile.width()) % brush.tile.width()];
        if (qAlpha(p) < 128) continue;
      }
      // Each bit of the result is 0, 1, the destination's or its inverse.
      const quint32 f0 = TernaryRop(index, p, s, 0), f1 = TernaryRop(index, p, s, 0xFFFFFFu);
      const quint32 follows = f0 ^ f1;
      const auto apply = [&](quint32 dst) { return ((dst ^ f0) & follows) | (f0 & ~follows); };
      // The part of the pixel that is known, and the part where what lies
      // beneath shows (all of it when the pixel is transparent).
      int known = qAlpha(d);
      quint32 keep = 0xFFFFFFu, flip = 0;
      const RopMemory::Entry* remembered =
          memory && known == RopMemory::kMarked && !memory->empty() ? memory->find(QPoint(dx, dy)) : nullptr;
      if (remembered && RopMemory::Same(remembered->written, d)) {
        known = 0;
        keep = remembered->keep, flip = remembered->flip;
      }
      const QRgb knownColor = known > 0 ? qUnpremultiply(d) : 0u;
      const quint32 knownResult = apply(knownColor & 0xFFFFFFu);
      keep &= follows;
      flip = apply(flip) & 0xFFFFFFu;
      QRgb unknown;  // premultiplied
      bool exact = true;
      if (keep == 0) {
        unknown = 0xFF000000u | flip;
      } else if (keep == 0xFFFFFFu && flip == 0) {
        unknown = 0;
      } else {
        unknown = 0xFF000000u | ((keep ^ flip) & 0xFFFFFFu);  // as over white
        exact = false;
      }
      QRgb result = known == 0 ? unknown : mix(0xFF000000u | knownResult, unknown, known);
      if (sourceAlpha < 255) result = mix(result, d, sourceAlpha);
      if (memory) {
        if (!exact && known == 0 && sourceAlpha == 255) {
          // Marked as the operation's own until something else is drawn there.
          result = qPremultiply(qRgba(qRed(result), qGreen(result), qBlue(result), RopMemory::kMarked));
          memory->set(QPoint(dx, dy), {result, keep, flip});
        } else if (remembered) {
          memory->erase(QPoint(dx, dy));
        }
      }
      line[x] = result;
    }
  }
  return out;
}

}  // namespace tavolin
