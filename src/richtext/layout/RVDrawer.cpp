#include "richtext/layout/RVDrawer.h"
#include "richtext/layout/RVMeasureWork.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTransform>
#include <QPen>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <atomic>
#include <climits>
#include <memory>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/SymbolFaces.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

namespace {

// The face symbol fonts draw with.
const QString kSymbolFallbackFace = SymbolFallbackFace();

}  // namespace

int RVSymbolFaceKind(const QString& face, int charset) {
  if (const int table = SymbolFaceTable(face)) return table;
  if (charset == SYMBOL_CHARSET) return 2;
  return 0;
}

namespace {

QChar mapSymbolChar(int symbolKind, QChar ch) { return MapSymbolChar(symbolKind, ch); }

// How a character takes part in measuring a run of Latin text piece by
// piece (see advanceOf).
enum CharKind : unsigned char { ckOther, ckSpace, ckLatin, ckCommon, ckMark };

CharKind computeKind(char16_t c) {
  if (c == u' ') return ckSpace;
  const QChar q(c);
  if (q.isSurrogate() || c == 0xFFFC) return ckOther;
  switch (q.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return ckOther;
    default:
      break;
  }
  switch (q.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirNSM:
    case QChar::DirWS:
    case QChar::DirON:
      break;
    default:
      return ckOther;  // anything that could turn a run right to left
  }
  const bool mark = q.category() >= QChar::Mark_NonSpacing && q.category() <= QChar::Mark_Enclosing;
  switch (q.script()) {
    case QChar::Script_Latin:
      return mark ? ckMark : ckLatin;
    case QChar::Script_Inherited:
      return mark ? ckMark : ckOther;
    case QChar::Script_Common:
      return mark ? ckMark : ckCommon;
    default:
      return ckOther;
  }
}

CharKind kindOf(char16_t c) {
  static const std::vector<CharKind> table = [] {
    std::vector<CharKind> t(0x10000);
    for (unsigned c = 0; c < 0x10000; ++c) t[c] = computeKind(char16_t(c));
    return t;
  }();
  return table[c];
}

struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view v) const noexcept { return std::hash<std::u16string_view>()(v); }
};

std::u16string_view viewOf(QStringView s) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// The layout's whole text as one unwrapped line, starting at its left edge
// whatever its direction; invalid when the layout makes no line.
QTextLine layOutOneLine(QTextLayout& layout, bool rightToLeft) {
  QTextOption option;
  option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setNumColumns(int(layout.text().size()) + 1);
  layout.endLayout();
  return line;
}

}  // namespace

QString RVMapSymbolText(int symbolKind, const QString& text) { return MapSymbolText(symbolKind, text); }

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

namespace {
// The characters measured whole since the program started, on all threads.
std::atomic<long long> g_measuredChars{0};
// Steps of one character the fit search takes from its guess before its
// steps grow.
constexpr int kFitSteps = 32;
}  // namespace

long long RVMeasuredCharacters() { return g_measuredChars.load(std::memory_order_relaxed); }

struct TRVDrawer::FontMeasures {
  FontMeasures(const QFont& f, int kind, size_t* counted) : font(f), symbolKind(kind), metrics(f), stored(counted) {
    advances.fill(-1);
    ascent = int(std::ceil(metrics.ascent() - 0.01));
    descent = int(std::ceil(metrics.descent() - 0.01));
    leading = std::max(0, int(std::lround(metrics.leading())));
  }
  QFont font;
  int symbolKind;
  QFontMetricsF metrics;
  // The count of pieces of the store the measures were made for.
  size_t* stored;
  int ascent, descent, leading;
  // Latin-1 advances (negative: not yet measured).
  mutable std::array<qreal, 256> advances;
  // Text measured whole, as Qt measures it: its exact advance.
  mutable std::unordered_map<std::u16string, qreal, ViewHash, std::equal_to<>> pieces;
  // Inside Latin text: what a space adds (kerning) with the character
  // before it and with the one after it, and a space after a space.
  mutable std::unordered_map<char16_t, qreal> kernsAfter, kernsBefore;
  mutable qreal space = -1, spaceAfterSpace = 0;

