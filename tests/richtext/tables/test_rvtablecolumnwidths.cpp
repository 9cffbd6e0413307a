// Table changes that give the columns new widths (a cell split into
// columns, an inserted or deleted column, a paragraph style that widens its
// column), made, undone and redone again and again: every cell's lines
// rewrap at each new width or come back as they were, and after each step
// the table lays out as the same table built afresh and laid out whole.
// Centred and right-aligned paragraphs, indents, hyperlinks, pictures and a
// nested table are in the cells the columns move.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

#include "richtext/RVLayoutTestUtil.h"
#include "richtext/RVSessionTestUtil.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

enum { kPlain, kCentre, kRight, kIndented, kWide };
enum { kText, kLink, kBold };

QByteArray num(int v) { return QByteArray::number(v); }

// An 8 x 5 table of wrapping text in a 420 pixel wide editable document.
struct ColumnDoc {
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TRVEditRVData doc;
  // merged: cells spanning columns and rows right of the changed columns
  // and below them, laid out before the changes.
  explicit ColumnDoc(bool undo = true, bool merged = false) {
    TFontInfos& t = style->TextStyles();
    t.Clear();
    t.Add();
    t.Add()->Jump = true;
    t.Add()->Style = fsBold;
    TParaInfos& p = style->ParaStyles();
    p.Clear();
    p.Add();
    p.Add()->Alignment = rvaCenter;
    p.Add()->Alignment = rvaRight;
    TParaInfo* indented = p.Add();
    indented->LeftIndent = 12;
    indented->FirstIndent = -8;
    p.Add()->LeftIndent = 40;
    if (!undo) doc.UndoList->MaxGroups = 0;
    doc.SetRVStyle(style.get());
    doc.AreaWidth = 420;
    auto* table = new TRVTableItemInfo(8, 5, &doc);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 5; ++c) {
        TRVTableCellData* cell = table->GetCell(r, c);
        cell->Clear();
        const QByteArray text = "r" + num(r) + " c" + num(c) + " words that wrap";
        switch ((r + c) % 5) {
          case 1: cell->AddTextItem(text, kText, kCentre); break;
          case 2: cell->AddTextItem(text, kText, kRight); break;
          case 3:
            cell->AddTextItem(text, kText, kIndented);
            cell->AddTextItem("a second indented paragraph", kText, kIndented);
            break;
          default: cell->AddTextItem(text, kText, kPlain); break;
        }
      }
    table->GetCell(1, 3)->AddTextItem("a link in the cell", kLink, -1);
    auto* pic = new TRVGraphicItemInfo(table->GetCell(4, 1));
    pic->StyleNo = rvsPicture;
    pic->ParaNo = -1;
    pic->ImageWidth = 30;
    pic->ImageHeight = 20;
    table->GetCell(4, 1)->AppendItem(QByteArray(), pic);
    TRVTableCellData* host = table->GetCell(3, 2);
    auto* inner = new TRVTableItemInfo(1, 2, host);
    for (int k = 0; k < 2; ++k) {
      inner->GetCell(0, k)->Clear();
      inner->GetCell(0, k)->AddTextItem("nested words " + num(k), kText, kCentre);
    }
    host->AppendItem(QByteArray(), inner);
    if (merged) {
      table->Rows.MergeCells(0, 3, 2, 2, false, true);
      table->Rows.MergeCells(7, 2, 2, 1, false, true);
      table->Rows.MergeCells(2, 4, 1, 2, false, true);
      // They need more room than their columns and rows give the others.
      table->GetCell(0, 3)->AddTextItem("averyveryverywideunbreakablewordacrosstwocolumns", kText, kPlain);
      for (int k = 0; k < 6; ++k) table->GetCell(2, 4)->AddTextItem("line " + num(k), kText, kPlain);
    }
    doc.AppendItem("", table);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  // The layout the editor does after a table command.
  void relayout() { doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0); }
  QByteArray saved() {
    QByteArray out;
    doc.SaveRVF(out);
    return out;
  }
};

struct ColumnChange {
  const char* name;
  std::function<bool(ColumnDoc&)> run;  // false: the change did not happen
};

const ColumnChange kChanges[] = {
    {"split into columns",
     [](ColumnDoc& d) { return d.table()->SplitSelectedCellsVertically(2, 1, 1, 1, 2) == 1; }},
    {"inserted column",
     [](ColumnDoc& d) {
       d.table()->InsertCols(1, 1, 1);
       return d.table()->ColCount() == 6;
     }},
    {"deleted column", [](ColumnDoc& d) { return d.table()->DeleteCols(1, 1, false) && d.table()->ColCount() == 4; }},
    {"indenting paragraph style",
     [](ColumnDoc& d) { return d.table()->ApplyToCells(1, kWide, {{2, 1}}) && d.table()->GetCell(2, 1)->GetItemPara(0) == kWide; }},
    {"split into columns, then bold text in another column",
     [](ColumnDoc& d) {
       TRVTableItemInfo* t = d.table();
       if (t->SplitSelectedCellsVertically(2, 1, 1, 1, 2) != 1) return false;
       d.relayout();
       return t->ApplyToCells(0, 0, {{5, 4}, {3, 2}}, [](int s, int) { return s == kText ? kBold : s; });
     }},
};

