#include "richtext/layout/RVDrawer.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTransform>
#include <QPen>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <vector>

#include "richtext/style/RVStyle.h"

namespace tavolin {

namespace {

// The face symbol fonts draw with: it holds the arrows, boxes and Greek
// letters both tables name.
const QString kSymbolFallbackFace = QStringLiteral("DejaVu Sans");

struct SymbolEntry {
  unsigned char code;
  char16_t uni;
};

// Symbol: Greek letters and the mathematical signs.
constexpr char16_t kSymbolUpper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
constexpr char16_t kSymbolLower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
constexpr SymbolEntry kSymbolTable[] = {
    {0x22, u'∀'}, {0x24, u'∃'}, {0x27, u'∋'}, {0x2A, u'∗'}, {0x2D, u'−'}, {0x40, u'≅'},
    {0x5C, u'∴'}, {0x5E, u'⊥'}, {0x60, u'‾'}, {0x7E, u'∼'}, {0xA1, u'ϒ'}, {0xA2, u'′'},
    {0xA3, u'≤'}, {0xA4, u'⁄'}, {0xA5, u'∞'}, {0xA6, u'ƒ'}, {0xA7, u'♣'}, {0xA8, u'♦'},
    {0xA9, u'♥'}, {0xAA, u'♠'}, {0xAB, u'↔'}, {0xAC, u'←'}, {0xAD, u'↑'}, {0xAE, u'→'},
    {0xAF, u'↓'}, {0xB0, u'°'}, {0xB1, u'±'}, {0xB2, u'″'}, {0xB3, u'≥'}, {0xB4, u'×'},
    {0xB5, u'∝'}, {0xB6, u'∂'}, {0xB7, u'•'}, {0xB8, u'÷'}, {0xB9, u'≠'}, {0xBA, u'≡'},
    {0xBB, u'≈'}, {0xBC, u'…'}, {0xBF, u'↵'}, {0xC0, u'ℵ'}, {0xC5, u'⊕'}, {0xC6, u'∅'},
    {0xC7, u'∩'}, {0xC8, u'∪'}, {0xD0, u'∠'}, {0xD1, u'∇'}, {0xD2, u'®'}, {0xD3, u'©'},
    {0xD4, u'™'}, {0xD5, u'∏'}, {0xD6, u'√'}, {0xD7, u'⋅'}, {0xD8, u'¬'}, {0xD9, u'∧'},
    {0xDA, u'∨'}, {0xDB, u'⇔'}, {0xDC, u'⇐'}, {0xDD, u'⇑'}, {0xDE, u'⇒'}, {0xDF, u'⇓'},
    {0xE0, u'◊'}, {0xE5, u'∑'}, {0xF2, u'∫'}};

// Wingdings: the bullets, boxes, arrows and marks lists and text use.
constexpr SymbolEntry kWingdingsTable[] = {
    {0x21, u'✏'}, {0x22, u'✂'}, {0x28, u'☎'}, {0x2A, u'✉'}, {0x36, u'⌛'}, {0x4A, u'☺'},
    {0x4C, u'☹'}, {0x4E, u'☠'}, {0x52, u'☼'}, {0x54, u'❄'}, {0x58, u'✠'},
    {0x5B, u'☯'}, {0x6C, u'●'}, {0x6D, u'○'}, {0x6E, u'■'}, {0x6F, u'□'}, {0x70, u'◻'},
    {0x71, u'❑'}, {0x72, u'❒'}, {0x73, u'⬧'}, {0x74, u'⧫'}, {0x75, u'◆'}, {0x76, u'❖'},
    {0x77, u'⬥'}, {0x80, u'⓪'}, {0x81, u'①'}, {0x82, u'②'}, {0x83, u'③'}, {0x84, u'④'},
    {0x85, u'⑤'}, {0x86, u'⑥'}, {0x87, u'⑦'}, {0x88, u'⑧'}, {0x89, u'⑨'}, {0x8A, u'⑩'},
    {0x9F, u'•'}, {0xA1, u'○'}, {0xA4, u'◉'}, {0xA7, u'▪'}, {0xA8, u'◻'}, {0xAB, u'★'},
    {0xD8, u'➢'}, {0xE0, u'→'}, {0xE8, u'➔'}, {0xEF, u'⇦'}, {0xF0, u'⇨'}, {0xF1, u'⇧'},
    {0xF2, u'⇩'}, {0xFB, u'✗'}, {0xFC, u'✓'}, {0xFD, u'☒'}, {0xFE, u'☑'}};

template <size_t N>
char16_t lookup(const SymbolEntry (&table)[N], unsigned code) {
  for (const SymbolEntry& e : table)
    if (e.code == code) return e.uni;
  return 0;
}

}  // namespace

int RVSymbolFaceKind(const QString& face, int charset) {
  if (face.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) return 1;
  if (face.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive)) return 2;
  if (charset == SYMBOL_CHARSET) return 2;
  return 0;
}