  qreal whole(std::u16string_view v) const {
    auto it = pieces.find(v);
    if (it != pieces.end()) return it->second;
    // A long layout measures many pieces once only: the table is bounded.
    if (pieces.size() > 200000) pieces.clear();
    const QString text = QString::fromUtf16(v.data(), qsizetype(v.size()));
    qreal a = 0;
    if (!text.contains(QChar(0x9C))) {
      a = metrics.horizontalAdvance(text);
    } else {
      // Qt's measures end a string at U+009C (its mark between the lengths
      // of one string), but the text is drawn whole: a layout measures it.
      QTextLayout layout(text, font);
      const QTextLine line = layOutOneLine(layout, false);
      if (line.isValid()) a = line.naturalTextWidth();
    }
    pieces.emplace(std::u16string(v), a);
    ++*stored;
    g_measuredChars += v.size();
    return a;
  }
  qreal whole(const QString& s) const { return whole(viewOf(s)); }
  // Pairs are measured after a Latin letter, so that they are shaped as
  // Latin text, as they are inside the text measured.
  qreal spaceAdvance() const {
    if (space < 0) {
      space = whole(u" ");
      spaceAfterSpace = whole(u"n  ") - whole(u"n ") - space;
    }
    return space;
  }
  qreal kernAfter(char16_t c) const {
    auto it = kernsAfter.find(c);
    if (it != kernsAfter.end()) return it->second;
    const QString pair = QStringLiteral("n") + QChar(c);
    const qreal k = whole(pair + QLatin1Char(' ')) - whole(pair) - spaceAdvance();
    kernsAfter.emplace(c, k);
    return k;
  }
  qreal kernBefore(char16_t c) const {
    auto it = kernsBefore.find(c);
    if (it != kernsBefore.end()) return it->second;
    const qreal k = whole(QStringLiteral("n ") + QChar(c)) - whole(u"n ") - whole(QString(QChar(c)));
    kernsBefore.emplace(c, k);
    return k;
  }
  // count spaces between the characters before and after them (0: none).
  qreal spaces(int count, char16_t before, char16_t after) const {
    qreal a = count * spaceAdvance() + (count - 1) * spaceAfterSpace;
    if (before) a += kernAfter(before);
    if (after) a += kernBefore(after);
    return a;
  }
};

// The font of a text style and the values it was made from.
struct TRVDrawer::StyleFont {
  QString face;
  int size, styles, scale, spacing, charset, ppi;
  QFont font;
  int symbolKind;
};

// Qt shapes a string as a whole (kerning, ligatures, marks). In text of
// Latin letters, digits, punctuation and marks nothing reaches across a
// space but the kerning of the space with its neighbours, so such a string
// measures as its words measured alone plus its spaces with those
// kernings: each distinct word is shaped once per font however often it
// comes back, and a line is not shaped again for every width tried while
// fitting it. A word without a Latin letter (a number, a dash) stays joined
// to its neighbours and the spaces between, so that every piece is shaped
// as Latin text as it is in the whole, and so does a word that begins or
// ends with a combining mark; any other text is measured whole.
qreal TRVDrawer::advanceOf(const FontMeasures& m, QStringView shown) {
  const qsizetype n = shown.size();
  if (n == 0) return 0;
  const char16_t* c = reinterpret_cast<const char16_t*>(shown.utf16());
  struct Word {
    qsizetype start = -1, end = -1;
    bool latin = false;
    bool openEdge = false, closeEdge = false;  // can stand next to a measured space
  };
  qreal sum = 0;
  qsizetype block = 0;  // start of the text not measured yet
  Word prev;            // the last word read
  qsizetype i = 0;
  // Leading spaces.
  while (i < n && c[i] == u' ') ++i;
  if (i == n) return m.whole(viewOf(shown));
  while (i < n) {
    Word w;
    w.start = i;
    for (; i < n && c[i] != u' '; ++i) {
      const CharKind k = kindOf(c[i]);
      if (k == ckOther) return m.whole(viewOf(shown));
      w.latin = w.latin || k == ckLatin;
    }
    w.end = i;
    w.openEdge = w.latin && kindOf(c[w.start]) != ckMark && (w.end - w.start < 2 || kindOf(c[w.start + 1]) != ckMark);
    w.closeEdge = w.latin && kindOf(c[w.end - 1]) != ckMark;
    // The spaces before this word: measured apart when both sides allow.
    const qsizetype gapStart = prev.end < 0 ? 0 : prev.end;
    if (w.openEdge && (prev.end < 0 ? gapStart < w.start : prev.closeEdge)) {
      if (prev.end >= 0) sum += m.whole(std::u16string_view(c + block, size_t(prev.end - block)));
      sum += m.spaces(int(w.start - gapStart), prev.end < 0 ? 0 : c[prev.end - 1], c[w.start]);
      block = w.start;
    }
    while (i < n && c[i] == u' ') ++i;
    prev = w;
  }
  // Trailing spaces.
  if (prev.end < n && prev.closeEdge) {
    sum += m.whole(std::u16string_view(c + block, size_t(prev.end - block)));
    sum += m.spaces(int(n - prev.end), c[prev.end - 1], 0);
  } else {
    sum += m.whole(std::u16string_view(c + block, size_t(n - block)));
  }
  return sum;
}

