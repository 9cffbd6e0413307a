// Stacking, locks and alignment of the selected objects.
#include <QAction>
#include <QLabel>
#include <QHash>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSize>
#include <QTreeWidget>

#include <algorithm>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "model/ViewOperations.h"
#include "publish/ComponentHtml.h"

namespace tavolin {

namespace {

// The fields of forms whose ids changed (made shared or own again) follow
// them, each as a step of the group: the pages write a field only inside
// the form it names.
void followRenamedForms(TXMLWebPage* page, const QHash<QString, QString>& renamed, WItemGroup* group) {
  // No form changed its id, so no field needs a step.
  if (renamed.isEmpty()) return;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* field = page->GetComponent(i);
    // Only form fields go on: plain objects and the forms themselves are skipped.
    if (field->GetType() != ckForm || field->GetAttrInt(QStringLiteral("formtype")) == ffForm) continue;
    // renamed maps each form's old id to its new one. A field naming a form that was not renamed
    // keeps its parent.
    const auto to = renamed.constFind(field->GetAttr(QStringLiteral("parentform")));
    if (to == renamed.cend()) continue;
    auto item = std::make_unique<WItemComponent>(field->GetId());
    item->AddItem(field, QStringLiteral("parentform"), *to);
    // Each step is applied at once and then added, so the group holds steps already done, and its
    // owner pushes it without redoing them.
    item->Redo(page);
    group->Add(std::move(item));
  }
}

// True only for the form object itself, not for a field belonging to it.
bool isForm(const TXMLWebComponent* c) {
  return c->GetType() == ckForm && c->GetAttrInt(QStringLiteral("formtype")) == ffForm;
}

// Starts as an invalid QSize, so the primary screen decides until SetAlignScreenSize stores a
// valid size.
QSize& alignScreenOverride() {
  static QSize size;
  return size;
}

// Order of choice: a valid stored size, then the primary screen, then 1024 by 768 when there is no
// screen.
QSize alignScreenSize() {
  if (alignScreenOverride().isValid()) return alignScreenOverride();
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->size();
  return {1024, 768};
}

}  // namespace

// Passing an invalid QSize returns edge alignment to the real screen size.
void TfrmEditMain::SetAlignScreenSize(const QSize& size) { alignScreenOverride() = size; }

