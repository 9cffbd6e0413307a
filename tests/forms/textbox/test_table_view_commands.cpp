// Table commands in the text-box window's table mode and their undo and
// redo leave the view where it was, unless the cells they act on would
// leave it; then the view shows them with the least scrolling. Also run on
// a real X server with a window manager (tests/cmake/RunUnderX.sh).
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include "forms/ModalAnswer.h"
#include "forms/TableViewCheck.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The window at 1000x700 holding a rows x cols table of cells "r.c" at its
// top left, shown, its first cell edited as when the window opens.
struct CommandWindow : ViewWindowFixture {
  TfrmEditorText* w = nullptr;
  TRVTableItemInfo* t = nullptr;
  CommandWindow(int rows, int cols) {
    w = TfrmEditorText::Instance();
    AttachTableCommands(*w);
    w->SetTableMode(true);
    w->LoadFromComponent(component.get());
    w->resize(1000, 700);
    EXPECT_TRUE(InsertNewTable(*w->rvEditor->RVData(), cols, rows, 0));
    t = &tableOf(*w);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QByteArray::number(r) + "." + QByteArray::number(c), 0, 0);
      }
    t->Changed();
    w->rvEditor->Format();
    showWindow(*w);
    StartEditingTable(*w);
    settle();
  }
  QRect viewRect() const { return w->rvEditor->viewport()->rect(); }
  // The rectangle of cells r0..r1, c0..c1 in the view.
  QRect cells(int r0, int c0, int r1, int c1) const {
    return cellInView(*w, *t, r0, c0).united(cellInView(*w, *t, r1, c1));
  }
  void scrollTo(QPoint p) {
    w->rvEditor->SetHPos(p.x());
    w->rvEditor->ScrollTo(p.y());
    settle();
  }
  void run(const char* action) {
    w->Command(action)->trigger();
    settle();
  }
};

// The table commands of the toolbar and the popup menu, with their dialogs
// answered as a user would.
struct TableCommand {
  const char* what;
  const char* action;
  std::function<void()> answer;
};

std::vector<TableCommand> tableCommands() {
  auto rowCol = [](bool cols, bool secondSide, int count) {
    return [=] {
      answerNextDialog<TfrmTableSelectRowCol>([=](TfrmTableSelectRowCol* d) {
        (cols ? d->rbInsertCol : d->rbInsertRow)->click();
        if (secondSide) d->rbSide2->click();
        d->SpinEdit_Numbers->setValue(count);
        d->accept();
      });
    };
  };
  return {
      {"Merge Cells", "actMergeCells", {}},
      {"Insert Column to The Right", "actInsertColR", {}},
      {"Insert Column to The Left", "actInsertColL", {}},
      {"Insert Row Below", "actInsertRowB", {}},
      {"Insert Row Above", "actInsertRowA", {}},
      {"Insert Rows or Columns.. (2 columns right)", "actTableInsert", rowCol(true, true, 2)},
      {"Insert Rows or Columns.. (3 rows above)", "actTableInsert", rowCol(false, false, 3)},
      {"Delete Rows or Columns.. (rows)", "actTableDelete", rowCol(false, false, 2)},
      {"Delete Rows or Columns.. (columns)", "actTableDelete", rowCol(true, false, 2)},
      {"Split Cell... (rows)", "actSplitCell", rowCol(false, false, 2)},
      {"Split Cell... (columns)", "actSplitCell", rowCol(true, false, 3)},
      {"Table Properties", "actTableProp",
       [] {
         answerNextDialog<TfrmTableProperty>([](TfrmTableProperty* d) {
           d->SpinEdit_CellPadding->setValue(d->SpinEdit_CellPadding->value() + 2);
           d->accept();
         });
       }},
      {"Cell Properties", "actCellProp",
       [] {
         answerNextDialog<TfrmTableProperty>([](TfrmTableProperty* d) {
           d->cbCellAlignHor->setCurrentIndex((d->cbCellAlignHor->currentIndex() + 1) % d->cbCellAlignHor->count());
           d->accept();
         });
       }},
  };
}

}  // namespace

