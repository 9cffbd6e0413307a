/*
 * Turns document text, fonts and colours into HTML pieces and provides the conversions the drawing
 * code uses. Text and attribute values are escaped through one shared table of markup references,
 * Symbol-font bytes become named or numeric character references, and colours become #RRGGBB
 * strings. Each font open-tag routine has a close-tag partner that tests the same conditions, so
 * callers must pass the same run and default font to both. Closing tags come out in reverse order,
 * which keeps the nesting valid. The remaining routines scale between 96-dpi screen units and
 * device units and remap colours for printer, grey-scale and black-and-white output.
 */
#include "richtext/io/RVFuncs.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include "richtext/document/RVGraphic.h"

#include "richtext/style/RVStyle.h"

#include <cmath>

namespace tavolin {

namespace {

// Case-insensitive comparison, used for font face names.
bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The reference that stands for a character that would be read as markup
// (the quote only inside attributes); nullptr for any other character.
const char* markupReference(char32_t c, bool inAttribute) {
  // Only the three markup characters and, inside attributes, the double quote need references;
  // sharing this table keeps text and attribute escaping consistent.
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return inAttribute ? "&quot;" : nullptr;
    default:
      return nullptr;
  }
}

// Names of the Symbol font's characters (bytes 32..254); nullptr: the byte
// stands for itself; "": the byte is dropped.
const char* symbolEntry(int b) {
  static const char* const upper[26] = {"Alpha", "Beta",    "Chi",   "Delta", "Epsilon", "Phi",     "Gamma",
                                        "Eta",   "Iota",    "#977",  "Kappa", "Lambda",  "Mu",      "Nu",
                                        "Omicron", "Pi",    "Theta", "Rho",   "Sigma",   "Tau",     "Upsilon",
                                        "sigmaf", "Omega",  "Xi",    "Psi",   "Zeta"};
  static const char* const lower[26] = {"alpha", "beta",    "chi",   "delta", "epsilon", "#981",    "gamma",
                                        "eta",   "iota",    "phi",   "kappa", "lambda",  "mu",      "nu",
                                        "omicron", "pi",    "theta", "rho",   "sigma",   "tau",     "upsilon",
                                        "#982",  "omega",   "xi",    "psi",   "zeta"};
  static const char* const high[] = {
      /*161*/ "#978",  "prime",  "le",     "frasl",  "infin",  "fnof",   "clubs",   "diams",  "hearts", "spades",
      /*171*/ "harr",  "larr",   "uarr",   "rarr",   "darr",   "#176",   "plusmn",  "Prime",  "ge",     "times",
      /*181*/ "prop",  "part",   "bull",   "divide", "ne",     "equiv",  "asymp",   "hellip", "|",      "-",
      /*191*/ "crarr", "alefsym", "image", "real",   "weierp", "otimes", "oplus",   "",       "cap",    "cup",
      /*201*/ "sup",   "supe",   "nsub",   "sub",    "sube",   "isin",   "notin",   "ang",    "nabla",  "reg",
      /*211*/ "copy",  "trade",  "prod",   "radic",  "sdot",   "not",    "and",     "or",     "hArr",   "lArr",
      /*221*/ "uArr",  "rArr",   "dArr",   "loz",    "lang",   "reg",    "copy",    "trade",  "sum",    "/",
      /*231*/ "|",     "\\",     "/",      "|",      "\\",     "/",      "{",       "\\",     "|",      "euro",
      /*241*/ "rang",  "int",    "#8992",  "|",      "#8993",  "\\",     "|",       "/",      "\\",     "|",
      /*251*/ "/",     "\\",     "}",      "/"};
  // A few punctuation bytes outside the letter ranges have their own names; all other bytes fall
  // through to the range checks below.
  switch (b) {
    case 34:
      return "forall";
    case 36:
      return "exist";
    case 39:
      return "?";
    case 64:
      return "cong";
    case 92:
      return "there4";
    case 94:
      return "perp";
    case 96:
      return "-";
    default:
      break;
  }
  // Letters index the two 26-entry tables by their offset from 'A' or 'a', so byte 65 gives the
  // first entry of upper.
  if (b >= 65 && b <= 90) return upper[b - 65];
  if (b >= 97 && b <= 122) return lower[b - 97];
  // This whole range has no entry and is dropped from the output.
  if (b >= 127 && b <= 160) return "";
  if (b >= 161 && b <= 254) return high[b - 161];
  return nullptr;
}

void appendSymbol(QByteArray& out, int b) {
  // Bytes outside 32..254 are skipped, which also drops wide code units that MakeHTMLCharRefsW
  // could not bring into that range.
  if (b < 32 || b > 254) return;
  const char* e = symbolEntry(b);
  if (!e) {
    // stands for itself, but never as markup
    if (const char* ref = markupReference(char32_t(b), false))
      out.append(ref);
    else
      out.append(char(b));
    return;
  }
  const size_t len = std::strlen(e);
  if (len == 0) return;
  // A one-character entry is written as that character, escaped as text.
  if (len == 1) {
    // a single character entry stands for itself, escaped as text
    out.append(EscapeHTML(QByteArray(e, 1)));
    return;
  }
  // Longer entries are wrapped as a reference; entries beginning with '#' therefore become numeric
  // references.
  out.append('&');
  out.append(e);
  out.append(';');
}

// Quoted form, ready to follow an attribute's equals sign.
QByteArray colorAttr(TColor c) { return HtmlColorString(c, true); }

}  // namespace

