#include "platform/metafile/MetafileText.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <iconv.h>

namespace tavolin {

namespace {

std::atomic<int> g_defaultCodePage{1252};

// iconv's name for a Windows code page.
QByteArray iconvName(int codePage) {
  switch (codePage) {
    case 437: return "CP437";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    default: return "CP" + QByteArray::number(codePage);
  }
}

// Whether a byte starts a character of two bytes in a double-byte code page.
bool leadByte(int codePage, uchar b) {
  switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return false;
  }
}

bool doubleByte(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// The characters of one code page: single bytes, and for double-byte code
// pages every lead byte with every byte after it. Made once per code page
// with iconv, one character at a time, so that no character of a code page
// that composes (1255, 1258) merges with the next.
class CodePageTable {
 public:
  explicit CodePageTable(int codePage) : double_(doubleByte(codePage)) {
    for (int b = 0; b < 0x80; ++b) single_[b] = char32_t(b);
    for (int b = 0x80; b < 0x100; ++b) single_[b] = 0xFFFD;
    iconv_t cd = iconv_open("UTF-32LE", iconvName(codePage).constData());
    if (cd == iconv_t(-1)) return;
    const auto one = [&](const uchar* in, size_t n) -> char32_t {
      char buf[32];
      char* ip = const_cast<char*>(reinterpret_cast<const char*>(in));
      char* op = buf;
      size_t il = n, ol = sizeof buf;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return 0xFFFD;
      iconv(cd, nullptr, nullptr, &op, &ol);  // a character held back to compose
      if (op - buf < 4) return 0xFFFD;
      const auto u = reinterpret_cast<const uchar*>(buf);
      const char32_t c = char32_t(u[0]) | char32_t(u[1]) << 8 | char32_t(u[2]) << 16 | char32_t(u[3]) << 24;
      return c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000) ? c : 0xFFFD;
    };
    // The ASCII range too: JOHAB's 0x5C is the won sign.
    for (int b = 0; b < 0x100; ++b) {
      const uchar in = uchar(b);
      if (double_ && leadByte(codePage, in)) continue;
      const char32_t c = one(&in, 1);
      if (b >= 0x80 || c != 0xFFFD) single_[b] = c;
    }
    if (double_) {
      pairs_.assign(0x10000, 0xFFFD);
      for (int lead = 0x80; lead < 0x100; ++lead) {
        if (!leadByte(codePage, uchar(lead))) continue;
        for (int trail = 0; trail < 0x100; ++trail) {
          const uchar in[2] = {uchar(lead), uchar(trail)};
          pairs_[lead << 8 | trail] = one(in, 2);
        }
      }
    }
    iconv_close(cd);
  }
  char32_t single(uchar b) const { return single_[b]; }
  // The character of a lead byte and the byte after it.
  char32_t pair(uchar lead, uchar trail) const { return pairs_.empty() ? 0xFFFD : pairs_[lead << 8 | trail]; }

 private:
  bool double_;
  std::array<char32_t, 256> single_{};
  std::vector<char32_t> pairs_;
};

const CodePageTable& tableOf(int codePage) {
  static std::mutex lock;
  static std::map<int, std::unique_ptr<const CodePageTable>> tables;
  const std::lock_guard<std::mutex> hold(lock);
  auto& t = tables[codePage];
  if (!t) t = std::make_unique<const CodePageTable>(codePage);
  return *t;
}

}  // namespace

int MetafileDefaultCodePage() { return g_defaultCodePage.load(std::memory_order_relaxed); }

void SetMetafileDefaultCodePage(int codePage) {
  g_defaultCodePage.store(codePage > 0 ? codePage : 1252, std::memory_order_relaxed);
}

int MetafileCodePage(int charset) {
  switch (charset) {
    case 0: return 1252;      // ANSI
    case 2: return 0;         // SYMBOL
    case 77: return 10000;    // MAC
    case 128: return 932;     // SHIFTJIS
    case 129: return 949;     // HANGUL
    case 130: return 1361;    // JOHAB
    case 134: return 936;     // GB2312
    case 136: return 950;     // CHINESEBIG5
    case 161: return 1253;    // GREEK
    case 162: return 1254;    // TURKISH
    case 163: return 1258;    // VIETNAMESE
    case 177: return 1255;    // HEBREW
    case 178: return 1256;    // ARABIC
    case 186: return 1257;    // BALTIC
    case 204: return 1251;    // RUSSIAN
    case 222: return 874;     // THAI
    case 238: return 1250;    // EASTEUROPE
    case 255: return 437;     // OEM
    default: return MetafileDefaultCodePage();  // DEFAULT and sets Windows does not know
  }
}

