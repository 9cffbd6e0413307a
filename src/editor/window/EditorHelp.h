#pragma once
// The Help menu: the program's own help pages (HTML in the data folder)
// shown in the help window, the home page and the About box; and the
// toolbar's pictures, taken from the desktop's icon theme by their standard
// names, with pictures of our own where the theme has none.

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QIcon;
class QMenuBar;
class QString;
class QToolBar;

namespace tavolin {

class HelpWindow;
class TfrmEditMain;

// The help file's start page (AppFolder + "Help/index.html").
QString HelpIndexFile();
// The theme's icon of that name, else data/Icons/<name>.png, else none.
QIcon ThemedIcon(const QString& name);

class HelpCommands : public QObject {
  Q_OBJECT
 public:
  explicit HelpCommands(TfrmEditMain* window);
  // The Help menu at the end of the menu bar.
  void install(QMenuBar* bar);

  void actContentExecute();
  void actHomePageExecute();
  void actAboutExecute();
  void mTestClick();

  // The help window once the help has been shown, else none.
  HelpWindow* helpWindow() const;

  // Opens the home page's address in place of the desktop (tests); empty:
  // the desktop opens it.
  using UrlOpener = std::function<bool(const QString& address)>;
  void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

 private:
  TfrmEditMain* window_;
  UrlOpener opener_;
  QPointer<HelpWindow> helpWindow_;
  QAction* actContent_ = nullptr;
  QAction* actHomePage_ = nullptr;
  QAction* actAbout_ = nullptr;
  QAction* mWelcome_ = nullptr;
  QAction* mTest_ = nullptr;
};

HelpCommands* InstallHelpCommands(TfrmEditMain* window, QMenuBar* bar);
// Gives the main toolbar's commands their pictures; the New button keeps its text beside it.
void InstallToolbarIcons(TfrmEditMain* window, QToolBar* toolBar);

}  // namespace tavolin
