// The design view's context menu: which items it shows, enables and binds
// for the selection, prepared without opening it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"

using namespace tavolin;

namespace {

// select.wss: a, b, c, g1, g2, s, thin unlocked, lk locked; the site has two pages.
struct MenuFixture : test::EditorSiteFixture {
  MenuFixture() : EditorSiteFixture(QStringLiteral("select.wss"), true) {}

};

// The menu as it shows: visible items only, disabled ones marked, submenus
// by title; separators as the menu draws them (none at either end, never two
// in a row).
QStringList shown(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) {
    if (!a->isVisible()) continue;
    if (a->isSeparator()) {
      // A separator is kept only after a shown item that is not itself a separator, so a hidden
      // item between two separators leaves one of them: A, -, hidden B, -, C gives "A | - | C". A
      // separator before any shown item is dropped because out is still empty.
      if (!out.isEmpty() && out.last() != "-") out << "-";
      continue;
    }
    // A submenu is listed by its title with ">" appended, so the Align submenu reads "Align>", the
    // form the expected lists use.
    const QString text = a->menu() ? a->menu()->title() + ">" : a->text();
    out << (a->isEnabled() ? text : text + " (off)");
  }
  while (!out.isEmpty() && out.last() == "-") out.removeLast();
  return out;
}

struct MenuCase {
  const char* name;
  QStringList lockFirst;  // objects locked before the selection is made
  QStringList selected;
  QString clipboardText;  // empty: nothing to paste
  QStringList items;
  // The object name of the command the menu's lock item must run, compared with LockItemAction();
  // it follows whether any selected object is still unlocked.
  const char* lockCommand;
};

// The object dialogs are not registered in this test program: the edit and
// Properties items of an object show, switched off.
TEST(ContextMenu, ItemsFollowTheSelection) {
  const MenuCase cases[] = {
      {"nothing selected",
       {},
       {},
       {},
       {"Cu&t (off)", "&Copy (off)", "&Paste (off)", "&Delete (off)", "&Lock (off)", "-",
        "Align>", "Layer>", "-", "P&roperties..."},
       "actLock"},
      {"nothing selected, text to paste",
       {},
       {},
       "hello",
       {"Cu&t (off)", "&Copy (off)", "&Paste", "&Delete (off)", "&Lock (off)", "-", "Align>",
        "Layer>", "-", "P&roperties..."},
       "actLock"},
      {"one unlocked",
       {},
       {"b"},
       {},
       {"Cu&t", "&Copy", "&Paste (off)", "&Delete", "&Lock", "-", "&Include on all pages",
        "Include on...", "-", "Align>", "Layer>", "-", "&Edit Html Code (off)",
        "P&roperties... (off)"},
       "actLock"},
      {"one locked",
       {},
       {"lk"},
       {},
       {"Cu&t", "&Copy", "&Paste (off)", "&Delete", "&Unlock", "-", "&Include on all pages",
        "Include on...", "-", "Align>", "Layer>", "-", "&Edit Html Code (off)",
        "P&roperties... (off)"},
       "actUnlock"},
      {"several, one of them unlocked",
       {},
       {"lk", "b"},
       {},
       {"Cu&t", "&Copy", "&Paste (off)", "&Delete", "&Lock", "-", "&Include on all pages",
        "Include on... (off)", "-", "Align>", "Layer>", "Size...", "-", "P&roperties... (off)"},
       "actLock"},
      {"several, all locked",
       {"a", "c"},
       {"lk", "a", "c"},
       "x",
       {"Cu&t", "&Copy", "&Paste", "&Delete", "&Unlock", "-", "&Include on all pages",
        "Include on... (off)", "-", "Align>", "Layer>", "Size...", "-", "P&roperties... (off)"},
       "actUnlock"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt from the site file for each case, so locks and selections made by one
    // case start afresh in the next.
    MenuFixture f;
    // Objects are locked through the selection, which is then replaced. In "several, all locked",
    // a and c are locked here and lk already is, so all three are locked and the menu offers
    // Unlock.
    if (!c.lockFirst.isEmpty()) {
      f.select(c.lockFirst);
      f.editor->actLockExecute();
    }
    f.select(c.selected);
    // Cases that give no text leave the clipboard as it is.
    if (!c.clipboardText.isEmpty()) QGuiApplication::clipboard()->setText(c.clipboardText);
    // The menu is only built and bound here, never shown; the next check confirms it stays hidden.
    f.editor->PrepareContextMenu();
    ASSERT_NE(f.editor->ContextPopUpMenu(), nullptr);
    EXPECT_FALSE(f.editor->ContextPopUpMenu()->isVisible());
    EXPECT_EQ(shown(f.editor->ContextPopUpMenu()).join(" | ").toStdString(),
              c.items.join(" | ").toStdString());
    EXPECT_EQ(f.editor->LockItemAction(), c.lockCommand);
  }
}

TEST(ContextMenu, SubmenusHoldTheAlignAndLayerCommands) {
  MenuFixture f;
  // The menu is prepared again on each call, so the submenus reflect the current selection. A
  // submenu is found by its title, and an out list is overwritten only when that title is present.
  const auto submenus = [&](QStringList* align, QStringList* layer) {
    f.editor->PrepareContextMenu();
    for (QAction* a : f.editor->ContextPopUpMenu()->actions()) {
      if (!a->menu()) continue;
      if (a->menu()->title() == "Align") *align = shown(a->menu());
      if (a->menu()->title() == "Layer") *layer = shown(a->menu());
    }
  };
  QStringList align, layer;
  // Nothing selected: nothing to line up or restack.
  submenus(&align, &layer);
  EXPECT_EQ(align, (QStringList{"&Left Align (off)", "&Right Align (off)", "&Top Align (off)",
                                "B&ottom Align (off)", "Align... (off)"}));
  EXPECT_EQ(layer, (QStringList{"Bring to &Front (off)", "Send to &Back (off)",
                                "Bring to All Front (off)", "Send to All Back (off)"}));
  // With two objects selected, the expected lists show aligning enabled while every restacking
  // command stays off.
  f.select({"a", "b"});
  submenus(&align, &layer);
  EXPECT_EQ(align, (QStringList{"&Left Align", "&Right Align", "&Top Align", "B&ottom Align",
                                "Align..."}));
  EXPECT_EQ(layer, (QStringList{"Bring to &Front (off)", "Send to &Back (off)",
                                "Bring to All Front (off)", "Send to All Back (off)"}));
}

// With nothing selected, the context menu shows no Include or Size items, yet the named editor
// actions stay visible and Lock keeps its caption.
TEST(ContextMenu, HidingItemsLeavesTheMenuBarAlone) {
  MenuFixture f;
  f.select({});
  f.editor->PrepareContextMenu();
  for (const char* name : {"actIncludeAll", "actIncludeOn", "actSize", "actLock"})
    EXPECT_TRUE(f.editor->action(name)->isVisible()) << name;
  EXPECT_EQ(f.editor->action("actLock")->text(), "&Lock");
}

// The match is on the exact text, ampersand included, and hidden actions are skipped, so only an
// item the menu shows can be returned; the result is nullptr when none matches.
QAction* itemNamed(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text && a->isVisible()) return a;
  return nullptr;
}