TRVDrawer::TRVDrawer() { SetFont(QFont()); }
TRVDrawer::TRVDrawer(QPainter* painter) : painter_(painter) { SetFont(QFont()); }
TRVDrawer::~TRVDrawer() = default;

namespace {

// What was measured in a font is the same for every drawer of the thread:
// a layout makes a drawer per cell or paragraph, and each would otherwise
// shape every word again. A font is its face, pixel size (the resolution
// is in it), styles, stretch, spacing and hinting, and the symbol table its
// text is drawn through. The store forgets everything when the installed
// fonts change, when it holds many fonts or pieces, and when the
// application ends; drawers keep the measures they took meanwhile.
struct FontKey {
  QFont font;
  int symbolKind;
  bool operator==(const FontKey& o) const { return symbolKind == o.symbolKind && font == o.font; }
};
struct FontKeyHash {
  size_t operator()(const FontKey& k) const noexcept { return qHash(k.font, size_t(k.symbolKind)); }
};

constexpr size_t kStoredFonts = 256;
constexpr size_t kStoredPieces = 500000;

// Counts the changes of the installed fonts the application announced.
std::atomic<int> g_fontGeneration{0};

int fontGeneration() {
  static std::atomic<bool> watching{false};
  if (!watching.load(std::memory_order_acquire))
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && !watching.exchange(true))
      QObject::connect(app, &QGuiApplication::fontDatabaseChanged, [] { ++g_fontGeneration; });
  return g_fontGeneration.load(std::memory_order_relaxed);
}

}  // namespace

struct TRVDrawer::MeasureStore {
  std::unordered_map<FontKey, std::shared_ptr<FontMeasures>, FontKeyHash> fonts;
  int generation = -1;
  size_t pieces = 0;  // pieces measured since the store was last emptied
};

TRVDrawer::MeasureStore& TRVDrawer::measureStore() {
  thread_local MeasureStore store;
  // Fonts outliving the application would be freed after the font
  // engines they hold.
  static const bool cleared = [] {
    qAddPostRoutine([] { measureStore().fonts.clear(); });
    return true;
  }();
  Q_UNUSED(cleared);
  return store;
}

std::shared_ptr<TRVDrawer::FontMeasures> TRVDrawer::sharedMeasures(const QFont& font, int symbolKind) {
  MeasureStore& store = measureStore();
  const int generation = fontGeneration();
  if (generation != store.generation || store.fonts.size() >= kStoredFonts || store.pieces > kStoredPieces) {
    store.generation = generation;
    store.fonts.clear();
    store.pieces = 0;
  }
  auto& slot = store.fonts[FontKey{font, symbolKind}];
  if (!slot) slot = std::make_shared<FontMeasures>(font, symbolKind, &store.pieces);
  return slot;
}

