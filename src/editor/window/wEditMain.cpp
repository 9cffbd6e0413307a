#include "editor/window/wEditMain.h"
#include "editor/window/MyTbxPages.h"
#include "editor/window/wHint.h"

#include "editor/output/EditorSiteOutput.h"
#include "editor/window/EditorCommandTable.h"
#include "editor/window/EditorHelp.h"
#include "editor/commands/EditorLibrary.h"
#include "editor/commands/EditorTemplates.h"
#include "editor/commands/EditorTools.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>
#include <memory>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/design/EditorViewOperations.h"
#include "editor/window/FileDialogs.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "model/SiteReferences.h"
#include "model/dwWebSite.h"
#include "model/ViewOperations.h"
#include "model/WorkingFolders.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"
#include "platform/FileUtil.h"
#include "platform/FileNames.h"
#include "platform/Folders.h"
#include "model/PreviewRenderer.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "publish/ComponentHtml.h"
#include "publish/MetafilePictures.h"
#include "publish/PreviewBuilder.h"
#include "publish/SitePublish.h"
#include "publish/PublishRecord.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishUtil.h"

namespace tavolin {

TfrmEditMain* EditMain = nullptr;

// Object tree nodes by id (the first node holding it). A node takes itself
// out when it is destroyed, however that happens, so the index never points
// at a freed node; a renamed node is found again by a full look.
struct ObjectNodeIndex {
  QHash<QString, QTreeWidgetItem*> byId;
  // A node left the index: another node may hold its id too.
  bool dropped = false;
};

namespace {

class ObjectNodeItem : public QTreeWidgetItem {
 public:
  ObjectNodeItem(std::shared_ptr<ObjectNodeIndex> index, const QString& id)
      : QTreeWidgetItem(QStringList{id}), index_(std::move(index)), key_(id) {}
  ~ObjectNodeItem() override {
    const auto it = index_->byId.find(key_);
    if (it != index_->byId.end() && it.value() == this) {
      index_->byId.erase(it);
      index_->dropped = true;
    }
  }
  // Registers the node under its shown id, in front of any other node with it.
  void enter() {
    key_ = text(0);
    index_->byId.insert(key_, this);
  }
  // The node shows another id now: it leaves the index under the old one
  // (another node may hold that) and enters under the new one.
  void renamed() {
    const auto it = index_->byId.find(key_);
    if (it != index_->byId.end() && it.value() == this) {
      index_->byId.erase(it);
      index_->dropped = true;
    }
    enter();
  }

 private:
  std::shared_ptr<ObjectNodeIndex> index_;
  QString key_;
};

const char kSiteFilter[] = "Tavolin Files (*.wss);;All Files (*)";
constexpr int kComponentRole = Qt::UserRole + 1;
constexpr Qt::ItemFlags kPageNodeFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                         Qt::ItemIsEditable | Qt::ItemIsDragEnabled;

QString tableName(const char* const* names, int count, int index, const char* fallback) {
  if (index >= 0 && index < count) return QString::fromLatin1(names[index]);
  return QString::fromLatin1(fallback);
}

QString folderOf(const QString& file) {
  return IncludeTrailingSlash(QFileInfo(file).absolutePath());
}

}  // namespace

// ---- creation --------------------------------------------------------------------

TfrmEditMain::TfrmEditMain(QWidget* parent) : QMainWindow(parent) {
  setWindowFlags(Qt::Widget);
  setObjectName(QStringLiteral("frmEditMain"));
  EditMain = this;
  objectNodes_ = std::make_shared<ObjectNodeIndex>();

  // The working folder for rendered pictures; it takes the place of the
  // temporary folder from now on and goes with it at shut-down.
  // Marked in use while this process lives: a later start clears it once
  // the process has ended, however it ended.
  workingFolder_ = OpenSessionFolder();
  if (workingFolder_.isEmpty()) workingFolder_ = TempFolder;

  wbEditor_ = new DesignView(this);
  setCentralWidget(wbEditor_);
  hintLabel_ = new QLabel(this);
  hintLabel_->setMinimumWidth(400);
  statusBar()->addWidget(hintLabel_);
  posLabel_ = new QLabel(this);
  posLabel_->setMinimumWidth(90);
  statusBar()->addWidget(posLabel_);
  sizeLabel_ = new QLabel(this);
  sizeLabel_->setMinimumWidth(90);
  statusBar()->addWidget(sizeLabel_);
  // Mouse and keys of the design view are ours: they arrive at the widget
  // the browser renders into, once it exists.
  wbEditor_->installEventFilter(this);
  connect(wbEditor_, &DesignView::ready, this, &TfrmEditMain::watchDesignInput);
  watchDesignInput();

  createActions();
  createDock();
  createMenus();
  createContextMenu();
  // Every family has installed its commands: the menus and the toolbar take
  // the command table's order.
  ArrangeCommandTable(menuBar(), findChild<QToolBar*>(QStringLiteral("tbxMainToolBar")));

  action("actSnapToGrid")->setChecked(SnapToGrid);
  action("actShowGrid")->setChecked(ShowGrid);
  action("actGuideBorder")->setChecked(ShowGuide);

  // Undo items replay through this window from now on.
  viewOps_ = std::make_unique<EditorViewOperations>(this);
  RegisterViewOperations(viewOps_.get());
  UpdateUndoActions();
  actClipboardUpdate();
}

TfrmEditMain::~TfrmEditMain() {
  if (&GetViewOperations() == viewOps_.get()) RegisterViewOperations(nullptr);
  ClearSelection();
  if (EditMain == this) EditMain = nullptr;
}

QAction* TfrmEditMain::action(const QString& name) const {
  if (QAction* a = actions_.value(name)) return a;
  // Commands installed by the menu families' own units.
  return findChild<QAction*>(name);
}

void TfrmEditMain::createActions() {
  auto add = [this](const char* name, const QString& caption, const QKeySequence& key,
                    const QString& hint, void (TfrmEditMain::*slot)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (!hint.isEmpty()) {
      a->setToolTip(hint);
      a->setStatusTip(hint);
    }
    if (slot) connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    actions_.insert(QString::fromLatin1(name), a);
    addAction(a);
    return a;
  };
  add("actFileNew", QStringLiteral("&New Site"), {}, QStringLiteral("New Site"),
      &TfrmEditMain::actFileNewExecute);
  add("actFileTemplate", QStringLiteral("New Site from &Template..."), {}, {},
      &TfrmEditMain::actFileTemplateExecute);
  add("actFileLoad", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")),
      QStringLiteral("Open Site"), &TfrmEditMain::actFileLoadExecute);
  add("actFileSave", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")),
      QStringLiteral("Save"), &TfrmEditMain::actFileSaveExecute);
  add("actFileSaveAs", QStringLiteral("Save &As..."), {}, {}, &TfrmEditMain::actFileSaveAsExecute);
  add("actFileSaveAsBackup", QStringLiteral("Save as Bac&kup..."), {}, {},
      &TfrmEditMain::actFileSaveAsBackupExecute);
  add("actFilePublish", QStringLiteral("Pu&blish..."), QKeySequence(Qt::Key_F4),
      QStringLiteral("Publish"), &TfrmEditMain::actFilePublishExecute);
  QAction* exitAction = add("actFileExit", QStringLiteral("&Exit"), {}, {}, nullptr);
  connect(exitAction, &QAction::triggered, this, &TfrmEditMain::exitRequested);

  add("actPageAdd", QStringLiteral("&Add New Page"), {}, QStringLiteral("Add New Page"),
      &TfrmEditMain::actPageAddExecute);
  add("actPageClone", QStringLiteral("&Clone Page"), {}, QStringLiteral("Clone Page"),
      &TfrmEditMain::actPageCloneExecute);
  add("actPageRemove", QStringLiteral("&Remove Page"), {}, QStringLiteral("Remove Selected Page"),
      &TfrmEditMain::actPageRemoveExecute);
  add("actPageRename", QStringLiteral("&Rename Page"), {}, QStringLiteral("Page Rename"),
      &TfrmEditMain::actPageRenameExecute);
  add("actPageUp", QStringLiteral("Move Up"), {}, {}, &TfrmEditMain::actPageUpExecute);
  add("actPageDown", QStringLiteral("Move Down"), {}, {}, &TfrmEditMain::actPageDownExecute);
  add("actSortPage", QStringLiteral("Sort Alphabetically"), {}, {},
      &TfrmEditMain::actSortPageExecute);
  add("actDocumentProperties", QStringLiteral("&Page Properties..."), {}, {},
      &TfrmEditMain::actDocumentPropertiesExecute);
  add("mExtraCode", QStringLiteral("Extra Page Html..."), {}, {}, &TfrmEditMain::mExtraCodeClick);
  add("actInsertScript", QStringLiteral("Html &code or Script code..."), {}, {},
      &TfrmEditMain::actInsertScriptExecute);
  QAction* content = add("actViewContent", QStringLiteral("Site Contents"),
                         QKeySequence(Qt::Key_F8), {}, &TfrmEditMain::actViewContentExecute);
  content->setCheckable(true);
  content->setChecked(true);

  add("actUndo", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")),
      QStringLiteral("Undo"), &TfrmEditMain::actUndoExecute);
  add("actRedo", QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Y")),
      QStringLiteral("Redo"), &TfrmEditMain::actRedoExecute);
  add("actSelectAll", QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")), {},
      &TfrmEditMain::actSelectAllExecute);
  // Delete belongs to "&Remove" as well: one key on two window actions would
  // cancel both out. The design view takes the key itself while objects are
  // selected, and the object tree runs "&Remove"; here the key is only shown.
  add("actDelete", QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete), {},
      &TfrmEditMain::actDeleteExecute)
      ->setShortcutContext(Qt::WidgetShortcut);
  add("actCut", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), {},
      &TfrmEditMain::actCutExecute);
  add("actCopy", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), {},
      &TfrmEditMain::actCopyExecute);
  add("actPaste", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), {},
      &TfrmEditMain::actPasteExecute);
  add("actRemoveLayer", QStringLiteral("&Remove"), {}, QStringLiteral("Delete"),
      &TfrmEditMain::actDeleteExecute);
  add("actGroup", QStringLiteral("&Group"), {}, QStringLiteral("Group Components"),
      &TfrmEditMain::actGroupExecute);
  add("actUnGroup", QStringLiteral("&UnGroup"), {}, {}, &TfrmEditMain::actUnGroupExecute);
  add("actLayerRename", QStringLiteral("Rename"), {}, {}, &TfrmEditMain::actLayerRenameExecute);
  add("actShowGrid", QStringLiteral("Show &Grid"), {}, {}, &TfrmEditMain::actShowGridExecute)
      ->setCheckable(true);
  add("actSnapToGrid", QStringLiteral("S&nap to Grid"), {}, {},
      &TfrmEditMain::actSnapToGridExecute)
      ->setCheckable(true);
  add("actGuideBorder", QStringLiteral("Show Guide &Border"), {}, {},
      &TfrmEditMain::actGuideBorderExecute)
      ->setCheckable(true);

  createInsertActions();
  createArrangeActions();
  createEditActions();

  // Shortcuts that belong to one tree only: they act while that tree has the focus.
  action("actPageRename")->setShortcut(Qt::Key_F2);
  action("actPageRename")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action("actPageUp")->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
  action("actPageUp")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action("actPageDown")->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
  action("actPageDown")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action("actLayerRename")->setShortcut(Qt::Key_F2);
  action("actLayerRename")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action("actRemoveLayer")->setShortcut(Qt::Key_Delete);
  action("actRemoveLayer")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // On the window itself they would match wherever the focus is, and the two
  // F2 commands would cancel each other out.
  for (const char* name :
       {"actPageRename", "actPageUp", "actPageDown", "actLayerRename", "actRemoveLayer"})
    removeAction(action(QString::fromLatin1(name)));
}

