// A table laid out again only where a change reaches: after each kind of
// change, its undo and its redo, and after keys pressed in an open cell,
// the layout must be the one a full pass over the document gives.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <random>

#include "richtext/RVDocTestUtil.h"
#include "richtext/RVLayoutTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/layout/DLines.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Decimal text of v, used to build cell texts such as "r3c4" in both fixtures.
QByteArray num(int v) { return QByteArray::number(v); }

QByteArray layoutOf(const TCustomRVFormattedData& doc) { return LayoutOf(doc); }
// fullLayoutOf takes the document non-const, unlike layoutOf, so it can change the document's
// state while laying it out.
QByteArray fullLayoutOf(TCustomRVFormattedData& doc) { return FullLayoutOf(doc); }

// The hyperlink style of the test style sheet.
constexpr int kLinkStyle = 3;

// The layout as it stands against the one a full pass gives, taken in
// that order.
testing::AssertionResult LaysOutAsAFullPass(TCustomRVFormattedData& doc) {
  // Read before the full pass: since the full pass may touch the document, reading afterwards
  // could show the full pass's own layout instead of the one left by the partial layout.
  const QByteArray partial = layoutOf(doc);
  const QByteArray full = fullLayoutOf(doc);
  if (partial == full) return testing::AssertionSuccess();
  // On a mismatch both dumps go into the failure message, partial first, so the differing lines
  // can be compared by eye.
  return testing::AssertionFailure() << "partial layout:\n" << partial.constData() << "full layout:\n"
                                     << full.constData();
}

// Clears the cell and gives it a single text item of text style 0 and paragraph style 0, so each
// cell starts from one known item whatever it held before.
void setText(TRVTableItemInfo& t, int r, int c, const QByteArray& text) {
  TRVTableCellData* cell = t.GetCell(r, c);
  cell->Clear();
  cell->AddTextItem(text, 0, 0);
}

// "before", a table of rows x cols cells of text (some of them long, some
// wrapping, some ending in a hyperlink, one wide word, one cell of a fixed
// width), "after"; merged blocks in tables of 6 x 6 and more.
struct ChangeDoc {
  // Declared before d, so it is constructed first and destroyed after d, which keeps a pointer to
  // it through SetRVStyle.
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRVEditRVData d;
  // Index of the paragraph style added below, with LeftIndent 24; Count() - 1 relies on Add()
  // putting the new style last.
  int indented = 0;
  ChangeDoc(int rows, int cols) {
    TParaInfo* p = style->ParaStyles().Add();
    p->LeftIndent = 24;
    indented = style->ParaStyles().Count() - 1;
    d.SetRVStyle(style.get());
    // The same options and AreaWidth are set in reloadedLayoutOf, so a document saved here and
    // loaded there is read under the same settings.
    d.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    d.AreaWidth = 500;
    d.AddTextItem("before", 0, 0);
    // The table becomes item 1, between "before" (item 0) and "after" (item 2); table() and
    // relayout() rely on that index.
    auto* t = new TRVTableItemInfo(rows, cols, &d);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        QByteArray text = "r" + num(r) + "c" + num(c);
        // (r + c) % 4 == 1 picks cells such as (0,1), (1,0), (3,2) and (2,3), which get text long
        // enough to wrap.
        if ((r + c) % 4 == 1) text += " and a few more words that wrap in a narrow column";
        // Assigned after the wrapping text, so it replaces it: in a 3 x 3 table cell (2,0) holds
        // only the long word.
        if (r == rows - 1 && c == 0) text = "averyveryverylongwordindeed";
        setText(*t, r, c, text);
        // (r + 2c) % 5 == 2 picks cells such as (0,1), (2,0) and (1,3); these hyperlinks are why
        // the first test can require NextJumpID above zero.
        if ((r + 2 * c) % 5 == 2) t->GetCell(r, c)->AddTextItem(" link", kLinkStyle, -1);
      }
    // Cell (0, cols - 1), which is (0,2) in a 3 x 3 table and (0,6) in a 9 x 7 one, asks for a
    // BestWidth of 60.
    t->GetCell(0, cols - 1)->BestWidth = 60;
    // Only tables of at least 6 x 6 get merged blocks; changes that need them return false on the
    // 3 x 3 table, which the first test allows only for fewer than 6 rows.
    if (rows >= 6 && cols >= 6) {
      t->Rows.MergeCells(1, 1, 2, 2, false, true);
      t->Rows.MergeCells(3, 4, 1, 3, false, true);
      t->Rows.MergeCells(5, 0, 3, 1, false, true);
    }
    d.AppendItem("", t);
    d.AddTextItem("after", 0, 0);
    d.Format();
  }
  // Index 1 stays valid because every change here acts inside the table and nothing is inserted
  // before it.
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(d.GetItem(1)); }
  // What the editor does after a table command.
  void relayout() { d.ReformatDrawRange(d.ParaDrawRangeOf(1, 1), 0); }
  // The saved bytes stand for the document's content: equal bytes after an undo mean the content
  // came back. A failed save is reported by EXPECT_TRUE, but whatever out holds is still returned.
  QByteArray bytes() {
    QByteArray out;
    EXPECT_TRUE(d.SaveRVF(out));
    return out;
  }
};