TRVDrawer::FontMeasures* TRVDrawer::measuresOf(const QFont& font, int symbolKind) {
  for (const auto& m : fonts_)
    if (m->symbolKind == symbolKind && m->font == font) return m.get();
  fonts_.push_back(sharedMeasures(font, symbolKind));
  return fonts_.back().get();
}

const TRVDrawer::StyleFont& TRVDrawer::styleFont(const TFontInfo& style, int bidiMode) {
  // What RVFontForStyle makes the font from.
  const int spacing = bidiMode == rvbdUnspecified ? int(style.CharSpacing) : 0;
  for (const auto& f : styleFonts_)
    if (f->size == style.Size && f->styles == int(style.Style) && f->scale == style.CharScale &&
        f->spacing == spacing && f->charset == style.Charset && f->ppi == ppi_ && f->face == style.FontName)
      return *f;
  styleFonts_.push_back(std::make_unique<StyleFont>(StyleFont{
      style.FontName, int(style.Size), int(style.Style), int(style.CharScale), spacing, style.Charset, ppi_,
      RVFontForStyle(style, bidiMode, ppi_), RVSymbolFaceKind(style.FontName, style.Charset)}));
  return *styleFonts_.back();
}

void TRVDrawer::ApplyStyle(const TFontInfo& style, int defBiDiMode) {
  const int bidi = style.EffectiveBiDiMode(defBiDiMode);
  const StyleFont& f = styleFont(style, bidi);
  SetFont(f.font, f.symbolKind);
  bidiMode_ = bidi;
}

void TRVDrawer::ApplyMarkerFont(const TRVMarkerFont& font) {
  bidiMode_ = rvbdUnspecified;
  SetFont(RVMakeFont(font.Name, font.Size, font.Style, 100, 0, font.Charset, ppi_),
          RVSymbolFaceKind(font.Name, font.Charset));
}

void TRVDrawer::SetFont(const QFont& font, int symbolKind) {
  if (painter_) painter_->setFont(font);
  // Items of one style follow each other: the same font keeps its measures.
  if (cur_ && symbolKind == symbolKind_ && font == font_) return;
  font_ = font;
  symbolKind_ = symbolKind;
  cur_ = measuresOf(font, symbolKind);
  ascent_ = cur_->ascent;
  descent_ = cur_->descent;
  leading_ = cur_->leading;
}

int TRVDrawer::TextWidth(const QString& s) const { return TextWidth(QStringView(s)); }

int TRVDrawer::TextWidth(QStringView s) const {
  if (s.isEmpty()) return 0;
  if (symbolKind_) return int(std::lround(advanceOf(*cur_, Shown(s.toString()))));
  return int(std::lround(advanceOf(*cur_, s)));
}

int TRVDrawer::TextWidthInStyle(const TFontInfo& style, int defBiDiMode, QStringView s) {
  if (s.isEmpty()) return 0;
  const StyleFont& f = styleFont(style, style.EffectiveBiDiMode(defBiDiMode));
  const FontMeasures* m = measuresOf(f.font, f.symbolKind);
  if (f.symbolKind) return int(std::lround(advanceOf(*m, RVMapSymbolText(f.symbolKind, s.toString()))));
  return int(std::lround(advanceOf(*m, s)));
}

qreal TRVDrawer::charAdvance(QChar ch) const {
  if (ch.unicode() >= cur_->advances.size()) return cur_->metrics.horizontalAdvance(ch);
  qreal& a = cur_->advances[ch.unicode()];
  if (a < 0) a = cur_->metrics.horizontalAdvance(ch);
  return a;
}

int TRVDrawer::TextWidth(const QString& s, int from, int count) const {
  return TextWidth(QStringView(s).mid(from, count));
}

int TRVDrawer::GetTextFit(const QString& s, int from, int count, int maxWidth) const {
  int keepFrom = 0, keepTo = 0;
  return GetTextFit(s, from, count, maxWidth, keepFrom, keepTo);
}

