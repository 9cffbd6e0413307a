#pragma once
// The editor window: menus and toolbar, the design view, the "Site Contents"
// panel with the page and object trees, and the commands on the site as a
// whole. Exactly one site is open while the window lives.

#include <QHash>
#include <QPersistentModelIndex>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDockWidget;
class QElapsedTimer;
class QEvent;
class QLabel;
class QMenu;
class QPageLayout;
class QPrinter;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QSize;

namespace tavolin {

class DesignElement;
class DesignView;
class HtmlPageReader;
struct TwImageInfo;
class EditorViewOperations;
class TXMLWebComponent;
class TXMLWebPage;
class ToolsCommands;
class WItemComponent;
class TColorCommands;
struct ObjectNodeIndex;

// One selected object of the design view. Its geometry is what its elements
// showed when it was selected or last refreshed: the reference for moves and
// resizes. Elements are held by key, so a record never points at an element
// the document has freed.
struct TSelectObject {
  int left = 0, top = 0, width = 0, height = 0;
  bool locked = false;
  TXMLWebComponent* object = nullptr;
  QString contentKey;
  QString outlineKey;
  QString id;
  QString tagName;
};

class TfrmEditMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmEditMain(QWidget* parent = nullptr);
  ~TfrmEditMain() override;

  // The window's first showing: opens the site named by fileName, or a new site.
  void FormShow(const QString& fileName);
  // The site is closed and the panel's state kept for the settings.
  void FormClose();

  // ---- site commands -----------------------------------------------------------
  void NewSite();
  void OpenSite(const QString& fileName, bool asTemplate);
  // True when the open site may be discarded.
  bool QuerySaveChanges();
  void CloseSite();
  // False (site left unsaved) when the file could not be written.
  bool SaveSiteTo(const QString& fileName);
  bool SaveSiteWithDialog();
  void UpdateTitle();
  QString Caption() const { return caption_; }

  void actFileNewExecute();
  void actFileLoadExecute();
  void actFileTemplateExecute();
  void actFileSaveExecute();
  void actFileSaveAsExecute();
  void actFileSaveAsBackupExecute();
  void actFilePublishExecute();

  // Publishing, the page's properties and extra HTML and the HTML code of a
  // new object run their dialogs from the dialog table (EditorDialogs.h).
  void actDocumentPropertiesExecute();
  void mExtraCodeClick();
  void actInsertScriptExecute();

  // ---- recent files ------------------------------------------------------------
  void RebuildRecentMenu();
  void RecentItemClick(const QString& path);
  // Puts a file at the top of the recent list and of its menu.
  void addRecentFile(const QString& file);
  QMenu* recentMenu() const { return mRecent_; }

  // ---- trees and pages -----------------------------------------------------------
  void RebuildPageTree();
  void SwitchToPage(int pageIndex);
  // Selects the page node at that position (the page is shown when allowed).
  void SelectPageNode(int position);
  void RemoveObjectNode(const QString& id);
  void RenameObjectNode(TXMLWebComponent* component, const QString& oldId, const QString& newId);
  // A page node dropped on another page node: the page moves to the
  // target's place and its node goes before the target node.
  void PageDropped(int draggedPosition, int targetPosition);
  // An object node dropped on another object node: the object is restacked
  // just above the target, with undo.
  void ObjectDropped(int draggedRow, int targetRow);
  void AppendPageNode(const QString& name);
  void actPageAddExecute();
  void actPageCloneExecute();
  void actPageRemoveExecute();
  void actPageRenameExecute();
  // The end of a page-name edit: checks and applies the new name.
  void PageRenamed(int position, const QString& newText);
  void actPageUpExecute();
  void actPageDownExecute();
  void actSortPageExecute();
  void actPageUpdate();
  void actViewContentExecute();

  // ---- design view -----------------------------------------------------------------
  void ShowPage();
  void ResetDocument();
  void ApplyBodyAttributes();
  DesignElement* AddComponentElements(TXMLWebComponent* component);
  void AddScrollSpacer();
  void UpdateGuide();
  void SetGridVisible(bool on);
  void RefreshStyleSheets();
  // Object nodes and elements, as the view operations keep them in line.
  void AddObjectNode(TXMLWebComponent* component);