void TfrmEditMain::mExtraCodeClick() {
  const auto& run = EditorDialogs().extraPageHtml;
  if (!currentPage_ || !run) return;
  run(this, currentPage_);
  UpdateUndoActions();
}

void TfrmEditMain::actInsertScriptExecute() {
  const auto& run = EditorDialogs().htmlCode;
  if (!currentPage_ || !run) return;
  QString code;
  if (!run(this, &code)) return;
  auto c = currentPage_->NewComponent(ckHtml);
  c->SetAttr(QStringLiteral("script"), code);
  c->SetWidth(200);
  c->SetHeight(125);
  PlaceAndInsert(std::move(c));
  ShowOnceHint(0, this);
}

void TfrmEditMain::actDocumentPropertiesExecute() {
  const auto& run = EditorDialogs().pageProperties;
  if (!currentPage_ || !run) return;
  // The dialog pushes the undo step and applies it through the view operations.
  if (run(this, currentPage_)) UpdateUndoActions();
}

void TfrmEditMain::actFilePublishExecute() {
  const auto& run = EditorDialogs().publish;
  if (!CurrentSite || !run) return;
  // Whether the user had edits unsaved, and the files the pages go under:
  // the dialog may rename pages, which is an edit of the user's too.
  const bool saved = !CurrentSite->IsChanged() && !CurrentSite->GetFileName().isEmpty();
  const auto pageFiles = [] {
    QStringList files;
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i)
      if (TXMLWebPage* p = CurrentSite->GetPage(i)) files << p->GetId() + QLatin1Char('/') + p->GetFileName();
    return files;
  };
  const QStringList before = pageFiles();
  if (!run(this)) return;
  // Publishing wrote what its place received into the site. A saved site
  // keeps it at once, as Save does (the same check that the file on disk is
  // still the one this window read); with edits unsaved it waits for them.
  if (saved && pageFiles() == before && SaveSiteTo(CurrentSite->GetFileName())) {
    // Saved: nothing of the user's to ask about at Exit.
  } else {
    CurrentSite->SetModified(true);
    CurrentSite->SetPublicationsUnsaved(true);
  }
  // The dialog may have renamed pages: the nodes follow, the page shown stays.
  QTreeWidgetItem* root = pageRoot();
  if (root && currentPage_) {
    pageTreeFilling_ = true;
    for (int i = 0; i < root->childCount(); ++i)
      if (TXMLWebPage* p = CurrentSite->GetPage(i)) root->child(i)->setText(0, p->GetName());
    pageTreeFilling_ = false;
    if (QTreeWidgetItem* objects = objectRoot()) {
      treeUpdate_ = true;
      objects->setText(0, currentPage_->GetName());
      treeUpdate_ = false;
    }
  }
  UpdateTitle();
}

void TfrmEditMain::createDock() {
  DockPanel_ = new QDockWidget(QStringLiteral("Site Contents"), this);
  DockPanel_->setObjectName(QStringLiteral("DockPanel"));
  DockPanel_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* tabs = new TMyTBXPageControl(DockPanel_);
  tabs->setObjectName(QStringLiteral("FloatPageControl"));
  tabs->SetHotTrack(true);
  FloatPageControl_ = tabs;

  auto* pagesTab = new TMyTBXTabSheet;
  auto* pl = new QVBoxLayout(pagesTab);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* pageBar = new QToolBar(pagesTab);
  pageBar->setObjectName(QStringLiteral("tbPages"));
  // The panel is narrow: icons, with the captions as tooltips.
  const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
  action("actPageAdd")->setIcon(icon(QStyle::SP_FileIcon));
  action("actPageClone")->setIcon(icon(QStyle::SP_FileLinkIcon));
  action("actPageRemove")->setIcon(icon(QStyle::SP_TrashIcon));
  action("actPageUp")->setIcon(icon(QStyle::SP_ArrowUp));
  action("actPageDown")->setIcon(icon(QStyle::SP_ArrowDown));
  pageBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  pageBar->setIconSize(QSize(16, 16));
  pageBar->addAction(action("actPageAdd"));
  pageBar->addAction(action("actPageClone"));
  pageBar->addSeparator();
  pageBar->addAction(action("actPageRemove"));
  pageBar->addSeparator();
  pageBar->addAction(action("actPageUp"));
  pageBar->addAction(action("actPageDown"));
  tvPages_ = new QTreeWidget(pagesTab);
  tvPages_->setObjectName(QStringLiteral("tvPages"));
  tvPages_->setHeaderHidden(true);
  tvPages_->setIndentation(19);
  tvPages_->setItemsExpandable(false);
  tvPages_->setRootIsDecorated(false);
  tvPages_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvPages_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Dragging a node reorders the pages; the drop is ours (eventFilter).
  tvPages_->setDragDropMode(QAbstractItemView::DragDrop);
  tvPages_->setDefaultDropAction(Qt::CopyAction);
  tvPages_->viewport()->installEventFilter(this);
  tvPages_->addAction(action("actPageRename"));
  tvPages_->addAction(action("actPageUp"));
  tvPages_->addAction(action("actPageDown"));
  pl->addWidget(pageBar);
  pl->addWidget(tvPages_);
  FloatPageControl_->addTab(pagesTab, QStringLiteral(" Pages"));

  auto* objTab = new TMyTBXTabSheet;
  auto* ol = new QVBoxLayout(objTab);
  ol->setContentsMargins(0, 0, 0, 0);
  tvComponents_ = new QTreeWidget(objTab);
  tvComponents_->setObjectName(QStringLiteral("tvComponents"));
  tvComponents_->setHeaderHidden(true);
  tvComponents_->setIndentation(19);
  tvComponents_->setItemsExpandable(false);
  tvComponents_->setRootIsDecorated(false);
  tvComponents_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Several selected objects show as several highlighted nodes.
  tvComponents_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvComponents_->addAction(action("actLayerUp"));
  tvComponents_->addAction(action("actLayerDown"));
  auto* layerSeparator = new QAction(tvComponents_);
  layerSeparator->setSeparator(true);
  tvComponents_->addAction(layerSeparator);
  tvComponents_->addAction(action("actRemoveLayer"));
  tvComponents_->addAction(action("actLayerRename"));
  tvComponents_->setContextMenuPolicy(Qt::ActionsContextMenu);
  tvComponents_->setDragDropMode(QAbstractItemView::DragDrop);
  tvComponents_->setDefaultDropAction(Qt::CopyAction);
  tvComponents_->viewport()->installEventFilter(this);
  ol->addWidget(tvComponents_);
  FloatPageControl_->addTab(objTab, QStringLiteral(" Elements"));

  DockPanel_->setWidget(FloatPageControl_);
  addDockWidget(Qt::RightDockWidgetArea, DockPanel_);
  resizeDocks({DockPanel_}, {200}, Qt::Horizontal);

  connect(tvPages_, &QTreeWidget::currentItemChanged, this, &TfrmEditMain::onPageItemChanged);
  connect(tvPages_, &QTreeWidget::itemChanged, this, &TfrmEditMain::onPageItemEdited);
  connect(tvPages_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QMenu menu(this);
    menu.addAction(action("actPageUp"));
    menu.addAction(action("actPageDown"));
    menu.addAction(action("actSortPage"));
    menu.addSeparator();
    menu.addAction(action("actPageAdd"));
    menu.addAction(action("actPageClone"));
    menu.addAction(action("actPageRemove"));
    menu.addSeparator();
    menu.addAction(action("actPageRename"));
    actPageUpdate();
    menu.exec(tvPages_->viewport()->mapToGlobal(p));
  });
  connect(tvComponents_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { objectNodeChosen(current); });
  connect(tvComponents_, &QTreeWidget::currentItemChanged, this, [this] { actLayerUpdate(); });
  // A click on the node already current selects its object again.
  connect(tvComponents_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { objectNodeClicked(item); });
  connect(tvComponents_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (treeUpdate_ || !item || !item->parent() || editingObjectId_.isEmpty()) return;
    const QString old = editingObjectId_;
    editingObjectId_.clear();
    ObjectRenamed(old, item->text(0));
  });
  // Closing the floating panel with its own button unchecks the command. Only
  // that button closes it: docking, undocking and the frame's closing merely
  // hide and show it.
  DockPanel_->installEventFilter(this);
  // Docked, the panel has no close button; F8 hides it.
  const auto closable = [this](bool floating) {
    QDockWidget::DockWidgetFeatures f =
        QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    if (floating) f |= QDockWidget::DockWidgetClosable;
    DockPanel_->setFeatures(f);
  };
  closable(false);
  connect(DockPanel_, &QDockWidget::topLevelChanged, this, closable);
}

