// Stacking, locks and alignment of the selection: each command that moves
// something is one undo step that brings the page XML back exactly.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <memory>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/commands/ArrangeDialogs.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"

using namespace tavolin;

namespace {

// Fixture page (left, top, width, height, z):
//   a 100,100 200x100 z0; c 200,120 50x50 z1; b 150,150 100x100 z2;
//   lk 400,100 60x40 z3 locked; g1 z4, g2 z5 (group gpA); s 37,400 40x40 z6;
//   thin 600,100 1x30 z7.
struct ArrangeFixture : test::EditorSiteFixture {
  // Each test builds its own fixture from select.wss, so every case, including each pass of the
  // loops below, starts from the page laid out above.
  ArrangeFixture() : EditorSiteFixture(QStringLiteral("select.wss")) {}
  // The align screen size is set through the class rather than an instance, so it is cleared here;
  // otherwise a size set by one test would still apply to the next fixture.
  ~ArrangeFixture() {
    TfrmEditMain::SetAlignScreenSize({});
  }
  // Looks the command up by its action name and triggers that action, so tests go through the
  // action rather than calling a handler directly.
  void run(const char* name) { editor->action(QString::fromLatin1(name))->trigger(); }
  test::ScopedEditorDialogs keepDialogs;
  // The id must name a component on the current page; FindComponent's result is used without a
  // null check.
  int z(const QString& id) const { return page()->FindComponent(id)->GetZOrder(); }
  // The object's rectangle as the page model stores it, to compare with what the view shows.
  QRect model(const QString& id) const {
    const TXMLWebComponent* c = page()->FindComponent(id);
    return QRect(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight());
  }
  // The view holds two elements per object, one under the object's id and one under "CMP-" plus
  // the id. This returns their rectangle only when both exist and agree; otherwise it returns an
  // empty QRect, which fails any comparison with an expected non-empty rectangle.
  QRect shown(const QString& id) const {
    const DesignElement* c = doc->getElementById(id);
    const DesignElement* o = doc->getElementById("CMP-" + id);
    if (!c || !o) return {};
    const QRect rc(c->posLeft(), c->posTop(), c->posWidth(), c->posHeight());
    const QRect ro(o->posLeft(), o->posTop(), o->posWidth(), o->posHeight());
    return rc == ro ? rc : QRect();
  }
  // The page node serialised as XML; tests compare it byte for byte before a command and after its
  // undo.
  QByteArray xml() const { return page()->GetNode().toXml(); }
  // Include on all pages for the object; the id it has then.
  QString shareOnAllPages(const QString& id) {
    // Include on all pages replaces the object with one under a new id, so the id is read back
    // from the selection afterwards rather than reused.
    select({id});
    run("actIncludeAll");
    return editor->Selection().front()->id;
  }
  // Include on... for the object, the dialog answering the pages given.
  void includeOn(const QString& id, const QString& answer) {
    select({id});
    // Replaces the include dialog with one that fills in the given comma-separated page ids and
    // returns true, as if the user had pressed OK.
    EditorDialogs().include = [answer](QWidget*, TXMLWebSite*, const QString&, QString* result) {
      *result = answer;
      return true;
    };
    run("actIncludeOn");
  }
  // No form or field is left on the page.
  void expectNoFormObjects() const {
    // Forms and their fields share the ckForm type and differ only in the formtype attribute, so
    // this one check catches both.
    for (int i = 0; i < page()->GetComponentCount(); ++i)
      EXPECT_NE(page()->GetComponent(i)->GetType(), ckForm) << page()->GetComponent(i)->GetId().toStdString();
  }
  // Undoes one step and checks that it was the only one.
  void undoOnce(const QByteArray& before) {
    // An ASSERT here ends only this helper, not the calling test; the caller's remaining checks
    // still run.
    ASSERT_TRUE(undo()->CanUndo());
    editor->actUndoExecute();
    // The list must be empty after one undo, which shows the command was recorded as a single
    // step, and the page XML must match the snapshot exactly.
    EXPECT_FALSE(undo()->CanUndo()) << "more than one undo step";
    EXPECT_EQ(xml(), before);
  }

};

// Listed in stacking order, so the object at index i starts with z-order i; ZCase::after is read
// in this same order.
const QStringList kIds = {"a", "c", "b", "lk", "g1", "g2", "s", "thin"};

// ---- stacking ---------------------------------------------------------------------------

struct ZCase {
  // The object to select and the action name run() looks up.
  const char* id;
  const char* command;
  // Z-orders of kIds afterwards; empty when nothing may change.
  std::vector<int> after;
};

// Worked traces: b is at 2, so Bring to Front swaps it with lk (3 becomes 2); Bring to All Front
// puts b on 7 while lk, g1, g2, s and thin each drop by one to close the gap; Send to All Back
// puts b on 0 and lifts a and c to 1 and 2.
TEST(ArrangeStacking, OneObjectMovesAndTheOthersCloseUp) {
  const ZCase cases[] = {
      {"b", "ActMoveFront", {0, 1, 3, 2, 4, 5, 6, 7}},
      {"b", "ActMoveAllFront", {0, 1, 7, 2, 3, 4, 5, 6}},
      {"b", "ActMoveBack", {0, 2, 1, 3, 4, 5, 6, 7}},
      {"b", "ActMoveAllBack", {1, 2, 0, 3, 4, 5, 6, 7}},
      {"a", "ActMoveFront", {1, 0, 2, 3, 4, 5, 6, 7}},
      {"thin", "ActMoveAllBack", {1, 2, 3, 4, 5, 6, 7, 0}},
      // Already at the end it would move towards: nothing happens.
      {"thin", "ActMoveFront", {}},
      {"thin", "ActMoveAllFront", {}},
      {"a", "ActMoveBack", {}},
      {"a", "ActMoveAllBack", {}},
  };
  for (const ZCase& tc : cases) {
    SCOPED_TRACE(std::string(tc.id) + " " + tc.command);
    ArrangeFixture f;
    const QByteArray before = f.xml();
    f.select({tc.id});
    f.run(tc.command);
    std::vector<int> got;
    for (const QString& id : kIds) got.push_back(f.z(id));
    // A command that cannot move the object must leave the z-orders, the undo list and the XML
    // untouched.
    if (tc.after.empty()) {
      EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
      EXPECT_FALSE(f.undo()->CanUndo());
      EXPECT_EQ(f.xml(), before);
      continue;
    }
    EXPECT_EQ(got, tc.after);
    // Besides matching the expected order, the z-orders must still be 0 to 7 with no gaps or
    // repeats.
    std::vector<int> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "not a permutation";
    // The view stacks both elements of every object the same way.
    for (qsizetype i = 0; i < kIds.size(); ++i) {
      // The view keeps zIndex as a string style, so the number is compared in its decimal text
      // form on both elements.
      const QString z = QString::number(got[size_t(i)]);
      EXPECT_EQ(f.doc->getElementById(kIds[i])->style("zIndex"), z) << kIds[i].toStdString();
      EXPECT_EQ(f.doc->getElementById("CMP-" + kIds[i])->style("zIndex"), z);
    }
    // The Undo action itself must become enabled, not only the undo list hold a step.
    EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());
    f.undoOnce(before);
    // Redo gives the same stacking again.
    f.editor->actRedoExecute();
    // Redo follows undoOnce, which already restored the XML, so this shows the one recorded step
    // replays to the same stacking.
    std::vector<int> again;
    for (const QString& id : kIds) again.push_back(f.z(id));
    EXPECT_EQ(again, tc.after);
  }
}

