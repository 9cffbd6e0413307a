#pragma once
// Per-page undo history: a list of command items with a position, plus the
// positions at the last save and the last publications, from which the site
// knows whether a page changed since.

#include <QString>

#include <memory>
#include <vector>

#include "model/dwWebComponent.h"
#include "model/gwGlobal.h"
#include "platform/XmlDom.h"

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;

// Kind codes of the items.
enum TUndoItemKind : unsigned char {
  ukGeneral = 0,
  ukInsert = 1,
  ukDelete = 2,
  ukBody = 3,
  ukComponent = 4,
  ukRename = 5,
  ukGroup = 6,
  ukChangeZOrder = 7,
  ukGlobal = 8,
  ukPageAttr = 10,
};

// Where the other pages show a shared object's placeholder, taken before a
// change of its master or of its page list, so that undo puts back in place
// what the change took away and takes away what it put there.
struct TOtherPlaceholders {
  struct Place {
    QString PageId;
    int ZOrder = 0;
    int BodyIndex = -1;
  };
  std::vector<Place> Places;
  bool Taken = false;
  void Take(TXMLWebPage* current, const QString& id);
  void Restore(TXMLWebPage* current, const QString& id) const;
};

// Where an object's element stood among the body's children, as its
// neighbours: the element itself (valid while nothing replaced it) and its
// id (for an element an undo put back as a copy).
struct TBodyPlace {
  XmlElement Previous, Next;
  QString PreviousId, NextId;
  // Counted only on a page with doubled ids, where an id may name another
  // element.
  int Index = -1;
  bool Known = false;
  void Take(const TXMLWebComponent* component);
  // Moves the object's element back between its neighbours, and its wrapper
  // to the same place in the page's list.
  void Restore(TXMLWebPage* page, TXMLWebComponent* component) const;

 private:
  void placeNode(TXMLWebPage* page, TXMLWebComponent* component) const;
};

class WUndoRedoItem {
 public:
  WUndoRedoItem() = default;
  virtual ~WUndoRedoItem() = default;
  WUndoRedoItem(const WUndoRedoItem&) = delete;
  WUndoRedoItem& operator=(const WUndoRedoItem&) = delete;

  virtual void Redo(TXMLWebPage* page) = 0;
  virtual void Undo(TXMLWebPage* page) = 0;

  // Set by the list before each step: the position after the step is the
  // position of the last HTML / files publication.
  bool AtHtmlPublished = false;
  bool AtFilesPublished = false;
  unsigned char Kind = 0;
};

class WUndoRedoList {
 public:
  // A mark whose state was cut off the history.
  static constexpr int LostMark = -2;

  WUndoRedoList() = default;
  ~WUndoRedoList();
  WUndoRedoList(const WUndoRedoList&) = delete;
  WUndoRedoList& operator=(const WUndoRedoList&) = delete;

  // Frees all items; position -1. Every mark becomes lost: the history is
  // cleared because the page changed outside it, so no earlier state is
  // known to equal the current one.
  void Clear();

  bool CanUndo() const;
  bool CanRedo() const;
  // Callers check CanUndo / CanRedo first; out of range does nothing.
  void Undo(TXMLWebPage* page);
  void Redo(TXMLWebPage* page);
  // Pushes an item whose change is already applied; the list takes it.
  void Add(WUndoRedoItem* item);
  void Add(std::unique_ptr<WUndoRedoItem> item);

  void MarkSaved() { savedMark_ = position_; }
  void MarkHtmlPublished() { htmlPublishedMark_ = position_; }
  void MarkFilesPublished() { filesPublishedMark_ = position_; }
  bool IsAtSaved() const { return position_ == savedMark_; }
  bool IsAtHtmlPublished() const { return position_ == htmlPublishedMark_; }
  bool IsAtFilesPublished() const { return position_ == filesPublishedMark_; }
  void ForgetSaved() { savedMark_ = LostMark; }
  void ForgetHtmlPublished() { htmlPublishedMark_ = LostMark; }
  void ForgetFilesPublished() { filesPublishedMark_ = LostMark; }

  int Position() const { return position_; }
  int Count() const { return static_cast<int>(items_.size()); }
  WUndoRedoItem* Item(int index) const;
  int SavedMark() const { return savedMark_; }
  int HtmlPublishedMark() const { return htmlPublishedMark_; }
  int FilesPublishedMark() const { return filesPublishedMark_; }

 private:
  void setFlags(WUndoRedoItem* item) const;

  int position_ = -1;
  int savedMark_ = -1;
  int htmlPublishedMark_ = -1;
  int filesPublishedMark_ = -1;
  std::vector<std::unique_ptr<WUndoRedoItem>> items_;
};

// ---- items -------------------------------------------------------------------
// Every item looks its object up by id on the page it is replayed on and does
// nothing when the object (or the master, or the target page) is missing, so
// an inconsistent history degrades to no-ops. The change itself goes through
// the registered view operations (model/ViewOperations.h).

// An item that keeps a page-less deep copy of an object's element.
class WGeneralUndoRedoItem : public WUndoRedoItem {
 public:
  WGeneralUndoRedoItem();
  ~WGeneralUndoRedoItem() override;

  TXMLWebComponent* GetCopy() const { return Copy.get(); }
  // The copy's element := a deep clone of the object's own element.
  void SetCopyFrom(const TXMLWebComponent* component);
  // The id of the copied object ("" without element).
  QString CopyId() const;

  std::unique_ptr<TXMLWebComponent> Copy;

 protected:
  // A new wrapper owned by page whose element is a deep copy of the copy;
  // null when the copy has no element.
  std::unique_ptr<TXMLWebComponent> newFromCopy(TXMLWebPage* page) const;
};