// Properties of the cell at (r, c) changed as one step; false when no cell
// starts there (earlier changes may have merged or removed it).
bool cellProperties(ChangeDoc& e, int r, int c, const std::vector<std::pair<QByteArray, qint32>>& values) {
  // Bounds are checked before GetCell, so a step run after earlier steps removed rows or columns
  // is skipped instead of reading out of range; a null cell is a position covered by a merged
  // block.
  TRVTableItemInfo* t = e.table();
  if (r < 0 || c < 0 || r >= t->RowCount() || c >= t->ColCount() || !t->GetCell(r, c)) return false;
  return t->ChangeCellIntProperties(values, r, c);
}

// One named change; run returns false when it does not apply to the table as it stands, and the
// callers then skip it.
struct Change {
  const char* name;
  std::function<bool(ChangeDoc&)> run;
};

// Run one per fresh document by the first test, but all in order on one document by
// ChangesInARowUndoneAndRedoneTogether, so each entry must cope with the grid that the entries
// before it left.
const Change kChanges[] = {
    {"paragraph style of a cell",
     [](ChangeDoc& e) { return e.table()->ApplyToCells(1, e.indented, {{0, 0}}); }},
    {"paragraph style of cells in a merged block",
     [](ChangeDoc& e) { return e.table()->ApplyToCells(1, e.indented, {{1, 1}, {0, 2}}); }},
    {"text of a cell made a hyperlink",
     [](ChangeDoc& e) {
       // Text style 0 becomes kLinkStyle and every other style is kept, so text that is already a
       // link stays as it is.
       return e.table()->ApplyToCells(0, 0, {{1, 0}}, [](int style, int) { return style == 0 ? kLinkStyle : style; });
     }},
    {"text of cells made bold",
     [](ChangeDoc& e) {
       // Text style 0 becomes style 1; other styles are kept.
       return e.table()->ApplyToCells(0, 0, {{0, 0}, {2, 1}}, [](int style, int) { return style == 0 ? 1 : style; });
     }},
    {"merge", [](ChangeDoc& e) { return e.table()->MergeCells(0, 0, 2, 1); }},
    {"merge beside a merged block", [](ChangeDoc& e) { return e.table()->MergeCells(0, 1, 2, 1); }},
    {"unmerge", [](ChangeDoc& e) {
       // Only the larger tables have a merged block there.
       if (e.table()->GetCell(1, 1)->SpannedColumns == 1) return false;
       // The result of UnmergeCells is not used; the check above has already made sure a block
       // starts at (1,1).
       e.table()->UnmergeCells(1, 1, 1, 1, true, true);
       return true;
     }},
    {"inserted row", [](ChangeDoc& e) {
       // InsertRows gives no result, so the step always counts as done; the first test then
       // requires the saved bytes to differ.
       e.table()->InsertRows(2, 1, 1);
       return true;
     }},
    {"inserted column", [](ChangeDoc& e) {
       e.table()->InsertCols(2, 1, 1);
       return true;
     }},
    {"deleted row", [](ChangeDoc& e) { return e.table()->DeleteRows(1, 1, false); }},
    {"deleted column", [](ChangeDoc& e) { return e.table()->DeleteCols(0, 1, false); }},
    {"deleted middle column", [](ChangeDoc& e) { return e.table()->DeleteCols(2, 1, true); }},
    {"split", [](ChangeDoc& e) { return e.table()->SplitSelectedCellsVertically(0, 0, 1, 1, 2) > 0; }},
    {"cells cleared", [](ChangeDoc& e) { return e.table()->DeleteCellsContent({{0, 1}, {2, 0}}); }},
    // Rows 5 to 7 share the height of the merged block at (5, 0): a row
    // under it that changes height moves its neighbours in the block.
    {"cell cleared in a row under a tall merged block", [](ChangeDoc& e) {
       // RowCount() > 8 is tested first, so on a smaller grid && keeps DeleteCellsContent from
       // running at all.
       return e.table()->RowCount() > 8 && e.table()->DeleteCellsContent({{6, 3}});
     }},
    {"tall merged block cleared", [](ChangeDoc& e) {
       return e.table()->RowCount() > 8 && e.table()->DeleteCellsContent({{5, 0}});
     }},
    {"tall merged block indented", [](ChangeDoc& e) {
       return e.table()->RowCount() > 8 && e.table()->ApplyToCells(1, e.indented, {{5, 0}});
     }},
    {"cell width", [](ChangeDoc& e) { return e.table()->ChangeCellIntProperty("BestWidth", 90, 0, 0); }},
    {"cell colour", [](ChangeDoc& e) { return e.table()->ChangeCellIntProperty("Color", 0x00FF00, 0, 0); }},
    {"rows inserted inside a tall merged block", [](ChangeDoc& e) {
       // The third argument of InsertRows is a row index (here 3), or -1, as the random test picks
       // it.
       if (e.table()->RowCount() < 6) return false;
       e.table()->InsertRows(4, 2, 3);
       return true;
     }},
    {"row inserted below the last", [](ChangeDoc& e) {
       // Inserting at index RowCount() puts the row after the last one; the third argument names
       // the last row.
       e.table()->InsertRows(e.table()->RowCount(), 1, e.table()->RowCount() - 1);
       return true;
     }},
    {"row deleted under a merged block's top", [](ChangeDoc& e) {
       // Tested in that order so DeleteRows never runs on a table of four rows or fewer.
       return e.table()->RowCount() > 4 && e.table()->DeleteRows(4, 1, true);
     }},
    {"rows deleted from the first", [](ChangeDoc& e) { return e.table()->DeleteRows(0, 2, false); }},
    {"merge of a tall block", [](ChangeDoc& e) {
       return e.table()->RowCount() > 8 && e.table()->MergeCells(6, 3, 2, 3);
     }},
    {"cell padding", [](ChangeDoc& e) { return e.table()->ChangeIntProperty("CellPadding", 5); }},
    {"cell height", [](ChangeDoc& e) { return cellProperties(e, 2, 0, {{"BestHeight", 70}}); }},
    {"cell aligned to the bottom",
     [](ChangeDoc& e) { return cellProperties(e, e.table()->RowCount() - 1, 1, {{"VAlign", rvcBottom}}); }},
    {"tall merged block aligned to the middle, with a colour", [](ChangeDoc& e) {
       // Both properties go through one cellProperties call, which is one ChangeCellIntProperties
       // step for the first test's single Undo to take back.
       return e.table()->RowCount() > 8 && cellProperties(e, 5, 0, {{"VAlign", rvcMiddle}, {"Color", 0x00FF00}});
     }},
    {"tall merged block made taller", [](ChangeDoc& e) {
       return e.table()->RowCount() > 8 && cellProperties(e, 5, 0, {{"BestHeight", 150}});
     }},
    {"cell height and width at once",
     [](ChangeDoc& e) { return cellProperties(e, 0, 1, {{"BestHeight", 60}, {"BestWidth", 120}}); }},
    {"cells of two rows aligned and given colours as one step", [](ChangeDoc& e) {
       // The group collects the cellProperties calls below into one undo step, so the single Undo
       // in the first test must restore all four cells.
       e.d.BeginUndoGroup(rvukModifyItem);
       e.d.SetUndoGroupMode(true);
       bool done = false;
       // The call comes before || done, so every cell is still changed after an earlier one
       // succeeded; done || call would stop calling after the first success.
       for (const auto& [r, c] : {std::pair(0, 0), std::pair(0, 1), std::pair(1, 0), std::pair(2, 0)})
         done = cellProperties(e, r, c, {{"VAlign", rvcBottom}, {"BorderColor", 0xFF}, {"Color", 0xFF00}}) || done;
       // Group mode is switched off on the one return path, whatever the calls returned.
       e.d.SetUndoGroupMode(false);
       return done;
     }},
};

}  // namespace