// Two selected objects and then none: each command must be a no-op both times, so the single check
// afterwards covers both runs.
TEST(ArrangeStacking, NeedsExactlyOneSelectedObject) {
  for (const char* command : {"ActMoveFront", "ActMoveBack", "ActMoveAllFront", "ActMoveAllBack"}) {
    SCOPED_TRACE(command);
    ArrangeFixture f;
    const QByteArray before = f.xml();
    f.select({"c", "b"});
    f.run(command);
    f.select({});
    f.run(command);
    EXPECT_EQ(f.xml(), before);
    EXPECT_FALSE(f.undo()->CanUndo());
  }
}

// ---- locks ------------------------------------------------------------------------------

TEST(ArrangeLocks, LockAndUnlockTheSelectionWithoutUndo) {
  // Locking sets three things that must agree: the model's lock value, the "locked" attribute of
  // the CMP- element in the view and the locked flag of each selection record.
  ArrangeFixture f;
  f.select({"a", "lk"});
  f.run("actLock");
  for (const char* id : {"a", "lk"}) {
    EXPECT_EQ(f.page()->FindComponent(id)->GetLock(), 1) << id;
    EXPECT_EQ(f.doc->getElementById(QString("CMP-") + id)->attribute("locked"), "true") << id;
  }
  for (const auto& r : f.editor->Selection()) EXPECT_TRUE(r->locked) << r->id.toStdString();
  // b was not selected, so it stays unlocked.
  EXPECT_EQ(f.page()->FindComponent("b")->GetLock(), 0);

  f.run("actUnlock");
  for (const char* id : {"a", "lk"}) {
    EXPECT_EQ(f.page()->FindComponent(id)->GetLock(), 0) << id;
    EXPECT_EQ(f.doc->getElementById(QString("CMP-") + id)->attribute("locked"), "false") << id;
  }
  for (const auto& r : f.editor->Selection()) EXPECT_FALSE(r->locked);
  // Lock and unlock record no undo step and leave the page not marked as changed.
  EXPECT_FALSE(f.undo()->CanUndo());
  EXPECT_FALSE(f.page()->GetChanged());
}

TEST(ArrangeLocks, GroupMatesKeepTheirLock) {
  ArrangeFixture f;
  f.select({"g1"});
  // g1 must have group mates for this case to test anything; g2 is one of them.
  ASSERT_FALSE(f.editor->GroupMates().empty());
  f.run("actLock");
  EXPECT_EQ(f.page()->FindComponent("g1")->GetLock(), 1);
  // Lock acts on the selected object only; its group mate keeps its lock value.
  EXPECT_EQ(f.page()->FindComponent("g2")->GetLock(), 0);
}

// With only b selected, Lock All and Unlock All still reach all eight objects, and the selected
// record's flag follows along.
TEST(ArrangeLocks, LockAllAndUnlockAllCoverEveryObject) {
  ArrangeFixture f;
  f.select({"b"});
  f.run("actLockAll");
  for (const QString& id : kIds) {
    EXPECT_EQ(f.page()->FindComponent(id)->GetLock(), 1) << id.toStdString();
    EXPECT_EQ(f.doc->getElementById("CMP-" + id)->attribute("locked"), "true");
  }
  EXPECT_TRUE(f.editor->Selection().front()->locked);
  f.run("actUnlockAll");
  for (const QString& id : kIds) {
    EXPECT_EQ(f.page()->FindComponent(id)->GetLock(), 0) << id.toStdString();
    EXPECT_EQ(f.doc->getElementById("CMP-" + id)->attribute("locked"), "false");
  }
  EXPECT_FALSE(f.editor->Selection().front()->locked);
  EXPECT_FALSE(f.undo()->CanUndo());
}

// ---- alignment --------------------------------------------------------------------------

struct AlignCase {
  // Case name, shown by SCOPED_TRACE when a check fails.
  const char* name;
  QStringList selection;  // the first is the reference
  // Codes as the cases use them: 0 leaves that axis alone, 1 lines up lefts or tops, 2 centres, 3
  // lines up rights or bottoms and 4 spaces the objects equally.
  int h, v;
  std::vector<std::pair<const char*, QRect>> after;
};

