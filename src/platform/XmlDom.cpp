#include "platform/XmlDom.h"

#include "platform/FileUtil.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/SAX2.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/dict.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tavolin {

namespace {

// Nodes that were taken out of a tree (or never put into one). libxml2 frees
// only what hangs below the document, so these are freed when the document
// goes; a node that was put back into a tree since is freed with that tree.
struct DetachedNodes {
  std::unordered_set<xmlNodePtr> nodes;
};

DetachedNodes* detachedOf(xmlDocPtr doc) { return static_cast<DetachedNodes*>(doc->_private); }

void trackDetached(xmlNodePtr node) {
  if (node && node->doc && node->parent == nullptr) detachedOf(node->doc)->nodes.insert(node);
}

void untrackDetached(xmlNodePtr node) {
  if (node && node->doc) detachedOf(node->doc)->nodes.erase(node);
}

// Documents are always written as UTF-8; with that as the document's own
// encoding libxml2 also writes non-ASCII attribute text of single elements
// as it is instead of as character references.
void adoptDoc(xmlDocPtr doc) {
  if (!doc->_private) doc->_private = new DetachedNodes;
  if (doc->encoding) xmlFree(const_cast<xmlChar*>(doc->encoding));
  doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
}

xmlDocPtr newTrackedDoc() {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  // Names shared through a dictionary, as in parsed documents: one
  // allocation per distinct name instead of one per element and attribute.
  doc->dict = xmlDictCreate();
  adoptDoc(doc);
  return doc;
}

void freeTrackedDoc(xmlDocPtr doc) {
  if (!doc) return;
  auto* det = detachedOf(doc);
  if (det) {
    // Collect first: freeing one detached tree must not be followed by a look
    // at a node that lived inside it.
    std::vector<xmlNodePtr> roots;
    roots.reserve(det->nodes.size());
    for (xmlNodePtr n : det->nodes)
      if (n->parent == nullptr) roots.push_back(n);
    for (xmlNodePtr n : roots) xmlFreeNode(n);
    delete det;
    doc->_private = nullptr;
  }
  xmlFreeDoc(doc);
}

bool droppedFromXml(char16_t u) { return (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF; }

// Whether the UTF-8 of s (without the characters XML cannot carry, when
// they are dropped) fits in a document the parser reads back: libxml2
// counts a text's bytes in an int as well. Counted without making it, as a
// text too long for that may be gigabytes.
bool fitsDocument(const QString& s, bool dropping) {
  const qsizetype n = s.size();
  // More characters than that is no text of a document, whatever of it
  // would be dropped; a third of that fits, at three bytes a character.
  if (n > XmlDocument::kMaxBytes) return false;
  if (n <= XmlDocument::kMaxBytes / 3) return true;
  qsizetype bytes = 0;
  const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = u[i];
    if (c < 0x80)
      bytes += dropping && droppedFromXml(c) ? 0 : 1;
    else if (c < 0x800)
      bytes += 2;
    else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
      bytes += 4;
      ++i;
    } else {
      bytes += dropping && droppedFromXml(c) ? 0 : 3;
    }
    if (bytes > XmlDocument::kMaxBytes) return false;
  }
  return true;
}

bool fitsXmlText(const QString& s) { return fitsDocument(s, true); }

// A name as libxml2 wants it; short ASCII names (nearly all of ours) avoid
// the heap. A name no document can hold (longer than a whole document, or
// with a NUL, which libxml2 would take as its end) is not valid: it finds
// nothing and is never written.
class Utf8 {
 public:
  explicit Utf8(const QString& s) { init(s); }
  // A name the program spells itself: plain ASCII nearly always.
  explicit Utf8(QLatin1StringView s) {
    const qsizetype n = s.size();
    const char* p = s.data();
    bool ascii = n < qsizetype(sizeof(buf_));
    for (qsizetype i = 0; i < n && ascii; ++i) ascii = p[i] > 0;
    if (!ascii) {
      init(QString(s));
      return;
    }
    std::memcpy(buf_, p, size_t(n));
    buf_[n] = '\0';
    ptr_ = buf_;
    len_ = n;
    valid_ = true;
  }
  const xmlChar* x() const { return reinterpret_cast<const xmlChar*>(ptr_); }
  // At most XmlDocument::kMaxBytes, so it fits libxml2's int lengths.
  int size() const { return int(len_); }
  bool isEmpty() const { return len_ == 0; }
  bool valid() const { return valid_; }