QString RVMapSymbolText(int symbolKind, const QString& text) {
  if (symbolKind == 0) return text;
  QString out = text;
  for (QChar& ch : out) {
    unsigned code = ch.unicode();
    // Symbol fonts' Unicode text uses the private area F020..F0FF.
    if (code >= 0xF020 && code <= 0xF0FF) code -= 0xF000;
    if (code < 0x20 || code > 0xFF) continue;
    char16_t mapped = 0;
    if (symbolKind == 1) {
      if (code >= 0x41 && code <= 0x5A) mapped = kSymbolUpper[code - 0x41];
      else if (code >= 0x61 && code <= 0x7A) mapped = kSymbolLower[code - 0x61];
      else mapped = lookup(kSymbolTable, code);
    } else {
      mapped = lookup(kWingdingsTable, code);
    }
    if (mapped) ch = QChar(mapped);
    else if (code != ch.unicode()) ch = QChar(char16_t(code));
  }
  return out;
}

QColor RVQColor(TColor color) { return QColor::fromRgb(ColorToQRgb(color)); }

QFont RVMakeFont(const QString& face, int points, int fontStyles, int charScale, int charSpacing,
                 int charset, int ppi) {
  const int kind = RVSymbolFaceKind(face, charset);
  QFont f(kind ? kSymbolFallbackFace : face);
  // A point size as a whole pixel height at the resolution (rounded as the
  // platform's multiply-divide does).
  if (ppi <= 0) ppi = kRVLogicalDpi;
  const int px = std::max(1, int((qint64(std::abs(points)) * ppi + 36) / 72));
  f.setPixelSize(px);
  f.setBold(fontStyles & fsBold);
  f.setItalic(fontStyles & fsItalic);
  f.setUnderline(fontStyles & fsUnderline);
  f.setStrikeOut(fontStyles & fsStrikeOut);
  // The same shapes and advances on every device.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferAntialias));
  if (charScale != 100 && charScale > 0) f.setStretch(std::clamp(charScale, 1, 4000));
  if (charSpacing != 0)
    f.setLetterSpacing(QFont::AbsoluteSpacing, std::lround(double(charSpacing) * ppi / kRVLogicalDpi));
  return f;
}

QFont RVFontForStyle(const TFontInfo& style, int defBiDiMode, int ppi) {
  const int spacing = style.EffectiveBiDiMode(defBiDiMode) == rvbdUnspecified ? int(style.CharSpacing) : 0;
  return RVMakeFont(style.FontName, style.Size, style.Style, style.CharScale, spacing, style.Charset, ppi);
}

void TRVDrawer::ApplyStyle(const TFontInfo& style, int defBiDiMode) {
  SetFont(RVFontForStyle(style, defBiDiMode, ppi_), RVSymbolFaceKind(style.FontName, style.Charset));
  bidiMode_ = style.EffectiveBiDiMode(defBiDiMode);
}

void TRVDrawer::ApplyMarkerFont(const TRVMarkerFont& font) {
  bidiMode_ = rvbdUnspecified;
  SetFont(RVMakeFont(font.Name, font.Size, font.Style, 100, 0, font.Charset, ppi_),
          RVSymbolFaceKind(font.Name, font.Charset));
}

