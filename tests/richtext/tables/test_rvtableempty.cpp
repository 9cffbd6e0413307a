// Deleting rows and columns in an editor: the cell being edited opens again
// where it survives, and a table can lose every row or column; the empty
// table is laid out, painted, saved, read back and entered safely, and Undo
// brings its rows back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

#include <memory>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTablePrint.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct EditorTable {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  explicit EditorTable(int rows = 3, int cols = 3) {
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.resize(600, 400);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    auto* t = new TRVTableItemInfo(rows, cols, rt.RVData());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("%1%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableItemInfo* t() const { return dynamic_cast<TRVTableItemInfo*>(rt.RVData()->GetItem(1)); }
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  std::pair<int, int> edited() const {
    const TRVTableInplaceEdit* ed = t()->CellEditor();
    return ed ? std::pair(ed->Row(), ed->Col()) : std::pair(-1, -1);
  }
  QString editedText() const {
    const TRVTableInplaceEdit* ed = t()->CellEditor();
    return ed ? QString::fromLatin1(ed->RVData()->GetItemTextRaw(0)) : QString();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

}  // namespace

TEST(RVTableDelete, TheEditedCellOpensAgainWhereItSurvives) {
  struct Case {
    const char* what;
    bool cols;
    int first, count;
    std::pair<int, int> edited;  // before
    std::pair<int, int> after;
    const char* text;  // the reopened cell's
  };
  const Case cases[] = {
      {"a row above", false, 0, 1, {2, 1}, {1, 1}, "21"},
      {"a row below", false, 2, 1, {1, 2}, {1, 2}, "12"},
      {"the edited row", false, 1, 1, {1, 0}, {1, 0}, "20"},
      {"the last rows with the edited one", false, 1, 2, {2, 2}, {0, 2}, "02"},
      {"a column left", true, 0, 2, {0, 2}, {0, 0}, "02"},
      {"the edited column", true, 2, 1, {1, 2}, {1, 1}, "11"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorTable e;
    e.t()->EditCell(k.edited.first, k.edited.second);
    ASSERT_EQ(e.edited(), k.edited);
    const QByteArray start = e.rvf();
    ASSERT_TRUE(k.cols ? e.t()->DeleteCols(k.first, k.count, true) : e.t()->DeleteRows(k.first, k.count, true));
    e.settle();
    EXPECT_EQ(e.edited(), k.after);
    EXPECT_EQ(e.editedText(), k.text);
    EXPECT_TRUE(e.t()->Rows.CheckInvariants().isEmpty());
    e.rt.Undo();
    e.settle();
    EXPECT_EQ(e.rvf(), start);
  }
}

TEST(RVTableDelete, ATableLosesEveryRowOrColumnAndUndoBringsThemBack) {
  for (const bool cols : {false, true}) {
    SCOPED_TRACE(cols ? "columns" : "rows");
    EditorTable e(2, 3);
    e.t()->EditCell(1, 1);
    e.settle();
    QTest::keyClick(e.t()->CellEditor(), Qt::Key_X);
    e.settle();
    const QByteArray typed = e.rvf();
    ASSERT_TRUE(cols ? e.t()->DeleteCols(0, 3, false) : e.t()->DeleteRows(0, 2, false));
    e.settle();
    TRVTableItemInfo* t = e.t();
    EXPECT_TRUE(t->Rows.IsEmpty());
    EXPECT_EQ(t->RowCount(), 0);
    EXPECT_EQ(t->CellEditor(), nullptr);
    // Laid out, painted and entered without a cell to go to.
    e.rt.Format();
    EXPECT_GT(t->GetWidth(), 0);
    QImage image(e.rt.viewport()->size(), QImage::Format_ARGB32);
    e.rt.viewport()->render(&image);
    EXPECT_FALSE(t->EnterItem(0, 0));
    EXPECT_FALSE(t->EnterItem(2, 10));
    int row = 0, col = 0;
    EXPECT_EQ(t->GetSubRVData(row, col, 0), nullptr);
    EXPECT_FALSE(t->DeleteRows(0, 1, false));
    // Keys around it still work: the caret passes the empty table.
    e.rt.RVData()->SetCaretAtItem(0, 7);
    e.rt.setFocus();
    QTest::keyClick(&e.rt, Qt::Key_Right);
    QTest::keyClick(&e.rt, Qt::Key_Right);
    e.settle();
    EXPECT_EQ(t->CellEditor(), nullptr);
    // Saved and read back as an empty table.
    const QByteArray empty = e.rvf();
    TRichTextEdit other;
    other.SetStyle(e.style.get());
    ASSERT_TRUE(other.LoadRVF(empty));
    other.Format();
    auto* back = dynamic_cast<TRVTableItemInfo*>(other.RVData()->GetItem(1));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Rows.IsEmpty());
    // One Undo brings every row back with what was typed.
    ASSERT_TRUE(e.rt.CanUndo());
    e.rt.Undo();
    e.settle();
    EXPECT_EQ(e.rvf(), typed);
    EXPECT_EQ(e.t()->RowCount(), 2);
    EXPECT_EQ(e.t()->ColCount(), 3);
    e.rt.Redo();
    e.settle();
    EXPECT_TRUE(e.t()->Rows.IsEmpty());
    e.rt.Undo();
    e.settle();
    EXPECT_EQ(e.rvf(), typed);
  }
}

// Cutting a printed table: asked without a part, or when the block of rows
// its part starts with reaches past the part, the table reports the fault.
TEST(RVTablePrintSplit, InconsistentPartsRaiseInsteadOfCuttingWrong) {
  EditorTable e(4, 2);
  TRVTableItemInfo* t = e.t();
  ASSERT_TRUE(t->MergeCells(0, 0, 1, 3));  // rows 0-2 joined in column 0
  e.rt.Format();
  TRVDeviceResolutions sad;
  TRVTablePrintInfo info(t, sad);
  EXPECT_THROW(info.SplitAt(10), ERichTextError);
  // Not laid out for a device yet: nothing to cut.
  EXPECT_FALSE(info.InitSplit());
  TCustomMainPtblRVData printed;
  printed.SetRVStyle(t->GetCell(0, 1)->GetRVStyle());
  ASSERT_TRUE(info.FormatForDevice(printed, 400));
  ASSERT_TRUE(info.InitSplit());
  auto* part = static_cast<TRVTablePrintPart*>(info.PartsList.back().get());
  ASSERT_EQ(part->RowCount, 4);
  // A consistent part is cut after the joined block.
  const int y = part->Height - 2;
  EXPECT_TRUE(info.SplitAt(y));
  EXPECT_EQ(info.Part(0)->RowCount, 3);
  EXPECT_EQ(info.Part(1)->FirstRow, 3);
  // A part that holds only two rows of the three-row block cannot be cut.
  ASSERT_TRUE(info.InitSplit());
  part = static_cast<TRVTablePrintPart*>(info.PartsList.back().get());
  part->RowCount = 2;
  EXPECT_THROW(info.SplitAt(1), ERichTextError);
}

// Writing HTML while a cell is edited writes what the editor holds and
// leaves it open, its history with it.
TEST(RVTableDelete, HtmlExportLeavesTheCellEditorOpen) {
  EditorTable e(2, 2);
  e.t()->EditCell(0, 1);
  e.settle();
  TRVTableInplaceEdit* ed = e.t()->CellEditor();
  ASSERT_NE(ed, nullptr);
  ed->setFocus();
  QTest::keyClick(ed, Qt::Key_Q);
  e.settle();
  QByteArray html;
  ASSERT_TRUE(e.rt.SaveHTMLBody(html, QDir::tempPath(), "img", 0));
  EXPECT_TRUE(html.contains("q01")) << html.constData();
  EXPECT_EQ(e.t()->CellEditor(), ed);
  ASSERT_TRUE(ed->CanUndo());
  QTest::keyClick(ed, Qt::Key_W);
  e.settle();
  EXPECT_EQ(ed->RVData()->GetItemTextRaw(0), QByteArray("qw01"));
}
