#pragma once
// The engine's one drawing layer: fonts of text styles, measuring text
// pieces, fitting text into a width, character positions, and painting text
// and rectangles. Screen work is in pixels at 96 dpi logical, so a document
// lays out the same on any widget; a document laid out for a device makes
// its fonts for that device's resolution instead.

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QVector>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "platform/PlatformColors.h"

class QPainter;
class QColor;
class QImage;
class QRect;

namespace tavolin {

class TFontInfo;
class TRVMarkerFont;

// The logical resolution of every layout.
inline constexpr int kRVLogicalDpi = 96;

// A Qt font for a face, a size in points and font styles: the size becomes
// whole pixels at ppi pixels per inch (96 on screen), faces named after
// Windows fonts resolve through fontconfig's metric-compatible aliases, and
// symbol faces draw through a Unicode face (their text goes through
// RVMapSymbolText). Character spacing is in 96 dpi pixels.
QFont RVMakeFont(const QString& face, int points, int fontStyles, int charScale = 100,
                 int charSpacing = 0, int charset = 1, int ppi = kRVLogicalDpi);
QFont RVFontForStyle(const TFontInfo& style, int defBiDiMode = 0, int ppi = kRVLogicalDpi);
// The symbol table a face draws with: 0 none, 1 Symbol, 2 Wingdings.
int RVSymbolFaceKind(const QString& face, int charset);
// Symbol and Wingdings code points as the Unicode characters they show;
// one UTF-16 unit in, one out, so character offsets stay the same.
QString RVMapSymbolText(int symbolKind, const QString& text);
// A colour number as a Qt colour (system colours from the fixed table).
QColor RVQColor(TColor color);

class TRVDrawer {
 public:
  TRVDrawer();
  explicit TRVDrawer(QPainter* painter);
  ~TRVDrawer();
  TRVDrawer(const TRVDrawer&) = delete;
  TRVDrawer& operator=(const TRVDrawer&) = delete;

  QPainter* Painter() const { return painter_; }
  void SetPainter(QPainter* painter) { painter_ = painter; }
  // The resolution the fonts of styles are made for (pixels per inch).
  int Ppi() const { return ppi_; }
  void SetPpi(int ppi) { ppi_ = ppi > 0 ? ppi : kRVLogicalDpi; }

  // The colours a text style chose for its text and the brush behind it
  // (clNone: no fill).
  TColor FontColor = clWindowText;
  TColor BrushColor = clNone;

  // The font of a text style or a marker font; symbol faces map their text.
  // Text with a reading order of its own (its style's, else defBiDiMode)
  // gets no extra character spacing.
  void ApplyStyle(const TFontInfo& style, int defBiDiMode = 0);
  void ApplyMarkerFont(const TRVMarkerFont& font);
  void SetFont(const QFont& font, int symbolKind = 0);
  const QFont& Font() const { return font_; }
  int SymbolKind() const { return symbolKind_; }

  // Metrics of the current font in whole pixels.
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  int ExternalLeading() const { return leading_; }