// Builds every Arrange command as a named action on the window. The name keys actions_, which is
// where action() and the enabling code look it up.
void TfrmEditMain::createArrangeActions() {
  auto add = [this](const char* name, const QString& caption, const QKeySequence& key,
                    void (TfrmEditMain::*slot)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    // The member function pointer is called on this window each time the action fires.
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    actions_.insert(QString::fromLatin1(name), a);
    addAction(a);
    return a;
  };
  add("ActMoveFront", QStringLiteral("Bring to &Front"), {}, &TfrmEditMain::ActMoveFrontExecute);
  add("ActMoveBack", QStringLiteral("Send to &Back"), {}, &TfrmEditMain::ActMoveBackExecute);
  add("ActMoveAllFront", QStringLiteral("Bring to All Front"), {},
      &TfrmEditMain::ActMoveAllFrontExecute);
  add("ActMoveAllBack", QStringLiteral("Send to All Back"), {},
      &TfrmEditMain::ActMoveAllBackExecute);
  add("actLayerUp", QStringLiteral("Move Up"), {}, &TfrmEditMain::actLayerUpExecute)
      ->setToolTip(QStringLiteral("Move Up"));
  add("actLayerDown", QStringLiteral("Move Down"), {}, &TfrmEditMain::actLayerDownExecute)
      ->setToolTip(QStringLiteral("Move Down"));
  add("actLock", QStringLiteral("&Lock"), {}, &TfrmEditMain::actLockExecute);
  add("actUnlock", QStringLiteral("&Unlock"), {}, &TfrmEditMain::actUnlockExecute);
  // Lock and Unlock share Ctrl+L: the Edit menu's item holds the key and runs
  // whichever of the two the selection calls for, so the key toggles.
  mLock_ = new QAction(QStringLiteral("&Lock"), this);
  mLock_->setObjectName(QStringLiteral("mLock"));
  // Only mLock_ carries Ctrl+L; actLock and actUnlock have no key, so the shortcut is never
  // ambiguous.
  mLock_->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
  connect(mLock_, &QAction::triggered, this, [this] {
    // The binding is recomputed first, so the key acts on the selection as it is now.
    updateEditLockItem();
    // Nothing runs when mLock_ is disabled, which is when nothing is selected.
    if (QAction* a = action(editLockBinding_); a && mLock_->isEnabled()) a->trigger();
  });
  addAction(mLock_);
  add("actLockAll", QStringLiteral("Lock &All"), {}, &TfrmEditMain::actLockAllExecute);
  add("actUnlockAll", QStringLiteral("Unloc&k All"), {}, &TfrmEditMain::actUnlockAllExecute);
  add("actAlignLeft", QStringLiteral("&Left Align"), {}, &TfrmEditMain::actAlignLeftExecute);
  add("actAlignRight", QStringLiteral("&Right Align"), {}, &TfrmEditMain::actAlignRightExecute);
  add("actAlignTop", QStringLiteral("&Top Align"), {}, &TfrmEditMain::actAlignTopExecute);
  add("actAlignBottom", QStringLiteral("B&ottom Align"), {},
      &TfrmEditMain::actAlignBottomExecute);
  add("actAlignAll", QStringLiteral("Align..."), {}, &TfrmEditMain::actAlignAllExecute);
  add("actSize", QStringLiteral("Size..."), {}, &TfrmEditMain::actSizeExecute);
  add("actIncludeAll", QStringLiteral("&Include on all pages"), {},
      &TfrmEditMain::actIncludeAllExecute);
  add("actIncludeOn", QStringLiteral("Include on..."), {}, &TfrmEditMain::actIncludeOnExecute);
}

// ---- stacking ---------------------------------------------------------------------------

void TfrmEditMain::moveZOrder(int target) {
  // Stacking changes act on exactly one selected object.
  if (!currentPage_ || selection_.size() != 1) return;
  TXMLWebComponent* c = currentPage_->FindComponent(selection_.front()->id);
  if (!c) return;
  const int count = currentPage_->GetComponentCount();
  const int oldZ = c->GetZOrder();
  // Out-of-range targets are pulled into the stack. With 5 objects, 7 becomes 4 and -1 becomes 0.
  // An empty page gives 0.
  target = std::clamp(target, 0, std::max(0, count - 1));
  // No step is recorded when nothing moves, so Bring to Front on the topmost object leaves the
  // undo list alone.
  if (target == oldZ) return;
  // The step holds the new and the old place. It is applied by its own Redo, then pushed, so undo
  // can return the object to oldZ.
  auto item = std::make_unique<WItemChangeZOrder>(c->GetId(), target, oldZ);
  item->Redo(currentPage_);
  currentPage_->GetUndoList()->Add(std::move(item));
  UpdateUndoActions();
  updateArrangeActions();
}