testing::AssertionResult LaysOutAsBuiltAfresh(ColumnDoc& d, bool changed, const ColumnChange& k, bool merged = false) {
  ColumnDoc fresh(false, merged);
  if (changed && !k.run(fresh)) return testing::AssertionFailure() << "the fresh copy did not change";
  if (d.saved() != fresh.saved()) return testing::AssertionFailure() << "the document differs from the fresh copy";
  const QByteArray want = FullLayoutOf(fresh.doc), wantDeep = DeepLayoutOf(fresh.doc);
  const QByteArray got = LayoutOf(d.doc), gotDeep = DeepLayoutOf(d.doc);
  if (got != want) return testing::AssertionFailure() << Parting(got, want);
  if (gotDeep != wantDeep) return testing::AssertionFailure() << Parting(gotDeep, wantDeep);
  return testing::AssertionSuccess();
}

}  // namespace

TEST(RVTableColumnWidths, ChangesUndoneAndRedoneLayOutAsTheTableBuiltAfresh) {
  for (const bool merged : {false, true})
    for (const ColumnChange& k : kChanges) {
      SCOPED_TRACE(std::string(k.name) + (merged ? ", with merged cells" : ""));
      ColumnDoc d(true, merged);
      const int steps = d.doc.UndoList->Count();
      ASSERT_TRUE(k.run(d));
      d.relayout();
      ASSERT_GT(d.doc.UndoList->Count(), steps);
      EXPECT_TRUE(LaysOutAsBuiltAfresh(d, true, k, merged)) << "changed";
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        while (d.doc.UndoList->Count() > steps) d.doc.Undo();
        EXPECT_TRUE(LaysOutAsBuiltAfresh(d, false, k, merged)) << "undone";
        while (d.doc.RedoList->Count() > 0) d.doc.Redo();
        EXPECT_TRUE(LaysOutAsBuiltAfresh(d, true, k, merged)) << "redone";
      }
    }
}

// A cell whose text changed while its column was at another width does not
// get back the lines of its old width: typing in a cell between a column
// change and its undo, then undoing both.
TEST(RVTableColumnWidths, ACellEditedBetweenAChangeAndItsUndoRewraps) {
  ColumnDoc d;
  const QByteArray start = d.saved();
  ASSERT_EQ(d.table()->SplitSelectedCellsVertically(2, 1, 1, 1, 2), 1);
  d.relayout();
  TRVTableCellData* cell = d.table()->GetCell(6, 0);
  cell->SetItemTextRaw(0, "much longer text now in this cell, wrapping over many more lines");
  d.table()->CellContentChanged(*cell);
  d.relayout();
  d.doc.Undo();
  ColumnDoc fresh;
  fresh.table()->GetCell(6, 0)->SetItemTextRaw(0, "much longer text now in this cell, wrapping over many more lines");
  const QByteArray want = FullLayoutOf(fresh.doc), got = LayoutOf(d.doc);
  EXPECT_EQ(got.toStdString(), want.toStdString());
  EXPECT_NE(d.saved(), start);
}

