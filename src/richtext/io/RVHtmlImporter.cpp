#include "richtext/io/RVHtmlImporter.h"

#include "richtext/io/RVHtmlCss.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <deque>
#include <utility>

#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

// ---------------------------------------------------------------- pictures

THtmlFolderPictures::THtmlFolderPictures(const QString& folder) : folder_(folder) {}

QString THtmlFolderPictures::ResolveSource(const QString& srcIn) const {
  if (folder_.isEmpty()) return QString();
  QString src = srcIn.trimmed();
  src.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A query or fragment never names a different file.
  const qsizetype cut = src.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) src.truncate(cut);
  if (src.isEmpty() || src.startsWith(QLatin1Char('/')) || src.contains(QLatin1Char(':')) ||
      src.contains(QChar(0)))
    return QString();
  const QStringList parts = src.split(QLatin1Char('/'));
  for (const QString& p : parts) {
    if (p == QLatin1String("..")) return QString();
  }
  const QString base = QDir(folder_).absolutePath();
  const QString path = QDir::cleanPath(base + QLatin1Char('/') + src);
  if (!path.startsWith(base + QLatin1Char('/'))) return QString();
  return path;
}

std::unique_ptr<TRVGraphic> THtmlFolderPictures::LoadPicture(const QString& src) {
  const QString path = ResolveSource(src);
  if (path.isEmpty()) return nullptr;
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile() || info.size() > MaxFileBytes) return nullptr;
  // No folder on the way may lead elsewhere through a link either.
  const QString canonicalBase = QDir(folder_).canonicalPath();
  const QString canonical = info.canonicalFilePath();
  if (canonicalBase.isEmpty() || !canonical.startsWith(canonicalBase + QLatin1Char('/'))) return nullptr;
  TRVPictureFile file = ReadRVPictureFile(canonical, MaxFileBytes, MaxPixels, true);
  if (file.status != TRVPictureFile::Read) return nullptr;
  return std::make_unique<TRVGraphic>(std::move(file.graphic));
}

// ---------------------------------------------------------------- readers

namespace {

constexpr int kSizePoints[7] = {8, 10, 12, 14, 18, 24, 36};

TColor rgbToColor(quint32 rgb) {
  return static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

bool isCssSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isOtherBlock(const QByteArray& name);

QByteArray trimmedCtl(const QByteArray& s) {
  qsizetype a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32) --b;
  return s.mid(a, b - a);
}

// What a list type code makes of a list level: 0 a bullet of the level's own
// font, 1 to 3 bullets of fonts of their own, 4 on numbers (8 and any other
// code: upper Roman).
struct ListCode {
  TRVListType type;
  const char* bullet;
  const char* face;
  int charset;
};
constexpr ListCode kListCodes[] = {{rvlstBullet, nullptr, nullptr, 0},
                                   {rvlstBullet, "\xB7", "Symbol", SYMBOL_CHARSET},
                                   {rvlstBullet, "o", "Courier New", ANSI_CHARSET},
                                   {rvlstBullet, "\xA7", "Wingdings", SYMBOL_CHARSET},
                                   {rvlstDecimal, nullptr, nullptr, 0},
                                   {rvlstLowerAlpha, nullptr, nullptr, 0},
                                   {rvlstUpperAlpha, nullptr, nullptr, 0},
                                   {rvlstLowerRoman, nullptr, nullptr, 0},
                                   {rvlstUpperRoman, nullptr, nullptr, 0}};

const ListCode& listCode(int code) { return kListCodes[code >= 0 && code <= 7 ? code : 8]; }

int toIntOr(const QByteArray& s, int def) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  return ok ? v : def;
}

QByteArray withoutLineBreaks(QByteArray s) {
  s.replace("\r", "");
  s.replace("\n", "");
  return s;
}

// An imported table keeps where its rows and cells are being filled, so a
// table nested in a cell never moves the position of the one around it.
class TRVTableItemInfoH : public TRVTableItemInfo {
 public:
  using TRVTableItemInfo::TRVTableItemInfo;
  int CurRow = -1, CurCol = -1;
};

}  // namespace

