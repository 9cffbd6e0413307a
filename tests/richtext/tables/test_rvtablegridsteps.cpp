// Grid changes that reach part of a table (unmerging, splitting, inserted
// and deleted columns, cleared cells) undone and redone in an editor
// control: merged blocks crossing the change, tables nested in the cells
// it moves, and a cell open in its editor (inside the change or away from
// it) with typing of its own. After each step the document must save as
// the one expected and lay out as a full pass lays it out.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <set>

#include "richtext/RVDocTestUtil.h"
#include "richtext/RVLayoutTestUtil.h"
#include "richtext/RVTableEditTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

QByteArray num(int v) { return QByteArray::number(v); }

// "before", a 9 x 7 table with merged blocks at (1,1) 2 x 2, (3,4) three
// rows tall and (5,0) three columns wide, and small tables nested in
// (1,1), (4,3) and (0,2); "after".
struct GridDoc : TableEdit {
  GridDoc() : TableEdit(560, 400) {
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    auto* t = new TRVTableItemInfo(9, 7, rt.RVData());
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 7; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        QByteArray text = "r" + num(r) + "c" + num(c);
        if ((r + c) % 4 == 1) text += " with words that wrap in a narrow column";
        cell->AddTextItem(text, 0, 0);
      }
    t->GetCell(0, 6)->BestWidth = 50;
    t->Rows.MergeCells(1, 1, 2, 2, false, true);
    t->Rows.MergeCells(3, 4, 1, 3, false, true);
    t->Rows.MergeCells(5, 0, 3, 1, false, true);
    for (const auto& [r, c] : {std::pair(1, 1), std::pair(4, 3), std::pair(0, 2)}) {
      TRVTableCellData* cell = t->GetCell(r, c);
      auto* inner = new TRVTableItemInfo(1, 2, cell);
      for (int k = 0; k < 2; ++k) {
        inner->GetCell(0, k)->Clear();
        inner->GetCell(0, k)->AddTextItem("in " + num(r) + num(c) + num(k), 0, 0);
      }
      cell->AppendItem(QByteArray(), inner);
    }
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    showLaidOut();
  }
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
};

testing::AssertionResult LaysOutAsAFullPass(TRVEditRVData& d) {
  const QByteArray partial = LayoutOf(d);
  const QByteArray full = FullLayoutOf(d);
  if (partial == full) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "partial layout:\n" << partial.constData() << "full layout:\n"
                                     << full.constData();
}

struct GridCase {
  const char* name;
  std::function<bool(TRVTableItemInfo&)> run;  // false: the change did not happen
  int openRow, openCol;                        // a cell the change reaches
};

