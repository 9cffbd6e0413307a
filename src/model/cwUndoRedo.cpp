/*
 * Keeps a page's history as a list of undo items and replays it one step at a time. WUndoRedoList
 * holds the items in order. Its position is the index of the newest applied item, and three marks
 * record the positions at which the page was saved and published. Each item stores ids, copies or
 * detached elements rather than live pointers, finds its object again on the page it is given, and
 * makes its change through GetViewOperations(), so a registered editor view follows the model.
 * TBodyPlace and TOtherPlaceholders record where an object stood in the body and on the site's
 * other loaded pages, so that a later undo can put it back there.
 */
#include "model/cwUndoRedo.h"

#include <QHash>

#include <QStringList>

#include <algorithm>

#include "model/ViewOperations.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

namespace tavolin {

// ---- WUndoRedoList ----------------------------------------------------------

WUndoRedoList::~WUndoRedoList() {
  while (!items_.empty()) items_.pop_back();
}

// Position -1 means nothing is applied. Every mark is set to LostMark, so no saved or published
// state is recorded for this list until a mark is set again.
void WUndoRedoList::Clear() {
  while (!items_.empty()) items_.pop_back();
  position_ = -1;
  savedMark_ = LostMark;
  htmlPublishedMark_ = LostMark;
  filesPublishedMark_ = LostMark;
}

// position_ is the index of the newest applied item, so undo needs an item at or below it.
bool WUndoRedoList::CanUndo() const { return position_ >= 0 && !items_.empty(); }

// Redo needs an item after the position. For example, with 3 items and position 1, redo applies
// item 2.
bool WUndoRedoList::CanRedo() const {
  return !items_.empty() && position_ >= -1 && position_ < Count() - 1;
}

// Bounds-checked: an index out of range gives null. The list keeps ownership of the item.
WUndoRedoItem* WUndoRedoList::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// Called after the position has moved, so the flags describe the state that the step is about to
// produce. For example, with htmlPublishedMark_ 2 and position 3, Undo lowers the position to 2
// and the item sees AtHtmlPublished set.
void WUndoRedoList::setFlags(WUndoRedoItem* item) const {
  item->AtHtmlPublished = position_ == htmlPublishedMark_;
  item->AtFilesPublished = position_ == filesPublishedMark_;
}

// The item at the position is undone, and the position drops before setFlags so that the item
// learns whether it returns to a published state.
void WUndoRedoList::Undo(TXMLWebPage* page) {
  if (!CanUndo() || position_ >= Count()) return;
  WUndoRedoItem* item = items_[static_cast<size_t>(position_)].get();
  --position_;
  setFlags(item);
  item->Undo(page);
}

// Mirror of Undo: the position rises first, then the item now at the position is redone.
void WUndoRedoList::Redo(TXMLWebPage* page) {
  if (!CanRedo()) return;
  ++position_;
  WUndoRedoItem* item = items_[static_cast<size_t>(position_)].get();
  setFlags(item);
  item->Redo(page);
}

// Takes ownership of the raw pointer.
void WUndoRedoList::Add(WUndoRedoItem* item) { Add(std::unique_ptr<WUndoRedoItem>(item)); }

// A null item is ignored. Adding cuts off the redo tail. For example, with 5 items and position 2,
// items 4 and 3 are dropped and the new item becomes index 3 with position 3. Any mark at 3 or
// later now names a state that can no longer be reached, so it is lost, while a mark at 2 stays
// valid.
void WUndoRedoList::Add(std::unique_ptr<WUndoRedoItem> item) {
  if (!item) return;
  // Drop the undone tail, newest first.
  while (Count() - 1 > position_) items_.pop_back();
  items_.push_back(std::move(item));
  position_ = Count() - 1;
  // A mark at or after the new index recorded a state that is now cut off.
  for (int* mark : {&savedMark_, &htmlPublishedMark_, &filesPublishedMark_})
    if (*mark >= position_) *mark = LostMark;
}

// ---- helpers ---------------------------------------------------------------

namespace {

// Replaying back to the state of the last file publication makes what the
// item touches unchanged again.
void clearChangeFlags(TXMLWebComponent* component) {
  // Null-safe, because the view operations may fail to place an object and return null.
  if (!component) return;
  component->SetFilesChanged(false);
  component->SetLinksChanged(false);
}

// Splits an "include" list on commas, trims each piece and drops empty ones. For example, " a, ,b"
// gives ["a","b"].
QStringList splitIds(const QString& commaText) {
  QStringList ids;
  for (const QString& part : commaText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString id = part.trimmed();
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

// Removes every entry equal to the page id without regard to case. The list is written back
// without spaces.
void removeIncludedPage(TXMLWebComponent* master, const QString& pageId) {
  QStringList ids = splitIds(master->GetAttr(QStringLiteral("include")));
  ids.removeIf([&](const QString& id) { return id.compare(pageId, Qt::CaseInsensitive) == 0; });
  master->SetAttr(QStringLiteral("include"), ids.join(QLatin1Char(',')));
}

// Appends the page id only when no entry matches it without regard to case, so repeated undos
// never double it.
void addIncludedPage(TXMLWebComponent* master, const QString& pageId) {
  QStringList ids = splitIds(master->GetAttr(QStringLiteral("include")));
  for (const QString& id : ids)
    if (id.compare(pageId, Qt::CaseInsensitive) == 0) return;
  ids << pageId;
  master->SetAttr(QStringLiteral("include"), ids.join(QLatin1Char(',')));
}

// Null for a null page or an empty id, so replay quietly does nothing when its object is gone.
TXMLWebComponent* findOnPage(TXMLWebPage* page, const QString& id) {
  if (!page || id.isEmpty()) return nullptr;
  return page->FindComponent(id);
}

// Counts every element child of the parent, not only objects. Gives -1 when the object has no node
// or its node has no parent.
int bodyIndexOf(const TXMLWebComponent* component) {
  if (!component || !component->HasNode()) return -1;
  const XmlElement node = component->GetNode();
  const XmlElement parent = node.parentElement();
  if (parent.isNull()) return -1;
  int index = 0;
  for (XmlElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++index)
    if (e == node) return index;
  return -1;
}

// Moves only an element that is already a child of the body. An index at or past the end, or the
// element already standing at that index, leaves it where it is. The page is then told through
// ListAtBodyPlace.
void moveToBodyIndex(TXMLWebPage* page, TXMLWebComponent* component, int index) {
  if (!page || !component || index < 0) return;
  XmlElement body = page->GetBodyNode();
  XmlElement node = component->GetNode();
  if (body.isNull() || node.parentElement() != body) return;
  XmlElement ref = body.firstChildElement();
  for (int i = 0; i < index && !ref.isNull(); ++i) ref = ref.nextSiblingElement();
  if (ref.isNull() || ref == node) return;
  body.insertBefore(node, ref);
  page->ListAtBodyPlace(component);
}

// The element beside which an object stood, when it is still in the body:
// the same element, else the one that now holds its id (an undo puts back a
// copy). An id names one element only on a page without doubled ids.
XmlElement neighbourInBody(TXMLWebPage* page, const XmlElement& body, const XmlElement& kept,
                           const QString& id) {
  // The recorded element itself wins when it is still in the body.
  if (!kept.isNull() && kept.parentElement() == body) return kept;
  // With doubled ids, an id could find the wrong element, so no fallback is tried.
  if (id.isEmpty() || !page->HasUniqueIds()) return XmlElement();
  const TXMLWebComponent* c = page->FindComponent(id);
  if (!c || !c->HasNode()) return XmlElement();
  const XmlElement node = c->GetNode();
  return node.parentElement() == body ? node : XmlElement();
}

}  // namespace

// ---- TBodyPlace ---------------------------------------------------------------

void TBodyPlace::Take(const TXMLWebComponent* component) {
  *this = TBodyPlace();
  // The place is reset first, so a failed Take leaves Known false and Restore does nothing.
  if (!component || !component->HasNode()) return;
  const XmlElement node = component->GetNode();
  if (node.parentElement().isNull()) return;
  Previous = node.previousSiblingElement();
  Next = node.nextSiblingElement();
  PreviousId = Previous.attribute(QStringLiteral("id"));
  NextId = Next.attribute(QStringLiteral("id"));
  // The index is recorded only where ids are doubled, because only there can the neighbours fail
  // to be found by id.
  if (const TXMLWebPage* page = component->GetOwnerPage(); page && !page->HasUniqueIds())
    Index = bodyIndexOf(component);
  Known = true;
}

// Does nothing unless a place was taken and the object has an element on the page.
void TBodyPlace::Restore(TXMLWebPage* page, TXMLWebComponent* component) const {
  if (!Known || !page || !component || !component->HasNode()) return;
  placeNode(page, component);
  page->ListAtBodyPlace(component);
}

// The order of tries is: before the next neighbour, then the recorded index, then first in the
// body when it had no previous sibling, then after the previous neighbour.
void TBodyPlace::placeNode(TXMLWebPage* page, TXMLWebComponent* component) const {
  XmlElement body = page->GetBodyNode();
  const XmlElement node = component->GetNode();
  if (body.isNull() || node.parentElement() != body) return;
  // It was the last one: it was appended.
  if (Next.isNull()) return;
  if (const XmlElement next = neighbourInBody(page, body, Next, NextId); !next.isNull()) {
    // Skipped when the element already stands just before that neighbour.
    if (next != node && node.nextSiblingElement() != next) body.insertBefore(node, next);
    return;
  }
  // Index is -1 unless Take saw doubled ids, so on most pages this step is skipped.
  if (Index >= 0) {
    moveToBodyIndex(page, component, Index);
    return;
  }
  if (Previous.isNull()) {
    const XmlElement first = body.firstChildElement();
    if (first != node) body.insertBefore(node, first);
    return;
  }
  if (const XmlElement previous = neighbourInBody(page, body, Previous, PreviousId);
      !previous.isNull() && previous != node) {
    const XmlElement after = previous.nextSiblingElement();
    if (after != node) body.insertBefore(node, after);
  }
}

// ---- TOtherPlaceholders ------------------------------------------------------

void TOtherPlaceholders::Take(TXMLWebPage* current, const QString& id) {
  // Records each other loaded page that shows a shared object of this id, with its z order and
  // body index. Pages whose objects are not loaded are left out and are never touched by Restore.
  // Taken becomes true even when no page is found.
  Places.clear();
  Taken = false;
  TXMLWebSite* site = current ? current->GetSite() : nullptr;
  if (!site || id.isEmpty()) return;
  for (int i = 0; i < site->GetPageCount(); ++i) {
    TXMLWebPage* other = site->GetPageAt(i);
    if (!other || other == current || !other->ComponentsLoaded()) continue;
    const TXMLWebComponent* c = other->FindComponent(id);
    if (c && c->IsGlobal()) Places.push_back(Place{other->GetId(), c->GetZOrder(), bodyIndexOf(c)});
  }
  Taken = true;
}

// Only loaded pages are visited. A local object that happens to use the id is skipped.
void TOtherPlaceholders::Restore(TXMLWebPage* current, const QString& id) const {
  TXMLWebSite* site = current ? current->GetSite() : nullptr;
  if (!Taken || !site || id.isEmpty()) return;
  // Each page finds its place by its id: a site shows one object on every page.
  QHash<QString, const Place*> byPage;
  byPage.reserve(qsizetype(Places.size()));
  for (const Place& p : Places)
    if (!byPage.contains(p.PageId)) byPage.insert(p.PageId, &p);  // the first, as pages with one id read
  for (int i = 0; i < site->GetPageCount(); ++i) {
    TXMLWebPage* other = site->GetPageAt(i);
    if (!other || other == current || !other->ComponentsLoaded()) continue;
    TXMLWebComponent* c = other->FindComponent(id);
    if (c && !c->IsGlobal()) continue;
    const Place* place = byPage.value(other->GetId(), nullptr);
    // A page with no record did not show the object when Take ran, so a placeholder found there
    // now is moved to the top and removed, as a delete does.
    if (!place) {
      // Not there before: the page no longer shows it.
      if (c) {
        other->MoveToTop(c);
        other->RemoveComponent(c);
      }
      continue;
    }
    if (!c) continue;
    // The z order is clamped into the page's current stack. For example, a recorded 7 on a page of
    // 5 objects becomes 4.
    const int z = std::clamp(place->ZOrder, 0, other->GetComponentCount() - 1);
    if (c->GetZOrder() != z) other->MoveZOrder(c->GetZOrder(), z);
    moveToBodyIndex(other, c, place->BodyIndex);
  }
}

// ---- WGeneralUndoRedoItem ---------------------------------------------------

WGeneralUndoRedoItem::WGeneralUndoRedoItem() : Copy(std::make_unique<TXMLWebComponent>(nullptr)) {
  // Copy starts as a wrapper with no page and no element, and holds the item's detached copy of
  // the object.
  Kind = ukGeneral;
}

WGeneralUndoRedoItem::~WGeneralUndoRedoItem() = default;

void WGeneralUndoRedoItem::SetCopyFrom(const TXMLWebComponent* component) { Copy->Assign(component); }

// Empty when no copy has been taken, which makes every replay that looks up by this id a no-op.
QString WGeneralUndoRedoItem::CopyId() const { return Copy->HasNode() ? Copy->GetId() : QString(); }

// Builds a fresh wrapper for the page, not yet in its list, from the copy. Null when the copy is
// empty or the assignment yields no element.
std::unique_ptr<TXMLWebComponent> WGeneralUndoRedoItem::newFromCopy(TXMLWebPage* page) const {
  if (!Copy->HasNode()) return nullptr;
  auto component = std::make_unique<TXMLWebComponent>(page);
  component->Assign(Copy.get());
  if (!component->HasNode()) return nullptr;
  return component;
}

// ---- WItemInsert --------------------------------------------------------------

WItemInsert::WItemInsert() { Kind = ukInsert; }

// Rebuilds the object from the copy. No master copy is passed, so a placeholder relies on its
// master still being in the site.
void WItemInsert::Redo(TXMLWebPage* page) {
  const QString id = CopyId();
  // An object of that id already on the page would be doubled.
  if (!page || id.isEmpty() || page->FindComponent(id)) return;
  auto component = newFromCopy(page);
  if (!component) return;
  TXMLWebComponent* placed =
      GetViewOperations().ApplyInsert(page, std::move(component), nullptr, ClearSelection, false);
  if (AtFilesPublished) clearChangeFlags(placed);
}

// Removal with removeMaster set, so undoing the insert of a shared object also takes its master
// out of the site.
void WItemInsert::Undo(TXMLWebPage* page) {
  TXMLWebComponent* component = findOnPage(page, CopyId());
  if (!component) return;
  GetViewOperations().ApplyDelete(page, component, true, true);
}

// ---- WItemDelete ----------------------------------------------------------------

WItemDelete::WItemDelete() : MasterCopy(std::make_unique<TXMLWebComponent>(nullptr)) { Kind = ukDelete; }

WItemDelete::~WItemDelete() = default;

namespace {
// The position of the object's master among the site's shared objects, or -1 for a local object or
// one without a master or site.
int masterIndexOf(const TXMLWebComponent* component) {
  if (!component || !component->IsGlobal() || !component->GetMaster()) return -1;
  const TXMLWebSite* site = component->GetSite();
  return site ? site->IndexOfGlobalComponent(component->GetMaster()) : -1;
}

// A negative index, meaning none was recorded, leaves the master where it is.
void moveMasterBack(TXMLWebPage* page, const QString& id, int index) {
  TXMLWebSite* site = page ? page->GetSite() : nullptr;
  if (!site || index < 0) return;
  if (TXMLWebComponent* master = site->FindGlobalComponent(id)) site->MoveGlobalComponent(master, index);
}
}  // namespace

// Copies the object, and for a placeholder its master too, and records its body place and master
// index while the object is still on the page.
void WItemDelete::SetCopiesFrom(const TXMLWebComponent* component) {
  SetCopyFrom(component);
  if (component && component->IsGlobal() && component->GetMaster())
    MasterCopy->Assign(component->GetMaster());
  BodyPlace.Take(component);
  MasterIndex = masterIndexOf(component);
}

// Keeps a reference to the object's own element instead of a copy of it.
void WItemDelete::SetElementOf(const TXMLWebComponent* component) {
  if (!component || !component->HasNode()) return;
  Copy->SetNode(component->GetNode());
  if (component->IsGlobal() && component->GetMaster()) MasterCopy->Assign(component->GetMaster());
  BodyPlace.Take(component);
  MasterIndex = masterIndexOf(component);
}

// After an undo has handed the element back to the page, Copy is empty and only onPageId_ names
// the object.
QString WItemDelete::deletedId() const { return Copy->HasNode() ? Copy->GetId() : onPageId_; }

void WItemDelete::Redo(TXMLWebPage* page) {
  TXMLWebComponent* component = findOnPage(page, deletedId());
  if (!component) return;
  XmlElement element = component->GetNode();
  // The delete puts the object on top first; its element keeps its own place.
  const QString zorderName = QStringLiteral("zorder");
  const bool hadZOrder = element.hasAttribute(zorderName);
  const QString zorder = element.attribute(zorderName);
  // A delete from this page only takes the page out of the master's include list. The list before
  // and after is recorded so that undo can return it exactly.
  if (ThisPageOnly && component->IsGlobal() && component->GetMaster()) {
    IncludeBefore = component->GetMaster()->GetAttr(QStringLiteral("include"));
    removeIncludedPage(component->GetMaster(), page->GetId());
    IncludeAfter = component->GetMaster()->GetAttr(QStringLiteral("include"));
  }
  // The body place and master index are taken again now, because the page may have changed since
  // the item was recorded.
  BodyPlace.Take(component);
  MasterIndex = masterIndexOf(component);
  // A site-wide delete of a shared object removes every other page's placeholder, so their places
  // are recorded first.
  if (!ThisPageOnly && component->IsGlobal()) OtherPages.Take(page, component->GetId());
  GetViewOperations().ApplyDelete(page, component, RefreshZOrders, !ThisPageOnly);
  // The element taken off the page is what undo brings back: no copy is kept
  // beside it (a detached element lives as long as its document).
  if (element.isAttached()) return;
  if (hadZOrder)
    element.setAttribute(zorderName, zorder);
  else
    element.removeAttribute(zorderName);
  Copy->SetNode(element);
  onPageId_.clear();
}

void WItemDelete::Undo(TXMLWebPage* page) {
  const QString id = CopyId();
  // Refused when the page already has an object of that id.
  if (!page || id.isEmpty() || page->FindComponent(id)) return;
  // Handed over, the element is the page's: edits undone before this item
  // is redone change it, so the item keeps only its id until redo takes the
  // object off the page again.
  bool handedOver = false;
  std::unique_ptr<TXMLWebComponent> component;
  // An element that is attached elsewhere cannot be reused, so a copy is built from it instead.
  if (Copy->GetNode().isAttached()) {
    // The element went back somewhere else meanwhile: a copy comes back.
    component = newFromCopy(page);
  } else {
    component = std::make_unique<TXMLWebComponent>(page);
    component->SetNode(Copy->GetNode());
    handedOver = true;
  }
  if (!component) return;
  TXMLWebSite* site = page->GetSite();
  TXMLWebComponent* master = nullptr;
  // For a this-page-only delete whose master is still in the site, the placeholder is relinked to
  // that master.
  if (ThisPageOnly && component->IsGlobal() && site) master = site->FindGlobalComponent(id);
  TXMLWebComponent* placed = nullptr;
  if (master) {
    // The list goes back as it was when nothing else changed it since.
    if (!IncludeBefore.isEmpty() && master->GetAttr(QStringLiteral("include")) == IncludeAfter)
      master->SetAttr(QStringLiteral("include"), IncludeBefore);
    else
      addIncludedPage(master, page->GetId());
    component->SetMaster(master);
    placed = GetViewOperations().ApplyInsert(page, std::move(component), nullptr, false, RefreshZOrders);
  } else {
    // A site-wide delete passes the master copy so that ApplyInsert re-creates the master.
    // recreated is computed before the insert, because afterwards the master exists.
    const TXMLWebComponent* masterCopy = MasterCopy->HasNode() ? MasterCopy.get() : nullptr;
    const bool recreated = masterCopy && site && !site->FindGlobalComponent(id);
    placed = GetViewOperations().ApplyInsert(page, std::move(component), masterCopy, false, RefreshZOrders);
    if (recreated) {
      // A re-created master goes back to its old index, and the other pages get their placeholders
      // and places back.
      moveMasterBack(page, id, MasterIndex);
      OtherPages.Restore(page, id);
    }
  }
  BodyPlace.Restore(page, placed);
  if (AtFilesPublished) clearChangeFlags(placed);
  // Once the element is on the page, the item stops holding it and keeps only its id. Redo later
  // takes the element off again.
  if (handedOver && placed) {
    onPageId_ = id;
    Copy = std::make_unique<TXMLWebComponent>(nullptr);
  }
}

// ---- WItemBody ----------------------------------------------------------------

WItemBody::WItemBody() { Kind = ukBody; }

// Each record holds the old and new value. ApplyBodyItem picks one of them by its redo flag.
void WItemBody::AddItem(const QString& name, const QString& oldValue, const QString& newValue) {
  Items.append(TAttributeItem{name, oldValue, newValue});
}

void WItemBody::Redo(TXMLWebPage* page) {
  if (!page) return;
  GetViewOperations().ApplyBodyItem(page, *this, true);
  // Returning to the state of the last file publication marks the background picture and sound as
  // unchanged.
  if (AtFilesPublished) {
    page->SetBgImageChanged(false);
    page->SetBgSoundChanged(false);
  }
}

void WItemBody::Undo(TXMLWebPage* page) {
  if (!page) return;
  GetViewOperations().ApplyBodyItem(page, *this, false);
  if (AtFilesPublished) {
    page->SetBgImageChanged(false);
    page->SetBgSoundChanged(false);
  }
}

// ---- WItemComponent ---------------------------------------------------------------

WItemComponent::WItemComponent() { Kind = ukComponent; }

WItemComponent::WItemComponent(const QString& componentId) : ComponentId(componentId) {
  Kind = ukComponent;
}

// Reads the old value from the live object, so it must be called before the editor writes the new
// one.
void WItemComponent::AddItem(const TXMLWebComponent* component, const QString& name,
                             const QString& newValue) {
  QString oldValue;
  if (component && component->HasNode()) {
    if (TXMLWebComponent::ContentForm form = component->GetContentForm(name);
        !form.child.isEmpty() && std::none_of(ContentForms.begin(), ContentForms.end(),
                                              [&](const auto& f) { return f.child == form.child; }))
      ContentForms.push_back(std::move(form));
    // These three names are read through their own getters, not as plain attributes.
    if (name == QLatin1String("html"))
      oldValue = component->GetHtmlCode();
    else if (name == QLatin1String("rvf"))
      oldValue = component->GetRvf();
    else if (name == QLatin1String("exporthtml"))
      oldValue = component->GetExportHtml();
    else {
      oldValue = component->GetAttr(name);
      const auto known = std::find_if(AttrPlaces.begin(), AttrPlaces.end(),
                                      [&](const auto& place) { return place.first == name; });
      // The attribute's position in its node is recorded the first time the name is seen, so that
      // undo can put a removed attribute back where it stood. An absent attribute gives -1 and is
      // not recorded.
      const int index = component->GetAttrNodeOf(name).attributeNames().indexOf(name);
      if (index >= 0 && known == AttrPlaces.end()) AttrPlaces.emplace_back(name, index);
    }
  }
  // The editor may write the list itself before pushing the item.
  if (name == QLatin1String("include") && component && component->IsGlobal() && !OtherPages.Taken)
    OtherPages.Take(component->GetOwnerPage(), component->GetId());
  Items.append(TAttributeItem{name, oldValue, newValue});
}

namespace {
bool changesInclude(const TAttributeList& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const TAttributeItem& a) { return a.Name == QLatin1String("include"); });
}
}  // namespace

// An item without records does nothing.
void WItemComponent::Redo(TXMLWebPage* page) {
  if (Items.isEmpty()) return;
  TXMLWebComponent* component = findOnPage(page, ComponentId);
  if (!component) return;
  // Records the other pages' placeholders on the first redo when AddItem did not.
  if (!OtherPages.Taken && component->IsGlobal() && changesInclude(Items))
    OtherPages.Take(page, component->GetId());
  GetViewOperations().ApplyComponentAttrs(page, component, Items, Refresh, FilesChanged, LinksChanged,
                                          true);
  if (AtFilesPublished) clearChangeFlags(component);
}

// Old values are written first, then content forms are restored newest first, then attribute
// positions are reapplied.
void WItemComponent::Undo(TXMLWebPage* page) {
  if (Items.isEmpty()) return;
  TXMLWebComponent* component = findOnPage(page, ComponentId);
  if (!component) return;
  GetViewOperations().ApplyComponentAttrs(page, component, Items, Refresh, FilesChanged, LinksChanged,
                                          false);
  for (auto it = ContentForms.rbegin(); it != ContentForms.rend(); ++it) component->RestoreContentForm(*it);
  // Attributes the change removed come back where they stood, first places first.
  auto places = AttrPlaces;
  for (const auto& form : ContentForms)
    for (const auto& a : form.attrs)
      if (a.present) places.emplace_back(a.name, a.index);
  // Ascending order keeps earlier moves from shifting later ones. For example, (b,3) and (a,1)
  // move a to 1 first, then b to 3.
  std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [name, index] : places) component->GetAttrNodeOf(name).moveAttribute(name, index);
  // Puts back the other pages' placeholders as they were when the include list was first changed.
  if (component->IsGlobal() && changesInclude(Items)) OtherPages.Restore(page, component->GetId());
  if (AtFilesPublished) clearChangeFlags(component);
}

