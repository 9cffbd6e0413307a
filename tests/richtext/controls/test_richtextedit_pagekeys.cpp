// Page Up and Page Down in the editor control, with real key events: the
// caret goes a page at a time through a document taller than the window,
// the view follows it, Shift selects what was passed, and the ends of the
// document hold the caret and tell the owner.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/layout/DLines.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct PagedEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  std::vector<TRVGetOutDirection> outs;

  explicit PagedEditor(int paragraphs) {
    rt.SetStyle(style.get());
    rt.resize(400, 300);
    for (int i = 0; i < paragraphs; ++i) rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
    rt.OnCaretGetOut = [this](TCustomRichTextEdit*, TRVGetOutDirection d) { outs.push_back(d); };
    rt.show();
    rt.Format();
    rt.setFocus();
    QApplication::processEvents();
  }
  TRVEditRVData* d() { return rt.RVData(); }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(&rt, &release);
    QApplication::processEvents();
  }
  int caretItem() { return d()->GetCaretItemNo(); }
  int lineHeight() { return d()->DrawItems.GetItem(1)->Top - d()->DrawItems.GetItem(0)->Top; }
  int visibleHeight() { return rt.viewport()->height(); }
  // Top and bottom of the caret's line in window coordinates.
  int caretTop() { return d()->DrawItems.GetItem(d()->CaretDrawItemNo)->Top - d()->GetVOffs(); }
  int caretBottom() {
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(d()->CaretDrawItemNo);
    return di->Top + di->Height - d()->GetVOffs();
  }
};

TEST(RichTextEditPageKeys, CaretGoesAPageAtATimeAndStaysInView) {
  PagedEditor e(120);
  ASSERT_EQ(e.caretItem(), 0);
  ASSERT_EQ(e.d()->GetVOffs(), 0);
  const int topLine = e.caretTop();  // where the window's top line stands
  const int lh = e.lineHeight();
  ASSERT_GT(lh, 0);
  const int page = e.visibleHeight();
  ASSERT_GT(120 * lh, 3 * page) << "the document must be several windows tall";

  // Each Page Down moves forward by roughly three quarters of a window (the
  // first probe) and never backwards; the caret line stays visible.
  std::vector<int> items{0};
  while (e.caretItem() < 119 && items.size() < 100) {
    e.key(Qt::Key_PageDown);
    SCOPED_TRACE(testing::Message() << "after page down " << items.size());
    ASSERT_GT(e.caretItem(), items.back());
    // The line reached is the window's top line unless the end of the
    // document is in view.
    if (e.d()->GetVOffs() + page < e.d()->DocumentHeight) {
      EXPECT_EQ(e.caretTop(), topLine);
    }
    EXPECT_GE(e.caretTop(), 0);
    EXPECT_LE(e.caretBottom(), page);
    items.push_back(e.caretItem());
  }
  ASSERT_EQ(e.caretItem(), 119);
  const int first = items[1] - items[0];
  EXPECT_GE(first * lh, page * 3 / 4 - lh);
  EXPECT_LE(first * lh, page + lh);
  // Only the page that ran into the end of the document told the owner.
  EXPECT_EQ(e.outs, std::vector<TRVGetOutDirection>{rvdDown});

  // At the end the caret stays and the owner hears again that it cannot go on.
  e.key(Qt::Key_PageDown);
  EXPECT_EQ(e.caretItem(), 119);
  EXPECT_EQ(e.d()->GetCaretItemOffs(), 1 + QStringLiteral("line 119").size());
  EXPECT_EQ(e.outs, (std::vector<TRVGetOutDirection>{rvdDown, rvdDown}));

  // Page Up walks back the same way to the start of the document.
  e.outs.clear();
  int last = e.caretItem();
  int steps = 0;
  while (e.caretItem() > 0 && steps++ < 100) {
    e.key(Qt::Key_PageUp);
    SCOPED_TRACE(testing::Message() << "after page up " << steps);
    ASSERT_LT(e.caretItem(), last);
    EXPECT_GE(e.caretTop(), 0);
    EXPECT_LE(e.caretBottom(), page);
    last = e.caretItem();
  }
  EXPECT_EQ(e.caretItem(), 0);
  EXPECT_EQ(e.d()->GetVOffs(), 0);
  EXPECT_EQ(e.outs, std::vector<TRVGetOutDirection>{rvdUp});
  e.key(Qt::Key_PageUp);
  EXPECT_EQ(e.caretItem(), 0);
  EXPECT_EQ(e.d()->GetCaretItemOffs(), 1);
  EXPECT_EQ(e.outs, (std::vector<TRVGetOutDirection>{rvdUp, rvdUp}));
}

