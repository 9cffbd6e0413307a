/*
 * Draws a shape component as a GIF or PNG picture in memory, and can save it to a file.
 * LoadFromComponent copies the component's attributes into the public fields. SaveToFile and
 * SaveToData then pick DrawGif or DrawPng by the file's extension, and both read only those
 * fields. DrawGif paints hard-edged onto a picture prefilled with a chosen key colour, copies the
 * result through a pixel mask of the shape and frames it, so that one palette index can be
 * transparent. DrawPng fills an outline path anti-aliased, with Qt gradients or a computed path
 * gradient, then adds an inside-aligned border.
 */
#include "publish/cwWebShape.h"

#include "model/SiteReferences.h"
#include "platform/AlphaPixels.h"
#include "platform/FileUtil.h"
#include "publish/PublishUtil.h"

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/PictureFile.h"
#include "publish/gwGraphic.h"

#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace tavolin {

namespace {

// Candidate transparent keys for DrawGif, picked so that the key differs from the fill and border
// colours.
constexpr TColor kFuchsia = 0xFF00FF;
constexpr TColor kBlue = 0xFF0000;

// a * b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = (long long)a * b;
  // A zero divisor gives -1. Example: MulDiv(3, 10, 4) has p = 30 and q = (30 + 2) / 4 = 8, so 7.5
  // rounds to 8; MulDiv(-3, 10, 4) gives -8.
  const long long q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  return int(((p < 0) != (c < 0)) ? -q : q);
}

struct Rgb {
  int r, g, b;
};

// Red is the low byte, then green, then blue; anything above those three bytes is dropped.
Rgb Split(TColor c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }

// The colour k/n of the way from a to b, each channel rounded by MulDiv and wrapped into a byte.
// For a.r = 0, b.r = 255, k = 128 and n = 255, the red is 128.
QColor Band(const Rgb& a, const Rgb& b, int k, int n) {
  return QColor((a.r + MulDiv(k, b.r - a.r, n)) & 0xFF, (a.g + MulDiv(k, b.g - a.g, n)) & 0xFF,
                (a.b + MulDiv(k, b.b - a.b, n)) & 0xFF);
}

// The painter kind of each style pair, and whether the colours swap.
int GradientKind(int style) {
  // Styles come in pairs that share one kind. Style 7 gives index (7 - 1) / 2 = 3 and kind 11;
  // style 8 gets the same kind, with its colours swapped by the caller. Anything outside 1..18
  // gives 0, which paints nothing.
  static const int kinds[9] = {1, 12, 2, 11, 3, 9, 4, 10, 6};
  return style >= 1 && style <= 18 ? kinds[(style - 1) / 2] : 0;
}

// Takes the bounds in either order; equal bounds fill nothing, so zero-height bands drop out.
void FillRows(QPainter& p, int y0, int y1, int w, const QColor& c) {
  if (y1 > y0) p.fillRect(QRect(0, y0, w, y1 - y0), c);
  else if (y0 > y1) p.fillRect(QRect(0, y1, w, y0 - y1), c);
}

void FillCols(QPainter& p, int x0, int x1, int h, const QColor& c) {
  if (x1 > x0) p.fillRect(QRect(x0, 0, x1 - x0, h), c);
  else if (x0 > x1) p.fillRect(QRect(x1, 0, x0 - x1, h), c);
}

// One-pixel bands from both ends of size to its middle, filled across.
void MirroredBands(QPainter& p, decltype(&FillRows) fill, int size, int across, const Rgb& s, const Rgb& e) {
  // The outermost bands take the start colour and the middle band the end colour. With size 10,
  // half is 5: the k = 4 and k = 5 passes both paint rows 4 and 5, and the later pass wins.
  const int half = size / 2;
  for (int k = 0; k <= half; ++k) {
    const QColor c = Band(s, e, k, half);
    fill(p, k, k + 1, across, c);
    fill(p, size - k - 1, size - k, across, c);
  }
}

void Quad(QPainter& p, const QColor& c, QPointF a, QPointF b, QPointF cc, QPointF d) {
  // Corners are truncated to whole pixels.
  auto t = [](QPointF q) { return QPoint(int(q.x()), int(q.y())); };
  // Shared corners of neighbouring quads come from the same expressions, so they truncate to the
  // same pixel and leave no gaps.
  const QPoint pts[4] = {t(a), t(b), t(cc), t(d)};
  p.setBrush(c);
  p.drawPolygon(pts, 4);
}

