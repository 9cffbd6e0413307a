/*
 * Reads a page's style sheets into parsed selectors, their rules and the ::before/::after text
 * entries, then answers for each open element which declarations win. AddSheet strips comments and
 * walks the sheet once, skipping at-rules and HTML comment markers, and hands each selector group
 * and block to addRule. addRule expands the margin, padding and font shorthands, parses each
 * selector, and files it under its last compound's id, first class, tag, or the any-element list.
 * Cascade looks only in the lists the element can hit, matches each selector against the path of
 * open elements, and keeps one winner per property. Scanning and matching all draw on one shared
 * budget; once it is spent, reading and matching stop.
 */
#include "richtext/io/RVHtmlCss.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tavolin {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
// Bytes 0x80 and above count as name characters, so UTF-8 class names and ids are read whole.
bool isNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         u >= 0x80;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the first of the characters `stops` at the top level (outside
// quotes, parentheses and brackets) stands from `from`; -1 when none. The
// characters looked at are added to steps.
qsizetype findTopLevel(const QByteArray& s, qsizetype from, const char* stops, qint64& steps) {
  // Braces add no depth, so a "{" at the top level can be a stop. A closer met at depth 0 is
  // ignored, which keeps a stray ")" from making the depth negative.
  int depth = 0;
  char quote = 0;
  const qsizetype n = s.size();
  qsizetype i = from;
  for (; i < n; ++i) {
    const char ch = s[i];
    // Inside quotes a backslash skips the next character, so an escaped quote does not end the
    // string. That skip can carry i one past the end.
    if (quote) {
      if (ch == '\\') ++i;
      else if (ch == quote) quote = 0;
      continue;
    }
    if (ch == '"' || ch == '\'') quote = ch;
    else if (ch == '(' || ch == '[') ++depth;
    else if ((ch == ')' || ch == ']') && depth > 0) --depth;
    else if (depth == 0 && ch && std::strchr(stops, ch)) break;
  }
  // The clamp covers a trailing backslash that pushed i past n. Example: from 0, a stop at index 4
  // charges 5 steps.
  steps += std::min(i, n) - from + 1;
  return i < n ? i : -1;
}

// Uses a throwaway counter, so the scans of splitTopLevel are never charged to the budget.
qsizetype findTopLevel(const QByteArray& s, qsizetype from, char c) {
  qint64 steps = 0;
  const char stops[2] = {c, 0};
  return findTopLevel(s, from, stops, steps);
}

// Always gives at least one part: "a;b;" gives "a", "b" and "". A separator inside quotes,
// parentheses or brackets does not split.
QList<QByteArray> splitTopLevel(const QByteArray& s, char c) {
  QList<QByteArray> parts;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = findTopLevel(s, from, c);
    if (at < 0) break;
    parts << s.mid(from, at - from);
    from = at + 1;
  }
  parts << s.mid(from);
  return parts;
}

// The end of the block that opens at `open` ("{"), nested blocks and
// quoted text included: the index of its "}", or the text's size. The
// characters looked at are added to steps.
qsizetype blockEnd(const QByteArray& s, qsizetype open, qint64& steps) {
  // The "{" at open raises depth to 1, and the "}" that brings it back to 0 ends the block. An
  // unclosed block returns the size, so a caller's close + 1 lands past the end and stops its
  // loop.
  int depth = 0;
  char quote = 0;
  const qsizetype n = s.size();
  qsizetype i = open;
  for (; i < n; ++i) {
    const char ch = s[i];
    if (quote) {
      if (ch == '\\') ++i;
      else if (ch == quote) quote = 0;
      continue;
    }
    if (ch == '"' || ch == '\'') quote = ch;
    else if (ch == '{') ++depth;
    else if (ch == '}' && --depth == 0) break;
  }
  steps += std::min(i, n) - open + 1;
  return std::min(i, n);
}

