#include "editor/design/DesignDocument.h"

#include "editor/design/DesignContent.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace tavolin {

namespace {

// Length properties take plain numbers as pixels.
bool isLengthProperty(const QString& name) {
  static const QStringList names = {
      QStringLiteral("borderWidth"), QStringLiteral("width"),  QStringLiteral("height"),
      QStringLiteral("left"),        QStringLiteral("top"),    QStringLiteral("margin"),
      QStringLiteral("padding")};
  return names.contains(name);
}

QString normalizeStyleValue(const QString& name, const QString& value) {
  static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
  const QString v = value.trimmed();
  if (isLengthProperty(name) && number.match(v).hasMatch()) return v + QStringLiteral("px");
  return v;
}

QJsonObject toJson(const QMap<QString, QString>& map) {
  QJsonObject o;
  for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

}  // namespace

// ---- elements ------------------------------------------------------------------

void DesignElement::setId(const QString& id) {
  if (id_ == id) return;
  const bool attached = attached_;
  if (attached) doc_->detach(this);
  id_ = id;
  if (attached) {
    doc_->attach(this);
    if (!addPending_) doc_->queue({QStringLiteral("id"), key_, id});
  }
}

void DesignElement::setBounds(int left, int top, int width, int height) {
  if (left_ == left && top_ == top && width_ == width && height_ == height) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (attached_ && !addPending_) doc_->queuePosition(this);
}

void DesignElement::setPosLeft(int v) { setBounds(v, top_, width_, height_); }
void DesignElement::setPosTop(int v) { setBounds(left_, v, width_, height_); }
void DesignElement::setPosWidth(int v) { setBounds(left_, top_, v, height_); }
void DesignElement::setPosHeight(int v) { setBounds(left_, top_, width_, v); }

void DesignElement::setStyle(const QString& name, const QString& value) {
  const QString v = normalizeStyleValue(name, value);
  if (v.isEmpty()) {
    if (!styles_.contains(name)) return;
    styles_.remove(name);
  } else {
    if (styles_.value(name) == v && styles_.contains(name)) return;
    styles_.insert(name, v);
  }
  if (attached_ && !addPending_)
    doc_->queue(DesignDocument::PendingOp{DesignDocument::PendingOp::Style, false, nullptr, {}, key_,
                                          name, v});
}

void DesignElement::setAttribute(const QString& name, const QString& value) {
  if (attrs_.contains(name) && attrs_.value(name) == value) return;
  attrs_.insert(name, value);
  if (attached_ && !addPending_)
    doc_->queue(DesignDocument::PendingOp{DesignDocument::PendingOp::Attr, false, nullptr, {}, key_,
                                          name, value});
}

void DesignElement::removeAttribute(const QString& name) {
  if (!attrs_.remove(name)) return;
  if (attached_ && !addPending_)
    doc_->queue(DesignDocument::PendingOp{DesignDocument::PendingOp::RemoveAttr, false, nullptr, {},
                                          key_, name, {}});
}

void DesignElement::setInnerHTML(const QString& html) {
  if (html_ == html) return;
  html_ = html;
  if (attached_ && !addPending_) doc_->queue({QStringLiteral("html"), key_, html});
}

// ---- document ------------------------------------------------------------------

DesignDocument::DesignDocument(QObject* parent) : QObject(parent) {}
DesignDocument::~DesignDocument() = default;

void DesignDocument::queue(const QJsonArray& op) {
  PendingOp p;
  p.op = op;
  queue(std::move(p));
}

void DesignDocument::queue(PendingOp&& op) {
  const bool first = ops_.empty();
  ops_.push_back(std::move(op));
  if (first) emit operationsPending();
}

void DesignDocument::queueAdd(DesignElement* e, bool atBegin) {
  e->addPending_ = true;
  PendingOp p;
  p.kind = PendingOp::Add;
  p.added = e;
  p.atBegin = atBegin;
  queue(std::move(p));
}

void DesignDocument::queuePosition(const DesignElement* e) {
  const QJsonArray op{QStringLiteral("pos"), e->key_, e->left_, e->top_, e->width_, e->height_};
  const auto it = pendingPosition_.constFind(e->key_);
  if (it != pendingPosition_.cend()) {
    ops_[size_t(*it)].op = op;  // a position is always a ready operation
    return;
  }
  pendingPosition_.insert(e->key_, ops_.size());
  queue(op);
}

void DesignDocument::attach(DesignElement* e) {
  e->attached_ = true;
  byId_[e->id_].append(e);
}

void DesignDocument::detach(DesignElement* e) {
  e->attached_ = false;
  const auto it = byId_.find(e->id_);
  if (it == byId_.end()) return;
  it->removeOne(e);
  if (it->isEmpty()) byId_.erase(it);
}

void DesignDocument::forgetAll() {
  // Adds still waiting name elements about to be freed; the reset or clear
  // that follows empties the page anyway.
  std::erase_if(ops_, [](const PendingOp& p) { return p.kind == PendingOp::Add; });
  for (DesignElement* e : order_) e->attached_ = false;
  order_.clear();
  all_.clear();
  byKey_.clear();
  byId_.clear();
  pendingPosition_.clear();
}

void DesignDocument::clearAll() {
  forgetAll();
  body_ = DesignBody();
  bodyCursor_.clear();
  sheets_.clear();
  gridOn_ = false;
  // Whatever was queued is moot now.
  ops_.clear();
  pendingPosition_.clear();
  queue({QStringLiteral("clear")});
}

void DesignDocument::resetBody() {
  // Elements out of the document are no longer referenced once the page is
  // rebuilt; free them so page switches do not pile them up.
  forgetAll();
  body_.background.clear();
  body_.bgColor.clear();
  queue({QStringLiteral("reset")});
}

DesignElement* DesignDocument::createElement(const QString& tag, DesignElementKind kind,
                                             const QString& id, const QString& className) {
  auto e = std::make_unique<DesignElement>();
  e->doc_ = this;
  e->key_ = QLatin1Char('k') + QString::number(nextKey_++);
  e->kind_ = kind;
  e->tag_ = tag.toUpper();
  e->id_ = id;
  e->className_ = className;
  DesignElement* raw = e.get();
  byKey_.insert(raw->key_, raw);
  all_.push_back(std::move(e));
  return raw;
}

QJsonArray DesignDocument::createOp(const DesignElement* e, const QString& where) const {
  return {QStringLiteral("add"),
          e->key_,
          where,
          e->tag_,
          e->id_,
          e->className_,
          toJson(e->styles_),
          toJson(e->attrs_),
          e->html_,
          QJsonArray{e->left_, e->top_, e->width_, e->height_}};
}

void DesignDocument::insertAdjacent(DesignElement* e, const QString& where) {
  if (!e || e->doc_ != this) return;
  if (e->attached_) {
    removeFromOrder(e);
    detach(e);
  }
  const bool atBegin = where.compare(QLatin1String("afterBegin"), Qt::CaseInsensitive) == 0;
  if (atBegin)
    order_.prepend(e);
  else
    order_.append(e);
  attach(e);
  // The new element carries its position; an older position operation must
  // not move it later in the batch.
  pendingPosition_.remove(e->key_);
  queueAdd(e, atBegin);
}

void DesignDocument::removeElement(DesignElement* e) {
  if (!e || !e->attached_) return;
  removeFromOrder(e);
  detach(e);
  pendingPosition_.remove(e->key_);
  queue({QStringLiteral("remove"), e->key_});
}

void DesignDocument::scrollIntoView(DesignElement* e, bool alignToTop) {
  if (!e || !e->attached_) return;
  queue({QStringLiteral("scroll"), e->key_, alignToTop});
}

DesignElement* DesignDocument::getElementById(const QString& id) const {
  if (id.isEmpty()) return nullptr;
  const auto it = byId_.constFind(id);
  if (it == byId_.cend() || it->isEmpty()) return nullptr;
  if (it->size() == 1) return it->front();
  // Several elements carry the id: the first in document order.
  for (DesignElement* e : order_)
    if (it->contains(e)) return e;
  return nullptr;
}

DesignElement* DesignDocument::elementByKey(const QString& key) const {
  return byKey_.value(key, nullptr);
}

void DesignDocument::removeFromOrder(DesignElement* e) {
  // Deleting many objects removes the last ones first: search from the end.
  for (qsizetype i = order_.size() - 1; i >= 0; --i) {
    if (order_[i] == e) {
      order_.remove(i);
      return;
    }
  }
}

QList<DesignElement*> DesignDocument::children() const { return order_; }

QSize DesignDocument::contentExtent() const {
  int w = 0, h = 0;
  for (const DesignElement* e : order_) {
    w = std::max(w, e->left_ + e->width_);
    h = std::max(h, e->top_ + e->height_);
  }
  return QSize(w, h);
}

QJsonArray DesignDocument::bodyOp() const {
  QJsonObject attrs{{QStringLiteral("text"), body_.text},
                    {QStringLiteral("bgcolor"), body_.bgColor},
                    {QStringLiteral("link"), body_.link},
                    {QStringLiteral("vlink"), body_.vLink},
                    {QStringLiteral("alink"), body_.aLink},
                    {QStringLiteral("background"), body_.background}};
  QJsonObject style{{QStringLiteral("backgroundRepeat"), body_.backgroundRepeat},
                    {QStringLiteral("backgroundPositionX"), body_.backgroundPositionX},
                    {QStringLiteral("backgroundPositionY"), body_.backgroundPositionY}};
  return {QStringLiteral("body"), attrs, style};
}

void DesignDocument::setBodyCursor(const QString& cursor) {
  if (cursor == bodyCursor_) return;
  bodyCursor_ = cursor;
  queue({QStringLiteral("cursor"), cursor});
}

void DesignDocument::setBody(const DesignBody& body) {
  body_ = body;
  queue(bodyOp());
}

void DesignDocument::setStyleSheet(int index, const QString& cssText) {
  if (index < 0) return;
  if (index >= sheets_.size()) {
    index = int(sheets_.size());
    sheets_.append(cssText);
  } else {
    sheets_[index] = cssText;
  }
  queue({QStringLiteral("sheet"), index, cssText});
}

int DesignDocument::applyStyleSheets(const QStringList& cssTexts) {
  QStringList texts;
  for (const QString& css : cssTexts)
    if (!css.isEmpty()) texts << css;
  // Past the sheets a page holds, the last one holds all the rest: every
  // link style of the site shows, however many (an imported page brings
  // hundreds).
  if (texts.size() > MaxStyleSheets) {
    const QString rest = texts.mid(MaxStyleSheets - 1).join(QLatin1Char('\n'));
    texts = texts.mid(0, MaxStyleSheets - 1);
    texts << rest;
  }
  int k = 0;
  for (const QString& css : texts) {
    setStyleSheet(k, css);
    ++k;
  }
  for (int i = k; i < sheets_.size(); ++i)
    if (!sheets_[i].isEmpty()) setStyleSheet(i, QString());
  return k;
}

void DesignDocument::setGrid(bool on, int size, const QString& color) {
  // A grid finer than 2 pixels would paint the page solid.
  if (size < 2) size = 2;
  if (gridOn_ == on && gridSize_ == size && gridColor_ == color) return;
  gridOn_ = on;
  gridSize_ = size;
  gridColor_ = color;
  queue({QStringLiteral("grid"), on, size, color});
}

void DesignDocument::setViewState(int scrollLeft, int scrollTop, int clientWidth,
                                  int clientHeight) {
  if (scrollLeft_ == scrollLeft && scrollTop_ == scrollTop && clientWidth_ == clientWidth &&
      clientHeight_ == clientHeight)
    return;
  scrollLeft_ = scrollLeft;
  scrollTop_ = scrollTop;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  emit viewStateChanged();
}

// ---- whole runs of new elements as one piece of HTML --------------------------------

namespace {

QString attrEscaped(const QString& v) {
  bool plain = true;
  for (const QChar c : v) {
    const ushort u = c.unicode();
    if (u == '&' || u == '"' || u == '<' || u == '>') {
      plain = false;
      break;
    }
  }
  if (plain) return v;
  QString out;
  out.reserve(v.size() + 8);
  for (const QChar c : v) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      default: out += c;
    }
  }
  return out;
}