 private:
  void init(const QString& s) {
    const qsizetype n = s.size();
    if (n > XmlDocument::kMaxBytes / 3 && !fitsDocument(s, false)) return;
    const QChar* u = s.constData();
    if (n < qsizetype(sizeof(buf_))) {
      bool ascii = true;
      for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i].unicode();
        if (c >= 0x80 || c == 0) {
          ascii = false;
          break;
        }
        buf_[i] = char(c);
      }
      if (ascii) {
        buf_[n] = '\0';
        ptr_ = buf_;
        len_ = n;
        valid_ = true;
        return;
      }
    }
    if (s.contains(QChar(0))) return;
    heap_ = s.toUtf8();
    ptr_ = heap_.constData();
    len_ = heap_.size();
    valid_ = true;
  }
  char buf_[64];
  QByteArray heap_;
  const char* ptr_ = "";
  qsizetype len_ = 0;
  bool valid_ = false;
};

QString fromX(const xmlChar* s) {
  return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

QString takeX(xmlChar* s) {
  QString r = fromX(s);
  if (s) xmlFree(s);
  return r;
}

// Characters XML 1.0 cannot carry at all; a value holding them would make the
// saved file unreadable, so they are dropped.
QByteArray toXmlText(const QString& s) {
  bool clean = true;
  for (QChar c : s) {
    if (droppedFromXml(c.unicode())) {
      clean = false;
      break;
    }
  }
  if (clean) return s.toUtf8();
  QString t;
  t.reserve(s.size());
  for (QChar c : s)
    if (!droppedFromXml(c.unicode())) t.append(c);
  return t.toUtf8();
}

bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

// Every attribute name of a document with a dictionary is that dictionary's
// own copy (the parser, xmlSetProp and copies into the document all look
// names up there), so an attribute is found by comparing pointers, and a
// name the dictionary lacks is on no element at all. Documents with a DTD
// may add declared defaults: libxml2 looks those up.
bool byDictionary(const xmlNode* node) {
  const xmlDoc* doc = node->doc;
  return doc && doc->dict && !doc->intSubset && !doc->extSubset;
}

// Site files and our other documents use no namespaces: a plain name never
// finds an attribute of a namespace, or a hostile file could hide one value
// behind another of the same local name ("q:filename" read as "filename").
// A name with a colon finds the attribute that attributeNames() lists so.
bool qualifiedMatch(const xmlAttr* a, const xmlChar* name) {
  if (!a->ns) return xmlStrEqual(a->name, name);  // a prefix the file never declared
  if (!a->ns->prefix) return false;
  const int pl = xmlStrlen(a->ns->prefix);
  return xmlStrncmp(name, a->ns->prefix, pl) == 0 && name[pl] == ':' && xmlStrEqual(name + pl + 1, a->name);
}

xmlAttrPtr findAttr(const xmlNode* node, const Utf8& n) {
  if (!n.valid()) return nullptr;
  const xmlChar* name = n.x();
  const int len = n.size();
  if (std::memchr(name, ':', size_t(len))) {
    for (xmlAttrPtr a = node->properties; a; a = a->next)
      if (qualifiedMatch(a, name)) return a;
    return nullptr;
  }
  if (!byDictionary(node)) return xmlHasNsProp(node, name, nullptr);
  // An element holds a few attributes: comparing their names costs less
  // than finding this name in the document's dictionary first.
  for (xmlAttrPtr a = node->properties; a; a = a->next)
    if (!a->ns && a->name[0] == name[0] &&
        std::strcmp(reinterpret_cast<const char*>(a->name), reinterpret_cast<const char*>(name)) == 0)
      return a;
  return nullptr;
}

// Tag test; an empty tag matches every element, as does "*".
bool tagMatches(const xmlNode* n, const Utf8& tag) {
  if (!tag.valid()) return false;
  if (tag.isEmpty()) return true;
  const xmlChar* t = tag.x();
  if (t[0] == '*' && t[1] == '\0') return true;
  if (n->ns && n->ns->prefix) {
    const int pl = xmlStrlen(n->ns->prefix);
    return xmlStrncmp(t, n->ns->prefix, pl) == 0 && t[pl] == ':' && xmlStrEqual(t + pl + 1, n->name);
  }
  return xmlStrEqual(t, n->name);
}

bool isAncestorOrSelf(const xmlNode* maybeAncestor, const xmlNode* n) {
  for (; n; n = n->parent)
    if (n == maybeAncestor) return true;
  return false;
}

// Error capture for one parse, and who watches its elements.
struct ParseErrorSink {
  XmlParseError first;
  int level = 0;
  XmlReadObserver* observer = nullptr;
};

// The parser's own element start, then the observer is shown the element
// made and the attribute values the parser still holds.
void observedStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                          int namespaceCount, const xmlChar** namespaces, int attributeCount,
                          int defaultedCount, const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  const xmlNodePtr parent = ctxt->node;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaultedCount, attributes);
  auto* sink = static_cast<ParseErrorSink*>(ctxt->_private);
  const xmlNodePtr made = ctxt->node;
  if (!sink || !sink->observer || !made || made == parent || made->type != XML_ELEMENT_NODE) return;
  constexpr int kKept = 64;
  XmlReadObserver::Attr kept[kKept];
  std::vector<XmlReadObserver::Attr> more;
  XmlReadObserver::Attr* attrs = kept;
  const int count = attributeCount > 0 ? attributeCount : 0;
  if (count > kKept) {
    more.resize(size_t(count));
    attrs = more.data();
  }
  int shown = 0;
  for (int i = 0; i < count; ++i) {
    const xmlChar* const* a = attributes + 5 * i;
    // Only what a plain name reads: an attribute with a prefix is never it.
    if (a[1]) continue;
    const char* name = reinterpret_cast<const char*>(a[0]);
    const char* value = reinterpret_cast<const char*>(a[3]);
    attrs[shown].name = QByteArrayView(name, name ? qsizetype(std::strlen(name)) : 0);
    attrs[shown].value = value && a[4] >= a[3] ? QByteArrayView(value, a[4] - a[3]) : QByteArrayView();
    ++shown;
  }
  sink->observer->element(made, attrs, shown);
}

