// The table numbers and lists the hyperlinks of the cells that hold some,
// kept in step as cells gain and lose links and as grid changes move,
// merge, split and bring back linked cells. After every step (and its undo
// and redo) the document's list of link areas must be the one a freshly
// loaded copy of the document gives, the numbers must count the links in
// document order (cells in grid order) for every cell, linked or not, and
// the mouse must find each link where the list says it stands.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <tuple>
#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/RVTableEditTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr int kLink = 3;  // the style sheet's hyperlink style

QByteArray num(int v) { return QByteArray::number(v); }

// A link, then a 10 x 5 table: links in (2, 1), two in (6, 3), one in the
// merged block at (4, 0) (2 x 2), one in a small table nested in (8, 2);
// a last link after the table.
void fill(TRichTextEdit& rt) {
  rt.AddTextItem(QStringLiteral("lead link"), kLink, 0);
  auto* t = new TRVTableItemInfo(10, 5, rt.RVData());
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 5; ++c) {
      TRVTableCellData* cell = t->GetCell(r, c);
      cell->Clear();
      cell->AddTextItem("r" + num(r) + "c" + num(c), 0, 0);
    }
  t->GetCell(2, 1)->AddTextItem(" one", kLink, -1);
  t->GetCell(6, 3)->AddTextItem(" two", kLink, -1);
  t->GetCell(6, 3)->AddTextItem("three", kLink, 0);
  t->Rows.MergeCells(4, 0, 2, 2, false, true);
  t->GetCell(4, 0)->AddTextItem(" block", kLink, -1);
  TRVTableCellData* host = t->GetCell(8, 2);
  auto* inner = new TRVTableItemInfo(1, 2, host);
  for (int k = 0; k < 2; ++k) {
    inner->GetCell(0, k)->Clear();
    inner->GetCell(0, k)->AddTextItem("in" + num(k), 0, 0);
  }
  inner->GetCell(0, 1)->AddTextItem(" nested", kLink, -1);
  host->AppendItem(QByteArray(), inner);
  rt.RVData()->AppendItem(QByteArray(), t);
  rt.AddTextItem(QStringLiteral("tail link"), kLink, 0);
}

struct LinkDoc : TableEdit {
  explicit LinkDoc(bool filled = true) : TableEdit(560, 2000) {
    if (filled) fill(rt);
    showLaidOut();
  }
  // The table nested in a cell of the outer one, wherever that cell is
  // now and whether it is open or not.
  TRVTableItemInfo* nested() const {
    TRVTableItemInfo* t = table();
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (const TRVTableCellData* cell = t->GetCell(r, c)) {
          const TCustomRVFormattedData& d = t->LayoutData(*cell);
          for (int i = 0; i < d.ItemCount(); ++i)
            if (auto* inner = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i))) return inner;
        }
    return nullptr;
  }
  // Closes the open cell, and first an open cell of the nested table.
  void closeCell() {
    if (TRVTableItemInfo* inner = nested(); inner && inner->CellEditor()) inner->CloseEditor(true);
    table()->CloseEditor(true);
    QApplication::processEvents();
  }
  // Opens a cell of the table (the nested one's cells open their outer
  // cell first) and types text of the link style at its end.
  void typeLink(TRVTableItemInfo* t, int row, int col) {
    ASSERT_NE(t, nullptr);
    t->EditCell(row, col);
    TRVTableInplaceEdit* ed = t->CellEditor();
    ASSERT_NE(ed, nullptr);
    TRVEditRVData* d = ed->RVData();
    const int last = d->ItemCount() - 1;
    d->SetSelectionBounds(last, d->GetOffsAfterItem(last), last, d->GetOffsAfterItem(last));
    ed->SetCurTextStyleNo(kLink);
    ed->InsertText("typed");
    QApplication::processEvents();
  }
  // Deletes a cell's whole content through its editor.
  void eraseCell(int row, int col) {
    table()->EditCell(row, col);
    TRVTableInplaceEdit* ed = table()->CellEditor();
    ASSERT_NE(ed, nullptr);
    ed->RVData()->SelectAll();
    ed->DeleteSelection();
    QApplication::processEvents();
  }
};

// One link area: who holds it ("doc" or the cell's place), the number the
// events report and where it stands.
using Area = std::tuple<QByteArray, int, int, int, int, int>;

