#pragma once
// The site-wide dialogs of the editor window: link styles (Format menu), the
// site map and the options (Tools menu), grid preferences (Edit menu), and
// the small dialogs other commands ask (the rotation angle). The
// dialogs live beside the editor; the program hands them in, and a command
// whose dialog is missing stays disabled.

#include <QObject>

#include <functional>

class QAction;
class QImage;
class QMimeData;
class QMenu;
class QMenuBar;
class QWidget;

namespace tavolin {

class TXMLWebSite;
class TfrmEditMain;
struct TwImageInfo;

struct SiteDialogRunners {
  // Each returns whether the dialog's OK changed something.
  std::function<bool(QWidget* parent, TXMLWebSite* site)> linkStyles;
  std::function<bool(QWidget* parent, TXMLWebSite* site)> siteMap;
  std::function<bool(QWidget* parent)> options;
  // The grid settings store what they change themselves; the display choice
  // and whether size or colour changed come back for the design view.
  std::function<bool(QWidget* parent, bool* gridChanged, bool* showGrid)> gridPreferences;
  // "Rotate": true on OK with the angle in degrees clockwise.
  std::function<bool(QWidget* parent, int* angle)> imageRotate;
  // "Select a Template": the chosen template's site file, empty when cancelled.
  std::function<QString(QWidget* parent)> templateChooser;
  // "Save as Template" for a snapshot of the page and a proposed name: true
  // on OK with the template's folder and the encoded preview.
  std::function<bool(QWidget* parent, const QImage& snapshot, const QString& name, QString* folder,
                     QString* preview)>
      templateSave;
  // Builds the "Image Library" window, which calls insert for a picture it
  // places; the editor keeps the window for the rest of the run.
  using LibraryInsert = std::function<void(int x, int y, bool asBackground, const TwImageInfo& info)>;
  std::function<QWidget*(QWidget* parent, LibraryInsert insert)> imageLibrary;
  // The About box.
  std::function<void(QWidget* parent)> about;
};
void SetSiteDialogRunners(SiteDialogRunners runners);
const SiteDialogRunners& GetSiteDialogRunners();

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