TColor TRvHtmlImporter::ReadColor(const QByteArray& textIn) {
  static const struct {
    const char* name;
    quint32 rgb;
  } names[] = {{"white", 0xFFFFFF}, {"black", 0x000000}, {"red", 0xFF0000},    {"green", 0x008000},
               {"blue", 0x0000FF},  {"aqua", 0x00FFFF},  {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
               {"lime", 0x00FF00},  {"maroon", 0x800000}, {"navy", 0x000080},  {"olive", 0x808000},
               {"purple", 0x800080}, {"silver", 0xC0C0C0}, {"teal", 0x008080}, {"yellow", 0xFFFF00}};
  const QByteArray text = textIn.trimmed();
  for (const auto& n : names)
    if (text.compare(n.name, Qt::CaseInsensitive) == 0) return rgbToColor(n.rgb);
  QByteArray hex = text.startsWith('#') ? text.mid(1) : text;
  bool ok = false;
  const quint32 rgb = hex.toUInt(&ok, 16);
  if (!ok || hex.size() > 6) return rgbToColor(0);
  return rgbToColor(rgb);
}

int TRvHtmlImporter::HtmlSizeToPoints(int htmlSize) {
  return kSizePoints[std::clamp(htmlSize, 1, 7) - 1];
}

int TRvHtmlImporter::PointsToHtmlSize(int points) {
  for (int i = 0; i < 6; ++i)
    if (kSizePoints[i] >= points) return i + 1;
  return 7;
}

int TRvHtmlImporter::ReadListTypeCode(const QByteArray& text, int def) {
  if (text.compare("disc", Qt::CaseInsensitive) == 0) return 1;
  if (text.compare("circle", Qt::CaseInsensitive) == 0) return 2;
  if (text.compare("square", Qt::CaseInsensitive) == 0) return 3;
  if (text == "1") return 4;
  if (text == "a") return 5;
  if (text == "A") return 6;
  if (text == "i") return 7;
  if (text == "I") return 8;
  return def;
}

QByteArray TRvHtmlImporter::CssValue(const QByteArray& rule, const QByteArray& name) {
  const QByteArray lower = rule.toLower();
  const QByteArray key = name.toLower();
  qsizetype at = 0;
  while ((at = lower.indexOf(key, at)) >= 0) {
    // Whole declaration names only: "color" is not the end of
    // "background-color", and "margin" is not the start of "margin-top".
    const bool startOk = at == 0 || isCssSpace(lower[at - 1]) || lower[at - 1] == '{' || lower[at - 1] == ';';
    qsizetype j = at + key.size();
    while (j < lower.size() && isCssSpace(lower[j])) ++j;
    if (startOk && j < lower.size() && lower[j] == ':') break;
    at += 1;
  }
  if (at < 0) return QByteArray();
  qsizetype i = at + key.size();
  const qsizetype limit = std::min<qsizetype>(rule.size(), i + 100);
  while (i < limit && (rule[i] == ' ' || rule[i] == ':' || rule[i] == '\t' || rule[i] == '\r' || rule[i] == '\n'))
    ++i;
  if (i >= limit) return QByteArray();
  if (rule[i] == '"' || rule[i] == '\'') {
    const qsizetype s = i + 1;
    qsizetype e = s;
    while (e < limit && rule[e] != '"' && rule[e] != '\'') ++e;
    return rule.mid(s, e - s);
  }
  qsizetype e = i;
  while (e < limit && !QByteArray(");>]}").contains(rule[e])) ++e;
  // url(...) keeps its closing parenthesis so that the name can be read whole.
  if (e < limit && rule[e] == ')' && rule.mid(i, 4).toLower() == "url(") ++e;
  return rule.mid(i, e - i).trimmed();
}

QByteArray TRvHtmlImporter::CssUrl(const QByteArray& valueIn) {
  const QByteArray value = valueIn.trimmed();
  if (value.left(4).toLower() != "url(") return QByteArray();
  qsizetype i = 4;
  while (i < value.size() && isCssSpace(value[i])) ++i;
  if (i < value.size() && (value[i] == '"' || value[i] == '\'')) {
    const char q = value[i];
    const qsizetype e = value.indexOf(q, i + 1);
    return e < 0 ? value.mid(i + 1) : value.mid(i + 1, e - i - 1);
  }
  qsizetype e = value.indexOf(')', i);
  if (e < 0) e = value.size();
  return value.mid(i, e - i).trimmed();
}

TColor TRvHtmlImporter::ReadCssColor(const QByteArray& valueIn) {
  const QByteArray v = valueIn.trimmed().toLower();
  if (v.isEmpty() || v == "inherit" || v == "initial" || v == "unset" || v == "transparent" ||
      v == "currentcolor")
    return clNone;
  if (v.startsWith("rgb(") || v.startsWith("rgba(")) {
    QByteArray inner = v.mid(v.indexOf('(') + 1);
    const qsizetype close = inner.indexOf(')');
    if (close >= 0) inner.truncate(close);
    inner.replace(',', ' ');
    inner.replace('/', ' ');
    const QList<QByteArray> parts = inner.simplified().split(' ');
    if (parts.size() < 3) return rgbToColor(0);
    quint32 rgb = 0;
    for (int i = 0; i < 3; ++i) {
      QByteArray part = parts[i];
      const bool percent = part.endsWith('%');
      if (percent) part.chop(1);
      bool ok = false;
      double c = part.toDouble(&ok);
      if (!ok) return rgbToColor(0);
      if (percent) c = c * 255.0 / 100.0;
      rgb = (rgb << 8) | static_cast<quint32>(std::clamp(std::lround(c), 0L, 255L));
    }
    return rgbToColor(rgb);
  }
  if (v.size() == 4 && v[0] == '#') {
    bool ok = false;
    const quint32 short3 = v.mid(1).toUInt(&ok, 16);
    if (ok) {
      const quint32 r = (short3 >> 8) & 0xF, g = (short3 >> 4) & 0xF, b = short3 & 0xF;
      return rgbToColor((r * 17) << 16 | (g * 17) << 8 | (b * 17));
    }
  }
  return ReadColor(v);
}

TColor TRvHtmlImporter::ReadCssBackground(const QByteArray& declarations) {
  QByteArray v = CssValue(declarations, "background-color").trimmed().toLower();
  QList<QByteArray> words;
  if (!v.isEmpty()) words << v;
  else words = CssValue(declarations, "background").simplified().toLower().split(' ');
  for (const QByteArray& w : words) {
    // Only what surely is a colour: a picture or a gradient names none,
    // and a colour of no opacity shows nothing.
    if (w.startsWith("rgba(") || w.startsWith("hsl")) return clNone;
    bool known = w.startsWith("rgb(");
    if (w.startsWith('#')) {
      bool ok = false;
      w.mid(1).toUInt(&ok, 16);
      known = ok && (w.size() == 4 || w.size() == 7);
    } else if (!known) {
      static const QList<QByteArray> names = {"white", "black", "red",  "green", "blue",   "aqua",
                                              "fuchsia", "gray", "lime", "maroon", "navy", "olive",
                                              "purple", "silver", "teal", "yellow"};
      known = names.contains(w);
    }
    if (known) return ReadCssColor(w);
  }
  return clNone;
}

namespace {

double relativeLuminance(TColor c) {
  const quint32 bgr = quint32(ColorToRGB(c));
  const auto channel = [](quint32 v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(bgr & 0xFF) + 0.7152 * channel((bgr >> 8) & 0xFF) + 0.0722 * channel((bgr >> 16) & 0xFF);
}

}  // namespace

bool TRvHtmlImporter::Readable(TColor text, TColor ground) {
  const double a = relativeLuminance(text), b = relativeLuminance(ground);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= kMinContrast;
}

int TRvHtmlImporter::CssFontSize(const QByteArray& valueIn, int currentPoints) {
  const QByteArray v = valueIn.trimmed().toLower();
  if (v.isEmpty()) return 0;
  static const struct {
    const char* word;
    int points;
  } keywords[] = {{"xx-small", 7}, {"x-small", 8},  {"small", 10},    {"medium", 12},
                  {"large", 14},   {"x-large", 18}, {"xx-large", 24}, {"xxx-large", 36}};
  for (const auto& k : keywords)
    if (v == k.word) return k.points;
  if (v == "smaller") return HtmlSizeToPoints(PointsToHtmlSize(currentPoints) - 1);
  if (v == "larger") return HtmlSizeToPoints(PointsToHtmlSize(currentPoints) + 1);
  qsizetype unitAt = 0;
  while (unitAt < v.size() && (isdigit(static_cast<unsigned char>(v[unitAt])) || v[unitAt] == '.')) ++unitAt;
  bool ok = false;
  const double n = v.left(unitAt).toDouble(&ok);
  if (!ok || n <= 0) return 0;
  const QByteArray unit = v.mid(unitAt).trimmed();
  double points = 0;
  if (unit == "pt") points = n;
  else if (unit == "px" || unit.isEmpty()) points = n * 0.75;
  else if (unit == "em" || unit == "rem") points = n * currentPoints;
  else if (unit == "%") points = n * currentPoints / 100.0;
  else if (unit == "pc") points = n * 12;
  else if (unit == "in") points = n * 72;
  else if (unit == "cm") points = n * 72 / 2.54;
  else if (unit == "mm") points = n * 72 / 25.4;
  else return 0;
  return static_cast<int>(std::clamp(std::lround(points), 1L, 1638L));
}

// ---------------------------------------------------------------- import

class TRvHtmlImporter::Impl {
 public:
  struct Font {
    QString name;
    int size = 12;
    TColor color = clWindowText;
    TFontStyles style = 0;
    TColor back = clNone;  // the text's background
  };
  struct ListEntry {
    int kind = 0;  // 0 unordered, 1 ordered
    int code = 0;
    int counter = 1;
    // An item of this list is open (after "<li>", before "</li>"), and the
    // list level its marker took (-1: none yet).
    bool itemOpen = false;
    int itemLevel = -1;
  };
  struct Container {
    QList<TRVAlignment> alignStack;
    QList<int> paraStack;
    // The left indent of the open blocks' text, in pixels.
    QList<int> indentStack;
    QList<int> fontStack;
    QList<ListEntry> lists;
    int paraStyle = 0;
    int listStyle = -1;
    int pendingCode = 0;
    int pendingNumber = 1;
    bool itemPending = false;
    // The pending item shows no marker ("list-style-type:none").
    bool pendingUnmarked = false;
    // The open list item's paragraph is the document's last one: another
    // block of the item goes on a new line of it.
    bool itemLine = false;
    // The size and vertical shift each open sup or sub found.
    QList<QPair<int, int>> shifts;
    // Open preformatted blocks whose lines a browser never wraps.
    int noWrap = 0;
  };

  Impl(TRvHtmlImporter& o, TCustomRVData& doc) : o_(o), root_(doc), doc_(&doc), rvStyle_(*doc.GetRVStyle()) {}
  void run(const QByteArray& html);

 private:
  TRvHtmlImporter& o_;
  TCustomRVData& root_;
  // The document text goes to: a cell while one is open; none between the
  // table, row and cell tags of a table.
  TCustomRVData* doc_;
  TRVStyle& rvStyle_;
  std::unique_ptr<THtmlParser> p_;
  Container c_;
  Font font_;
  int curStyle_ = 0;
  int vshift_ = 0;
  QByteArray link_;
  QByteArray linkLook_;
  bool linkOpen_ = false;
  int linkDepth_ = 0;
  TColor linkColor_ = clBlue;
  int openPara_ = -1;
  QByteArray collected_;
  // The collected text holds a blank written as a reference ("&nbsp;").
  bool collectedHard_ = false;
  bool styleBlockRead_ = false;
  bool backgroundFromCss_ = false;
  QList<int> textClasses_;
  struct ParaClass {
    QByteArray align;
    int style;
  };
  QList<ParaClass> paraClasses_;
  // Font-stack entries each open span's engine class pushed.
  QList<int> spanPushed_;
  // Text styles by their font, vertical shift and link flag; the first of
  // equal ones.
  QHash<QByteArray, int> styleIndex_;
  int alignStyle_[4] = {-1, -1, -1, -1};
  // Paragraph styles indented to a list item's text, by base style and indent.
  QHash<qint64, int> indentedStyle_;
  QHash<int, int> noWrapStyle_;
  // The paragraph prepareParagraph gave last goes on in an open list item.
  bool continuesItem_ = false;
  // Elements open with room on their right (their end separates the words
  // on either side) or that the page makes blocks.
  struct OpenBox {
    QByteArray name;
    double right = 0;
    bool border = false;
    bool block = false;
  };
  QList<OpenBox> openBoxes_;
  // The room (pixels) the boxes passed since the last text leave; whether
  // a border is drawn in it (a line between two words sets them apart).
  double pendingRoom_ = 0;
  bool pendingBorder_ = false;
  // The rules of the page's style sheets, and the elements open where the
  // reading is, to match them against.
  THtmlCssRules css_;
  struct OpenElement {
    THtmlCssRules::Element element;
    // The declarations that won for it (its style attribute among them).
    QByteArray declarations;
    // Fonts its declarations pushed, and in which table frame.
    int fontPushes = 0;
    size_t frames = 0;
    // The text its ::after gives, written at its end.
    THtmlCssRules::Generated after;
    // A block whose lines never wrap.
    bool noWrap = false;
    // An element whose white space is kept, and how the text around it was read.
    bool keepsSpace = false;
    bool collapsedBefore = true, lineBreaksBefore = false;
  };
  // Whether each open <pre> wraps its lines, and how the text around it
  // was read (blanks collapsed, line breaks kept).
  QList<bool> preWraps_;
  QList<QPair<bool, bool>> preSpaces_;
  // The text the element just opened gets from its ::before.
  THtmlCssRules::Generated pendingBefore_;
  std::deque<OpenElement> elements_;
  QList<const THtmlCssRules::Element*> path_;
  // The declarations of the element whose start tag is being read.
  QByteArray decl_;
  static constexpr int kMaxOpenElements = 1024;
  // How far down the open elements an end tag looks for its start.
  static constexpr int kEndTagReach = 64;

  static QByteArray styleKey(const QString& name, int size, TColor color, TColor back, TFontStyles style,
                             int vshift, bool jump) {
    QByteArray k = name.toUtf8();
    k += '\0';
    k += QByteArray::number(size) + ',' + QByteArray::number(color) + ',' + QByteArray::number(back) + ',' +
         QByteArray::number(style) + ',' + QByteArray::number(vshift) + ',' + (jump ? '1' : '0');
    return k;
  }
  static QByteArray keyOf(const TFontInfo& f) {
    return styleKey(f.FontName, f.Size, f.Color, f.BackColor, f.Style, f.VShift, f.Jump);
  }
  void rebuildStyleIndex() {
    styleIndex_.clear();
    TFontInfos& ts = rvStyle_.TextStyles();
    for (int i = 0; i < ts.Count(); ++i) styleIndex_.insert(keyOf(*ts.Items(i)), i);
    // insert() keeps the last; walk back so the first wins.
    for (int i = ts.Count() - 1; i >= 0; --i) styleIndex_[keyOf(*ts.Items(i))] = i;
  }
  int addTextStyle(const TFontInfo& f) {
    TFontInfo* s = rvStyle_.TextStyles().Add();
    s->Assign(f);
    const int idx = rvStyle_.TextStyles().Count() - 1;
    if (!styleIndex_.contains(keyOf(*s))) styleIndex_.insert(keyOf(*s), idx);
    return idx;
  }
  bool unicodeText() const {
    const TFontInfos& ts = rvStyle_.TextStyles();
    return ts.Count() > 0 && ts.At(0)->Unicode;
  }
  void loadFontFrom(int styleNo) {
    const TFontInfo* f = rvStyle_.TextStyles().Items(styleNo);
    font_.name = f->FontName;
    font_.size = f->Size;
    font_.color = f->Color;
    font_.style = f->Style;
    font_.back = f->BackColor;
  }

  // ---- fonts
  void fontChanged(bool push) {
    if (push) c_.fontStack.append(curStyle_);
    else if (!c_.fontStack.isEmpty()) c_.fontStack.removeLast();
    const QByteArray key =
        styleKey(font_.name, font_.size, font_.color, font_.back, font_.style, vshift_, linkOpen_);
    const auto it = styleIndex_.constFind(key);
    if (it != styleIndex_.constEnd()) {
      curStyle_ = *it;
      return;
    }
    TFontInfo f;
    f.FontName = font_.name;
    f.Size = font_.size;
    f.Color = font_.color;
    f.BackColor = font_.back;
    f.Style = font_.style;
    f.VShift = vshift_;
    f.Jump = linkOpen_;
    f.Unicode = unicodeText();
    f.Standard = false;
    curStyle_ = addTextStyle(f);
  }
  // The font declarations of a style attribute (family, size, colour,
  // weight, slant, underline and strike-out); true when one was read.
  bool applyInlineFont(const QByteArray& css) {
    if (css.isEmpty()) return false;
    bool changed = false;
    const QByteArray family = CssValue(css, "font-family").trimmed();
    if (!family.isEmpty()) {
      const qsizetype comma = family.indexOf(',');
      QByteArray first = (comma < 0 ? family : family.left(comma)).trimmed();
      if (first.size() >= 2 && (first[0] == '"' || first[0] == '\'')) first = first.mid(1, first.size() - 2);
      if (!first.isEmpty()) {
        const QByteArray generic = first.toLower();
        font_.name = generic == "monospace" || generic == "ui-monospace" ? o_.MonospaceFontName : textOf(first);
        changed = true;
      }
    }
    const int size = CssFontSize(CssValue(css, "font-size"), font_.size);
    if (size > 0) {
      font_.size = size;
      changed = true;
    }
    // A colour stays only where it shows: on what the text stands on, or
    // on the rule's own background, which then comes in behind the text
    // (light text of a dark code block on the box's white).
    const TColor color = ReadCssColor(CssValue(css, "color"));
    const TColor back = ReadCssBackground(css);
    if (color != clNone || back != clNone) {
      const TColor text = color != clNone ? color : font_.color;
      if (Readable(text, groundColor())) {
        if (color != clNone) {
          font_.color = color;
          changed = true;
        }
      } else if (back != clNone && Readable(text, back)) {
        font_.color = text;
        font_.back = back;
        changed = true;
      }
    }
    const QByteArray weight = CssValue(css, "font-weight").toLower();
    if (!weight.isEmpty()) {
      bool numeric = false;
      const int w = weight.toInt(&numeric);
      const bool bold = numeric ? w >= 600 : (weight == "bold" || weight == "bolder");
      if (bold) font_.style |= fsBold;
      else font_.style &= ~fsBold;
      changed = true;
    }
    const QByteArray slant = CssValue(css, "font-style").toLower();
    if (!slant.isEmpty()) {
      if (slant == "italic" || slant.startsWith("oblique")) font_.style |= fsItalic;
      else font_.style &= ~fsItalic;
      changed = true;
    }
    QByteArray deco = CssValue(css, "text-decoration").toLower();
    if (deco.isEmpty()) deco = CssValue(css, "text-decoration-line").toLower();
    if (!deco.isEmpty()) {
      if (deco.contains("none")) font_.style &= ~(fsUnderline | fsStrikeOut);
      if (deco.contains("underline")) font_.style |= fsUnderline;
      if (deco.contains("line-through")) font_.style |= fsStrikeOut;
      changed = true;
    }
    return changed;
  }
  void restoreFont() {
    if (c_.fontStack.isEmpty()) return;
    curStyle_ = c_.fontStack.takeLast();
    loadFontFrom(curStyle_);
  }

  // ---- paragraphs
  int styleForAlignment(TRVAlignment a) {
    int& cached = alignStyle_[a];
    TParaInfos& ps = rvStyle_.ParaStyles();
    if (cached >= 0 && cached < ps.Count()) return cached;
    int idx = ps.FindStyleWithAlignment(0, a);
    if (idx < 0) {
      TParaInfo* n = ps.Add();
      n->Assign(*ps.Items(0));
      n->Alignment = a;
      n->Standard = false;
      idx = ps.Count() - 1;
    }
    cached = idx;
    return idx;
  }
  // The paragraph style Base with its text indented to Indent pixels.
  int indentedStyleOf(int base, int indent) {
    TParaInfos& ps = rvStyle_.ParaStyles();
    const qint64 key = (qint64(base) << 32) | quint32(indent);
    const auto it = indentedStyle_.constFind(key);
    if (it != indentedStyle_.constEnd() && *it < ps.Count()) return *it;
    TParaInfo* n = ps.Add();
    n->Assign(*ps.Items(base));
    n->LeftIndent = indent;
    n->Standard = false;
    const int idx = ps.Count() - 1;
    indentedStyle_.insert(key, idx);
    return idx;
  }
  // The paragraph style Base with lines that never wrap.
  int noWrapStyleOf(int base) {
    TParaInfos& ps = rvStyle_.ParaStyles();
    if (ps.Items(base)->Options & rvpaoNoWrap) return base;
    const auto it = noWrapStyle_.constFind(base);
    if (it != noWrapStyle_.constEnd() && *it < ps.Count()) return *it;
    TParaInfo* n = ps.Add();
    n->Assign(*ps.Items(base));
    n->Options |= rvpaoNoWrap;
    n->Standard = false;
    const int idx = ps.Count() - 1;
    noWrapStyle_.insert(base, idx);
    return idx;
  }
  void recomputePara() {
    const int given = c_.paraStack.last();
    const int indent = c_.indentStack.isEmpty() ? 0 : c_.indentStack.last();
    c_.paraStyle = given >= 0 ? given : styleForAlignment(c_.alignStack.last());
    if (given < 0 && indent > 0) c_.paraStyle = indentedStyleOf(c_.paraStyle, indent);
    if (c_.noWrap > 0) c_.paraStyle = noWrapStyleOf(c_.paraStyle);
  }
  // A block indented by more pixels than the one around it.
  void pushPara(TRVAlignment a, int paraIdx = -1, int more = 0) {
    c_.alignStack.append(a);
    c_.paraStack.append(paraIdx);
    const int around = c_.indentStack.isEmpty() ? 0 : c_.indentStack.last();
    c_.indentStack.append(std::min(around + std::max(more, 0), kMaxIndent));
    recomputePara();
  }
  void popPara() {
    if (c_.alignStack.size() > 1) c_.alignStack.removeLast();
    if (c_.paraStack.size() > 1) c_.paraStack.removeLast();
    if (c_.indentStack.size() > 1) c_.indentStack.removeLast();
    recomputePara();
  }
  // Deeper than any page indents its text.
  static constexpr int kMaxIndent = 2000;
  // The pixels a block's own style indents it by ("margin-left:20px").
  int ownIndent() const {
    QByteArray v = CssValue(decl_, "margin-left").trimmed().toLower();
    if (!v.endsWith("px")) return 0;
    v.chop(2);
    bool ok = false;
    const double px = v.trimmed().toDouble(&ok);
    return ok && px > 0 ? static_cast<int>(std::min<double>(px + 0.5, kMaxIndent)) : 0;
  }
  // The alignment of a block's text: its style's, else its "align".
  TRVAlignment blockAlign(TRVAlignment def) const {
    const QByteArray a = CssValue(decl_, "text-align").trimmed().toLower();
    if (a == "left" || a == "start") return rvaLeft;
    if (a == "right" || a == "end") return rvaRight;
    if (a == "center" || a == "-webkit-center") return rvaCenter;
    if (a == "justify") return rvaJustify;
    return readAlign(def);
  }
  TRVAlignment readAlign(TRVAlignment def) const {
    const QByteArray a = p_->Attr("align");
    if (a.compare("left", Qt::CaseInsensitive) == 0) return rvaLeft;
    if (a.compare("right", Qt::CaseInsensitive) == 0) return rvaRight;
    if (a.compare("center", Qt::CaseInsensitive) == 0) return rvaCenter;
    if (a.compare("justify", Qt::CaseInsensitive) == 0) return rvaJustify;
    return def;
  }

  // ---- lists
  void setUpLevel(TRVListLevel& lv, int index, int code, int depth) {
    lv.FirstIndent = 0;
    lv.MarkerIndent = 24 * depth;
    lv.LeftIndent = 24 * depth + 24;
    lv.FormatString = "%" + QByteArray::number(index) + ":s.";
    lv.Font().Size = o_.DefaultFontSize;
    const ListCode& c = listCode(code);
    lv.ListType = c.type;
    if (c.type != rvlstBullet) return;
    lv.FormatString = QByteArray(c.bullet);
    if (c.face) {
      lv.Font().Name = QLatin1String(c.face);
      lv.Font().Charset = c.charset;
    }
  }
  TRVListInfo* ensureListStyle(bool standard) {
    TRVListInfos& ls = rvStyle_.ListStyles();
    if (c_.listStyle < 0 || c_.listStyle >= ls.Count()) {
      TRVListInfo* l = ls.Add();
      l->Standard = standard;
      c_.listStyle = ls.Count() - 1;
    }
    return ls.Items(c_.listStyle);
  }
  static bool levelMatches(const TRVListLevel& lv, int code) {
    const ListCode& c = listCode(code);
    return lv.ListType == c.type && (c.type != rvlstBullet || lv.FormatString == QByteArray(c.bullet));
  }
  // False when no marker was added (an item outside any list, or no document).
  bool insertMarker() {
    TRVListInfo* list = ensureListStyle(false);
    const int depth = static_cast<int>(c_.lists.size());
    int level = -1;
    if (o_.EnforceListLevels) {
      level = depth - 1;
      if (level >= list->Levels.Count()) level = list->Levels.Count() - 1;
    } else {
      for (int i = 0; i < list->Levels.Count(); ++i) {
        const TRVListLevel* lv = list->Levels.Items(i);
        if (lv->MarkerIndent == 24 * depth && levelMatches(*lv, c_.pendingCode)) {
          level = i;
          break;
        }
      }
      if (level < 0) {
        TRVListLevel* lv = list->Levels.Add();
        level = list->Levels.Count() - 1;
        setUpLevel(*lv, level, c_.pendingCode, depth);
      }
    }
    if (level < 0 || !doc_) return false;
    doc_->SetParaListMarker(-1, c_.listStyle, true, c_.paraStyle, c_.pendingNumber, level);
    if (!c_.lists.isEmpty()) c_.lists.last().itemLevel = level;
    return true;
  }
  void pushList(int kind, int code, int counter) {
    c_.lists.append({kind, code, counter});
    if (o_.EnforceListLevels) {
      TRVListInfo* list = ensureListStyle(true);
      TRVListLevel* lv = list->Levels.Add();
      const int idx = list->Levels.Count() - 1;
      setUpLevel(*lv, idx, code, idx + 1);
    } else if (rvStyle_.ListStyles().Count() > 0) {
      c_.listStyle = 0;
    }
    c_.itemLine = false;
    openPara_ = -1;
  }
  void closeList(int kind) {
    for (qsizetype i = c_.lists.size() - 1; i >= 0; --i) {
      if (c_.lists[i].kind == kind) {
        c_.lists.resize(i);
        if (c_.lists.isEmpty()) c_.listStyle = -1;
        c_.pendingCode = 0;
        break;
      }
    }
    c_.itemLine = false;
    openPara_ = -1;
  }
  // A list item that ends before any content of its own still shows its
  // marker, on an empty line.
  void endPendingItem() {
    if (!c_.itemPending || !doc_) return;
    if (prepareParagraph() == -1 && c_.itemLine) doc_->AppendTextRawTag(QByteArray(), curStyle_, TRVTag(), -1);
    c_.itemLine = false;
    openPara_ = -1;
  }

  // ---- text
  // A new line of the open paragraph (see prepareParagraph).
  static constexpr int kNewLine = -2;
  // Where the next item goes: a new paragraph of the container's style, -1
  // to continue the open paragraph, or kNewLine for a new line of the open
  // list item. A pending list item's marker comes first, on the same line.
  int prepareParagraph() {
    continuesItem_ = false;
    if (c_.itemPending) {
      c_.itemPending = false;
      const bool marked = insertMarker();
      c_.pendingCode = 0;
      c_.itemLine = marked;
      openPara_ = c_.paraStyle;
      return marked ? -1 : openPara_;
    }
    if (c_.paraStyle == openPara_) return -1;
    openPara_ = c_.paraStyle;
    // A paragraph or a break inside a list item starts a new line under the
    // item's text, with no marker of its own, as a browser shows it.
    if (c_.itemLine) return kNewLine;
    // Text of an item after a list nested in it (or after a line) stays in
    // the item: a paragraph under the item's text, with no marker.
    if (!c_.lists.isEmpty() && c_.lists.last().itemOpen) {
      continuesItem_ = true;
      return indentedStyleOf(c_.paraStyle, itemTextIndent());
    }
    return openPara_;
  }
  // Where the text of the innermost open list item starts.
  int itemTextIndent() {
    const int depth = static_cast<int>(c_.lists.size());
    int level = c_.lists.last().itemLevel;
    if (level < 0 && o_.EnforceListLevels) level = depth - 1;
    const TRVListInfos& ls = rvStyle_.ListStyles();
    if (c_.listStyle >= 0 && c_.listStyle < ls.Count() && level >= 0) {
      const TRVListInfo* list = ls.Items(c_.listStyle);
      if (level < list->Levels.Count()) return list->Levels.Items(level)->LeftIndent;
    }
    return 24 * depth + 24;
  }
  // Finishes the item just appended where prepareParagraph placed it: on a
  // new line of the list item, or in a paragraph after the item's own.
  void placed(int paraNo) {
    const int n = doc_->ItemCount();
    // A marker always shares its line with the item after it.
    if (paraNo == kNewLine && n > 1 && doc_->GetItem(n - 2)->StyleNo != rvsListMarker)
      doc_->GetItem(n - 1)->SetBR(true);
    else if (paraNo >= 0)
      c_.itemLine = continuesItem_;
  }
  bool endsWithMarker() const {
    return doc_->ItemCount() > 0 && doc_->GetItem(doc_->ItemCount() - 1)->StyleNo == rvsListMarker;
  }
  // A form field stands apart from the text beside it: the words on either
  // side never run together.
  void separateWords() {
    if (collected_.isEmpty() && openPara_ >= 0 && !p_->PrevSpace) {
      collected_ = " ";
      p_->PrevSpace = true;
    }
  }
  // Text after a block start or end begins a new paragraph (or a new line of
  // the list item); blanks waiting there start nothing.
  void endBlock() {
    p_->PrevSpace = true;
    pendingRoom_ = 0;
    pendingBorder_ = false;
    if (trimmedCtl(collected_).isEmpty()) clearCollected();
    openPara_ = -1;
  }
  TRVTag linkTag(int& styleNo) {
    TRVTag tag;
    if (!linkOpen_) return tag;
    QByteArray target = withoutLineBreaks(link_);
    if (o_.Options & rvhtmloBasePathLinks) target = fullPath(target);
    if ((o_.Options & rvhtmloAutoHyperlinks) && root_.TagsArePChars()) {
      tag.Str = target;
    } else if (o_.OnReadHyperlink) {
      o_.LinkLook = linkLook_;
      o_.OnReadHyperlink(textOf(target), styleNo, tag);
      o_.LinkLook.clear();
      if (styleNo < 0 || styleNo >= rvStyle_.TextStyles().Count()) styleNo = curStyle_;
    } else {
      // The document's owner decides (its control's read-hyperlink event).
      QByteArray name;
      const int asked = styleNo;
      root_.DoReadHyperlink(textOf(target), QString(), rvlfHTML, styleNo, tag, name);
      if (asked >= 0 && (styleNo < 0 || styleNo >= rvStyle_.TextStyles().Count())) styleNo = curStyle_;
    }
    return tag;
  }
  QByteArray fullPath(const QByteArray& s) const {
    // An empty address is the page itself, not its folder.
    if (s.isEmpty() || s.contains(':')) return s;
    return (o_.Encoding == rvhtmleUTF8 ? o_.BasePath.toUtf8() : o_.BasePath.toLatin1()) + s;
  }
  QString textOf(const QByteArray& s) const {
    return o_.Encoding == rvhtmleUTF8 ? QString::fromUtf8(s) : QString::fromLatin1(s);
  }
  // Paragraph numbers as prepareParagraph gives them.
  void addLine(const QByteArray& text, int styleNo, const TRVTag& tag, int paraNo) {
    const int para = paraNo == kNewLine ? -1 : paraNo;
    if (text.isEmpty())
      doc_->AppendTextRawTag(QByteArray(), styleNo, tag, para);
    else if (o_.Encoding == rvhtmleUTF8)
      doc_->AppendTextUnicodeTag(WideToRawString(QString::fromUtf8(text)), styleNo, tag, para);
    else
      doc_->AppendTextAnsiTag(text, styleNo, tag, para);
    placed(paraNo);
  }
  void clearCollected() {
    collected_.clear();
    collectedHard_ = false;
  }
  void flush(bool separateLines = false) {
    if (!doc_) {
      clearCollected();
      return;
    }
    // Blanks alone wait for the next text: the blank between two inline
    // elements goes with the text that follows. A pending list item's
    // marker waits with them, so that it stands on the line of its text.
    // A blank written as a reference where a line starts holds the line, as
    // in a browser ("<p>&nbsp;</p>" is an empty line).
    if (collected_.isEmpty() || (trimmedCtl(collected_).isEmpty() && !(collectedHard_ && openPara_ < 0))) return;
    const int paraNo = prepareParagraph();
    int styleNo = curStyle_;
    const TRVTag tag = linkTag(styleNo);
    curStyle_ = styleNo;
    const QByteArray text = collected_;
    clearCollected();
    if (separateLines) {
      addLine(text, styleNo, tag, paraNo);
      return;
    }
    // Lines after a break start paragraphs of the container's style (new
    // lines inside a list item); an empty line is an empty paragraph. A
    // break at the end starts no line until more text comes: a browser
    // shows no empty line for the line feed before "</pre>".
    qsizetype start = 0;
    int para = paraNo;
    for (;;) {
      qsizetype br = start;
      while (br < text.size() && text[br] != '\r' && text[br] != '\n') ++br;
      const QByteArray line = text.mid(start, br - start);
      if (!line.isEmpty()) addLine(line, styleNo, tag, para);
      else if (para != -1 || endsWithMarker()) addLine(QByteArray(), curStyle_, TRVTag(), para);
      if (br >= text.size()) break;
      start = br + 1;
      if (text[br] == '\r' && start < text.size() && text[start] == '\n') ++start;
      openPara_ = -1;
      if (start >= text.size()) break;
      para = prepareParagraph();
    }
  }

  // ---- pictures
  std::unique_ptr<TRVGraphic> loadImage(const QByteArray& src, bool useInvalid, int width = 0, int height = 0) {
    std::unique_ptr<TRVGraphic> g;
    if (o_.Pictures && !src.trimmed().isEmpty()) g = o_.Pictures->LoadPicture(textOf(src.trimmed()));
    // Then the document's owner (its control's import-picture event); the
    // importer itself never reads the location.
    if (!g && !src.trimmed().isEmpty()) {
      bool flag = false;
      g = root_.DoImportPicture(textOf(fullPath(src.trimmed())), width, height, flag);
    }
    if (!g && useInvalid) g = std::make_unique<TRVGraphic>("TPNGObject", EncodedImage(rvStyle_.InvalidPicture(), "PNG"));
    return g;
  }
  void image() {
    const QByteArray src = p_->Attr("src");
    std::unique_ptr<TRVGraphic> g =
        loadImage(src, true, toIntOr(p_->Attr("width"), 0), toIntOr(p_->Attr("height"), 0));
    if (!g) return;
    const QSize natural = g->Size();
    int w = -1, h = -1;
    if (p_->HasAttr("width")) w = toIntOr(p_->Attr("width"), natural.width());
    if (p_->HasAttr("height")) h = toIntOr(p_->Attr("height"), natural.height());
    if (h > 0 && w <= 0 && natural.height() > 0) w = static_cast<int>(std::lround(double(natural.width()) * h / natural.height()));
    else if (w > 0 && h <= 0 && natural.width() > 0) h = static_cast<int>(std::lround(double(natural.height()) * w / natural.width()));
    const QByteArray file = (o_.Options & rvhtmloBasePathLinks) ? fullPath(src) : src;
    QByteArray name;
    if (o_.Options & rvhtmloImgSrcToImageName) name = file;
    const int paraNo = prepareParagraph();
    int styleNo = rvsPicture;
    TRVTag tag;
    if (linkOpen_) {
      if ((o_.Options & rvhtmloAutoHyperlinks) && root_.TagsArePChars()) {
        int s = curStyle_;
        tag = linkTag(s);
        styleNo = rvsHotPicture;
      } else if (o_.OnReadHyperlink) {
        int s = curStyle_;
        tag = linkTag(s);
        // A picture the link gives an address to links there, as a linked
        // picture made in the editor does.
        if (!tag.Str.isEmpty()) styleNo = rvsHotPicture;
      } else {
        QByteArray target = withoutLineBreaks(link_);
        if (o_.Options & rvhtmloBasePathLinks) target = fullPath(target);
        root_.DoReadHyperlink(textOf(target), QString(), rvlfHTML, styleNo, tag, name);
        if (styleNo != rvsHotPicture) styleNo = rvsPicture;
      }
    }
    TRVGraphicItemInfo* item = styleNo == rvsHotPicture ? new TRVHotGraphicItemInfo(doc_, std::move(g), 0)
                                                        : new TRVGraphicItemInfo(doc_, std::move(g), 0);
    item->StyleNo = styleNo;
    item->ParaNo = paraNo == kNewLine ? -1 : paraNo;
    item->Tag = tag;
    doc_->AppendItem(name, item);
    placed(paraNo);
    const int last = doc_->ItemCount() - 1;
    if (w > 0) doc_->SetItemIntProperty(last, rvepImageWidth, w);
    if (h > 0) doc_->SetItemIntProperty(last, rvepImageHeight, h);
    doc_->SetItemIntProperty(last, rvepSpacing, 0);
    doc_->SetItemStrProperty(last, rvespAlt, p_->Attr("alt"));
    doc_->SetItemStrProperty(last, rvespImageFileName, file);
  }

  // ---- boxes drawn apart
  // A CSS length in pixels at the given font size; 0 for none, "auto" and
  // nonsense. A percentage counts as wide: lines are far wider than a blank.
  static double cssPixels(const QByteArray& value, double fontPx) {
    const QByteArray v = value.trimmed().toLower();
    qsizetype end = 0;
    while (end < v.size() && (std::isdigit(static_cast<unsigned char>(v[end])) || v[end] == '.' || v[end] == '-' ||
                              v[end] == '+'))
      ++end;
    bool ok = false;
    const double n = v.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(n)) return 0;
    const QByteArray unit = v.mid(end).trimmed();
    double px = 0;
    if (unit.isEmpty() || unit == "px") px = n;
    else if (unit == "pt") px = n * 96 / 72;
    else if (unit == "pc") px = n * 16;
    else if (unit == "em" || unit == "rem") px = n * fontPx;
    else if (unit == "ex" || unit == "ch") px = n * fontPx / 2;
    else if (unit == "in") px = n * 96;
    else if (unit == "cm") px = n * 96 / 2.54;
    else if (unit == "mm") px = n * 96 / 25.4;
    else if (unit == "%") px = n > 0 ? fontPx : n < 0 ? -fontPx : 0;
    return std::clamp(px, -1e5, 1e5);
  }
  static QList<QByteArray> cssWords(const QByteArray& value) {
    QList<QByteArray> words;
    QByteArray cur;
    int depth = 0;
    for (const char c : value) {
      if (c == '(') ++depth;
      else if (c == ')' && depth > 0) --depth;
      if (depth == 0 && isCssSpace(c)) {
        if (!cur.isEmpty()) words << cur;
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.isEmpty()) words << cur;
    return words;
  }
  // The left or right value of a shorthand of one to four values (margin,
  // padding, border-width, border-style).
  static QByteArray boxSide(const QByteArray& value, bool left) {
    const QList<QByteArray> w = cssWords(value.trimmed().toLower());
    if (w.isEmpty()) return QByteArray();
    if (w.size() == 1) return w[0];
    return left && w.size() >= 4 ? w[3] : w[1];
  }
  // The room a box's declarations put on one side of its text: margin,
  // border (only one with a style that draws) and padding, in pixels;
  // border tells whether a border is drawn there.
  static double sideRoom(const QByteArray& css, bool left, double fontPx, bool* border) {
    const QByteArray side = left ? "left" : "right";
    QByteArray margin = CssValue(css, "margin-" + side);
    if (margin.isEmpty()) margin = boxSide(CssValue(css, "margin"), left);
    QByteArray padding = CssValue(css, "padding-" + side);
    if (padding.isEmpty()) padding = boxSide(CssValue(css, "padding"), left);
    QByteArray style = CssValue(css, "border-" + side + "-style").trimmed().toLower();
    if (style.isEmpty()) style = boxSide(CssValue(css, "border-style"), left);
    QByteArray width = CssValue(css, "border-" + side + "-width").trimmed().toLower();
    if (width.isEmpty()) width = boxSide(CssValue(css, "border-width"), left);
    static const QList<QByteArray> styles = {"none",   "hidden", "dotted", "dashed", "solid",
                                             "double", "groove", "ridge",  "inset",  "outset"};
    for (const QByteArray& shorthand : {QByteArray("border-" + side), QByteArray("border")}) {
      for (const QByteArray& w : cssWords(CssValue(css, shorthand).toLower())) {
        if (styles.contains(w)) {
          if (style.isEmpty()) style = w;
        } else if (width.isEmpty() && (w == "thin" || w == "medium" || w == "thick" ||
                                       std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '.')) {
          width = w;
        }
      }
    }
    double line = 0;
    if (!style.isEmpty() && style != "none" && style != "hidden") {
      if (width.isEmpty() || width == "medium") line = 3;
      else if (width == "thin") line = 1;
      else if (width == "thick") line = 5;
      else line = std::max(0.0, cssPixels(width, fontPx));
    }
    *border = line > 0;
    return cssPixels(margin, fontPx) + std::max(0.0, cssPixels(padding, fontPx)) + line;
  }
  // Elements the import reads as blocks already, and those without an end.
  static bool readAsBlockOrEmpty(const QByteArray& name) {
    static const QList<QByteArray> names = {
        "p",     "div",   "center", "pre",    "ul",   "ol",   "li",    "table", "tr",   "td",   "th",
        "caption", "hr",  "br",     "h1",     "h2",   "h3",   "h4",    "h5",    "h6",   "img",  "input",
        "meta",  "link",  "wbr",    "area",   "base", "col",  "embed", "param", "source", "track", "body",
        "html",  "head",  "style",  "title",  "script", "textarea", "xmp", "select", "option", "button"};
    return names.contains(name) || isOtherBlock(name);
  }
  // A start or end tag of an element: room its margins, borders or padding
  // leave beside its text, or a block the page makes of it.
  void boxTag(const QByteArray& name) {
    if (name.startsWith('/')) {
      const QByteArray bare = name.mid(1);
      for (qsizetype i = openBoxes_.size() - 1; i >= 0; --i) {
        if (openBoxes_[i].name != bare) continue;
        const OpenBox box = openBoxes_[i];
        openBoxes_.resize(i);
        if (box.block) {
          endBlock();
        } else {
          pendingRoom_ += box.right;
          pendingBorder_ = pendingBorder_ || box.border;
        }
        break;
      }
      return;
    }
    if (name.isEmpty() || name.startsWith('!') || name.startsWith('?') || readAsBlockOrEmpty(name)) return;
    const QByteArray& css = decl_;
    if (css.isEmpty()) return;
    const double fontPx = font_.size * 96.0 / 72;
    const QByteArray display = CssValue(css, "display").trimmed().toLower();
    if (display == "block" || display == "list-item" || display == "table" || display == "flex" ||
        display == "grid" || display == "flow-root") {
      endBlock();
      if (openBoxes_.size() < 10000) openBoxes_.append({name, 0, false, true});
      return;
    }
    bool leftBorder = false, rightBorder = false;
    pendingRoom_ += sideRoom(css, true, fontPx, &leftBorder);
    pendingBorder_ = pendingBorder_ || leftBorder;
    const double right = sideRoom(css, false, fontPx, &rightBorder);
    if ((right != 0 || rightBorder) && openBoxes_.size() < 10000) openBoxes_.append({name, right, rightBorder, false});
  }
  // Text a style sheet's ::before or ::after gives an element, taken as
  // text of the page at this point, with the room its rule leaves on either
  // side: a separator drawn between two words keeps them apart.
  void addGenerated(const THtmlCssRules::Generated& g) {
    const QString& text = g.text;
    if (!doc_ || text.isEmpty()) return;
    const double fontPx = font_.size * 96.0 / 72;
    bool leftBorder = false, rightBorder = false;
    pendingRoom_ += sideRoom(g.declarations, true, fontPx, &leftBorder);
    const bool apart = pendingBorder_ || leftBorder || pendingRoom_ >= 0.2 * fontPx;
    if (apart && !p_->PrevSpace && (openPara_ >= 0 || !collected_.isEmpty()) && !text[0].isSpace()) collected_ += ' ';
    collected_ += o_.Encoding == rvhtmleUTF8 ? text.toUtf8() : UnicodeToAnsi(p_->CodePage, WideToRawString(text));
    p_->PrevSpace = text.back().isSpace();
    pendingRoom_ = sideRoom(g.declarations, false, fontPx, &rightBorder);
    pendingBorder_ = rightBorder;
  }
  // Text after room that sets it apart from the text before (a fifth of
  // the font's size, narrower than any blank, or a border between them)
  // starts with a blank.
  void apartText(bool afterBlank) {
    const QByteArray& text = p_->Text;
    if (text.isEmpty()) return;
    const bool apart = pendingBorder_ || pendingRoom_ >= 0.2 * font_.size * 96.0 / 72;
    // Text waiting for its paragraph (what a ::before gave) counts as begun.
    if (apart && !afterBlank && (openPara_ >= 0 || !collected_.isEmpty()) && !isCssSpace(text[0])) collected_ += ' ';
    pendingRoom_ = 0;
    pendingBorder_ = false;
  }

  // ---- style blocks
  void readParaRule(TParaInfo& ps, const QByteArray& rule) {
    const QByteArray align = CssValue(rule, "text-align").toLower();
    if (align == "left") ps.Alignment = rvaLeft;
    else if (align == "right") ps.Alignment = rvaRight;
    else if (align == "center") ps.Alignment = rvaCenter;
    else if (align == "justify") ps.Alignment = rvaJustify;
    const QByteArray bg = CssValue(rule, "background");
    if (!bg.isEmpty()) ps.Background.Color = ReadColor(bg);
    const QList<int> m = readMargins(CssValue(rule, "margin"));
    if (!m.isEmpty()) {
      ps.SpaceBefore = m[0];
      ps.RightIndent = m[1];
      ps.SpaceAfter = m[2];
      ps.LeftIndent = m[3];
    }
    const QByteArray bc = CssValue(rule, "border-color");
    if (!bc.isEmpty()) ps.Border.Color = ReadColor(bc);
    const QByteArray bs = CssValue(rule, "border-style").toLower();
    if (bs == "none") ps.Border.Style = rvbNone;
    else if (bs == "solid") ps.Border.Style = rvbSingle;
    else if (bs == "double") ps.Border.Style = rvbDouble;
    const QByteArray bw = CssValue(rule, "border-width");
    if (!bw.isEmpty()) ps.Border.Width = toIntOr(QByteArray(bw).replace("px", ""), ps.Border.Width);
    const auto side = [&](const char* name, bool& visible) {
      const QByteArray v = CssValue(rule, name);
      if (!v.isEmpty()) visible = v.toLower() != "none";
    };
    side("border-bottom", ps.Border.VisibleBorders.Bottom);
    side("border-left", ps.Border.VisibleBorders.Left);
    side("border-right", ps.Border.VisibleBorders.Right);
    side("border-top", ps.Border.VisibleBorders.Top);
  }
  static QList<int> readMargins(const QByteArray& v) {
    QList<int> out;
    if (v.isEmpty()) return out;
    for (const QByteArray& part : v.simplified().split(' ')) {
      if (out.size() == 4) break;
      out.append(toIntOr(QByteArray(part).replace("px", ""), 0));
    }
    while (!out.isEmpty() && out.size() < 4) out.append(out.last());
    return out;
  }
  static TFontStyles readFontStyles(const QByteArray& rule, TRVFontStyles& ex) {
    TFontStyles s = 0;
    ex = 0;
    if (CssValue(rule, "font-style").toLower() == "italic") s |= fsItalic;
    if (CssValue(rule, "font-weight").toLower() == "bold") s |= fsBold;
    const QByteArray deco = CssValue(rule, "text-decoration").toLower();
    if (deco.contains("underline")) s |= fsUnderline;
    if (deco.contains("line-through")) s |= fsStrikeOut;
    if (deco.contains("overline")) ex |= rvfsOverline;
    if (CssValue(rule, "text-transform").toLower() == "uppercase") ex |= rvfsAllCaps;
    return s;
  }
  void readBodyRule(const QByteArray& rule) {
    TFontInfo* s0 = rvStyle_.TextStyles().Items(0);
    const QByteArray family = CssValue(rule, "font-family");
    if (!family.isEmpty()) s0->FontName = textOf(family);
    const QByteArray size = CssValue(rule, "font-size");
    if (!size.isEmpty()) s0->Size = toIntOr(QByteArray(size).replace("pt", ""), 10);
    const QByteArray color = CssValue(rule, "color");
    if (!color.isEmpty()) s0->Color = ReadColor(color);
    const QByteArray bg = CssValue(rule, "background-color");
    if (!bg.isEmpty()) o_.Color = ReadColor(bg);
    const QByteArray url = CssUrl(CssValue(rule, "background-image"));
    if (!url.isEmpty()) {
      if (std::unique_ptr<TRVGraphic> g = loadImage(url, false)) {
        o_.Background.Image = std::move(g);
        backgroundFromCss_ = true;
        const bool scroll = CssValue(rule, "background-position").isEmpty() &&
                            CssValue(rule, "background-attachment").toLower() == "scroll";
        o_.Background.Style = scroll ? bsTiledAndScrolled : bsTiled;
      }
    }
    const QByteArray fstyle = CssValue(rule, "font-style").toLower();
    if (fstyle == "italic") s0->Style |= fsItalic;
    else if (fstyle == "normal") s0->Style &= ~fsItalic;
    const QByteArray weight = CssValue(rule, "font-weight").toLower();
    if (weight == "bold") s0->Style |= fsBold;
    else if (weight == "normal") s0->Style &= ~fsBold;
    const QByteArray deco = CssValue(rule, "text-decoration").toLower();
    if (deco.contains("underline")) s0->Style |= fsUnderline;
    if (deco.contains("line-through")) s0->Style |= fsStrikeOut;
    if (deco.contains("overline")) s0->StyleEx |= rvfsOverline;
    if (CssValue(rule, "text-transform").toLower() == "uppercase") s0->StyleEx |= rvfsAllCaps;
    const QList<int> m = readMargins(CssValue(rule, "margin"));
    if (!m.isEmpty()) {
      o_.Layout.TopMargin = m[0];
      o_.Layout.RightMargin = m[1];
      o_.Layout.BottomMargin = m[2];
      o_.Layout.LeftMargin = m[3];
      o_.Layout.Loaded = true;
    }
    rebuildStyleIndex();
    if (c_.fontStack.isEmpty() && curStyle_ == 0) loadFontFrom(0);
  }
  void readSpanRule(const QByteArray& rule) {
    TFontInfo f;
    f.Assign(*rvStyle_.TextStyles().Items(0));
    f.Standard = false;
    const QByteArray family = CssValue(rule, "font-family");
    if (!family.isEmpty()) f.FontName = textOf(family);
    const int size = toIntOr(CssValue(rule, "font-size").replace("pt", ""), 0);
    if (size > 0) f.Size = size;
    const QByteArray color = CssValue(rule, "color");
    if (!color.isEmpty()) f.Color = ReadColor(color);
    const QByteArray bg = CssValue(rule, "background-color");
    if (!bg.isEmpty()) f.BackColor = ReadColor(bg);
    TRVFontStyles ex = 0;
    f.Style = readFontStyles(rule, ex);
    f.StyleEx = ex;
    textClasses_.append(addTextStyle(f));
  }
  void readStyleBlock(const QByteArray& css) {
    if (!styleBlockRead_) {
      styleBlockRead_ = true;
      textClasses_ = {0};
      paraClasses_ = {{"left", 0}};
    }
    const QByteArray lower = css.toLower();
    qsizetype pos = 0;
    const qsizetype n = lower.size();
    while (pos < n) {
      for (bool matched = true; matched && pos < n;) {
        matched = false;
        int kind = -1;
        if (lower.mid(pos, 4) == "body") kind = 0;
        else if (lower.mid(pos, 9) == "span.rvts") kind = 1;
        else if (lower.mid(pos, 7) == "p,ul,ol") kind = 2;
        else if (lower.mid(pos, 5) == ".rvps") kind = 3;
        if (kind < 0) break;
        const qsizetype open = lower.indexOf('{', pos);
        if (open < 0) {
          pos = n;
          break;
        }
        qsizetype close = lower.indexOf('}', open);
        if (close < 0) close = n;
        const QByteArray rule = css.mid(open + 1, close - open - 1);
        switch (kind) {
          case 0: readBodyRule(rule); break;
          case 1: readSpanRule(rule); break;
          case 2:
            readParaRule(*rvStyle_.ParaStyles().Items(0), rule);
            std::fill(std::begin(alignStyle_), std::end(alignStyle_), -1);
            indentedStyle_.clear();
            noWrapStyle_.clear();
            break;
          default: {
            TParaInfos& ps = rvStyle_.ParaStyles();
            TParaInfo* np = ps.Add();
            np->Assign(*ps.Items(0));
            np->Standard = false;
            readParaRule(*np, rule);
            paraClasses_.append({CssValue(rule, "text-align").toLower(), ps.Count() - 1});
            break;
          }
        }
        pos = close + 1;
        matched = true;
      }
      while (pos < n && !isCssSpace(lower[pos])) ++pos;
      while (pos < n && isCssSpace(lower[pos])) ++pos;
    }
  }

  // ---- open elements and their style
  // Elements that hold no content of their own or whose contents the
  // reading takes whole: never open.
  static bool neverOpen(const QByteArray& name) {
    static const QList<QByteArray> names = {"area",  "base",   "br",       "col",    "embed",   "hr",     "img",
                                            "input", "link",   "meta",     "param",  "source",  "track",  "wbr",
                                            "frame", "keygen", "basefont", "isindex", "title",  "textarea",
                                            "xmp",   "style",  "script",   "noembed", "iframe", "noframes",
                                            "plaintext"};
    return names.contains(name);
  }
  // Starts of these end an open paragraph, as a browser ends it.
  static bool endsParagraph(const QByteArray& name) {
    static const QList<QByteArray> names = {
        "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",  "div",    "dl",
        "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
        "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre", "section", "table", "ul", "li", "dd", "dt",
        "summary", "listing"};
    return names.contains(name);
  }
  void dropElement() {
    if (!elements_.back().after.text.isEmpty()) {
      const THtmlCssRules::Generated after = std::exchange(elements_.back().after, {});
      addGenerated(after);
      flush();
    }
    OpenElement& e = elements_.back();
    // Its fonts are given back where they were taken; in a frame closed
    // since, they went with it.
    if (e.fontPushes > 0 && e.frames == frames_.size()) {
      for (int i = 0; i < e.fontPushes && !c_.fontStack.isEmpty(); ++i) restoreFont();
    }
    if (e.noWrap && e.frames == frames_.size() && c_.noWrap > 0) {
      --c_.noWrap;
      recomputePara();
    }
    if (e.keepsSpace) {
      p_->CollapseSpaces = e.collapsedBefore;
      p_->KeepLineBreaks = e.lineBreaksBefore;
    }
    elements_.pop_back();
    path_.removeLast();
  }
  // The innermost open element named in names, looking down to one named in
  // stops: its index, or -1.
  qsizetype findOpen(std::initializer_list<const char*> names, std::initializer_list<const char*> stops) const {
    const qsizetype bottom = std::max<qsizetype>(0, qsizetype(elements_.size()) - kEndTagReach);
    for (qsizetype i = qsizetype(elements_.size()) - 1; i >= bottom; --i) {
      const QByteArray& tag = elements_[i].element.tag;
      for (const char* n : names)
        if (tag == n) return i;
      for (const char* n : stops)
        if (tag == n) return -1;
    }
    return -1;
  }
  void closeDownTo(qsizetype index) {
    while (index >= 0 && qsizetype(elements_.size()) > index) dropElement();
  }
  // An end tag ends its element and those opened inside it, never past the
  // cell or table it stands in unless it ends that.
  void endElement(const QByteArray& name) {
    if (name == "table") closeDownTo(findOpen({"table"}, {"html"}));
    else if (name == "td" || name == "th") closeDownTo(findOpen({name.constData()}, {"tr", "table"}));
    else if (name == "tr" || name == "tbody" || name == "thead" || name == "tfoot" || name == "caption")
      closeDownTo(findOpen({name.constData()}, {"table"}));
    else if (name == "li") closeDownTo(findOpen({"li"}, {"ul", "ol", "td", "th", "table", "caption"}));
    else closeDownTo(findOpen({name.constData()}, {"td", "th", "table", "caption"}));
  }
  // A start tag first ends what it ends in a browser (a paragraph, the
  // list item, cell or row before), then opens its element and finds the
  // declarations that win for it.
  void startElement(const QByteArray& name) {
    decl_.clear();
    if (name.isEmpty() || name.startsWith('!') || name.startsWith('?')) return;
    static const std::initializer_list<const char*> buttonScope = {"td", "th", "table", "caption", "html",
                                                                   "button", "object", "marquee", "applet"};
    if (endsParagraph(name)) closeDownTo(findOpen({"p"}, buttonScope));
    if (name == "li") closeDownTo(findOpen({"li"}, {"ul", "ol", "td", "th", "table", "caption"}));
    else if (name == "dt" || name == "dd") closeDownTo(findOpen({"dt", "dd"}, {"dl", "td", "th", "table"}));
    else if (name == "option") closeDownTo(findOpen({"option"}, {"select", "td", "th", "table"}));
    else if (name == "td" || name == "th") closeDownTo(findOpen({"td", "th", "caption"}, {"tr", "table"}));
    else if (name == "tr") closeDownTo(findOpen({"tr", "caption"}, {"table"}));
    else if (name == "tbody" || name == "thead" || name == "tfoot")
      closeDownTo(findOpen({"tbody", "thead", "tfoot", "caption"}, {"table"}));
    THtmlCssRules::Element e;
    e.tag = name;
    const bool open = !neverOpen(name) && elements_.size() < size_t(kMaxOpenElements);
    if (!open && css_.IsEmpty()) {
      decl_ = p_->Attr("style");
      if (!decl_.isEmpty()) decl_ = css_.Cascade({}, decl_);
      return;
    }
    e.id = p_->Attr("id").trimmed();
    const QByteArray cls = p_->Attr("class").simplified();
    if (!cls.isEmpty()) e.classes = cls.split(' ');
    if (open) {
      elements_.push_back({std::move(e), QByteArray(), 0, 0, {}});
      path_.append(&elements_.back().element);
      decl_ = css_.Cascade(path_, p_->Attr("style"));
      elements_.back().declarations = decl_;
      pendingBefore_ = css_.GeneratedText(path_, false);
      elements_.back().after = css_.GeneratedText(path_, true);
    } else {
      QList<const THtmlCssRules::Element*> path = path_;
      path.append(&e);
      decl_ = css_.Cascade(path, p_->Attr("style"));
    }
  }
  // After the tag's own handling: the font its declarations give, pushed
  // for the element to give back at its end. A cell starts from the base
  // font, so the declarations of the elements around it count again there.
  void applyElementFont(const QByteArray& name) {
    if (elements_.empty() || elements_.back().element.tag != name) return;
    OpenElement& e = elements_.back();
    // A division or paragraph whose style keeps its lines whole: its lines
    // never wrap, as a browser sets them (they scroll or run past the box).
    const QByteArray space = CssValue(e.declarations, "white-space").trimmed().toLower();
    if ((name == "div" || name == "p") && (space == "nowrap" || space == "pre")) {
      e.noWrap = true;
      e.frames = frames_.size();
      ++c_.noWrap;
      recomputePara();
    }
    // Any other element whose style keeps its white space keeps its blanks
    // and line breaks (pre-line only its line breaks), as a <pre> does.
    if (name != "pre" && (space == "pre" || space == "pre-wrap" || space == "pre-line" || space == "break-spaces")) {
      e.keepsSpace = true;
      e.collapsedBefore = p_->CollapseSpaces;
      e.lineBreaksBefore = p_->KeepLineBreaks;
      p_->CollapseSpaces = space == "pre-line";
      p_->KeepLineBreaks = space == "pre-line";
    }
    const bool cell = name == "td" || name == "th" || name == "caption";
    bool changed = false;
    if (cell && !frames_.empty()) {
      for (size_t i = 0; i + 1 < elements_.size(); ++i)
        if (!elements_[i].declarations.isEmpty()) changed = applyInlineFont(elements_[i].declarations) || changed;
    }
    if (!e.declarations.isEmpty()) changed = applyInlineFont(e.declarations) || changed;
    if (!changed) return;
    fontChanged(true);
    e.fontPushes = 1;
    e.frames = frames_.size();
  }

  // ---- tags
  // The contents of a script, style, title... element, which hold no
  // markup: up to its first end tag, whatever quotes or tags stand before
  // it. The end tag itself is read too.
  QByteArray rawContents(const QByteArray& name) {
    const QByteArray raw = p_->ReadRawText(name);
    if (!p_->AtEnd()) p_->Next();
    return raw;
  }
  void tag();
  void tagEffect(const QByteArray& name);

  // ---- tables
  enum { kTableFrame = 1, kRowFrame = 2, kCellFrame = 3, kCaptionFrame = 4 };
  // A table, row or cell: what was current below it, restored when it closes.
  struct Frame {
    int kind = 0;
    Container saved;
    int savedPara = -1;
    Font savedFont;
    int savedStyle = 0;
    int savedVShift = 0;
    TCustomRVData* doc = nullptr;           // the document current below it
    TCustomRVData* cell = nullptr;          // a cell frame's own document
    std::unique_ptr<TRVTableItemInfoH> waiting;  // a table to add to doc when it closes
    TRVTableItemInfoH* table = nullptr;       // the table current below it
    TColor color = clNone;
    int valign = 1;
    bool dropped = false;  // a row past what the import takes: its cells are left out
  };
  std::vector<Frame> frames_;
  TRVTableItemInfoH* table_ = nullptr;
  int cellsAdded_ = 0;  // cells of all tables of this import
  int depth() const {
    int n = 0;
    for (const Frame& f : frames_) n += f.kind == kTableFrame;
    return n;
  }
  TColor frameColor() const { return frames_.empty() ? o_.DefaultBGColor : frames_.back().color; }
  // What text read now is drawn on: its own background, else the colour of
  // the nearest cell, row or table that has one, else the box's ground.
  TColor groundColor() const {
    if (font_.back != clNone) return font_.back;
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
      if (it->color != clNone) return it->color;
    if (o_.Ground != clNone) return o_.Ground;
    return o_.DefaultBGColor != clNone ? o_.DefaultBGColor : clWindow;
  }
  void openFrame(int kind, TRVAlignment align) {
    Frame f;
    f.kind = kind;
    f.saved = c_;
    f.savedPara = openPara_;
    f.savedFont = font_;
    f.savedStyle = curStyle_;
    f.savedVShift = vshift_;
    f.doc = doc_;
    f.table = table_;
    f.color = frameColor();
    f.valign = !frames_.empty() && frames_.back().kind != kCellFrame ? frames_.back().valign : 1;
    frames_.push_back(std::move(f));
    c_ = Container();
    pushPara(align);
    openPara_ = -1;
    curStyle_ = 0;
    vshift_ = 0;
    loadFontFrom(0);
  }
  // Closes frames above Kind and one of Kind itself; a closing table frame
  // adds its table to the document below it.
  void closeFrames(int kind) {
    while (!frames_.empty() && frames_.back().kind > kind) popFrame();
    if (!frames_.empty() && frames_.back().kind == kind) popFrame();
    openPara_ = -1;
  }
  // A list marker never ends its document or stands right before a
  // whole-line item: it gets the empty text of its line first.
  void closeMarkerLine(TCustomRVData* d) const {
    if (d && d->ItemCount() > 0 && d->GetItem(d->ItemCount() - 1)->StyleNo == rvsListMarker)
      d->AppendTextRawTag(QByteArray(), curStyle_, TRVTag(), -1);
  }
  void popFrame() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (f.kind == kCellFrame) closeMarkerLine(f.cell);
    c_ = f.saved;
    font_ = f.savedFont;
    curStyle_ = f.savedStyle;
    vshift_ = f.savedVShift;
    doc_ = f.doc;
    if (f.kind == kCaptionFrame) table_ = f.table;
    if (f.kind == kTableFrame) {
      table_ = f.table;
      c_.itemLine = false;
      if (f.waiting && doc_) {
        closeMarkerLine(doc_);
        TRVTableItemInfoH* t = f.waiting.release();
        doc_->AddItemAsIs(QByteArray(), t);
      }
    }
  }
  // The table of the current cell, when this import made it.
  TRVTableItemInfoH* cellTable() const {
    auto* cell = dynamic_cast<TRVTableCellData*>(doc_);
    return cell ? dynamic_cast<TRVTableItemInfoH*>(cell->GetTable()) : nullptr;
  }
  static int spanValue(const QByteArray& v) {
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok && n > 1 ? std::min(n, 1000) : 1;
  }
  static qint32 htmlLength(const QByteArray& in, bool percentDefault) {
    QByteArray v = in.trimmed();
    if (v.endsWith('%')) {
      bool ok = false;
      const int n = v.chopped(1).trimmed().toInt(&ok);
      return -(ok ? std::min(std::abs(n), 10000) : (percentDefault ? 100 : 0));
    }
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::min(std::abs(n), 100000) : 0;
  }
  int valignOf(int def) const {
    const QByteArray v = p_->Attr("valign").toLower();
    if (v == "top") return 0;
    if (v == "middle") return 1;
    if (v == "bottom") return 2;
    return def;
  }
  void tableTag(const QByteArray& name);
  // The current table holds as many cells as a table may: it joins its
  // document now, and its rows go on in a further table of the same columns
  // and look, which the table's frame holds from here on.
  void continueTable() {
    if (frames_.empty() || frames_.back().kind != kTableFrame || frames_.back().waiting.get() != table_ ||
        !frames_.back().doc || cellsAdded_ + table_->ColCount() > TRvHtmlImporter::MaxImportCells)
      return;
    Frame& f = frames_.back();
    const TRVTableItemInfoH* full = table_;
    auto next = std::make_unique<TRVTableItemInfoH>(1, full->ColCount(), f.doc);
    next->Rows.HostRVData = f.doc;
    cellsAdded_ += full->ColCount();
    next->BorderWidth = full->BorderWidth;
    next->CellBorderWidth = full->CellBorderWidth;
    next->BorderVSpacing = full->BorderVSpacing;
    next->BorderHSpacing = full->BorderHSpacing;
    next->CellVSpacing = full->CellVSpacing;
    next->CellHSpacing = full->CellHSpacing;
    next->BorderStyle = full->BorderStyle;
    next->CellBorderStyle = full->CellBorderStyle;
    next->CellPadding = full->CellPadding;
    next->BorderColor = full->BorderColor;
    next->CellBorderColor = full->CellBorderColor;
    next->BorderLightColor = full->BorderLightColor;
    next->CellBorderLightColor = full->CellBorderLightColor;
    next->BestWidth = full->BestWidth;
    next->ParaNo = full->ParaNo;
    next->Color = full->Color;
    closeMarkerLine(f.doc);
    f.doc->AddItemAsIs(QByteArray(), f.waiting.release());
    f.waiting = std::move(next);
    table_ = f.waiting.get();
    table_->CurRow = -1;
    table_->CurCol = -1;
  }
};

namespace {

// Block elements the importer reads only for their text, opening or closing.
bool isOtherBlock(const QByteArray& name) {
  static const char* const kBlocks[] = {"address", "article", "aside",   "blockquote", "dd",     "details",
                                        "dialog",  "dir",     "dl",      "dt",         "fieldset", "figcaption",
                                        "figure",  "footer",  "form",    "header",     "hgroup", "legend",
                                        "main",    "menu",    "nav",     "section",    "summary"};
  const QByteArray bare = name.startsWith('/') ? name.mid(1) : name;
  for (const char* b : kBlocks)
    if (bare == b) return true;
  return false;
}

}  // namespace

void TRvHtmlImporter::Impl::tableTag(const QByteArray& name) {
  if (name == "caption") {
    // The caption's text stands in a paragraph of its own right before the
    // table, in the document that will hold the table.
    if (!frames_.empty() && frames_.back().kind == kCaptionFrame) closeFrames(kCaptionFrame);
    auto tableFrame = std::find_if(frames_.rbegin(), frames_.rend(), [](const Frame& f) {
      return f.kind == kTableFrame;
    });
    if (tableFrame == frames_.rend() || !tableFrame->waiting || !tableFrame->doc) return;
    while (frames_.back().kind != kTableFrame) popFrame();
    TCustomRVData* outer = frames_.back().doc;
    TRVTableItemInfoH* captioned = frames_.back().waiting.get();
    table_ = captioned;
    openFrame(kCaptionFrame, blockAlign(rvaCenter));
    doc_ = outer;
    // Text inside the caption is not a cell's, whatever the document below.
    table_ = nullptr;
    frames_.back().table = captioned;
    p_->PrevSpace = true;
    return;
  }
  if (!frames_.empty() && frames_.back().kind == kCaptionFrame &&
      (name == "/caption" || name == "table" || name == "/table" || name == "tr" || name == "/tr" ||
       name == "td" || name == "/td" || name == "th" || name == "/th")) {
    // The caption ends at its own end tag or where the table's rows begin.
    closeFrames(kCaptionFrame);
    p_->PrevSpace = true;
    if (name == "/caption") return;
  }
  if (name == "table") {
    // A table needs a document, a cell budget and a nesting level left.
    if (!doc_ || depth() >= rvMaxTableNesting || cellsAdded_ >= TRvHtmlImporter::MaxImportCells) return;
    // A list item that starts with a table shows its marker on a line of its own.
    endPendingItem();
    auto t = std::make_unique<TRVTableItemInfoH>(1, 1, doc_);
    // Until it joins that document, its cells find the style sheet through it.
    t->Rows.HostRVData = doc_;
    ++cellsAdded_;
    t->BorderWidth = std::clamp(toIntOr(p_->Attr("border"), 0), 0, 100);
    if (t->BorderWidth > 0) t->CellBorderWidth = 1;
    const int spacing = std::clamp(toIntOr(p_->Attr("cellspacing"), 2), -100, 100);
    t->BorderVSpacing = t->BorderHSpacing = t->CellVSpacing = t->CellHSpacing = spacing;
    t->BorderStyle = rvtbRaisedColor;
    t->CellBorderStyle = rvtbLoweredColor;
    t->CellPadding = std::clamp(toIntOr(p_->Attr("cellpadding"), 1), 0, 100);
    if (p_->HasAttr("bordercolor")) {
      t->BorderColor = ReadColor(p_->Attr("bordercolor"));
      t->BorderStyle = t->CellBorderStyle = rvtbColor;
    } else {
      t->BorderColor = clBtnShadow;
      const QByteArray c = CssValue(p_->Attr("style"), "border-color");
      if (!c.isEmpty()) {
        t->BorderColor = ReadColor(c);
        t->BorderStyle = t->CellBorderStyle = rvtbColor;
      }
    }
    t->CellBorderColor = t->BorderColor;
    TColor back = clNone;
    if (p_->HasAttr("bgcolor")) back = ReadColor(p_->Attr("bgcolor"));
    else if (const QByteArray c = CssValue(p_->Attr("style"), "background-color"); !c.isEmpty()) back = ReadColor(c);
    // Judged on the table's own colour, which the background does not reach until below.
    t->BorderLightColor = p_->HasAttr("bordercolorlight") ? ReadColor(p_->Attr("bordercolorlight"))
                          : ColorToRGB(t->Color) == ColorToRGB(clBtnHighlight) ? clBtnFace
                                                                               : clBtnHighlight;
    t->CellBorderLightColor = t->BorderLightColor;
    t->BestWidth = p_->HasAttr("width") ? htmlLength(p_->Attr("width"), true) : 0;
    t->ParaNo = styleForAlignment(readAlign(c_.alignStack.last()));
    t->Color = back;
    TRVTableItemInfoH* raw = t.get();
    openFrame(kTableFrame, rvaLeft);
    frames_.back().waiting = std::move(t);
    frames_.back().valign = valignOf(1);
    frames_.back().color = back;
    table_ = raw;
    doc_ = nullptr;
    return;
  }
  if (name == "tr" || name == "/tr") {
    if (TRVTableItemInfoH* t = cellTable()) {
      table_ = t;
      doc_ = nullptr;
    }
    closeFrames(kRowFrame);
    if (name == "/tr") return;
    bool dropped = false;
    if (!doc_ && table_) {
      if (table_->CurRow + 1 >= table_->RowCount() &&
          qint64(table_->RowCount() + 1) * table_->ColCount() > rvMaxTableCells)
        continueTable();
      ++table_->CurRow;
      if (table_->CurRow >= table_->RowCount()) {
        if (cellsAdded_ + table_->ColCount() > TRvHtmlImporter::MaxImportCells ||
            qint64(table_->RowCount() + 1) * table_->ColCount() > rvMaxTableCells) {
          // Past what the import takes: the row is left out and counted.
          --table_->CurRow;
          dropped = true;
          ++o_.RowsLeftOut;
        } else {
          table_->Rows.Add(table_->ColCount());
          cellsAdded_ += table_->ColCount();
        }
      }
      table_->CurCol = -1;
    }
    openFrame(kRowFrame, blockAlign(rvaLeft));
    frames_.back().dropped = dropped;
    frames_.back().valign = valignOf(frames_.back().valign);
    if (p_->HasAttr("bgcolor")) frames_.back().color = ReadColor(p_->Attr("bgcolor"));
    return;
  }
  if (name == "td" || name == "th") {
    if (TRVTableItemInfoH* t = cellTable()) {
      table_ = t;
      doc_ = nullptr;
    }
    closeFrames(kCellFrame);
    p_->PrevSpace = true;
    clearCollected();
    if (doc_ || !table_) return;
    if (!frames_.empty() && frames_.back().kind == kRowFrame && frames_.back().dropped) return;
    if (table_->CurRow < 0) {
      openFrame(kRowFrame, rvaLeft);
      table_->CurRow = 0;
    }
    // The next free position; a row of more cells widens the table.
    TRVTableCellData* cell = nullptr;
    while (!cell) {
      ++table_->CurCol;
      if (table_->CurCol >= table_->ColCount()) {
        if (cellsAdded_ + table_->RowCount() > TRvHtmlImporter::MaxImportCells ||
            qint64(table_->RowCount()) * (table_->ColCount() + 1) > rvMaxTableCells) {
          ++o_.CellsLeftOut;
          return;
        }
        table_->Rows.InsertCols(table_->ColCount(), 1, -1, false);
        cellsAdded_ += table_->RowCount();
      }
      cell = table_->GetCell(table_->CurRow, table_->CurCol);
    }
    cell->Clear();
    const TRVAlignment align = blockAlign(c_.alignStack.last());
    openFrame(kCellFrame, align);
    doc_ = cell;
    frames_.back().cell = cell;
    if (name == "th") {
      font_.style |= fsBold;
      fontChanged(true);
    }
    frames_.back().valign = valignOf(frames_.back().valign);
    cell->VAlign = frames_.back().valign;
    int colspan = spanValue(p_->Attr("colspan")), rowspan = spanValue(p_->Attr("rowspan"));
    if (colspan > 1 || rowspan > 1) {
      // Spans grow the grid only within the cell budget.
      const int rows = std::max(table_->RowCount(), table_->CurRow + rowspan);
      const int cols = std::max(table_->ColCount(), table_->CurCol + colspan);
      if (qint64(rows) * cols - qint64(table_->RowCount()) * table_->ColCount() + cellsAdded_ >
              TRvHtmlImporter::MaxImportCells ||
          qint64(rows) * cols > rvMaxTableCells) {
        rowspan = std::min(rowspan, table_->RowCount() - table_->CurRow);
        colspan = std::min(colspan, table_->ColCount() - table_->CurCol);
      } else {
        cellsAdded_ += rows * cols - table_->RowCount() * table_->ColCount();
        while (table_->RowCount() < rows) table_->Rows.Add(table_->ColCount());
        if (cols > table_->ColCount())
          table_->Rows.InsertCols(table_->ColCount(), cols - table_->ColCount(), -1, false);
      }
      table_->Rows.MergeCells(table_->CurRow, table_->CurCol, colspan, rowspan, true, false);
    }
    if (p_->HasAttr("bordercolor")) cell->BorderColor = ReadColor(p_->Attr("bordercolor"));
    if (p_->HasAttr("bgcolor")) frames_.back().color = ReadColor(p_->Attr("bgcolor"));
    cell->Color = frames_.back().color;
    if (p_->HasAttr("width")) cell->BestWidth = htmlLength(p_->Attr("width"), true);
    if (p_->HasAttr("height")) cell->BestHeight = std::max(0, int(htmlLength(p_->Attr("height"), false)));
    return;
  }
  if (name == "/td" || name == "/th") {
    TRVTableItemInfoH* t = cellTable();
    if (!t) return;
    table_ = t;
    doc_ = nullptr;
    closeFrames(kCellFrame);
    p_->PrevSpace = true;
    if (name == "/th") restoreFont();
    return;
  }
  if (name == "/table") {
    if (depth() == 0) return;
    closeFrames(kTableFrame);
    // A cell of an outer table takes its table back at its next tag.
    if (!dynamic_cast<TRVTableCellData*>(doc_)) table_ = nullptr;
    openPara_ = -1;
  }
}

void TRvHtmlImporter::Impl::tag() {
  const QByteArray name = p_->Text.toLower();
  const auto is = [&](const char* n) { return name == n; };
  // Elements whose contents a browser does not show (and whose text holds
  // no markup): skipped, with no text collected first.
  if (is("script") || is("noembed") || is("iframe") || is("noframes")) {
    rawContents(name);
    return;
  }
  flush();
  if (name.startsWith('/')) {
    decl_.clear();
    endElement(name.mid(1));
  } else {
    startElement(name);
  }
  boxTag(name);
  tagEffect(name);
  if (!name.startsWith('/')) applyElementFont(name);
  if (!pendingBefore_.text.isEmpty()) addGenerated(std::exchange(pendingBefore_, {}));
}

void TRvHtmlImporter::Impl::tagEffect(const QByteArray& name) {
  const auto is = [&](const char* n) { return name == n; };
  if (is("title")) {
    o_.Title += textOf(p_->DecodeText(rawContents(name)).trimmed());
    p_->PrevSpace = true;
  } else if (is("textarea") || is("xmp")) {
    // Shown as written, tags and all; a text field stands apart from the
    // words around it.
    separateWords();
    QByteArray text = p_->DecodeText(rawContents(name));
    if (p_->CollapseSpaces && p_->PrevSpace && text.startsWith(' ')) text.remove(0, 1);
    if (!text.isEmpty()) {
      collected_ += text;
      p_->PrevSpace = text.endsWith(' ');
    }
    flush();
    separateWords();
  } else if (is("body")) {
    if (p_->HasAttr("bgcolor")) o_.Color = ReadColor(p_->Attr("bgcolor"));
    if (p_->HasAttr("text")) {
      rvStyle_.TextStyles().Items(0)->Color = ReadColor(p_->Attr("text"));
      rebuildStyleIndex();
    }
    if (p_->HasAttr("link")) linkColor_ = ReadColor(p_->Attr("link"));
    if (p_->HasAttr("background") && !backgroundFromCss_) {
      if (std::unique_ptr<TRVGraphic> g = loadImage(p_->Attr("background"), false)) {
        o_.Background.Image = std::move(g);
        o_.Background.Style = bsTiled;
      }
    }
  } else if (is("style")) {
    // Comment markers around the rules (for very old browsers) are no part of them.
    QByteArray css = rawContents(name);
    css.replace("<!--", " ").replace("-->", " ");
    readStyleBlock(css.simplified());
    css_.AddSheet(css);
  } else if (is("p")) {
    p_->PrevSpace = true;
    const QByteArray cls = p_->Attr("class");
    if (cls.left(4).compare("rvps", Qt::CaseInsensitive) == 0 && cls.size() >= 5) {
      bool ok = false;
      const int n = cls.mid(4).toInt(&ok);
      if (ok && n >= 0 && n < paraClasses_.size()) {
        const ParaClass& pc = paraClasses_[n];
        TRVAlignment a = rvaLeft;
        if (pc.align == "right") a = rvaRight;
        else if (pc.align == "center") a = rvaCenter;
        else if (pc.align == "justify") a = rvaJustify;
        pushPara(a, pc.style);
      }
    } else {
      pushPara(blockAlign(c_.alignStack.last()), -1, ownIndent());
    }
    endBlock();
  } else if (is("/p")) {
    popPara();
    endBlock();
  } else if (is("div")) {
    // Inside a list a division only starts a new line of the item.
    if (c_.lists.isEmpty()) pushPara(blockAlign(c_.alignStack.last()), -1, ownIndent());
    endBlock();
  } else if (is("center")) {
    pushPara(blockAlign(rvaCenter), -1, ownIndent());
    endBlock();
  } else if (is("/div") || is("/center")) {
    if (c_.lists.isEmpty()) popPara();
    endBlock();
  } else if (is("br")) {
    // A break on a line of its own is an empty line (of the list item, inside one).
    if (openPara_ < 0 && doc_) addLine(QByteArray(), curStyle_, TRVTag(), prepareParagraph());
    endBlock();
  } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
    popPara();
    endBlock();
    // A heading its style aligns stands so.
    if (!CssValue(decl_, "text-align").isEmpty()) pushPara(blockAlign(c_.alignStack.last()));
    // Every heading is bold text of HTML size 2.
    font_.style = fsBold;
    font_.size = HtmlSizeToPoints(2);
    fontChanged(true);
  } else if (name.size() == 3 && name[0] == '/' && name[1] == 'h' && name[2] >= '1' && name[2] <= '6') {
    popPara();
    endBlock();
    restoreFont();
  } else if (is("pre")) {
    const QByteArray space = CssValue(decl_, "white-space").trimmed().toLower();
    preSpaces_.append({p_->CollapseSpaces, p_->KeepLineBreaks});
    // Its blanks and line breaks as its style keeps them.
    p_->CollapseSpaces = space == "pre-line" || space == "normal" || space == "nowrap";
    p_->KeepLineBreaks = space == "pre-line";
    font_.name = o_.DefaultCFontName;
    font_.size = o_.DefaultCFontSize;
    fontChanged(true);
    // Preformatted text is a block of its own, as a browser shows it: two
    // blocks in a row do not run together into one line. A browser shows
    // no line for a line feed right after the tag, and wraps none of its
    // lines unless the block's style says so.
    endBlock();
    p_->SkipLineBreak();
    preWraps_.append(space == "pre-wrap" || space == "pre-line" || space == "break-spaces" || space == "normal");
    if (!preWraps_.last()) ++c_.noWrap;
    recomputePara();
  } else if (is("/pre")) {
    const QPair<bool, bool> before = preSpaces_.isEmpty() ? qMakePair(true, false) : preSpaces_.takeLast();
    p_->CollapseSpaces = before.first;
    p_->KeepLineBreaks = before.second;
    restoreFont();
    endBlock();
    if (!preWraps_.isEmpty() && !preWraps_.takeLast() && c_.noWrap > 0) --c_.noWrap;
    recomputePara();
  } else if (is("b") || is("strong")) {
    font_.style |= fsBold;
    fontChanged(true);
  } else if (is("i") || is("em")) {
    font_.style |= fsItalic;
    fontChanged(true);
  } else if (is("u")) {
    font_.style |= fsUnderline;
    fontChanged(true);
  } else if (is("strike") || is("s") || is("del")) {
    font_.style |= fsStrikeOut;
    fontChanged(true);
  } else if (is("/b") || is("/strong")) {
    font_.style &= ~fsBold;
    fontChanged(false);
  } else if (is("/i") || is("/em")) {
    font_.style &= ~fsItalic;
    fontChanged(false);
  } else if (is("/u")) {
    font_.style &= ~fsUnderline;
    fontChanged(false);
  } else if (is("/strike") || is("/s") || is("/del")) {
    font_.style &= ~fsStrikeOut;
    fontChanged(false);
  } else if (is("sup") || is("sub")) {
    c_.shifts.append({font_.size, vshift_});
    vshift_ = is("sup") ? 45 : -25;
    // Halving again and again still leaves text that shows.
    font_.size = std::max(1, static_cast<int>(std::nearbyint(font_.size / 2.0)));
    fontChanged(true);
  } else if (is("/sup") || is("/sub")) {
    // The size and shift the tag found come back whole: doubling a halved
    // size would not give an odd size back.
    if (!c_.shifts.isEmpty()) {
      const QPair<int, int> found = c_.shifts.takeLast();
      font_.size = found.first;
      vshift_ = found.second;
    } else {
      vshift_ = 0;
    }
    fontChanged(false);
  } else if (is("font")) {
    if (p_->HasAttr("face")) {
      const QByteArray face = p_->Attr("face");
      const qsizetype comma = face.indexOf(',');
      font_.name = textOf(comma < 0 ? face : face.left(comma));
    }
    if (p_->HasAttr("size")) {
      const QByteArray s = p_->Attr("size").trimmed();
      int html = 3;
      if (s.startsWith('+') || s.startsWith('-')) {
        const int delta = toIntOr(s.mid(1), 0);
        html = PointsToHtmlSize(font_.size) + (s.startsWith('+') ? 1 : -1) * std::clamp(delta, 0, 7);
      } else {
        html = toIntOr(s, 3);
      }
      font_.size = HtmlSizeToPoints(html);
    }
    if (p_->HasAttr("color")) font_.color = ReadColor(p_->Attr("color"));
    fontChanged(true);
  } else if (is("/font")) {
    restoreFont();
  } else if (is("span")) {
    const QByteArray cls = p_->Attr("class");
    int pushed = 0;
    if (cls.left(4).compare("rvts", Qt::CaseInsensitive) == 0) {
      bool ok = false;
      const int n = cls.mid(4).toInt(&ok);
      if (ok && n >= 0 && n < textClasses_.size()) {
        const int s = textClasses_[n];
        loadFontFrom(s);
        vshift_ = rvStyle_.TextStyles().Items(s)->VShift;
        c_.fontStack.append(curStyle_);
        curStyle_ = s;
        pushed = 1;
      }
    }
    spanPushed_.append(pushed);
  } else if (is("/span")) {
    // Only a span that changed the font gives it back.
    if (!spanPushed_.isEmpty()) {
      const int pushed = spanPushed_.takeLast();
      for (int i = 0; i < pushed; ++i) restoreFont();
      if (pushed > 0) vshift_ = rvStyle_.TextStyles().Items(curStyle_)->VShift;
    }
  } else if (is("small") || is("big")) {
    font_.size = HtmlSizeToPoints(PointsToHtmlSize(font_.size) + (is("big") ? 1 : -1));
    fontChanged(true);
  } else if (is("/small") || is("/big")) {
    restoreFont();
  } else if (is("a")) {
    if (p_->HasAttr("href")) {
      if (!linkOpen_) {
        link_ = p_->Attr("href");
        linkLook_ = o_.LinkLookAttribute.isEmpty() ? QByteArray() : p_->Attr(o_.LinkLookAttribute);
        linkOpen_ = true;
        linkDepth_ = static_cast<int>(c_.fontStack.size());
        font_.color = linkColor_;
        font_.style |= o_.DefaultLinkStyle;
        fontChanged(true);
      }
    } else if (p_->HasAttr("name")) {
      const QByteArray n = withoutLineBreaks(p_->Attr("name"));
      const QByteArray stored = o_.Encoding == rvhtmleUTF8 ? UnicodeToAnsi(root_.GetDefaultCodePage(),
                                                                           WideToRawString(QString::fromUtf8(n)))
                                                           : n;
      if (doc_) doc_->AppendCheckpoint(stored, false, TRVTag());
    }
  } else if (is("/a")) {
    if (linkOpen_) {
      linkOpen_ = false;
      link_.clear();
      linkLook_.clear();
      curStyle_ = c_.fontStack.size() > linkDepth_ ? c_.fontStack[linkDepth_] : 0;
      if (c_.fontStack.size() > linkDepth_) c_.fontStack.resize(linkDepth_);
      loadFontFrom(curStyle_);
    }
  } else if (is("ol") || is("ul")) {
    // An item that starts with a nested list shows its marker on a line of
    // its own; one that shows no marker (as the engine writes a list that
    // starts deeper than its first level) has no line at all.
    if (c_.itemPending && c_.pendingUnmarked) c_.itemPending = false;
    endPendingItem();
    endBlock();
    if (is("ol")) {
      pushList(1, ReadListTypeCode(p_->Attr("type"), 4), toIntOr(p_->Attr("start"), 1));
    } else {
      const int depth = static_cast<int>(c_.lists.size());
      const int def = depth == 0 ? 1 : depth == 1 ? 2 : 3;
      pushList(0, ReadListTypeCode(p_->Attr("type"), def), toIntOr(p_->Attr("start"), 1));
    }
  } else if (is("/ol") || is("/ul")) {
    endPendingItem();
    closeList(is("/ol") ? 1 : 0);
    endBlock();
  } else if (is("/li")) {
    endPendingItem();
    c_.itemLine = false;
    if (!c_.lists.isEmpty()) c_.lists.last().itemOpen = false;
    endBlock();
  } else if (is("li")) {
    endPendingItem();
    const int value = toIntOr(p_->Attr("value"), 0);
    int number = 1;
    int code = 0;
    if (!c_.lists.isEmpty()) {
      ListEntry& l = c_.lists.last();
      if (value >= 1) l.counter = value;
      number = l.counter;
      if (l.counter < INT_MAX) ++l.counter;
      code = l.code;
    } else if (value >= 1) {
      number = value;
    }
    if (p_->HasAttr("type")) code = ReadListTypeCode(p_->Attr("type"), code);
    c_.pendingNumber = number;
    c_.pendingCode = code;
    c_.itemPending = true;
    if (!c_.lists.isEmpty()) {
      c_.lists.last().itemOpen = true;
      c_.lists.last().itemLevel = -1;
    }
    const QByteArray css = p_->Attr("style");
    c_.pendingUnmarked = CssValue(css, "list-style-type").trimmed().toLower() == "none" ||
                         CssValue(css, "list-style").trimmed().toLower() == "none";
    c_.itemLine = false;
    endBlock();
  } else if (is("hr")) {
    endPendingItem();
    if (doc_) doc_->AppendBreak();
    c_.itemLine = false;
    endBlock();
  } else if (is("img")) {
    if (doc_) image();
  } else if (is("button") || is("/button") || is("input") || is("select") || is("/select") || is("option") ||
             is("/option")) {
    separateWords();
  } else if (isOtherBlock(name)) {
    // Blocks not read further (definition lists, sections, quotes) still
    // end their paragraph: the words on either side must not run together.
    endBlock();
  } else {
    tableTag(name);
  }
}