class WItemInsert : public WGeneralUndoRedoItem {
 public:
  WItemInsert();
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;

  bool ClearSelection = false;
};

class WItemDelete : public WGeneralUndoRedoItem {
 public:
  WItemDelete();
  ~WItemDelete() override;
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;
  // Copies the object and, for a linked placeholder, its master.
  void SetCopiesFrom(const TXMLWebComponent* component);
  // As SetCopiesFrom, but the item holds the object's own element instead of
  // a copy of it: for a delete that is redone at once. Redo keeps the element
  // it takes off the page and undo puts that same element back, so deleting
  // and undoing many objects copies none of them.
  void SetElementOf(const TXMLWebComponent* component);

  // For a placeholder: a deep copy of its master.
  std::unique_ptr<TXMLWebComponent> MasterCopy;
  bool RefreshZOrders = false;
  // Only this page's placeholder of a shared object goes (Cut); clear for
  // Delete, which removes the shared object from all pages.
  bool ThisPageOnly = false;
  // The elements beside the object's element in the body, so that undo
  // puts it back where it was without counting its place; with none it is
  // appended.
  TBodyPlace BodyPlace;
  // Place of a removed master among the site's shared objects, likewise.
  int MasterIndex = -1;
  TOtherPlaceholders OtherPages;
  // A cut's page list of the master before and after this page left it.
  QString IncludeBefore;
  QString IncludeAfter;

 private:
  // The id of the object the item deletes: the copy's, or, while undo has
  // handed the element back to the page, the one it had then.
  QString deletedId() const;
  QString onPageId_;
};

class WItemBody : public WUndoRedoItem {
 public:
  WItemBody();
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;
  void AddItem(const QString& name, const QString& oldValue, const QString& newValue);

  TAttributeList Items;
  bool Refresh = false;
  // Where each recorded attribute stood among the body's attributes when the
  // item was first applied, so that undo puts back one it removed at its
  // place. Taken by the view operations, which see the item as it is.
  mutable std::vector<std::pair<QString, int>> AttrPlaces;
  mutable bool PlacesTaken = false;
};

class WItemComponent : public WUndoRedoItem {
 public:
  WItemComponent();
  explicit WItemComponent(const QString& componentId);
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;
  // The old value is the object's current one; "html", "rvf" and
  // "exporthtml" are read through the content getters, as they are written.
  void AddItem(const TXMLWebComponent* component, const QString& name, const QString& newValue);

  QString ComponentId;
  TAttributeList Items;
  // Where each recorded attribute stood among its element's attributes
  // before the change, so that undo puts back one it removed at its place.
  std::vector<std::pair<QString, int>> AttrPlaces;
  // How each recorded content was stored before the change.
  std::vector<TXMLWebComponent::ContentForm> ContentForms;
  bool Refresh = false;
  bool FilesChanged = false;
  bool LinksChanged = false;
  // Taken when an "include" list is recorded.
  TOtherPlaceholders OtherPages;
};

class WItemRename : public WUndoRedoItem {
 public:
  WItemRename();
  WItemRename(const QString& oldId, const QString& newId);
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;

  QString OldId;
  QString NewId;
};

class WItemGroup : public WUndoRedoItem {
 public:
  WItemGroup();
  ~WItemGroup() override;
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;
  // The group takes the item; returns its index (-1 for null).
  int Add(WUndoRedoItem* item);
  int Add(std::unique_ptr<WUndoRedoItem> item);
  int Count() const { return static_cast<int>(Items.size()); }
  WUndoRedoItem* Item(int index) const;

  std::vector<std::unique_ptr<WUndoRedoItem>> Items;
};

class WItemChangeZOrder : public WUndoRedoItem {
 public:
  WItemChangeZOrder();
  WItemChangeZOrder(const QString& componentId, int newZOrder, int oldZOrder);
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;

  QString ComponentId;
  int NewZOrder = 0;
  int OldZOrder = 0;
};

class WItemGlobal : public WGeneralUndoRedoItem {
 public:
  WItemGlobal();
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;

  QString OwnId;
  QString GlobalId;
  QString IncludeList;  // comma text of page ids
  bool Direction = true;  // redo makes the object shared
  // Place of the master among the site's shared objects when it was made
  // own again, so that making it shared again puts it back there.
  int MasterIndex = -1;
  TOtherPlaceholders OtherPages;
  // The master's own stacking attribute, which its element takes from the
  // object when it is made shared: 0 not recorded, 1 it had none, 2 it had
  // MasterZOrder.
  int MasterZOrderState = 0;
  QString MasterZOrder;

 private:
  void makeGlobal(TXMLWebPage* page);
  void makeLocal(TXMLWebPage* page);
};

class WItemPageAttr : public WUndoRedoItem {
 public:
  WItemPageAttr();
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;
  void AddItem(const QString& name, const QString& oldValue, const QString& newValue);

  TAttributeList Items;  // beforehtml, afterhtml, beforebody, afterbody
};

// Hides a shared object on one page (redo removes the page's placeholder,
// keeping the master).
class WItemInclude : public WGeneralUndoRedoItem {
 public:
  WItemInclude();
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;

  int ZOrder = 0;
  QString MasterId;
  // Place of the placeholder among the body's children when redo removed it.
  int BodyIndex = -1;
};

// Adds a copy of an object to another page.
class WItemAddPage : public WGeneralUndoRedoItem {
 public:
  WItemAddPage();
  void Redo(TXMLWebPage* page) override;
  void Undo(TXMLWebPage* page) override;

  QString TargetPageId;
  QString NewId;  // the id the copy got on the target page
};

}  // namespace tavolin
