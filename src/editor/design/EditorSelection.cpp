// The design view's selection and its mouse and keyboard gestures. Input is
// taken in C++ and hit-tested on the design document: every object there is
// an absolutely positioned box, so no question goes to the browser. While a
// gesture runs only the elements move; the model changes when it is
// committed, as one undo entry, through the view operations.

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/commands/EditorLibrary.h"
#include "editor/window/wEditMain.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"

namespace tavolin {

namespace {

// Names of the attributes and styles written on the design elements. kSelState is the outline
// attribute that marks an object as selected: SelectElement sets it to kTrue, resetRecordElements
// sets it to "false", and hit testing, hovering and AddGroupMate read it.
const QString kSelState = QStringLiteral("selstate");
const QString kTrue = QStringLiteral("true");
const QString kCursor = QStringLiteral("cursor");
const QString kBorderWidth = QStringLiteral("borderWidth");
const QString kBorderStyle = QStringLiteral("borderStyle");

// No cursor file ships with the program: a locked object shows the
// browser's own "not allowed" pointer.
const QString kLockedCursor = QStringLiteral("not-allowed");

// The record of an object's two elements, its box read from `box` (the
// outline of a selected object, the content of a group mate).
std::unique_ptr<TSelectObject> newRecord(const DesignElement* content, const DesignElement* outline,
                                         const DesignElement* box, TXMLWebComponent* object) {
  // The record keeps element keys, not pointers, so a later lookup through elementOf yields null
  // once an element has left the document. The object is marked locked only when the outline's
  // "locked" attribute is exactly kTrue.
  auto rec = std::make_unique<TSelectObject>();
  rec->contentKey = content->key();
  rec->outlineKey = outline->key();
  rec->id = content->id();
  rec->tagName = content->tagName();
  rec->left = box->posLeft();
  rec->top = box->posTop();
  rec->width = box->posWidth();
  rec->height = box->posHeight();
  rec->object = object;
  rec->locked = outline->attribute(QStringLiteral("locked")) == kTrue;
  return rec;
}

// Shown by updateStatusHint when the last selected object is not locked.
QString moveHint() { return QStringLiteral("Use Arrow key to move or Shift + Arrow key to resize"); }

// Multiplies, then divides rounding to the nearest (halves away from zero).
int mulDiv(int a, int b, int c) {
  // The product is taken in 64 bits, so a * b cannot overflow int. Example: mulDiv(7, 3, 2) gives
  // p = 21 and half = 1, so (21 + 1) / 2 = 11, the 10.5 rounded up. mulDiv(-7, 3, 2) gives (-21 -
  // 1) / 2 = -11. c must not be zero; KeepAspect only passes positive sizes.
  const qint64 p = qint64(a) * b;
  const qint64 half = c / 2;
  return int(p >= 0 ? (p + half) / c : (p - half) / c);
}

// A missing or unparsable zIndex counts as 0.
int zOf(const DesignElement* e) { return e->style(QStringLiteral("zIndex")).toInt(); }

// These kinds are redrawn into a new picture file when a gesture resizes them (see
// RecordSelectionGeometry).
bool isShapeKind(int kind) { return kind == ckShape || kind == ckRoundRect || kind == ckEllipse; }

}  // namespace

// ---- records -------------------------------------------------------------------------

DesignElement* TfrmEditMain::elementOf(const QString& key) const {
  // An empty key, a missing view, an unknown key and an element no longer in the document all give
  // null. Callers can therefore pass a record's key without checking it first.
  if (key.isEmpty() || !wbEditor_) return nullptr;
  DesignElement* e = wbEditor_->document()->elementByKey(key);
  return e && e->inDocument() ? e : nullptr;
}

TSelectObject* TfrmEditMain::findRecord(const SelectionList& list, const QString& id) const {
  // The last record with that id, as the view operations look it up.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->id == id) return it->get();
  return nullptr;
}

// Group mates count as selected too, so AddGroupMates never adds an object twice.
bool TfrmEditMain::IsSelected(const QString& id) const {
  return findRecord(selection_, id) || findRecord(groupMates_, id);
}

void TfrmEditMain::setCursorOf(DesignElement* e, const QString& cursor) {
  // Every style write is sent to the page: only real changes go.
  if (e && e->style(kCursor) != cursor) e->setStyle(kCursor, cursor);
}

// The argument is the outline. Its "leader" attribute holds the id shared by the content element
// and the model object, and both must exist for anything to happen.
void TfrmEditMain::SelectElement(DesignElement* outline) {
  if (!outline || !wbEditor_) return;
  DesignDocument* doc = wbEditor_->document();
  const QString id = outline->attribute(QStringLiteral("leader"));
  DesignElement* content = doc->getElementById(id);
  TXMLWebComponent* object = currentPage_ ? currentPage_->FindComponent(id) : nullptr;
  // A selected object's outline says so: the records are searched only then.
  if (!content || !object ||
      (outline->attribute(kSelState) == kTrue && findRecord(selection_, id)))
    return;

  // The mark and the 2-pixel solid border show a full member; group mates get a dotted border
  // instead.
  outline->setAttribute(kSelState, kTrue);
  outline->setStyle(kBorderWidth, QStringLiteral("2"));
  outline->setStyle(kBorderStyle, QStringLiteral("solid"));

  // A selected object's box is read from its outline.
  auto rec = newRecord(content, outline, outline, object);
  const QString cursor = rec->locked ? kLockedCursor : QStringLiteral("move");
  setCursorOf(content, cursor);
  setCursorOf(outline, cursor);
  selection_.push_back(std::move(rec));
  // A grouped object pulls in the rest of its group. While a command holds the tree selection,
  // this is put off to addPendingGroupMates, which then runs once for every object selected.
  if (object->GetGroup() != 0) {
    if (treeSelectionHeld_)
      groupMatesPending_ = true;
    else
      AddGroupMates(object);
  }
  SelectTreeNode(object);
  // A command selecting many objects shows the size once, at its end.
  if (!treeSelectionHeld_) showSelectionSize();
}

// Group mates only lose their border. A selected object also gets default cursors on both elements
// and loses its selection mark. An element that has already gone is skipped.
void TfrmEditMain::resetRecordElements(const TSelectObject& rec, bool group) {
  DesignElement* outline = elementOf(rec.outlineKey);
  if (outline) outline->setStyle(kBorderWidth, QStringLiteral("0"));
  if (group) return;
  setCursorOf(outline, QStringLiteral("default"));
  setCursorOf(elementOf(rec.contentKey), QStringLiteral("default"));
  if (outline) outline->setAttribute(kSelState, QStringLiteral("false"));
}

// Only the last record with this id is removed. std::next(it).base() is the forward iterator to
// the element that the reverse iterator it points at.
void TfrmEditMain::DeselectElement(DesignElement* outline) {
  if (!outline) return;
  const QString id = outline->attribute(QStringLiteral("leader"));
  for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
    if ((*it)->id != id) continue;
    resetRecordElements(**it, false);
    selection_.erase(std::next(it).base());
    break;
  }
  // The tree node is unselected only if no other record with this id is left. treeUpdate_ is held
  // true just while the tree changes.
  if (QTreeWidgetItem* node = findRecord(selection_, id) ? nullptr : objectNode(id)) {
    treeUpdate_ = true;
    node->setSelected(false);
    treeUpdate_ = false;
  }
  showSelectionSize();
}