void structuredError(void* userData, xmlErrorPtr err) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  if (!ctxt || !err) return;
  auto* sink = static_cast<ParseErrorSink*>(ctxt->_private);
  if (!sink || err->level < XML_ERR_ERROR) return;
  // Keep the first fatal error; an earlier plain error gives way to it.
  if (sink->level >= int(XML_ERR_FATAL) || (sink->level != 0 && err->level <= sink->level)) return;
  sink->level = err->level;
  sink->first.code = err->code;
  sink->first.message = QString::fromUtf8(err->message ? err->message : "XML error").trimmed();
  sink->first.line = err->line;
  sink->first.column = err->int2;
}

void silentGenericError(void*, const char*, ...) {}

// Errors raised without a parser context (encoding conversion, I/O) would go
// to the thread's global handlers and so to stderr; during a parse they are
// routed to the same sink.
class ErrorHandlerScope {
 public:
  explicit ErrorHandlerScope(xmlParserCtxtPtr ctxt)
      : oldStructured_(xmlStructuredError),
        oldStructuredCtx_(xmlStructuredErrorContext),
        oldGeneric_(xmlGenericError),
        oldGenericCtx_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(ctxt, structuredError);
    xmlSetGenericErrorFunc(nullptr, silentGenericError);
  }
  ~ErrorHandlerScope() {
    xmlSetStructuredErrorFunc(oldStructuredCtx_, oldStructured_);
    xmlSetGenericErrorFunc(oldGenericCtx_, oldGeneric_);
  }
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

 private:
  xmlStructuredErrorFunc oldStructured_;
  void* oldStructuredCtx_;
  xmlGenericErrorFunc oldGeneric_;
  void* oldGenericCtx_;
};

xmlExternalEntityLoader g_defaultLoader = nullptr;

// Documents are read from memory; anything the parser would fetch beyond them
// (external entities, external DTD subsets) is refused outright.
xmlParserInputPtr refusingLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (ctxt && ctxt->_private) return nullptr;
  return g_defaultLoader ? g_defaultLoader(url, id, ctxt) : nullptr;
}

void initLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    g_defaultLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refusingLoader);
  });
}

int appendToByteArray(void* context, const char* buffer, int len) {
  static_cast<QByteArray*>(context)->append(buffer, len);
  return len;
}

QByteArray dumpNode(xmlNodePtr node, bool asDocument) {
  QByteArray out;
  int options = 0;
  if (!asDocument) options |= XML_SAVE_NO_DECL;
  // Straight into the byte array, which grows geometrically.
  xmlSaveCtxtPtr save = xmlSaveToIO(appendToByteArray, nullptr, &out, "UTF-8", options);
  if (!save) return {};
  if (asDocument)
    xmlSaveDoc(save, reinterpret_cast<xmlDocPtr>(node));
  else
    xmlSaveTree(save, node);
  xmlSaveClose(save);
  return out;
}

}  // namespace

namespace detail {

struct XmlDocData {
  xmlDocPtr doc = nullptr;
  // Earlier trees of a document that was loaded again while handles into
  // them may still exist; they go with the document.
  std::vector<xmlDocPtr> retired;

  XmlDocData() {
    initLibxml();
    doc = newTrackedDoc();
  }
  ~XmlDocData() {
    freeTrackedDoc(doc);
    for (xmlDocPtr d : retired) freeTrackedDoc(d);
  }
  XmlDocData(const XmlDocData&) = delete;
  XmlDocData& operator=(const XmlDocData&) = delete;
};

}  // namespace detail

// ---------------------------------------------------------------------------

QString XmlParseError::toString() const {
  // A file that could not be read at all has no place to point at.
  if (line <= 0) return message;
  return QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
}

// ---------------------------------------------------------------------------
// XmlElement

QString XmlElement::tagName() const {
  if (!node_) return {};
  if (node_->ns && node_->ns->prefix) return fromX(node_->ns->prefix) + QLatin1Char(':') + fromX(node_->name);
  return fromX(node_->name);
}

