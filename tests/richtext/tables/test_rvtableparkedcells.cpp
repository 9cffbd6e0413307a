// Cells that a column change takes out of the table wait in the undo list
// with their own lines only: the lines they had at the widths before the
// last width change are dropped, since they come back at the widths they
// left. Undone, the table lays out as the same table built afresh.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "richtext/RVLayoutTestUtil.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// A 6 x 5 table of wrapping text in a 360 pixel wide editable document.
struct ParkDoc {
  TRVStyle style;
  TRVEditRVData doc;
  explicit ParkDoc(bool undo = true) {
    if (!undo) doc.UndoList->MaxGroups = 0;
    doc.SetRVStyle(&style);
    doc.AreaWidth = 360;
    auto* t = new TRVTableItemInfo(6, 5, &doc);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 5; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem("row " + QByteArray::number(r) + " column " + QByteArray::number(c) +
                                          " words that wrap",
                                      0, 0);
      }
    doc.AppendItem("", t);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  void relayout() { doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0); }
  std::vector<TRVTableCellData*> column(int c) {
    std::vector<TRVTableCellData*> cells;
    for (int r = 0; r < table()->RowCount(); ++r) cells.push_back(table()->GetCell(r, c));
    return cells;
  }
};

int withOtherWidths(const std::vector<TRVTableCellData*>& cells) {
  int n = 0;
  for (const TRVTableCellData* c : cells) n += c->HasOtherWidthLayout() ? 1 : 0;
  return n;
}

}  // namespace

TEST(RVTableParkedCells, CellsTakenOutByAColumnChangeKeepNoLinesOfOtherWidths) {
  struct Case {
    const char* name;
    // Lays the watched cells out at several widths; returns them.
    std::function<std::vector<TRVTableCellData*>(ParkDoc&)> prepare;
    // Takes the watched cells out of the table.
    std::function<void(ParkDoc&)> takeOut;
    int undos;  // then undone this many times, back to the table built
  };
  const Case cases[] = {
      {"a deleted column",
       [](ParkDoc& d) {
         EXPECT_TRUE(d.table()->DeleteCols(4, 1, false));
         d.relayout();
         return d.column(1);
       },
       [](ParkDoc& d) {
         EXPECT_TRUE(d.table()->DeleteCols(1, 1, false));
         d.relayout();
       },
       2},
      {"an inserted column undone",
       [](ParkDoc& d) {
         d.table()->InsertCols(1, 1, 1);
         std::vector<TRVTableCellData*> inserted = d.column(1);
         for (TRVTableCellData* cell : inserted) {
           cell->Clear();
           cell->AddTextItem("inserted words that wrap", 0, 0);
           d.table()->CellContentChanged(*cell);
         }
         d.relayout();
         // The first width change lays a cell out afresh; from the second
         // on it keeps the lines of the widths before.
         for (const int last : {5, 4}) {
           EXPECT_TRUE(d.table()->DeleteCols(last, 1, false));
           d.relayout();
         }
         d.doc.Undo();
         d.doc.Undo();
         return inserted;
       },
       [](ParkDoc& d) { d.doc.Undo(); }, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ParkDoc d;
    const std::vector<TRVTableCellData*> watched = k.prepare(d);
    ASSERT_EQ(withOtherWidths(watched), int(watched.size()))
        << "the cells hold no lines of other widths: the case does not show the fault";
    k.takeOut(d);
    for (const TRVTableCellData* c : d.column(1)) ASSERT_NE(c, watched[0]) << "the cells are still in the table";
    EXPECT_EQ(withOtherWidths(watched), 0);
    for (int i = 0; i < k.undos; ++i) d.doc.Undo();
    ParkDoc fresh(false);
    EXPECT_EQ(LayoutOf(d.doc).toStdString(), FullLayoutOf(fresh.doc).toStdString());
    EXPECT_EQ(d.table()->ColCount(), 5);
  }
}