// Every record's elements are reset before the list is dropped; afterwards the records are gone
// and their keys can no longer be reached.
void TfrmEditMain::ClearSelection() {
  for (const auto& rec : selection_) resetRecordElements(*rec, false);
  selection_.clear();
  ClearGroupMates();
  if (sizeLabel_) sizeLabel_->clear();
  if (tvComponents_) {
    treeUpdate_ = true;
    tvComponents_->clearSelection();
    treeUpdate_ = false;
  }
  updateSelectionActions();
}

void TfrmEditMain::ClearGroupMates() {
  // Resetting with group = true only removes the dotted border and leaves cursors and marks alone.
  for (const auto& rec : groupMates_) resetRecordElements(*rec, true);
  groupMates_.clear();
}

// Removes every mate record with c's id. The elements keep their dotted border; SelectElement, the
// caller through AddGroupMates, gives the outline its solid one.
void TfrmEditMain::RemoveGroupMate(TXMLWebComponent* c) {
  if (!c) return;
  const QString id = c->GetId();
  groupMates_.erase(std::remove_if(groupMates_.begin(), groupMates_.end(),
                                   [&](const auto& r) { return r->id == id; }),
                    groupMates_.end());
}

// c is now selected, so it stops being a mate. Every other grouped object on the page with the
// same group name, and not already a member or a mate, is added.
void TfrmEditMain::AddGroupMates(TXMLWebComponent* c) {
  if (!c || !currentPage_) return;
  RemoveGroupMate(c);
  const QString name = c->GetGroupName();
  for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
    TXMLWebComponent* p = currentPage_->GetComponent(i);
    if (p->GetGroup() == 0 || p->GetId() == c->GetId() || p->GetGroupName() != name) continue;
    if (IsSelected(p->GetId())) continue;
    AddGroupMate(p);
  }
}

// The flag is cleared first, so the deferred work runs once per held command even when the page
// has gone.
void TfrmEditMain::addPendingGroupMates() {
  if (!groupMatesPending_) return;
  groupMatesPending_ = false;
  if (!currentPage_) return;
  // The ids of all members, and the group names of the grouped members.
  QSet<QString> selected, groups;
  for (const auto& r : selection_) {
    selected.insert(r->id);
    if (const TXMLWebComponent* c = currentPage_->FindComponent(r->id); c && c->GetGroup() != 0)
      groups.insert(c->GetGroupName());
  }
  // A mate selected on the way is a full member now.
  groupMates_.erase(std::remove_if(groupMates_.begin(), groupMates_.end(),
                                   [&](const auto& r) { return selected.contains(r->id); }),
                    groupMates_.end());
  // Without a grouped member there is nothing to add; mates that became members were removed just
  // above.
  if (groups.isEmpty()) return;
  // The ids of the mates are held in a set, so an object in a group that several members share is
  // added only once.
  QSet<QString> mates;
  for (const auto& r : groupMates_) mates.insert(r->id);
  for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
    TXMLWebComponent* p = currentPage_->GetComponent(i);
    if (p->GetGroup() == 0 || !groups.contains(p->GetGroupName())) continue;
    const QString id = p->GetId();
    if (selected.contains(id) || mates.contains(id)) continue;
    AddGroupMate(p);
    mates.insert(id);
  }
}

// The outline's id is "CMP-" followed by the object's id. An object whose outline is already
// marked selected is a full member and gets no mate record. A mate's box is read from its content
// element.
void TfrmEditMain::AddGroupMate(TXMLWebComponent* p) {
  DesignDocument* doc = wbEditor_->document();
  DesignElement* content = doc->getElementById(p->GetId());
  DesignElement* outline = doc->getElementById(QStringLiteral("CMP-") + p->GetId());
  if (!content || !outline || outline->attribute(kSelState) == kTrue) return;
  auto rec = newRecord(content, outline, content, p);
  outline->setStyle(kBorderStyle, QStringLiteral("dotted"));
  outline->setStyle(kBorderWidth, QStringLiteral("2"));
  groupMates_.push_back(std::move(rec));
}

// At most one record per list, the last with that id, is removed.
void TfrmEditMain::DropSelectionRecords(const QString& id) {
  bool dropped = false;
  for (SelectionList* list : {&selection_, &groupMates_})
    for (auto it = list->rbegin(); it != list->rend(); ++it)
      if ((*it)->id == id) {
        list->erase(std::next(it).base());
        dropped = true;
        break;
      }
  // Deleting many objects clears the selection first: nothing to show then.
  if (dropped) showSelectionSize();
}

void TfrmEditMain::SelectTreeNode(TXMLWebComponent* c) {
  // Highlighted with the others once the command is done.
  if (treeSelectionHeld_) return;
  // An object without a node in the tree changes nothing.
  QTreeWidgetItem* node = c ? objectNode(c->GetId()) : nullptr;
  if (!node) return;
  treeUpdate_ = true;
  // The node becomes current without taking the other selected nodes' highlight.
  tvComponents_->selectionModel()->setCurrentIndex(tvComponents_->indexFromItem(node),
                                                   QItemSelectionModel::NoUpdate);
  node->setSelected(true);
  treeUpdate_ = false;
}

