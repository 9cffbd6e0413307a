#include "platform/metafile/MetafileRaster.h"

#include "platform/metafile/MetafileBlit.h"
#include "platform/metafile/MetafileBudget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// HALFTONE's weights along one side, for destination pixels [from, from +
// n): an average of the covered pixels when shrinking, the two nearest
// centres blended when growing. Pixel i takes taps [first[i], first[i + 1]).
struct Taps {
  std::vector<int> first, at;
  std::vector<float> weight;
};

Taps halftoneTaps(qint64 from, int n, qint64 src, qint64 dst) {
  Taps t;
  t.first.reserve(size_t(n) + 1);
  for (int k = 0; k < n; ++k) {
    const qint64 i = from + k;
    t.first.push_back(int(t.at.size()));
    if (src > dst) {
      int lo, hi;
      sourceRange(i, src, dst, true, lo, hi);
      const float w = 1.0f / float(hi - lo);
      for (int s = lo; s < hi; ++s) t.at.push_back(s), t.weight.push_back(w);
      continue;
    }
    const double u = (double(i) + 0.5) * double(src) / double(dst) - 0.5;
    const double base = std::floor(u);
    const float f = float(u - base);
    const int a = int(std::clamp<double>(base, 0, double(src - 1)));
    const int b = int(std::clamp<double>(base + 1, 0, double(src - 1)));
    t.at.push_back(a), t.weight.push_back(1 - f);
    if (f > 0) t.at.push_back(b), t.weight.push_back(f);
  }
  t.first.push_back(int(t.at.size()));
  return t;
}

// The four channels of a premultiplied pixel as floats, in the order the
// pixel holds them in memory: every step treats the four alike, so the
// processor works on them at once.
#if defined(__SSE2__)
struct Channels {
  __m128 v = _mm_setzero_ps();
  static Channels of(QRgb p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(p));
    return {_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero))};
  }
  void add(float w, Channels c) { v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(w), c.v)); }
  // Rounded to bytes, saturated.
  QRgb pixel() const {
    const __m128i i = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
    const __m128i words = _mm_packs_epi32(i, i);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
};
#else
struct Channels {
  float v[4] = {0, 0, 0, 0};
  static Channels of(QRgb p) {
    Channels c;
    const auto* bytes = reinterpret_cast<const uchar*>(&p);
    for (int i = 0; i < 4; ++i) c.v[i] = float(bytes[i]);
    return c;
  }
  void add(float w, Channels c) {
    for (int i = 0; i < 4; ++i) v[i] += w * c.v[i];
  }
  QRgb pixel() const {
    QRgb p;
    auto* bytes = reinterpret_cast<uchar*>(&p);
    for (int i = 0; i < 4; ++i) bytes[i] = uchar(std::clamp(int(v[i] + 0.5f), 0, 255));
    return p;
  }
};
#endif

void addWeighted(const QRgb* row, int from, int n, float w, Channels* to) {
  for (int c = 0; c < n; ++c) to[c].add(w, Channels::of(row[from + c]));
}

// `values` (over `from`) combined by each pixel's taps.
void applyTaps(const Taps& taps, const Channels* values, int from, int n, Channels* to) {
  for (int x = 0; x < n; ++x) {
    Channels c;
    for (int k = taps.first[size_t(x)]; k < taps.first[size_t(x) + 1]; ++k)
      c.add(taps.weight[size_t(k)], values[taps.at[size_t(k)] - from]);
    to[x] = c;
  }
}

// A row written out as pixels; false when one is not opaque. Weighted sums
// of premultiplied pixels keep each colour within the alpha, rounding too.
bool packRow(const Channels* v, int n, bool premultiplied, QRgb* line) {
  QRgb opaque = 0xFF000000u;
  for (int x = 0; x < n; ++x) opaque &= line[x] = v[x].pixel();
  if (opaque == 0xFF000000u) return true;
  if (!premultiplied)
    for (int x = 0; x < n; ++x) line[x] = qUnpremultiply(line[x]);
  return false;
}

