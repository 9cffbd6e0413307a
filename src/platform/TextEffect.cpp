/*
 * Draws a line of text as a picture with effects: a fill (colour, gradient, texture, noise) cut to
 * the glyph shapes or their outline, turned and mirrored about the text's centre, scattered,
 * blurred, and laid over an optional tinted shadow. Impl lays the text out first, fixing the
 * picture size, the text-to-picture transform and the blur radii, and shrinks the font when the
 * picture would grow too large. Render then builds the picture in that order, and Measure runs the
 * same layout without drawing. A fixed-seed generator makes noise and spray repeat exactly for the
 * same text and settings.
 */
#include "platform/TextEffect.h"

#include "platform/AlphaPixels.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavolin {

namespace {

// Small fixed-seed generator: the same text and settings give the same pixels.
class Random {
 public:
  // A zero state would stay zero under these shifts, so a zero seed is replaced by a nonzero
  // constant.
  explicit Random(quint32 seed) : state_(seed ? seed : 0x9E3779B9u) {}
  // Each call changes the state, so what spray draws depends on how many numbers addNoise drew
  // before it.
  quint32 next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Inclusive of both ends: range(-2, 2) is next() % 5 - 2. It needs hi >= lo.
  int range(int lo, int hi) { return lo + int(next() % quint32(hi - lo + 1)); }

 private:
  quint32 state_;
};

// The radius is rounded to whole pixels; 0.4 gives 0, which turns blurring off.
int BlurHalfWidth(double radius) { return radius > 0 ? int(std::lround(radius)) : 0; }

// One box pass over lines of premultiplied pixels; outside counts as clear.
void BoxPass(QImage& img, int h, bool horizontal) {
  const int w = img.width(), ht = img.height();
  const int lines = horizontal ? ht : w, len = horizontal ? w : ht;
  std::vector<QRgb> buf(static_cast<size_t>(len));
  // The window is 2h+1 pixels centred on k. Near the ends fewer real pixels are summed but the sum
  // is still divided by span, so edges fade toward clear.
  const int span = 2 * h + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int k) -> QRgb& {
      return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(l))[k]
                        : reinterpret_cast<QRgb*>(img.scanLine(k))[l];
    };
    // Copied first, because results are written back into the same line while the window still
    // needs the old values.
    for (int k = 0; k < len; ++k) buf[size_t(k)] = at(k);
    int sr = 0, sg = 0, sb = 0, sa = 0;
    auto add = [&](int k, int sign) {
      if (k < 0 || k >= len) return;
      const QRgb p = buf[size_t(k)];
      sr += sign * qRed(p);
      sg += sign * qGreen(p);
      sb += sign * qBlue(p);
      sa += sign * qAlpha(p);
    };
    // Primes the sum with -h..h-1; adding k+h before writing k makes the window k-h..k+h.
    for (int k = -h; k < h; ++k) add(k, 1);
    for (int k = 0; k < len; ++k) {
      add(k + h, 1);
      // Rounded division: with h=1 (span 3) and alphas 255, 255, 0, the middle pixel gets
      // (510+1)/3 = 170.
      at(k) = qRgba((sr + span / 2) / span, (sg + span / 2) / span, (sb + span / 2) / span,
                    (sa + span / 2) / span);
      add(k - h, -1);
    }
  }
}

// Scales all four premultiplied channels alike, which keeps the colour and lowers the opacity. 100
// or more leaves the image unchanged; 0 or less clears it.
void Multiply(QImage& img, int percent) {
  if (percent >= 100) return;
  percent = std::max(percent, 0);
  for (int y = 0; y < img.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = line[x];
      line[x] = qRgba(qRed(p) * percent / 100, qGreen(p) * percent / 100,
                      qBlue(p) * percent / 100, qAlpha(p) * percent / 100);
    }
  }
}

}  // namespace

void BlurImage(QImage& image, double radius) {
  const int h = BlurHalfWidth(radius);
  if (h <= 0 || image.isNull()) return;
  image = PremultipliedArgb32(image);
  // Three box passes each way spread a pixel up to 3h away, which is why layoutAt pads by three
  // half-widths. Premultiplied pixels make the average weigh colour by coverage.
  for (int i = 0; i < 3; ++i) {
    BoxPass(image, h, true);
    BoxPass(image, h, false);
  }
}

