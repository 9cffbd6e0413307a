// The editor window's menu bar and main toolbar against the command table:
// every menu, item, submenu and separator in its place with the shortcut the
// table gives; the Delete key shown on both commands that own it and acting
// once; Group and UnGroup enabled only where they can act.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "common/AccessKeys.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"

using namespace tavolin;

namespace {

struct TableFixture : test::EditorSiteFixture {
  TableFixture() : EditorSiteFixture(QStringLiteral("select.wss")) {}
};

// One line per item: its caption, a tab and its shortcut when it has one;
// "-" for a separator; a submenu's items follow it, indented; hidden items
// are marked.
void outline(const QMenu* menu, int depth, QStringList* out) {
  const QString indent(depth * 2, QLatin1Char(' '));
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      *out << indent + "-";
      continue;
    }
    QString line = indent + a->text();
    if (!a->shortcut().isEmpty()) line += "\t" + a->shortcut().toString(QKeySequence::PortableText);
    if (!a->isVisible()) line += " (hidden)";
    *out << line;
    // The recent files change with the machine; the table gives no items.
    if (a->menu() && a->text() != "&Recent Files") outline(a->menu(), depth + 1, out);
  }
}

QStringList menuBarOutline(const QMenuBar* bar) {
  QStringList out;
  for (const QAction* top : bar->actions()) {
    out << top->text();
    if (top->menu()) outline(top->menu(), 1, &out);
  }
  return out;
}

TEST(CommandTable, MenuBarFollowsTheTableWithItsShortcuts) {
  TableFixture f;
  const QStringList expected = {
      "&File",
      "  &New Site",
      "  New Site from &Template...",
      "  -",
      "  &Open...\tCtrl+O",
      "  &Recent Files",
      "  -",
      "  &Save\tCtrl+S",
      "  Save &As...",
      "  Save as Bac&kup...",
      "  Save as Template...",
      "  -",
      "  &Import",
      "    HTML Page...",
      "    Page from Another Project...",
      "    Tavolin V1.x File...",
      "  Export to &Html...",
      "  -",
      "  Pre&view in Browser\tF5",
      "  Pu&blish...\tF4",
      "  -",
      "  Send Page by E&mail",
      "  -",
      "  &Print...",
      "  Page Set&up...",
      "  -",
      "  &Exit",
      "&Edit",
      "  &Undo\tCtrl+Z",
      "  &Redo\tCtrl+Y",
      "  -",
      "  Cu&t\tCtrl+X",
      "  &Copy\tCtrl+C",
      "  &Paste\tCtrl+V",
      "  &Delete\tDel",
      "  Select All\tCtrl+A",
      "  -",
      "  &Include on all pages",
      "  Include on...",
      "  -",
      "  &Lock\tCtrl+L",
      "  Lock &All",
      "  Unloc&k All",
      "  -",
      "  Show &Grid",
      "  S&nap to Grid",
      "  Show Guide &Border",
      "  Settings...",
      // The page list is filled each time the menu opens, between its separators.
      "&Page",
      "  &Add New Page",
      "  &Clone Page",
      "  &Remove Page",
      "  Site Contents\tF8",
      "  -",
      "  -",
      "&Insert",
      "  &Text",
      "  &Image",
      "    From &files...",
      "    From &library...",
      "  Image Objects",
      "    &Rollover Image...",
      "    &Photo Gallery...",
      "    -",
      "    &WordArt...",
      "  &Shape",
      "    &Rectangle",
      "    R&ound Rectangle",
      "    &Ellipse",
      "  &Navigation Bar...",
      "  Horizontal &Line",
      "  -",
      "  T&able...",
      "  &Hyperlink...",
      "  &Bookmark",
      "  -",
      "  Mar&quee",
      "  &Flash",
      "    &Flash Movie...",
      "    Flash &Video...",
      "    Flash &Slideshow...",
      "  &Media",
      "    &Audio...",
      "    -",
      "    &Windows Media Video...",
      "    &Real Media Video...",
      "    &QuickTime...",
      "  Fo&rm",
      "    Form",
      "    -",
      "    One-Line Text Box",
      "    Multi-Line Text Box",
      "    Check Box",
      "    Radio Button",
      "    Drop-Down List",
      "    Push Button",
      "    Image Button",
      "    Hidden Form Field",
      "    -",
      "    Example - Email Form",
      "  Add-&ons",
      "    PayPal &Buttons",
      "      &Buy Now...",
      "      &Donations...",
      "      &Add to Cart...",
      "      &View Cart...",
      "    &Publish File...",
      "  Ready-to-use &Java Scripts...",
      "  Html &code or Script code...",
      "  -",
      "  iFrame...",
      "For&mat",
      "  Text Link &Style Sheet...",
      "  &Colors and Borders...",
      "  -",
      "  P&roperties...",
      "  &Page Properties...",
      "  Extra Page Html...",
      "&Arrange",
      "  Bring to &Front",
      "  Send to &Back",
      "  Bring to All Front",
      "  Send to All Back",
      "  -",
      "  &Left Align",
      "  &Right Align",
      "  &Top Align",
      "  B&ottom Align",
      "  Align...",
      "  -",
      "  &Group",
      "  &UnGroup",
      "  -",
      "  Size...",
      "&Tools",
      "  Sitemap...",
      "  -",
      "  Options...",
      "&Help",
      "  &Welcome... (hidden)",
      "  Test (hidden)",
      "  &Tavolin Help\tF1",
      "  -",
      "  Tavolin &Home Page",
      "  &About...",
  };
  const QStringList shown = menuBarOutline(f.editor->menuBar());
  EXPECT_EQ(shown, expected) << shown.join('\n').toStdString();
}