// Worked centres: a spans 100 to 300, so its centre is 200; b (width 100) gets left 150 and c
// (width 50) gets left 175. Vertical centres: a's centre is at 150, so b's top becomes 100 and c's
// 125. Bottoms: a ends at 200, so b's top becomes 100 and c's 150.
TEST(ArrangeAlign, ChoicesLineTheSelectionUpOnItsFirstObject) {
  const AlignCase cases[] = {
      {"lefts", {"a", "b", "c"}, 1, 0,
       {{"a", {100, 100, 200, 100}}, {"b", {100, 150, 100, 100}}, {"c", {100, 120, 50, 50}}}},
      // The reference is the first selected, not the leftmost.
      {"lefts on the rightmost", {"c", "a", "b"}, 1, 0,
       {{"a", {200, 100, 200, 100}}, {"b", {200, 150, 100, 100}}, {"c", {200, 120, 50, 50}}}},
      {"centres", {"a", "b", "c"}, 2, 0,
       {{"a", {100, 100, 200, 100}}, {"b", {150, 150, 100, 100}}, {"c", {175, 120, 50, 50}}}},
      {"right sides", {"a", "b", "c"}, 3, 0,
       {{"a", {100, 100, 200, 100}}, {"b", {200, 150, 100, 100}}, {"c", {250, 120, 50, 50}}}},
      // Lefts 37, 100, 150: step 56.5, the middle one lands on 93.5, rounded.
      {"space lefts", {"b", "s", "a"}, 4, 0,
       {{"s", {37, 400, 40, 40}}, {"a", {94, 100, 200, 100}}, {"b", {150, 150, 100, 100}}}},
      {"tops", {"a", "b", "c"}, 0, 1,
       {{"a", {100, 100, 200, 100}}, {"b", {150, 100, 100, 100}}, {"c", {200, 100, 50, 50}}}},
      {"vertical centres", {"a", "b", "c"}, 0, 2,
       {{"b", {150, 100, 100, 100}}, {"c", {200, 125, 50, 50}}}},
      {"bottoms", {"a", "b", "c"}, 0, 3,
       {{"b", {150, 100, 100, 100}}, {"c", {200, 150, 50, 50}}}},
      // Tops 100, 120, 150: the middle (c) goes to 125.
      {"space tops", {"a", "b", "c"}, 0, 4,
       {{"a", {100, 100, 200, 100}}, {"b", {150, 150, 100, 100}}, {"c", {200, 125, 50, 50}}}},
      {"both", {"a", "c"}, 3, 3, {{"a", {100, 100, 200, 100}}, {"c", {250, 150, 50, 50}}}},
      // Locks are not consulted.
      {"locked object", {"a", "lk"}, 1, 0, {{"lk", {100, 100, 60, 40}}}},
  };
  // A fresh fixture per case keeps each selection order, which picks the reference, independent of
  // the cases before it.
  for (const AlignCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    ArrangeFixture f;
    const QByteArray before = f.xml();
    f.select(tc.selection);
    // Called directly with the codes, which keeps the Align dialog out of these cases.
    f.editor->AlignSelection(tc.h, tc.v);
    for (const auto& [id, rect] : tc.after) {
      EXPECT_EQ(f.model(id), rect) << id;
      // Model and view must agree on each listed rectangle; objects not listed are not checked.
      EXPECT_EQ(f.shown(id), rect) << id;
    }
    EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());
    f.undoOnce(before);
  }
}

// With only two objects, spacing equally on both axes changes neither of them.
TEST(ArrangeAlign, SpaceEquallyNeedsThreeObjects) {
  ArrangeFixture f;
  f.select({"a", "s"});
  f.editor->AlignSelection(4, 4);
  EXPECT_EQ(f.model("a"), QRect(100, 100, 200, 100));
  EXPECT_EQ(f.model("s"), QRect(37, 400, 40, 40));
}

struct SimpleCase {
  const char* command;
  QStringList selection;
  std::vector<std::pair<const char*, QRect>> after;
};

// With two objects the first selected, b at 150,150 and 100x100, is the reference: Right Align
// puts c's left at 250-50=200 and Bottom Align puts c's top at 250-50=200. With b alone on a
// 1024x768 screen, right gives 1024-100=924 and bottom 768-100=668.
TEST(ArrangeAlign, MenuCommandsAndTheSingleObjectEdges) {
  const SimpleCase cases[] = {
      {"actAlignLeft", {"b", "c"}, {{"c", {150, 120, 50, 50}}}},
      {"actAlignRight", {"b", "c"}, {{"c", {200, 120, 50, 50}}}},
      {"actAlignTop", {"b", "c"}, {{"c", {200, 150, 50, 50}}}},
      {"actAlignBottom", {"b", "c"}, {{"c", {200, 200, 50, 50}}}},
      // One object alone goes to the page's edge or the screen's.
      {"actAlignLeft", {"b"}, {{"b", {0, 150, 100, 100}}}},
      {"actAlignRight", {"b"}, {{"b", {924, 150, 100, 100}}}},
      {"actAlignTop", {"b"}, {{"b", {150, 0, 100, 100}}}},
      {"actAlignBottom", {"b"}, {{"b", {150, 668, 100, 100}}}},
  };
  for (const SimpleCase& tc : cases) {
    SCOPED_TRACE(std::string(tc.command) + " " + tc.selection.join(',').toStdString());
    ArrangeFixture f;
    // Set after the fixture is built; the fixture's destructor clears it again.
    TfrmEditMain::SetAlignScreenSize(QSize(1024, 768));
    const QByteArray before = f.xml();
    f.select(tc.selection);
    f.run(tc.command);
    for (const auto& [id, rect] : tc.after) {
      EXPECT_EQ(f.model(id), rect) << id;
      EXPECT_EQ(f.shown(id), rect) << id;
    }
    f.undoOnce(before);
  }
}

// With nothing selected, the four align commands must change nothing and record no step.
TEST(ArrangeAlign, NothingSelectedChangesNothing) {
  for (const char* command : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom"}) {
    SCOPED_TRACE(command);
    ArrangeFixture f;
    const QByteArray before = f.xml();
    f.select({});
    f.run(command);
    EXPECT_EQ(f.xml(), before);
    EXPECT_FALSE(f.undo()->CanUndo());
  }
}

// The hook counts its calls and always answers centre horizontally and bottom vertically; ok
// decides whether it reports OK or Cancel.
TEST(ArrangeAlign, AlignDialogChoicesAndCancel) {
  ArrangeFixture f;
  const QByteArray before = f.xml();
  int asked = 0;
  bool ok = false;
  EditorDialogs().alignment = [&](QWidget*, int* h, int* v) {
    ++asked;
    *h = 2;
    *v = 3;
    return ok;
  };
  // One object: the dialog is not even shown.
  f.select({"a"});
  f.run("actAlignAll");
  EXPECT_EQ(asked, 0);
  f.select({"a", "c"});
  f.run("actAlignAll");
  EXPECT_EQ(asked, 1);
  // The dialog answered Cancel: the page, the undo list and the status text are all left as they
  // were.
  EXPECT_EQ(f.xml(), before);
  EXPECT_FALSE(f.undo()->CanUndo());
  EXPECT_NE(f.editor->StatusText(0), "Advanced Align");
  ok = true;
  f.run("actAlignAll");
  // With OK: a spans 100 to 300 across and 100 to 200 down, so c (50x50) is centred to left 175
  // and bottom aligned to top 150.
  EXPECT_EQ(f.model("c"), QRect(175, 150, 50, 50));
  EXPECT_EQ(f.editor->StatusText(0), "Advanced Align");
  f.undoOnce(before);
}

