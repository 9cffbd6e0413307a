/*
 * Helpers that turn a site's content into published text. Escapers make values fit for HTML, XML
 * and script strings, and filters pass only numbers or listed words into marquee attributes. Local
 * references become file addresses or percent-encoded relative web addresses, and relative paths
 * are joined to a folder without leaving it. Page text gets CRLF line ends, is encoded into its
 * charset with numeric references for what the charset cannot hold, and is written atomically.
 * PageNameUses keeps a per-thread chain of nested collectors, and each note reaches every
 * collector in the chain.
 */
#include "publish/PublishUtil.h"

#include "publish/PageNameUses.h"

#include <algorithm>

#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <iconv.h>

#include <cerrno>

#include "model/dwWebComponent.h"
#include "model/SiteReferences.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

namespace tavolin {

// Escapes the five characters that can end an attribute value or start markup or an entity, so
// "a<b" becomes "a&lt;b".
QString HtmlEscape(const QString& text) {
  // Most values hold nothing to escape: they are returned as they are.
  const auto special = [](QChar c) {
    const char16_t u = c.unicode();
    return u == '&' || u == '<' || u == '>' || u == '"' || u == '\'';
  };
  if (std::none_of(text.cbegin(), text.cend(), special)) return text;
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

QString JsEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    const ushort u = c.unicode();
    switch (u) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '"': out += QLatin1String("\\x22"); break;
      case '\'': out += QLatin1String("\\x27"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      // "<", ">" and "&" would end a script element or start an entity in an attribute.
      case '<': out += QLatin1String("\\x3C"); break;
      case '>': out += QLatin1String("\\x3E"); break;
      case '&': out += QLatin1String("\\x26"); break;
      default:
        if (u < 0x20)
          out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u >= 0x7F)  // whatever the page's charset: references are not read inside scripts
          out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  return out;
}

// Keeps a leading "-" (a "+" is read but not written), then at most 9 digits, then "%" only when
// percent is set and it follows the digits at once; the rest is dropped. " +120px" gives "120",
// "50%" gives "50%" with percent, "1234567890" gives "123456789", and "-" or "px" give empty.
QString HtmlNumber(const QString& text, bool percent) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  QString out;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
    if (t[i] == QLatin1Char('-')) out += QLatin1Char('-');
    ++i;
  }
  const qsizetype digits = i;
  while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9' && i - digits < 9) out += t[i++];
  if (i == digits) return QString();
  if (percent && i < t.size() && t[i] == QLatin1Char('%')) out += QLatin1Char('%');
  return out;
}

// Returns the list's own spelling of a word matched in any case ("SLIDE" gives "slide"), or empty,
// so only listed words reach the markup.
QString HtmlWord(const QString& text, const QStringList& words) {
  const QString t = text.trimmed();
  for (const QString& w : words)
    if (t.compare(w, Qt::CaseInsensitive) == 0) return w;
  return QString();
}

// Each attribute is written as ` name="value"` with a leading blank, and one whose filtered value
// is empty is left out. loop takes "infinite" or else a number, so "-1" passes and "forever" is
// dropped. withSize false leaves out width and height.
QString MarqueeAttributes(const TXMLWebComponent* marquee, bool withSize) {
  QString out;
  const auto add = [&](const char* name, const QString& value) {
    if (!value.isEmpty()) out += QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + value + QLatin1Char('"');
  };
  const auto attr = [&](const char* name) { return marquee->GetAttr(QLatin1String(name)); };
  if (withSize) {
    add("width", HtmlNumber(attr("width"), true));
    add("height", HtmlNumber(attr("height"), true));
  }
  add("behavior", HtmlWord(attr("behavior"), {QStringLiteral("scroll"), QStringLiteral("slide"),
                                               QStringLiteral("alternate")}));
  add("direction", HtmlWord(attr("direction"), {QStringLiteral("left"), QStringLiteral("right"),
                                                 QStringLiteral("up"), QStringLiteral("down")}));
  add("scrollamount", HtmlNumber(attr("scrollamount")));
  add("scrolldelay", HtmlNumber(attr("scrolldelay")));
  const QString loop = HtmlWord(attr("loop"), {QStringLiteral("infinite")});
  add("loop", loop.isEmpty() ? HtmlNumber(attr("loop")) : loop);
  return out;
}

QString XmlEscape(const QString& text) {
  // As for HTML, with the apostrophe XML names.
  return HtmlEscape(text).replace(QLatin1String("&#39;"), QLatin1String("&apos;"));
}