void TfrmEditMain::updateArrangeActions() {
  const int count = int(selection_.size());
  const TXMLWebComponent* single =
      count == 1 && currentPage_ ? currentPage_->FindComponent(selection_.front()->id) : nullptr;
  const int objects = currentPage_ ? currentPage_->GetComponentCount() : 0;
  // Forward is possible while the object is below the top. With 3 objects, z 2 is the top and
  // disables it.
  const bool up = single && single->GetZOrder() + 1 < objects;
  const bool down = single && single->GetZOrder() > 0;
  const auto enable = [this](const char* name, bool on) {
    if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(on);
  };
  enable("ActMoveFront", up);
  enable("ActMoveAllFront", up);
  enable("ActMoveBack", down);
  enable("ActMoveAllBack", down);
  for (const char* name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom"})
    enable(name, count > 0);
  // Aligning on the first object and a common size need two objects at least.
  enable("actAlignAll", count >= 2);
  enable("actSize", count >= 2);
  // Grouping needs two objects that are not one group already; ungrouping
  // acts on group mates that are still grouped.
  const int members = count + int(groupMates_.size());
  // True when every record in both lists has a nonzero group with the same non-empty name. Any
  // record missing from the page, ungrouped or unnamed makes it false.
  const auto oneGroup = [this] {
    QString name;
    for (const SelectionList* list : {&selection_, &groupMates_})
      for (const auto& r : *list) {
        const TXMLWebComponent* c = currentPage_ ? currentPage_->FindComponent(r->id) : nullptr;
        if (!c || c->GetGroup() == 0) return false;
        const QString n = c->GetGroupName();
        if (n.isEmpty() || (!name.isEmpty() && n != name)) return false;
        name = n;
      }
    return true;
  };
  enable("actGroup", members >= 2 && !oneGroup());
  // Ungroup needs at least one group mate whose object is still grouped on the page.
  enable("actUnGroup", std::any_of(groupMates_.begin(), groupMates_.end(), [this](const auto& r) {
           const TXMLWebComponent* c = currentPage_ ? currentPage_->FindComponent(r->id) : nullptr;
           return c && c->GetGroup() != 0;
         }));
  // Keeps the Ctrl+L item in step with the selection whenever the Arrange actions are refreshed.
  updateEditLockItem();
}

void TfrmEditMain::updateEditLockItem() {
  if (!mLock_) return;
  const bool any = !selection_.empty();
  // An empty selection counts as not locked. A mixed selection also is not all locked, so the key
  // offers Lock.
  const bool allLocked =
      any && std::all_of(selection_.begin(), selection_.end(), [](const auto& r) { return r->locked; });
  editLockBinding_ = allLocked ? QStringLiteral("actUnlock") : QStringLiteral("actLock");
  // mLock_ shows the caption of the action it will run, &Lock or &Unlock.
  if (QAction* a = action(editLockBinding_)) mLock_->setText(a->text());
  mLock_->setEnabled(any);
}

// One place forward; moveZOrder clamps at the top, so the topmost object makes no step.
void TfrmEditMain::ActMoveFrontExecute() {
  if (!currentPage_ || selection_.size() != 1) return;
  if (TXMLWebComponent* c = currentPage_->FindComponent(selection_.front()->id))
    moveZOrder(c->GetZOrder() + 1);
}

void TfrmEditMain::ActMoveBackExecute() {
  if (!currentPage_ || selection_.size() != 1) return;
  if (TXMLWebComponent* c = currentPage_->FindComponent(selection_.front()->id))
    moveZOrder(c->GetZOrder() - 1);
}

void TfrmEditMain::ActMoveAllFrontExecute() {
  // The topmost index is count - 1. The pages's object count is read at the moment of the call.
  if (currentPage_) moveZOrder(currentPage_->GetComponentCount() - 1);
}

void TfrmEditMain::ActMoveAllBackExecute() { moveZOrder(0); }

// Enabled only when the tree's current node has a parent and exactly one object is selected.
void TfrmEditMain::actLayerUpdate() {
  const QTreeWidgetItem* node = tvComponents_ ? tvComponents_->currentItem() : nullptr;
  const bool on = node && node->parent() && selection_.size() == 1;
  for (const char* name : {"actLayerUp", "actLayerDown"})
    if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(on);
}

// Moves only from a child node of the tree, the same condition actLayerUpdate enables on.
void TfrmEditMain::actLayerUpExecute() {
  const QTreeWidgetItem* node = tvComponents_ ? tvComponents_->currentItem() : nullptr;
  if (node && node->parent()) ActMoveFrontExecute();
}

void TfrmEditMain::actLayerDownExecute() {
  const QTreeWidgetItem* node = tvComponents_ ? tvComponents_->currentItem() : nullptr;
  if (node && node->parent()) ActMoveBackExecute();
}

// ---- locks ------------------------------------------------------------------------------

void TfrmEditMain::SetSelectionLocks(bool lock) {
  // Each selected object is locked in three places: its record, its page component (1 or 0) and
  // its outline's "locked" attribute, so editing, saving and the design view agree.
  if (!currentPage_) return;
  for (const auto& r : selection_) {
    r->locked = lock;
    if (TXMLWebComponent* c = currentPage_->FindComponent(r->id)) c->SetLock(lock ? 1 : 0);
    if (DesignElement* outline = elementOf(r->outlineKey))
      outline->setAttribute(QStringLiteral("locked"),
                            lock ? QStringLiteral("true") : QStringLiteral("false"));
  }
  // Lock All stays available while the page has any object.
  if (QAction* a = action(QStringLiteral("actLockAll")))
    a->setEnabled(currentPage_->GetComponentCount() > 0);
  updateEditLockItem();
  updateStatusHint();
}

// Locks or unlocks every object on the page, including unselected ones, and finds each outline as
// "CMP-" plus the object id.
void TfrmEditMain::SetAllLocks(bool lock) {
  if (!currentPage_ || currentPage_->GetComponentCount() == 0) return;
  DesignDocument* doc = wbEditor_->document();
  if (!doc) return;
  for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
    TXMLWebComponent* c = currentPage_->GetComponent(i);
    if (!c) continue;
    c->SetLock(lock ? 1 : 0);
    if (DesignElement* outline = doc->getElementById(QStringLiteral("CMP-") + c->GetId()))
      outline->setAttribute(QStringLiteral("locked"),
                            lock ? QStringLiteral("true") : QStringLiteral("false"));
  }
  // The selected records follow, so the Ctrl+L item reads the new state.
  for (const auto& r : selection_) r->locked = lock;
  updateEditLockItem();
  updateStatusHint();
}