TEST(RVTablePartialLayout, EachChangeItsUndoAndItsRedoLayOutAsAFullPass) {
  // The 3 x 3 table has no merged blocks and fewer than 9 rows; the 9 x 7 one has three blocks and
  // is the size every change must apply to.
  for (const auto& [rows, cols] : {std::pair(3, 3), std::pair(9, 7)}) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(testing::Message() << rows << "x" << cols << " " << change.name);
      // A fresh document for each change, so one change cannot depend on what another left.
      ChangeDoc e(rows, cols);
      const QByteArray original = e.bytes();
      ASSERT_GT(e.d.NextJumpID, 0) << "the cells' hyperlinks are numbered";
      // The starting layout from Format() must already match, so any later mismatch comes from the
      // change or its undo or redo.
      ASSERT_TRUE(LaysOutAsAFullPass(e.d));
      if (!change.run(e)) {
        EXPECT_LT(rows, 6) << "every change applies to the larger table";
        continue;
      }
      const QByteArray changed = e.bytes();
      ASSERT_NE(changed, original);
      ASSERT_TRUE(e.d.CanUndo());
      // relayout follows only the change; Undo and Redo are checked with no relayout, so they must
      // leave a correct layout by themselves.
      e.relayout();
      EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "changed";
      e.d.Undo();
      EXPECT_EQ(e.bytes(), original);
      EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "undone";
      ASSERT_TRUE(e.d.CanRedo());
      e.d.Redo();
      EXPECT_EQ(e.bytes(), changed);
      EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "redone";
      e.d.Undo();
      EXPECT_EQ(e.bytes(), original);
      EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "undone again";
      // CheckInvariants returns an empty result when the row structure holds together.
      EXPECT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
    }
  }
}