// ---- WItemRename ------------------------------------------------------------------

WItemRename::WItemRename() { Kind = ukRename; }

WItemRename::WItemRename(const QString& oldId, const QString& newId) : OldId(oldId), NewId(newId) {
  Kind = ukRename;
}

namespace {
// The rename is refused when the target is empty, when another object of the page has that id, or,
// for a shared object, when a different master already uses it.
void renameOnPage(TXMLWebPage* page, const QString& from, const QString& to, bool atFilesPublished) {
  TXMLWebComponent* component = findOnPage(page, from);
  if (!component || to.isEmpty()) return;
  // Never give two objects of the page the same id.
  TXMLWebComponent* other = page->FindComponent(to);
  if (other && other != component) return;
  // Nor two shared objects of the site.
  if (component->IsGlobal() && page->GetSite()) {
    TXMLWebComponent* master = page->GetSite()->FindGlobalComponent(to);
    if (master && master != component->GetMaster()) return;
  }
  GetViewOperations().ApplyRename(page, component, from, to, true);
  if (atFilesPublished) clearChangeFlags(component);
}
}  // namespace

void WItemRename::Redo(TXMLWebPage* page) { renameOnPage(page, OldId, NewId, AtFilesPublished); }

// Undo is the same rename with the ids swapped.
void WItemRename::Undo(TXMLWebPage* page) { renameOnPage(page, NewId, OldId, AtFilesPublished); }