// ---- alignment --------------------------------------------------------------------------

void TfrmEditMain::AlignSelection(int horizontal, int vertical) {
  if (!currentPage_ || selection_.empty()) return;
  // Two "no change" choices do nothing, and no geometry is recorded.
  if (horizontal == 0 && vertical == 0) return;
  // The first selected object is the reference every other object aligns to.
  const TSelectObject& ref = *selection_.front();
  const int count = int(selection_.size());
  // Both elements of a record show the same box.
  const auto place = [this](const TSelectObject& r, bool horz, int value) {
    for (const QString& key : {r.contentKey, r.outlineKey})
      if (DesignElement* e = elementOf(key)) {
        if (horz)
          e->setPosLeft(value);
        else
          e->setPosTop(value);
      }
  };
  // Choices match the dialog: 1 left or top edges, 2 centres, 3 right or bottom edges, 4 even
  // spacing. Positions and sizes come from the selection records.
  const auto alignAxis = [&](int choice, bool horz) {
    const int refPos = horz ? ref.left : ref.top;
    const int refSize = horz ? ref.width : ref.height;
    const auto pos = [horz](const TSelectObject& r) { return horz ? r.left : r.top; };
    const auto size = [horz](const TSelectObject& r) { return horz ? r.width : r.height; };
    switch (choice) {
      case 1:
        for (const auto& r : selection_) place(*r, horz, refPos);
        break;
      case 2: {
        // Integer halves: a reference at 100 with width 50 centres on 125, so an object 30 wide
        // goes to 110.
        const int centre = refPos + refSize / 2;
        for (const auto& r : selection_) place(*r, horz, centre - size(*r) / 2);
        break;
      }
      case 3:
        // The far edges meet: with the reference at 100 and width 50, an object 30 wide goes to
        // 120.
        for (const auto& r : selection_) place(*r, horz, refPos + refSize - size(*r));
        break;
      case 4: {
        // With two objects or fewer there is no middle object to move, so spacing does nothing.
        if (count <= 2) break;
        std::vector<const TSelectObject*> sorted;
        for (const auto& r : selection_) sorted.push_back(r.get());
        // The stable sort keeps selection order among objects at the same position.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const TSelectObject* a, const TSelectObject* b) {
                           return pos(*a) < pos(*b);
                         });
        const int first = pos(*sorted.front());
        const int last = pos(*sorted.back());
        // With the first at 0, the last at 90 and 4 objects, the step is 30, so the two middle
        // objects go to 30 and 60. The outer two stay put.
        const float step = float(last - first) / float(count - 1);
        for (int i = 1; i < count - 1; ++i)
          place(*sorted[size_t(i)], horz, qRound(float(first) + float(i) * step));
        break;
      }
      default:
        break;
    }
  };
  // Both axes read positions from the records, so the vertical pass uses the same starting boxes
  // as the horizontal one.
  alignAxis(horizontal, true);
  alignAxis(vertical, false);
  RecordSelectionGeometry(false);
  UpdateUndoActions();
}