// "zIndex" -> "z-index"; empty for a name that is not plain letters.
QString cssName(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c.isUpper() && c.unicode() < 128) {
      out += QLatin1Char('-');
      out += c.toLower();
    } else if (c.isLower() && c.unicode() < 128) {
      out += c;
    } else {
      return QString();
    }
  }
  return out;
}

// A value that cannot end its declaration or add one of its own.
bool plainCssValue(const QString& v) {
  for (const QChar c : v) {
    const ushort u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '#' || u == '%' || u == '.' || u == ',' || u == '(' || u == ')' || u == '-' ||
                    u == ' ';
    if (!ok) return false;
  }
  return true;
}

bool asciiLetter(ushort u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }

// An attribute or tag name that needs no quoting: a letter, then letters,
// digits, "_" or "-".
bool plainName(const QString& name) {
  if (name.isEmpty() || !asciiLetter(name.front().unicode())) return false;
  for (const QChar c : name) {
    const ushort u = c.unicode();
    if (!asciiLetter(u) && !(u >= '0' && u <= '9') && u != '_' && u != '-') return false;
  }
  return true;
}

}  // namespace

namespace {

// Styles every object's two elements share: the base style sheet gives them,
// so the elements need not carry them.
bool sharedStyle(const QString& className, const QString& name, const QString& value) {
  if (className != QLatin1String("SBCOMPONENT") && className != QLatin1String("COMPARTNER")) return false;
  static const QHash<QString, QString> shared = {{QStringLiteral("position"), QStringLiteral("absolute")},
                                                 {QStringLiteral("overflow"), QStringLiteral("hidden")},
                                                 {QStringLiteral("boxSizing"), QStringLiteral("border-box")},
                                                 {QStringLiteral("cursor"), QStringLiteral("default")}};
  const auto it = shared.constFind(name);
  return it != shared.cend() && *it == value;
}

}  // namespace