// ---- WItemGroup -----------------------------------------------------------------

WItemGroup::WItemGroup() { Kind = ukGroup; }

WItemGroup::~WItemGroup() = default;

// Takes ownership of the raw pointer.
int WItemGroup::Add(WUndoRedoItem* item) { return Add(std::unique_ptr<WUndoRedoItem>(item)); }

// Returns the new member's index, or -1 for a null item.
int WItemGroup::Add(std::unique_ptr<WUndoRedoItem> item) {
  if (!item) return -1;
  Items.push_back(std::move(item));
  return Count() - 1;
}

WUndoRedoItem* WItemGroup::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Items[static_cast<size_t>(index)].get();
}

// The members reach the same position as the group, so they share its flags.
void WItemGroup::Redo(TXMLWebPage* page) {
  // Members are redone in the order they were added.
  for (auto& item : Items) {
    item->AtHtmlPublished = AtHtmlPublished;
    item->AtFilesPublished = AtFilesPublished;
    item->Redo(page);
  }
}

void WItemGroup::Undo(TXMLWebPage* page) {
  // Members are undone in reverse order, so each undo sees the state its own redo left.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
    (*it)->AtHtmlPublished = AtHtmlPublished;
    (*it)->AtFilesPublished = AtFilesPublished;
    (*it)->Undo(page);
  }
}

