#include "platform/metafile/Metafile.h"

#include "platform/FileUtil.h"
#include "platform/SymbolFaces.h"
#include "platform/metafile/MetafileBudget.h"
#include "platform/metafile/MetafileBlit.h"
#include "platform/metafile/MetafileFlood.h"
#include "platform/metafile/MetafileFallback.h"
#include "platform/metafile/MetafileGlyphCost.h"
#include "platform/metafile/MetafileRaster.h"
#include "platform/metafile/MetafileGlyphs.h"
#include "platform/metafile/MetafileRegion.h"
#include "platform/metafile/MetafileRectSet.h"
#include "platform/metafile/MetafileRle.h"
#include "platform/metafile/MetafileStyle.h"
#include "platform/metafile/MetafileText.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRegion>
#include <QScopeGuard>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <numbers>
#include <queue>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace tavolin {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint32 kEmfSignature = 0x464D4520;  // " EMF"
constexpr int kMaxSavedStates = 1024;
constexpr int kMaxTextChars = 16384;
constexpr int kMaxRegionRects = 10000;
// The spans the painter may hold for one clip (16 bytes each).
constexpr qint64 kMaxClipSpans = 1 << 21;
constexpr qint64 kMaxDibPixels = 16LL * 1024 * 1024;
constexpr int kMaxFontPixels = 256;
// Flood fills: how many, the pixels they may read and fill, and the scratch
// pictures drawn for devices whose pixels cannot be read.
constexpr int kMaxFloodFills = 4096;
constexpr int kMaxFloodReplays = 8;
constexpr qint64 kMaxFloodWork = 256LL * 1024 * 1024;
constexpr qint64 kMaxFloodPixels = 64LL * 1024 * 1024;
constexpr qint64 kMaxFloodScratchPixels = 16LL * 1024 * 1024;

// A checked little-endian view of bytes: reads outside give 0, and has()
// tells whether a range lies inside.
struct Span {
  const uchar* p = nullptr;
  qint64 n = 0;
  bool has(qint64 off, qint64 len) const { return off >= 0 && len >= 0 && off <= n && len <= n - off; }
  quint8 u8(qint64 o) const { return has(o, 1) ? p[o] : 0; }
  quint16 u16(qint64 o) const { return has(o, 2) ? quint16(p[o] | (p[o + 1] << 8)) : 0; }
  qint16 i16(qint64 o) const { return qint16(u16(o)); }
  quint32 u32(qint64 o) const {
    return has(o, 4) ? quint32(p[o]) | quint32(p[o + 1]) << 8 | quint32(p[o + 2]) << 16 | quint32(p[o + 3]) << 24 : 0;
  }
  qint32 i32(qint64 o) const { return qint32(u32(o)); }
  float f32(qint64 o) const {
    const quint32 v = u32(o);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  Span sub(qint64 off, qint64 len) const { return has(off, len) ? Span{p + off, len} : Span{}; }
};

qint64 mulDiv(qint64 a, qint64 b, qint64 c) {
  if (c == 0) return 0;
  const double v = double(a) * double(b) / double(c);
  return qint64(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// A size at most kMetafileMaxSide on either side, proportions kept.
QSize cappedSize(double w, double h) {
  if (!(w >= 0.5) || !(h >= 0.5) || !std::isfinite(w) || !std::isfinite(h)) return QSize();
  const double k = std::min(1.0, kMetafileMaxSide / std::max(w, h));
  return QSize(std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k))));
}

