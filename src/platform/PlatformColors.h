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

// Unsigned as the rest of the program keeps it; system colours are 0xFF000000 + index.
using TColor = std::uint32_t;

constexpr TColor MakeSysColor(int index) { return 0xFF000000u | static_cast<TColor>(index); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clScrollBar = MakeSysColor(0);
inline constexpr TColor clBackground = MakeSysColor(1);
inline constexpr TColor clActiveCaption = MakeSysColor(2);
inline constexpr TColor clInactiveCaption = MakeSysColor(3);
inline constexpr TColor clMenu = MakeSysColor(4);
inline constexpr TColor clWindow = MakeSysColor(5);
inline constexpr TColor clWindowFrame = MakeSysColor(6);
inline constexpr TColor clMenuText = MakeSysColor(7);
inline constexpr TColor clWindowText = MakeSysColor(8);
inline constexpr TColor clCaptionText = MakeSysColor(9);
inline constexpr TColor clActiveBorder = MakeSysColor(10);
inline constexpr TColor clInactiveBorder = MakeSysColor(11);
inline constexpr TColor clAppWorkSpace = MakeSysColor(12);
inline constexpr TColor clHighlight = MakeSysColor(13);
inline constexpr TColor clHighlightText = MakeSysColor(14);
inline constexpr TColor clBtnFace = MakeSysColor(15);
inline constexpr TColor clBtnShadow = MakeSysColor(16);
inline constexpr TColor clGrayText = MakeSysColor(17);
inline constexpr TColor clBtnText = MakeSysColor(18);
inline constexpr TColor clInactiveCaptionText = MakeSysColor(19);
inline constexpr TColor clBtnHighlight = MakeSysColor(20);
inline constexpr TColor cl3DDkShadow = MakeSysColor(21);
inline constexpr TColor cl3DLight = MakeSysColor(22);
inline constexpr TColor clInfoText = MakeSysColor(23);
inline constexpr TColor clInfoBk = MakeSysColor(24);
inline constexpr TColor clHotLight = MakeSysColor(26);
inline constexpr TColor clGradientActiveCaption = MakeSysColor(27);
inline constexpr TColor clGradientInactiveCaption = MakeSysColor(28);
inline constexpr TColor clMenuHighlight = MakeSysColor(29);
inline constexpr TColor clMenuBar = MakeSysColor(30);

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