void TfrmEditMain::syncObjectTree() {
  // Only the direct children of the tree's first top-level item are looked at.
  QTreeWidgetItem* root = tvComponents_ ? tvComponents_->topLevelItem(0) : nullptr;
  if (!root) return;
  QSet<QTreeWidgetItem*> chosen;
  chosen.reserve(qsizetype(selection_.size()));
  QTreeWidgetItem* last = nullptr;
  // last ends as the node of the last record that has a node; it becomes the current item below.
  for (const auto& r : selection_)
    if (QTreeWidgetItem* node = objectNode(r->id)) {
      chosen.insert(node);
      last = node;
    }
  // One selection of runs of neighbouring rows, set at once: node by node,
  // the view's selection would grow one range at a time.
  QAbstractItemModel* model = tvComponents_->model();
  const QModelIndex rootIndex = tvComponents_->indexFromItem(root);
  QItemSelection ranges;
  int runStart = -1;
  const int count = root->childCount();
  // The loop runs one row past the end, so a run that reaches the last row is closed there.
  // Example: with 5 rows and rows 1, 2 and 4 chosen, the ranges are rows 1 to 2 and row 4 alone.
  for (int row = 0; row <= count; ++row) {
    const bool in = row < count && chosen.contains(root->child(row));
    if (in && runStart < 0) runStart = row;
    if (!in && runStart >= 0) {
      ranges.append(QItemSelectionRange(model->index(runStart, 0, rootIndex),
                                        model->index(row - 1, 0, rootIndex)));
      runStart = -1;
    }
  }
  treeUpdate_ = true;
  QItemSelectionModel* selection = tvComponents_->selectionModel();
  // ClearAndSelect drops any earlier tree selection, including that of objects no longer selected.
  selection->select(ranges, QItemSelectionModel::ClearAndSelect);
  if (last)
    selection->setCurrentIndex(tvComponents_->indexFromItem(last), QItemSelectionModel::NoUpdate);
  treeUpdate_ = false;
}

void TfrmEditMain::updateStatusHint() {
  if (!hintLabel_) return;
  if (selection_.empty()) {
    hintLabel_->clear();
    return;
  }
  // The hint follows the last selected object: locked, or the key help.
  hintLabel_->setText(selection_.back()->locked ? QStringLiteral("Component Locked") : moveHint());
}

// ---- hit testing and geometry -------------------------------------------------------

DesignElement* TfrmEditMain::HitTestObject(int x, int y) const {
  // The outline lies over its content with the same box: the topmost
  // outline holding the point owns it. Equal z-indexes: the later one wins.
  DesignElement* best = nullptr;
  // Only the document's direct children are tested, and only outlines. Other elements, such as the
  // rubber band, are never hit.
  for (DesignElement* e : wbEditor_->document()->children()) {
    if (e->kind() != DesignElementKind::Outline) continue;
    // The right and bottom edges are outside the box: with left 10 and width 20, x from 10 to 29
    // hits.
    if (x < e->posLeft() || y < e->posTop() || x >= e->posLeft() + e->posWidth() ||
        y >= e->posTop() + e->posHeight())
      continue;
    // With >=, an outline of equal z-index that comes later in the list replaces the earlier one.
    if (!best || zOf(e) >= zOf(best)) best = e;
  }
  return best;
}

// A 5-pixel band inside each edge counts. The vertical letter comes first, so corners are "NW",
// "NE", "SW" and "SE", which DesignMouseMove joins with "-resize" to name a cursor. An empty
// result means the point is inside. Example: with top 100 and height 50, y from 100 to 104 is N
// and y above 145 is S. N is tested before S, so a box under 10 pixels high favours N.
QString TfrmEditMain::HitTestEdge(int x, int y, const DesignElement* e) {
  QString edge;
  if (!e) return edge;
  const int l = e->posLeft(), t = e->posTop(), w = e->posWidth(), h = e->posHeight();
  if (y < t + 5)
    edge = QStringLiteral("N");
  else if (y > t + h - 5)
    edge = QStringLiteral("S");
  if (x < l + 5)
    edge += QLatin1Char('W');
  else if (x > l + w - 5)
    edge += QLatin1Char('E');
  return edge;
}

void TfrmEditMain::TakeMoveReference() {
  // The reference is the smallest left and the smallest top over members and mates. It can be a
  // corner that no single object has; it starts at INT_MAX so any record lowers it.
  moveReference_ = QPoint(INT_MAX, INT_MAX);
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list) {
      moveReference_.setX(std::min(moveReference_.x(), r->left));
      moveReference_.setY(std::min(moveReference_.y(), r->top));
    }
}

// The remainder is subtracted, so positive values round down and negative values round toward
// zero. Example: with GridSize 8, 21 becomes 16 and -5 becomes 0.
void TfrmEditMain::SnapPoint(int& x, int& y) {
  // A grid below one pixel snaps nothing.
  if (GridSize < 1) return;
  x -= x % GridSize;
  y -= y % GridSize;
}

void TfrmEditMain::KeepAspect(int& width, int& height, const TSelectObject& r) {
  // An object without width or height has no proportions to keep.
  if (r.width <= 0 || r.height <= 0) return;
  // The cross products compare the dragged proportions with the record's without dividing. The
  // smaller scale governs, so the result fits the dragged box. Example: a 200 x 100 record dragged
  // to 300 x 200 gives 40000 >= 30000, so height = mulDiv(300, 100, 200) = 150 and the size
  // becomes 300 x 150.
  if (qint64(height) * r.width >= qint64(width) * r.height)
    height = mulDiv(width, r.height, r.width);
  else
    width = mulDiv(height, r.width, r.height);
}

// ---- rubber band ------------------------------------------------------------------------

