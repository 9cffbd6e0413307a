#pragma once
// The design view's document as the program holds it. The browser only
// renders: every write goes to this mirror and is queued as an operation for
// the page; every read comes from here. Elements are addressed by keys the
// program makes, never by the ids objects carry.

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tavolin {

class DesignDocument;

enum class DesignElementKind { Content, Outline, Spacer, Guide, Other };

class DesignElement {
 public:
  QString key() const { return key_; }
  DesignElementKind kind() const { return kind_; }
  QString tagName() const { return tag_; }
  QString id() const { return id_; }
  QString className() const { return className_; }
  int posLeft() const { return left_; }
  int posTop() const { return top_; }
  int posWidth() const { return width_; }
  int posHeight() const { return height_; }
  // The style properties set besides position and size (camel-case names,
  // values as the page gets them).
  QString style(const QString& name) const { return styles_.value(name); }
  const QMap<QString, QString>& styles() const { return styles_; }
  QString attribute(const QString& name) const { return attrs_.value(name); }
  bool hasAttribute(const QString& name) const { return attrs_.contains(name); }
  const QMap<QString, QString>& attributes() const { return attrs_; }
  QString innerHTML() const { return html_; }
  bool inDocument() const { return attached_; }

  void setId(const QString& id);
  void setPosLeft(int v);
  void setPosTop(int v);
  void setPosWidth(int v);
  void setPosHeight(int v);
  void setBounds(int left, int top, int width, int height);
  // Plain numbers for lengths (borderWidth, ...) get "px"; an empty value
  // removes the property.
  void setStyle(const QString& name, const QString& value);
  void setZIndex(int z) { setStyle(QStringLiteral("zIndex"), QString::number(z)); }
  void setAttribute(const QString& name, const QString& value);
  void removeAttribute(const QString& name);
  void setInnerHTML(const QString& html);

 private:
  friend class DesignDocument;
  DesignDocument* doc_ = nullptr;
  QString key_;
  DesignElementKind kind_ = DesignElementKind::Other;
  QString tag_;
  QString id_;
  QString className_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  QMap<QString, QString> styles_;
  QMap<QString, QString> attrs_;
  QString html_;
  bool attached_ = false;
  // An add of this element waits in the batch: it is built when the batch
  // is taken, so changes made until then travel inside it.
  bool addPending_ = false;
};

// The body's own properties.
struct DesignBody {
  QString text, bgColor, link, vLink, aLink;  // colours as stored
  QString background;                          // picture path
  QString backgroundRepeat, backgroundPositionX, backgroundPositionY;
};

class DesignDocument : public QObject {
  Q_OBJECT
 public:
  static constexpr int MaxStyleSheets = 30;
  // From this many new elements in one batch on, contents of objects far
  // from the view wait in the page until they come near.
  static constexpr int HoldBackFrom = 200;

  explicit DesignDocument(QObject* parent = nullptr);

  // The document's own style sheet: what every object's elements share.
  static QString baseStyleSheet();
  ~DesignDocument() override;

  // Everything back to a blank document: no elements, no sheets, body cleared.
  void clearAll();
  // Empties the body (innerHTML, background, bgColor), keeps the style sheets.
  void resetBody();

  // A new element, not yet in the document.
  DesignElement* createElement(const QString& tag, DesignElementKind kind, const QString& id,
                               const QString& className);
  // where: "beforeEnd" or "afterBegin".
  void insertAdjacent(DesignElement* e, const QString& where);
  void removeElement(DesignElement* e);
  // Scrolls the view so that the element shows, its top or its bottom edge
  // aligned with the view's.
  void scrollIntoView(DesignElement* e, bool alignToTop);

  // First element in document order with that id; null when none.
  DesignElement* getElementById(const QString& id) const;
  DesignElement* elementByKey(const QString& key) const;
  // The body's children in document order.
  QList<DesignElement*> children() const;

  // The farthest right and bottom edges of the elements in the body.
  QSize contentExtent() const;

  const DesignBody& body() const { return body_; }
  void setBody(const DesignBody& body);
  // The pointer shown over the page where no element sets its own.
  QString bodyCursor() const { return bodyCursor_; }
  void setBodyCursor(const QString& cursor);

  // Style sheets, one text each; setStyleSheet past the end appends one.
  int styleSheetCount() const { return int(sheets_.size()); }
  QString styleSheet(int index) const { return sheets_.value(index); }
  void setStyleSheet(int index, const QString& cssText);
  // Writes the texts (empty ones skipped, at most 30) into the sheets in
  // order and empties the sheets left over. Returns the number written.
  int applyStyleSheets(const QStringList& cssTexts);

  // The grid drawn under the content: lines every size pixels, none at 0.
  bool gridVisible() const { return gridOn_; }
  int gridSize() const { return gridSize_; }
  QString gridColor() const { return gridColor_; }
  void setGrid(bool on, int size, const QString& color);

  // What the browser reports.
  int scrollLeft() const { return scrollLeft_; }
  int scrollTop() const { return scrollTop_; }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  void setViewState(int scrollLeft, int scrollTop, int clientWidth, int clientHeight);

  // Operations queued since the last take, for the page to run in order.
  QJsonArray takePendingOperations();
  bool hasPendingOperations() const { return !ops_.empty(); }
  // After a fresh document was loaded: the queue holds the whole state.
  void requeueAll();
  // Puts every content the page holds back into it (before printing).
  void showAllContent();

 signals:
  // The first operation of a new batch was queued.
  void operationsPending();
  void viewStateChanged();

 private:
  friend class DesignElement;
  // One operation as it is queued; the page's form is built when the batch
  // is taken, and an add then carries the element's last state.
  struct PendingOp {
    enum Kind : unsigned char { Json, Add, Style, Attr, RemoveAttr };
    Kind kind = Json;
    bool atBegin = false;
    DesignElement* added = nullptr;
    QJsonArray op;
    QString key, name, value;
  };
  void queue(const QJsonArray& op);
  void queue(PendingOp&& op);
  void queueAdd(DesignElement* e, bool atBegin);
  // A position operation replaces the one the element already has waiting in
  // this batch, so a moved element costs one operation.
  void queuePosition(const DesignElement* e);
  void attach(DesignElement* e);
  void detach(DesignElement* e);
  void forgetAll();
  void removeFromOrder(DesignElement* e);
  QJsonArray createOp(const DesignElement* e, const QString& where) const;
  QString elementHtml(const DesignElement* e, int index, QJsonArray* extras, QJsonArray* held) const;
  bool farFromView(const DesignElement* e) const;
  QJsonArray bodyOp() const;

  std::vector<std::unique_ptr<DesignElement>> all_;  // owned, any state
  QList<DesignElement*> order_;                      // in the body, document order
  DesignBody body_;
  QString bodyCursor_;
  QStringList sheets_;
  bool gridOn_ = false;
  int gridSize_ = 20;
  QString gridColor_ = QStringLiteral("#C0C0C0");
  int scrollLeft_ = 0, scrollTop_ = 0, clientWidth_ = 0, clientHeight_ = 0;
  std::vector<PendingOp> ops_;
  QHash<QString, qsizetype> pendingPosition_;  // key -> index in ops_
  quint64 nextKey_ = 1;
  // Kept in step with all_ and order_: elements by key, and the elements in
  // the body by id (several may share one).
  QHash<QString, DesignElement*> byKey_;
  QHash<QString, QList<DesignElement*>> byId_;
};

}  // namespace tavolin