QByteArray HtmlColorString(TColor color, bool quoted) {
  // No colour gives an empty value (a pair of quotes when quoted) rather than a colour.
  if (color == clNone) return quoted ? QByteArray("\"\"") : QByteArray();
  if (color == clWindowText) color = clBlack;
  const std::int32_t rgb = ColorToRGB(color);
  char buf[8];
  // The low byte is printed first, so a value of 0x0000FF gives #FF0000.
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  QByteArray s(buf);
  return quoted ? '"' + s + '"' : s;
}

QByteArray HtmlBackColorString(TColor color) {
  // CSS background values use the keyword transparent when there is no colour.
  return color == clNone ? QByteArray("transparent") : HtmlColorString(color, false);
}

QByteArray GetHTMLTitleAttr(int kind, const QByteArray& hint) {
  // Only kind 1 builds a title attribute; any other kind, or an empty hint, returns the hint
  // unchanged.
  if (kind != 1 || hint.isEmpty()) return hint;
  QByteArray h = hint;
  // Double quotes become single quotes, so the hint survives inside the quoted attribute.
  h.replace('"', '\'');
  return "title=\"" + EscapeHTMLAttr(h) + "\"";
}

QByteArray ConvertBackslashes(const QByteArray& s) {
  QByteArray r = s;
  r.replace('\\', '/');
  return r;
}

void AddWithSpace(QByteArray& s, const QByteArray& part) {
  // Adds a blank only between two non-empty parts; an empty part leaves s as it was.
  if (s.isEmpty())
    s = part;
  else if (!part.isEmpty())
    s += ' ' + part;
}

int PointsToHTMLFontSize(int points) {
  // Maps points onto the seven HTML font sizes: 11pt gives 3, and anything above 24pt gives 7.
  if (points <= 8) return 1;
  if (points <= 10) return 2;
  if (points <= 12) return 3;
  if (points <= 14) return 4;
  if (points <= 18) return 5;
  if (points <= 24) return 6;
  return 7;
}

QByteArray EscapeHTML(const QByteArray& s, bool noEscape) {
  // With noEscape the bytes pass through untouched.
  if (noEscape) return s;
  QByteArray r;
  r.reserve(s.size() + s.size() / 8);
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (const char* ref = markupReference(char32_t(c), false)) {
      r.append(ref);
    } else if (c == ' ') {
      // a run of n blanks (n >= 2) becomes n - 1 "&nbsp;" and one blank
      qsizetype n = 1;
      while (i + n < s.size() && s[i + n] == ' ') ++n;
      // Browsers collapse consecutive blanks, so all but the last become non-breaking: "a   b"
      // with three blanks gives a&nbsp;&nbsp; b.
      for (qsizetype k = 0; k < n - 1; ++k) r.append("&nbsp;");
      r.append(' ');
      // Skips the rest of the run; the loop's own ++i then moves past its last blank.
      i += n - 1;
    } else {
      r.append(c);
    }
  }
  return r;
}

QByteArray EscapeHTMLAttr(const QByteArray& s) {
  QByteArray r;
  r.reserve(s.size());
  for (char c : s) {
    // Unlike EscapeHTML, this also escapes double quotes and leaves runs of blanks alone.
    if (const char* ref = markupReference(char32_t(c), true))
      r.append(ref);
    else
      r.append(c);
  }
  return r;
}

