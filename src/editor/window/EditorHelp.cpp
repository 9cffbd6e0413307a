/*
 * Creates the editor window's Help commands and gives the main toolbar its pictures. HelpCommands
 * is a child of the window. Its constructor makes the actions and adds them to the window so their
 * shortcuts act there. install then builds the Help menu, whose content item only forwards its
 * trigger to the F1 action. The help window is made on the first content request and held in a
 * QPointer, so if it is ever deleted the next request makes a new one. InstallToolbarIcons finds
 * actions by object name, so it must run after they exist.
 */
#include "editor/window/EditorHelp.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/HelpWindow.h"
#include "editor/window/wEditMain.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"

namespace tavolin {

namespace {
const char* const kHomePage = "https://tavolin.org/";
}

QString HelpIndexFile() { return AppFolder + QStringLiteral("Help/index.html"); }

QIcon ThemedIcon(const QString& name) {
  const QString own = AppFolder + QStringLiteral("Icons/") + name + QStringLiteral(".png");
  // The program's own PNG is only the fallback for QIcon::fromTheme. With neither a theme icon nor
  // the file, the result is a null icon, which InstallToolbarIcons takes to mean no picture.
  const QIcon fallback = QFileInfo(own).isFile() ? QIcon(own) : QIcon();
  return QIcon::fromTheme(name, fallback);
}

HelpCommands::HelpCommands(TfrmEditMain* window)
    : QObject(window), window_(window) {
  // A null slot leaves the action unconnected. Adding the action to the window lets its shortcut
  // act while the window is active.
  auto make = [this](const char* name, const QString& caption, void (HelpCommands::*slot)()) {
    auto* a = new QAction(caption, window_);
    a->setObjectName(QString::fromLatin1(name));
    if (slot) connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    window_->addAction(a);
    return a;
  };
  actContent_ = make("actContent", QStringLiteral("&Content"), &HelpCommands::actContentExecute);
  actContent_->setShortcut(QKeySequence(Qt::Key_F1));
  actContent_->setIcon(ThemedIcon(QStringLiteral("help-contents")));
  actHomePage_ = make("actHomePage", QStringLiteral("Tavolin &Home Page"), &HelpCommands::actHomePageExecute);
  actAbout_ = make("actAbout", QStringLiteral("&About..."), &HelpCommands::actAboutExecute);
  actAbout_->setIcon(ThemedIcon(QStringLiteral("help-about")));
  // Two items kept hidden: a welcome that does nothing and a look at the design view's page.
  mWelcome_ = make("mWelcome", QStringLiteral("&Welcome..."), nullptr);
  mWelcome_->setVisible(false);
  mTest_ = make("mTest", QStringLiteral("Test"), &HelpCommands::mTestClick);
  mTest_->setVisible(false);
}

void HelpCommands::install(QMenuBar* bar) {
  if (!bar) return;
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mHelp"));
  help->addAction(mWelcome_);
  help->addAction(mTest_);
  // The help command shows its menu caption of its own. F1 belongs to the
  // command alone: a second owner makes the key ambiguous and then it does
  // nothing, so the item only names the key.
  auto* content = new QAction(QStringLiteral("&Tavolin Help"), help);
  content->setObjectName(QStringLiteral("mContent"));
  content->setIcon(actContent_->icon());
  // A tab character makes the menu draw what follows in its key column, for example "&Tavolin
  // Help", tab, "F1". The key text is read from actContent_, so a changed shortcut shows here too.
  content->setText(content->text() + QLatin1Char('\t') + actContent_->shortcut().toString(QKeySequence::NativeText));
  connect(content, &QAction::triggered, actContent_, &QAction::trigger);
  help->addAction(content);
  help->addSeparator();
  help->addAction(actHomePage_);
  help->addAction(actAbout_);
}

void HelpCommands::actContentExecute() {
  const QString file = HelpIndexFile();
  // This is checked on every call. Without index.html, a message names the full path and no window
  // is made.
  if (!QFileInfo(file).isFile()) {
    ShowInfoMessageFor(window_, QStringLiteral("The help pages are not installed: ") + file);
    return;
  }
  // The help's own window, made once and shown again on every call; it
  // needs no desktop browser.
  if (!helpWindow_) helpWindow_ = new HelpWindow(QFileInfo(file).absolutePath(), window_);
  helpWindow_->showPage();
}

HelpWindow* HelpCommands::helpWindow() const { return helpWindow_.data(); }

void HelpCommands::actHomePageExecute() {
  const QString address = QString::fromLatin1(kHomePage);
  // An opener set by setUrlOpener replaces OpenUrlInBrowser. A false answer from either one shows
  // the message.
  if (!(opener_ ? opener_(address) : OpenUrlInBrowser(address)))
    ShowInfoMessageFor(window_, QStringLiteral("No browser could show ") + address);
}

void HelpCommands::actAboutExecute() {
  if (const auto& about = EditorDialogs().about) about(window_);
}

void HelpCommands::mTestClick() {
  DesignView* view = window_->designView();
  if (!view) return;
  // The answer arrives later through the callback. The QPointer lets it drop the message if the
  // main window has gone by then, and an empty answer shows nothing.
  QPointer<TfrmEditMain> w(window_);
  view->runInProgramWorld(QStringLiteral("document.body ? document.body.outerHTML : ''"),
                          [w](const QVariant& html) {
                            if (w && !html.toString().isEmpty()) ShowInfoMessageFor(w, html.toString());
                          });
}

HelpCommands* InstallHelpCommands(TfrmEditMain* window, QMenuBar* bar) {
  // The window owns the returned object as its child. The pointer gives access to setUrlOpener and
  // helpWindow.
  auto* commands = new HelpCommands(window);
  commands->install(bar);
  return commands;
}

void InstallToolbarIcons(TfrmEditMain* window, QToolBar* toolBar) {
  if (!window || !toolBar) return;
  static const struct {
    const char* action;
    const char* icon;
  } pictures[] = {
      {"actFileNew", "document-new"},        {"actFileLoad", "document-open"},
      {"actFileSave", "document-save"},      {"actUndo", "edit-undo"},
      {"actRedo", "edit-redo"},              {"tbInsertText", "insert-text"},
      {"tbsImageSubmenu", "insert-image"},   {"actInsertImage", "insert-image"},
      {"tbInsertShapeSub", "draw-rectangle"}, {"actInsertNavBar", "view-list-details"},
      {"actHyperLink", "insert-link"},       {"tbColorPicker", "color-picker"},
      {"actFilePreview", "document-preview"}, {"actFilePublish", "document-send"},
  };
  // Names with no action in the window are skipped, and a null icon leaves the action's existing
  // picture in place.
  for (const auto& p : pictures)
    if (QAction* a = window->action(QString::fromLatin1(p.action))) {
      const QIcon icon = ThemedIcon(QString::fromLatin1(p.icon));
      if (!icon.isNull()) a->setIcon(icon);
    }
  toolBar->setIconSize(QSize(24, 24));
  toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Buttons without a picture keep their text; New and the navigation bar show both.
  for (QAction* a : toolBar->actions()) {
    // Separators and widgets on the bar have no QToolButton and are passed over.
    auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(a));
    if (!b) continue;
    const QString name = a->objectName();
    if (a->icon().isNull())
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (name == QLatin1String("actFileNew") || name == QLatin1String("actInsertNavBar"))
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
}

}  // namespace tavolin