// ---- WItemChangeZOrder ----------------------------------------------------------

WItemChangeZOrder::WItemChangeZOrder() { Kind = ukChangeZOrder; }

WItemChangeZOrder::WItemChangeZOrder(const QString& componentId, int newZOrder, int oldZOrder)
    : ComponentId(componentId), NewZOrder(newZOrder), OldZOrder(oldZOrder) {
  Kind = ukChangeZOrder;
}

namespace {
// The move is refused unless the object stands at the expected z order and the target lies within
// the stack.
void moveInStack(TXMLWebPage* page, const QString& id, int from, int to, bool atFilesPublished) {
  TXMLWebComponent* component = findOnPage(page, id);
  // The object must stand where the history says, or the move would shift
  // some other object.
  if (!component || component->GetZOrder() != from) return;
  const int count = page->GetComponentCount();
  if (to < 0 || to >= count) return;
  GetViewOperations().ApplyZOrder(page, from, to);
  if (atFilesPublished) clearChangeFlags(component);
}
}  // namespace

// Redo moves from the old z order to the new one, and Undo does the reverse.
void WItemChangeZOrder::Redo(TXMLWebPage* page) {
  moveInStack(page, ComponentId, OldZOrder, NewZOrder, AtFilesPublished);
}

void WItemChangeZOrder::Undo(TXMLWebPage* page) {
  moveInStack(page, ComponentId, NewZOrder, OldZOrder, AtFilesPublished);
}