QString DesignDocument::baseStyleSheet() {
  // An empty box clips what it does not have either way; only a box with
  // content needs to be one the browser could scroll. (Objects far from the
  // view wait for their content instead of being skipped by the browser:
  // watching every object for whether it is in sight cost more than laying
  // out the few near ones.)
  return QStringLiteral(
      ".SBCOMPONENT,.COMPARTNER{position:absolute;overflow:hidden;box-sizing:border-box;cursor:default}"
      ".SBCOMPONENT:empty,.COMPARTNER:empty{overflow:clip}"
      // The page is in quirks mode, where a table would start again from the
      // browser's default font size: a text box's table keeps the box's, so
      // its rows are as tall as in the text-box editor.
      ".SBCOMPONENT table{font-size:100%}"
      // A text box's word longer than its line breaks where the line ends, as
      // the text-box editor breaks it, instead of running past the box's edge.
      ".SBCOMPONENT>font{overflow-wrap:break-word}"
      // Its lists are indented as the text-box editor indents them, as in
      // the exported page.
      ".SBCOMPONENT>font ul,.SBCOMPONENT>font ol{padding-left:48px}"
      ".SBCOMPONENT>font li>ul,.SBCOMPONENT>font li>ol,.SBCOMPONENT>font ul>ul,.SBCOMPONENT>font ul>ol,"
      ".SBCOMPONENT>font ol>ul,.SBCOMPONENT>font ol>ol{padding-left:24px}"
      // Paper shows the page, not the selection frames and grid of editing.
      // Where a sheet ends across an object, the browser would carry a
      // picture or a line of text that the sheet cannot hold whole over to
      // the next sheet, below the object's part there, which clips it: an
      // object sized by itself is printed as it is drawn, cut at the sheet's
      // edge and going on on the next.
      "@media print{.COMPARTNER{border-width:0!important}.DESIGNGRID{display:none!important}"
      ".SBCOMPONENT{contain:size}}");
}