// Words of a value, apart at blanks outside quotes and parentheses, with
// where each starts.
struct Word {
  QByteArray text;
  qsizetype at;
};
// Unlike findTopLevel, quotes here honour no backslash escapes. The start offsets let expandFont
// slice the raw value, so a family name keeps its own spacing.
QList<Word> wordsOf(const QByteArray& v) {
  QList<Word> out;
  qsizetype i = 0;
  const qsizetype n = v.size();
  while (i < n) {
    while (i < n && isSpace(v[i])) ++i;
    if (i >= n) break;
    const qsizetype start = i;
    int depth = 0;
    char quote = 0;
    for (; i < n; ++i) {
      const char ch = v[i];
      if (quote) {
        if (ch == quote) quote = 0;
        continue;
      }
      if (ch == '"' || ch == '\'') quote = ch;
      else if (ch == '(') ++depth;
      else if (ch == ')' && depth > 0) --depth;
      else if (depth == 0 && isSpace(ch)) break;
    }
    out.append({v.mid(start, i - start), start});
  }
  return out;
}

// The keywords are matched in lower case by the caller. A bare number from 1 to 1000 is taken as a
// weight, while "12px" fails toInt and so becomes the size.
bool fontPrefixWord(const QByteArray& w) {
  static const QList<QByteArray> words = {"normal",         "italic",         "oblique",        "small-caps",
                                          "bold",           "bolder",         "lighter",        "ultra-condensed",
                                          "extra-condensed", "condensed",     "semi-condensed", "semi-expanded",
                                          "expanded",       "extra-expanded", "ultra-expanded"};
  if (words.contains(w)) return true;
  bool ok = false;
  const int n = w.toInt(&ok);
  return ok && n >= 1 && n <= 1000;
}

// The parts of "font: italic bold 12px/1.5 Arial, sans-serif"; none for a
// system font or a value without a size and a family.
void expandFont(const QByteArray& value, bool important, QList<THtmlCssRules::Declaration>& out) {
  // The first word that is no prefix keyword is the size, and everything after it (or after a line
  // height) is the family, verbatim. Example: "italic bold 12px/1.5 Arial, sans-serif" gives
  // italic, bold, "12px" and "Arial, sans-serif". The line height is dropped. A value with no
  // family, such as "caption", appends nothing, so the whole shorthand is lost.
  const QList<Word> words = wordsOf(value);
  QByteArray style = "normal", weight = "normal";
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QByteArray w = words[i].text.toLower();
    if (fontPrefixWord(w)) {
      if (w == "italic" || w == "oblique") style = w;
      else if (w != "normal" && w != "small-caps" && !w.endsWith("condensed") && !w.endsWith("expanded")) weight = w;
      continue;
    }
    QByteArray size = words[i].text;
    const qsizetype slash = size.indexOf('/');
    if (slash >= 0) size.truncate(slash);
    qsizetype familyAt = words[i].at + words[i].text.size();
    // "12px / 1.5": the line height stands apart.
    if (slash < 0 && i + 1 < words.size() && words[i + 1].text.startsWith('/')) {
      familyAt = words[i + 1].at + words[i + 1].text.size();
      if (words[i + 1].text == "/" && i + 2 < words.size()) familyAt = words[i + 2].at + words[i + 2].text.size();
    }
    const QByteArray family = value.mid(familyAt).trimmed();
    // isNameChar lets keyword sizes such as "medium" pass as well as digits and a leading dot.
    if (size.isEmpty() || family.isEmpty() || !(isDigit(size[0]) || size[0] == '.' || isNameChar(size[0]))) return;
    out.append({"font-style", style, important});
    out.append({"font-weight", weight, important});
    out.append({"font-size", size, important});
    out.append({"font-family", family, important});
    return;
  }
}

// Follows the CSS order for one to four values. Example: "0 .5em" gives top 0, right .5em, bottom
// 0, left .5em. No words, or more than four, gives no parts at all.
void expandBox(const QByteArray& name, const QByteArray& value, bool important,
               QList<THtmlCssRules::Declaration>& out) {
  const QList<Word> w = wordsOf(value);
  if (w.isEmpty() || w.size() > 4) return;
  const QByteArray top = w[0].text;
  const QByteArray right = w.size() > 1 ? w[1].text : top;
  const QByteArray bottom = w.size() > 2 ? w[2].text : top;
  const QByteArray left = w.size() > 3 ? w[3].text : right;
  out.append({name + "-top", top, important});
  out.append({name + "-right", right, important});
  out.append({name + "-bottom", bottom, important});
  out.append({name + "-left", left, important});
}

}  // namespace