QColor colorRef(quint32 c) {
  // Palette indexes (0x01 in the top byte) have no palette here: black.
  if ((c >> 24) == 0x01) return Qt::black;
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

bool finite(const QTransform& t) {
  const double v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return std::abs(t.m11()) < 1e8 && std::abs(t.m12()) < 1e8 && std::abs(t.m21()) < 1e8 && std::abs(t.m22()) < 1e8 &&
         std::abs(t.m31()) < 1e12 && std::abs(t.m32()) < 1e12;
}

// A DIB decoded as far as its bits go: a few bytes may claim a bitmap of
// millions of pixels, so only the rows they hold are made. Those start at
// row `top` of the `height` rows the header gives; the others are left out
// (what is under them shows).
struct Dib {
  QImage image;
  int top = 0;
  int height = 0;

  bool isNull() const { return image.isNull(); }
  // Narrows a blit's source (in the header's rows) to the rows held, moved
  // into the image's own rows, and its destination alike (a negative height
  // mirrors). False when nothing held is in the source.
  bool clip(QRectF& dest, QRectF& source) const {
    if (image.isNull()) return false;
    if (image.height() >= height) return true;
    const QRectF s = source.normalized();
    const double from = std::max(s.top(), double(top)), to = std::min(s.bottom(), double(top) + image.height());
    if (!(from < to) || !(s.height() > 0)) return false;
    const double k = dest.height() / s.height();
    dest = QRectF(dest.x(), dest.y() + (from - s.top()) * k, dest.width(), (to - from) * k);
    source = QRectF(s.x(), from - top, s.width(), to - from);
    return true;
  }
  bool clip(QRectF& dest, QRect& source) const {
    QRectF s(source);
    if (!clip(dest, s)) return false;
    source = s.toRect();
    return true;
  }
};

// A device-independent bitmap: BI_RGB (1, 4, 8, 16, 24, 32 bits),
// BI_BITFIELDS (16, 32 bits), run-length (4, 8 bits) and embedded JPEG or
// PNG. Its pixels are charged to the budget before anything is decoded. A
// pattern is only the rows it holds.
Dib decodeDib(Span info, Span bits, bool paletteIndexes, bool* bottomUp, MetafileBudget& budget,
              bool pattern = false) {
  const quint32 hsize = info.u32(0);
  qint64 w = 0, h = 0;
  int bpp = 0;
  quint32 compression = 0, used = 0;
  qint64 colorsAt = 0;
  int entrySize = 4;
  if (hsize == 12) {
    if (!info.has(0, 12)) return {};
    w = info.u16(4);
    h = info.i16(6);
    bpp = info.u16(10);
    colorsAt = 12;
    entrySize = 3;
  } else if (hsize >= 40 && info.has(0, hsize)) {
    w = info.i32(4);
    h = info.i32(8);
    bpp = info.u16(14);
    compression = info.u32(16);
    used = info.u32(32);
    colorsAt = hsize;
  } else {
    return {};
  }
  const bool up = h > 0;
  h = std::abs(h);
  if (bottomUp) *bottomUp = up;
  if (w <= 0 || h <= 0 || w * h > kMaxDibPixels) return {};
  if (compression == 4 || compression == 5) {  // a JPEG or PNG file as the bits
    if (pattern || !budget.charge(MetafileCost::Decoded, w * h)) return {};
    return Dib{DecodeEmbeddedPicture(bits.p, bits.n, compression == 5, QSize(int(w), int(h))), 0, int(h)};
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
  quint32 masks[3] = {0, 0, 0};
  if (compression == 3) {
    if (bpp != 16 && bpp != 32) return {};
    const qint64 at = hsize == 40 ? colorsAt : 40;
    if (!info.has(at, 12)) return {};
    for (int i = 0; i < 3; ++i) masks[i] = info.u32(at + 4 * i);
    if (hsize == 40) colorsAt += 12;
  } else if (compression == 1 || compression == 2) {
    // Run-length data is stored bottom-up only.
    if (bpp != (compression == 1 ? 8 : 4) || !up) return {};
  } else if (compression != 0) {
    return {};
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  QList<QRgb> palette;
  if (bpp <= 8) {
    const qint64 n = used ? std::min<qint64>(used, 1 << bpp) : (1 << bpp);
    const int size = paletteIndexes ? 2 : entrySize;
    for (qint64 i = 0; i < n; ++i) {
      const qint64 at = colorsAt + i * size;
      if (!info.has(at, size)) break;
      if (paletteIndexes) {
        const int g = int(std::clamp<qint64>(qint64(info.u16(at)) * 255 / std::max<qint64>(1, n - 1), 0, 255));
        palette.push_back(qRgb(g, g, g));
      } else {
        palette.push_back(qRgb(info.u8(at + 2), info.u8(at + 1), info.u8(at)));
      }
    }
    if (palette.isEmpty()) return {};
  }
  if (compression == 1 || compression == 2) {
    const int rows = RleRowsReached(bits.p, bits.n, int(w), int(h), bpp);
    if (rows <= 0 || !budget.charge(MetafileCost::Decoded, w * rows)) return {};
    return Dib{ExpandRleBitmap(bits.p, bits.n, int(w), int(h), bpp, palette, rows), int(h) - rows, int(h)};
  }
  const qint64 stride = ((w * bpp + 31) / 32) * 4;
  const qint64 rows = std::min<qint64>(h, stride > 0 ? bits.n / stride : 0);
  if (rows <= 0) return {};
  if (pattern) h = rows;
  if (!budget.charge(MetafileCost::Decoded, w * rows)) return {};
  QImage image(int(w), int(rows), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const auto channel = [](quint32 v, quint32 mask) -> int {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const quint32 m = mask >> shift;
    return m ? int(((v >> shift) & m) * 255 / m) : 0;
  };
  for (qint64 r = 0; r < rows; ++r) {
    const uchar* src = bits.p + r * stride;
    const qint64 y = up ? rows - 1 - r : r;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    for (qint64 x = 0; x < w; ++x) {
      QRgb c = 0;
      switch (bpp) {
        case 1: c = palette.value((src[x >> 3] >> (7 - (x & 7))) & 1, qRgb(0, 0, 0)); break;
        case 4: c = palette.value((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF, qRgb(0, 0, 0)); break;
        case 8: c = palette.value(src[x], qRgb(0, 0, 0)); break;
        case 16: {
          const quint32 v = src[2 * x] | (src[2 * x + 1] << 8);
          c = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
          break;
        }
        case 24: c = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        case 32: {
          const quint32 v = quint32(src[4 * x]) | quint32(src[4 * x + 1]) << 8 | quint32(src[4 * x + 2]) << 16 |
                            quint32(src[4 * x + 3]) << 24;
          c = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
          break;
        }
      }
      line[x] = c | 0xFF000000;
    }
  }
  return Dib{image, up ? int(h - rows) : 0, int(h)};
}

// A DIB's width and height from its header alone (empty when it has none).
QSize dibSize(Span info) {
  const quint32 hsize = info.u32(0);
  qint64 w = 0, h = 0;
  if (hsize == 12 && info.has(0, 12)) {
    w = info.u16(4);
    h = std::abs(qint64(info.i16(6)));
  } else if (hsize >= 40 && info.has(0, hsize)) {
    w = info.i32(4);
    h = std::abs(qint64(info.i32(8)));
  }
  if (w <= 0 || h <= 0 || w * h > kMaxDibPixels) return {};
  return QSize(int(w), int(h));
}

// Bytes a DIB's header and colour table take (0 when the header is bad).
qint64 dibInfoSize(Span dib, bool paletteIndexes) {
  const quint32 hsize = dib.u32(0);
  if (hsize == 12) {
    const int bpp = dib.u16(10);
    return 12 + (bpp <= 8 ? (qint64(1) << bpp) * (paletteIndexes ? 2 : 3) : 0);
  }
  if (hsize < 40 || !dib.has(0, hsize)) return 0;
  const int bpp = dib.u16(14);
  const quint32 used = dib.u32(32);
  qint64 size = hsize;
  if (dib.u32(16) == 3 && hsize == 40) size += 12;
  if (bpp <= 8 && bpp > 0) size += (used ? std::min<qint64>(used, 1 << bpp) : (1 << bpp)) * (paletteIndexes ? 2 : 4);
  return size;
}

QRectF ltrb(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

// The painter's antialiased scan conversion walks every row of an edge,
// also the rows far outside what it draws: shapes that reach far beyond the
// picture are cut to a window around it first.

// A polygon cut to a rectangle one side at a time: every point inside the
// window keeps its winding number, so a fill there is unchanged.
QPolygonF clippedPolygon(const QPolygonF& polygon, const QRectF& w) {
  QPolygonF out = polygon;
  for (int side = 0; side < 4 && !out.isEmpty(); ++side) {
    const auto inside = [&](const QPointF& p) {
      switch (side) {
        case 0: return p.x() >= w.left();
        case 1: return p.x() <= w.right();
        case 2: return p.y() >= w.top();
        default: return p.y() <= w.bottom();
      }
    };
    const auto crossing = [&](const QPointF& a, const QPointF& b) {
      if (side < 2) {
        const double x = side == 0 ? w.left() : w.right();
        return QPointF(x, a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
      }
      const double y = side == 2 ? w.top() : w.bottom();
      return QPointF(a.x() + (y - a.y()) / (b.y() - a.y()) * (b.x() - a.x()), y);
    };
    QPolygonF in;
    in.swap(out);
    for (qsizetype i = 0; i < in.size(); ++i) {
      const QPointF& cur = in[i];
      const QPointF& prev = in[i == 0 ? in.size() - 1 : i - 1];
      const bool curIn = inside(cur), prevIn = inside(prev);
      if (curIn != prevIn) out << crossing(prev, cur);
      if (curIn) out << cur;
    }
  }
  return out;
}

// Each segment of a line cut to a rectangle (the parts outside left out).
void addClippedLine(const QPolygonF& line, const QRectF& w, QPainterPath& out) {
  bool joined = false;
  for (qsizetype i = 1; i < line.size(); ++i) {
    const QPointF a = line[i - 1], d = line[i] - a;
    double t0 = 0, t1 = 1;
    const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
    const double q[4] = {a.x() - w.left(), w.right() - a.x(), a.y() - w.top(), w.bottom() - a.y()};
    bool visible = true;
    for (int k = 0; k < 4 && visible; ++k) {
      if (p[k] == 0) {
        visible = q[k] >= 0;
      } else {
        const double r = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        visible = t0 <= t1;
      }
    }
    if (!visible) {
      joined = false;
      continue;
    }
    if (!joined || t0 > 0) out.moveTo(a + d * t0);
    out.lineTo(a + d * t1);
    joined = t1 >= 1;
  }
}

// The path cut to a window: as areas (for filling) or as lines (for
// stroking). Curves are flattened first.
QPainterPath clippedPath(const QPainterPath& path, const QRectF& window, bool areas) {
  QPainterPath out;
  out.setFillRule(path.fillRule());
  for (const QPolygonF& polygon : path.toSubpathPolygons()) {
    if (areas) {
      const QPolygonF cut = clippedPolygon(polygon, window);
      if (cut.size() > 2) out.addPolygon(cut), out.closeSubpath();
    } else {
      addClippedLine(polygon, window, out);
    }
  }
  return out;
}

struct Layout {
  MetafileKind kind = MetafileKind::None;
  Span data;
  qint64 firstRecord = 0;
  int handles = 0;
  QRectF frame;  // WMF: the window the picture shows; EMF: the frame in reference-device pixels
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
  QSize size;
  int inch = 0;
};

// ----------------------------------------------------------------- state

struct PenState {
  int style = 0;
  double width = 0;
  QColor color = Qt::black;
  QList<double> dashes;    // a user style's dash and gap lengths
  bool geometric = false;  // ExtCreatePen's geometric pens keep their dashes at any width
};
struct BrushState {
  int style = 0;
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
  QImage mono;  // a monochrome pattern: its 0 bits take the text colour, its 1 bits the background
};
struct FontState {
  double height = 0;
  double escapement = 0;
  int weight = 400;
  bool italic = false, underline = false, strike = false;
  int charset = 1;  // DEFAULT_CHARSET: 8-bit text in the default code page
  QString face;
};
struct GdiObject {
  enum Kind { Pen, Brush, Font, Region, Palette, Other } kind = Other;
  PenState pen;
  BrushState brush;
  FontState font;
  qint64 held = 0;  // bytes charged while the object is kept
  QList<QRect> region;  // logical units
  QList<QRgb> palette;
};

struct DcState {
  int mapMode = 1;
  QPointF winOrg, vpOrg;
  QSizeF winExt{1, 1}, vpExt{1, 1};
  QTransform world;
  PenState pen;
  BrushState brush;
  FontState font;
  QColor textColor = Qt::black, bkColor = Qt::white;
  int bkMode = 2, textAlign = 0, polyFill = 1, arcDir = 1;
  QPointF cur;
  bool hasClip = false;
  RectSet clip;  // device pixels
  quint32 palette = 0xFFFFFFFFu;  // the selected palette's handle; none: the default one
  int rop2 = 13;                  // how pens and brushes mix with what is drawn (SetROP2); 13 copies
  int stretchMode = 1;            // SetStretchBltMode; 4 averages pixels
  int charExtra = 0;              // SetTextCharExtra, logical units
  int breakExtra = 0, breakCount = 0;  // SetTextJustification: logical units spread over spaces
  QPoint brushOrg;                // SetBrushOrgEx, device pixels from the target's corner
  double miterLimit = kDefaultMiterLimit;
  quint32 layout = 0;             // SetLayout: 1 mirrors right to left, 8 keeps bitmaps unmirrored
  bool hasMeta = false;           // SetMetaRgn: a clip every later clip stays inside
  RectSet meta;                   // device pixels
};

// How a pen or brush mixes with what is already drawn (the binary raster
// operations of SetROP2), for as long as it lives. Pictures are shown over
// white: where nothing is drawn yet, white is put under what mixes.
class Mix {
 public:
  Mix(QPainter& painter, int rop) : painter_(painter), mode_(painter.compositionMode()) {
    static const QPainter::CompositionMode modes[] = {
        QPainter::RasterOp_ClearDestination,             // 1 black (set below)
        QPainter::RasterOp_NotSourceAndNotDestination,   // 2 not merge pen
        QPainter::RasterOp_NotSourceAndDestination,      // 3 mask not pen
        QPainter::RasterOp_NotSource,                    // 4 not copy pen
        QPainter::RasterOp_SourceAndNotDestination,      // 5 mask pen not
        QPainter::RasterOp_NotDestination,               // 6 not
        QPainter::RasterOp_SourceXorDestination,         // 7 xor pen
        QPainter::RasterOp_NotSourceOrNotDestination,    // 8 not mask pen
        QPainter::RasterOp_SourceAndDestination,         // 9 mask pen
        QPainter::RasterOp_NotSourceXorDestination,      // 10 not xor pen
        QPainter::CompositionMode_SourceOver,            // 11 nothing (set below)
        QPainter::RasterOp_NotSourceOrDestination,       // 12 merge not pen
        QPainter::CompositionMode_SourceOver,            // 13 copy pen
        QPainter::RasterOp_SourceOrNotDestination,       // 14 merge pen not
        QPainter::RasterOp_SourceOrDestination,          // 15 merge pen
        QPainter::RasterOp_SetDestination,               // 16 white
    };
    nothing = rop == 11;
    if (rop < 1 || rop > 16 || rop == 11 || rop == 13) return;
    if (!painter.paintEngine() || !painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) return;
    mixing_ = true;
    smooth_ = painter.testRenderHint(QPainter::Antialiasing);
    mix_ = modes[rop - 1];
  }
  ~Mix() {
    if (!mixing_) return;
    painter_.setCompositionMode(mode_);
    painter_.setRenderHint(QPainter::Antialiasing, smooth_);
  }
  Mix(const Mix&) = delete;
  Mix& operator=(const Mix&) = delete;

  // Draws white under what is not drawn yet, then sets the mixing up for
  // the drawing that follows.
  template <typename Draw>
  void under(Draw draw) const {
    if (!mixing_) return;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    draw();
    painter_.setCompositionMode(mix_);
  }

  bool nothing = false;

 private:
  QPainter& painter_;
  QPainter::CompositionMode mode_, mix_ = QPainter::CompositionMode_SourceOver;
  bool mixing_ = false, smooth_ = false;
};

class Player {
 public:
  // Without a painter the player only measures what would be drawn (and
  // decodes no bitmaps).
  Player(const Layout& m, QPainter* painter, const QRectF& target, MetafileBudget& budget)
      : m_(m), painter_(painter), target_(target), budget_(budget), memory_(budget) {
    wmf_ = m.kind != MetafileKind::Emf;
    if (wmf_) {
      dc_.winOrg = m.frame.topLeft();
      dc_.winExt = m.frame.size();
    } else {
      const QRectF& f = m.frame;
      base_ = QTransform::fromTranslate(-f.x(), -f.y()) *
              QTransform::fromScale(target.width() / f.width(), target.height() / f.height()) *
              QTransform::fromTranslate(target.x(), target.y());
    }
    if (painter_) {
      entry_ = painter_->transform();
      entryDevice_ = painter_->deviceTransform();
      QPainterPath t;
      t.addRect(target);
      baseClip_ = painter_->hasClipping() ? painter_->clipPath().intersected(t) : t;
      targetDevice_ = entry_.mapRect(baseClip_.boundingRect());
      if (!std::isfinite(targetDevice_.width()) || !std::isfinite(targetDevice_.height())) targetDevice_ = QRectF();
    }
  }

  // Keeps each text drawn, as characters, in `texts`.
  void keepTexts(QStringList* texts) { texts_ = texts; }

  void run() {
    // Memory that cannot be had ends this picture, and what it drew stays.
    try {
      if (wmf_) runWmf();
      else runEmf();
      if (QImage* device = deviceImage()) memory_.Settle(*device);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
    }
  }

  bool outOfMemory() const { return outOfMemory_; }

  QRectF measured() const { return bounds_; }

 private:
  // ---------------------------------------------------------- mapping

  // Right-to-left layout mirrors the picture across its target, bitmaps
  // too unless the layout keeps their orientation.
  bool rtl() const { return painter_ && (dc_.layout & 1); }
  bool keepsOrientation() const { return rtl() && (dc_.layout & 8); }
  QTransform mirror() const { return QTransform(-1, 0, 0, 1, target_.left() + target_.right(), 0); }

  bool transform(QTransform& out, bool mirrored = true) const {
    const DcState& d = dc_;
    QTransform t;
    if (wmf_) {
      if (!painter_) {
        t = QTransform();
      } else {
        if (d.winExt.width() == 0 || d.winExt.height() == 0) return false;
        t = QTransform::fromTranslate(-d.winOrg.x(), -d.winOrg.y()) *
            QTransform::fromScale(target_.width() / d.winExt.width(), target_.height() / d.winExt.height()) *
            QTransform::fromTranslate(target_.x(), target_.y());
      }
    } else {
      double sx = 1, sy = 1;
      switch (d.mapMode) {
        case 2: sx = 0.1 * m_.pxPerMmX, sy = -0.1 * m_.pxPerMmY; break;
        case 3: sx = 0.01 * m_.pxPerMmX, sy = -0.01 * m_.pxPerMmY; break;
        case 4: sx = 0.254 * m_.pxPerMmX, sy = -0.254 * m_.pxPerMmY; break;
        case 5: sx = 0.0254 * m_.pxPerMmX, sy = -0.0254 * m_.pxPerMmY; break;
        case 6: sx = 25.4 / 1440 * m_.pxPerMmX, sy = -25.4 / 1440 * m_.pxPerMmY; break;
        case 7:
        case 8:
          if (d.winExt.width() == 0 || d.winExt.height() == 0) return false;
          sx = d.vpExt.width() / d.winExt.width();
          sy = d.vpExt.height() / d.winExt.height();
          if (d.mapMode == 7) {
            const double a = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(a, sx);
            sy = std::copysign(a, sy);
          }
          break;
        default: break;
      }
      t = d.world * QTransform::fromTranslate(-d.winOrg.x(), -d.winOrg.y()) * QTransform::fromScale(sx, sy) *
          QTransform::fromTranslate(d.vpOrg.x(), d.vpOrg.y()) * base_;
    }
    if (mirrored && rtl()) t *= mirror();
    if (!finite(t)) return false;
    out = t;
    return true;
  }

  // Sets the painter up for drawing in logical units; false when nothing
  // can be drawn (a broken mapping, or only measuring).
  bool prepare(QTransform& t) {
    if (!transform(t)) return false;
    if (!painter_) return false;
    if (clipDirty_) {
      if (!setPainterClip()) return false;
      clipDirty_ = false;
    }
    painter_->setTransform(t * entry_);
    return true;
  }

  void measure(const QRectF& logical) {
    QTransform t;
    if (!transform(t)) return;
    const QRectF r = t.mapRect(logical);
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
      return;
    bounds_ = bounds_.isNull() ? r : bounds_.united(r);
  }

  bool spend(qint64 points) { return budget_.charge(MetafileCost::Points, points); }

  // The painter's work on what is drawn now, once per piece of the clip;
  // under a clip of many rectangles the spans of its rows are walked too.
  bool spendPixels(qint64 units, qint64 area = 0) {
    const qint64 n = passes();
    if ((dc_.hasClip || dc_.hasMeta) && clipSpans_ > 1) units = units > kMaxArea / 2 ? kMaxArea : units + std::min(area, clipSpans_) * 16;
    return budget_.charge(MetafileCost::Pixels, units > kMaxArea / n ? kMaxArea : units * n);
  }

  // Charges the device pixels a logical rectangle covers inside the target
  // (grown by `grow` device pixels on each side); false when the budget is spent.
  bool spendArea(const QTransform& t, const QRectF& logical, double grow = 0) {
    QRectF d = (t * entry_).mapRect(logical.normalized());
    if (grow > 0) d.adjust(-grow, -grow, grow, grow);
    const qint64 area = MetafileBudget::Area(d.intersected(targetDevice_));
    return spendPixels(area, area);
  }

  // The logical rectangle shapes are cut to: the target with a margin of
  // its own size and the pen's width on the device (what lies further out
  // is never seen). Null when the mapping cannot be inverted.
  QRectF drawingWindow(const QTransform& t, double penWidth) const {
    bool invertible = false;
    const QTransform back = (t * entry_).inverted(&invertible);
    if (!invertible || targetDevice_.isEmpty()) return {};
    const double margin = std::max(targetDevice_.width(), targetDevice_.height()) + 256 + 2 * std::max(0.0, penWidth);
    if (!std::isfinite(margin)) return {};
    const QRectF w = back.mapRect(targetDevice_.adjusted(-margin, -margin, margin, margin));
    return std::isfinite(w.width()) && std::isfinite(w.height()) ? w : QRectF();
  }

  // Whether a path is one upright rectangle.
  static bool isRectangle(const QPainterPath& path) {
    if (path.elementCount() != 5 && path.elementCount() != 4) return false;
    const QRectF box = path.boundingRect();
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      if (e.isCurveTo() || (e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom()))
        return false;
    }
    return true;
  }

  // The rows a path's edges cross on the device inside the target, and
  // their length there (closing edges included).
  struct PathWork {
    double edgeRows = 0, length = 0, rows = 0;
  };
  PathWork pathWork(const QTransform& device, const QPainterPath& path) const {
    PathWork w;
    const double top = targetDevice_.top(), bottom = targetDevice_.bottom();
    const auto edge = [&](const QPointF& a, const QPointF& b) {
      const double y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
      const double inside = std::min(y1, bottom) - std::max(y0, top);
      if (inside < 0 || !std::isfinite(inside)) return;
      const double dy = y1 - y0;
      const double length = std::hypot(b.x() - a.x(), dy);
      w.edgeRows += inside;
      w.length += dy > 0 ? length * inside / dy : length;
    };
    QPointF start, prev;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      const QPointF p = device.map(QPointF(e.x, e.y));
      if (e.isMoveTo()) {
        if (i > 0) edge(prev, start);
        start = p;
      } else {
        edge(prev, p);
      }
      prev = p;
    }
    if (path.elementCount() > 0) edge(prev, start);
    const QRectF box = device.mapRect(path.boundingRect()).intersected(targetDevice_);
    w.rows = std::max(1.0, box.height());
    return w;
  }

  // Filling costs its pixels, and turning its edges into spans costs per
  // row each edge crosses, more the more edges share a row (the painter's
  // antialiased scan conversion slows down with them): about a nanosecond
  // a unit. A clipping path is turned into spans the same way (a single
  // rectangle excepted, which the painter clips by directly), and fills
  // nothing. A pattern or hatch brush fetches each pixel from its tile:
  // many times a solid fill's cost.
  bool spendFill(const QTransform& t, const QPainterPath& path, bool clipping = false, int perPixel = 1) {
    const QTransform device = t * entry_;
    if (clipping && isRectangle(device.map(path))) return true;
    const PathWork w = pathWork(device, path);
    const double shared = std::clamp(w.edgeRows / w.rows, 1.0, 24.0);
    const double scan = w.edgeRows * 125 * shared;
    const qint64 area =
        clipping ? 0 : MetafileBudget::Area(device.mapRect(path.boundingRect()).intersected(targetDevice_));
    return spendPixels(area > kMaxArea / perPixel ? kMaxArea : area * perPixel, area) &&
           spendPixels(qint64(std::min(scan, 9e18)));
  }
  static constexpr qint64 kMaxArea = std::numeric_limits<qint64>::max();

  // A stroke costs by its length on the device times its width.
  bool spendStroke(const QTransform& t, const QPainterPath& path, double width) {
    const PathWork w = pathWork(t * entry_, path);
    const double work = w.length * std::max(1.0, width) * 40 + path.elementCount() * 20.0;
    return spendPixels(qint64(std::min(work, 9e18)));
  }

  QPen pen(const QTransform& t) const {
    const PenState& p = dc_.pen;
    const int style = p.style & 0x0F;
    if (style == 5) return Qt::NoPen;
    QPen pen(p.color);
    const double scale = std::sqrt(std::abs((t * entry_).determinant()));
    const double device = p.width * scale;
    // Thinner than a device pixel is drawn one device pixel wide.
    const bool hairline = !(device >= 1.0) || !std::isfinite(device);
    if (hairline) pen.setWidth(0);
    else pen.setWidthF(p.width);
    // Dashes: a geometric pen keeps them at any width, measured in its
    // widths (a user style's in logical units); any other pen draws them
    // in device pixels while one pixel wide, and solid when wider.
    QList<double> dashes = style == 7 ? p.dashes : PenDashes(style, p.geometric);
    if (!dashes.isEmpty() && (p.geometric || device <= 1.0)) {
      double unit = 1;  // what a dash length is divided by to give the painter's units
      if (!p.geometric) {
        pen.setWidth(0);
      } else if (style == 7) {
        unit = hairline ? 1 / scale : std::max(p.width, 1e-9);
      } else if (hairline) {
        unit = 1 / std::max(1.0, device);
      }
      if (!(unit > 0) || !std::isfinite(unit)) unit = 1;
      if (dashes.size() % 2) dashes += QList<double>(dashes);  // odd lists run twice, dashes and gaps swapped
      for (double& d : dashes) d = std::clamp(d / unit, 1e-3, 1e6);
      pen.setDashPattern(dashes);
    }
    switch (p.style & 0xF00) {
      case 0x100: pen.setCapStyle(Qt::SquareCap); break;
      case 0x200: pen.setCapStyle(Qt::FlatCap); break;
      default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & 0xF000) {
      case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
      case 0x2000:
        pen.setJoinStyle(Qt::SvgMiterJoin);
        pen.setMiterLimit(dc_.miterLimit);
        break;
      default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
  }

  QBrush brush() const { return brushOf(dc_.brush); }

  // A brush as the painter takes it. Hatches and monochrome patterns take
  // the colours in force now (their background left out in transparent
  // mode); patterns are tiles of device pixels, set in place by placed().
  QBrush brushOf(const BrushState& b) const {
    switch (b.style) {
      case 1: return Qt::NoBrush;
      case 2: {
        const QImage hatch = HatchTile(b.hatch);
        if (hatch.isNull()) return QBrush(b.color);
        const QImage tile = colored(hatch, b.color);
        return tile.isNull() ? QBrush(Qt::NoBrush) : QBrush(tile);
      }
      case 3:
      case 5:
      case 6:
        if (!b.mono.isNull()) {
          const QImage tile = colored(b.mono, dc_.textColor);
          return tile.isNull() ? QBrush(Qt::NoBrush) : QBrush(tile);
        }
        return b.pattern.isNull() ? QBrush(Qt::gray) : QBrush(b.pattern);
      default: return QBrush(b.color);
    }
  }

  // A monochrome pattern in `zero` and the background (kept while the
  // same pattern is used in the same colours).
  QImage colored(const QImage& mono, const QColor& zero) const {
    const QRgb z = zero.rgb(), one = dc_.bkMode == 1 ? 0 : dc_.bkColor.rgb();
    if (tile_.isNull() || mono.cacheKey() != tileOf_ || z != tileZero_ || one != tileOne_) {
      tile_ = QImage();
      if (!budget_.charge(MetafileCost::Pixels, qint64(mono.width()) * mono.height())) return {};
      tile_ = ColoredPattern(mono, z, one);
      tileOf_ = mono.cacheKey(), tileZero_ = z, tileOne_ = one;
    }
    return tile_;
  }

  // Pattern and hatch tiles lie in device pixels from the brush origin (the
  // target's corner, moved by SetBrushOrgEx), whatever the picture's scale.
  // `toPainting` maps device pixels to where the brush is used.
  QBrush placed(QBrush b, const QTransform& toPainting) const {
    if (b.style() != Qt::TexturePattern) return b;
    const QPointF corner = entryDevice_.map(target_.topLeft());
    if (!std::isfinite(corner.x()) || !std::isfinite(corner.y())) return b;
    const QPointF origin(std::round(std::clamp(corner.x(), -1e9, 1e9)) + dc_.brushOrg.x(),
                         std::round(std::clamp(corner.y(), -1e9, 1e9)) + dc_.brushOrg.y());
    b.setTransform(QTransform::fromTranslate(origin.x(), origin.y()) * toPainting);
    return b;
  }
  QBrush placed(const QBrush& b) const {
    bool invertible = false;
    const QTransform back = painter_->deviceTransform().inverted(&invertible);
    return invertible ? placed(b, back) : b;
  }

  // ---------------------------------------------------------- drawing

  void drawPath(QPainterPath path, bool fill, bool stroke) {
    // Each painter call costs as much as a few points.
    if (!spend(path.elementCount() + 4)) return;
    if (inPath_) {
      path_.addPath(path);
      newFigure_ = true;
      return;
    }
    if (!painter_) {
      measure(path.boundingRect());
      return;
    }
    QTransform t;
    if (!prepare(t)) return;
    path.setFillRule(dc_.polyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    const Mix mix(*painter_, dc_.rop2);
    if (mix.nothing) return;
    const QPen p = stroke ? pen(t) : QPen(Qt::NoPen);
    const double width = p.widthF() * std::sqrt(std::abs((t * entry_).determinant()));
    QPainterPath lines = path;
    if (const QRectF window = drawingWindow(t, width); !window.isNull() && !window.contains(path.boundingRect())) {
      lines = clippedPath(path, window, false);
      path = clippedPath(path, window, true);
    }
    if (mixOnPixels(t, path, lines, fill && dc_.brush.style != 1, stroke ? p : QPen(Qt::NoPen), width)) return;
    // While pixels wait for an exclusive-or to come back (see RopMemory),
    // shapes cover whole pixels as the system's do, so that a shape drawn
    // between the two leaves no smoothed edge for the second to mix with.
    const bool smooth = painter_->testRenderHint(QPainter::Antialiasing);
    if (!memory_.empty()) painter_->setRenderHint(QPainter::Antialiasing, false);
    const auto restoreSmoothing = qScopeGuard([&] { painter_->setRenderHint(QPainter::Antialiasing, smooth); });
    if (fill && dc_.brush.style != 1) {
      if (!spendFill(t, path, false, dc_.brush.style == 0 ? 1 : 16)) return;
      clipped([&] {
        mix.under([&] { painter_->fillPath(path, Qt::white); });
        painter_->fillPath(path, placed(brush()));
      });
    }
    if (stroke && p.style() != Qt::NoPen) {
      if (!spendStroke(t, lines, width)) return;
      // In opaque mode the gaps of a dashed pen take the background colour.
      const bool gaps = p.style() == Qt::CustomDashLine && dc_.bkMode == 2;
      if (gaps && !spendStroke(t, lines, width)) return;
      clipped([&] {
        mix.under([&] {
          QPen white = p;
          white.setColor(Qt::white);
          if (gaps) white.setStyle(Qt::SolidLine);
          painter_->strokePath(lines, white);
        });
        if (gaps) {
          QPen back = p;
          back.setStyle(Qt::SolidLine);
          back.setColor(dc_.bkColor);
          painter_->strokePath(lines, back);
        }
        painter_->strokePath(lines, p);
      });
    }
  }

  // SetROP2's mixing done on the pixels of a picture: the shape covers
  // whole pixels, as the system's do, and each is combined with what is
  // there (see rasterBlit), so that what the mode leaves stays as it was,
  // transparency too, and a shape drawn twice in exclusive-or leaves
  // nothing. False when the painter's mixing is to be used (a device whose
  // pixels cannot be read, or plain copying).
  bool mixOnPixels(const QTransform& t, const QPainterPath& area, const QPainterPath& lines, bool fill, const QPen& p,
                   double width) {
    const int rop = dc_.rop2;
    if (rop < 1 || rop > 16 || rop == 11 || rop == 13) return false;
    QImage* device = deviceImage();
    if (!device || (device->format() != QImage::Format_RGB32 && device->format() != QImage::Format_ARGB32 &&
                    device->format() != QImage::Format_ARGB32_Premultiplied))
      return false;
    const QTransform d = painter_->deviceTransform();
    QRectF reach = d.mapRect(area.boundingRect().united(lines.boundingRect()));
    const double grow = std::max(2.0, width + 2);
    reach.adjust(-grow, -grow, grow, grow);
    QRect bounds = reach.intersected(entryDevice_.mapRect(baseClip_.boundingRect())).toAlignedRect() & device->rect();
    if (dc_.hasClip) bounds &= dc_.clip.boundingRect();
    if (dc_.hasMeta) bounds &= dc_.meta.boundingRect();
    if (bounds.isEmpty() || clipEmpty_) return true;
    // The two-operand mode as a three-operand one that ignores the source.
    int index = 0;
    for (int pd = 0; pd < 4; ++pd)
      if (((rop - 1) >> pd) & 1) index |= (1 << ((pd >> 1) * 4 + (pd & 1))) | (1 << ((pd >> 1) * 4 + 2 + (pd & 1)));
    const auto apply = [&](const std::function<void(QPainter&)>& cover, const RopBrush& with) {
      // Each pixel is worked out on its own: many times the painter's cost.
      if (!spendPixels(MetafileBudget::Area(QRectF(bounds)) * 16)) return;
      QImage covered(bounds.size(), QImage::Format_ARGB32);
      if (covered.isNull()) return;
      covered.fill(0);
      {
        QPainter cp(&covered);
        cp.setTransform(d * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
        cover(cp);
      }
      const QImage out = RopPixels(bounds, device, nullptr, with, &covered, index, 0xAA, &memory_);
      if (out.isNull()) return;
      clipped([&] {
        painter_->save();
        toDevicePixels();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->drawImage(bounds.topLeft(), out);
        painter_->restore();
      });
    };
    if (fill) {
      RopBrush b;
      if (!spendFill(t, area, false, dc_.brush.style == 0 ? 1 : 16)) return true;
      if (ropBrush(b)) apply([&](QPainter& cp) { cp.fillPath(area, Qt::white); }, b);
    }
    if (p.style() != Qt::NoPen) {
      if (!spendStroke(t, lines, width)) return true;
      RopBrush b;
      b.color = p.color().rgba();
      QPen white = p;
      white.setColor(Qt::white);
      apply([&](QPainter& cp) { cp.strokePath(lines, white); }, b);
    }
    return true;
  }

  // An inside-frame pen wider than a device pixel draws the frame of a
  // shape inside its bounding box: the box shrinks by half the pen.
  QRectF insideFrame(QRectF box) const {
    box = box.normalized();
    const PenState& p = dc_.pen;
    QTransform t;
    if ((p.style & 0x0F) != 6 || !transform(t) || !(p.width * std::sqrt(std::abs((t * entry_).determinant())) > 1))
      return box;
    const double half = std::min({p.width / 2, box.width() / 2, box.height() / 2});
    return box.adjusted(half, half, -half, -half);
  }

  void polyline(const QPolygonF& points, bool closed, bool fill) {
    if (points.isEmpty()) return;
    QPainterPath path;
    path.addPolygon(points);
    if (closed) path.closeSubpath();
    drawPath(path, fill, true);
  }

  // The path that records from the current position on add to: the one
  // being built (extended where it is, never copied: a path of many records
  // would be copied once per record), or a new one to draw now. Starts at
  // the current position.
  // In a path a figure goes on from its last point until a move, a closed
  // figure or a shape of its own starts another at the current position.
  QPainterPath& pathFromCurrent(QPainterPath& own) {
    QPainterPath& path = inPath_ ? path_ : own;
    if (path.elementCount() == 0 || (inPath_ ? newFigure_ : path.currentPosition() != dc_.cur)) path.moveTo(dc_.cur);
    if (inPath_) newFigure_ = false;
    return path;
  }

  // From the current position on (LineTo, PolylineTo, PolyBezierTo).
  void lineFromCurrent(const QPolygonF& points, bool bezier) {
    if (points.isEmpty() || !spend(points.size())) return;
    QPainterPath own;
    QPainterPath& path = pathFromCurrent(own);
    if (bezier) {
      for (qsizetype i = 0; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
      const qsizetype used = points.size() / 3 * 3;
      if (used > 0) dc_.cur = points[used - 1];
    } else {
      for (const QPointF& p : points) path.lineTo(p);
      dc_.cur = points.last();
    }
    if (!inPath_) drawPath(path, false, true);
  }

  // An arc of `sweep` degrees from `start` (counter-clockwise in a y-up
  // sense, as QPainterPath counts), all of its turns: the painter's arcs
  // stop at one. Charged by the curves it makes before they are made.
  bool addArc(QPainterPath& path, const QRectF& box, double start, double sweep) {
    if (!std::isfinite(start) || !std::isfinite(sweep)) return false;
    const double turns = std::ceil(std::abs(sweep) / 360.0);
    if (turns > 1e6 || !spend(qint64(std::max(1.0, turns)) * 16)) return false;
    if (sweep == 0) {
      path.arcTo(box, start, 0);
      return true;
    }
    double left = sweep;
    double at = start;
    while (left != 0) {
      const double step = std::clamp(left, -360.0, 360.0);
      path.arcTo(box, at, step);
      at += step;
      left -= step;
    }
    return true;
  }

  void bezier(const QPolygonF& points) {
    if (points.size() < 4 || !spend(points.size())) return;
    QPainterPath path(points[0]);
    for (qsizetype i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    drawPath(path, false, true);
  }

  void polyPolygon(const std::vector<QPolygonF>& polys, bool closed) {
    QPainterPath path;
    for (const QPolygonF& poly : polys) {
      if (poly.isEmpty()) continue;
      path.addPolygon(poly);
      if (closed) path.closeSubpath();
    }
    drawPath(path, closed, true);
  }

  // Arc, chord (1), pie (2), or an arc joined to the current position (3).
  void arc(QRectF box, QPointF start, QPointF end, int kind) {
    box = box.normalized();
    if (box.width() <= 0 || box.height() <= 0) return;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const double a0 = std::atan2(-(start.y() - c.y()) / ry, (start.x() - c.x()) / rx) * 180 / std::numbers::pi;
    const double a1 = std::atan2(-(end.y() - c.y()) / ry, (end.x() - c.x()) / rx) * 180 / std::numbers::pi;
    QTransform t;
    bool flipped = false;
    if (transform(t)) flipped = t.determinant() < 0;
    // The direction is the device's: a flipped mapping turns it round.
    const bool ccw = (dc_.arcDir != 2) != flipped;
    double sweep = std::fmod(a1 - a0, 360.0);
    if (ccw) {
      if (sweep <= 0) sweep += 360;
    } else if (sweep >= 0) {
      sweep -= 360;
    }
    if (!std::isfinite(sweep)) return;
    if (kind == 3) {
      // ArcTo: a line from the current position to the arc's start, then the arc.
      QPainterPath own;
      QPainterPath& path = pathFromCurrent(own);
      if (!addArc(path, box, a0, sweep)) return;
      dc_.cur = path.currentPosition();
      if (!inPath_) drawPath(path, false, true);
      return;
    }
    QPainterPath path;
    if (kind == 2) path.moveTo(c);
    else path.arcMoveTo(box, a0);
    if (!addArc(path, box, a0, sweep)) return;
    if (kind != 0) path.closeSubpath();
    drawPath(path, kind == 1 || kind == 2, true);
  }

  void fillRect(const QRectF& r, const QBrush& b) {
    QPainterPath path;
    path.addRect(r.normalized());
    if (!painter_) {
      measure(path.boundingRect());
      return;
    }
    QTransform t;
    if (!spend(4) || !prepare(t) || !spendArea(t, r)) return;
    clipped([&] { painter_->fillPath(path, placed(b)); });
  }

  // Before a bitmap record decodes its bits: charges the device pixels it
  // will cover (a 1 x 1 bitmap stretched over the picture covers them all).
  // False when it is not to be decoded: measuring only, nothing of the
  // target to cover, or the budget spent.
  bool beginBitmap(const QRectF& dest) {
    if (dest.width() == 0 || dest.height() == 0) return false;
    if (!painter_) {
      measure(dest.normalized());
      return false;
    }
    QTransform t;
    if (!spend(4) || !transform(t)) return false;
    const qint64 before = budget_.used(MetafileCost::Pixels);
    return spendArea(t, dest) && budget_.used(MetafileCost::Pixels) > before;
  }

  // Stretched by `stretch` (a StretchMode), or when 0 by the mode in force.
  void bitmap(QRectF dest, const QImage& image, QRectF source, quint32 rop, int stretch = 0) {
    if (image.isNull() || !painter_) return;
    if (stretch == 0) stretch = dc_.stretchMode;
    source = source.normalized().intersected(QRectF(image.rect()));
    if (source.isEmpty() || dest.width() == 0 || dest.height() == 0) return;
    QTransform t;
    if (!prepare(t)) return;
    QImage part = image.copy(source.toAlignedRect());
    const bool across = (dest.width() < 0) != keepsOrientation();
    if (across || dest.height() < 0) part = part.mirrored(across, dest.height() < 0);
    if (rop == 0x00330008) part.invertPixels();  // NOTSRCCOPY
    const int index = rop == 0x00330008 ? 0xCC : int((rop >> 16) & 0xFF);
    if (rasterBlit(dest, part, index, nullptr, 0xAA, stretch)) return;
    // Turned or sheared, the painter samples every pixel through the turn:
    // several times a straight copy (charged before the bits were decoded),
    // and more when it blends them (HALFTONE).
    const qint64 area = MetafileBudget::Area((t * entry_).mapRect(dest.normalized()).intersected(targetDevice_));
    if (!spendPixels(area * (stretch == kStretchHalftone ? kTurnedSmoothUnits : kTurnedUnits), area)) return;
    clipped([&] { blit(dest, part, rop, stretch); });
  }
  static constexpr int kTurnedUnits = 4, kTurnedSmoothUnits = 10;

  // The pixels of the device when the painter draws on a picture: raster
  // operations read what is there from them.
  QImage* deviceImage() const {
    QPaintDevice* device = painter_ ? painter_->device() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    return static_cast<QImage*>(device);
  }

  // The brush as raster operations take it: a colour or a tile of device
  // pixels laid from the brush origin. False for a null brush.
  bool ropBrush(RopBrush& out) const {
    if (dc_.brush.style == 1) return false;
    const QBrush b = brush();
    if (b.style() == Qt::NoBrush) return false;
    if (b.style() != Qt::TexturePattern) {
      out.color = b.color().rgba();
      return true;
    }
    out.tile = b.textureImage().convertToFormat(QImage::Format_ARGB32);
    if (out.tile.isNull()) return false;
    const QPointF corner = entryDevice_.map(target_.topLeft());
    if (!std::isfinite(corner.x()) || !std::isfinite(corner.y())) return false;
    out.origin = QPoint(int(std::round(std::clamp(corner.x(), -1e9, 1e9))) + dc_.brushOrg.x(),
                        int(std::round(std::clamp(corner.y(), -1e9, 1e9))) + dc_.brushOrg.y());
    return true;
  }

  // A blit placed as the system places it: the corners of `dest` rounded
  // to device pixels, `part` (none for operations without a source)
  // stretched over them by the stretch mode in force, and combined with the
  // brush and what is there by raster operation `index`, or where `mask`
  // (of part's size, stretched alike) is clear by `back`. False when the
  // mapping turns or shears the picture, which is left to the painter.
  // `stretch` 0 is the stretch mode in force.
  bool rasterBlit(const QRectF& dest, QImage part, int index, const QImage* maskPart = nullptr, int back = 0xAA,
                  int stretch = 0) {
    if (stretch == 0) stretch = dc_.stretchMode;
    QTransform t;
    if (!painter_ || !prepare(t)) return true;
    const QTransform d = painter_->deviceTransform();
    if (d.type() > QTransform::TxScale) return false;
    const QRectF onDevice = d.mapRect(dest.normalized());
    const auto pixel = [](double v) { return int(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); };
    if (!std::isfinite(onDevice.left()) || !std::isfinite(onDevice.top()) || !std::isfinite(onDevice.right()) ||
        !std::isfinite(onDevice.bottom()))
      return true;
    const QRect whole(QPoint(pixel(onDevice.left()), pixel(onDevice.top())),
                      QPoint(pixel(onDevice.right()) - 1, pixel(onDevice.bottom()) - 1));
    if (whole.isEmpty()) return true;
    // A device whose pixels cannot be read (a printer's, a recording) is
    // left to the painter's mixing, over what it holds.
    QImage* device = deviceImage();
    if (device && device->format() != QImage::Format_RGB32 && device->format() != QImage::Format_ARGB32 &&
        device->format() != QImage::Format_ARGB32_Premultiplied)
      device = nullptr;
    if (!device && (RopReadsDestination(index) || (maskPart && RopReadsDestination(back)))) return false;
    QRect shown = whole & entryDevice_.mapRect(baseClip_.boundingRect()).toAlignedRect();
    if (device) shown &= device->rect();
    if (dc_.hasClip) shown &= dc_.clip.boundingRect();
    if (dc_.hasMeta) shown &= dc_.meta.boundingRect();
    if (shown.isEmpty() || clipEmpty_) return true;
    const bool across = d.m11() < 0, down = d.m22() < 0;
    if (!part.isNull() && (across || down)) part = part.mirrored(across, down);
    // In the format the stretching reads, once for all the bands.
    if (!part.isNull())
      part = part.convertToFormat(stretch == kStretchHalftone ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    QImage mask;
    if (maskPart) mask = (across || down) ? maskPart->mirrored(across, down) : *maskPart;
    RopBrush pattern;
    if ((RopReadsPattern(index) || (maskPart && RopReadsPattern(back))) && !ropBrush(pattern)) return true;
    if (part.isNull() && (RopReadsSource(index) || (maskPart && RopReadsSource(back)))) return true;
    const bool copy = index == 0xCC && !maskPart;
    const bool shrinks = !part.isNull() && (whole.width() < part.width() || whole.height() < part.height());
    if (copy && !shrinks && !(painter_->paintEngine() && painter_->paintEngine()->type() == QPaintEngine::Raster)) {
      // A printer, a document or a recording keeps the bitmap as it is,
      // scaled: its pixels are made where it is shown, at that resolution.
      clipped([&] {
        painter_->save();
        toDevicePixels();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, stretch == kStretchHalftone);
        painter_->drawImage(QRectF(whole), part);
        painter_->restore();
      });
      return true;
    }
    if (part.isNull() && !maskPart && (index == 0x00 || index == 0xFF || index == 0xF0)) {
      // Black, white or the brush over whole pixels, as the painter fills.
      clipped([&] {
        painter_->save();
        toDevicePixels();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->fillRect(whole, index == 0x00 ? QBrush(Qt::black) : index == 0xFF ? QBrush(Qt::white) : placed(brush()));
        painter_->restore();
      });
      return true;
    }
    // Each pixel is worked out on its own here: many times the painter's
    // cost of copying it.
    const qint64 area = MetafileBudget::Area(QRectF(shown));
    if (!copy && !spendPixels(area * 16)) return true;
    // Bands of rows, so that a bitmap stretched over a large device holds
    // little at once.
    const int rows = std::max(1, (1 << 18) / std::max(1, shown.width()));
    // Stretching costs by its mode and by the pixels it reads and makes;
    // the area was charged before the bits were decoded.
    if (!part.isNull()) {
      qint64 work = StretchWork(part.size(), whole.size(), stretch, shown.translated(-whole.topLeft()), rows);
      if (!mask.isNull()) work += area * kStretchPlainUnits;
      if (!spendPixels(std::max<qint64>(0, work - area))) return true;
    }
    const QImage noPicture;
    for (int top = shown.top(); top <= shown.bottom(); top += rows) {
      const QRect band(shown.left(), top, shown.width(), std::min(rows, shown.bottom() + 1 - top));
      const QRect inWhole = band.translated(-whole.topLeft());
      if (!part.isNull() && !StretchPixelsInto(part, whole.size(), stretch, inWhole, copy, band_)) return true;
      const QImage& source = part.isNull() ? noPicture : band_;
      const QImage bandMask = mask.isNull() ? QImage() : StretchPixels(mask, whole.size(), kStretchDrop, inWhole);
      if (!mask.isNull() && bandMask.isNull()) return true;
      QImage out;
      if (copy) {
        out = source;
      } else {
        out = RopPixels(band, device, source.isNull() ? nullptr : &source, pattern,
                        bandMask.isNull() ? nullptr : &bandMask, index, back, &memory_);
      }
      if (out.isNull()) return true;
      // With the device's pixels read, the result replaces them; otherwise
      // it is drawn over them, what the operation leaves transparent.
      const bool replace = device && !copy;
      clipped([&] {
        painter_->save();
        toDevicePixels();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_->setCompositionMode(replace ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
        painter_->drawImage(band.topLeft(), out);
        painter_->restore();
      });
    }
    return true;
  }

  void blit(const QRectF& dest, const QImage& part, quint32 rop, int stretch) {
    const QPainter::CompositionMode mode = painter_->compositionMode();
    const bool mixes = (rop == 0x008800C6 || rop == 0x00EE0086 || rop == 0x00660046) && painter_->paintEngine() &&
                       painter_->paintEngine()->hasFeature(QPaintEngine::BlendModes);
    if (mixes) {
      // These mix with what is drawn, and pictures are shown over white:
      // white goes under where nothing is drawn yet.
      painter_->setCompositionMode(QPainter::CompositionMode_DestinationOver);
      painter_->fillRect(dest.normalized(), Qt::white);
    }
    switch (rop) {
      case 0x008800C6: painter_->setCompositionMode(QPainter::CompositionMode_Multiply); break;  // SRCAND
      case 0x00EE0086: painter_->setCompositionMode(QPainter::CompositionMode_Plus); break;      // SRCPAINT
      case 0x00660046: painter_->setCompositionMode(QPainter::CompositionMode_Difference); break;  // SRCINVERT
      default: break;
    }
    // HALFTONE stretching averages the pixels; the other modes pick them.
    const bool smooth = painter_->testRenderHint(QPainter::SmoothPixmapTransform);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, stretch == kStretchHalftone);
    drawImage(dest.normalized(), part);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter_->setCompositionMode(mode);
  }

  // The painter's scaling of a picture under a mirroring scale can write
  // outside its device at the edge of a clip: such a picture is flipped
  // here and drawn with the scale unmirrored.
  void drawImage(const QRectF& dest, const QImage& image) {
    const QTransform m = painter_->transform();
    if (m.type() > QTransform::TxScale || (m.m11() > 0 && m.m22() > 0)) {
      painter_->drawImage(dest, image);
      return;
    }
    const QImage flipped = image.mirrored(m.m11() < 0, m.m22() < 0);
    if (flipped.isNull()) return;
    painter_->setTransform(QTransform());
    painter_->drawImage(m.mapRect(dest), flipped);
    painter_->setTransform(m);
  }

  // A raster operation without a source: the brush, black or white.
  void patternBlt(const QRectF& r, quint32 rop) {
    const int index = int((rop >> 16) & 0xFF);
    if (painter_ && !RopReadsSource(index)) {
      QTransform t;
      if (!spend(4) || !transform(t) || !spendArea(t, r)) return;
      if (rasterBlit(r, QImage(), index)) return;
    }
    switch (rop) {
      case 0x00000042: fillRect(r, Qt::black); break;
      case 0x00FF0062: fillRect(r, Qt::white); break;
      case 0x00F00021:
      case 0x00A000C9:
        if (dc_.brush.style != 1) fillRect(r, brush());
        break;
      case 0x00550009: {  // DSTINVERT
        QPainterPath p;
        p.addRect(r.normalized());
        paintRegion(p, nullptr);
        break;
      }
      case 0x005A0049:  // PATINVERT
        if (dc_.brush.style != 1) {
          QPainterPath p;
          p.addRect(r.normalized());
          paintRegion(p, nullptr, brush());
        }
        break;
      default: break;  // other operations that read the destination are left out
    }
  }

  // Fonts are kept by face, size and style: making one asks the system's
  // font matching, too slow to do for every piece of text.
  const MetafileFont* fontFor(const FontState& f, int pixels) {
    const QString face = f.face.isEmpty() ? QStringLiteral("Arial") : f.face;
    const int weight = f.weight > 0 ? std::clamp(f.weight, 100, 900) : 0;
    const QString key = face + QChar(0) + QString::number(pixels) + QChar(',') + QString::number(weight) +
                        QChar(f.italic ? 'i' : '-') + QChar(f.underline ? 'u' : '-') + QChar(f.strike ? 's' : '-');
    const auto it = fonts_.find(key);
    if (it != fonts_.end()) return &it->second;
    if (!budget_.charge(MetafileCost::Fonts, 1)) return nullptr;
    QFont font(face);
    font.setPixelSize(pixels);
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strike);
    const QFontMetricsF metrics(font, painter_->device());
    return &fonts_.emplace(key, MetafileFont{font, metrics}).first->second;
  }

  // 8-bit text in the code page of the selected font's character set; dx,
  // one spacing per byte, becomes one per UTF-16 unit.
  QString narrowText(Span r, qint64 off, qint64 n, std::vector<double>* dx) const {
    if (!r.has(off, n)) return {};
    return DecodeMetafileText(r.p + off, n, dc_.font.charset, dx);
  }

  // With `glyphs`, s holds glyph numbers of the selected font, not characters.
  // In the advanced graphics mode the letters go through the world
  // transform whole, as their places do; in the compatible one they keep
  // their shape, upright at the size the y axis gives.
  void text(QPointF ref, const QString& given, const std::vector<double>& dx, quint32 options, const QRectF* rect,
            bool glyphs = false, bool advanced = false) {
    // Symbol and Wingdings are not installed: their characters are drawn
    // as the ones they show, in a face that holds them.
    const int symbols = glyphs ? 0 : SymbolFaceTable(dc_.font.face);
    const QString s = symbols ? MapSymbolText(symbols, given) : given;
    if (s.isEmpty() && !(options & 2)) return;
    if (s.size() > kMaxTextChars || !budget_.charge(MetafileCost::Texts, 1) || !spend(s.size() + 4)) return;
    if (texts_ && !glyphs) texts_->push_back(s);
    // Right to left, the text's box is mirrored, its letters are not.
    QTransform t;
    if (!transform(t, false)) return;
    const bool updateCp = dc_.textAlign & 1;
    if (updateCp) ref = dc_.cur;
    if (!painter_) {
      measure(QRectF(ref, QSizeF(1, 1)));
      if (rect) measure(*rect);
      return;
    }
    const QPointF o = t.map(QPointF(0, 0));
    const QLineF ux(o, t.map(QPointF(1, 0))), uy(o, t.map(QPointF(0, 1)));
    const double xScale = ux.length(), yScale = uy.length();
    FontState f = dc_.font;
    if (symbols) f.face = SymbolFallbackFace();
    double em = f.height == 0 ? 12.0 : std::abs(f.height) * yScale;
    if (f.height > 0) em *= 0.86;  // a cell height: the letters take about this much of it
    if (!(em >= 0.5) || em > 20000 || !(xScale > 0) || !(yScale > 0)) return;
    // Letters larger than kMaxFontPixels are made at that size and drawn
    // scaled: the font engine keeps pictures of its glyphs at the size it
    // is asked for, hundreds of megabytes each for letters larger than the
    // screen. Below, sizes are in that font's pixels.
    const int pixels = std::max(1, int(std::lround(em)));
    const int madePixels = std::min(pixels, kMaxFontPixels);
    const double k = double(pixels) / madePixels;
    // The letters' own transform, from their font's pixels to the device's
    // (less the place): advanced, the font's pixels are logical units
    // shrunk by the y axis's scale, their up the logical y axis's down, or
    // its up where the mapping turns it up (so that they stand upright and
    // read to the right there unless the world transform turns them).
    QTransform glyphsOn;
    if (advanced) {
      bool invertible = false;
      const QTransform page = dc_.world.inverted(&invertible) * t;
      if (!invertible) return;
      glyphsOn = QTransform::fromScale(k / yScale, k / yScale) *
                 QTransform::fromScale(page.m11() < 0 ? -1 : 1, page.m22() < 0 ? -1 : 1) *
                 QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    } else {
      glyphsOn = QTransform::fromScale(k, k);
    }
    // Logical units along the baseline in the font's pixels.
    const double xs = (advanced ? yScale : xScale) / k;
    const MetafileFont* made = fontFor(f, madePixels);
    if (!made) return;
    // Scripts that join their letters or run right to left are shaped and
    // set in visual order (not when the text asks to be left as it is,
    // ETO_IGNORELANGUAGE). ETO_RTLREADING and TA_RTLREADING read right to
    // left.
    const bool shape = !glyphs && !(options & 0x1000) && MetafileTextNeedsShaping(s);
    // Letters its face lacks come from the faces found for them once, not
    // from a search of every installed face at each size.
    MetafileFontFallback::Choice chosen{made, nullptr};
    if (!glyphs) chosen = fallback_.choose(budget_, *made, s, painter_->device(), shape);
    if (!chosen.font) return;
    const QFont& font = chosen.font->font;
    const QFontMetricsF& fm = made->metrics;  // the face's own height and baseline
    const QFontMetricsF& drawnWidths = chosen.font->metrics;
    // Letters set one by one (spaced, shaped, or given as glyph numbers)
    // are drawn without the font's underline and strike-out, which would
    // give each its own piece: the lines run under the whole text.
    const bool decorated = font.underline() || font.strikeOut();
    QFont plain = font;
    if (decorated) {
      plain.setUnderline(false);
      plain.setStrikeOut(false);
    }
    MetafileGlyphText g;
    if (glyphs && !g.set(plain, s)) return;
    MetafileShapedText shaped;
    // Shaping costs about twice a plain text's work a character.
    if (shape && (!spend(2 * s.size()) || !shaped.set(plain, s, (options & 0x80) || (dc_.textAlign & 0x100),
                                                      painter_->device(), chosen.runs)))
      return;
    // SetTextCharExtra and SetTextJustification: without spacing of its
    // own, each character is followed by that much more, and each space by
    // its share of the justification's extra.
    std::vector<double> spaced;
    const double perBreak = dc_.breakCount > 0 ? double(dc_.breakExtra) / dc_.breakCount : 0.0;
    if (dx.empty() && (dc_.charExtra != 0 || perBreak != 0) && shape) {
      spaced = shaped.advances();
      for (qsizetype i = 0; i < s.size() && size_t(i) < spaced.size(); ++i)
        spaced[size_t(i)] = spaced[size_t(i)] / xs + dc_.charExtra + (s[i] == QLatin1Char(' ') ? perBreak : 0.0);
    } else if (dx.empty() && (dc_.charExtra != 0 || perBreak != 0) && !glyphs) {
      spaced.reserve(s.size());
      for (qsizetype i = 0; i < s.size(); ++i) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const double extra = dc_.charExtra + (s[i] == QLatin1Char(' ') ? perBreak : 0.0);
        spaced.push_back(drawnWidths.horizontalAdvance(s.mid(i, pair ? 2 : 1)) / xs + extra);
        if (pair) spaced.push_back(0), ++i;
      }
    }
    const std::vector<double>& steps = spaced.empty() ? dx : spaced;
    double width = 0;
    if (shape) {
      width = steps.empty() ? shaped.width() : shaped.width(steps, xs);
    } else if (!steps.empty()) {
      for (double d : steps) width += d * xs;
    } else {
      width = glyphs ? g.width() : drawnWidths.horizontalAdvance(s);
    }
    if (!std::isfinite(width)) return;
    if ((options & 2) && rect) fillRect(*rect, dc_.bkColor);  // ETO_OPAQUE
    if (!prepare(t)) return;
    // The glyphs and their background cover about the text's box; each
    // glyph's outline is turned into spans over all the rows of its size,
    // also those outside the picture.
    const QRectF box = (glyphsOn * entry_).mapRect(QRectF(0, 0, std::abs(width), fm.height()));
    // Sheared or stretched in the advanced mode, a letter may stand over
    // more rows than its size.
    const double letterRows = advanced ? (glyphsOn * entry_).mapRect(QRectF(0, 0, fm.height(), fm.height())).height() : 0.0;
    const double glyphRows = double(s.size()) * std::max(em * std::sqrt(std::abs(entry_.determinant())), letterRows);
    if (!spendPixels(std::min(MetafileBudget::Area(box), MetafileBudget::Area(targetDevice_))) ||
        !spendPixels(qint64(std::min(glyphRows * 64, 9e18))))
      return;
    double x0 = 0;
    int align = dc_.textAlign & 6;
    if (rtl() && align != 6) align ^= 2;  // left and right change places
    switch (align) {
      case 2: x0 = -width; break;
      case 6: x0 = -width / 2; break;
      default: break;
    }
    double baseline = fm.ascent();
    switch (dc_.textAlign & 24) {
      case 24: baseline = 0; break;
      case 8: baseline = -fm.descent(); break;
      default: break;
    }
    // Compatible, the letters turn with the x axis; advanced, the world
    // transform turns them.
    const double turn = advanced ? 0.0 : std::atan2(ux.dy(), ux.dx()) * 180 / std::numbers::pi;
    const QTransform textT = QTransform().rotate(turn - f.escapement / 10.0) * glyphsOn *
                             QTransform::fromTranslate(t.map(ref).x(), t.map(ref).y());
    if (!finite(textT)) return;
    if (!glyphCost_.charge(budget_, font, s, glyphs, textT * entry_)) return;
    const bool lines = decorated && (glyphs || shape || !steps.empty());
    const QFont& letterFont = lines ? plain : font;
    const auto eachLine = [&](auto&& f) {
      if (!lines) return;
      const double thickness = std::max(1.0, drawnWidths.lineWidth());
      const QRectF along(std::min(x0, x0 + width), 0, std::abs(width), thickness);
      if (font.underline()) f(along.translated(0, baseline + drawnWidths.underlinePos()));
      if (font.strikeOut()) f(along.translated(0, baseline - drawnWidths.ascent() / 3));
    };
    QPainterPath outline, lineOutline;
    if (k > 1) {
      // Letters this large are filled as their outlines, cut to a window
      // around the picture; letters wholly outside it are left out.
      const QRectF window = drawingWindow(textT, 0);
      if (glyphs) {
        outline = g.outline(QPointF(x0, baseline), steps, xs);
      } else if (shape) {
        outline = shaped.outline(QPointF(x0, baseline), steps, xs);
      } else {
        double x = x0;
        for (qsizetype i = 0; i < s.size(); ++i) {
          const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
          const QString piece = steps.empty() ? s : s.mid(i, pair ? 2 : 1);
          QPainterPath letter;
          letter.addText(QPointF(x, baseline), letterFont, piece);
          if (window.isNull() || window.intersects(letter.boundingRect())) outline.addPath(letter);
          if (steps.empty()) break;
          x += (i < qsizetype(steps.size()) ? steps[i] : 0) * xs;
          if (pair) {
            ++i;
            x += (i < qsizetype(steps.size()) ? steps[i] : 0) * xs;
          }
        }
      }
      if (!window.isNull() && !window.contains(outline.boundingRect())) outline = clippedPath(outline, window, true);
      eachLine([&](const QRectF& r) { lineOutline.addRect(window.isNull() ? r : r.intersected(window)); });
    }
    const bool clipToRect = (options & 4) && rect;  // ETO_CLIPPED
    if (clipToRect) clipDirty_ = true;
    clipped([&] {
      if (clipToRect) {
        QPainterPath r;
        r.addRect(rect->normalized());
        painter_->setTransform(t * entry_);
        painter_->setClipPath(r, Qt::IntersectClip);
      }
      painter_->setTransform(textT * entry_);
      if (dc_.bkMode == 2 && !(options & 2))
        painter_->fillRect(QRectF(x0, baseline - fm.ascent(), width, fm.ascent() + fm.descent()), dc_.bkColor);
      painter_->setFont(letterFont);
      painter_->setPen(dc_.textColor);
      if (k > 1) {
        painter_->fillPath(outline, dc_.textColor);
        painter_->fillPath(lineOutline, dc_.textColor);
      } else if (glyphs) {
        g.draw(*painter_, QPointF(x0, baseline), steps, xs);
      } else if (shape) {
        shaped.draw(*painter_, QPointF(x0, baseline), steps, xs);
      } else if (steps.empty()) {
        painter_->drawText(QPointF(x0, baseline), s);
      } else {
        double x = x0;
        for (qsizetype i = 0; i < s.size(); ++i) {
          const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
          painter_->drawText(QPointF(x, baseline), s.mid(i, pair ? 2 : 1));
          x += (i < qsizetype(steps.size()) ? steps[i] : 0) * xs;
          if (pair) {
            ++i;
            x += (i < qsizetype(steps.size()) ? steps[i] : 0) * xs;
          }
        }
      }
      if (k <= 1) eachLine([&](const QRectF& r) { fillLine(r, dc_.textColor); });
    });
    if (updateCp) dc_.cur = ref + QPointF(width / xs, 0);
  }

  // A line under or through a text, over whole device pixels where the
  // text stands upright, as the system draws them (a pixel at least).
  void fillLine(const QRectF& r, const QColor& color) {
    const QTransform d = painter_->deviceTransform();
    if (d.type() > QTransform::TxScale) {
      painter_->fillRect(r, color);
      return;
    }
    const QRectF on = d.mapRect(r);
    const double top = std::round(on.top()), bottom = std::max(top + 1, std::round(on.bottom()));
    painter_->save();
    toDevicePixels();
    painter_->fillRect(QRectF(on.left(), top, on.width(), bottom - top), color);
    painter_->restore();
  }

  // ---------------------------------------------------------- clipping

  // Clips are kept as the system keeps them: sets of rectangles of device
  // pixels. Rectangles that stay upright on the device are rounded to its
  // pixels; any other shape is turned into the pixels whose centres it
  // covers. Combining them is one pass over their bands, charged per span.

  // The pixels rows of shapes are found in: the target and as much again
  // around it (a clip moved later may bring them in).
  QRect scanWindow() const {
    const QRectF d = entryDevice_.mapRect(baseClip_.boundingRect());
    const double w = std::min(d.width(), 1e6), h = std::min(d.height(), 1e6);
    return deviceRect(d.adjusted(-w, -h, w, h));
  }

  // A device rectangle rounded to whole pixels, inside the range regions keep.
  static QRect deviceRect(const QRectF& r) {
    constexpr double far = 1 << 26;
    const auto at = [&](double v) { return int(std::lround(std::clamp(v, -far, far))); };
    const QRectF n = r.normalized();
    const int l = at(n.left()), t = at(n.top()), rt = at(n.right()), b = at(n.bottom());
    return rt > l && b > t ? QRect(l, t, rt - l, b - t) : QRect();
  }

  // Logical (or other) rectangles through `toDevice` as a clip: rounded
  // when they stay upright, else the pixels they cover. False when the
  // budget refuses the work.
  bool rectsOnDevice(const QList<QRectF>& rects, const QTransform& toDevice, RectSet& out) {
    if (toDevice.type() <= QTransform::TxScale) {
      QList<QRect> onDevice;
      onDevice.reserve(rects.size());
      for (const QRectF& r : rects) onDevice.push_back(deviceRect(toDevice.mapRect(r.normalized())));
      return RectSet::Unite(onDevice, budget_, out);
    }
    std::vector<QPolygonF> polygons;
    polygons.reserve(size_t(rects.size()));
    for (const QRectF& r : rects) polygons.push_back(toDevice.map(QPolygonF(r.normalized())));
    return RectSet::Fill(polygons, true, scanWindow(), budget_, out);
  }

  // A path (in the coordinates `toDevice` maps) as a clip, by a fill rule.
  bool pathOnDevice(const QPainterPath& path, const QTransform& toDevice, bool winding, RectSet& out) {
    if (!spend(path.elementCount())) return false;
    if (isRectangle(path) && toDevice.type() <= QTransform::TxScale)
      return rectsOnDevice({path.boundingRect()}, toDevice, out);
    QList<QPolygonF> flat = path.toSubpathPolygons(toDevice);
    return RectSet::Fill(std::vector<QPolygonF>(flat.begin(), flat.end()), winding, scanWindow(), budget_, out);
  }

  // What the picture may draw on: the target within the painter's own clip.
  bool baseSet(RectSet& out) {
    if (!baseSetMade_) {
      if (!pathOnDevice(baseClip_, entryDevice_, baseClip_.fillRule() == Qt::WindingFill, baseSet_)) return false;
      baseSetMade_ = true;
    }
    out = baseSet_;
    return true;
  }

  // The clip combined with `given` by a mode of the records (1 and, 2 or,
  // 3 xor, 4 diff, 5 copy); no clip is all the picture.
  void combineClip(const RectSet& given, quint32 mode) {
    if (mode < 1 || mode > 5) return;
    RectSet cur, out;
    if (mode == 5) {
      out = given;
    } else if (!dc_.hasClip && !baseSet(cur)) {
      return;
    } else {
      if (dc_.hasClip) cur = dc_.clip;
      if (!RectSet::Combine(cur, given, RectSet::Op(mode), budget_, out)) return;
    }
    dc_.clip = out;
    dc_.hasClip = true;
    clipDirty_ = true;
  }

  void clipRect(const QRectF& r, bool exclude) {
    QTransform t;
    RectSet p;
    if (!painter_ || !transform(t) || !rectsOnDevice({r}, t * entryDevice_, p)) return;
    combineClip(p, exclude ? 4 : 1);
  }

  // SetMetaRgn: the clip joins the meta region, which every later clip
  // stays inside, and is itself cleared.
  void setMetaRegion() {
    if (dc_.hasClip) {
      RectSet meta = dc_.clip;
      if (dc_.hasMeta && !RectSet::Combine(dc_.meta, dc_.clip, RectSet::Op::And, budget_, meta)) return;
      dc_.meta = meta;
      dc_.hasMeta = true;
    }
    resetClip();
  }

  void resetClip() {
    dc_.hasClip = false;
    dc_.clip = RectSet();
    clipDirty_ = true;
  }

  // Hands the clip to the painter. The painter holds rows times rectangles
  // of a region at once: a clip of many rectangles over many rows goes in
  // pieces, and everything is drawn once per piece.
  bool setPainterClip() {
    pieces_.clear();
    clipEmpty_ = false;
    if (!dc_.hasClip && !dc_.hasMeta) {
      // The painter turns a clipping path into spans each time it is set,
      // as it does a fill.
      if (!spendFill(QTransform(), baseClip_, true)) return false;
      painter_->setTransform(entry_);
      painter_->setClipPath(baseClip_, Qt::ReplaceClip);
      return true;
    }
    RectSet base, shown;
    if (!baseSet(base)) return false;
    shown = base;
    if (dc_.hasClip && !RectSet::Combine(dc_.clip, base, RectSet::Op::And, budget_, shown)) return false;
    if (dc_.hasMeta && !RectSet::Combine(shown, dc_.meta, RectSet::Op::And, budget_, shown)) return false;
    const qint64 spans = shown.spanRows();
    if (!budget_.charge(MetafileCost::Clips, shown.rectCount()) || !budget_.charge(MetafileCost::Pixels, spans * 8))
      return false;
    pieces_ = shown.pieces(kMaxClipSpans);
    clipSpans_ = spans;
    clipEmpty_ = pieces_.empty();
    toDevicePixels();
    if (clipEmpty_) painter_->setClipRect(QRect(), Qt::ReplaceClip);
    else painter_->setClipRegion(pieces_.front(), Qt::ReplaceClip);
    return true;
  }

  // Draws with the clip set: at once, or once per piece of it.
  template <typename Draw>
  void clipped(Draw&& draw) {
    if (clipEmpty_) return;
    if (pieces_.size() <= 1) {
      draw();
      return;
    }
    const QTransform keep = painter_->worldTransform();
    for (const QRegion& piece : pieces_) {
      toDevicePixels();
      painter_->setClipRegion(piece, Qt::ReplaceClip);
      painter_->setWorldTransform(keep);
      draw();
    }
  }

  // How many times what is drawn now is drawn (once per piece of the clip).
  qint64 passes() const { return std::max<qint64>(1, qint64(pieces_.size())); }

  // ---------------------------------------------------------- state

  void saveDc() {
    if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
    else ++lostSaves_;
  }

  void restoreDc(qint64 n) {
    qint64 count = saved_.size() + lostSaves_;
    qint64 pops = n < 0 ? -n : count - n + 1;
    if (pops <= 0 || pops > count) return;
    const qint64 lost = std::min<qint64>(pops, lostSaves_);
    lostSaves_ -= lost;
    pops -= lost;
    if (pops <= 0) return;
    const DcState restored = saved_[saved_.size() - pops];
    saved_.resize(saved_.size() - pops);
    const bool clipChanged =
        restored.hasClip != dc_.hasClip || restored.hasClip || restored.hasMeta || dc_.hasMeta;
    dc_ = restored;
    inPath_ = false;
    if (clipChanged) clipDirty_ = true;
  }

  void select(const GdiObject& o) {
    switch (o.kind) {
      case GdiObject::Pen: dc_.pen = o.pen; break;
      case GdiObject::Brush: dc_.brush = o.brush; break;
      case GdiObject::Font: dc_.font = o.font; break;
      default: break;
    }
  }

  void selectStock(quint32 index) {
    static const int grays[] = {255, 192, 128, 64, 0};
    if (index <= 4) {
      dc_.brush = BrushState{0, QColor(grays[index], grays[index], grays[index]), 0, QImage(), QImage()};
    } else if (index == 5) {
      dc_.brush = BrushState{1, Qt::white, 0, QImage(), QImage()};
    } else if (index == 6 || index == 7) {
      dc_.pen = PenState{0, 0, index == 6 ? QColor(Qt::white) : QColor(Qt::black), {}, false};
    } else if (index == 8) {
      dc_.pen = PenState{5, 0, Qt::black, {}, false};
    } else if (index >= 10 && index <= 17) {
      dc_.font = FontState();
      if (index == 10) dc_.font.charset = 255;  // OEM_FIXED_FONT
    }
  }

  bool setWorld(const QTransform& x, quint32 mode) {
    QTransform w;
    switch (mode) {
      case 1: w = QTransform(); break;
      case 2: w = x * dc_.world; break;
      case 3: w = dc_.world * x; break;
      case 4: w = x; break;
      default: return false;
    }
    // A transform that runs away (or is given so) is refused.
    if (!finite(w)) return false;
    dc_.world = w;
    return true;
  }

  static QTransform xform(Span r, qint64 at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20));
  }

  // ---------------------------------------------------------- WMF

  int newWmfSlot() {
    int slot = -1;
    if (!freeSlots_.empty() && (freeSlots_.top() < nextSlot_)) {
      slot = freeSlots_.top();
      freeSlots_.pop();
    } else if (nextSlot_ < m_.handles) {
      slot = nextSlot_++;
    }
    return slot;
  }

  void addWmfObject(const GdiObject& o) {
    const int slot = newWmfSlot();
    if (slot >= 0) keepObject(quint32(slot), o);
  }

  // Objects hold their patterns (and the like) until deleted or replaced.
  void keepObject(quint32 key, GdiObject o) {
    if (o.held > 0 && !budget_.charge(MetafileCost::Bytes, o.held)) {
      o.brush.pattern = o.brush.mono = QImage();
      o.held = 0;
    }
    dropObject(key);
    objects_.insert(key, o);
  }

  bool dropObject(quint32 key) {
    const auto it = objects_.find(key);
    if (it == objects_.end()) return false;
    budget_.release(MetafileCost::Bytes, it->held);
    objects_.erase(it);
    return true;
  }

  // A DIB pattern brush, decoded as the pattern its bits hold; nothing is
  // decoded while only measuring.
  GdiObject patternBrush(Span info, Span bits, bool paletteIndexes) {
    GdiObject o;
    o.kind = GdiObject::Brush;
    o.brush.style = 3;
    if (!painter_) return o;
    o.brush.pattern = decodeDib(info, bits, paletteIndexes, nullptr, budget_, true).image;
    o.held = o.brush.pattern.sizeInBytes();
    return o;
  }

  // A monochrome pattern brush: its bits take the text and background
  // colours in force when it is used; a colour table, if any, is not read.
  // Other depths are colour patterns.
  GdiObject monoBrush(Span info, Span bits) {
    const quint32 hsize = info.u32(0);
    qint64 w = 0, h = 0;
    int bpp = 0;
    quint32 compression = 0;
    if (hsize == 12 && info.has(0, 12)) {
      w = info.u16(4), h = info.i16(6), bpp = info.u16(10);
    } else if (hsize >= 40 && info.has(0, hsize)) {
      w = info.i32(4), h = info.i32(8), bpp = info.u16(14), compression = info.u32(16);
    }
    if (bpp != 1 || compression != 0) return patternBrush(info, bits, false);
    GdiObject o;
    o.kind = GdiObject::Brush;
    o.brush.style = 3;
    const bool up = h > 0;
    h = std::abs(h);
    if (!painter_ || w <= 0 || h <= 0 || w * h > kMaxDibPixels) return o;
    const qint64 rows = std::min<qint64>(h, bits.n / (((w + 31) / 32) * 4));
    if (rows <= 0 || !budget_.charge(MetafileCost::Decoded, w * rows)) return o;
    o.brush.mono = MonoPattern(bits.p, bits.n, int(w), int(h), up);
    o.held = o.brush.mono.sizeInBytes();
    return o;
  }

  void runWmf() {
    const Span& d = m_.data;
    qint64 off = m_.firstRecord;
    while (budget_.charge(MetafileCost::Records, 1)) {
      if (!d.has(off, 6)) break;
      const qint64 size = qint64(d.u32(off)) * 2;
      const quint16 fn = d.u16(off + 4);
      if (size < 6 || !d.has(off, size)) break;
      if (fn == 0 || off == stopAt_) break;  // the end, or where a replay stops
      recordAt_ = off;
      wmfRecord(fn, d.sub(off + 6, size - 6));
      off += size;
    }
  }

  void wmfRecord(quint16 fn, Span r) {
    const auto pt = [&](qint64 at) { return QPointF(r.i16(at + 2), r.i16(at)); };  // y then x
    const auto box = [&](qint64 at) { return ltrb(r.i16(at + 6), r.i16(at + 4), r.i16(at + 2), r.i16(at)); };
    switch (fn) {
      case 0x0103: dc_.mapMode = r.u16(0); break;
      case 0x0102: dc_.bkMode = r.u16(0); break;
      case 0x0104: dc_.rop2 = r.u16(0); break;  // SetROP2
      case 0x0107: setStretchMode(r.u16(0)); break;  // SetStretchBltMode
      case 0x0108: dc_.charExtra = r.i16(0); break;    // SetTextCharExtra
      case 0x020A:                                     // SetTextJustification
        if (r.has(0, 4)) justify(r.i16(2), r.u16(0));
        break;
      case 0x0149: dc_.layout = r.u16(0); break;  // SetLayout
      case 0x0201: dc_.bkColor = colorRef(r.u32(0)); break;
      case 0x0209: dc_.textColor = colorRef(r.u32(0)); break;
      case 0x012E: dc_.textAlign = r.u16(0); break;
      case 0x0106: dc_.polyFill = r.u16(0); break;
      case 0x020B:
        if (r.has(0, 4)) dc_.winOrg = pt(0);
        break;
      case 0x020C:
        if (r.has(0, 4) && r.i16(0) != 0 && r.i16(2) != 0) dc_.winExt = QSizeF(r.i16(2), r.i16(0));
        break;
      case 0x020F:  // OffsetWindowOrg
        if (r.has(0, 4)) dc_.winOrg += pt(0);
        break;
      case 0x0410:  // ScaleWindowExt
        if (r.has(0, 8) && r.i16(0) != 0 && r.i16(4) != 0) {
          const QSizeF e(dc_.winExt.width() * r.i16(6) / r.i16(4), dc_.winExt.height() * r.i16(2) / r.i16(0));
          if (e.width() != 0 && e.height() != 0) dc_.winExt = e;
        }
        break;
      case 0x001E: saveDc(); break;
      case 0x0127: restoreDc(r.i16(0)); break;
      case 0x0214:
        if (r.has(0, 4)) dc_.cur = pt(0);
        break;
      case 0x0213:
        if (r.has(0, 4)) lineFromCurrent(QPolygonF{pt(0)}, false);
        break;
      case 0x041B:
        if (r.has(0, 8)) {
          QPainterPath p;
          p.addRect(insideFrame(box(0)));
          drawPath(p, true, true);
        }
        break;
      case 0x061C:
        if (r.has(0, 12)) {
          QPainterPath p;
          p.addRoundedRect(insideFrame(box(4)), std::abs(r.i16(2)) / 2.0, std::abs(r.i16(0)) / 2.0);
          drawPath(p, true, true);
        }
        break;
      case 0x0418:
        if (r.has(0, 8)) {
          QPainterPath p;
          p.addEllipse(insideFrame(box(0)));
          drawPath(p, true, true);
        }
        break;
      case 0x0817:
      case 0x081A:
      case 0x0830:
        if (r.has(0, 16)) arc(insideFrame(box(8)), pt(4), pt(0), fn == 0x0817 ? 0 : fn == 0x0830 ? 1 : 2);
        break;
      case 0x0324:
      case 0x0325: {
        const qint64 n = r.i16(0);
        if (n <= 0 || !r.has(2, n * 4)) break;
        QPolygonF poly;
        poly.reserve(n);
        for (qint64 i = 0; i < n; ++i) poly << QPointF(r.i16(2 + 4 * i), r.i16(4 + 4 * i));
        polyline(poly, fn == 0x0324, fn == 0x0324);
        break;
      }
      case 0x0538: {
        const qint64 polys = r.u16(0);
        if (polys == 0 || !r.has(2, polys * 2)) break;
        qint64 at = 2 + polys * 2, total = 0;
        for (qint64 i = 0; i < polys; ++i) total += r.u16(2 + 2 * i);
        if (!r.has(at, total * 4) || !spend(total)) break;
        std::vector<QPolygonF> list(polys);
        for (qint64 i = 0; i < polys; ++i) {
          const qint64 n = r.u16(2 + 2 * i);
          for (qint64 k = 0; k < n; ++k, at += 4) list[i] << QPointF(r.i16(at), r.i16(at + 2));
        }
        polyPolygon(list, true);
        break;
      }
      case 0x02FA: {  // CreatePenIndirect
        GdiObject o;
        o.kind = GdiObject::Pen;
        o.pen = PenState{r.u16(0), double(std::abs(r.i16(2))), colorRef(r.u32(6)), {}, false};
        addWmfObject(o);
        break;
      }
      case 0x02FC: {  // CreateBrushIndirect
        GdiObject o;
        o.kind = GdiObject::Brush;
        o.brush.style = r.u16(0);
        o.brush.color = colorRef(r.u32(2));
        o.brush.hatch = r.u16(6);
        if (o.brush.style == 3 || o.brush.style == 5 || o.brush.style == 6) o.brush.style = 0;
        addWmfObject(o);
        break;
      }
      case 0x02FB: {  // CreateFontIndirect
        GdiObject o;
        o.kind = GdiObject::Font;
        o.font.height = r.i16(0);
        o.font.escapement = r.i16(4);
        o.font.weight = r.i16(8);
        o.font.italic = r.u8(10);
        o.font.underline = r.u8(11);
        o.font.strike = r.u8(12);
        o.font.charset = r.u8(13);
        qint64 faceBytes = 0;
        while (faceBytes < 32 && r.has(18 + faceBytes, 1) && r.u8(18 + faceBytes)) ++faceBytes;
        o.font.face = DecodeMetafileText(r.p + 18, faceBytes, o.font.charset);
        addWmfObject(o);
        break;
      }
      case 0x0142: {  // DIBCreatePatternBrush
        // A plain pattern (BS_PATTERN) is made a device bitmap: of one bit,
        // a monochrome brush. Its colours are RGB whatever the record says.
        const bool plain = r.u16(0) == 3, indexes = !plain && r.u16(2) == 1;
        const Span dib = r.sub(4, r.n - 4);
        const qint64 info = dibInfoSize(dib, indexes);
        if (info > 0 && dib.has(0, info)) {
          const Span head = dib.sub(0, info), bits = dib.sub(info, dib.n - info);
          addWmfObject(plain ? monoBrush(head, bits) : patternBrush(head, bits, indexes));
        } else {
          GdiObject o;
          o.kind = GdiObject::Brush;
          o.brush.style = 3;
          addWmfObject(o);
        }
        break;
      }
      case 0x01F9:  // CreatePatternBrush (a device bitmap)
        addWmfObject(devicePatternBrush(r));
        break;
      case 0x00F7:  // CreatePalette
        addWmfObject(paletteObject(r, 4, r.u16(2)));
        break;
      case 0x0234:  // SelectPalette
        if (r.has(0, 2)) dc_.palette = r.u16(0);
        break;
      case 0x0037:  // SetPalEntries, of the selected palette
        if (r.has(0, 4)) setPaletteEntries(dc_.palette, r, r.u16(0), r.u16(2), 4);
        break;
      case 0x06FF:  // CreateRegion
      case 0x0228:  // FillRegion
      case 0x012B:  // PaintRegion
      case 0x0429:  // FrameRegion
      case 0x012A:  // InvertRegion
      case 0x012C:  // SelectClipRegion
        wmfRegion(fn, r);
        break;
      case 0x0220:  // OffsetClipRgn
        if (r.has(0, 4)) offsetClip(pt(0));
        break;
      case 0x0922:  // BitBlt and StretchBlt of a device bitmap
      case 0x0B23:
        oldBlt(r, fn == 0x0B23);
        break;
      case 0x0419:  // FloodFill
        if (r.has(0, 8)) floodFill(pt(4), r.u32(0), false);
        break;
      case 0x0548:  // ExtFloodFill
        if (r.has(0, 10)) floodFill(pt(6), r.u32(2), r.u16(0) == 1);
        break;
      case 0x012D: {
        const auto it = objects_.constFind(r.u16(0));
        if (it != objects_.constEnd()) select(*it);
        break;
      }
      case 0x01F0:
        if (dropObject(r.u16(0))) freeSlots_.push(r.u16(0));
        break;
      case 0x0521: {  // TextOut
        const qint64 n = r.i16(0);
        if (n <= 0 || !r.has(2, n)) break;
        const qint64 at = 2 + ((n + 1) & ~1);
        if (!r.has(at, 4)) break;
        text(QPointF(r.i16(at + 2), r.i16(at)), narrowText(r, 2, n, nullptr), {}, 0, nullptr);
        break;
      }
      case 0x0A32: {  // ExtTextOut
        if (!r.has(0, 8)) break;
        const QPointF ref = pt(0);
        const qint64 n = r.i16(4);
        const quint16 options = r.u16(6);
        qint64 at = 8;
        QRectF rect;
        const bool hasRect = options & 6;
        if (hasRect) {
          if (!r.has(at, 8)) break;
          rect = ltrb(r.i16(at), r.i16(at + 2), r.i16(at + 4), r.i16(at + 6));
          at += 8;
        }
        if (n < 0 || !r.has(at, n)) break;
        const qint64 textAt = at;
        at += (n + 1) & ~1;
        // One spacing per byte.
        std::vector<double> dx;
        if (n > 0 && r.has(at, n * 2))
          for (qint64 i = 0; i < n; ++i) dx.push_back(r.i16(at + 2 * i));
        const QString s = narrowText(r, textAt, n, &dx);
        text(ref, s, dx, options, hasRect ? &rect : nullptr);
        break;
      }
      case 0x0416:
        if (r.has(0, 8)) clipRect(box(0), false);
        break;
      case 0x0415:
        if (r.has(0, 8)) clipRect(box(0), true);
        break;
      case 0x041F:                      // SetPixel
        if (r.has(0, 8)) fillRect(QRectF(pt(4), QSizeF(1, 1)), colorRef(r.u32(0)));
        break;
      case 0x061D:  // PatBlt
        if (r.has(0, 12)) patternBlt(QRectF(r.i16(10), r.i16(8), r.i16(6), r.i16(4)), r.u32(0));
        break;
      case 0x0940: {  // DIBBitBlt
        if (r.n == 18) {
          patternBlt(QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)), r.u32(0));
          break;
        }
        if (!r.has(0, 16)) break;
        wmfDib(r.sub(16, r.n - 16), 0, QRectF(r.i16(14), r.i16(12), r.i16(10), r.i16(8)),
               QRectF(r.i16(6), r.i16(4), r.i16(10), r.i16(8)), r.u32(0), false);
        break;
      }
      case 0x0B41: {  // DIBStretchBlt
        if (r.n == 22) {
          patternBlt(QRectF(r.i16(20), r.i16(18), r.i16(16), r.i16(14)), r.u32(0));
          break;
        }
        if (!r.has(0, 20)) break;
        wmfDib(r.sub(20, r.n - 20), 0, QRectF(r.i16(18), r.i16(16), r.i16(14), r.i16(12)),
               QRectF(r.i16(10), r.i16(8), r.i16(6), r.i16(4)), r.u32(0), false);
        break;
      }
      case 0x0F43:  // StretchDIB
        if (!r.has(0, 22)) break;
        wmfDib(r.sub(22, r.n - 22), r.u16(4), QRectF(r.i16(20), r.i16(18), r.i16(16), r.i16(14)),
               QRectF(r.i16(12), r.i16(10), r.i16(8), r.i16(6)), r.u32(0), true);
        break;
      case 0x0D33:  // SetDIBitsToDevice
        if (!r.has(0, 18)) break;
        wmfDib(r.sub(18, r.n - 18), r.u16(0), QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)),
               QRectF(r.i16(8), r.i16(6), r.i16(12), r.i16(10)), 0x00CC0020, true);
        break;
      default: break;  // escapes, palettes, regions and the like are skipped
    }
  }

  void wmfDib(Span dib, quint16 usage, const QRectF& dest, QRectF source, quint32 rop, bool fromBottom) {
    const qint64 info = dibInfoSize(dib, usage == 1);
    if (info <= 0 || !dib.has(0, info) || dibSize(dib).isEmpty() || !beginBitmap(dest)) return;
    bool up = true;
    const Dib d = decodeDib(dib.sub(0, info), dib.sub(info, dib.n - info), usage == 1, &up, budget_);
    if (d.isNull()) return;
    if (fromBottom && up) source.moveTop(d.height - source.y() - source.height());
    QRectF to = dest;
    if (d.clip(to, source)) bitmap(to, d.image, source, rop);
  }

  // ---------------------------------------------------------- EMF

  void runEmf() {
    const Span& d = m_.data;
    qint64 off = 0;
    while (budget_.charge(MetafileCost::Records, 1)) {
      if (!d.has(off, 8)) break;
      const quint32 type = d.u32(off);
      const qint64 size = d.u32(off + 4);
      if (size < 8 || !d.has(off, size)) break;
      if (type == 14 || off == stopAt_) break;  // the end, or where a replay stops
      recordAt_ = off;
      if (off > 0) {
        // A path keeps its points where they were on the device when they
        // were given, until it is used: before a record that may add to it
        // or use it, it is moved into the units of the mapping in force.
        if ((inPath_ || !path_.isEmpty()) && !changesMapping(type)) keepPathOnDevice();
        emfRecord(type, d.sub(off, size));
      }
      off += size;
    }
  }

  QPolygonF points(Span r, qint64 at, qint64 n, bool small) {
    QPolygonF poly;
    poly.reserve(n);
    for (qint64 i = 0; i < n; ++i)
      poly << (small ? QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)) : QPointF(r.i32(at + 8 * i), r.i32(at + 8 * i + 4)));
    return poly;
  }

  // The points of a poly record (16- or 32-bit), or none when they do not fit.
  bool polyPoints(Span r, bool small, QPolygonF& out) {
    const qint64 n = r.u32(24), each = small ? 4 : 8;
    if (n == 0 || n > r.n / each || !r.has(28, n * each) || !spend(n)) return false;
    out = points(r, 28, n, small);
    return true;
  }

  bool polyPolys(Span r, bool small, std::vector<QPolygonF>& out) {
    const qint64 polys = r.u32(24), total = r.u32(28), each = small ? 4 : 8;
    if (polys == 0 || polys > r.n / 4 || total > r.n / each || !r.has(32, polys * 4)) return false;
    const qint64 at = 32 + polys * 4;
    if (!r.has(at, total * each) || !spend(total + polys)) return false;
    qint64 sum = 0;
    for (qint64 i = 0; i < polys; ++i) sum += r.u32(32 + 4 * i);
    if (sum != total) return false;
    out.resize(polys);
    qint64 p = at;
    for (qint64 i = 0; i < polys; ++i) {
      const qint64 n = r.u32(32 + 4 * i);
      out[i] = points(r, p, n, small);
      p += n * each;
    }
    return true;
  }

  static QRectF rectl(Span r, qint64 at) { return ltrb(r.i32(at), r.i32(at + 4), r.i32(at + 8), r.i32(at + 12)); }
  static QPointF pointl(Span r, qint64 at) { return QPointF(r.i32(at), r.i32(at + 4)); }

  // The bitmap of a record, decoded only when there is room for it and
  // somewhere to draw it.
  Dib emfDib(Span r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits, quint32 usage, bool* up,
             const QRectF& dest) {
    if (!r.has(offBmi, cbBmi) || !r.has(offBits, cbBits) || cbBmi == 0) return {};
    if (dibSize(r.sub(offBmi, cbBmi)).isEmpty() || !beginBitmap(dest)) return {};
    return decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), usage == 1, up, budget_);
  }

  void emfRecord(quint32 type, Span r) {
    switch (type) {
      case 2:
      case 85: {
        QPolygonF p;
        if (polyPoints(r, type == 85, p)) bezier(p);
        break;
      }
      case 3:
      case 4:
      case 86:
      case 87: {
        QPolygonF p;
        const bool closed = type == 3 || type == 86;
        if (polyPoints(r, type >= 85, p)) {
          if (inPath_) {
            QPainterPath path(p.first());
            for (qsizetype i = 1; i < p.size(); ++i) path.lineTo(p[i]);
            if (closed) path.closeSubpath();
            path_.addPath(path);
            newFigure_ = true;
          } else {
            polyline(p, closed, closed);
          }
        }
        break;
      }
      case 5:
      case 6:
      case 88:
      case 89: {
        QPolygonF p;
        if (polyPoints(r, type >= 85, p)) lineFromCurrent(p, type == 5 || type == 88);
        break;
      }
      case 7:
      case 8:
      case 90:
      case 91: {
        std::vector<QPolygonF> polys;
        if (polyPolys(r, type >= 90, polys)) polyPolygon(polys, type == 8 || type == 91);
        break;
      }
      case 56:
      case 92: polyDraw(r, type == 92); break;
      case 9:
        if (r.has(8, 8) && r.i32(8) != 0 && r.i32(12) != 0) dc_.winExt = QSizeF(r.i32(8), r.i32(12));
        break;
      case 10:
        if (r.has(8, 8)) dc_.winOrg = pointl(r, 8);
        break;
      case 11:
        if (r.has(8, 8) && r.i32(8) != 0 && r.i32(12) != 0) dc_.vpExt = QSizeF(r.i32(8), r.i32(12));
        break;
      case 12:
        if (r.has(8, 8)) dc_.vpOrg = pointl(r, 8);
        break;
      case 31:
      case 32: {
        if (!r.has(8, 16) || r.i32(12) == 0 || r.i32(20) == 0) break;
        QSizeF& e = type == 31 ? dc_.vpExt : dc_.winExt;
        const QSizeF n(e.width() * r.i32(8) / r.i32(12), e.height() * r.i32(16) / r.i32(20));
        if (n.width() != 0 && n.height() != 0 && std::isfinite(n.width()) && std::isfinite(n.height())) e = n;
        break;
      }
      case 15:
        if (r.has(8, 12)) fillRect(QRectF(pointl(r, 8), QSizeF(1, 1)), colorRef(r.u32(16)));
        break;
      case 17: dc_.mapMode = int(r.u32(8)); break;
      case 18: dc_.bkMode = int(r.u32(8)); break;
      case 20: dc_.rop2 = int(r.u32(8)); break;  // SetROP2
      case 21: setStretchMode(r.u32(8)); break;  // SetStretchBltMode
      case 19: dc_.polyFill = int(r.u32(8)); break;
      case 22: dc_.textAlign = int(r.u32(8)); break;
      case 24: dc_.textColor = colorRef(r.u32(8)); break;
      case 25: dc_.bkColor = colorRef(r.u32(8)); break;
      case 26:  // OffsetClipRgn
        if (r.has(8, 8)) offsetClip(pointl(r, 8));
        break;
      case 27:
        if (r.has(8, 8)) dc_.cur = pointl(r, 8), newFigure_ = true;
        break;
      case 29:
      case 30:
        if (r.has(8, 16)) clipRect(rectl(r, 8), type == 29);
        break;
      case 33: saveDc(); break;
      case 34: restoreDc(r.i32(8)); break;
      case 35:
        if (r.has(8, 24)) setWorld(xform(r, 8), 4);
        break;
      case 36:
        if (r.has(8, 28)) setWorld(xform(r, 8), r.u32(32));
        break;
      case 37: {
        const quint32 h = r.u32(8);
        if (h & 0x80000000u) {
          selectStock(h & 0x7FFFFFFFu);
        } else {
          const auto it = objects_.constFind(h);
          if (it != objects_.constEnd()) select(*it);
        }
        break;
      }
      case 38:  // CreatePen
        if (r.has(8, 20)) {
          GdiObject o;
          o.kind = GdiObject::Pen;
          o.pen = PenState{int(r.u32(12)), double(std::abs(qint64(r.i32(16)))), colorRef(r.u32(24)), {}, false};
          addEmfObject(r.u32(8), o);
        }
        break;
      case 95:  // ExtCreatePen
        if (r.has(8, 40)) {
          GdiObject o;
          o.kind = GdiObject::Pen;
          o.pen = PenState{int(r.u32(28)), double(r.u32(32)), colorRef(r.u32(40)), userStyle(r),
                           (r.u32(28) & 0x10000u) != 0};
          if (r.u32(36) == 1) o.pen.style = 5;  // a null brush draws nothing
          addEmfObject(r.u32(8), o);
        }
        break;
      case 39:  // CreateBrushIndirect
        if (r.has(8, 16)) {
          GdiObject o;
          o.kind = GdiObject::Brush;
          o.brush.style = int(r.u32(12));
          o.brush.color = colorRef(r.u32(16));
          o.brush.hatch = int(r.u32(20));
          if (o.brush.style == 3 || o.brush.style == 5 || o.brush.style == 6) o.brush.style = 0;
          addEmfObject(r.u32(8), o);
        }
        break;
      case 93:
      case 94:  // CreateMonoBrush, CreateDIBPatternBrushPt
        if (r.has(8, 24)) {
          const qint64 offBmi = r.u32(16), cbBmi = r.u32(20), offBits = r.u32(24), cbBits = r.u32(28);
          GdiObject o;
          if (r.has(offBmi, cbBmi) && r.has(offBits, cbBits) && cbBmi > 0) {
            const Span info = r.sub(offBmi, cbBmi), bits = r.sub(offBits, cbBits);
            o = type == 93 ? monoBrush(info, bits) : patternBrush(info, bits, r.u32(12) == 1);
          } else {
            o.kind = GdiObject::Brush;
            o.brush.style = 3;
          }
          addEmfObject(r.u32(8), o);
        }
        break;
      case 82:  // ExtCreateFontIndirectW
        if (r.has(8, 36)) {
          GdiObject o;
          o.kind = GdiObject::Font;
          o.font.height = r.i32(12);
          o.font.escapement = r.i32(20);
          o.font.weight = r.i32(28);
          o.font.italic = r.u8(32);
          o.font.underline = r.u8(33);
          o.font.strike = r.u8(34);
          o.font.charset = r.u8(35);
          for (qint64 i = 0; i < 32 && r.has(40 + 2 * i, 2) && r.u16(40 + 2 * i); ++i)
            o.font.face.append(QChar(r.u16(40 + 2 * i)));
          addEmfObject(r.u32(8), o);
        }
        break;
      case 49:  // CreatePalette
        if (r.has(8, 4)) addEmfObject(r.u32(8), paletteObject(r, 16, r.u16(14)));
        break;
      case 48:  // SelectPalette
        if (r.has(8, 4)) dc_.palette = r.u32(8);
        break;
      case 50:  // SetPaletteEntries
        if (r.has(8, 12)) setPaletteEntries(r.u32(8), r, r.u32(12), r.u32(16), 20);
        break;
      case 40:
        if (r.u32(8) < 0x80000000u) dropObject(r.u32(8));
        break;
      case 41:  // AngleArc
        if (r.has(8, 20)) {
          const QPointF c = pointl(r, 8);
          const double rad = r.u32(16), start = r.f32(20), sweep = r.f32(24);
          if (!std::isfinite(start) || !std::isfinite(sweep) || std::abs(sweep) > 3600) break;
          const QRectF box(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
          QPainterPath own;
          QPainterPath& path = pathFromCurrent(own);
          if (!addArc(path, box, start, sweep)) break;
          dc_.cur = path.currentPosition();
          if (!inPath_) drawPath(path, false, true);
        }
        break;
      case 42:
      case 43:
        if (r.has(8, 16)) {
          QPainterPath p;
          if (type == 42) p.addEllipse(insideFrame(rectl(r, 8)));
          else p.addRect(insideFrame(rectl(r, 8)));
          drawPath(p, true, true);
        }
        break;
      case 44:
        if (r.has(8, 24)) {
          QPainterPath p;
          p.addRoundedRect(insideFrame(rectl(r, 8)), std::abs(r.i32(24)) / 2.0, std::abs(r.i32(28)) / 2.0);
          drawPath(p, true, true);
        }
        break;
      case 45:
      case 46:
      case 47:
      case 55:
        if (r.has(8, 32))
          arc(insideFrame(rectl(r, 8)), pointl(r, 24), pointl(r, 32),
              type == 45 ? 0 : type == 46 ? 1 : type == 47 ? 2 : 3);
        break;
      case 54:
        if (r.has(8, 8)) lineFromCurrent(QPolygonF{pointl(r, 8)}, false);
        break;
      case 57: dc_.arcDir = int(r.u32(8)); break;
      case 13:  // SetBrushOrgEx
        if (r.has(8, 8))
          dc_.brushOrg = QPoint(std::clamp(r.i32(8), -(1 << 20), 1 << 20), std::clamp(r.i32(12), -(1 << 20), 1 << 20));
        break;
      case 28: setMetaRegion(); break;
      case 58:  // SetMiterLimit: a float, written by some as a whole number
        if (r.has(8, 4)) {
          const double limit = r.u32(8) < 0x00800000u ? double(r.u32(8)) : double(r.f32(8));
          if (limit >= 1 && std::isfinite(limit)) dc_.miterLimit = std::min(limit, 1e4);
        }
        break;
      case 65: flattenPath(); break;
      case 115: dc_.layout = r.u32(8); break;  // SetLayout
      case 120:  // SetTextJustification
        if (r.has(8, 8)) justify(r.i32(8), r.i32(12));
        break;
      case 59:
        inPath_ = true;
        newFigure_ = true;
        path_ = QPainterPath();
        break;
      case 60: inPath_ = false; break;
      case 61:
        if (inPath_) path_.closeSubpath(), newFigure_ = true;
        break;
      case 62:
      case 63:
      case 64: {
        inPath_ = false;
        const QPainterPath p = path_;
        path_ = QPainterPath();
        drawPath(p, type != 64, type != 62);
        break;
      }
      case 66:  // WidenPath: the path becomes the outline the pen would draw of it
        if (!path_.isEmpty()) widenPath();
        break;
      case 68:
        inPath_ = false;
        path_ = QPainterPath();
        break;
      case 67: {  // SelectClipPath, by the fill mode in force
        QTransform t;
        RectSet p;
        inPath_ = false;
        if (painter_ && transform(t) && pathOnDevice(path_, t * entryDevice_, dc_.polyFill == 2, p))
          combineClip(p, r.u32(8));
        path_ = QPainterPath();
        break;
      }
      case 75: extSelectClipRgn(r); break;
      case 76:
      case 77: {  // BitBlt, StretchBlt
        if (!r.has(8, 92)) break;
        const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const quint32 rop = r.u32(40);
        if (r.u32(88) == 0) {
          patternBlt(dest, rop);
          break;
        }
        const Dib img = emfDib(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80), nullptr, dest);
        QSizeF size(r.i32(32), r.i32(36));
        if (type == 77 && r.has(100, 8)) size = QSizeF(r.i32(100), r.i32(104));
        QRectF to = dest, src = sourceXform(r, 52).mapRect(QRectF(QPointF(r.i32(44), r.i32(48)), size));
        if (img.clip(to, src)) bitmap(to, img.image, src, rop);
        break;
      }
      case 80: {  // SetDIBitsToDevice
        if (!r.has(8, 68)) break;
        bool up = true;
        const QRectF dest(r.i32(24), r.i32(28), r.i32(40), r.i32(44));
        const Dib img = emfDib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64), &up, dest);
        QRectF to = dest, src(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        if (up && !img.isNull()) src.moveTop(img.height - src.y() - src.height());
        if (img.clip(to, src)) bitmap(to, img.image, src, 0x00CC0020);
        break;
      }
      case 81: {  // StretchDIBits
        if (!r.has(8, 72)) break;
        const QRectF dest(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
        if (r.u32(52) == 0) {
          patternBlt(dest, r.u32(68));
          break;
        }
        bool up = true;
        const Dib img = emfDib(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64), &up, dest);
        QRectF to = dest, src(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        if (up && !img.isNull()) src.moveTop(img.height - src.y() - src.height());
        if (img.clip(to, src)) bitmap(to, img.image, src, r.u32(68));
        break;
      }
      case 83:
      case 84: emfText(r, type == 84, 36); break;
      case 96:
      case 97: {  // PolyTextOutA, PolyTextOutW
        const qint64 n = r.u32(36);
        if (n > r.n / 40 || !r.has(40, n * 40)) break;
        for (qint64 i = 0; i < n; ++i) emfText(r, type == 97, 40 + 40 * i);
        break;
      }
      case 71:
      case 72:
      case 73:
      case 74: emfRegion(type, r); break;  // FillRgn, FrameRgn, InvertRgn, PaintRgn
      case 53:                             // ExtFloodFill
        if (r.has(8, 16)) floodFill(pointl(r, 8), r.u32(16), r.u32(20) == 1);
        break;
      case 78: maskBlt(r); break;
      case 79: plgBlt(r); break;
      case 108: smallText(r); break;
      case 114:
      case 116: blendBlt(r, type == 114); break;  // AlphaBlend, TransparentBlt
      case 118: gradientFill(r); break;
      default: break;  // comments (EMF+ among them), palettes, colour matching and the like
    }
  }

  void addEmfObject(quint32 index, const GdiObject& o) {
    // Index 0 is the metafile itself.
    if (index == 0 || index >= 0x10000u) return;
    keepObject(index, o);
  }

  void polyDraw(Span r, bool small) {
    const qint64 n = r.u32(24), each = small ? 4 : 8;
    if (n == 0 || n > r.n / each || !r.has(28, n * each + n) || !spend(n)) return;
    const QPolygonF p = points(r, 28, n, small);
    const qint64 types = 28 + n * each;
    QPainterPath own;
    QPainterPath& path = pathFromCurrent(own);
    for (qint64 i = 0; i < n; ++i) {
      const quint8 t = r.u8(types + i);
      switch (t & ~1) {
        case 6: path.moveTo(p[i]); break;
        case 2: path.lineTo(p[i]); break;
        case 4:
          if (i + 2 < n) {
            path.cubicTo(p[i], p[i + 1], p[i + 2]);
            i += 2;
          }
          break;
        default: break;
      }
      if (t & 1) path.closeSubpath(), newFigure_ = true;
    }
    dc_.cur = path.currentPosition();
    if (!inPath_) drawPath(path, false, true);
  }

  void extSelectClipRgn(Span r) {
    const qint64 cb = r.u32(8);
    const quint32 mode = r.u32(12);
    if (cb == 0) {
      if (mode == 5) resetClip();
      return;
    }
    if (!r.has(16, cb) || cb < 32) return;
    const qint64 count = r.u32(16 + 8);
    if (count > kMaxRegionRects || !r.has(16 + 32, count * 16) || !painter_) return;
    // Region rectangles are in device units: only the frame's mapping applies.
    QList<QRectF> rects;
    rects.reserve(count);
    for (qint64 i = 0; i < count; ++i) rects.push_back(rectl(r, 48 + 16 * i));
    RectSet region;
    if (rectsOnDevice(rects, base_ * entryDevice_, region)) combineClip(region, mode);
  }

  // One text of ExtTextOut or PolyTextOut: its fields start at `at`, its
  // offsets count from the record's start, which gives the graphics mode.
  void emfText(Span r, bool wide, qint64 at) {
    if (!r.has(at, 40)) return;
    const QPointF ref = pointl(r, at);
    const qint64 n = r.u32(at + 8), off = r.u32(at + 12);
    const quint32 options = r.u32(at + 16);
    const QRectF rect = rectl(r, at + 20);
    const qint64 offDx = r.u32(at + 36);
    if (n > kMaxTextChars || !r.has(off, n * (wide ? 2 : 1))) return;
    const bool glyphs = options & 0x10;  // ETO_GLYPH_INDEX: 16-bit glyph numbers
    if (glyphs && !wide) return;
    std::vector<double> dx;
    const qint64 step = (options & 0x2000) ? 8 : 4;  // ETO_PDY: pairs
    if (offDx && r.has(offDx, n * step))
      for (qint64 i = 0; i < n; ++i) dx.push_back(r.i32(offDx + step * i));
    QString s;
    if (wide) {
      s.resize(n);
      for (qint64 i = 0; i < n; ++i) s[i] = QChar(r.u16(off + 2 * i));
    } else {
      s = narrowText(r, off, n, &dx);  // one spacing per byte
    }
    text(ref, s, dx, options, (options & 6) ? &rect : nullptr, glyphs, r.u32(24) == 2);  // GM_ADVANCED
  }

  // ---------------------------------------------------------- regions, flood fills, masked blits

  // The brush a record names: one of the table, or (EMF) a stock one.
  bool brushNamed(quint32 handle, BrushState& out) {
    if (!wmf_ && (handle & 0x80000000u)) {
      if ((handle & 0x7FFFFFFFu) > 5) return false;
      const BrushState keep = dc_.brush;
      selectStock(handle & 0x7FFFFFFFu);
      out = dc_.brush;
      dc_.brush = keep;
      return true;
    }
    const auto it = objects_.constFind(handle);
    if (it == objects_.constEnd() || it->kind != GdiObject::Brush) return false;
    out = it->brush;
    return true;
  }

  // Fills a region given in logical units with a brush, or (without one)
  // inverts what lies under it (exclusive-or with `with`). Regions cover
  // whole pixels: no smoothing.
  void paintRegion(const QPainterPath& region, const BrushState* b, const QBrush& with = Qt::white) {
    if (region.isEmpty()) return;
    if (!painter_) {
      measure(region.boundingRect());
      return;
    }
    QTransform t;
    if (!prepare(t) || !spendArea(t, region.boundingRect())) return;
    const bool smooth = painter_->testRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    const QPainter::CompositionMode mode = painter_->compositionMode();
    clipped([&] {
      if (b) {
        if (b->style != 1) painter_->fillPath(region, placed(brushOf(*b)));
      } else if (painter_->paintEngine() && painter_->paintEngine()->hasFeature(QPaintEngine::BlendModes)) {
        // Pictures are shown over white: where nothing is drawn yet, white is inverted.
        painter_->setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter_->fillPath(region, Qt::white);
        painter_->setCompositionMode(QPainter::CompositionMode_Difference);
        painter_->fillPath(region, placed(with));
        painter_->setCompositionMode(mode);
      } else {
        // A device that cannot mix with what it holds: the page's white inverted.
        const QColor c = with.color();
        painter_->fillPath(region, QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
      }
    });
    painter_->setCompositionMode(mode);
    painter_->setRenderHint(QPainter::Antialiasing, smooth);
  }

  const QList<QRect>* wmfRegionObject(quint16 slot) const {
    const auto it = objects_.constFind(slot);
    return it != objects_.constEnd() && it->kind == GdiObject::Region ? &it->region : nullptr;
  }

  void wmfRegion(quint16 fn, Span r) {
    if (fn == 0x06FF) {
      GdiObject o;
      o.kind = GdiObject::Region;
      // A region that cannot be read still takes its place in the table.
      if (!ReadWmfRegionRects(r.p, r.n, o.region) || !spend(o.region.size())) o.region.clear();
      o.held = qint64(o.region.size()) * qint64(sizeof(QRect));
      addWmfObject(o);
      return;
    }
    if (!r.has(0, 2)) return;
    const QList<QRect>* region = wmfRegionObject(r.u16(0));
    if (fn == 0x012C) {  // SelectClipRegion: none (or not a region) clips nothing
      QTransform t;
      RectSet set;
      if (!region) resetClip();
      else if (painter_ && transform(t) && rectsOnDevice(QList<QRectF>(region->begin(), region->end()), t * entryDevice_, set))
        combineClip(set, 5);
      return;
    }
    if (!region || !spend(region->size())) return;
    BrushState b = dc_.brush;
    switch (fn) {
      case 0x0228:
        if (r.has(2, 2) && brushNamed(r.u16(2), b)) paintRegion(RegionPath(*region), &b);
        break;
      case 0x0429:
        if (r.has(2, 6) && brushNamed(r.u16(2), b)) paintRegion(RegionFramePath(*region, r.i16(6), r.i16(4)), &b);
        break;
      case 0x012B: paintRegion(RegionPath(*region), &b); break;
      case 0x012A: paintRegion(RegionPath(*region), nullptr); break;
      default: break;
    }
  }

  void emfRegion(quint32 type, Span r) {
    const qint64 cb = r.u32(24);
    const qint64 at = type == 71 ? 32 : type == 72 ? 40 : 28;
    QList<QRect> rects;
    if (!r.has(at, cb) || !ReadEmfRegionRects(r.p + at, cb, rects) || !spend(rects.size())) return;
    BrushState b = dc_.brush;
    if ((type == 71 || type == 72) && !brushNamed(r.u32(28), b)) return;
    if (type == 72) paintRegion(RegionFramePath(rects, r.i32(32), r.i32(36)), &b);
    else paintRegion(RegionPath(rects), type == 73 ? nullptr : &b);
  }

  // Fills with the current brush from a point of the target's pixels, out
  // to a border colour or over a surface colour. Devices whose pixels
  // cannot be read (screens, printers) get the picture drawn so far again
  // into a scratch picture at their resolution, which the fill then reads.
  void floodFill(QPointF at, quint32 colorRef32, bool surface) {
    QTransform t;
    if (!painter_ || !prepare(t) || dc_.brush.style == 1 || floods_ >= kMaxFloodFills) return;
    ++floods_;
    const QPointF device = painter_->deviceTransform().map(at);
    if (!std::isfinite(device.x()) || !std::isfinite(device.y())) return;
    const QPoint start(int(std::floor(std::clamp(device.x(), -1e9, 1e9))), int(std::floor(std::clamp(device.y(), -1e9, 1e9))));
    QRectF within = entryDevice_.mapRect(baseClip_.boundingRect());
    if (dc_.hasClip) within &= QRectF(dc_.clip.boundingRect());
    if (dc_.hasMeta) within &= QRectF(dc_.meta.boundingRect());
    QRect bounds = within.toAlignedRect();
    if (!bounds.contains(start)) return;
    const QColor c = colorRef(colorRef32);
    QImage mask;
    qint64 filled = 0;
    if (painter_->device()->devType() == QInternal::Image) {
      const auto* image = static_cast<const QImage*>(painter_->device());
      bounds &= image->rect();
      if (!chargeFlood(bounds)) return;
      mask = FloodFillMask(*image, start, bounds, c.rgb(), surface, kMaxFloodPixels - floodPixels_, &filled);
    } else {
      if (replays_ >= kMaxFloodReplays || qint64(bounds.width()) * bounds.height() > kMaxFloodScratchPixels ||
          !chargeFlood(bounds))
        return;
      ++replays_;
      QImage scratch(bounds.size(), QImage::Format_ARGB32_Premultiplied);
      if (scratch.isNull()) return;
      scratch.fill(Qt::white);
      {
        QPainter sp(&scratch);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setTransform(entryDevice_ * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
        Player again(m_, &sp, target_, budget_);
        again.stopAt_ = recordAt_;
        again.run();
      }
      mask = FloodFillMask(scratch, start - bounds.topLeft(), scratch.rect(), c.rgb(), surface,
                           kMaxFloodPixels - floodPixels_, &filled);
    }
    floodPixels_ += filled;
    if (mask.isNull() || filled == 0) return;
    QImage fill(mask.size(), QImage::Format_ARGB32_Premultiplied);
    if (fill.isNull()) return;
    fill.fill(Qt::transparent);
    {
      QPainter fp(&fill);
      fp.fillRect(fill.rect(), placed(brush(), QTransform::fromTranslate(-bounds.left(), -bounds.top())));
    }
    for (int y = 0; y < fill.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(fill.scanLine(y));
      const uchar* m = mask.constScanLine(y);
      for (int x = 0; x < fill.width(); ++x)
        if (!m[x]) line[x] = 0;
    }
    clipped([&] {
      painter_->save();
      toDevicePixels();
      painter_->drawImage(bounds.topLeft(), fill);
      painter_->restore();
    });
  }

  // Leaves the painter drawing in the device's own pixels, whatever scale
  // a high-density screen adds.
  void toDevicePixels() {
    bool invertible = false;
    const QTransform back = painter_->deviceTransform().inverted(&invertible);
    if (invertible) painter_->setWorldTransform(back * painter_->worldTransform());
    else painter_->resetTransform();
  }

  // Each fill reads and marks the pixels of its bounds.
  bool chargeFlood(const QRect& bounds) {
    const qint64 area = qint64(bounds.width()) * bounds.height();
    floodWork_ += area;
    return !bounds.isEmpty() && floodWork_ <= kMaxFloodWork && floodPixels_ < kMaxFloodPixels &&
           budget_.charge(MetafileCost::Pixels, area);
  }

  // A blit's mask: its pixels are charged like any bitmap's, its area is the
  // source's.
  Dib maskDib(Span r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits, quint32 usage) {
    if (!painter_ || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits) || cbBmi == 0) return {};
    return decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), usage == 1, nullptr, budget_);
  }

  // One ternary raster operation of a masked blit (by its index, the code's
  // third byte) over the pixels the mask selects; none selects all.
  void maskedRop(const QRectF& dest, const Dib& image, const QRect& source, int index, const QImage& mask,
                 QPoint maskAt, bool whereSet) {
    static const QHash<int, quint32> sourceOps = {
        {0xCC, 0x00CC0020}, {0x33, 0x00330008}, {0x88, 0x008800C6}, {0xEE, 0x00EE0086}, {0x66, 0x00660046}};
    const auto op = sourceOps.constFind(index);
    if (op != sourceOps.constEnd()) {
      QRectF to = dest;
      QRect src = source;
      if (!image.clip(to, src)) return;
      if (mask.isNull()) {
        bitmap(to, image.image, src, *op);
      } else {
        // The mask's pixels go with the source's as before it was narrowed.
        const QPoint moved(0, src.top() + image.top - source.top());
        const QImage part = MaskedImage(image.image, src, mask, maskAt + moved, whereSet);
        if (!part.isNull()) bitmap(to, part, part.rect(), *op);
      }
      return;
    }
    QColor color;
    switch (index) {
      case 0x00: color = Qt::black; break;
      case 0xFF: color = Qt::white; break;
      case 0xF0:
        if (dc_.brush.style == 1) return;
        color = dc_.brush.color;
        break;
      default: return;  // the destination kept (0xAA), or an operation that reads it
    }
    if (mask.isNull()) {
      // Without a mask the brush copies as a pattern blit does.
      fillRect(dest, index == 0xF0 ? brush() : QBrush(color));
      return;
    }
    const QSize size(int(std::min(std::abs(dest.width()), 4096.0)), int(std::min(std::abs(dest.height()), 4096.0)));
    if (size.isEmpty()) return;
    if (!budget_.charge(MetafileCost::Decoded, qint64(size.width()) * size.height())) return;
    QImage solid(size, QImage::Format_ARGB32);
    if (solid.isNull()) return;
    solid.fill(color);
    const QImage part = MaskedImage(solid, solid.rect(), mask, maskAt, whereSet);
    if (!part.isNull()) bitmap(dest, part, part.rect(), 0x00CC0020);
  }

  // Moves the clip by whole device pixels.
  void offsetClip(QPointF by) {
    QTransform t;
    if (!dc_.hasClip || !painter_ || !transform(t)) return;
    if (!budget_.charge(MetafileCost::Clips, dc_.clip.rectCount() + 1)) return;
    const QTransform d = t * entryDevice_;
    const QPointF v = d.map(by) - d.map(QPointF(0, 0));
    if (!std::isfinite(v.x()) || !std::isfinite(v.y())) return;
    constexpr double far = 1 << 27;
    dc_.clip = dc_.clip.translated(int(std::lround(std::clamp(v.x(), -far, far))),
                                   int(std::lround(std::clamp(v.y(), -far, far))));
    clipDirty_ = true;
  }

  // The first metafiles' BitBlt and StretchBlt: a device bitmap after the
  // parameters, or none (then a reserved word and a pattern blit).
  void oldBlt(Span r, bool stretch) {
    const qint64 fixed = stretch ? 20 : 16;
    if (r.n == fixed + 2) {
      if (stretch) patternBlt(QRectF(r.i16(20), r.i16(18), r.i16(16), r.i16(14)), r.u32(0));
      else patternBlt(QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)), r.u32(0));
      return;
    }
    if (!r.has(0, fixed)) return;
    const QRectF dest = stretch ? QRectF(r.i16(18), r.i16(16), r.i16(14), r.i16(12))
                                : QRectF(r.i16(14), r.i16(12), r.i16(10), r.i16(8));
    const QRectF source = stretch ? QRectF(r.i16(10), r.i16(8), r.i16(6), r.i16(4))
                                  : QRectF(r.i16(6), r.i16(4), r.i16(10), r.i16(8));
    const Span bits = r.sub(fixed, r.n - fixed);
    const QSize size = Bitmap16Size(bits.p, bits.n);
    if (size.isEmpty() || !beginBitmap(dest) ||
        !budget_.charge(MetafileCost::Decoded, qint64(size.width()) * size.height()))
      return;
    bitmap(dest, DecodeBitmap16(bits.p, bits.n, dc_.textColor.rgb(), dc_.bkColor.rgb()), source, r.u32(0));
  }

  // The first metafiles' pattern brush: a device bitmap's header (its
  // pointer to the bits unused), 18 bytes more, then the bits. Monochrome
  // patterns take the text and background colours when they are used.
  GdiObject devicePatternBrush(Span r) {
    GdiObject o;
    o.kind = GdiObject::Brush;
    o.brush.style = 3;
    if (!r.has(0, 32)) return o;
    QByteArray bitmap(reinterpret_cast<const char*>(r.p), 10);
    bitmap.append(reinterpret_cast<const char*>(r.p) + 32, qsizetype(r.n - 32));
    const auto* data = reinterpret_cast<const uchar*>(bitmap.constData());
    const QSize size = Bitmap16Size(data, bitmap.size());
    if (size.isEmpty() || !budget_.charge(MetafileCost::Decoded, qint64(size.width()) * size.height())) return o;
    if (bitmap.size() > 9 && bitmap[9] == 1) {
      o.brush.mono = MonoPatternOf(DecodeBitmap16(data, bitmap.size(), qRgb(0, 0, 0), qRgb(255, 255, 255)), qRgb(0, 0, 0));
      o.held = o.brush.mono.sizeInBytes();
    } else {
      o.brush.pattern = DecodeBitmap16(data, bitmap.size(), dc_.textColor.rgb(), dc_.bkColor.rgb());
      o.held = qint64(size.width()) * size.height() * 4;
    }
    return o;
  }

  // ---------------------------------------------------------- pens

  // The dashes and gaps of ExtCreatePen's user style (at most 16, as the
  // system takes); none when they do not fit the record or are all zero.
  static QList<double> userStyle(Span r) {
    QList<double> out;
    if ((r.u32(28) & 0x0F) != 7) return out;
    const qint64 n = r.u32(48);
    if (n == 0 || n > 16 || !r.has(52, n * 4)) return out;
    double sum = 0;
    for (qint64 i = 0; i < n; ++i) {
      out.push_back(std::min<double>(r.u32(52 + 4 * i), 1e6));
      sum += out.back();
    }
    if (!(sum > 0)) out.clear();
    return out;
  }

  // Modes other than the four are refused, as the system refuses them.
  void setStretchMode(quint32 mode) {
    if (mode >= kStretchAnd && mode <= kStretchHalftone) dc_.stretchMode = int(mode);
  }

  void justify(qint64 extra, qint64 count) {
    dc_.breakExtra = int(std::clamp<qint64>(extra, -(1 << 20), 1 << 20));
    dc_.breakCount = int(std::clamp<qint64>(count, 0, 1 << 20));
  }

  // Records that only change the mapping: a path is moved once, by the
  // next record that may add to it or use it, however many come between.
  static bool changesMapping(quint32 type) {
    switch (type) {
      case 9:    // SetWindowExtEx
      case 10:   // SetWindowOrgEx
      case 11:   // SetViewportExtEx
      case 12:   // SetViewportOrgEx
      case 17:   // SetMapMode
      case 31:   // ScaleViewportExtEx
      case 32:   // ScaleWindowExtEx
      case 33:   // SaveDC
      case 34:   // RestoreDC
      case 35:   // SetWorldTransform
      case 36:   // ModifyWorldTransform
      case 115:  // SetLayout
        return true;
      default: return false;
    }
  }

  // The path, whose points are in the units pathUnits_ maps, moved into
  // those of the mapping in force, so that it stays where it was on the
  // device. An empty path takes the mapping's units as they are; under a
  // mapping that cannot be undone the path waits in the units it has.
  void keepPathOnDevice() {
    QTransform now;
    if (!transform(now) || now == pathUnits_) return;
    if (path_.isEmpty()) {
      pathUnits_ = now;
      return;
    }
    bool invertible = false;
    const QTransform back = now.inverted(&invertible);
    if (!invertible || !spend(path_.elementCount())) return;
    const QTransform move = pathUnits_ * back;
    if (!finite(move)) return;
    const Qt::FillRule rule = path_.fillRule();
    path_ = move.map(path_);
    path_.setFillRule(rule);
    pathUnits_ = now;
  }

  // FlattenPath: curves become lines as fine as the device's pixels.
  void flattenPath() {
    QTransform t;
    if (!painter_ || path_.isEmpty() || !spend(path_.elementCount()) || !transform(t)) return;
    const QTransform device = t * entryDevice_;
    bool invertible = false;
    const QTransform back = device.inverted(&invertible);
    if (!invertible) return;
    QPainterPath flat;
    flat.setFillRule(path_.fillRule());
    for (const QPolygonF& polygon : path_.toSubpathPolygons(device)) {
      if (!spend(polygon.size())) return;
      flat.addPolygon(back.map(polygon));
      if (polygon.size() > 2 && polygon.isClosed()) flat.closeSubpath();
    }
    path_ = flat;
  }

  void widenPath() {
    QTransform t;
    if (!spend(path_.elementCount()) || !transform(t)) return;
    // Curves are widened as the lines they are flattened into, joins and all.
    bool curved = false;
    for (int i = 0; i < path_.elementCount() && !curved; ++i) curved = path_.elementAt(i).isCurveTo();
    if (curved) flattenPath();
    QPainterPathStroker stroker;
    const PenState& p = dc_.pen;
    // Wider than some times the picture, a pen covers all of it: the
    // outline of a wider one only costs more to make.
    const double scale = std::sqrt(std::abs((t * entry_).determinant()));
    const double widest = scale > 0 ? 8 * (targetDevice_.width() + targetDevice_.height()) / scale : 1.0;
    stroker.setWidth(std::clamp(p.width, 1.0, std::max(widest, 1.0)));
    stroker.setCapStyle((p.style & 0xF00) == 0x100 ? Qt::SquareCap : (p.style & 0xF00) == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    stroker.setJoinStyle((p.style & 0xF000) == 0x1000   ? Qt::BevelJoin
                         : (p.style & 0xF000) == 0x2000 ? Qt::SvgMiterJoin
                                                        : Qt::RoundJoin);
    stroker.setMiterLimit(dc_.miterLimit);
    const QPainterPath outline = stroker.createStroke(path_);
    // The outline overlaps itself where the path turns: merged into one
    // shape, so either fill rule fills all of it (while that stays cheap).
    path_ = outline.elementCount() <= 1024 ? outline.simplified() : outline;
  }

  // ---------------------------------------------------------- palettes

  // A colour as records give it: an index of the selected palette when its
  // top byte is 1 (taken when the colour is read), else red, green, blue.
  QColor colorRef(quint32 c) const {
    if ((c >> 24) != 0x01) return tavolin::colorRef(c);
    // The system's default palette: its twenty fixed colours.
    static const QRgb system[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                    0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                    0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const quint32 index = c & 0xFFFF;
    const auto it = objects_.constFind(dc_.palette);
    if (it != objects_.constEnd() && it->kind == GdiObject::Palette)
      return index < quint32(it->palette.size()) ? QColor(it->palette[index]) : QColor(Qt::black);
    return index < 20 ? QColor(system[index]) : QColor(Qt::black);
  }

  // A palette of `count` entries (red, green, blue, flags) from `at`.
  static GdiObject paletteObject(Span r, qint64 at, qint64 count) {
    GdiObject o;
    o.kind = GdiObject::Palette;
    count = std::min(count, (r.n - at) / 4);
    for (qint64 i = 0; i < count; ++i) o.palette.push_back(qRgb(r.u8(at + 4 * i), r.u8(at + 4 * i + 1), r.u8(at + 4 * i + 2)));
    o.held = qint64(o.palette.size()) * 4;
    return o;
  }

  void setPaletteEntries(quint32 handle, Span r, qint64 start, qint64 count, qint64 at) {
    const auto it = objects_.find(handle);
    if (it == objects_.end() || it->kind != GdiObject::Palette) return;
    count = std::min(count, (r.n - at) / 4);
    for (qint64 i = 0; i < count && start + i < it->palette.size(); ++i)
      it->palette[start + i] = qRgb(r.u8(at + 4 * i), r.u8(at + 4 * i + 1), r.u8(at + 4 * i + 2));
  }

  // A rectangle of bitmap pixels from a record, kept far inside int.
  static QRect pixelRect(qint64 x, qint64 y, qint64 w, qint64 h) {
    constexpr qint64 far = 1 << 28;
    return QRect(int(std::clamp(x, -far, far)), int(std::clamp(y, -far, far)), int(std::clamp(w, -far, far)),
                 int(std::clamp(h, -far, far)));
  }

  // The transform of a blit's source device, from the source rectangle to
  // the bitmap's pixels. One that is not finite or flattens everything
  // counts as none: some writers leave it zero.
  static QTransform sourceXform(Span r, qint64 at) {
    const QTransform x = xform(r, at);
    return finite(x) && std::abs(x.determinant()) > 1e-9 ? x : QTransform();
  }

  static QRect sourcePixels(Span r, qint64 at, const QRectF& logical) {
    const QRectF s = sourceXform(r, at).mapRect(logical.normalized());
    if (!std::isfinite(s.x()) || !std::isfinite(s.y()) || !std::isfinite(s.width()) || !std::isfinite(s.height()))
      return {};
    return pixelRect(std::llround(std::clamp(s.x(), -1e12, 1e12)), std::llround(std::clamp(s.y(), -1e12, 1e12)),
                     std::llround(std::min(s.width(), 1e12)), std::llround(std::min(s.height(), 1e12)));
  }

  void maskBlt(Span r) {
    if (!r.has(0, 128)) return;
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const quint32 rop = r.u32(40);
    const QRect source = sourcePixels(r, 52, QRectF(r.i32(44), r.i32(48), r.i32(32), r.i32(36)));
    const Dib image = r.u32(88) ? emfDib(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80), nullptr, dest) : Dib();
    const Dib mask = r.u32(116) ? maskDib(r, r.u32(112), r.u32(116), r.u32(120), r.u32(124), r.u32(108)) : Dib();
    // In the rows of the mask's picture, which are those its bits hold.
    const QPoint maskAt(r.i32(100), r.i32(104) - mask.top);
    // Where the mask is set the foreground operation applies, elsewhere the
    // background one (the code's top byte).
    if (maskBltOnPixels(dest, image, source, int((rop >> 16) & 0xFF), mask, maskAt, int((rop >> 24) & 0xFF))) return;
    maskedRop(dest, image, source, (rop >> 16) & 0xFF, mask.image, maskAt, true);
    if (!mask.isNull()) maskedRop(dest, image, source, (rop >> 24) & 0xFF, mask.image, maskAt, false);
  }

  // MaskBlt on device pixels (see rasterBlit): the source (its rows the
  // bits hold), and the mask pixels that go with it, stretched alike. False
  // when the painter is left to do it.
  bool maskBltOnPixels(const QRectF& dest, const Dib& image, const QRect& source, int fore, const Dib& mask,
                       QPoint maskAt, int back) {
    if (!painter_) return false;
    const bool masked = !mask.isNull();
    const bool readsSource = RopReadsSource(fore) || (masked && RopReadsSource(back));
    QRectF to = dest;
    QRect src = source;
    QImage part;
    if (!image.isNull()) {
      if (!image.clip(to, src)) return true;
      // Pixels beyond the bitmap are no part of it.
      const QImage own = image.image.convertToFormat(QImage::Format_ARGB32);
      if (own.isNull() || src.isEmpty() || qint64(src.width()) * src.height() > kMaxDibPixels) return true;
      part = own.copy(src);
      if (part.isNull()) return true;
    } else if (readsSource) {
      return true;  // nothing to read
    }
    if (part.isNull()) {
      // Only the brush: the pixels it covers were not charged with a bitmap.
      QTransform t;
      if (!spend(4) || !transform(t) || !spendArea(t, dest)) return true;
    }
    if (!masked) return rasterBlit(to, part, fore);
    const QSize size = part.isNull() ? QSize(std::min(std::abs(source.width()), 4096), std::min(std::abs(source.height()), 4096))
                                     : part.size();
    if (size.isEmpty()) return true;
    if (!budget_.charge(MetafileCost::Decoded, qint64(size.width()) * size.height())) return true;
    const QPoint from = maskAt + QPoint(0, part.isNull() ? 0 : src.top() + image.top - source.top());
    const QImage maskPart = MaskPixels(mask.image, from, size);
    if (maskPart.isNull()) return true;
    return rasterBlit(to, part, fore, &maskPart, back);
  }

  // A copy of the source onto a parallelogram: its upper-left corner goes to
  // the first point, upper-right to the second, lower-left to the third.
  void plgBlt(Span r) {
    if (!r.has(0, 140)) return;
    const QPointF p0 = pointl(r, 24), p1 = pointl(r, 32), p2 = pointl(r, 40);
    const QRect source = sourcePixels(r, 64, QRectF(r.i32(48), r.i32(52), r.i32(56), r.i32(60)));
    if (source.width() <= 0 || source.height() <= 0) return;
    const QRectF covered = QPolygonF({p0, p1, p2, p1 + p2 - p0}).boundingRect();
    const Dib image = emfDib(r, r.u32(96), r.u32(100), r.u32(104), r.u32(108), r.u32(92), nullptr, covered);
    if (image.isNull()) return;
    const Dib mask = r.u32(128) ? maskDib(r, r.u32(124), r.u32(128), r.u32(132), r.u32(136), r.u32(120)) : Dib();
    // Only the rows the bits hold are drawn.
    const QRect inside = source & QRect(0, image.top, image.image.width(), image.image.height());
    if (inside.isEmpty()) return;
    const QRect own = inside.translated(0, -image.top);
    const QPoint maskAt = QPoint(r.i32(112), r.i32(116) - mask.top) + inside.topLeft() - source.topLeft();
    QImage part = mask.isNull() ? image.image.copy(own) : MaskedImage(image.image, own, mask.image, maskAt, true);
    if (part.isNull()) return;
    if (keepsOrientation()) part = part.mirrored(true, false);
    const double w = source.width(), h = source.height();
    const QTransform onto((p1.x() - p0.x()) / w, (p1.y() - p0.y()) / w, (p2.x() - p0.x()) / h, (p2.y() - p0.y()) / h,
                          p0.x(), p0.y());
    QTransform t;
    if (!prepare(t) || !finite(onto * t)) return;
    painter_->setTransform(onto * t * entry_);
    clipped([&] { drawImage(QRectF(QPointF(inside.topLeft() - source.topLeft()), QSizeF(part.size())), part); });
  }

  // AlphaBlend (a constant opacity, and the source's own alpha when its
  // format says so) or TransparentBlt (one colour of the source not drawn):
  // both laid out as StretchBlt, the raster operation's place holding the
  // blend or the colour. Shrinking, neither ands nor ors the pixels it
  // leaves out: AlphaBlend picks the ones it keeps whatever the stretch
  // mode, TransparentBlt too unless HALFTONE averages them.
  void blendBlt(Span r, bool alpha) {
    if (!r.has(0, 108)) return;
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const quint32 how = r.u32(40);
    const Span info = r.sub(r.u32(84), r.u32(88));
    const QRectF given(r.i32(44), r.i32(48), r.i32(100), r.i32(104));
    QRectF source = sourceXform(r, 52).mapRect(given);
    const bool own = alpha && ((how >> 24) & 1);  // AC_SRC_ALPHA
    if (alpha) {
      // AlphaBlend refuses to mirror, to read beyond its bitmap, and
      // per-pixel alpha of a bitmap of fewer than 32 bits.
      if (dest.width() < 0 || dest.height() < 0 || given.width() < 0 || given.height() < 0) return;
      const int bits = info.u32(0) == 12 ? info.u16(10) : info.u16(14);
      const bool packed = info.u32(0) >= 40 && (info.u32(16) == 4 || info.u32(16) == 5);  // JPEG or PNG bits
      if (own && !packed && bits != 32) return;
      const QSize size = dibSize(info);
      if (size.isEmpty() || !QRectF(QPointF(0, 0), QSizeF(size)).contains(source)) return;
    }
    bool up = true;
    const Dib dib = emfDib(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80), &up, dest);
    QRectF to = dest;
    if (!dib.clip(to, source)) return;
    if (!alpha) {
      const int stretch = dc_.stretchMode == kStretchHalftone ? kStretchHalftone : kStretchDrop;
      bitmap(to, WithoutColor(dib.image, colorRef(how).rgb()), source, 0x00CC0020, stretch);
      return;
    }
    const bool withAlpha = own && info.u16(14) == 32 && (info.u32(16) == 0 || info.u32(16) == 3);
    // The picture's rows are the first ones of the bits, whichever way they run.
    const QImage img = withAlpha ? WithDibAlpha(dib.image, r.sub(r.u32(92), r.u32(96)).p, r.u32(96), up) : dib.image;
    const double opacity = painter_->opacity();
    painter_->setOpacity(opacity * ((how >> 16) & 0xFF) / 255.0);
    bitmap(to, img, source, 0x00CC0020, kStretchDrop);
    painter_->setOpacity(opacity);
  }

  // Rectangles shaded from one corner's colour to the other's, across or
  // down, or triangles shaded from their three corners' colours.
  void gradientFill(Span r) {
    const qint64 vertices = r.u32(24), objects = r.u32(28);
    const quint32 mode = r.u32(32);
    const qint64 each = mode == 2 ? 12 : 8, at = 36 + vertices * 16;
    if (mode > 2 || vertices > r.n / 16 || !r.has(36, vertices * 16) || objects > r.n / each ||
        !r.has(at, objects * each) || !spend(vertices + objects))
      return;
    const auto point = [&](quint32 i) { return QPointF(r.i32(36 + 16 * i), r.i32(40 + 16 * i)); };
    const auto color = [&](quint32 i) {
      return qRgb(r.u16(44 + 16 * i) >> 8, r.u16(46 + 16 * i) >> 8, r.u16(48 + 16 * i) >> 8);
    };
    for (qint64 k = 0; k < objects && !budget_.spent(); ++k) {
      const quint32 i0 = r.u32(at + each * k), i1 = r.u32(at + each * k + 4);
      if (i0 >= vertices || i1 >= vertices) continue;
      if (mode != 2) {
        const QPointF a = point(i0), b = point(i1);
        QLinearGradient g(a, mode == 0 ? QPointF(b.x(), a.y()) : QPointF(a.x(), b.y()));
        g.setColorAt(0, color(i0));
        g.setColorAt(1, color(i1));
        fillRect(QRectF(a, b), g);
        continue;
      }
      const quint32 i2 = r.u32(at + each * k + 8);
      if (i2 >= vertices) continue;
      shadedTriangle({point(i0), point(i1), point(i2)}, {color(i0), color(i1), color(i2)});
    }
  }

  void shadedTriangle(const std::array<QPointF, 3>& logical, const std::array<QRgb, 3>& colors) {
    QTransform t;
    if (!painter_ || !prepare(t)) return;
    const QTransform device = painter_->deviceTransform();
    QPointF corners[3];
    for (int i = 0; i < 3; ++i) corners[i] = device.map(logical[i]);
    const QRect bounds = (QPolygonF({corners[0], corners[1], corners[2]}).boundingRect() &
                          entryDevice_.mapRect(baseClip_.boundingRect()))
                             .toAlignedRect();
    if (bounds.isEmpty() || !spendPixels(qint64(bounds.width()) * bounds.height())) return;
    const QImage shaded = ShadedTriangle(corners, colors.data(), bounds);
    if (shaded.isNull()) return;
    clipped([&] {
      painter_->save();
      toDevicePixels();
      painter_->drawImage(bounds.topLeft(), shaded);
      painter_->restore();
    });
  }

  // SmallTextOut: a text without spacing, its rectangle left out when the
  // options say so, its characters 8-bit when they say so.
  void smallText(Span r) {
    if (!r.has(8, 28)) return;
    const QPointF ref(r.i32(8), r.i32(12));
    const qint64 n = r.u32(16);
    const quint32 options = r.u32(20);
    const bool hasRect = !(options & 0x100), narrow = options & 0x200, glyphs = options & 0x10;
    const QRectF rect = hasRect ? rectl(r, 36) : QRectF();
    const qint64 at = hasRect ? 52 : 36;
    if (n > kMaxTextChars || !r.has(at, n * (narrow ? 1 : 2)) || (glyphs && narrow)) return;
    QString s;
    if (narrow) {
      // The low bytes of UTF-16 units whose high bytes are 0.
      s.resize(n);
      for (qint64 i = 0; i < n; ++i) s[i] = QChar(char16_t(r.u8(at + i)));
    } else {
      s.resize(n);
      for (qint64 i = 0; i < n; ++i) s[i] = QChar(r.u16(at + 2 * i));
    }
    text(ref, s, {}, options & 0x16, hasRect && (options & 6) ? &rect : nullptr, glyphs, r.u32(24) == 2);
  }

  const Layout& m_;
  QPainter* painter_;
  QRectF target_;
  bool wmf_ = true;
  QTransform entry_, base_;
  QPainterPath baseClip_;
  RectSet baseSet_;  // baseClip_ on the device, once made
  bool baseSetMade_ = false;
  bool clipDirty_ = true;
  std::vector<QRegion> pieces_;  // the clip as the painter takes it
  bool clipEmpty_ = false;
  qint64 clipSpans_ = 0;
  DcState dc_;
  std::vector<DcState> saved_;
  qint64 lostSaves_ = 0;
  QHash<quint32, GdiObject> objects_;
  std::priority_queue<int, std::vector<int>, std::greater<int>> freeSlots_;
  int nextSlot_ = 0;
  bool inPath_ = false;
  bool newFigure_ = true;  // the path's next line starts a figure at the current position
  QPainterPath path_;
  QTransform pathUnits_;  // the mapping in force when the path's points were last moved
  MetafileBudget& budget_;
  RopMemory memory_;  // what raster operations left over an unknown background
  QImage band_;       // the pixels of a stretched bitmap's band, kept for the next
  QRectF targetDevice_;  // the target's pixels on the device
  std::unordered_map<QString, MetafileFont> fonts_;
  MetafileFontFallback fallback_;  // after fonts_: it refers to them
  MetafileGlyphCost glyphCost_;
  QRectF bounds_;
  QTransform entryDevice_;
  mutable QImage tile_;  // the last monochrome pattern coloured, and what it was made of
  mutable qint64 tileOf_ = 0;
  mutable QRgb tileZero_ = 0, tileOne_ = 0;
  qint64 recordAt_ = -1, stopAt_ = -1;
  QStringList* texts_ = nullptr;
  int floods_ = 0, replays_ = 0;
  bool outOfMemory_ = false;
  qint64 floodWork_ = 0, floodPixels_ = 0;
};