bool DesignDocument::farFromView(const DesignElement* e) const {
  // The page's own rule: farther than one view's width or height from it.
  if (clientWidth_ <= 0 || clientHeight_ <= 0) return false;
  const bool nearX = e->left_ + e->width_ > scrollLeft_ - clientWidth_ &&
                     e->left_ < scrollLeft_ + 2 * clientWidth_;
  const bool nearY = e->top_ + e->height_ > scrollTop_ - clientHeight_ &&
                     e->top_ < scrollTop_ + 2 * clientHeight_;
  return !(nearX && nearY);
}

// The element as HTML for the page to parse with its neighbours; inner HTML
// that could leave something open sits in a template, so that it ends there
// and cannot reach the next element. Values that cannot be written safely into the
// markup go into extras (index, "s" or "a", name, value) and are set one by
// one. With held given, the content of an object far from the view goes there
// instead (index, html, left, top, width, height): the page puts it in when
// the object comes near. Empty when the element must be built on its own.
QString DesignDocument::elementHtml(const DesignElement* e, int index, QJsonArray* extras,
                                    QJsonArray* held) const {
  if (!plainName(e->tag_) || e->html_.contains(QLatin1String("template"), Qt::CaseInsensitive))
    return QString();
  QString h;
  h.reserve(e->html_.size() + 256);
  h += QLatin1Char('<');
  h += e->tag_;
  if (!e->id_.isEmpty()) {
    h += QLatin1String(" id=\"");
    h += attrEscaped(e->id_);
    h += QLatin1Char('"');
  }
  if (!e->className_.isEmpty()) {
    h += QLatin1String(" class=\"");
    h += attrEscaped(e->className_);
    h += QLatin1Char('"');
  }
  h += QLatin1String(" style=\"left:");
  h += QString::number(e->left_);
  h += QLatin1String("px;top:");
  h += QString::number(e->top_);
  h += QLatin1String("px;width:");
  h += QString::number(e->width_);
  h += QLatin1String("px;height:");
  h += QString::number(e->height_);
  h += QLatin1String("px");
  for (auto it = e->styles_.cbegin(); it != e->styles_.cend(); ++it) {
    if (sharedStyle(e->className_, it.key(), it.value())) continue;
    const QString name = cssName(it.key());
    if (!name.isEmpty() && plainCssValue(it.value()))
      h += QLatin1Char(';') + name + QLatin1Char(':') + it.value();
    else
      extras->append(QJsonArray{index, QStringLiteral("s"), it.key(), it.value()});
  }
  h += QLatin1Char('"');
  for (auto it = e->attrs_.cbegin(); it != e->attrs_.cend(); ++it) {
    const QString name = it.key();
    if (plainName(name) && name.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("class"), Qt::CaseInsensitive) != 0)
      h += QLatin1Char(' ') + name + QLatin1String("=\"") + attrEscaped(it.value()) + QLatin1Char('"');
    else
      extras->append(QJsonArray{index, QStringLiteral("a"), name, it.value()});
  }
  h += QLatin1Char('>');
  if (!e->html_.isEmpty()) {
    // Content that leaves nothing open is parsed where it stands, which
    // spares the page moving it out of a template; only a plain division
    // or span holds it, whose own end tag nothing inside can close early.
    const bool inPlace = (e->tag_ == QLatin1String("DIV") || e->tag_ == QLatin1String("SPAN")) &&
                         containedHtml(e->html_);
    // Only such content is held back: it holds nothing that acts beyond its
    // object (style sheets, form fields), so no one can tell when it comes.
    if (inPlace && held && e->kind_ == DesignElementKind::Content && farFromView(e))
      held->append(QJsonArray{index, e->html_, e->left_, e->top_, e->width_, e->height_});
    else if (inPlace)
      h += e->html_;
    else
      h += QLatin1String("<template>") + e->html_ + QLatin1String("</template>");
  }
  h += QLatin1String("</") + e->tag_ + QLatin1Char('>');
  return h;
}

