/*
 * Tests of the editor's Help menu and its neighbours on a fixture site: the order and captions of
 * the menu bar, the help window the contents command opens from the program's folder, the home
 * page handed to the desktop opener, the About box, the toolbar pictures, and the links between
 * the shipped help pages. HelpMenuTest swaps the About dialog for one that only counts its calls,
 * so no modal box appears. Single tests replace the desktop opener and clear it again through a
 * local guard's destructor. The fixture's recorded message boxes show what the user was told, and
 * an empty list means nothing was told.
 */
#include "editor/window/EditorDialogs.h"
#include "editor/window/EditorHelp.h"
#include "editor/window/HelpWindow.h"
#include "forms/site/wAbout.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include "forms/SiteDialogTestUtil.h"
#include "common/TestEnv.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "model/gwGlobal.h"
#include "platform/DesktopOpen.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

// Each action's text, with "-" for a separator so the list shows where the menu is divided.
// visibleOnly skips hidden actions, so passing false also lists items the user never sees.
QStringList captions(const QMenu* menu, bool visibleOnly = true) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (!visibleOnly || a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// The menu of the first top-level action whose text equals title, ampersand included. Returns null
// when there is none, and callers check that with ASSERT_NE before using the menu.
QMenu* menuNamed(QMenuBar* bar, const QString& title) {
  for (QAction* a : bar->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

// Members are built in declaration order, so dialogs changes the about hook before f makes the
// editor. The new hook only counts its calls.
struct HelpMenuTest : ::testing::Test {
  int abouts = 0;
  test::ScopedEditorDialogs dialogs{[this](TEditorDialogs& r) {
    r.about = [this](QWidget*) { ++abouts; };
  }};
  EditorSiteFixture f{"plain.wss"};
  // Looked up by type among the editor's children on each call, so it returns null if the editor
  // holds no HelpCommands.
  HelpCommands* help() const { return f.editor->findChild<HelpCommands*>(); }
};

TEST_F(HelpMenuTest, MenusFollowTheCommandTable) {
  QMenuBar* bar = f.editor->menuBar();
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  // &Help must come straight after &Tools and must also be the last title.
  EXPECT_EQ(titles.indexOf("&Tools") + 1, titles.indexOf("&Help"));
  EXPECT_EQ(titles.last(), "&Help");
  QMenu* helpMenu = menuNamed(bar, "&Help");
  ASSERT_NE(helpMenu, nullptr);
  // The help item names its key; the key itself is the command's alone.
  EXPECT_EQ(captions(helpMenu), QStringList({"&Tavolin Help\tF1", "-", "Tavolin &Home Page", "&About..."}));
  // With hidden items counted, &Welcome... and Test come first, and the visible list above leaves
  // them out.
  EXPECT_EQ(captions(helpMenu, false).mid(0, 2), QStringList({"&Welcome...", "Test"}));
  // The command bound to F1 has its own caption, different from the menu item's.
  EXPECT_EQ(f.editor->action("actContent")->text(), "&Content");
  EXPECT_EQ(f.editor->action("actContent")->shortcut(), QKeySequence(Qt::Key_F1));
  QMenu* format = menuNamed(bar, "For&mat");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->actions().first()->text(), "Text Link &Style Sheet...");
  QMenu* file = menuNamed(bar, "&File");
  ASSERT_NE(file, nullptr);
  const QStringList fileItems = captions(file);
  // Among the visible File items, Save as Template... must come directly after Save as Bac&kup....
  EXPECT_EQ(fileItems.indexOf("Save as Bac&kup...") + 1, fileItems.indexOf("Save as Template..."));
}

// The help is shown in the program's own window on its contents page, with
// no desktop browser asked; the home page goes to the browser.
TEST_F(HelpMenuTest, ContentShowsTheOwnHelpPagesInTheHelpWindow) {
  QStringList opened;
  // Records the address instead of opening it, so any call shows up as an entry in opened.
  help()->setUrlOpener([&](const QString& address) {
    opened << address;
    return true;
  });
  f.editor->action("actContent")->trigger();
  EXPECT_TRUE(opened.isEmpty());
  HelpWindow* window = help()->helpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // AppFolder is joined to the path with no separator added, so it already ends with one.
  EXPECT_EQ(window->browser()->source().toLocalFile(), AppFolder + "Help/index.html");
  EXPECT_EQ(window->windowTitle(), "Tavolin Help");
  f.editor->action("actHomePage")->trigger();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.last().startsWith("https://"));
  EXPECT_TRUE(f.boxes->boxes.isEmpty());

  // Without the help pages the command says so.
  AppFolder = test::makeTempDir("nohelp");
  // AppFolder now names a folder just made for the test, with no Help pages in it, so the command
  // must tell the user in exactly one box.
  f.editor->action("actContent")->trigger();
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_TRUE(f.boxes->boxes[0].text.startsWith("The help pages are not installed"));
}

// Qt's warnings while a test runs.
QStringList& warnings() {
  // Shared by keepWarning and the test; the test clears it before it starts listening.
  static QStringList list;
  return list;
}

// Only warnings are kept, and nothing is passed on to the handler that was installed before.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg) warnings() << text;
}

