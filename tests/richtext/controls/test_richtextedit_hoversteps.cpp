// The hovered hyperlink of a read-only editor (hyperlinks always live)
// while the program changes or lays out the document under a mouse that
// does not move: the hover colour never stays on a link that is not the
// hovered one, and the next move of the mouse reports what lies under it
// by its number now, or -1 once it is off every link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <functional>
#include <vector>

#include "richtext/RVHoverTestUtil.h"
#include "richtext/RVTableEditTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr int kLink = 3;  // the style sheet's hyperlink style

// The link "lead", a 3 x 2 table with a link in cell (1, 0), then the
// links "tail" and "end" in one line, which a change of the table moves
// up or down as a whole; links turn green under the mouse.
struct HoverDoc : TableEdit {
  std::vector<int> moves, jumps;

  HoverDoc() : TableEdit(420, 400) {
    style->TextStyles().Items(kLink)->HoverColor = 0x00FF00;  // green (BGR)
    rt.AddTextItem(QStringLiteral("lead"), kLink, 0);
    auto* t = new TRVTableItemInfo(3, 2, rt.RVData());
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem("cell", 0, 0);
      }
    t->GetCell(1, 0)->AddTextItem("inner", kLink, -1);
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("tail"), kLink, 0);
    rt.AddTextItem(QStringLiteral(" and "), 0, -1);
    rt.AddTextItem(QStringLiteral("end"), kLink, -1);
    rt.OnRVMouseMove = [this](TCustomRichText*, int id) { moves.push_back(id); };
    rt.OnJump = [this](TCustomRichText*, int id) { jumps.push_back(id); };
    rt.SetReadOnly(true);
    // Only the mouse makes a link look hovered here, not the caret.
    rt.EditorOptions |= rvoNoCaretHighlightJumps;
    showLaidOut();
  }
  ~HoverDoc() {
    rt.OnRVMouseMove = nullptr;
    rt.OnJump = nullptr;
  }
  TRVEditRVData* d() const { return rt.RVData(); }
  int itemOf(const char* s) const {
    for (int i = 0; i < d()->ItemCount(); ++i)
      if (d()->GetItemTextRaw(i) == s) return i;
    return -1;
  }
  QRect place(int itemNo) const {
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(d()->GetItem(itemNo)->DrawItemNo);
    return QRect(di->Left - d()->GetHOffs(), di->Top - d()->GetVOffs(), di->Width, di->Height);
  }
  int greenIn(const QRect& r) {
    QApplication::processEvents();
    return GreenPixelsIn(rt.viewport(), r);
  }
  void moveTo(const QPoint& p) {
    QTest::mouseMove(rt.viewport(), p);
    QApplication::processEvents();
  }
  // Off every link: below the last line.
  QPoint away() const { return {rt.viewport()->width() - 4, rt.viewport()->height() - 4}; }
};

}  // namespace

// The mouse rests on a link of the document while the program changes
// the table before it, or lays the document out again; the links of the
// document itself (not the cell's) are then checked.
TEST(RichTextEditHoverSteps, AChangeUnderAStillMouseLeavesNoOtherLinkHoveredAndReportsTheMoveOn) {
  struct Case {
    const char* name;
    const char* hovered;  // the link under the mouse
    std::function<void(HoverDoc&)> change;
  };
  const Case cases[] = {
      {"the linked row deleted before it", "tail",
       [](HoverDoc& e) {
         ASSERT_TRUE(e.table()->DeleteRows(1, 1, false));
         e.relayout();
       }},
      {"a link put into a cell before it", "tail",
       [](HoverDoc& e) {
         e.table()->GetCell(0, 1)->AddTextItem("more", kLink, -1);
         e.relayout();
       }},
      {"rows inserted above, numbers kept", "tail",
       [](HoverDoc& e) {
         e.table()->InsertRows(0, 1, 0);
         e.relayout();
       }},
      {"the document laid out again", "end", [](HoverDoc& e) { e.rt.Format(); }},
      {"the control narrower", "lead",
       [](HoverDoc& e) {
         e.rt.resize(300, 400);
         QApplication::processEvents();
       }},
  };
  for (const Case& c : cases)
    for (const bool within : {true, false}) {
      SCOPED_TRACE(within ? "moved within the link, then off" : "moved straight off");
      SCOPED_TRACE(c.name);
      HoverDoc e;
      const QRect hovered = e.place(e.itemOf(c.hovered));
      e.moveTo(hovered.center());
      ASSERT_GT(e.greenIn(hovered), 5);
      ASSERT_EQ(e.moves.size(), 1u);
      e.moves.clear();
      c.change(e);
      if (testing::Test::HasFatalFailure()) return;
      for (const char* other : {"lead", "tail", "end"}) {
        if (other != std::string(c.hovered)) {
          EXPECT_EQ(e.greenIn(e.place(e.itemOf(other))), 0) << other << " looks hovered";
        }
      }
      const QRect now = e.place(e.itemOf(c.hovered));
      if (within) {
        // If its number changed, the new one is reported; it looks hovered.
        const QPoint at = now.center() + QPoint(1, 0);
        const TRVJumpInfo* j = e.d()->FindJumpAt(at.x(), at.y(), false);
        ASSERT_NE(j, nullptr);
        const int number = e.d()->GetFirstJumpNo() + j->id;
        e.moveTo(at);
        EXPECT_GT(e.greenIn(now), 5);
        if (!e.moves.empty()) {
          EXPECT_EQ(e.moves, std::vector<int>{number});
        }
        e.moves.clear();
      }
      // Off every link: -1, once, and the colour gone.
      e.moveTo(e.away());
      EXPECT_EQ(e.moves, std::vector<int>{-1});
      EXPECT_EQ(e.greenIn(now), 0);
    }
}