// ---- WItemGlobal ------------------------------------------------------------------

WItemGlobal::WItemGlobal() { Kind = ukGlobal; }

// Works on the local object named OwnId. A recorded global id that is empty or taken is replaced
// by a new free one.
void WItemGlobal::makeGlobal(TXMLWebPage* page) {
  TXMLWebComponent* component = findOnPage(page, OwnId);
  if (!component || component->IsGlobal()) return;
  TXMLWebSite* site = page->GetSite();
  if (!site) return;
  // Another shared object may have taken the id since: take the next free one.
  while (GlobalId.isEmpty() || site->FindGlobalComponent(GlobalId))
    GlobalId = site->NewGlobalId(component->GetType());
  GetViewOperations().ApplyMakeGlobal(page, component, GlobalId, IncludeList, true);
  // After the object is made shared, the master returns to its recorded index and its zorder state
  // is restored. State 1 means it had no zorder, and state 2 means it had the value in
  // MasterZOrder.
  moveMasterBack(page, GlobalId, MasterIndex);
  if (TXMLWebComponent* master = site->FindGlobalComponent(GlobalId);
      master && master->HasNode() && MasterZOrderState != 0) {
    if (MasterZOrderState == 1)
      master->GetNode().removeAttribute(QStringLiteral("zorder"));
    else
      master->GetNode().setAttribute(QStringLiteral("zorder"), MasterZOrder);
  }
  // Places the other pages' placeholders back where makeLocal found them.
  OtherPages.Restore(page, GlobalId);
}