TEST(RVTablePartialLayout, ColoursOfCellsChangedUndoneAndRedoneNeedNoLayout) {
  // A colour shows at the next paint; the table's layout stands through
  // the change, its undo and its redo, for one property or several.
  struct Case {
    const char* name;
    std::function<bool(TRVTableItemInfo&)> run;
  };
  const Case cases[] = {
      {"background", [](TRVTableItemInfo& t) { return t.ChangeCellIntProperty("Color", 0x00FF00, 0, 2); }},
      {"background and borders", [](TRVTableItemInfo& t) {
         return t.ChangeCellIntProperties({{"Color", 0x00FF00}, {"BorderColor", 0xFF}, {"TVLDColor", 0x80}}, 4, 2);
       }},
      {"borders of a merged block", [](TRVTableItemInfo& t) {
         return t.ChangeCellIntProperties({{"BorderLightColor", 0xFF}, {"BackgroundStyle", rvbsStretched}}, 1, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeDoc e(9, 7);
    const QByteArray original = e.bytes();
    // Taken before the change: every step below must leave this layout unchanged byte for byte.
    const QByteArray laidOut = layoutOf(e.d);
    ASSERT_TRUE(c.run(*e.table()));
    const QByteArray changed = e.bytes();
    ASSERT_NE(changed, original);
    for (const char* step : {"changed", "undone", "redone"}) {
      SCOPED_TRACE(step);
      // The first letter picks the action: "changed" does nothing, 'u' undoes and 'r' redoes, so
      // the list runs change, undo, redo in that order.
      if (step[0] == 'u') e.d.Undo();
      if (step[0] == 'r') e.d.Redo();
      EXPECT_EQ(e.bytes(), step[0] == 'u' ? original : changed);
      // A colour change must leave the table's rvtsFormatInvalid bit clear.
      EXPECT_FALSE(e.table()->State & rvtsFormatInvalid) << "the table waits for a layout";
      EXPECT_EQ(layoutOf(e.d), laidOut);
    }
    EXPECT_TRUE(LaysOutAsAFullPass(e.d));
  }
}

TEST(RVTablePartialLayout, RowsCarryingAColumnsWidestOrOnlyWidthComeAndGo) {
  // The layout keeps each column's widest measure in step with the rows
  // that come and go; these rows hold the measure a column takes its
  // width from, or the only pixel or percent width in it.
  struct Case {
    const char* name;
    std::function<void(TRVTableItemInfo&)> setup, change;
  };
  // Gives each cell of row r a BestWidth of 30 + 7c, i.e. 30, 37, 44 and so on; positions covered
  // by a merged block return null and are skipped.
  auto pixelRow = [](int r) {
    return [r](TRVTableItemInfo& t) {
      for (int c = 0; c < t.ColCount(); ++c)
        if (TRVTableCellData* cell = t.GetCell(r, c)) cell->BestWidth = 30 + 7 * c;
    };
  };
  // Setup for cases that change the table just as the constructor built it.
  auto nothing = [](TRVTableItemInfo&) {};
  const Case cases[] = {
      {"the row with the widest word deleted", nothing,
       [](TRVTableItemInfo& t) { t.DeleteRows(t.RowCount() - 1, 1, false); }},
      {"the widest word's row gets a copy above it", nothing,
       [](TRVTableItemInfo& t) { t.InsertRows(t.RowCount() - 1, 1, t.RowCount() - 1); }},
      {"the only pixel widths go with their row (the table stops being as wide as its columns)", pixelRow(0),
       [](TRVTableItemInfo& t) { t.DeleteRows(0, 1, false); }},
      {"a second row of the same pixel widths goes", [&](TRVTableItemInfo& t) { pixelRow(0)(t), pixelRow(8)(t); },
       [](TRVTableItemInfo& t) { t.DeleteRows(8, 1, false); }},
      {"the only percent width goes with its row",
       [](TRVTableItemInfo& t) { t.GetCell(3, 2)->BestWidth = -40; },
       [](TRVTableItemInfo& t) { t.DeleteRows(3, 1, false); }},
      {"the widest of two percent widths goes",
       [](TRVTableItemInfo& t) {
         t.GetCell(3, 2)->BestWidth = -40;
         t.GetCell(4, 2)->BestWidth = -25;
       },
       [](TRVTableItemInfo& t) { t.DeleteRows(3, 1, false); }},
      {"a percent-wide row copied into a pixel-only table", [&](TRVTableItemInfo& t) {
         pixelRow(0)(t);
         t.GetCell(3, 2)->BestWidth = -30;
       },
       [](TRVTableItemInfo& t) { t.InsertRows(4, 1, 3); }},
      {"rows inserted and a row deleted before one layout", nothing, [](TRVTableItemInfo& t) {
         // Two inserts and a delete before a single relayout: the rows reached lie at both ends of
         // the table.
         t.InsertRows(2, 2, 1);
         t.DeleteRows(t.RowCount() - 1, 1, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeDoc e(9, 7);
    c.setup(*e.table());
    // The setups write BestWidth straight into cells, past the undo list, so the table is marked
    // changed and formatted before the baseline is taken.
    e.table()->Changed();
    e.d.Format();
    ASSERT_TRUE(LaysOutAsAFullPass(e.d));
    const QByteArray original = e.bytes();
    // Kept to check that the undo brings back the same table width.
    const int width = e.table()->GetWidth();
    c.change(*e.table());
    const QByteArray changed = e.bytes();
    ASSERT_NE(changed, original);
    e.relayout();
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "changed";
    const int changedWidth = e.table()->GetWidth();
    while (e.d.CanUndo()) e.d.Undo();
    EXPECT_EQ(e.bytes(), original);
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "undone";
    EXPECT_EQ(e.table()->GetWidth(), width);
    while (e.d.CanRedo()) e.d.Redo();
    EXPECT_EQ(e.bytes(), changed);
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "redone";
    EXPECT_EQ(e.table()->GetWidth(), changedWidth);
    // The minimum width read back from what the layout kept against the
    // one worked out afresh from the cells.
    const int known = e.table()->GetMinWidth();
    e.table()->Changed();
    EXPECT_EQ(e.table()->GetMinWidth(), known);
  }
}

TEST(RVTablePartialLayout, TwoChangesBeforeOneLayout) {
  // The second change comes before the layout of the first: the rows both
  // reached are laid out together, wherever they lie.
  struct Pair {
    const char* name;
    std::function<void(TRVTableItemInfo&)> first, second;
  };
  const Pair pairs[] = {
      {"rows inserted above, then below", [](TRVTableItemInfo& t) { t.InsertRows(1, 1, 0); },
       [](TRVTableItemInfo& t) { t.InsertRows(7, 2, 6); }},
      {"rows inserted below, then above", [](TRVTableItemInfo& t) { t.InsertRows(7, 2, 6); },
       [](TRVTableItemInfo& t) { t.InsertRows(1, 1, 0); }},
      {"merge, then a row deleted above it", [](TRVTableItemInfo& t) { t.MergeCells(6, 2, 2, 2); },
       [](TRVTableItemInfo& t) { t.DeleteRows(0, 1, false); }},
      {"a row deleted, then a merge over the place", [](TRVTableItemInfo& t) { t.DeleteRows(5, 2, false); },
       [](TRVTableItemInfo& t) { t.MergeCells(4, 0, 2, 2); }},
      {"a row inserted into a merged block, then the block merged wider",
       [](TRVTableItemInfo& t) { t.InsertRows(2, 1, 1); }, [](TRVTableItemInfo& t) { t.MergeCells(1, 1, 3, 3); }},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    ChangeDoc e(9, 7);
    const QByteArray original = e.bytes();
    pair.first(*e.table());
    const QByteArray between = e.bytes();
    ASSERT_NE(between, original);
    pair.second(*e.table());
    ASSERT_NE(e.bytes(), between);
    // Both changes are made before any relayout, so the one layout has to cover the rows reached
    // by each.
    ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
    const QByteArray changed = e.bytes();
    e.relayout();
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "changed";
    // Undo takes back the newest change first, leaving the state after the first change.
    e.d.Undo();
    EXPECT_EQ(e.bytes(), between);
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "second undone";
    e.d.Undo();
    EXPECT_EQ(e.bytes(), original);
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "both undone";
    // Two Redos replay both changes in their order, ending at the bytes saved after the second.
    e.d.Redo();
    e.d.Redo();
    EXPECT_EQ(e.bytes(), changed);
    EXPECT_TRUE(LaysOutAsAFullPass(e.d)) << "redone";
  }
}

TEST(RVTablePartialLayout, ChangesInARowUndoneAndRedoneTogether) {
  // Steps that build on each other: each undo puts back a grid that a later
  // change took apart, in a table with merged blocks.
  ChangeDoc e(9, 7);
  // states[0] is the start; a state is pushed only for an applied change, so states[i] is the
  // document after the i-th undo step.
  std::vector<QByteArray> states{e.bytes()};
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    if (!change.run(e)) continue;
    e.relayout();
    ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
    EXPECT_TRUE(LaysOutAsAFullPass(e.d));
    states.push_back(e.bytes());
  }
  // At least ten changes must have applied to the 9 x 7 table, giving more than ten states.
  ASSERT_GT(states.size(), size_t(10));
  // i runs down from the last state; stopping at i > 0 keeps i - 1 from wrapping below zero in
  // size_t.
  for (size_t i = states.size() - 1; i > 0; --i) {
    SCOPED_TRACE(testing::Message() << "undo to " << i - 1);
    e.d.Undo();
    ASSERT_EQ(e.bytes(), states[i - 1]);
    ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
    EXPECT_TRUE(LaysOutAsAFullPass(e.d));
  }
  for (size_t i = 1; i < states.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "redo to " << i);
    e.d.Redo();
    ASSERT_EQ(e.bytes(), states[i]);
    EXPECT_TRUE(LaysOutAsAFullPass(e.d));
  }
}

// The document saved and read into a new one over the same style sheet,
// laid out there in full.
QByteArray reloadedLayoutOf(ChangeDoc& e) {
  // Same style sheet object, options and AreaWidth as ChangeDoc, so the loaded document differs
  // only in having been saved and read back.
  const QByteArray bytes = e.bytes();
  TRVEditRVData d;
  d.SetRVStyle(e.style.get());
  d.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
  d.AreaWidth = 500;
  // LastRVFError is shown in the failure message when loading fails.
  EXPECT_TRUE(d.LoadRVF(bytes)) << d.LastRVFError.constData();
  d.Format();
  return layoutOf(d);
}

class RVTableRandomChanges : public testing::TestWithParam<unsigned> {};

TEST_P(RVTableRandomChanges, GridChangesOfLargerTablesComeBackThroughUndoAndRedo) {
  // TAVOLIN_SEED runs one seed of choice.
  const unsigned seed =
      qEnvironmentVariableIsSet("TAVOLIN_SEED") ? qEnvironmentVariableIntValue("TAVOLIN_SEED") : GetParam();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // The bounds are inclusive: pick(4, 12) gives 4 to 12 rows, pick(0, 9) one of the ten cases.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 4; ++round) {
    ChangeDoc e(pick(4, 12), pick(4, 8));
    std::vector<QByteArray> states{e.bytes()};
    for (int step = 0; step < 20; ++step) {
      TRVTableItemInfo* t = e.table();
      // A table that lost every row comes back with Undo.
      if (t->Rows.IsEmpty()) {
        // The first table has at least four rows, so an empty one is always the result of a
        // recorded step that can be undone.
        ASSERT_GT(states.size(), 1u);
        e.d.Undo();
        states.pop_back();
        ASSERT_EQ(e.bytes(), states.back()) << round << " " << step;
        continue;
      }
      const int m = t->RowCount(), n = t->ColCount();
      const int r = pick(0, m - 1), c = pick(0, n - 1);
      int mr = r, mc = c;
      // mr and mc start at (r, c) and become the top-left cell of the block covering it, so cases
      // 5 to 9 act on a cell that exists.
      t->Rows.GetCoveringCell(r, c, mr, mc);
      bool changed = true;
      switch (pick(0, 9)) {
        // The insert position runs from 0 to m, so rows can also go after the last one; the third
        // argument is -1 or a row index.
        case 0: t->InsertRows(pick(0, m), pick(1, 2), pick(-1, m - 1)); break;
        case 1: t->InsertCols(pick(0, n), pick(1, 2), pick(-1, n - 1)); break;
        // Never more rows or columns than there are from the first one.
        case 2: changed = t->DeleteRows(r, pick(1, std::min(2, m - r)), pick(0, 1)); break;
        case 3: changed = t->DeleteCols(c, pick(1, std::min(2, n - c)), pick(0, 1)); break;
        case 4: changed = t->MergeCells(r, c, pick(1, 3), pick(1, 3), pick(0, 1)); break;
        case 5: t->UnmergeCells(mr, mc, 1, 1, pick(0, 1), true); break;
        case 6: t->SplitSelectedCellsHorizontally(mr, mc, 1, 1, 2); break;
        case 7: changed = t->ApplyToCells(1, pick(0, 1) ? e.indented : 0, {{mr, mc}}); break;
        case 8: changed = t->DeleteCellsContent({{mr, mc}}); break;
        case 9: changed = t->ChangeCellIntProperty("BestWidth", pick(0, 3) * 30, mr, mc); break;
      }
      ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty()) << round << " " << step;
      // When nothing changed, both lists are cleared and the history restarts from the current
      // bytes, so the undo loop below never goes back past this point.
      if (!changed || e.bytes() == states.back()) {
        // Nothing happened: nothing to take back.
        e.d.UndoList->Clear();
        e.d.RedoList->Clear();
        states.assign(1, e.bytes());
        continue;
      }
      // Laid out as the editor would lay it out after the command, then compared with the two
      // references.
      e.relayout();
      // The partial layout is the one the saved document gets when read
      // back, and the one a full pass gives.
      const QByteArray partial = layoutOf(e.d);
      // Compared as std::string so that a mismatch prints both layouts as text.
      ASSERT_EQ(partial.toStdString(), reloadedLayoutOf(e).toStdString()) << round << " " << step;
      ASSERT_EQ(partial.toStdString(), fullLayoutOf(e.d).toStdString()) << round << " " << step;
      states.push_back(e.bytes());
    }
    // Every recorded step is undone one at a time, and each state must come back with a layout
    // that matches both references.
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(e.d.CanUndo());
      e.d.Undo();
      ASSERT_EQ(e.bytes(), states[i - 1]) << "round " << round << " undo to state " << i - 1;
      ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
      ASSERT_EQ(layoutOf(e.d).toStdString(), reloadedLayoutOf(e).toStdString()) << round << " undo " << i;
      ASSERT_TRUE(LaysOutAsAFullPass(e.d)) << round << " undo " << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
      e.d.Redo();
      ASSERT_EQ(e.bytes(), states[i]) << "round " << round << " redo to state " << i;
      ASSERT_EQ(layoutOf(e.d).toStdString(), reloadedLayoutOf(e).toStdString()) << round << " redo " << i;
      ASSERT_TRUE(LaysOutAsAFullPass(e.d)) << round << " redo " << i;
    }
  }
}

// Five fixed seeds; TAVOLIN_SEED overrides all of them.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, RVTableRandomChanges, testing::Values(1u, 7u, 42u, 1234u, 987654u));

TEST(RVTableUndo, AGridChangeThatCannotBeTakenBackIsRefused) {
  // The grid no longer has the size the record left it with: undoing must
  // fail, not build a grid from entries that are gone.
  ChangeDoc e(4, 4);
  // The undo list records the insert into a 4-row grid, leaving 5 rows; Rows.InsertRows then adds
  // one more with no record, leaving 6.
  e.table()->InsertRows(1, 1, 0);
  e.table()->Rows.InsertRows(0, 1, -1, false);  // behind the undo list's back
  // Undo on UndoList itself, so the ERichTextError reaches the test.
  EXPECT_THROW(e.d.UndoList->Undo(e.d), ERichTextError);
  EXPECT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
  // The refused undo removed nothing: 4 + 1 + 1 = 6 rows remain.
  EXPECT_EQ(e.table()->RowCount(), 6);
}

namespace {

// The same table in a shown editor control, one cell open.
struct KeyDoc {
  // Declared before rt, so the style sheet outlives the editor that uses it.
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  KeyDoc(int rows, int cols) {
    rt.SetStyle(style.get());
    rt.resize(600, 400);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(rows, cols, rt.RVData());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) setText(*t, r, c, "r" + num(r) + "c" + num(c) + " text");
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    // Shown, activated and focused, with events processed, so key clicks sent to the focus widget
    // reach the editor.
    rt.show();
    rt.activateWindow();
    rt.setFocus();
    rt.Format();
    QApplication::processEvents();
  }
  // Each character is sent to whatever widget holds focus at that moment, and pending events run
  // before the check that follows.
  void type(const QString& text) {
    for (QChar ch : text) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      QTest::keyClicks(w, QString(ch));
    }
    QApplication::processEvents();
  }
  void key(Qt::Key k) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k);
    QApplication::processEvents();
  }
};

}  // namespace