// Between a change of some cells and the layout after it, the table's least
// width counts the changed rows as they are now and the others as measured:
// words that widen or narrow a column, cells spanning columns above, in and
// below the changed rows, rows changed twice with rows between them.
TEST(RVTableColumnWidths, TheLeastWidthBetweenAChangeAndTheLayoutCountsTheChangedRows) {
  const QByteArray wide = "unbreakablewordwiderthantheothers";
  const QByteArray widest = "averyveryverywideunbreakablewordacrosstwocolumns";
  struct Edit {
    int row, col;
    QByteArray text;
  };
  struct Case {
    const char* name;
    std::vector<Edit> before;  // laid out with these
    bool merge;                // (1,1)-(1,2), (5,2)-(5,3) and (6,0)-(6,1) spanning two columns
    std::vector<Edit> change;  // then changed to these
  };
  const Case cases[] = {
      {"a word widens its column", {}, false, {{2, 1, wide}}},
      {"the widest word of its column goes", {{2, 1, wide}}, false, {{2, 1, "x"}}},
      {"one of two widest words goes", {{2, 1, wide}, {6, 1, wide}}, false, {{2, 1, "x"}}},
      {"rows changed twice with rows between", {{0, 3, wide}}, false, {{0, 3, "y"}, {4, 0, wide}}},
      {"spanning cells above and below", {}, true, {{3, 2, wide}}},
      {"a spanning cell changed", {{5, 2, widest}}, true, {{5, 2, "z"}}},
      {"a spanning cell widened", {}, true, {{6, 0, widest}}},
      {"a spanning cell widened below a changed row", {{2, 4, wide}}, true, {{2, 4, wide + "s"}, {6, 0, widest}}},
  };
  auto setText = [](TRVTableItemInfo* t, const Edit& e) {
    TRVTableCellData* cell = t->GetCell(e.row, e.col);
    cell->SetItemTextRaw(0, e.text);
    // As an edit leaves it: laid out with its new text.
    cell->Format();
    return cell;
  };
  auto prepare = [&](ColumnDoc& d, const Case& k) {
    TRVTableItemInfo* t = d.table();
    if (k.merge) {
      t->Rows.MergeCells(1, 1, 2, 1, false, true);
      t->Rows.MergeCells(5, 2, 2, 1, false, true);
      t->Rows.MergeCells(6, 0, 2, 1, false, true);
    }
    for (const Edit& e : k.before) setText(t, e);
    t->Changed();
    d.doc.FormatEx(false);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ColumnDoc d, fresh(false);
    prepare(d, k);
    const int laidOut = d.table()->GetMinWidth();
    for (const Edit& e : k.change) d.table()->CellContentChanged(*setText(d.table(), e));
    const int got = d.table()->GetMinWidth();
    prepare(fresh, k);
    for (const Edit& e : k.change) setText(fresh.table(), e);
    fresh.table()->Changed();
    fresh.doc.FormatEx(false);
    EXPECT_EQ(got, fresh.table()->GetMinWidth());
    // Each case moves the least width.
    EXPECT_NE(got, laidOut);
  }
}

namespace {

// A 30 x 6 table of short text, some of it on shaded paragraphs, centred or
// right-aligned, in a 600 pixel wide editable document: an indent in one
// cell widens its column and narrows the others, at which most cells keep
// their lines.
struct ShadedDoc {
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TRVEditRVData doc;
  int shaded = 0, indented = 0;
  explicit ShadedDoc(bool undo = true) {
    TParaInfos& p = style->ParaStyles();
    p.Add()->Alignment = rvaCenter;
    p.Add()->Alignment = rvaRight;
    TParaInfo* s = p.Add();
    s->Background.Color = 0x00FFFF;
    shaded = p.Count() - 1;
    p.Add()->LeftIndent = 120;
    indented = p.Count() - 1;
    if (!undo) doc.UndoList->MaxGroups = 0;
    doc.SetRVStyle(style.get());
    doc.AreaWidth = 600;
    auto* table = new TRVTableItemInfo(30, 6, &doc);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 6; ++c) {
        TRVTableCellData* cell = table->GetCell(r, c);
        cell->Clear();
        const int para = (r + c) % 4 == 0 ? shaded : (r * c) % 7 == 3 ? 1 : (r * c) % 7 == 5 ? 2 : 0;
        cell->AddTextItem("r" + num(r) + " c" + num(c), 0, para);
      }
    doc.AppendItem("", table);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  void relayout() { doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0); }
  QImage painted() {
    QImage img(doc.DocumentWidth + 20, doc.DocumentHeight + 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    doc.PaintTo(painter, 0, 0, img.rect());
    return img;
  }
  // Cells whose lines were laid out at another width than their column's.
  int cellsLeftBehind() {
    TRVTableItemInfo* t = table();
    int left = 0;
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (const TRVTableCellData* cell = t->GetCell(r, c); cell && cell->SpannedColumns == 1)
          left += cell->FormattedWidth != t->Formatting.ContentWidths[size_t(c)] + 2 * t->CellPadding;
    return left;
  }
};

}  // namespace

