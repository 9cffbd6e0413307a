// The design view's check whether an object's content may be parsed in place
// among its neighbours. Content it accepts is read again by a tokenizer of
// its own, written after the HTML tokenizer's states: it must find only the
// plain tags of text and tables, each element closed in order, no comment,
// document type or CDATA, no raw-text or foreign element, no tag or value
// still open at the end, no NUL and no half of a surrogate pair. Accepted
// content stays accepted twice in a row and inside a division or a span,
// since it leaves the parser as it found it.
//
// Input: a first byte 'U' reads the rest as UTF-16 (to reach NUL and lone
// surrogates); anything else is UTF-8. Run with a large -max_len (100000),
// -len_control=0 and a -timeout: the check must stay linear in the content's
// length. fuzz/designcontent.dict (-dict=) holds the tags it knows.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QSet>
#include <QString>

#include "editor/design/DesignContent.h"

using namespace tavolin;

namespace {

[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "accepted content breaks: %s\n", why);
  __builtin_trap();
}

bool whitespace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool alpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char16_t lower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

const QSet<QString>& allowedContainers() {
  static const QSet<QString> s = {
      "a", "abbr", "b", "big", "blockquote", "center", "cite", "code", "dd", "del", "dfn", "div",
      "dl", "dt", "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "i", "ins", "kbd", "li", "ol",
      "p", "pre", "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "table",
      "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul", "var"};
  return s;
}
const QSet<QString>& allowedVoids() {
  static const QSet<QString> s = {"br", "hr", "img", "wbr"};
  return s;
}
// Elements whose content the tokenizer reads as text up to their own end
// tag, or that switch to foreign content or reach outside their element.
const QSet<QString>& forbidden() {
  static const QSet<QString> s = {
      "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
      "plaintext", "svg", "math", "template", "select", "option", "form", "input", "button",
      "object", "applet", "marquee", "body", "html", "head", "base", "meta", "link", "frameset",
      "frame", "image", "listing", "isindex", "caption", "col", "colgroup"};
  return s;
}

// The content as the HTML tokenizer reads it. Any parse error at tag level
// counts: the check accepts only tags the tokenizer reads without one.
void tokenize(const QString& text) {
  enum State {
    Data, TagOpen, EndTagOpen, TagName, BeforeAttrName, AttrName, AfterAttrName, BeforeAttrValue,
    ValueDouble, ValueSingle, ValueUnquoted, AfterValueQuoted, SelfClosing
  };
  const std::u16string s(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == 0) fail("NUL");
    if (c >= 0xDC00 && c <= 0xDFFF) fail("low surrogate alone");
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || !(s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)) fail("high surrogate alone");
      ++i;
    }
  }
  State st = Data;
  std::u16string name;
  bool endTag = false, selfClosing = false, hasAttrs = false;
  std::vector<QString> open;
  const auto finishTag = [&] {
    const QString tag = QString::fromStdU16String(name);
    if (forbidden().contains(tag)) fail("raw-text or reaching element");
    const bool isVoid = allowedVoids().contains(tag);
    if (!isVoid && !allowedContainers().contains(tag)) fail("tag not allowed");
    if (endTag) {
      if (hasAttrs || selfClosing) fail("end tag with attributes");
      if (isVoid) fail("end tag of an empty element");
      if (open.empty() || open.back() != tag) fail("end tag out of order");
      open.pop_back();
    } else {
      if (selfClosing && !isVoid) fail("\"/>\" on an element with content");
      if (!isVoid) open.push_back(tag);
    }
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    switch (st) {
      case Data:
        // A character reference takes letters, digits, "#" and ";" only, so
        // the "<" of the holder's end tag ends one left at the end.
        if (c == '<') st = TagOpen;
        break;
      case TagOpen:
        if (c == '!') fail("comment, document type or CDATA");
        if (c == '?') fail("bogus comment");
        if (c == '/') {
          st = EndTagOpen;
        } else if (alpha(c)) {
          name.assign(1, lower(c));
          endTag = selfClosing = hasAttrs = false;
          st = TagName;
        } else {
          fail("\"<\" read as text");
        }
        break;
      case EndTagOpen:
        if (!alpha(c)) fail("end tag without a name");
        name.assign(1, lower(c));
        endTag = true;
        selfClosing = hasAttrs = false;
        st = TagName;
        break;
      case TagName:
        if (whitespace(c)) st = BeforeAttrName;
        else if (c == '/') st = SelfClosing;
        else if (c == '>') { finishTag(); st = Data; }
        else name.push_back(lower(c));
        break;
      case BeforeAttrName:
        if (whitespace(c)) break;
        if (c == '/') { st = SelfClosing; break; }
        if (c == '>') { finishTag(); st = Data; break; }
        if (c == '=') fail("\"=\" before an attribute name");
        hasAttrs = true;
        --i;
        st = AttrName;
        break;
      case AttrName:
        if (whitespace(c)) st = AfterAttrName;
        else if (c == '/') st = SelfClosing;
        else if (c == '>') { finishTag(); st = Data; }
        else if (c == '=') st = BeforeAttrValue;
        else if (c == '"' || c == '\'' || c == '<') fail("quote or \"<\" in an attribute name");
        break;
      case AfterAttrName:
        if (whitespace(c)) break;
        if (c == '/') st = SelfClosing;
        else if (c == '=') st = BeforeAttrValue;
        else if (c == '>') { finishTag(); st = Data; }
        else { --i; st = AttrName; }
        break;
      case BeforeAttrValue:
        if (whitespace(c)) break;
        if (c == '"') st = ValueDouble;
        else if (c == '\'') st = ValueSingle;
        else if (c == '>') fail("attribute value missing");
        else { --i; st = ValueUnquoted; }
        break;
      case ValueDouble:
        if (c == '"') st = AfterValueQuoted;
        break;
      case ValueSingle:
        if (c == '\'') st = AfterValueQuoted;
        break;
      case ValueUnquoted:
        if (whitespace(c)) st = BeforeAttrName;
        else if (c == '>') { finishTag(); st = Data; }
        else if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`')
          fail("odd character in an unquoted value");
        break;
      case AfterValueQuoted:
        if (whitespace(c)) st = BeforeAttrName;
        else if (c == '/') st = SelfClosing;
        else if (c == '>') { finishTag(); st = Data; }
        else fail("no space between attributes");
        break;
      case SelfClosing:
        if (c != '>') fail("\"/\" inside a tag");
        selfClosing = true;
        finishTag();
        st = Data;
        break;
    }
  }
  if (st != Data) fail("ends inside a tag or value");
  if (!open.empty()) fail("element left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString html;
  if (size > 0 && data[0] == 'U') {
    html = QString(qsizetype((size - 1) / 2), Qt::Uninitialized);
    memcpy(html.data(), data + 1, size_t(html.size()) * 2);
  } else {
    html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  }
  if (!containedHtml(html)) return 0;
  tokenize(html);
  if (!containedHtml(html + html)) fail("accepted alone but not twice in a row");
  if (html.size() < 600) {
    if (!containedHtml(QStringLiteral("<div>") + html + QStringLiteral("</div>")))
      fail("accepted alone but not inside a division");
    if (!containedHtml(QStringLiteral("<span>") + html + QStringLiteral("</span>")))
      fail("accepted alone but not inside a span");
  }
  return 0;
}