namespace {

QString attributeOf(xmlNodePtr node, const Utf8& n) {
  xmlAttrPtr a = findAttr(node, n);
  if (!a) return {};
  if (a->type != XML_ATTRIBUTE_NODE) return takeX(xmlGetNoNsProp(node, n.x()));  // declared default
  const xmlNode* c = a->children;
  if (!c) return {};
  if (c->next == nullptr && c->type == XML_TEXT_NODE) return fromX(c->content);
  return takeX(xmlNodeListGetString(node->doc, a->children, 1));
}

}  // namespace

QString XmlElement::attribute(const QString& name) const {
  if (!node_) return {};
  return attributeOf(node_, Utf8(name));
}

QString XmlElement::attribute(QLatin1StringView name) const {
  if (!node_) return {};
  return attributeOf(node_, Utf8(name));
}

namespace {

// The attribute's own text when it is one plain text node (nearly always);
// null otherwise, when it must be put together.
const xmlChar* plainValue(xmlAttrPtr a, bool* plain) {
  const xmlNode* c = a->children;
  *plain = a->type == XML_ATTRIBUTE_NODE && (!c || (c->next == nullptr && c->type == XML_TEXT_NODE));
  return *plain && c ? c->content : nullptr;
}

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// QString::trimmed().toInt(&ok) on plain ASCII text without a copy; false
// when the text needs the full reading (other characters, too many digits).
bool asciiInt(const char* p, int* value, bool* ok) {
  const char* e = p + std::strlen(p);
  for (const char* q = p; q < e; ++q)
    if (static_cast<unsigned char>(*q) >= 0x80) return false;
  while (p < e && isAsciiSpace(static_cast<unsigned char>(*p))) ++p;
  while (e > p && isAsciiSpace(static_cast<unsigned char>(e[-1]))) --e;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == e || e - p > 18) {
    if (p == e) *ok = false;
    return p == e;
  }
  long long v = 0;
  for (; p < e; ++p) {
    if (*p < '0' || *p > '9') {
      *ok = false;
      return true;
    }
    v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  *ok = v >= INT_MIN && v <= INT_MAX;
  if (*ok) *value = int(v);
  return true;
}

}  // namespace

namespace {
int attributeIntOf(xmlNodePtr node, const Utf8& n, int defaultValue);
}  // namespace

int XmlElement::attributeInt(const QString& name, int defaultValue) const {
  if (!node_) return defaultValue;
  return attributeIntOf(node_, Utf8(name), defaultValue);
}

int XmlElement::attributeInt(QLatin1StringView name, int defaultValue) const {
  if (!node_) return defaultValue;
  return attributeIntOf(node_, Utf8(name), defaultValue);
}

namespace {

int attributeIntOf(xmlNodePtr node_, const Utf8& n, int defaultValue) {
  xmlAttrPtr a = findAttr(node_, n);
  if (!a) return defaultValue;
  bool plain = false;
  const xmlChar* text = plainValue(a, &plain);
  if (plain) {
    if (!text) return defaultValue;
    int v = 0;
    bool ok = false;
    if (asciiInt(reinterpret_cast<const char*>(text), &v, &ok)) return ok ? v : defaultValue;
  }
  bool ok = false;
  const int v = attributeOf(node_, n).trimmed().toInt(&ok);
  return ok ? v : defaultValue;
}

}  // namespace

bool XmlElement::attributeIs(const QString& name, QLatin1StringView value) const {
  if (!node_) return value.isEmpty();
  const Utf8 n(name);
  xmlAttrPtr a = findAttr(node_, n);
  if (!a) return value.isEmpty();
  bool plain = false;
  const xmlChar* text = plainValue(a, &plain);
  if (plain) {
    const char* t = text ? reinterpret_cast<const char*>(text) : "";
    bool ascii = true;
    for (const char* q = t; *q && ascii; ++q) ascii = static_cast<unsigned char>(*q) < 0x80;
    if (ascii) return QLatin1StringView(t) == value;
  }
  return attribute(name) == value;
}

void XmlElement::readAttributes(const char* const* names, QString* values, int count) const {
  for (int i = 0; i < count; ++i) values[i].clear();
  if (!node_ || count <= 0) return;
  // Declared defaults live outside the element's own list.
  if (!byDictionary(node_)) {
    for (int i = 0; i < count; ++i) values[i] = attribute(QLatin1String(names[i]));
    return;
  }
  // The dictionary's copies of the names; a name it lacks reads "".
  constexpr int kKept = 16;
  const xmlChar* kept[kKept];
  std::vector<const xmlChar*> more;
  const xmlChar** own = kept;
  if (count > kKept) {
    more.resize(size_t(count));
    own = more.data();
  }
  int left = 0;
  for (int i = 0; i < count; ++i) {
    own[i] = xmlDictExists(node_->doc->dict, reinterpret_cast<const xmlChar*>(names[i]), -1);
    left += own[i] != nullptr;
  }
  // The first attribute of each name counts, as for attribute().
  for (xmlAttrPtr a = node_->properties; a && left > 0; a = a->next) {
    if (a->ns) continue;  // of another namespace: never read by a plain name
    for (int i = 0; i < count; ++i) {
      if (own[i] != a->name) continue;
      bool plain = false;
      const xmlChar* text = plainValue(a, &plain);
      values[i] = plain ? fromX(text) : takeX(xmlNodeListGetString(node_->doc, a->children, 1));
      own[i] = nullptr;
      --left;
      break;
    }
  }
}

