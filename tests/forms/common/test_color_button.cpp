// The colour buttons and swatches of the dialogs draw a colour as the pages
// and documents draw it: a system colour (a new table's window colour...)
// through the fixed system-colour table, not as the bytes of its number.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "forms/common/ColorButton.h"
#include "forms/objects/AAFontDialog.h"
#include "publish/gwGraphic.h"
#include "platform/PlatformColors.h"

namespace tavolin {
namespace {

QImage face(const QIcon& icon, QSize size) { return icon.pixmap(size).toImage(); }

struct Shown {
  const char* what;
  TColor color;
  QRgb drawn;
};

const Shown kCases[] = {
    {"window (a new table's colour)", clWindow, qRgb(0xFF, 0xFF, 0xFF)},
    {"window written with the high byte 0x80", 0x80000005u, qRgb(0xFF, 0xFF, 0xFF)},
    {"button face", clBtnFace, qRgb(0xF0, 0xF0, 0xF0)},
    {"window text", clWindowText, qRgb(0, 0, 0)},
    {"highlight", clHighlight, qRgb(0x00, 0x78, 0xD7)},
    {"plain red (red in the low byte)", 0x0000FFu, qRgb(0xFF, 0, 0)},
    {"plain navy", 0x800000u, qRgb(0, 0, 0x80)},
};

TEST(ColorButton, SystemColoursAreDrawnAsThePagesDrawThem) {
  TColorButton button(QStringLiteral("Default Color"), QStringLiteral("More Colors .."));
  for (const Shown& k : kCases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(ToQColor(k.color).rgb(), k.drawn);
    button.SetColor(k.color);
    EXPECT_EQ(button.Color(), k.color);  // kept as given, only drawn converted
    const QImage b = face(button.icon(), button.iconSize());
    EXPECT_EQ(b.pixel(b.width() / 2, b.height() / 2), k.drawn);
    const QImage s = face(SwatchIcon(k.color, QSize(16, 16)), QSize(16, 16));
    EXPECT_EQ(s.pixel(8, 8), k.drawn);
    // The swatch's frame stays grey whatever the colour.
    EXPECT_EQ(s.pixel(0, 0), qRgb(0xC0, 0xC0, 0xC0));
    // The art-text dialog's swatches, and the pictures drawn from the colour.
    TColorSwatch art;
    art.resize(20, 12);
    art.SetColor(k.color);
    const QImage a = art.grab().toImage();
    EXPECT_EQ(a.pixel(10, 6), k.drawn);
    EXPECT_EQ(ColorToRgb(k.color), k.drawn);
  }
}

TEST(ColorButton, NoColourIsCrossedOutAndAFaceWinsUntilTheNextColour) {
  TColorButton button(QStringLiteral("Default Color"), QStringLiteral("More Colors .."));
  button.SetColor(clNone);
  QImage b = face(button.icon(), button.iconSize());
  // An empty box: clear inside away from its diagonals, the lines crossing
  // in its middle.
  EXPECT_EQ(qAlpha(b.pixel(b.width() / 2, 3)), 0);
  bool crossed = false;
  for (int y = 4; y < b.height() - 4; ++y) crossed = crossed || qAlpha(b.pixel(b.width() / 2, y)) != 0;
  EXPECT_TRUE(crossed);
  QImage gradient(4, 4, QImage::Format_RGB32);
  gradient.fill(QColor(0x12, 0x34, 0x56));
  button.SetFace(gradient);
  b = face(button.icon(), button.iconSize());
  EXPECT_EQ(b.pixel(b.width() / 2, b.height() / 2), qRgb(0x12, 0x34, 0x56));
  button.SetColor(clWindow);
  b = face(button.icon(), button.iconSize());
  EXPECT_EQ(b.pixel(b.width() / 2, b.height() / 2), qRgb(0xFF, 0xFF, 0xFF));
}

}  // namespace
}  // namespace tavolin