// The hard-edged painter: kinds 1, 2, 3, 4, 6, 9, 10, 11, 12.
void PaintGradient(QPainter& p, int kind, const Rgb& s, const Rgb& e, int W, int H) {
  // No pen and no smoothing, so every band is a flat block without an outline or a blended edge.
  p.setPen(Qt::NoPen);
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (kind) {
    // 256 vertical strips from left to right, spread over the width. With W = 100, band 0 runs
    // from MulDiv(0, 100, 256) = 0 to MulDiv(1, 100, 256) = 0 and is skipped, so a narrow shape
    // shows fewer steps.
    case 1:
      for (int k = 0; k < 256; ++k)
        FillCols(p, MulDiv(k, W, 256), MulDiv(k + 1, W, 256), H, Band(s, e, k, 255));
      break;
    case 2:
      // A tall shape gets 256 bands. A shorter one gets one row per band, row k taking colour k/H,
      // so the last row stops one step short of the end colour.
      if (H > 254) {
        for (int k = 0; k < 256; ++k)
          FillRows(p, MulDiv(k, H, 256), MulDiv(k + 1, H, 256), W, Band(s, e, k, 255));
      } else {
        for (int k = 0; k < H; ++k) FillRows(p, k, k + 1, W, Band(s, e, k, H));
      }
      break;
    case 11: {
      // Mirrored horizontal bands: the start colour at the top and bottom, the end colour at the
      // middle row.
      const int h = H / 2;
      if (h > 254) {
        for (int k = 0; k < 256; ++k) {
          const QColor c = Band(s, e, k, 255);
          FillRows(p, MulDiv(k, h, 255), MulDiv(k + 1, h, 255), W, c);
          FillRows(p, H - MulDiv(k, h, 255), H - MulDiv(k + 1, h, 255), W, c);
        }
      } else {
        MirroredBands(p, FillRows, H, W, s, e);
      }
      break;
    }
    case 12:
      MirroredBands(p, FillCols, W, H, s, e);
      break;
    case 3: {
      // Diagonal bands from the top-left corner. The parameter t walks along the top edge and then
      // down the right edge, and also down the left edge and then along the bottom. Each step
      // spans (W + H) / 255 pixels, and each quad joins the points of two neighbouring steps.
      const double st = (W + H) / 255.0;
      auto top = [&](double t) { return t < W ? QPointF(t, 0) : QPointF(W, t - W); };
      auto left = [&](double t) { return t < H ? QPointF(0, t) : QPointF(t - H, H); };
      for (int k = 0; k < 256; ++k)
        Quad(p, Band(s, e, k, 255), top(k * st), top((k + 1) * st), left((k + 1) * st),
             left(k * st));
      break;
    }
    case 4: {
      const double st = (W + H) / 255.0;
      // Kind 3 mirrored, starting at the top-right corner. t runs leftwards along the top and then
      // down the left edge, and also down the right edge and then along the bottom.
      auto right = [&](double t) { return t < H ? QPointF(W, t) : QPointF(W - (t - H), H); };
      auto top = [&](double t) {
        return W - 1 - t > 0 ? QPointF(W - 1 - t, 0) : QPointF(0, t - (W - 1));
      };
      for (int k = 0; k < 256; ++k)
        Quad(p, Band(s, e, k, 255), top(k * st), top((k + 1) * st), right((k + 1) * st),
             right(k * st));
      break;
    }
    case 9: {
      // Bands start at the top-left and bottom-right corners and move inwards. At k = 255 both
      // reach the line from the top-right to the bottom-left corner, which takes the end colour.
      const double sx = W / 255.0, sy = H / 255.0;
      for (int k = 0; k < 256; ++k) {
        const QColor c = Band(s, e, k, 255);
        Quad(p, c, {k * sx, 0}, {(k + 1) * sx, 0}, {0, (k + 1) * sy}, {0, k * sy});
        Quad(p, c, {W - k * sx, double(H)}, {W - (k + 1) * sx, double(H)},
             {double(W), H - (k + 1) * sy}, {double(W), H - k * sy});
      }
      break;
    }
    case 10: {
      // Kind 9 turned: the bands start at the top-right and bottom-left corners and meet on the
      // other diagonal.
      const double sx = W / 255.0, sy = H / 255.0;
      for (int k = 0; k < 256; ++k) {
        const QColor c = Band(s, e, k, 255);
        Quad(p, c, {W - k * sx, 0}, {W - (k + 1) * sx, 0}, {double(W), (k + 1) * sy},
             {double(W), k * sy});
        Quad(p, c, {k * sx, double(H)}, {(k + 1) * sx, double(H)}, {0, H - (k + 1) * sy},
             {0, H - k * sy});
      }
      break;
    }
    case 6: {
      // Concentric ellipses, each drawn over the last, shrink towards the centre over 156 steps
      // from a box a quarter larger on each side. At W = 100 the left bound moves about 0.48 per
      // step, starting at -25 and ending near 50.
      double l = -W / 4.0, r = W + W / 4.0 + 4, t = -H / 4.0, b = H + H / 4.0 + 4;
      const double sx = (W / 2.0 + W / 4.0) / 155, sy = (H / 2.0 + H / 4.0) / 155;
      for (int k = 0; k <= 155; ++k) {
        l += sx;
        t += sy;
        r -= sx;
        b -= sy;
        const int il = int(l), it = int(t), ir = int(r), ib = int(b);
        // An ellipse that has shrunk to no width or height is skipped.
        if (ir <= il || ib <= it) continue;
        p.setBrush(Band(s, e, k, 155));
        p.drawEllipse(QRect(il, it, ir - il, ib - it));
      }
      break;
    }
    default: break;
  }
}