QString XmlElement::attribute(const QString& name, const QString& defaultValue) const {
  return hasAttribute(name) ? attribute(name) : defaultValue;
}

bool XmlElement::hasAttribute(const QString& name) const {
  if (!node_) return false;
  const Utf8 n(name);
  return findAttr(node_, n) != nullptr;
}

bool XmlElement::setAttribute(const QString& name, const QString& value) {
  if (!node_ || name.isEmpty()) return false;
  const Utf8 n(name);
  if (!n.valid() || !fitsXmlText(value)) return false;
  const QByteArray v = toXmlText(value);
  return xmlSetProp(node_, n.x(), reinterpret_cast<const xmlChar*>(v.constData())) != nullptr;
}

void XmlElement::removeAttribute(const QString& name) {
  if (!node_) return;
  const Utf8 n(name);
  xmlAttrPtr a = findAttr(node_, n);
  if (a && a->type == XML_ATTRIBUTE_NODE) xmlRemoveProp(a);
}

void XmlElement::moveAttribute(const QString& name, int index) {
  if (!node_) return;
  const Utf8 n(name);
  xmlAttrPtr a = findAttr(node_, n);
  if (!a || a->type != XML_ATTRIBUTE_NODE) return;
  // Unlinked from the list, then linked in before the attribute at index.
  if (a->prev) a->prev->next = a->next;
  else node_->properties = a->next;
  if (a->next) a->next->prev = a->prev;
  a->prev = a->next = nullptr;
  xmlAttrPtr before = node_->properties, after = nullptr;
  for (int i = 0; i < index && before; ++i) {
    after = before;
    before = before->next;
  }
  a->prev = after;
  a->next = before;
  if (after) after->next = a;
  else node_->properties = a;
  if (before) before->prev = a;
}

QStringList XmlElement::attributeNames() const {
  QStringList out;
  if (!node_) return out;
  for (xmlAttrPtr a = node_->properties; a; a = a->next) {
    if (a->ns && a->ns->prefix)
      out << fromX(a->ns->prefix) + QLatin1Char(':') + fromX(a->name);
    else
      out << fromX(a->name);
  }
  return out;
}

void XmlElement::forEachAttribute(const std::function<void(const QString&, const QString&)>& visit) const {
  if (!node_) return;
  for (xmlAttrPtr a = node_->properties; a; a = a->next) {
    if (a->ns) {
      // Read by its listed name, as attribute() finds it (rare: our files use no namespaces).
      const QString name = a->ns->prefix ? fromX(a->ns->prefix) + QLatin1Char(':') + fromX(a->name) : fromX(a->name);
      visit(name, attribute(name));
      continue;
    }
    // A plain name is on the element once: its own value is the one read.
    bool plain = false;
    const xmlChar* text = plainValue(a, &plain);
    visit(fromX(a->name), plain ? fromX(text) : takeX(xmlNodeListGetString(node_->doc, a->children, 1)));
  }
}

int XmlElement::attributeCount() const {
  int n = 0;
  if (node_)
    for (xmlAttrPtr a = node_->properties; a; a = a->next) ++n;
  return n;
}

QString XmlElement::text() const {
  if (!node_) return {};
  const xmlNode* c = node_->children;
  if (!c) return {};
  if (c->next == nullptr && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
    return fromX(c->content);
  return takeX(xmlNodeGetContent(node_));
}

bool XmlElement::setText(const QString& text) {
  if (!node_ || !fitsXmlText(text)) return false;
  return replaceText(text.isEmpty() ? QByteArray() : toXmlText(text), text.isEmpty());
}

bool XmlElement::setAsciiText(const QByteArray& text) {
  if (!node_ || text.size() > XmlDocument::kMaxBytes) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || droppedFromXml(char16_t(c))) return false;
  return replaceText(text, text.isEmpty());
}

bool XmlElement::replaceText(const QByteArray& v, bool none) {
  // Made before the old children go, so that a failure leaves them.
  xmlNodePtr t = nullptr;
  if (!none) {
    t = xmlNewDocTextLen(node_->doc, reinterpret_cast<const xmlChar*>(v.constData()), int(v.size()));
    if (!t) return false;
  }
  xmlNodePtr c = node_->children;
  while (c) {
    xmlNodePtr next = c->next;
    xmlUnlinkNode(c);
    // Child elements may still be referred to by handles: keep them.
    if (c->type == XML_ELEMENT_NODE)
      trackDetached(c);
    else
      xmlFreeNode(c);
    c = next;
  }
  if (t) xmlAddChild(node_, t);
  return true;
}