QByteArray HtmlCharRef(char32_t cp) { return "&#" + QByteArray::number(static_cast<uint>(cp)) + ';'; }

QByteArray EscapeHTMLAttr(const QString& s) {
  QByteArray r;
  r.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    char32_t cp = s[i].unicode();
    // A valid surrogate pair is combined into one code point and both units are consumed; a lone
    // surrogate stays a single unit.
    if (QChar::isHighSurrogate(cp) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
      ++i;
    }
    // Every non-ASCII code point becomes a decimal reference, so U+00E9 gives &#233;.
    if (cp >= 0x80) {
      r.append(HtmlCharRef(cp));
      continue;
    }
    if (const char* ref = markupReference(cp, true))
      r.append(ref);
    else if (cp >= 0x20 || cp == '\t')
      r.append(char(cp));
    else
      r.append(' ');  // control characters never reach an attribute
  }
  return r;
}

QByteArray MakeHTMLCharRefsA(const QByteArray& s) {
  QByteArray r;
  // The cast to unsigned lets bytes above 127 reach the high table instead of turning negative.
  for (char c : s) appendSymbol(r, static_cast<unsigned char>(c));
  return r;
}

QByteArray MakeHTMLCharRefsW(const QString& s) {
  QByteArray r;
  for (QChar c : s) {
    int u = c.unicode();
    // Code units from 0xF000 up are shifted down by 0xF000, so 0xF041 is treated as byte 65; units
    // still above 254 afterwards are dropped by appendSymbol.
    if (u > 0xEFFF) u -= 0xF000;
    appendSymbol(r, u);
  }
  return r;
}

QByteArray GetHTMLCharsetName(int charset) {
  switch (charset) {
    case 128:
      return "shift_jis";
    case 134:
      return "gb2312";
    case 136:
      return "big5";
    case 161:
      return "Windows-1253";
    case 162:
      return "Windows-1254";
    case 163:
      return "Windows-1258";
    case 177:
      return "Windows-1255";
    case 178:
      return "Windows-1256";
    case 186:
      return "Windows-1257";
    case 204:
      return "Windows-1251";
    case 222:
      return "Windows-874";
    case 238:
      return "Windows-1250";
    case 255:
      return "ascii";
    default:
      // Any charset not listed gives an empty name.
      return QByteArray();
  }
}

QByteArray ReplaceTabs(const QByteArray& s, int spacesInTab) {
  QByteArray r = s;
  // A negative count is treated as zero, so tabs are simply removed.
  r.replace('\t', QByteArray(std::max(0, spacesInTab), ' '));
  return r;
}

QString ReplaceTabsW(const QString& s, int spacesInTab) {
  QString r = s;
  r.replace(QChar('\t'), QString(std::max(0, spacesInTab), QChar(' ')));
  return r;
}

void ReplaceCharSet(QByteArray& s, char ch, const std::bitset<256>& set) {
  // The unsigned cast keeps bytes above 127 at indexes 128..255 of the set.
  for (char& c : s)
    if (set.test(static_cast<unsigned char>(c))) c = ch;
}

int FindCharInBuffer(const char* buffer, char ch, int count) {
  if (!buffer) return 0;
  // Returns a one-based position, so 'b' in "abc" gives 2; 0 means not found, a null buffer, or a
  // count of zero or less.
  for (int i = 0; i < count; ++i)
    if (buffer[i] == ch) return i + 1;
  return 0;
}

bool IsURL(const QString& word) {
  static const char* const prefixes[] = {"http://", "ftp://",  "file://", "gopher://", "mailto:", "https://",
                                         "news:",   "telnet:", "wais:",   "www.",      "ftp."};
  const QString w = word.toLower();
  for (const char* p : prefixes) {
    const QLatin1String prefix(p);
    if (w.size() > prefix.size() && w.startsWith(prefix)) return true;
  }
  return false;
}

bool IsEmailAddress(const QString& word) {
  const qsizetype at = word.indexOf('@');
  if (at < 0) return false;
  return word.lastIndexOf('.') >= at;
}

// ------------------------------------------------------------------ font tags