TEST(ContextMenu, LockItemRunsTheCommandItShows) {
  MenuFixture f;
  f.select({"lk"});
  f.editor->PrepareContextMenu();
  QAction* unlock = itemNamed(f.editor->ContextPopUpMenu(), "&Unlock");
  ASSERT_NE(unlock, nullptr);
  // Triggering the item must clear the lock in the page and in the editor's selection entry alike.
  unlock->trigger();
  EXPECT_EQ(f.page()->FindComponent("lk")->GetLock(), 0);
  EXPECT_FALSE(f.editor->Selection().front()->locked);

  // The menu is prepared again because the lock item's caption and command follow the selection's
  // new unlocked state.
  f.editor->PrepareContextMenu();
  QAction* lock = itemNamed(f.editor->ContextPopUpMenu(), "&Lock");
  ASSERT_NE(lock, nullptr);
  lock->trigger();
  EXPECT_EQ(f.page()->FindComponent("lk")->GetLock(), 1);
  EXPECT_TRUE(f.editor->Selection().front()->locked);
}

TEST(ContextMenu, PasteLandsWhereTheMenuWasOpened) {
  MenuFixture f;
  f.select({"s"});
  f.editor->actCopyExecute();
  // The count is taken after copying, so the paste must add exactly one object.
  const int before = f.page()->GetComponentCount();
  // A right press on the empty page: the point the menu opens at.
  ASSERT_TRUE(f.editor->DesignMouseDown(QPoint(520, 330), Qt::RightButton, Qt::NoModifier));
  f.editor->DesignMouseUp(QPoint(520, 330));
  EXPECT_TRUE(f.editor->Selection().empty());
  f.editor->PrepareContextMenu();
  QAction* paste = itemNamed(f.editor->ContextPopUpMenu(), "&Paste");
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  paste->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  const TXMLWebComponent* pasted = f.page()->FindComponent(f.editor->Selection().front()->id);
  ASSERT_NE(pasted, nullptr);
  // The pasted object gets an id of its own, and its left and top equal the press point, 520 and
  // 330, rather than the source's position.
  EXPECT_NE(pasted->GetId(), "s");
  EXPECT_EQ(pasted->GetLeft(), 520);
  EXPECT_EQ(pasted->GetTop(), 330);
}

// A right press on an object sent to the widget the browser renders into
// selects it, and the menu event that follows opens the prepared menu.
TEST(ContextMenu, ARightClickInTheViewSelectsAndOpensTheMenu) {
  MenuFixture f;
  DesignView* view = f.editor->designView();
  // The window is sized and shown so the page lays out wider than 600 pixels, which puts lk under
  // the point (420, 110).
  f.editor->resize(1000, 800);
  f.editor->show();
  ASSERT_TRUE(test::waitForView(view));
  // Events must go to the focus proxy, the widget the browser renders into, which exists only
  // after the view has loaded.
  ASSERT_TRUE(test::waitFor([&] { return view->focusProxy() != nullptr; }));
  ASSERT_TRUE(test::waitFor([&] { return f.doc->clientWidth() > 600; }));
  QApplication::processEvents();
  QWidget* proxy = view->focusProxy();
  const QPoint p(420, 110);  // on the locked object lk
  // The press comes first so that lk is selected, and the lock item switches to actUnlock, before
  // the menu event opens the menu.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), proxy->mapToGlobal(QPointF(p)),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(proxy, &press);
  QContextMenuEvent event(QContextMenuEvent::Mouse, p, proxy->mapToGlobal(p));
  QApplication::sendEvent(proxy, &event);
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  EXPECT_EQ(f.editor->Selection().front()->id, "lk");
  EXPECT_EQ(f.editor->LockItemAction(), "actUnlock");
  EXPECT_TRUE(f.editor->ContextPopUpMenu()->isVisible());
  // The menu was opened for real, so it is closed here and checked hidden again.
  f.editor->ContextPopUpMenu()->close();
  EXPECT_FALSE(f.editor->ContextPopUpMenu()->isVisible());
}

}  // namespace