QByteArray ownerOf(const TRichTextEdit& rt, const TCustomRVFormattedData* d) {
  if (d == rt.RVData()) return "doc";
  auto* t = static_cast<TRVTableItemInfo*>(rt.RVData()->GetItem(1));
  int r = -1, c = -1;
  if (auto* cell = dynamic_cast<const TRVTableCellData*>(d); cell && t->GetCellPosition(*cell, r, c))
    return num(r) + "," + num(c);
  // A nested cell: named by the outer cell holding its table.
  if (auto* cell = dynamic_cast<const TRVTableCellData*>(d))
    if (auto* host = dynamic_cast<const TRVTableCellData*>(cell->GetTable()->Rows.HostRVData);
        host && t->GetCellPosition(*host, r, c))
      return "in " + num(r) + "," + num(c);
  return "?";
}

std::vector<Area> areasOf(TRichTextEdit& rt) {
  // A cell laid out alone (closing its editor) leaves the list to be
  // brought up to date when the mouse next looks.
  rt.RVData()->FindJumpAt(0, 0, false);
  std::vector<Area> out;
  for (const TRVJumpInfo& j : rt.RVData()->Jumps)
    out.emplace_back(ownerOf(rt, j.RVData), j.RVData->GetFirstJumpNo() + j.id, j.Left, j.Top, j.Width, j.Height);
  return out;
}

// Links of a document counted in document order, nested tables' cells in
// grid order, without asking the program's numbering.
int countLinks(const TCustomRVData& d, TRVStyle& st) {
  int n = 0;
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = d.GetItem(i);
    if (item->StyleNo >= 0 && st.TextStyles().Items(item->StyleNo)->Jump && !d.GetItemTextRaw(i).isEmpty()) ++n;
    if (auto* t = dynamic_cast<const TRVTableItemInfo*>(item))
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->GetCell(r, c)) n += countLinks(t->LayoutData(*cell), st);
  }
  return n;
}

// The document's link areas as a freshly loaded copy of it lists them,
// their numbers counting on through the document, every cell's first
// number counting the links before it, and the mouse finding each area.
testing::AssertionResult ListsLinksAsAFreshCopy(LinkDoc& e) {
  TRVTableItemInfo* t = e.table();
  if (t->CellEditor()) return testing::AssertionFailure() << "a cell is still open";
  const std::vector<Area> areas = areasOf(e.rt);
  QByteArray bytes;
  e.rt.SaveRVF(bytes, false);
  LinkDoc fresh(false);
  if (!fresh.rt.LoadRVF(bytes)) return testing::AssertionFailure() << "the copy did not load";
  fresh.rt.Format();
  QApplication::processEvents();
  const std::vector<Area> expected = areasOf(fresh.rt);
  if (areas != expected) {
    auto show = [](const std::vector<Area>& list) {
      QByteArray s;
      for (const auto& [who, n, x, y, w, h] : list)
        s += who + " #" + num(n) + " " + num(x) + "," + num(y) + " " + num(w) + "x" + num(h) + "\n";
      return s;
    };
    return testing::AssertionFailure() << "listed:\n" << show(areas).constData() << "fresh copy:\n"
                                       << show(expected).constData();
  }
  TRVStyle& st = *e.style;
  const int total = countLinks(*e.rt.RVData(), st);
  if (int(areas.size()) != total) return testing::AssertionFailure() << areas.size() << " areas for " << total << " links";
  for (int k = 0; k < total; ++k)
    if (std::get<1>(areas[size_t(k)]) != k)
      return testing::AssertionFailure() << "area " << k << " numbered " << std::get<1>(areas[size_t(k)]);
  // Every cell, with links or none, numbers on from the links before it.
  int before = 1;  // the lead link
  for (int r = 0; r < t->RowCount(); ++r)
    for (int c = 0; c < t->ColCount(); ++c)
      if (TRVTableCellData* cell = t->GetCell(r, c)) {
        if (cell->GetFirstJumpNo() != before)
          return testing::AssertionFailure() << "cell " << r << "," << c << " numbers from " << cell->GetFirstJumpNo()
                                             << ", not " << before;
        before += countLinks(*cell, st);
      }
  // The mouse over each area's middle finds a link of the same number.
  TRichTextRVData* d = e.rt.RVData();
  for (const TRVJumpInfo& j : d->Jumps) {
    const TRVJumpInfo* at =
        d->FindJumpAt(j.Left + j.Width / 2 - d->GetHOffs(), j.Top + j.Height / 2 - d->GetVOffs(), false);
    if (!at || at->RVData->GetFirstJumpNo() + at->id != j.RVData->GetFirstJumpNo() + j.id)
      return testing::AssertionFailure() << "the mouse misses link " << j.RVData->GetFirstJumpNo() + j.id;
  }
  return testing::AssertionSuccess();
}