void TRVDrawer::SetFont(const QFont& font, int symbolKind) {
  if (painter_) painter_->setFont(font);
  // Items of one style follow each other: the same font keeps its measures.
  if (fontSet_ && symbolKind == symbolKind_ && font == font_) return;
  fontSet_ = true;
  font_ = font;
  symbolKind_ = symbolKind;
  advances_.fill(-1);
  for (Measure& m : measures_) m = Measure();
  metrics_ = QFontMetricsF(font_);
  ascent_ = int(std::ceil(metrics_.ascent() - 0.01));
  descent_ = int(std::ceil(metrics_.descent() - 0.01));
  leading_ = std::max(0, int(std::lround(metrics_.leading())));
}

int TRVDrawer::TextWidth(const QString& s) const {
  if (s.isEmpty()) return 0;
  for (const Measure& m : measures_)
    if (m.width >= 0 && m.text == s) return m.width;
  const int w = int(std::lround(metrics_.horizontalAdvance(Shown(s))));
  measures_[size_t(nextMeasure_)] = Measure{s, w};
  nextMeasure_ = (nextMeasure_ + 1) % int(measures_.size());
  return w;
}

qreal TRVDrawer::charAdvance(QChar ch) const {
  if (ch.unicode() >= advances_.size()) return metrics_.horizontalAdvance(ch);
  qreal& a = advances_[ch.unicode()];
  if (a < 0) a = metrics_.horizontalAdvance(ch);
  return a;
}

int TRVDrawer::TextWidth(const QString& s, int from, int count) const {
  return TextWidth(s.mid(from, count));
}

int TRVDrawer::GetTextFit(const QString& s, int from, int count, int maxWidth) const {
  count = std::clamp(count, 0, std::max(0, int(s.size()) - from));
  if (count == 0 || maxWidth < 0) return 0;
  // Guess from the sum of single-character advances (cheap: Qt caches
  // them), then settle with whole-string measures, which see kerning and
  // shaping: the cost follows the length of the line, not of the run.
  const QString shown = Shown(s.mid(from, std::min(count, 4 * std::max(1, maxWidth) + 8)));
  int guess = 0;
  qreal sum = 0;
  while (guess < shown.size() && guess < count) {
    sum += charAdvance(shown[guess]);
    if (sum > maxWidth + 0.5) break;
    ++guess;
  }
  auto width = [&](int n) { return n == 0 ? 0 : TextWidth(s, from, n); };
  int lo = guess;
  if (width(lo) > maxWidth) {
    while (lo > 0 && width(lo) > maxWidth) --lo;
  } else {
    while (lo < count && width(lo + 1) <= maxWidth) ++lo;
  }
  // Never end inside a surrogate pair or before a combining mark.
  while (lo > 0 && lo < count &&
         (s[from + lo].isLowSurrogate() || (s[from + lo].category() >= QChar::Mark_NonSpacing &&
                                            s[from + lo].category() <= QChar::Mark_Enclosing)))
    --lo;
  return lo;
}

QVector<int> TRVDrawer::CursorPositions(const QString& s) const {
  const QString shown = Shown(s);
  QVector<int> out(shown.size() + 1, -1);
  QTextLayout layout(shown, font_);
  QTextOption option;
  option.setTextDirection(bidiMode_ == rvbdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  // The text starts at its left edge whatever its direction.
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCursorMoveStyle(Qt::LogicalMoveStyle);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) return out;
  line.setNumColumns(int(shown.size()) + 1);
  layout.endLayout();
  for (int k = 0; k <= shown.size(); ++k)
    if (layout.isValidCursorPosition(k)) out[k] = int(std::lround(line.cursorToX(k)));
  return out;
}

QVector<int> TRVDrawer::CharExtents(const QString& s) const {
  QVector<int> out(s.size());
  for (int i = 0; i < s.size(); ++i) out[i] = TextWidth(s, 0, i + 1);
  return out;
}

void TRVDrawer::DrawText(int x, int y, const QString& s, TColor color) {
  if (!painter_ || s.isEmpty() || color == clNone) return;
  painter_->setFont(font_);
  painter_->setPen(RVQColor(color));
  const QPointF at(x, y + metrics_.ascent());
  // A preview squeezed far more one way than the other would ask the glyph
  // cache for glyphs with no rows or columns; such text is drawn as outlines.
  const QTransform t = painter_->combinedTransform();
  const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
  const double px = font_.pixelSize() > 0 ? font_.pixelSize() : metrics_.height();
  if (sx * px < 2 || sy * px < 2 || sx > 2 * sy || sy > 2 * sx) {
    QPainterPath path;
    path.addText(at, font_, Shown(s));
    painter_->fillPath(path, RVQColor(color));
    return;
  }
  // Mixed runs follow each other in the reading order the text was measured with.
  const Qt::LayoutDirection was = painter_->layoutDirection();
  const Qt::LayoutDirection dir = bidiMode_ == rvbdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  if (was != dir) painter_->setLayoutDirection(dir);
  painter_->drawText(at, Shown(s));
  if (was != dir) painter_->setLayoutDirection(was);
}