TEST(RichTextEditPageKeys, ShiftSelectsWhatThePageKeysPass) {
  PagedEditor e(80);
  e.key(Qt::Key_PageDown, Qt::ShiftModifier);
  const int reached = e.caretItem();
  ASSERT_GT(reached, 0);
  ASSERT_TRUE(e.d()->SelectionExists());
  int i1, o1, i2, o2;
  e.d()->GetSelectionBounds(i1, o1, i2, o2, true);
  EXPECT_EQ(i1, 0);
  EXPECT_EQ(o1, 1);
  EXPECT_EQ(i2, reached);
  // A plain Page Up drops the selection and goes back.
  e.key(Qt::Key_PageUp);
  EXPECT_FALSE(e.d()->SelectionExists());
  EXPECT_EQ(e.caretItem(), 0);
}

TEST(RichTextEditPageKeys, InATallCellPagesGoDownTheCellInViewThenBelowTheTable) {
  // A cell editor shows its whole cell, so it pages by the cell's height;
  // the outer window follows its caret, and past the cell's end the caret
  // leaves the table downwards as Down does.
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  rt.SetStyle(style.get());
  rt.resize(400, 300);
  rt.AddTextItem(QStringLiteral("before"), 0, 0);
  auto* t = new TRVTableItemInfo(1, 1, rt.RVData());
  rt.RVData()->AppendItem(QByteArray(), t);
  TRVTableCellData* cell = t->GetCell(0, 0);
  cell->Clear();
  for (int i = 0; i < 60; ++i) cell->AddTextItem(QStringLiteral("cell line %1").arg(i).toLatin1(), 0, 0);
  rt.AddTextItem(QStringLiteral("after"), 0, 0);
  rt.show();
  rt.Format();
  QApplication::processEvents();
  t->EditCell(0, 0);
  TRVTableInplaceEdit* ed = t->CellEditor();
  ASSERT_NE(ed, nullptr);
  TRVEditRVData* cd = ed->RVData();
  ASSERT_EQ(cd->GetCaretItemNo(), 0);
  int last = 0, pages = 0;
  while (t->CellEditor() && pages < 10) {
    SCOPED_TRACE(pages);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(t->CellEditor(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    if (t->CellEditor()) QApplication::sendEvent(t->CellEditor(), &release);
    QApplication::processEvents();
    ++pages;
    if (!t->CellEditor()) break;
    ASSERT_GT(cd->GetCaretItemNo(), last);
    last = cd->GetCaretItemNo();
    const TRVDrawLineInfo* di = cd->DrawItems.GetItem(cd->CaretDrawItemNo);
    const QPoint top = ed->mapTo(rt.viewport(), QPoint(0, di->Top - cd->GetVOffs()));
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + di->Height, rt.viewport()->height());
  }
  EXPECT_EQ(pages, 2);
  EXPECT_GT(last, 30);
  ASSERT_EQ(t->CellEditor(), nullptr);
  EXPECT_EQ(rt.RVData()->GetCaretItemNo(), 1);
  EXPECT_EQ(rt.RVData()->GetCaretItemOffs(), 1);
}

}  // namespace