struct LinkStep {
  const char* name;
  std::function<void(LinkDoc&)> run;
};

const LinkStep kSteps[] = {
    {"link typed into a cell without one", [](LinkDoc& e) { e.typeLink(e.table(), 8, 4); }},
    {"link typed into the first cell", [](LinkDoc& e) { e.typeLink(e.table(), 0, 0); }},
    {"link typed after a cell's links", [](LinkDoc& e) { e.typeLink(e.table(), 6, 3); }},
    {"link typed into a nested cell without one", [](LinkDoc& e) { e.typeLink(e.nested(), 0, 0); }},
    {"cell's links erased", [](LinkDoc& e) { e.eraseCell(6, 3); }},
    {"merged block's link erased", [](LinkDoc& e) { e.eraseCell(4, 0); }},
    {"rows inserted above the linked cells",
     [](LinkDoc& e) {
       e.table()->InsertRows(1, 2, 0);
       e.relayout();
     }},
    {"rows deleted before the linked cells",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->DeleteRows(0, 2, false));
       e.relayout();
     }},
    {"linked row deleted",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->DeleteRows(6, 1, false));
       e.relayout();
     }},
    {"column inserted left of the linked cells",
     [](LinkDoc& e) {
       e.table()->InsertCols(0, 1, 0);
       e.relayout();
     }},
    {"column deleted before linked cells",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->DeleteCols(2, 1, false));
       e.relayout();
     }},
    {"linked cell merged into the one left of it",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->MergeCells(2, 0, 2, 1));
       e.relayout();
     }},
    {"linked cells merged into one",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->MergeCells(6, 2, 2, 3));
       e.relayout();
     }},
    {"linked block unmerged",
     [](LinkDoc& e) {
       e.table()->UnmergeCells(4, 0, 1, 1, true, true);
       ASSERT_NE(e.table()->GetCell(5, 1), nullptr);
       e.relayout();
     }},
    {"linked cell split into columns",
     [](LinkDoc& e) {
       ASSERT_GT(e.table()->SplitSelectedCellsVertically(6, 3, 1, 1, 3), 0);
       e.relayout();
     }},
    {"cells before a linked cell split into rows",
     [](LinkDoc& e) {
       ASSERT_GT(e.table()->SplitSelectedCellsHorizontally(1, 0, 2, 1, 2), 0);
       e.relayout();
     }},
    {"linked cells cleared",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->DeleteCellsContent({{2, 1}, {8, 2}}));
       e.relayout();
     }},
    {"cell's text made a link",
     [](LinkDoc& e) {
       ASSERT_TRUE(e.table()->ApplyToCells(0, 0, {{1, 3}},
                                           [](int style, int) { return style == 0 ? kLink : style; }));
       e.relayout();
     }},
};

}  // namespace

TEST(RVTableLinkCells, EachStepItsUndoAndRedoListLinksAsAFreshCopy) {
  for (const LinkStep& step : kSteps) {
    SCOPED_TRACE(step.name);
    LinkDoc e;
    ASSERT_TRUE(ListsLinksAsAFreshCopy(e)) << "as built";
    step.run(e);
    if (testing::Test::HasFatalFailure()) return;
    // An open cell's links are its editor's: they are listed once it closes.
    if (TRVTableInplaceEdit* ed = e.table()->CellEditor()) {
      const int row = ed->Row(), col = ed->Col();
      e.closeCell();
      EXPECT_TRUE(ListsLinksAsAFreshCopy(e)) << "closed after editing " << row << "," << col;
    } else {
      EXPECT_TRUE(ListsLinksAsAFreshCopy(e)) << "changed";
    }
    e.undo();
    e.closeCell();
    EXPECT_TRUE(ListsLinksAsAFreshCopy(e)) << "undone";
    e.redo();
    e.closeCell();
    EXPECT_TRUE(ListsLinksAsAFreshCopy(e)) << "redone";
    e.undo();
    e.closeCell();
    EXPECT_TRUE(ListsLinksAsAFreshCopy(e)) << "undone again";
  }
}