// The loop keeps the last menu titled "&Arrange"; separators are recorded as "-" so their places
// are checked too.
TEST(ArrangeMenu, ArrangeMenuListsTheCommandsInOrder) {
  ArrangeFixture f;
  QStringList texts;
  QMenu* arrange = nullptr;
  for (QMenu* m : f.editor->findChildren<QMenu*>())
    if (m->title() == "&Arrange") arrange = m;
  ASSERT_NE(arrange, nullptr);
  for (QAction* a : arrange->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (QStringList{"Bring to &Front", "Send to &Back", "Bring to All Front",
                                "Send to All Back", "-", "&Left Align", "&Right Align",
                                "&Top Align", "B&ottom Align", "Align...", "-", "&Group",
                                "&UnGroup", "-", "Size..."}));
}

TEST(ArrangeMenu, EditMenuHoldsTheLockCommands) {
  ArrangeFixture f;
  QMenu* edit = nullptr;
  for (QMenu* m : f.editor->findChildren<QMenu*>())
    if (m->title() == "&Edit") edit = m;
  ASSERT_NE(edit, nullptr);
  QStringList texts;
  for (QAction* a : edit->actions()) texts << (a->isSeparator() ? "-" : a->text());
  // The check on at keeps mid(at - 5, 5) in range and fails when "&Lock" is missing, since indexOf
  // then gives -1.
  const qsizetype at = texts.indexOf("&Lock");
  ASSERT_GE(at, 5);
  EXPECT_EQ(texts.mid(at - 5, 5), (QStringList{"Select All", "-", "&Include on all pages",
                                               "Include on...", "-"}));
  EXPECT_EQ(texts.mid(at, 4), (QStringList{"&Lock", "Lock &All", "Unloc&k All", "-"}));
  // The Edit menu's lock item holds Ctrl+L for both lock commands.
  ASSERT_NE(f.editor->EditLockItem(), nullptr);
  // The item at "&Lock" must be the very action EditLockItem returns, not just one with the same
  // text.
  EXPECT_EQ(edit->actions().at(at), f.editor->EditLockItem());
  EXPECT_EQ(f.editor->EditLockItem()->shortcut(), QKeySequence("Ctrl+L"));
}

// ---- common size ------------------------------------------------------------------------

struct SizeCase {
  // Case name, shown by SCOPED_TRACE when a check fails.
  const char* name;
  // Mode codes as the cases use them: 0 no change, 1 smallest, 2 largest, 3 the typed value.
  int widthMode, heightMode, width, height;
  // Sizes of a (200x100), b (100x100) and c (50x50) afterwards.
  QSize a, b, c;
};

// Worked example: widths are 200, 100 and 50, so smallest width gives all three 50 and largest
// gives 200; heights are 100, 100 and 50. The typed zero case asks for 0 by -5, and both are held
// at 1.
TEST(ArrangeSize, ModesGiveTheSelectionOneSize) {
  const SizeCase cases[] = {
      {"smallest width", 1, 0, 0, 0, {50, 100}, {50, 100}, {50, 50}},
      {"largest width", 2, 0, 0, 0, {200, 100}, {200, 100}, {200, 50}},
      {"typed width", 3, 0, 70, 0, {70, 100}, {70, 100}, {70, 50}},
      {"smallest height", 0, 1, 0, 0, {200, 50}, {100, 50}, {50, 50}},
      {"largest height", 0, 2, 0, 0, {200, 100}, {100, 100}, {50, 100}},
      {"typed height", 0, 3, 0, 33, {200, 33}, {100, 33}, {50, 33}},
      {"both", 1, 2, 0, 0, {50, 100}, {50, 100}, {50, 100}},
      // A typed size below a pixel is held at one.
      {"typed zero", 3, 3, 0, -5, {1, 1}, {1, 1}, {1, 1}},
  };
  for (const SizeCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    ArrangeFixture f;
    const QByteArray before = f.xml();
    // b is selected first, so the results show smallest and largest do not depend on which object
    // is the reference.
    f.select({"b", "a", "c"});
    f.editor->SizeSelection(tc.widthMode, tc.heightMode, tc.width, tc.height);
    const std::pair<const char*, QSize> want[] = {{"a", tc.a}, {"b", tc.b}, {"c", tc.c}};
    for (const auto& [id, size] : want) {
      EXPECT_EQ(f.model(id).size(), size) << id;
      EXPECT_EQ(f.shown(id).size(), size) << id;
    }
    // Positions stay.
    EXPECT_EQ(f.model("a").topLeft(), QPoint(100, 100));
    // Sizing changes width and height only; the top-left corners of a and c must not move.
    EXPECT_EQ(f.model("c").topLeft(), QPoint(200, 120));
    f.undoOnce(before);
  }
}

// The hook counts its calls, asks for the smallest width and reports OK or Cancel through ok.
TEST(ArrangeSize, DialogIsAskedOnlyForTwoOrMoreAndCancelKeepsAll) {
  ArrangeFixture f;
  const QByteArray before = f.xml();
  int asked = 0;
  bool ok = false;
  EditorDialogs().size = [&](QWidget*, SizeChoice* choice) {
    ++asked;
    choice->widthMode = 1;
    return ok;
  };
  f.select({"a"});
  f.run("actSize");
  EXPECT_EQ(asked, 0);
  f.select({"a", "c"});
  f.run("actSize");
  EXPECT_EQ(asked, 1);
  // Cancelled: nothing on the page changes.
  EXPECT_EQ(f.xml(), before);
  ok = true;
  f.run("actSize");
  // After OK, a takes c's width of 50; undoOnce then shows it was one step.
  EXPECT_EQ(f.model("a").width(), 50);
  f.undoOnce(before);
  // No mode chosen: nothing to record.
  EditorDialogs().size = [](QWidget*, SizeChoice*) { return true; };
  // This hook reports OK without touching the choice it is given, and the test expects no change
  // and no undo step from that.
  f.run("actSize");
  EXPECT_EQ(f.xml(), before);
  EXPECT_FALSE(f.undo()->CanUndo());
}

// ---- the dialogs ------------------------------------------------------------------------

TEST(ArrangeDialogs, AlignmentReportsTheCheckedTags) {
  // A new dialog reports 0 for both; every pair from 0 to 4 must round-trip through SetAlignment.
  TfrmAlignment d;
  EXPECT_EQ(d.windowTitle(), "Alignment");
  EXPECT_EQ(d.GetHorzAlignment(), 0);
  EXPECT_EQ(d.GetVertAlignment(), 0);
  for (int h = 0; h <= 4; ++h)
    for (int v = 0; v <= 4; ++v) {
      d.SetAlignment(h, v);
      EXPECT_EQ(d.GetHorzAlignment(), h);
      EXPECT_EQ(d.GetVertAlignment(), v);
    }
}