struct TextEffectRenderer::Impl {
  TextEffectSettings s;
  QFont font;
  QRgb color;
  // Replaced in the constructor by the font's size in pixels, clamped to 1..2000.
  int pixelSize = 16;

  struct Layout {
    QPainterPath path;
    QRectF box;        // text space, where the glyphs are drawn
    QTransform turn;   // text space -> picture
    // The whole picture: the turned text plus its blur, spray and shadow margins.
    QSize size;
    double blur = 0, shadowBlur = 0;
    double outlineWidth = 1;
  };

  // The picture never grows past this many pixels: text that would is drawn
  // smaller, so a stored size or text cannot exhaust memory.
  static constexpr double kMaxPixels = 4.0 * 1024 * 1024;

  // Example: at 100 px, a 4000x2000 picture (8,000,000 pixels) is retried at
  // int(100*sqrt(4194304/8000000)) = 72 px, then cut by a quarter at each step while it is still
  // too large.
  Layout layout(const QString& text) const {
    Layout l = layoutAt(text, pixelSize);
    const double area = double(l.size.width()) * l.size.height();
    if (area > kMaxPixels && pixelSize > 1) {
      int px = std::max(1, int(pixelSize * std::sqrt(kMaxPixels / area)));
      // Shadow offsets and spray do not shrink with the font: step down until it fits.
      for (l = layoutAt(text, px); px > 1 && double(l.size.width()) * l.size.height() > kMaxPixels;
           l = layoutAt(text, px))
        px = std::max(1, px * 3 / 4);
    }
    return l;
  }

  Layout layoutAt(const QString& text, int px) const {
    Layout l;
    QFont f = font;
    f.setPixelSize(px);
    const QFontMetricsF fm(f);
    // The baseline sits at the ascent, so text space starts at the top of the line.
    l.path.addText(0, fm.ascent(), f, text);
    l.outlineWidth = std::max(1.0, px / 24.0);
    QRectF box(0, 0, fm.horizontalAdvance(text), fm.height());
    // Glyph ink can reach past the advance or the line height, so the box holds both.
    if (!l.path.isEmpty()) box = box.united(l.path.boundingRect());
    // One pixel of margin for antialiasing, plus the full stroke width when outlined, which keeps
    // the pen's half-width inside.
    const double grow = 1 + (s.Outline ? l.outlineWidth : 0);
    l.box = box.adjusted(-grow, -grow, grow, grow);

    const QPointF c = l.box.center();
    // Turns and mirrors about the box centre, so the text turns in place; the negative angle makes
    // a positive Angle turn counter-clockwise on screen.
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(-s.Angle);
    t.scale(s.HorzMirror ? -1 : 1, s.VertMirror ? -1 : 1);
    t.translate(-c.x(), -c.y());
    const QRect textRect = t.mapRect(l.box).toAlignedRect();

    // The blur follows the font size: setting 100 at 16 px is a radius of 100*16/400 = 4.
    l.blur = std::clamp(s.Blur, 0, 100) * px / 400.0;
    // Room for the three box passes and for spray, which moves pixels up to Spray away.
    const int pad = 3 * BlurHalfWidth(l.blur) + std::max(0, s.Spray);
    QRect total = textRect.adjusted(-pad, -pad, pad, pad);
    if (s.Shadow) {
      l.shadowBlur = std::clamp(s.ShadowBlur, 0, 100) * px / 400.0;
      const int sp = pad + 3 * BlurHalfWidth(l.shadowBlur);
      total = total.united(textRect.translated(s.ShadowOffsetX, s.ShadowOffsetY)
                               .adjusted(-sp, -sp, sp, sp));
    }
    // Shifts the united area to start at 0,0, so turn maps text space straight to picture pixels.
    QTransform move;
    move.translate(-total.left(), -total.top());
    l.turn = t * move;
    l.size = total.size();
    return l;
  }