const GridCase kCases[] = {
    {"unmerge a 2x2 block both ways",
     [](TRVTableItemInfo& t) {
       t.UnmergeCells(1, 1, 1, 1, true, true);
       return t.GetCell(2, 2) != nullptr;
     },
     1, 1},
    {"unmerge a tall block by rows",
     [](TRVTableItemInfo& t) {
       t.UnmergeCells(3, 4, 1, 1, true, false);
       return t.GetCell(5, 4) != nullptr;
     },
     3, 4},
    {"unmerge a wide block by columns",
     [](TRVTableItemInfo& t) {
       t.UnmergeCells(5, 0, 1, 1, false, true);
       return t.GetCell(5, 2) != nullptr;
     },
     5, 0},
    {"unmerge a rectangle holding every block",
     [](TRVTableItemInfo& t) {
       t.UnmergeCells(0, 0, 7, 6, true, true);
       return t.GetCell(2, 2) && t.GetCell(5, 4) && t.GetCell(5, 1);
     },
     0, 0},
    {"split a cell that a block crosses from the left into 3 columns",
     [](TRVTableItemInfo& t) { return t.SplitSelectedCellsVertically(0, 2, 1, 1, 3) == 2; }, 0, 2},
    {"split a 2x2 block into 3 columns",
     [](TRVTableItemInfo& t) { return t.SplitSelectedCellsVertically(1, 1, 1, 1, 3) == 1; }, 1, 1},
    {"split a wide block into 2 columns",
     [](TRVTableItemInfo& t) {
       t.SplitSelectedCellsVertically(5, 0, 1, 1, 2);
       return t.GetCell(5, 0)->SpannedColumns < 3;
     },
     5, 0},
    {"split a range of cells into 2 columns",
     [](TRVTableItemInfo& t) { return t.SplitSelectedCellsVertically(6, 1, 3, 2, 2) > 0; }, 7, 2},
    {"split a cell beside a tall block into 3 rows",
     [](TRVTableItemInfo& t) { return t.SplitSelectedCellsHorizontally(4, 3, 1, 1, 3) == 2; }, 4, 3},
    {"split a cell in the rows of a block above it",
     [](TRVTableItemInfo& t) { return t.SplitSelectedCellsHorizontally(2, 0, 1, 1, 2) == 1; }, 2, 0},
    {"split a tall block into 2 rows",
     [](TRVTableItemInfo& t) {
       t.SplitSelectedCellsHorizontally(3, 4, 1, 1, 2);
       return t.GetCell(3, 4)->SpannedRows < 3;
     },
     3, 4},
    {"split a range of cells into 2 rows",
     [](TRVTableItemInfo& t) { return t.SplitSelectedCellsHorizontally(6, 3, 3, 2, 2) > 0; }, 6, 3},
    {"insert 2 columns inside a wide block",
     [](TRVTableItemInfo& t) {
       t.InsertCols(1, 2, 0);
       return t.ColCount() == 9 && t.GetCell(5, 0)->SpannedColumns == 5;
     },
     5, 0},
    {"insert a column copying one a block covers",
     [](TRVTableItemInfo& t) {
       t.InsertCols(3, 1, 2);
       return t.ColCount() == 8;
     },
     0, 2},
    {"insert a column first",
     [](TRVTableItemInfo& t) {
       t.InsertCols(0, 1, -1);
       return t.ColCount() == 8;
     },
     4, 3},
    {"append a column",
     [](TRVTableItemInfo& t) {
       t.InsertCols(7, 1, 6);
       return t.ColCount() == 8;
     },
     0, 6},
    {"delete a column that cuts blocks",
     [](TRVTableItemInfo& t) { return t.DeleteCols(1, 1, true) && t.ColCount() == 6; }, 1, 1},
    {"delete two middle columns",
     [](TRVTableItemInfo& t) { return t.DeleteCols(2, 2, false) && t.ColCount() == 5; }, 4, 3},
    {"delete the last column",
     [](TRVTableItemInfo& t) { return t.DeleteCols(6, 1, false) && t.ColCount() == 6; }, 0, 6},
    {"clear cells across the table",
     [](TRVTableItemInfo& t) { return t.DeleteCellsContent({{1, 1}, {4, 3}, {0, 6}}); }, 4, 3},
};

}  // namespace

TEST(RVTableGridSteps, EachChangeUndoesAndRedoesToTheSameDocumentAndLayout) {
  enum Open { kNone, kInside, kAway };
  for (const GridCase& k : kCases)
    for (Open open : {kNone, kInside, kAway}) {
      SCOPED_TRACE(testing::Message() << k.name << ", open cell " << open);
      GridDoc g;
      const QByteArray start = g.rvf();
      if (open != kNone) {
        // A cell far from every change: the last row's last column.
        const int r = open == kInside ? k.openRow : 8, c = open == kInside ? k.openCol : 6;
        g.table()->EditCell(r, c);
        QApplication::processEvents();
        ASSERT_NE(g.table()->CellEditor(), nullptr);
        g.table()->CellEditor()->InsertTextW(QStringLiteral("typed"));
        QApplication::processEvents();
      }
      const QByteArray before = g.rvf();
      ASSERT_TRUE(k.run(*g.table()));
      g.relayout();
      const QByteArray changed = g.rvf();
      ASSERT_NE(changed, before);
      EXPECT_EQ(g.table()->Rows.CheckInvariants(), QByteArray());
      EXPECT_TRUE(LaysOutAsAFullPass(*g.rt.RVData())) << "changed";
      g.undo();
      EXPECT_EQ(g.rvf().toStdString(), before.toStdString()) << "undone";
      EXPECT_EQ(g.table()->Rows.CheckInvariants(), QByteArray());
      EXPECT_TRUE(LaysOutAsAFullPass(*g.rt.RVData())) << "undone";
      ASSERT_TRUE(g.rt.CanRedo());
      g.redo();
      EXPECT_EQ(g.rvf().toStdString(), changed.toStdString()) << "redone";
      EXPECT_TRUE(LaysOutAsAFullPass(*g.rt.RVData())) << "redone";
      g.undo();
      EXPECT_EQ(g.rvf().toStdString(), before.toStdString()) << "undone again";
      EXPECT_TRUE(LaysOutAsAFullPass(*g.rt.RVData())) << "undone again";
      if (open == kNone) continue;
      // The typing in the open cell is the step before.
      while (g.rt.CanUndo() && g.rvf() != start) g.undo();
      EXPECT_EQ(g.rvf().toStdString(), start.toStdString()) << "typing undone";
    }
}

