/*
 * Each operation runs the model's change through the TModelViewOperations base, then brings the
 * window in line, but only when the page is the one the window shows. Inserts reach the view after
 * the model, while deletes clear the view first, since view lookups go by the component's id.
 * Renames and global or local moves read the old id before the model replaces it, and followNewId
 * then carries the new id into the object tree and design elements.
 */
#include "editor/design/EditorViewOperations.h"

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"

namespace tavolin {

// True only with a window, a non-null page, and that page being the window's current one.
bool EditorViewOperations::shown(TXMLWebPage* page) const {
  return w_ && page && page == w_->CurrentPage();
}

// The view still knows the component by oldId; the new id is read back from the component, since
// the model has already set it.
void EditorViewOperations::followNewId(TXMLWebPage* page, TXMLWebComponent* component, const QString& oldId,
                                       bool tree, bool elements) {
  if (!shown(page) || !component) return;
  if (tree) w_->RenameObjectNode(component, oldId, component->GetId());
  if (elements) w_->RenameElements(component, oldId, component->GetId());
}

TXMLWebComponent* EditorViewOperations::ApplyInsert(TXMLWebPage* page,
                                                    std::unique_ptr<TXMLWebComponent> component,
                                                    const TXMLWebComponent* masterCopy,
                                                    bool clearSelection, bool refreshZOrders) {
  // The model inserts first; a null result or a page not shown leaves the view untouched.
  TXMLWebComponent* c = TModelViewOperations::ApplyInsert(page, std::move(component), masterCopy,
                                                          clearSelection, refreshZOrders);
  if (!c || !shown(page)) return c;
  w_->AddObjectNode(c);
  // The returned outline is selected below, so the new component always ends up selected, alone
  // when clearSelection is set.
  DesignElement* outline = w_->AddComponentElements(c);
  if (refreshZOrders) w_->RefreshZOrders();
  if (clearSelection) w_->ClearSelection();
  w_->SelectElement(outline);
  return c;
}

void EditorViewOperations::ApplyDelete(TXMLWebPage* page, TXMLWebComponent* component,
                                       bool refreshZOrders, bool removeMaster) {
  if (!component) return;
  const bool view = shown(page);
  // The id is read now because the view lookups below must happen while the component still
  // exists.
  const QString id = component->GetId();
  // The topmost object leaves every other one in its place.
  const bool onTop = page && component->GetZOrder() == page->GetComponentCount() - 1;
  if (view) {
    DesignDocument* doc = w_->designView()->document();
    // Each component has two elements to drop, one under its id and one under the "CMP-" prefixed
    // id.
    doc->removeElement(doc->getElementById(id));
    doc->removeElement(doc->getElementById(QStringLiteral("CMP-") + id));
    w_->DropSelectionRecords(id);
    w_->RemoveObjectNode(id);
  }
  TModelViewOperations::ApplyDelete(page, component, refreshZOrders, removeMaster);
  if (view && refreshZOrders && !onTop) w_->RefreshZOrders();
}

void EditorViewOperations::ApplyZOrder(TXMLWebPage* page, int fromZOrder, int toZOrder) {
  TModelViewOperations::ApplyZOrder(page, fromZOrder, toZOrder);
  if (shown(page)) w_->RefreshZOrders();
}

void EditorViewOperations::ApplyBodyItem(TXMLWebPage* page, const WItemBody& item, bool redo) {
  TModelViewOperations::ApplyBodyItem(page, item, redo);
  // Body attributes are reapplied to the view only when the item asks for a refresh.
  if (shown(page) && item.Refresh) w_->ApplyBodyAttributes();
}

void EditorViewOperations::ApplyComponentAttrs(TXMLWebPage* page, TXMLWebComponent* component,
                                               const TAttributeList& items, bool refresh,
                                               bool filesChanged, bool linksChanged, bool redo) {
  // The returned changes tell the view whether position or size moved, so it refreshes just those.
  const TAttrChanges changes =
      WriteComponentAttrs(page, component, items, filesChanged, linksChanged, redo);
  if (shown(page) && component)
    w_->RefreshComponentView(component, changes.PositionChanged, refresh, changes.SizeChanged);
}

void EditorViewOperations::ApplyRename(TXMLWebPage* page, TXMLWebComponent* component,
                                       const QString& oldId, const QString& newId,
                                       bool updateTree) {
  TModelViewOperations::ApplyRename(page, component, oldId, newId, updateTree);
  // An empty newId leaves the tree and elements as they are.
  if (!newId.isEmpty()) followNewId(page, component, oldId, updateTree, true);
}

void EditorViewOperations::ApplyMakeGlobal(TXMLWebPage* page, TXMLWebComponent* component,
                                           const QString& globalId, const QString& includeList,
                                           bool updateView) {
  // A null component gives an empty oldId, and followNewId then returns without touching the view.
  const QString oldId = component ? component->GetId() : QString();
  TModelViewOperations::ApplyMakeGlobal(page, component, globalId, includeList, updateView);
  // The tree node is always renamed; design elements follow only when updateView is set.
  followNewId(page, component, oldId, true, updateView);
}

void EditorViewOperations::ApplyMakeLocal(TXMLWebPage* page, TXMLWebComponent* component,
                                          const QString& localId, bool updateView) {
  const QString oldId = component ? component->GetId() : QString();
  TModelViewOperations::ApplyMakeLocal(page, component, localId, updateView);
  followNewId(page, component, oldId, true, updateView);
}

}  // namespace tavolin