// Picks a free local id. Then it records the master's index, zorder state and the other pages'
// placeholders before the object becomes local.
void WItemGlobal::makeLocal(TXMLWebPage* page) {
  TXMLWebComponent* component = findOnPage(page, GlobalId);
  if (!component || !component->IsGlobal() || !component->GetMaster()) return;
  while (OwnId.isEmpty() || page->FindComponent(OwnId))
    OwnId = page->NewComponentId(component->GetType());
  MasterIndex = masterIndexOf(component);
  const XmlElement masterNode = component->GetMaster()->GetNode();
  MasterZOrderState = masterNode.hasAttribute(QStringLiteral("zorder")) ? 2 : 1;
  MasterZOrder = masterNode.attribute(QStringLiteral("zorder"));
  OtherPages.Take(page, GlobalId);
  GetViewOperations().ApplyMakeLocal(page, component, OwnId, true);
}

// When Direction is set, redo makes the object shared and undo makes it local. When it is clear,
// the roles swap.
void WItemGlobal::Redo(TXMLWebPage* page) {
  if (Direction)
    makeGlobal(page);
  else
    makeLocal(page);
}

void WItemGlobal::Undo(TXMLWebPage* page) {
  if (!Direction) {
    makeGlobal(page);
    return;
  }
  makeLocal(page);
}