  // The fill of the glyphs in text space: colour, gradient, texture.
  QImage fill(const QSize& size) const {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // The text colour shows wherever no gradient or texture is painted over it.
    img.fill(color);
    QPainter p(&img);
    const double w = size.width(), h = size.height();
    if (s.Gradual) {
      const QRgb a = s.GradualStartColor, b = s.GradualEndColor;
      QLinearGradient g;
      switch (s.GradualStyle) {
        case tgRightToLeft: g = QLinearGradient(w, 0, 0, 0); break;
        case tgTopToBottom: g = QLinearGradient(0, 0, 0, h); break;
        case tgBottomToTop: g = QLinearGradient(0, h, 0, 0); break;
        // The centre styles run from the middle to one edge only; the reflected spread supplies
        // the other half.
        case tgCentreToSides: g = QLinearGradient(w / 2, 0, w, 0); break;
        case tgCentreToTopBottom: g = QLinearGradient(0, h / 2, 0, h); break;
        default: g = QLinearGradient(0, 0, w, 0); break;
      }
      g.setColorAt(0, QColor::fromRgb(a));
      g.setColorAt(1, QColor::fromRgb(b));
      // From the centre the pattern mirrors out to both sides.
      if (s.GradualStyle == tgCentreToSides || s.GradualStyle == tgCentreToTopBottom)
        g.setSpread(QGradient::ReflectSpread);
      p.fillRect(img.rect(), g);
    }
    // Handed to the painter premultiplied, so that it converts nothing itself.
    const QImage texture = s.TexturePicture ? PremultipliedArgb32(*s.TexturePicture) : QImage();
    const QImage* tex = &texture;
    if (s.Texture && !tex->isNull()) {
      switch (s.TextureMode) {
        case ttStretched:
          p.setRenderHint(QPainter::SmoothPixmapTransform);
          p.drawImage(img.rect(), *tex);
          break;
        case ttCentred:
          p.drawImage(QPointF((w - tex->width()) / 2.0, (h - tex->height()) / 2.0), *tex);
          break;
        case ttNormal: p.drawImage(0, 0, *tex); break;
        default:
          // Any other mode tiles the texture from the top-left corner.
          for (int ty = 0; ty < size.height(); ty += tex->height())
            for (int tx = 0; tx < size.width(); tx += tex->width()) p.drawImage(tx, ty, *tex);
          break;
      }
    }
    return img;
  }

  void addNoise(QImage& img, Random& rnd) const {
    const int n = std::clamp(s.Noise, 0, 255);
    if (n == 0) return;
    // Noise is added to straight colour, so it moves a half-transparent pixel as much as an opaque
    // one.
    img = StraightArgb32(img);
    for (int y = 0; y < img.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        // d lies in -n/2..n-n/2: n=10 gives -5..5.
        const int d = rnd.range(0, n) - n / 2;
        const QRgb p = line[x];
        line[x] = qRgba(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                        std::clamp(qBlue(p) + d, 0, 255), qAlpha(p));
      }
    }
    img = PremultipliedArgb32(img);
  }

  void spray(QImage& img, Random& rnd) const {
    const int r = s.Spray;
    if (r <= 0) return;
    QImage out(img.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        // Each pixel takes a random source pixel up to r away in x and y. A source off the picture
        // gives clear; the layout's spray margin keeps the text's own pixels inside.
        const int sx = x + rnd.range(-r, r), sy = y + rnd.range(-r, r);
        line[x] = (sx < 0 || sy < 0 || sx >= img.width() || sy >= img.height())
                      ? 0
                      : reinterpret_cast<const QRgb*>(img.constScanLine(sy))[sx];
      }
    }
    img = out;
  }
};