void TfrmEditMain::alignEdge(int horizontal, int vertical) {
  if (selection_.empty()) return;
  // With several objects, edge alignment lines them up on the first one instead of on the screen.
  if (selection_.size() > 1) {
    AlignSelection(horizontal, vertical);
    return;
  }
  const TSelectObject& r = *selection_.front();
  // A lone object is placed against the screen. Right alignment with a 1024-wide screen and a
  // 200-wide object puts it at 824.
  const QSize screen = alignScreenSize();
  for (const QString& key : {r.contentKey, r.outlineKey})
    if (DesignElement* e = elementOf(key)) {
      // Only one axis moves. A nonzero horizontal wins, and vertical is then ignored.
      if (horizontal != 0)
        e->setPosLeft(horizontal == 1 ? 0 : screen.width() - r.width);
      else
        e->setPosTop(vertical == 1 ? 0 : screen.height() - r.height);
    }
  RecordSelectionGeometry(false);
  UpdateUndoActions();
}

// 1 means the left or top edge and 3 the right or bottom edge, as in the Alignment dialog.
void TfrmEditMain::actAlignLeftExecute() { alignEdge(1, 0); }
void TfrmEditMain::actAlignRightExecute() { alignEdge(3, 0); }
void TfrmEditMain::actAlignTopExecute() { alignEdge(0, 1); }
void TfrmEditMain::actAlignBottomExecute() { alignEdge(0, 3); }

void TfrmEditMain::actAlignAllExecute() {
  if (selection_.size() < 2) return;
  // Both start at 0, no change, and the runner writes the choices into them.
  int h = 0, v = 0;
  const auto& run = EditorDialogs().alignment;
  // A missing alignment runner or a cancelled dialog leaves the selection as it was.
  if (!run || !run(this, &h, &v)) return;
  AlignSelection(h, v);
  // The hint changes only when the dialog asked for some alignment.
  if ((h != 0 || v != 0) && hintLabel_) hintLabel_->setText(QStringLiteral("Advanced Align"));
}

// ---- common size ------------------------------------------------------------------------

void TfrmEditMain::SizeSelection(int widthMode, int heightMode, int width, int height) {
  // A common size needs at least two selected objects.
  if (!currentPage_ || selection_.size() < 2) return;
  const auto common = [this](int mode, int typed, bool horz) {
    int value = typed;
    if (mode != 3) {
      const auto size = [horz](const auto& r) { return horz ? r->width : r->height; };
      // Modes 1 and 2 fold over the selection. With widths 40, 60 and 50, mode 1 gives 40 and mode
      // 2 gives 60. Mode 3 uses the typed value.
      value = size(selection_.front());
      for (const auto& r : selection_)
        value = mode == 1 ? std::min(value, size(r)) : std::max(value, size(r));
    }
    // An element is never narrower than a pixel.
    return std::max(1, value);
  };
  const auto apply = [this](int value, bool horz) {
    for (const auto& r : selection_)
      for (const QString& key : {r->contentKey, r->outlineKey})
        if (DesignElement* e = elementOf(key)) {
          if (horz)
            e->setPosWidth(value);
          else
            e->setPosHeight(value);
        }
  };
  // Mode 0 and any unknown mode leave that direction untouched.
  const bool widthValid = widthMode >= 1 && widthMode <= 3;
  const bool heightValid = heightMode >= 1 && heightMode <= 3;
  if (widthValid) apply(common(widthMode, width, true), true);
  if (heightValid) apply(common(heightMode, height, false), false);
  // Nothing changed, so nothing is recorded.
  if (!widthValid && !heightValid) return;
  RecordSelectionGeometry(true);
  UpdateUndoActions();
}

