#include "richtext/io/RVHtmlTokenizer.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cctype>

#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// The named references the importer knows: four markup characters, the blank,
// the Latin-1 names for the codes 161 to 255 and HTML 4's other names.
const QHash<QByteArray, int>& namedReferences() {
  static const QHash<QByteArray, int> table = [] {
    QHash<QByteArray, int> t;
    t.insert("nbsp", 32);
    t.insert("quot", 34);
    t.insert("amp", 38);
    t.insert("lt", 60);
    t.insert("gt", 62);
    // Upper-case spellings HTML keeps from its first versions.
    for (const char* name : {"AMP", "LT", "GT", "QUOT"}) t.insert(name, t.value(QByteArray(name).toLower()));
    t.insert("COPY", 169);
    t.insert("REG", 174);
    static const char* const latin1[] = {
        "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
        "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
        "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
        "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
        "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
        "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
        "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
        "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
        "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
        "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
        "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    static_assert(sizeof(latin1) / sizeof(latin1[0]) == 95);
    for (int i = 0; i < 95; ++i) t.insert(latin1[i], 161 + i);
    // The rest of HTML 4's names (punctuation, Greek, arrows, mathematics),
    // common in pages: a dash or a euro sign must not stay "&mdash;".
    static const struct {
      const char* name;
      int code;
    } more[] = {
        {"apos", 39},      {"OElig", 338},    {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},
        {"Yuml", 376},     {"fnof", 402},     {"circ", 710},     {"tilde", 732},    {"ensp", 8194},
        {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},    {"zwj", 8205},     {"lrm", 8206},
        {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},   {"lsquo", 8216},   {"rsquo", 8217},
        {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},   {"bdquo", 8222},   {"dagger", 8224},
        {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},  {"permil", 8240},  {"prime", 8242},
        {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},  {"oline", 8254},   {"frasl", 8260},
        {"euro", 8364},    {"image", 8465},   {"weierp", 8472},  {"real", 8476},    {"trade", 8482},
        {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},    {"rarr", 8594},    {"darr", 8595},
        {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},    {"uArr", 8657},    {"rArr", 8658},
        {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},  {"part", 8706},    {"exist", 8707},
        {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},    {"notin", 8713},   {"ni", 8715},
        {"prod", 8719},    {"sum", 8721},     {"minus", 8722},   {"lowast", 8727},  {"radic", 8730},
        {"prop", 8733},    {"infin", 8734},   {"ang", 8736},     {"and", 8743},     {"or", 8744},
        {"cap", 8745},     {"cup", 8746},     {"int", 8747},     {"there4", 8756},  {"sim", 8764},
        {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},      {"equiv", 8801},   {"le", 8804},
        {"ge", 8805},      {"sub", 8834},     {"sup", 8835},     {"nsub", 8836},    {"sube", 8838},
        {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},  {"perp", 8869},    {"sdot", 8901},
        {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},  {"rfloor", 8971},  {"lang", 9001},
        {"rang", 9002},    {"loz", 9674},     {"spades", 9824},  {"clubs", 9827},   {"hearts", 9829},
        {"diams", 9830},   {"thetasym", 977}, {"upsih", 978},    {"piv", 982},      {"sigmaf", 962}};
    for (const auto& m : more) t.insert(m.name, m.code);
    static const char* const greekUpper[] = {"Alpha", "Beta", "Gamma", "Delta",   "Epsilon", "Zeta",
                                             "Eta",   "Theta", "Iota", "Kappa",   "Lambda",  "Mu",
                                             "Nu",    "Xi",    "Omicron", "Pi",   "Rho",     nullptr,
                                             "Sigma", "Tau",   "Upsilon", "Phi",  "Chi",     "Psi",
                                             "Omega"};
    for (int i = 0; i < 25; ++i) {
      if (!greekUpper[i]) continue;
      QByteArray lower(greekUpper[i]);
      lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
      t.insert(greekUpper[i], 913 + i);
      t.insert(lower, 945 + i);
    }
    return t;
  }();
  return table;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
void appendUtf8(QByteArray& out, char32_t code) {
  const QString s = QString::fromUcs4(&code, 1);
  out += s.toUtf8();
}

// The names HTML also reads without their ";" (the Latin-1 ones and the
// markup characters): "&copy 2024" and "?a=1&amp" hold references too.
bool readsWithoutSemicolon(int code) {
  return code == 32 || code == 34 || code == 38 || code == 60 || code == 62 || (code >= 161 && code <= 255);
}
constexpr int kLongestLegacyName = 6;  // "frac12", "middot"...

// Numbers 128 to 159 name what the page's code page (1252) puts there, as
// HTML reads them: "&#150;" is a dash, not a control character.
char32_t windowsCodeFor(qint64 code) {
  static const char16_t c1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return code >= 0x80 && code <= 0x9F ? c1[code - 0x80] : static_cast<char32_t>(code);
}

// The character a numeric reference stands for, as HTML reads it: what no
// character can be (zero, a surrogate half, a number past the last code
// point) shows as U+FFFD; 128 to 159 are what code page 1252 puts there.
char32_t numericReferenceCode(qint64 code) {
  if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  return windowsCodeFor(code);
}

}  // namespace

THtmlParser::THtmlParser(const QByteArray& text) : text_(text) {}

QByteArray THtmlParser::withoutNul(const QByteArray& raw) const {
  if (!raw.contains('\0')) return raw;
  const QByteArray replacement = characterBytes(0xFFFD, false);
  QByteArray out;
  out.reserve(raw.size());
  for (const char c : raw) {
    if (c == '\0') out += replacement;
    else out += c;
  }
  return out;
}

QByteArray THtmlParser::Attr(const QByteArray& name) const {
  for (const QByteArray& a : Attributes) {
    const qsizetype eq = a.indexOf('=');
    const QByteArray n = eq < 0 ? a : a.left(eq);
    if (n.compare(name, Qt::CaseInsensitive) == 0) return eq < 0 ? QByteArray() : a.mid(eq + 1);
  }
  return QByteArray();
}

bool THtmlParser::HasAttr(const QByteArray& name) const {
  for (const QByteArray& a : Attributes) {
    const qsizetype eq = a.indexOf('=');
    if ((eq < 0 ? a : a.left(eq)).compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QByteArray THtmlParser::characterBytes(char32_t code, bool named) const {
  QByteArray out;
  if (Encoding == rvhtmleUTF8) appendUtf8(out, code);
  else if (named && code < 256) out.append(static_cast<char>(code));
  else out = UnicodeToAnsi(CodePage, WideToRawString(QString::fromUcs4(&code, 1)));
  return out;
}

QByteArray THtmlParser::DecodeReference(const QByteArray& name) const {
  const auto& table = namedReferences();
  const auto it = table.constFind(name);
  if (it != table.constEnd()) return characterBytes(static_cast<char32_t>(*it), true);
  if (name.startsWith('#')) {
    bool ok = false;
    qint64 code = 0;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const QByteArray digits = name.mid(hex ? 2 : 1);
    if (digits.isEmpty()) return QByteArray();
    for (const char c : digits)
      if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
        return QByteArray();
    code = digits.toLongLong(&ok, hex ? 16 : 10);
    // Digits too many for a number name no character either.
    if (!ok) code = 0x7FFFFFFF;
    return characterBytes(numericReferenceCode(code), false);
  }
  return "&" + name + ";";
}

bool THtmlParser::readReference(const QByteArray& raw, qsizetype& i, bool inAttribute, QByteArray& out) const {
  const qsizetype n = raw.size();
  qsizetype j = i + 1;
  if (j < n && raw[j] == '#') {
    ++j;
    const bool hex = j < n && (raw[j] == 'x' || raw[j] == 'X');
    if (hex) ++j;
    const qsizetype digits = j;
    qint64 code = 0;
    for (; j < n; ++j) {
      const char c = raw[j];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      // Past the last character every number is as unusable as the next.
      code = std::min<qint64>(code * (hex ? 16 : 10) + d, 0x7FFFFFFF);
    }
    // "&#" without digits is text.
    if (j == digits) return false;
    if (j < n && raw[j] == ';') ++j;
    out += characterBytes(numericReferenceCode(code), false);
    i = j;
    return true;
  }
  while (j < n && isAsciiAlnum(raw[j])) ++j;
  const QByteArray name = raw.mid(i + 1, j - i - 1);
  if (name.isEmpty()) return false;
  const auto& table = namedReferences();
  // A blank written as a reference holds its place in text; in a value it
  // is the no-break space HTML makes of it.
  const auto put = [&](int code) {
    if (inAttribute && code == 32) code = 160;
    out += characterBytes(static_cast<char32_t>(code), true);
  };
  const bool semicolon = j < n && raw[j] == ';';
  const auto it = table.constFind(name);
  if (it != table.constEnd() && (semicolon || readsWithoutSemicolon(*it))) {
    // In a value, "&copy=2" is part of an address, not a reference.
    if (semicolon || !inAttribute || j >= n || raw[j] != '=') {
      put(*it);
      i = semicolon ? j + 1 : j;
      return true;
    }
    return false;
  }
  // In text the longest name HTML reads without ";" counts ("&copy2024");
  // in a value letters or digits after it make it part of the address.
  if (inAttribute) return false;
  for (qsizetype len = std::min<qsizetype>(name.size(), kLongestLegacyName); len >= 2; --len) {
    const QByteArray prefix = name.left(len);
    const auto p = table.constFind(prefix);
    if (p != table.constEnd() && readsWithoutSemicolon(*p)) {
      put(*p);
      i += 1 + len;
      return true;
    }
  }
  return false;
}

QByteArray THtmlParser::DecodeAttributeValue(const QByteArray& raw) const {
  if (!raw.contains('&')) return raw;
  QByteArray out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size();) {
    if (raw[i] == '&' && readReference(raw, i, true, out)) continue;
    out += raw[i++];
  }
  return out;
}

void THtmlParser::Next() {
  Attributes.clear();
  ReferenceBlank = false;
  if (AtEnd()) {
    Kind = htkText;
    Text.clear();
    return;
  }
  if (text_[pos_] == '<' && opensMarkup(pos_)) {
    if (text_.mid(pos_ + 1, 3) == "!--") readComment();
    else readTag();
  } else {
    readText();
  }
}

// A "<" before a blank, a digit or another sign is text, as a browser
// shows it ("a < b", "zpipe < in > out"); at the end of the text it is
// still read as a tag.
bool THtmlParser::opensMarkup(qsizetype at) const {
  if (at + 1 >= text_.size()) return true;
  const char c = text_[at + 1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

void THtmlParser::readComment() {
  Kind = htkComment;
  // "<!-->" and "<!--->" are whole comments, and "--!>" ends one too, as
  // a browser reads them. An unclosed comment runs to the end of the text.
  qsizetype stop = text_.size();
  if (text_.mid(pos_ + 4, 1) == ">") {
    stop = pos_ + 5;
  } else if (text_.mid(pos_ + 4, 2) == "->") {
    stop = pos_ + 6;
  } else {
    const qsizetype n = text_.size();
    for (qsizetype at = text_.indexOf("--", pos_ + 4); at >= 0; at = text_.indexOf("--", at + 1)) {
      if (at + 2 < n && text_[at + 2] == '>') {
        stop = at + 3;
        break;
      }
      if (at + 3 < n && text_[at + 2] == '!' && text_[at + 3] == '>') {
        stop = at + 4;
        break;
      }
    }
  }
  Text = withoutNul(text_.mid(pos_, stop - pos_));
  pos_ = stop;
}

void THtmlParser::readTag() {
  Kind = htkTag;
  const qsizetype n = text_.size();
  qsizetype i = pos_ + 1;
  const qsizetype nameStart = i;
  if (i < n) ++i;  // the name has at least one character, so "</p" keeps its "/"
  while (i < n && !isBlank(text_[i]) && text_[i] != '/' && text_[i] != '>') ++i;
  Text = withoutNul(text_.mid(nameStart, i - nameStart));
  if (i < n && isBlank(text_[i])) {
    while (i < n && text_[i] != '>') {
      while (i < n && isBlank(text_[i])) ++i;
      if (i >= n || text_[i] == '>') break;
      const qsizetype an = i;
      while (i < n && !isBlank(text_[i]) && text_[i] != '=' && text_[i] != '>') ++i;
      QByteArray entry = withoutNul(text_.mid(an, i - an));
      while (i < n && isBlank(text_[i])) ++i;
      if (i < n && text_[i] == '=') {
        ++i;
        while (i < n && isBlank(text_[i])) ++i;
        QByteArray value;
        if (i < n && (text_[i] == '"' || text_[i] == '\'')) {
          const char quote = text_[i];
          ++i;
          qsizetype q = text_.indexOf(quote, i);
          if (q < 0) q = n;
          value = text_.mid(i, q - i);
          i = q < n ? q + 1 : n;
        } else {
          const qsizetype vs = i;
          while (i < n && !isBlank(text_[i]) && text_[i] != '>') ++i;
          value = text_.mid(vs, i - vs);
        }
        if (i < n && text_[i] == ' ') ++i;
        entry += '=';
        entry += DecodeAttributeValue(withoutNul(value));
      }
      Attributes.append(entry);
    }
  }
  if (i < n && text_[i] == '/') ++i;
  if (i < n && text_[i] == '>') ++i;
  pos_ = i;
}

QByteArray THtmlParser::ReadRawText(const QByteArray& elementName) {
  const qsizetype n = text_.size();
  const QByteArray endTag = "</" + elementName.toLower();
  qsizetype at = pos_;
  qsizetype stop = n;
  while ((at = text_.indexOf("</", at)) >= 0) {
    // Only the element's own end tag, in any case, followed by a blank,
    // "/", ">" or the end: "</scripts" or "</b>" end nothing.
    const qsizetype after = at + endTag.size();
    if (after <= n && qstrnicmp(text_.constData() + at, endTag.constData(), endTag.size()) == 0 &&
        (after == n || isBlank(text_[after]) || text_[after] == '/' || text_[after] == '>')) {
      stop = at;
      break;
    }
    at += 2;
  }
  const QByteArray raw = text_.mid(pos_, stop - pos_);
  Line += static_cast<int>(raw.count('\n'));
  pos_ = stop;
  return withoutNul(raw);
}

void THtmlParser::SkipLineBreak() {
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') {
    ++pos_;
    ++Line;
  }
}

QByteArray THtmlParser::DecodeText(const QByteArray& raw, bool* referenceBlank) const {
  if (referenceBlank) *referenceBlank = false;
  QByteArray out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size();) {
    const char c = raw[i];
    // A NUL in a page's text shows nothing, as in a browser; the text goes
    // on after it.
    if (c == '\0') {
      ++i;
      continue;
    }
    if (CollapseSpaces && isBlank(c)) {
      int breaks = 0;
      for (; i < raw.size() && (isBlank(raw[i]) || raw[i] == '\0'); ++i)
        if (raw[i] == '\n' || (raw[i] == '\r' && (i + 1 >= raw.size() || raw[i + 1] != '\n'))) ++breaks;
      if (KeepLineBreaks && breaks > 0) {
        while (out.endsWith(' ')) out.chop(1);
        out += QByteArray(breaks, '\n');
      } else {
        out += ' ';
      }
      continue;
    }
    if (c == '&') {
      const qsizetype before = out.size();
      if (readReference(raw, i, false, out)) {
        if (referenceBlank && out.indexOf(' ', before) >= 0) *referenceBlank = true;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

QByteArray THtmlParser::expandTabs(const QByteArray& text) {
  // A tab stands for the blanks up to the next stop of eight columns, as a
  // browser sets text whose white space is kept; columns count characters
  // from the line's start, across the tags within it.
  if (!text.contains('\t')) {
    for (const char c : text) {
      if (c == '\n' || c == '\r') column_ = 0;
      else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) column_ = (column_ + 1) % 8;
    }
    return text;
  }
  QByteArray out;
  out.reserve(text.size() + 8 * text.count('\t'));
  for (const char c : text) {
    if (c == '\t') {
      // A page of tabs alone grows by a bounded number of blanks: past it
      // a tab is one blank.
      const int blanks = tabBlanks_ < kMaxTabBlanks ? 8 - column_ : 1;
      tabBlanks_ += blanks - 1;
      out.append(blanks, ' ');
      column_ = (column_ + blanks) % 8;
      continue;
    }
    if (c == '\n' || c == '\r') column_ = 0;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) column_ = (column_ + 1) % 8;
    out += c;
  }
  return out;
}

void THtmlParser::readText() {
  Kind = htkText;
  const qsizetype n = text_.size();
  qsizetype end = pos_;
  while (end < n && !(text_[end] == '<' && opensMarkup(end)) && text_[end] != '\n') ++end;
  if (end < n && text_[end] == '\n') {
    ++end;
    ++Line;
  }
  const QByteArray raw = text_.mid(pos_, end - pos_);
  pos_ = end;
  QByteArray out = DecodeText(raw, &ReferenceBlank);
  qsizetype first = 0;
  while (first < raw.size() && raw[first] == '\0') ++first;
  if (CollapseSpaces && PrevSpace && out.startsWith(' ') && first < raw.size() && isBlank(raw[first]))
    out.remove(0, 1);
  if (!out.isEmpty()) PrevSpace = out.endsWith(' ') || (KeepLineBreaks && out.endsWith('\n'));
  if (!CollapseSpaces) {
    out.replace("\r\n", "\r");
    out = expandTabs(out);
  } else {
    column_ = 0;
  }
  Text = out;
}

}  // namespace tavolin
