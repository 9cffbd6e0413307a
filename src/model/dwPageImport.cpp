#include "model/dwPageImport.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QSet>
#include <QStringConverter>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <optional>
#include <queue>
#include <exception>
#include <stdexcept>

#include "model/ImportDrawing.h"
#include "platform/metafile/MetafileBudget.h"
#include "model/ImportFiles.h"
#include "model/TextBoxServices.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileKinds.h"
#include "platform/FileUtil.h"
#include "platform/ImageAllocationLimit.h"
#include "platform/PictureFile.h"
#include "platform/PictureStop.h"
#include "platform/FileNames.h"
#include "platform/SvgDrawing.h"

namespace tavolin {

namespace {

// A page file larger than this is no page file.
constexpr qint64 kMaxOldPageBytes = 256 * 1024 * 1024;
// Limits of one HTML import: elements read, objects made, files fetched.
constexpr int kMaxElements = 300000;
// About ten seconds of work for the import itself.
constexpr int kMaxObjects = 50000;
int g_maxObjects = kMaxObjects;
constexpr int kMaxFetches = 1000;
constexpr int kMaxDepth = 400;
constexpr int kMaxNavItems = 1000;
// A file written into the page (a data: address) is at most this large.
constexpr qsizetype kMaxInlineBytes = 32 * 1024 * 1024;
// All drawings of one import together.
constexpr qint64 kMaxDrawnPixels = 200LL * 1000 * 1000;
// What one drawing, or one picture written into the page, may take decoded:
// the import's own limit, whatever other readers of the program allow.
constexpr int kMaxImportDecodeMb = 128;

QStringList g_textNodeTags;
bool g_textNodeTagsRead = false;

bool fileThere(const QString& stored) {
  const QString p = LocalPathOf(stored);
  return QFileInfo(p).isAbsolute() && IsRegularFile(p);
}

// Ids handed out during one import, kept in step with the page's objects.
class IdPool {
 public:
  explicit IdPool(const TXMLWebPage* page) {
    if (!page) return;
    for (int i = 0; i < page->GetComponentCount(); ++i)
      used_.insert(page->GetComponent(i)->GetId().toLower());
  }
  QString take(const QString& prefix) {
    int& n = next_[prefix.toLower()];
    for (;;) {
      ++n;
      const QString id = prefix + QString::number(n);
      if (!used_.contains(id.toLower())) {
        used_.insert(id.toLower());
        return id;
      }
    }
  }

 private:
  QSet<QString> used_;
  QHash<QString, int> next_;
};

}  // namespace

const QStringList& TextNodeTags() {
  if (!g_textNodeTagsRead) {
    g_textNodeTagsRead = true;
    QFile f(AppFolder + QStringLiteral("textnode.txt"));
    if (f.open(QIODevice::ReadOnly)) {
      const QStringList lines = QString::fromUtf8(f.read(1024 * 1024)).split(QLatin1Char('\n'));
      for (const QString& line : lines) {
        const QString tag = line.trimmed().toLower();
        if (!tag.isEmpty()) g_textNodeTags << tag;
      }
    }
  }
  return g_textNodeTags;
}

void SetHtmlImportObjectLimitForTest(int objects) { g_maxObjects = objects > 0 ? objects : kMaxObjects; }

void SetTextNodeTagsForTest(const QStringList& tags) {
  g_textNodeTags = tags;
  g_textNodeTagsRead = true;
}

// ---- snapshot -------------------------------------------------------------------

void THtmlAttrs::insert(const QString& name, const QString& value) {
  for (Item& i : items_)
    if (i.name == name) {
      i.value = value;
      return;
    }
  items_.push_back({name, value});
}

void THtmlAttrs::assign(std::vector<Item>&& items) {
  items_.clear();
  items_.reserve(items.size());
  if (items.size() <= 16) {
    for (Item& i : items) insert(i.name, i.value);
    return;
  }
  QHash<QString, size_t> at;
  at.reserve(qsizetype(items.size()));
  for (Item& i : items) {
    const auto found = at.constFind(i.name);
    if (found != at.cend()) {
      items_[found.value()].value = std::move(i.value);
    } else {
      at.insert(i.name, items_.size());
      items_.push_back(std::move(i));
    }
  }
}

namespace {
bool parseSnapshot(const QJsonDocument& d, THtmlDocument& doc);
}  // namespace

bool ParseHtmlSnapshot(const QByteArray& json, THtmlDocument& doc) {
  doc = THtmlDocument();
  QJsonParseError error;
  QJsonDocument d = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !d.isObject()) return false;
  return parseSnapshot(d, doc);
}

bool ParseHtmlSnapshot(QByteArray&& json, THtmlDocument& doc) {
  doc = THtmlDocument();
  QJsonParseError error;
  QJsonDocument d = QJsonDocument::fromJson(json, &error);
  json = QByteArray();
  if (error.error != QJsonParseError::NoError || !d.isObject()) return false;
  return parseSnapshot(d, doc);
}

namespace {
bool parseSnapshot(const QJsonDocument& d, THtmlDocument& doc) {
  const QJsonObject root = d.object();
  doc.url = root.value(QLatin1String("url")).toString();
  doc.title = root.value(QLatin1String("title")).toString();
  for (const QJsonValue& m : root.value(QLatin1String("metas")).toArray()) {
    const QJsonArray a = m.toArray();
    if (doc.metas.size() >= 1000) break;
    doc.metas.push_back({a.at(0).toString(), a.at(1).toString(), a.at(2).toString()});
  }
  const QJsonArray els = root.value(QLatin1String("els")).toArray();
  if (els.isEmpty()) return false;
  const QJsonObject cut = root.value(QLatin1String("cut")).toObject();
  const auto count = [](const QJsonValue& v) {
    const double n = v.toDouble();
    return std::isfinite(n) ? qint64(std::clamp(n, 0.0, 1.0e12)) : qint64(0);
  };
  doc.elementsCut = count(cut.value(QLatin1String("els")));
  doc.elementsCutByTime = cut.value(QLatin1String("late")).toBool();
  doc.textCut = count(cut.value(QLatin1String("html")));
  doc.backgroundsCut = count(cut.value(QLatin1String("bg")));
  doc.linksSharingLooks = count(cut.value(QLatin1String("sharedLooks")));
  doc.linksWithoutLooks = count(cut.value(QLatin1String("lostLooks")));
  const QJsonObject pictures = cut.value(QLatin1String("pics")).toObject();
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    const qint64 n = count(it.value());
    if (n <= 0) continue;
    if (doc.backgroundPicturesCut.size() >= 100 || it.key().size() > 2000) doc.backgroundsCut += n;
    else doc.backgroundPicturesCut.emplace_back(it.key(), n);
  }
  if (els.size() > kMaxElements) doc.elementsCut += els.size() - kMaxElements;
  // As many as the walk sends at most.
  constexpr qsizetype kMaxLinkLooks = kMaxImportedLinkLooks + 50;
  const QJsonArray looks = root.value(QLatin1String("links")).toArray();
  for (qsizetype i = 0; i < looks.size() && i < kMaxLinkLooks; ++i) {
    const QJsonArray l = looks.at(i).toArray();
    doc.linkLooks.push_back({l.at(0).toString().left(200), l.at(1).toString().left(200), l.at(2).toString().left(200),
                             l.at(3).toString().left(200), l.at(4).toString().left(200)});
  }
  const auto num = [](const QJsonObject& o, const char* key) {
    const double v = o.value(QLatin1String(key)).toDouble();
    // Rectangles far outside any page are clamped, so integer maths stays sound.
    if (!std::isfinite(v)) return 0.0;
    return std::clamp(v, -1.0e6, 1.0e6);
  };
  for (qsizetype i = 0; i < els.size() && i < kMaxElements; ++i) {
    const QJsonObject o = els.at(i).toObject();
    auto e = std::make_unique<THtmlElement>();
    e->tag = o.value(QLatin1String("t")).toString().toLower();
    const int parent = o.value(QLatin1String("p")).toInt(-1);
    if (i == 0) {
      if (parent != -1) return false;
    } else {
      // Parents come before their children: the tree cannot loop.
      if (parent < 0 || parent >= i) return false;
      e->parent = doc.elements[size_t(parent)].get();
      e->parent->children.push_back(e.get());
    }
    e->left = num(o, "x");
    e->top = num(o, "y");
    e->width = std::max(0.0, num(o, "w"));
    e->height = std::max(0.0, num(o, "h"));
    const QJsonObject attrs = o.value(QLatin1String("a")).toObject();
    std::vector<THtmlAttrs::Item> items;
    items.reserve(size_t(attrs.size()));
    for (auto it = attrs.begin(); it != attrs.end(); ++it) items.push_back({it.key().toLower(), it.value().toString()});
    e->attrs.assign(std::move(items));
    if (o.contains(QLatin1String("html"))) {
      e->hasMarkup = true;
      e->outerHtml = o.value(QLatin1String("html")).toString();
      e->innerText = o.value(QLatin1String("txt")).toString();
    }
    const QJsonArray textBox = o.value(QLatin1String("tb")).toArray();
    if (textBox.size() == 4) {
      const auto at = [&](int k) {
        const double v = textBox.at(k).toDouble();
        return std::isfinite(v) ? std::clamp(v, -1.0e6, 1.0e6) : 0.0;
      };
      e->hasTextBox = true;
      e->textLeft = at(0);
      e->textTop = at(1);
      e->textWidth = std::max(0.0, at(2));
      e->textHeight = std::max(0.0, at(3));
    }
    e->svg = o.value(QLatin1String("svg")).toString();
    e->srcLength = count(o.value(QLatin1String("sl")));
    e->bgImage = o.value(QLatin1String("bg")).toString();
    e->bgRepeat = o.value(QLatin1String("rep")).toString();
    e->bgPosition = o.value(QLatin1String("pos")).toString();
    e->bgX = o.value(QLatin1String("bgx")).toString().left(200);
    e->bgY = o.value(QLatin1String("bgy")).toString().left(200);
    e->bgSize = o.value(QLatin1String("bgs")).toString().left(200);
    const auto insets = [&](const char* key, double* to) {
      const QJsonArray inset = o.value(QLatin1String(key)).toArray();
      if (inset.size() != 4) return false;
      for (int k = 0; k < 4; ++k) {
        const double v = inset.at(k).toDouble();
        to[k] = std::isfinite(v) ? std::clamp(v, 0.0, 1.0e5) : 0.0;
      }
      return true;
    };
    e->hasBgArea = insets("bga", e->bgInset);
    e->hasBgClip = insets("bgk", e->bgClip);
    e->bgColor = o.value(QLatin1String("bgc")).toString().left(200);
    e->groundColor = o.value(QLatin1String("gc")).toString().left(200);
    e->textColor = o.value(QLatin1String("fc")).toString().left(200);
    e->scrolls = o.value(QLatin1String("sc")).toBool();
    const auto rect4 = [&](const QJsonArray& a, std::array<double, 4>* to) {
      if (a.size() < 4) return false;
      for (int k = 0; k < 4; ++k) {
        const double v = a.at(k).toDouble();
        (*to)[size_t(k)] = std::isfinite(v) ? std::clamp(v, -1.0e6, 1.0e6) : 0.0;
      }
      return (*to)[2] > 0 && (*to)[3] > 0;
    };
    // As many as the walk sends at most.
    constexpr qsizetype kMaxParts = 64, kMaxCells = 400;
    const QJsonArray parts = o.value(QLatin1String("bgr")).toArray();
    for (qsizetype k = 0; k < parts.size() && k < kMaxParts; ++k)
      if (std::array<double, 4> r; rect4(parts.at(k).toArray(), &r)) e->bgParts.push_back(r);
    const QJsonArray cells = o.value(QLatin1String("bgm")).toArray();
    for (qsizetype k = 0; k < cells.size() && k < kMaxCells; ++k) {
      const QJsonArray cell = cells.at(k).toArray();
      if (std::array<double, 4> r; cell.size() == 5 && rect4(cell, &r))
        e->bgCells.push_back({r, cell.at(4).toString().left(200)});
    }
    e->checked = o.value(QLatin1String("chk")).toBool();
    e->multiple = o.value(QLatin1String("mul")).toBool();
    e->maxLength = qint64(o.value(QLatin1String("ml")).toDouble(-1));
    e->value = o.value(QLatin1String("val")).toString();
    for (const QJsonValue& opt : o.value(QLatin1String("opts")).toArray()) {
      const QJsonArray pair = opt.toArray();
      e->optionTexts << pair.at(0).toString();
      e->optionValues << pair.at(1).toString();
    }
    doc.elements.push_back(std::move(e));
  }
  return true;
}
}  // namespace

// ---- page text without the browser ----------------------------------------------------