void TfrmEditMain::objectNodeClicked(QTreeWidgetItem* item) {
  // The press's keys count for this click only.
  const bool extending = treePressExtends_;
  treePressExtends_ = false;
  if (treeUpdate_ || !item || !item->parent()) return;
  if (!extending) {
    objectNodeChosen(item);
    return;
  }
  // Ctrl or Shift: the object joins the selection or leaves it.
  DesignElement* outline =
      wbEditor_->document()->getElementById(QStringLiteral("CMP-") + item->text(0));
  if (!outline) return;
  if (findRecord(selection_, item->text(0)))
    DeselectElement(outline);
  else
    SelectElement(outline);
  syncObjectTree();
}

void TfrmEditMain::objectNodeChosen(QTreeWidgetItem* item) {
  if (treeUpdate_ || !item || !item->parent()) return;
  // A click with Ctrl or Shift is taken by the click handler alone.
  if (treePressExtends_) return;
  ClearSelection();
  DesignElement* outline =
      wbEditor_->document()->getElementById(QStringLiteral("CMP-") + item->text(0));
  if (!outline) return;
  SelectElement(outline);
  wbEditor_->document()->scrollIntoView(outline, false);
}

void TfrmEditMain::createMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->addAction(action("actFileNew"));
  file->addAction(action("actFileTemplate"));
  file->addSeparator();
  file->addAction(action("actFileLoad"));
  mRecent_ = file->addMenu(QStringLiteral("&Recent Files"));
  file->addSeparator();
  file->addAction(action("actFileSave"));
  file->addAction(action("actFileSaveAs"));
  file->addAction(action("actFileSaveAsBackup"));
  file->addSeparator();
  file->addAction(action("actFilePublish"));
  file->addSeparator();
  file->addAction(action("actFileExit"));

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->addAction(action("actUndo"));
  edit->addAction(action("actRedo"));
  edit->addSeparator();
  edit->addAction(action("actCut"));
  edit->addAction(action("actCopy"));
  edit->addAction(action("actPaste"));
  edit->addAction(action("actDelete"));
  edit->addAction(action("actSelectAll"));
  edit->addSeparator();
  edit->addAction(action("actIncludeAll"));
  edit->addAction(action("actIncludeOn"));
  edit->addSeparator();
  edit->addAction(mLock_);
  for (const char* name : {"actLockAll", "actUnlockAll"})
    edit->addAction(action(QString::fromLatin1(name)));
  edit->addSeparator();
  edit->addAction(action("actShowGrid"));
  edit->addAction(action("actSnapToGrid"));
  edit->addAction(action("actGuideBorder"));

  connect(edit, &QMenu::aboutToShow, this, &TfrmEditMain::actClipboardUpdate);
  if (QClipboard* cb = QGuiApplication::clipboard())
    connect(cb, &QClipboard::dataChanged, this, &TfrmEditMain::actClipboardUpdate);

  QMenu* format = bar->addMenu(QStringLiteral("For&mat"));
  format->addAction(action("actDocumentProperties"));
  format->addAction(action("mExtraCode"));

  QMenu* arrange = bar->addMenu(QStringLiteral("&Arrange"));
  for (const char* name : {"ActMoveFront", "ActMoveBack", "ActMoveAllFront", "ActMoveAllBack"})
    arrange->addAction(action(QString::fromLatin1(name)));
  arrange->addSeparator();
  for (const char* name :
       {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignAll"})
    arrange->addAction(action(QString::fromLatin1(name)));
  arrange->addSeparator();
  arrange->addAction(action("actGroup"));
  arrange->addAction(action("actUnGroup"));
  arrange->addSeparator();
  arrange->addAction(action("actSize"));

  mPage_ = bar->addMenu(QStringLiteral("&Page"));
  mPage_->addAction(action("actPageAdd"));
  mPage_->addAction(action("actPageClone"));
  mPage_->addAction(action("actPageRemove"));
  mPage_->addAction(action("actViewContent"));
  mPageFirst_ = mPage_->addSeparator();
  mPageEnd_ = mPage_->addSeparator();
  connect(mPage_, &QMenu::aboutToShow, this, &TfrmEditMain::showPageMenu);

  QToolBar* tb = addToolBar(QStringLiteral("Main Toolbar"));
  tb->setObjectName(QStringLiteral("tbxMainToolBar"));
  tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
  action("actFileNew")->setIconText(QStringLiteral("&New "));
  tb->addAction(action("actFileNew"));
  tb->addAction(action("actFileLoad"));
  tb->addAction(action("actFileSave"));
  tb->addSeparator();
  tb->addAction(action("actUndo"));
  tb->addAction(action("actRedo"));
  tb->addSeparator();
  tb->addAction(action("actFilePublish"));
  createInsertMenu(format, tb);
  installEditCommands(format, tb);

  // Export, preview and e-mail take their places around Publish.
  InstallSiteOutputCommands(this, file, tb, [this] {
    return EditorContext{CurrentSite, CurrentPage(), workingFolder()};
  });
  tools_ = InstallToolsCommands(this, bar, edit, format);
  InstallTemplateCommands(this, file);
  InstallLibraryCommands(this, findChild<QMenu*>(QStringLiteral("mInsert")), tb);
  InstallHelpCommands(this, bar);
  installImportCommands(file, findChild<QToolBar*>(QStringLiteral("tbPages")));
  InstallToolbarIcons(this, tb);
}

void TfrmEditMain::showPageMenu() {
  actPageUpdate();
  // Drop the page items of the last opening.
  const QList<QAction*> all = mPage_->actions();
  bool inside = false;
  for (QAction* a : all) {
    if (a == mPageFirst_) {
      inside = true;
      continue;
    }
    if (a == mPageEnd_) break;
    if (inside) {
      mPage_->removeAction(a);
      a->deleteLater();
    }
  }
  if (!CurrentSite || CurrentSite->GetPageCount() == 0) return;
  for (int n = 0; n < CurrentSite->GetPageCount(); ++n) {
    TXMLWebPage* p = CurrentSite->GetPage(n);
    if (!p) continue;
    auto* item = new QAction(p->GetName(), mPage_);
    // The name is shown as it is: "&" in a page name is no access key.
    item->setText(p->GetName().replace(QLatin1Char('&'), QLatin1String("&&")));
    // Only the current page carries a check mark.
    item->setCheckable(p == currentPage_);
    item->setChecked(p == currentPage_);
    connect(item, &QAction::triggered, this, [this, n] { SelectPageNode(n); });
    mPage_->insertAction(mPageEnd_, item);
  }
}

void TfrmEditMain::PlaceDockPanel() {
  // Not yet placed: near the right edge of the window (laid out or not, the
  // top-level window already has its size).
  const QRect area = window()->geometry();
  const QPoint floatAt = PanelLeft == -1 && PanelTop == -1
                             ? QPoint(area.x() + area.width() - 240 - 50, area.y() + 100)
                             : QPoint(PanelLeft, PanelTop);
  addDockWidget(LastDock ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, DockPanel_);
  // Docked 200 wide; the layout takes a width only once the window is laid out.
  resizeDocks({DockPanel_}, {200}, Qt::Horizontal);
  QTimer::singleShot(0, this, [this] { resizeDocks({DockPanel_}, {200}, Qt::Horizontal); });
  if (PanelFloat) {
    DockPanel_->setFloating(true);
    DockPanel_->resize(240, 350);
    DockPanel_->move(floatAt);
  }
  FloatPageControl_->setCurrentIndex(0);
  DockPanel_->setVisible(ShowContent);
  action("actViewContent")->setChecked(ShowContent);
  RebuildRecentMenu();
}

// ---- window life ---------------------------------------------------------------------

void TfrmEditMain::FormShow(const QString& fileName) {
  if (!fileName.isEmpty())
    OpenSite(fileName, false);
  else
    NewSite();
}

void TfrmEditMain::FormClose() {
  CloseSite();
  PanelFloat = DockPanel_->isFloating();
  if (PanelFloat) {
    PanelLeft = DockPanel_->x();
    PanelTop = DockPanel_->y();
  }
  LastDock = dockWidgetArea(DockPanel_) == Qt::LeftDockWidgetArea;
}

void TfrmEditMain::setCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  setWindowTitle(caption);
  emit captionChanged(caption);
}

