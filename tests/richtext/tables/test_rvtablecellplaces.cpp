// Places inside tables: remembered cells and their order, positions in
// nested cells compared across the document tree, where a cell's content
// lies in the outermost document, and the list numbers of cells.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVMarker.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// "before", a 2x3 table whose cell (0, 1) holds a 1x2 table, "after".
struct Nested {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  TRVTableItemInfo* inner = nullptr;

  Nested() {
    rt.SetStyle(style.get());
    rt.resize(700, 500);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(2, 3, rt.RVData());
    t->CellPadding = 5;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("r%1c%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    TRVTableCellData* host = t->GetCell(0, 1);
    inner = new TRVTableItemInfo(1, 2, host);
    inner->CellPadding = 3;
    for (int c = 0; c < 2; ++c) {
      inner->GetCell(0, c)->Clear();
      inner->GetCell(0, c)->AddTextItem(QStringLiteral("in%1").arg(c).toLatin1(), 0, 0);
    }
    host->AppendItem(QByteArray(), inner);
    host->AddTextItem("below inner", 0, 0);
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableCellData* cell(int r, int c) const { return t->GetCell(r, c); }
  // A document point of the root from a point of a widget's viewport.
  QPoint rootDocPoint(const TCustomRichText& w, QPoint p) const {
    const QPoint v = rt.viewport()->mapFromGlobal(w.viewport()->mapToGlobal(p));
    return v + QPoint(rt.RVData()->GetHOffs(), rt.RVData()->GetVOffs());
  }
};

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(RVTableCellPlaces, StoredCellsCompareInReadingOrderAndCopy) {
  struct Case {
    int r1, c1, r2, c2, sign;
  } cases[] = {
      {1, 5, 2, 0, -1}, {2, 3, 2, 1, 1}, {2, 2, 2, 2, 0}, {0, 9, 1, 0, -1}, {3, 0, 0, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r1 << "," << c.c1 << " / " << c.r2 << "," << c.c2);
    const TRVTableStoreSubRVData a(c.r1, c.c1), b(c.r2, c.c2);
    EXPECT_EQ(sign(a.Compare(b)), c.sign);
    EXPECT_EQ(sign(b.Compare(a)), -c.sign);
    std::unique_ptr<TRVStoreSubRVData> copy = a.Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Compare(a), 0);
    auto* tc = dynamic_cast<TRVTableStoreSubRVData*>(copy.get());
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->Row, c.r1);
    EXPECT_EQ(tc->Col, c.c1);
  }
  // The base place holds nothing.
  TRVStoreSubRVData none;
  EXPECT_EQ(none.Duplicate(), nullptr);
}

TEST(RVTableCellPlaces, ACellTellsItsTableAndPlace) {
  Nested n;
  int itemNo = -2;
  std::unique_ptr<TRVStoreSubRVData> at;
  n.cell(1, 2)->GetParentInfo(itemNo, at);
  EXPECT_EQ(itemNo, 1);
  auto* place = dynamic_cast<TRVTableStoreSubRVData*>(at.get());
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->Row, 1);
  EXPECT_EQ(place->Col, 2);
  n.inner->GetCell(0, 1)->GetParentInfo(itemNo, at);
  EXPECT_EQ(itemNo, 1);  // after the host cell's text
  place = dynamic_cast<TRVTableStoreSubRVData*>(at.get());
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->Col, 1);
  n.rt.RVData()->GetParentInfo(itemNo, at);
  EXPECT_EQ(itemNo, -1);
  EXPECT_EQ(at, nullptr);
}