namespace {

// Elements whose content is no text of the page.
bool rawTextElement(const QString& name) {
  static const QSet<QString> names = {"script", "style",  "noscript", "template", "title",   "textarea",
                                      "xmp",    "iframe", "noembed",  "noframes", "object"};
  return names.contains(name);
}

// Elements that start a line of their own.
bool blockElement(const QString& name) {
  static const QSet<QString> names = {
      "p",      "div",    "br",     "tr",   "li",    "h1",      "h2",      "h3",      "h4",     "h5",
      "h6",     "table",  "ul",     "ol",   "dl",    "dt",      "dd",      "blockquote", "pre", "hr",
      "section", "article", "header", "footer", "nav", "aside",  "main",    "form",    "address", "center",
      "caption", "fieldset", "figure", "body", "tbody", "thead", "tfoot",   "option",  "menu"};
  return names.contains(name);
}

// The character an entity at s[i] ('&') stands for, and its length; 0 when none.
int decodeEntity(const QString& s, qsizetype i, QString& out) {
  const qsizetype end = std::min(s.size(), i + 12);
  qsizetype semi = -1;
  for (qsizetype k = i + 1; k < end; ++k)
    if (s[k] == u';') {
      semi = k;
      break;
    }
  if (semi < 0) return 0;
  const QStringView body = QStringView(s).mid(i + 1, semi - i - 1);
  if (body.isEmpty()) return 0;
  if (body[0] == u'#') {
    bool ok = false;
    const uint code = body.size() > 1 && (body[1] == u'x' || body[1] == u'X') ? body.mid(2).toUInt(&ok, 16)
                                                                              : body.mid(1).toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    out = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    return int(semi - i + 1);
  }
  static const QHash<QString, char16_t> named = {
      {"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},       {"quot", u'"'},    {"apos", u'\''},
      {"nbsp", 0x00A0},  {"copy", 0x00A9},  {"reg", 0x00AE},    {"trade", 0x2122}, {"mdash", 0x2014},
      {"ndash", 0x2013}, {"hellip", 0x2026}, {"laquo", 0x00AB}, {"raquo", 0x00BB}, {"euro", 0x20AC},
      {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"middot", 0x00B7},
      {"bull", 0x2022},  {"deg", 0x00B0},   {"times", 0x00D7}};
  const auto it = named.constFind(body.toString());
  if (it == named.cend()) return 0;
  out = QString(QChar(it.value()));
  return int(semi - i + 1);
}

// Text with its entities decoded.
QString decodeEntities(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size();) {
    QString decoded;
    const int used = s[i] == u'&' ? decodeEntity(s, i, decoded) : 0;
    if (used > 0) {
      out += decoded;
      i += used;
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace

THtmlSourceText TextOfHtmlSource(const QByteArray& html, qsizetype maxChars, const std::function<bool()>& stop) {
  THtmlSourceText result;
  QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
  const QString s = decoder.isValid() ? decoder.decode(html) : QString::fromLatin1(html);
  QString text;
  bool space = false;   // a blank is owed before the next word
  bool line = true;     // at the start of a line
  // Past maxChars the text is only counted.
  const auto add = [&](QStringView piece) {
    const qsizetype fits = std::clamp<qsizetype>(maxChars - text.size(), 0, piece.size());
    text += piece.left(fits);
    result.leftOut += piece.size() - fits;
  };
  const auto breakLine = [&] {
    if (!line) add(u"\n");
    line = true;
    space = false;
  };
  // The <details> elements around the text, closed or open, and whether the
  // text is in the summary of the innermost one: of a closed one only its
  // first summary is shown.
  std::vector<bool> details;
  qsizetype closedDetails = 0;
  bool summaryShown = false, summarySeen = false;
  const auto shown = [&] { return closedDetails == 0 || (closedDetails == 1 && details.back() && summaryShown); };
  const auto put = [&](QStringView piece) {
    if (!shown()) return;
    if (space && !line) add(u" ");
    add(piece);
    space = false;
    line = false;
  };
  const qsizetype n = s.size();
  result.sourceChars = n;
  qsizetype i = 0;
  // Where stop is next asked.
  constexpr qsizetype kStopEvery = 4096;
  qsizetype askAt = kStopEvery;
  while (i < n) {
    if (stop && i >= askAt) {
      askAt = i + kStopEvery;
      if (stop()) {
        result.readChars = i;
        break;
      }
    }
    const QChar c = s[i];
    if (c == u'<') {
      if (QStringView(s).mid(i, 4) == QLatin1String("<!--")) {
        const qsizetype close = s.indexOf(QLatin1String("-->"), i + 4);
        i = close < 0 ? n : close + 3;
        continue;
      }
      const qsizetype start = i + 1;
      const bool closing = start < n && s[start] == u'/';
      qsizetype k = closing ? start + 1 : start;
      if (k >= n || !(s[k].isLetter() || (!closing && (s[k] == u'!' || s[k] == u'?')))) {
        put(QStringLiteral("<"));
        ++i;
        continue;
      }
      const qsizetype nameStart = k;
      while (k < n && (s[k].isLetterOrNumber() || s[k] == u'-' || s[k] == u':')) ++k;
      const QString name = s.mid(nameStart, k - nameStart).toLower();
      // The tag ends at the first ">" outside a quoted value.
      QChar quote;
      while (k < n) {
        const QChar q = s[k];
        if (!quote.isNull()) {
          if (q == quote) quote = QChar();
        } else if (q == u'"' || q == u'\'') {
          quote = q;
        } else if (q == u'>') {
          break;
        }
        ++k;
      }
      if (name == QLatin1String("details")) {
        if (!closing) {
          static const QRegularExpression open(QStringLiteral("\\sopen(\\s|=|/|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
          const bool closed = !open.match(QStringView(s).mid(nameStart, k - nameStart)).hasMatch();
          details.push_back(closed);
          closedDetails += closed;
          summarySeen = summaryShown = false;
          breakLine();
        } else if (!details.empty()) {
          closedDetails -= details.back();
          details.pop_back();
          summarySeen = true;
          summaryShown = false;
          breakLine();
        }
      } else if (name == QLatin1String("summary") && !details.empty()) {
        if (!closing && !summarySeen) summaryShown = summarySeen = true;
        else if (closing) summaryShown = false;
        breakLine();
      }
      i = k < n ? k + 1 : n;
      if (blockElement(name)) breakLine();
      else if (name == QLatin1String("td") || name == QLatin1String("th")) space = true;
      if (!closing && rawTextElement(name)) {
        // Its content runs to its own closing tag.
        const qsizetype close = s.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
        const qsizetype end = close < 0 ? n : close;
        if (name == QLatin1String("title") && result.title.isEmpty())
          result.title = decodeEntities(s.mid(i, std::min<qsizetype>(end - i, 1000))).simplified();
        i = end;
      }
      continue;
    }
    if (c == u'&') {
      QString decoded;
      const int used = decodeEntity(s, i, decoded);
      if (used > 0) {
        if (decoded.trimmed().isEmpty())
          space = true;
        else
          put(decoded);
        i += used;
        continue;
      }
    }
    if (c.isSpace()) {
      space = true;
      ++i;
      continue;
    }
    // A run of ordinary characters at once.
    qsizetype k = i + 1;
    while (k < n && !s[k].isSpace() && s[k] != u'<' && s[k] != u'&') ++k;
    put(QStringView(s).mid(i, k - i));
    i = k;
  }
  if (text.size() > maxChars) text.truncate(maxChars);
  result.text = text.trimmed();
  return result;
}

QByteArray SetAsideInlinePictures(const QByteArray& html) {
  const qsizetype n = html.size();
  if (html.startsWith("\xFF\xFE") || html.startsWith("\xFE\xFF") || html.left(4096).contains('\0')) return html;
  static const QSet<QByteArray> raw = {"script", "style",   "textarea", "title",    "xmp",
                                       "iframe", "noembed", "noframes", "plaintext"};
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  QByteArray out;
  qsizetype copied = 0, i = 0;
  while (i < n) {
    const qsizetype lt = html.indexOf('<', i);
    if (lt < 0) break;
    if (html.mid(lt, 4) == "<!--") {
      const qsizetype close = html.indexOf("-->", lt + 4);
      i = close < 0 ? n : close + 3;
      continue;
    }
    qsizetype k = lt + 1;
    const bool closing = k < n && html[k] == '/';
    if (closing) ++k;
    if (k >= n || !letter(html[k])) {
      i = lt + 1;
      continue;
    }
    const qsizetype nameStart = k;
    while (k < n && !blank(html[k]) && html[k] != '/' && html[k] != '>') ++k;
    const QByteArray name = html.mid(nameStart, k - nameStart).toLower();
    const bool picture = !closing && name == "img";
    // Its attributes, to the tag's end.
    while (k < n && html[k] != '>') {
      if (blank(html[k]) || html[k] == '/') {
        ++k;
        continue;
      }
      const qsizetype attrStart = k;
      while (k < n && !blank(html[k]) && html[k] != '/' && html[k] != '>' && html[k] != '=') ++k;
      const qsizetype attrEnd = k;
      qsizetype v = k;
      while (v < n && blank(html[v])) ++v;
      qsizetype valueStart = -1;
      if (v < n && html[v] == '=') {
        ++v;
        while (v < n && blank(html[v])) ++v;
        if (v < n && (html[v] == '"' || html[v] == '\'')) {
          const char quote = html[v];
          valueStart = v + 1;
          const qsizetype close = html.indexOf(quote, valueStart);
          k = close < 0 ? n : close + 1;
        } else {
          valueStart = v;
          k = v;
          while (k < n && !blank(html[k]) && html[k] != '>') ++k;
        }
      }
      if (picture && valueStart >= 0 && attrEnd - attrStart == 3 &&
          html.mid(attrStart, 3).compare("src", Qt::CaseInsensitive) == 0) {
        qsizetype at = valueStart;
        while (at < n && blank(html[at])) ++at;
        if (html.mid(at, 5).compare("data:", Qt::CaseInsensitive) == 0) {
          if (out.isEmpty()) out.reserve(n + 4096);
          out.append(html.constData() + copied, attrStart - copied);
          out.append("data-tavolin-src");
          copied = attrEnd;
        }
      }
    }
    i = k < n ? k + 1 : n;
    // Raw text runs to its own end tag.
    if (!closing && raw.contains(name)) {
      if (name == "plaintext") break;
      qsizetype end = i;
      for (;;) {
        end = html.indexOf("</", end);
        if (end < 0 || html.mid(end + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0) break;
        end += 2;
      }
      i = end < 0 ? n : end;
    }
  }
  if (copied == 0) return html;
  out.append(html.constData() + copied, n - copied);
  return out;
}

void PlainTextDocument(const QString& url, const THtmlSourceText& source, THtmlDocument& doc) {
  doc = THtmlDocument();
  doc.url = url;
  doc.title = source.title;
  // A text box holds each paragraph as objects of its own: past
  // kMaxPlainTextParagraphs lines, several lines share a paragraph.
  qsizetype lines = 0;
  for (qsizetype at = 0; at < source.text.size();) {
    qsizetype end = source.text.indexOf(u'\n', at);
    if (end < 0) end = source.text.size();
    if (end > at) ++lines;
    at = end + 1;
  }
  const qsizetype perParagraph = (lines + kMaxPlainTextParagraphs - 1) / kMaxPlainTextParagraphs;
  // A box is as tall as its lines come out when they wrap in it, on the
  // generous side: a browser wraps some lines sooner than the text box's own
  // layout (which grows the box only to its own height), and what runs past
  // the box's bottom is not shown. A letter counts as wide as the wider
  // ones of its kind.
  constexpr double kBoxWidth = 760, kRowHeight = 17, kRoom = kBoxWidth - 40;
  const auto advance = [](char16_t c) {
    if (c >= 0x1100 && (c <= 0x115f || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
                        (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
                        (c >= 0xffe0 && c <= 0xffe6) || QChar::isSurrogate(c)))
      return 13.0;
    if (c == u'm' || c == u'w' || c == u'M' || c == u'W' || c == u'@' || c == u'%') return 12.5;
    if ((c >= u'A' && c <= u'Z') || c >= 0x80) return 9.5;
    return 7.5;
  };
  // The boxes, built line by line in place: the text may be tens of
  // megabytes. Each ends with a whole paragraph once it holds
  // kPlainTextPieceChars characters.
  struct Piece {
    QString html, text;
    double rows = 0;
  };
  std::vector<Piece> pieces(1);
  const bool whole = source.text.size() <= kPlainTextPieceChars;
  if (whole) pieces.back().html.reserve(source.text.size() + source.text.size() / 8 + 64);
  qsizetype inParagraph = 0, pieceFrom = 0;
  double paragraphWidth = 0;
  const auto endParagraph = [&] {
    pieces.back().html += QStringLiteral("</p>");
    inParagraph = 0;
    pieces.back().rows += std::max(1.0, std::ceil(paragraphWidth / kRoom));
    paragraphWidth = 0;
  };
  // The next box begins at `from` of the text.
  const auto nextPiece = [&](qsizetype from) {
    pieces.back().text = source.text.mid(pieceFrom, from - pieceFrom);
    pieceFrom = from;
    pieces.emplace_back();
  };
  for (qsizetype at = 0; at < source.text.size();) {
    qsizetype end = source.text.indexOf(u'\n', at);
    if (end < 0) end = source.text.size();
    if (end > at) {
      pieces.back().html += inParagraph == 0 ? QStringLiteral("<p>") : QStringLiteral(" ");
      for (qsizetype k = at; k < end; ++k) {
        const QChar c = source.text.at(k);
        // A paragraph much longer than a box goes on in the next one from a
        // blank (or, with none for long, between two letters), never inside
        // a word; others end their box.
        if (!whole && k > at && k - pieceFrom >= kPlainTextPieceChars + kPlainTextPieceChars / 4 &&
            (c == u' ' || (k - pieceFrom >= 2 * kPlainTextPieceChars && !c.isLowSurrogate()))) {
          endParagraph();
          nextPiece(k);
          pieces.back().html += QStringLiteral("<p>");
          if (c == u' ') continue;
        }
        QString& html = pieces.back().html;
        paragraphWidth += advance(c.unicode());
        if (c == u'<') html += QStringLiteral("&lt;");
        else if (c == u'>') html += QStringLiteral("&gt;");
        else if (c == u'&') html += QStringLiteral("&amp;");
        else if (c == u'"') html += QStringLiteral("&quot;");
        else html += c;
      }
      paragraphWidth += advance(u' ');
      if (++inParagraph == perParagraph) {
        endParagraph();
        if (!whole && end + 1 - pieceFrom >= kPlainTextPieceChars && end + 1 < source.text.size()) nextPiece(end + 1);
      }
    }
    at = end + 1;
  }
  if (inParagraph > 0) endParagraph();
  pieces.back().text = whole ? source.text : source.text.mid(pieceFrom);
  auto body = std::make_unique<THtmlElement>();
  body->tag = QStringLiteral("body");
  body->left = 0;
  body->top = 0;
  body->width = kBoxWidth;
  if (pieces.size() == 1) {
    body->height = std::clamp<double>(kRowHeight * pieces.back().rows, 20.0, 1.0e6);
    body->hasMarkup = true;
    body->outerHtml = QStringLiteral("<body>") + pieces.back().html + QStringLiteral("</body>");
    body->innerText = std::move(pieces.back().text);
    doc.elements.push_back(std::move(body));
    return;
  }
  // A column of boxes, each below the one before; the body only holds them.
  THtmlElement* holder = body.get();
  doc.elements.push_back(std::move(body));
  double top = 0;
  for (Piece& piece : pieces) {
    auto box = std::make_unique<THtmlElement>();
    box->tag = QStringLiteral("div");
    box->left = 0;
    box->top = top;
    box->width = kBoxWidth;
    box->height = std::clamp<double>(kRowHeight * piece.rows, 20.0, 1.0e6);
    top += box->height;
    box->hasMarkup = true;
    box->outerHtml = QStringLiteral("<div>") + piece.html + QStringLiteral("</div>");
    piece.html.clear();
    box->innerText = std::move(piece.text);
    box->parent = holder;
    holder->children.push_back(box.get());
    doc.elements.push_back(std::move(box));
  }
  holder->height = top;
}

// ---- older page files ---------------------------------------------------------------

namespace {

class OldPageImport {
 public:
  explicit OldPageImport(const QString& resourceFolder)
      : folder_(IncludeTrailingSlash(LocalPathOf(resourceFolder))) {}

  // Decodes an embedded file (data attribute) into the resource folder and
  // points the path attributes at it.
  void decode(XmlElement e, const QString& dataAttr, const QString& pathAttr,
              const QString& secondAttr) {
    const QString data = e.attribute(dataAttr);
    const QString path = e.attribute(pathAttr);
    if (!data.isEmpty() && !fileThere(path)) {
      QString name = ExtractLastSegment(path);
      name = name.isEmpty() ? QStringLiteral("file.dat") : PlainFileName(name);
      const QString file = place(data, name);
      if (!file.isEmpty()) {
        e.setAttribute(pathAttr, file);
        if (!secondAttr.isEmpty()) e.setAttribute(secondAttr, file);
      }
    }
    e.removeAttribute(dataAttr);
  }

 private:
  // The decoded file in the resource folder: a free name gets it; a file of
  // the same size under the name counts as the same file; otherwise the name
  // is numbered on. Empty when nothing could be written.
  QString place(const QString& data, QString name) {
    if (!PathExists(folder_ + name)) return Base64ToFile(data, folder_ + name) ? folder_ + name : QString();
    const QByteArray bytes = Base64LinesToBytes(data);
    int guard = 0;
    while (PathExists(folder_ + name)) {
      if (IsRegularFile(folder_ + name) && QFileInfo(folder_ + name).size() == bytes.size())
        return folder_ + name;
      name = NextNumberedFileName(name);
      if (++guard > 10000) return QString();
    }
    return WriteFileAtomic(folder_ + name, bytes) ? folder_ + name : QString();
  }

  QString folder_;
};

const char* const kNavTargets[] = {"", "_blank", "_parent", "_self", "_top"};

}  // namespace

bool TXMLWebPage::ImportOldPage(const QString& fileName, const QString& resourceFolder) {
  importProblems_.clear();
  try {
    // Judged and read on one open file, which never waits on a pipe.
    qint64 size = 0;
    const FileHandle f(OpenRegularFile(fileName, nullptr, &size));
    QByteArray bytes;
    if (!f.isOpen() || size > kMaxOldPageBytes || !ReadOpenFile(f.get(), &bytes) || bytes.size() > kMaxOldPageBytes)
      return false;
    bytes.replace("<TavolinComponent", "<Component");
    bytes.replace("</TavolinComponent>", "</Component>");
    XmlDocument doc;
    XmlParseError error;
    if (!doc.loadXml(bytes, &error)) return false;
    const XmlElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("document")) return false;
    const XmlElement oldBody = root.firstDescendant(QStringLiteral("body"));
    if (oldBody.isNull()) return false;
    const XmlElement css = root.firstDescendant(QStringLiteral("css"));

    // The imported body takes the place of the page's own.
    const XmlElement body = site_->GetDocument().importElement(oldBody, true);
    if (!body_.isNull()) node_.removeChild(body_);
    node_.appendChild(body);
    body_ = body;
    LoadComponents();

    if (!ForceFolder(LocalPathOf(resourceFolder))) return false;
    OldPageImport decoder(resourceFolder);
    decoder.decode(body_, QStringLiteral("bgimagedata"), QStringLiteral("bgimage"),
                   QStringLiteral("bgpreview"));

    const QString textColor = GetBodyAttr(QStringLiteral("textcolor"));
    const TColor defaultColor = textColor.isEmpty() ? TColor(0) : HtmlToColor(textColor);
    // Every object gets a new id: the old ones need not block them.
    IdPool ids(nullptr);
    for (const auto& c : components_) {
      const int kind = c->GetType();
      c->SetId(ids.take(ComponentKindName(kind)));
      if (c->GetFileName().isEmpty()) c->SetFileName(site_->NewFileName(kind));
      XmlElement e = c->GetNode();
      switch (kind) {
        case ckText:
        case ckMarquee:
        case ckTable:
        {
          QString problem;
          ConvertOldTextComponent(c.get(), defaultColor, &problem);
          if (!problem.isEmpty()) importProblems_ << problem;
          break;
        }
        case ckImage:
        case ckHr:
        case ckForm:
          if (kind == ckImage || (kind == ckHr && c->GetAttrInt(QStringLiteral("usimage")) == 1) ||
              (kind == ckForm && c->GetAttrInt(QStringLiteral("formtype")) == ffImage))
            decoder.decode(e, QStringLiteral("previewdata"), QStringLiteral("src"),
                           QStringLiteral("previewfile"));
          break;
        case ckRollImage:
          decoder.decode(e, QStringLiteral("previewdata"), QStringLiteral("src"),
                         QStringLiteral("previewfile"));
          decoder.decode(e, QStringLiteral("preloadimgdata"), QStringLiteral("preloadimg"),
                         QStringLiteral("preloadpreviewfile"));
          break;
        case ckShape:
        case ckRoundRect:
        case ckEllipse:
          if (!e.attribute(QStringLiteral("fillimagedata")).isEmpty())
            decoder.decode(e, QStringLiteral("fillimagedata"), QStringLiteral("fillimage"), QString());
          break;
        case ckNavBar: {
          c->SetAttr(QStringLiteral("hormargin"), c->GetAttr(QStringLiteral("textleft")));
          c->SetAttr(QStringLiteral("vermargin"), c->GetAttr(QStringLiteral("texttop")));
          const int count = std::min(c->GetAttrInt(QStringLiteral("navcount")), kMaxNavItems);
          for (int i = 0; i < count; ++i) {
            const QString attr = QStringLiteral("navtarget") + QString::number(i);
            bool ok = false;
            const int v = c->GetAttr(attr).toInt(&ok);
            c->SetAttr(attr, ok && v >= 0 && v <= 4 ? QString::fromLatin1(kNavTargets[v]) : QString());
          }
          const QString picture = c->GetNodeText().trimmed();
          if (!picture.isEmpty()) {
            if (ForceFolder(NavbarFolder)) {
              const QString file = GenerateName(NavbarFolder, QStringLiteral("nav"), QStringLiteral(".gif"));
              if (Base64ToFile(picture, file)) c->SetAttr(QStringLiteral("normalimage"), file);
            }
            c->SetNodeText(QString());
          }
          break;
        }
        default:
          break;
      }
    }
    componentIndexStale_ = true;
    if (!css.isNull()) site_->MergeCss(css);
    SetPreviewsStale(true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- HTML pages -------------------------------------------------------------------------

namespace {

struct TRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// An SVG drawing of a page, kept to what draws it (SvgDrawingOnly): nothing
// that names a file or an address, so that drawing it reads nothing outside
// it. stop, when set, ends the reading early (empty, and why says so).
template <typename Markup>
QByteArray drawingOnly(const Markup& markup, QString* why, const std::atomic<bool>* stop = nullptr) {
  return SvgDrawingOnly(markup, why, stop);
}

// Markup that may be a drawing: text starting with "<" that names <svg>
// near its start.
bool mayBeDrawing(const QByteArray& bytes) {
  qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i < bytes.size() && bytes[i] == '<' && bytes.left(kKindHeadBytes).contains("<svg");
}

// A picture whose check and decoding take next to nothing: a small file of
// few pixels, no drawing.
bool smallPicture(const QByteArray& bytes) {
  if (bytes.size() > 64 * 1024 || mayBeDrawing(bytes)) return false;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  if (ReaderTakesSvg(reader)) return false;
  const QSize size = reader.size();
  return size.isValid() && qint64(size.width()) * size.height() <= 512 * 512;
}

// Whether the bytes of a file a page names as a picture, sound or movie are
// one (for a picture the whole file, else its start; whole: nothing
// follows). A picture is one the program's picture reader decodes within
// its limits (*size: its size), or a drawing the import's drawing reader
// takes; a sound or a movie is told by its first bytes. Otherwise *why says
// what it is not. stop, when set, ends the check of a drawing or the
// decoding of a picture early (not taken).
bool takenAs(const QByteArray& bytes, bool whole, FileKind kind, QString* why, QSize* size,
             const std::atomic<bool>* stop = nullptr) {
  *size = QSize();
  const QByteArray head = bytes.left(kKindHeadBytes);
  const bool headWhole = whole && bytes.size() <= kKindHeadBytes;
  if (kind == FileKind::Picture) {
    if (mayBeDrawing(bytes)) {
      if (!whole) {
        *why = QStringLiteral("larger than 32 MB");
        return false;
      }
      QString reason;
      const QByteArray kept = drawingOnly(bytes, &reason, stop);
      // Kept as it is, it is drawn wherever the page shows: only a drawing
      // within the work one drawing may take.
      if (!kept.isEmpty()) {
        QSize own = SvgPictureSize(kept);
        if (!own.isValid()) own = QSize(300, 150);
        if (own.width() <= 8000 && own.height() <= 8000) reason = DrawingWorkTooLarge(kept, own, stop);
        if (stop && stop->load()) {
          *why = QStringLiteral("stopped");
          return false;
        }
        if (reason.isEmpty()) return true;
        *why = QStringLiteral("not a picture the import takes: a drawing that takes ") + reason;
        return false;
      }
      *why = QStringLiteral("not a picture the import takes: a drawing that ") +
             (reason == QLatin1String("could not be read") ? QStringLiteral("cannot be read") : QStringLiteral("has ") + reason);
      return false;
    }
    if (!HeadIsKind(head, headWhole, FileKind::Picture)) {
      *why = QStringLiteral("not a picture%1: the import takes GIF, PNG, JPEG, BMP and icon files and SVG drawings")
                 .arg(HeadIsText(head) ? QStringLiteral(" but a text") : QString());
      return false;
    }
    if (!whole) {
      *why = QStringLiteral("larger than 32 MB");
      return false;
    }
    QImage image;
    QString error;
    if (!LoadPictureData(bytes, &image, &error, nullptr, stop)) {
      *why = stop && stop->load() ? QStringLiteral("stopped") : QStringLiteral("a picture the program cannot read: ") + error;
      return false;
    }
    *size = image.size();
    return true;
  }
  // A play list is text of addresses, which any list of links a user keeps
  // would pass for: a page's sound is a sound itself.
  if (HeadIsKind(head, kind == FileKind::Sound ? false : headWhole, kind)) return true;
  // A text is told as one: its first letters may spell a sound's.
  const QString text = HeadIsText(head) ? QStringLiteral(" but a text") : QString();
  *why = kind == FileKind::Sound
             ? QStringLiteral("not a sound%1: the page's sound takes WAV, MIDI, RealAudio, AU, AIFF and MP3 files").arg(text)
             : QStringLiteral("not ") + FileKindName(kind) + text;
  return false;
}

}  // namespace

std::shared_ptr<TDrawingBudget> NewImportDrawingBudget() { return std::make_shared<TDrawingBudget>(kMaxDrawnPixels); }

std::unique_ptr<TDrawingJob> DrawingAsPictureJob(const QByteArray& svg, std::shared_ptr<TDrawingBudget> budget,
                                                 QSize size) {
  return std::make_unique<TDrawingJob>([svg](QString* why) { return drawingOnly(svg, why); }, size,
                                       std::move(budget), true);
}

QByteArray DrawingAsPicture(const QByteArray& svg, qint64* drawnPixels, QString* why) {
  const auto budget = std::make_shared<TDrawingBudget>(kMaxDrawnPixels, *drawnPixels);
  const std::unique_ptr<TDrawingJob> job = DrawingAsPictureJob(svg, budget);
  job->Wait({}, {});
  *drawnPixels = budget->Spent();
  if (job->Png().isEmpty()) *why = job->Why();
  return job->Png();
}

namespace {

class HtmlImport {
 public:
  HtmlImport(TXMLWebPage* page, const THtmlDocument& doc, THtmlImportServices* services)
      : page_(page), doc_(doc), services_(services), ids_(page) {}

  bool run();

 private:
  QString attr(const THtmlElement* e, const char* name) const {
    return e->attrs.value(QLatin1String(name));
  }
  static TRect rectOf(double left, double top, double width, double height) {
    TRect r;
    r.left = int(std::lround(left));
    r.top = int(std::lround(top));
    r.width = int(std::lround(left + width)) - r.left;
    r.height = int(std::lround(top + height)) - r.top;
    if (r.left < -20) r.left = 0;
    if (r.top < -20) r.top = 0;
    return r;
  }
  TRect ElementRect(const THtmlElement* e) const { return rectOf(e->left, e->top, e->width, e->height); }
  static bool visible(const TRect& r) { return r.width > 1 && r.height > 1; }
  // Where an element's text is drawn: the rectangle of its text where the
  // browser told it (the element may only wrap it, or be too small to hold
  // it), else its box.
  TRect TextRect(const THtmlElement* e) const {
    if (e->hasTextBox) {
      const TRect t = rectOf(e->textLeft, e->textTop, e->textWidth, e->textHeight);
      if (visible(t)) return t;
    }
    return ElementRect(e);
  }
  // A text-only element whose text the browser handed over piece by piece
  // (its own box holds none of it, e.g. a body of height 0 whose text is
  // placed absolutely): its children are walked instead.
  bool textInChildren(const THtmlElement* e) const {
    return !e->children.empty() && (!e->hasMarkup || !visible(ElementRect(e)));
  }
  // Something the walk would have made once the page holds all the objects
  // an import makes.
  void overLimit(const THtmlElement* e, bool asText);
  // The walk has passed the text of e (made, left out, or walked into).
  void passText(const THtmlElement* e);
  QSet<const THtmlElement*> passed_;
  void leftOut(const QString& what) const {
    if (services_) services_->LeftOut(what);
  }
  bool IsTextOnly(const THtmlElement* e) const { return textOnly_.value(e, false); }
  void computeTextOnly();
  // The file at address when it is of that kind (a picture, a sound or a
  // Flash movie); why receives, for a file that could not be had, the
  // reason when no download said it already; size a picture's size where
  // it was decoded.
  QString FetchFile(const QString& address, FileKind kind, QString* why = nullptr, QSize* size = nullptr);
  bool localIsKind(const QString& path, FileKind kind, QString* why, QSize* size, bool* drawing);
  bool judged(const QByteArray& bytes, bool whole, FileKind kind, QString* why, QSize* size);
  QString offThread(const TImportWork::Work& work, bool quick = false);
  QString inlinePicture(const QString& address, QString* why);
  // unread: the pictures the drawing names by address, left out of it.
  QString drawingPicture(const QString& markup, const TRect& r, QString* why, QStringList* unread = nullptr);
  // Names the pictures a drawing at r names by address, left out of it.
  void nameUnreadPictures(const QStringList& unread, const QString& drawing, const TRect& r);
  void waitForDrawing(TDrawingJob& job);
  void importPicture(const THtmlElement* e, const TRect& r);
  bool noPicture(const QString& src, const TRect& r, const QString& what);
  void importRule(const THtmlElement* e, const TRect& r);
  void importDrawing(const THtmlElement* e, const TRect& r);
  void nameLeftOut(const THtmlElement* e);
  void nameMissing(const QString& address, const QString& why, const QString& what);
  QString FrameSource(const QString& src);
  QString join(const QString& address) const {
    if (address.isEmpty()) return QString();
    return CombineUrl(doc_.url, address);
  }
  std::unique_ptr<TXMLWebComponent> newObject(int kind, const TRect& r, const QString& idPrefix = {});
  std::unique_ptr<TXMLWebComponent> newField(int formType, const TRect& r);
  void add(std::unique_ptr<TXMLWebComponent> c);
  bool full() const { return made_ >= g_maxObjects; }
  // The import's time is up, or what is left of it goes to showing the
  // objects made: asked once an element, remembered once so.
  bool late() {
    if (late_.isEmpty() && services_) {
      late_ = services_->OutOfTime();
      // The page's first object is made whatever showing it takes.
      if (late_.isEmpty() && made_ > 0 && services_->TimeLeftMs(made_, madeChars_) <= 0)
        late_ = services_->OutOfTimeAhead();
    }
    return !late_.isEmpty();
  }
  // Words come before drawings: why a drawing or a picture's check stops
  // now (the time left is what the page's text still to come needs), or
  // empty.
  QString keptForText();
  // What the text still to come needs, in milliseconds, at the pace text
  // boxes were made so far.
  double textAheadMs() const;
  double textMsPerChar() const;

  void importHead();
  void importBody();
  void importBoxBackgrounds();
  void ImportBoxBackground(const THtmlElement* e, bool attributeFirst);
  void ImportBoxColour(const THtmlElement* e, const TRect& area);
  void ImportShownColour(const THtmlElement* e);
  void paintColour(const QString& css, const TRect& area);
  TRect backgroundArea(const THtmlElement* e);
  QString colourTile(const QColor& colour);
  QString backgroundPart(const QString& file, QSize drawn, const QRect& part, QString* why);
  void WalkElement(const THtmlElement* e, int depth);
  void WalkFormElement(const QString& formName, const QString& formId, const THtmlElement* e,
                       int depth);
  void ImportForm(const THtmlElement* e, int depth);
  void ImportField(const QString& formName, const QString& formId, const THtmlElement* e);
  void ImportElement(const THtmlElement* e, bool asText);
  void ImportText(const THtmlElement* e);
  // known: the picture's size where the import decoded it.
  void setPicture(TXMLWebComponent* c, const QString& file, const TRect& r, QSize known = QSize());

  TXMLWebPage* page_;
  const THtmlDocument& doc_;
  THtmlImportServices* services_;
  IdPool ids_;
  QHash<const THtmlElement*, bool> textOnly_;
  QHash<QString, QString> fetched_;
  QHash<QString, QString> whyNot_;
  QHash<QString, QSize> sizes_;
  // What a local file was found to be, by kind and file.
  struct Verdict {
    bool taken = false;
    QString why;
    QSize size;
    bool drawing = false;
  };
  QHash<QString, Verdict> verdicts_;
  qint64 picturesRead_ = 0;
  qint64 overLimit_ = 0;
  QString late_;
  qint64 leftLate_ = 0;
  qint64 leftLateChars_ = 0;
  // The characters of the text boxes made, and the text the walk has still
  // to come to (the page's taken text less what it passed); the time and
  // characters of the large boxes made, by which the pace is known.
  qint64 madeChars_ = 0;
  qint64 textAhead_ = 0, boxesAhead_ = 0;
  qint64 timedChars_ = 0, timedNs_ = 0;
  qint64 tooDeep_ = 0;
  bool local_ = false;
  // The files of a local page the import may take.
  ImportFileArea* files_ = nullptr;
  std::unique_ptr<ImportFileArea> ownFiles_;
  // The rule a saved site's files are read by, and the file of the page's
  // tree as a saved site may name it.
  std::unique_ptr<SiteFileJudge> siteRule_;
  QString keptWhereSitesReach(const JudgedFile& file, QString* why);
  int fetches_ = 0;
  int made_ = 0;
  std::shared_ptr<TDrawingBudget> drawnPixels_ = NewImportDrawingBudget();
  // Text boxes made taller than the page drew them: the height it drew.
  QHash<const TXMLWebComponent*, int> grownFrom_;
  // The pictures that fill boxes with a colour, by colour.
  QHash<QString, QString> tiles_;
  // The shapes that paint boxes' colours behind what the boxes hold, in the
  // order made (outer boxes first): they grow with what they hold.
  std::vector<TXMLWebComponent*> backdrops_;
  QHash<const TXMLWebComponent*, QRgb> backdropColour_;
  void growBackdrops();
  void keepGround(TXMLWebComponent* text, const THtmlElement* e, const TRect& r);
  bool shownBeneath(const TRect& r, QRgb* shown) const;
  TColor groundOfText(const THtmlElement* e, const TRect& r) const;
  // The site's link style that draws links as the page's look number look
  // draws them, made (or found) on first use; empty for none.
  QString linkStyleOf(int look);
  std::vector<std::optional<QString>> linkStyles_;
};

void HtmlImport::computeTextOnly() {
  // Asked once for every element: a hash, however long the list.
  const QStringList& tags = TextNodeTags();
  const QSet<QString> never(tags.begin(), tags.end());
  // Children follow their parents: from the end, each child is known first.
  for (auto it = doc_.elements.rbegin(); it != doc_.elements.rend(); ++it) {
    const THtmlElement* e = it->get();
    bool text = !never.contains(e->tag);
    if (text)
      for (const THtmlElement* child : e->children)
        if (!textOnly_.value(child, false)) {
          text = false;
          break;
        }
    textOnly_.insert(e, text);
  }
}

QString HtmlImport::FetchFile(const QString& address, FileKind kind, QString* why, QSize* size) {
  if (size) *size = QSize();
  if (address.isEmpty()) return QString();
  // A query is no part of a local file's name: one file, however addressed,
  // is looked at once.
  const QUrl named(address, QUrl::StrictMode);
  const QString key = QString::number(int(kind)) + QLatin1Char(':') +
                      (named.isLocalFile() ? named.toLocalFile() : address);
  const auto known = fetched_.constFind(key);
  if (known != fetched_.constEnd()) {
    if (why) *why = whyNot_.value(key);
    if (size) *size = sizes_.value(key);
    return known.value();
  }
  QString result, reason;
  QSize found;
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
    if (kind == FileKind::Picture) result = inlinePicture(address, &reason);
    else reason = QStringLiteral("not %1").arg(FileKindName(kind));
  } else if (url.isValid() && scheme == QLatin1String("file")) {
    // Only what the import's area holds and the site rule lets through, and
    // only when it is what the page takes it for.
    const QString path = url.toLocalFile();
    if (local_ && files_ && !path.isEmpty()) {
      const JudgedFile file = files_->Take(path, &reason);
      if (file.IsValid()) {
        // Looked at once per file and kind, whatever its addresses.
        const QString id = QStringLiteral("%1:%2:%3").arg(int(kind)).arg(file.device).arg(file.inode);
        auto verdict = verdicts_.constFind(id);
        if (verdict == verdicts_.constEnd()) {
          Verdict v;
          v.taken = localIsKind(path, kind, &v.why, &v.size, &v.drawing);
          verdict = verdicts_.insert(id, v);
        }
        // A drawing the browser was given as a picture and could not draw
        // (or refused) is left out, as its line says: named once, with the
        // browser's reason, and never kept as the browser's empty box.
        if (verdict->drawing && services_ && services_->Named(path)) {
        } else if (verdict->taken) {
          result = keptWhereSitesReach(file, &reason);
          found = verdict->size;
        } else {
          reason = verdict->why;
        }
      }
    } else if (local_) {
      reason = QStringLiteral("not found");
    } else {
      reason = QStringLiteral("a file of this computer, named by a web page");
    }
  } else if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
             services_) {
    QString name = FileNameFromUrl(url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
    name = QUrl::fromPercentEncoding(name.toUtf8());
    QString host = url.host();
    if (!IsPlainFileName(host)) host = QStringLiteral("remote");
    if (fetches_ >= kMaxFetches) {
      reason = QStringLiteral("an import fetches at most %1 files").arg(kMaxFetches);
    } else if (name.isEmpty()) {
      reason = QStringLiteral("the address names no file");
    } else {
      ++fetches_;
      // A name that cannot be a file name here is made plain, and told
      // once the file is kept.
      const QString own = name;
      name = PlainFileName(name);
      try {
        const QString temp = GenerateName(IncludeTrailingSlash(TempFolder), QStringLiteral("dl"),
                                          QLatin1Char('.') + QFileInfo(name).suffix());
        if (services_->Download(url.toString(), temp) && IsRegularFile(temp)) {
          // A reply that is not what the page takes it for is dropped.
          QFile reply(temp);
          QByteArray bytes;
          bool whole = false;
          if (reply.open(QIODevice::ReadOnly)) {
            bytes = reply.read(kind == FileKind::Picture ? kMaxInlineBytes : kKindHeadBytes);
            whole = reply.atEnd();
            reply.close();
          }
          const QString folder = IncludeTrailingSlash(ImportFolder) + host + QLatin1Char('/');
          QString target = folder + name;
          if (!judged(bytes, whole, kind, &reason, &found))
            reason = QStringLiteral("the reply is ") + reason;
          else if (ForceFolder(folder) && IsPathInside(ImportFolder, target) && CopyFileUnique(temp, target)) {
            result = target;
            if (name != own) services_->Renamed(own, QFileInfo(target).fileName());
          } else {
            reason = QStringLiteral("could not be copied into the import folder");
          }
        }
        QFile::remove(temp);
      } catch (const std::exception&) {
        result.clear();
      }
    }
  } else if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    reason = QStringLiteral("not a web address or a file of the page's folder");
  }
  if (result.isEmpty()) found = QSize();
  fetched_.insert(key, result);
  if (!reason.isEmpty()) whyNot_.insert(key, reason);
  if (found.isValid()) sizes_.insert(key, found);
  if (why) *why = reason;
  if (size) *size = found;
  return result;
}

// A file the import may read but a saved site may not name where it lies (a
// page's own tree in the shared memory folder, which the site rule keeps to
// the system with the rest of /dev) is kept in the import folder under its
// own name, one folder per place it was read from: the site names the copy,
// and its export publishes it.
QString HtmlImport::keptWhereSitesReach(const JudgedFile& file, QString* why) {
  if (!siteRule_) siteRule_ = std::make_unique<SiteFileJudge>(QString());
  // A file whose name is no plain file name is kept too, under a plain one:
  // the saved site and what is published from it never carry such a name.
  const QString own = QFileInfo(file.path).fileName();
  const QString name = PlainFileName(own);
  if (siteRule_->Refused(file.path).isEmpty() && name == own) return file.path;
  try {
    const QString place = QString::fromLatin1(
        QCryptographicHash::hash(file.path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString folder = IncludeTrailingSlash(ImportFolder) + QStringLiteral("kept/") + place + QLatin1Char('/');
    const QString target = folder + name;
    QString error;
    if (ForceFolder(folder) && IsPathInside(ImportFolder, target) &&
        CopyJudgedFile(file, target, &error, WriteMode::Bulk) && siteRule_->Refused(target).isEmpty()) {
      if (name != own && services_) services_->Renamed(own, name);
      return target;
    }
  } catch (const std::exception&) {
  }
  *why = QStringLiteral("could not be copied into the import folder, and a saved site may not name it where it lies");
  return QString();
}

// Read from the file judged: all of a picture, the start of anything else.
// The pictures one import reads whole share the import's total of bytes.
bool HtmlImport::localIsKind(const QString& path, FileKind kind, QString* why, QSize* size, bool* drawing) {
  *drawing = false;
  QByteArray bytes;
  bool cut = false;
  if (kind == FileKind::Picture) {
    const qint64 left = std::max<qint64>(0, ImportFileArea::MaxServedBytes() - picturesRead_);
    if (!files_->Read(path, &bytes, why, std::min<qint64>(kMaxInlineBytes, left))) {
      if (left < kMaxInlineBytes && why->startsWith(QLatin1String("larger than"))) *why = ImportFileArea::UsedUp();
      return false;
    }
    picturesRead_ += bytes.size();
  } else if (!files_->Read(path, &bytes, why, kKindHeadBytes, &cut)) {
    return false;
  }
  *drawing = kind == FileKind::Picture && mayBeDrawing(bytes);
  return judged(bytes, !cut, kind, why, size);
}

// Whether bytes are the kind of file the page takes them for (takenAs). A
// picture's check (a drawing's parts and the work drawing it takes, the
// decoding of any other) runs on a thread of its own while the window
// answers; Cancel or the import's end stops it, and the file is not taken.
bool HtmlImport::judged(const QByteArray& bytes, bool whole, FileKind kind, QString* why, QSize* size) {
  if (kind != FileKind::Picture) return takenAs(bytes, whole, kind, why, size);
  bool taken = false;
  QString reason;
  QSize found;
  // A drawing's count is charged to the import's drawings together.
  MetafileBudgetGroup* drawings = drawnPixels_->Work();
  const QString stopped = offThread(
      [&](const std::atomic<bool>& stop) {
        const MetafileBudgetScope together(drawings);
        taken = takenAs(bytes, whole, kind, &reason, &found, &stop);
      },
      smallPicture(bytes));
  if (!stopped.isEmpty()) {
    *why = QStringLiteral("not checked: ") + stopped;
    *size = QSize();
    return false;
  }
  *why = reason;
  *size = found;
  return taken;
}

// Work that may take long runs on a thread of its own, the window answering;
// Cancel or the import's end stops it. Why it was stopped, or empty.
QString HtmlImport::offThread(const TImportWork::Work& work, bool quick) {
  // Work known to be small is done here: a page of thousands of small
  // pictures would otherwise wait for a thread to start for each of them.
  if (quick) {
    const std::atomic<bool> never{false};
    work(never);
    return QString();
  }
  TImportWork job(work);
  if (!services_) return job.Run({}, {});
  return job.Run([this] { services_->Pump(); },
                 [this] {
                   if (services_->Cancelled()) return QStringLiteral("the import was cancelled");
                   return keptForText();
                 });
}

// A file the import makes in a folder of the import folder, named by what it
// holds: importing the same page again finds its files there instead of
// adding copies. Written as bulk output: a page may hold thousands.
QString importedFile(const QString& subfolder, const QString& prefix, const QString& ext, const QByteArray& bytes) {
  try {
    const QString folder = IncludeTrailingSlash(ImportFolder) + subfolder + QLatin1Char('/');
    if (!ForceFolder(folder)) return QString();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
    QString file = folder + prefix + hash + QLatin1Char('.') + ext;
    // Compared on the file that was opened, which never waits on a pipe.
    qint64 size = 0;
    const FileHandle there(OpenRegularFile(file, nullptr, &size));
    if (there.isOpen()) {
      QByteArray held;
      if (size == bytes.size() && ReadOpenFile(there.get(), &held) && held == bytes) return file;
      // Something else stands at the name: it stays as it is.
      file = GenerateName(folder, prefix, QLatin1Char('.') + ext);
    }
    if (WriteFileAtomic(file, bytes, nullptr, WriteMode::Bulk)) return file;
  } catch (const std::exception&) {
  }
  return QString();
}

// A picture written into its address ("data:image/png;base64,..."), stored
// as a file of the import folder.
QString HtmlImport::inlinePicture(const QString& address, QString* why) {
  const qsizetype comma = address.indexOf(QLatin1Char(','));
  if (comma < 0) {
    *why = QStringLiteral("unreadable");
    return QString();
  }
  const QString header = address.mid(5, comma - 5).toLower();
  const QString type = header.section(QLatin1Char(';'), 0, 0).trimmed();
  static const QHash<QString, QString> extensions = {{QStringLiteral("image/png"), QStringLiteral("png")},
                                                     {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
                                                     {QStringLiteral("image/jpg"), QStringLiteral("jpg")},
                                                     {QStringLiteral("image/gif"), QStringLiteral("gif")},
                                                     {QStringLiteral("image/bmp"), QStringLiteral("bmp")}};
  const QString ext = extensions.value(type);
  if (ext.isEmpty()) {
    *why = QStringLiteral("of the kind %1, which the import does not take").arg(type.left(60));
    return QString();
  }
  const bool base64 = header.contains(QLatin1String(";base64"));
  // Base64 holds three bytes in four characters, a percent sign one in three.
  if ((address.size() - comma - 1) / (base64 ? 4 : 3) * (base64 ? 3 : 1) > kMaxInlineBytes) {
    *why = QStringLiteral("larger than 32 MB");
    return QString();
  }
  // Its bytes and their decoding on a thread of their own, the window
  // answering.
  QByteArray bytes;
  QString reason;
  const auto payloadBytes = [&] {
    const QByteArray payload = address.mid(comma + 1).toLatin1();
    return base64 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                  : QByteArray::fromPercentEncoding(payload);
  };
  const bool quick = address.size() - comma - 1 <= 96 * 1024 && smallPicture(payloadBytes());
  const QString stopped = offThread([&](const std::atomic<bool>& stop) {
    bytes = payloadBytes();
    if (bytes.size() > kMaxInlineBytes) {
      reason = QStringLiteral("larger than 32 MB");
      return;
    }
    const std::unique_ptr<QIODevice> device = StoppablePictureBytes(bytes, &stop);
    QImageReader reader(device.get());
    // Drawings come in by their own address kind, drawn under their budget.
    if (ReaderTakesSvg(reader)) {
      reason = QStringLiteral("an SVG drawing named as another kind of picture");
      return;
    }
    const QSize size = reader.size();
    const qint64 limitMb = kMaxImportDecodeMb;
    const QImage::Format format = reader.imageFormat();
    const int pixelBytes =
        format == QImage::Format_Invalid ? 4 : std::max(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
    if (size.isValid() && qint64(size.width()) * size.height() * pixelBytes > limitMb * 1024 * 1024) {
      reason = QStringLiteral("%1 x %2 pixels, more than the %3 MB a picture may take")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(limitMb);
      return;
    }
    const ScopedImageAllocationLimit allocationLimit(kMaxImportDecodeMb);
    if (bytes.isEmpty() || reader.read().isNull()) reason = QStringLiteral("unreadable");
  }, quick);
  if (!stopped.isEmpty()) {
    *why = QStringLiteral("not read: ") + stopped;
    return QString();
  }
  if (!reason.isEmpty()) {
    *why = reason;
    return QString();
  }
  const QString file = importedFile(QStringLiteral("inline"), QStringLiteral("picture"), ext, bytes);
  if (file.isEmpty()) *why = QStringLiteral("could not be written into the import folder");
  return file;
}

// What an inline frame shows: a web address as it is; on a local page a file
// of the page's own folder by its path (so that it goes along with the site);
// nothing else: the import reaches no file outside the page's folder, and a
// script address is no page.
QString HtmlImport::FrameSource(const QString& src) {
  if (src.trimmed().isEmpty()) return QString();
  const QString address = join(src.trimmed());
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
    return address;
  if (url.isValid() && scheme == QLatin1String("file") && local_) {
    const QString path = url.toLocalFile();
    QString why;
    QString file = files_ && !path.isEmpty() ? files_->Take(path, &why, true).path : QString();
    // Never an XML document: whatever shows it reads what its entities name.
    if (!file.isEmpty() && ImportContentType(file, true).isEmpty()) {
      file.clear();
      why = ImportXmlRefusal();
    }
    if (!file.isEmpty()) return file;
    leftOut(QStringLiteral("%1 (an inline frame's page: %2)")
                .arg(url.toDisplayString(QUrl::PreferLocalFile), why.isEmpty() ? QStringLiteral("not found") : why));
    return QString();
  }
  if (scheme == QLatin1String("about")) return QString();
  const QString shown = src.trimmed().left(200);
  leftOut(QStringLiteral("%1 (an inline frame's address that is no web address)").arg(shown));
  return QString();
}

std::unique_ptr<TXMLWebComponent> HtmlImport::newObject(int kind, const TRect& r,
                                                         const QString& idPrefix) {
  auto c = std::make_unique<TXMLWebComponent>(page_);
  c->SetNode(page_->GetSite()->GetDocument().createElement(QStringLiteral("Component")));
  c->SetType(kind);
  c->SetId(ids_.take(idPrefix.isEmpty() ? ComponentKindName(kind) : idPrefix));
  c->SetZOrder(page_->GetComponentCount());
  c->SetFileName(page_->GetSite()->NewFileName(kind));
  c->SetLeft(r.left);
  c->SetTop(r.top);
  c->SetWidth(r.width);
  c->SetHeight(r.height);
  return c;
}

std::unique_ptr<TXMLWebComponent> HtmlImport::newField(int formType, const TRect& r) {
  auto c = newObject(ckForm, r, FormFieldKindName(formType));
  c->SetAttrInt(QStringLiteral("formtype"), formType);
  return c;
}

void HtmlImport::add(std::unique_ptr<TXMLWebComponent> c) {
  c->SetZOrder(page_->GetComponentCount());
  page_->AddComponent(std::move(c));
  ++made_;
}

// A picture takes the size the page draws it, its file's own size where the
// page draws it at none; the file's own size stays its origin, so that the
// published page scales it as the original did.
void HtmlImport::setPicture(TXMLWebComponent* c, const QString& file, const TRect& r, QSize known) {
  int pw = known.width(), ph = known.height();
  const bool own = known.isValid() || GetPictureSize(file, pw, ph);
  if (r.width < 1 || r.height < 1) {
    if (!own) pw = std::max(1, r.width), ph = std::max(1, r.height);
    c->SetWidth(pw);
    c->SetHeight(ph);
  } else if (!own) {
    pw = r.width;
    ph = r.height;
  }
  c->SetAttrInt(QStringLiteral("originwidth"), pw);
  c->SetAttrInt(QStringLiteral("originheight"), ph);
  c->SetAttr(QStringLiteral("src"), file);
  c->SetAttr(QStringLiteral("previewfile"), file);
}

void HtmlImport::importHead() {
  if (!doc_.title.isNull()) page_->SetBodyAttr(QStringLiteral("title"), doc_.title);
  for (const auto& m : doc_.metas) {
    const QString name = m.name.isEmpty() ? m.httpEquiv : m.name;
    const QString lower = name.toLower();
    if (lower == QLatin1String("author") || lower == QLatin1String("description") ||
        lower == QLatin1String("keywords") || lower == QLatin1String("title"))
      page_->SetBodyAttr(name, m.content);
    else if (lower == QLatin1String("imagetoolbar") &&
             m.content.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
      page_->SetBodyAttr(QStringLiteral("imagetoolbar"), QStringLiteral("1"));
  }
}

namespace {

// A colour as the browser computes it ("rgb(1, 2, 3)", "rgba(1, 2, 3, 0.5)"):
// invalid for any other form, and for one that draws nothing.
QColor computedColour(const QString& css) {
  static const QRegularExpression rgb(QStringLiteral(
      "^rgba?\\(\\s*([0-9.]+)[\\s,]+([0-9.]+)[\\s,]+([0-9.]+)(?:\\s*[,/]\\s*([0-9.]+)(%?))?\\s*\\)$"));
  const QRegularExpressionMatch m = rgb.match(css.trimmed());
  if (!m.hasMatch()) return QColor();
  const auto byte = [](double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, 0.0, 255.0))) : 0; };
  const auto channel = [&](int k) { return byte(m.captured(k).toDouble()); };
  double alpha = m.captured(4).isEmpty() ? 1.0 : m.captured(4).toDouble();
  if (!m.captured(5).isEmpty()) alpha /= 100;
  const int a = byte(alpha * 255);
  if (a == 0) return QColor();
  return QColor(channel(1), channel(2), channel(3), a);
}

}  // namespace

void HtmlImport::importBody() {
  const THtmlElement* body = doc_.body();
  if (!body) return;
  const struct {
    const char* from;
    const char* to;
  } colours[] = {{"bgcolor", "backgroundcolor"},
                 {"text", "textcolor"},
                 {"link", "hyperlinkcolor"},
                 {"vlink", "visitlinkcolor"},
                 {"alink", "activelinkcolor"}};
  for (const auto& c : colours) {
    const QString v = attr(body, c.from);
    if (!v.isEmpty()) page_->SetBodyAttr(QString::fromLatin1(c.to), v);
  }
  // A page coloured by its style sheet keeps the colour the browser paints.
  if (attr(body, "bgcolor").isEmpty())
    if (const QColor colour = computedColour(body->bgColor); colour.isValid() && colour.alpha() == 255)
      page_->SetBodyAttr(QStringLiteral("backgroundcolor"), colour.name());
  const QString background = attr(body, "background");
  if (!background.isEmpty()) {
    QString why;
    const QString file = FetchFile(join(background), FileKind::Picture, &why);
    if (file.isEmpty()) nameMissing(join(background), why, QStringLiteral("the page's background picture"));
    page_->SetBodyAttr(QStringLiteral("bgimage"), file);
    page_->SetBodyAttr(QStringLiteral("bgpreview"), file);
  }
  if (!attr(body, "bgproperties").isEmpty())
    page_->SetBodyAttr(QStringLiteral("bgfixed"), QStringLiteral("fixed"));
}

void HtmlImport::importBoxBackgrounds() {
  for (const auto& e : doc_.elements) {
    if (full()) return;
    const bool hasStyleImage =
        !e->bgImage.isEmpty() && e->bgImage.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    const bool table = e->tag == QLatin1String("td") || e->tag == QLatin1String("table");
    // Any box the browser draws a background picture in (headings and list
    // items are drawn with strips as often as blocks), the browser's body aside.
    const bool box = !table && hasStyleImage && e.get() != doc_.body();
    const bool cell = table && (!attr(e.get(), "background").isEmpty() || hasStyleImage);
    // A box painted with a colour alone (a note, a code block, a cell).
    const bool coloured = !box && !cell && !e->bgColor.isEmpty() && e.get() != doc_.body();
    if ((box || cell || coloured) && late())
      ++leftLate_;
    else if (box)
      ImportBoxBackground(e.get(), false);
    else if (cell)
      ImportBoxBackground(e.get(), true);
    else if (coloured && (!e->bgParts.empty() || !e->bgCells.empty()))
      ImportShownColour(e.get());
    else if (coloured)
      ImportBoxColour(e.get(), backgroundArea(e.get()));
  }
}

// A box whose colour shows only in parts: a shape for each part, then one
// for each cell of a table taken whole inside it, above the parts, as the
// browser paints them; the text box of the table paints its cells again
// where it sets them.
void HtmlImport::ImportShownColour(const THtmlElement* e) {
  for (const auto& p : e->bgParts) paintColour(e->bgColor, rectOf(p[0], p[1], p[2], p[3]));
  for (const auto& [p, colour] : e->bgCells) {
    if (full()) return;
    paintColour(colour, rectOf(p[0], p[1], p[2], p[3]));
  }
}

// The box a background is drawn within: the element's border box unless the
// page clips it to a smaller one.
TRect HtmlImport::backgroundArea(const THtmlElement* e) {
  if (!e->hasBgClip) return ElementRect(e);
  return rectOf(e->left + e->bgClip[0], e->top + e->bgClip[1], e->width - e->bgClip[0] - e->bgClip[2],
                e->height - e->bgClip[1] - e->bgClip[3]);
}

// The colour a box paints, as a shape over exactly the area it paints,
// beneath all the page's text (the text's objects are made after it).
void HtmlImport::ImportBoxColour(const THtmlElement* e, const TRect& area) { paintColour(e->bgColor, area); }

void HtmlImport::paintColour(const QString& css, const TRect& area) {
  if (full()) return;
  const QColor colour = computedColour(css);
  if (!colour.isValid() || area.width < 1 || area.height < 1 || !visible(area)) return;
  const QString fill = colourTile(colour);
  if (fill.isEmpty()) return;
  auto c = newObject(ckShape, area);
  c->SetAttrInt(QStringLiteral("fillstyle"), -1);
  c->SetAttr(QStringLiteral("fillimage"), fill);
  backdrops_.push_back(c.get());
  backdropColour_.insert(c.get(), colour.rgba());
  add(std::move(c));
}

// A text stays on the colour the browser draws it on. Where the shapes
// beneath its place would show another colour (a box's colour left out, or
// a larger box's colour where the browser painted a smaller one over it),
// the text box paints its ground itself, unless something else of the page
// lies there that its colour would hide.
// What the shapes show over a place, the later above the earlier: false
// where they show several colours.
bool HtmlImport::shownBeneath(const TRect& r, QRgb* shown) const {
  const auto meets = [&](const TXMLWebComponent* c) {
    return c->GetLeft() < r.left + r.width && r.left < c->GetLeft() + c->GetWidth() &&
           c->GetTop() < r.top + r.height && r.top < c->GetTop() + c->GetHeight();
  };
  const auto covers = [&](const TXMLWebComponent* c) {
    return c->GetLeft() <= r.left && c->GetTop() <= r.top && c->GetLeft() + c->GetWidth() >= r.left + r.width &&
           c->GetTop() + c->GetHeight() >= r.top + r.height;
  };
  const QColor page = computedColour(doc_.body() ? doc_.body()->bgColor : QString());
  *shown = page.isValid() && page.alpha() == 255 ? page.rgba() : qRgb(255, 255, 255);
  bool one = true;
  for (const TXMLWebComponent* b : backdrops_) {
    if (!meets(b)) continue;
    const QRgb colour = backdropColour_.value(b);
    if (covers(b)) {
      *shown = colour;
      one = true;
    } else if (colour != *shown) {
      one = false;
    }
  }
  return one;
}

// The colour a text box's words will stand on in the exported page: the
// browser's ground for them, else what the shapes beneath show; clNone
// where that is no one colour.
TColor HtmlImport::groundOfText(const THtmlElement* e, const TRect& r) const {
  QColor ground = computedColour(e->groundColor);
  if (!ground.isValid() || ground.alpha() != 255) {
    QRgb shown = 0;
    if (r.width < 1 || r.height < 1 || !shownBeneath(r, &shown)) return clNone;
    ground = QColor::fromRgb(shown);
  }
  return TColor(ground.red() | (ground.green() << 8) | (ground.blue() << 16));
}

QString HtmlImport::linkStyleOf(int look) {
  if (look < 0 || size_t(look) >= doc_.linkLooks.size()) return QString();
  if (linkStyles_.size() < doc_.linkLooks.size()) linkStyles_.resize(doc_.linkLooks.size());
  std::optional<QString>& known = linkStyles_[size_t(look)];
  if (known) return *known;
  known = QString();
  TXMLWebSite* site = page_->GetSite();
  TXMLWebCssStyle* css = site ? site->GetCssStyle() : nullptr;
  std::unique_ptr<TXMLWebCssObject> style = css ? css->NewItem() : nullptr;
  if (!style) return QString();
  const THtmlDocument::LinkLook& l = doc_.linkLooks[size_t(look)];
  // Named after its colours, so that the style of one look has one name in
  // every site (a page taken into another site finds it there).
  QString base = QStringLiteral("imported");
  const auto state = [&](int n, const QString& colour, const char* mark, const QString& ground,
                         const char* groundMark) {
    const QColor c = computedColour(colour), g = computedColour(ground);
    const bool inked = c.isValid() && c.alpha() == 255, grounded = g.isValid() && g.alpha() == 255;
    if (!inked && !grounded) return;
    TCssFontInfo info;
    ClearCssFontInfo(info);
    if (inked) {
      info.FontColor = TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
      base += QLatin1Char('_') + QLatin1String(mark) + c.name().mid(1);
    }
    if (grounded) {
      info.BgColor = TColor(g.red() | (g.green() << 8) | (g.blue() << 16));
      if (groundMark) base += QLatin1Char('_') + QLatin1String(groundMark) + g.name().mid(1);
    }
    style->SetStateFont(n, info);
  };
  state(csLink, l.normal, "", l.background, "b");
  state(csHover, l.hover, "h", l.hoverBackground, "hb");
  // Visited links keep the ground the page paints behind them.
  state(csVisited, l.visited, "v", l.background, nullptr);
  if (base == QLatin1String("imported")) return QString();
  // A named style of the site that draws links alike serves again (the
  // plain one dresses every link, not these).
  for (int i = 0; i < css->GetCount(); ++i) {
    const TXMLWebCssObject* other = css->GetItem(i);
    if (!other->GetCssName().isEmpty() && IsCssIdentifier(other->GetCssName()) && other->SameAs(style.get()))
      return *(known = other->GetCssName());
  }
  QString name = base;
  for (int n = 2; css->FindByName(name); ++n) name = base + QStringLiteral("_%1").arg(n);
  style->SetCssName(name);
  css->Add(std::move(style));
  site->SetModified(true);
  return *(known = name);
}

void HtmlImport::keepGround(TXMLWebComponent* text, const THtmlElement* e, const TRect& r) {
  const QColor ground = computedColour(e->groundColor);
  if (!ground.isValid() || ground.alpha() != 255 || r.width < 1 || r.height < 1) return;
  const auto meets = [&](const TXMLWebComponent* c) {
    return c->GetLeft() < r.left + r.width && r.left < c->GetLeft() + c->GetWidth() &&
           c->GetTop() < r.top + r.height && r.top < c->GetTop() + c->GetHeight();
  };
  QRgb shown = 0;
  if (shownBeneath(r, &shown) && shown == ground.rgba()) return;
  for (int i = 0; i < page_->GetComponentCount(); ++i) {
    const TXMLWebComponent* c = page_->GetComponent(i);
    if (c != text && meets(c) && !backdropColour_.contains(c)) return;
  }
  text->SetAttr(QStringLiteral("bgcolor"), ground.name());
}

// A box whose text came out taller than the page drew it (and so moved what
// follows down) keeps its colour behind all of it: each backdrop grows by
// as much as the bottoms of the objects it held moved past its own. Inner
// backdrops grow first, so that the boxes around them grow with them.
void HtmlImport::growBackdrops() {
  if (backdrops_.empty() || grownFrom_.isEmpty()) return;
  struct Was {
    TXMLWebComponent* c;
    int left, top, right, bottom;  // as the page drew it
  };
  std::vector<Was> all;
  QHash<const TXMLWebComponent*, int> at;
  for (int i = 0; i < page_->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page_->GetComponent(i);
    at.insert(c, int(all.size()));
    all.push_back({c, c->GetLeft(), c->GetTop(), c->GetLeft() + std::max(0, c->GetWidth()),
                   c->GetTop() + std::max(0, grownFrom_.value(c, c->GetHeight()))});
  }
  MakeRoomBelowGrownObjects(page_, grownFrom_);
  // How far each object's bottom moved.
  const auto movedBy = [&](const Was& w) {
    return qint64(w.c->GetTop()) + w.c->GetHeight() - w.bottom;
  };
  constexpr int kTouch = 2;
  for (auto b = backdrops_.rbegin(); b != backdrops_.rend(); ++b) {
    const auto found = at.constFind(*b);
    if (found == at.cend()) continue;
    const Was& box = all[size_t(found.value())];
    qint64 by = qint64(box.c->GetTop()) - box.top;
    for (const Was& w : all)
      if (w.c != box.c && w.left >= box.left - kTouch && w.right <= box.right + kTouch && w.top >= box.top - kTouch &&
          w.bottom <= box.bottom + kTouch && w.bottom > w.top)
        by = std::max(by, movedBy(w));
    const qint64 bottom = qint64(box.bottom) + by;
    if (bottom > qint64(box.c->GetTop()) + box.c->GetHeight())
      box.c->SetHeight(int(std::min<qint64>(INT_MAX / 2, bottom - box.c->GetTop())));
  }
}

namespace {

// The offset of a picture of size picture in an area of size area from a
// computed background position on one axis ("12.8px", "50%",
// "calc(100% - 8px)"): its lengths plus its percentages of what the area
// leaves free.
double backgroundOffset(const QString& value, double area, double picture) {
  static const QRegularExpression term(QStringLiteral("(-?\\d*\\.?\\d+(?:[eE][+-]?\\d+)?)(px|%)"));
  double offset = 0;
  auto it = term.globalMatch(value);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    double v = m.captured(1).toDouble();
    if (!std::isfinite(v)) continue;
    // An operator before the term: "calc(100% - 8px)".
    qsizetype at = m.capturedStart() - 1;
    while (at >= 0 && value[at] == u' ') --at;
    if (at >= 0 && value[at] == u'-') v = -v;
    offset += m.captured(2) == QLatin1String("%") ? v * (area - picture) / 100 : v;
  }
  return std::clamp(offset, -1.0e6, 1.0e6);
}

// The size a background picture of its own size own is drawn at in an area,
// from a computed background-size ("auto", "contain", "cover", one or two of
// lengths, percentages of the area and "auto").
QSize backgroundSize(const QString& value, double areaWidth, double areaHeight, QSize own) {
  const QString v = value.trimmed().toLower();
  if (v.isEmpty() || v.contains(QLatin1Char(',')) || areaWidth <= 0 || areaHeight <= 0) return own;
  const auto side = [](double x) { return int(std::clamp(std::lround(x), 1L, 100000L)); };
  if (v == QLatin1String("contain") || v == QLatin1String("cover")) {
    const double sx = areaWidth / own.width(), sy = areaHeight / own.height();
    const double s = v == QLatin1String("contain") ? std::min(sx, sy) : std::max(sx, sy);
    return QSize(side(own.width() * s), side(own.height() * s));
  }
  const QStringList parts = v.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() > 2) return own;
  // A length, a percentage of the area, or 0 for auto; -1 for nonsense.
  const auto length = [](const QString& t, double area) {
    if (t == QLatin1String("auto")) return 0.0;
    bool ok = false;
    const double n = t.endsWith(QLatin1Char('%')) ? t.chopped(1).toDouble(&ok) * area / 100
                     : t.endsWith(QLatin1String("px")) ? t.chopped(2).toDouble(&ok)
                                                        : 0;
    return ok && std::isfinite(n) && n > 0 ? n : -1.0;
  };
  double width = length(parts[0], areaWidth), height = parts.size() > 1 ? length(parts[1], areaHeight) : 0;
  if (width < 0 || height < 0) return own;
  if (width == 0 && height == 0) return own;
  if (width == 0) width = height * own.width() / own.height();
  if (height == 0) height = width * own.height() / own.width();
  return QSize(side(width), side(height));
}

}  // namespace


// A picture of the import folder that, repeated, fills a box with colour.
QString HtmlImport::colourTile(const QColor& colour) {
  const QString key = colour.name(QColor::HexArgb);
  const auto known = tiles_.constFind(key);
  if (known != tiles_.cend()) return known.value();
  QImage tile(8, 8, QImage::Format_ARGB32);
  tile.fill(colour);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  const QString file = tile.save(&out, "PNG")
                           ? importedFile(QStringLiteral("backgrounds"), QStringLiteral("colour"), QStringLiteral("png"), png)
                           : QString();
  tiles_.insert(key, file);
  return file;
}

// The part of a background picture that a box shows: the picture drawn at
// the size drawn, cut to part (in pixels of that size), as a picture of the
// import folder; empty, and why, when it cannot be within the import's
// limits.
QString HtmlImport::backgroundPart(const QString& file, QSize drawn, const QRect& part, QString* why) {
  const qint64 limit = qint64(kMaxImportDecodeMb) * 1024 * 1024;
  if (qint64(drawn.width()) * drawn.height() * 4 > limit) {
    *why = QStringLiteral("%1 x %2 pixels, more than the %3 MB a picture may take")
               .arg(drawn.width())
               .arg(drawn.height())
               .arg(kMaxImportDecodeMb);
    return QString();
  }
  QByteArray bytes;
  QString error;
  qint64 size = 0;
  const FileHandle in(OpenRegularFile(file, &error, &size));
  if (!in.isOpen() || size > kMaxInlineBytes || !ReadOpenFile(in.get(), &bytes, &error)) {
    *why = size > kMaxInlineBytes ? QStringLiteral("larger than 32 MB") : QStringLiteral("unreadable");
    return QString();
  }
  QImage image;
  if (mayBeDrawing(bytes)) {
    TDrawingJob job([bytes](QString* reason) { return drawingOnly(bytes, reason); }, drawn, drawnPixels_, false);
    waitForDrawing(job);
    image = job.Image();
    if (image.isNull()) *why = job.Why();
    else image = image.copy(part);
  } else {
    // Decoded and scaled on a thread of its own, the window answering.
    QString reason;
    const QString stopped = offThread([&](const std::atomic<bool>& stop) {
      const std::unique_ptr<QIODevice> device = StoppablePictureBytes(bytes, &stop);
      QImageReader reader(device.get());
      if (ReaderTakesSvg(reader)) {
        reason = QStringLiteral("an SVG drawing the import cannot read");
        return;
      }
      const QSize own = reader.size();
      if (own.isValid() && qint64(own.width()) * own.height() * 4 > limit) {
        reason = QStringLiteral("%1 x %2 pixels, more than the %3 MB a picture may take")
                     .arg(own.width())
                     .arg(own.height())
                     .arg(kMaxImportDecodeMb);
        return;
      }
      const ScopedImageAllocationLimit allocationLimit(kMaxImportDecodeMb);
      if (own.isValid() && own != drawn) reader.setScaledSize(drawn);
      QImage read = reader.read();
      if (read.isNull() || stop.load()) return;
      if (read.size() != drawn) read = read.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (!stop.load()) image = read.copy(part);
    });
    if (!stopped.isEmpty()) {
      *why = QStringLiteral("not read: ") + stopped;
      return QString();
    }
    if (!reason.isEmpty()) {
      *why = reason;
      return QString();
    }
  }
  if (image.isNull()) {
    if (why->isEmpty()) *why = QStringLiteral("unreadable");
    return QString();
  }
  // Written as PNG on a thread of its own as well.
  QByteArray png;
  const QString stopped = offThread([&](const std::atomic<bool>&) {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) png.clear();
    image = QImage();
  });
  if (!stopped.isEmpty()) {
    *why = QStringLiteral("not written: ") + stopped;
    return QString();
  }
  if (!png.isEmpty()) {
    const QString made = importedFile(QStringLiteral("backgrounds"), QStringLiteral("part"), QStringLiteral("png"), png);
    if (!made.isEmpty()) return made;
  }
  *why = QStringLiteral("could not be written into the import folder");
  return QString();
}

void HtmlImport::ImportBoxBackground(const THtmlElement* e, bool attributeFirst) {
  const TRect r = ElementRect(e);
  const TRect area = backgroundArea(e);
  const auto shape = [&](int left, int top, int width, int height, const QString& fill) {
    if (width < 1 || height < 1 || fill.isEmpty()) return;
    auto c = newObject(ckShape, {left, top, width, height});
    c->SetAttrInt(QStringLiteral("fillstyle"), -1);
    c->SetAttr(QStringLiteral("fillimage"), fill);
    add(std::move(c));
  };
  // The colour beneath the picture first, as the browser paints it.
  ImportBoxColour(e, area);

  QString address = attributeFirst ? attr(e, "background") : QString();
  bool fromStyle = false;
  if (address.isEmpty() || !attributeFirst) {
    address = e->bgImage;
    fromStyle = true;
  }
  if (address.isEmpty() || address.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return;
  if (address.contains(QLatin1String("url("))) {
    const int open = address.indexOf(QLatin1Char('('));
    const int close = address.indexOf(QLatin1Char(')'));
    address = close > open ? address.mid(open + 1, close - open - 1) : QString();
    address = address.trimmed();
    if (address.size() >= 2 && (address.startsWith(QLatin1Char('"')) || address.startsWith(QLatin1Char('\''))))
      address = address.mid(1, address.size() - 2);
  }
  QString why;
  QSize size;
  const QString file = FetchFile(join(address), FileKind::Picture, &why, &size);
  if (file.isEmpty() || !IsRegularFile(file)) {
    if (visible(r)) nameMissing(join(address), file.isEmpty() ? why : QStringLiteral("not found"), QStringLiteral("a box's background picture"));
    return;
  }
  int w = size.width(), h = size.height();
  if (r.width <= 1 || r.height <= 1 || (!size.isValid() && !GetPictureSize(file, w, h)) || w < 1 || h < 1) return;
  QString repeat = fromStyle || e->hasBgArea ? e->bgRepeat.toLower() : QString();
  if (repeat.isEmpty()) repeat = QStringLiteral("repeat");
  // A strip is often one pixel across (Doxygen's bars); a picture drawn once
  // that small is a spacer.
  if (repeat == QLatin1String("no-repeat") && (w <= 1 || h <= 1)) return;
  const QSize own(w, h);
  if (e->hasBgArea) {
    // Drawn at the size the page's background-size gives it.
    const QSize drawn = backgroundSize(e->bgSize, e->width - e->bgInset[0] - e->bgInset[2],
                                       e->height - e->bgInset[1] - e->bgInset[3], own);
    w = drawn.width();
    h = drawn.height();
  }
  const auto image = [&](int left, int top) {
    auto c = newObject(ckImage, {left, top, w, h});
    setPicture(c.get(), file, {left, top, w, h}, own);
    add(std::move(c));
  };
  // The part of the picture (placed at left, top) that the box shows, as a
  // picture of its own: the picture object would run over what follows the
  // box, and a strip whose top the box cuts would repeat from its top.
  const auto part = [&](int left, int top, const QRect& shown) {
    QString whyNot;
    const QString made = backgroundPart(file, QSize(w, h), shown.translated(-left, -top), &whyNot);
    if (made.isEmpty())
      nameMissing(join(address), whyNot, QStringLiteral("the part of a box's background picture the box shows"));
    return made;
  };
  if (w == r.width && h == r.height && area.left == r.left && area.top == r.top && area.width == r.width &&
      area.height == r.height) {
    image(r.left, r.top);
    return;
  }
  // Where the browser draws the picture: its position within the box its
  // origin names (the padding box unless the page says otherwise).
  int x = r.left, y = r.top;
  if (e->hasBgArea) {
    const double areaLeft = e->left + e->bgInset[0], areaTop = e->top + e->bgInset[1];
    const double areaWidth = e->width - e->bgInset[0] - e->bgInset[2];
    const double areaHeight = e->height - e->bgInset[1] - e->bgInset[3];
    x = int(std::lround(areaLeft + backgroundOffset(e->bgX, areaWidth, w)));
    y = int(std::lround(areaTop + backgroundOffset(e->bgY, areaHeight, h)));
  }
  const QRect box(area.left, area.top, area.width, area.height);
  if (repeat == QLatin1String("repeat")) {
    shape(area.left, area.top, area.width, area.height, file);
  } else if (repeat == QLatin1String("repeat-x")) {
    // A strip across the box, as far as the box shows it.
    const QRect shown = box.intersected(QRect(box.left(), y, box.width(), h));
    if (shown.isEmpty()) return;
    const bool whole = shown.top() == y && shown.height() == h && QSize(w, h) == own;
    shape(shown.left(), shown.top(), shown.width(), shown.height(),
          whole ? file : part(0, y, QRect(0, shown.top(), w, shown.height())));
  } else if (repeat == QLatin1String("repeat-y")) {
    const QRect shown = box.intersected(QRect(x, box.top(), w, box.height()));
    if (shown.isEmpty()) return;
    const bool whole = shown.left() == x && shown.width() == w && QSize(w, h) == own;
    shape(shown.left(), shown.top(), shown.width(), shown.height(),
          whole ? file : part(x, 0, QRect(shown.left(), 0, shown.width(), h)));
  } else if (repeat == QLatin1String("no-repeat")) {
    if (!e->hasBgArea) {
      const QStringList words = fromStyle ? e->bgPosition.split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                          : QStringList();
      QString vertical, horizontal;
      if (words.size() == 1) {
        vertical = horizontal = words[0].toLower();
      } else if (words.size() == 2) {
        vertical = words[0].toLower();
        horizontal = words[1].toLower();
      } else if (!words.isEmpty()) {
        return;
      }
      if (vertical == QLatin1String("center")) y = r.top + (r.height - h) / 2;
      else if (vertical == QLatin1String("bottom")) y = r.top + r.height - h;
      if (horizontal == QLatin1String("center")) x = r.left + (r.width - w) / 2;
      else if (horizontal == QLatin1String("right")) x = r.left + r.width - w;
    }
    const QRect placed(x, y, w, h);
    const QRect shown = box.intersected(placed);
    if (shown.isEmpty()) return;
    if (shown == placed) {
      image(x, y);
      return;
    }
    const QString made = part(x, y, shown);
    if (made.isEmpty()) return;
    auto c = newObject(ckImage, {shown.left(), shown.top(), shown.width(), shown.height()});
    setPicture(c.get(), made, {shown.left(), shown.top(), shown.width(), shown.height()}, shown.size());
    add(std::move(c));
  }
}

void HtmlImport::WalkElement(const THtmlElement* e, int depth) {
  if (services_) services_->Pump();
  if (depth > kMaxDepth) {
    ++tooDeep_;
    return;
  }
  if (e->children.empty()) {
    ImportElement(e, IsTextOnly(e));
    return;
  }
  if (e->tag == QLatin1String("form")) {
    ImportForm(e, depth);
  } else if (e->tag == QLatin1String("select") || e->tag == QLatin1String("button")) {
    // A list has its options as children, a button its caption; each is one
    // field all the same.
    ImportElement(e, false);
  } else if (IsTextOnly(e) && !textInChildren(e)) {
    ImportElement(e, true);
  } else {
    passText(e);
    for (const THtmlElement* child : e->children) WalkElement(child, depth + 1);
  }
}

void HtmlImport::WalkFormElement(const QString& formName, const QString& formId,
                                 const THtmlElement* e, int depth) {
  if (services_) services_->Pump();
  if (depth > kMaxDepth) {
    ++tooDeep_;
    return;
  }
  const bool field = e->tag == QLatin1String("input") || e->tag == QLatin1String("textarea") ||
                     e->tag == QLatin1String("select") || e->tag == QLatin1String("button");
  if (e->children.empty() || (field && e->tag != QLatin1String("select") && e->tag != QLatin1String("button"))) {
    if (field)
      ImportField(formName, formId, e);
    else
      ImportElement(e, IsTextOnly(e));
    return;
  }
  // A list has its options as children, a button its caption; each is one
  // field all the same.
  if (e->tag == QLatin1String("select") || e->tag == QLatin1String("button")) {
    ImportField(formName, formId, e);
  } else if (e->tag == QLatin1String("form")) {
    ImportForm(e, depth);
  } else if (IsTextOnly(e) && !textInChildren(e)) {
    ImportElement(e, true);
  } else {
    for (const THtmlElement* child : e->children) WalkFormElement(formName, formId, child, depth + 1);
  }
}

void HtmlImport::ImportForm(const THtmlElement* e, int depth) {
  if (full() || late()) {
    // Past the limit only what the form holds is counted.
    for (const THtmlElement* child : e->children) WalkFormElement(QString(), QString(), child, depth + 1);
    return;
  }
  const TRect r = ElementRect(e);
  auto c = newField(ffForm, {r.left, r.top, 104, 31});
  const QString id = c->GetId();
  const QString name = attr(e, "name").isEmpty() ? id : attr(e, "name");
  c->SetAttr(QStringLiteral("formname"), name);
  const struct {
    const char* from;
    const char* to;
  } parts[] = {{"action", "action"}, {"method", "method"}, {"enctype", "enctype"}, {"target", "formtarget"}};
  for (const auto& p : parts)
    if (e->attrs.contains(QLatin1String(p.from)))
      c->SetAttr(QString::fromLatin1(p.to), attr(e, p.from));
  add(std::move(c));
  for (const THtmlElement* child : e->children) WalkFormElement(name, id, child, depth + 1);
}

void HtmlImport::ImportField(const QString& formName, const QString& formId, const THtmlElement* e) {
  if (full() || late()) {
    overLimit(e, false);
    return;
  }
  QString kind = e->tag;
  if (kind == QLatin1String("input")) {
    kind = attr(e, "type").toLower();
    if (kind.isEmpty()) kind = QStringLiteral("text");
  }
  // A button element is the button its type says (submit unless told), with
  // its content as caption.
  const bool buttonElement = e->tag == QLatin1String("button");
  if (buttonElement) {
    kind = attr(e, "type").toLower();
    if (kind != QLatin1String("reset") && kind != QLatin1String("button")) kind = QStringLiteral("submit");
  }
  TRect r = ElementRect(e);
  if (buttonElement && !visible(r)) return;
  int formType = 0;
  std::unique_ptr<TXMLWebComponent> c;
  const auto textField = [&](int inputType) {
    formType = ffText;
    c = newField(formType, r);
    c->SetAttrInt(QStringLiteral("inputtype"), inputType);
    if (e->maxLength >= 0 && e->maxLength < 2147483647)
      c->SetAttr(QStringLiteral("maxlength"), QString::number(e->maxLength));
  };
  const auto button = [&](int type) {
    formType = ffButton;
    c = newField(formType, r);
    c->SetAttrInt(QStringLiteral("buttontype"), type);
  };
  if (kind == QLatin1String("button")) {
    button(0);
  } else if (kind == QLatin1String("submit")) {
    button(1);
  } else if (kind == QLatin1String("reset")) {
    button(2);
  } else if (kind == QLatin1String("text")) {
    textField(0);
  } else if (kind == QLatin1String("password")) {
    textField(1);
  } else if (kind == QLatin1String("file")) {
    textField(2);
  } else if (kind == QLatin1String("textarea")) {
    formType = ffTextArea;
    c = newField(formType, r);
  } else if (kind == QLatin1String("checkbox")) {
    formType = ffCheckBox;
    c = newField(formType, r);
    if (e->checked) c->SetAttrInt(QStringLiteral("checked"), 1);
  } else if (kind == QLatin1String("radio")) {
    formType = ffRadio;
    c = newField(formType, r);
    if (e->checked) c->SetAttrInt(QStringLiteral("radiostate"), 1);
  } else if (kind == QLatin1String("image")) {
    if (noPicture(attr(e, "src"), r, QStringLiteral("an image button"))) return;
    QString why;
    const QString address = join(attr(e, "src"));
    QSize size;
    const QString file = FetchFile(address, FileKind::Picture, &why, &size);
    if (file.isEmpty() || (local_ && !IsRegularFile(file))) {
      nameMissing(address, file.isEmpty() ? why : QStringLiteral("not found"), QStringLiteral("an image button's picture"));
      return;
    }
    formType = ffImage;
    c = newField(formType, r);
    setPicture(c.get(), file, r, size);
  } else if (kind == QLatin1String("hidden")) {
    formType = ffHidden;
    r.width = 104;
    r.height = 31;
    c = newField(formType, r);
  } else if (kind == QLatin1String("select")) {
    formType = ffSelect;
    c = newField(formType, r);
    if (e->multiple) c->SetAttrInt(QStringLiteral("multiple"), 1);
    QStringList lines;
    for (qsizetype i = 0; i < e->optionTexts.size(); ++i)
      lines << e->optionTexts[i] + QLatin1Char('=') + e->optionValues.value(i);
    c->SetAttr(QStringLiteral("options"), lines.join(QStringLiteral("\r\n")));
  } else {
    return;
  }
  c->SetAttr(QStringLiteral("formname"), attr(e, "name").isEmpty() ? c->GetId() : attr(e, "name"));
  c->SetAttr(QStringLiteral("parentform"), formId);
  c->SetAttr(QStringLiteral("parentformname"), formName);
  const QString value = buttonElement ? e->value.simplified()
                       : e->attrs.contains(QLatin1String("value")) ? attr(e, "value")
                                                                   : e->value;
  if (!value.isEmpty() && kind != QLatin1String("select")) c->SetAttr(QStringLiteral("formvalue"), value);
  add(std::move(c));
}

void HtmlImport::ImportText(const THtmlElement* e) {
  passText(e);
  TextBoxServices* services = GetTextBoxServices();
  if (!services || !e->hasMarkup || e->innerText.trimmed().isEmpty()) return;
  const TRect r = TextRect(e);
  if (!visible(r)) return;
  // A large text is not begun when, at the pace of the boxes made so far, it
  // would not be made in time: the page's end is left out from here.
  const qsizetype chars = e->innerText.size();
  constexpr qsizetype kForeseenFrom = 4096;
  if (services_ && chars >= kForeseenFrom && made_ > 0) {
    const qint64 left = services_->TimeLeftMs(made_ + 1, madeChars_ + chars);
    // Half as long again as the pace says: a busy machine's pace wavers.
    if (left != THtmlImportServices::kNoTimeLimit && 1.5 * double(chars) * textMsPerChar() > double(left)) {
      late_ = services_->OutOfTimeAhead();
      ++leftLate_;
      leftLateChars_ += chars;
      return;
    }
  }
  QElapsedTimer making;
  making.start();
  const struct Timed {
    HtmlImport* import;
    QElapsedTimer& clock;
    qsizetype chars;
    ~Timed() {
      import->timedNs_ += clock.nsecsElapsed();
      import->timedChars_ += chars;
    }
  } timed{this, making, chars};
  const int kind = e->outerHtml.toLower().contains(QLatin1String("<table")) ? ckTable : ckText;
  auto c = newObject(kind, r);
  // The colour the page's style gives the text, which its markup does not
  // carry: the text box sets its text in it where the markup names none.
  QString html = e->outerHtml;
  if (const QColor ink = computedColour(e->textColor); ink.isValid())
    html = QStringLiteral("<div style=\"color:%1\">").arg(ink.name()) + html + QStringLiteral("</div>");
  try {
    // The colours of the page's rules are judged on what the words will
    // stand on, as the browser drew them.
    if (!services->ImportHtml(c.get(), html, groundOfText(e, r), [this](int look) { return linkStyleOf(look); }))
      return;
  } catch (const std::exception&) {
    return;
  }
  if (const QString left = services->ImportLeftOut(); !left.isEmpty())
    leftOut(QStringLiteral("%1 (the text at %2, %3)").arg(left).arg(r.left).arg(r.top));
  // Lines the page lets the reader scroll sideways to are scrolled to in the
  // export as well.
  if (e->scrolls) c->SetAttrInt(QStringLiteral("scrolls"), 1);
  keepGround(c.get(), e, r);
  // Grown to hold its text as the page is written: what lies below makes room.
  if (c->GetHeight() > r.height) grownFrom_.insert(c.get(), r.height);
  madeChars_ += chars;
  add(std::move(c));
}

// Drawn at the size the browser drew it, into a picture of the import folder.
// A drawing is drawn on a thread of its own while the window goes on
// answering; Cancel or the import's end stops it.
void HtmlImport::waitForDrawing(TDrawingJob& job) {
  if (!services_) return job.Wait({}, {});
  job.Wait([this] { services_->Pump(); },
           [this] {
             if (services_->Cancelled()) return QStringLiteral("the import was cancelled");
             const QString why = keptForText();
             return why.isEmpty() ? why : QStringLiteral("not drawn: ") + why;
           });
}

QString HtmlImport::drawingPicture(const QString& markup, const TRect& r, QString* why, QStringList* unread) {
  // Not begun when what is left of the time goes to the page's text.
  if (const QString kept = keptForText(); !kept.isEmpty()) {
    *why = QStringLiteral("not drawn: ") + kept;
    return QString();
  }
  // Filled on the drawing's thread, read once it is done.
  const auto named = std::make_shared<QStringList>();
  TDrawingJob job([markup, named](QString* reason) { return SvgDrawingOnly(markup, reason, nullptr, named.get()); },
                  QSize(r.width, r.height), drawnPixels_, true);
  waitForDrawing(job);
  if (unread && job.Done()) *unread = *named;
  if (job.Png().isEmpty()) {
    *why = job.Why();
    return QString();
  }
  const QString file =
      importedFile(QStringLiteral("drawings"), QStringLiteral("drawing"), QStringLiteral("png"), job.Png());
  if (file.isEmpty()) *why = QStringLiteral("could not be written into the import folder");
  return file;
}

// An address that is empty or names the page itself shows no picture (the
// browser would take the page for one): named where the browser shows its
// empty box.
bool HtmlImport::noPicture(const QString& src, const TRect& r, const QString& what) {
  const QString trimmed = src.trimmed();
  QString why;
  if (trimmed.isEmpty()) {
    why = QStringLiteral("%1 at %2, %3 whose address is empty").arg(what).arg(r.left).arg(r.top);
  } else if (!trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
    const QUrl address(join(trimmed)), page(doc_.url);
    const bool itself = address.isLocalFile() && page.isLocalFile()
                            ? address.toLocalFile() == page.toLocalFile()
                            : address.adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment);
    if (itself)
      why = QStringLiteral("%1 (%2 at %3, %4 whose address names the page itself)")
                .arg(address.toDisplayString(QUrl::PreferLocalFile).left(300), what)
                .arg(r.left)
                .arg(r.top);
  }
  if (why.isEmpty()) return false;
  if (r.width >= 1 && r.height >= 1) leftOut(why);
  return true;
}

void HtmlImport::importPicture(const THtmlElement* e, const TRect& r) {
  const QString src = attr(e, "src").trimmed();
  const bool inline_ = src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
  const QString address = inline_ ? src : join(src);
  const bool shows = r.width >= 1 && r.height >= 1;
  if (noPicture(src, r, QStringLiteral("a picture"))) return;
  QString why, file;
  QSize size;
  if (inline_ && e->srcLength > 0) {
    // Handed over without its data: too long for any picture taken (in
    // base64 more than 32 MB).
    if (shows)
      leftOut(src.contains(QLatin1String(";base64"), Qt::CaseInsensitive)
                  ? QStringLiteral("a picture written into the page (larger than 32 MB)")
                  : QStringLiteral("a picture written into the page (%1 characters, more than the import reads)")
                        .arg(e->srcLength));
    return;
  }
  if (inline_ && src.startsWith(QLatin1String("data:image/svg+xml"), Qt::CaseInsensitive)) {
    // A drawing written into the address: drawn like an inline one.
    if (!shows) return;
    const qsizetype comma = src.indexOf(QLatin1Char(','));
    const QString header = src.left(comma);
    const QByteArray payload = src.mid(comma + 1).toUtf8();
    const QByteArray markup = header.contains(QLatin1String(";base64"), Qt::CaseInsensitive)
                                  ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                  : QByteArray::fromPercentEncoding(payload);
    QStringList unread;
    if (comma > 0) file = drawingPicture(QString::fromUtf8(markup), r, &why, &unread);
    else why = QStringLiteral("could not be drawn");
    if (file.isEmpty()) {
      leftOut(QStringLiteral("an SVG picture written into the page (%1)").arg(why));
      return;
    }
    nameUnreadPictures(unread, QStringLiteral("an SVG picture written into the page"), r);
  } else {
    file = FetchFile(address, FileKind::Picture, &why, &size);
  }
  if (file.isEmpty() || (local_ && !inline_ && !IsRegularFile(file))) {
    // Downloads that failed were named by the downloader with their reason.
    if (shows)
      nameMissing(inline_ ? QString() : address, file.isEmpty() ? why : QStringLiteral("not found"),
                  QStringLiteral("a picture written into the page"));
    return;
  }
  if (!shows) return;
  auto c = newObject(ckImage, r);
  setPicture(c.get(), file, r, size);
  if (QFileInfo(file).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) != 0)
    c->SetAttrInt(QStringLiteral("resample"), 1);
  if (e->parent && e->parent->tag == QLatin1String("a")) {
    c->SetAttr(QStringLiteral("linkurl"), attr(e->parent, "href"));
    c->SetAttr(QStringLiteral("linktype"), attr(e->parent, "target"));
    c->SetAttr(QStringLiteral("linktitle"), attr(e->parent, "title"));
  }
  add(std::move(c));
}

void HtmlImport::importDrawing(const THtmlElement* e, const TRect& r) {
  if (!visible(r)) return;
  QString why = QStringLiteral("could not be drawn");
  QStringList unread;
  const QString file = e->svg.isEmpty() ? QString() : drawingPicture(e->svg, r, &why, &unread);
  const QString name = attr(e, "id").isEmpty() ? QString() : QLatin1Char(' ') + attr(e, "id").left(60);
  if (file.isEmpty()) {
    leftOut(QStringLiteral("an SVG drawing%1 at %2, %3 (%4)").arg(name).arg(r.left).arg(r.top).arg(why));
    return;
  }
  nameUnreadPictures(unread, QStringLiteral("an SVG drawing%1").arg(name), r);
  auto c = newObject(ckImage, r);
  setPicture(c.get(), file, r);
  c->SetAttrInt(QStringLiteral("resample"), 1);
  add(std::move(c));
}

// A drawing is drawn with the pictures written into it only: those it names
// by address (which the browser shows) are named as left out of it.
void HtmlImport::nameUnreadPictures(const QStringList& unread, const QString& drawing, const TRect& r) {
  for (const QString& address : unread)
    leftOut(QStringLiteral("%1 (a picture %2 at %3, %4 names by its address: a drawing is drawn with the pictures "
                           "written into it only)")
                .arg(ShownOnOneLine(address.left(300)), drawing)
                .arg(r.left)
                .arg(r.top));
}

// A file the import could not have, by its address (or by what it is when
// the address is the file itself), with the reason; files whose download
// failed were named by the downloader.
void HtmlImport::nameMissing(const QString& address, const QString& why, const QString& what) {
  if (why.isEmpty()) return;
  const QUrl url(address);
  // A local file by its path alone: named once, however the page addressed it.
  const QString shown = address.isEmpty()    ? what
                        : url.isLocalFile() ? url.toLocalFile().left(300)
                                            : url.toDisplayString(QUrl::PreferLocalFile).left(300);
  leftOut(QStringLiteral("%1 (%2)").arg(shown, why));
}

// A rule the width of the browser's, its line where the browser drew it: the
// object's rule sits below the margin a rule has.
void HtmlImport::importRule(const THtmlElement* e, const TRect& r) {
  constexpr int kRuleMargin = 8;
  if (r.width < 1) return;
  auto c = newObject(ckHr, r);
  bool ok = false;
  int size = attr(e, "size").toInt(&ok);
  if (!ok || size < 1) size = std::max(2, r.height);
  size = std::min(size, 100);
  c->SetAttrInt(QStringLiteral("hrsize"), size);
  c->SetTop(std::max(0, r.top - kRuleMargin));
  c->SetHeight(size + 15);
  if (e->attrs.contains(QLatin1String("noshade"))) c->SetAttr(QStringLiteral("noshade"), QStringLiteral("noshade"));
  const QString color = attr(e, "color").trimmed();
  if (!color.isEmpty()) c->SetAttr(QStringLiteral("hrcolor"), color.left(40));
  add(std::move(c));
}

// Parts of a page the import makes nothing of are named.
void HtmlImport::nameLeftOut(const THtmlElement* e) {
  static const QHash<QString, QString> kinds = {{QStringLiteral("frame"), QStringLiteral("a frame")},
                                                {QStringLiteral("video"), QStringLiteral("a video")},
                                                {QStringLiteral("audio"), QStringLiteral("a sound")},
                                                {QStringLiteral("canvas"), QStringLiteral("a drawing a script makes")},
                                                {QStringLiteral("embed"), QStringLiteral("a plug-in")},
                                                {QStringLiteral("applet"), QStringLiteral("a plug-in")},
                                                {QStringLiteral("object"), QStringLiteral("a plug-in")}};
  const auto kind = kinds.constFind(e->tag);
  if (kind == kinds.constEnd()) return;
  const TRect r = ElementRect(e);
  if (e->tag != QLatin1String("frame") && !visible(r)) return;
  QString source = attr(e, "src");
  if (source.isEmpty()) source = attr(e, "data");
  if (source.isEmpty()) source = attr(e, "movie");
  const QString address = source.isEmpty() ? QString() : join(source);
  leftOut(QStringLiteral("%1%2 (%3 is not imported)")
              .arg(address.isEmpty() ? QStringLiteral("<%1>").arg(e->tag)
                                     : QUrl(address).toDisplayString(QUrl::PreferLocalFile).left(300),
                   e->tag == QLatin1String("frame") ? QStringLiteral(", a frame's page") : QString(),
                   kind.value()));
}

void HtmlImport::overLimit(const THtmlElement* e, bool asText) {
  static const QSet<QString> things = {"img", "input", "textarea", "select", "button", "iframe", "svg", "hr"};
  if (asText) passText(e);
  if (asText ? e->hasMarkup && !e->innerText.trimmed().isEmpty() : things.contains(e->tag)) {
    ++(full() ? overLimit_ : leftLate_);
    if (asText && !full()) leftLateChars_ += e->innerText.size();
  }
}

void HtmlImport::passText(const THtmlElement* e) {
  if (!e->hasMarkup || passed_.contains(e)) return;
  passed_.insert(e);
  textAhead_ = std::max<qint64>(0, textAhead_ - e->innerText.size());
  boxesAhead_ = std::max<qint64>(0, boxesAhead_ - 1);
}

double HtmlImport::textMsPerChar() const {
  // Before any box is made, the pace of a machine at rest.
  constexpr double kRestingMsPerChar = 0.002;
  constexpr qint64 kKnownFrom = 4096;
  return timedChars_ >= kKnownFrom ? double(timedNs_) / 1e6 / double(timedChars_) : kRestingMsPerChar;
}

double HtmlImport::textAheadMs() const { return double(textAhead_) * textMsPerChar(); }

QString HtmlImport::keptForText() {
  if (!services_) return QString();
  if (late()) return late_;
  if (textAhead_ <= 0) return QString();
  const qint64 left = services_->TimeLeftMs(made_ + int(std::min<qint64>(boxesAhead_, INT_MAX - made_)),
                                            madeChars_ + textAhead_);
  if (left == THtmlImportServices::kNoTimeLimit) return QString();
  // A drawing stops between two strips: room for the last one.
  constexpr double kStripMs = 1500;
  return double(left) > textAheadMs() + kStripMs ? QString() : services_->KeptForText();
}

void HtmlImport::ImportElement(const THtmlElement* e, bool asText) {
  if (full() || late()) {
    overLimit(e, asText);
    return;
  }
  const QString& tag = e->tag;
  // A rule and a drawing are what they are, whatever the list of tags says.
  if (tag == QLatin1String("hr")) {
    importRule(e, ElementRect(e));
    return;
  }
  if (tag == QLatin1String("svg")) {
    importDrawing(e, ElementRect(e));
    return;
  }
  if (asText) {
    ImportText(e);
    return;
  }
  const TRect r = ElementRect(e);
  if (tag == QLatin1String("bgsound")) {
    QString why;
    const QString file = FetchFile(join(attr(e, "src")), FileKind::Sound, &why);
    if (file.isEmpty()) {
      nameMissing(join(attr(e, "src")), why, QStringLiteral("the page's background sound"));
    } else {
      page_->SetBodyAttr(QStringLiteral("bgsound"), file);
      page_->SetBodyAttr(QStringLiteral("bgsoundloop"), attr(e, "loop"));
    }
  } else if (tag == QLatin1String("img")) {
    importPicture(e, r);
  } else if (tag == QLatin1String("object") &&
             attr(e, "classid").compare(QLatin1String("clsid:D27CDB6E-AE6D-11CF-96B8-444553540000"),
                                        Qt::CaseInsensitive) == 0) {
    if (r.width < 2 || r.height < 2) return;
    QString why;
    const QString file = FetchFile(join(attr(e, "movie")), FileKind::FlashMovie, &why);
    if (file.isEmpty()) {
      nameMissing(join(attr(e, "movie")), why, QStringLiteral("a Flash movie"));
      return;
    }
    auto c = newObject(ckFlash, r);
    c->SetAttr(QStringLiteral("src"), file);
    const QString preview = services_ ? services_->FlashPreview(file, r.width, r.height) : QString();
    if (!preview.isEmpty()) {
      c->SetAttr(QStringLiteral("previewfile"), preview);
      c->SetAttr(QStringLiteral("previewdata"), FileToBase64(preview));
    }
    add(std::move(c));
  } else if (tag == QLatin1String("iframe")) {
    if (r.width < 2 || r.height < 2) return;
    auto c = newObject(ckIFrame, r);
    c->SetAttr(QStringLiteral("src"), FrameSource(attr(e, "src")));
    c->SetAttrInt(QStringLiteral("frametype"), 1);
    c->SetAttr(QStringLiteral("scroll"), attr(e, "scrolling"));
    c->SetAttr(QStringLiteral("frameborder"), attr(e, "frameborder"));
    add(std::move(c));
  } else if (tag == QLatin1String("input") || tag == QLatin1String("textarea") ||
             tag == QLatin1String("select") || tag == QLatin1String("button")) {
    ImportField(QString(), QString(), e);
  } else {
    nameLeftOut(e);
  }
}

bool HtmlImport::run() {
  TUrlParts parts;
  if (CrackUrl(doc_.url, parts) && parts.Scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
    local_ = true;
    files_ = services_ ? services_->LocalFiles() : nullptr;
    if (!files_) {
      ownFiles_ = std::make_unique<ImportFileArea>(QUrl(doc_.url).toLocalFile());
      files_ = ownFiles_.get();
    }
  }
  computeTextOnly();
  for (const auto& e : doc_.elements)
    if (e->hasMarkup) {
      textAhead_ += e->innerText.size();
      ++boxesAhead_;
    }
  try {
    importHead();
  } catch (const std::exception&) {
  }
  try {
    importBody();
  } catch (const std::exception&) {
  }
  try {
    importBoxBackgrounds();
  } catch (const std::exception&) {
  }
  try {
    if (const THtmlElement* body = doc_.body()) WalkElement(body, 0);
    if (backdrops_.empty())
      MakeRoomBelowGrownObjects(page_, grownFrom_);
    else
      growBackdrops();
    page_->NormalisePositions();
  } catch (const std::exception&) {
    return false;
  }
  // What the limits of an import cut off.
  if (overLimit_ > 0)
    leftOut(QStringLiteral("%1 more text boxes, pictures and fields of the page's end (an import makes at most "
                           "%2 objects)")
                .arg(overLimit_)
                .arg(g_maxObjects));
  if (leftLate_ > 0 && leftLateChars_ > 0)
    leftOut(QStringLiteral("%1 more text boxes, pictures and fields of the page's end, with %2 characters of text "
                           "(not made: %3)")
                .arg(leftLate_)
                .arg(leftLateChars_)
                .arg(late_));
  else if (leftLate_ > 0)
    leftOut(QStringLiteral("%1 more text boxes, pictures and fields of the page's end (not made: %2)")
                .arg(leftLate_)
                .arg(late_));
  if (tooDeep_ > 0)
    leftOut(QStringLiteral("%1 parts of the page nested more than %2 levels deep").arg(tooDeep_).arg(kMaxDepth));
  if (doc_.elementsCut > 0 && doc_.elementsCutByTime)
    leftOut(QStringLiteral("the last %1 elements of the page (not read: the browser's share of the import's time "
                           "was up)")
                .arg(doc_.elementsCut));
  else if (doc_.elementsCut > 0)
    leftOut(QStringLiteral("the last %1 elements of the page (too many elements for one import)")
                .arg(doc_.elementsCut));
  if (doc_.backgroundsCut > 0)
    leftOut(QStringLiteral("the background pictures and colours of boxes inside tables and other text taken whole: %1")
                .arg(doc_.backgroundsCut));
  for (const auto& [address, n] : doc_.backgroundPicturesCut) {
    const QUrl url(join(address));
    const QString shown = address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)
                              ? QStringLiteral("a picture written into the page")
                          : url.isLocalFile() ? url.toLocalFile().left(300)
                                              : url.toDisplayString(QUrl::PreferLocalFile).left(300);
    leftOut(n == 1 ? QStringLiteral("%1 (the background picture of a box inside a table or other text taken whole)")
                         .arg(shown)
                   : QStringLiteral("%1 (the background picture of %2 boxes inside tables and other text taken whole)")
                         .arg(shown)
                         .arg(n));
  }
  if (doc_.textCut > 0)
    leftOut(QStringLiteral("%1 characters of text past the first 32 MB of the page's text").arg(doc_.textCut));
  if (doc_.linksSharingLooks > 0)
    leftOut(QStringLiteral("the colours of %1 links, each drawn instead in the nearest of the %2 link colours an "
                           "import keeps a page that reads as well on its ground")
                .arg(doc_.linksSharingLooks)
                .arg(kMaxImportedLinkLooks));
  if (doc_.linksWithoutLooks > 0)
    leftOut(QStringLiteral("the colours of %1 links, drawn as the site's links are (past the %2 link colours an "
                           "import keeps a page)")
                .arg(doc_.linksWithoutLooks)
                .arg(kMaxImportedLinkLooks));
  return true;
}

}  // namespace

bool TXMLWebPage::ImportHtml(const THtmlDocument& document, THtmlImportServices* services) {
  if (!loaded_) LoadComponents();
  HtmlImport import(this, document, services);
  const bool ok = import.run();
  SetPreviewsStale(true);
  return ok;
}

void BringLinkStyles(TXMLWebPage* page, const TXMLWebSite* from, TXMLWebSite* to) {
  TXMLWebCssStyle* theirs = from ? from->GetCssStyle() : nullptr;
  TXMLWebCssStyle* ours = to ? to->GetCssStyle() : nullptr;
  if (!page || !theirs || !ours) return;
  page->EnsureComponents();
  // The names the page's objects and the links of its text boxes give.
  QStringList names;
  static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*\\bclass=\"([^\"]+)\""),
                                         QRegularExpression::CaseInsensitiveOption);
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    const TXMLWebComponent* c = page->GetComponent(i);
    names << c->GetAttr(QStringLiteral("linkstyle"));
    const QString html = c->GetExportHtml();
    if (!html.contains(QLatin1String("class=\""))) continue;
    for (auto m = anchor.globalMatch(html); m.hasNext();) names << m.next().captured(1);
  }
  names.removeDuplicates();
  for (const QString& name : names) {
    if (name.isEmpty() || ours->FindByName(name)) continue;
    const TXMLWebCssObject* style = theirs->FindByName(name);
    std::unique_ptr<TXMLWebCssObject> copy = style ? ours->NewItem() : nullptr;
    if (!copy) continue;
    copy->SetCssName(style->GetCssName());
    for (int n = csLink; n <= csVisited; ++n) {
      TCssFontInfo info;
      ClearCssFontInfo(info);
      style->GetStateFont(n, info);
      copy->SetStateFont(n, info);
    }
    ours->Add(std::move(copy));
    to->SetModified(true);
  }
}

void MakeRoomBelowGrownObjects(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& heightBefore) {
  if (!page || heightBefore.isEmpty()) return;
  struct Placed {
    TXMLWebComponent* c;
    int left, right, top, bottom;  // as the page drew it
    qint64 grewBy;
  };
  std::vector<Placed> all;
  int minLeft = INT_MAX, maxRight = INT_MIN;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    if (c->GetType() == ckForm) {
      const int ft = c->GetAttrInt(QStringLiteral("formtype"));
      if (ft == ffForm || ft == ffHidden) continue;
    }
    const int height = c->GetHeight();
    const int before = heightBefore.value(c, height);
    const int left = c->GetLeft(), width = std::max(1, c->GetWidth());
    Placed p{c, left, int(std::min<qint64>(INT_MAX, qint64(left) + width)), c->GetTop(),
             int(std::clamp<qint64>(qint64(c->GetTop()) + std::max(0, before), INT_MIN, INT_MAX)),
             std::max<qint64>(0, qint64(height) - std::max(0, before))};
    minLeft = std::min(minLeft, p.left);
    maxRight = std::max(maxRight, p.right);
    all.push_back(p);
  }
  if (all.empty()) return;
  // Columns of a few pixels each (fewer, wider ones on a very wide page):
  // an object's move reaches what lies below it in the columns it spans.
  const qint64 span = qint64(maxRight) - minLeft;
  const qint64 columnWidth = std::max<qint64>(8, span / 4096 + 1);
  const auto column = [&](int x) { return int((qint64(x) - minLeft) / columnWidth); };
  std::vector<qint64> moved(size_t(column(maxRight - 1)) + 1, 0);
  std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
    return a.top != b.top ? a.top < b.top : a.bottom < b.bottom;
  });
  // Objects already placed, by where their bottom was: each adds how far its
  // bottom moved to its columns once the walk is below it.
  using Done = std::pair<int, int>;  // the bottom as drawn, the index in all
  std::priority_queue<Done, std::vector<Done>, std::greater<Done>> above;
  std::vector<qint64> bottomMoved(all.size(), 0);
  // Boxes drawn touching may overlap by a rounded pixel.
  constexpr int kTouch = 2;
  for (size_t i = 0; i < all.size(); ++i) {
    Placed& o = all[i];
    while (!above.empty() && qint64(above.top().first) <= qint64(o.top) + kTouch) {
      const Placed& p = all[size_t(above.top().second)];
      const qint64 by = bottomMoved[size_t(above.top().second)];
      above.pop();
      if (by <= 0) continue;
      for (int k = column(p.left), last = column(p.right - 1); k <= last; ++k)
        moved[size_t(k)] = std::max(moved[size_t(k)], by);
    }
    qint64 shift = 0;
    for (int k = column(o.left), last = column(o.right - 1); k <= last; ++k)
      shift = std::max(shift, moved[size_t(k)]);
    if (shift > 0) o.c->SetTop(int(std::min<qint64>(INT_MAX, o.top + shift)));
    bottomMoved[i] = shift + o.grewBy;
    above.emplace(o.bottom, int(i));
  }
}