// Pixels of the shape, hard-edged: 255 inside, 0 outside.
QImage ShapeMask(int kind, int w, int h, int radius) {
  // Used by DrawGif in place of a clip region: a pixel belongs to the shape only if its mask byte
  // is not zero.
  QImage mask(w, h, QImage::Format_Grayscale8);
  mask.fill(0);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // Radius is treated as the corner's diameter, so the painter gets half of it.
  if (kind == skRoundRect) p.drawRoundedRect(QRectF(0, 0, w, h), radius / 2.0, radius / 2.0);
  else if (kind == skEllipse) p.drawEllipse(QRectF(0, 0, w, h));
  else p.fillRect(0, 0, w, h, Qt::white);
  return mask;
}

bool HasClearPixel(const QImage& pic) {
  // Converted to straight alpha first so that alpha is read directly. Below 128 counts as clear,
  // the same threshold DrawGif uses when it merges a picture.
  const QImage img = StraightArgb32(pic);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) < 128) return true;
  }
  return false;
}

// Outline path of the anti-aliased renderer, in coordinates whose pixel
// centres lie on whole numbers.
QPainterPath OutlinePath(int kind, double w, double h, double r, double inset = 0) {
  QPainterPath path;
  if (kind == skRoundRect) {
    // d is the corner diameter left after the inset on both sides. rx + r equals w - 2.5, so the
    // right edge sits at w - 2.5 - inset; with w = 100 and r = 20 the outline spans 0 to 97.5. The
    // bottom edge follows the same rule with h.
    const double d = std::max(0.0, r - 2 * inset);
    const double rx = (w - 1.5) - r - 1, by = (h - 1.5) - r - 1;
    const double x0 = inset, y0 = inset;
    // The inset has used up the corners, so a plain rectangle with the same bounds is used.
    if (d <= 0) {
      path.addRect(QRectF(x0, y0, rx + r - inset - x0, by + r - inset - y0));
      return path;
    }
    // Starts at the left end of the top-left corner and turns clockwise through the four corners.
    // arcTo's connecting lines form the straight sides.
    path.arcMoveTo(QRectF(x0, y0, d, d), 180);
    path.arcTo(QRectF(x0, y0, d, d), 180, -90);
    path.arcTo(QRectF(rx + r - inset - d, y0, d, d), 90, -90);
    path.arcTo(QRectF(rx + r - inset - d, by + r - inset - d, d, d), 0, -90);
    path.arcTo(QRectF(x0, by + r - inset - d, d, d), 270, -90);
    path.closeSubpath();
  } else if (kind == skEllipse) {
    // The ellipse spans 1 to w - 1 and the rectangle 0 to w - 1; the inset shrinks each side by
    // the same amount.
    path.addEllipse(QRectF(1 + inset, 1 + inset, w - 2 - 2 * inset, h - 2 - 2 * inset));
  } else {
    path.addRect(QRectF(inset, inset, w - 1 - 2 * inset, h - 1 - 2 * inset));
  }
  return path;
}