// ---- site commands -----------------------------------------------------------------

void TfrmEditMain::NewSite() {
  // The window holds one site: one still open goes first.
  if (CurrentSite) CloseSite();
  auto* site = new TXMLWebSite();
  CurrentSite = site;
  site->NewSite();
  RebuildPageTree();
}

void TfrmEditMain::OpenSite(const QString& fileName, bool asTemplate) {
  // A file whose name is not UTF-8 cannot be opened by the name the program
  // was given; the user learns that rather than that it is missing.
  if (!QFileInfo::exists(fileName)) {
    if (const QString unreadable = UnreadableNameMessage(fileName); !unreadable.isEmpty()) {
      ShowInfoMessageFor(this, unreadable);
      NewSite();
      return;
    }
  }
  // Every file the site names is judged once while it opens.
  const SiteFileScope files(QFileInfo(fileName).absolutePath());
  if (CurrentSite) CloseSite();
  auto* site = new TXMLWebSite();
  CurrentSite = site;
  const int result = site->LoadFromFile(fileName);
  if (result == slSite) {
    // A site file from someone else may name the user's private files: the
    // user learns which ones the program will not read, copy or publish.
    const QString refused =
        RefusedReferencesMessage(FindRefusedReferences(site, QFileInfo(fileName).absolutePath()));
    if (asTemplate) {
      site->SetSiteName(QStringLiteral("New Site"));
      site->SetFileName(QString());
      ForgetAllPlaces(site);  // the new site was published nowhere
    } else {
      site->SetFileName(QFileInfo(fileName).absoluteFilePath());
      site->SetSiteName(QFileInfo(fileName).completeBaseName());
      addRecentFile(site->GetFileName());
    }
    site->SetModified(false);
    RefreshStyleSheets();
    RebuildPageTree();
    if (!refused.isEmpty()) ShowInfoMessage(refused);
    return;
  }
  CurrentSite = nullptr;
  delete site;
  if (result == slOldPage) {
    NewSite();
    if (ShowMessageBox(this,
                       QStringLiteral("This is an old version Tavolin file, \r\nimport it to "
                                      "current site now? "),
                       MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
      ImportOldPageFile(fileName, false);
    return;
  }
  ShowInfoMessage(QStringLiteral("Invalid Tavolin File! Load Failed!  "));
  NewSite();
}

bool TfrmEditMain::QuerySaveChanges() {
  if (!CurrentSite) return true;
  if (!CurrentSite->IsChanged()) return true;
  const bool named = !CurrentSite->GetFileName().isEmpty();
  const QString name = named ? CurrentSite->GetSiteName() : QStringLiteral("untitled");
  QString question = QStringLiteral("Save changes to %1? ").arg(name);
  // A saved site keeps its publications' record beside its file until the
  // next save; one never saved keeps it in memory only.
  if (CurrentSite->GetPublicationsUnsaved() && !named)
    question += QStringLiteral(
        "\r\n\r\nThe publications since the last save are unsaved too: without them the next publication of "
        "changed files only sends again what was published since.");
  const int answer = ShowMessageBox(this, question, MB_YESNOCANCEL | MB_ICONWARNING);
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  // A save that fails keeps the site open: the user must not lose it.
  if (named) return SaveSiteTo(CurrentSite->GetFileName());
  return SaveSiteWithDialog();
}

void TfrmEditMain::CloseSite() {
  ClearSelection();
  treeUpdate_ = true;
  tvComponents_->clear();
  treeUpdate_ = false;
  pageTreeFilling_ = true;
  tvPages_->clear();
  pageTreeFilling_ = false;
  // A fresh document: no elements, no style sheets, no grid.
  wbEditor_->document()->clearAll();
  RebuildRecentMenu();
  currentPage_ = nullptr;
  toldOnShowing_.clear();
  delete CurrentSite;
  CurrentSite = nullptr;
  setCaption(QString());
  UpdateUndoActions();
}

bool TfrmEditMain::SaveSiteTo(const QString& fileName) {
  if (!CurrentSite) return false;
  bool ok;
  if (SaveRelative) {
    QStringList pairs;
    ok = CurrentSite->SaveWithResources(fileName, RelPath, true, pairs);
  } else {
    ok = CurrentSite->SaveToFile(fileName);
  }
  // The model has said why; the site stays unsaved.
  if (!ok) return false;
  CurrentSite->MarkSaved(fileName);
  if (QTreeWidgetItem* root = pageRoot()) {
    pageTreeFilling_ = true;
    root->setText(0, CurrentSite->GetSiteName());
    pageTreeFilling_ = false;
  }
  UpdateTitle();
  return true;
}

bool TfrmEditMain::SaveSiteWithDialog() {
  const QString file = EditorDialogs().files->getSaveFileName(
      this, QStringLiteral("Save As"), SavePath, QString::fromLatin1(kSiteFilter),
      QStringLiteral("wss"));
  if (file.isEmpty()) return false;
  sdFileName_ = file;
  SavePath = folderOf(file);
  if (!SaveSiteTo(file)) return false;
  addRecentFile(file);
  return true;
}

void TfrmEditMain::UpdateTitle() {
  if (!CurrentSite || !currentPage_) return;
  const QString site = CurrentSite->GetFileName().isEmpty() ? QStringLiteral("Untitled")
                                                            : CurrentSite->GetSiteName();
  setCaption(QStringLiteral("%1 - %2").arg(site, currentPage_->GetName()));
}

void TfrmEditMain::actFileNewExecute() {
  if (!QuerySaveChanges()) return;
  CloseSite();
  NewSite();
}

void TfrmEditMain::actFileLoadExecute() {
  const QString file = EditorDialogs().files->getOpenFileName(
      this, QStringLiteral("Open"), OpenPath, QString::fromLatin1(kSiteFilter));
  if (file.isEmpty()) return;
  // Told before the open site is given up for it.
  if (!QFileInfo::exists(file)) {
    if (const QString unreadable = UnreadableNameMessage(file); !unreadable.isEmpty()) {
      ShowInfoMessageFor(this, unreadable);
      return;
    }
  }
  if (!QuerySaveChanges()) return;
  CloseSite();
  OpenPath = folderOf(file);
  OpenSite(file, false);
}

void TfrmEditMain::actFileTemplateExecute() {
  // The template chooser; without one, a template site file is picked directly.
  const auto& chooser = EditorDialogs().templateChooser;
  const QString file = chooser ? chooser(this)
                               : EditorDialogs().files->getOpenFileName(
                                     this, QStringLiteral("New Site from Template"), TemplatesFolder,
                                     QString::fromLatin1(kSiteFilter));
  if (file.isEmpty() || !QuerySaveChanges()) return;
  CloseSite();
  OpenSite(file, true);
}

void TfrmEditMain::actFileSaveExecute() {
  if (!CurrentSite) return;
  if (!CurrentSite->GetFileName().isEmpty())
    SaveSiteTo(CurrentSite->GetFileName());
  else
    SaveSiteWithDialog();
}

void TfrmEditMain::actFileSaveAsExecute() {
  if (CurrentSite) SaveSiteWithDialog();
}

void TfrmEditMain::actFileSaveAsBackupExecute() {
  if (!CurrentSite) return;
  // The save dialog is not reset: it starts from its last file.
  const QString file = EditorDialogs().files->getSaveFileName(
      this, QStringLiteral("Save as Backup"), sdFileName_.isEmpty() ? SavePath : sdFileName_,
      QString::fromLatin1(kSiteFilter), QStringLiteral("wss"));
  if (file.isEmpty()) return;
  sdFileName_ = file;
  TXMLWebSite copy;
  copy.Assign(CurrentSite);
  QStringList pairs;
  // Its own resource folder: backups of other sites in the same folder keep their pictures.
  copy.SaveWithResources(file, QStringLiteral(".files"), true, pairs);
}

// ---- recent files -----------------------------------------------------------------

void TfrmEditMain::addRecentFile(const QString& file) {
  if (!RecentFiles) return;
  // The menu shows the file at once, not from the next start on.
  RecentFiles->Add(file);
  RebuildRecentMenu();
}

void TfrmEditMain::RebuildRecentMenu() {
  // A click on an entry can rebuild the menu from inside that entry's own
  // signal, so the old entries go later, not now.
  for (QAction* old : mRecent_->actions()) {
    mRecent_->removeAction(old);
    old->deleteLater();
  }
  if (!RecentFiles) return;
  for (const QString& entry : RecentFiles->Items()) {
    if (!entry.endsWith(QLatin1String(".wss"), Qt::CaseInsensitive)) continue;
    if (!entry.startsWith(QLatin1String("\\\\")) && !QFileInfo(entry).isFile() && UnreadableFileName(entry).isEmpty())
      continue;
    QString shown = entry;
    // The path is data, not an access key.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction* a = mRecent_->addAction(shown);
    a->setData(entry);
    connect(a, &QAction::triggered, this, [this, a] { RecentItemClick(a->data().toString()); });
  }
  mRecent_->setEnabled(!mRecent_->isEmpty());
}

void TfrmEditMain::RecentItemClick(const QString& path) {
  // Something else put at the name (a named pipe, a folder) is opened, so
  // that the open says what it is.
  if (!QFileInfo::exists(path)) {
    if (const QString unreadable = UnreadableNameMessage(path); !unreadable.isEmpty()) {
      ShowInfoMessageFor(this, unreadable);
      return;
    }
    ShowInfoMessageFor(this, QStringLiteral("File not exists!   "));
    if (RecentFiles) RecentFiles->Remove(path);
    RebuildRecentMenu();
    return;
  }
  if (!QuerySaveChanges()) return;
  CloseSite();
  OpenSite(path, false);
}

// ---- page tree ------------------------------------------------------------------------

QTreeWidgetItem* TfrmEditMain::pageRoot() const { return tvPages_->topLevelItem(0); }
QTreeWidgetItem* TfrmEditMain::objectRoot() const { return tvComponents_->topLevelItem(0); }

int TfrmEditMain::selectedPagePosition() const {
  QTreeWidgetItem* item = tvPages_->currentItem();
  if (!item || !item->parent()) return -1;
  return item->parent()->indexOfChild(item);
}

void TfrmEditMain::fillPageTree() {
  pageTreeFilling_ = true;
  tvPages_->clear();
  auto* root = new QTreeWidgetItem(tvPages_, {CurrentSite->GetSiteName()});
  root->setFlags(Qt::ItemIsEnabled);
  for (int i = 0; i < CurrentSite->GetPageCount(); ++i) {
    TXMLWebPage* page = CurrentSite->GetPage(i);
    auto* item = new QTreeWidgetItem(root, {page ? page->GetName() : QString()});
    item->setFlags(kPageNodeFlags);
  }
  root->setExpanded(true);
  pageTreeFilling_ = false;
}

void TfrmEditMain::RebuildPageTree() {
  if (!CurrentSite) return;
  for (;;) {
    bool gap = false;
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i)
      if (!CurrentSite->GetPage(i)) gap = true;
    if (!gap) break;
    ShowInfoMessage(QStringLiteral("Invalid page index error! All page index will be reset"));
    CurrentSite->RenumberPages();
  }
  fillPageTree();
  if (CurrentSite->GetPageCount() > 0) SelectPageNode(0);
}

void TfrmEditMain::SelectPageNode(int position) {
  QTreeWidgetItem* root = pageRoot();
  if (!root || position < 0 || position >= root->childCount()) return;
  QTreeWidgetItem* item = root->child(position);
  if (tvPages_->currentItem() == item)
    SwitchToPage(position);
  else
    tvPages_->setCurrentItem(item);
}

void TfrmEditMain::onPageItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (pageTreeFilling_ || !current) return;
  // The root cannot be selected, and nothing changes while a page is built.
  if (!current->parent() || pageSwitchLock_) {
    pageTreeFilling_ = true;
    tvPages_->setCurrentItem(previous);
    pageTreeFilling_ = false;
    return;
  }
  SwitchToPage(current->parent()->indexOfChild(current));
}