namespace {

// The room made below objects that grew taller, or (across) right of objects
// that grew wider: the same rule along either axis.
void makeRoomWhereGrown(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& sizeBefore, bool across_) {
  if (!page || sizeBefore.isEmpty()) return;
  // Along the axis objects grew on ("top" and "bottom"), and across it
  // ("left" and "right").
  const auto start = [&](const TXMLWebComponent* c) { return qint64(across_ ? c->GetLeft() : c->GetTop()); };
  const auto length = [&](const TXMLWebComponent* c) { return qint64(across_ ? c->GetWidth() : c->GetHeight()); };
  const auto side = [&](const TXMLWebComponent* c) { return qint64(across_ ? c->GetTop() : c->GetLeft()); };
  const auto breadth = [&](const TXMLWebComponent* c) { return qint64(across_ ? c->GetHeight() : c->GetWidth()); };
  struct Placed {
    TXMLWebComponent* c;
    qint64 left, right, top, bottom;  // as placed before
    qint64 grewBy;
    qint64 shift = 0;   // how far it moved down
    qint64 growTo = 0;  // a shape: the bottom its content needs
    bool shape;
    qint64 newBottom() const { return std::max(bottom + shift + grewBy, growTo); }
    qint64 bottomMoved() const { return newBottom() - bottom; }
  };
  std::vector<Placed> all;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    if (c->GetType() == ckForm) {
      const int ft = c->GetAttrInt(QStringLiteral("formtype"));
      if (ft == ffForm || ft == ffHidden) continue;
    }
    const qint64 size = length(c), before = std::max(0, sizeBefore.value(c, int(length(c))));
    const qint64 left = side(c), top = start(c);
    all.push_back({c, left, left + std::max<qint64>(1, breadth(c)), top, top + before,
                   std::max<qint64>(0, size - before), 0, 0, c->GetType() == ckShape});
  }
  std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
    return a.top != b.top ? a.top < b.top : a.bottom < b.bottom;
  });
  // Boxes drawn touching may overlap by a rounded pixel.
  constexpr qint64 kTouch = 2;
  const auto across = [](const Placed& a, const Placed& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 1;
  };
  const auto holds = [](const Placed& outer, const Placed& inner) {
    return inner.left >= outer.left - kTouch && inner.right <= outer.right + kTouch &&
           inner.top >= outer.top - kTouch && inner.bottom <= outer.bottom + kTouch;
  };
  // The objects whose bottom moved, as far down as it now reaches: only
  // they can meet what lies below.
  std::vector<size_t> movers, shapes;
  for (size_t i = 0; i < all.size(); ++i) {
    Placed& o = all[i];
    std::erase_if(movers, [&](size_t k) { return all[k].newBottom() <= o.top; });
    // Moved by one, it may meet another: until none moves it further.
    for (bool moved = true; moved;) {
      moved = false;
      for (const size_t k : movers) {
        const Placed& p = all[k];
        qint64 by = 0;
        if (p.shape && holds(p, o))
          by = p.shift;  // what a shape paints behind moves with it
        else if (o.top >= p.bottom - kTouch && across(p, o) && p.newBottom() > o.top + o.shift)
          by = p.bottomMoved();  // met: it keeps the room it had below
        if (by > o.shift) {
          o.shift = by;
          moved = true;
        }
      }
    }
    if (o.shape) shapes.push_back(i);
    if (o.bottomMoved() <= 0) continue;
    movers.push_back(i);
    // The shapes that painted behind it grow to paint behind all of it.
    for (const size_t k : shapes) {
      Placed& p = all[k];
      if (k == i || !holds(p, o)) continue;
      // It keeps the room it had below the object; beside it, no more room
      // than the object moved (a shape across the page stays as wide).
      const qint64 room = std::max<qint64>(0, p.bottom - o.bottom);
      const qint64 needs = o.newBottom() + (across_ ? std::min(room, o.bottomMoved()) : room);
      if (needs <= p.newBottom()) continue;
      p.growTo = needs;
      if (std::find(movers.begin(), movers.end(), k) == movers.end()) movers.push_back(k);
    }
  }
  for (const Placed& o : all) {
    if (o.shift > 0) {
      const int to = int(std::clamp<qint64>(o.top + o.shift, INT_MIN, INT_MAX));
      across_ ? o.c->SetLeft(to) : o.c->SetTop(to);
    }
    if (o.growTo > o.bottom + o.shift + o.grewBy) {
      const int to = int(std::clamp<qint64>(o.growTo - o.top - o.shift, 0, INT_MAX));
      across_ ? o.c->SetWidth(to) : o.c->SetHeight(to);
    }
  }
}

}  // namespace

