/*
 * Checks that TextEffectRenderer turns a string, a font, a colour and a TextEffectSettings into a
 * QImage. Each effect must render the same image twice, match Measure in size and change the plain
 * picture. Separate cases check that mirroring, shadow offset, gradient ends and texture modes
 * land where expected. Extreme stored settings must stay within a fixed pixel budget and still
 * show text. The covered helper counts how many pixels are inked in each picture.
 */
#include <gtest/gtest.h>

#include "platform/TextEffect.h"

#include <QFont>
#include <QImage>

#include <memory>
#include <string>

using namespace tavolin;

namespace {

// Count of pixels whose alpha is at least `min`.
int covered(const QImage& img, int min = 128) {
  // With the default of 128, only mostly opaque pixels count; a threshold of 1 counts any trace of
  // ink.
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) >= min;
  return n;
}

}  // namespace

TEST(TextEffect, EveryEffectIsDeterministicAndVisible) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(24);
  struct Case {
    const char* name;
    // Each captureless lambda in the table converts to this plain function pointer and changes one
    // setting from its default.
    void (*set)(TextEffectSettings&);
  };
  const Case cases[] = {
      {"plain", [](TextEffectSettings&) {}},
      {"alpha", [](TextEffectSettings& s) { s.Alpha = 40; }},
      {"blur", [](TextEffectSettings& s) { s.Blur = 40; }},
      {"noise", [](TextEffectSettings& s) { s.Noise = 120; }},
      {"spray", [](TextEffectSettings& s) { s.Spray = 3; }},
      {"angle", [](TextEffectSettings& s) { s.Angle = 30; }},
      {"outline", [](TextEffectSettings& s) { s.Outline = true; }},
      {"hmirror", [](TextEffectSettings& s) { s.HorzMirror = true; }},
      {"vmirror", [](TextEffectSettings& s) { s.VertMirror = true; }},
      {"shadow", [](TextEffectSettings& s) { s.Shadow = true; }},
      {"gradient", [](TextEffectSettings& s) { s.Gradual = true; }},
  };
  // Every other effect must differ from this default-settings render.
  const TextEffectRenderer plain(TextEffectSettings{}, font, qRgb(255, 0, 0));
  const QImage base = plain.Render(QStringLiteral("Ab"));
  // If the font draws almost nothing, no later comparison means anything, so the test stops here.
  ASSERT_GT(covered(base), 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextEffectSettings s;
    c.set(s);
    const TextEffectRenderer r(s, font, qRgb(255, 0, 0));
    const QImage a = r.Render(QStringLiteral("Ab"));
    EXPECT_EQ(a.size(), r.Measure(QStringLiteral("Ab")));
    EXPECT_EQ(a, r.Render(QStringLiteral("Ab")));
    // The plain case uses the same settings as the base, so it is the one case expected to be
    // equal.
    if (std::string(c.name) != "plain") {
      EXPECT_NE(a, base);
    }
    // Threshold 1 because effects such as alpha and blur can leave few pixels at 128 or above.
    EXPECT_GT(covered(a, 1), 20);
  }
}

TEST(TextEffect, MirrorsAndShadowAndGradientEnds) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(40);
  TextEffectSettings s;
  const TextEffectRenderer plain(s, font, qRgb(0, 0, 255));
  const QImage base = plain.Render(QStringLiteral("L"));
  s.HorzMirror = true;
  const QImage mirrored = TextEffectRenderer(s, font, qRgb(0, 0, 255)).Render(QStringLiteral("L"));
  // Equal sizes let both images be split at the same column w / 2.
  ASSERT_EQ(mirrored.size(), base.size());
  // "L" has its stem on the left; mirrored, the right half holds more ink.
  auto ink = [](const QImage& img, int x0, int x1) {
    // The helper sums alpha values rather than counting pixels, so partly covered edge pixels
    // count in proportion.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = x0; x < x1; ++x) n += qAlpha(img.pixel(x, y));
    return n;
  };
  const int w = base.width();
  EXPECT_GT(ink(base, 0, w / 2), ink(base, w / 2, w));
  EXPECT_GT(ink(mirrored, w / 2, w), ink(mirrored, 0, w / 2));

  // A shadow offset by (6, 6) makes the picture bigger by the offset and blur.
  TextEffectSettings sh;
  sh.Shadow = true;
  // With no blur, the picture grows by exactly the offset, here 6 by 6.
  sh.ShadowBlur = 0;
  sh.ShadowOffsetX = 6;
  sh.ShadowOffsetY = 6;
  sh.ShadowAlpha = 100;
  sh.ShadowColor = qRgb(0, 255, 0);
  const QImage shadowed = TextEffectRenderer(sh, font, qRgb(0, 0, 255)).Render(QStringLiteral("L"));
  EXPECT_EQ(shadowed.size(), base.size() + QSize(6, 6));
  // Bottom-right corner of the L's foot shows shadow green.
  bool green = false;
  for (int y = 0; y < shadowed.height(); ++y)
    for (int x = 0; x < shadowed.width(); ++x) {
      const QRgb p = shadowed.pixel(x, y);
      // qRgb sets alpha to 255, so only fully opaque pure green matches.
      if (qAlpha(p) == 255 && p == qRgb(0, 255, 0)) green = true;
    }
  EXPECT_TRUE(green);

  // Gradient left to right: the leftmost ink is near the start colour, the
  // rightmost near the end colour.
  TextEffectSettings g;
  g.Gradual = true;
  g.GradualStartColor = qRgb(255, 0, 0);
  g.GradualEndColor = qRgb(0, 0, 255);
  // A font colour of 0 is given because the gradient supplies the colours.
  const QImage grad = TextEffectRenderer(g, font, 0).Render(QStringLiteral("IIIIII"));
  int left = -1, right = -1;
  // The loop condition stops at the first fully opaque pixel of the middle row.
  for (int x = 0; x < grad.width() && left < 0; ++x)
    if (qAlpha(grad.pixel(x, grad.height() / 2)) == 255) left = x;
  for (int x = grad.width() - 1; x >= 0 && right < 0; --x)
    if (qAlpha(grad.pixel(x, grad.height() / 2)) == 255) right = x;
  // One opaque pixel in the row means the right-hand scan finds one too, so only the left result
  // is asserted.
  ASSERT_GE(left, 0);
  EXPECT_GT(qRed(grad.pixel(left, grad.height() / 2)), 200);
  EXPECT_GT(qBlue(grad.pixel(right, grad.height() / 2)), 200);
}