QString DecodeMetafileText(const uchar* bytes, qint64 n, int charset, std::vector<double>* dx) {
  QString out;
  if (!bytes || n <= 0) {
    if (dx) dx->clear();
    return out;
  }
  const int codePage = MetafileCodePage(charset);
  const bool spaced = dx && qint64(dx->size()) >= n;
  std::vector<double> units;
  if (spaced) units.reserve(size_t(n));
  out.reserve(n);
  const auto put = [&](char32_t c, double spacing) {
    const QChar pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
    if (QChar::requiresSurrogates(c)) {
      out.append(pair, 2);
      if (spaced) units.push_back(spacing), units.push_back(0);
    } else {
      out.append(QChar(char16_t(c)));
      if (spaced) units.push_back(spacing);
    }
  };
  if (codePage == 0) {
    // Symbol fonts: the bytes are the numbers of the font's characters.
    for (qint64 i = 0; i < n; ++i) put(bytes[i], spaced ? (*dx)[size_t(i)] : 0);
  } else {
    const CodePageTable& table = tableOf(codePage);
    const bool pairs = doubleByte(codePage);
    for (qint64 i = 0; i < n; ++i) {
      const uchar b = bytes[i];
      if (pairs && leadByte(codePage, b)) {
        // A lead byte with nothing after it is a character of its own that
        // the code page cannot show.
        if (i + 1 >= n) {
          put(0xFFFD, spaced ? (*dx)[size_t(i)] : 0);
          continue;
        }
        put(table.pair(b, bytes[i + 1]), spaced ? (*dx)[size_t(i)] + (*dx)[size_t(i + 1)] : 0);
        ++i;
      } else {
        put(table.single(b), spaced ? (*dx)[size_t(i)] : 0);
      }
    }
  }
  if (spaced) {
    dx->swap(units);
  } else if (dx) {
    dx->clear();
  }
  return out;
}

namespace {

bool computeShaping(char32_t c) {
  if (c == 0x200C || c == 0x200D) return true;  // joiners
  switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
      return true;
    default:
      break;
  }
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      break;
  }
  // Conjoining Hangul letters make syllables.
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF)) return true;
  switch (QChar::script(c)) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Samaritan:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
    case QChar::Script_Mongolian:
    case QChar::Script_Javanese:
    case QChar::Script_Balinese:
    case QChar::Script_TaiTham:
    case QChar::Script_NewTaiLue:
      return true;
    default:
      return false;
  }
}

bool needsShaping(char32_t c) {
  static const std::vector<bool> bmp = [] {
    std::vector<bool> t(0x10000);
    for (char32_t u = 0; u < 0x10000; ++u) t[u] = computeShaping(u);
    return t;
  }();
  return c < 0x10000 ? bmp[c] : computeShaping(c);
}

}  // namespace

bool MetafileTextNeedsShaping(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    char32_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
      c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode()), ++i;
    if (needsShaping(c)) return true;
  }
  return false;
}

// Text is laid out in pieces of about this many characters (cut where a
// cluster ends): finding a cluster's glyphs costs the length of what is laid
// out, so a long text costs its length times this, not its length squared.
// Texts of up to this length, as programs write lines, are laid out whole.
constexpr int kPieceChars = 128;
// A letter with more marks than this is cut into clusters of this many
// characters: no script needs so many, and shaping them together costs more.
constexpr int kMaxClusterChars = 32;

// `to`, moved on past the second half of a surrogate pair it would split.
int unsplit(const QString& text, int to) {
  return to > 0 && to < text.size() && text[to - 1].isHighSurrogate() && text[to].isLowSurrogate() ? to + 1 : to;
}

