/*
 * Edits and converts the engine's item text, held in byte strings either as 8-bit code-page text
 * or as UTF-16 with the low byte first, and provides the text services that layout and export
 * need. Code-page conversion goes through iconv in convert. There is a byte-for-byte shortcut for
 * ASCII text, and a fallback to the process-wide default code page in g_defaultCodePage, which
 * SetRVDefaultAnsiCodePage also passes on to metafile text. The editing helpers take 1-based
 * character indices and step by one or two bytes, as the rvioUnicode option bit selects. Line
 * breaking gives each code unit a class, compares pairs of classes through kPairTable while
 * scanning backwards, and leaves cluster boundaries and text direction to Qt.
 */
#include "richtext/document/RVUni.h"

#include <iconv.h>

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <vector>

#include "platform/metafile/MetafileText.h"
#include "richtext/document/RVTypes.h"

namespace tavolin {

namespace {

// Shared by every conversion below and by KeyboardCodePage; it changes only through
// SetRVDefaultAnsiCodePage.
int g_defaultCodePage = 1252;

// Reads code unit `unit` as low byte plus high byte shifted by 8; the caller must keep unit * 2 +
// 1 inside s.
char16_t unitAt(const QByteArray& s, int unit) {
  const auto lo = static_cast<unsigned char>(s[unit * 2]);
  const auto hi = static_cast<unsigned char>(s[unit * 2 + 1]);
  return static_cast<char16_t>(lo | (hi << 8));
}

// iconv's name for a Windows code page.
QByteArray iconvName(int codePage) {
  // Most pages are named by prefixing "CP", so 1251 becomes "CP1251"; only the four pages listed
  // need other names.
  switch (codePage) {
    case 1: return "CP437";
    case 2: return "MACINTOSH";
    case 1361: return "JOHAB";
    case 65001: return "UTF-8";
    default: return "CP" + QByteArray::number(codePage);
  }
}

// Converts with iconv; false when the code page is unknown. Characters that
// cannot be converted become `bad` (one per input character).
bool convert(const QByteArray& from, const QByteArray& to, const QByteArray& in, int inUnit,
             const QByteArray& bad, QByteArray& out) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open(to.constData(), from.constData());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  out.reserve(in.size() * 2 + 16);
  char* inp = const_cast<char*>(in.constData());
  size_t inLeft = static_cast<size_t>(in.size());
  char buf[4096];
  // Output goes through a 4096-byte buffer; E2BIG only means the buffer filled, and its bytes were
  // already appended, so the loop just runs again.
  while (inLeft > 0) {
    char* outp = buf;
    size_t outLeft = sizeof(buf);
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    out.append(buf, static_cast<qsizetype>(outp - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or incomplete input: one replacement for the character
      // (a surrogate pair counts as one), then go on after it.
      size_t skip = static_cast<size_t>(inUnit);
      // A high surrogate with its low half still waiting is skipped as one character, so an
      // unconvertible pair such as D83D DE00 gives a single replacement, not two.
      if (inUnit == 2 && inLeft >= 4) {
        const auto u = static_cast<char16_t>(static_cast<unsigned char>(inp[0]) |
                                             (static_cast<unsigned char>(inp[1]) << 8));
        if (u >= 0xD800 && u < 0xDC00) skip = 4;
      }
      skip = std::min(skip, inLeft);
      out.append(bad);
      inp += skip;
      inLeft -= skip;
      // Resets the conversion state after the skip, so the next character is read afresh.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* outp = buf;
  size_t outLeft = sizeof(buf);
  // Flushes any closing shift sequence that a stateful encoding still owes.
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  out.append(buf, static_cast<qsizetype>(outp - buf));
  iconv_close(cd);
  return true;
}

}  // namespace

int RVDefaultAnsiCodePage() { return g_defaultCodePage; }
void SetRVDefaultAnsiCodePage(int codePage) {
  // Zero or negative values restore 1252.
  g_defaultCodePage = codePage > 0 ? codePage : 1252;
  // Metafiles read text of DEFAULT_CHARSET fonts in the same code page.
  SetMetafileDefaultCodePage(g_defaultCodePage);
}

void CheckUnicodeByteLength(qsizetype byteLength) {
  if (byteLength % 2 != 0) throw ERichTextError("Can't perform Unicode operation");
}

// Unicode text counts two bytes per character, so an odd trailing byte is not counted.
int CharLength(const QByteArray& s, int itemOptions) {
  return static_cast<int>((itemOptions & rvioUnicode) ? s.size() / 2 : s.size());
}

// Out-of-range requests are trimmed rather than rejected; from = -1, count = 5 becomes from = 1,
// count = 3, because the two positions before 1 are taken off the count.
QByteArray CopyCharacters(const QByteArray& s, int from, int count, int itemOptions) {
  const int w = (itemOptions & rvioUnicode) ? 2 : 1;
  const int len = CharLength(s, itemOptions);
  if (from < 1) {
    count += from - 1;
    from = 1;
  }
  if (count <= 0 || from > len) return {};
  count = std::min(count, len - from + 1);
  return s.mid(static_cast<qsizetype>(from - 1) * w, static_cast<qsizetype>(count) * w);
}

// An index outside 1..len or a count of zero or less leaves s unchanged; otherwise count is cut at
// the end of the text.
void DeleteCharacters(QByteArray& s, int index, int count, int itemOptions) {
  const int w = (itemOptions & rvioUnicode) ? 2 : 1;
  const int len = CharLength(s, itemOptions);
  if (index < 1 || index > len || count <= 0) return;
  count = std::min(count, len - index + 1);
  s.remove(static_cast<qsizetype>(index - 1) * w, static_cast<qsizetype>(count) * w);
}

void InsertCharacters(const QByteArray& sub, QByteArray& s, int index, int itemOptions) {
  const int w = (itemOptions & rvioUnicode) ? 2 : 1;
  const int len = CharLength(s, itemOptions);
  // An index past the end appends: with len 3, index 10 becomes 4 and sub goes in at byte 3 * w.
  index = std::clamp(index, 1, len + 1);
  s.insert(static_cast<qsizetype>(index - 1) * w, sub);
}

bool IsSpaceAt(const QByteArray& s, int index, int itemOptions) {
  if (index < 1 || index > CharLength(s, itemOptions)) return false;
  // In Unicode text, a space needs a zero high byte as well.
  if (itemOptions & rvioUnicode) return s[(index - 1) * 2] == ' ' && s[(index - 1) * 2 + 1] == 0;
  return s[index - 1] == ' ';
}

int FindWideChar(const QByteArray& s, int startUnit, char16_t ch, int count) {
  const int units = static_cast<int>(s.size() / 2);
  // Looks at no more than count units from startUnit and stops at the end of s; the result is a
  // 0-based unit index, unlike the 1-based helpers above.
  for (int i = startUnit; i < units && i < startUnit + count; ++i)
    if (unitAt(s, i) == ch) return i;
  return -1;
}

// Unlisted charsets give 0, the value the header reserves for the system default.
int CharsetToCodePage(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 2;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 1;
    default: return 0;
  }
}

// Unlisted charsets give 1024; the three charsets grouped on one case give 0.
int CharsetToLanguage(int charset) {
  switch (charset) {
    case 0: return 1033;
    case 1: case 178: case 186: return 0;
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 204: return 1049;
    case 222: return 1054;
    default: return 1024;
  }
}

namespace {

// Code pages whose first 128 characters are ASCII, so that ASCII text
// converts byte for byte without iconv.
bool keepsAscii(int codePage) {
  switch (codePage) {
    // The Windows pages 1250..1258 come from the default branch.
    case 1: case 2: case 874: case 932: case 936: case 949: case 950: case 65001: return true;
    default: return codePage >= 1250 && codePage <= 1258;
  }
}

bool isAscii8(const QByteArray& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool isAscii16(const QByteArray& s) {
  // A trailing odd byte is ignored.
  for (qsizetype i = 0; i + 1 < s.size(); i += 2)
    if (s[i + 1] != 0 || static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

}  // namespace

QByteArray AnsiToUnicode(int codePage, const QByteArray& s) {
  if (s.isEmpty()) return {};
  // Shortcut: each byte is widened with a zero high byte, so "Ab" becomes 41 00 62 00. Code page 0
  // is judged as the default page.
  if (keepsAscii(codePage > 0 ? codePage : g_defaultCodePage) && isAscii8(s)) {
    QByteArray wide(s.size() * 2, '\0');
    for (qsizetype i = 0; i < s.size(); ++i) wide[i * 2] = s[i];
    return wide;
  }
  QByteArray out;
  // The replacement is the two-byte UTF-16 "?", one for each input byte iconv rejects. The given
  // page is tried first, then the default page.
  if (codePage > 0 && convert(iconvName(codePage), "UTF-16LE", s, 1, QByteArray("?\0", 2), out))
    return out;
  if (convert(iconvName(g_defaultCodePage), "UTF-16LE", s, 1, QByteArray("?\0", 2), out))
    return out;
  out.clear();
  // If neither page is known to iconv, every input byte becomes a UTF-16 "?".
  for (qsizetype i = 0; i < s.size(); ++i) out.append("?\0", 2);
  return out;
}

QByteArray UnicodeToAnsi(int codePage, const QByteArray& s) {
  // Throws for an odd byte count before any work, so even empty results need a well-formed length.
  CheckUnicodeByteLength(s.size());
  if (s.isEmpty()) return {};
  if (keepsAscii(codePage > 0 ? codePage : g_defaultCodePage) && isAscii16(s)) {
    QByteArray narrow(s.size() / 2, '\0');
    for (qsizetype i = 0; i < narrow.size(); ++i) narrow[i] = s[i * 2];
    return narrow;
  }
  QByteArray out;
  if (codePage > 0 && convert("UTF-16LE", iconvName(codePage), s, 2, "?", out)) return out;
  if (convert("UTF-16LE", iconvName(g_defaultCodePage), s, 2, "?", out)) return out;
  // Final fallback: one "?" per code unit, so a surrogate pair yields two.
  return QByteArray(s.size() / 2, '?');
}

// The inverse of RawToWideString; bytes are written low first, matching unitAt.
QByteArray WideToRawString(const QString& w) {
  QByteArray out;
  out.resize(w.size() * 2);
  for (qsizetype i = 0; i < w.size(); ++i) {
    const char16_t u = w[i].unicode();
    out[i * 2] = static_cast<char>(u & 0xFF);
    out[i * 2 + 1] = static_cast<char>(u >> 8);
  }
  return out;
}

QString RawToWideString(const QByteArray& raw) {
  QString out;
  const qsizetype n = raw.size() / 2;
  out.resize(n);
  for (qsizetype i = 0; i < n; ++i) out[i] = QChar(unitAt(raw, static_cast<int>(i)));
  return out;
}

// The first unit is read low byte first: FEFF means the order is already right, and FFFE means
// every following pair of bytes must be swapped. A trailing odd byte stays in place.
void SkipByteOrderMark(QByteArray& s) {
  if (s.size() < 2) return;
  const char16_t first = unitAt(s, 0);
  if (first == 0xFEFF) {
    s.remove(0, 2);
  } else if (first == 0xFFFE) {
    s.remove(0, 2);
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
  }
}

int KeyboardCodePage() { return g_defaultCodePage; }

QByteArray KeyboardAnsiToUnicode(const QByteArray& s) { return AnsiToUnicode(KeyboardCodePage(), s); }

QByteArray GetDisplayText(const QByteArray& s, int itemOptions, bool allCaps, int codePage,
                          bool lastPart, bool removeZeroWidth, bool showSoftHyphens) {
  const bool unicode = itemOptions & rvioUnicode;
  if (!unicode) {
    if (!allCaps) return s;
    // 8-bit text is upper-cased by a round trip through UTF-16 in the same code page, so an
    // upper-case letter the page lacks comes back as "?".
    return UnicodeToAnsi(codePage, WideToRawString(RawToWideString(AnsiToUnicode(codePage, s)).toUpper()));
  }
  QString w = RawToWideString(s);
  if (allCaps) w = w.toUpper();
  // Soft hyphens (00AD) become 00AC when shown, or zero-width spaces when hidden. The one
  // exception is the last character of the item's last part, which is left unchanged.
  for (qsizetype i = 0; i < w.size(); ++i) {
    if (w[i] != QChar(0xAD)) continue;
    if (showSoftHyphens) w[i] = QChar(0xAC);
    else if (!(lastPart && i == w.size() - 1)) w[i] = QChar(0x200B);
  }
  // Runs after the loop, so hidden soft hyphens disappear here together with zero-width spaces
  // already in the text.
  if (removeZeroWidth) w.remove(QChar(0x200B));
  return WideToRawString(w);
}

QByteArray UnicodeToHTML(const QByteArray& s, bool htmlCode, THTMLBlankEdges* edges) {
  CheckUnicodeByteLength(s.size());
  const int n = static_cast<int>(s.size() / 2);
  QByteArray out;
  out.reserve(s.size());
  // Without edges, the text counts as a whole line: a leading or trailing blank becomes &nbsp;.
  const THTMLBlankEdges alone;
  const THTMLBlankEdges& at = edges ? *edges : alone;
  bool prevPlainBlank = at.blankBefore;
  for (int i = 0; i < n; ++i) {
    char16_t u = unitAt(s, i);
    // Every unit of 128 or above becomes a decimal reference. D83D DE00 combines to 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written as &#128512;. A high surrogate without a low half is
    // written as its own reference.
    if (u >= 128) {
      char32_t cp = u;
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
        const char16_t lo = unitAt(s, i + 1);
        if (lo >= 0xDC00 && lo < 0xE000) {
          cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
      out += "&#" + QByteArray::number(static_cast<uint>(cp)) + ';';
      prevPlainBlank = false;
      continue;
    }
    const char c = static_cast<char>(u);
    // In htmlCode mode ASCII is copied as it is, but it still ends any run of plain blanks.
    if (htmlCode) {
      out += c;
      prevPlainBlank = false;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; prevPlainBlank = false; break;
      case '<': out += "&lt;"; prevPlainBlank = false; break;
      case '>': out += "&gt;"; prevPlainBlank = false; break;
      case ' ':
        // Consecutive blanks alternate: in "a   b" the first blank stays plain, the second becomes
        // &nbsp; and the third is plain again. A last blank is &nbsp; when the piece ends the
        // line.
        if (prevPlainBlank || (i == n - 1 && at.lineEnd)) {
          out += "&nbsp;";
          prevPlainBlank = false;
        } else {
          out += ' ';
          prevPlainBlank = true;
        }
        break;
      default: out += c; prevPlainBlank = false; break;
    }
  }
  // For empty text the loop never runs, so blankBefore passes straight through to the next piece.
  if (edges) edges->endsWithPlainBlank = prevPlainBlank;
  return out;
}

// ---- line breaking ----------------------------------------------------------

namespace {

// The order of these 20 classes is the row and column order of kPairTable; GetLineBreakClass
// returns these values.
enum LB { OP, CL, QU, GL, NS, EX, SY, IS, PR, PO, NU, AL, ID, IN, HY, BA, BB, B2, ZW, CM };

// Rows are indexed by the class of the unit before a place and columns by the class of the next
// non-blank unit after it. FindLineBreakBefore reads the entry as the action.
const unsigned char kPairTable[20][20] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1},
    {0, 2, 1, 1, 2, 2, 2, 2, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
    {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {1, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1},
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},
};

bool isBlank(char16_t u) { return u == ' '; }

}  // namespace

// Single characters listed by the switch take priority; then digit ranges, combining marks, small
// kana and wide ideographic ranges are tested in that order. Everything else is AL.
int GetLineBreakClass(char16_t c) {
  switch (c) {
    case '(': case '[': case '{': return OP;
    case ')': case ']': case '}': return CL;
    case '"': case '\'': case 171: case 187: return QU;
    case 160: return GL;
    case '!': case '?': return EX;
    case '/': return SY;
    case ',': case '.': case ':': case ';': case 1417: return IS;
    case '$': case '+': case '\\': case 163: case 164: case 165: case 177: case 2546: case 2547:
      return PR;
    case '%': case 162: case 176: return PO;
    case '\t': case '|': case 173: case 1418: return BA;
    case '-': return HY;
    case 180: case 712: case 716: return BB;
    case 0x200B: return ZW;
    case 0x2014: return B2;
    case 0x2024: case 0x2025: case 0x2026: return IN;
    case 0x2010: case 0x2013: return BA;
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: return CL;
    case 0x300C: case 0x300E: case 0xFF08: return OP;
    case 0x300D: case 0x300F: case 0xFF09: return CL;
    case 0x30FC: return NS;
    default: break;
  }
  if (c >= '0' && c <= '9') return NU;
  if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return NU;
  // Decimal digits of the Indic scripts (Devanagari to Malayalam): xx66..xx6F.
  if (c >= 0x0966 && c <= 0x0D6F && (c & 0x7F) >= 0x66 && (c & 0x7F) <= 0x6F) return NU;
  if (c >= 0x0E50 && c <= 0x0E59) return NU;
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
      (c >= 0x0591 && c <= 0x05BD) || (c >= 0x064B && c <= 0x065F) ||
      (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F))
    return CM;
  // Indic vowel signs and other marks (Devanagari to Malayalam).
  if (c >= 0x0900 && c <= 0x0D7F) {
    // Offsets inside a 128-unit Indic block: 0x093E has offset 3E and counts as a combining mark.
    const int low = c & 0x7F;
    if (low <= 0x03 || (low >= 0x3C && low <= 0x4D) || (low >= 0x51 && low <= 0x57) ||
        low == 0x62 || low == 0x63)
      return CM;
  }
  // Small kana are non-starters.
  if ((c >= 0x3041 && c <= 0x3049 && (c & 1)) || c == 0x3063 || c == 0x3083 || c == 0x3085 ||
      c == 0x3087 || c == 0x308E || (c >= 0x30A1 && c <= 0x30A9 && (c & 1)) || c == 0x30C3 ||
      c == 0x30E3 || c == 0x30E5 || c == 0x30E7 || c == 0x30EE || c == 0x30F5 || c == 0x30F6)
    return NS;
  if ((c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3040 && c <= 0x30FF) ||
      (c >= 0x3100 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFF00 && c <= 0xFF60))
    return ID;
  return AL;
}

int FindLineBreakBefore(const char16_t* s, int from, int to, int index, bool skipTrailingBlank) {
  // An index at or past `to` is pulled back to the last unit; a search that would start at `from`
  // or before finds nothing.
  if (index >= to) index = to - 1;
  if (index <= from) return -1;
  if (skipTrailingBlank && isBlank(s[index])) {
    if (index - 1 <= from) return -1;
    --index;
  }
  // The unit that follows a place is the next non-blank one, which may lie
  // beyond the start of the search; a long run of blanks counts as the end.
  constexpr int kBlankLookAhead = 256;
  // next is the first non-blank unit at or after index. When there is none before `to`, or the
  // 256-unit look-ahead runs out, it is -1 and the text counts as ending there.
  int next = index;
  while (next < to && next - index < kBlankLookAhead && isBlank(s[next])) ++next;
  if (next >= to || isBlank(s[next])) next = -1;
  for (int i = index - 1; i >= from; --i) {
    const char16_t u = s[i];
    if (isBlank(u)) continue;
    const bool blankAfter = isBlank(s[i + 1]);
    // With no unit after, a break is allowed only where a blank follows. Otherwise the pair entry
    // decides: 0 always allows a break, 1 allows it only before a blank, and any other value
    // forbids it.
    const int action = next < 0 ? (blankAfter ? 0 : 2)
                                : kPairTable[GetLineBreakClass(u)][GetLineBreakClass(s[next])];
    if (action == 0 || (action == 1 && blankAfter)) {
      int result = i;
      while (result + 1 < index && isBlank(s[result + 1])) ++result;
      return result;
    }
    // Blanks were skipped, so i is the next non-blank unit for the place before it.
    next = i;
  }
  return -1;
}

int FindLineBreakBefore(const QByteArray& s, int index, bool skipTrailingBlank) {
  const int n = static_cast<int>(s.size() / 2);
  // The text is copied out as code units; index stays a 0-based unit index.
  std::vector<char16_t> units(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) units[static_cast<size_t>(i)] = unitAt(s, i);
  return FindLineBreakBefore(units.data(), 0, n, index, skipTrailingBlank);
}

QByteArray FileNameToItemText(int codePage, const QString& name) {
  const QByteArray ansi = UnicodeToAnsi(codePage, WideToRawString(name));
  // The code-page bytes are kept only if they convert back to exactly the same name; otherwise
  // UTF-8 keeps every character.
  if (RawToWideString(AnsiToUnicode(codePage, ansi)) == name) return ansi;
  return name.toUtf8();
}

QString ItemTextToFileName(int codePage, const QByteArray& text) {
  bool high = false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) high = true;
  if (high) {
    // Written as UTF-8 only when the code page could not hold it.
    const QString utf8 = QString::fromUtf8(text);
    // Bytes are taken as UTF-8 only if they decode cleanly, re-encode to the same bytes, and are
    // what FileNameToItemText would itself have written for that name. Pure ASCII and any other
    // bytes are read through the code page.
    if (!utf8.contains(QChar::ReplacementCharacter) && utf8.toUtf8() == text &&
        FileNameToItemText(codePage, utf8) == text)
      return utf8;
  }
  return RawToWideString(AnsiToUnicode(codePage, text));
}

// ------------------------------------------------------------- clusters

namespace {

// Longer clusters than this are cut: they only come from crafted text.
constexpr int kClusterWindow = 64;

}  // namespace

int PrevClusterBoundary(const char16_t* s, int length, int pos) {
  // A window of up to 64 units on each side of pos is handed to the boundary finder; positions in
  // the window are offset by `from`.
  pos = std::clamp(pos, 0, length);
  if (pos == 0) return 0;
  // The text after pos decides whether pos itself splits a cluster.
  const int from = std::max(0, pos - kClusterWindow), to = std::min(length, pos + kClusterWindow);
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(s + from), to - from);
  f.setPosition(pos - from);
  const qsizetype b = f.toPreviousBoundary();
  // If the finder finds no boundary, the result falls back to a single step back.
  return b < 0 ? pos - 1 : from + int(b);
}

int NextClusterBoundary(const char16_t* s, int length, int pos) {
  pos = std::clamp(pos, 0, length);
  if (pos == length) return length;
  const int from = std::max(0, pos - kClusterWindow), to = std::min(length, pos + kClusterWindow);
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(s + from), to - from);
  f.setPosition(pos - from);
  const qsizetype b = f.toNextBoundary();
  // If there is no boundary, or none beyond pos, the result is a single step forward, so a caller
  // moving through the text always advances.
  return b < 0 || from + int(b) <= pos ? pos + 1 : from + int(b);
}

bool HasRightToLeftChars(const QString& s) {
  // Each UTF-16 unit is tested separately. Strong right-to-left letters count, and so do
  // right-to-left embeddings, overrides and isolates.
  for (const QChar ch : s) {
    switch (ch.direction()) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace tavolin