// Path gradient: the first colour on the outline, the second in the centre,
// with iso-lines that are the outline scaled about its centre.
QImage PathGradient(int kind, const QPainterPath& outline, int w, int h, QRgb edge,
                    QRgb centre) {
  QImage img(w, h, QImage::Format_ARGB32);
  // The iso-lines scale about the centre of the bounding box. ax and ay are kept above zero so
  // that the divisions below stay finite.
  const QRectF box = outline.boundingRect();
  const QPointF c = box.center();
  const double ax = std::max(box.width() / 2, 1e-9), ay = std::max(box.height() / 2, 1e-9);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Smallest scale s (0 to 1) whose scaled outline holds the pixel's centre.
      const QPointF d(x + 0.5 - c.x(), y + 0.5 - c.y());
      double lo = 0, hi = 1;
      if (kind == skEllipse) {
        // The ellipse and the rectangle have closed forms. For an ellipse with ax = 50 and ay =
        // 30, a pixel 25 to the right of the centre has s = 0.5 and takes the halfway colour.
        hi = std::hypot(d.x() / ax, d.y() / ay);
      } else if (kind == skRectangle) {
        hi = std::max(std::fabs(d.x()) / ax, std::fabs(d.y()) / ay);
      } else if (!outline.contains(c + d)) {
        lo = 1;
      } else {
        for (int i = 0; i < 12; ++i) {
          const double mid = (lo + hi) / 2;
          if (mid > 0 && outline.contains(c + d / mid)) hi = mid;
          else lo = mid;
        }
      }
      const double s = std::min(1.0, hi);
      // s = 0 gives the centre colour and s = 1 the edge colour, each channel rounded to the
      // nearest.
      auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * s)); };
      line[x] = qRgb(mix(qRed(centre), qRed(edge)), mix(qGreen(centre), qGreen(edge)),
                     mix(qBlue(centre), qBlue(edge)));
    }
  }
  return img;
}

}  // namespace

void ShapeGradientFill(QPainter& canvas, int fillStyle, TColor fromColor, const QRect& rect,
                       TColor toColor) {
  const int kind = GradientKind(fillStyle);
  if (kind == 0 || rect.width() <= 0 || rect.height() <= 0) return;
  // An even style swaps the colours, so style 2 runs from toColor to fromColor.
  const bool even = fillStyle % 2 == 0;
  const Rgb first = Split(even ? toColor : fromColor), second = Split(even ? fromColor : toColor);
  QImage tmp(rect.size(), QImage::Format_RGB32);
  // White shows wherever the bands leave gaps, because tmp is drawn onto the canvas opaque.
  tmp.fill(Qt::white);
  {
    QPainter p(&tmp);
    PaintGradient(p, kind, first, second, rect.width(), rect.height());
  }
  canvas.drawImage(rect.topLeft(), tmp);
}

void TWebShape::LoadFromComponent(TXMLWebComponent* c) {
  // Component is kept even when it is null; with null, every setting keeps its value.
  Component = c;
  if (!c) return;
  Width = c->GetWidth();
  Height = c->GetHeight();
  // Radius, ToColor, BorderColor and BorderWidth keep their defaults when the attribute is zero or
  // empty; the other settings are always overwritten.
  if (const int r = c->GetAttrInt(QStringLiteral("radius")); r != 0) Radius = r;
  FillStyle = c->GetAttrInt(QStringLiteral("fillstyle"));
  FromColor = HtmlToColor(c->GetAttr(QStringLiteral("fromcolor")));
  if (const QString t = c->GetAttr(QStringLiteral("tocolor")); !t.isEmpty()) ToColor = HtmlToColor(t);
  Border = c->GetAttrInt(QStringLiteral("spborder")) != 0;
  if (const QString b = c->GetAttr(QStringLiteral("bordercolor")); !b.isEmpty())
    BorderColor = HtmlToColor(b);
  if (const int bw = c->GetAttrInt(QStringLiteral("borderwidth")); bw != 0) BorderWidth = bw;
  ShapeKind = c->GetAttrInt(QStringLiteral("shapetype"));
  BgColor = HtmlToColor(c->GetAttr(QStringLiteral("bgcolor")));
  // The site's folder is known to this thread only.
  FillImage = NormalizeLocalPath(c->GetAttr(QStringLiteral("fillimage")));
  // A fillmode that is not a number reads as 0, which tiles the picture.
  FillMode = c->GetAttr(QStringLiteral("fillmode")).toInt();
}