// While a cell is open, its editor numbers its links on from the links of
// the cells before it, whether the cell held links or none, and the cells
// after it number on past the editor's links.
TEST(RVTableLinkCells, AnOpenCellNumbersOnFromTheCellsBeforeIt) {
  struct Open {
    const char* name;
    int row, col, first;  // the editor's first number
  };
  for (const Open& o : {Open{"cell without links", 3, 2, 2}, Open{"linked cell", 6, 3, 3},
                        Open{"first cell", 0, 0, 1}, Open{"cell after every link", 9, 4, 6}}) {
    SCOPED_TRACE(o.name);
    LinkDoc e;
    TRVTableItemInfo* t = e.table();
    t->EditCell(o.row, o.col);
    TRVTableInplaceEdit* ed = t->CellEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->FirstJumpNo, o.first);
    // A link typed into it moves the numbers of the cells after it.
    TRVEditRVData* d = ed->RVData();
    const int last = d->ItemCount() - 1;
    d->SetSelectionBounds(last, d->GetOffsAfterItem(last), last, d->GetOffsAfterItem(last));
    ed->SetCurTextStyleNo(kLink);
    ed->InsertText("typed");
    QApplication::processEvents();
    EXPECT_EQ(ed->FirstJumpNo, o.first);
    const int links = d->NextJumpID;
    EXPECT_EQ(links, countLinks(*d, *e.style));
    if (o.row < 9 || o.col < 4) {
      TRVTableCellData* next = o.col < 4 ? t->GetCell(o.row, o.col + 1) : t->GetCell(o.row + 1, 0);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->GetFirstJumpNo(), o.first + links);
    }
    e.closeCell();
    EXPECT_TRUE(ListsLinksAsAFreshCopy(e));
  }
}

// After grid changes and their undo, the mouse over each link of a
// read-only editor reports the link's number, and a click on it jumps
// with that number: the numbers count the links in document order.
TEST(RVTableLinkCells, TheMouseReportsEachLinksNumberAfterGridChangesAndUndo) {
  LinkDoc e;
  std::vector<int> moves, jumps;
  e.rt.OnRVMouseMove = [&](TCustomRichText*, int id) { moves.push_back(id); };
  e.rt.OnJump = [&](TCustomRichText*, int id) { jumps.push_back(id); };
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"rows inserted above", [&] { e.table()->InsertRows(0, 2, 0); e.relayout(); }},
      {"linked cells merged", [&] { ASSERT_TRUE(e.table()->MergeCells(8, 2, 2, 3)); e.relayout(); }},
      {"first row deleted", [&] { ASSERT_TRUE(e.table()->DeleteRows(0, 1, false)); e.relayout(); }},
      {"merge undone", [&] { e.undo(); e.undo(); }},
      {"link typed into a cell", [&] {
         e.typeLink(e.table(), 1, 4);
         e.closeCell();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    e.rt.SetReadOnly(false);
    step.run();
    if (testing::Test::HasFatalFailure()) return;
    e.rt.SetReadOnly(true);
    TRichTextRVData* d = e.rt.RVData();
    d->FindJumpAt(0, 0, false);
    const std::vector<TRVJumpInfo> areas = d->Jumps;
    ASSERT_EQ(int(areas.size()), countLinks(*d, *e.style));
    int expected = 0;
    for (const TRVJumpInfo& j : areas) {
      // Away from every link, then onto this one.
      const QPoint away(e.rt.viewport()->width() - 2, e.rt.viewport()->height() - 2);
      const QPoint at(j.Left + j.Width / 2 - d->GetHOffs(), j.Top + j.Height / 2 - d->GetVOffs());
      ASSERT_TRUE(e.rt.viewport()->rect().contains(at)) << at.x() << "," << at.y();
      QTest::mouseMove(e.rt.viewport(), away);
      QApplication::processEvents();
      moves.clear();
      jumps.clear();
      QTest::mouseMove(e.rt.viewport(), at);
      QApplication::processEvents();
      EXPECT_EQ(moves, std::vector<int>{expected});
      QTest::mouseClick(e.rt.viewport(), Qt::LeftButton, Qt::NoModifier, at);
      QApplication::processEvents();
      EXPECT_EQ(jumps, std::vector<int>{expected});
      ++expected;
    }
  }
  e.rt.OnRVMouseMove = nullptr;
  e.rt.OnJump = nullptr;
}