// HALFTONE: each side's weights applied in turn, the side that is not
// shrunk second so that each source pixel is read once: rows of a bitmap
// grown downwards are combined across once each and kept while in use.
bool halftonePixels(const QImage& image, QSize size, const QRect& want, bool premultiplied, QImage& out) {
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (src.isNull()) return false;
  const qint64 sw = src.width(), sh = src.height();
  const int w = want.width(), h = want.height();
  const Taps cols = halftoneTaps(want.left(), w, sw, size.width());
  const Taps rows = halftoneTaps(want.top(), h, sh, size.height());
  const int c0 = cols.at.front(), c1 = cols.at.back() + 1;  // taps run left to right
  std::vector<Channels> line(static_cast<size_t>(w));
  bool opaque = true;
  if (sh > size.height()) {
    // Shrunk downwards: the rows of each destination row summed, then across.
    std::vector<Channels> sum(static_cast<size_t>(c1 - c0));
    for (int y = 0; y < h; ++y) {
      std::fill(sum.begin(), sum.end(), Channels());
      for (int k = rows.first[size_t(y)]; k < rows.first[size_t(y) + 1]; ++k)
        addWeighted(reinterpret_cast<const QRgb*>(src.constScanLine(rows.at[size_t(k)])), c0, c1 - c0,
                    rows.weight[size_t(k)], sum.data());
      applyTaps(cols, sum.data(), c0, w, line.data());
      opaque &= packRow(line.data(), w, premultiplied, reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
  } else {
    // Grown (or kept) downwards: each source row made across once, kept
    // while the destination rows blend it with its neighbour.
    std::vector<Channels> across[2] = {std::vector<Channels>(static_cast<size_t>(w)),
                                       std::vector<Channels>(static_cast<size_t>(w))};
    int made[2] = {-1, -1};
    std::vector<Channels> one(static_cast<size_t>(c1 - c0));
    const auto rowAcross = [&](int r) -> const Channels* {
      for (int k = 0; k < 2; ++k)
        if (made[k] == r) return across[k].data();
      const int k = made[0] < made[1] ? 0 : 1;  // rows are asked for top to bottom
      std::fill(one.begin(), one.end(), Channels());
      addWeighted(reinterpret_cast<const QRgb*>(src.constScanLine(r)), c0, c1 - c0, 1.0f, one.data());
      applyTaps(cols, one.data(), c0, w, across[k].data());
      made[k] = r;
      return across[k].data();
    };
    for (int y = 0; y < h; ++y) {
      const int k0 = rows.first[size_t(y)], k1 = rows.first[size_t(y) + 1];
      const Channels* a = rowAcross(rows.at[size_t(k0)]);
      const float wa = rows.weight[size_t(k0)];
      if (k1 - k0 == 1) {
        for (int x = 0; x < w; ++x) line[size_t(x)] = Channels(), line[size_t(x)].add(wa, a[x]);
      } else {
        const Channels* b = rowAcross(rows.at[size_t(k0) + 1]);
        a = rowAcross(rows.at[size_t(k0)]);
        const float wb = rows.weight[size_t(k0) + 1];
        for (int x = 0; x < w; ++x) {
          Channels c;
          c.add(wa, a[x]);
          c.add(wb, b[x]);
          line[size_t(x)] = c;
        }
      }
      opaque &= packRow(line.data(), w, premultiplied, reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
  }
  if (opaque && premultiplied) out.reinterpretAsFormat(QImage::Format_RGB32);
  return true;
}

// A column's colours combined down the rows a destination row covers
// (BLACKONWHITE ands them, WHITEONBLACK ors them): transparent pixels (no
// part of the bitmap) take no part.
struct Down {
  quint32 rgb;
  int alpha;
  bool any;
  // The colour alone; none of the pixels part of the bitmap, `middle` stands for them.
  QRgb pixel(QRgb middle) const { return any ? (quint32(alpha) << 24) | rgb : middle; }
};

void downRows(const QImage& src, int rowLo, int rowHi, int c0, int mode, std::vector<Down>& down) {
  for (Down& d : down) d = {mode == kStretchAnd ? 0xFFFFFFu : 0u, 0, false};
  for (int sy = rowLo; sy < rowHi; ++sy) {
    const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy)) + c0;
    for (size_t c = 0; c < down.size(); ++c) {
      const QRgb p = s[c];
      Down& d = down[c];
      d.alpha = std::max(d.alpha, qAlpha(p));
      if (qAlpha(p) < 128) continue;
      d.any = true;
      if (mode == kStretchAnd) d.rgb &= p & 0xFFFFFFu;
      else d.rgb |= p & 0xFFFFFFu;
    }
  }
}

}  // namespace

QImage StretchPixels(const QImage& image, QSize size, int mode, const QRect& part, bool premultiplied) {
  QImage out;
  return StretchPixelsInto(image, size, mode, part, premultiplied, out) ? out : QImage();
}

bool StretchPixelsInto(const QImage& image, QSize size, int mode, const QRect& part, bool premultiplied, QImage& out) {
  const QRect want = part & QRect(QPoint(), size);
  if (image.isNull() || want.isEmpty()) return false;
  // A picture of the size kept from the band before is written over: a
  // new one costs the system's work of handing out its pages each time.
  const QImage::Format format = premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
  if (out.size() == want.size() && out.isDetached() && (out.format() == format || (premultiplied && out.format() == QImage::Format_RGB32)))
    out.reinterpretAsFormat(format);
  else
    out = QImage(want.size(), format);
  if (out.isNull()) return false;
  if (mode == kStretchHalftone) return halftonePixels(image, size, want, premultiplied, out);
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);  // no copy when it is one
  if (src.isNull()) return false;
  const qint64 sw = image.width(), sh = image.height(), dw = size.width(), dh = size.height();
  const int w = want.width();
  const bool all = mode == kStretchAnd || mode == kStretchOr;
  std::vector<int> colLo(static_cast<size_t>(w)), colHi(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) sourceRange(want.left() + x, sw, dw, all, colLo[size_t(x)], colHi[size_t(x)]);
  const int c0 = colLo.front(), c1 = colHi.back();
  std::vector<Down> down(static_cast<size_t>(c1 - c0));
  std::vector<QRgb> column(down.size());
  const QRgb* previous = nullptr;
  int prevLo = -1, prevHi = -1;
  bool opaque = true;
  for (int y = 0; y < want.height(); ++y) {
    int rowLo, rowHi;
    sourceRange(want.top() + y, sh, dh, all, rowLo, rowHi);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Rows grown downwards repeat the one above.
    if (previous && rowLo == prevLo && rowHi == prevHi) {
      std::copy(previous, previous + w, line);
      continue;
    }
    prevLo = rowLo, prevHi = rowHi;
    if (rowHi - rowLo == 1 && !(all && sw > dw)) {
      const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(rowLo));
      for (int x = 0; x < w; ++x) line[x] = s[colLo[size_t(x)]];
    } else if (sw <= dw) {
      // Rows shrunk, columns not: each column's colour once, then repeated.
      downRows(src, rowLo, rowHi, c0, mode, down);
      const auto* middle = reinterpret_cast<const QRgb*>(src.constScanLine((rowLo + rowHi) / 2));
      for (size_t c = 0; c < down.size(); ++c) column[c] = down[c].pixel(middle[c0 + int(c)]);
      for (int x = 0; x < w; ++x) line[x] = column[size_t(colLo[size_t(x)] - c0)];
    } else {
      downRows(src, rowLo, rowHi, c0, mode, down);
      const auto* middle = reinterpret_cast<const QRgb*>(src.constScanLine((rowLo + rowHi) / 2));
      for (int x = 0; x < w; ++x) {
        const int lo = colLo[size_t(x)], hi = colHi[size_t(x)];
        quint32 rgb = mode == kStretchAnd ? 0xFFFFFFu : 0u;
        int alpha = 0;
        bool any = false;
        for (int c = lo; c < hi; ++c) {
          const Down& d = down[size_t(c - c0)];
          alpha = std::max(alpha, d.alpha);
          if (!d.any) continue;
          any = true;
          if (mode == kStretchAnd) rgb &= d.rgb;
          else rgb |= d.rgb;
        }
        // None of them part of the bitmap: the middle one stands for them.
        line[x] = any ? (quint32(alpha) << 24) | rgb : middle[(lo + hi) / 2];
      }
    }
    for (int x = 0; x < w; ++x) {
      if (qAlpha(line[x]) == 255) continue;
      opaque = false;
      if (premultiplied) line[x] = qPremultiply(line[x]);
    }
    previous = line;
  }
  if (opaque && premultiplied) out.reinterpretAsFormat(QImage::Format_RGB32);
  return true;
}

