/*
 * Reads and writes named link styles kept as XML, and renders them as CSS. Each style is an `a`
 * element whose four state children hold font attributes. TXMLWebCssObject wraps one such element;
 * TXMLWebCssStyle owns one wrapper per child of its `css` element. GetCssText turns each set state
 * into a rule, passing names and font families through the helpers at the top so they come out as
 * valid identifiers and strings, and GetStyleText wraps all rules in one style block. Add, Remove,
 * LoadItems and Assign keep the wrapper list in step with the element's children; SetNode alone
 * does not.
 */
#include "model/dwWebCssStyle.h"

#include <QStringList>

#include "model/ModelAssert.h"
#include "model/dwModelUtil.h"
#include "model/gwCommonFunc.h"

namespace tavolin {

namespace {

// A state counts as unset only when every field still holds its default; GetCssText writes no rule
// for such a state.
bool isUnset(const TCssFontInfo& f) {
  return f.FontName.isEmpty() && f.FontStyle.isEmpty() && f.Size == 0 && f.FontColor == clNone &&
         f.BgColor == clNone;
}

// All five fields compare exactly, so "Arial" and "arial" count as different states.
bool sameState(const TCssFontInfo& a, const TCssFontInfo& b) {
  return a.FontName == b.FontName && a.FontStyle == b.FontStyle && a.Size == b.Size &&
         a.FontColor == b.FontColor && a.BgColor == b.BgColor;
}

bool identStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
bool identPart(QChar c) { return identStart(c) || c.isDigit() || c == QLatin1Char('-'); }

// Characters a family name may hold unquoted: nothing that ends the
// declaration, the rule or the style element.
bool plainFontChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// An empty family passes, since the loop never runs.
bool isPlainFamily(const QString& family) {
  for (QChar c : family)
    if (!plainFontChar(c)) return false;
  return true;
}

// One family as a double-quoted CSS string. "<" and ">" are escaped too, so
// the text never closes the style element it stands in.
QString quotedFamily(QString family) {
  // Matching outer quotes are stripped first so an already quoted name is not quoted twice; e.g.
  // 'My;Font' comes out as "My;Font" in double quotes.
  if (family.size() >= 2 && (family.front() == QLatin1Char('"') || family.front() == QLatin1Char('\'')) &&
      family.back() == family.front())
    family = family.mid(1, family.size() - 2);
  QString out = QStringLiteral("\"");
  for (QChar c : family) {
    const ushort u = c.unicode();
    // Quote and backslash take a backslash. Control characters, DEL, "<", ">" and "&" become a hex
    // escape ended by a space, which marks where the hex digits stop; e.g. "<" becomes "\3c ".
    if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\') + c;
    else if (u < 0x20 || u == 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&'))
      out += QLatin1Char('\\') + QString::number(u, 16) + QLatin1Char(' ');
    else
      out += c;
  }
  return out + QLatin1Char('"');
}

}  // namespace

// The first character must pass identStart and every character, the first included, identPart; so
// "1a" and "-a" fail while "_a-1" passes.
bool IsCssIdentifier(const QString& name) {
  if (name.isEmpty() || !identStart(name.at(0))) return false;
  for (QChar c : name)
    if (!identPart(c)) return false;
  return true;
}

// Example: "1 big!" keeps "1big", then gains a leading "_" to give "_1big"; "!!" keeps nothing and
// gives "style".
QString CssIdentifierFrom(const QString& name) {
  QString out;
  for (QChar c : name)
    if (identPart(c)) out += c;
  if (out.isEmpty()) return QStringLiteral("style");
  if (!identStart(out.at(0))) out.prepend(QLatin1Char('_'));
  return out;
}

QString CssClassName(const QString& name) {
  // An identifier is returned as it is; CssIdentifierFrom would give the same string.
  if (name.isEmpty() || IsCssIdentifier(name)) return name;
  return CssIdentifierFrom(name);
}

QString CssFontFamily(const QString& fontName) {
  QString list = fontName;
  // Commas are dropped only for this test: when the whole list is plain, it goes out exactly as
  // given, spaces around commas included.
  list.remove(QLatin1Char(','));
  if (isPlainFamily(list)) return fontName;
  QStringList families;
  // Otherwise each part is trimmed, empty parts (from ",," or a trailing comma) are skipped, and
  // only non-plain families are quoted; e.g. "Arial, My<Font" gives Arial,"My\3c Font".
  for (const QString& part : fontName.split(QLatin1Char(','))) {
    const QString family = part.trimmed();
    if (family.isEmpty()) continue;
    families << (isPlainFamily(family) ? family : quotedFamily(family));
  }
  return families.join(QLatin1Char(','));
}

void ClearCssFontInfo(TCssFontInfo& info) { info = TCssFontInfo(); }

// ---- one style --------------------------------------------------------------

std::unique_ptr<TXMLWebCssObject> TXMLWebCssObject::CreateNew(const XmlElement& anyNode) {
  // A null node goes to ModelAssert before its document is read.
  if (anyNode.isNull()) ModelAssert("TVL File Is NULL", "dwWebCssStyle");
  XmlDocument doc = anyNode.ownerDocument();
  // The element is left unattached; Add puts it under `css`. Its child names match CssStateNames,
  // which is how GetStateFont and SetStateFont find each state.
  XmlElement a = doc.createElement(QStringLiteral("a"));
  for (const char* state : {"link", "hover", "active", "visited"})
    a.appendChild(doc.createElement(QLatin1String(state)));
  auto style = std::make_unique<TXMLWebCssObject>();
  style->SetNode(a);
  return style;
}

XmlElement TXMLWebCssObject::GetNode() const {
  if (node_.isNull()) ModelAssert("Css Object is NULL.", "dwWebCssStyle");
  return node_;
}

void TXMLWebCssObject::SetNode(const XmlElement& node) {
  if (node.isNull()) ModelAssert("Null Css Node", "dwWebCssStyle");
  node_ = node;
}

// Unlike GetNode, there is no null check here.
QString TXMLWebCssObject::GetCssName() const { return node_.attribute(QStringLiteral("cssname")); }

void TXMLWebCssObject::SetCssName(const QString& name) {
  node_.setAttribute(QStringLiteral("cssname"), name);
}

int TXMLWebCssObject::GetStateFont(int state, TCssFontInfo& info) const {
  if (node_.isNull()) ModelAssert("CssObject is NULL.", "dwWebCssStyle");
  // Out-of-range states and missing state elements also return 1 and leave info as passed, so
  // callers start from a default TCssFontInfo to read "unset" in those cases.
  if (state < 0 || state > 3) return 1;
  const XmlElement e = node_.firstDescendant(QLatin1String(CssStateNames[state]));
  if (e.isNull()) return 1;
  info.FontName = e.attribute(QStringLiteral("fontname"));
  info.FontStyle = e.attribute(QStringLiteral("fontstyle"));
  info.Size = AttrToInt(e.attribute(QStringLiteral("fontsize")));
  info.FontColor = HtmlToColor(e.attribute(QStringLiteral("fontcolor")));
  info.BgColor = HtmlToColor(e.attribute(QStringLiteral("bgcolor")));
  return 1;
}

void TXMLWebCssObject::SetStateFont(int state, const TCssFontInfo& info) {
  if (node_.isNull()) ModelAssert("CssObject is NULL.", "dwWebCssStyle");
  // Out-of-range states and missing state elements are ignored without notice.
  if (state < 0 || state > 3) return;
  XmlElement e = node_.firstDescendant(QLatin1String(CssStateNames[state]));
  if (e.isNull()) return;
  e.setAttribute(QStringLiteral("fontname"), info.FontName);
  e.setAttribute(QStringLiteral("fontstyle"), info.FontStyle);
  // Size 0 is written as "0", and clNone goes through ColorToHtml like any colour.
  e.setAttribute(QStringLiteral("fontsize"), QString::number(info.Size));
  e.setAttribute(QStringLiteral("fontcolor"), ColorToHtml(info.FontColor));
  e.setAttribute(QStringLiteral("bgcolor"), ColorToHtml(info.BgColor));
}

QString TXMLWebCssObject::GetCssText() const {
  QString text;
  const QString name = CssClassName(GetCssName());
  // Rules follow this order (link, visited, hover, active), not the order of the state numbers.
  for (int state : {csLink, csVisited, csHover, csActive}) {
    TCssFontInfo f;
    GetStateFont(state, f);
    if (isUnset(f)) continue;
    text += QStringLiteral("a");
    // With an empty name, the rule is a bare a:link and applies to every link.
    if (!name.isEmpty()) text += QLatin1Char('.') + name;
    text += QLatin1Char(':') + QLatin1String(CssStateNames[state]) + QLatin1Char('{');
    if (!f.FontName.isEmpty()) text += QStringLiteral("font-family:") + CssFontFamily(f.FontName) + QLatin1Char(';');
    // E.g. Size 12 gives "font-size:12px;".
    if (f.Size != 0) text += QStringLiteral("font-size:") + QString::number(f.Size) + QStringLiteral("px;");
    if (f.FontColor != clNone) text += QStringLiteral("color:") + ColorToHtml(f.FontColor) + QLatin1Char(';');
    if (f.BgColor != clNone)
      text += QStringLiteral("background:") + ColorToHtml(f.BgColor) + QLatin1Char(';');
    // Each letter is tested on its own, so "UT" gives "text-decoration: underline line-through;".
    // Letters outside the five add nothing, which can leave "text-decoration:;".
    if (!f.FontStyle.isEmpty()) {
      text += QStringLiteral("text-decoration:");
      if (f.FontStyle.contains(QLatin1Char('N'))) text += QStringLiteral(" none");
      if (f.FontStyle.contains(QLatin1Char('U'))) text += QStringLiteral(" underline");
      if (f.FontStyle.contains(QLatin1Char('T'))) text += QStringLiteral(" line-through");
      if (f.FontStyle.contains(QLatin1Char('L'))) text += QStringLiteral(" overline");
      if (f.FontStyle.contains(QLatin1Char('B'))) text += QStringLiteral(" blink");
      text += QLatin1Char(';');
    }
    text += QStringLiteral("}\r\n");
  }
  return text;
}

bool TXMLWebCssObject::SameAs(const TXMLWebCssObject* other) const {
  if (!other) return false;
  // The state order differs from GetCssText; only equality matters here.
  for (int state : {csLink, csVisited, csActive, csHover}) {
    TCssFontInfo a, b;
    GetStateFont(state, a);
    other->GetStateFont(state, b);
    if (!sameState(a, b)) return false;
  }
  return true;
}

// ---- the site's styles ---------------------------------------------------------

TXMLWebCssStyle::TXMLWebCssStyle() = default;
TXMLWebCssStyle::~TXMLWebCssStyle() = default;

void TXMLWebCssStyle::LoadItems() {
  // Old wrappers are freed, so pointers taken from GetItem before this call no longer point to
  // live objects.
  items_.clear();
  if (node_.isNull()) return;
  for (const XmlElement& e : node_.childElements()) {
    auto style = std::make_unique<TXMLWebCssObject>();
    style->SetNode(e);
    items_.push_back(std::move(style));
  }
}

TXMLWebCssObject* TXMLWebCssStyle::GetItem(int index) const {
  // The index is checked against the wrapper list, not against the element's children.
  if (index < 0 || index >= GetCount()) ModelAssert("Invalid Css Index", "dwWebCssStyle");
  return items_[size_t(index)].get();
}

std::unique_ptr<TXMLWebCssObject> TXMLWebCssStyle::NewItem() const {
  if (node_.isNull()) return nullptr;
  return TXMLWebCssObject::CreateNew(node_);
}

int TXMLWebCssStyle::Add(std::unique_ptr<TXMLWebCssObject> style) {
  if (!style || node_.isNull()) return -1;
  XmlElement e = style->GetNode();
  // An element from another document is deep-imported and the wrapper rebound to the copy, so the
  // appended element belongs to this style's document.
  if (e.ownerDocument() != node_.ownerDocument()) {
    e = node_.ownerDocument().importElement(e, true);
    style->SetNode(e);
  }
  node_.appendChild(e);
  items_.push_back(std::move(style));
  return GetCount() - 1;
}

int TXMLWebCssStyle::Remove(TXMLWebCssObject* style) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() != style) continue;
    // Only the pointer is compared. The style is freed by the erase, so the caller must not use it
    // afterwards.
    if (style->HasNode()) style->GetNode().remove();
    items_.erase(items_.begin() + long(i));
    return int(i);
  }
  return -1;
}

TXMLWebCssObject* TXMLWebCssStyle::FindByName(const QString& name) const {
  for (const auto& s : items_)
    if (s->GetCssName().compare(name, Qt::CaseInsensitive) == 0) return s.get();
  return nullptr;
}

QString TXMLWebCssStyle::GetStyleText() const {
  QString rules;
  for (const auto& s : items_) rules += s->GetCssText();
  // Without a single rule, no style element is written at all.
  if (rules.isEmpty()) return rules;
  return QStringLiteral("<style type=\"text/css\">\r\n") + rules + QStringLiteral("</style>\r\n");
}

void TXMLWebCssStyle::Assign(const TXMLWebCssStyle* source) {
  if (!source || source == this || source->node_.isNull() || node_.isNull()) return;
  XmlElement parent = node_.parentElement();
  if (parent.isNull()) return;
  XmlElement copy = node_.ownerDocument().importElement(source->node_, true);
  if (copy.isNull()) return;
  // If any step fails, node_ and items_ stay as they were. On success, LoadItems frees the old
  // wrappers.
  if (parent.replaceChild(copy, node_).isNull()) return;
  node_ = copy;
  LoadItems();
}

}  // namespace tavolin