namespace {

// Never end inside a surrogate pair or before a combining mark.
int keepClusters(const QString& s, int from, int count, int lo) {
  while (lo > 0 && lo < count &&
         (s[from + lo].isLowSurrogate() || (s[from + lo].category() >= QChar::Mark_NonSpacing &&
                                            s[from + lo].category() <= QChar::Mark_Enclosing)))
    --lo;
  return lo;
}

}  // namespace

int TRVDrawer::fitGuess(const QString& s, int from, int count, int maxWidth) const {
  // Guess from the sum of single-character advances (cheap: Qt caches them).
  const int looked = int(std::min<long long>(count, 4LL * std::max(1, maxWidth) + 8));
  int guess = 0;
  qreal sum = 0;
  while (guess < looked) {
    const QChar ch = s[from + guess];
    sum += charAdvance(symbolKind_ ? mapSymbolChar(symbolKind_, ch) : ch);
    if (sum > maxWidth + 0.5) break;
    ++guess;
  }
  return guess;
}

TRVDrawer::FitSearch TRVDrawer::searchFit(const QString& s, int from, int count, int maxWidth,
                                          const std::function<int(int)>& width) const {
  // From the guess, settle with whole-string measures, which see kerning
  // and shaping, one character at a time: the guess is seldom more than a
  // few characters off. Where it is (characters whose advances say little
  // of what the text measures: invisible, joined or stacked ones), the
  // steps double and the last one is halved down to one character, so a
  // line costs measures of about its own length, never one per character
  // of the rest of its run.
  FitSearch f;
  f.guess = fitGuess(s, from, count, maxWidth);
  int lo = f.guess, wLo = width(lo), wNext = INT_MAX;  // wNext: the width of lo + 1 characters
  int hi = -1, wHi = INT_MAX;                          // a count found too wide, above lo
  int step = 1, steps = 0;
  if (wLo > maxWidth) {
    while (lo > 0 && wLo > maxWidth) {
      if (++steps > kFitSteps) step *= 2;
      hi = lo;
      wHi = wLo;
      lo = std::max(0, lo - step);
      wLo = width(lo);
    }
  } else {
    while (lo < count) {
      if (++steps > kFitSteps) step *= 2;
      const int next = std::min(count, lo + step);
      const int w = width(next);
      if (w > maxWidth) {
        hi = next;
        wHi = w;
        break;
      }
      lo = next;
      wLo = w;
    }
  }
  // Halve what is left between the last count that fits and the first
  // found too wide.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    const int w = width(mid);
    if (w > maxWidth) {
      hi = mid;
      wHi = w;
    } else {
      lo = mid;
      wLo = w;
    }
  }
  if (hi == lo + 1) wNext = wHi;
  f.raw = lo;
  f.wLo = wLo;
  f.wNext = wNext;
  return f;
}

int TRVDrawer::GetTextFit(const QString& s, int from, int count, int maxWidth, int& keepFrom,
                          int& keepTo) const {
  keepFrom = 0;
  keepTo = INT_MAX;
  count = std::clamp(count, 0, std::max(0, int(s.size()) - from));
  if (count == 0 || maxWidth < 0) return 0;
  const FitSearch f = searchFit(s, from, count, maxWidth,
                                [&](int n) { return n == 0 ? 0 : TextWidth(QStringView(s).mid(from, n)); });
  keepFrom = f.wLo;
  keepTo = f.raw < count ? f.wNext - 1 : INT_MAX;
  return keepClusters(s, from, count, f.raw);
}