// The mouse rests on the link of a table cell while the program takes the
// cell or its link away: moving off reports -1 all the same, and no link
// of the document looks hovered.
TEST(RichTextEditHoverSteps, LeavingALinkWhoseCellWentReportsMinusOne) {
  struct Case {
    const char* name;
    std::function<void(HoverDoc&)> change;
  };
  const Case cases[] = {
      {"the cell's row deleted",
       [](HoverDoc& e) {
         ASSERT_TRUE(e.table()->DeleteRows(1, 1, false));
         e.relayout();
       }},
      {"the cell emptied",
       [](HoverDoc& e) {
         ASSERT_TRUE(e.table()->DeleteCellsContent({{1, 0}}));
         e.relayout();
       }},
      {"the document laid out again", [](HoverDoc& e) { e.rt.Format(); }},
      // The mouse goes before the program lays the table out again.
      {"the cell's row deleted, not laid out yet",
       [](HoverDoc& e) { ASSERT_TRUE(e.table()->DeleteRows(1, 1, false)); }},
  };
  for (const Case& c : cases)
    for (const bool viaLeave : {false, true}) {
      SCOPED_TRACE(viaLeave ? "the mouse leaves the control" : "the mouse moves off the link");
      SCOPED_TRACE(c.name);
      HoverDoc e;
      TRVTableCellData* cell = e.table()->GetCell(1, 0);
      int ox = 0, oy = 0, rx = 0, ry = 0;
      cell->GetOriginEx(ox, oy);
      e.d()->GetOriginEx(rx, ry);
      const TRVDrawLineInfo* di = cell->DrawItems.GetItem(cell->DrawItems.Count() - 1);
      const QRect link(ox - rx + di->Left - e.d()->GetHOffs(), oy - ry + di->Top - e.d()->GetVOffs(), di->Width,
                       di->Height);
      e.moveTo(e.away());
      e.moveTo(link.center());
      ASSERT_GT(e.greenIn(link), 5);
      ASSERT_EQ(e.moves, std::vector<int>{1});
      e.moves.clear();
      c.change(e);
      if (testing::Test::HasFatalFailure()) return;
      if (viaLeave) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(e.rt.viewport(), &leave);
        QApplication::processEvents();
      } else {
        e.moveTo(e.away());
      }
      EXPECT_EQ(e.moves, std::vector<int>{-1});
      e.relayout();
      for (const char* link : {"lead", "tail", "end"}) EXPECT_EQ(e.greenIn(e.place(e.itemOf(link))), 0) << link;
    }
}

// A cell whose editor closes with a link more is laid out alone: the
// links after the table are renumbered only when the list is next read: the
// mouse resting on "tail" then leaves the control or moves off the link,
// -1 is reported and "tail" is painted again, plain.
TEST(RichTextEditHoverSteps, ALinkRenumberedByACellLaidOutAloneIsPaintedPlainOnceLeft) {
  // What the viewport repaints.
  struct PaintLog : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* ev) override {
      if (ev->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(ev)->region();
      return false;
    }
  };
  for (const bool viaLeave : {false, true}) {
    SCOPED_TRACE(viaLeave ? "the mouse leaves the control" : "the mouse moves off the link");
    HoverDoc e;
    const QRect tail = e.place(e.itemOf("tail"));
    e.moveTo(e.away());
    e.moveTo(tail.center());
    ASSERT_GT(e.greenIn(tail), 5);
    e.moves.clear();
    // The program puts a link into an open cell and closes it.
    e.table()->EditCell(0, 1);
    TRVTableInplaceEdit* ed = e.table()->CellEditor();
    ASSERT_NE(ed, nullptr);
    ed->AddTextItem(QStringLiteral("more"), kLink, -1);
    ed->Format();
    e.table()->CloseEditor(true);
    QApplication::processEvents();
    PaintLog log;
    e.rt.viewport()->installEventFilter(&log);
    if (viaLeave) {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(e.rt.viewport(), &leave);
    } else {
      QTest::mouseMove(e.rt.viewport(), e.away());
    }
    QApplication::processEvents();
    e.rt.viewport()->removeEventFilter(&log);
    EXPECT_EQ(e.moves, std::vector<int>{-1});
    EXPECT_TRUE(log.painted.contains(tail)) << "the hover colour stays on the screen";
    for (const char* link : {"lead", "tail", "end"}) EXPECT_EQ(e.greenIn(e.place(e.itemOf(link))), 0) << link;
  }
}

// The program deletes the linked row while the button is down on "tail":
// released on "end", which now has the number "tail" had, nothing jumps;
// released on "tail" where it is now, it jumps by its number now.
TEST(RichTextEditHoverSteps, APressAndReleaseAcrossARenumberingJumpOnlyToThePressedLink) {
  struct Case {
    const char* name;
    const char* releasedOn;
    std::vector<int> jumps;
  };
  for (const Case& c : {Case{"released on the link given its number", "end", {}},
                        Case{"released on the pressed link", "tail", {1}}}) {
    SCOPED_TRACE(c.name);
    HoverDoc e;
    QTest::mousePress(e.rt.viewport(), Qt::LeftButton, Qt::NoModifier, e.place(e.itemOf("tail")).center());
    QApplication::processEvents();
    ASSERT_TRUE(e.table()->DeleteRows(1, 1, false));
    e.relayout();
    QTest::mouseRelease(e.rt.viewport(), Qt::LeftButton, Qt::NoModifier, e.place(e.itemOf(c.releasedOn)).center());
    QApplication::processEvents();
    EXPECT_EQ(e.jumps, c.jumps);
  }
}