  // ---- selection and mouse ------------------------------------------------------
  using SelectionList = std::vector<std::unique_ptr<TSelectObject>>;
  const SelectionList& Selection() const { return selection_; }
  const SelectionList& GroupMates() const { return groupMates_; }
  bool IsSelected(const QString& id) const;
  void SelectElement(DesignElement* outline);
  void DeselectElement(DesignElement* outline);
  void ClearSelection();
  void AddGroupMates(TXMLWebComponent* component);
  // The mates of every grouped object selected while a command ran, found in
  // one pass over the page.
  void addPendingGroupMates();
  void AddGroupMate(TXMLWebComponent* component);
  void RemoveGroupMate(TXMLWebComponent* component);
  void ClearGroupMates();
  // The records of an object whose elements have gone (deletion).
  void DropSelectionRecords(const QString& id);
  void SelectTreeNode(TXMLWebComponent* component);
  // The outline element of the topmost object at a page point; null for the body.
  DesignElement* HitTestObject(int x, int y) const;
  // The edge or corner band (5 pixels inside) under a page point: "N", "SE"... or "".
  static QString HitTestEdge(int x, int y, const DesignElement* element);
  void TakeMoveReference();
  static void SnapPoint(int& x, int& y);
  static void KeepAspect(int& width, int& height, const TSelectObject& record);
  void StartRubberBand(int x, int y);
  void EndRubberBand(int x, int y);
  // Commits the elements' geometry of the selection and group mates as one undo entry.
  void RecordSelectionGeometry(bool resized);
  void SetMouseMode(int mode) { mouseMode_ = mode; }
  int MouseMode() const { return mouseMode_; }
  QPoint PressPoint() const { return lastClick_; }
  // Input of the design view, in client coordinates of the page. Mouse down
  // returns false when the press is not the page's (a scroll bar).
  bool DesignMouseDown(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void DesignMouseMove(QPoint client, Qt::MouseButtons buttons);
  void DesignMouseUp(QPoint client);
  // Returns whether the key was the design view's.
  bool DesignKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void DesignKeyUp();
  // Status bar panels: 0 hint, 1 pointer position, 2 selection size.
  QString StatusText(int panel) const;
  void actSelectAllExecute();
  void actDeleteExecute();
  // Removes the selection and its group mates as one undo step; a cut takes
  // a shared object off this page only, without asking.
  void DeleteSelection(bool cut);

  // ---- stacking, locks and alignment ---------------------------------------------
  // One step up or down, or to the top or bottom; only a single selected
  // object moves, as one undo step.
  void ActMoveFrontExecute();
  void ActMoveBackExecute();
  void ActMoveAllFrontExecute();
  void ActMoveAllBackExecute();
  // Object tree "Move Up" and "Move Down": one step, for the object of the
  // selected node.
  void actLayerUpExecute();
  void actLayerDownExecute();
  void actLayerUpdate();
  // Locks are not undoable and don't mark the page changed.
  void actLockExecute() { SetSelectionLocks(true); }
  void actUnlockExecute() { SetSelectionLocks(false); }
  void actLockAllExecute() { SetAllLocks(true); }
  void actUnlockAllExecute() { SetAllLocks(false); }
  void SetSelectionLocks(bool lock);
  void SetAllLocks(bool lock);
  // Lines the selection up on its first-selected object: horizontal and
  // vertical choices 0 (no change), 1 left/top, 2 centres, 3 right/bottom,
  // 4 space equally. One undo step.
  void AlignSelection(int horizontal, int vertical);
  void actAlignLeftExecute();
  void actAlignRightExecute();
  void actAlignTopExecute();
  void actAlignBottomExecute();
  // Through the "Alignment" dialog.
  void actAlignAllExecute();
  // Common size of two or more selected objects: per direction a mode (0 no
  // change, 1 smallest, 2 largest, 3 the given size). One undo step.
  void SizeSelection(int widthMode, int heightMode, int width, int height);
  // Through the "Size" dialog.
  void actSizeExecute();
  // Turns the selection and its group mates into shared objects shown on
  // every page (placeholders just widen their list). One undo step.
  void actIncludeAllExecute();
  // "Include on...": the pages a single selected object is shown on.
  void actIncludeOnExecute();
  // Empties the undo list of every page of the site.
  void ClearAllUndo();
  // The screen the single-object Right and Bottom aligns measure against.
  static void SetAlignScreenSize(const QSize& size);

  // ---- editing objects ------------------------------------------------------------
  // The editor of the object's kind, or the Properties dialog; true when a
  // change was recorded (one undo step).
  bool EditComponent(TXMLWebComponent* component);
  // The Properties dialog, on "Colors and Borders" when asked; its step is
  // pushed even when nothing changed.
  bool EditProperties(TXMLWebComponent* component, bool bordersPage);
  // Double-click, Enter and "&Edit Component": the record's object, or the
  // page's properties without one.
  void EditObjectOrPage(TSelectObject* record);
  void actEditComponentExecute();
  void actPropertiesExecute();
  void mColorAndBorderClick();
  void actHyperLinkExecute();
  // Whether the kind can be edited in this build (its dialog is there).
  static bool CanEditKind(int kind);
  // The edit command's caption for a kind ("" where it is not offered).
  static QString EditCommandCaption(int kind);
  // At least one object, and more than one or a kind that carries a link.
  bool CanLinkSelection() const;
  // Design view double-click: the first selected object or the page.
  void DesignDoubleClick();
  TColorCommands* colorCommands() const { return colors_; }

  // ---- program clipboard ----------------------------------------------------------
  void actCopyExecute();
  void actCutExecute();
  void actPasteExecute();
  // Paste from the design view's context menu: a single object lands at the
  // point where the menu was opened.
  void pmPasteClick();
  // Text and a picture of other programs become a new text box and picture.
  void PasteText();
  void PasteBitmap();
  static bool CanPaste();

  // ---- context menu of the design view ----------------------------------------------
  // Shows, hides, enables and binds the menu's items for the selection.
  void PrepareContextMenu();
  // Right-click in the design view: prepares the menu and pops it up.
  void ShowContextMenu(const QPoint& globalPos);
  QMenu* ContextPopUpMenu() const { return ContextPopUpMenu_; }
  // The command the lock item runs now: "actLock" or "actUnlock".
  QString LockItemAction() const { return lockBinding_; }
  // The Edit menu's lock item (Ctrl+L): the command it runs follows the
  // selection, "actUnlock" when every selected object is locked.
  QString EditLockAction() const { return editLockBinding_; }
  QAction* EditLockItem() const { return mLock_; }
  // Enables Cut, Copy, Delete and Paste.
  void actClipboardUpdate();
  // Grouping is not undoable; the outlines change at the next selection.
  void GroupSelection();
  void UngroupMates();
  void actGroupExecute() {
    GroupSelection();
    updateArrangeActions();
  }
  void actUnGroupExecute() {
    UngroupMates();
    updateArrangeActions();
  }
  void RefreshZOrders();
  void RefreshComponentView(TXMLWebComponent* component, bool positionChanged, bool refresh,
                            bool sizeChanged);
  void RenameElements(TXMLWebComponent* component, const QString& oldId, const QString& newId);
  void UpdateUndoActions();
  void actUndoExecute();
  void actRedoExecute();
  // Object tree "Rename": the end of the edit checks the id and renames with undo.
  void actLayerRenameExecute();
  void ObjectRenamed(const QString& oldText, const QString& newText);
  void actShowGridExecute();
  void actSnapToGridExecute();
  void actGuideBorderExecute();

  // ---- inserting objects ----------------------------------------------------------
  // Records a new object as one undo step, shows it and selects it alone;
  // returns the object now on the page (null when there is no page).
  TXMLWebComponent* InsertNewComponent(std::unique_ptr<TXMLWebComponent> component);
  // A random place near the visible top-left corner, then InsertNewComponent.
  TXMLWebComponent* PlaceAndInsert(std::unique_ptr<TXMLWebComponent> component);
  // A picture at (x, y) of the visible part of the page, or the page's
  // background picture.
  void InsertLibraryImage(int x, int y, bool asBackground, const TwImageInfo& info);
  // Kind 4, 10 or 11, with its picture drawn into the working folder.
  void InsertShape(int kind);
  // A new form field of the kind (1 to 9) with its defaults, not yet on the
  // page; null when the image button's picture dialog was cancelled.
  std::unique_ptr<TXMLWebComponent> NewFormField(int kind);
  void actInserTextExecute();
  void actInsertMarqueeExecute();
  void actInsertImageExecute();
  void actInsertRectExecute();
  void actInsertRoundRectExecute();
  void actInsertEllipseExecute();
  void actInsertHRExecute();
  void actInsertBookmarkExecute();
  void actFormExecute(int kind);
  void mFormExampleClick();
  // Kinds whose dialog fills the new object (navigation bar, inline frame,
  // publishing file, gallery, script, rollover, slide show, payment button
  // of type 0 to 3).
  void InsertByDialog(int kind, int buttonType = -1);
  void InsertPayPalButton(int type);
  // A new script object's design-view picture and size; throws when no
  // picture name is free.
  void sizeNewScript(TXMLWebComponent* component);
  void actInsertFlashExecute();
  void actInsertFlashVideoExecute();
  // Media kind 1 audio, 2 Windows Media, 3 Real Media, 4 QuickTime.
  void InsertMedia(int mediaKind);
  // Toolbar: draw a text box, draw the last shape, pictures from files.
  void tbInsertTextClick();
  void tbInsertShapeSubClick();
  void tbsImageSubmenuClick();
  int LastShapeKind() const { return lastShapeKind_; }
  int PendingDrawKind() const { return pendingKind_; }
  void StartDrawing(int x, int y);
  void FinishDrawing(int x, int y);
  // Picture files dropped at a client point of the design view: only
  // readable pictures are inserted, each on top of the one before.
  int DropPictureFiles(const QStringList& files, QPoint client);
  // Whether a drag of these files may drop: one file must be a picture.
  static bool AcceptsDroppedFiles(const QStringList& files);
  // What the user is told of a chosen picture file that cannot be read, and
  // what came of the command.
  static QString UnreadablePictureText(const QString& file, const QString& outcome);
  // Drag and drop of files over the design view (enter, move, leave, drop);
  // returns whether the event was the page's.
  bool DesignDragEvent(QEvent* event);

  // ---- imports (EditorImport.cpp) and printing (EditorPrint.cpp) -------------------
  // A local file path or an address, loaded in the hidden browser and made a page.
  void ImportHtmlPage(const QString& address);
  // An older single-page file made a page; true when one was filled.
  bool ImportOldPageFile(const QString& fileName, bool batch);
  // A page of another site file, chosen in its dialog; true when one was added.
  bool ImportProjectPage(const QString& siteFile);
  void actFileImportHtmlExecute();
  void actPageImportExecute();
  void actFileImportProjectExecute();
  void actFilePrintExecute();
  void actFilePageSetupExecute();
  // Paints the design view's page on the printer (a real one or a PDF
  // file) with the printer's page settings; true when done.
  bool PrintDesignView(QPrinter* printer);
  // The page as the browser lays it out on paper, as PDF; empty when that failed.
  QByteArray PrintDesignViewToPdf(const QPageLayout& layout);
  HtmlPageReader* WebParser();

  TXMLWebPage* CurrentPage() const { return currentPage_; }
  DesignView* designView() const { return wbEditor_; }
  QTreeWidget* pageTree() const { return tvPages_; }
  QTreeWidget* objectTree() const { return tvComponents_; }
  QDockWidget* dockPanel() const { return DockPanel_; }
  QAction* action(const QString& name) const;
  bool pageSwitchLocked() const { return pageSwitchLock_; }
  QString workingFolder() const { return workingFolder_; }
  ToolsCommands* tools() const { return tools_; }

  // Places the "Site Contents" panel from the settings.
  void PlaceDockPanel();

 signals:
  void captionChanged(const QString& caption);
  // Exit: the frame window should close.
  void exitRequested();

 protected:
  // Drags inside the page and object trees; the panel's close button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Waits, until the clock reaches the limit, for the pictures of the design
  // view's page to finish loading.
  void waitForPictures(const QElapsedTimer& clock, int limitMs);
  void objectNodeChosen(QTreeWidgetItem* item);
  void createActions();
  void installImportCommands(QMenu* file, QToolBar* pageBar);
  TXMLWebPage* importTarget(const QString& name, std::unique_ptr<TXMLWebPage>* fresh);
  void addImportedPage(std::unique_ptr<TXMLWebPage> fresh, TXMLWebPage* reused, bool select);
  void reportLocalFiles(const QStringList& kept, const QStringList& dropped);
  // Cut, Copy and Delete follow the selection; asking the clipboard whether
  // it can paste may wait on another program, so selection changes don't.
  void updateSelectionActions();
  // Arrange commands are enabled only where they can act on the selection.
  void updateArrangeActions();
  void updateEditLockItem();
  // Status panel 0 for the selection as it is now.
  void updateStatusHint();
  // The object tree highlights every selected object; the current node is
  // the last one selected.
  void syncObjectTree();
  void objectNodeClicked(QTreeWidgetItem* item);
  void createMenus();
  void createContextMenu();
  void bindLockItem(const QString& name);
  void createInsertActions();
  void createArrangeActions();
  void createEditActions();
  void installEditCommands(QMenu* format, QToolBar* toolBar);
  void updateEditActions();
  bool changePicture(TXMLWebComponent* component);
  void commitComponentItem(std::unique_ptr<WItemComponent> item);
  void moveZOrder(int target);
  void createInsertMenu(QMenu* before, QToolBar* toolBar);
  void releaseDrawButtons();
  std::unique_ptr<TXMLWebComponent> newTextObject(int kind, int width, int height);
  std::unique_ptr<TXMLWebComponent> newShapeObject(int kind, int width, int height);
  void createDock();
  void onPageItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void onPageItemEdited(QTreeWidgetItem* item, int column);
  void fillPageTree();
  QTreeWidgetItem* pageRoot() const;
  QTreeWidgetItem* objectRoot() const;
  int selectedPagePosition() const;
  void showPageMenu();
  void setCaption(const QString& caption);
  void watchDesignInput();
  bool designInput(QEvent* event);
  DesignElement* elementOf(const QString& key) const;
  // The edge commands: choice 1 left/top or 3 right/bottom on one axis; one
  // object alone goes to the screen's edge.
  void alignEdge(int horizontal, int vertical);
  TSelectObject* findRecord(const SelectionList& list, const QString& id) const;
  // The object tree's node for an id (the first one showing it), through a
  // lookup that rebuilds itself when it finds a removed or renamed node.
  QTreeWidgetItem* objectNode(const QString& id);
  void resetRecordElements(const TSelectObject& record, bool group);
  void setCursorOf(DesignElement* e, const QString& cursor);
  void showSelectionSize();
  QPoint pagePoint(QPoint client) const;

  QHash<QString, QAction*> actions_;
  std::unique_ptr<EditorViewOperations> viewOps_;
  QString editingObjectId_;
  DesignView* wbEditor_ = nullptr;
  QDockWidget* DockPanel_ = nullptr;
  QTabWidget* FloatPageControl_ = nullptr;
  QTreeWidget* tvPages_ = nullptr;
  QTreeWidget* tvComponents_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QMenu* mRecent_ = nullptr;
  QMenu* mPage_ = nullptr;
  QAction* mPageFirst_ = nullptr;
  QAction* mPageEnd_ = nullptr;
  QMenu* ContextPopUpMenu_ = nullptr;
  // Items of the context menu that are shown, hidden or rebound there only;
  // the menu bar's items of the same commands stay as they are.
  QAction* pmPaste_ = nullptr;
  QAction* pmLock_ = nullptr;
  QAction* pmIncludeAll_ = nullptr;
  QAction* pmIncludeOn_ = nullptr;
  QAction* pmSize_ = nullptr;
  QAction* pmHyperLink_ = nullptr;
  // The colour picker of the toolbar and the thumbnail toggle.
  TColorCommands* colors_ = nullptr;
  QAction* pmEditComponent_ = nullptr;
  QString lockBinding_;
  QAction* mLock_ = nullptr;
  QString editLockBinding_;
  // The last press in the object tree held Ctrl or Shift.
  bool treePressExtends_ = false;

  TXMLWebPage* currentPage_ = nullptr;
  bool pageSwitchLock_ = false;
  bool treeUpdate_ = false;
  bool pageTreeFilling_ = false;
  QString editingOldName_;
  // The save dialog's last file: Save as Backup starts from it.
  QString sdFileName_;
  QString workingFolder_;
  // What showing the site's pages has told the user (pictures shown as
  // their files are), each told once while the site is open.
  QSet<QString> toldOnShowing_;
  QString caption_;
  QPoint lastClick_{250, 200};
  int mouseMode_ = 0;
  bool pasteFromMenu_ = false;
  SelectionList selection_;
  SelectionList groupMates_;
  // Object tree nodes by id; a node leaves it when it is destroyed.
  std::shared_ptr<ObjectNodeIndex> objectNodes_;
  // While set, selected objects' nodes are highlighted in one go afterwards,
  // and their group mates are added then.
  bool treeSelectionHeld_ = false;
  bool groupMatesPending_ = false;
  // Runs a command that may select many objects, then highlights their nodes once.
  template <typename F>
  void withTreeSelectionHeld(F command) {
    const bool held = treeSelectionHeld_;
    treeSelectionHeld_ = true;
    command();
    treeSelectionHeld_ = held;
    if (!held) {
      addPendingGroupMates();
      syncObjectTree();
      showSelectionSize();
    }
  }
  bool buttonHeld_ = false;
  QPoint moveReference_;
  QString resizeEdge_;
  QString rubberBandKey_;
  bool keyResized_ = false;
  bool keyMoved_ = false;
  QLabel* posLabel_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QPointer<QWidget> inputProxy_;
  // A press the page did not take (its scroll bars): the browser gets the
  // rest of that gesture.
  bool passThrough_ = false;
  // Draw-to-insert: the kind the Text and Shape buttons set, and the frame.
  int lastShapeKind_ = 4;
  int pendingKind_ = 0;
  bool drawingStarted_ = false;
  bool dragged_ = false;
  QString drawFrameKey_;
  ToolsCommands* tools_ = nullptr;
  HtmlPageReader* webParser_ = nullptr;
};

// The program-wide editor window (null when none exists).
extern TfrmEditMain* EditMain;

}  // namespace tavolin