// Undoing gives back the very cells the table held, not copies: an open
// editor's cell, its controls and the tables nested in it are not rebuilt.
TEST(RVTableGridSteps, UndoGivesBackTheSameCellObjects) {
  for (const GridCase& k : kCases) {
    SCOPED_TRACE(k.name);
    GridDoc g;
    TRVTableItemInfo* t = g.table();
    auto cells = [&] {
      std::vector<const TRVTableCellData*> all;
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c) all.push_back(t->GetCell(r, c));
      return all;
    };
    const std::vector<const TRVTableCellData*> original = cells();
    ASSERT_TRUE(k.run(*t));
    g.relayout();
    g.undo();
    EXPECT_EQ(cells(), original);
    g.redo();
    g.undo();
    EXPECT_EQ(cells(), original);
  }
}

// A split cuts only the cells it is asked to: the lines it crosses keep
// their own cells, widened over the new line, so that its undo has none of
// them to hold. The cut cells' own lines and blocks crossing the new lines
// are the split's.
TEST(RVTableGridSteps, ASplitKeepsTheCellsOfTheLinesItDoesNotCut) {
  struct Split {
    const char* name;
    bool vertical;
    int row, col, parts;
  };
  const Split splits[] = {
      {"a cell into 2 columns", true, 0, 3, 2},
      {"a cell into 3 columns", true, 8, 6, 3},
      {"a cell beside a tall block into 2 columns", true, 4, 5, 2},
      {"a cell into 2 rows", false, 0, 0, 2},
      {"a cell into 3 rows", false, 8, 6, 3},
      {"a cell holding a table beside a tall block into 2 rows", false, 4, 3, 2},
  };
  for (const Split& s : splits) {
    SCOPED_TRACE(s.name);
    GridDoc g;
    TRVTableItemInfo* t = g.table();
    std::vector<std::pair<const TRVTableCellData*, QByteArray>> kept;
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (const TRVTableCellData* cell = t->GetCell(r, c); cell && (s.vertical ? r != s.row : c != s.col)) {
          QByteArray text;
          for (int i = 0; i < cell->ItemCount(); ++i) text += cell->GetItemTextAnsi(i);
          kept.emplace_back(cell, text);
        }
    const QByteArray before = g.rvf();
    const int added = s.vertical ? t->SplitSelectedCellsVertically(s.row, s.col, 1, 1, s.parts)
                                 : t->SplitSelectedCellsHorizontally(s.row, s.col, 1, 1, s.parts);
    ASSERT_EQ(added, s.parts - 1);
    g.relayout();
    EXPECT_EQ(t->Rows.CheckInvariants(), QByteArray());
    std::set<const TRVTableCellData*> now;
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c) now.insert(t->GetCell(r, c));
    for (const auto& [cell, text] : kept) {
      ASSERT_TRUE(now.count(cell)) << "a cell of another line was replaced: " << text.constData();
      QByteArray still;
      for (int i = 0; i < cell->ItemCount(); ++i) still += cell->GetItemTextAnsi(i);
      EXPECT_EQ(still, text);
    }
    const QByteArray split = g.rvf();
    g.undo();
    EXPECT_EQ(g.rvf().toStdString(), before.toStdString());
    g.redo();
    EXPECT_EQ(g.rvf().toStdString(), split.toStdString());
  }
}