QByteArray THtmlCssRules::WithoutComments(const QByteArray& cssIn) {
  if (!cssIn.contains("/*")) return cssIn;
  QByteArray out;
  out.reserve(cssIn.size());
  qsizetype i = 0;
  while (i < cssIn.size()) {
    const qsizetype c = cssIn.indexOf("/*", i);
    if (c < 0) {
      out += QByteArrayView(cssIn).sliced(i);
      break;
    }
    out += QByteArrayView(cssIn).sliced(i, c - i);
    out += ' ';
    const qsizetype e = cssIn.indexOf("*/", c + 2);
    i = e < 0 ? cssIn.size() : e + 2;
  }
  return out;
}

QList<THtmlCssRules::Declaration> THtmlCssRules::ReadDeclarations(const QByteArray& blockIn) {
  QList<Declaration> out;
  const QByteArray block = WithoutComments(blockIn);
  // The cap is checked before each part, so a shorthand's parts can carry the count up to three
  // past it.
  for (const QByteArray& part : splitTopLevel(block, ';')) {
    if (out.size() >= kMaxDeclarationsPerRule) break;
    const qsizetype colon = part.indexOf(':');
    // Skips a part with no colon or with nothing before it.
    if (colon <= 0) continue;
    const QByteArray name = part.left(colon).trimmed().toLower();
    QByteArray value = part.mid(colon + 1).trimmed();
    if (name.isEmpty() || value.isEmpty()) continue;
    if (!std::all_of(name.begin(), name.end(), isNameChar)) continue;
    // A value holding what ends or names a declaration (an unclosed
    // parenthesis or quote, an address) gives nothing the import reads,
    // and must not pass for declarations of its own once written out.
    if (value.contains(';') || value.contains(':') || value.contains('{') || value.contains('}')) continue;
    bool important = false;
    const qsizetype bang = value.lastIndexOf('!');
    // lastIndexOf finds the final "!", and the text after it is trimmed and lower-cased, so "!
    // IMPORTANT" counts. A value that was only "!important" is skipped.
    if (bang >= 0 && value.mid(bang + 1).trimmed().toLower() == "important") {
      important = true;
      value = value.left(bang).trimmed();
      if (value.isEmpty()) continue;
    }
    // Shorthands are replaced by their parts. Any other name is kept with its value as written.
    if (name == "margin" || name == "padding") expandBox(name, value, important, out);
    else if (name == "font") expandFont(value, important, out);
    else out.append({name, value, important});
  }
  return out;
}

// Every occurrence is checked, so a descendant such as "div .rvts3 em" counts too. The character
// after the five-byte prefix must be a digit.
bool THtmlCssRules::EngineClassSelector(const QByteArray& selector) {
  const QByteArray s = selector.toLower();
  for (const char* prefix : {".rvts", ".rvps"}) {
    for (qsizetype at = s.indexOf(prefix); at >= 0; at = s.indexOf(prefix, at + 1))
      if (at + 5 < s.size() && isDigit(s[at + 5])) return true;
  }
  return false;
}

