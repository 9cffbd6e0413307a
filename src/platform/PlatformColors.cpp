/*
 * Maps colour numbers, font charsets and cursor numbers to and from their names by a linear search
 * over fixed tables, and resolves system colours to RGB through the program's own light table. The
 * text form of a colour is a constant's name when the table has one, else "$" and eight uppercase
 * hexadecimal digits. StringToColor reverses this and also takes "0x" and decimal numbers. Colours
 * read from text have a 0x80 high byte folded into the 0xFF form by normalise, so they compare
 * equal to the constants.
 */
#include "platform/PlatformColors.h"

#include <array>
#include <cstring>

namespace tavolin {

namespace {

// A name and its signed number for the charset and cursor tables; nameOf searches these by number
// and valueOf by name.
struct NamedValue {
  const char* name;
  std::int32_t value;
};

// Colour entries keep the unsigned TColor, so system colours such as 0xFF00000F compare exactly
// with the constants.
struct NamedColor {
  const char* name;
  TColor value;
};

// Searched front to back. A value with no entry here has no name, so ColorToString writes it as
// hexadecimal and WriteColor as a number.
constexpr NamedColor kColors[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
};

// Charset numbers by name; a lookup by name ignores case, so "ansi_charset" finds 0.
constexpr NamedValue kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},          {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},       {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},       {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},     {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Cursor numbers by name. A number not listed has no name and is written as a plain integer.
constexpr NamedValue kCursors[] = {
    {"crDefault", 0},      {"crNone", -1},       {"crArrow", -2},       {"crCross", -3},
    {"crIBeam", -4},       {"crSizeNESW", -6},   {"crSizeNS", -7},      {"crSizeNWSE", -8},
    {"crSizeWE", -9},      {"crUpArrow", -10},   {"crHourGlass", -11},  {"crDrag", -12},
    {"crNoDrop", -13},     {"crHSplit", -14},    {"crVSplit", -15},     {"crMultiDrag", -16},
    {"crSQLWait", -17},    {"crNo", -18},        {"crAppStart", -19},   {"crHelp", -20},
    {"crHandPoint", -21},  {"crSizeAll", -22},
};

// The program's own light theme, by system colour index (RGB, red in the low byte).
constexpr std::array<std::int32_t, 31> kSystemColors = {
    0xC8C8C8,  // 0 scroll bar
    0x6B4A2A,  // 1 desktop
    0xD1B499,  // 2 active caption
    0xDBCDBF,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x646464,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0x000000,  // 9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application work space
    0xD77800,  // 13 highlight (a selection blue)
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3D dark shadow
    0xE3E3E3,  // 22 3D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot light
    0xEAD1B9,  // 27 gradient active caption
    0xF2E4D7,  // 28 gradient inactive caption
    0xFF9933,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

// Returns the name of the first entry whose value equals the given one, or nullptr when none does;
// callers turn nullptr into an empty QByteArray.
template <class Entry, size_t N, class V>
const char* nameOf(const Entry (&table)[N], V value) {
  for (const Entry& nv : table)
    if (nv.value == value) return nv.name;
  return nullptr;
}

// Compares names with qstricmp, so case is ignored ("CLRED" finds clRed). On false the output
// value is left untouched.
template <class Entry, size_t N, class V>
bool valueOf(const Entry (&table)[N], const QByteArray& name, V& value) {
  for (const Entry& nv : table) {
    if (qstricmp(nv.name, name.constData()) == 0) {
      value = nv.value;
      return true;
    }
  }
  return false;
}

// Reads values with the high byte 0x80 as system colours too.
TColor normalise(TColor color) {
  // Example: 0x8000000F becomes 0xFF00000F; 0x7F000000 and plain RGB values are returned as given.
  if ((color & 0xFF000000u) == 0x80000000u) return 0xFF000000u | (color & 0x00FFFFFFu);
  return color;
}

}  // namespace

TColor NormalizeColor(TColor color) { return normalise(color); }

bool IsSysColor(TColor color) {
  // Both high-byte forms count, so an unnormalised 0x8000000F is a system colour too.
  const auto hi = static_cast<std::uint32_t>(color) & 0xFF000000u;
  return hi == 0xFF000000u || hi == 0x80000000u;
}

std::int32_t ColorToRGB(TColor color) {
  if (IsSysColor(color)) {
    // Only the low byte picks the entry, so 0xFF000105 reads entry 5 (0xFFFFFF); an index of 31 or
    // more gives 0.
    const auto index = static_cast<std::uint32_t>(color) & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
  }
  // clNone and clDefault are not system colours and keep only their low 24 bits: clNone gives
  // 0xFFFFFF and clDefault gives 0.
  return static_cast<std::int32_t>(color & 0x00FFFFFFu);
}

QRgb ColorToQRgb(TColor color) {
  const std::int32_t c = ColorToRGB(color);
  // Red sits in the low byte, so clRed (0x0000FF) becomes qRgb(255, 0, 0).
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QByteArray ColorToIdent(TColor color) {
  const char* n = nameOf(kColors, color);
  return n ? QByteArray(n) : QByteArray();
}

bool IdentToColor(const QByteArray& ident, TColor& color) { return valueOf(kColors, ident, color); }

QByteArray ColorToString(TColor color) {
  const QByteArray name = ColorToIdent(color);
  if (!name.isEmpty()) return name;
  // Example: 0xFF000019 has no entry and becomes "$FF000019"; 0x1234 is padded to "$00001234".
  return "$" + QByteArray::number(static_cast<std::uint32_t>(color), 16).toUpper().rightJustified(8, '0');
}

bool StringToColor(const QByteArray& text, TColor& color) {
  const QByteArray t = text.trimmed();
  if (t.isEmpty()) return false;
  // Names are tried before numbers, and the match ignores case.
  if (IdentToColor(t, color)) return true;
  bool ok = false;
  qlonglong v = 0;
  if (t.startsWith('$'))
    v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith("0x") || t.startsWith("0X"))
    v = t.mid(2).toLongLong(&ok, 16);
  else
    v = t.toLongLong(&ok, 10);
  // Accepts the negative int32 form as well as unsigned values up to 0xFFFFFFFF; the cast wraps a
  // negative number to its two's complement, so -16777191 becomes 0xFF000019.
  if (!ok || v < INT32_MIN || v > 0xFFFFFFFFll) return false;
  color = normalise(static_cast<TColor>(v));
  return true;
}

QByteArray CharsetToIdent(int charset) {
  const char* n = nameOf(kCharsets, charset);
  return n ? QByteArray(n) : QByteArray();
}

bool IdentToCharset(const QByteArray& ident, int& charset) {
  std::int32_t v = 0;
  // charset is assigned only on a match, so an unknown name leaves it as it was.
  if (!valueOf(kCharsets, ident, v)) return false;
  charset = v;
  return true;
}

QByteArray CursorToIdent(int cursor) {
  const char* n = nameOf(kCursors, cursor);
  return n ? QByteArray(n) : QByteArray();
}

bool IdentToCursor(const QByteArray& ident, int& cursor) {
  std::int32_t v = 0;
  if (!valueOf(kCursors, ident, v)) return false;
  cursor = v;
  return true;
}

}  // namespace tavolin