void TfrmEditMain::StartRubberBand(int x, int y) {
  // The band is an element of kind Other, so HitTestObject never hits it. Its key is kept for
  // DesignMouseMove and EndRubberBand, and mode 1 marks the band gesture.
  DesignDocument* doc = wbEditor_->document();
  DesignElement* band =
      doc->createElement(QStringLiteral("DIV"), DesignElementKind::Other, QString(), QString());
  band->setBounds(x, y, 0, 0);
  band->setZIndex(9999);
  band->setStyle(QStringLiteral("position"), QStringLiteral("absolute"));
  band->setStyle(kBorderStyle, QStringLiteral("dotted"));
  band->setStyle(kBorderWidth, QStringLiteral("1"));
  band->setStyle(QStringLiteral("borderColor"), QStringLiteral("#000000"));
  band->setStyle(QStringLiteral("overflow"), QStringLiteral("hidden"));
  doc->insertAdjacent(band, QStringLiteral("beforeEnd"));
  rubberBandKey_ = band->key();
  mouseMode_ = 1;
}

void TfrmEditMain::EndRubberBand(int x, int y) {
  DesignDocument* doc = wbEditor_->document();
  // The band is removed even when there is no page.
  if (DesignElement* band = elementOf(rubberBandKey_)) doc->removeElement(band);
  rubberBandKey_.clear();
  if (!currentPage_) return;
  // The rectangle runs from the press point to this point in either direction.
  const int l = std::min(x, lastClick_.x()), t = std::min(y, lastClick_.y());
  const int r = std::max(x, lastClick_.x()), b = std::max(y, lastClick_.y());
  for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
    TXMLWebComponent* c = currentPage_->GetComponent(i);
    // Objects are tested by their model geometry, not by where their elements stand.
    const int cl = c->GetLeft(), ct = c->GetTop();
    const int cr = cl + c->GetWidth(), cb = ct + c->GetHeight();
    // Only a true overlap counts: touching edges select nothing.
    if (std::max(l, cl) >= std::min(r, cr) || std::max(t, ct) >= std::min(b, cb)) continue;
    // An object without an outline gives null, which SelectElement ignores.
    SelectElement(doc->getElementById(QStringLiteral("CMP-") + c->GetId()));
  }
}

// ---- committing ---------------------------------------------------------------------

void TfrmEditMain::RecordSelectionGeometry(bool resized) {
  // One attribute item is made per object in the selection and its group mates. Each holds the
  // content element's current box against the model's values, is applied through the view
  // operations and ends in one undo entry.
  if (selection_.empty() || !currentPage_) return;
  std::vector<std::unique_ptr<WItemComponent>> items;
  std::vector<TXMLWebComponent*> objects;
  std::vector<bool> rerendered;
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list) {
      DesignElement* content = elementOf(r->contentKey);
      TXMLWebComponent* c = currentPage_->FindComponent(r->id);
      if (!content || !c) continue;
      auto item = std::make_unique<WItemComponent>(c->GetId());
      item->AddItem(c, QStringLiteral("left"), QString::number(content->posLeft()));
      item->AddItem(c, QStringLiteral("top"), QString::number(content->posTop()));
      item->AddItem(c, QStringLiteral("width"), QString::number(content->posWidth()));
      item->AddItem(c, QStringLiteral("height"), QString::number(content->posHeight()));
      bool render = false;
      // The kind is kept in the low seven bits of the type.
      const int kind = c->GetType() & 0x7F;
      // Only a resize of a shape kind changes files. Round rectangles and ellipses are always
      // redrawn; a plain shape is redrawn only when its fill style is above 0.
      if (resized && isShapeKind(kind)) {
        item->FilesChanged = true;
        render = kind != ckShape || c->GetAttrInt(QStringLiteral("fillstyle")) > 0;
      }
      PublishRenderer* renderer = GetPublishRenderer();
      // Without a renderer nothing is redrawn, but FilesChanged stays as set above.
      if (render && renderer) {
        // The picture is drawn at the new size into a new file; the
        // attribute items take the old values first.
        c->SetLeft(content->posLeft());
        c->SetTop(content->posTop());
        c->SetWidth(content->posWidth());
        c->SetHeight(content->posHeight());
        // The new picture gets a fresh name in the working folder, and the previewfile item is
        // added whether or not the drawing succeeds; RecordDrawing runs only on success.
        const QString file = GenerateName(workingFolder_, QStringLiteral("shape"), PictureExt);
        item->AddItem(c, QStringLiteral("previewfile"), file);
        if (renderer->RenderShape(c, file)) RecordDrawing(c, file);
      } else {
        // Clears the flag for objects that were never meant to be redrawn, so the rerendered list
        // tells only of real drawings.
        render = false;
      }
      objects.push_back(c);
      rerendered.push_back(render);
      items.push_back(std::move(item));
    }
  if (items.empty()) return;
  TViewOperations& ops = GetViewOperations();
  // The three vectors run in step: index i names the same object in each.
  for (size_t i = 0; i < items.size(); ++i)
    ops.ApplyComponentAttrs(currentPage_, objects[i], items[i]->Items, rerendered[i],
                            items[i]->FilesChanged, false, true);
  WUndoRedoList* list = currentPage_->GetUndoList();
  // A single object without mates gets a plain entry; anything more is wrapped in one group, so
  // one undo step restores all of them.
  if (items.size() == 1 && groupMates_.empty()) {
    list->Add(std::move(items.front()));
  } else {
    auto group = std::make_unique<WItemGroup>();
    for (auto& item : items) group->Add(std::move(item));
    list->Add(std::move(group));
  }
}

// ---- mouse ------------------------------------------------------------------------------

QPoint TfrmEditMain::pagePoint(QPoint client) const {
  // Adds the document's scroll offsets to a point in the visible area.
  const DesignDocument* doc = wbEditor_->document();
  return client + QPoint(doc->scrollLeft(), doc->scrollTop());
}

void TfrmEditMain::showSelectionSize() {
  updateSelectionActions();
  if (!sizeLabel_) return;
  // The size shows only when exactly one object is selected, read from its content element.
  // updateSelectionActions runs before this in every case.
  DesignElement* content = selection_.size() == 1 ? elementOf(selection_[0]->contentKey) : nullptr;
  if (content)
    sizeLabel_->setText(QStringLiteral("%1 x %2").arg(content->posWidth()).arg(content->posHeight()));
  else
    sizeLabel_->clear();
}