void TfrmEditMain::actSizeExecute() {
  if (selection_.size() < 2) return;
  SizeChoice choice;
  const auto& run = EditorDialogs().size;
  // No size runner, or Cancel, makes no change.
  if (!run || !run(this, &choice)) return;
  SizeSelection(choice.widthMode, choice.heightMode, choice.width, choice.height);
}

// ---- shared objects ---------------------------------------------------------------------

void TfrmEditMain::actIncludeAllExecute() {
  TXMLWebSite* site = CurrentSite;
  // Sharing on all pages needs a second page and something selected.
  if (!currentPage_ || !site || site->GetPageCount() < 2 || selection_.empty()) return;
  QStringList pageIds;
  for (int i = 0; i < site->GetPageCount(); ++i)
    if (TXMLWebPage* p = site->GetPage(i)) pageIds << p->GetId();
  // Every page id in page order, joined by commas; this becomes each object's include list.
  const QString all = pageIds.join(QLatin1Char(','));

  std::vector<TSelectObject*> records;
  // Group mates go too, so a group is shared whole.
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list) records.push_back(r.get());
  // Topmost first; each object's place is read once.
  QHash<const TSelectObject*, int> zOf;
  zOf.reserve(qsizetype(records.size()));
  for (const TSelectObject* r : records) {
    const TXMLWebComponent* c = currentPage_->FindComponent(r->id);
    // A record whose object is missing gets -1 and sorts last.
    zOf.insert(r, c ? c->GetZOrder() : -1);
  }
  // Descending place, with selection order kept among ties.
  std::stable_sort(records.begin(), records.end(),
                   [&](const TSelectObject* a, const TSelectObject* b) {
                     return zOf.value(a) > zOf.value(b);
                   });

  auto group = std::make_unique<WItemGroup>();
  QHash<QString, QString> renamedForms;
  DesignDocument* doc = wbEditor_->document();
  for (TSelectObject* r : records) {
    TXMLWebComponent* c = currentPage_->FindComponent(r->id);
    if (!c) continue;
    // A placeholder is already shared. Widening its include list to every page is enough.
    if (c->IsRedirected()) {
      auto item = std::make_unique<WItemComponent>(c->GetId());
      item->AddItem(c, QStringLiteral("include"), all);
      // Applied as its redo applies it: the pages newly on the list show
      // the object at once.
      item->Redo(currentPage_);
      group->Add(std::move(item));
      continue;
    }
    const QString oldId = c->GetId();
    // An own object becomes shared under a fresh site-wide id. Direction true records this
    // direction; making an object own again records false.
    const QString globalId = site->NewGlobalId(c->GetType());
    auto item = std::make_unique<WItemGlobal>();
    item->OwnId = oldId;
    item->GlobalId = globalId;
    item->IncludeList = all;
    item->Direction = true;
    // Done at once and recorded as a WItemGlobal holding both ids and the list, so undo can
    // restore the own object.
    GetViewOperations().ApplyMakeGlobal(currentPage_, c, globalId, all, false);
    // The elements follow the new id and show the object as a shared one.
    RenameElements(c, oldId, c->GetId());
    if (DesignElement* content = doc ? doc->getElementById(c->GetId()) : nullptr)
      content->setInnerHTML(ComponentToDesignHtml(c));
    // The record follows the new id, so later commands still find the object.
    r->id = c->GetId();
    // Forms are noted so that their fields on this page can name the new id afterwards.
    if (isForm(c)) renamedForms.insert(oldId, c->GetId());
    group->Add(std::move(item));
  }
  followRenamedForms(currentPage_, renamedForms, group.get());
  // Everything is applied already: the group is pushed without a redo.
  currentPage_->GetUndoList()->Add(std::move(group));
  UpdateUndoActions();
}

// Empties the undo list of every page of the site.
void TfrmEditMain::ClearAllUndo() {
  if (!CurrentSite) return;
  for (int i = 0; i < CurrentSite->GetPageCount(); ++i)
    if (TXMLWebPage* p = CurrentSite->GetPage(i)) p->GetUndoList()->Clear();
}

