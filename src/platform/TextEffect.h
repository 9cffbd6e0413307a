#pragma once
// Anti-aliased text with effects: opacity, blur, noise, spray, rotation,
// outline, mirrors, a soft shadow, colour gradients and texture fills.
// Everything is drawn at 96 dpi into an image of its own and laid over the
// target, so the result never depends on the screen, and random effects use a
// fixed seed: the same settings and text always give the same pixels.

#include <QRgb>
#include <QSize>
#include <QString>

#include <memory>

class QFont;
class QImage;
class QPainter;

namespace tavolin {

enum TextGradientStyle : int {
  tgLeftToRight = 0,
  tgRightToLeft = 1,
  tgTopToBottom = 2,
  tgBottomToTop = 3,
  tgCentreToSides = 4,        // centre to left and right
  tgCentreToTopBottom = 5,    // centre to top and bottom
};

enum TextTextureMode : int { ttTiled = 0, ttStretched = 1, ttCentred = 2, ttNormal = 3 };

struct TextEffectSettings {
  int Alpha = 100;  // opacity of the text, 0 to 100
  int Blur = 0;     // 0 to 100: blur radius as a share of the font's pixel size
  int Noise = 0;    // 0 to 255: spread of the brightness noise
  int Spray = 0;    // pixels that each text pixel may be scattered by
  int Angle = 0;    // degrees, counter-clockwise
  bool Outline = false;
  bool HorzMirror = false;
  bool VertMirror = false;

  bool Shadow = false;
  int ShadowAlpha = 70;  // 0 to 100
  int ShadowBlur = 80;   // 0 to 100, like Blur
  QRgb ShadowColor = 0xFF444444;
  int ShadowOffsetX = 2;
  int ShadowOffsetY = 2;

  bool Gradual = false;
  int GradualStyle = tgLeftToRight;
  QRgb GradualStartColor = 0xFFFFFFFF;
  QRgb GradualEndColor = 0xFF000000;

  bool Texture = false;
  int TextureMode = ttTiled;
  // The texture fill; null or empty means none.
  std::shared_ptr<const QImage> TexturePicture;
};

class TextEffectRenderer {
 public:
  // The font's point size is turned into pixels at 96 dpi.
  TextEffectRenderer(const TextEffectSettings& settings, const QFont& font, QRgb textColor);
  ~TextEffectRenderer();
  TextEffectRenderer(const TextEffectRenderer&) = delete;
  TextEffectRenderer& operator=(const TextEffectRenderer&) = delete;

  // Size of the text drawn with every effect (shadow and blur included).
  QSize Measure(const QString& text) const;
  // The text alone on a transparent ARGB32 picture of Measure's size.
  QImage Render(const QString& text) const;
  // Lays the text over the painter's target with its top-left at (x, y);
  // what lies behind the text stays.
  void Draw(QPainter& painter, int x, int y, const QString& text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Gaussian-like blur (three box passes) of a premultiplied ARGB32 picture.
void BlurImage(QImage& image, double radius);

}  // namespace tavolin