QJsonArray DesignDocument::takePendingOperations() {
  QJsonArray out;
  // New elements at the end of the body, one after another, go as one piece
  // of HTML: the page parses it once instead of building each element.
  // The page gets the pieces joined, with the length of each.
  QJsonArray runKeys, runLengths, runExtras, runHeld;
  QString runHtml;
  // On a big page, contents of objects far from the view wait in the page
  // until they come near: the page builds only what can be seen.
  const qsizetype adds = std::count_if(ops_.cbegin(), ops_.cend(), [](const PendingOp& p) {
    return p.kind == PendingOp::Add && !p.atBegin;
  });
  const bool holdBack = adds >= HoldBackFrom;
  const auto flushRun = [&] {
    if (runKeys.size() == 1 && runHeld.isEmpty()) {
      // A single element keeps the plain form.
      out.append(createOp(elementByKey(runKeys.first().toString()), QStringLiteral("beforeEnd")));
    } else if (!runKeys.isEmpty()) {
      QJsonArray op{QStringLiteral("adds"), runKeys, runHtml, runLengths, runExtras};
      if (!runHeld.isEmpty()) op.append(runHeld);
      out.append(op);
    }
    runKeys = QJsonArray();
    runLengths = QJsonArray();
    runExtras = QJsonArray();
    runHeld = QJsonArray();
    runHtml.clear();
  };
  for (PendingOp& p : ops_) {
    if (p.kind == PendingOp::Add && !p.atBegin) {
      p.added->addPending_ = false;
      QJsonArray extras;
      const QString html =
          elementHtml(p.added, int(runKeys.size()), &extras, holdBack ? &runHeld : nullptr);
      if (!html.isEmpty()) {
        runKeys.append(p.added->key_);
        runHtml += html;
        runLengths.append(int(html.size()));
        for (const QJsonValue& x : extras) runExtras.append(x);
        continue;
      }
    }
    flushRun();
    switch (p.kind) {
      case PendingOp::Add:
        out.append(createOp(p.added, p.atBegin ? QStringLiteral("afterBegin")
                                               : QStringLiteral("beforeEnd")));
        p.added->addPending_ = false;
        break;
      case PendingOp::Style:
        out.append(QJsonArray{QStringLiteral("style"), p.key, p.name, p.value});
        break;
      case PendingOp::Attr:
        out.append(QJsonArray{QStringLiteral("attr"), p.key, p.name, p.value});
        break;
      case PendingOp::RemoveAttr:
        out.append(QJsonArray{QStringLiteral("attr"), p.key, p.name, QJsonValue()});
        break;
      case PendingOp::Json:
        out.append(p.op);
        break;
    }
  }
  flushRun();
  ops_.clear();
  pendingPosition_.clear();
  return out;
}

void DesignDocument::showAllContent() { queue({QStringLiteral("fillAll")}); }

void DesignDocument::requeueAll() {
  for (PendingOp& p : ops_)
    if (p.kind == PendingOp::Add) p.added->addPending_ = false;
  ops_.clear();
  pendingPosition_.clear();
  queue({QStringLiteral("clear")});
  queue(bodyOp());
  if (!bodyCursor_.isEmpty()) queue({QStringLiteral("cursor"), bodyCursor_});
  for (int i = 0; i < sheets_.size(); ++i) queue({QStringLiteral("sheet"), i, sheets_[i]});
  if (gridOn_) queue({QStringLiteral("grid"), true, gridSize_, gridColor_});
  for (DesignElement* e : order_) queueAdd(e, false);
}

}  // namespace tavolin
