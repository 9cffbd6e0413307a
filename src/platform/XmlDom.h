#pragma once
// A small XML document model over libxml2, shaped after what the program needs
// of a DOM: elements with ordered string attributes, text, child elements,
// cloning and importing. Handles are cheap to copy; a handle keeps its document
// alive, so an element removed from the tree (or never attached) stays usable
// for as long as something refers to it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct _xmlNode;

namespace tavolin {

namespace detail {
struct XmlDocData;
}

class XmlDocument;
struct DiskStamp;

struct XmlParseError {
  int code = 0;       // libxml2 error code, 0 when none
  QString message;    // the parser's message, one line
  int line = 0;       // 1-based
  int column = 0;     // 1-based
  bool isError() const { return code != 0 || !message.isEmpty(); }
  // "message (line L, column C)"
  QString toString() const;
};

class XmlElement {
 public:
  XmlElement() = default;

  bool isNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlElement& o) const { return node_ == o.node_; }
  bool operator!=(const XmlElement& o) const { return node_ != o.node_; }

  QString tagName() const;

  // Attributes: a missing one (or a null element) reads as "". A plain name
  // reads only the attribute of no namespace; "prefix:name" reads one of a
  // namespace, as attributeNames() lists it.
  QString attribute(const QString& name) const;
  // The same for a name spelled in the program (no conversion on the way).
  QString attribute(QLatin1StringView name) const;
  QString attribute(const QString& name, const QString& defaultValue) const;
  bool hasAttribute(const QString& name) const;
  // The value read as a whole decimal number, white space around it allowed
  // (as QString::trimmed().toInt() reads it); defaultValue when it is
  // missing or not such a number. Reads without making a copy of the text.
  int attributeInt(const QString& name, int defaultValue = 0) const;
  int attributeInt(QLatin1StringView name, int defaultValue = 0) const;
  // Whether the value is exactly `value` (a missing attribute has the value
  // ""), compared without making a copy of the text.
  bool attributeIs(const QString& name, QLatin1StringView value) const;
  // The values of several attributes in one walk over the element's
  // attributes: values[i] of names[i] (ASCII), "" when missing.
  void readAttributes(const char* const* names, QString* values, int count) const;
  // Sets or adds; a new attribute goes after the existing ones. False, with
  // nothing changed, on a null element, an empty name or one with a NUL, or
  // a name or value longer than a document the parser reads back.
  bool setAttribute(const QString& name, const QString& value);
  void removeAttribute(const QString& name);
  // Moves an attribute to that place among the element's attributes (0 is
  // first; past the end, last). No-op when it is missing.
  void moveAttribute(const QString& name, int index);
  // Names in document order.
  QStringList attributeNames() const;
  // Each attribute's name, as attributeNames() lists it, and the value
  // attribute() reads for that name, in document order, in one walk.
  void forEachAttribute(const std::function<void(const QString& name, const QString& value)>& visit) const;
  int attributeCount() const;

  // Concatenated text of all descendant text and CDATA nodes.
  QString text() const;
  // Replaces all children by one text node (none for ""). False, with the
  // children kept, on a null element or a text longer than a document the
  // parser reads back.
  bool setText(const QString& text);
  // The same for a text of plain ASCII given as its bytes (a long stored
  // document is handed over without a copy of twice its size); false, the
  // children kept, when a byte is not ASCII or not XML text.
  bool setAsciiText(const QByteArray& text);
  // Text and CDATA nodes directly below this element only, and their
  // removal (child elements stay).
  QString ownText() const;
  void removeOwnText();

  // Tree navigation; only element nodes are visited.
  XmlElement parentElement() const;
  XmlElement firstChildElement(const QString& tag = QString()) const;
  XmlElement lastChildElement(const QString& tag = QString()) const;
  XmlElement nextSiblingElement(const QString& tag = QString()) const;
  XmlElement previousSiblingElement(const QString& tag = QString()) const;
  QList<XmlElement> childElements(const QString& tag = QString()) const;
  int childElementCount() const;
  // First element below this one (depth first) with the tag.
  XmlElement firstDescendant(const QString& tag) const;
  // All descendants with the tag ("*" for all), in document order.
  QList<XmlElement> elementsByTagName(const QString& tag) const;
  bool isAttached() const;  // has a parent (element or document)