// Each %s, %d or %f takes the next argument exactly as given, with no number formatting, and %%
// gives "%". A placeholder with no argument left, any other letter, or a lone "%" at the end stays
// as written. "%d of %s%%" with ["3","5"] gives "3 of 5%".
QString FormatPattern(const QString& pattern, const QStringList& args) {
  QString out;
  out.reserve(pattern.size() + 64);
  int next = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
      const QChar k = pattern.at(i + 1);
      if (k == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      if ((k == QLatin1Char('s') || k == QLatin1Char('d') || k == QLatin1Char('f')) &&
          next < args.size()) {
        out += args.at(next++);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The characters that can continue an id: a match followed by one of them is the start of a longer
// id.
static bool continuesId(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
         c == QLatin1Char('.');
}

// Searches prefix+id in any case and replaces only matches not followed by an id character; what
// stands before a match is not checked. With id "p1", "p1 p12" gives only the first replaced. The
// search resumes after the inserted text, so a with that contains what is never replaced again.
// Returns the number replaced, and 0 when prefix+id is empty.
int ReplaceWholeId(QString& text, const QString& prefix, const QString& id, const QString& with) {
  const QString what = prefix + id;
  if (what.isEmpty()) return 0;
  int count = 0;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(what, from, Qt::CaseInsensitive);
    if (at < 0) break;
    const qsizetype end = at + what.size();
    if (end < text.size() && continuesId(text.at(end))) {
      from = end;
      continue;
    }
    text.replace(at, what.size(), with);
    from = at + with.size();
    ++count;
  }
  return count;
}

// Case-sensitive. An empty what changes nothing and returns 0; otherwise the count is taken before
// the text is replaced.
int ReplaceAllExact(QString& text, const QString& what, const QString& with) {
  if (what.isEmpty()) return 0;
  const int count = int(text.count(what));
  if (count) text.replace(what, with);
  return count;
}

QString NormalizeLocalPath(const QString& path) {
  return ResolveSiteReference(path, ReferenceFolder());
}

// A reference is refused when resolving it reports a reason; the resolved path itself is not used.
bool IsRefusedReference(const QString& path) {
  QString why;
  ResolveSiteReference(path, ReferenceFolder(), &why);
  return !why.isEmpty();
}

// Empty stays empty. A file address naming no path here, or a resolved file the judge refuses,
// gives "about:blank". A path that does not resolve, or with onlyExisting names no file, is
// returned as it came. Anything else becomes an encoded file URL.
QString LocalFileUrl(const QString& path, bool onlyExisting, FileKind) {
  if (path.isEmpty()) return path;
  // A file address of another computer (a network path, a host of its own)
  // is no file here: the browser is never sent there.
  if (path.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive) && FileUrlToPath(path.trimmed()).isEmpty())
    return QStringLiteral("about:blank");
  // spare keeps, for the length of this call, any judge SiteFileJudgeFor puts there.
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  const QString local = judge.Resolve(path);
  // Neither shown nor named: the page gets an address that loads nothing.
  if (!local.isEmpty() && !judge.Refused(local).isEmpty()) return QStringLiteral("about:blank");
  if (local.isEmpty() || (onlyExisting && !judge.IsFile(local))) return path;
  return QString::fromLatin1(QUrl::fromLocalFile(local).toEncoded());
}

// True for a letter followed by letters, digits, "+", "-" or "." up to a colon, with at least two
// characters before it. "http:x" is true; "c:/x" and "a/b:c" are false.
static bool hasScheme(const QString& s) {
  if (s.isEmpty() || !s.at(0).isLetter()) return false;
  for (qsizetype i = 1; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == QLatin1Char(':')) return i > 1;  // "c:" is a drive, not a scheme
    if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
          c == QLatin1Char('.')))
      return false;
  }
  return false;
}

// The file: test comes first because hasScheme would pass such an address through. Names with
// another scheme, and fragments, go out unchanged. In other names the characters that would end or
// change a URL path are percent-encoded in upper-case hex, and all others, non-ASCII too, are
// kept. "my page#2.html" gives "my%20page%232.html", and a tab gives "%09".
QString RelativeUrl(const QString& name) {
  // A file address names a file of some computer, never one on the web.
  if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QString();
  if (name.isEmpty() || hasScheme(name) || name.startsWith(QLatin1Char('#'))) return name;
  QString out;
  out.reserve(name.size() + 8);
  for (QChar c : name) {
    const ushort u = c.unicode();
    if (u == '%' || u == '#' || u == '?' || u == ' ' || u == '"' || u == '<' || u == '>' ||
        u == '\\' || u < 0x20)
      out += QLatin1Char('%') + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    else
      out += c;
  }
  return out;
}