namespace {

// Font style tags in the order they open; they close the other way round.
struct StyleTag {
  TFontStyles flag;
  const char* open;
  const char* close;
};
// appendStyleChange opens tags in this order and closes them in reverse, so B, I, U and S always
// nest correctly.
constexpr StyleTag kStyleTags[] = {
    {fsBold, "<B>", "</B>"}, {fsItalic, "<I>", "</I>"}, {fsUnderline, "<U>", "</U>"}, {fsStrikeOut, "<S>", "</S>"}};

// Closes the styles of `from` that `to` lacks, then opens those of `to` that `from` lacks.
void appendStyleChange(QByteArray& tags, TFontStyles from, TFontStyles to) {
  // Runs backwards through the table so tags close in the reverse of the order they were opened.
  for (auto t = std::rbegin(kStyleTags); t != std::rend(kStyleTags); ++t)
    if ((from & t->flag) && !(to & t->flag)) tags += t->close;
  for (const StyleTag& t : kStyleTags)
    if ((to & t.flag) && !(from & t.flag)) tags += t.open;
}

const char* shiftTag(std::int32_t vShift, bool closing) {
  // A negative shift means subscript, a positive one superscript; zero adds nothing.
  if (vShift < 0) return closing ? "</SUB>" : "<SUB>";
  if (vShift > 0) return closing ? "</SUP>" : "<SUP>";
  return "";
}

bool sizeColorOrFaceDiffer(std::int32_t size, TColor color, const QString& face, const TFontInfo& d, bool withFace) {
  // Tests exactly the attributes fontTag writes when all is false, so a close routine emits
  // </FONT> precisely when its open routine wrote a FONT tag.
  return size != d.Size || color != d.Color || (withFace && face.compare(d.FontName, Qt::CaseInsensitive) != 0);
}

// A FONT tag with the size, colour and face that differ from d's (all of them when `all`); empty when none do.
QByteArray fontTag(std::int32_t size, TColor color, const QString& face, const TFontInfo& d, bool all,
                   bool withFace) {
  QByteArray attrs;
  // With all set, size and colour are always written, so the tag is never empty; the close
  // routines match this by always closing when not relative.
  if (all || size != d.Size) attrs += " size=" + QByteArray::number(PointsToHTMLFontSize(size));
  if (all || color != d.Color) attrs += " color=" + colorAttr(color);
  if (withFace && (all || face.compare(d.FontName, Qt::CaseInsensitive) != 0))
    attrs += " face=\"" + EscapeHTMLAttr(face) + "\"";
  return attrs.isEmpty() ? QByteArray() : "<FONT" + attrs + ">";
}

}  // namespace

QByteArray GetHTMLFontOpenTags(const TFontInfo& s, const TFontInfo& d, bool relative) {
  // Non-relative output writes every attribute and opens every style from none; relative output
  // writes only what differs from d.
  QByteArray tags = fontTag(s.Size, s.Color, s.FontName, d, !relative, true);
  appendStyleChange(tags, relative ? d.Style : TFontStyles(0), s.Style);
  return tags + shiftTag(s.VShift, false);
}

QByteArray GetHTMLFontCloseTags(const TFontInfo& s, const TFontInfo& d, bool relative) {
  // Reverses GetHTMLFontOpenTags: the shift closes first, then the styles, then the FONT tag.
  QByteArray tags = shiftTag(s.VShift, true);
  appendStyleChange(tags, s.Style, relative ? d.Style : TFontStyles(0));
  if (!relative || sizeColorOrFaceDiffer(s.Size, s.Color, s.FontName, d, true)) tags += "</FONT>";
  return tags;
}

QByteArray GetMarkerFontOpenTags(const TRVMarkerFont& f, const TFontInfo& d, bool withFace) {
  // Marker fonts are always relative to d, and the face is compared only when withFace is set.
  QByteArray tags = fontTag(f.Size, f.Color, f.Name, d, false, withFace);
  appendStyleChange(tags, d.Style, f.Style);
  return tags;
}

QByteArray GetMarkerFontCloseTags(const TRVMarkerFont& f, const TFontInfo& d, bool withFace) {
  QByteArray tags;
  appendStyleChange(tags, f.Style, d.Style);
  if (sizeColorOrFaceDiffer(f.Size, f.Color, f.Name, d, withFace)) tags += "</FONT>";
  return tags;
}