  // Tree changes. A child from another document must be imported first.
  // An attached child is moved. Each returns the child (null on failure).
  XmlElement appendChild(const XmlElement& child);
  XmlElement insertBefore(const XmlElement& child, const XmlElement& ref);  // null ref appends
  XmlElement removeChild(const XmlElement& child);
  XmlElement replaceChild(const XmlElement& newChild, const XmlElement& oldChild);
  // Detaches this element from its parent; it stays valid.
  void remove();

  // Copy within the same document, detached.
  XmlElement cloneElement(bool deep = true) const;

  XmlDocument ownerDocument() const;

  // Outer XML of the element, UTF-8, no declaration.
  QByteArray toXml() const;

  _xmlNode* rawNode() const { return node_; }

 private:
  // Replaces all children by one text node of UTF-8 v (none: no node).
  bool replaceText(const QByteArray& v, bool none);
  friend class XmlDocument;
  XmlElement(std::shared_ptr<detail::XmlDocData> doc, _xmlNode* node)
      : doc_(std::move(doc)), node_(node) {}
  std::shared_ptr<detail::XmlDocData> doc_;
  _xmlNode* node_ = nullptr;
};

// Sees each element as the parser makes it, while the text of its attributes
// is still at hand, so that a reader can learn what it needs of every
// element without walking the tree again.
class XmlReadObserver {
 public:
  struct Attr {
    QByteArrayView name;   // attributes with a prefix are not shown
    QByteArrayView value;  // UTF-8; one holding '&' may still hold references
  };
  virtual ~XmlReadObserver() = default;
  // element is the new element's node (XmlDocument::elementFor gives it
  // once the document is loaded).
  virtual void element(_xmlNode* element, const Attr* attrs, int count) = 0;
  // Set false after a parse when the document declares a type: declared
  // defaults then give elements attributes the observer never saw.
  bool sawEveryAttribute = true;
};

class XmlDocument {
 public:
  // An empty document (no root element).
  XmlDocument();

  // The parser counts bytes in an int: larger documents are refused whole.
  static constexpr qint64 kMaxBytes = 0x7fffffff;

  // Parsing never loads DTDs, external entities or anything from the network.
  // Any declared encoding is read. On failure the document is left empty.
  // stamp, when given, receives the stamp of the file as it was read.
  bool loadFile(const QString& path, XmlParseError* error = nullptr,
                XmlReadObserver* observer = nullptr, DiskStamp* stamp = nullptr);
  bool loadXml(const QByteArray& data, XmlParseError* error = nullptr,
               XmlReadObserver* observer = nullptr);
  bool loadXml(const QString& text, XmlParseError* error = nullptr);

  // UTF-8 with an XML declaration. Line breaks and tabs inside attribute values
  // are written as character references so they survive a reload.
  QByteArray toXml() const;
  // Writes through a temporary file renamed over the old one; on failure the
  // old file stays whole and errorMessage says why.
  bool saveFile(const QString& path, QString* errorMessage = nullptr) const;

  XmlElement documentElement() const;
  void setDocumentElement(const XmlElement& root);

  // The element of a node an observer was shown while this document was
  // loaded (nodes live as long as the document); null for another
  // document's node.
  XmlElement elementFor(_xmlNode* node) const;

  XmlElement createElement(const QString& tag);
  // Copies an element of any document into this one, detached.
  XmlElement importElement(const XmlElement& other, bool deep = true);

  bool isNull() const { return !d_; }
  bool operator==(const XmlDocument& o) const { return d_ == o.d_; }

 private:
  friend class XmlElement;
  explicit XmlDocument(std::shared_ptr<detail::XmlDocData> d) : d_(std::move(d)) {}
  std::shared_ptr<detail::XmlDocData> d_;
};

// The Part's attribute helpers: empty for a missing element or attribute.
QString GetXmlAttr(const XmlElement& e, const QString& name);
bool SetXmlAttr(XmlElement e, const QString& name, const QString& value);

}  // namespace tavolin