// ---- WItemPageAttr ------------------------------------------------------------------

WItemPageAttr::WItemPageAttr() { Kind = ukPageAttr; }

// Each record holds old and new values. ApplyPageAttrItem chooses between them by its redo flag.
void WItemPageAttr::AddItem(const QString& name, const QString& oldValue, const QString& newValue) {
  Items.append(TAttributeItem{name, oldValue, newValue});
}

void WItemPageAttr::Redo(TXMLWebPage* page) {
  if (page) GetViewOperations().ApplyPageAttrItem(page, *this, true);
}

void WItemPageAttr::Undo(TXMLWebPage* page) {
  if (page) GetViewOperations().ApplyPageAttrItem(page, *this, false);
}

// ---- WItemInclude ---------------------------------------------------------------------

WItemInclude::WItemInclude() { Kind = ukGeneral; }

// Hides a shared object on this page only: the placeholder found by MasterId is removed while the
// master stays in the site. Its body index is recorded first for undo.
void WItemInclude::Redo(TXMLWebPage* page) {
  TXMLWebComponent* component = findOnPage(page, MasterId);
  if (!component) return;
  BodyIndex = bodyIndexOf(component);
  GetViewOperations().ApplyDelete(page, component, true, false);
}

// A new placeholder is made only when the master still exists and the page does not already show
// it.
void WItemInclude::Undo(TXMLWebPage* page) {
  if (!page || !page->GetSite() || MasterId.isEmpty()) return;
  TXMLWebComponent* master = page->GetSite()->FindGlobalComponent(MasterId);
  if (!master || page->FindComponent(master->GetId())) return;
  auto placeholder = page->NewComponent(master->GetType());
  if (!placeholder) return;
  // Kind and file name are read through the master: the placeholder element
  // holds only id, zorder and global, as it did before it was hidden.
  placeholder->GetNode().removeAttribute(QStringLiteral("type"));
  placeholder->GetNode().removeAttribute(QStringLiteral("filename"));
  placeholder->SetGlobal(true);
  placeholder->SetId(master->GetId());
  placeholder->SetZOrder(ZOrder);
  placeholder->SetMaster(master);
  // Placed at the recorded ZOrder and then moved back to its recorded body index.
  TXMLWebComponent* placed = GetViewOperations().ApplyInsert(page, std::move(placeholder), nullptr, true, false);
  moveToBodyIndex(page, placed, BodyIndex);
}