void TfrmEditMain::SwitchToPage(int pageIndex) {
  if (!CurrentSite) return;
  TXMLWebPage* page = CurrentSite->GetPage(pageIndex);
  if (!page) return;
  CurrentSite->SetCurrentPage(pageIndex);
  if (!currentPage_ || currentPage_->GetId() != page->GetId()) {
    currentPage_ = page;
    ShowPage();
  }
}

QTreeWidgetItem* TfrmEditMain::objectNode(const QString& id) {
  QTreeWidgetItem* root = objectRoot();
  if (!root) return nullptr;
  const auto found = [&]() -> QTreeWidgetItem* {
    QTreeWidgetItem* item = objectNodes_->byId.value(id, nullptr);
    return item && item->parent() == root && item->text(0) == id ? item : nullptr;
  };
  if (QTreeWidgetItem* item = found()) return item;
  // Unknown, and no node left since the last full look: there is none.
  if (!objectNodes_->dropped && !objectNodes_->byId.contains(id)) return nullptr;
  // Nodes were removed or renamed since: index them again, the first wins.
  objectNodes_->byId.clear();
  objectNodes_->dropped = false;
  for (int i = root->childCount() - 1; i >= 0; --i)
    if (auto* node = dynamic_cast<ObjectNodeItem*>(root->child(i))) node->enter();
  return found();
}

void TfrmEditMain::RemoveObjectNode(const QString& id) {
  QTreeWidgetItem* node = objectNode(id);
  if (!node) return;
  treeUpdate_ = true;
  delete node;
  treeUpdate_ = false;
}

void TfrmEditMain::RenameObjectNode(TXMLWebComponent* component, const QString& oldId,
                                    const QString& newId) {
  QTreeWidgetItem* node = objectNode(oldId);
  if (!node) return;
  treeUpdate_ = true;
  node->setText(0, newId);
  if (auto* item = dynamic_cast<ObjectNodeItem*>(node)) item->renamed();
  // Sharing an object on all pages renames it: its node turns green.
  if (component) node->setForeground(0, component->IsGlobal() ? QBrush(Qt::darkGreen) : QBrush());
  treeUpdate_ = false;
}

void TfrmEditMain::PageDropped(int draggedPosition, int targetPosition) {
  QTreeWidgetItem* root = pageRoot();
  if (!CurrentSite || !root || draggedPosition == targetPosition) return;
  if (draggedPosition < 0 || targetPosition < 0 || draggedPosition >= root->childCount() ||
      targetPosition >= root->childCount())
    return;
  QTreeWidgetItem* target = root->child(targetPosition);
  CurrentSite->MovePage(draggedPosition,
                        targetPosition < draggedPosition ? targetPosition : targetPosition - 1);
  pageTreeFilling_ = true;
  QTreeWidgetItem* dragged = root->takeChild(draggedPosition);
  root->insertChild(root->indexOfChild(target), dragged);
  tvPages_->setCurrentItem(dragged);
  pageTreeFilling_ = false;
  if (currentPage_) CurrentSite->SetCurrentPage(currentPage_->GetPageIndex());
  CurrentSite->SetModified(true);
}

void TfrmEditMain::ObjectDropped(int draggedRow, int targetRow) {
  QTreeWidgetItem* root = objectRoot();
  if (!currentPage_ || !root || draggedRow == targetRow) return;
  if (draggedRow < 0 || targetRow < 0 || draggedRow >= root->childCount() ||
      targetRow >= root->childCount())
    return;
  const auto componentOf = [](QTreeWidgetItem* n) {
    return reinterpret_cast<TXMLWebComponent*>(n->data(0, kComponentRole).value<quintptr>());
  };
  TXMLWebComponent* dragged = componentOf(root->child(draggedRow));
  TXMLWebComponent* target = componentOf(root->child(targetRow));
  if (!dragged || !target) return;
  const int oldZ = dragged->GetZOrder();
  // The tree lists the topmost first: the object lands just above the target.
  const int newZ = targetRow < draggedRow ? target->GetZOrder() : target->GetZOrder() + 1;
  // Dropped on the node right below it: it already lies there.
  if (newZ == oldZ) return;
  auto item = std::make_unique<WItemChangeZOrder>(dragged->GetId(), newZ, oldZ);
  // Moves the object, re-sorts the nodes and restacks the elements.
  item->Redo(currentPage_);
  currentPage_->GetUndoList()->Add(std::move(item));
  UpdateUndoActions();
  treeUpdate_ = true;
  for (int i = 0; i < root->childCount(); ++i)
    if (componentOf(root->child(i)) == dragged) tvComponents_->setCurrentItem(root->child(i));
  treeUpdate_ = false;
}