bool TWebShape::SaveToFile(const QString& fileName) const {
  QByteArray data;
  // Nothing is written when drawing fails; otherwise the complete bytes go to the file in one
  // WriteFileAtomic call.
  return SaveToData(fileName, &data) && WriteFileAtomic(fileName, data);
}

bool TWebShape::SaveToData(const QString& fileName, QByteArray* data) const {
  // Only a ".gif" extension, in any letter case, takes the hard-edged path; every other name gets
  // PNG bytes.
  if (QFileInfo(fileName).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0)
    return DrawGif(data);
  return DrawPng(data);
}

bool TWebShape::DrawGif(QByteArray* data) const {
  const int W = Width, H = Height;
  if (W <= 0 || H <= 0) return false;
  const TColor bgColor = BgColor;
  TColor from = FromColor;
  TColor key = clNone;
  bool fromIsKey = false;
  // Clear pixels hold the key's RGB with alpha 0 and only they become the
  // GIF's transparent index, so a fill or picture colour that happens to equal
  // the key stays visible.
  auto clear = [](TColor c) { return ColorToRgb(c) & 0x00FFFFFFu; };
  QImage bmp(W, H, QImage::Format_ARGB32);
  // Without bgcolor, a rectangle starts fully clear in the key: white, or fuchsia when the border
  // is white. With bgcolor it starts opaque in that colour and has no key yet.
  if (ShapeKind == skRectangle) {
    if (bgColor == clNone) {
      key = BorderColor == clWhite ? kFuchsia : clWhite;
      bmp.fill(clear(key));
    } else {
      bmp.fill(ColorToRgb(bgColor));
    }
  } else {
    // Other shapes start clear in a key that differs first from the fill colour and then from the
    // border colour.
    key = from == kFuchsia ? kBlue : kFuchsia;
    if (key == BorderColor) key = clWhite;
    if (from == clNone) {  // the inside stays transparent
      from = key;
      fromIsKey = true;
    }
    bmp.fill(clear(key));
  }

  // Everything is painted on a layer and copied through the shape's mask,
  // which stands in for a clip region without soft edges.
  const QImage mask = ShapeMask(ShapeKind, W, H, Radius);
  // Painted premultiplied: on a straight picture the painter would convert
  // every pixel it touches both ways with routines of its own.
  QImage layer = PremultipliedArgb32(bmp);
  QImage cover;  // the fill picture laid out, merged below
  bool clearPic = false;
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect clip(0, 0, W, H);
    // The picture goes onto a separate cover rather than the layer, so that it can be merged
    // hard-edged once the layer is back in straight alpha.
    if (FillStyle == -1) {
      const QString& file = FillImage;
      QImage pic;
      if (!file.isEmpty() && LoadSitePicture(file, &pic)) {
        const QImage straightPic = pic;
        pic = PremultipliedArgb32(pic);
        cover = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        cover.fill(Qt::transparent);
        {
          QPainter cp(&cover);
          if (FillMode != 0) {
            cp.drawImage(clip, pic);
          } else {
            // One extra row and column cover the remainder: H = 60 with a 25-pixel picture gives 3
            // rows, 75 pixels in all.
            const int rows = clip.height() / pic.height() + 1,
                      cols = clip.width() / pic.width() + 1;
            for (int r = 0; r < rows; ++r)
              for (int c = 0; c < cols; ++c) cp.drawImage(c * pic.width(), r * pic.height(), pic);
          }
        }
        // A rectangle shows the picture's own transparency instead of "bgcolor".
        clearPic = ShapeKind == skRectangle && HasClearPixel(straightPic);
      }
    } else if (FillStyle >= 1 && FillStyle <= 18) {
      // from may be the key here; the pass after painting turns those pixels clear.
      ShapeGradientFill(p, FillStyle, from, clip, ToColor);
    } else if (FillStyle == 0 && from != clNone && ShapeKind != skRectangle && !fromIsKey) {
      p.fillRect(clip, ColorToRgb(from));
    }
  }
  // Pixels the painting left clear keep what the picture held there (the
  // key's colour with alpha 0).
  layer = StraightArgb32(layer);
  for (int y = 0; y < H; ++y) {
    const QRgb* before = reinterpret_cast<const QRgb*>(bmp.constScanLine(y));
    QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < W; ++x)
      if (qAlpha(line[x]) == 0) line[x] = before[x];
  }
  // A gradient from no colour starts in the key colour, which stays clear.
  if (fromIsKey && FillStyle >= 1 && FillStyle <= 18) {
    const QRgb keyRgb = ColorToRgb(key);
    for (int y = 0; y < H; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
      for (int x = 0; x < W; ++x)
        if (line[x] == keyRgb) line[x] = keyRgb & 0x00FFFFFFu;
    }
  }
  if (!cover.isNull()) {
    // A rectangle with bgcolor has no key yet. One is chosen now, but only when the picture has
    // clear pixels to show.
    if (clearPic && key == clNone) key = BorderColor == clWhite ? kFuchsia : clWhite;
    const QRgb keyRgb = clear(key);
    // Hard edges: a soft picture edge would otherwise mix with the key
    // colour and show as a coloured fringe.
    cover = StraightArgb32(cover);
    for (int y = 0; y < H; ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(cover.constScanLine(y));
      QRgb* dst = reinterpret_cast<QRgb*>(layer.scanLine(y));
      for (int x = 0; x < W; ++x) {
        // Picture pixels at least half opaque replace the layer at full opacity. Weaker ones
        // become the clear key in a rectangle that shows the picture's transparency; otherwise
        // they leave the layer unchanged.
        if (qAlpha(src[x]) >= 128) dst[x] = src[x] | 0xFF000000u;
        else if (clearPic) dst[x] = keyRgb;
      }
    }
  }
  // With Border set, the GIF always draws at least one pixel of frame, even when BorderWidth is 0.
  const int bw = std::max(1, BorderWidth);
  const QRgb border = ColorToRgb(BorderColor);
  const uchar* maskBits = mask.constBits();
  const qsizetype maskStride = mask.bytesPerLine();
  // Positions beyond the picture count as outside the shape, so the picture's own edges are framed
  // too.
  const auto inside = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < W && y < H && maskBits[y * maskStride + x] != 0;
  };
  for (int y = 0; y < H; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(bmp.scanLine(y));
    const uchar* in = maskBits + y * maskStride;
    for (int x = 0; x < W; ++x) {
      // Pixels outside the mask keep bmp's starting fill: the clear key, or bgcolor for a
      // rectangle.
      if (!in[x]) continue;
      // The frame: pixels of the region less than the border width from its edge.
      const bool frame = Border && !(inside(x - bw, y) && inside(x + bw, y) && inside(x, y - bw) &&
                                     inside(x, y + bw));
      // Example: with bw = 2 on a rectangle, columns 0 and 1 are frame because x - 2 falls
      // outside; column 2 is not.
      dst[x] = frame ? border : src[x];
    }
  }
  // Without a key the GIF has no transparent index. With one, EncodeGifWithKey receives the key's
  // RGB.
  if (key == clNone) return EncodeGif(bmp, data);
  return EncodeGifWithKey(bmp, ColorToRgb(key), data);
}