bool MetafileShapedText::set(const QFont& font, const QString& s, bool rightToLeft, QPaintDevice* device,
                             const std::vector<MetafileFontRun>* runs) {
  clusters_.clear();
  glyphs_.clear();
  fonts_.clear();
  if (s.isEmpty()) return false;
  // Breaks and tabs would start lines or jump to tab stops: here they are
  // blanks, as in a playback.
  QString text = s;
  bool leftToRightLetters = false;
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029)
      c = QLatin1Char(' ');
    if (c.direction() == QChar::DirL) leftToRightLetters = true;
  }
  QFont f = font;
  f.setKerning(false);  // a playback sets letters by their own advances
  QTextOption option;
  option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setWrapMode(QTextOption::NoWrap);

  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  // The pieces, each its clusters in visual order; a long text reads its
  // pieces right to left when it reads so or has only right-to-left letters.
  std::vector<std::vector<Cluster>> pieces;
  int pieceFrom = 0;
  while (pieceFrom < text.size()) {
    int pieceTo = int(text.size());
    if (pieceTo - pieceFrom > kPieceChars) {
      graphemes.setPosition(pieceFrom + kPieceChars);
      if (!graphemes.isAtBoundary()) graphemes.toNextBoundary();
      pieceTo = std::clamp(int(graphemes.position()), pieceFrom + 1,
                           std::min(int(text.size()), pieceFrom + kPieceChars + kMaxClusterChars));
      pieceTo = unsplit(text, pieceTo);
    }
    const QString piece = text.mid(pieceFrom, pieceTo - pieceFrom);
    QTextLayout layout(piece, f, device);
    layout.setTextOption(option);
    if (runs) {
      QList<QTextLayout::FormatRange> formats;
      for (const MetafileFontRun& run : *runs) {
        const int from = std::max(run.from, pieceFrom), to = std::min(run.to, pieceTo);
        if (from >= to) continue;
        QTextLayout::FormatRange range;
        range.start = from - pieceFrom;
        range.length = to - from;
        QFont own = run.font;
        own.setKerning(false);
        range.format.setFont(own);
        formats.push_back(range);
      }
      layout.setFormats(formats);
    }
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setNumColumns(int(piece.size()) + 1);
    layout.endLayout();
    if (!line.isValid()) return false;
    const double baseline = line.y() + line.ascent();

    std::vector<Cluster> clusters;
    std::vector<double> lefts;
    int from = 0;
    while (from < piece.size()) {
      graphemes.setPosition(pieceFrom + from);
      int to = int(graphemes.toNextBoundary()) - pieceFrom;
      if (to <= from || to > piece.size()) to = int(piece.size());
      if (to - from > kMaxClusterChars) to = unsplit(piece, from + kMaxClusterChars);
      Cluster c;
      c.from = pieceFrom + from;
      c.to = pieceFrom + to;
      c.firstGlyph = qsizetype(glyphs_.size());
      // The cluster's place on the line: the span of its glyphs' advances
      // (the layout's cursor positions are ambiguous where the direction
      // changes).
      const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
      double left = 0, right = 0;
      for (qsizetype r = 0; r < runs.size(); ++r) {
        const QRectF box = runs[r].boundingRect();
        left = r == 0 ? box.left() : std::min(left, box.left());
        right = r == 0 ? box.right() : std::max(right, box.right());
      }
      // A cluster with no glyphs of its own (its letters drawn by the next
      // one's ligature) stays beside the one before.
      if (runs.isEmpty() || !std::isfinite(left) || !std::isfinite(right))
        left = right = lefts.empty() ? 0 : lefts.back();
      c.width = right - left;
      for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        int index = -1;
        for (size_t i = 0; i < fonts_.size(); ++i)
          if (fonts_[i].raw == raw) index = int(i);
        if (index < 0) {
          index = int(fonts_.size());
          fonts_.push_back(Font{raw, font.underline(), font.strikeOut()});
        }
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i)
          glyphs_.push_back(Glyph{index, ids[i], QPointF(at[i].x() - left, at[i].y() - baseline)});
      }
      c.glyphCount = qsizetype(glyphs_.size()) - c.firstGlyph;
      clusters.push_back(c);
      lefts.push_back(left);
      from = to;
    }
    // Visual order: by left edge, clusters at one place in reading order.
    std::vector<size_t> order(clusters.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return lefts[x] < lefts[y]; });
    std::vector<Cluster> visual;
    visual.reserve(clusters.size());
    for (size_t i : order) visual.push_back(clusters[i]);
    pieces.push_back(std::move(visual));
    pieceFrom = pieceTo;
  }
  if (rightToLeft || !leftToRightLetters) std::reverse(pieces.begin(), pieces.end());
  clusters_.reserve(size_t(text.size()));
  for (const std::vector<Cluster>& piece : pieces) clusters_.insert(clusters_.end(), piece.begin(), piece.end());
  return true;
}

double MetafileShapedText::clusterWidth(const Cluster& c, const std::vector<double>& dx, double xScale) const {
  if (size_t(c.from) >= dx.size()) return c.width;
  double w = 0;
  for (int i = c.from; i < c.to && size_t(i) < dx.size(); ++i) w += dx[size_t(i)] * xScale;
  return w;
}

double MetafileShapedText::width() const {
  double w = 0;
  for (const Cluster& c : clusters_) w += c.width;
  return std::isfinite(w) ? w : 0;
}