// A 40x30 table in the 1000x700 window, a block of cells selected in view:
// each command, its undo and its redo leave the view where it was, and the
// bars with it. From the table's top left (cells 2.2..3.3, as reported) and
// from a place inside the table.
TEST(TableViewCommands, CommandsUndoAndRedoLeaveTheViewWhereItWas) {
  struct Start {
    QPoint view;
    int row, col;
  };
  const Start starts[] = {{{0, 0}, 2, 2}, {{700, 200}, 13, 9}};
  for (const TableCommand& cmd : tableCommands())
    for (const Start& s : starts) {
      SCOPED_TRACE(std::string(cmd.what) + " from " + pointText(s.view));
      CommandWindow f(40, 30);
      f.scrollTo(s.view);
      ASSERT_EQ(pointText(viewPlace(*f.w)), pointText(s.view));
      f.t->Select(s.row, s.col, 1, 1);
      settle();
      ASSERT_TRUE(f.viewRect().contains(f.cells(s.row, s.col, s.row + 1, s.col + 1))) << "the cells are in view";
      ASSERT_TRUE(f.w->Command(cmd.action)->isEnabled());
      const int rows = f.t->RowCount(), cols = f.t->ColCount();
      if (cmd.answer) cmd.answer();
      f.run(cmd.action);
      EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(s.view)) << "after the command";
      EXPECT_EQ(viewFaults(*f.w), "") << "after the command";
      const bool changed = f.t->RowCount() != rows || f.t->ColCount() != cols || f.w->rvEditor->CanUndo();
      EXPECT_TRUE(changed) << "the command did nothing";
      f.run("actUndo");
      EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(s.view)) << "after Undo";
      EXPECT_EQ(viewFaults(*f.w), "") << "after Undo";
      EXPECT_EQ(f.t->RowCount(), rows);
      EXPECT_EQ(f.t->ColCount(), cols);
      f.run("actRedo");
      EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(s.view)) << "after Redo";
      EXPECT_EQ(viewFaults(*f.w), "") << "after Redo";
    }
}

// Cells a command leaves selected beyond the view's edge come into view with
// the least scrolling: a row inserted below the last row in view, a column
// to the right of the last column in view, the same inserted again after
// Undo by Redo. Along the side where the selection is longer than the view
// the view does not move.
TEST(TableViewCommands, CellsACommandMovesOutOfViewComeIntoViewWithTheLeastScroll) {
  CommandWindow f(40, 30);
  const QRect view = f.viewRect();
  int lastRow = 0, lastCol = 0;
  for (int r = 0; r < f.t->RowCount(); ++r)
    if (view.contains(f.cells(r, 0, r, 0))) lastRow = r;
  for (int c = 0; c < f.t->ColCount(); ++c)
    if (view.contains(f.cells(0, c, 0, c))) lastCol = c;
  const int step = f.w->rvEditor->VSmallStep();
  struct Case {
    const char* what;
    const char* action;
    int row, col;
    bool down;  // the new cells lie below the view, else to its right
  };
  const Case cases[] = {
      {"Insert Row Below", "actInsertRowB", lastRow, 3, true},
      {"Insert Column to The Right", "actInsertColR", 3, lastCol, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    f.scrollTo({0, 0});
    f.t->Select(k.row, k.col, 0, 0);
    settle();
    for (const char* action : {k.action, "actUndo", "actRedo"}) {
      SCOPED_TRACE(action);
      const QPoint before = viewPlace(*f.w);
      f.run(action);
      EXPECT_EQ(viewFaults(*f.w), "");
      const QPoint after = viewPlace(*f.w);
      if (std::string(action) == "actUndo") {
        EXPECT_EQ(pointText(after), pointText(before)) << "the cells went: nothing to show";
        continue;
      }
      // The new row or column, shown whole along the side it is short on.
      const QRect added = k.down ? f.cells(k.row + 1, 0, k.row + 1, f.t->ColCount() - 1)
                                 : f.cells(0, k.col + 1, f.t->RowCount() - 1, k.col + 1);
      if (k.down) {
        EXPECT_EQ(after.x(), before.x());
        EXPECT_GE(view.bottom(), added.bottom()) << "the new row is not in view";
        EXPECT_LT(view.bottom(), added.bottom() + step + 1) << "scrolled further than needed";
      } else {
        EXPECT_EQ(after.y(), before.y());
        EXPECT_GE(view.right(), added.right()) << "the new column is not in view";
        EXPECT_LT(view.right(), added.right() + 2) << "scrolled further than needed";
      }
    }
    f.run("actUndo");
  }
}

// Undo and Redo with the keys while a cell is being edited: the cell's own
// typing goes first, then the editor closes and the command before it is
// undone, and the view stays where the user had it through all of it.
TEST(TableViewCommands, KeysUndoFromInsideACellKeepTheView) {
  CommandWindow f(40, 30);
  const QPoint view(700, 200);
  f.scrollTo(view);
  f.t->Select(13, 9, 1, 1);
  settle();
  f.run("actMergeCells");
  ASSERT_EQ(pointText(viewPlace(*f.w)), pointText(view));
  QWidget* vp = f.w->rvEditor->viewport();
  const QRect cell = cellInView(*f.w, *f.t, 16, 10);
  ASSERT_TRUE(vp->rect().contains(cell));
  click(*f.w, vp, cell.center());
  ASSERT_NE(f.t->CellEditor(), nullptr);
  typeKeys("x");
  settle();
  struct Step {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool merged;
  };
  const Step steps[] = {
      {"Ctrl+Z: the typing", Qt::Key_Z, Qt::ControlModifier, true},
      {"Ctrl+Z: the merge", Qt::Key_Z, Qt::ControlModifier, false},
      {"Ctrl+Y: the merge again", Qt::Key_Y, Qt::ControlModifier, true},
  };
  for (const Step& s : steps) {
    key(*f.w, s.key, s.mods);
    EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(view)) << s.what;
    EXPECT_EQ(viewFaults(*f.w), "") << s.what;
    EXPECT_EQ(f.t->GetCell(14, 10) == nullptr, s.merged) << s.what;
  }
}