QByteArray GetMarkerFontCSS(const TRVMarkerFont& f, bool withFamily) {
  QByteArray css;
  if (f.Style & fsBold) AddWithSpace(css, "font-weight: bold;");
  if (f.Style & fsItalic) AddWithSpace(css, "font-style: italic;");
  // A size below 1 means the font is given by a pixel height, and its absolute value is used.
  if (f.Size < 1)
    AddWithSpace(css, "font-size: " + QByteArray::number(std::abs(f.Height())) + "px;");
  else
    AddWithSpace(css, "font-size: " + QByteArray::number(f.Size) + "pt;");
  if (withFamily) {
    // For these two face names, a list of Unicode fallback families is written instead of the
    // name.
    if (sameText(f.Name, "Symbol") || sameText(f.Name, "Wingdings"))
      AddWithSpace(css, "font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial';");
    else
      AddWithSpace(css, "font-family: '" + EscapeHTMLAttr(f.Name) + "';");
  }
  QByteArray deco;
  if (f.Style & fsUnderline) AddWithSpace(deco, "underline");
  if (f.Style & fsStrikeOut) AddWithSpace(deco, "line-through");
  // Underline and strike-out share one declaration, for example text-decoration: underline
  // line-through;.
  if (!deco.isEmpty()) css += " text-decoration: " + deco + ";";
  // The colour is always written, even when it matches a default.
  css += " color: " + HtmlColorString(f.Color) + ";";
  return css;
}

// ------------------------------------------------------------------ body-only tags

int PointsToPixels(int points) { return static_cast<int>(std::nearbyint(points * 4.0 / 3.0)); }

QByteArray GetBodyOnlyFontOpenTags(const TFontInfo& s, const TFontInfo&, bool pxMode) {
  // Without pxMode the run is only wrapped in a div with the shared class, and neither font is
  // consulted.
  if (!pxMode) return "<div class=\"tvld\">";
  // d is not consulted, so every attribute is written.
  return "<FONT style=\"font-size:" + QByteArray::number(PointsToPixels(s.Size)) + "px\" color=" +
         colorAttr(s.Color) + " face=\"" + EscapeHTMLAttr(s.FontName) + "\">" + shiftTag(s.VShift, false);
}

QByteArray GetBodyOnlyFontCloseTags(const TFontInfo& s, const TFontInfo&, bool pxMode) {
  if (!pxMode) return "</div>";
  // Closes the open tags in reverse order.
  return shiftTag(s.VShift, true) + QByteArray("</FONT>");
}

namespace {

bool runHasFontTag(const TFontInfo& s, const TFontInfo& d) {
  // Mirrors each condition under which GetBodyOnlyRunFontOpenTags adds an attribute, so a font tag
  // is opened and closed only when it carries one.
  return (!s.Jump && s.Color != d.Color) || (!sameText(s.FontName, "Symbol") && !sameText(s.FontName, "arial")) ||
         s.Size != d.Size || s.BackColor != d.BackColor;
}

// A link's own underline is left to the browser.
TFontStyles runStyles(const TFontInfo& s) { return s.Jump ? TFontStyles(s.Style & ~fsUnderline) : s.Style; }

}  // namespace

// The sizes the shared style sheet of generated pages (default.css) has a
// class for; a text of another size names its size itself, or a browser
// would set it in the text box's own size and lay it out larger or smaller
// than the text box does.
bool SharedSheetHasSize(int points) {
  if (points >= 1 && points <= 36) return true;
  // Above 36 points only these sizes have a class, so 40 does and 50 does not.
  for (const int p : {40, 44, 48, 54, 60, 66, 72, 80, 96})
    if (points == p) return true;
  return false;
}

// The faces of fixed width documents name: a reader's browser that has none
// of them sets their text in its own fixed-width face, not in a face whose
// letters differ in width (code keeps its columns).
bool FixedWidthFace(const QString& name) {
  for (const char* face : {"Courier New", "Courier", "Lucida Console", "Consolas"})
    if (sameText(name, face)) return true;
  return false;
}