// For r in [L, R] (R = maxWidth) the guess takes at least a characters once
// r >= least(a), so the search starts in [a, guess]: it ends in [fa, f0]
// when every count from a (or fa, whichever is lower) to fa measures at most
// r, as f0 + 1 measures more than R and the counts between f0 and a guess
// above it measured more than R too. For r in [R, U] the guess takes at
// most b characters while r < least(b + 1), so the search ends in [f0, fb]
// when the counts from fb + 1 to b measure more than r.
int TRVDrawer::GetTextFitFollowed(const QString& s, int from, int count, int maxWidth, int look, bool lookWider,
                                  const std::function<bool(int, int)>& same, int& keepFrom, int& keepTo) const {
  count = std::clamp(count, 0, std::max(0, int(s.size()) - from));
  keepFrom = keepTo = maxWidth;
  if (count == 0) {
    keepFrom = INT_MIN;
    keepTo = INT_MAX;
    return 0;
  }
  if (maxWidth < 0) return 0;
  std::unordered_map<int, int> known;
  const auto width = [&](int n) {
    if (n == 0) return 0;
    auto [it, fresh] = known.try_emplace(n, 0);
    if (fresh) it->second = TextWidth(QStringView(s).mid(from, n));
    return it->second;
  };
  const FitSearch f = searchFit(s, from, count, maxWidth, width);
  const int g = f.guess, f0 = f.raw;
  const int answer = keepClusters(s, from, count, f0);
  // A search that went far from its guess took steps of more than one
  // character and measured too little to follow: the answer holds at this
  // width only.
  if (std::abs(f0 - g) >= kFitSteps) return answer;
  const auto sameRaw = [&](int raw) { return same(keepClusters(s, from, count, raw), answer); };
  // The least width at which the guess takes j characters or more: the
  // guess passes a character while the sum of the advances up to it is at
  // most the width + 0.5 (the same sums as the guess makes), and looks at
  // no more than 4 x width + 8 characters.
  std::vector<qreal> tops(1, 0);  // the highest sum over the first j advances
  qreal sum = 0;
  const auto least = [&](int j) -> long long {
    if (j <= 0) return 0;
    if (j > count) return LLONG_MAX / 4;
    while (int(tops.size()) <= j) {
      const QChar ch = s[from + int(tops.size()) - 1];
      sum += charAdvance(symbolKind_ ? mapSymbolChar(symbolKind_, ch) : ch);
      tops.push_back(std::max(tops.back(), sum));
    }
    const qreal top = tops[size_t(j)];
    long long r = std::clamp<long long>((long long)std::ceil(top - 0.5), 0, INT_MAX - 1);
    while (r > 0 && top <= qreal(int(r - 1)) + 0.5) --r;
    while (r < INT_MAX - 1 && !(top <= qreal(int(r)) + 0.5)) ++r;
    return std::max<long long>(r, j > 12 ? (j - 8 + 3) / 4 : 0);
  };
  // Narrower: counts fa..f0 are accepted. The search starts at a count of
  // a or more; every count from a to fa must fit. Starting from a0, a goes
  // down while the guess's bound is the higher one.
  // Each step measures one more count: few, and none for a document whose
  // width seldom changes.
  const int steps = lookWider ? std::min(look, 6) : 0;
  const auto lowest = [&](int fa, int a0) {
    long long m = 0;
    for (int k = a0; k <= fa; ++k) m = std::max<long long>(m, width(k));
    long long best = std::max(m, least(a0));
    for (int a = a0, step = 0; step < steps && a > 0 && least(a) > m; ++step) {
      m = std::max<long long>(m, width(--a));
      best = std::min(best, std::max(m, least(a)));
    }
    return best;
  };
  // The counts the search passed fit at maxWidth: the answer itself holds.
  long long lo = lowest(f0, std::min(g, f0));
  int fa = f0;
  for (int step = 0; lookWider && step < look && fa > 0 && sameRaw(fa - 1); ++step) --fa;
  if (fa < f0) {
    const long long best = lowest(fa, fa);
    if (best <= maxWidth) lo = std::min(lo, best);
  }
  // Wider.
  const auto upTo = [&](int fb, int b) -> long long {
    if (fb >= count) return LLONG_MAX;
    long long m = LLONG_MAX;
    for (int k = fb + 1; k <= b; ++k) m = std::min<long long>(m, width(k));
    long long u = std::min(m - 1, b >= count ? LLONG_MAX : least(b + 1) - 1);
    for (int step = 0; step < steps && b < count && u == least(b + 1) - 1 && u < m - 1; ++step) {
      m = std::min<long long>(m, width(++b));
      u = std::min(m - 1, b >= count ? LLONG_MAX : least(b + 1) - 1);
    }
    return u;
  };
  long long hi = upTo(f0, std::max(g, f0 + 1));
  if (lookWider) {
    int fb = f0;
    for (int step = 0; step < look && fb < count && sameRaw(fb + 1); ++step) ++fb;
    if (fb > f0) {
      const long long u = upTo(fb, std::max(g, fb + 1));
      if (u >= maxWidth) hi = std::max(hi, u);
    }
  }
  keepFrom = int(std::clamp<long long>(lo, 0, maxWidth));
  keepTo = hi >= INT_MAX ? INT_MAX : int(std::max<long long>(hi, maxWidth));
  return answer;
}

