#pragma once
// Routines that every HTML writer of the engine shares: colours, escaping,
// character references for Symbol-font text, titles from hints, character-set
// names, the font tags of text styles and list markers, and recognising
// addresses in typed text. All strings are 8-bit HTML text.

#include "platform/PlatformColors.h"

#include <QByteArray>
#include <QString>

class QPainter;

#include <bitset>
#include <cstdint>

namespace tavolin {

class TFontInfo;
class TRVMarkerFont;
class TRVGraphic;

// "#RRGGBB" in upper case (window text counts as black); empty for clNone;
// in double quotes when Quoted.
QByteArray HtmlColorString(TColor color, bool quoted = false);
// "transparent" for clNone, else HtmlColorString unquoted.
QByteArray HtmlBackColorString(TColor color);

// Kind 1 (HTML) and a hint: title="hint" with double quotes made apostrophes
// and & < > escaped; otherwise the hint itself.
QByteArray GetHTMLTitleAttr(int kind, const QByteArray& hint);
QByteArray ConvertBackslashes(const QByteArray& s);
void AddWithSpace(QByteArray& s, const QByteArray& part);
int PointsToHTMLFontSize(int points);
// & < > escaped and runs of blanks kept visible ("&nbsp; "); unchanged when NoEscape.
QByteArray EscapeHTML(const QByteArray& s, bool noEscape = false);
// An attribute value: & < > and the double quote escaped.
QByteArray EscapeHTMLAttr(const QByteArray& s);
QByteArray EscapeHTMLAttr(const QString& s);  // UTF-8, characters beyond ASCII as numeric references
// Symbol-font text to HTML names ("&alpha;"): bytes 32..254.
QByteArray MakeHTMLCharRefsA(const QByteArray& s);
// The same for 2-byte text; private-use codes above 0xEFFF are moved down by 0xF000.
QByteArray MakeHTMLCharRefsW(const QString& s);
QByteArray GetHTMLCharsetName(int charset);
QByteArray ReplaceTabs(const QByteArray& s, int spacesInTab);
QString ReplaceTabsW(const QString& s, int spacesInTab);
// Every byte in the set becomes Ch.
void ReplaceCharSet(QByteArray& s, char ch, const std::bitset<256>& set);
// 1-based position of the first Ch in the first Count bytes; 0 when absent.
int FindCharInBuffer(const char* buffer, char ch, int count);
bool IsURL(const QString& word);
bool IsEmailAddress(const QString& word);
// Numeric character references of a UTF-16 text: one reference per code point,
// so characters beyond the BMP are not split into their surrogate halves.
QByteArray HtmlCharRef(char32_t codePoint);

// FONT tags of a text style S against a base D (relative: only differences).
QByteArray GetHTMLFontOpenTags(const TFontInfo& s, const TFontInfo& d, bool relative);
QByteArray GetHTMLFontCloseTags(const TFontInfo& s, const TFontInfo& d, bool relative);
QByteArray GetMarkerFontOpenTags(const TRVMarkerFont& font, const TFontInfo& d, bool withFace);
QByteArray GetMarkerFontCloseTags(const TRVMarkerFont& font, const TFontInfo& d, bool withFace);
QByteArray GetMarkerFontCSS(const TRVMarkerFont& font, bool withFamily);

// Pixels at 96 dpi of a point size, halves to even.
int PointsToPixels(int points);
// Whether the shared style sheet of generated pages has a class for a text
// size (points): a run of another size names its size in pixels.
bool SharedSheetHasSize(int points);
// The body-only writer's wrapper (style 0) and run tags (style S against style 0).
QByteArray GetBodyOnlyFontOpenTags(const TFontInfo& s, const TFontInfo& d, bool pxMode);
QByteArray GetBodyOnlyFontCloseTags(const TFontInfo& s, const TFontInfo& d, bool pxMode);
QByteArray GetBodyOnlyRunFontOpenTags(const TFontInfo& s, const TFontInfo& d, bool pxMode);
QByteArray GetBodyOnlyRunFontCloseTags(const TFontInfo& s, const TFontInfo& d);

// ---- screen, device and colour routines of the drawing code

// Resolutions a document is measured and drawn with: screen and device
// pixels per inch (horizontal, vertical) and two values these routines
// leave alone.
struct TRVDeviceResolutions {
  int ppixScreen = 96, ppiyScreen = 96, ppixDevice = 96, ppiyDevice = 96;
  int Extra1 = 0, Extra2 = 0;
};
enum TRVColorMode { rvcmColor, rvcmPrinterColor, rvcmGrayScale, rvcmBlackAndWhite, rvcmBlackOnWhite };

// Pixels per inch that layout pixels stand for when printing; 0: the
// engine's own 96.
extern int ScreenResolutionOverride;

// n * numerator / denominator rounded, halves away from zero; -1 for a zero denominator.
int RVMulDiv(int n, int numerator, int denominator);
// Device values from a device's logical resolution; screen values are the
// engine's 96 dpi.
void InitDeviceResolutions(TRVDeviceResolutions& sad, int deviceDpiX, int deviceDpiY);
int ScreenToDeviceX(int n, const TRVDeviceResolutions& sad);
int ScreenToDeviceY(int n, const TRVDeviceResolutions& sad);
int DeviceToScreenX(int n, const TRVDeviceResolutions& sad);
int DeviceToScreenY(int n, const TRVDeviceResolutions& sad);
// A rectangle from device to screen pixels (left and right horizontally,
// top and bottom vertically).
void ScaleRect(int& left, int& top, int& right, int& bottom, const TRVDeviceResolutions& sad);
// Left <= X < Left + Width and Top <= Y < Top + Height.
bool PointInRect(int x, int y, int left, int top, int width, int height);
int GetGrayLevel(TColor color);
TColor GetGrayColor(TColor color);
// System colours as fixed printer colours; others unchanged.
TColor GetPrinterColor(TColor color);
// Colours of text and lines, and of backgrounds, for a colour mode.
TColor GetColorForColorMode(TColor color, TRVColorMode mode);
TColor GetBackColorForColorMode(TColor color, TRVColorMode mode);
// The picture's own transparency flag.
bool IsPictureTransparent(const TRVGraphic& graphic);
// Draws a picture at (x, y) of a device painter, Width x Height screen
// pixels (below 0: the picture's own size) converted to device pixels.
// Every decodable picture is drawn, for previews and printers alike.
void PrintGraphic(QPainter& painter, int x, int y, int width, int height, const TRVDeviceResolutions& sad,
                  const TRVGraphic& graphic, bool preview);
// The colours of a text style's characters and of the brush behind them
// when printed in a colour mode (the two black-and-white modes decide by
// the grey levels of both).
void GetTextColorsForColorMode(TColor& text, TColor& back, TRVColorMode mode);
// The colour of a paragraph's background (none in the black-and-white modes)
// and of its border (black in them).
TColor GetParaBackColorForColorMode(TColor color, TRVColorMode mode);
TColor GetBorderColorForColorMode(TColor color, TRVColorMode mode);

}  // namespace tavolin