// Every cell tells its own place, found through its row, after rows and
// columns came and went before it and cells merged; a cell out of the grid
// or in another table has none there.
TEST(RVTableCellPlaces, EveryCellTellsItsPlaceAfterTheGridChanged) {
  Nested n;
  auto placesHold = [&n] {
    for (int r = 0; r < n.t->RowCount(); ++r)
      for (int c = 0; c < n.t->ColCount(); ++c) {
        const TRVTableCellData* cell = n.cell(r, c);
        if (!cell) continue;
        SCOPED_TRACE(testing::Message() << r << "," << c);
        int row = -2, col = -2, itemNo = -2;
        ASSERT_TRUE(n.t->GetCellPosition(*cell, row, col));
        EXPECT_EQ(row, r);
        EXPECT_EQ(col, c);
        std::unique_ptr<TRVStoreSubRVData> at;
        cell->GetParentInfo(itemNo, at);
        EXPECT_EQ(itemNo, 1);
        const auto* place = dynamic_cast<TRVTableStoreSubRVData*>(at.get());
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->Row, r);
        EXPECT_EQ(place->Col, c);
      }
  };
  struct Step {
    const char* name;
    std::function<void(TRVTableRows&)> run;
  };
  const Step steps[] = {
      {"as made", [](TRVTableRows&) {}},
      {"rows inserted before", [](TRVTableRows& g) { g.InsertRows(0, 3, 0, false); }},
      {"columns inserted before", [](TRVTableRows& g) { g.InsertCols(0, 2, 0, false); }},
      {"cells merged", [](TRVTableRows& g) { ASSERT_TRUE(g.MergeCells(1, 1, 2, 3, false, false)); }},
      {"rows deleted before", [](TRVTableRows& g) { g.DeleteRows(0, 1, false); }},
      {"a column deleted", [](TRVTableRows& g) { g.DeleteCols(0, 1, false); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.run(n.t->Rows);
    n.t->Changed();
    n.rt.Format();
    placesHold();
  }
  // A cell of the nested table is not in the outer grid, nor one taken out.
  int row = -2, col = -2;
  EXPECT_FALSE(n.t->GetCellPosition(*n.inner->GetCell(0, 0), row, col));
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, -1);
  std::vector<TRVTableCellData*> parked;
  TRVTableCellData* leaving = n.cell(n.t->RowCount() - 1, 0);
  n.t->Rows.Parking = &parked;
  n.t->Rows.DeleteRows(n.t->RowCount() - 1, 1, false);
  n.t->Rows.Parking = nullptr;
  EXPECT_FALSE(n.t->GetCellPosition(*leaving, row, col));
  for (TRVTableCellData* cell : parked) delete cell;
  n.t->Changed();
  n.rt.Format();
  placesHold();
}

TEST(RVTableCellPlaces, PositionsInNestedCellsCompareInDocumentOrder) {
  Nested n;
  TCustomRVData* root = n.rt.RVData();
  TCustomRVData* in0 = n.inner->GetCell(0, 0);
  TCustomRVData* in1 = n.inner->GetCell(0, 1);
  struct Pos {
    TCustomRVData* d;
    int item;
  };
  // In document order.
  const Pos order[] = {{root, 0},         {n.cell(0, 0), 0}, {n.cell(0, 1), 0}, {in0, 0}, {in1, 0},
                       {n.cell(0, 1), 2}, {n.cell(0, 2), 0}, {n.cell(1, 0), 0}, {n.cell(1, 2), 0}, {root, 2}};
  const int count = int(std::size(order));
  auto check = [&] {
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j) {
        SCOPED_TRACE(testing::Message() << i << " against " << j);
        const int got = order[i].d->CompareItemPositions(order[i].item, order[j].d, order[j].item);
        EXPECT_EQ(sign(got), sign(i - j));
      }
  };
  check();
  // The table item itself comes before anything inside it.
  EXPECT_LT(root->CompareItemPositions(1, in1, 0), 0);
  EXPECT_GT(in1->CompareItemPositions(0, root, 1), 0);
  // Documents of two trees cannot be compared.
  Nested other;
  EXPECT_THROW(in0->CompareItemPositions(0, other.rt.RVData(), 0), ERichTextError);

  // With the cells open in their editors the items live in the editors'
  // documents, which compare as their cells.
  n.t->EditCell(0, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* outerEd = n.t->CellEditor();
  ASSERT_NE(outerEd, nullptr);
  n.inner->EditCell(0, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* innerEd = n.inner->CellEditor();
  ASSERT_NE(innerEd, nullptr);
  TCustomRVData* edOuter = outerEd->RVData();
  TCustomRVData* edInner = innerEd->RVData();
  EXPECT_LT(root->CompareItemPositions(0, edInner, 0), 0);
  EXPECT_GT(edInner->CompareItemPositions(0, n.cell(0, 0), 0), 0);
  EXPECT_LT(edInner->CompareItemPositions(0, n.cell(0, 2), 0), 0);
  EXPECT_LT(edInner->CompareItemPositions(0, edOuter, 2), 0);
  EXPECT_GT(edInner->CompareItemPositions(0, edOuter, 0), 0);
  // Inside the inner table comes after the table item itself.
  EXPECT_GT(edInner->CompareItemPositions(0, edOuter, 1), 0);
  EXPECT_GT(edInner->CompareItemPositions(0, in0, 0), 0);
  EXPECT_EQ(edInner->CompareItemPositions(0, edInner, 0), 0);
  EXPECT_GT(root->CompareItemPositions(2, edInner, 0), 0);
}

TEST(RVTableCellPlaces, StoredPlacesWalkTheCellsAndChooseOne) {
  Nested n;
  // Merge (1, 0) and (1, 1): one cell covers both.
  n.t->Rows.MergeCells(1, 0, 2, 1, true, false);
  std::unique_ptr<TRVStoreSubRVData> store;
  TCustomRVData* d = n.t->GetSubRVData(store, 0);
  std::vector<std::pair<int, int>> seen;
  while (d) {
    auto* at = dynamic_cast<TRVTableStoreSubRVData*>(store.get());
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(d, n.cell(at->Row, at->Col));
    seen.emplace_back(at->Row, at->Col);
    ASSERT_LT(seen.size(), 10u);
    d = n.t->GetSubRVData(store, 4);
  }
  EXPECT_EQ(store, nullptr);
  const std::vector<std::pair<int, int>> reading{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}};
  EXPECT_EQ(seen, reading);
  // And back from the last.
  seen.clear();
  for (d = n.t->GetSubRVData(store, 1); d; d = n.t->GetSubRVData(store, 5)) {
    auto* at = static_cast<TRVTableStoreSubRVData*>(store.get());
    seen.emplace_back(at->Row, at->Col);
    ASSERT_LT(seen.size(), 10u);
  }
  const std::vector<std::pair<int, int>> backwards(reading.rbegin(), reading.rend());
  EXPECT_EQ(seen, backwards);
  // Next from no place at all is nothing.
  store.reset();
  EXPECT_EQ(n.t->GetSubRVData(store, 4), nullptr);
  // Without an edited cell or selection there is no selected place.
  EXPECT_EQ(n.t->GetSubRVData(store, 2), nullptr);

  // A stored place becomes the current cell: here its editor opens.
  const TRVTableStoreSubRVData place(0, 2);
  n.t->GetSubRVDataFromStore(&place);
  QApplication::processEvents();
  ASSERT_NE(n.t->CellEditor(), nullptr);
  EXPECT_EQ(n.t->CellEditor()->Row(), 0);
  EXPECT_EQ(n.t->CellEditor()->Col(), 2);
  // Now the edited cell is the selected place.
  d = n.t->GetSubRVData(store, 3);
  auto* at = dynamic_cast<TRVTableStoreSubRVData*>(store.get());
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->Col, 2);
  EXPECT_EQ(d, n.cell(0, 2));
}