// Each group box is flattened to its title, its radio texts and its line edits' names in brackets,
// joined by '|', so titles, access keys and order are all checked in one comparison.
TEST(ArrangeDialogs, SizeShowsItsGroupsWithTheirAccessKeys) {
  TfrmSize d;
  QStringList groups;
  for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
    QStringList items{g->title()};
    for (QWidget* w : g->findChildren<QWidget*>()) {
      if (auto* r = qobject_cast<QRadioButton*>(w)) items << r->text();
      if (auto* e = qobject_cast<QLineEdit*>(w)) items << "[" + e->objectName() + "]";
    }
    groups << items.join('|');
  }
  EXPECT_EQ(groups, (QStringList{
                        " Width  |&No Change|&Shrink to Smallest|&Grow to Largest|&Width|[edtWidth]",
                        " Height |No &Change|Shrin&k to Smallest|Grow to &Largest|&Height|[edtHeight]"}));
  // Typing a size chooses the typed mode of its own group.
  auto* width = d.findChild<QLineEdit*>("edtWidth");
  ASSERT_NE(width, nullptr);
  // The edit gets focus and the text, then textEdited is emitted by hand, so whatever the dialog
  // connects to that signal runs.
  width->setFocus();
  width->insert("25");
  emit width->textEdited("25");
  // Typing in the width box picks typed width only; the height mode stays at no change.
  EXPECT_EQ(d.GetWidthMode(), 3);
  EXPECT_EQ(d.GetHeightMode(), 0);
  EXPECT_EQ(d.GetWidth(), 25);
}

TEST(ArrangeDialogs, SizeReadsModesAndTypedValues) {
  struct Case {
    QString width, height;
    int w, h;
  };
  // Parsing traced: "40" and "60" read as they are; "x" and "" give 1; " 12 " gives 12, blanks
  // around it ignored; "3.5" is not a whole number and gives 1.
  const Case cases[] = {{"40", "60", 40, 60}, {"x", "", 1, 1}, {" 12 ", "3.5", 12, 1}};
  for (const Case& tc : cases) {
    TfrmSize d;
    EXPECT_EQ(d.windowTitle(), "Size");
    EXPECT_EQ(d.GetWidthMode(), 0);
    // Modes and texts are set separately; a typed height is still read while its group's mode is
    // largest (2).
    d.SetModes(3, 2);
    d.SetSizeText(tc.width, tc.height);
    EXPECT_EQ(d.GetWidthMode(), 3);
    EXPECT_EQ(d.GetHeightMode(), 2);
    EXPECT_EQ(d.GetWidth(), tc.w) << tc.width.toStdString();
    EXPECT_EQ(d.GetHeight(), tc.h) << tc.height.toStdString();
  }
}

// ---- include on all pages ----------------------------------------------------------------

TEST(ArrangeInclude, IncludeOnAllPagesSharesTheObjectAndUndoesInOneStep) {
  // Sharing b replaces it with a redirected object whose id begins "g_", which keeps b's z-order
  // 2, lists both pages in its include attribute and adds one global to the site; the view renames
  // its element and the CMP- element names the new id as its leader. Undo brings b and the global
  // count back.
  ArrangeFixture f;
  const QByteArray before = f.xml();
  const int globalsBefore = CurrentSite->GetGlobalCount();
  f.select({"b"});
  EXPECT_TRUE(f.editor->action("actIncludeAll")->isEnabled());
  f.run("actIncludeAll");
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  const QString gid = f.editor->Selection().front()->id;
  EXPECT_TRUE(gid.startsWith("g_")) << gid.toStdString();
  EXPECT_EQ(f.page()->FindComponent("b"), nullptr);
  TXMLWebComponent* c = f.page()->FindComponent(gid);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsRedirected());
  EXPECT_EQ(c->GetAttr("include"), "p2001,p2002");
  EXPECT_EQ(c->GetZOrder(), 2);
  EXPECT_EQ(CurrentSite->GetGlobalCount(), globalsBefore + 1);
  ASSERT_NE(f.doc->getElementById(gid), nullptr);
  EXPECT_EQ(f.doc->getElementById("b"), nullptr);
  EXPECT_EQ(f.doc->getElementById("CMP-" + gid)->attribute("leader"), gid);
  f.undoOnce(before);
  EXPECT_NE(f.page()->FindComponent("b"), nullptr);
  EXPECT_EQ(CurrentSite->GetGlobalCount(), globalsBefore);
}

// Sharing g1 also shares its group mate. The test then narrows one placeholder's include list
// directly on the model, so including it again only widens the list without a new global, and the
// following undo narrows it back.
TEST(ArrangeInclude, GroupMatesGoAlongAndAPlaceholderOnlyWidensItsList) {
  ArrangeFixture f;
  f.select({"g1"});
  ASSERT_EQ(f.editor->GroupMates().size(), 1u);
  f.run("actIncludeAll");
  for (const auto& r : f.editor->Selection()) EXPECT_TRUE(r->id.startsWith("g_"));
  for (const auto& r : f.editor->GroupMates()) EXPECT_TRUE(r->id.startsWith("g_"));
  EXPECT_EQ(f.page()->FindComponent("g1"), nullptr);
  EXPECT_EQ(f.page()->FindComponent("g2"), nullptr);
  const QByteArray shared = f.xml();
  const int globals = CurrentSite->GetGlobalCount();
  // Narrow one placeholder's list, then include it again: no new master.
  TXMLWebComponent* c = f.page()->FindComponent(f.editor->Selection().front()->id);
  c->SetAttr("include", "p2001");
  f.select({c->GetId()});
  f.run("actIncludeAll");
  EXPECT_EQ(c->GetAttr("include"), "p2001,p2002");
  EXPECT_EQ(CurrentSite->GetGlobalCount(), globals);
  f.editor->actUndoExecute();
  EXPECT_EQ(c->GetAttr("include"), "p2001");
}

// With no selection the action is disabled, and calling its handler directly still changes
// nothing.
TEST(ArrangeInclude, NeedsASelectionOnASiteOfTwoPages) {
  ArrangeFixture f;
  const QByteArray before = f.xml();
  f.select({});
  EXPECT_FALSE(f.editor->action("actIncludeAll")->isEnabled());
  f.editor->actIncludeAllExecute();
  EXPECT_EQ(f.xml(), before);
  EXPECT_FALSE(f.undo()->CanUndo());
}