  // The text as the current font shows it (symbol faces mapped).
  QString Shown(const QString& s) const { return symbolKind_ ? RVMapSymbolText(symbolKind_, s) : s; }
  // Width in whole pixels of the characters of s, as Qt measures the
  // string shaped alone.
  int TextWidth(const QString& s) const;
  int TextWidth(QStringView s) const;
  int TextWidth(const QString& s, int from, int count) const;
  // The same in the font of a text style, leaving the current font as it is.
  int TextWidthInStyle(const TFontInfo& style, int defBiDiMode, QStringView s);
  // The largest count of characters of s from `from` (at most count) whose
  // width is at most maxWidth; never splits a surrogate pair or a cluster.
  int GetTextFit(const QString& s, int from, int count, int maxWidth) const;
  // The same, and the widths [keepFrom, keepTo] that maxWidth may take and
  // get the same answer, as long as every longer part of the characters is
  // at least as wide as a shorter one (keepTo INT_MAX: all of them fit).
  int GetTextFit(const QString& s, int from, int count, int maxWidth, int& keepFrom, int& keepTo) const;
  // The same answer for text whose longer parts may measure narrower than
  // shorter ones (joined letters, marks): [keepFrom, keepTo] are widths at
  // which the search above ends at a count that same(count, answer)
  // accepts, found by following the search, not by assuming the widths
  // grow. Without lookWider only what the search measured is used; with it,
  // at most look counts either way are tried and a few more measured.
  // Always contains maxWidth.
  int GetTextFitFollowed(const QString& s, int from, int count, int maxWidth, int look, bool lookWider,
                         const std::function<bool(int, int)>& same, int& keepFrom, int& keepTo) const;
  // Cumulative widths: entry i is the width of the first i + 1 characters.
  QVector<int> CharExtents(const QString& s) const;
  // The caret x, from the text's left edge, of every position 0..size of s
  // as the text is drawn (runs of either direction placed by the reading
  // order of the applied style); -1 where a position falls inside a cluster
  // of characters (a letter and its accents, a surrogate pair).
  QVector<int> CursorPositions(const QString& s) const;
  // Whether s needs the reading-order layout to place its characters: it
  // holds right-to-left characters or is drawn right to left.
  bool NeedsBiDiLayout(const QString& s) const;
  // Where characters from..from+count-1 of s stand as drawn: the spans
  // (left, right, from the text's left edge) they cover, in visual order,
  // touching spans joined. Right-to-left runs put a logical range where
  // the layout draws it, possibly in several pieces.
  QVector<QPair<int, int>> CharSpans(const QString& s, int from, int count) const;
  // The reading order text is drawn with (rvbd*: unspecified draws as left
  // to right); set by ApplyStyle.
  int TextBiDiMode() const { return bidiMode_; }
  void SetTextBiDiMode(int mode) { bidiMode_ = mode; }

  // Painting (nothing without a painter). Text stands with its top at y.
  void DrawText(int x, int y, const QString& s, TColor color);
  // The same with the characters spread over width: what the text measures
  // more or less than width is shared out one pixel at a time from its
  // first character on, so a preview shows each piece where the device's
  // layout put it.
  void DrawTextFitted(int x, int y, const QString& s, TColor color, int width);
  void FillRect(int left, int top, int width, int height, TColor color);
  void DrawLine(int x1, int y1, int x2, int y2, TColor color, int width = 1);
  void FrameRect(int left, int top, int width, int height, TColor color, int width2 = 1);
  // A picture stretched over the target, keeping its transparency; with a
  // blend colour its opaque pixels show half of that colour (a selected
  // picture).
  void DrawPicture(const QRect& target, const QImage& picture, TColor blend = clNone);

 private:
  // What is known of one font: its metrics, character advances and the
  // exact advances of the pieces of text measured in it.
  struct FontMeasures;
  struct StyleFont;
  FontMeasures* measuresOf(const QFont& font, int symbolKind);
  static std::shared_ptr<FontMeasures> sharedMeasures(const QFont& font, int symbolKind);
  struct MeasureStore;
  static MeasureStore& measureStore();
  // The font of a text style, made once per drawer for the same values.
  const StyleFont& styleFont(const TFontInfo& style, int bidiMode);
  qreal charAdvance(QChar ch) const;
  // The search of GetTextFit: the first guess from character advances and
  // the count it settles on before clusters are kept whole (width: the
  // measure of a count of characters).
  struct FitSearch {
    int guess = 0, raw = 0, wLo = 0, wNext = INT_MAX;
  };
  FitSearch searchFit(const QString& s, int from, int count, int maxWidth,
                      const std::function<int(int)>& width) const;
  // How many characters the guess takes at maxWidth.
  int fitGuess(const QString& s, int from, int count, int maxWidth) const;
  // The advance of text already mapped for the font, in Qt's own units.
  static qreal advanceOf(const FontMeasures& m, QStringView shown);

  QPainter* painter_ = nullptr;
  int ppi_ = kRVLogicalDpi;
  QFont font_;
  FontMeasures* cur_ = nullptr;
  int symbolKind_ = 0;
  int bidiMode_ = 0;
  int ascent_ = 0, descent_ = 0, leading_ = 0;
  // Every font this drawer was given, kept while it lives: a line of
  // mixed styles goes back and forth between the same few.
  std::vector<std::shared_ptr<FontMeasures>> fonts_;
  std::vector<std::unique_ptr<StyleFont>> styleFonts_;
};

}  // namespace tavolin