TEST(TextEffect, TextureModesFillTheText) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(40);
  font.setBold(true);
  auto tex = std::make_shared<QImage>(20, 20, QImage::Format_ARGB32);
  tex->fill(qRgb(0, 200, 0));
  // This loop assumes that the texture modes from ttTiled to ttNormal are consecutive values.
  for (int mode = ttTiled; mode <= ttNormal; ++mode) {
    SCOPED_TRACE(mode);
    TextEffectSettings s;
    s.Texture = true;
    s.TextureMode = mode;
    s.TexturePicture = tex;
    const QImage img = TextEffectRenderer(s, font, qRgb(255, 0, 0)).Render(QStringLiteral("W"));
    int greens = 0, reds = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        // Exact matches count only pixels taken straight from the texture or drawn in the font
        // colour.
        greens += img.pixel(x, y) == qRgb(0, 200, 0);
        reds += img.pixel(x, y) == qRgb(255, 0, 0);
      }
    EXPECT_GT(greens, 10);
    // Tiled and stretched cover the whole text; centred and normal leave the
    // rest in the font colour.
    if (mode == ttTiled || mode == ttStretched) {
      EXPECT_EQ(reds, 0);
    } else {
      EXPECT_GT(reds, 10);
    }
    EXPECT_EQ(img, TextEffectRenderer(s, font, qRgb(255, 0, 0)).Render(QStringLiteral("W")));
  }
}


// Stored settings come from site files and preset libraries: sizes and
// offsets far past what the dialog offers still give a bounded picture that
// shows the text, and Measure always matches what Render draws.
TEST(TextEffect, OversizedSettingsStayWithinTheMaximumPicture) {
  struct Case {
    const char* name;
    int points;
    int repeat;
    void (*set)(TextEffectSettings&);
  };
  const Case cases[] = {
      {"huge font", 100000, 2, [](TextEffectSettings&) {}},
      {"long text", 400, 40, [](TextEffectSettings&) {}},
      {"far shadow", 20, 1,
       [](TextEffectSettings& s) {
         s.Shadow = true;
         // Adding an offset this close to INT_MAX to an image width would overflow a 32-bit int.
         s.ShadowOffsetX = 2000000000;
         s.ShadowOffsetY = -2000000000;
       }},
      {"wide spray", 20, 1, [](TextEffectSettings& s) { s.Spray = 1 << 30; }},
  };
  // The budget is 4 * 1024 * 1024 = 4,194,304 pixels, for example 2048 by 2048.
  constexpr qint64 kMax = 4 * 1024 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(c.points);
    TextEffectSettings s;
    c.set(s);
    // A repeat of 40 gives 200 characters at 400 points.
    const QString text = QStringLiteral("Wide ").repeated(c.repeat);
    const TextEffectRenderer r(s, font, qRgb(0, 0, 255));
    const QSize size = r.Measure(text);
    // Widening to qint64 first stops width times height from overflowing int before the
    // comparison.
    EXPECT_LE(qint64(size.width()) * size.height(), kMax);
    const QImage img = r.Render(text);
    EXPECT_EQ(img.size(), size);
    // Even when shrunk or clipped to fit the budget, the picture must still hold some mostly
    // opaque ink.
    EXPECT_GT(covered(img), 0);
  }
}