// ----------------------------------------------------------------- layout

bool LooksLikeMetafileData(const Span& d) {
  if (d.u32(0) == kPlaceableKey) return true;
  if (d.u32(0) == 1 && d.u32(40) == kEmfSignature) return true;
  return (d.u16(0) == 1 || d.u16(0) == 2) && d.u16(2) == 9 && (d.u16(4) == 0x0100 || d.u16(4) == 0x0300);
}

bool readLayout(const QByteArray& bytes, Layout& m) {
  const Span d{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
  m = Layout();
  if (!LooksLikeMetafileData(d)) return false;
  m.data = d;
  if (d.u32(0) == 1 && d.has(0, 88) && d.u32(40) == kEmfSignature) {
    const qint64 headerSize = d.u32(4);
    if (headerSize < 88 || !d.has(0, headerSize)) return false;
    m.kind = MetafileKind::Emf;
    m.handles = d.u16(56);
    const qint32 devX = d.i32(72), devY = d.i32(76), mmX = d.i32(80), mmY = d.i32(84);
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
      m.pxPerMmX = double(devX) / mmX;
      m.pxPerMmY = double(devY) / mmY;
    }
    const qint64 fl = d.i32(24), ft = d.i32(28), fr = d.i32(32), fb = d.i32(36);
    if (fr > fl && fb > ft) {
      m.frame = QRectF(fl * m.pxPerMmX / 100, ft * m.pxPerMmY / 100, (fr - fl) * m.pxPerMmX / 100,
                       (fb - ft) * m.pxPerMmY / 100);
      m.size = cappedSize(double(mulDiv(fr - fl, 96, 2540)), double(mulDiv(fb - ft, 96, 2540)));
    } else {
      const qint64 bl = d.i32(8), bt = d.i32(12), br = d.i32(16), bb = d.i32(20);
      if (br < bl || bb < bt) return false;
      m.frame = QRectF(bl, bt, br - bl + 1, bb - bt + 1);
      m.size = cappedSize(m.frame.width() * 96 / (m.pxPerMmX * 25.4), m.frame.height() * 96 / (m.pxPerMmY * 25.4));
    }
    return m.size.isValid() && !m.frame.isEmpty();
  }
  qint64 at = 0;
  QRectF bbox;
  if (d.u32(0) == kPlaceableKey) {
    if (!d.has(0, 22)) return false;
    m.kind = MetafileKind::PlaceableWmf;
    bbox = ltrb(d.i16(6), d.i16(8), d.i16(10), d.i16(12));
    m.inch = d.u16(14);
    at = 22;
  } else {
    m.kind = MetafileKind::Wmf;
  }
  const quint16 type = d.u16(at), headerWords = d.u16(at + 2);
  if ((type != 1 && type != 2) || headerWords != 9 || !d.has(at, 18)) {
    m.kind = MetafileKind::None;
    return false;
  }
  m.handles = d.u16(at + 10);
  m.firstRecord = at + 18;
  // No units per inch: twips.
  if (m.inch == 0) m.inch = 1440;
  if (bbox.width() == 0 || bbox.height() == 0) {
    // The window the records set up, else what they draw.
    bbox = QRectF();
    QPointF org;
    QSizeF ext(0, 0);
    qint64 off = m.firstRecord;
    const qint64 maxRecords = MetafileLimits::Default()[MetafileCost::Records];
    for (qint64 count = 0; count < maxRecords && d.has(off, 6); ++count) {
      const qint64 size = qint64(d.u32(off)) * 2;
      const quint16 fn = d.u16(off + 4);
      if (size < 6 || !d.has(off, size) || fn == 0) break;
      if (fn == 0x020B && size >= 10) org = QPointF(d.i16(off + 8), d.i16(off + 6));
      if (fn == 0x020C && size >= 10 && d.i16(off + 6) != 0 && d.i16(off + 8) != 0)
        ext = QSizeF(d.i16(off + 8), d.i16(off + 6));
      off += size;
    }
    if (ext.width() != 0 && ext.height() != 0) {
      bbox = QRectF(org, ext);
    } else {
      m.frame = QRectF(0, 0, 1, 1);
      MetafileBudget budget;
      Player measure(m, nullptr, QRectF(), budget);
      measure.run();
      bbox = measure.measured();
    }
  }
  if (!(bbox.width() != 0 && bbox.height() != 0) || !std::isfinite(bbox.width()) || !std::isfinite(bbox.height()))
    return false;
  m.frame = bbox;
  const auto px = [&](double units) {
    return double(mulDiv(mulDiv(qint64(std::abs(units)), 2540, m.inch), 96, 2540));
  };
  m.size = cappedSize(px(bbox.width()), px(bbox.height()));
  return m.size.isValid();
}

}  // namespace