bool IsPlainComponent(const QString& name) { return IsPlainPathComponent(name); }

// An empty path counts as plain; otherwise each "/"-separated part must be a plain component.
bool IsPlainRelativePath(const QString& path) {
  if (path.isEmpty()) return true;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (const QString& p : parts)
    if (!IsPlainComponent(p)) return false;
  return true;
}

// Empty when relative is empty or not plain, or when the cleaned result is not strictly below the
// cleaned folder. "img/a.gif" in "/site" gives "/site/img/a.gif". A deeper path is also checked
// with IsPathInside, so a linked folder on the way cannot lead out.
QString SafeJoin(const QString& folder, const QString& relative) {
  if (relative.isEmpty() || !IsPlainRelativePath(relative)) return QString();
  const QString base = QDir::cleanPath(folder);
  const QString joined = QDir::cleanPath(base + QLatin1Char('/') + relative);
  if (!joined.startsWith(base + QLatin1Char('/'))) return QString();
  // One plain name lies in the folder itself: no folder on the way to follow.
  if (IsPlainComponent(relative)) return joined;
  // Nor may a linked folder on the way lead out of it.
  if (!IsPathInside(base, joined)) return QString();
  return joined;
}

// A blank code means iso-8859-1; any other code is used trimmed.
QString PageCharset(const QString& charsetCode) {
  return charsetCode.trimmed().isEmpty() ? QStringLiteral("iso-8859-1") : charsetCode.trimmed();
}

namespace {

enum class CharsetKind { Utf8, Latin1, Ascii, Iconv };

// The name is compared lowercased with "-" and "_" removed, so "UTF-8" and "utf_8" are Utf8 and
// "ISO-8859-1" is Latin1. An empty name is Ascii, and every other name goes to iconv.
CharsetKind charsetKind(const QString& charset) {
  const QString c = charset.trimmed().toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
  if (c == QLatin1String("utf8")) return CharsetKind::Utf8;
  if (c == QLatin1String("iso88591") || c == QLatin1String("latin1") ||
      c == QLatin1String("l1"))
    return CharsetKind::Latin1;
  if (c == QLatin1String("usascii") || c == QLatin1String("ascii") || c.isEmpty())
    return CharsetKind::Ascii;
  return CharsetKind::Iconv;
}

// A decimal character reference: U+20AC gives "&#8364;".
void appendRef(QByteArray& out, char32_t cp) {
  out += "&#";
  out += QByteArray::number(quint32(cp));
  out += ';';
}

// Converts one code point with iconv; empty when the charset cannot hold it.
class IconvEncoder {
 public:
  // Converts from UTF-32LE. ok_ is set only when the charset opens and both "A" and "<" come out
  // as those same single bytes.
  explicit IconvEncoder(const QString& charset) {
    cd_ = iconv_open(charset.toLatin1().constData(), "UTF-32LE");
    if (cd_ == iconv_t(-1)) return;
    // Only ASCII-compatible charsets are used directly: the markup is ASCII.
    ok_ = convert(U'A') == "A" && convert(U'<') == "<";
  }
  ~IconvEncoder() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
  }
  bool ok() const { return ok_; }
  // Results are cached per code point, failures (empty) too. The state is reset before each
  // conversion and the shift sequence flushed after it, so each result stands alone when appended.
  // in holds the code point little-endian, as UTF-32LE needs.
  QByteArray convert(char32_t cp) {
    auto it = cache_.constFind(cp);
    if (it != cache_.constEnd()) return *it;
    char in[4] = {char(cp & 0xFF), char((cp >> 8) & 0xFF), char((cp >> 16) & 0xFF),
                  char((cp >> 24) & 0xFF)};
    char outBuf[16];
    char* ip = in;
    char* op = outBuf;
    size_t il = 4, ol = sizeof outBuf;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    QByteArray r;
    if (iconv(cd_, &ip, &il, &op, &ol) != size_t(-1)) {
      char* op2 = op;
      size_t ol2 = ol;
      iconv(cd_, nullptr, nullptr, &op2, &ol2);  // shift back to the initial state
      r = QByteArray(outBuf, int(op2 - outBuf));
    }
    cache_.insert(cp, r);
    return r;
  }

 private:
  iconv_t cd_ = iconv_t(-1);
  bool ok_ = false;
  QHash<char32_t, QByteArray> cache_;
};

}  // namespace