QString TfrmEditMain::StatusText(int panel) const {
  // Panel 0 is the hint, panel 1 the position, and any other number the size.
  const QLabel* l = panel == 0 ? hintLabel_ : panel == 1 ? posLabel_ : sizeLabel_;
  return l ? l->text() : QString();
}

// false leaves the press to the browser (designInput then lets the whole gesture through); true
// takes it.
bool TfrmEditMain::DesignMouseDown(QPoint client, Qt::MouseButton button,
                                   Qt::KeyboardModifiers modifiers) {
  if (!currentPage_) return false;
  const DesignDocument* doc = wbEditor_->document();
  // A press beyond the client area is on a scroll bar. Until the page has
  // reported its size, every press is the page's.
  if ((doc->clientWidth() > 0 && client.x() > doc->clientWidth()) ||
      (doc->clientHeight() > 0 && client.y() > doc->clientHeight()))
    return false;
  buttonHeld_ = true;
  lastClick_ = pagePoint(client);
  const int x = lastClick_.x(), y = lastClick_.y();

  // A press that finds the band still open ends it here, at the press point, and selects what it
  // covers.
  if (mouseMode_ == 1) {
    EndRubberBand(x, y);
    mouseMode_ = 0;
    return true;
  }
  // In mode 4 the first press starts a drawing; a press while one is started finishes it.
  if (mouseMode_ == 4) {
    // A drawing whose release was lost ends here with the default size.
    if (drawingStarted_) {
      FinishDrawing(x, y);
      mouseMode_ = 0;
    } else {
      StartDrawing(x, y);
    }
    return true;
  }
  // Any other open mode, such as 6, swallows the press and starts nothing.
  if (mouseMode_ != 0) return true;

  const bool left = button == Qt::LeftButton;
  // Ctrl adds and removes as Shift does.
  const bool adding = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
  DesignElement* target = HitTestObject(x, y);
  // A press on empty space: with Shift or Ctrl on the left button the selection stays. Otherwise
  // it is cleared, and only the left button starts a band.
  if (!target) {
    if (adding && left) return true;
    ClearSelection();
    if (left) StartRubberBand(x, y);
    return true;
  }
  const bool selected = target->attribute(kSelState) == kTrue;
  // Any other button on an unselected object makes it the only selection; on a selected object the
  // selection stays. Neither starts a gesture.
  if (!left) {
    if (!selected) {
      ClearSelection();
      SelectElement(target);
    }
    return true;
  }
  // Shift or Ctrl toggles the object and leaves mode 0, so dragging afterwards moves nothing.
  if (adding) {
    if (selected)
      DeselectElement(target);
    else
      SelectElement(target);
  } else if (!selected) {
    ClearSelection();
    SelectElement(target);
    mouseMode_ = 2;
  } else if (selection_.size() > 1) {
    mouseMode_ = 5;
  } else {
    // A single selected object is resized from its edge band and moved from its inside.
    resizeEdge_ = HitTestEdge(x, y, target);
    mouseMode_ = resizeEdge_.isEmpty() ? 2 : 3;
  }
  // Moves measure from the members' and mates' common corner, taken at the press.
  if (mouseMode_ == 2 || mouseMode_ == 5) TakeMoveReference();
  return true;
}