void TRVDrawer::DrawTextFitted(int x, int y, const QString& s, TColor color, int width) {
  if (!painter_ || s.isEmpty() || color == clNone) return;
  const QString shown = Shown(s);
  const int n = int(shown.size());
  const int measured = TextWidth(s);
  if (n < 2 || measured == width) {
    DrawText(x, y, s, color);
    return;
  }
  QTextLayout layout(shown, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    DrawText(x, y, s, color);
    return;
  }
  line.setLineWidth(1e7);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  // The shift of each character: the difference is shared out from the
  // first character on, each taking what is left over the characters still
  // to serve.
  std::vector<int> shift(size_t(n) + 1, 0);
  int left = width - measured;
  for (int i = 0; i < n; ++i) {
    const int share = left / (n - i);
    left -= share;
    shift[size_t(i) + 1] = shift[size_t(i)] + share;
  }
  std::vector<qreal> starts(size_t(n) + 1);
  for (int i = 0; i <= n; ++i) starts[size_t(i)] = line.cursorToX(i);
  // A glyph moves with the character whose cell holds its origin.
  auto charAt = [&](qreal gx) {
    int best = 0;
    qreal bestDistance = 1e18;
    for (int i = 0; i < n; ++i) {
      const qreal lo = std::min(starts[size_t(i)], starts[size_t(i) + 1]);
      const qreal hi = std::max(starts[size_t(i)], starts[size_t(i) + 1]);
      if (gx >= lo - 0.01 && gx < hi - 0.01) return i;
      const qreal d = std::abs(gx - lo);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  };
  const QTransform t = painter_->combinedTransform();
  const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
  const double px = font_.pixelSize() > 0 ? font_.pixelSize() : metrics_.height();
  const bool outlines = sx * px < 2 || sy * px < 2 || sx > 2 * sy || sy > 2 * sx;
  const QColor qc = RVQColor(color);
  painter_->save();
  painter_->setPen(qc);
  for (QGlyphRun run : layout.glyphRuns()) {
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p.rx() += shift[size_t(charAt(p.x()))];
    if (outlines) {
      // See DrawText: such text is drawn as outlines.
      const QRawFont raw = run.rawFont();
      const QList<quint32> glyphs = run.glyphIndexes();
      QPainterPath path;
      for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
        path.addPath(raw.pathForGlyph(glyphs[g]).translated(positions[g] + QPointF(x, y)));
      painter_->fillPath(path, qc);
      continue;
    }
    run.setPositions(positions);
    painter_->drawGlyphRun(QPointF(x, y), run);
  }
  painter_->restore();
}

void TRVDrawer::FillRect(int left, int top, int width, int height, TColor color) {
  if (!painter_ || color == clNone || width <= 0 || height <= 0) return;
  painter_->fillRect(QRect(left, top, width, height), RVQColor(color));
}

void TRVDrawer::DrawLine(int x1, int y1, int x2, int y2, TColor color, int width) {
  if (!painter_ || color == clNone) return;
  QPen pen(RVQColor(color));
  pen.setWidth(std::max(1, width));
  pen.setCapStyle(Qt::FlatCap);
  painter_->setPen(pen);
  painter_->drawLine(x1, y1, x2, y2);
}

void TRVDrawer::FrameRect(int left, int top, int width, int height, TColor color, int penWidth) {
  if (!painter_ || color == clNone || width <= 0 || height <= 0) return;
  const int w = std::max(1, penWidth);
  FillRect(left, top, width, w, color);
  FillRect(left, top + height - w, width, w, color);
  FillRect(left, top, w, height, color);
  FillRect(left + width - w, top, w, height, color);
}

}  // namespace tavolin