QVector<int> TRVDrawer::CursorPositions(const QString& s) const {
  const QString shown = Shown(s);
  QVector<int> out(shown.size() + 1, -1);
  QTextLayout layout(shown, font_);
  layout.setCursorMoveStyle(Qt::LogicalMoveStyle);
  const QTextLine line = layOutOneLine(layout, bidiMode_ == rvbdRightToLeft);
  if (!line.isValid()) return out;
  for (int k = 0; k <= shown.size(); ++k)
    if (layout.isValidCursorPosition(k)) out[k] = int(std::lround(line.cursorToX(k)));
  return out;
}

bool TRVDrawer::NeedsBiDiLayout(const QString& s) const {
  if (bidiMode_ == rvbdRightToLeft) return true;
  for (const QChar ch : s) {
    const QChar::Direction d = ch.direction();
    if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI)
      return true;
  }
  return false;
}

QVector<QPair<int, int>> TRVDrawer::CharSpans(const QString& s, int from, int count) const {
  QVector<QPair<int, int>> out;
  const QString shown = Shown(s);
  from = std::clamp(from, 0, int(shown.size()));
  count = std::clamp(count, 0, int(shown.size()) - from);
  if (count == 0) return out;
  QTextLayout layout(shown, font_);
  const QTextLine line = layOutOneLine(layout, bidiMode_ == rvbdRightToLeft);
  if (!line.isValid()) return out;
  // The glyphs the layout made of those characters, each over its advance.
  std::vector<std::pair<qreal, qreal>> spans;
  for (const QGlyphRun& run : line.glyphRuns(from, count)) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> at = run.positions();
    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size() && i < at.size() && i < advances.size(); ++i)
      if (advances[i].x() > 0) spans.emplace_back(at[i].x(), at[i].x() + advances[i].x());
  }
  std::sort(spans.begin(), spans.end());
  for (const auto& sp : spans) {
    const int l = int(std::lround(sp.first)), r = int(std::lround(sp.second));
    // Neighbouring glyphs meet within rounding.
    if (!out.isEmpty() && l <= out.last().second + 1) out.last().second = std::max(out.last().second, r);
    else out.append({l, r});
  }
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
  const QPointF at(x, y + cur_->metrics.ascent());
  // A preview squeezed far more one way than the other would ask the glyph
  // cache for glyphs with no rows or columns; such text is drawn as outlines.
  const QTransform t = painter_->combinedTransform();
  const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
  const double px = font_.pixelSize() > 0 ? font_.pixelSize() : cur_->metrics.height();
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
  const double px = font_.pixelSize() > 0 ? font_.pixelSize() : cur_->metrics.height();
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

void TRVDrawer::DrawPicture(const QRect& target, const QImage& picture, TColor blend) {
  if (!painter_ || picture.isNull() || target.isEmpty()) return;
  if (blend == clNone) {
    painter_->drawImage(target, picture);
    return;
  }
  QImage mixed = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&mixed);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.setOpacity(0.5);
    p.fillRect(mixed.rect(), RVQColor(blend));
  }
  painter_->drawImage(target, mixed);
}

}  // namespace tavolin