void TfrmEditMain::DesignMouseMove(QPoint client, Qt::MouseButtons buttons) {
  // Mode 6 ignores movement entirely.
  if (!currentPage_ || mouseMode_ == 6) return;
  // A release outside the view can be lost: the buttons say the truth.
  if (buttons == Qt::NoButton) buttonHeld_ = false;
  const QPoint p = pagePoint(client);
  const int x = p.x(), y = p.y();
  // The position panel shows page coordinates, scroll included.
  if (posLabel_) posLabel_->setText(QStringLiteral("%1 : %2").arg(x).arg(y));
  showSelectionSize();
  DesignDocument* doc = wbEditor_->document();

  // With no button held, the only work is cursor feedback over the object under the pointer.
  if (!buttonHeld_ && (mouseMode_ == 0 || mouseMode_ == 2 || mouseMode_ == 3 || mouseMode_ == 5)) {
    DesignElement* target = HitTestObject(x, y);
    if (!target) {
      doc->setBodyCursor(QStringLiteral("default"));
      return;
    }
    // Only selected objects change cursor while hovering.
    if (selection_.empty() || target->attribute(kSelState) != kTrue) return;
    DesignElement* content = doc->getElementById(target->attribute(QStringLiteral("leader")));
    const bool locked = target->attribute(QStringLiteral("locked")) == kTrue;
    QString cursor = QStringLiteral("move");
    // A single locked object shows the refused cursor. A single free one shows the resize cursor
    // of the edge band under the pointer (e.g. "NW-resize"), tested on the content's box. Anything
    // else shows "move".
    if (selection_.size() == 1 && locked) {
      cursor = kLockedCursor;
    } else if (selection_.size() == 1) {
      const QString edge = HitTestEdge(x, y, content);
      if (!edge.isEmpty()) {
        cursor = edge + QStringLiteral("-resize");
        doc->setBodyCursor(cursor);
      }
    }
    setCursorOf(content, cursor);
    setCursorOf(target, cursor);
    return;
  }
  if (mouseMode_ == 4) doc->setBodyCursor(QStringLiteral("crosshair"));
  if (!buttonHeld_) return;

  // The drawing frame grows from the press point and never below MinWidth or MinHeight; dragged_
  // notes that the mouse has moved.
  if (mouseMode_ == 4) {
    DesignElement* frame = elementOf(drawFrameKey_);
    if (drawingStarted_ && frame) {
      dragged_ = true;
      frame->setPosWidth(std::max(MinWidth, x - lastClick_.x()));
      frame->setPosHeight(std::max(MinHeight, y - lastClick_.y()));
    }
  } else if (mouseMode_ == 1) {
    // The band is normalised, so a drag up and left works. Example: press at 100,100 and pointer
    // at 60,80 give left 60, top 80, width 40 and height 20.
    if (DesignElement* band = elementOf(rubberBandKey_))
      band->setBounds(std::min(x, lastClick_.x()), std::min(y, lastClick_.y()),
                      std::abs(x - lastClick_.x()), std::abs(y - lastClick_.y()));
  } else if (mouseMode_ == 2 || mouseMode_ == 5) {
    if (mouseMode_ == 2) doc->setBodyCursor(QStringLiteral("move"));
    // The common corner moves with the mouse, is snapped and kept at 0 or more, and the delta is
    // taken again from the result, so the whole selection stops together at the page edge.
    // Example: with the reference at x 10 and a drag of -25, rx is -15, then 0, and dx is -10.
    int rx = moveReference_.x() + (x - lastClick_.x());
    int ry = moveReference_.y() + (y - lastClick_.y());
    if (SnapToGrid) SnapPoint(rx, ry);
    rx = std::max(0, rx);
    ry = std::max(0, ry);
    const int dx = rx - moveReference_.x(), dy = ry - moveReference_.y();
    for (const SelectionList* list : {&selection_, &groupMates_})
      for (const auto& r : *list) {
        if (r->locked) continue;
        // Positions come from the records, which hold the boxes from the press, so each move is
        // measured from the start of the gesture. Locked objects stay where they are.
        int nl = r->left + dx, nt = r->top + dy;
        if (SnapToGrid) SnapPoint(nl, nt);
        for (DesignElement* e : {elementOf(r->outlineKey), elementOf(r->contentKey)})
          if (e && (e->posLeft() != nl || e->posTop() != nt)) {
            e->setPosLeft(nl);
            e->setPosTop(nt);
          }
      }
  } else if (mouseMode_ == 3) {
    // Only a single free object is resized. r holds its box from the press, so every move
    // recomputes from there.
    if (selection_.size() != 1 || selection_[0]->locked) return;
    const TSelectObject& r = *selection_[0];
    const int dx = x - lastClick_.x(), dy = y - lastClick_.y();
    int l = r.left, t = r.top, w = r.width, h = r.height;
    const QString& edge = resizeEdge_;
    if (edge == QLatin1String("E")) {
      w = std::max(MinWidth, r.width + dx);
    } else if (edge == QLatin1String("S")) {
      h = std::max(MinHeight, r.height + dy);
    } else if (edge == QLatin1String("W")) {
      // The right edge stays where it is; the left follows the mouse but keeps at least MinWidth
      // and never goes below 0. Example: left 50, width 100 and dx -70 give l = max(0, -20) = 0
      // and w = 150.
      l = std::max(0, std::min(r.left + dx, r.left + r.width - MinWidth));
      w = r.left + r.width - l;
    } else if (edge == QLatin1String("N")) {
      t = std::max(0, std::min(r.top + dy, r.top + r.height - MinHeight));
      h = r.top + r.height - t;
    } else if (edge.size() == 2) {
      const bool north = edge[0] == QLatin1Char('N'), west = edge[1] == QLatin1Char('W');
      w = std::max(MinWidth, west ? r.width - dx : r.width + dx);
      h = std::max(MinHeight, north ? r.height - dy : r.height + dy);
      KeepAspect(w, h, r);
      if (west) l = r.left + r.width - w;
      if (north) t = r.top + r.height - h;
    }
    // Both elements take the same box, so the outline stays over its content.
    for (DesignElement* e : {elementOf(r.contentKey), elementOf(r.outlineKey)})
      if (e) e->setBounds(l, t, w, h);
    showSelectionSize();
  }
}

void TfrmEditMain::DesignMouseUp(QPoint client) {
  // The button is released first, even when no page is open.
  buttonHeld_ = false;
  if (!currentPage_) return;
  const QPoint p = pagePoint(client);
  // Group mates move with the selection: one that is not locked has moved
  // even when every selected object is locked.
  const auto unlocked = [](const auto& r) { return !r->locked; };
  const bool anyUnlocked = std::any_of(selection_.begin(), selection_.end(), unlocked) ||
                           std::any_of(groupMates_.begin(), groupMates_.end(), unlocked);
  switch (mouseMode_) {
    case 1:
      EndRubberBand(p.x(), p.y());
      break;
    case 4:
      FinishDrawing(p.x(), p.y());
      break;
    case 2:
    case 3:
    case 5:
      // A release at the press point records nothing, so a plain click adds no undo entry. Only a
      // resize (mode 3) can redraw shapes.
      if (p != lastClick_ && anyUnlocked) {
        RecordSelectionGeometry(mouseMode_ == 3);
        UpdateUndoActions();
      }
      break;
    default:
      break;
  }
  // Mode 6 outlasts the release; every other gesture ends here.
  if (mouseMode_ != 6) mouseMode_ = 0;
}

// ---- keyboard -----------------------------------------------------------------------------

bool TfrmEditMain::DesignKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!currentPage_) return false;
  // These four shortcuts work even with nothing selected.
  if (modifiers & Qt::ControlModifier) {
    if (key == Qt::Key_A) {
      actSelectAllExecute();
      return true;
    }
    if (key == Qt::Key_C) {
      actCopyExecute();
      return true;
    }
    if (key == Qt::Key_X) {
      actCutExecute();
      return true;
    }
    if (key == Qt::Key_V) {
      actPasteExecute();
      return true;
    }
    // Every other key goes on: Ctrl+arrows move and Ctrl+Delete deletes like
    // the plain keys; the window's own shortcuts never reach this point.
  }
  // Every other key needs a selection.
  if (selection_.empty()) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter edits the first selected object.
    EditObjectOrPage(selection_.front().get());
    return true;
  }
  if (key == Qt::Key_Delete) {
    actDeleteExecute();
    return true;
  }
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
    return false;
  // Shift with an arrow resizes each selected object by one pixel; width and height never go below
  // 1, and group mates keep their size.
  if (modifiers & Qt::ShiftModifier) {
    for (const auto& r : selection_) {
      if (key == Qt::Key_Left && r->width - 1 >= 1) --r->width;
      if (key == Qt::Key_Up && r->height - 1 >= 1) --r->height;
      if (key == Qt::Key_Right) ++r->width;
      if (key == Qt::Key_Down) ++r->height;
      for (DesignElement* e : {elementOf(r->contentKey), elementOf(r->outlineKey)}) {
        if (!e) continue;
        // Left and Right write only the width, Up and Down only the height.
        if (key == Qt::Key_Left || key == Qt::Key_Right) e->setPosWidth(r->width);
        else e->setPosHeight(r->height);
      }
    }
    // The change is committed when the key is released, in DesignKeyUp.
    keyResized_ = true;
    showSelectionSize();
    return true;
  }
  // A plain arrow moves every member and every mate by one pixel. The records are updated too, so
  // repeated presses keep adding up.
  const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
  const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list) {
      r->left += dx;
      r->top += dy;
      for (DesignElement* e : {elementOf(r->contentKey), elementOf(r->outlineKey)}) {
        if (!e) continue;
        if (dx) e->setPosLeft(r->left);
        if (dy) e->setPosTop(r->top);
      }
    }
  keyMoved_ = true;
  return true;
}