std::vector<double> MetafileShapedText::advances() const {
  int units = 0;
  for (const Cluster& c : clusters_) units = std::max(units, c.to);
  std::vector<double> out(size_t(units), 0.0);
  for (const Cluster& c : clusters_) out[size_t(c.from)] = c.width;
  return out;
}

double MetafileShapedText::width(const std::vector<double>& dx, double xScale) const {
  double w = 0;
  for (const Cluster& c : clusters_) w += clusterWidth(c, dx, xScale);
  return std::isfinite(w) ? w : 0;
}

// Calls f(cluster, its left edge) for each cluster from left to right. A
// cluster given more or less room than its own width keeps its glyphs at
// its left edge, in either direction, as a playback sets each glyph at the
// left of its cell.
template <typename Each>
void MetafileShapedText::each(QPointF origin, const std::vector<double>& dx, double xScale, Each&& f) const {
  double x = origin.x();
  for (const Cluster& c : clusters_) {
    const double w = clusterWidth(c, dx, xScale);
    f(c, x);
    x += w;
  }
}

std::vector<MetafileShapedText::Placed> MetafileShapedText::placed(QPointF origin, const std::vector<double>& dx,
                                                                   double xScale) const {
  std::vector<Placed> out;
  out.reserve(clusters_.size());
  each(origin, dx, xScale, [&](const Cluster& c, double left) { out.push_back(Placed{left, c.from, c.to}); });
  return out;
}

void MetafileShapedText::draw(QPainter& painter, QPointF origin, const std::vector<double>& dx, double xScale) const {
  if (clusters_.empty()) return;
  int font = -1;
  QList<quint32> ids;
  QList<QPointF> at;
  const auto flush = [&] {
    if (ids.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(fonts_[size_t(font)].raw);
    run.setGlyphIndexes(ids);
    run.setPositions(at);
    painter.drawGlyphRun(QPointF(0, 0), run);
    ids.clear();
    at.clear();
  };
  double from = origin.x(), to = origin.x();
  bool first = true;
  each(origin, dx, xScale, [&](const Cluster& c, double left) {
    for (qsizetype i = c.firstGlyph; i < c.firstGlyph + c.glyphCount; ++i) {
      const Glyph& g = glyphs_[size_t(i)];
      if (g.font != font) flush(), font = g.font;
      ids.push_back(g.id);
      at.push_back(QPointF(left + g.at.x(), origin.y() + g.at.y()));
    }
    const double right = left + clusterWidth(c, dx, xScale);
    from = first ? std::min(left, right) : std::min({from, left, right});
    to = first ? std::max(left, right) : std::max({to, left, right});
    first = false;
  });
  flush();
  // Underline and strike-out run under the whole text.
  if (fonts_.empty() || (!fonts_.front().underline && !fonts_.front().strike)) return;
  const QRawFont& raw = fonts_.front().raw;
  const double thickness = std::max(1.0, raw.lineThickness());
  const QColor color = painter.pen().color();
  if (fonts_.front().underline)
    painter.fillRect(QRectF(from, origin.y() + raw.underlinePosition(), to - from, thickness), color);
  if (fonts_.front().strike) painter.fillRect(QRectF(from, origin.y() - raw.ascent() / 3, to - from, thickness), color);
}

QPainterPath MetafileShapedText::outline(QPointF origin, const std::vector<double>& dx, double xScale) const {
  QPainterPath path;
  if (clusters_.empty()) return path;
  double from = origin.x(), to = origin.x();
  bool first = true;
  each(origin, dx, xScale, [&](const Cluster& c, double left) {
    for (qsizetype i = c.firstGlyph; i < c.firstGlyph + c.glyphCount; ++i) {
      const Glyph& g = glyphs_[size_t(i)];
      path.addPath(fonts_[size_t(g.font)].raw.pathForGlyph(g.id).translated(left + g.at.x(),
                                                                           origin.y() + g.at.y()));
    }
    const double right = left + clusterWidth(c, dx, xScale);
    from = first ? std::min(left, right) : std::min({from, left, right});
    to = first ? std::max(left, right) : std::max({to, left, right});
    first = false;
  });
  if (!fonts_.empty() && (fonts_.front().underline || fonts_.front().strike)) {
    const QRawFont& raw = fonts_.front().raw;
    const double thickness = std::max(1.0, raw.lineThickness());
    if (fonts_.front().underline) path.addRect(QRectF(from, origin.y() + raw.underlinePosition(), to - from, thickness));
    if (fonts_.front().strike) path.addRect(QRectF(from, origin.y() - raw.ascent() / 3, to - from, thickness));
  }
  path.setFillRule(Qt::WindingFill);
  return path;
}

}  // namespace tavolin