QByteArray GetBodyOnlyRunFontOpenTags(const TFontInfo& s, const TFontInfo& d, bool pxMode) {
  QByteArray attrs, style;
  // A link run writes no colour attribute.
  if (!s.Jump && s.Color != d.Color) attrs += " color=" + colorAttr(s.Color);
  // Symbol and arial name no face; any other face is written, with the generic monospace family
  // appended for fixed-width faces.
  if (!sameText(s.FontName, "Symbol") && !sameText(s.FontName, "arial"))
    attrs += " face=\"" + EscapeHTMLAttr(s.FontName) + (FixedWidthFace(s.FontName) ? ", monospace" : "") + "\"";
  if (s.Size != d.Size) {
    // For example, 13pt without pxMode gives class="ws13", while 50pt has no class and gives
    // font-size:67px (50 × 4 / 3 rounded).
    if (pxMode || !SharedSheetHasSize(s.Size))
      style += "font-size:" + QByteArray::number(PointsToPixels(s.Size)) + "px;";
    else
      attrs += " class=\"ws" + QByteArray::number(s.Size) + "\"";
  }
  if (s.BackColor != d.BackColor) style += "background-color:" + HtmlColorString(s.BackColor) + ";";
  if (!style.isEmpty()) attrs += " style=\"" + style + "\"";
  QByteArray t;
  if (runHasFontTag(s, d)) t = "<font" + attrs + ">";
  // Styles are opened from none, with a link's underline removed through runStyles.
  appendStyleChange(t, 0, runStyles(s));
  if (s.VShift < 0)
    t += "<sub>";
  else if (s.VShift > 0)
    t += "<SUP>";
  return t;
}

QByteArray GetBodyOnlyRunFontCloseTags(const TFontInfo& s, const TFontInfo& d) {
  QByteArray t;
  if (s.VShift < 0)
    t += "</sub>";
  else if (s.VShift > 0)
    t += "</SUP>";
  // Uses the same runStyles as the open routine, so the removed underline is not closed either.
  appendStyleChange(t, runStyles(s), 0);
  if (runHasFontTag(s, d)) t += "</font>";
  return t;
}

// ---- screen, device and colour routines of the drawing code

int RVMulDiv(int n, int numerator, int denominator) {
  // A zero denominator yields -1 instead of dividing.
  if (denominator == 0) return -1;
  // The product is taken in 64 bits, so large coordinates times a resolution do not overflow int.
  const qint64 p = qint64(n) * numerator;
  const qint64 half = std::abs(qint64(denominator)) / 2;
  const bool negative = (p < 0) != (denominator < 0);
  // Rounds half away from zero on magnitudes: 5·1/2 gives 3, -5·1/2 gives -3, and 10·300/96 =
  // 31.25 gives 31.
  const qint64 q = (std::abs(p) + half) / std::abs(qint64(denominator));
  return int(negative ? -q : q);
}

void InitDeviceResolutions(TRVDeviceResolutions& sad, int deviceDpiX, int deviceDpiY) {
  // The screen side is fixed at 96 per inch, and a device resolution of zero or less also falls
  // back to 96, so the conversions never divide by zero.
  sad.ppixScreen = sad.ppiyScreen = 96;
  sad.ppixDevice = deviceDpiX > 0 ? deviceDpiX : 96;
  sad.ppiyDevice = deviceDpiY > 0 ? deviceDpiY : 96;
}

// At 600 device dpi, 96 screen pixels become 600 device pixels.
int ScreenToDeviceX(int n, const TRVDeviceResolutions& sad) { return RVMulDiv(n, sad.ppixDevice, sad.ppixScreen); }
int ScreenToDeviceY(int n, const TRVDeviceResolutions& sad) { return RVMulDiv(n, sad.ppiyDevice, sad.ppiyScreen); }
int DeviceToScreenX(int n, const TRVDeviceResolutions& sad) { return RVMulDiv(n, sad.ppixScreen, sad.ppixDevice); }
int DeviceToScreenY(int n, const TRVDeviceResolutions& sad) { return RVMulDiv(n, sad.ppiyScreen, sad.ppiyDevice); }

bool PointInRect(int x, int y, int left, int top, int width, int height) {
  // Half-open: a point on the right or bottom edge is outside.
  return x >= left && x < left + width && y >= top && y < top + height;
}

int GetGrayLevel(TColor color) {
  const std::int32_t rgb = ColorToRGB(color);
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  // The weights sum to 1, so results stay in 0..255; white gives 255.
  return int(std::lround(0.30 * r + 0.59 * g + 0.11 * b));
}

TColor GetGrayColor(TColor color) {
  if (color == clNone) return clNone;
  // The clamp guards the packing below, where the level is copied into all three channels.
  const int level = std::min(255, GetGrayLevel(color));
  return TColor(level | (level << 8) | (level << 16));
}