// Cells a change of the columns' widths leaves where they were (their lines
// stand at the new width) are painted, hit and edited at their new place:
// the table painted straight after each step is the table built afresh.
TEST(RVTableColumnWidths, CellsLeftByAColumnChangeShowAtTheirNewPlace) {
  struct Step {
    const char* name;
    std::function<void(ShadedDoc&)> run;
  };
  auto para = [](ShadedDoc& d, int p) { ASSERT_TRUE(d.table()->ApplyToCells(1, p, {{12, 2}})); };
  const Step steps[] = {
      {"an indent widens a column", [&](ShadedDoc& d) { para(d, d.indented); }},
      {"undone", [](ShadedDoc& d) { d.doc.Undo(); }},
      {"redone", [](ShadedDoc& d) { d.doc.Redo(); }},
      {"taken back by hand", [&](ShadedDoc& d) { para(d, 0); }},
      {"that undone", [](ShadedDoc& d) { d.doc.Undo(); }},
  };
  ShadedDoc d;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run(d);
    d.relayout();
    EXPECT_GT(d.cellsLeftBehind(), 0) << "no cell was left where it was: the case does not show the fault";
    const QImage got = d.painted();
    ShadedDoc fresh(false);
    TRVTableItemInfo* ft = fresh.table();
    if (const int p = d.table()->GetCell(12, 2)->GetItemPara(0); p != ft->GetCell(12, 2)->GetItemPara(0)) {
      ASSERT_TRUE(ft->ApplyToCells(1, p, {{12, 2}}));
    }
    fresh.doc.Format();
    ASSERT_EQ(got.size(), fresh.painted().size());
    EXPECT_TRUE(got == fresh.painted()) << "the table painted differs from the table built afresh";
    // Clicks find the cells where they are shown, whose lines have their widths.
    for (int r = 0; r < 30; r += 7)
      for (int c = 0; c < 6; ++c) {
        const TRVTableCellData* want = ft->GetCell(r, c);
        int row = -1, col = -1;
        EXPECT_TRUE(d.table()->GetCellAt(want->Left() + want->Width() / 2, want->Top() + 3, row, col));
        EXPECT_EQ(std::pair(row, col), std::pair(r, c));
        EXPECT_EQ(d.table()->GetCell(r, c)->DocumentWidth, want->DocumentWidth) << r << "," << c;
      }
  }
}

// Whether every column is as wide as its pixel cells ask, asked between a
// change of some rows and the layout after it (as printing does), counts
// the rows as they are now, and the layout after it is the one a fresh
// table gets: rows giving the only pixel widths deleted, rows asking for
// pixel widths inserted, a percent cell coming in.
void pixelRowOf(TRVTableItemInfo& t, int r) {
  for (int c = 0; c < t.ColCount(); ++c) t.GetCell(r, c)->BestWidth = 50 + 10 * c;
}

TEST(RVTableColumnWidths, PixelColumnsAskedBeforeTheLayoutCountTheChangedRows) {
  struct Case {
    const char* name;
    std::function<void(TRVTableItemInfo&)> before;  // laid out with this
    std::function<void(TRVTableItemInfo&)> change;
  };
  auto pixelRow = [](int r) { return [r](TRVTableItemInfo& t) { pixelRowOf(t, r); }; };
  const Case cases[] = {
      {"the only pixel row deleted", pixelRow(2), [](TRVTableItemInfo& t) { t.DeleteRows(2, 1, false); }},
      {"a pixel row inserted", {},
       [](TRVTableItemInfo& t) {
         t.InsertRows(1, 1, 0);
         for (int c = 0; c < t.ColCount(); ++c) t.SetCellBestWidth(40 + c, 1, c);
       }},
      {"a percent cell in a pixel table", pixelRow(0), [](TRVTableItemInfo& t) { t.SetCellBestWidth(-30, 3, 1); }},
      {"a column's own cells merged away",
       [](TRVTableItemInfo& t) {
         for (int r = 0; r < t.RowCount(); ++r) pixelRowOf(t, r);
       },
       [](TRVTableItemInfo& t) { t.MergeCells(0, 1, 2, 5); }},
      {"a row's cells merged over the pixel row", pixelRow(2), [](TRVTableItemInfo& t) { t.MergeCells(1, 0, 3, 2); }},
      {"the pixel row's widths dropped as a change of its cells", pixelRow(2),
       [](TRVTableItemInfo& t) {
         for (int c = 0; c < t.ColCount(); ++c) {
           t.GetCell(2, c)->BestWidth = 0;
           t.CellContentChanged(*t.GetCell(2, c));
         }
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto build = [&](TRVEditRVData& doc, TRVStyle& style, bool changed) {
      doc.SetRVStyle(&style);
      doc.AreaWidth = 600;
      auto* t = new TRVTableItemInfo(5, 3, &doc);
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
          t->GetCell(r, c)->Clear();
          t->GetCell(r, c)->AddTextItem("r" + num(r) + " c" + num(c), 0, 0);
        }
      if (k.before) k.before(*t);
      doc.AppendItem("", t);
      doc.FormatEx(false);
      if (changed) k.change(*t);
      return t;
    };
    TRVStyle style, freshStyle;
    TRVEditRVData doc, fresh;
    fresh.UndoList->MaxGroups = 0;
    TRVTableItemInfo* t = build(doc, style, false);
    k.change(*t);
    // Asked before the layout, as a printout made straight away asks.
    const bool asked = t->PixelOnlyColumns();
    TRVTableItemInfo* f = build(fresh, freshStyle, true);
    f->Changed();
    fresh.Format();
    EXPECT_EQ(asked, f->PixelOnlyColumns());
    doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0);
    EXPECT_EQ(LayoutOf(doc).toStdString(), LayoutOf(fresh).toStdString());
  }
}
