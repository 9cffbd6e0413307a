// Selection and mouse gestures of the design view, driven through the
// window's input handlers with page positions: hit testing, clicks, the
// rubber band, moves, resizes and arrow keys, each gesture committed as one
// undo entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRect>
#include <QRegularExpression>
#include <QTreeWidget>

#include <memory>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/ViewOperations.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "model/PreviewRenderer.h"
#include "platform/MessageService.h"
#include "publish/PublishRenderers.h"

using namespace tavolin;

namespace {

// Objects of the fixture page (left, top, width, height, z):
//   a 100,100 200x100 z0; b 150,150 100x100 z2; c 200,120 50x50 z1;
//   lk 400,100 60x40 z3 locked; g1 3,300 and g2 100,310 (50x50, group "gpA");
//   s 37,400 40x40; thin 600,100 1x30.
struct SelectFixture : test::EditorSiteFixture {
  SelectFixture() : EditorSiteFixture(QStringLiteral("select.wss")) {}
  void down(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier,
            Qt::MouseButton button = Qt::LeftButton) {
    editor->DesignMouseDown(p, button, mods);
  }
  void move(QPoint p) { editor->DesignMouseMove(p, Qt::LeftButton); }
  void up(QPoint p) { editor->DesignMouseUp(p); }
  void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    down(p, mods, button);
    up(p);
  }
  void drag(QPoint from, QPoint to) {
    down(from);
    // Through a point on the way, as a real pointer goes.
    move((from + to) / 2);
    move(to);
    up(to);
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    editor->DesignKeyDown(k, mods);
    editor->DesignKeyUp();
  }
  QStringList selected() const {
    QStringList ids;
    for (const auto& r : editor->Selection()) ids << r->id;
    return ids;
  }
  QStringList mates() const {
    QStringList ids;
    for (const auto& r : editor->GroupMates()) ids << r->id;
    return ids;
  }
  // The box both elements of an object show; an empty rectangle when they differ.
  QRect shown(const QString& id) const {
    const DesignElement* c = doc->getElementById(id);
    const DesignElement* o = doc->getElementById("CMP-" + id);
    if (!c || !o) return {};
    const QRect rc(c->posLeft(), c->posTop(), c->posWidth(), c->posHeight());
    const QRect ro(o->posLeft(), o->posTop(), o->posWidth(), o->posHeight());
    return rc == ro ? rc : QRect();
  }
  QRect model(const QString& id) const {
    const TXMLWebComponent* c = page()->FindComponent(id);
    return c ? QRect(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight()) : QRect();
  }
  QByteArray xml() const { return page()->GetNode().toXml(); }
  QString selstate(const QString& id) const {
    return doc->getElementById("CMP-" + id)->attribute("selstate");
  }

};

}  // namespace