void TRvHtmlImporter::Impl::run(const QByteArray& htmlIn) {
  o_.Title.clear();
  o_.Color = o_.DefaultBGColor;
  o_.Background.Image.reset();
  o_.Background.Style = bsNoBitmap;
  o_.Layout = TRVLayoutInfo();
  linkColor_ = o_.DefaultLinkCol;
  TFontInfos& ts = rvStyle_.TextStyles();
  const bool unicode = ts.Count() > 0 && ts.At(0)->Unicode;
  if (o_.ClearDocument) {
    doc_->Clear();
    ts.Clear();
    rvStyle_.ListStyles().Clear();
    rvStyle_.ParaStyles().Clear();
    rvStyle_.ParaStyles().Add();
  }
  TFontInfo* base = ts.Add();
  base->FontName = o_.DefaultFontName;
  base->Size = o_.DefaultFontSize;
  base->Color = o_.DefaultColor;
  base->Unicode = unicode;
  font_ = {o_.DefaultFontName, o_.DefaultFontSize, o_.DefaultColor, 0};
  curStyle_ = 0;
  rebuildStyleIndex();
  c_ = Container();
  pushPara(rvaLeft);
  frames_.clear();
  table_ = nullptr;
  doc_ = &root_;

  QByteArray html = htmlIn;
  if (o_.Encoding == rvhtmleUTF8 && html.startsWith("\xEF\xBB\xBF")) html.remove(0, 3);
  p_ = std::make_unique<THtmlParser>(html);
  p_->CodePage = rvStyle_.DefCodePage;
  p_->Encoding = o_.Encoding;
  p_->PrevSpace = true;
  int lastLine = p_->Line;
  while (!p_->AtEnd()) {
    const bool afterBlank = p_->PrevSpace;
    p_->Next();
    if (p_->Line != lastLine) {
      lastLine = p_->Line;
      if (o_.OnNewLine) o_.OnNewLine();
    }
    switch (p_->Kind) {
      case htkComment:
        if (o_.OnComment) o_.OnComment(p_->Text);
        break;
      case htkText:
        apartText(afterBlank);
        collected_ += p_->Text;
        collectedHard_ = collectedHard_ || p_->ReferenceBlank;
        if (o_.SeparateLines) flush(true);
        break;
      case htkTag:
        tag();
        break;
    }
  }
  flush();
  // Tables still open end here.
  while (!frames_.empty()) closeFrames(kTableFrame);
  doc_ = &root_;
  endPendingItem();
  // A list marker never ends a document alone.
  if (doc_->ItemCount() > 0 && doc_->GetItem(doc_->ItemCount() - 1)->StyleNo == rvsListMarker)
    doc_->AppendTextRawTag(QByteArray(), curStyle_, TRVTag(), -1);
}

TRvHtmlImporter::TRvHtmlImporter() = default;
TRvHtmlImporter::~TRvHtmlImporter() = default;

void TRvHtmlImporter::LoadHtml(TCustomRVData& doc, const QByteArray& html) {
  if (!doc.GetRVStyle()) throw ERichTextError("The document has no style sheet");
  RowsLeftOut = CellsLeftOut = 0;
  d_ = std::make_unique<Impl>(*this, doc);
  d_->run(html);
  d_.reset();
}

}  // namespace tavolin
