/*
 * Lets the editor window place pictures from an image library, either through a drag whose data
 * carries an "SMDD" flag block and a local file URL, or through a menu command that opens the
 * library window. LibraryCommands owns one action on the window. The action is enabled only while
 * the dialog table provides an imageLibrary factory, and this is rechecked on each caption change
 * and before each run. The library window is made on the first run and kept in a guarded pointer,
 * so it is built again only after it has been destroyed. Both the drop path and the window's
 * callback end in InsertLibraryImage.
 */
#include "editor/commands/EditorLibrary.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

namespace tavolin {

// Flags {1,1,…} with a picture file insert it as the background at the drop point, and {1,0,…}
// insert it as an ordinary picture there; a first byte other than 1, fewer than 3 bytes, or a
// non-local URL returns false.
bool DropLibraryPicture(TfrmEditMain* window, const QMimeData* data, QPoint client) {
  if (!window || !data || !data->hasFormat(QStringLiteral("SMDD"))) return false;
  const QByteArray flags = data->data(QStringLiteral("SMDD"));
  if (flags.size() < 3 || flags.at(0) != 1) return false;
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
  TwImageInfo info;
  info.FileName = urls.first().toLocalFile();
  // A file whose size cannot be read is not inserted and gives false.
  if (!GetPictureSize(info.FileName, info.Width, info.Height)) return false;
  window->InsertLibraryImage(client.x(), client.y(), flags.at(1) == 1, info);
  return true;
}

LibraryCommands::LibraryCommands(TfrmEditMain* window) : QObject(window), window_(window) {
  action_ = new QAction(QStringLiteral("From &library..."), window_);
  action_->setObjectName(QStringLiteral("actInsertLibrary"));
  connect(action_, &QAction::triggered, this, &LibraryCommands::actInsertLibraryExecute);
  window_->addAction(action_);
  connect(window_, &TfrmEditMain::captionChanged, this, &LibraryCommands::updateActions);
  updateActions();
}

void LibraryCommands::install(QMenu* insertMenu, QToolBar* toolBar) {
  // Places action_ right after the "actInsertImage" item, or at the end when that item is last,
  // because insertAction with null appends; the result tells the callers to stop at the first menu
  // that held it.
  auto after = [this](QMenu* menu) {
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i)
      if (items[i]->objectName() == QLatin1String("actInsertImage")) {
        menu->insertAction(i + 1 < items.size() ? items[i + 1] : nullptr, action_);
        return true;
      }
    return false;
  };
  if (insertMenu)
    for (QAction* a : insertMenu->actions())
      if (a->menu() && after(a->menu())) break;
  // Only toolbar buttons that have a drop-down menu are searched; the same action can sit in both
  // this menu and the Insert submenu.
  if (toolBar)
    for (QAction* a : toolBar->actions())
      if (auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(a)))
        if (b->menu() && after(b->menu())) break;
}

void LibraryCommands::updateActions() { action_->setEnabled(bool(EditorDialogs().imageLibrary)); }

void LibraryCommands::actInsertLibraryExecute() {
  // Recomputing the state first means a trigger that arrives while the factory is unset does
  // nothing.
  updateActions();
  if (!action_->isEnabled()) return;
  if (!library_) {
    // The library window can call back after the editor window is gone; the guarded pointer is
    // null then and the insert is skipped.
    QPointer<TfrmEditMain> w(window_);
    library_ = EditorDialogs().imageLibrary(window_, [w](int x, int y, bool background,
                                                         const TwImageInfo& info) {
      if (w) w->InsertLibraryImage(x, y, background, info);
    });
  }
  // The factory may give no window, and then nothing is shown.
  if (!library_) return;
  library_->show();
  library_->raise();
  library_->activateWindow();
}

// The commands object is a child of the window, so the window deletes it.
LibraryCommands* InstallLibraryCommands(TfrmEditMain* window, QMenu* insertMenu, QToolBar* toolBar) {
  auto* commands = new LibraryCommands(window);
  commands->install(insertMenu, toolBar);
  return commands;
}

}  // namespace tavolin