bool LooksLikeMetafile(const QByteArray& data) {
  return LooksLikeMetafileData(Span{reinterpret_cast<const uchar*>(data.constData()), data.size()});
}

MetafileHeader ReadMetafileHeader(const QByteArray& data) {
  MetafileHeader h;
  Layout m;
  if (!readLayout(data, m)) return h;
  h.kind = m.kind;
  h.size = m.size;
  h.inch = m.inch;
  return h;
}

bool PlayMetafile(const QByteArray& data, QPainter& painter, const QRectF& target, MetafileBudget* budget) {
  Layout m;
  if (!readLayout(data, m)) return false;
  if (!target.isValid() || target.isEmpty()) return true;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  MetafileBudget own;
  Player player(m, &painter, target, budget ? *budget : own);
  player.run();
  painter.restore();
  return true;
}

QImage RenderMetafile(const QByteArray& data, QSize size, MetafileBudget* budget) {
  Layout m;
  if (!readLayout(data, m)) return {};
  if (size.isEmpty()) size = m.size;
  size = cappedSize(size.width(), size.height());
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    MetafileBudget own;
    Player player(m, &p, QRectF(QPointF(0, 0), QSizeF(size)), budget ? *budget : own);
    player.run();
  }
  return image;
}

QStringList MetafileTexts(const QByteArray& data) {
  Layout m;
  QStringList texts;
  if (!readLayout(data, m)) return texts;
  MetafileBudget budget;
  Player player(m, nullptr, QRectF(), budget);
  player.keepTexts(&texts);
  player.run();
  return texts;
}