void MakeRoomWhereGrownObjectsMeet(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& heightBefore) {
  makeRoomWhereGrown(page, heightBefore, false);
}

void MakeRoomBesideWidenedObjects(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& widthBefore) {
  makeRoomWhereGrown(page, widthBefore, true);
}


void TXMLWebPage::NormalisePositions() {
  const auto counts = [](const TXMLWebComponent* c) {
    const int kind = c->GetType();
    if (kind == ckForm) {
      const int ft = c->GetAttrInt(QStringLiteral("formtype"));
      if (ft == ffForm || ft == ffHidden) return false;
    }
    return !(kind == ckHtml && c->GetAttrInt(QStringLiteral("notlimitsize")) != 0);
  };
  bool any = false;
  int minLeft = 0, maxBottom = 10;
  for (const auto& c : components_) {
    if (!counts(c.get())) continue;
    const int bottom = c->GetTop() + c->GetHeight();
    if (!any) {
      minLeft = c->GetLeft();
      maxBottom = bottom;
      any = true;
    } else {
      minLeft = std::min(minLeft, c->GetLeft());
      maxBottom = std::max(maxBottom, bottom);
    }
  }
  for (const auto& c : components_) {
    if (!counts(c.get())) {
      c->SetTop(maxBottom);
    } else if (any && minLeft >= -5) {
      c->SetLeft(c->GetLeft() - minLeft);
    }
  }
}

}  // namespace tavolin