// A run of non-blank characters is one compound: an optional tag or "*", then "." and "#" parts.
// Combinators ">", "+" and "~", attribute brackets and pseudo-classes other than before and after
// make the whole selector fail. Selectors with more than 32 compounds are refused.
bool THtmlCssRules::parseSelector(const QByteArray& text, Selector& out) {
  out.compounds.clear();
  int ids = 0, classes = 0, types = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && isSpace(text[i])) ++i;
    if (i >= n) break;
    if (out.compounds.size() >= 32) return false;
    Compound c;
    bool any = false;
    if (text[i] == '*') {
      any = true;
      ++i;
    } else {
      const qsizetype start = i;
      while (i < n && isNameChar(text[i])) ++i;
      if (i > start) {
        c.tag = text.mid(start, i - start).toLower();
        ++types;
        any = true;
      }
    }
    while (i < n && !isSpace(text[i])) {
      const char kind = text[i];
      if (kind == ':') {
        // ::before or ::after, last in the selector: the text it gives.
        qsizetype at = i + (i + 1 < n && text[i + 1] == ':' ? 2 : 1);
        const qsizetype start = at;
        while (at < n && isNameChar(text[at])) ++at;
        const QByteArray name = text.mid(start, at - start).toLower();
        qsizetype end = at;
        while (end < n && isSpace(text[end])) ++end;
        // The pseudo-element must end the selector, with only blanks after it.
        if (end < n || (name != "before" && name != "after")) return false;
        out.pseudo = name == "before" ? 1 : 2;
        i = n;
        any = true;
        break;
      }
      if (kind != '.' && kind != '#') return false;
      const qsizetype start = ++i;
      while (i < n && isNameChar(text[i])) ++i;
      const QByteArray name = text.mid(start, i - start);
      // Refuses names that start with a digit, or with a hyphen and a digit, as CSS identifiers
      // cannot.
      if (name.isEmpty() || isDigit(name[0]) || (name.size() > 1 && name[0] == '-' && isDigit(name[1])))
        return false;
      if (kind == '.') {
        c.classes << name;
        ++classes;
      } else {
        // Two different ids match no element; the same twice is one.
        if (!c.id.isEmpty() && c.id != name) return false;
        c.id = name;
        ++ids;
      }
      any = true;
    }
    if (!any) return false;
    out.compounds << c;
  }
  if (out.compounds.isEmpty()) return false;
  // Each count is capped at 255 so it stays in its own byte, and comparing the packed ints orders
  // by ids, then classes, then types. Example: "div.box em" gives 0 ids, 1 class and 2 types,
  // which is 0x000102 = 258. The pseudo-element adds nothing.
  out.specificity = std::min(ids, 255) << 16 | std::min(classes, 255) << 8 | std::min(types, 255);
  return true;
}

namespace {

// The text of a block's "content" declaration when it is quoted strings
// alone (counters, quotes, attributes and pictures are no text); a null
// string for none.
QString contentText(const QByteArray& block) {
  // found is overwritten for each "content" declaration, so the last one decides. The value must
  // be only quoted strings separated by blanks: 'a' "b" gives "ab", while "a" attr(x) or
  // counter(n) gives a null string. A bare "" gives an empty but non-null string, so the rule
  // still counts as giving text.
  QString found;
  for (const QByteArray& part : splitTopLevel(THtmlCssRules::WithoutComments(block), ';')) {
    const qsizetype colon = part.indexOf(':');
    if (colon <= 0 || part.left(colon).trimmed().toLower() != "content") continue;
    QByteArray value = part.mid(colon + 1).trimmed();
    const qsizetype bang = value.lastIndexOf('!');
    if (bang >= 0 && value.mid(bang + 1).trimmed().toLower() == "important") value = value.left(bang).trimmed();
    QString text;
    bool strings = !value.isEmpty();
    for (qsizetype i = 0; strings && i < value.size();) {
      const char quote = value[i];
      if (quote != '"' && quote != '\'') {
        strings = false;
        break;
      }
      QByteArray piece;
      qsizetype k = i + 1;
      for (; k < value.size() && value[k] != quote; ++k) {
        // A backslash as the last byte is taken literally.
        if (value[k] != '\\' || k + 1 >= value.size()) {
          piece += value[k];
          continue;
        }
        // An escape: up to six hex digits and one blank after, or the next character.
        qsizetype h = k + 1;
        while (h < value.size() && h < k + 7 && std::isxdigit(static_cast<unsigned char>(value[h]))) ++h;
        if (h == k + 1) {
          // A non-hex escape keeps the next character, so \" puts a quote into the text.
          piece += value[++k];
          continue;
        }
        char32_t code = value.mid(k + 1, h - k - 1).toUInt(nullptr, 16);
        // Zero, codes above U+10FFFF and surrogate halves become U+FFFD.
        if (code == 0 || code > 0x10FFFF || QChar::isSurrogate(code)) code = 0xFFFD;
        piece += QString::fromUcs4(&code, 1).toUtf8();
        k = h - 1;
        if (h < value.size() && isSpace(value[h])) ++k;
      }
      // An unclosed string makes the whole value no text.
      if (k >= value.size()) {
        strings = false;
        break;
      }
      text += QString::fromUtf8(piece);
      i = k + 1;
      while (i < value.size() && isSpace(value[i])) ++i;
    }
    found = strings ? text : QString();
  }
  // Control characters show as blanks at most.
  for (QChar& c : found)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  return found;
}

}  // namespace