bool IsMetafileFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size > kMetafileMaxFileBytes) return false;
  // Pages ask this of every picture object on every export: a file is read
  // again only when it changed.
  struct Seen {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec changed;
    bool metafile;
  };
  static std::mutex lock;
  static QHash<QByteArray, Seen> seen;
  const auto same = [&](const Seen& s) {
    return s.dev == st.st_dev && s.ino == st.st_ino && s.size == st.st_size &&
           s.changed.tv_sec == st.st_mtim.tv_sec && s.changed.tv_nsec == st.st_mtim.tv_nsec;
  };
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto it = seen.constFind(native);
    if (it != seen.constEnd() && same(*it)) return it->metafile;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const bool metafile = LooksLikeMetafile(f.read(64));
  const std::lock_guard<std::mutex> hold(lock);
  if (seen.size() >= 8192) seen.clear();
  seen.insert(native, Seen{st.st_dev, st.st_ino, st.st_size, st.st_mtim, metafile});
  return metafile;
}

QByteArray ReadMetafileFile(const QString& path) {
  if (!IsMetafileFile(path)) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Only as much as the file holds: a read of the largest size allowed
  // keeps that much memory with the bytes, for every picture of a page
  // while its export lasts.
  QByteArray data = f.read(std::min<qint64>(f.size(), kMetafileMaxFileBytes));
  if (ReadMetafileHeader(data).kind == MetafileKind::None) return {};
  data.squeeze();
  return data;
}

}  // namespace tavolin