QString XmlElement::ownText() const {
  if (!node_) return {};
  QString out;
  for (const xmlNode* c = node_->children; c; c = c->next)
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) out += fromX(c->content);
  return out;
}

void XmlElement::removeOwnText() {
  if (!node_) return;
  xmlNodePtr c = node_->children;
  while (c) {
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

// The first element from start on, walking by link, whose tag matches.
static xmlNodePtr findElement(xmlNodePtr start, xmlNodePtr xmlNode::*link, const QString& tag) {
  const Utf8 t(tag);
  for (xmlNodePtr c = start; c; c = c->*link)
    if (isElement(c) && tagMatches(c, t)) return c;
  return nullptr;
}

XmlElement XmlElement::parentElement() const {
  if (!node_ || !isElement(node_->parent)) return {};
  return XmlElement(doc_, node_->parent);
}

XmlElement XmlElement::firstChildElement(const QString& tag) const {
  return node_ ? XmlElement(doc_, findElement(node_->children, &xmlNode::next, tag)) : XmlElement();
}

XmlElement XmlElement::lastChildElement(const QString& tag) const {
  return node_ ? XmlElement(doc_, findElement(node_->last, &xmlNode::prev, tag)) : XmlElement();
}

XmlElement XmlElement::nextSiblingElement(const QString& tag) const {
  return node_ ? XmlElement(doc_, findElement(node_->next, &xmlNode::next, tag)) : XmlElement();
}

XmlElement XmlElement::previousSiblingElement(const QString& tag) const {
  return node_ ? XmlElement(doc_, findElement(node_->prev, &xmlNode::prev, tag)) : XmlElement();
}

QList<XmlElement> XmlElement::childElements(const QString& tag) const {
  QList<XmlElement> out;
  if (!node_) return out;
  const Utf8 t(tag);
  for (xmlNodePtr c = node_->children; c; c = c->next)
    if (isElement(c) && tagMatches(c, t)) out.append(XmlElement(doc_, c));
  return out;
}

int XmlElement::childElementCount() const {
  int n = 0;
  if (node_)
    for (xmlNodePtr c = node_->children; c; c = c->next)
      if (isElement(c)) ++n;
  return n;
}

namespace {

// Next element after n in document order, staying below root.
xmlNodePtr nextInTree(xmlNodePtr n, xmlNodePtr root) {
  if (n->children && n->type == XML_ELEMENT_NODE) {
    for (xmlNodePtr c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) return c;
  }
  while (n && n != root) {
    for (xmlNodePtr s = n->next; s; s = s->next)
      if (s->type == XML_ELEMENT_NODE) return s;
    n = n->parent;
  }
  return nullptr;
}

}  // namespace

XmlElement XmlElement::firstDescendant(const QString& tag) const {
  if (!node_) return {};
  const Utf8 t(tag);
  for (xmlNodePtr n = nextInTree(node_, node_); n; n = nextInTree(n, node_))
    if (tagMatches(n, t)) return XmlElement(doc_, n);
  return {};
}

QList<XmlElement> XmlElement::elementsByTagName(const QString& tag) const {
  QList<XmlElement> out;
  if (!node_) return out;
  const Utf8 t(tag);
  for (xmlNodePtr n = nextInTree(node_, node_); n; n = nextInTree(n, node_))
    if (tagMatches(n, t)) out.append(XmlElement(doc_, n));
  return out;
}

bool XmlElement::isAttached() const { return node_ && node_->parent != nullptr; }

XmlElement XmlElement::appendChild(const XmlElement& child) {
  return insertBefore(child, XmlElement());
}

XmlElement XmlElement::insertBefore(const XmlElement& child, const XmlElement& ref) {
  xmlNodePtr c = child.node_;
  if (!node_ || !c || c->doc != node_->doc || isAncestorOrSelf(c, node_)) return {};
  xmlNodePtr r = ref.node_;
  if (r && r->parent != node_) return {};
  if (r == c) return child;
  xmlUnlinkNode(c);
  untrackDetached(c);
  if (r)
    xmlAddPrevSibling(r, c);
  else
    xmlAddChild(node_, c);
  return XmlElement(doc_, c);
}

XmlElement XmlElement::removeChild(const XmlElement& child) {
  xmlNodePtr c = child.node_;
  if (!node_ || !c || c->parent != node_) return {};
  xmlUnlinkNode(c);
  trackDetached(c);
  return XmlElement(doc_, c);
}

XmlElement XmlElement::replaceChild(const XmlElement& newChild, const XmlElement& oldChild) {
  xmlNodePtr n = newChild.node_;
  xmlNodePtr o = oldChild.node_;
  if (!node_ || !n || !o || o->parent != node_ || n->doc != node_->doc) return {};
  if (n == o) return newChild;
  if (isAncestorOrSelf(n, node_)) return {};
  xmlUnlinkNode(n);
  untrackDetached(n);
  xmlReplaceNode(o, n);
  trackDetached(o);
  return XmlElement(doc_, n);
}

void XmlElement::remove() {
  if (!node_ || !node_->parent) return;
  xmlUnlinkNode(node_);
  trackDetached(node_);
}

XmlElement XmlElement::cloneElement(bool deep) const {
  if (!node_) return {};
  xmlNodePtr copy = xmlDocCopyNode(node_, node_->doc, deep ? 1 : 2);
  if (!copy) return {};
  trackDetached(copy);
  return XmlElement(doc_, copy);
}

XmlDocument XmlElement::ownerDocument() const {
  if (!doc_) return XmlDocument(std::shared_ptr<detail::XmlDocData>());
  return XmlDocument(doc_);
}

QByteArray XmlElement::toXml() const {
  if (!node_) return {};
  return dumpNode(node_, false);
}

// ---------------------------------------------------------------------------
// XmlDocument

XmlDocument::XmlDocument() : d_(std::make_shared<detail::XmlDocData>()) {}

namespace {

void setTooLarge(XmlParseError* error, qint64 size) {
  if (!error) return;
  *error = XmlParseError();
  error->code = XML_IO_LOAD_ERROR;
  error->message = QStringLiteral("The document is too large to read (%1 bytes; at most %2)")
                       .arg(size)
                       .arg(XmlDocument::kMaxBytes);
}

xmlDocPtr parseBytes(const char* data, qsizetype size, int extraOptions, const char* encoding,
                     XmlParseError* error, XmlReadObserver* observer = nullptr) {
  // libxml2 takes the length as an int: a longer buffer would be read cut short.
  if (size > XmlDocument::kMaxBytes) {
    setTooLarge(error, size);
    return nullptr;
  }
  initLibxml();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    if (error) {
      error->code = XML_ERR_NO_MEMORY;
      error->message = QStringLiteral("Out of memory");
    }
    return nullptr;
  }
  ParseErrorSink sink;
  sink.observer = observer;
  ctxt->_private = &sink;
  ctxt->sax->serror = structuredError;
  if (observer && ctxt->sax->startElementNs == xmlSAX2StartElementNs)
    ctxt->sax->startElementNs = observedStartElement;
  ctxt->sax->error = nullptr;
  ctxt->sax->warning = nullptr;
  ctxt->vctxt.error = nullptr;
  ctxt->vctxt.warning = nullptr;
  // Never XML_PARSE_NOENT or XML_PARSE_DTDLOAD: nothing outside the bytes is read.
  const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | extraOptions;
  xmlDocPtr doc = nullptr;
  bool ok = false;
  {
    ErrorHandlerScope scope(ctxt);
    doc = xmlCtxtReadMemory(ctxt, data, int(size), nullptr, encoding, options);
    ok = doc && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
  }
  if (!ok) {
    if (doc) xmlFreeDoc(doc);
    doc = nullptr;
    if (!sink.first.isError()) {
      sink.first.code = XML_ERR_DOCUMENT_EMPTY;
      sink.first.message = QStringLiteral("Document is empty");
      sink.first.line = 1;
      sink.first.column = 1;
    }
    if (sink.first.code == 0) sink.first.code = XML_ERR_INTERNAL_ERROR;
    if (error) *error = sink.first;
    return nullptr;
  }
  if (error) *error = XmlParseError();
  if (observer) observer->sawEveryAttribute = !doc->intSubset && !doc->extSubset;
  adoptDoc(doc);
  return doc;
}

void installDoc(detail::XmlDocData& d, xmlDocPtr doc, bool othersMayReferToOld) {
  if (othersMayReferToOld)
    d.retired.push_back(d.doc);
  else
    freeTrackedDoc(d.doc);
  d.doc = doc;
}

// Installs a freshly parsed document, or an empty one when parsing failed.
bool takeParsed(detail::XmlDocData& d, bool shared, xmlDocPtr doc) {
  if (!doc) {
    installDoc(d, newTrackedDoc(), shared);
    return false;
  }
  installDoc(d, doc, shared);
  return true;
}

}  // namespace

bool XmlDocument::loadXml(const QByteArray& data, XmlParseError* error, XmlReadObserver* observer) {
  if (!d_) d_ = std::make_shared<detail::XmlDocData>();
  xmlDocPtr doc = parseBytes(data.constData(), data.size(), 0, nullptr, error, observer);
  return takeParsed(*d_, d_.use_count() > 1, doc);
}

bool XmlDocument::loadXml(const QString& text, XmlParseError* error) {
  if (!d_) d_ = std::make_shared<detail::XmlDocData>();
  // The text is already decoded: whatever encoding it declares no longer applies.
  const QByteArray utf8 = text.toUtf8();
  xmlDocPtr doc = parseBytes(utf8.constData(), utf8.size(), XML_PARSE_IGNORE_ENC, "UTF-8", error);
  return takeParsed(*d_, d_.use_count() > 1, doc);
}

bool XmlDocument::loadFile(const QString& path, XmlParseError* error, XmlReadObserver* observer, DiskStamp* stamp) {
  const auto fail = [&](const QString& why) {
    if (!d_) d_ = std::make_shared<detail::XmlDocData>();
    installDoc(*d_, newTrackedDoc(), d_.use_count() > 1);
    if (error) {
      *error = XmlParseError();
      error->code = XML_IO_LOAD_ERROR;
      error->message = QStringLiteral("Cannot read %1: %2").arg(path, why);
    }
    return false;
  };
  // Judged and read on one open file: a named pipe or a device put at the
  // name is refused at once instead of waited on.
  QString why;
  qint64 size = 0;
  const FileHandle file(OpenRegularFile(path, &why, &size));
  if (!file.isOpen()) return fail(why);
  // Refused before reading: the whole file would be held in memory only to be turned away.
  if (size > kMaxBytes) {
    if (!d_) d_ = std::make_shared<detail::XmlDocData>();
    installDoc(*d_, newTrackedDoc(), d_.use_count() > 1);
    setTooLarge(error, size);
    if (error) error->message = QStringLiteral("Cannot read %1: %2").arg(path, error->message);
    return false;
  }
  QByteArray bytes;
  if (!ReadOpenFile(file.get(), &bytes, &why)) return fail(why);
  if (stamp) *stamp = StampOfOpenFile(file.get(), bytes);
  if (bytes.size() > kMaxBytes) {
    if (!d_) d_ = std::make_shared<detail::XmlDocData>();
    installDoc(*d_, newTrackedDoc(), d_.use_count() > 1);
    setTooLarge(error, bytes.size());
    if (error) error->message = QStringLiteral("Cannot read %1: %2").arg(path, error->message);
    return false;
  }
  return loadXml(bytes, error, observer);
}

QByteArray XmlDocument::toXml() const {
  if (!d_) return {};
  return dumpNode(reinterpret_cast<xmlNodePtr>(d_->doc), true);
}

bool XmlDocument::saveFile(const QString& path, QString* errorMessage) const {
  const QByteArray xml = toXml();
  // A file the parser would refuse is not written over one it reads.
  if (xml.size() > kMaxBytes) {
    if (errorMessage)
      *errorMessage = QStringLiteral("The document is too large to save (%1 bytes; at most %2)").arg(xml.size()).arg(kMaxBytes);
    return false;
  }
  return WriteFileAtomic(path, xml, errorMessage, WriteMode::Synced);
}

XmlElement XmlDocument::documentElement() const {
  if (!d_) return {};
  xmlNodePtr root = xmlDocGetRootElement(d_->doc);
  return root ? XmlElement(d_, root) : XmlElement();
}

void XmlDocument::setDocumentElement(const XmlElement& root) {
  if (!d_) d_ = std::make_shared<detail::XmlDocData>();
  xmlNodePtr r = root.node_;
  if (!r || r->doc != d_->doc) return;
  if (r->parent == reinterpret_cast<xmlNodePtr>(d_->doc)) return;  // already the root
  xmlUnlinkNode(r);
  untrackDetached(r);
  xmlNodePtr old = xmlDocSetRootElement(d_->doc, r);
  if (old) trackDetached(old);
}

XmlElement XmlDocument::elementFor(_xmlNode* node) const {
  if (!d_ || !node || node->doc != d_->doc || node->type != XML_ELEMENT_NODE) return {};
  return XmlElement(d_, node);
}

XmlElement XmlDocument::createElement(const QString& tag) {
  if (!d_) d_ = std::make_shared<detail::XmlDocData>();
  const Utf8 t(tag);
  if (!t.valid() || t.isEmpty()) return {};
  xmlNodePtr n = xmlNewDocNode(d_->doc, nullptr, t.x(), nullptr);
  if (!n) return {};
  trackDetached(n);
  return XmlElement(d_, n);
}

XmlElement XmlDocument::importElement(const XmlElement& other, bool deep) {
  if (!d_) d_ = std::make_shared<detail::XmlDocData>();
  if (!other.node_) return {};
  xmlNodePtr copy = xmlDocCopyNode(other.node_, d_->doc, deep ? 1 : 2);
  if (!copy) return {};
  trackDetached(copy);
  return XmlElement(d_, copy);
}

// ---------------------------------------------------------------------------

QString GetXmlAttr(const XmlElement& e, const QString& name) { return e.attribute(name); }

bool SetXmlAttr(XmlElement e, const QString& name, const QString& value) { return e.setAttribute(name, value); }

}  // namespace tavolin