// ---- WItemAddPage -----------------------------------------------------------------------

WItemAddPage::WItemAddPage() { Kind = ukGeneral; }

namespace {
// With no page, the site is taken from CurrentSite.
TXMLWebSite* siteOf(TXMLWebPage* page) { return page ? page->GetSite() : CurrentSite; }
}  // namespace

// Places a copy on the page named TargetPageId, not on the page given. Each redo gives the copy a
// new id, the top z order and a new file name, and NewId records the id for undo. The change goes
// to the page directly rather than through the view operations.
void WItemAddPage::Redo(TXMLWebPage* page) {
  TXMLWebSite* site = siteOf(page);
  if (!site || TargetPageId.isEmpty()) return;
  TXMLWebPage* target = site->FindPageById(TargetPageId);
  if (!target) return;
  auto component = newFromCopy(target);
  if (!component) return;
  const int kind = component->GetType();
  NewId = target->NewComponentId(kind);
  component->SetId(NewId);
  component->SetZOrder(target->GetComponentCount());
  component->SetFileName(site->NewFileName(kind));
  target->AddComponent(std::move(component));
  target->SetChanged(true);
}

// Removes the copy by the id its last redo gave it, moving it to the top first.
void WItemAddPage::Undo(TXMLWebPage* page) {
  TXMLWebSite* site = siteOf(page);
  if (!site || TargetPageId.isEmpty()) return;
  TXMLWebPage* target = site->FindPageById(TargetPageId);
  if (!target) return;
  TXMLWebComponent* component = findOnPage(target, NewId);
  if (!component) return;
  target->MoveToTop(component);
  target->RemoveComponent(component);
  target->SetChanged(true);
}

}  // namespace tavolin