bool TfrmEditMain::eventFilter(QObject* watched, QEvent* event) {
  if (inputProxy_ && watched == inputProxy_) return designInput(event);
  if (watched == wbEditor_) {
    if (event->type() == QEvent::ChildAdded)
      QTimer::singleShot(0, this, &TfrmEditMain::watchDesignInput);
    return QMainWindow::eventFilter(watched, event);
  }
  if (watched == DockPanel_ && event->type() == QEvent::Close) {
    ShowContent = false;
    action("actViewContent")->setChecked(false);
    return false;
  }
  QTreeWidget* tree = nullptr;
  if (tvPages_ && watched == tvPages_->viewport()) tree = tvPages_;
  if (tvComponents_ && watched == tvComponents_->viewport()) tree = tvComponents_;
  const QEvent::Type type = event->type();
  if (tree == tvComponents_ && type == QEvent::MouseButtonPress)
    treePressExtends_ = static_cast<QMouseEvent*>(event)->modifiers() &
                        (Qt::ControlModifier | Qt::ShiftModifier);
  if (!tree || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
    return QMainWindow::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  QTreeWidgetItem* over = tree->itemAt(drop->position().toPoint());
  // Only nodes of the same tree, and only onto a page or object node.
  const bool acceptable = drop->source() == tree && over && over->parent();
  if (!acceptable) {
    drop->ignore();
    return true;
  }
  // A copy action, so the view does not remove the dragged row itself.
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    QTreeWidgetItem* dragged = tree->currentItem();
    if (dragged && dragged->parent() == over->parent() && dragged != over) {
      const int from = dragged->parent()->indexOfChild(dragged);
      const int to = over->parent()->indexOfChild(over);
      if (tree == tvPages_)
        PageDropped(from, to);
      else
        ObjectDropped(from, to);
    }
  }
  return true;
}

// A page just added to the site gets its node at the end, selected.
void TfrmEditMain::AppendPageNode(const QString& name) {
  CurrentSite->SetModified(true);
  QTreeWidgetItem* root = pageRoot();
  if (!root) return;
  pageTreeFilling_ = true;
  auto* item = new QTreeWidgetItem(root, {name});
  item->setFlags(kPageNodeFlags);
  pageTreeFilling_ = false;
  SelectPageNode(root->childCount() - 1);
}

void TfrmEditMain::actPageAddExecute() {
  if (!CurrentSite) return;
  std::unique_ptr<TXMLWebPage> page = CurrentSite->NewPage();
  page->SetName(CurrentSite->NewPageName());
  const QString name = page->GetName();
  CurrentSite->AddPage(std::move(page));
  AppendPageNode(name);
}

void TfrmEditMain::actPageCloneExecute() {
  if (!CurrentSite || !currentPage_) return;
  std::unique_ptr<TXMLWebPage> copy = CurrentSite->DuplicatePage(currentPage_);
  if (!copy) return;
  // The copies draw into files of their own, so that drawing either page's
  // objects again never changes the other's pictures.
  copy->EnsureComponents();
  for (int i = 0; i < copy->GetComponentCount(); ++i) GiveOwnDrawing(copy->GetComponent(i), workingFolder_);
  copy->SetHtmlPublished(0);
  copy->SetFilesPublished(0);
  const QString name = copy->GetName();
  CurrentSite->AddPage(std::move(copy));
  AppendPageNode(name);
}

