// A table whose cells are selected can leave its document through an edit
// or an undo step; the document must not keep pointing at it once the
// history that holds it is dropped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/RVItem.h"
#include "richtext/tables/RVTable.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct Doc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  Doc() {
    rt.SetStyle(style.get());
    rt.resize(500, 300);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableItemInfo* insertTable() {
    rt.SetSelectionBounds(0, 7, 0, 7);
    auto* t = new TRVTableItemInfo(3, 3, rt.RVData());
    EXPECT_TRUE(rt.InsertItem(QString(), t));
    QApplication::processEvents();
    return t;
  }
};

}  // namespace

TEST(RVTableGone, ATableLeavingWithSelectedCellsIsNoLongerTheDocumentsSelectedItem) {
  enum How { Undone, SelectedAndDeleted };
  for (How how : {Undone, SelectedAndDeleted}) {
    SCOPED_TRACE(how == Undone ? "undone" : "deleted");
    Doc d;
    TRVTableItemInfo* t = d.insertTable();
    const int tableNo = d.rt.RVData()->GetItemNo(t);
    ASSERT_GE(tableNo, 0);
    t->Select(0, 0, 1, 1);
    ASSERT_EQ(d.rt.RVData()->PartiallySelectedItem, t);
    if (how == Undone) {
      d.rt.Undo();
    } else {
      d.rt.SetSelectionBounds(tableNo - 1, 1, tableNo + 1, 1);
      d.rt.DeleteSelection();
    }
    QApplication::processEvents();
    EXPECT_EQ(d.rt.RVData()->GetItemNo(t), -1);
    EXPECT_EQ(d.rt.RVData()->PartiallySelectedItem, nullptr);
    // Back in the document the table shows no stale cell selection.
    if (how == Undone) d.rt.Redo();
    else d.rt.Undo();
    QApplication::processEvents();
    ASSERT_GE(d.rt.RVData()->GetItemNo(t), 0);
    EXPECT_FALSE(t->PartiallySelected());
    // Typing drops the redo side; the selection then moves on safely
    // (the table may be freed by now: only the document is asked).
    if (how == Undone) d.rt.Undo();
    d.rt.SetSelectionBounds(0, 1, 0, 1);
    d.rt.InsertTextW(QStringLiteral("x"));
    d.rt.SetSelectionBounds(0, 2, 0, 3);
    EXPECT_EQ(d.rt.RVData()->PartiallySelectedItem, nullptr);
  }
}

// A nested table holding a control, deleted inside an open cell, outlives
// the cell's editor in the history; dropping the history afterwards ends
// the control without reaching the editor's gone document.
TEST(RVTableGone, AControlInANestedTableDeletedInAnOpenCellOutlivesTheCellEditor) {
  auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  for (const bool viaUndo : {false, true}) {
    SCOPED_TRACE(viaUndo ? "undone and redone" : "deleted");
    Doc d;
    TRVTableItemInfo* t = d.insertTable();
    TRVTableCellData* host = t->GetCell(0, 0);
    host->Clear();
    auto* inner = new TRVTableItemInfo(2, 2, host);
    host->AppendItem("", inner);
    TRVTableCellData* cell = inner->GetCell(1, 1);
    QPointer<QLineEdit> edit = new QLineEdit(QStringLiteral("inside"));
    auto* item = new TRVControlItemInfo(cell, edit, 0);
    item->ParaNo = -1;
    cell->AppendItem(QByteArray("ctl"), item);
    t->Changed();
    d.rt.Format();
    settle();
    t->EditCell(0, 0);
    ASSERT_NE(t->CellEditor(), nullptr);
    t->CellEditor()->SelectAll();
    t->CellEditor()->DeleteSelection();
    settle();
    t->CloseEditor(true);
    settle();
    if (viaUndo) {
      d.rt.Undo();
      settle();
      t->CloseEditor(true);
      settle();
      d.rt.Redo();
      settle();
      t->CloseEditor(true);
      settle();
    }
    d.rt.ClearUndo();
    settle();
    EXPECT_TRUE(edit.isNull());
  }
}