// UTF-8 is encoded whole. Latin-1 writes code points up to 0xFF as single bytes and ASCII up to
// 0x7F; all others become references. An iconv charset that is unusable falls back to ASCII with
// references, limit being 0x7F for it. With Latin-1, "café" ends in byte 0xE9; with ASCII it gives
// "caf&#233;".
QByteArray EncodePageText(const QString& text, const QString& charset) {
  const CharsetKind kind = charsetKind(charset);
  if (kind == CharsetKind::Utf8) return text.toUtf8();
  std::unique_ptr<IconvEncoder> enc;
  char32_t limit = kind == CharsetKind::Latin1 ? 0xFF : 0x7F;
  if (kind == CharsetKind::Iconv) {
    enc = std::make_unique<IconvEncoder>(charset);
    if (!enc->ok()) enc.reset();  // unknown: plain ASCII with references works everywhere
  }
  QByteArray out;
  out.reserve(text.size() + 16);
  const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    // Markup is mostly ASCII: a run of it is copied at once.
    qsizetype end = i;
    while (end < n && p[end] < 0x80) ++end;
    if (end > i) {
      const qsizetype at = out.size();
      out.resize(at + (end - i));
      char* dst = out.data() + at;
      for (; i < end; ++i) *dst++ = char(p[i]);
      continue;
    }
    // A surrogate without its other half counts as U+FFFD.
    char32_t cp = p[i++];
    if (QChar::isHighSurrogate(cp) && i < n && QChar::isLowSurrogate(p[i]))
      cp = QChar::surrogateToUcs4(char16_t(cp), p[i++]);
    else if (QChar::isSurrogate(cp))
      cp = 0xFFFD;
    if (enc) {
      const QByteArray b = enc->convert(cp);
      if (b.isEmpty())
        appendRef(out, cp);
      else
        out += b;
    } else if (cp <= limit) {
      out += char(cp);
    } else {
      appendRef(out, cp);
    }
  }
  return out;
}

namespace {

// Tags inside a line of text-box HTML: runs, links, hints and anchors.
bool runTag(QStringView html, qsizetype lt, qsizetype gt) {
  // The name is the letters after an optional "/", so "<b>", "</b>" and "<font color=red>" count
  // as runs and "<br>" does not.
  qsizetype i = lt + 1;
  if (i < gt && html[i] == u'/') ++i;
  const qsizetype from = i;
  while (i < gt && html[i].isLetter()) ++i;
  static const QSet<QString> inLine = {"a", "b", "i", "u", "s", "sub", "sup", "font", "span", "strong", "em"};
  return inLine.contains(html.sliced(from, i - from).toString().toLower());
}

bool pictureTag(QStringView html, qsizetype lt, qsizetype gt) {
  // gt - lt > 3 makes sure three characters stand between "<" and ">" before they are compared
  // with "img".
  return gt - lt > 3 && html.sliced(lt + 1, 3).compare(u"img", Qt::CaseInsensitive) == 0;
}

constexpr QStringView kNbsp = u"&nbsp;";
// A tag is looked for this far at most: a lone bracket of raw code never
// makes the scan go over the whole text again.
constexpr qsizetype kTagReach = 2048;

// Whether what stands before position at, in its line, is something the
// browser shows (a character or a picture) rather than a blank or the
// line's start.
bool shownBefore(QStringView html, qsizetype at) {
  // Walks back over run tags. A ">" with no "<" within kTagReach counts as shown text, and so does
  // a picture; any other tag, a blank, an "&nbsp;" or the text's start means nothing shown.
  qsizetype j = at - 1;
  while (j >= 0) {
    const QChar c = html[j];
    if (c == u'>') {
      qsizetype lt = j - 1;
      while (lt >= 0 && j - lt < kTagReach && html[lt] != u'<') --lt;
      if (lt < 0 || html[lt] != u'<') return true;
      if (pictureTag(html, lt, j)) return true;
      if (!runTag(html, lt, j)) return false;
      j = lt - 1;
      continue;
    }
    if (c.isSpace()) return false;
    if (c == u';' && j >= 5 && html.sliced(j - 5, 6) == kNbsp) return false;
    return true;
  }
  return false;
}

// The mirror of shownBefore, walking forward from at: an unclosed "<" or a picture counts as
// shown, and other tags, blanks, "&nbsp;" or the text's end do not.
bool shownAfter(QStringView html, qsizetype at) {
  qsizetype j = at;
  while (j < html.size()) {
    const QChar c = html[j];
    if (c == u'<') {
      qsizetype gt = j + 1;
      while (gt < html.size() && gt - j < kTagReach && html[gt] != u'>') ++gt;
      if (gt >= html.size() || html[gt] != u'>') return true;
      if (pictureTag(html, j, gt)) return true;
      if (!runTag(html, j, gt)) return false;
      j = gt + 1;
      continue;
    }
    if (c.isSpace()) return false;
    if (html.sliced(j).startsWith(kNbsp)) return false;
    return true;
  }
  return false;
}

}  // namespace