void THtmlCssRules::addRule(const QByteArray& selectorText, const QByteArray& block) {
  // Once the selector cap or the byte cap is reached, every later rule is ignored.
  if (static_cast<int>(selectors_.size()) >= kMaxSelectors || declarationBytes_ >= kMaxDeclarationBytes) return;
  // Each reading below passes over the selectors or the block a few times.
  charge(4 * (selectorText.size() + block.size()));
  // Nested rules are not read; their block is no list of declarations.
  if (block.contains('{')) return;
  // What ::before and ::after put beside the element's own text.
  if (selectorText.contains(':')) {
    Generated g;
    g.text = contentText(block);
    // With no text, the generated part is skipped. The selectors then reach the plain path below,
    // which drops the pseudo ones.
    if (!g.text.isNull()) {
      // Each name once, the last one written winning (important ones over others).
      QList<QByteArray> names;
      QHash<QByteArray, Declaration> won;
      for (const Declaration& d : ReadDeclarations(block)) {
        const auto it = won.find(d.name);
        if (it == won.end()) {
          names << d.name;
          won.insert(d.name, d);
        } else if (d.important || !it->important) {
          *it = d;
        }
      }
      // The content declaration itself is among those written, in first-seen order.
      for (const QByteArray& name : names) g.declarations += name + ':' + won.value(name).value + ';';
      // Only the parts of a group that carry a pseudo-element become generated entries. The plain
      // parts of the same group are filed by the code below.
      for (const QByteArray& part : splitTopLevel(selectorText, ',')) {
        if (static_cast<int>(generated_.size()) >= kMaxGeneratedRules) break;
        Selector s;
        if (!parseSelector(part.trimmed(), s) || s.pseudo == 0) continue;
        s.rule = static_cast<int>(generated_.size());
        generated_.push_back({std::move(s), g});
        // Each copy of the text and declarations is counted. The text is measured in UTF-16 units.
        declarationBytes_ += g.text.size() + g.declarations.size();
      }
    }
  }
  Rule rule;
  rule.declarations = ReadDeclarations(block);
  if (rule.declarations.isEmpty()) return;
  // rules_ grows only when a selector is kept, so order equals the index the rule will get, and
  // s.rule can index rules_ directly.
  rule.order = static_cast<int>(rules_.size());
  const int ruleNo = rule.order;
  bool kept = false;
  // Spacing and case do not matter: "P, UL, OL" also matches.
  const QByteArray group = selectorText.simplified().toLower().replace(" ", "");
  // The engine's own default paragraph rule goes to its paragraph style only.
  if (group == "p,ul,ol") return;
  for (const QByteArray& text : splitTopLevel(selectorText, ',')) {
    if (static_cast<int>(selectors_.size()) >= kMaxSelectors) break;
    Selector s;
    if (EngineClassSelector(text) || !parseSelector(text.trimmed(), s) || s.pseudo != 0) continue;
    s.rule = ruleNo;
    const int index = static_cast<int>(selectors_.size());
    const Compound& last = s.compounds.last();
    // A selector is filed under the most selective part of its last compound. Example: "div
    // p.note" goes under the class "note", so Cascade never tries it on an element without that
    // class.
    if (!last.id.isEmpty()) byId_[last.id] << index;
    else if (!last.classes.isEmpty()) byClass_[last.classes.first()] << index;
    else if (!last.tag.isEmpty()) byTag_[last.tag] << index;
    else anyElement_ << index;
    selectors_.push_back(std::move(s));
    kept = true;
  }
  if (!kept) return;
  for (const Declaration& d : rule.declarations) declarationBytes_ += d.name.size() + d.value.size();
  rules_.push_back(std::move(rule));
}

