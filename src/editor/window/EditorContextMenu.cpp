// The design view's context menu: the editing commands for the objects
// under the pointer, prepared for the selection each time it opens.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

#include "editor/commands/EditorColor.h"
#include "editor/commands/EditorImage.h"
#include "editor/window/wHint.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebComponent.h"

namespace tavolin {

namespace {

// A menu item of its own that runs a window command: its visibility (and
// for the lock item its command) can change here without touching the menu
// bar's item of the same command.
QAction* mirrorItem(QMenu* menu, QAction* source) {
  auto* item = new QAction(source->text(), menu);
  item->setObjectName(QStringLiteral("pm") + source->objectName());
  item->setEnabled(source->isEnabled());
  QObject::connect(source, &QAction::changed, item, [item, source] {
    item->setText(source->text());
    item->setEnabled(source->isEnabled());
  });
  QObject::connect(item, &QAction::triggered, source, [source] { source->trigger(); });
  menu->addAction(item);
  return item;
}

}  // namespace

void TfrmEditMain::createContextMenu() {
  ContextPopUpMenu_ = new QMenu(this);
  ContextPopUpMenu_->setObjectName(QStringLiteral("ContextPopUpMenu"));
  QMenu* m = ContextPopUpMenu_;
  m->addAction(action("actCut"));
  m->addAction(action("actCopy"));
  // Paste from here lands at the point where the menu was opened.
  pmPaste_ = m->addAction(QStringLiteral("&Paste"));
  pmPaste_->setObjectName(QStringLiteral("pmPaste"));
  pmPaste_->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  pmPaste_->setShortcutContext(Qt::WidgetShortcut);
  connect(pmPaste_, &QAction::triggered, this, &TfrmEditMain::pmPasteClick);
  m->addAction(action("actDelete"));
  // One item for both lock commands: it runs whichever the selection calls for.
  pmLock_ = m->addAction(QString());
  pmLock_->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
  pmLock_->setShortcutContext(Qt::WidgetShortcut);
  connect(pmLock_, &QAction::triggered, this, [this] {
    if (QAction* a = action(lockBinding_)) a->trigger();
  });
  bindLockItem(QStringLiteral("actLock"));
  m->addSeparator();
  pmIncludeAll_ = mirrorItem(m, action("actIncludeAll"));
  pmIncludeOn_ = mirrorItem(m, action("actIncludeOn"));
  m->addSeparator();
  QMenu* align = m->addMenu(QStringLiteral("Align"));
  for (const char* name :
       {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignAll"})
    align->addAction(action(QString::fromLatin1(name)));
  QMenu* layer = m->addMenu(QStringLiteral("Layer"));
  for (const char* name : {"ActMoveFront", "ActMoveBack", "ActMoveAllFront", "ActMoveAllBack"})
    layer->addAction(action(QString::fromLatin1(name)));
  pmSize_ = mirrorItem(m, action("actSize"));
  // "Image Transform", shown for a single picture.
  InstallImageCommands(this, m);
  colors_ = new TColorCommands(this);
  colors_->Install(findChild<QToolBar*>(QStringLiteral("tbxMainToolBar")), m);
  pmHyperLink_ = mirrorItem(m, action("actHyperLink"));
  m->addSeparator();
  pmEditComponent_ = mirrorItem(m, action("actEditComponent"));
  m->addAction(action("actProperties"));
}

void TfrmEditMain::bindLockItem(const QString& name) {
  lockBinding_ = name;
  if (QAction* a = action(name)) pmLock_->setText(a->text());
}

void TfrmEditMain::PrepareContextMenu() {
  if (!ContextPopUpMenu_) return;
  // Cut, Copy, Delete and the include commands take their states now: the
  // page count may have changed since the selection did.
  actClipboardUpdate();
  pmPaste_->setEnabled(CanPaste());

  const bool any = !selection_.empty();
  bindLockItem(QStringLiteral("actLock"));
  pmLock_->setEnabled(any);
  pmSize_->setVisible(false);
  pmHyperLink_->setVisible(false);
  pmEditComponent_->setVisible(false);
  colors_->ThumbnailUpdate();
  pmIncludeAll_->setVisible(any);
  pmIncludeOn_->setVisible(any);
  if (!any) return;

  if (selection_.size() >= 2) pmSize_->setVisible(true);
  const bool allLocked =
      std::all_of(selection_.begin(), selection_.end(), [](const auto& r) { return r->locked; });
  bindLockItem(allLocked ? QStringLiteral("actUnlock") : QStringLiteral("actLock"));
  if (selection_.size() != 1) return;
  // One object: its link and its own editor, captioned by kind.
  const int kind = selection_.front()->object ? selection_.front()->object->GetType() & 0x7F : 0;
  pmHyperLink_->setVisible(IsLinkableKind(kind));
  pmEditComponent_->setVisible(!EditCommandCaption(kind).isEmpty());
}

void TfrmEditMain::ShowContextMenu(const QPoint& globalPos) {
  PrepareContextMenu();
  ContextPopUpMenu_->popup(globalPos);
}

}  // namespace tavolin