TEST(DesignSelection, HitTestFindsTheTopmostObjectLockedOnesIncluded) {
  SelectFixture f;
  struct Case {
    QPoint at;
    const char* id;  // "" for the page itself
  };
  const Case cases[] = {
      {{120, 110}, "a"},   {{160, 160}, "b"},  // b lies over a
      {{210, 130}, "c"},   {{210, 160}, "b"},  // c over a, b over c
      {{100, 100}, "a"},   {{299, 110}, "a"},  {{300, 110}, ""},  // right edge is outside
      {{410, 110}, "lk"},  {{600, 600}, ""},   {{0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
    DesignElement* hit = f.editor->HitTestObject(c.at.x(), c.at.y());
    EXPECT_EQ(hit ? hit->attribute("leader") : QString(), QString(c.id));
    if (hit) {
      EXPECT_EQ(hit->className(), "COMPARTNER");
    }
  }
}

TEST(DesignSelection, EdgeBandsAreFivePixelsInside) {
  SelectFixture f;
  const DesignElement* a = f.doc->getElementById("a");  // 100,100 200x100
  struct Case {
    QPoint at;
    const char* edge;
  };
  const Case cases[] = {{{104, 150}, "W"},  {{105, 150}, ""},    {{295, 150}, ""},
                        {{296, 150}, "E"},  {{150, 104}, "N"},   {{150, 105}, ""},
                        {{150, 196}, "S"},  {{104, 104}, "NW"},  {{296, 104}, "NE"},
                        {{104, 196}, "SW"}, {{296, 196}, "SE"},  {{200, 150}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
    EXPECT_EQ(TfrmEditMain::HitTestEdge(c.at.x(), c.at.y(), a), QString(c.edge));
  }
}

TEST(DesignSelection, ClicksSelectAddAndRemove) {
  SelectFixture f;
  struct Step {
    QPoint at;
    Qt::KeyboardModifiers mods;
    Qt::MouseButton button;
    QStringList expected;
  };
  const Step steps[] = {
      {{120, 110}, Qt::NoModifier, Qt::LeftButton, {"a"}},
      {{210, 130}, Qt::ShiftModifier, Qt::LeftButton, {"a", "c"}},
      {{120, 110}, Qt::ShiftModifier, Qt::LeftButton, {"c"}},       // shift-click deselects
      {{410, 110}, Qt::ControlModifier, Qt::LeftButton, {"c", "lk"}},  // Ctrl as Shift
      {{600, 600}, Qt::ShiftModifier, Qt::LeftButton, {"c", "lk"}},   // shift on the page: nothing
      {{210, 130}, Qt::NoModifier, Qt::RightButton, {"c", "lk"}},     // right on a selected one keeps
      {{160, 160}, Qt::NoModifier, Qt::RightButton, {"b"}},           // right elsewhere replaces
      {{120, 110}, Qt::NoModifier, Qt::LeftButton, {"a"}},            // a plain click replaces
      {{600, 600}, Qt::NoModifier, Qt::RightButton, {}},              // the page clears
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.expected.join(",").toStdString());
    f.click(s.at, s.mods, s.button);
    EXPECT_EQ(f.selected(), s.expected);
    EXPECT_EQ(f.editor->MouseMode(), 0);
    for (const char* id : {"a", "b", "c", "lk"}) {
      const bool in = s.expected.contains(id);
      const DesignElement* o = f.doc->getElementById(QString("CMP-") + id);
      EXPECT_EQ(o->style("borderWidth"), in ? "2px" : "0px") << id;
      EXPECT_EQ(o->attribute("selstate") == "true", in) << id;
    }
  }
  EXPECT_EQ(f.selstate("a"), "false");  // deselected, not just never selected
  EXPECT_EQ(f.undo()->Count(), 0);      // clicks record nothing
}

TEST(DesignSelection, SelectionShowsInTreeStatusAndCursors) {
  SelectFixture f;
  f.click({410, 110});
  EXPECT_EQ(f.editor->StatusText(0), "Component Locked");
  EXPECT_EQ(f.editor->StatusText(2), "60 x 40");
  EXPECT_EQ(f.editor->objectTree()->currentItem()->text(0), "lk");
  EXPECT_EQ(f.doc->getElementById("lk")->style("cursor"), "not-allowed");
  f.click({210, 130});
  EXPECT_EQ(f.editor->StatusText(0), "Use Arrow key to move or Shift + Arrow key to resize");
  EXPECT_EQ(f.editor->objectTree()->currentItem()->text(0), "c");
  EXPECT_EQ(f.doc->getElementById("c")->style("cursor"), "move");
  EXPECT_EQ(f.doc->getElementById("lk")->style("cursor"), "default");
  f.click({120, 110}, Qt::ShiftModifier);
  EXPECT_EQ(f.editor->StatusText(2), "");  // two selected: no single size

  // Hovering: the pointer's page position, the edge cursor of the one selected object.
  f.click({700, 700});
  f.click({120, 110});
  f.doc->setViewState(0, 40, 800, 600);
  f.editor->DesignMouseMove({298, 110}, Qt::NoButton);  // page 298,150: east edge of a
  EXPECT_EQ(f.editor->StatusText(1), "298 : 150");
  EXPECT_EQ(f.doc->getElementById("a")->style("cursor"), "E-resize");
  EXPECT_EQ(f.doc->getElementById("CMP-a")->style("cursor"), "E-resize");
  EXPECT_EQ(f.doc->bodyCursor(), "E-resize");  // kept while the pointer leaves the edge
  f.editor->DesignMouseMove({120, 75}, Qt::NoButton);
  EXPECT_EQ(f.doc->getElementById("a")->style("cursor"), "move");
  f.editor->DesignMouseMove({700, 600}, Qt::NoButton);
  EXPECT_EQ(f.doc->bodyCursor(), "default");
  // Dragging one object shows the move pointer wherever it goes.
  f.down({120, 75});
  f.move({700, 600});
  EXPECT_EQ(f.doc->bodyCursor(), "move");
  f.up({700, 600});
}

TEST(DesignSelection, ScrollBarAndScrolledClicks) {
  SelectFixture f;
  f.click({120, 110});
  f.doc->setViewState(0, 100, 800, 600);
  // A press right of the client area is on the scroll bar: nothing changes.
  EXPECT_FALSE(f.editor->DesignMouseDown({805, 100}, Qt::LeftButton, Qt::NoModifier));
  EXPECT_FALSE(f.editor->DesignMouseDown({100, 605}, Qt::LeftButton, Qt::NoModifier));
  EXPECT_EQ(f.selected(), QStringList{"a"});
  EXPECT_EQ(f.editor->MouseMode(), 0);
  // Client 160,60 is page 160,160 with the page scrolled by 100.
  f.click({160, 60});
  EXPECT_EQ(f.selected(), QStringList{"b"});
  EXPECT_EQ(f.editor->PressPoint(), QPoint(160, 160));
}

TEST(DesignSelection, GroupMatesFollowAndBecomeMembers) {
  SelectFixture f;
  f.click({10, 310});  // g1
  EXPECT_EQ(f.selected(), QStringList{"g1"});
  EXPECT_EQ(f.mates(), QStringList{"g2"});
  EXPECT_EQ(f.doc->getElementById("CMP-g2")->style("borderStyle"), "dotted");
  EXPECT_EQ(f.doc->getElementById("CMP-g2")->style("borderWidth"), "2px");
  f.click({110, 320}, Qt::ShiftModifier);  // g2 becomes a full member
  EXPECT_EQ(f.selected(), (QStringList{"g1", "g2"}));
  EXPECT_TRUE(f.mates().isEmpty());
  EXPECT_EQ(f.doc->getElementById("CMP-g2")->style("borderStyle"), "solid");
  f.click({600, 600});
  EXPECT_TRUE(f.mates().isEmpty());
  EXPECT_EQ(f.doc->getElementById("CMP-g2")->style("borderWidth"), "0px");
}

TEST(DesignSelection, RubberBandSelectsWhatItOverlaps) {
  SelectFixture f;
  f.down({90, 90});
  EXPECT_EQ(f.editor->MouseMode(), 1);
  f.move({180, 180});
  // The band is the one element without an id above the objects.
  DesignElement* band = nullptr;
  for (DesignElement* e : f.doc->children())
    if (e->kind() == DesignElementKind::Other) band = e;
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(QRect(band->posLeft(), band->posTop(), band->posWidth(), band->posHeight()),
            QRect(90, 90, 90, 90));
  EXPECT_EQ(band->style("zIndex"), "9999");
  f.up({180, 180});
  EXPECT_EQ(f.selected(), (QStringList{"a", "b"}));  // c starts at x 200
  EXPECT_FALSE(band->inDocument());
  EXPECT_EQ(f.editor->MouseMode(), 0);

  // Bands that only touch, or have no size, select nothing; dragging up-left works too.
  struct Case {
    QPoint from, to;
    QStringList expected;
  };
  const Case cases[] = {{{300, 90}, {400, 95}, {}},
                        {{350, 100}, {350, 100}, {}},
                        // lk's bottom edge only touches the band's top
                        {{480, 260}, {230, 140}, {"a", "b", "c"}}};
  for (const Case& c : cases) {
    f.click({700, 700});
    f.drag(c.from, c.to);
    EXPECT_EQ(f.selected(), c.expected);
  }
  // A band whose release was lost ends, selecting nothing new, at the next press.
  f.click({700, 700});
  f.down({90, 90});
  f.move({180, 180});
  f.editor->DesignMouseDown({700, 700}, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(f.editor->MouseMode(), 0);
  EXPECT_TRUE(f.selected().isEmpty());
}

TEST(DesignSelection, DraggingMovesTheElementsThenCommitsOneUndoItem) {
  SelectFixture f;
  const QByteArray before = f.xml();
  f.down({200, 200});  // b, not yet selected
  EXPECT_EQ(f.editor->MouseMode(), 2);
  f.move({230, 215});
  EXPECT_EQ(f.shown("b"), QRect(180, 165, 100, 100));
  EXPECT_EQ(f.model("b"), QRect(150, 150, 100, 100));  // the model waits for the release
  f.up({230, 215});
  EXPECT_EQ(f.model("b"), QRect(180, 165, 100, 100));
  ASSERT_EQ(f.undo()->Count(), 1);
  auto* item = dynamic_cast<WItemComponent*>(f.undo()->Item(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ComponentId, "b");
  ASSERT_EQ(item->Items.size(), 4);
  EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());
  EXPECT_TRUE(CurrentSite->IsChanged());

  // The record follows the commit: the next drag starts from the new place.
  f.drag({200, 200}, {190, 200});
  EXPECT_EQ(f.model("b"), QRect(170, 165, 100, 100));
  EXPECT_EQ(f.undo()->Count(), 2);

  f.editor->actUndoExecute();
  f.editor->actUndoExecute();
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.shown("b"), QRect(150, 150, 100, 100));
  EXPECT_TRUE(f.selected().isEmpty());
  f.editor->actRedoExecute();
  EXPECT_EQ(f.shown("b"), QRect(180, 165, 100, 100));
}

TEST(DesignSelection, MovingSeveralClampsAtZeroAndGroupsTheItems) {
  SelectFixture f;
  const QByteArray before = f.xml();
  f.click({10, 310});  // g1 at left 3 with its mate g2 at 100
  f.drag({20, 320}, {10, 320});
  EXPECT_EQ(f.model("g1"), QRect(0, 300, 50, 50));
  EXPECT_EQ(f.model("g2"), QRect(97, 310, 50, 50));
  ASSERT_EQ(f.undo()->Count(), 1);
  auto* group = dynamic_cast<WItemGroup*>(f.undo()->Item(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Count(), 2);
  f.editor->actUndoExecute();
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.shown("g1"), QRect(3, 300, 50, 50));
  EXPECT_EQ(f.shown("g2"), QRect(100, 310, 50, 50));

  // Several selected, a locked one among them: it stays, the others go (mode 5).
  f.click({210, 130});
  f.click({410, 110}, Qt::ShiftModifier);
  f.down({215, 135});
  EXPECT_EQ(f.editor->MouseMode(), 5);
  f.move({235, 145});
  f.up({235, 145});
  EXPECT_EQ(f.model("c"), QRect(220, 130, 50, 50));
  EXPECT_EQ(f.model("lk"), QRect(400, 100, 60, 40));
}

TEST(DesignSelection, SnapToGridPutsEachObjectOnTheGrid) {
  SelectFixture f;
  SnapToGrid = true;
  GridSize = 20;
  f.drag({40, 410}, {50, 410});  // s at 37
  EXPECT_EQ(f.model("s"), QRect(40, 400, 40, 40));
  // The travel comes from the snapped reference; then each object snaps on
  // its own, so g2 (at 100,310) lands on the line above it.
  f.click({10, 310});  // g1 at 3,300 with its mate g2
  f.drag({20, 320}, {50, 320});
  EXPECT_EQ(f.model("g1"), QRect(20, 300, 50, 50));
  EXPECT_EQ(f.model("g2"), QRect(100, 300, 50, 50));
  SnapToGrid = false;
}

TEST(DesignSelection, LockedObjectsAndStillClicksRecordNothing) {
  SelectFixture f;
  f.drag({410, 110}, {450, 150});
  EXPECT_EQ(f.shown("lk"), QRect(400, 100, 60, 40));
  EXPECT_EQ(f.undo()->Count(), 0);
  // A press and release in place on a selected object.
  f.click({210, 130});
  f.click({215, 135});
  EXPECT_EQ(f.undo()->Count(), 0);
}

TEST(DesignSelection, ResizeByEdgesAndCornersWithUndo) {
  SelectFixture f;
  const QByteArray before = f.xml();
  struct Case {
    const char* name;
    QPoint press;
    QPoint travel;
    QRect expected;
  };
  // a is 100,100 200x100; MinWidth and MinHeight 10.
  const Case cases[] = {
      {"E", {298, 130}, {50, 0}, {100, 100, 250, 100}},
      {"W stops MinWidth short of the right edge", {101, 130}, {200, 0}, {290, 100, 10, 100}},
      {"N stops at 0", {120, 101}, {0, -150}, {100, 0, 200, 200}},
      {"S keeps MinHeight", {120, 198}, {0, -500}, {100, 100, 200, 10}},
      {"SE keeps proportions", {298, 198}, {100, 100}, {100, 100, 300, 150}},
      {"NW keeps proportions", {101, 101}, {100, 20}, {200, 150, 100, 50}},
      {"SW keeps proportions", {101, 198}, {-50, 50}, {50, 100, 250, 125}},
      {"NE keeps proportions", {298, 101}, {-100, 0}, {100, 150, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.click({120, 110});  // select a
    f.down(c.press);
    EXPECT_EQ(f.editor->MouseMode(), 3);
    f.move(c.press + c.travel);
    EXPECT_EQ(f.shown("a"), c.expected);
    EXPECT_EQ(f.editor->StatusText(2),
              QString("%1 x %2").arg(c.expected.width()).arg(c.expected.height()));
    f.up(c.press + c.travel);
    EXPECT_EQ(f.model("a"), c.expected);
    ASSERT_EQ(f.undo()->Count(), 1);
    f.editor->actUndoExecute();
    EXPECT_EQ(f.xml(), before);
    EXPECT_EQ(f.shown("a"), QRect(100, 100, 200, 100));
    f.undo()->Clear();
  }
}

TEST(DesignSelection, ArrowKeysNudgeAndResizeWithOneUndoItemPerKey) {
  SelectFixture f;
  const QByteArray before = f.xml();
  struct Case {
    const char* id;
    QPoint at;
    int key;
    Qt::KeyboardModifiers mods;
    QRect expected;
  };
  const Case cases[] = {
      {"c", {210, 130}, Qt::Key_Right, Qt::NoModifier, {201, 120, 50, 50}},
      {"c", {210, 130}, Qt::Key_Up, Qt::NoModifier, {200, 119, 50, 50}},
      {"c", {210, 130}, Qt::Key_Down, Qt::ShiftModifier, {200, 120, 50, 51}},
      {"c", {210, 130}, Qt::Key_Left, Qt::ShiftModifier, {200, 120, 49, 50}},
      {"lk", {410, 110}, Qt::Key_Left, Qt::NoModifier, {399, 100, 60, 40}},  // keys move locked ones
      {"thin", {600, 110}, Qt::Key_Left, Qt::ShiftModifier, {600, 100, 1, 30}},  // no narrower than 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(c.id).arg(c.key).toStdString());
    f.click(c.at);
    ASSERT_EQ(f.selected(), QStringList{c.id});
    EXPECT_TRUE(f.editor->DesignKeyDown(c.key, c.mods));
    EXPECT_EQ(f.shown(c.id), c.expected);
    f.editor->DesignKeyUp();
    EXPECT_EQ(f.model(c.id), c.expected);
    EXPECT_EQ(f.undo()->Count(), 1);  // recorded even when nothing changed
    f.editor->actUndoExecute();
    EXPECT_EQ(f.xml(), before);
    f.undo()->Clear();
  }
  // A held key repeats: one item at its release.
  f.click({210, 130});
  for (int i = 0; i < 5; ++i) f.editor->DesignKeyDown(Qt::Key_Down, Qt::NoModifier);
  f.editor->DesignKeyUp();
  EXPECT_EQ(f.model("c"), QRect(200, 125, 50, 50));
  EXPECT_EQ(f.undo()->Count(), 1);
  // Without a selection the arrows are not the view's.
  f.click({700, 700});
  EXPECT_FALSE(f.editor->DesignKeyDown(Qt::Key_Down, Qt::NoModifier));
}

TEST(DesignSelection, SelectAllAndDeleteWithUndo) {
  SelectFixture f;
  const QByteArray before = f.xml();
  f.editor->actSelectAllExecute();
  EXPECT_EQ(f.selected(), (QStringList{"a", "b", "c", "lk", "g1", "g2", "s", "thin"}));
  EXPECT_TRUE(f.mates().isEmpty());

  f.click({700, 700});
  f.click({160, 160});
  f.click({10, 310}, Qt::ShiftModifier);  // b, and g1 with its mate g2
  f.key(Qt::Key_Delete);
  for (const char* id : {"b", "g1", "g2"}) {
    EXPECT_EQ(f.page()->FindComponent(id), nullptr) << id;
    EXPECT_EQ(f.doc->getElementById(id), nullptr) << id;
  }
  EXPECT_TRUE(f.selected().isEmpty());
  EXPECT_EQ(f.editor->objectTree()->topLevelItem(0)->childCount(), 5);
  ASSERT_EQ(f.undo()->Count(), 1);
  // The stacking stays contiguous.
  QList<int> z;
  for (int i = 0; i < f.page()->GetComponentCount(); ++i) z << f.page()->GetComponent(i)->GetZOrder();
  std::sort(z.begin(), z.end());
  EXPECT_EQ(z, (QList<int>{0, 1, 2, 3, 4}));

  f.editor->actUndoExecute();
  EXPECT_EQ(f.editor->objectTree()->topLevelItem(0)->childCount(), 8);
  EXPECT_EQ(f.shown("b"), QRect(150, 150, 100, 100));
  EXPECT_EQ(f.doc->getElementById("b")->style("zIndex"), "2");
  // Every object back as it was, in its place; only the blanks between
  // elements may differ.
  const auto compact = [](const QByteArray& x) {
    return QString::fromUtf8(x).replace(QRegularExpression(">\\s+<"), "><").toStdString();
  };
  EXPECT_EQ(compact(f.xml()), compact(before));
  f.editor->actRedoExecute();
  EXPECT_EQ(f.page()->FindComponent("b"), nullptr);
}

// A form that is deleted or cut leaves its remaining fields standing alone
// (the pages leave out the fields of a form they do not have) in the same
// undo step; its deleted fields and the fields of other forms are left as
// they are.
TEST(DesignSelection, FieldsOfADeletedFormStandAloneUntilUndo) {
  struct Case {
    const char* name;
    QStringList deleted;  // roles: F1, F2 forms; N, M fields of F1; X field of F2
    bool cut;
    QStringList alone;    // fields without a form afterwards
  };
  const Case cases[] = {
      {"form", {"F1"}, false, {"N", "M"}},
      {"form cut", {"F1"}, true, {"N", "M"}},
      {"form with one field", {"F1", "N"}, false, {"M"}},
      {"field only", {"N"}, false, {}},
      {"both forms", {"F2", "F1"}, false, {"N", "M", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectFixture f;
    f.editor->mFormExampleClick();
    f.editor->actFormExecute(ffForm);
    f.editor->actFormExecute(ffText);
    QHash<QString, QString> role;
    for (int i = 0; i < f.page()->GetComponentCount(); ++i) {
      const TXMLWebComponent* o = f.page()->GetComponent(i);
      if (o->GetType() != ckForm) continue;
      const QString name = o->GetAttr("formname");
      if (name == "name") role["N"] = o->GetId();
      if (name == "message") role["M"] = o->GetId();
      if (o->GetAttrInt("formtype") == ffForm) role[role.contains("F1") ? "F2" : "F1"] = o->GetId();
      if (o->GetAttrInt("formtype") == ffText && o->GetAttr("parentform") == role.value("F2")) role["X"] = o->GetId();
    }
    ASSERT_EQ(role.size(), 5);
    // Each object's attributes in any order: a value taken away and given
    // back goes after the others.
    const auto state = [&f] {
      QStringList objects;
      for (const XmlElement& e : f.page()->GetBodyNode().childElements()) {
        QStringList attrs;
        for (const QString& n : e.attributeNames()) attrs << n + "=" + e.attribute(n);
        attrs.sort();
        objects << attrs.join(' ');
      }
      return objects.join('\n').toStdString();
    };
    const std::string before = state();
    f.editor->ClearSelection();
    for (const QString& r : c.deleted) f.editor->SelectElement(f.doc->getElementById("CMP-" + role[r]));
    const int steps = f.undo()->Count();
    if (c.cut)
      f.editor->actCutExecute();
    else
      f.editor->actDeleteExecute();
    EXPECT_EQ(f.undo()->Count(), steps + 1);
    const std::string after = state();
    for (const char* r : {"N", "M", "X"}) {
      SCOPED_TRACE(r);
      const TXMLWebComponent* field = f.page()->FindComponent(role[r]);
      if (c.deleted.contains(r)) {
        EXPECT_EQ(field, nullptr);
        continue;
      }
      ASSERT_NE(field, nullptr);
      const bool alone = c.alone.contains(r);
      EXPECT_EQ(field->GetNode().hasAttribute("parentform"), !alone);
      EXPECT_EQ(field->GetNode().hasAttribute("parentformname"), !alone);
      if (!alone) {
        EXPECT_EQ(field->GetAttr("parentform"), role[r == QString("X") ? "F2" : "F1"]);
      }
    }
    f.editor->actUndoExecute();
    EXPECT_EQ(state(), before);
    f.editor->actRedoExecute();
    EXPECT_EQ(state(), after);
  }
}

// Objects selected by one command get their group mates once it is done:
// an undo bringing back one member of a group selects it with the other
// members as mates, as a click would.
TEST(DesignSelection, AnUndoSelectingAGroupMemberAddsItsMatesAfterwards) {
  SelectFixture f;
  auto item = std::make_unique<WItemDelete>();
  item->SetCopiesFrom(f.page()->FindComponent("g1"));
  item->Redo(f.page());
  f.undo()->Add(std::move(item));
  ASSERT_EQ(f.page()->FindComponent("g1"), nullptr);
  f.editor->actUndoExecute();
  EXPECT_EQ(f.selected(), QStringList{"g1"});
  EXPECT_EQ(f.mates(), QStringList{"g2"});
  EXPECT_EQ(f.doc->getElementById("CMP-g2")->style("borderStyle"), "dotted");
  // Select All makes every member a full one: no mates are left.
  f.editor->actSelectAllExecute();
  EXPECT_TRUE(f.mates().isEmpty());
  EXPECT_EQ(f.selected().size(), f.page()->GetComponentCount());
}

// Deleting everything, undone and redone twice over: each undo brings back
// the page's XML, every object's two view elements with their stacking, the
// object tree in its order and the whole selection; each redo empties them.
TEST(DesignSelection, UndoAndRedoOfDeletingEverythingRestoreThePageExactly) {
  SelectFixture f;
  const auto compact = [](const QByteArray& x) {
    return QString::fromUtf8(x).replace(QRegularExpression(">\\s+<"), "><").toStdString();
  };
  QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
  const auto treeIds = [&] {
    QStringList ids;
    for (int i = 0; i < root->childCount(); ++i) ids << root->child(i)->text(0);
    return ids;
  };
  const auto contentCount = [&] {
    int n = 0;
    for (const DesignElement* e : f.doc->children()) n += e->kind() == DesignElementKind::Content;
    return n;
  };
  const std::string before = compact(f.xml());
  const QStringList tree = treeIds();
  const int count = f.page()->GetComponentCount();
  ASSERT_EQ(tree.size(), count);
  f.editor->actSelectAllExecute();
  QStringList all = f.selected();
  all.sort();
  f.editor->actDeleteExecute();
  const std::string emptied = compact(f.xml());
  ASSERT_EQ(f.page()->GetComponentCount(), 0);

  for (int round = 0; round < 2; ++round) {
    f.editor->actUndoExecute();
    EXPECT_EQ(compact(f.xml()), before) << round;
    EXPECT_EQ(treeIds(), tree) << round;
    QStringList chosen = f.selected();
    chosen.sort();
    EXPECT_EQ(chosen, all) << round;
    EXPECT_EQ(contentCount(), count) << round;
    for (int i = 0; i < f.page()->GetComponentCount(); ++i) {
      const TXMLWebComponent* c = f.page()->GetComponent(i);
      const QString z = QString::number(c->GetZOrder());
      const DesignElement* content = f.doc->getElementById(c->GetId());
      const DesignElement* outline = f.doc->getElementById("CMP-" + c->GetId());
      ASSERT_NE(content, nullptr) << c->GetId().toStdString();
      ASSERT_NE(outline, nullptr) << c->GetId().toStdString();
      EXPECT_EQ(content->style("zIndex"), z) << c->GetId().toStdString();
      EXPECT_EQ(outline->style("zIndex"), z) << c->GetId().toStdString();
      EXPECT_EQ(outline->attribute("selstate"), "true") << c->GetId().toStdString();
    }
    f.editor->actRedoExecute();
    EXPECT_EQ(compact(f.xml()), emptied) << round;
    EXPECT_TRUE(f.selected().isEmpty()) << round;
    EXPECT_EQ(root->childCount(), 0) << round;
    EXPECT_EQ(contentCount(), 0) << round;
  }
}

// The one browser check: a drag sent as real mouse events to the widget the
// browser renders into reaches the page with the mirror's box.
TEST(DesignSelection, ADragThroughTheViewLandsWhereTheMirrorSays) {
  SelectFixture f;
  DesignView* view = f.editor->designView();
  f.editor->resize(1000, 800);
  f.editor->show();
  ASSERT_TRUE(test::waitForView(view));
  ASSERT_TRUE(test::waitFor([&] { return view->focusProxy() != nullptr; }));
  // The page reports its new size on its own time.
  ASSERT_TRUE(test::waitFor([&] { return f.doc->clientWidth() > 600; }));
  QApplication::processEvents();
  QWidget* proxy = view->focusProxy();
  const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), proxy->mapToGlobal(QPointF(p)), Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(proxy, &e);
  };
  send(QEvent::MouseButtonPress, {160, 160}, Qt::LeftButton);
  send(QEvent::MouseMove, {200, 190}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {200, 190}, Qt::NoButton);
  EXPECT_EQ(f.model("b"), QRect(190, 180, 100, 100));
  ASSERT_TRUE(test::waitForView(view));
  const QString box = test::evalInView(view, R"JS(
    (function () {
      const e = document.getElementById('CMP-b');
      const r = e.getBoundingClientRect();
      return [r.left + window.scrollX, r.top + window.scrollY, r.width, r.height,
              e.getAttribute('selstate'), document.documentElement.style.cursor].join(',');
    })()
  )JS").toString();
  EXPECT_EQ(box, "190,180,100,100,true,move");

  // Keys: arrows are the selection's, other keys stay the window's shortcuts.
  const auto override = [&](int key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::ShortcutOverride, key, mods);
    e.ignore();
    QApplication::sendEvent(proxy, &e);
    return e.isAccepted();
  };
  EXPECT_TRUE(override(Qt::Key_Right, Qt::NoModifier));
  EXPECT_FALSE(override(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_FALSE(override(Qt::Key_A, Qt::ControlModifier));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(proxy, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(proxy, &release);
  EXPECT_EQ(f.model("b"), QRect(191, 180, 100, 100));
  EXPECT_EQ(f.undo()->Count(), 2);
  // With Ctrl the arrows still move the selection.
  EXPECT_TRUE(override(Qt::Key_Right, Qt::ControlModifier));
  QKeyEvent ctrlPress(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
  QApplication::sendEvent(proxy, &ctrlPress);
  QKeyEvent ctrlRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
  QApplication::sendEvent(proxy, &ctrlRelease);
  EXPECT_EQ(f.model("b"), QRect(192, 180, 100, 100));
  EXPECT_EQ(f.undo()->Count(), 3);
}

namespace {

// Records the shapes drawn and writes a small file for each.
class FakeRenderer : public PublishRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
  bool ResamplePicture(const QString&, int, int, const QString&) override { return false; }
  bool RenderShape(TXMLWebComponent* c, const QString& path) override {
    drawn << QString("%1 %2x%3").arg(c->GetId()).arg(c->GetWidth()).arg(c->GetHeight());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("shape") == 5;
  }
  void BuildPreviews(TXMLWebPage*, const QString&) override {}
  QStringList drawn;
};

}  // namespace

TEST(DesignSelection, ResizingADrawnShapeDrawsItAgainIntoANewFile) {
  SelectFixture f;
  FakeRenderer renderer;
  SetPublishRenderer(&renderer);
  // Undo must give back the old attributes as they were: no preview builder
  // (an earlier test's export may have left one) redraws the shape after it.
  struct NoPreviews {
    IPreviewRenderer* old = GetPreviewRenderer();
    NoPreviews() { SetPreviewRenderer(nullptr); }
    ~NoPreviews() { SetPreviewRenderer(old); }
  } noPreviews;
  struct Case {
    int kind;
    int fillstyle;
    bool resize;
    bool drawn;
    bool filesChanged;
  };
  // s is 37,400 40x40.
  const Case cases[] = {{ckEllipse, 0, true, true, true},   {ckRoundRect, 0, true, true, true},
                        {ckShape, 1, true, true, true},     {ckShape, 0, true, false, true},
                        {ckEllipse, 0, false, false, false}, {ckHtml, 0, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("kind %1 fill %2 resize %3").arg(c.kind).arg(c.fillstyle).arg(c.resize)
                     .toStdString());
    TXMLWebComponent* s = f.page()->FindComponent("s");
    s->SetType(c.kind);
    s->SetAttrInt("fillstyle", c.fillstyle);
    const QByteArray before = f.xml();
    renderer.drawn.clear();
    f.click({50, 410});
    if (c.resize)
      f.drag({76, 439}, {96, 459});  // south-east corner
    else
      f.drag({50, 410}, {60, 420});
    ASSERT_EQ(f.undo()->Count(), 1);
    auto* item = dynamic_cast<WItemComponent*>(f.undo()->Item(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FilesChanged, c.filesChanged);
    EXPECT_EQ(s->GetFilesChanged(), c.filesChanged);
    if (c.drawn) {
      EXPECT_EQ(renderer.drawn, QStringList{"s 60x60"});
      ASSERT_EQ(item->Items.size(), 5);
      const QString file = s->GetAttr("previewfile");
      EXPECT_TRUE(file.startsWith(f.editor->workingFolder() + "shape")) << file.toStdString();
      EXPECT_TRUE(QFile::exists(file));
      // The view shows the new picture.
      EXPECT_TRUE(f.doc->getElementById("s")->innerHTML().contains(QFileInfo(file).fileName()));
    } else {
      EXPECT_TRUE(renderer.drawn.isEmpty());
      EXPECT_EQ(item->Items.size(), 4);
    }
    f.editor->actUndoExecute();
    EXPECT_EQ(f.xml(), before);
    EXPECT_EQ(f.shown("s"), QRect(37, 400, 40, 40));
    f.undo()->Clear();
    s->SetFilesChanged(false);
  }
  SetPublishRenderer(nullptr);
}

TEST(DesignSelection, DeletingASharedObjectAsksFirst) {
  SelectFixture f;
  GetViewOperations().ApplyMakeGlobal(f.page(), f.page()->FindComponent("c"), "g_html1", "p2001",
                                      true);
  ASSERT_TRUE(f.page()->FindComponent("g_html1")->IsGlobal());
  const QByteArray before = f.xml();
  f.click({210, 130});
  ASSERT_EQ(f.selected(), QStringList{"g_html1"});
  f.boxes->answers = {IDCANCEL};
  f.editor->actDeleteExecute();
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_EQ(f.boxes->boxes[0].text,
            "This operation will permanently DELETE the included object   \r\nfrom all pages. To "
            "remove it from the current page only, \r\nselect Edit > Cut.\r\n\r\nAre you sure you "
            "want to delete the object from all pages?  ");
  EXPECT_EQ(f.boxes->boxes[0].flags, unsigned(MB_OKCANCEL | MB_ICONWARNING));
  EXPECT_EQ(f.boxes->boxes[0].caption, "Delete Included Object");
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.selected(), QStringList{"g_html1"});
  EXPECT_EQ(f.undo()->Count(), 0);

  f.boxes->answers = {IDOK};
  f.editor->actDeleteExecute();
  EXPECT_EQ(f.page()->FindComponent("g_html1"), nullptr);
  EXPECT_EQ(CurrentSite->FindGlobalComponent("g_html1"), nullptr);
  f.editor->actUndoExecute();
  EXPECT_NE(f.page()->FindComponent("g_html1"), nullptr);
  EXPECT_NE(CurrentSite->FindGlobalComponent("g_html1"), nullptr);
  // The restored object is selected again.
  EXPECT_EQ(f.selected(), QStringList{"g_html1"});
  // A plain object asks nothing.
  f.boxes->boxes.clear();
  f.click({700, 700});
  f.click({120, 110});
  f.editor->actDeleteExecute();
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
  EXPECT_EQ(f.page()->FindComponent("a"), nullptr);
}

TEST(DesignSelection, GroupingJoinsTheSelectionAndUngroupingFreesTheMates) {
  SelectFixture f;
  CurrentSite->SetModified(false);
  f.click({120, 110});
  f.click({210, 130}, Qt::ShiftModifier);
  f.click({410, 110}, Qt::ShiftModifier);  // a, c, lk
  f.editor->actGroupExecute();
  const QString name = f.page()->FindComponent("a")->GetGroupName();
  EXPECT_TRUE(QRegularExpression("^gp-?\\d+$").match(name).hasMatch()) << name.toStdString();
  for (const char* id : {"a", "c", "lk"}) {
    EXPECT_EQ(f.page()->FindComponent(id)->GetGroup(), 1) << id;
    EXPECT_EQ(f.page()->FindComponent(id)->GetGroupName(), name) << id;
  }
  EXPECT_EQ(f.undo()->Count(), 0);
  EXPECT_TRUE(CurrentSite->IsChanged());

  // Selecting one now brings the others as mates, and moving moves them all.
  f.click({700, 700});
  f.drag({120, 110}, {130, 115});
  EXPECT_EQ(f.selected(), QStringList{"a"});
  EXPECT_EQ(f.mates(), (QStringList{"c", "lk"}));
  EXPECT_EQ(f.model("a"), QRect(110, 105, 200, 100));
  EXPECT_EQ(f.model("c"), QRect(210, 125, 50, 50));
  EXPECT_EQ(f.model("lk"), QRect(400, 100, 60, 40));  // locked: stays
  ASSERT_EQ(f.undo()->Count(), 1);
  EXPECT_NE(dynamic_cast<WItemGroup*>(f.undo()->Item(0)), nullptr);

  // Ungrouping frees the mates; the one selected keeps its group.
  f.editor->actUnGroupExecute();
  EXPECT_EQ(f.page()->FindComponent("a")->GetGroupName(), name);
  for (const char* id : {"c", "lk"}) {
    EXPECT_EQ(f.page()->FindComponent(id)->GetGroup(), 0) << id;
    EXPECT_EQ(f.page()->FindComponent(id)->GetGroupName(), "") << id;
  }
  f.click({700, 700});
  f.click({120, 110});
  EXPECT_TRUE(f.mates().isEmpty());
}

TEST(DesignSelection, TheObjectTreeFollowsAndItsRemoveDeletes) {
  SelectFixture f;
  QTreeWidget* tree = f.editor->objectTree();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  // The rubber band's last object is the tree's current node.
  f.drag({90, 90}, {180, 180});
  EXPECT_EQ(tree->currentItem()->text(0), "b");
  // Choosing a node selects its object alone.
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "c") tree->setCurrentItem(root->child(i));
  EXPECT_EQ(f.selected(), QStringList{"c"});
  QAction* remove = nullptr;
  for (QAction* a : tree->actions())
    if (a->text() == "&Remove") remove = a;
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->shortcut(), QKeySequence(Qt::Key_Delete));
  remove->trigger();
  EXPECT_EQ(f.page()->FindComponent("c"), nullptr);
  EXPECT_EQ(root->childCount(), 7);
  EXPECT_EQ(f.undo()->Count(), 1);
}