void THtmlCssRules::AddSheet(const QByteArray& cssIn) {
  // A spent budget ignores the whole sheet.
  if (budget_ <= 0) return;
  // Pays for the pass WithoutComments makes over the sheet.
  charge(cssIn.size());
  const QByteArray css = WithoutComments(cssIn);
  const qsizetype n = css.size();
  qsizetype pos = 0;
  // One pass: every scan below starts where the one before ended.
  qint64 steps = 0;
  while (pos < n && static_cast<int>(selectors_.size()) < kMaxSelectors && budget_ > 0) {
    while (pos < n && isSpace(css[pos])) {
      ++pos;
      ++steps;
    }
    charge(steps);
    steps = 0;
    if (pos >= n) break;
    // The markers old pages put around a sheet are no part of it.
    if (QByteArrayView(css).sliced(pos).startsWith("<!--")) {
      pos += 4;
      continue;
    }
    if (QByteArrayView(css).sliced(pos).startsWith("-->")) {
      pos += 3;
      continue;
    }
    if (css[pos] == '@') {
      // An at-rule: up to its ";" or through its block, rules and all,
      // whichever comes first.
      const qsizetype stop = findTopLevel(css, pos, ";{", steps);
      // With no ";" or "{" left, the rest of the sheet is dropped.
      if (stop < 0) break;
      pos = (css[stop] == '{' ? blockEnd(css, stop, steps) : stop) + 1;
      continue;
    }
    const qsizetype open = findTopLevel(css, pos, "{", steps);
    if (open < 0) break;
    // For an unclosed block, close is the sheet's size, so the block runs to the end and the loop
    // then stops.
    const qsizetype close = blockEnd(css, open, steps);
    charge(steps);
    steps = 0;
    addRule(css.mid(pos, open - pos), css.mid(open + 1, close - open - 1));
    pos = close + 1;
  }
  charge(steps);
}

// Up to eight classes are searched in a list. With more, a set is built once per element and each
// later question costs one step. All steps are charged to the rules object that asks.
bool THtmlCssRules::Element::HasClass(const QByteArray& name, THtmlCssRules& charged) const {
  if (classes.size() <= 8) {
    charged.charge(classes.size());
    return classes.contains(name);
  }
  if (!classesIndexed_) {
    charged.charge(classes.size());
    classSet_ = QSet<QByteArray>(classes.begin(), classes.end());
    classesIndexed_ = true;
  }
  charged.charge(1);
  return classSet_.contains(name);
}

// An empty tag matches any element. Ids and classes are compared exactly, with case.
bool THtmlCssRules::matchesCompound(const Compound& c, const Element& e) {
  charge(1);
  if (!c.tag.isEmpty() && c.tag != e.tag) return false;
  if (!c.id.isEmpty() && c.id != e.id) return false;
  for (const QByteArray& cls : c.classes)
    if (!e.HasClass(cls, *this)) return false;
  return true;
}

// The last compound must match the element itself. Each earlier compound is then sought among the
// ancestors, moving outward. Example: "div.box em" on [body, div.box, p, em] matches em, misses p,
// then finds div.box.
bool THtmlCssRules::matches(const Selector& s, const QList<const Element*>& path) {
  if (!matchesCompound(s.compounds.last(), *path.last())) return false;
  // Descendants only: the nearest ancestor that matches each compound is
  // as good as any other.
  qsizetype j = path.size() - 2;
  for (qsizetype k = s.compounds.size() - 2; k >= 0; --k) {
    for (;; --j) {
      // Running out of ancestors or of budget counts as no match.
      if (j < 0 || budget_ <= 0) return false;
      if (matchesCompound(s.compounds[k], *path[j])) break;
    }
    --j;
  }
  return true;
}