void TfrmEditMain::actIncludeOnExecute() {
  TXMLWebSite* site = CurrentSite;
  if (!currentPage_ || !site || site->GetPageCount() < 2 || selection_.size() != 1) return;
  TXMLWebComponent* c = currentPage_->FindComponent(selection_.front()->id);
  if (!c) return;
  const QString pageId = currentPage_->GetId();
  const bool placeholder = c->IsRedirected();
  // The dialog opens on a placeholder's current include list, or on this page alone for an own
  // object.
  const QString given = placeholder ? c->GetAttr(QStringLiteral("include")) : pageId;
  QString list;
  const auto& run = EditorDialogs().include;
  if (!run || !run(this, site, given, &list)) return;
  // An unchanged answer makes no change.
  if (list == given) return;
  const QStringList ticked = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
  const int n = int(ticked.size());
  // Ticking no page removes the object from this page.
  if (n == 0) {
    DeleteSelection(false);
    UpdateUndoActions();
    return;
  }
  const QString idBefore = c->GetId();
  const bool form = isForm(c);
  QString idAfter;  // the object's id once made own or shared, read before it may go
  WUndoRedoList* undo = currentPage_->GetUndoList();
  // The elements follow an object's new id.
  const auto renamed = [this](TXMLWebComponent* object, const QString& oldId) {
    RenameElements(object, oldId, object->GetId());
  };
  // Sets the include attribute to the new list, applies it and returns the step.
  const auto widen = [&] {
    auto item = std::make_unique<WItemComponent>(c->GetId());
    item->AddItem(c, QStringLiteral("include"), list);
    item->Redo(currentPage_);
    return item;
  };
  // Records the object's id and stacking place, clears the selection and applies the step that
  // leaves only the shared object's inclusion behind.
  const auto hide = [&](TXMLWebComponent* object) {
    auto item = std::make_unique<WItemInclude>();
    item->MasterId = object->GetId();
    item->ZOrder = object->GetZOrder();
    ClearSelection();
    item->Redo(currentPage_);
    return item;
  };
  // A form's own fields on this page, lowest first: a field is written only
  // inside its form, so where the form goes they go.
  std::vector<TXMLWebComponent*> fields;
  if (form) {
    const QString formId = c->GetId();
    for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
      TXMLWebComponent* f = currentPage_->GetComponent(i);
      // Skips the form itself, other forms and placeholder fields, which are not this page's own.
      if (f == c || f->GetType() != ckForm || isForm(f) || f->IsRedirected()) continue;
      const QString parent = f->GetAttr(QStringLiteral("parentform"));
      if (parent == formId || parent == idBefore) fields.push_back(f);
    }
    // Lowest first, so copies keep their order and removal can run topmost first.
    std::sort(fields.begin(), fields.end(), [](const TXMLWebComponent* a, const TXMLWebComponent* b) {
      return a->GetZOrder() < b->GetZOrder();
    });
  }
  // Makes the own object a placeholder of a new shared object included on
  // the pages chosen; its elements follow the new id.
  const auto share = [&](TXMLWebComponent* object) {
    const QString ownId = object->GetId();
    auto item = std::make_unique<WItemGlobal>();
    item->OwnId = ownId;
    item->GlobalId = site->NewGlobalId(object->GetType());
    item->IncludeList = list;
    item->Direction = true;
    GetViewOperations().ApplyMakeGlobal(currentPage_, object, item->GlobalId, list, false);
    renamed(object, ownId);
    return item;
  };
  // The form leaves this page for several others: its fields are shared on
  // the same pages, naming the shared form, and leave this page too.
  const auto shareFieldsAway = [&](WItemGroup* group) {
    const QString formId = c->GetId();
    for (TXMLWebComponent* f : fields) {
      // A field naming the form's old id is first pointed at the form's current id, applied at
      // once.
      if (f->GetAttr(QStringLiteral("parentform")) != formId) {
        auto follow = std::make_unique<WItemComponent>(f->GetId());
        follow->AddItem(f, QStringLiteral("parentform"), formId);
        follow->Redo(currentPage_);
        group->Add(std::move(follow));
      }
      group->Add(share(f));
    }
    // Topmost first, so each stacking place is still the one recorded.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) group->Add(hide(*it));
    // Emptied so the fields are not handled a second time.
    fields.clear();
  };
  // One page ticked: the object becomes own, or moves to that page.
  if (n == 1) {
    auto group = std::make_unique<WItemGroup>();
    if (placeholder) {
      group->Add(widen());
      const QString globalId = c->GetId();
      auto item = std::make_unique<WItemGlobal>();
      // A placeholder becomes this page's own object under a new page id, recorded with Direction
      // false.
      item->OwnId = currentPage_->NewComponentId(c->GetType());
      item->IncludeList = list;
      item->GlobalId = globalId;
      item->Direction = false;
      GetViewOperations().ApplyMakeLocal(currentPage_, c, item->OwnId, false);
      idAfter = c->GetId();
      renamed(c, globalId);
      group->Add(std::move(item));
    }
    // Only when the ticked page is another one is the object copied there and removed here. When
    // it is this page, making the object own is the whole change.
    if (ticked.front().compare(pageId, Qt::CaseInsensitive) != 0) {
      // A form takes its own fields along, above it in their order, naming
      // the id the form gets there (a shared form made own just now: its
      // fields still name the shared id).
      const auto addTo = [&](TXMLWebComponent* object, const QString& parentForm) {
        auto add = std::make_unique<WItemAddPage>();
        add->TargetPageId = ticked.front();
        add->SetCopyFrom(object);
        if (!parentForm.isEmpty()) add->GetCopy()->SetAttr(QStringLiteral("parentform"), parentForm);
        add->Redo(currentPage_);
        // NewId is read after Redo, so it holds the copy's id on the target page.
        const QString newId = add->NewId;
        group->Add(std::move(add));
        return newId;
      };
      const auto takeAway = [&](TXMLWebComponent* object) {
        auto del = std::make_unique<WItemDelete>();
        del->SetCopiesFrom(object);
        del->RefreshZOrders = true;
        del->Redo(currentPage_);
        group->Add(std::move(del));
      };
      // The form is copied first, so its fields can be given the form copy's id.
      const QString movedForm = addTo(c, QString());
      for (TXMLWebComponent* f : fields) addTo(f, movedForm);
      ClearSelection();
      // Topmost first, so each stacking place is still the one recorded.
      for (auto it = fields.rbegin(); it != fields.rend(); ++it) takeAway(*it);
      // The form goes last, after the fields that were written inside it.
      takeAway(c);
    }
    undo->Add(std::move(group));
  } else {
    // Shared on several pages: one step while this page keeps it, else the
    // same step also takes it (and a form's fields) off this page.
    const auto addStep = [&](std::unique_ptr<WUndoRedoItem> item, bool staysHere) {
      if (staysHere) {
        undo->Add(std::move(item));
        return;
      }
      auto group = std::make_unique<WItemGroup>();
      group->Add(std::move(item));
      shareFieldsAway(group.get());
      group->Add(hide(c));
      undo->Add(std::move(group));
    };
    if (placeholder) {
      auto item = widen();
      // After widening, the placeholder stays here only if this page is still on its list.
      addStep(std::move(item), c->IsIncludedOn(pageId));
    } else {
      auto item = share(c);
      idAfter = c->GetId();
      // A shared object stays here only when this page was ticked, compared without case.
      addStep(std::move(item), ticked.contains(pageId, Qt::CaseInsensitive));
    }
  }
  // A form that took a new id here keeps its fields (the lists are
  // cleared below, so their steps are not kept).
  if (form && !idAfter.isEmpty() && idAfter != idBefore) {
    WItemGroup followed;
    followRenamedForms(currentPage_, {{idBefore, idAfter}}, &followed);
  }
  // Other pages changed with this one: no undo list can go back past it.
  ClearAllUndo();
  UpdateUndoActions();
}

}  // namespace tavolin