// ---- include on chosen pages ------------------------------------------------------------

struct IncludeOnCase {
  // Case name, shown by SCOPED_TRACE when a check fails.
  const char* name;
  bool shareFirst;       // b is made a shared object on both pages first
  QString answer;        // the pages ticked in the dialog
  bool changed;          // anything happened
  bool onThisPage;       // b (or its successor) still on this page
  bool shared;           // ... as a shared object
  int otherPageObjects;  // objects on the other page afterwards (a moved copy or a placeholder)
  bool undoLeft;         // the current page can still undo
};

// The dialog is offered the current page alone for a page's own object, or the object's own
// include list for a shared one. Undo is expected to remain only when b was deleted, or when
// nothing changed and the earlier Include on all pages step is still there.
TEST(ArrangeInclude, IncludeOnMovesSharesOrUnsharesTheObject) {
  const IncludeOnCase cases[] = {
      {"only this page", false, "p2001", false, true, false, 0, false},
      {"only the other page", false, "p2002", true, false, false, 1, false},
      // The other page shows the shared object through a placeholder.
      {"both pages", false, "p2001,p2002", true, true, true, 1, false},
      {"no page deletes", false, "", true, false, false, 0, true},
      // A shared object: the dialog starts from its own list.
      {"shared, unchanged", true, "p2001,p2002", false, true, true, 0, true},
      {"shared, this page only", true, "p2001", true, true, false, 0, false},
      {"shared, other page only", true, "p2002", true, false, false, 1, false},
  };
  for (const IncludeOnCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    ArrangeFixture f;
    // p2002 is the site's second page; the cases expect it to start with no objects.
    TXMLWebPage* other = CurrentSite->FindPageById("p2002");
    ASSERT_NE(other, nullptr);
    f.select({"b"});
    if (tc.shareFirst) f.run("actIncludeAll");
    const QString id = f.editor->Selection().front()->id;
    const QByteArray before = f.xml();
    // Read before the command, since the id may change and the object is then found again by its
    // place.
    const int zBefore = f.page()->FindComponent(id)->GetZOrder();
    QString offered;
    EditorDialogs().include = [&](QWidget*, TXMLWebSite*, const QString& ticked, QString* result) {
      offered = ticked;
      *result = tc.answer;
      return true;
    };
    f.select({id});
    EXPECT_TRUE(f.editor->action("actIncludeOn")->isEnabled());
    f.run("actIncludeOn");
    EXPECT_EQ(offered, tc.shareFirst ? "p2001,p2002" : "p2001");
    if (!tc.changed) {
      EXPECT_EQ(f.xml(), before);
      EXPECT_EQ(f.undo()->CanUndo(), tc.undoLeft);
      continue;
    }
    // The object keeps its place in the stacking whatever its id became.
    TXMLWebComponent* now = nullptr;
    // The object is found by its z-order together with b's position (150,150), because moving,
    // sharing or unsharing may give it a new id.
    for (int i = 0; i < f.page()->GetComponentCount(); ++i)
      if (f.page()->GetComponent(i)->GetZOrder() == zBefore &&
          f.page()->GetComponent(i)->GetLeft() == 150 && f.page()->GetComponent(i)->GetTop() == 150)
        now = f.page()->GetComponent(i);
    EXPECT_EQ(now != nullptr, tc.onThisPage);
    if (now) {
      EXPECT_EQ(now->IsRedirected(), tc.shared);
      EXPECT_EQ(now->GetId().startsWith("g_"), tc.shared) << now->GetId().toStdString();
      EXPECT_NE(f.doc->getElementById("CMP-" + now->GetId()), nullptr);
    }
    // Whether moved or shown through a placeholder, the object on the other page keeps b's left of
    // 150 and is redirected only when shared.
    EXPECT_EQ(other->GetComponentCount(), tc.otherPageObjects);
    if (tc.otherPageObjects > 0) {
      EXPECT_EQ(other->GetComponent(0)->GetLeft(), 150);
      EXPECT_EQ(other->GetComponent(0)->IsRedirected(), tc.shared);
    }
    EXPECT_EQ(f.undo()->CanUndo(), tc.undoLeft);
    // The other page's undo list gets no step either.
    EXPECT_FALSE(other->GetUndoList()->CanUndo());
    // Permutation kept on this page.
    std::vector<int> zs;
    // What is left on this page must still be stacked 0 to n-1 with no gaps.
    for (int i = 0; i < f.page()->GetComponentCount(); ++i)
      zs.push_back(f.page()->GetComponent(i)->GetZOrder());
    std::sort(zs.begin(), zs.end());
    for (int i = 0; i < int(zs.size()); ++i) EXPECT_EQ(zs[size_t(i)], i);
  }
}

