#pragma once
// The site's named link styles over the `css` element: one `a` element per
// style with the four states `link`, `hover`, `active`, `visited`. Turns them
// into the style block every page carries, compares and copies them.

#include <QString>

#include <memory>
#include <vector>

#include "model/gwGlobal.h"  // TColor, clNone
#include "platform/XmlDom.h"

namespace tavolin {

// One state of a link style. Unset: size 0, colours clNone, empty strings.
// Style letters: "N" none, "U" underline, "T" line-through, "L" overline,
// "B" blink, combined.
struct TCssFontInfo {
  int Size = 0;
  TColor FontColor = clNone;
  TColor BgColor = clNone;
  QString FontName;
  QString FontStyle;
};
void ClearCssFontInfo(TCssFontInfo& info);

// A style name goes into the page's style block as a class name: only CSS
// identifiers (a letter or "_", then letters, digits, "-" and "_") are taken.
bool IsCssIdentifier(const QString& name);
// The identifier made of a foreign name: other characters dropped, a
// leading digit or "-" prefixed; "style" when nothing is left. An identifier
// comes back unchanged.
QString CssIdentifierFrom(const QString& name);
// The class name a style's name is written as: empty stays empty (the plain
// link style), anything else as CssIdentifierFrom. Styles and the links that
// name them both go through this, so they keep matching.
QString CssClassName(const QString& name);
// A font name (or a comma list of them) as the value of font-family: plain
// names as they are, any other family as an escaped CSS string.
QString CssFontFamily(const QString& fontName);

// State numbers.
enum TCssState : int { csLink = 0, csHover = 1, csActive = 2, csVisited = 3 };
inline constexpr const char* CssStateNames[4] = {"link", "hover", "active", "visited"};

class TXMLWebCssObject {
 public:
  TXMLWebCssObject() = default;  // no element (for loading)
  // Creates the `a` element with its four state children in node's document
  // (not attached); throws "TVL File Is NULL" for a null node.
  static std::unique_ptr<TXMLWebCssObject> CreateNew(const XmlElement& anyNode);

  // Throws "Css Object is NULL." when unset.
  XmlElement GetNode() const;
  // Throws "Null Css Node" for null.
  void SetNode(const XmlElement& node);
  bool HasNode() const { return !node_.isNull(); }

  QString GetCssName() const;
  void SetCssName(const QString& name);
  // Reads state n into info (left as passed when the state element is
  // missing); returns 1. Throws "CssObject is NULL." without element.
  int GetStateFont(int state, TCssFontInfo& info) const;
  void SetStateFont(int state, const TCssFontInfo& info);
  // The rules of this style, states in the order link, visited, hover, active.
  QString GetCssText() const;
  // Equal in all four states (names not compared); false for null.
  bool SameAs(const TXMLWebCssObject* other) const;

 private:
  XmlElement node_;
};

class TXMLWebCssStyle {
 public:
  TXMLWebCssStyle();
  ~TXMLWebCssStyle();
  TXMLWebCssStyle(const TXMLWebCssStyle&) = delete;
  TXMLWebCssStyle& operator=(const TXMLWebCssStyle&) = delete;

  XmlElement GetNode() const { return node_; }
  // Does not reload the styles.
  void SetNode(const XmlElement& node) { node_ = node; }
  // One style per child element of `css`, in order.
  void LoadItems();
  int GetCount() const { return int(items_.size()); }
  // Throws "Invalid Css Index" outside the list.
  TXMLWebCssObject* GetItem(int index) const;
  // A new style in the same document; not yet added. Null without `css`.
  std::unique_ptr<TXMLWebCssObject> NewItem() const;
  // Appends style and element; index, -1 for null (or without `css`).
  int Add(std::unique_ptr<TXMLWebCssObject> style);
  // Removes element and style (freed); former index, -1 for null or foreign.
  int Remove(TXMLWebCssObject* style);
  TXMLWebCssObject* FindByName(const QString& name) const;  // case-insensitive
  // "<style type=\"text/css\">\r\n" + rules + "</style>\r\n"; empty without rules.
  QString GetStyleText() const;
  // A deep clone of source's `css` replaces this one's in its document and the
  // styles are reloaded; nothing changes when that cannot be done.
  void Assign(const TXMLWebCssStyle* source);

 private:
  XmlElement node_;
  std::vector<std::unique_ptr<TXMLWebCssObject>> items_;
};

}  // namespace tavolin
