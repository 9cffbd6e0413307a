#pragma once
// The site-wide commands of the editor window: link styles (Format menu), the
// site map and the options (Tools menu), grid preferences (Edit menu). Their
// dialogs come from the dialog table; a command whose dialog is missing stays
// disabled.

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace tavolin {

class TfrmEditMain;

class ToolsCommands : public QObject {
 public:
  explicit ToolsCommands(TfrmEditMain* window);

  // "Text Link &Style Sheet..." first in the Format menu, "Settings..."
  // (grid preferences) at the end of the Edit menu, and the Tools menu.
  void install(QMenuBar* bar, QMenu* editMenu, QMenu* formatMenu);

  void actTextLinkExecute();
  void mSiteMapClick();
  void mOptionsClick();
  void actGridPrefExecute();
  // Enables the commands whose dialogs are there (and that have a site).
  void updateActions();

  QAction* textLinkAction() const { return actTextLink_; }
  QAction* siteMapAction() const { return mSiteMap_; }
  QAction* optionsAction() const { return mOptions_; }
  QAction* gridPrefAction() const { return actGridPref_; }
  QMenu* toolsMenu() const { return tools_; }

 private:
  TfrmEditMain* window_;
  QAction* actTextLink_ = nullptr;
  QAction* mSiteMap_ = nullptr;
  QAction* mOptions_ = nullptr;
  QAction* actGridPref_ = nullptr;
  QMenu* tools_ = nullptr;
};

ToolsCommands* InstallToolsCommands(TfrmEditMain* window, QMenuBar* bar, QMenu* editMenu,
                                    QMenu* formatMenu);

}  // namespace tavolin