TEST(CommandTable, MainToolbarFollowsTheTable) {
  TableFixture f;
  auto* bar = f.editor->findChild<QToolBar*>("tbxMainToolBar");
  ASSERT_NE(bar, nullptr);
  QStringList shown;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) {
      shown << "-";
      continue;
    }
    // The colour picker is a button of its own on the bar.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    shown << (a->text().isEmpty() && button ? button->text() : a->text());
  }
  const QStringList expected = {"&New Site", "&Open...", "&Save", "-", "&Undo", "&Redo", "-", "Text",
                                "Image", "&Navigation Bar", "&Shape", "-", "&Color Picker", "Link to...",
                                "-", "Pre&view in Browser", "Pu&blish..."};
  EXPECT_EQ(shown, expected) << shown.join(" | ").toStdString();
  // New shows the toolbar's own short text; the split buttons keep their menus.
  EXPECT_EQ(f.editor->action("actFileNew")->iconText(), "&New ");
  for (const char* name : {"tbsImageSubmenu", "tbInsertShapeSub", "actFilePreview"}) {
    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(f.editor->action(name)));
    ASSERT_NE(b, nullptr) << name;
    EXPECT_NE(b->menu(), nullptr) << name;
    EXPECT_EQ(b->popupMode(), QToolButton::MenuButtonPopup) << name;
  }
  auto* picker = f.editor->findChild<QToolButton*>("tbColorPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->parentWidget(), bar);
  EXPECT_NE(picker->menu(), nullptr);
  EXPECT_EQ(f.editor->action("actHyperLink")->toolTip(), "Hyperlink");
}

// Alt and a letter reach one command at once: no menu bar title and no
// labelled widget of a tool bar share an access key (they all answer in the
// one window), and no two items of one menu do, pop-up menus included.
TEST(CommandTable, NoTwoCommandsShareAnAccessKey) {
  TableFixture f;
  // Buttons of actions the tool bars were rebuilt without go with the next
  // turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(f.editor->findChildren<QToolBar*>().isEmpty());
  const QStringList clashes = test::AccessKeyClashes(f.editor.get(), {"&Recent Files"});
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}

