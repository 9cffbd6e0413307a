/*
 * Builds four actions on the editor window: link styles, the site map, options and grid
 * preferences. Each is wired to a member that rechecks its enabled state and then opens a dialog
 * from the dialog table. install spreads them over the Format menu, the Edit menu and a new Tools
 * menu. updateActions derives the enabled state again on caption changes and whenever those menus
 * open, and link styles and the site map also need an open site. After the grid dialog, the global
 * grid flags are pushed back into the window and its check actions.
 */
#include "editor/commands/EditorTools.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

namespace tavolin {

ToolsCommands::ToolsCommands(TfrmEditMain* window) : QObject(window), window_(window) {
  // One helper serves all four commands through a member-function pointer; each action is parented
  // to and added to the window.
  auto make = [this](const char* name, const QString& caption, void (ToolsCommands::*slot)()) {
    auto* a = new QAction(caption, window_);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    window_->addAction(a);
    return a;
  };
  actTextLink_ = make("actTextLink", QStringLiteral("Text Link &Style Sheet..."), &ToolsCommands::actTextLinkExecute);
  mSiteMap_ = make("mSiteMap", QStringLiteral("Sitemap..."), &ToolsCommands::mSiteMapClick);
  mOptions_ = make("mOptions", QStringLiteral("Options..."), &ToolsCommands::mOptionsClick);
  actGridPref_ = make("actGridPref", QStringLiteral("Grid &Preferences..."), &ToolsCommands::actGridPrefExecute);
  updateActions();
  // A site opened or closed, a page switched: the caption follows, and so do these.
  connect(window_, &TfrmEditMain::captionChanged, this, &ToolsCommands::updateActions);
}

void ToolsCommands::install(QMenuBar* bar, QMenu* editMenu, QMenu* formatMenu) {
  if (formatMenu) {
    const QList<QAction*> existing = formatMenu->actions();
    // Link styles go first in the Format menu, or are appended when the menu is empty.
    formatMenu->insertAction(existing.isEmpty() ? nullptr : existing.first(), actTextLink_);
    connect(formatMenu, &QMenu::aboutToShow, this, &ToolsCommands::updateActions);
  }
  if (editMenu) {
    // The same command, shown in the Edit menu under a menu caption of its own.
    auto* settings = new QAction(QStringLiteral("Settings..."), editMenu);
    connect(settings, &QAction::triggered, actGridPref_, &QAction::trigger);
    connect(actGridPref_, &QAction::changed, settings, [this, settings] { settings->setEnabled(actGridPref_->isEnabled()); });
    editMenu->addAction(settings);
  }
  if (bar) {
    tools_ = bar->addMenu(QStringLiteral("&Tools"));
    tools_->setObjectName(QStringLiteral("mTools"));
    tools_->addAction(mSiteMap_);
    tools_->addSeparator();
    tools_->addAction(mOptions_);
    connect(tools_, &QMenu::aboutToShow, this, &ToolsCommands::updateActions);
  }
}

void ToolsCommands::updateActions() {
  const TEditorDialogs& r = EditorDialogs();
  const bool site = CurrentSite != nullptr;
  // Options and grid preferences need only their dialog; these two also need an open site.
  actTextLink_->setEnabled(site && bool(r.linkStyles));
  mSiteMap_->setEnabled(site && bool(r.siteMap));
  mOptions_->setEnabled(bool(r.options));
  actGridPref_->setEnabled(bool(r.gridPreferences));
}

void ToolsCommands::actTextLinkExecute() {
  updateActions();
  if (!actTextLink_->isEnabled()) return;
  // Only an accepted dialog reloads the style sheets and the title.
  if (EditorDialogs().linkStyles(window_, CurrentSite)) {
    window_->RefreshStyleSheets();
    window_->UpdateTitle();
  }
}

void ToolsCommands::mSiteMapClick() {
  updateActions();
  if (!mSiteMap_->isEnabled()) return;
  if (EditorDialogs().siteMap(window_, CurrentSite)) window_->UpdateTitle();
}

void ToolsCommands::mOptionsClick() {
  updateActions();
  if (mOptions_->isEnabled()) EditorDialogs().options(window_);
}

void ToolsCommands::actGridPrefExecute() {
  updateActions();
  if (!actGridPref_->isEnabled()) return;
  bool gridChanged = false;
  // The dialog starts from the global ShowGrid and may report a new size or colour through
  // gridChanged and a new visibility through showGrid.
  bool showGrid = ShowGrid;
  if (!EditorDialogs().gridPreferences(window_, &gridChanged, &showGrid)) return;
  // A new size or colour: the grid is drawn again.
  if (gridChanged) {
    window_->SetGridVisible(false);
    // Tested before any visibility change below, so a grid being hidden by this dialog is not
    // redrawn here.
    if (ShowGrid) window_->SetGridVisible(true);
  }
  // E.g. ShowGrid true and the dialog returns false: the global becomes false, the grid is hidden
  // and actShowGrid is unchecked.
  if (showGrid != ShowGrid) {
    ShowGrid = showGrid;
    window_->SetGridVisible(ShowGrid);
    window_->action(QStringLiteral("actShowGrid"))->setChecked(ShowGrid);
  }
  // Guide and snap are synced from their globals on every accepted dialog, whether or not they
  // changed.
  window_->action(QStringLiteral("actGuideBorder"))->setChecked(ShowGuide);
  window_->UpdateGuide();
  window_->action(QStringLiteral("actSnapToGrid"))->setChecked(SnapToGrid);
}

ToolsCommands* InstallToolsCommands(TfrmEditMain* window, QMenuBar* bar, QMenu* editMenu, QMenu* formatMenu) {
  auto* commands = new ToolsCommands(window);
  commands->install(bar, editMenu, formatMenu);
  return commands;
}

}  // namespace tavolin