TEST(RVTablePartialLayout, KeysInAnOpenCellLayOutAsAFullPass) {
  KeyDoc k(12, 4);
  // Opening cell (5,1) must create an in-place editor that takes the focus, which the asserts
  // below require.
  k.t->EditCell(5, 1);
  TRVTableInplaceEdit* ed = k.t->CellEditor();
  ASSERT_NE(ed, nullptr);
  ASSERT_EQ(QApplication::focusWidget(), ed);
  TRVEditRVData* cell = ed->RVData();
  // The caret goes to the end of the last item, so the typed text is appended to the cell's text.
  cell->SetCaretAtItem(cell->ItemCount() - 1, cell->GetOffsAfterItem(cell->ItemCount() - 1));
  // Also requires the same editor to stay open, since typing must not close or replace it.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(k.t->CellEditor(), ed);
    const QByteArray partial = layoutOf(*k.rt.RVData());
    EXPECT_EQ(partial.toStdString(), fullLayoutOf(*k.rt.RVData()).toStdString());
  };
  // The cell's width and height before typing, compared after each stage.
  const int width = k.t->GetCell(5, 1)->Width();
  const int height = k.t->GetCell(5, 1)->Height;
  k.type(QStringLiteral(" ab"));
  EXPECT_TRUE(cell->GetItemTextRaw(0).endsWith(" ab"));
  check("a short word: the columns stay");
  k.type(QStringLiteral(" extraordinarilylongwordthatwidens"));
  EXPECT_GT(k.t->GetCell(5, 1)->Width(), width);
  check("a long word widens the column");
  k.key(Qt::Key_Return);
  k.type(QStringLiteral("a new line"));
  EXPECT_GT(k.t->GetCell(5, 1)->Height, height);
  check("a new line makes the row taller");
  // 10 characters of "a new line", 1 paragraph break and the 34 characters of the long word with
  // its space make 45, leaving " ab", which must not widen the column.
  for (int i = 0; i < 45; ++i) k.key(Qt::Key_Backspace);
  EXPECT_EQ(k.t->GetCell(5, 1)->Width(), width);
  check("taken back, the column narrows again");
}