// A form moved to another page by Include on... takes its fields along, in
// their stacking order above it and naming the form's new id; fields of
// nothing else stay.
TEST(ArrangeInclude, AFormMovedToAnotherPageTakesItsFieldsAlong) {
  // Run once for a form that is this page's own and once for one first shared on both pages.
  for (bool shareFirst : {false, true}) {
    SCOPED_TRACE(shareFirst);
    ArrangeFixture f;
    TXMLWebPage* other = CurrentSite->FindPageById("p2002");
    ASSERT_NE(other, nullptr);
    // Inserts an example form and selects it with its fields; the form is told apart from its four
    // fields by formtype.
    f.editor->mFormExampleClick();
    QString form;
    QStringList fieldNames;  // by stacking order
    std::vector<std::pair<int, QString>> byPlace;
    for (const auto& r : f.editor->Selection()) {
      const TXMLWebComponent* c = f.page()->FindComponent(r->id);
      if (c->GetType() != ckForm) continue;
      if (c->GetAttrInt("formtype") == ffForm)
        form = r->id;
      else
        byPlace.push_back({c->GetZOrder(), c->GetAttr("formname")});
    }
    ASSERT_FALSE(form.isEmpty());
    ASSERT_EQ(byPlace.size(), 4u);
    // Sorting by z-order records the field names in stacking order, to compare with their order on
    // the other page.
    std::sort(byPlace.begin(), byPlace.end());
    for (const auto& [z, name] : byPlace) fieldNames << name;
    if (shareFirst) form = f.shareOnAllPages(form);
    const int othersBefore = other->GetComponentCount();
    const int hereBefore = f.page()->GetComponentCount();
    f.includeOn(form, "p2002");

    f.expectNoFormObjects();
    // The form and its four fields, five objects, all leave this page.
    EXPECT_EQ(f.page()->GetComponentCount(), hereBefore - 5);
    // When the form was shared first, p2002 already held one placeholder for it, which the moved
    // form replaces, hence one less.
    ASSERT_EQ(other->GetComponentCount(), (shareFirst ? othersBefore - 1 : othersBefore) + 5);
    const TXMLWebComponent* moved = nullptr;
    std::vector<const TXMLWebComponent*> held;
    for (int i = 0; i < other->GetComponentCount(); ++i) {
      const TXMLWebComponent* c = other->GetComponent(i);
      if (c->GetType() != ckForm) continue;
      if (c->GetAttrInt("formtype") == ffForm)
        moved = c;
      else
        held.push_back(c);
    }
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(moved->IsRedirected());
    ASSERT_EQ(held.size(), 4u);
    std::sort(held.begin(), held.end(), [](auto* a, auto* b) { return a->GetZOrder() < b->GetZOrder(); });
    QStringList namesThere;
    for (const TXMLWebComponent* field : held) {
      EXPECT_EQ(field->GetAttr("parentform"), moved->GetId());
      // Each field must name the moved form's new id and stay above it.
      EXPECT_GT(field->GetZOrder(), moved->GetZOrder());
      namesThere << field->GetAttr("formname");
    }
    // Names must come in the same stacking order as here; after that, GetFormFieldsHtml returning
    // text shows the other page finds the fields under the moved form's id.
    EXPECT_EQ(namesThere, fieldNames);
    // The other page writes the fields inside the form.
    EXPECT_FALSE(other->GetFormFieldsHtml(moved->GetId(), false).isEmpty());
    // The move leaves no step on this page's undo list.
    EXPECT_FALSE(f.undo()->CanUndo());
  }
}

// A form that Include on... shares on other pages only takes its fields
// along: they are shared on the same pages, naming the shared form, so that
// no field here names a form the page no longer has and every page of the
// list writes them inside the form.
TEST(ArrangeInclude, AFormSharedOnOtherPagesOnlyTakesItsFieldsAlong) {
  // A third page is added so the form can be shared on two other pages while leaving this one.
  for (bool shareFirst : {false, true}) {
    SCOPED_TRACE(shareFirst);
    ArrangeFixture f;
    f.editor->actPageAddExecute();
    ASSERT_EQ(CurrentSite->GetPageCount(), 3);
    // Going back to the first page; events are processed and doc fetched again, because the design
    // view now shows that page's document.
    f.editor->SelectPageNode(0);
    QApplication::processEvents();
    f.doc = f.editor->designView()->document();
    ASSERT_EQ(f.page()->GetId(), "p2001");
    // The new page's id is read from the site rather than assumed.
    const QString third = CurrentSite->GetPageAt(2)->GetId();
    f.editor->mFormExampleClick();
    QString form;
    QStringList fieldNames;
    for (const auto& r : f.editor->Selection()) {
      const TXMLWebComponent* c = f.page()->FindComponent(r->id);
      if (c->GetType() != ckForm) continue;
      if (c->GetAttrInt("formtype") == ffForm) form = r->id;
      else fieldNames << c->GetAttr("formname");
    }
    ASSERT_EQ(fieldNames.size(), 4);
    // Sorted, since only the set of names is compared here, not their order.
    fieldNames.sort();
    if (shareFirst) form = f.shareOnAllPages(form);
    f.includeOn(form, "p2002," + third);

    // Nothing of the form is left here.
    f.expectNoFormObjects();
    for (const QString& id : {QStringLiteral("p2002"), third}) {
      SCOPED_TRACE(id.toStdString());
      TXMLWebPage* other = CurrentSite->FindPageById(id);
      other->EnsureComponents();
      const TXMLWebComponent* shared = nullptr;
      QStringList names;
      for (int i = 0; i < other->GetComponentCount(); ++i) {
        const TXMLWebComponent* c = other->GetComponent(i);
        if (c->GetType() != ckForm) continue;
        if (c->GetAttrInt("formtype") == ffForm) shared = c;
      }
      ASSERT_NE(shared, nullptr);
      EXPECT_TRUE(shared->IsRedirected());
      for (int i = 0; i < other->GetComponentCount(); ++i) {
        const TXMLWebComponent* c = other->GetComponent(i);
        if (c->GetType() != ckForm || c == shared) continue;
        // Each field on the other page is redirected too, names the shared form's id as parentform
        // and sits above it in the stacking.
        EXPECT_TRUE(c->IsRedirected());
        EXPECT_EQ(c->GetAttr("parentform"), shared->GetId());
        EXPECT_GT(c->GetZOrder(), shared->GetZOrder());
        names << c->GetAttr("formname");
      }
      names.sort();
      EXPECT_EQ(names, fieldNames);
      EXPECT_FALSE(other->GetFormFieldsHtml(shared->GetId(), false).isEmpty());
    }
    EXPECT_FALSE(f.undo()->CanUndo());
  }
}

