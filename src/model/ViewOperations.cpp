/*
 * Applies undoable edits to the site model: inserting, deleting and reordering objects, writing
 * body, page and object attributes, renaming, and making objects shared or local.
 * GetViewOperations hands out the registered implementation, or else one model-only instance built
 * on first use; a registered one unregisters itself when destroyed. A shared object on a page is a
 * placeholder linked to a master the site keeps. The operations that add, drop or rename a master
 * mark the pages in its comma-separated include list as changed and re-resolve the other loaded
 * pages, leaving the current page to the caller.
 */
#include "model/ViewOperations.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

namespace tavolin {

namespace {

// The implementation a higher layer registered; while null, the model-only operations serve.
TViewOperations* g_registered = nullptr;

// Function-local static, made on the first call and shared by every caller while nothing is
// registered.
TModelViewOperations& modelOperations() {
  static TModelViewOperations operations;
  return operations;
}

// An element counts as empty when it has neither text nor child elements; ApplyPageAttrItem drops
// such an ExtraCode.
bool isEmptyXmlText(const XmlElement& e) { return e.text().isEmpty() && e.childElementCount() == 0; }

}  // namespace

// Clears the registration only when this object is the one registered, so GetViewOperations falls
// back to the model operations instead of a destroyed object.
TViewOperations::~TViewOperations() {
  if (g_registered == this) g_registered = nullptr;
}

// Replaces any earlier registration; null brings back the model-only operations.
void RegisterViewOperations(TViewOperations* operations) { g_registered = operations; }

TViewOperations& GetViewOperations() { return g_registered ? *g_registered : modelOperations(); }

// ---- helpers -------------------------------------------------------------------

void TModelViewOperations::MarkPagesChanged(TXMLWebSite* site, const QString& includeList) {
  if (!site) return;
  // includeList holds page ids separated by commas; empty parts are skipped and each part is
  // trimmed, so "p1,,p2" marks p1 and p2. Ids with no page are passed over.
  for (const QString& part : includeList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (TXMLWebPage* page = site->FindPageById(part.trimmed())) page->SetChanged(true);
  }
}

void TModelViewOperations::ResolveOtherPages(TXMLWebSite* site, TXMLWebPage* currentPage) {
  if (!site) return;
  // Placing the shared objects changes no master's page list.
  const TXMLWebSite::SettledIncludes settled = site->SettleIncludes();
  // Null pages, and pages whose components are not loaded, are passed over along with the current
  // page.
  for (int i = 0; i < site->GetPageCount(); ++i) {
    TXMLWebPage* page = site->GetPageAt(i);
    // The current page's wrappers may be held by a view; it is kept in line
    // by the operation itself.
    if (page && page != currentPage && page->ComponentsLoaded()) page->ResolveGlobals();
  }
}

void TModelViewOperations::RemoveMaster(TXMLWebSite* site, TXMLWebComponent* master,
                                        TXMLWebPage* currentPage) {
  if (!site || !master) return;
  // No placeholder may keep pointing at the freed wrapper.
  for (int i = 0; i < site->GetPageCount(); ++i) {
    TXMLWebPage* page = site->GetPageAt(i);
    if (!page) continue;
    for (int j = 0; j < page->GetComponentCount(); ++j) {
      TXMLWebComponent* component = page->GetComponent(j);
      if (component->GetMaster() == master) component->SetMaster(nullptr);
    }
  }
  // Placeholders are unlinked first; only then does the site drop the master, and the other pages
  // resolve without it. The current page is left to the caller.
  site->RemoveGlobalComponent(master);
  ResolveOtherPages(site, currentPage);
}

// ---- insert and delete -------------------------------------------------------------

TXMLWebComponent* TModelViewOperations::ApplyInsert(TXMLWebPage* page,
                                                    std::unique_ptr<TXMLWebComponent> component,
                                                    const TXMLWebComponent* masterCopy, bool /*clearSelection*/,
                                                    bool /*refreshZOrders*/) {
  // A null page, a null object or one without an XML node is refused; the object is then destroyed
  // with its unique_ptr, and null is returned.
  if (!page || !component || !component->HasNode()) return nullptr;
  component->SetOwnerPage(page);
  TXMLWebSite* site = page->GetSite();
  bool mastersChanged = false;
  // A shared object needs a master. An existing master with the same id is reused; otherwise one
  // is built from masterCopy, and the site drops the page ids it lacks from that master. With
  // neither, the object is placed without a master.
  if (component->IsGlobal() && site) {
    const QString id = component->GetId();
    TXMLWebComponent* existing = site->FindGlobalComponent(id);
    if (existing) {
      // The master is still there: link to it rather than doubling it.
      component->SetMaster(existing);
    } else if (masterCopy && masterCopy->HasNode()) {
      auto master = std::make_unique<TXMLWebComponent>(nullptr);
      master->Assign(masterCopy);
      TXMLWebComponent* m = master.get();
      site->DropMissingPageIds(m);
      site->AddGlobalComponent(std::move(master));
      component->SetMaster(m);
      // The pages in the new master's include list are marked changed.
      MarkPagesChanged(site, m->GetAttr(QStringLiteral("include")));
      mastersChanged = true;
    }
  }
  // A zorder outside 0 .. count would break the permutation: such an object
  // goes on top.
  const int count = page->GetComponentCount();
  // Example: with 3 objects, a zorder of 5 or -1, or no zorder of the object's own, becomes 3.
  const int z = component->GetZOrder();
  if (z < 0 || z >= count || component->GetOwnAttr(QStringLiteral("zorder")).isEmpty())
    component->SetZOrder(count);
  TXMLWebComponent* placed = component.get();
  // Only an order below count is inserted among the others; one equal to count is appended on top.
  if (placed->GetZOrder() < count)
    page->InsertComponent(std::move(component));
  else
    page->AddComponent(std::move(component));
  // Null when the page does not hold the object after the call.
  if (page->IndexOfComponent(placed) < 0) return nullptr;
  // The other pages are resolved only once the object stands on its page, and only when a new
  // master was added.
  if (mastersChanged) ResolveOtherPages(site, page);
  return placed;
}

void TModelViewOperations::ApplyDelete(TXMLWebPage* page, TXMLWebComponent* component,
                                       bool /*refreshZOrders*/, bool removeMaster) {
  // Nothing happens for an object that is not on this page.
  if (!page || !component || page->IndexOfComponent(component) < 0) return;
  TXMLWebSite* site = page->GetSite();
  TXMLWebComponent* master = nullptr;
  // With removeMaster, the master is found through the object's link or, failing that, by id. Its
  // include pages are marked before it goes.
  if (removeMaster && component->IsGlobal() && site) {
    master = component->GetMaster();
    if (!master) master = site->FindGlobalComponent(component->GetId());
    if (master) MarkPagesChanged(site, master->GetAttr(QStringLiteral("include")));
  }
  // The object is raised to the top before it is removed.
  page->MoveToTop(component);
  page->RemoveComponent(component);
  // The master goes last, after the object has left the page; RemoveMaster also unlinks the
  // placeholders on every page.
  if (master) RemoveMaster(site, master, page);
}

void TModelViewOperations::ApplyZOrder(TXMLWebPage* page, int fromZOrder, int toZOrder) {
  if (!page) return;
  const int count = page->GetComponentCount();
  // Both orders must lie in 0 .. count-1. With 4 objects, a move from 3 to 0 passes, while a move
  // from 4 to 0 is ignored.
  if (fromZOrder < 0 || fromZOrder >= count || toZOrder < 0 || toZOrder >= count) return;
  page->MoveZOrder(fromZOrder, toZOrder);
}

// ---- page attributes -----------------------------------------------------------------

void TModelViewOperations::ApplyBodyItem(TXMLWebPage* page, const WItemBody& item, bool redo) {
  if (!page || page->GetBodyNode().isNull()) return;
  XmlElement body = page->GetBodyNode();
  // On the first apply only, records where each changed attribute stood in the body's attribute
  // order. PlacesTaken and AttrPlaces are written through a const item, so they must be mutable
  // members.
  if (!item.PlacesTaken) {
    item.PlacesTaken = true;
    QHash<QString, int> index;
    const QStringList names = body.attributeNames();
    // Maps each body attribute name to its position, for example bgcolor at 0 and bgimage at 1.
    for (int i = 0; i < names.size(); ++i) index.insert(names.at(i), i);
    for (const TAttributeItem& record : item.Items) {
      const auto at = index.constFind(record.Name);
      if (at == index.cend()) continue;
      item.AttrPlaces.emplace_back(record.Name, at.value());
      index.erase(at);  // once per name
    }
    // Sorted by position, so that undo restores the lowest places first.
    std::sort(item.AttrPlaces.begin(), item.AttrPlaces.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  for (const TAttributeItem& record : item.Items) {
    // Redo writes the new values and undo the old ones.
    const QString& value = redo ? record.NewValue : record.OldValue;
    page->SetBodyAttr(record.Name, value);
    // Missing and empty read the same; removing keeps an undone page equal
    // to the page before the change.
    if (value.isEmpty()) page->GetBodyNode().removeAttribute(record.Name);
    // A change to the background picture or sound flags the page in either direction.
    if (record.Name == QLatin1String("bgimage")) page->SetBgImageChanged(true);
    if (record.Name == QLatin1String("bgsound")) page->SetBgSoundChanged(true);
  }
  // Attributes the change removed come back where they stood, first places first.
  if (!redo)
    for (const auto& [name, at] : item.AttrPlaces) body.moveAttribute(name, at);
}

void TModelViewOperations::ApplyPageAttrItem(TXMLWebPage* page, const WItemPageAttr& item, bool redo) {
  // Each record names a child of the page's ExtraCode element; a non-empty value is written
  // through SetExtraCode.
  if (!page || !page->HasNode()) return;
  for (const TAttributeItem& record : item.Items) {
    const QString& value = redo ? record.NewValue : record.OldValue;
    if (!value.isEmpty()) {
      page->SetExtraCode(record.Name, value);
      continue;
    }
    // An empty text reads the same as a missing element; drop the element
    // (and an emptied ExtraCode) so that undo leaves the page as it was.
    XmlElement extra = page->GetNode().firstChildElement(QStringLiteral("ExtraCode"));
    // Without an ExtraCode element there is nothing to remove.
    if (extra.isNull()) continue;
    XmlElement child = extra.firstChildElement(record.Name);
    if (!child.isNull()) extra.removeChild(child);
    // ExtraCode itself goes once it has neither text nor child elements left.
    if (isEmptyXmlText(extra)) page->GetNode().removeChild(extra);
  }
}

// ---- object attributes ------------------------------------------------------------------

TModelViewOperations::TAttrChanges TModelViewOperations::WriteComponentAttrs(
    TXMLWebPage* page, TXMLWebComponent* component, const TAttributeList& items, bool filesChanged,
    bool linksChanged, bool redo) {
  // Reports whether size or position attributes were among those written; all other effects fall
  // on the object directly.
  TAttrChanges changes;
  if (!component || !component->HasNode()) return changes;
  // The site comes from the page when one is given, and from the object otherwise.
  TXMLWebSite* site = page ? page->GetSite() : component->GetSite();
  bool includeChanged = false;
  for (const TAttributeItem& record : items) {
    const QString& value = redo ? record.NewValue : record.OldValue;
    const QString& name = record.Name;
    // html, rvf and exporthtml are the object's contents; they are set through their own setters
    // rather than as attributes.
    if (name == QLatin1String("html")) {
      component->SetHtmlCode(value);
    } else if (name == QLatin1String("rvf")) {
      component->SetRvf(value);
    } else if (name == QLatin1String("exporthtml")) {
      component->SetExportHtml(value);
    } else {
      if (name == QLatin1String("width") || name == QLatin1String("height")) changes.SizeChanged = true;
      if (name == QLatin1String("left") || name == QLatin1String("top")) changes.PositionChanged = true;
      if (name == QLatin1String("include")) {
        // Marks the pages of the list being replaced: the old list on redo and the new one on
        // undo. For a shared object, the list now in force is marked after the loop.
        MarkPagesChanged(site, redo ? record.OldValue : record.NewValue);
        includeChanged = true;
      }
      component->SetAttr(name, value);
      // An attribute that reads empty after writing is removed, so undoing to an empty value
      // leaves no empty attribute behind.
      if (component->GetAttr(name).isEmpty()) component->RemoveAttr(name);
    }
  }
  // The current include pages of a shared object are marked whatever was written.
  if (component->IsGlobal()) MarkPagesChanged(site, component->GetAttr(QStringLiteral("include")));
  if (filesChanged) component->SetFilesChanged(true);
  if (linksChanged) component->SetLinksChanged(true);
  // Pages added to or dropped from a shared object's list gain or lose
  // their placeholders.
  if (includeChanged && component->IsGlobal()) ResolveOtherPages(site, page);
  return changes;
}

void TModelViewOperations::ApplyComponentAttrs(TXMLWebPage* page, TXMLWebComponent* component,
                                               const TAttributeList& items, bool /*refresh*/,
                                               bool filesChanged, bool linksChanged, bool redo) {
  // Writes the attributes; the size and position report is dropped here.
  WriteComponentAttrs(page, component, items, filesChanged, linksChanged, redo);
}

// ---- ids and shared objects ----------------------------------------------------------------

void TModelViewOperations::ApplyRename(TXMLWebPage* page, TXMLWebComponent* component,
                                       const QString& oldId, const QString& newId, bool /*updateTree*/) {
  // An empty new id changes nothing.
  if (!component || newId.isEmpty()) return;
  component->SetId(newId);
  // Only a shared object with a linked master carries the rename past itself.
  TXMLWebComponent* master = component->IsGlobal() ? component->GetMaster() : nullptr;
  if (!master) return;
  master->SetId(newId);
  TXMLWebSite* site = page ? page->GetSite() : component->GetSite();
  MarkPagesChanged(site, master->GetAttr(QStringLiteral("include")));
  // The other pages' placeholders find their master by id: they follow it.
  if (!site) return;
  for (int i = 0; i < site->GetPageCount(); ++i) {
    TXMLWebPage* other = site->GetPageAt(i);
    if (!other || other == page) continue;
    for (int j = 0; j < other->GetComponentCount(); ++j) {
      TXMLWebComponent* c = other->GetComponent(j);
      // A placeholder follows when it is linked to this master, or when its id matches oldId
      // ignoring case, so "Logo" matches "LOGO".
      if (c->IsGlobal() && (c->GetMaster() == master || c->GetId().compare(oldId, Qt::CaseInsensitive) == 0))
        c->SetId(newId);
    }
  }
  // The other pages then resolve again under the new id.
  ResolveOtherPages(site, page);
}

void TModelViewOperations::ApplyMakeGlobal(TXMLWebPage* page, TXMLWebComponent* component,
                                           const QString& globalId, const QString& includeList,
                                           bool /*updateView*/) {
  // Only a local object on a page of a site, given a non-empty shared id, can become shared.
  if (!page || !component || component->IsGlobal() || globalId.isEmpty()) return;
  TXMLWebSite* site = page->GetSite();
  if (!site) return;
  // MakeGlobal hands over the new master; when the page gives none, nothing else changes.
  std::unique_ptr<TXMLWebComponent> master = page->MakeGlobal(component);
  if (!master) return;
  master->SetId(globalId);
  master->SetAttr(QStringLiteral("include"), includeList);
  site->DropMissingPageIds(master.get());
  // The include list is read after DropMissingPageIds and before std::move leaves master empty.
  const QString include = master->GetAttr(QStringLiteral("include"));
  site->AddGlobalComponent(std::move(master));
  component->SetId(globalId);
  MarkPagesChanged(site, include);
  ResolveOtherPages(site, page);
}

void TModelViewOperations::ApplyMakeLocal(TXMLWebPage* page, TXMLWebComponent* component,
                                          const QString& localId, bool /*updateView*/) {
  if (!page || !component || !component->IsGlobal() || localId.isEmpty()) return;
  TXMLWebSite* site = page->GetSite();
  // The shared list's pages are marked before the link is undone, while the object still reads
  // that list.
  MarkPagesChanged(site, component->GetAttr(QStringLiteral("include")));
  TXMLWebComponent* linked = component->GetMaster();
  // The master's element is the object's element from before it was shared;
  // its own "global" is what the object had then.
  const bool hadGlobal = linked && linked->GetNode().hasAttribute(QStringLiteral("global"));
  const QString oldGlobal = hadGlobal ? linked->GetOwnAttr(QStringLiteral("global")) : QString();
  TXMLWebComponent* master = page->MakeLocal(component);
  if (!master) return;
  component->SetId(localId);
  // An old global value other than "1" is restored on the object, so "0" comes back as "0"; "1" or
  // no value means the attribute is removed.
  if (hadGlobal && oldGlobal != QLatin1String("1"))
    component->SetOwnAttr(QStringLiteral("global"), oldGlobal);
  else
    component->GetNode().removeAttribute(QStringLiteral("global"));
  // The master that MakeLocal returned is unlinked from every page and then removed from the site.
  RemoveMaster(site, master, page);
}

}  // namespace tavolin
