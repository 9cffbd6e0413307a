#pragma once
// The operations through which undo items (and the editor's commands) change
// a page. The model supplies TModelViewOperations, which changes the site
// model alone, so undo and redo work without any window; the editor window
// registers its own implementation, built on this one, that also brings the
// design view, the object tree and the selection into line.
//
// Every operation works on the page it is given, which is the page whose
// undo list is being replayed (the editor's current page).

#include <QString>

#include <memory>

#include "model/gwGlobal.h"

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class TXMLWebSite;
class WItemBody;
class WItemPageAttr;

class TViewOperations {
 public:
  virtual ~TViewOperations();

  // Puts a new object (owned by page, not yet in its list) on the page at its
  // own zorder. For a placeholder with a master copy, the master is first
  // re-created in the site from that copy. Returns the object, or null when
  // it could not be placed.
  virtual TXMLWebComponent* ApplyInsert(TXMLWebPage* page, std::unique_ptr<TXMLWebComponent> component,
                                        const TXMLWebComponent* masterCopy, bool clearSelection,
                                        bool refreshZOrders) = 0;
  // Moves the object to the top and removes it (the wrapper is freed); with
  // removeMaster, a placeholder's master leaves the site.
  virtual void ApplyDelete(TXMLWebPage* page, TXMLWebComponent* component, bool refreshZOrders,
                           bool removeMaster) = 0;
  virtual void ApplyZOrder(TXMLWebPage* page, int fromZOrder, int toZOrder) = 0;
  // Each record's new value (redo) or old value (undo).
  virtual void ApplyBodyItem(TXMLWebPage* page, const WItemBody& item, bool redo) = 0;
  virtual void ApplyPageAttrItem(TXMLWebPage* page, const WItemPageAttr& item, bool redo) = 0;
  virtual void ApplyComponentAttrs(TXMLWebPage* page, TXMLWebComponent* component,
                                   const TAttributeList& items, bool refresh, bool filesChanged,
                                   bool linksChanged, bool redo) = 0;
  virtual void ApplyRename(TXMLWebPage* page, TXMLWebComponent* component, const QString& oldId,
                           const QString& newId, bool updateTree) = 0;
  virtual void ApplyMakeGlobal(TXMLWebPage* page, TXMLWebComponent* component, const QString& globalId,
                               const QString& includeList, bool updateView) = 0;
  virtual void ApplyMakeLocal(TXMLWebPage* page, TXMLWebComponent* component, const QString& localId,
                              bool updateView) = 0;
};

// The model side of every operation: XML, pages, masters, stacking order and
// change flags. Flags that concern only a view (selection, tree, refresh) are
// ignored here.
class TModelViewOperations : public TViewOperations {
 public:
  TXMLWebComponent* ApplyInsert(TXMLWebPage* page, std::unique_ptr<TXMLWebComponent> component,
                                const TXMLWebComponent* masterCopy, bool clearSelection,
                                bool refreshZOrders) override;
  void ApplyDelete(TXMLWebPage* page, TXMLWebComponent* component, bool refreshZOrders,
                   bool removeMaster) override;
  void ApplyZOrder(TXMLWebPage* page, int fromZOrder, int toZOrder) override;
  void ApplyBodyItem(TXMLWebPage* page, const WItemBody& item, bool redo) override;
  void ApplyPageAttrItem(TXMLWebPage* page, const WItemPageAttr& item, bool redo) override;
  void ApplyComponentAttrs(TXMLWebPage* page, TXMLWebComponent* component, const TAttributeList& items,
                           bool refresh, bool filesChanged, bool linksChanged, bool redo) override;
  void ApplyRename(TXMLWebPage* page, TXMLWebComponent* component, const QString& oldId,
                   const QString& newId, bool updateTree) override;
  void ApplyMakeGlobal(TXMLWebPage* page, TXMLWebComponent* component, const QString& globalId,
                       const QString& includeList, bool updateView) override;
  void ApplyMakeLocal(TXMLWebPage* page, TXMLWebComponent* component, const QString& localId,
                      bool updateView) override;

  // What writing attribute records changed, for a view that must follow.
  struct TAttrChanges {
    bool PositionChanged = false;
    bool SizeChanged = false;
  };
  // The model part of ApplyComponentAttrs.
  static TAttrChanges WriteComponentAttrs(TXMLWebPage* page, TXMLWebComponent* component,
                                          const TAttributeList& items, bool filesChanged,
                                          bool linksChanged, bool redo);
  // Sets the changed flag of every page of the site whose id is in the comma list.
  static void MarkPagesChanged(TXMLWebSite* site, const QString& includeList);
  // Removes a master from the site without leaving any placeholder linked to
  // the freed wrapper; the other pages then drop their placeholders of it.
  static void RemoveMaster(TXMLWebSite* site, TXMLWebComponent* master, TXMLWebPage* currentPage);
  // Re-links the placeholders of every loaded page except the current one,
  // after masters or their "include" lists changed.
  static void ResolveOtherPages(TXMLWebSite* site, TXMLWebPage* currentPage);
};

// The operations the undo items use: the registered ones, or the model's own
// when none is registered. Registering null restores the model's own. The
// registrant keeps ownership and unregisters before it goes.
void RegisterViewOperations(TViewOperations* operations);
TViewOperations& GetViewOperations();

}  // namespace tavolin