// A form made shared or own again takes a new id: its fields on the page
// follow it, so that the pages still write them inside it; Undo of Include
// on all pages gives the fields their form back.
TEST(ArrangeInclude, FieldsFollowTheirFormWhenItsIdChanges) {
  // Covers sharing the form with or without its fields, and a shared form made this page's own
  // again; each case gives the form a new id.
  struct Case {
    const char* name;
    bool withFields;       // the fields are shared with their form
    const char* includeOn;  // "" Include on all pages, else the Include on... answer
    bool shareFirst;       // the form is shared on both pages first
  };
  const Case cases[] = {
      {"form and fields on all pages", true, "", false},
      {"form alone on all pages", false, "", false},
      {"form alone on both pages", false, "p2001,p2002", false},
      {"shared form back to this page only", false, "p2001", true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ArrangeFixture f;
    f.editor->mFormExampleClick();
    QStringList all, fields;
    QString form;
    for (const auto& r : f.editor->Selection()) {
      all << r->id;
      const TXMLWebComponent* c = f.page()->FindComponent(r->id);
      if (c->GetType() != ckForm) continue;
      if (c->GetAttrInt("formtype") == ffForm)
        form = r->id;
      else
        fields << r->id;
    }
    ASSERT_FALSE(form.isEmpty());
    ASSERT_EQ(fields.size(), 4);
    if (tc.shareFirst) {
      f.select({form});
      f.run("actIncludeAll");
      form = f.editor->Selection().front()->id;
    }
    const QByteArray before = f.xml();
    // Each field's parentform before the command, in the same order as fields, so undo can be
    // checked field by field.
    const QStringList placesBefore = [&] {
      QStringList places;
      for (const QString& id : fields) places << f.page()->FindComponent(id)->GetAttr("parentform");
      return places;
    }();
    // With withFields the whole example, form and fields, is selected; otherwise the form alone.
    f.select(tc.withFields ? all : QStringList{form});
    // Wrapped in QString so the empty C string of the include-all cases tests as empty.
    if (QString(tc.includeOn).isEmpty()) {
      f.run("actIncludeAll");
    } else {
      EditorDialogs().include = [&](QWidget*, TXMLWebSite*, const QString&, QString* result) {
        *result = tc.includeOn;
        return true;
      };
      f.run("actIncludeOn");
    }
    // The form and its fields by place: the form is the lowest of them.
    std::vector<TXMLWebComponent*> forms, held;
    for (int i = 0; i < f.page()->GetComponentCount(); ++i) {
      TXMLWebComponent* c = f.page()->GetComponent(i);
      if (c->GetType() != ckForm) continue;
      (c->GetAttrInt("formtype") == ffForm ? forms : held).push_back(c);
    }
    ASSERT_EQ(forms.size(), 1u);
    ASSERT_EQ(held.size(), 4u);
    // The form found on the page must carry a new id, and every field must now name that id.
    EXPECT_NE(forms.front()->GetId(), form);
    for (const TXMLWebComponent* field : held) {
      SCOPED_TRACE(field->GetId().toStdString());
      EXPECT_EQ(field->GetAttr("parentform"), forms.front()->GetId());
      // Fields are shared only when they were selected with the form; otherwise they stay this
      // page's own.
      EXPECT_EQ(field->IsRedirected(), tc.withFields);
    }
    if (QString(tc.includeOn).isEmpty()) {
      f.editor->actUndoExecute();  // one step, after the example form's own
      // Compared as std::string so a mismatch prints the XML as text; a single undo must restore
      // the page and each field's parentform.
      EXPECT_EQ(f.xml().toStdString(), before.toStdString());
      for (qsizetype i = 0; i < fields.size(); ++i)
        EXPECT_EQ(f.page()->FindComponent(fields[i])->GetAttr("parentform"), placesBefore[i]);
    }
  }
}

// Include on... wants exactly one object: with two selected the action is disabled and the dialog
// is never asked.
TEST(ArrangeInclude, IncludeOnWantsOneObjectAndCancelKeepsAll) {
  ArrangeFixture f;
  const QByteArray before = f.xml();
  int asked = 0;
  EditorDialogs().include = [&](QWidget*, TXMLWebSite*, const QString&, QString* result) {
    ++asked;
    *result = "p2002";
    // The hook fills in an answer but reports Cancel, so the answer must be ignored.
    return false;
  };
  f.select({"a", "b"});
  EXPECT_FALSE(f.editor->action("actIncludeOn")->isEnabled());
  f.run("actIncludeOn");
  EXPECT_EQ(asked, 0);
  f.select({"a"});
  f.run("actIncludeOn");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.xml(), before);
  // Nothing reached p2002.
  EXPECT_EQ(CurrentSite->FindPageById("p2002")->GetComponentCount(), 0);
}

TEST(ArrangeDialogs, IncludeTicksAndReportsPagesInOrder) {
  // Built from (id, name) pairs; nothing is ticked at first.
  TfrmInclude d({{"p1", "index"}, {"p2", "about"}, {"p3", "contact"}});
  EXPECT_EQ(d.windowTitle(), "Include on");
  QString ids = "x";
  // With nothing ticked the count is 0 and the id list is cleared, dropping the "x" put there.
  EXPECT_EQ(d.GetIncludeList(&ids), 0);
  EXPECT_EQ(ids, "");
  // Ids are matched without regard to case ("P1" ticks p1) and reported in the dialog's page
  // order, not the order given.
  d.SetIncludeList("p3,P1");
  EXPECT_EQ(d.GetIncludeList(&ids), 2);
  EXPECT_EQ(ids, "p1,p3");
  // Ticking row 1 (p2) by hand adds it between the others.
  d.pageList()->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(d.GetIncludeList(&ids), 3);
  EXPECT_EQ(ids, "p1,p2,p3");
}

// ---- object tree ------------------------------------------------------------------------

TEST(ArrangeTree, MoveUpAndDownStepTheObjectOfTheSelectedNode) {
  // The tree's top item is the page, with one child per object whose text is its id; nodeOf finds
  // a child by that text.
  ArrangeFixture f;
  QTreeWidget* tree = f.editor->objectTree();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  const auto nodeOf = [&](const QString& id) -> QTreeWidgetItem* {
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == id) return root->child(i);
    return nullptr;
  };
  // The page node: no object to move.
  tree->setCurrentItem(root);
  // With the page node current there is no object to move: the action is disabled and triggering
  // it records nothing.
  EXPECT_FALSE(f.editor->action("actLayerUp")->isEnabled());
  f.run("actLayerUp");
  EXPECT_FALSE(f.undo()->CanUndo());

  const QByteArray before = f.xml();
  // Choosing an object's node selects that one object.
  tree->setCurrentItem(nodeOf("b"));
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  EXPECT_TRUE(f.editor->action("actLayerUp")->isEnabled());
  // b at 2 moves up past lk: b becomes 3 and lk 2.
  f.run("actLayerUp");
  EXPECT_EQ(f.z("b"), 3);
  EXPECT_EQ(f.z("lk"), 2);
  f.undoOnce(before);
  // After undo the node of b is chosen again before stepping it down past c: b becomes 1 and c 2.
  tree->setCurrentItem(nodeOf("b"));
  f.run("actLayerDown");
  EXPECT_EQ(f.z("b"), 1);
  EXPECT_EQ(f.z("c"), 2);
  // The tree lists the topmost first: b now sits right above a.
  const int rowB = root->indexOfChild(nodeOf("b"));
  EXPECT_EQ(root->child(rowB + 1)->text(0), "a");
  // The tree's own actions form its popup menu; its first four entries are checked, separators as
  // "-".
  const QStringList popup = [&] {
    QStringList t;
    for (QAction* a : tree->actions()) t << (a->isSeparator() ? "-" : a->text());
    return t;
  }();
  EXPECT_EQ(popup.mid(0, 4), (QStringList{"Move Up", "Move Down", "-", "&Remove"}));
}

}  // namespace
