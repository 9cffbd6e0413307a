// Hyperlinks in table cells and nested cells of a shown, scrolled control,
// found through the list of the document that holds the table: the cursor
// and the hover look under the mouse, the numbers the mouse-move and jump
// events report, clicks that are no clicks on a link, and the look of a
// link holding the caret in an open cell.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/RVHoverTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RichTextData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr int kLink = 3;  // the style sheet's hyperlink style

// A link, twelve lines, a 3x3 table whose cell (0, 2) holds a link and
// whose cell (1, 1) holds a 2x2 table with a link in each bottom cell,
// twelve lines more and a last link, in a control small enough to scroll.
template <typename Control>
struct LinkView {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  Control rt;
  TRVTableItemInfo* t = nullptr;
  TRVTableItemInfo* inner = nullptr;
  std::vector<int> moves, jumps;

  LinkView() {
    style->TextStyles().Items(kLink)->HoverColor = 0x00FF00;  // green (BGR)
    rt.SetStyle(style.get());
    rt.resize(520, 180);
    rt.AddTextItem(QStringLiteral("top link"), kLink, 0);
    for (int i = 0; i < 12; ++i) rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
    t = new TRVTableItemInfo(3, 3, rt.RVData());
    t->CellPadding = 4;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("r%1c%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    t->GetCell(0, 2)->AddTextItem("outer", kLink, -1);
    TRVTableCellData* host = t->GetCell(1, 1);
    inner = new TRVTableItemInfo(2, 2, host);
    inner->CellPadding = 2;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        inner->GetCell(r, c)->Clear();
        inner->GetCell(r, c)->AddTextItem(QStringLiteral("in%1%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    inner->GetCell(1, 0)->AddTextItem("nested", kLink, 0);
    inner->GetCell(1, 1)->AddTextItem("deeper", kLink, 0);
    host->AppendItem(QByteArray(), inner);
    host->AddTextItem("under", 0, 0);
    rt.RVData()->AppendItem(QByteArray(), t);
    for (int i = 0; i < 12; ++i) rt.AddTextItem(QStringLiteral("after %1").arg(i), 0, 0);
    rt.AddTextItem(QStringLiteral("last link"), kLink, 0);
    rt.OnRVMouseMove = [this](TCustomRichText*, int id) { moves.push_back(id); };
    rt.OnJump = [this](TCustomRichText*, int id) { jumps.push_back(id); };
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  ~LinkView() {
    rt.OnRVMouseMove = nullptr;
    rt.OnJump = nullptr;
  }
  // Scrolls so that the nested table stands inside the view.
  void scrollToTable() {
    int x = 0, y = 0;
    inner->GetCell(0, 0)->GetOrigin(x, y);
    rt.RVData()->ScrollTo(std::max(0, y - 70), true);
    QApplication::processEvents();
  }
  // A document's draw item in the control's client area.
  QRect inView(const TCustomRVFormattedData& d, int drawItemNo) const {
    int ox = 0, oy = 0, rx = 0, ry = 0;
    d.GetOriginEx(ox, oy);
    rt.RVData()->GetOriginEx(rx, ry);
    const TRVDrawLineInfo* di = d.DrawItems.GetItem(drawItemNo);
    return QRect(ox - rx + di->Left - rt.RVData()->GetHOffs(), oy - ry + di->Top - rt.RVData()->GetVOffs(),
                 di->Width, di->Height);
  }
  // The last piece of a document: where its link stands.
  QRect linkIn(const TCustomRVFormattedData& d) const { return inView(d, d.DrawItems.Count() - 1); }
  int greenIn(const QRect& r) { return GreenPixelsIn(rt.viewport(), r); }
  void moveTo(const QPoint& p) {
    QTest::mouseMove(rt.viewport(), p);
    QApplication::processEvents();
  }
  // Somewhere with no link: the plain text of the first outer cell.
  QPoint plain() const { return inView(*t->GetCell(0, 0), 0).center(); }
};

struct LinkCase {
  const char* name;
  int number;  // what the events report: links count through the whole document
};

// The links of the scrolled view, each with the document holding it.
template <typename V>
std::vector<std::pair<LinkCase, TCustomRVFormattedData*>> linksOf(V& v) {
  return {{{"outer cell", 1}, v.t->GetCell(0, 2)},
          {{"nested cell", 2}, v.inner->GetCell(1, 0)},
          {{"other nested cell", 3}, v.inner->GetCell(1, 1)}};
}

}  // namespace

// In a viewer, the mouse over a link in a cell or a nested cell shows the
// hyperlink cursor and the hover colour, reports the link's number once,
// and a click on it jumps there once; leaving it reports -1 and drops the
// colour. Links outside the table keep their numbers around the cells'.
TEST(RVTableCellLinks, LinksInCellsAreHoveredAndClickedThroughTheViewersList) {
  LinkView<TRichText> v;
  v.scrollToTable();
  ASSERT_GT(v.rt.RVData()->GetVOffs(), 0);
  for (auto& [c, doc] : linksOf(v)) {
    SCOPED_TRACE(c.name);
    const QRect link = v.linkIn(*doc);
    ASSERT_TRUE(v.rt.viewport()->rect().contains(link))
        << link.x() << "," << link.y() << " " << link.width() << "x" << link.height();
    v.moveTo(v.plain());
    v.moves.clear();
    v.jumps.clear();
    EXPECT_EQ(v.greenIn(link), 0);
    EXPECT_NE(v.rt.viewport()->cursor().shape(), Qt::PointingHandCursor);
    v.moveTo(link.center());
    EXPECT_EQ(v.moves, std::vector<int>{c.number});
    EXPECT_EQ(v.rt.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GT(v.greenIn(link), 5);
    // Moving within the link reports nothing new.
    v.moveTo(link.center() + QPoint(1, 0));
    EXPECT_EQ(v.moves.size(), 1u);
    QTest::mouseClick(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, link.center());
    QApplication::processEvents();
    EXPECT_EQ(v.jumps, std::vector<int>{c.number});
    v.moveTo(v.plain());
    EXPECT_EQ(v.moves, (std::vector<int>{c.number, -1}));
    EXPECT_EQ(v.greenIn(link), 0);
    EXPECT_NE(v.rt.viewport()->cursor().shape(), Qt::PointingHandCursor);
  }
  // The links outside the table: before and after the cells' numbers.
  struct Outside {
    const char* name;
    int itemNo, number;
  };
  TRichTextRVData* d = v.rt.RVData();
  for (const Outside& o : {Outside{"first", 0, 0}, Outside{"last", d->ItemCount() - 1, 4}}) {
    SCOPED_TRACE(o.name);
    d->ScrollTo(o.itemNo == 0 ? 0 : d->DocumentHeight, true);
    QApplication::processEvents();
    const QRect link = v.inView(*d, d->GetItem(o.itemNo)->DrawItemNo);
    v.jumps.clear();
    QTest::mouseClick(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, link.center());
    QApplication::processEvents();
    EXPECT_EQ(v.jumps, std::vector<int>{o.number});
  }
}

// A press on one link released on another, or a drag that selects text in
// the cell, is no click on a link.
TEST(RVTableCellLinks, PressesThatEndElsewhereJumpNowhere) {
  LinkView<TRichText> v;
  v.scrollToTable();
  const QRect nested = v.linkIn(*v.inner->GetCell(1, 0));
  const QRect other = v.linkIn(*v.inner->GetCell(1, 1));
  const QRect outer = v.linkIn(*v.t->GetCell(0, 2));
  struct Case {
    const char* name;
    QPoint press, release;
  };
  for (const Case& c : {Case{"between nested cells", nested.center(), other.center()},
                        Case{"out of the table's cell", outer.center(), nested.center()},
                        Case{"across the link's own text", QPoint(outer.left() + 1, outer.center().y()),
                             QPoint(outer.right() - 1, outer.center().y())}}) {
    SCOPED_TRACE(c.name);
    v.jumps.clear();
    QTest::mousePress(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, c.press);
    QTest::mouseMove(v.rt.viewport(), (c.press + c.release) / 2);
    QTest::mouseMove(v.rt.viewport(), c.release);
    QTest::mouseRelease(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, c.release);
    QApplication::processEvents();
    EXPECT_TRUE(v.jumps.empty()) << v.jumps.front();
  }
}

// In a read-only editor (hyperlinks live) the links of cells that are not
// open are found the same way while another cell is open; a click on a
// link opens its cell and the cell's editor reports the jump with the
// same number.
TEST(RVTableCellLinks, AReadOnlyEditorHoversAndJumpsThroughCellsAndTheirEditors) {
  LinkView<TRichTextEdit> v;
  v.rt.SetReadOnly(true);
  v.scrollToTable();
  for (auto& [c, doc] : linksOf(v)) {
    SCOPED_TRACE(c.name);
    const QRect link = v.linkIn(*doc);
    ASSERT_TRUE(v.rt.viewport()->rect().contains(link));
    // Another cell is open meanwhile.
    v.t->EditCell(2, 0);
    QApplication::processEvents();
    ASSERT_NE(v.t->CellEditor(), nullptr);
    v.moveTo(v.plain());
    v.moves.clear();
    v.jumps.clear();
    v.moveTo(link.center());
    EXPECT_EQ(v.moves, std::vector<int>{c.number});
    EXPECT_EQ(v.rt.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GT(v.greenIn(link), 5);
    QTest::mouseClick(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, link.center());
    QApplication::processEvents();
    EXPECT_EQ(v.jumps, std::vector<int>{c.number});
    v.t->CloseEditor(true);
    QApplication::processEvents();
  }
}

// The link holding the caret in an open cell, nested or not, looks as it
// does under the mouse; the caret leaving it takes the look away.
TEST(RVTableCellLinks, ALinkAtTheCaretInAnOpenCellLooksHovered) {
  LinkView<TRichTextEdit> v;
  v.scrollToTable();
  struct Case {
    const char* name;
    TRVTableItemInfo* table;
    int row, col, linkItem;
  };
  for (const Case& c : {Case{"outer cell", v.t, 0, 2, 1}, Case{"nested cell", v.inner, 1, 0, 1}}) {
    SCOPED_TRACE(c.name);
    if (c.table == v.inner) v.t->EditCell(1, 1);
    c.table->EditCell(c.row, c.col);
    QApplication::processEvents();
    TRVTableInplaceEdit* ed = c.table->CellEditor();
    ASSERT_NE(ed, nullptr);
    const QRect before = QRect(ed->viewport()->mapTo(v.rt.viewport(), QPoint(0, 0)), ed->viewport()->size());
    ed->RVData()->SetCaretAtItem(0, 1);
    QApplication::processEvents();
    EXPECT_EQ(v.greenIn(before), 0);
    ed->RVData()->SetCaretAtItem(c.linkItem, 2);
    QApplication::processEvents();
    EXPECT_GT(v.greenIn(before), 5);
    ed->RVData()->SetCaretAtItem(0, 1);
    QApplication::processEvents();
    EXPECT_EQ(v.greenIn(before), 0);
    v.t->CloseEditor(true);
    QApplication::processEvents();
  }
}
