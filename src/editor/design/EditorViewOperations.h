#pragma once
// The editor's view operations: the model's change, then the design view's
// elements and the object tree brought into line, when the page is the one
// shown.

#include "model/ViewOperations.h"

namespace tavolin {

class TfrmEditMain;

class EditorViewOperations : public TModelViewOperations {
 public:
  explicit EditorViewOperations(TfrmEditMain* window) : w_(window) {}

  TXMLWebComponent* ApplyInsert(TXMLWebPage* page, std::unique_ptr<TXMLWebComponent> component,
                                const TXMLWebComponent* masterCopy, bool clearSelection,
                                bool refreshZOrders) override;
  void ApplyDelete(TXMLWebPage* page, TXMLWebComponent* component, bool refreshZOrders,
                   bool removeMaster) override;
  void ApplyZOrder(TXMLWebPage* page, int fromZOrder, int toZOrder) override;
  void ApplyBodyItem(TXMLWebPage* page, const WItemBody& item, bool redo) override;
  void ApplyComponentAttrs(TXMLWebPage* page, TXMLWebComponent* component,
                           const TAttributeList& items, bool refresh, bool filesChanged,
                           bool linksChanged, bool redo) override;
  void ApplyRename(TXMLWebPage* page, TXMLWebComponent* component, const QString& oldId,
                   const QString& newId, bool updateTree) override;
  void ApplyMakeGlobal(TXMLWebPage* page, TXMLWebComponent* component, const QString& globalId,
                       const QString& includeList, bool updateView) override;
  void ApplyMakeLocal(TXMLWebPage* page, TXMLWebComponent* component, const QString& localId,
                      bool updateView) override;

 private:
  bool shown(TXMLWebPage* page) const;
  // The object's tree node and, when asked, its design elements take the id
  // the model just gave it, on the page shown.
  void followNewId(TXMLWebPage* page, TXMLWebComponent* component, const QString& oldId, bool tree,
                   bool elements);
  TfrmEditMain* w_;
};

}  // namespace tavolin