void TfrmEditMain::actPageRemoveExecute() {
  const int pos = selectedPagePosition();
  if (!CurrentSite || !currentPage_ || pos < 0) return;
  // The last page is never removed.
  if (CurrentSite->GetPageCount() < 2) return;
  if (ShowMessageBox(this,
                     QStringLiteral("Are you sure you want to remove the selected page?  \r\n\r\n"
                                    "Warning: this cannot be undone."),
                     MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return;
  ClearSelection();
  TXMLWebPage* page = currentPage_;
  CurrentSite->MovePageToEnd(page);
  if (CurrentSite->RemovePage(page) == -1) return;
  currentPage_ = nullptr;
  QTreeWidgetItem* root = pageRoot();
  pageTreeFilling_ = true;
  delete root->takeChild(pos);
  pageTreeFilling_ = false;
  CurrentSite->SetModified(true);
  const int next = std::min(pos, root->childCount() - 1);
  // The current item may already sit on the next node; show it either way.
  tvPages_->setCurrentItem(nullptr);
  SelectPageNode(next);
}

void TfrmEditMain::actPageRenameExecute() {
  QTreeWidgetItem* item = tvPages_->currentItem();
  if (!item || !item->parent()) return;
  editingOldName_ = item->text(0);
  tvPages_->editItem(item, 0);
}

void TfrmEditMain::onPageItemEdited(QTreeWidgetItem* item, int column) {
  if (pageTreeFilling_ || column != 0 || !item || !item->parent()) return;
  PageRenamed(item->parent()->indexOfChild(item), item->text(0));
}

void TfrmEditMain::PageRenamed(int position, const QString& newText) {
  if (!CurrentSite) return;
  TXMLWebPage* page = CurrentSite->GetPage(position);
  QTreeWidgetItem* root = pageRoot();
  if (!page || !root || position >= root->childCount()) return;
  QTreeWidgetItem* item = root->child(position);
  const QString oldName = page->GetName();
  auto putBack = [&] {
    pageTreeFilling_ = true;
    item->setText(0, oldName);
    pageTreeFilling_ = false;
  };
  const QString name = newText.trimmed();
  if (name.isEmpty()) {
    putBack();
    UpdateTitle();
    return;
  }
  // One rule wherever a page is renamed (the publishing dialog too).
  if (const QString refused = PageNameRefusal(page, name); !refused.isEmpty()) {
    ShowMessageBox(this, refused, MB_OK | MB_ICONWARNING);
    putBack();
    return;
  }
  page->SetName(name);
  pageTreeFilling_ = true;
  item->setText(0, page->GetName());
  pageTreeFilling_ = false;
  // A renamed page changes the site file; closing must offer to save it.
  if (page->GetName() != oldName) CurrentSite->SetModified(true);
  if (page == currentPage_ && objectRoot()) {
    treeUpdate_ = true;
    objectRoot()->setText(0, page->GetName());
    treeUpdate_ = false;
  }
  UpdateTitle();
}

void TfrmEditMain::actPageUpExecute() {
  const int pos = selectedPagePosition();
  if (!CurrentSite || !currentPage_ || pos <= 0) return;
  QTreeWidgetItem* root = pageRoot();
  QTreeWidgetItem* a = root->child(pos);
  QTreeWidgetItem* b = root->child(pos - 1);
  pageTreeFilling_ = true;
  const QString t = a->text(0);
  a->setText(0, b->text(0));
  b->setText(0, t);
  CurrentSite->MovePageUp(currentPage_);
  CurrentSite->SetModified(true);
  CurrentSite->SetCurrentPage(pos - 1);
  tvPages_->setCurrentItem(b);
  pageTreeFilling_ = false;
}

void TfrmEditMain::actPageDownExecute() {
  const int pos = selectedPagePosition();
  QTreeWidgetItem* root = pageRoot();
  if (!CurrentSite || !currentPage_ || pos < 0 || pos >= root->childCount() - 1) return;
  QTreeWidgetItem* a = root->child(pos);
  QTreeWidgetItem* b = root->child(pos + 1);
  pageTreeFilling_ = true;
  const QString t = a->text(0);
  a->setText(0, b->text(0));
  b->setText(0, t);
  CurrentSite->MovePageDown(currentPage_);
  CurrentSite->SetModified(true);
  CurrentSite->SetCurrentPage(pos + 1);
  tvPages_->setCurrentItem(b);
  pageTreeFilling_ = false;
}

void TfrmEditMain::actSortPageExecute() {
  if (!CurrentSite) return;
  QTreeWidgetItem* sel = tvPages_->currentItem();
  const QString remembered = sel ? sel->text(0) : QString();
  CurrentSite->SortPagesByName();
  fillPageTree();
  CurrentSite->SetModified(true);
  QTreeWidgetItem* root = pageRoot();
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == remembered) {
      pageTreeFilling_ = true;
      tvPages_->setCurrentItem(root->child(i));
      pageTreeFilling_ = false;
      if (currentPage_) CurrentSite->SetCurrentPage(i);
      break;
    }
}

void TfrmEditMain::actPageUpdate() {
  const bool hasPage = currentPage_ != nullptr;
  QTreeWidgetItem* root = pageRoot();
  const int nodes = root ? root->childCount() + 1 : 0;
  action("actPageRemove")->setEnabled(hasPage && nodes > 2);
  action("actPageClone")->setEnabled(hasPage);
}

void TfrmEditMain::actViewContentExecute() {
  QAction* a = action("actViewContent");
  ShowContent = a->isChecked();
  DockPanel_->setVisible(ShowContent);
}

// ---- design view ----------------------------------------------------------------------

void TfrmEditMain::ShowPage() {
  if (!currentPage_) return;
  pageSwitchLock_ = true;
  ClearSelection();
  ResetDocument();
  currentPage_->EnsureComponents();
  // The metafiles drawn while the page is shown share one budget, as when
  // it is exported: a page of many costly pictures shows in seconds, its
  // pictures past the budget empty.
  const PageMetafileBudgets showing;
  const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(currentPage_);
  const MetafileBudgetScope budgetScope(budget.get());
  // Drawn pictures whose attributes changed, or that are not there yet, are
  // made again (several at a time by the program's own renderer); the
  // others are kept.
  if (PublishRenderer* renderer = GetPublishRenderer()) {
    if (dynamic_cast<TPictureRenderer*>(renderer)) renderer->DrawPictures({currentPage_}, {}, workingFolder_);
    renderer->BuildPreviews(currentPage_, workingFolder_);
  }
  // A turned picture whose turned copy could not be made shows its file as
  // it is, and is named with why once, in the export's words.
  QStringList told;
  for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
    const QString note = ShowPictureUnturned(currentPage_->GetComponent(i));
    if (!note.isEmpty() && !toldOnShowing_.contains(note)) {
      toldOnShowing_.insert(note);
      told << note;
    }
  }
  ApplyBodyAttributes();

  treeUpdate_ = true;
  tvComponents_->clear();
  auto* root = new QTreeWidgetItem(tvComponents_, {currentPage_->GetName()});
  root->setFlags(Qt::ItemIsEnabled);
  QList<TXMLWebComponent*> objects;
  for (int i = 0; i < currentPage_->GetComponentCount(); ++i) {
    TXMLWebComponent* c = currentPage_->GetComponent(i);
    objects << c;
    AddComponentElements(c);
  }
  // The topmost object first.
  std::stable_sort(objects.begin(), objects.end(), [](TXMLWebComponent* a, TXMLWebComponent* b) {
    return a->GetZOrder() > b->GetZOrder();
  });
  QList<QTreeWidgetItem*> nodes;
  nodes.reserve(objects.size());
  for (TXMLWebComponent* c : objects) {
    auto* item = new ObjectNodeItem(objectNodes_, c->GetId());
    item->setData(0, kComponentRole, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (c->IsGlobal()) item->setForeground(0, QBrush(Qt::darkGreen));
    nodes << item;
  }
  root->addChildren(nodes);
  objectNodes_->byId.clear();
  objectNodes_->dropped = false;
  // Backwards, so that the first node of an id is the one indexed.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) static_cast<ObjectNodeItem*>(*it)->enter();
  root->setExpanded(true);
  treeUpdate_ = false;

  UpdateTitle();
  pageSwitchLock_ = false;
  UpdateUndoActions();
  actPageUpdate();
  if (!told.isEmpty()) ShowInfoMessageFor(this, told.join(QLatin1Char('\n')));
}

void TfrmEditMain::ResetDocument() {
  wbEditor_->document()->resetBody();
  AddScrollSpacer();
  UpdateGuide();
  SetGridVisible(ShowGrid);
}

void TfrmEditMain::ApplyBodyAttributes() {
  if (!currentPage_) return;
  DesignBody b;
  b.text = currentPage_->GetBodyAttr(QStringLiteral("textcolor"));
  b.bgColor = currentPage_->GetBodyAttr(QStringLiteral("backgroundcolor"));
  b.link = currentPage_->GetBodyAttr(QStringLiteral("hyperlinkcolor"));
  b.vLink = currentPage_->GetBodyAttr(QStringLiteral("visitlinkcolor"));
  b.aLink = currentPage_->GetBodyAttr(QStringLiteral("activelinkcolor"));
  // A file URL: a path holding "#", "%" or blanks would not resolve as it is.
  const QString bg = currentPage_->GetBodyAttr(QStringLiteral("bgpreview"));
  if (!bg.isEmpty()) b.background = LocalFileUrl(bg, false);
  // Values outside the tables fall back to the first entry.
  b.backgroundRepeat = tableName(BgRepeatNames, BgRepeatCount,
                                 currentPage_->GetBodyAttrInt(QStringLiteral("repeat")), "repeat");
  b.backgroundPositionX =
      tableName(HorzPositionNames, int(std::size(HorzPositionNames)),
                currentPage_->GetBodyAttrInt(QStringLiteral("halign")), "left");
  b.backgroundPositionY =
      tableName(VertPositionNames, int(std::size(VertPositionNames)),
                currentPage_->GetBodyAttrInt(QStringLiteral("valign")), "top");
  wbEditor_->document()->setBody(b);
}

DesignElement* TfrmEditMain::AddComponentElements(TXMLWebComponent* c) {
  DesignDocument* doc = wbEditor_->document();
  const QString id = c->GetId();
  const QString z = QString::number(c->GetZOrder());

  DesignElement* content =
      doc->createElement(QStringLiteral("DIV"), DesignElementKind::Content, id,
                         QStringLiteral("SBCOMPONENT"));
  content->setBounds(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight());
  content->setStyle(QStringLiteral("cursor"), QStringLiteral("default"));
  content->setStyle(QStringLiteral("overflow"), QStringLiteral("hidden"));
  content->setStyle(QStringLiteral("zIndex"), z);
  content->setStyle(QStringLiteral("position"), QStringLiteral("absolute"));
  // The rendered box must equal the rectangle, borders included.
  content->setStyle(QStringLiteral("boxSizing"), QStringLiteral("border-box"));
  // The view shows no metafile: a picture object shows the picture it draws.
  if ((c->GetType() & 0x7F) == ckImage && IsMetafilePicture(c)) BuildComponentPreview(c, workingFolder_);
  content->setInnerHTML(ComponentToDesignHtml(c));
  const QString bg = c->GetAttr(QStringLiteral("bgcolor"));
  if (!bg.isEmpty()) content->setStyle(QStringLiteral("backgroundColor"), bg);
  const int bs = c->GetAttrInt(QStringLiteral("borderstyle"));
  if (bs != 0) {
    content->setStyle(QStringLiteral("borderWidth"), c->GetAttr(QStringLiteral("borderwidth")));
    content->setStyle(QStringLiteral("borderStyle"), BorderStyleCss(bs));
    content->setStyle(QStringLiteral("borderColor"), c->GetAttr(QStringLiteral("bordercolor")));
  }

  DesignElement* outline =
      doc->createElement(QStringLiteral("DIV"), DesignElementKind::Outline,
                         QStringLiteral("CMP-") + id, QStringLiteral("COMPARTNER"));
  outline->setBounds(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight());
  outline->setStyle(QStringLiteral("zIndex"), z);
  outline->setStyle(QStringLiteral("cursor"), QStringLiteral("default"));
  outline->setStyle(QStringLiteral("position"), QStringLiteral("absolute"));
  outline->setStyle(QStringLiteral("boxSizing"), QStringLiteral("border-box"));
  outline->setAttribute(QStringLiteral("leader"), id);
  outline->setStyle(QStringLiteral("overflow"), QStringLiteral("hidden"));
  if (c->GetLock() != 0) outline->setAttribute(QStringLiteral("locked"), QStringLiteral("true"));
  outline->setStyle(QStringLiteral("borderStyle"), QStringLiteral("solid"));
  outline->setStyle(QStringLiteral("borderWidth"), QStringLiteral("0"));
  outline->setStyle(QStringLiteral("borderColor"), QStringLiteral("#DDA0DD"));

  doc->insertAdjacent(content, QStringLiteral("beforeEnd"));
  doc->insertAdjacent(outline, QStringLiteral("beforeEnd"));
  return outline;
}

void TfrmEditMain::AddScrollSpacer() {
  DesignDocument* doc = wbEditor_->document();
  DesignElement* s = doc->createElement(QStringLiteral("SPAN"), DesignElementKind::Spacer,
                                        QString(), QString());
  s->setBounds(1, 3000, 1, 1);
  s->setStyle(QStringLiteral("position"), QStringLiteral("absolute"));
  doc->insertAdjacent(s, QStringLiteral("beforeEnd"));
}

void TfrmEditMain::UpdateGuide() {
  DesignDocument* doc = wbEditor_->document();
  const int w = std::max(10, GuideWidth);
  const int h = std::max(10, GuideHeight);
  DesignElement* guide = doc->getElementById(QStringLiteral("Guide"));
  if (ShowGuide) {
    if (!guide) {
      guide = doc->createElement(QStringLiteral("SPAN"), DesignElementKind::Guide,
                                 QStringLiteral("Guide"), QString());
      guide->setBounds(1, 1, w, h);
      guide->setStyle(QStringLiteral("position"), QStringLiteral("absolute"));
      guide->setStyle(QStringLiteral("borderStyle"), QStringLiteral("dashed"));
      guide->setStyle(QStringLiteral("borderWidth"), QStringLiteral("1"));
      guide->setStyle(QStringLiteral("borderColor"), QStringLiteral("#A0DDDD"));
      doc->insertAdjacent(guide, QStringLiteral("afterBegin"));
    } else {
      guide->setPosWidth(w);
      guide->setPosHeight(h);
    }
  } else if (guide) {
    doc->removeElement(guide);
  }
}

void TfrmEditMain::SetGridVisible(bool on) {
  wbEditor_->document()->setGrid(on, GridSize, ColorToHtml(GridColor));
}

void TfrmEditMain::RefreshStyleSheets() {
  if (!CurrentSite) return;
  QStringList texts;
  if (TXMLWebCssStyle* css = CurrentSite->GetCssStyle())
    for (int i = 0; i < css->GetCount(); ++i)
      if (TXMLWebCssObject* item = css->GetItem(i)) texts << item->GetCssText();
  wbEditor_->document()->applyStyleSheets(texts);
}

void TfrmEditMain::AddObjectNode(TXMLWebComponent* c) {
  QTreeWidgetItem* root = objectRoot();
  if (!root || !c) return;
  treeUpdate_ = true;
  auto* item = new ObjectNodeItem(objectNodes_, c->GetId());
  item->setData(0, kComponentRole, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  if (c->IsGlobal()) item->setForeground(0, QBrush(Qt::darkGreen));
  root->insertChild(0, item);
  // The first node with the id is this one now.
  item->enter();
  treeUpdate_ = false;
}

void TfrmEditMain::RefreshZOrders() {
  if (!currentPage_) return;
  DesignDocument* doc = wbEditor_->document();
  const int count = currentPage_->GetComponentCount();
  const QString zIndex = QStringLiteral("zIndex");
  QHash<QString, int> zOf;
  zOf.reserve(count);
  for (int i = 0; i < count; ++i) {
    TXMLWebComponent* c = currentPage_->GetComponent(i);
    const QString id = c->GetId();
    const int zorder = c->GetZOrder();
    const QString z = QString::number(zorder);
    zOf.insert(id, zorder);
    for (DesignElement* e : {doc->getElementById(id), doc->getElementById(QStringLiteral("CMP-") + id)})
      if (e && e->style(zIndex) != z) e->setStyle(zIndex, z);
  }
  // The object tree lists the topmost object first; each node's place is
  // read once, and a tree already in order is left alone.
  QTreeWidgetItem* root = objectRoot();
  if (!root) return;
  std::vector<std::pair<int, QTreeWidgetItem*>> nodes;
  nodes.reserve(size_t(root->childCount()));
  bool ordered = true;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* node = root->child(i);
    const int z = zOf.value(node->text(0));
    if (!nodes.empty() && nodes.back().first < z) ordered = false;
    nodes.emplace_back(z, node);
  }
  if (ordered) return;
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(nodes.size()));
  for (const auto& n : nodes) items.append(n.second);
  treeUpdate_ = true;
  root->takeChildren();
  root->addChildren(items);
  treeUpdate_ = false;
  // Nodes taken out and put back lose their highlight.
  syncObjectTree();
}