TEST(RVTableCellPlaces, CellOriginsLieWhereTheirContentIsDrawn) {
  Nested n;
  TRichTextRVData* root = n.rt.RVData();
  int tableLeft = 0, tableTop = 0;
  ASSERT_TRUE(root->GetItemCoords(1, tableLeft, tableTop));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << r << "," << c);
      const TRVTableCellData* cell = n.cell(r, c);
      int x = 0, y = 0, ex = 0, ey = 0;
      cell->GetOrigin(x, y);
      cell->GetOriginEx(ex, ey);
      EXPECT_EQ(x, tableLeft + cell->Left() + 5);
      EXPECT_EQ(y, tableTop + cell->Top() + 5 + cell->ContentVOffset);
      EXPECT_EQ(ex, x);
      EXPECT_EQ(ey, y);
      // A cell's document coordinates plus its origin are the root's.
      EXPECT_EQ(x, -cell->GetHOffs() + root->GetHOffs());
    }
  // A nested cell adds the outer cell's origin.
  int ox = 0, oy = 0, ix = 0, iy = 0;
  n.cell(0, 1)->GetOrigin(ox, oy);
  const TRVTableCellData* innerCell = n.inner->GetCell(0, 1);
  n.inner->GetCell(0, 1)->GetOrigin(ix, iy);
  int innerLeft = 0, innerTop = 0;
  ASSERT_TRUE(n.cell(0, 1)->GetItemCoords(1, innerLeft, innerTop));
  EXPECT_EQ(ix, ox + innerLeft + innerCell->Left() + 3);
  EXPECT_EQ(iy, oy + innerTop + innerCell->Top() + 3 + innerCell->ContentVOffset);

  // Open editors: the editors' documents and the cells inside them answer
  // places of the outermost document, where the widgets show them.
  n.rt.SetVPos(20, false);
  n.t->EditCell(0, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* outerEd = n.t->CellEditor();
  ASSERT_NE(outerEd, nullptr);
  int ex = 0, ey = 0;
  outerEd->RVData()->GetOriginEx(ex, ey);
  EXPECT_EQ(QPoint(ex, ey), n.rootDocPoint(*outerEd, QPoint(0, 0)));
  const TRVTableCellData* movedInner = n.inner->GetCell(0, 1);
  movedInner->GetOriginEx(ex, ey);
  int cx = 0, cy = 0;
  movedInner->GetOrigin(cx, cy);  // in the outer editor's document
  EXPECT_EQ(QPoint(ex, ey), n.rootDocPoint(*outerEd, QPoint(cx - outerEd->RVData()->GetHOffs(),
                                                            cy - outerEd->RVData()->GetVOffs())));
  n.inner->EditCell(0, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* innerEd = n.inner->CellEditor();
  ASSERT_NE(innerEd, nullptr);
  innerEd->RVData()->GetOriginEx(ex, ey);
  EXPECT_EQ(QPoint(ex, ey), n.rootDocPoint(*innerEd, QPoint(0, 0)));
}

TEST(RVTableCellPlaces, CellsNumberTheirListsOnTheirOwn) {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  rt.SetStyle(style.get());
  rt.resize(600, 400);
  TRVEditRVData& d = *rt.RVData();
  for (const char* s : {"one", "two"}) {
    d.SetParaListMarker(-1, 0, false, 0, 1, 0);
    d.AddTextItem(QByteArray(s), 0, -1);
  }
  auto* t = new TRVTableItemInfo(2, 2, &d);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = t->GetCell(r, c);
      cell->Clear();
      cell->AddTextItem("plain", 0, 0);
    }
  TRVTableCellData* listed = t->GetCell(0, 0);
  for (int i = 0; i < 2; ++i) {
    listed->SetParaListMarker(-1, 0, false, 0, 1, 0);
    listed->AddTextItem("in cell", 0, -1);
  }
  // A restart inside a cell counts from its own start value.
  TRVTableCellData* restarted = t->GetCell(0, 1);
  restarted->SetParaListMarker(-1, 0, true, 0, 7, 0);
  restarted->AddTextItem("seven", 0, -1);
  d.AppendItem(QByteArray(), t);
  d.SetParaListMarker(-1, 0, false, 0, 1, 0);
  d.AddTextItem("three", 0, -1);
  rt.show();
  rt.Format();
  QApplication::processEvents();

  auto counters = [](TCustomRVData* doc) {
    std::vector<int> out;
    for (int i = 0; i < doc->ItemCount(); ++i)
      if (doc->GetItem(i)->StyleNo == rvsListMarker)
        out.push_back(static_cast<TRVMarkerItemInfo*>(doc->GetItem(i))->Counter);
    return out;
  };
  const std::vector<int> top{1, 2, 3}, inCell{1, 2}, seven{7};
  EXPECT_EQ(counters(&d), top);
  EXPECT_EQ(counters(listed), inCell);
  EXPECT_EQ(counters(restarted), seven);
  ASSERT_NE(d.GetMarkers(false), nullptr);
  EXPECT_EQ(d.GetMarkers(false)->Count(), 3);
  EXPECT_EQ(listed->GetMarkers(false)->Count(), 2);

  // Editing the cell keeps its numbers and the document's.
  t->EditCell(0, 0);
  QApplication::processEvents();
  TRVTableInplaceEdit* ed = t->CellEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(counters(ed->RVData()), inCell);
  EXPECT_EQ(counters(&d), top);
  // A list made in another cell starts at 1 and leaves the rest alone.
  t->EditCell(1, 0);
  QApplication::processEvents();
  ed = t->CellEditor();
  ASSERT_NE(ed, nullptr);
  ed->SelectAll();
  ed->ApplyListStyle(0, 0, 1, false, false);
  EXPECT_EQ(counters(ed->RVData()), std::vector<int>{1});
  EXPECT_EQ(counters(&d), top);
  EXPECT_EQ(counters(listed), inCell);
  t->CloseEditor(true);
  EXPECT_EQ(counters(t->GetCell(1, 0)), std::vector<int>{1});
  EXPECT_EQ(d.GetMarkers(false)->Count(), 3);
  // Removing the document's second marker renumbers after the table only.
  d.SetSelectionBounds(2, d.GetOffsBeforeItem(2), 2, d.GetOffsBeforeItem(2));
  rt.RemoveLists(false);
  EXPECT_EQ(counters(&d), (std::vector<int>{1, 2}));
  EXPECT_EQ(counters(listed), inCell);
  EXPECT_EQ(counters(restarted), seven);
}