// Letters typed right after Merge Cells, as a user types them: the merged
// cell stays selected, the first letter takes the place of its text and
// opens it with the caret after the letter, the next letters follow there.
// One Undo after the first letter gives back the merged cell with its text,
// selected again; the letters after it go one Undo each; the Undo after them
// takes back the merge. The view stays where the user had it.
TEST(TableViewCommands, LettersTypedRightAfterMergeCellsFillTheMergedCell) {
  CommandWindow f(3, 3);
  f.t->Select(0, 0, 0, 1);
  settle();
  f.run("actMergeCells");
  const QString merged = "0.00.1,0.2/1.0,1.1,1.2/2.0,2.1,2.2";
  ASSERT_EQ(texts(*f.t), merged);
  ASSERT_TRUE(f.t->IsCellSelected(0, 0));
  ASSERT_EQ(f.t->CellEditor(), nullptr);
  const QPoint view = viewPlace(*f.w);
  auto type = [&](const char* letters) {
    for (const char* p = letters; *p; ++p) {
      QTest::keyClick(f.w->windowHandle(), *p);
      settle();
    }
  };
  auto undoKey = [&] { key(*f.w, Qt::Key_Z, Qt::ControlModifier); };

  type("M");
  EXPECT_EQ(texts(*f.t), "M,0.2/1.0,1.1,1.2/2.0,2.1,2.2");
  ASSERT_NE(f.t->CellEditor(), nullptr);
  EXPECT_EQ(std::make_pair(f.t->CellEditor()->Row(), f.t->CellEditor()->Col()), std::make_pair(0, 0));
  EXPECT_EQ(QApplication::focusWidget(), f.t->CellEditor());
  EXPECT_EQ(f.t->CellEditor()->RVData()->GetCaretItemOffs(), 2);
  EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(view));
  EXPECT_EQ(viewFaults(*f.w), "");

  f.run("actUndo");
  EXPECT_EQ(texts(*f.t), merged);
  EXPECT_EQ(f.t->GetCell(0, 1), nullptr);
  EXPECT_TRUE(f.t->IsCellSelected(0, 0));
  EXPECT_EQ(f.t->CellEditor(), nullptr);

  type("MERGED");
  EXPECT_EQ(texts(*f.t), "MERGED,0.2/1.0,1.1,1.2/2.0,2.1,2.2");
  EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(view));
  for (int i = 0; i < 5; ++i) undoKey();
  EXPECT_EQ(texts(*f.t), "M,0.2/1.0,1.1,1.2/2.0,2.1,2.2");
  undoKey();
  EXPECT_EQ(texts(*f.t), merged);
  EXPECT_TRUE(f.t->IsCellSelected(0, 0));
  undoKey();
  EXPECT_NE(f.t->GetCell(0, 1), nullptr);
  EXPECT_EQ(texts(*f.t), "0.0,0.1,0.2/1.0,1.1,1.2/2.0,2.1,2.2");
  EXPECT_EQ(pointText(viewPlace(*f.w)), pointText(view));
}