TColor GetPrinterColor(TColor color) {
  // A few system colours are replaced by fixed values for printing; every other colour passes
  // through unchanged.
  switch (NormalizeColor(color)) {
    case clScrollBar:
    case clBtnFace:
      return 0xC0C0C0;
    case clWindow:
    case clBtnHighlight:
      return clWhite;
    case clWindowText:
      return clBlack;
    case clBtnShadow:
      return 0x808080;
    default:
      return color;
  }
}

namespace {
// Black and white modes differ between text (black unless white) and backgrounds (always white).
TColor colorForMode(TColor color, TRVColorMode mode, bool background) {
  if (color == clNone) return clNone;
  switch (mode) {
    case rvcmColor:
      return color;
    case rvcmPrinterColor:
      return GetPrinterColor(color);
    case rvcmGrayScale:
      return GetGrayColor(GetPrinterColor(color));
    case rvcmBlackAndWhite:
    case rvcmBlackOnWhite:
      // In the two black-and-white modes, backgrounds always become white; text becomes white only
      // when its printer colour is exactly white, and black otherwise.
      if (background) return clWhite;
      return (ColorToRGB(GetPrinterColor(color)) & 0xFFFFFF) == 0xFFFFFF ? clWhite : clBlack;
  }
  // Reached only for a mode value outside the listed ones, which leaves the colour as is.
  return color;
}
}  // namespace

TColor GetColorForColorMode(TColor color, TRVColorMode mode) { return colorForMode(color, mode, false); }

TColor GetBackColorForColorMode(TColor color, TRVColorMode mode) { return colorForMode(color, mode, true); }

void GetTextColorsForColorMode(TColor& text, TColor& back, TRVColorMode mode) {
  switch (mode) {
    case rvcmColor:
      return;
    case rvcmPrinterColor:
    case rvcmGrayScale:
      text = GetColorForColorMode(text, mode);
      back = GetBackColorForColorMode(back, mode);
      return;
    case rvcmBlackAndWhite:
      // Without a background, text follows the same white-or-black rule as GetColorForColorMode.
      if (back == clNone) {
        text = (ColorToRGB(GetPrinterColor(text)) & 0xFFFFFF) == 0xFFFFFF ? clWhite : clBlack;
      } else if (GetGrayLevel(GetPrinterColor(text)) < GetGrayLevel(GetPrinterColor(back))) {
        text = clBlack;
        back = clWhite;
      } else {
        text = clWhite;
        back = clBlack;
      }
      return;
    case rvcmBlackOnWhite:
      // Black on white drops the background entirely.
      text = clBlack;
      back = clNone;
      return;
  }
}

TColor GetParaBackColorForColorMode(TColor color, TRVColorMode mode) {
  // The two black-and-white modes drop paragraph backgrounds altogether.
  if (color == clNone || mode == rvcmBlackAndWhite || mode == rvcmBlackOnWhite) return clNone;
  return GetBackColorForColorMode(color, mode);
}

TColor GetBorderColorForColorMode(TColor color, TRVColorMode mode) {
  if (color == clNone) return clNone;
  // In the black-and-white modes, borders become black so they stay visible.
  if (mode == rvcmBlackAndWhite || mode == rvcmBlackOnWhite) return clBlack;
  return GetBackColorForColorMode(color, mode);
}

int ScreenResolutionOverride = 0;

void ScaleRect(int& left, int& top, int& right, int& bottom, const TRVDeviceResolutions& sad) {
  // Each edge is converted in place from device to screen units.
  left = DeviceToScreenX(left, sad);
  right = DeviceToScreenX(right, sad);
  top = DeviceToScreenY(top, sad);
  bottom = DeviceToScreenY(bottom, sad);
}

bool IsPictureTransparent(const TRVGraphic& graphic) { return graphic.Transparent; }

void PrintGraphic(QPainter& painter, int x, int y, int width, int height, const TRVDeviceResolutions& sad,
                  const TRVGraphic& graphic, bool /*preview*/) {
  const QSize size = graphic.Size();
  // An empty graphic draws nothing.
  if (size.isEmpty()) return;
  // A negative width or height stands for the graphic's own size.
  if (width < 0) width = size.width();
  if (height < 0) height = size.height();
  // The size is given in screen units and scaled to the device, while x and y are used as given.
  graphic.Draw(painter, QRect(x, y, ScreenToDeviceX(width, sad), ScreenToDeviceY(height, sad)));
}

}  // namespace tavolin