bool TWebShape::DrawPng(QByteArray* data) const {
  const int W = Width, H = Height;
  if (W <= 0 || H <= 0) return false;
  // Starts fully transparent, so everything outside the path, and an unfilled inside, stays clear
  // in the PNG.
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  const QPainterPath path = OutlinePath(ShapeKind, W, H, Radius);
  QBrush brush(Qt::NoBrush);
  QImage brushImage;
  // Even styles swap the colours here too, as on the GIF path.
  const bool even = FillStyle % 2 == 0;
  const QRgb first = ColorToRgb(even ? ToColor : FromColor);
  const QRgb second = ColorToRgb(even ? FromColor : ToColor);
  if (FillStyle == -1) {
    const QString& file = FillImage;
    QImage pic;
    if (!file.isEmpty() && LoadSitePicture(file, &pic)) {
      brush = QBrush(PremultipliedArgb32(pic));
      // The painter works half a pixel off (below); the tiles stay on whole pixels.
      QTransform t = QTransform::fromTranslate(-0.5, -0.5);
      // Stretching scales the picture to W x H before the half-pixel shift; tiling keeps the
      // picture at its own size.
      if (FillMode != 0)
        t = QTransform::fromScale(double(W) / pic.width(), double(H) / pic.height()) * t;
      brush.setTransform(t);
    }
  } else if (FillStyle >= 1 && FillStyle <= 16) {
    QLinearGradient g;
    // pair / 2 picks the direction (0 horizontal, 1 vertical, 2 and 3 the diagonals). An odd pair
    // runs first, second, first.
    const int pair = (FillStyle - 1) / 2;  // 0 horizontal, 1 horizontal blend, 2 vertical ...
    const double w = W, h = H;
    switch (pair / 2) {
      case 0: g = QLinearGradient(0, 0, w, 0); break;
      case 1: g = QLinearGradient(0, 0, 0, h); break;
      case 2: {
        // Forward diagonal: colour lines parallel to the other diagonal.
        const double t = 2 * w * h / (w * w + h * h);
        // The vector t·(h, w) is perpendicular to the other diagonal and ends on the line through
        // the far corner. With w = h = 100, t = 1 and the gradient runs from (0, 0) to (100, 100).
        g = QLinearGradient(0, 0, t * h, t * w);
        break;
      }
      default: {
        const double t = 2 * w * h / (w * w + h * h);
        // The mirror image, starting at the top-right corner and ending on the line through the
        // bottom-left corner.
        g = QLinearGradient(w, 0, w - t * h, t * w);
        break;
      }
    }
    g.setColorAt(0, QColor::fromRgb(first));
    if (pair % 2) {
      g.setColorAt(0.5, QColor::fromRgb(second));
      g.setColorAt(1, QColor::fromRgb(first));
    } else {
      g.setColorAt(1, QColor::fromRgb(second));
    }
    brush = QBrush(g);
  } else if (FillStyle == 17 || FillStyle == 18) {
    // The outline is shifted by half a pixel because PathGradient tests pixel centres at x + 0.5.
    brushImage = PathGradient(ShapeKind, path.translated(0.5, 0.5), W, H, first, second);
    brush = QBrush(PremultipliedArgb32(brushImage));
  } else if (FillStyle == 0) {
    // Follows the GIF's rule: bgcolor for a rectangle, fromcolor for the other shapes. No colour
    // means no brush, and the inside stays clear.
    const TColor solid = ShapeKind == skRectangle ? BgColor : FromColor;
    if (solid != clNone) brush = QBrush(QColor::fromRgb(ColorToRgb(solid)));
  }
  QPainter p(&img);
  // Source mode writes the brush's colour and alpha as they are, instead of blending them with the
  // transparent background.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (brush.style() != Qt::NoBrush) {
    // Whole-number coordinates are pixel centres here.
    p.translate(0.5, 0.5);
    // The path-gradient image is already in pixel coordinates, so only the painter's half-pixel
    // shift is undone. A picture brush keeps the transform set above.
    if (brush.style() == Qt::TexturePattern && !brushImage.isNull())
      brush.setTransform(QTransform::fromTranslate(-0.5, -0.5));
    p.fillPath(path, brush);
    p.resetTransform();
  }
  p.end();
  // Unlike the GIF, a border width of 0 draws no border here.
  if (Border && BorderWidth > 0) {
    // An inside-aligned pen without smoothing: the pixels whose centres lie
    // between the outline and the outline moved in by the pen width (a centre
    // on the outline counts as inside).
    const QPainterPath inner = OutlinePath(ShapeKind, W, H, Radius, BorderWidth);
    const QRgb border = ColorToRgb(BorderColor);
    // Coverage of the outline, for the soft rim just outside the border: in
    // the fill colour it would show as a fringe, so it takes the border's.
    QImage cover(W, H, QImage::Format_Alpha8);
    cover.fill(0);
    {
      QPainter cp(&cover);
      cp.setRenderHint(QPainter::Antialiasing, true);
      cp.translate(0.5, 0.5);
      cp.fillPath(path, Qt::black);
    }
    for (int y = 0; y < H; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      const uchar* rim = cover.constScanLine(y);
      for (int x = 0; x < W; ++x) {
        // Pixel centres are whole numbers in the path's coordinates, so (x, y) is tested with only
        // the small offset.
        const QPointF c(x + 1e-3, y + 1e-3);
        if (path.contains(c)) {
          // Between the outline and the inner outline, the border colour replaces the fill at full
          // opacity.
          if (!inner.contains(c)) line[x] = border;
        } else if (rim[x] > 0) {
          // Outside the outline but partly covered, the pixel takes the border colour at that
          // coverage, premultiplied to match the picture.
          line[x] = PremultiplyPixel(qRgba(qRed(border), qGreen(border), qBlue(border), rim[x]));
        }
      }
    }
  }
  // The picture is painted premultiplied and converted back to straight alpha before encoding.
  return EncodePng(StraightArgb32(img), data);
}

}  // namespace tavolin