qint64 StretchWork(QSize source, QSize size, int mode, const QRect& part, int bandRows) {
  const QRect want = part & QRect(QPoint(), size);
  if (source.isEmpty() || want.isEmpty()) return 0;
  const double sw = source.width(), sh = source.height(), dw = size.width(), dh = size.height();
  const double w = want.width(), h = want.height(), dest = w * h;
  // The source columns and rows the part reads.
  const double cols = std::min(sw, std::ceil(w * sw / dw) + 1), rows = std::min(sh, std::ceil(h * sh / dh) + 1);
  const double bands = std::ceil(h / std::max(1, bandRows));
  // Getting the bitmap ready (cut out, turned, converted) reads it all.
  double work = sw * sh * kStretchPrepareUnits;
  // Rows of the destination worked out (the others copy the one above).
  const double made = std::min(h, rows + 2 * bands);
  if (mode == kStretchHalftone) {
    if (sh > dh) work += rows * cols * kStretchReadUnits;  // each row summed once
    else work += made * (cols + 2 * w) * kStretchAcrossUnits;  // each row made across once
    work += dest * kStretchHalftoneUnits;
  } else {
    const bool reduces = (mode == kStretchAnd || mode == kStretchOr) && (sw > dw || sh > dh);
    if (reduces) work += rows * cols * kStretchReadUnits;
    work += dest * kStretchPlainUnits + made * w * kStretchPlainUnits;
  }
  return work >= 9e18 ? std::numeric_limits<qint64>::max() : qint64(work);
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

RopMemory::~RopMemory() { budget_.release(MetafileCost::Bytes, held_); }

QRgb RopMemory::Written(quint32 keep, quint32 flip) {
  const QRgb bits = (keep ^ flip) & 0xFFFFFFu;
  return qPremultiply(qRgba(qRed(bits), qGreen(bits), qBlue(bits), kMarked));
}

RopMemory::Tile* RopMemory::tile(QPoint at) const {
  const quint64 k = key(at);
  if (k == lastKey_) return last_;
  const auto it = tiles_.find(k);
  lastKey_ = k;
  last_ = it == tiles_.end() ? nullptr : it->second.get();
  return last_;
}

bool RopMemory::find(QPoint at, Entry& out) const {
  const Tile* t = count_ ? tile(at) : nullptr;
  if (!t) return false;
  const int x = at.x() & (kTile - 1), y = at.y() & (kTile - 1);
  const Bits b = t->each ? t->each[size_t(y * kTile + x)] : ((t->set[y] >> x) & 1) ? t->same : Bits();
  if (b.keep == 0) return false;
  out = {Written(b.keep, b.flip), b.keep, b.flip};
  return true;
}

void RopMemory::set(QPoint at, const Entry& e) {
  if (e.keep == 0) return;
  Tile* t = tile(at);
  if (!t) {
    // Without room the pixel simply stays as over white.
    if (!budget_.charge(MetafileCost::Bytes, qint64(sizeof(Tile)) + 64)) return;
    held_ += qint64(sizeof(Tile)) + 64;
    auto made = std::make_unique<Tile>();
    t = made.get();
    tiles_.emplace(key(at), std::move(made));
    lastKey_ = key(at), last_ = t;
  }
  const int x = at.x() & (kTile - 1), y = at.y() & (kTile - 1);
  const Bits b{e.keep, e.flip};
  if (!t->each) {
    const bool was = (t->set[y] >> x) & 1;
    if (t->count == 0 || (t->same.keep == b.keep && t->same.flip == b.flip) || (was && t->count == 1)) {
      t->same = b;
      if (!was) t->set[y] |= quint64(1) << x, ++t->count, ++count_;
      return;
    }
    // Pixels that remember differently: each its own.
    constexpr qint64 cells = qint64(kTile) * kTile * qint64(sizeof(Bits));
    if (!budget_.charge(MetafileCost::Bytes, cells)) return;
    held_ += cells;
    t->each = std::make_unique<Bits[]>(size_t(kTile) * kTile);
    for (int row = 0; row < kTile; ++row)
      for (int col = 0; col < kTile; ++col)
        if ((t->set[row] >> col) & 1) t->each[size_t(row * kTile + col)] = t->same;
  }
  Bits& cell = t->each[size_t(y * kTile + x)];
  if (cell.keep == 0) ++t->count, ++count_;
  cell = b;
}

void RopMemory::erase(QPoint at) {
  Tile* t = count_ ? tile(at) : nullptr;
  if (!t) return;
  const int x = at.x() & (kTile - 1), y = at.y() & (kTile - 1);
  if (t->each) {
    Bits& cell = t->each[size_t(y * kTile + x)];
    if (cell.keep == 0) return;
    cell = Bits();
  } else {
    if (!((t->set[y] >> x) & 1)) return;
    t->set[y] &= ~(quint64(1) << x);
  }
  --t->count, --count_;
}

bool RopMemory::Same(QRgb written, QRgb now) {
  // A device that keeps colours unpremultiplied gives them back rounded.
  return qAlpha(now) == kMarked && std::abs(qRed(now) - qRed(written)) <= 2 &&
         std::abs(qGreen(now) - qGreen(written)) <= 2 && std::abs(qBlue(now) - qBlue(written)) <= 2;
}

void RopMemory::Settle(QImage& device) const {
  if (count_ == 0 || !device.isDetached() ||
      (device.format() != QImage::Format_ARGB32 && device.format() != QImage::Format_ARGB32_Premultiplied))
    return;
  const bool plain = device.format() == QImage::Format_ARGB32;
  for (const auto& [k, t] : tiles_) {
    if (t->count == 0) continue;
    const int x0 = int(quint32(k)) << kTileBits, y0 = int(quint32(k >> 32)) << kTileBits;
    for (int row = 0; row < kTile; ++row) {
      const int y = y0 + row;
      if (y < 0 || y >= device.height()) continue;
      auto* line = reinterpret_cast<QRgb*>(device.scanLine(y));
      for (int col = 0; col < kTile; ++col) {
        const int x = x0 + col;
        const Bits b = t->each ? t->each[size_t(row * kTile + col)] : ((t->set[row] >> col) & 1) ? t->same : Bits();
        if (b.keep == 0 || x < 0 || x >= device.width()) continue;
        QRgb& c = line[x];
        const QRgb now = plain ? qPremultiply(c) : c;
        if (!Same(Written(b.keep, b.flip), now)) continue;
        const QRgb unmarked = qUnpremultiply(now);
        const QRgb opaque = qRgba(qRed(unmarked), qGreen(unmarked), qBlue(unmarked), 255);
        c = plain ? opaque : qPremultiply(opaque);
      }
    }
  }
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
      RopMemory::Entry was;
      const bool remembered =
          memory && known == RopMemory::kMarked && !memory->empty() && memory->find(QPoint(dx, dy), was);
      if (remembered && RopMemory::Same(was.written, d)) {
        known = 0;
        keep = was.keep, flip = was.flip;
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
          result = RopMemory::Written(keep, flip);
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