void TfrmEditMain::DesignKeyUp() {
  // A key release commits once for all the presses before it. designInput drops auto-repeat
  // releases, so a held key gives one undo entry.
  if (!keyResized_ && !keyMoved_) return;
  // The flag is read before it is cleared, to tell RecordSelectionGeometry whether shapes need
  // redrawing.
  const bool resized = keyResized_;
  keyResized_ = keyMoved_ = false;
  RecordSelectionGeometry(resized);
  UpdateUndoActions();
}

// ---- commands ---------------------------------------------------------------------------------

void TfrmEditMain::actSelectAllExecute() {
  // A page without objects keeps its selection.
  if (!currentPage_ || currentPage_->GetComponentCount() == 0) return;
  ClearSelection();
  DesignDocument* doc = wbEditor_->document();
  // SelectElement skips an object already marked selected that has a record, so each object is
  // selected once.
  withTreeSelectionHeld([&] {
    for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
      const QString id = currentPage_->GetComponent(i)->GetId();
      // A group mate selected on the way becomes a full member; an object
      // already selected is left as it is.
      SelectElement(doc->getElementById(QStringLiteral("CMP-") + id));
    }
  });
}

void TfrmEditMain::actDeleteExecute() { DeleteSelection(false); }

void TfrmEditMain::DeleteSelection(bool cut) {
  // Nothing happens in mode 6 or with nothing selected. cut limits each deletion to this page.
  if (!currentPage_ || mouseMode_ == 6 || selection_.empty()) return;
  auto group = std::make_unique<WItemGroup>();
  bool shared = false;
  std::vector<std::unique_ptr<WItemDelete>> items;
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list) {
      TXMLWebComponent* c = currentPage_->FindComponent(r->id);
      if (!c) continue;
      auto item = std::make_unique<WItemDelete>();
      item->SetElementOf(c);
      item->ThisPageOnly = cut;
      // An included object spread over all pages needs a confirmation, but only for a delete; a
      // cut only leaves this page.
      if (c->IsGlobal()) shared = true;
      items.push_back(std::move(item));
    }
  if (items.empty()) return;
  // Any answer but OK cancels the whole command before anything changes.
  if (shared && !cut &&
      ShowMessageBox(this,
                     QStringLiteral("This operation will permanently DELETE the included object   "
                                    "\r\nfrom all pages. To remove it from the current page only, "
                                    "\r\nselect Edit > Cut.\r\n\r\nAre you sure you want to delete "
                                    "the object from all pages?  "),
                     MB_OKCANCEL | MB_ICONWARNING, QStringLiteral("Delete Included Object")) != IDOK)
    return;
  // Topmost first, so that the stacking is refreshed once at each end; each
  // object's place is read once.
  std::vector<std::pair<int, std::unique_ptr<WItemDelete>>> stacked;
  // Sorted by z-order from the highest, stably, so equal places keep their list order. Only the
  // first and the last item refresh the stacking.
  stacked.reserve(items.size());
  for (auto& item : items) stacked.emplace_back(item->GetCopy()->GetZOrder(), std::move(item));
  std::stable_sort(stacked.begin(), stacked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < items.size(); ++i) items[i] = std::move(stacked[i].second);
  items.front()->RefreshZOrders = true;
  items.back()->RefreshZOrders = true;
  // Fields of a form that goes, and stay, stand alone from now on: the pages
  // leave out the fields of a form they do not have.
  QSet<QString> goneForms, going;
  // Collects the ids that go, and among them the ids of objects that are forms.
  for (const auto& item : items) {
    const TXMLWebComponent* copy = item->GetCopy();
    going.insert(copy->GetId());
    if (copy->GetType() == ckForm && copy->GetAttrInt(QStringLiteral("formtype")) == ffForm)
      goneForms.insert(copy->GetId());
  }
  std::vector<std::unique_ptr<WItemComponent>> freed;
  if (!goneForms.isEmpty()) {
    // A form-type object with the same id that stays keeps its id out of goneForms.
    for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
      TXMLWebComponent* c = currentPage_->GetComponent(i);
      if (c->GetType() != ckForm || going.contains(c->GetId())) continue;
      // Another form of the same id stays: its fields keep it.
      if (c->GetAttrInt(QStringLiteral("formtype")) == ffForm) goneForms.remove(c->GetId());
    }
    // Each staying form-type object whose parentform names a gone form gets an undoable item
    // clearing parentform, and parentformname too when it is set.
    for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
      TXMLWebComponent* c = currentPage_->GetComponent(i);
      if (c->GetType() != ckForm || going.contains(c->GetId()) ||
          !goneForms.contains(c->GetAttr(QStringLiteral("parentform"))))
        continue;
      auto item = std::make_unique<WItemComponent>(c->GetId());
      item->AddItem(c, QStringLiteral("parentform"), QString());
      if (!c->GetAttr(QStringLiteral("parentformname")).isEmpty())
        item->AddItem(c, QStringLiteral("parentformname"), QString());
      freed.push_back(std::move(item));
    }
  }
  // Deletions come first in the group, then the freed fields.
  for (auto& item : items) group->Add(std::move(item));
  for (auto& item : freed) group->Add(std::move(item));
  // The selection is cleared while its elements still exist, so their borders and cursors can be
  // reset before the group runs.
  ClearSelection();
  // The group is applied once here, then kept in the undo list.
  group->Redo(currentPage_);
  currentPage_->GetUndoList()->Add(std::move(group));
  UpdateUndoActions();
}