void TfrmEditMain::RefreshComponentView(TXMLWebComponent* c, bool positionChanged, bool refresh,
                                        bool sizeChanged) {
  DesignDocument* doc = wbEditor_->document();
  DesignElement* content = doc->getElementById(c->GetId());
  DesignElement* outline = doc->getElementById(QStringLiteral("CMP-") + c->GetId());
  const QString z = QString::number(c->GetZOrder());
  if (positionChanged || sizeChanged) {
    for (DesignElement* e : {content, outline})
      if (e) e->setBounds(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight());
    // The next gesture starts from where the object now is.
    for (const SelectionList* list : {&selection_, &groupMates_}) {
      TSelectObject* r = findRecord(*list, c->GetId());
      if (!r || !content) continue;
      r->left = content->posLeft();
      r->top = content->posTop();
      r->width = content->posWidth();
      r->height = content->posHeight();
    }
  }
  const int kind = c->GetType() & 0x7F;
  // A metafile is drawn at the size its object shows it.
  const bool metafile = kind == ckImage && (refresh || sizeChanged) && IsMetafilePicture(c);
  if (content && (refresh || (sizeChanged && (kind == ckShape || kind == ckRoundRect ||
                                             kind == ckEllipse || metafile)))) {
    // Drawn pictures: the file the object names serves unless it is gone or
    // is the drawing made for attributes the object no longer has.
    if (kind == ckShape || kind == ckRoundRect || kind == ckEllipse || kind == ckArtText ||
        kind == ckImage) {
      const QString named = c->GetAttr(QStringLiteral("previewfile"));
      if (!QFileInfo(named).isFile() || (metafile && IsMetafileFile(named)) ||
          (c->GetDrawnFile() == named && c->GetDrawnKey() != DrawingKey(c)))
        BuildComponentPreview(c, workingFolder_);
    }
    content->setInnerHTML(ComponentToDesignHtml(c));
  }
  for (DesignElement* e : {content, outline})
    if (e) e->setStyle(QStringLiteral("zIndex"), z);
  if (content) {
    const int bs = c->GetAttrInt(QStringLiteral("borderstyle"));
    content->setStyle(QStringLiteral("borderWidth"), c->GetAttr(QStringLiteral("borderwidth")));
    content->setStyle(QStringLiteral("borderStyle"), BorderStyleCss(bs));
    content->setStyle(QStringLiteral("borderColor"), c->GetAttr(QStringLiteral("bordercolor")));
    content->setStyle(QStringLiteral("backgroundColor"), c->GetAttr(QStringLiteral("bgcolor")));
  }
}

void TfrmEditMain::RenameElements(TXMLWebComponent* c, const QString& oldId,
                                  const QString& newId) {
  DesignDocument* doc = wbEditor_->document();
  DesignElement* content = doc->getElementById(oldId);
  DesignElement* outline = doc->getElementById(QStringLiteral("CMP-") + oldId);
  for (const SelectionList* list : {&selection_, &groupMates_})
    if (TSelectObject* r = findRecord(*list, oldId)) r->id = newId;
  if (content) content->setId(newId);
  if (outline) {
    outline->setId(QStringLiteral("CMP-") + newId);
    outline->setAttribute(QStringLiteral("leader"), newId);
  }
  // Code objects and inline frames show their id.
  const int kind = c->GetType() & 0x7F;
  if (content && (kind == ckHtml || kind == ckIFrame))
    content->setInnerHTML(ComponentToDesignHtml(c));
}

void TfrmEditMain::UpdateUndoActions() {
  WUndoRedoList* list = currentPage_ ? currentPage_->GetUndoList() : nullptr;
  action("actUndo")->setEnabled(list && list->CanUndo());
  action("actRedo")->setEnabled(list && list->CanRedo());
}

void TfrmEditMain::actUndoExecute() {
  WUndoRedoList* list = currentPage_ ? currentPage_->GetUndoList() : nullptr;
  if (!list || !list->CanUndo()) return;
  // The objects it brings back name their files: each is judged once.
  const SiteFileScope files(ReferenceFolder());
  ClearSelection();
  withTreeSelectionHeld([&] { list->Undo(currentPage_); });
  UpdateUndoActions();
}

void TfrmEditMain::actRedoExecute() {
  WUndoRedoList* list = currentPage_ ? currentPage_->GetUndoList() : nullptr;
  if (!list || !list->CanRedo()) return;
  // The objects it brings back name their files: each is judged once.
  const SiteFileScope files(ReferenceFolder());
  ClearSelection();
  withTreeSelectionHeld([&] { list->Redo(currentPage_); });
  UpdateUndoActions();
}

void TfrmEditMain::actLayerRenameExecute() {
  QTreeWidgetItem* item = tvComponents_->currentItem();
  if (!item || !item->parent()) return;
  editingObjectId_ = item->text(0);
  tvComponents_->editItem(item, 0);
}

void TfrmEditMain::ObjectRenamed(const QString& oldText, const QString& newText) {
  if (!currentPage_) return;
  const QString id = newText.trimmed();
  TXMLWebComponent* c = currentPage_->FindComponent(oldText);
  // The edited node is the one holding the object (another node may show
  // the typed text too).
  auto putBack = [&] {
    QTreeWidgetItem* root = objectRoot();
    treeUpdate_ = true;
    for (int i = 0; root && i < root->childCount(); ++i) {
      QTreeWidgetItem* n = root->child(i);
      if (n->data(0, kComponentRole).value<quintptr>() == reinterpret_cast<quintptr>(c))
        n->setText(0, oldText);
    }
    treeUpdate_ = false;
  };
  if (id.isEmpty() || !c) {
    putBack();
    return;
  }
  if (id == oldText) {
    // Only blanks around it: the node shows the id again and nothing is recorded.
    putBack();
    return;
  }
  TXMLWebComponent* other = currentPage_->FindComponent(id);
  if (other && other != c) {
    ShowMessageBox(this,
                   QStringLiteral("The new %1 name you selected is already in use.\r\n"
                                  "Please try a different name.")
                       .arg(QStringLiteral("component")),
                   MB_OK | MB_ICONWARNING);
    putBack();
    return;
  }
  // The node still shows the typed text; the rename puts the trimmed id there.
  putBack();
  auto item = std::make_unique<WItemRename>(oldText, id);
  item->Redo(currentPage_);
  currentPage_->GetUndoList()->Add(std::move(item));
  UpdateUndoActions();
}

void TfrmEditMain::actShowGridExecute() {
  ShowGrid = !ShowGrid;
  SetGridVisible(ShowGrid);
  action("actShowGrid")->setChecked(ShowGrid);
}

void TfrmEditMain::actSnapToGridExecute() {
  SnapToGrid = !SnapToGrid;
  action("actSnapToGrid")->setChecked(SnapToGrid);
}

void TfrmEditMain::actGuideBorderExecute() {
  ShowGuide = !ShowGuide;
  action("actGuideBorder")->setChecked(ShowGuide);
  UpdateGuide();
}

}  // namespace tavolin