// On a desktop with no web browser (its opener cannot be started, or gives
// up), F1 shows the help all the same, in one window however often it is
// asked for; the menu item shows the same window.
TEST_F(HelpMenuTest, F1ShowsTheHelpWithoutADesktopBrowser) {
  int calls = 0;
  // Every open fails at once with the reason from DesktopOpenerExitText(3). calls counts the
  // attempts, and the help must make none.
  SetDesktopOpener([&](const QUrl&, DesktopOpenFailed, QString* why) {
    ++calls;
    *why = DesktopOpenerExitText(3);
    return false;
  });
  // The destructor clears the replaced opener even when an ASSERT ends the test early.
  struct Restore {
    ~Restore() { SetDesktopOpener({}); }
  } restore;
  f.editor->show();
  f.editor->activateWindow();
  // Key clicks go to the focused widget, so the editor must be active before F1 is sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.editor.get(), test::kEventWaitMs));
  warnings().clear();
  const QtMessageHandler old = qInstallMessageHandler(keepWarning);
  // Falls back to the editor itself when no widget has focus.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : f.editor.get();
  QTest::keyClick(focus, Qt::Key_F1);
  // The old handler is put back right after the key, so only warnings raised while handling F1 are
  // kept.
  qInstallMessageHandler(old);
  // One F1, one help window, no desktop asked and nothing to tell.
  EXPECT_FALSE(warnings().join('\n').contains("Ambiguous")) << warnings().join('\n').toStdString();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
  HelpWindow* window = help()->helpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->browser()->source().toLocalFile(), AppFolder + "Help/index.html");
  EXPECT_TRUE(window->browser()->toPlainText().contains("Getting started"));
  // The menu item, after the reader went to another page, shows the same
  // window on the contents page again.
  window->follow(QUrl("limits.html"));
  // The relative name resolves against the folder of the page being shown.
  EXPECT_EQ(window->browser()->source().toLocalFile(), AppFolder + "Help/limits.html");
  QMenu* helpMenu = menuNamed(f.editor->menuBar(), "&Help");
  ASSERT_NE(helpMenu, nullptr);
  // Found by its object name mContent, not by the command name actContent, and it must reach the
  // same window.
  helpMenu->findChild<QAction*>("mContent")->trigger();
  EXPECT_EQ(help()->helpWindow(), window);
  // Exactly one HelpWindow among the editor's children, so showing the help again reuses the
  // window instead of making a new one.
  EXPECT_EQ(f.editor->findChildren<HelpWindow*>().size(), 1);
  EXPECT_EQ(window->browser()->source().toLocalFile(), AppFolder + "Help/index.html");
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
}

TEST_F(HelpMenuTest, TheHomePageGoesToTheDesktopAndAFailureIsTold) {
  QList<QUrl> targets;
  DesktopOpenFailed later;
  // Accepts every request and keeps the failure callback, so the test can later report a failure
  // the way the desktop does when it gives up.
  SetDesktopOpener([&](const QUrl& target, DesktopOpenFailed failed, QString*) {
    targets << target;
    later = failed;
    return true;
  });
  struct Restore {
    ~Restore() { SetDesktopOpener({}); }
  } restore;
  f.editor->action("actHomePage")->trigger();
  ASSERT_EQ(targets.size(), 1);
  EXPECT_EQ(targets[0].scheme(), "https");
  // Nothing is told while the open is still pending.
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
  ASSERT_TRUE(later);
  // Calling the kept callback acts as the late failure. The one box it raises must name the host
  // and the reason.
  later(DesktopOpenerExitText(4));
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_TRUE(f.boxes->boxes[0].text.contains(targets[0].host())) << f.boxes->boxes[0].text.toStdString();
  EXPECT_TRUE(f.boxes->boxes[0].text.contains("the browser could not open it")) << f.boxes->boxes[0].text.toStdString();
}

TEST_F(HelpMenuTest, AboutShowsTheBox) {
  f.editor->action("actAbout")->trigger();
  EXPECT_EQ(abouts, 1);
  // Built directly, with no modal run, to read its title and version label.
  TfrmAbout box;
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_EQ(box.lblVersion->text(), "Tavolin Version 3.22");
}

TEST_F(HelpMenuTest, ToolbarCommandsHavePictures) {
  // Every listed toolbar command must exist and carry a non-null icon, and the command's name is
  // printed on failure.
  for (const char* name : {"actFileNew", "actFileLoad", "actFileSave", "actUndo", "actRedo", "actFilePublish"}) {
    QAction* a = f.editor->action(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_FALSE(a->icon().isNull()) << name;
  }
  // The pictures of our own exist for every name the toolbar asks for.
  for (const char* icon : {"document-new", "document-open", "document-save", "edit-undo", "edit-redo", "insert-text",
                           "insert-image", "draw-rectangle", "view-list-details", "insert-link", "color-picker",
                           "document-preview", "document-send", "help-contents", "help-about"})
    EXPECT_FALSE(QIcon(test::dataPath(QStringLiteral("Icons/%1.png").arg(QLatin1String(icon)))).isNull()) << icon;
}

TEST(HelpPages, EveryLocalLinkLeadsToAPage) {
  const QDir dir(test::dataPath("Help"));
  // Only the .html files directly in Help are checked.
  const QStringList pages = dir.entryList({"*.html"}, QDir::Files);
  ASSERT_TRUE(pages.contains("index.html"));
  // Captures href or src values that hold no quote, # or colon. Names with a scheme, such as
  // https: or mailto:, never match, and neither do names with a fragment. For example,
  // href="limits.html" yields limits.html, while href="files.html#import" is not checked at all.
  static const QRegularExpression link(R"re((?:href|src)="([^"#:]+)")re");
  for (const QString& page : pages) {
    const QString text = QString::fromUtf8(test::readAll(dir.filePath(page)));
    EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
    for (auto m = link.globalMatch(text); m.hasNext();) {
      const QString target = m.next().captured(1);
      // Each target is resolved against the Help folder and must be an existing file, not a
      // folder.
      EXPECT_TRUE(QFileInfo(dir.filePath(target)).isFile()) << page.toStdString() << " -> " << target.toStdString();
    }
  }
}

}  // namespace
}  // namespace tavolin
