#pragma once
// Colour numbers as stored documents hold them: an RGB value with red in the
// low byte, or a system colour (0xFF000000 plus the system colour index; values
// with the high byte 0x80 are read the same way). clNone means "no colour".
// System colours resolve through one fixed light table of our own, so output
// never depends on the desktop theme.

#include <QByteArray>
#include <QRgb>

#include <cstdint>

namespace tavolin {

using TColor = std::int32_t;

constexpr TColor MakeSysColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = MakeSysColor(0);
constexpr TColor clBackground = MakeSysColor(1);
constexpr TColor clActiveCaption = MakeSysColor(2);
constexpr TColor clInactiveCaption = MakeSysColor(3);
constexpr TColor clMenu = MakeSysColor(4);
constexpr TColor clWindow = MakeSysColor(5);
constexpr TColor clWindowFrame = MakeSysColor(6);
constexpr TColor clMenuText = MakeSysColor(7);
constexpr TColor clWindowText = MakeSysColor(8);
constexpr TColor clCaptionText = MakeSysColor(9);
constexpr TColor clActiveBorder = MakeSysColor(10);
constexpr TColor clInactiveBorder = MakeSysColor(11);
constexpr TColor clAppWorkSpace = MakeSysColor(12);
constexpr TColor clHighlight = MakeSysColor(13);
constexpr TColor clHighlightText = MakeSysColor(14);
constexpr TColor clBtnFace = MakeSysColor(15);
constexpr TColor clBtnShadow = MakeSysColor(16);
constexpr TColor clGrayText = MakeSysColor(17);
constexpr TColor clBtnText = MakeSysColor(18);
constexpr TColor clInactiveCaptionText = MakeSysColor(19);
constexpr TColor clBtnHighlight = MakeSysColor(20);
constexpr TColor cl3DDkShadow = MakeSysColor(21);
constexpr TColor cl3DLight = MakeSysColor(22);
constexpr TColor clInfoText = MakeSysColor(23);
constexpr TColor clInfoBk = MakeSysColor(24);
constexpr TColor clHotLight = MakeSysColor(26);
constexpr TColor clGradientActiveCaption = MakeSysColor(27);
constexpr TColor clGradientInactiveCaption = MakeSysColor(28);
constexpr TColor clMenuHighlight = MakeSysColor(29);
constexpr TColor clMenuBar = MakeSysColor(30);

// True for a system colour (high byte 0xFF or 0x80).
bool IsSysColor(TColor color);
// A system colour written with the high byte 0x80 in the 0xFF form; others unchanged.
TColor NormalizeColor(TColor color);
// The RGB value (red in the low byte) of a colour: system colours come from
// the light table, any other value keeps its low 24 bits.
std::int32_t ColorToRGB(TColor color);
// The same as a Qt colour value (opaque).
QRgb ColorToQRgb(TColor color);

// Names of the colour constants (clRed, clWindow ...). ColorToIdent gives an
// empty name when the value has none; IdentToColor answers false for unknown names.
QByteArray ColorToIdent(TColor color);
bool IdentToColor(const QByteArray& ident, TColor& color);
// The platform's colour text: a constant's name, else "$" and eight
// hexadecimal digits. StringToColor also takes decimal and "$hex" numbers.
QByteArray ColorToString(TColor color);
bool StringToColor(const QByteArray& text, TColor& color);

// Font charsets and cursor numbers by name, as property streams store them.
QByteArray CharsetToIdent(int charset);
bool IdentToCharset(const QByteArray& ident, int& charset);
QByteArray CursorToIdent(int cursor);
bool IdentToCursor(const QByteArray& ident, int& cursor);

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;

}  // namespace tavolin