TEST(CommandTable, TheDeleteKeyActsOnceInTheViewAndInTheObjectTree) {
  TableFixture f;
  f.editor->show();
  f.editor->activateWindow();
  ASSERT_TRUE(test::waitFor([&] { return f.editor->isActiveWindow(); }, test::kEventWaitMs));
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  // Shown on both commands of the table that own it.
  EXPECT_EQ(f.editor->action("actDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(f.editor->action("actRemoveLayer")->shortcut(), QKeySequence(Qt::Key_Delete));
  const auto press = [](QWidget* target) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
  };
  const int count = f.page()->GetComponentCount();
  // In the design view: the selected object goes, as one step.
  QWidget* view = f.editor->designView()->focusProxy() ? f.editor->designView()->focusProxy()
                                                       : f.editor->designView();
  view->setFocus();
  f.select({"a"});
  press(view);
  EXPECT_EQ(f.page()->FindComponent("a"), nullptr);
  EXPECT_EQ(f.page()->GetComponentCount(), count - 1);
  EXPECT_EQ(f.undo()->Count(), 1);
  // In the object tree, on its tab: "&Remove" takes the node's object.
  QTreeWidget* tree = f.editor->objectTree();
  for (QWidget* w = tree; w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      tabs->setCurrentWidget(w);
  ASSERT_TRUE(tree->isVisible());
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "c") tree->setCurrentItem(root->child(i));
  tree->setFocus();
  ASSERT_TRUE(test::waitFor([&] { return tree->hasFocus(); }, test::kEventWaitMs));
  f.select({"c"});
  ASSERT_EQ(tree->currentItem()->text(0), "c");
  press(tree);
  EXPECT_EQ(f.page()->FindComponent("c"), nullptr);
  EXPECT_EQ(f.page()->GetComponentCount(), count - 2);
  EXPECT_EQ(f.undo()->Count(), 2);
  // Nothing selected and the focus in the view: the key deletes nothing.
  f.editor->ClearSelection();
  view->setFocus();
  press(view);
  EXPECT_EQ(f.page()->GetComponentCount(), count - 2);
}

TEST(CommandTable, GroupAndUnGroupAreEnabledOnlyWhereTheyAct) {
  TableFixture f;
  QAction* group = f.editor->action("actGroup");
  QAction* ungroup = f.editor->action("actUnGroup");
  struct Case {
    QStringList select;
    bool group, ungroup;
  };
  // g1 and g2 form the group "gpA"; the others are alone.
  const Case cases[] = {
      {{}, false, false},
      {{"a"}, false, false},
      {{"a", "b"}, true, false},
      {{"g1"}, false, true},      // its mate comes along: already one group
      {{"g1", "a"}, true, true},  // a joins, and g2 is still a mate
  };
  for (const Case& c : cases) {
    f.select(c.select);
    EXPECT_EQ(group->isEnabled(), c.group) << c.select.join(',').toStdString();
    EXPECT_EQ(ungroup->isEnabled(), c.ungroup) << c.select.join(',').toStdString();
  }
  // Ungrouping leaves nothing more to ungroup; grouping again is possible.
  f.select({"g1"});
  ungroup->trigger();
  EXPECT_EQ(f.page()->FindComponent("g2")->GetGroup(), 0);
  EXPECT_FALSE(ungroup->isEnabled());
  EXPECT_TRUE(group->isEnabled());
  // Grouping a and b: once grouped there is nothing left to group.
  f.select({"a", "b"});
  group->trigger();
  EXPECT_FALSE(group->isEnabled());
  f.select({"a"});
  ASSERT_EQ(f.editor->GroupMates().size(), 1u);
  EXPECT_FALSE(group->isEnabled());
  EXPECT_TRUE(ungroup->isEnabled());
}

}  // namespace