// Each entry costs one step. An entry less specific than the current winner is not matched at all.
// A later one of equal specificity that matches replaces the winner, so the later rule wins ties.
THtmlCssRules::Generated THtmlCssRules::GeneratedText(const QList<const Element*>& path, bool after) {
  if (path.isEmpty() || generated_.empty()) return {};
  const GeneratedRule* win = nullptr;
  for (const GeneratedRule& g : generated_) {
    if (budget_ <= 0) break;
    --budget_;
    if (g.selector.pseudo != (after ? 2 : 1)) continue;
    if (win && g.selector.specificity < win->selector.specificity) continue;
    if (matches(g.selector, path)) win = &g;
  }
  return win ? win->generated : Generated();
}

QByteArray THtmlCssRules::Cascade(const QList<const Element*>& path, const QByteArray& styleAttribute) {
  struct Win {
    bool important = false;
    bool inlined = false;
    int specificity = 0;
    int order = 0;
    int index = 0;
    QByteArray value;
    // Ranks importance first, then the style attribute, then specificity, then rule order, then
    // position within the rule.
    bool beats(const Win& o) const {
      if (important != o.important) return important;
      if (inlined != o.inlined) return inlined;
      if (specificity != o.specificity) return specificity > o.specificity;
      if (order != o.order) return order > o.order;
      return index > o.index;
    }
  };
  QList<QByteArray> names;
  QHash<QByteArray, Win> wins;
  // names keeps each property in the order it was first offered, and that order is the output
  // order.
  const auto offer = [&](const Declaration& d, Win w) {
    auto it = wins.find(d.name);
    if (it == wins.end()) {
      names << d.name;
      wins.insert(d.name, std::move(w));
    } else if (w.beats(*it)) {
      *it = std::move(w);
    }
  };
  if (!path.isEmpty() && !selectors_.empty() && budget_ > 0) {
    const Element& e = *path.last();
    const auto consider = [&](const QList<int>& list) {
      for (const int si : list) {
        if (budget_ <= 0) return;
        charge(1);
        const Selector& s = selectors_[si];
        if (!matches(s, path)) continue;
        const Rule& r = rules_[s.rule];
        charge(r.declarations.size());
        for (qsizetype k = 0; k < r.declarations.size(); ++k) {
          const Declaration& d = r.declarations[k];
          offer(d, {d.important, false, s.specificity, r.order, static_cast<int>(k), d.value});
        }
      }
    };
    // Each selector sits in exactly one list, and repeated classes are skipped, so each selector
    // is tried at most once per element.
    if (!e.id.isEmpty()) {
      const auto it = byId_.constFind(e.id);
      if (it != byId_.constEnd()) consider(*it);
    }
    // A class written twice is one class.
    QSet<QByteArray> seen;
    for (const QByteArray& cls : e.classes) {
      if (budget_ <= 0) break;
      charge(1);
      // The set is built only when there is more than one class, since a single class cannot
      // repeat.
      if (e.classes.size() > 1) {
        const qsizetype before = seen.size();
        seen.insert(cls);
        if (seen.size() == before) continue;
      }
      const auto it = byClass_.constFind(cls);
      if (it != byClass_.constEnd()) consider(*it);
    }
    const auto it = byTag_.constFind(e.tag);
    if (it != byTag_.constEnd()) consider(*it);
    consider(anyElement_);
  }
  // Inline declarations carry specificity 0, but the inlined flag beats any normal sheet
  // declaration. An important sheet declaration still beats a normal inline one.
  if (!styleAttribute.isEmpty()) {
    const QList<Declaration> own = ReadDeclarations(styleAttribute);
    for (qsizetype k = 0; k < own.size(); ++k)
      offer(own[k], {own[k].important, true, 0, 0, static_cast<int>(k), own[k].value});
  }
  QByteArray out;
  for (const QByteArray& name : names) {
    out += name;
    out += ':';
    out += wins.value(name).value;
    out += ';';
  }
  // The importer reads the declarations again: as much work as their size.
  charge(out.size());
  return out;
}

}  // namespace tavolin