// An "&nbsp;" becomes a plain space only when shown content stands on both sides. "a&nbsp;b" gives
// "a b", while each of the two in "a&nbsp;&nbsp;b" has another beside it and stays. Both tests
// read the original text, not earlier replacements. When nothing is replaced the input itself is
// returned.
QString WithBreakableBlanks(const QString& html) {
  qsizetype at = html.indexOf(kNbsp);
  if (at < 0) return html;
  QString out;
  out.reserve(html.size());
  qsizetype copied = 0;
  for (; at >= 0; at = html.indexOf(kNbsp, at + kNbsp.size())) {
    if (!shownBefore(html, at) || !shownAfter(html, at + kNbsp.size())) continue;
    out += QStringView(html).sliced(copied, at - copied);
    out += u' ';
    copied = at + kNbsp.size();
  }
  if (copied == 0) return html;
  out += QStringView(html).sliced(copied);
  return out;
}

// CR, LF and CRLF each become one CRLF, so "a\rb\n" gives "a\r\nb\r\n", while "\n\r" counts as two
// breaks. The result always ends in CRLF; empty text stays empty.
QString ToCrLfLines(const QString& text) {
  if (text.isEmpty()) return text;
  QString out;
  out.reserve(text.size() + text.size() / 16 + 2);
  const QStringView all(text);
  for (qsizetype i = 0; i < all.size();) {
    // Everything up to the next line break at once.
    qsizetype end = i;
    while (end < all.size() && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n')) ++end;
    out += all.mid(i, end - i);
    if (end == all.size()) break;
    if (all[end] == QLatin1Char('\r') && end + 1 < all.size() && all[end + 1] == QLatin1Char('\n')) ++end;
    out += QLatin1String("\r\n");
    i = end + 1;
  }
  if (!out.endsWith(QLatin1String("\r\n"))) out += QLatin1String("\r\n");
  return out;
}

bool SaveLinesToFile(const QString& path, const QString& text, const QString& charset,
                     QString* error) {
  // Line ends are converted before encoding, so they are written as plain CR LF bytes in any
  // charset.
  return WriteFileAtomic(path, EncodePageText(ToCrLfLines(text), charset), error);
}

bool SameFileContent(const QString& a, const QString& b) {
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  // Both paths are normalized and judged by the same judge before their contents are compared.
  return SameJudgedContents(judge.Judged(NormalizeLocalPath(a)), judge.Judged(NormalizeLocalPath(b)));
}

QString ComponentDataFolder() {
  // A set ComponentFolder is used as it is; otherwise "Component/" is appended to the application
  // folder.
  return ComponentFolder.isEmpty() ? GetAppFolder() + QStringLiteral("Component/") : ComponentFolder;
}

// ok tells an unopenable file from an empty one; both return empty text. The bytes are read as
// UTF-8.
QString LoadComponentText(const QString& relative, bool* ok) {
  QFile f(ComponentDataFolder() + relative);
  if (!f.open(QIODevice::ReadOnly)) {
    if (ok) *ok = false;
    return QString();
  }
  if (ok) *ok = true;
  return QString::fromUtf8(f.readAll());
}

namespace {
// The innermost live collector on this thread; each one links to the one that was live before it.
thread_local PageNameUses* t_pageNameUses = nullptr;
}

// Construction pushes and destruction pops, so collectors must end in the reverse order they
// began, as scoped objects do.
PageNameUses::PageNameUses() : outer_(t_pageNameUses) { t_pageNameUses = this; }
PageNameUses::~PageNameUses() { t_pageNameUses = outer_; }

void PageNameUses::Note(const QString& pageId) {
  // The case-folded id goes to every collector in this thread's chain, so an outer one also sees
  // what an inner one notes. With none live, nothing is kept.
  for (PageNameUses* u = t_pageNameUses; u; u = u->outer_) u->ids_.insert(pageId.toCaseFolded());
}

void PageNameUses::NoteLinkStyles() {
  // Marked on every collector in this thread's chain, as Note does.
  for (PageNameUses* u = t_pageNameUses; u; u = u->outer_) u->linkStyles_ = true;
}

}  // namespace tavolin