TextEffectRenderer::TextEffectRenderer(const TextEffectSettings& settings, const QFont& font,
                                       QRgb textColor)
    : d(std::make_unique<Impl>()) {
  d->s = settings;
  // The effect dialog's ranges bound what stored settings can ask for.
  d->s.Spray = std::clamp(d->s.Spray, 0, 255);
  d->s.ShadowOffsetX = std::clamp(d->s.ShadowOffsetX, -1000, 1000);
  d->s.ShadowOffsetY = std::clamp(d->s.ShadowOffsetY, -1000, 1000);
  // % keeps the sign: -450 becomes -90, which turns the same as 270.
  d->s.Angle %= 360;
  d->font = font;
  // The text colour is made opaque, so only the Alpha setting thins the text.
  d->color = textColor | 0xFF000000u;
  if (font.pixelSize() > 0) {
    d->pixelSize = std::min(font.pixelSize(), 2000);
  } else {
    const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // At 96 pixels an inch, 12 pt gives 16 px; a font with no size counts as 10 pt, which is 13
    // px.
    d->pixelSize = int(std::clamp(std::lround(pt * 96.0 / 72.0), 1L, 2000L));
  }
  d->font.setPixelSize(d->pixelSize);
  d->font.setHintingPreference(QFont::PreferNoHinting);
  d->font.setStyleStrategy(QFont::PreferAntialias);
}

TextEffectRenderer::~TextEffectRenderer() = default;

// Runs the full layout, including any shrink to fit, so it gives Render's size for the same text.
QSize TextEffectRenderer::Measure(const QString& text) const { return d->layout(text).size; }

QImage TextEffectRenderer::Render(const QString& text) const {
  const Impl::Layout l = d->layout(text);
  QImage out(l.size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (l.size.isEmpty()) return StraightArgb32(out);
  // The same seed on every call, drawn by noise and then by spray in that order, is what makes
  // equal input give equal pixels.
  Random rnd(0x7A5EEDu);

  // Glyphs in text space: the fill, cut out by the glyph coverage.
  const QSize boxSize = l.box.size().toSize() + QSize(1, 1);
  QImage glyphs = d->fill(boxSize);
  d->addNoise(glyphs, rnd);
  {
    QImage mask(boxSize, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    // The box's top-left, negative after the margin, is moved to the mask's 0,0.
    p.translate(-l.box.topLeft());
    if (d->s.Outline) p.strokePath(l.path, QPen(Qt::white, l.outlineWidth));
    else p.fillPath(l.path, Qt::white);
    p.end();
    QPainter g(&glyphs);
    // Keeps the fill only where the mask has coverage, scaled by that coverage.
    g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    g.drawImage(0, 0, mask);
  }

  // Turned and mirrored into the picture.
  QImage layer(l.size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(l.turn);
    // Placed back at the box corner in text space, so that turn carries it into the picture.
    p.drawImage(l.box.topLeft(), glyphs);
  }
  // Spray comes before blur, so the scattered pixels are softened.
  d->spray(layer, rnd);
  BlurImage(layer, l.blur);

  QPainter p(&out);
  if (d->s.Shadow) {
    QImage shadow(l.size, QImage::Format_ARGB32_Premultiplied);
    const QRgb sc = d->s.ShadowColor;
    // The shadow takes the layer's coverage, already sprayed and blurred, in the shadow colour
    // premultiplied by it.
    for (int y = 0; y < l.size.height(); ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
      QRgb* dst = reinterpret_cast<QRgb*>(shadow.scanLine(y));
      for (int x = 0; x < l.size.width(); ++x) {
        const int a = qAlpha(src[x]);
        dst[x] = qRgba(qRed(sc) * a / 255, qGreen(sc) * a / 255, qBlue(sc) * a / 255, a);
      }
    }
    BlurImage(shadow, l.shadowBlur);
    Multiply(shadow, d->s.ShadowAlpha);
    // Drawn first, at its offset, so the text lies over it; layoutAt widened the picture to hold
    // it.
    p.drawImage(d->s.ShadowOffsetX, d->s.ShadowOffsetY, shadow);
  }
  // Alpha thins only the text; the shadow was made from its full-strength coverage.
  Multiply(layer, d->s.Alpha);
  p.drawImage(0, 0, layer);
  p.end();
  return StraightArgb32(out);
}

void TextEffectRenderer::Draw(QPainter& painter, int x, int y, const QString& text) const {
  // Back to the premultiplied pixels it was made of (exactly: the straight
  // form of a premultiplied pixel premultiplies back to it).
  painter.drawImage(x, y, PremultipliedArgb32(Render(text)));
}

}  // namespace tavolin