void TfrmEditMain::GroupSelection() {
  if (selection_.empty() || !CurrentSite || !currentPage_) return;
  // TickCountName gives the group's name. Every member and every mate gets group 1 and that name,
  // which merges all of them into one group.
  const QString name = TickCountName(QStringLiteral("gp"), QString());
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list)
      if (TXMLWebComponent* c = currentPage_->FindComponent(r->id)) {
        c->SetGroup(1);
        c->SetGroupName(name);
      }
  // No undo entry holds the change: the site must still be saved.
  CurrentSite->SetModified(true);
}

void TfrmEditMain::UngroupMates() {
  // Only the mates leave their group; the selected objects keep theirs.
  if (groupMates_.empty() || !CurrentSite || !currentPage_) return;
  for (const auto& r : groupMates_)
    if (TXMLWebComponent* c = currentPage_->FindComponent(r->id)) {
      c->SetGroup(0);
      c->SetGroupName(QString());
    }
  CurrentSite->SetModified(true);
}

// ---- files dropped on the view ----------------------------------------------------------------

namespace {

// Keeps only local files; null data or data without URLs gives an empty list.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

bool TfrmEditMain::DesignDragEvent(QEvent* event) {
  // A zoom factor of 0 or less counts as 1.
  const qreal zoom = wbEditor_->zoomFactor() > 0 ? wbEditor_->zoomFactor() : 1.0;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDragMoveEvent*>(event);
      const QStringList files = droppedFiles(d->mimeData());
      // Only files are the page's; the browser never gets a drag to open.
      if (files.isEmpty() && !(d->mimeData() && d->mimeData()->hasUrls())) return false;
      // Accepted only as a copy, and only when AcceptsDroppedFiles takes the files.
      if (currentPage_ && (d->possibleActions() & Qt::CopyAction) && AcceptsDroppedFiles(files)) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
      } else {
        d->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      return true;
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(event);
      const QStringList files = droppedFiles(d->mimeData());
      if (files.isEmpty() && !(d->mimeData() && d->mimeData()->hasUrls())) return false;
      // The drop point is divided by the zoom; a picture of the image library is tried first, then
      // the files.
      if (currentPage_ && (d->possibleActions() & Qt::CopyAction) && !files.isEmpty()) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
        // A picture of the image library may become the page background.
        if (!DropLibraryPicture(this, d->mimeData(), (d->position() / zoom).toPoint()))
          DropPictureFiles(files, (d->position() / zoom).toPoint());
      } else {
        d->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

// ---- input from the view ------------------------------------------------------------------

void TfrmEditMain::watchDesignInput() {
  // The filter sits on the view's focus proxy. It is installed once per proxy, and again when the
  // proxy changes.
  QWidget* proxy = wbEditor_ ? wbEditor_->focusProxy() : nullptr;
  if (!proxy || proxy == inputProxy_) return;
  inputProxy_ = proxy;
  proxy->installEventFilter(this);
}

bool TfrmEditMain::designInput(QEvent* event) {
  const qreal zoom = wbEditor_->zoomFactor() > 0 ? wbEditor_->zoomFactor() : 1.0;
  // Converts an event position to unzoomed client coordinates.
  const auto clientOf = [zoom](const QMouseEvent* m) {
    return (m->position() / zoom).toPoint();
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(event);
      // After a refused press, presses and moves go to the browser until a release leaves no
      // button down.
      if (passThrough_) return false;
      // The proxy takes focus so that the key events of the gesture arrive here.
      inputProxy_->setFocus(Qt::MouseFocusReason);
      if (!DesignMouseDown(clientOf(m), m->button(), m->modifiers())) {
        passThrough_ = true;
        return false;
      }
      // The editor opens once this gesture's events are through.
      if (event->type() == QEvent::MouseButtonDblClick && m->button() == Qt::LeftButton)
        QTimer::singleShot(0, this, &TfrmEditMain::DesignDoubleClick);
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (passThrough_) return false;
      DesignMouseMove(clientOf(m), m->buttons());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (passThrough_) {
        if (m->buttons() == Qt::NoButton) passThrough_ = false;
        return false;
      }
      DesignMouseUp(clientOf(m));
      return true;
    }
    case QEvent::ShortcutOverride: {
      // Arrows (with or without Ctrl) and Delete belong to the selection. Any other key is left to
      // the window's shortcuts (Undo, Save...): the browser must not claim
      // them for its own editing commands.
      auto* k = static_cast<QKeyEvent*>(event);
      const int key = k->key();
      const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                         key == Qt::Key_Down;
      // Accepting the override claims the key, so its KeyPress arrives here. An arrow with any
      // modifier is claimed; Delete only without Ctrl; nothing when the selection is empty.
      if (!selection_.empty() &&
          (arrow || (key == Qt::Key_Delete && !(k->modifiers() & Qt::ControlModifier))))
        event->accept();
      else
        event->ignore();
      return true;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      // Every key press is swallowed, whether DesignKeyDown used it or not.
      DesignKeyDown(k->key(), k->modifiers());
      // The browser never handles keys itself.
      return true;
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      // Auto-repeat releases are skipped, so a held arrow commits once.
      if (!k->isAutoRepeat()) DesignKeyUp();
      return true;
    }
    case QEvent::ContextMenu: {
      // The browser's own menu never shows; a press on a scroll bar opens none.
      auto* c = static_cast<QContextMenuEvent*>(event);
      // passThrough_ is still set only while a refused press's gesture is open, so no menu opens
      // then.
      if (!passThrough_ && currentPage_) ShowContextMenu(c->globalPos());
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      return DesignDragEvent(event);
    default:
      return false;
  }
}

}  // namespace tavolin
