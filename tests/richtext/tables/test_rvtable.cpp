// Tables: the grid and its operations, the stored body in RVF, and hostile
// table streams.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "richtext/RVDocTestUtil.h"
#include "platform/PropertyStream.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVMarker.h"
#include "richtext/document/RVUni.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/layout/RVReport.h"
#include "richtext/tables/RVTable.h"
#include "richtext/tables/RVTablePrint.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The grid as text: one line per row, "C<rows>x<cols>" for a cell, "." for a
// covered position.
QByteArray shape(const TRVTableItemInfo& t) {
  QByteArray out;
  for (int r = 0; r < t.RowCount(); ++r) {
    for (int c = 0; c < t.ColCount(); ++c) {
      // GetCell returns null at a position covered by a merged cell, which prints as a dot; for
      // example, one cell over a 2 x 2 grid prints "C2x2 . |. . |".
      const TRVTableCellData* cell = t.GetCell(r, c);
      out += cell ? "C" + QByteArray::number(cell->SpannedRows) + "x" +
                        QByteArray::number(cell->SpannedColumns)
                  : QByteArray(".");
      out += ' ';
    }
    out += '|';
  }
  return out;
}

// Replaces the cell's items with a single text item in text style 0 and paragraph style 0.
void setText(TRVTableItemInfo& t, int r, int c, const QByteArray& text) {
  TRVTableCellData* cell = t.GetCell(r, c);
  cell->Clear();
  cell->AddTextItem(text, 0, 0);
}

QByteArray cellText(const TRVTableItemInfo& t, int r, int c) {
  // The cell's plain text; the merge test shows paragraphs joined by CR LF.
  return t.GetCell(r, c)->SaveTextToBytes(0, false, false, false);
}

// A document with a style sheet of its own. style is declared first, so it is built before doc and
// destroyed after it, and doc never outlives the sheet it points to.
struct Doc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TCustomRVData doc;
  explicit Doc(quint32 extra = 0) {
    doc.SetRVStyle(style.get());
    // Text RVF by default: rvfoSaveBinary is cleared, and extra can add it back or add other
    // options such as rvfoConvUnknownStylesToZero.
    doc.SetRVFOptions((rvfoDefault & ~rvfoSaveBinary) | extra);
  }
};

QByteArray saveDoc(TCustomRVData& d) {
  QByteArray out;
  // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; a failure
  // is recorded and the bytes written so far are still returned.
  EXPECT_TRUE(d.SaveRVF(out));
  return out;
}

}  // namespace

TEST(RVTableModel, NewTableDefaultsAndPlainText) {
  TRVTableItemInfo t(3, 4, nullptr);
  EXPECT_EQ(t.StyleNo, rvsTable);
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.ColCount(), 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const TRVTableCellData* cell = t.GetCell(r, c);
      ASSERT_NE(cell, nullptr);
      // Each new cell starts with one empty item, which the strict HasContent check still counts
      // as no content.
      EXPECT_EQ(cell->ItemCount(), 1);
      EXPECT_EQ(cell->SpannedRows, 1);
      EXPECT_EQ(cell->Color, clNone);
      EXPECT_EQ(cell->VAlign, rvcVDefault);
      EXPECT_FALSE(cell->HasContent(true));
      EXPECT_EQ(cell->GetTable(), &t);
    }
  EXPECT_EQ(t.Color, clWindow);
  EXPECT_EQ(t.CellPadding, 1);
  EXPECT_EQ(t.BorderStyle, rvtbRaised);
  EXPECT_EQ(t.CellBorderStyle, rvtbLowered);
  QByteArray twelve;
  for (int i = 0; i < 12; ++i) twelve += "\r\n";
  // Both separators default to CR LF (see TextSeparatorsRoundTripEvenWhenEmpty), so the empty
  // cells of three rows of four leave only separators, twelve in all.
  EXPECT_EQ(t.AsText(0, nullptr, {}, false, false), twelve);
  EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
  // Setting a cell's flags is not allowed; they are its row's.
  EXPECT_THROW(t.GetCell(0, 0)->SetFlags(0), ERichTextError);
  // The refused SetFlags leaves the flags unchanged.
  EXPECT_EQ(t.GetCell(0, 0)->GetFlags(), 0x412);
}

TEST(RVTableModel, CoveringCellAndContent) {
  TRVTableItemInfo t(3, 4, nullptr);
  // MergeCells takes the row, the column, then the number of columns and the number of rows: here
  // a 2 x 2 block from (0, 0).
  ASSERT_TRUE(t.MergeCells(0, 0, 2, 2));
  EXPECT_EQ(t.GetCell(1, 1), nullptr);
  int mr = -1, mc = -1;
  // For a covered position the covering cell is returned and its top-left row and column are
  // written to mr and mc; an uncovered position returns its own cell.
  EXPECT_EQ(t.Rows.GetCoveringCell(1, 1, mr, mc), t.GetCell(0, 0));
  EXPECT_EQ(mr, 0);
  EXPECT_EQ(mc, 0);
  EXPECT_EQ(t.Rows.GetCoveringCell(2, 3, mr, mc), t.GetCell(2, 3));
  // Strict content: an empty text of style 0 and paragraph 0 is none.
  TRVTableCellData* cell = t.GetCell(2, 0);
  cell->Clear();
  // Paragraph 1 makes the strict check count the empty text, while the loose check ignores empty
  // text whatever its styles.
  cell->AddTextItem("", 0, 1);
  EXPECT_TRUE(cell->HasContent(true));
  EXPECT_FALSE(cell->HasContent(false));
}

TEST(RVTableGrid, InsertColumnsThroughAMergedCell) {
  TRVTableItemInfo t(2, 3, nullptr);
  // Rows.MergeCells takes the same row, column, columns, rows order plus two flags; this call
  // joins columns 0 and 1 of row 0.
  ASSERT_TRUE(t.Rows.MergeCells(0, 0, 2, 1, false, false));
  // InsertCols takes an index, a count and a source column, where -1 copies no column. Inserting
  // two columns at index 1 falls inside the merged cell, so that cell grows to span four columns
  // while row 1 gets two new plain cells.
  t.InsertCols(1, 2, -1);
  EXPECT_EQ(shape(t), "C1x4 . . . C1x1 |C1x1 C1x1 C1x1 C1x1 C1x1 |");
  EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
}

TEST(RVTableGrid, InsertColumnsCopiesTheSource) {
  TRVTableItemInfo t(3, 2, nullptr);
  t.GetCell(0, 1)->Color = clRed;
  t.GetCell(0, 1)->BorderColor = clBlue;
  t.GetCell(0, 1)->BestWidth = 100;
  // Column 1 of rows 0 and 1 becomes one cell spanning two rows.
  ASSERT_TRUE(t.Rows.MergeCells(0, 1, 1, 2, true, false));
  // Column 1 is copied into the new column 2. Its two-row cell becomes a second two-row cell with
  // the same colour, border colour and width, instead of the existing cell widening.
  t.InsertCols(2, 1, 1);
  EXPECT_EQ(shape(t), "C1x1 C2x1 C2x1 |C1x1 . . |C1x1 C1x1 C1x1 |");
  EXPECT_EQ(t.GetCell(0, 2)->Color, clRed);
  EXPECT_EQ(t.GetCell(0, 2)->BorderColor, clBlue);
  EXPECT_EQ(t.GetCell(0, 2)->BestWidth, 100);
  EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
}

// Replacing a run of a row's entries: the entries around it stay, cells
// that leave stop naming the row (unless they come back in the same run),
// cells that come name it; a run out of the row is refused.
TEST(RVTableGrid, ReplacingARunOfEntriesLeavesTheOthersAlone) {
  struct Case {
    const char* name;
    int first, count;
    std::vector<int> incoming;  // index into the row's old cells, -1 a new cell, -2 none
    QByteArray after;           // the entries by name afterwards
  };
  const Case cases[] = {
      {"one more in the middle", 1, 1, {-1, 1}, "a n b c d "},
      {"one fewer at the start", 0, 2, {1}, "b c d "},
      {"as many, swapped", 1, 2, {2, 1}, "a c b d "},
      {"the whole row taken over", 0, 4, {3, -1, 0}, "d n a "},
      {"nothing replaced, two added at the end", 4, 0, {-1, -2}, "a b c d n - "},
      {"one taken away at the end", 3, 1, {}, "a b c "},
      {"an empty run", 2, 0, {}, "a b c d "},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TRVTableItemInfo t(1, 4, nullptr);
    TRVTableRow* row = t.Rows.GetItem(0);
    // The row's original cells are named a to d by position, so each outcome can be printed as
    // letters.
    std::vector<TRVTableCellData*> old = row->Cells();
    std::map<const TRVTableCellData*, char> names;
    for (int c = 0; c < 4; ++c) names[old[size_t(c)]] = char('a' + c);
    // A cell made outside any row, named n; the row either takes it or the test deletes it.
    auto* fresh = new TRVTableCellData(nullptr);
    names[fresh] = 'n';
    std::vector<TRVTableCellData*> incoming;
    for (int i : tc.incoming) incoming.push_back(i >= 0 ? old[size_t(i)] : i == -1 ? fresh : nullptr);
    // ReplaceCells removes count entries starting at first and puts the incoming pointers in their
    // place; a null pointer leaves an empty entry, printed as "-".
    row->ReplaceCells(tc.first, tc.count, incoming.data(), int(incoming.size()));
    QByteArray after;
    for (const TRVTableCellData* cell : row->Cells()) after += (cell ? QByteArray(1, names[cell]) : "-") + " ";
    EXPECT_EQ(after, tc.after);
    std::set<const TRVTableCellData*> present(row->Cells().begin(), row->Cells().end());
    // A cell the row gave up must report no row, and the test then owns and deletes it; a cell
    // that was kept still reports the row.
    for (TRVTableCellData* cell : old) {
      EXPECT_EQ(cell->Row(), present.count(cell) ? row : nullptr) << names[cell];
      if (!present.count(cell)) delete cell;
    }
    if (present.count(fresh)) EXPECT_EQ(fresh->Row(), row);
    else delete fresh;
  }
  TRVTableItemInfo t(1, 3, nullptr);
  TRVTableRow* row = t.Rows.GetItem(0);
  const std::vector<TRVTableCellData*> before = row->Cells();
  // The runs start before the row, reach past its three entries, start past its end, or have a
  // negative count; each one throws and leaves the row untouched.
  for (const auto& [first, count] : std::vector<std::pair<int, int>>{{-1, 1}, {2, 2}, {4, 0}, {0, -1}}) {
    EXPECT_THROW(row->ReplaceCells(first, count, nullptr, 0), ERichTextError) << first << "," << count;
    EXPECT_EQ(row->Cells(), before);
  }
}

TEST(RVTableGrid, InsertRowsThroughAMergedCellAndCopy) {
  TRVTableItemInfo t(3, 3, nullptr);
  ASSERT_TRUE(t.Rows.MergeCells(0, 0, 1, 2, true, false));  // rows 0-1 in column 0
  ASSERT_TRUE(t.Rows.MergeCells(2, 1, 2, 1, true, false));  // columns 1-2 in row 2
  t.GetCell(2, 1)->Color = clGreen;
  // Inserting at row 1 falls inside the two-row cell of column 0, which grows to three rows; the
  // new row gets cells of its own in columns 1 and 2.
  t.InsertRows(1, 1, -1);
  EXPECT_EQ(shape(t), "C3x1 C1x1 C1x1 |. C1x1 C1x1 |. C1x1 C1x1 |C1x1 C1x2 . |");
  // Two rows are added at the end, copied from row 3 (the old row 2), so each copy repeats the
  // two-column cell together with its green colour.
  t.InsertRows(4, 2, 3);
  EXPECT_EQ(shape(t), "C3x1 C1x1 C1x1 |. C1x1 C1x1 |. C1x1 C1x1 |C1x1 C1x2 . |"
                      "C1x1 C1x2 . |C1x1 C1x2 . |");
  EXPECT_EQ(t.GetCell(5, 1)->Color, clGreen);
  EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
}

TEST(RVTableGrid, DeleteRowsChecksAndClips) {
  TRVTableItemInfo t(3, 2, nullptr);
  EXPECT_THROW(t.Rows.DeleteRows(0, 5, false), ERichTextError);
  // A bad start throws: row 3 of three, inserting at row 4, or copying from column 2 of two
  // columns.
  EXPECT_THROW(t.DeleteRows(3, 1, false), ERichTextError);
  EXPECT_THROW(t.InsertRows(4, 1, -1), ERichTextError);
  EXPECT_THROW(t.InsertCols(0, 1, 2), ERichTextError);
  EXPECT_EQ(shape(t), "C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |");
  // Here a count that runs past the end is clipped instead: rows 1 and 2 go, leaving one row.
  EXPECT_TRUE(t.DeleteRows(1, 5, false));
  EXPECT_EQ(t.RowCount(), 1);
  // Deleting columns is clipped the same way when starting after column 0.
  EXPECT_TRUE(t.DeleteCols(1, 9, false));
  EXPECT_EQ(shape(t), "C1x1 |");
  // The last row goes too: the table is empty, and stays so.
  EXPECT_TRUE(t.DeleteRows(0, 1, false));
  EXPECT_TRUE(t.Rows.IsEmpty());
  // Deleting from an empty table returns false rather than throwing.
  EXPECT_FALSE(t.DeleteRows(0, 1, false));
  // So do the last columns, with the rows they leave without positions.
  TRVTableItemInfo cols(3, 2, nullptr);
  // Starting at column 0 with a count of 3 on two columns throws, while the exact count of 2
  // empties the table and takes its rows with it.
  EXPECT_THROW(cols.DeleteCols(0, 3, false), ERichTextError);
  EXPECT_TRUE(cols.DeleteCols(0, 2, false));
  EXPECT_EQ(cols.RowCount(), 0);
  EXPECT_TRUE(cols.Rows.CheckInvariants().isEmpty());
}

TEST(RVTableGrid, DeleteRowsShrinksOrCutsSpanningCells) {
  struct Case {
    int row;
    bool shrink;
    const char* shape;
    int bestHeight;  // of the cell left in column 0
  };
  // A 90-high cell spans three rows and loses one of them. Shrinking takes a third off (90 x 2 / 3
  // = 60), keeping leaves 90, and deleting its first row cuts it, so the part left below starts at
  // 60 with no text.
  const Case cases[] = {
      {1, true, "C2x1 C1x1 |. C1x1 |", 60},
      {1, false, "C2x1 C1x1 |. C1x1 |", 90},
      {0, false, "C2x1 C1x1 |. C1x1 |", 60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    TRVTableItemInfo t(3, 2, nullptr);
    t.GetCell(0, 0)->BestHeight = 90;
    setText(t, 0, 0, "kept");
    // Column 0 becomes one cell over all three rows, carrying the 90 set on its top cell.
    ASSERT_TRUE(t.Rows.MergeCells(0, 0, 1, 3, true, false));
    EXPECT_TRUE(t.DeleteRows(k.row, 1, k.shrink));
    EXPECT_EQ(shape(t), k.shape);
    EXPECT_EQ(t.GetCell(0, 0)->BestHeight, k.bestHeight);
    // Cutting leaves the content with the deleted part.
    EXPECT_EQ(cellText(t, 0, 0), k.row == 0 ? "" : "kept");
    EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
  }
}

TEST(RVTableGrid, DeleteColumnsCutsSpanningCells) {
  TRVTableItemInfo t(2, 4, nullptr);
  t.GetCell(0, 1)->BestWidth = 90;
  // Columns 1 to 3 of row 0 become one cell that is 90 wide.
  ASSERT_TRUE(t.Rows.MergeCells(0, 1, 3, 1, true, false));
  // Deleting the cell's first column cuts it, and the remaining two-column part gets 90 x 2 / 3 =
  // 60.
  EXPECT_TRUE(t.DeleteCols(1, 1, true));
  EXPECT_EQ(shape(t), "C1x1 C1x2 . |C1x1 C1x1 C1x1 |");
  EXPECT_EQ(t.GetCell(0, 1)->BestWidth, 60);
  // Column 2 now holds the covered end of that cell; deleting it leaves a one-column part of 30.
  EXPECT_TRUE(t.DeleteCols(2, 1, true));
  EXPECT_EQ(shape(t), "C1x1 C1x1 |C1x1 C1x1 |");
  EXPECT_EQ(t.GetCell(0, 1)->BestWidth, 30);
}

TEST(RVTableGrid, MergeMovesContentInRowOrder) {
  TRVTableItemInfo t(2, 2, nullptr);
  setText(t, 0, 0, "a");
  setText(t, 0, 1, "b");
  setText(t, 1, 1, "d");  // (1,0) stays empty and adds nothing
  ASSERT_TRUE(t.Rows.MergeCells(0, 0, 2, 2, true, false));
  EXPECT_EQ(shape(t), "C2x2 . |. . |");
  // The texts are joined in row order, (0,0), (0,1) and then (1,1), with a paragraph break between
  // each.
  EXPECT_EQ(cellText(t, 0, 0), "a\r\nb\r\nd");
  // A rectangle cutting through a merged cell cannot be merged.
  TRVTableItemInfo u(3, 3, nullptr);
  ASSERT_TRUE(u.MergeCells(0, 0, 2, 2));
  // A rectangle of one column by two rows starting at (1,1) begins inside the merged block, so it
  // is neither mergeable nor merged.
  EXPECT_FALSE(u.Rows.CanMergeCells(1, 1, 2, 1, true));
  EXPECT_FALSE(u.MergeCells(1, 1, 2, 1));
  // On the Rows level, a rectangle of zero columns throws instead of returning false.
  EXPECT_THROW(u.Rows.MergeCells(0, 2, 0, 3, true, false), ERichTextError);
  // Merging whole columns would leave a column without a cell of its own.
  TRVTableItemInfo w(2, 2, nullptr);
  EXPECT_FALSE(w.Rows.CanMergeCells(0, 0, 2, 2, false));
  EXPECT_TRUE(w.Rows.CanMergeCells(0, 0, 2, 2, true));
}

TEST(RVTableGrid, RangeBestWidth) {
  struct Case {
    std::vector<std::vector<int>> rows;
    int expected;
  };
  const Case cases[] = {
      {{{100, 50, -20}}, -20},
      {{{100, 50}, {200, 0}}, 200},
      {{{-30, 0}, {200, 0}}, -30},
      {{{-30, 0}, {-60, 0}}, -60},
      {{{0, 0}}, 0},
  };
  for (const Case& k : cases) {
    TRVTableItemInfo t(int(k.rows.size()), int(k.rows[0].size()), nullptr);
    for (size_t r = 0; r < k.rows.size(); ++r)
      for (size_t c = 0; c < k.rows[r].size(); ++c) t.GetCell(int(r), int(c))->BestWidth = k.rows[r][c];
    // GetRangeBestWidth takes a column, a row, a column count and a row count. The cases show a
    // percent (negative) width taking precedence over pixel widths, the larger percent winning
    // (-60 over -30), and, with pixel widths only, the 200 of row 1 winning over row 0's 100 and
    // 50.
    EXPECT_EQ(t.Rows.GetRangeBestWidth(0, 0, t.ColCount(), t.RowCount()), k.expected);
  }
}

TEST(RVTableGrid, UnmergeAndSplit) {
  {
    TRVTableItemInfo t(2, 4, nullptr);
    ASSERT_TRUE(t.Rows.MergeCells(0, 0, 4, 1, true, false));
    // Splitting the four-column cell in two creates no columns, so 0 is returned: the grid already
    // has columns for two cells of two columns each.
    EXPECT_EQ(t.Rows.SplitCellVertically(0, 0, 2), 0);
    EXPECT_EQ(shape(t), "C1x2 . C1x2 . |C1x1 C1x1 C1x1 C1x1 |");
  }
  {
    TRVTableItemInfo t(2, 2, nullptr);
    // Splitting a plain cell into three needs two new columns, which is the value returned; the
    // row 1 cell in that column widens over all three.
    EXPECT_EQ(t.Rows.SplitCellVertically(0, 1, 3), 2);
    EXPECT_EQ(shape(t), "C1x1 C1x1 C1x1 C1x1 |C1x1 C1x3 . . |");
    EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
  }
  {
    TRVTableItemInfo t(2, 2, nullptr);
    // The horizontal split adds two rows, and the cell beside it in column 0 of the other rows
    // stays plain while the split cell's own column grows.
    EXPECT_EQ(t.Rows.SplitCellHorizontally(1, 0, 3), 2);
    EXPECT_EQ(shape(t), "C1x1 C1x1 |C1x1 C3x1 |C1x1 . |C1x1 . |");
    EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
  }
  {
    TRVTableItemInfo t(3, 3, nullptr);
    t.GetCell(0, 0)->BestWidth = 90;
    t.GetCell(0, 0)->BestHeight = 30;
    ASSERT_TRUE(t.Rows.MergeCells(0, 0, 3, 3, true, false));
    // The width is set again after merging, so the unmerge has a known 90 to divide.
    t.GetCell(0, 0)->BestWidth = 90;
    // Unmerging both ways gives back nine cells: 90 wide over three columns is 30 each, and 30
    // high over three rows is 10 each.
    t.UnmergeCells(0, 0, 1, 1, true, true);
    EXPECT_EQ(shape(t), "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |");
    EXPECT_EQ(t.GetCell(0, 0)->BestWidth, 30);
    EXPECT_EQ(t.GetCell(2, 2)->BestWidth, 30);
    EXPECT_EQ(t.GetCell(0, 0)->BestHeight, 10);
  }
}

// ---- stored tables -----------------------------------------------------------------

TEST(RVTableRVF, RecordFraming) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Doc d(binary ? quint32(rvfoSaveBinary) : 0u);
    auto* t = new TRVTableItemInfo(2, 2, &d.doc);
    d.doc.AppendItem("", t);
    const QByteArray out = saveDoc(d.doc);
    // The table record's header line starts with -60; the test takes it up to its CR LF.
    const qsizetype at = out.indexOf("-60 ");
    ASSERT_GE(at, 0);
    const QByteArray header = out.mid(at, out.indexOf("\r\n", at) - at);
    // Only the fifth number differs between a binary save (2) and a text save (0).
    EXPECT_EQ(header, binary ? "-60 3 0 0 2 0 " : "-60 3 0 0 0 0 ");
    const QByteArray rest = out.mid(at + header.size() + 2);
    // After the header come an empty line and a line holding 1; the body starts after these five
    // bytes.
    EXPECT_TRUE(rest.startsWith("\r\n1\r\n")) << rest.left(20).toHex().constData();
    const QByteArray body = rest.mid(5);
    if (binary) {
      // Binary body: a four-byte little-endian length, then exactly that many bytes, starting with
      // the TPF0 signature.
      const quint32 n = qFromLittleEndian<quint32>(body.constData());
      EXPECT_TRUE(body.mid(4, n).startsWith("TPF0"));
      EXPECT_EQ(qsizetype(n) + 4, body.size());
    } else {
      // Text body: the same bytes as upper-case hex on a single line ending in CR LF.
      EXPECT_TRUE(body.startsWith(QByteArray("TPF0").toHex().toUpper()));
      EXPECT_TRUE(body.endsWith("\r\n"));
      EXPECT_EQ(body.count("\r\n"), 1);
    }
  }
}

TEST(RVTableRVF, RoundTripOfGridPropertiesAndCells) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Doc d(binary ? quint32(rvfoSaveBinary) : 0u);
    d.doc.AddTextItem("before", 0, 0);
    auto* t = new TRVTableItemInfo(3, 3, &d.doc);
    // Table properties are set away from their defaults so that each one must travel through the
    // body.
    t->ParaNo = 1;
    t->Color = clNone;
    t->BorderWidth = 2;
    t->BestWidth = -80;
    t->Options |= rvtoHideGridLines;
    t->TextColSeparator = QStringLiteral("\t");
    t->HOutermostRule = true;
    t->BackgroundImageFileName = "back.png";
    // Row 0 columns 0 and 1 become one cell.
    ASSERT_TRUE(t->MergeCells(0, 0, 2, 1));
    setText(*t, 0, 0, "merged");
    TRVTableCellData* c = t->GetCell(1, 2);
    c->Color = clYellow;
    c->BestWidth = 120;
    c->VAlign = rvcBottom;
    c->VisibleBorders.Top = false;
    c->TVLBColor = clRed;
    c->BackgroundImageFileName = QStringLiteral("caf\u00E9.gif");
    c->Clear();
    c->AddTextItem("x", 1, 1);
    // A non-default row alignment makes the body write RowVAlign.
    t->Rows.GetItem(2)->VAlign = rvcMiddle;
    // A table inside a cell.
    TRVTableCellData* host = t->GetCell(2, 0);
    host->Clear();
    host->AppendItem("", new TRVTableItemInfo(1, 2, host));
    d.doc.AppendItem("tbl", t);
    d.doc.AddTextItem("after", 0, 0);
    const QByteArray first = saveDoc(d.doc);
    // In text mode the body is hex, so the name is searched for in its hex form.
    EXPECT_TRUE(first.contains(binary ? QByteArray("RowVAlign") : QByteArray("RowVAlign").toHex().toUpper()));

    Doc e(binary ? quint32(rvfoSaveBinary) : 0u);
    ASSERT_TRUE(e.doc.LoadRVF(first)) << e.doc.LastRVFError.constData();
    ASSERT_EQ(e.doc.ItemCount(), 3);
    auto* u = dynamic_cast<TRVTableItemInfo*>(e.doc.GetItem(1));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(shape(*u), "C1x2 . C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |");
    EXPECT_EQ(u->Color, clNone);
    EXPECT_EQ(u->BorderWidth, 2);
    EXPECT_EQ(u->BestWidth, -80);
    EXPECT_TRUE(u->Options & rvtoHideGridLines);
    EXPECT_EQ(u->TextColSeparator, QStringLiteral("\t"));
    EXPECT_TRUE(u->HOutermostRule);
    EXPECT_EQ(u->BackgroundImageFileName, "back.png");
    EXPECT_EQ(cellText(*u, 0, 0), "merged");
    const TRVTableCellData* v = u->GetCell(1, 2);
    EXPECT_EQ(v->Color, clYellow);
    EXPECT_EQ(v->BestWidth, 120);
    EXPECT_EQ(v->VAlign, rvcBottom);
    EXPECT_FALSE(v->VisibleBorders.Top);
    EXPECT_TRUE(v->VisibleBorders.Left);
    EXPECT_EQ(v->TVLBColor, clRed);
    EXPECT_EQ(v->BackgroundImageFileName, QStringLiteral("caf\u00E9.gif"));
    EXPECT_EQ(v->GetItemStyle(0), 1);
    EXPECT_EQ(v->GetItemPara(0), 1);
    EXPECT_EQ(u->Rows.GetItem(2)->VAlign, rvcMiddle);
    EXPECT_NE(dynamic_cast<TRVTableItemInfo*>(u->GetCell(2, 0)->GetItem(0)), nullptr);
    // Saving the loaded document reproduces the first save byte for byte.
    EXPECT_EQ(saveDoc(e.doc), first);
  }
}

TEST(RVTableRVF, ABodyOfARectangleHoldsItsCellsOrNothing) {
  // A 4 x 4 table whose cell (1, 1) covers (1, 1)-(2, 2).
  Doc d;
  TRVTableItemInfo t(4, 4, &d.doc);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) setText(t, r, c, QByteArray::number(r) + QByteArray::number(c));
  // Rows 1 and 2 of columns 1 and 2 become one cell.
  ASSERT_TRUE(t.Rows.MergeCells(1, 1, 2, 2, false, false));
  t.Rows.GetItem(1)->VAlign = rvcBottom;
  t.BorderWidth = 4;
  struct Case {
    const char* name;
    int top, left, bottom, right;
    const char* shape;  // the table read back from the body; "" when there is none
    const char* firstText;
  } cases[] = {
      {"the merged cell alone", 1, 1, 2, 2, "C2x2 . |. . |", "11\r\n12\r\n21\r\n22"},
      {"around the merged cell", 0, 0, 3, 2, "C1x1 C1x1 C1x1 |C1x1 C2x2 . |C1x1 . . |C1x1 C1x1 C1x1 |", "00"},
      {"one plain cell", 3, 3, 3, 3, "C1x1 |", "33"},
      {"the merged cell reaches out", 0, 0, 1, 1, "", ""},
      {"the merged cell reaches in", 2, 2, 3, 3, "", ""},
      {"before the first row", -1, 0, 0, 0, "", ""},
      {"before the first column", 0, -1, 0, 0, "", ""},
      {"past the last row", 3, 0, 4, 0, "", ""},
      {"past the last column", 0, 3, 0, 4, "", ""},
      {"upside down", 3, 0, 2, 0, "", ""},
      {"right to left", 0, 3, 0, 2, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // SaveBody and AssignCells take top, left, bottom and right, all inclusive. A rectangle that
    // cuts a merged cell or leaves the grid gives an empty body and a refused copy.
    const QByteArray body = t.SaveBody(k.top, k.left, k.bottom, k.right);
    TRVTableItemInfo copy(nullptr);
    const bool assigned = copy.AssignCells(t, k.top, k.left, k.bottom, k.right);
    if (*k.shape == 0) {
      EXPECT_TRUE(body.isEmpty());
      EXPECT_FALSE(assigned);
      EXPECT_EQ(copy.RowCount(), 0);
      continue;
    }
    ASSERT_TRUE(assigned);
    EXPECT_EQ(shape(copy), k.shape);
    EXPECT_EQ(cellText(copy, 0, 0), k.firstText);
    EXPECT_EQ(copy.BorderWidth, 4);
    // Row 1 of the table is bottom-aligned. Its row in the copy is 1 - top when that falls inside
    // the copy; otherwise row 0 of the copy is checked and must have the default top alignment.
    EXPECT_EQ(copy.Rows.GetItem(1 - k.top >= 0 && 1 - k.top < copy.RowCount() ? 1 - k.top : 0)->VAlign,
              k.top <= 1 && k.bottom >= 1 ? rvcBottom : rvcTop);
    // Saving the whole copy gives the rectangle's body again, so the copy loses nothing.
    EXPECT_EQ(copy.SaveBody(), body);
  }
  // The whole grid as a rectangle is the table's own copy.
  TRVTableItemInfo whole(nullptr);
  ASSERT_TRUE(whole.AssignCells(t, 0, 0, 3, 3));
  EXPECT_EQ(whole.SaveBody(), t.SaveBody());
}

TEST(RVTableRVF, TextSeparatorsRoundTripEvenWhenEmpty) {
  struct Case {
    const char* name;
    QString row, col;
  } cases[] = {
      {"the new table's", QStringLiteral("\r\n"), QStringLiteral("\r\n")},
      {"both empty", QString(), QString()},
      {"empty row separator", QString(), QStringLiteral("\t")},
      {"others", QStringLiteral(" || "), QStringLiteral("\u00E9")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TRVTableItemInfo t(2, 2, nullptr);
    t.TextRowSeparator = k.row;
    t.TextColSeparator = k.col;
    TRVTableItemInfo u(nullptr);
    // Empty separators must come back empty, not replaced by the CR LF that a new table starts
    // with.
    ASSERT_TRUE(u.LoadBody(t.SaveBody(), nullptr));
    EXPECT_EQ(u.TextRowSeparator, k.row);
    EXPECT_EQ(u.TextColSeparator, k.col);
  }
}

TEST(RVTableRVF, OnlyCellsWithContentWriteData) {
  TRVTableItemInfo t(1, 1, nullptr);
  // A new cell's single empty item counts as no content, so no C.Data is written, and a row at its
  // default alignment writes no RowVAlign.
  EXPECT_FALSE(t.SaveBody().contains("C.Data"));
  EXPECT_FALSE(t.SaveBody().contains("RowVAlign"));
  t.GetCell(0, 0)->Clear();
  // An empty text in paragraph 1 counts under the strict check, so the cell's data is now written.
  t.GetCell(0, 0)->AddTextItem("", 0, 1);
  EXPECT_TRUE(t.SaveBody().contains("C.Data"));
}

// ---- hostile streams -----------------------------------------------------------------

namespace {

// A body with the given grid and cells written by hand: each cell entry is
// (column span, row span) and an empty holder.
QByteArray handBody(qint64 rows, qint64 cols, const std::vector<std::pair<int, int>>& cells,
                    bool endList = true) {
  // The stream follows the writer's calls: the TPF0 signature, the object header names, and the C
  // property with the row count. When rows are positive the column count follows, then a list of
  // cells.
  QByteArray out("TPF0");
  PropertyWriter w(out);
  w.WritePropName("TRVTableSW");
  w.WritePropName("");
  w.WritePropName("C");
  w.WriteInteger(rows);
  // A grid of zero or fewer rows writes no column count, as in the empty-table case.
  if (rows > 0) w.WriteInteger(cols);
  w.WriteListBegin();
  for (const auto& [cs, rs] : cells) {
    w.WriteInteger(cs);
    w.WriteInteger(rs);
    // Each cell is an object named TD with an empty name and no properties, closed by two list
    // ends.
    w.WritePropName("TD");
    w.WritePropName("");
    w.WriteListEnd();
    w.WriteListEnd();
  }
  // With endList false the cell list is left open, to test a stream that lacks that terminator.
  if (endList) w.WriteListEnd();
  w.WriteListEnd();
  w.WriteListEnd();
  return out;
}

QByteArray recordWithBody(const QByteArray& body) {
  // The header and the two framing lines of a text table record, matching what RecordFraming sees
  // for a text save, followed by the body as hex on one line.
  QByteArray out = "-60 3 0 0 0 0 \r\n\r\n1\r\n";
  out += RVFStringToHex(body);
  out += "\r\n";
  return out;
}

}  // namespace

TEST(RVTableRVF, HandWrittenBodiesAreReadOrRejected) {
  struct Case {
    const char* what;
    QByteArray body;
    bool ok;
  };
  QByteArray wide(20000, 'x');
  // "one cell over sixty rows" needs one entry for 120 positions. "more positions than bytes" asks
  // for 100000 x 100000 positions from one entry. "more cells than allowed" asks for 101 x 100 =
  // 10100 positions and is refused, while 100 x 100 = 10000 is accepted below.
  const Case cases[] = {
      {"2x2 plain", handBody(2, 2, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}), true},
      {"merged", handBody(2, 2, {{2, 1}, {1, 1}, {1, 1}}), true},
      // Fewer bytes than positions: what a save of such a table writes.
      {"one cell over sixty rows", handBody(60, 2, {{2, 60}}), true},
      {"empty table", handBody(0, 0, {}), true},
      {"list ends early", handBody(2, 2, {{1, 1}, {1, 1}, {1, 1}}), false},
      {"cells left over", handBody(1, 2, {{1, 1}, {1, 1}, {1, 1}}), false},
      {"span beyond the grid", handBody(2, 2, {{3, 1}, {1, 1}, {1, 1}}), false},
      {"row span beyond the grid", handBody(2, 2, {{1, 3}, {1, 1}, {1, 1}}), false},
      {"overlapping spans", handBody(2, 2, {{1, 2}, {1, 1}, {2, 1}}), false},
      {"zero span", handBody(1, 2, {{0, 1}, {1, 1}}), false},
      {"negative span", handBody(1, 2, {{-1, 1}, {1, 1}}), false},
      {"no columns", handBody(2, 0, {}), false},
      {"negative rows", handBody(-1, 2, {}), false},
      {"more positions than bytes", handBody(100000, 100000, {{1, 1}}), false},
      {"more cells than allowed", handBody(101, 100, {{100, 101}}), false},
      {"no list end", handBody(1, 1, {{1, 1}}, false), false},
      {"no signature", handBody(1, 1, {{1, 1}}).mid(4), false},
      {"cut short", handBody(2, 2, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}).chopped(9), false},
  };
  (void)wide;
  // Each body is loaded as a whole document. A refused table makes LoadRVF return false, and an
  // accepted one must pass the grid invariants.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Doc d;
    EXPECT_EQ(d.doc.LoadRVF(recordWithBody(k.body)), k.ok);
    if (k.ok) {
      auto* t = dynamic_cast<TRVTableItemInfo*>(d.doc.GetItem(0));
      ASSERT_NE(t, nullptr);
      EXPECT_TRUE(t->Rows.CheckInvariants().isEmpty());
    }
  }
  // A big merged table is within the cap: 100 x 100 positions, a cell a row.
  Doc d;
  // A hundred rows, each of one cell spanning all hundred columns: 10000 positions from only 100
  // entries.
  ASSERT_TRUE(d.doc.LoadRVF(recordWithBody(handBody(100, 100, std::vector<std::pair<int, int>>(100, {100, 1})))));
  EXPECT_EQ(static_cast<TRVTableItemInfo*>(d.doc.GetItem(0))->RowCount(), 100);
}

TEST(RVTableRVF, BadHexAndMissingLinesAreRejected) {
  Doc d;
  // Records whose following lines hold no valid hex, or that end before those lines, fail the
  // load.
  EXPECT_FALSE(d.doc.LoadRVF("-60 3 0 0 0 0 \r\n\r\n1\r\nZZ\r\n"));
  EXPECT_FALSE(d.doc.LoadRVF("-60 1 0 0 0 0 \r\n\r\n"));
  EXPECT_FALSE(d.doc.LoadRVF("-60 2 0 0 0 0 \r\n\r\n1\r\n"));
}

TEST(RVTableRVF, DeepNestingIsRejected) {
  // Builds a chain of 1 x 1 tables, each inside the only cell of the one before, with text at the
  // bottom.
  auto nested = [](int depth) {
    Doc d;
    TCustomRVData* at = &d.doc;
    for (int i = 0; i < depth; ++i) {
      auto* t = new TRVTableItemInfo(1, 1, at);
      TRVTableCellData* cell = t->GetCell(0, 0);
      cell->Clear();
      at->AppendItem("", t);
      at = cell;
    }
    at->AddTextItem("deep", 0, 0);
    return saveDoc(d.doc);
  };
  Doc ok;
  // Exactly rvMaxTableNesting levels load; one level more is refused.
  EXPECT_TRUE(ok.doc.LoadRVF(nested(rvMaxTableNesting))) << ok.doc.LastRVFError.constData();
  Doc bad;
  EXPECT_FALSE(bad.doc.LoadRVF(nested(rvMaxTableNesting + 1)));
}

TEST(RVTableRVF, BadCellStylesFollowTheReaderRules) {
  Doc d;
  auto* t = new TRVTableItemInfo(1, 1, &d.doc);
  t->GetCell(0, 0)->Clear();
  // The cell text uses text style 4, and the target documents below delete that style from their
  // sheets.
  t->GetCell(0, 0)->AddTextItem("x", 4, 0);
  d.doc.AppendItem("", t);
  const QByteArray bytes = saveDoc(d.doc);
  // A sheet without style 4: the cell's text refers to a missing style.
  Doc e;
  e.style->TextStyles().Delete(4);
  // Without the conversion option, a missing style fails the whole load, even inside a cell.
  EXPECT_FALSE(e.doc.LoadRVF(bytes));
  Doc f(rvfoConvUnknownStylesToZero);
  f.style->TextStyles().Delete(4);
  ASSERT_TRUE(f.doc.LoadRVF(bytes));
  EXPECT_EQ(static_cast<TRVTableItemInfo*>(f.doc.GetItem(0))->GetCell(0, 0)->GetItemStyle(0), 0);
  // With the option set, the text falls back to style 0 and the warning flag reports the
  // conversion.
  EXPECT_TRUE(f.doc.GetRVFWarnings() & rvfwConvUnknownStyles);
}

// ---- random grid changes ----------------------------------------------------------------

TEST(RVTableGrid, RandomOperationsKeepTheGridAndRoundTrip) {
  // A new seed for each run, shown on failure through SCOPED_TRACE.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 20; ++round) {
    Doc d;
    auto* t = new TRVTableItemInfo(pick(1, 4), pick(1, 4), &d.doc);
    d.doc.AppendItem("", t);
    for (int step = 0; step < 30; ++step) {
      if (t->Rows.IsEmpty()) {
        // Every row or column went: the empty table reads back as one, and
        // the run goes on with a new grid.
        const QByteArray bytes = saveDoc(d.doc);
        Doc e;
        ASSERT_TRUE(e.doc.LoadRVF(bytes)) << e.doc.LastRVFError.constData();
        EXPECT_TRUE(static_cast<TRVTableItemInfo*>(e.doc.GetItem(0))->Rows.IsEmpty());
        // The grid is rebuilt at a random size, and each of its cells is given one empty text
        // item.
        t->Rows.Reset(pick(1, 4), pick(1, 4));
        for (int rr = 0; rr < t->RowCount(); ++rr)
          for (int cc = 0; cc < t->ColCount(); ++cc) t->GetCell(rr, cc)->AddTextItem("", 0, 0);
      }
      const int m = t->RowCount(), n = t->ColCount();
      const int r = pick(0, m - 1), c = pick(0, n - 1);
      QByteArray op;
      try {
        switch (pick(0, 9)) {
          // Inserts stop at 12 rows or 12 columns to keep the grid small.
          case 0: op = "insert rows"; if (m < 12) t->InsertRows(pick(0, m), pick(1, 2), pick(-1, m - 1)); break;
          case 1: op = "insert cols"; if (n < 12) t->InsertCols(pick(0, n), pick(1, 2), pick(-1, n - 1)); break;
          // From row 0 the count may cover all m rows, which can empty the table; from any other
          // row at most two rows go.
          case 2: op = "delete rows"; t->DeleteRows(r, std::min(pick(1, 2), r == 0 ? m : 2), pick(0, 1)); break;
          case 3: op = "delete cols"; t->DeleteCols(c, std::min(pick(1, 2), c == 0 ? n : 2), pick(0, 1)); break;
          case 4: op = "merge"; t->MergeCells(r, c, pick(1, 3), pick(1, 3)); break;
          case 5: op = "merge whole"; t->Rows.MergeCells(r, c, pick(1, 3), pick(1, 3), true, true); break;
          case 6: op = "unmerge"; t->UnmergeCells(r, c, 1, 1, pick(0, 1), pick(0, 1)); break;
          case 7: op = "split v"; if (n < 12) t->Rows.SplitCellVertically(r, c, pick(2, 3)); break;
          case 8: op = "split h"; if (m < 12) t->Rows.SplitCellHorizontally(r, c, pick(2, 3)); break;
          case 9:
            op = "text";
            if (TRVTableCellData* cell = t->GetCell(r, c)) cell->AddTextItem("t" + QByteArray::number(step), 0, 0);
            break;
        }
      } catch (const ERichTextError& e) {
        // An ERichTextError is recorded but not rethrown, so the invariant check below still runs
        // on the grid the operation left.
        ADD_FAILURE() << op.constData() << " raised " << e.what();
      }
      const QByteArray wrong = t->Rows.CheckInvariants();
      ASSERT_TRUE(wrong.isEmpty()) << "round " << round << " step " << step << " " << op.constData()
                                   << ": " << wrong.constData() << "\n" << shape(*t).constData();
    }
    const QByteArray bytes = saveDoc(d.doc);
    Doc e;
    ASSERT_TRUE(e.doc.LoadRVF(bytes)) << e.doc.LastRVFError.constData();
    auto* u = static_cast<TRVTableItemInfo*>(e.doc.GetItem(0));
    // The loaded table must have the same grid and must save to the same bytes.
    EXPECT_EQ(shape(*u), shape(*t));
    EXPECT_EQ(saveDoc(e.doc), bytes);
  }
}

// ---- layout -----------------------------------------------------------------------------

namespace {

// Like Doc, but with formatted data, which the table needs for Format and layout queries.
struct FDoc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  FDoc() { doc.SetRVStyle(style.get()); }
};

}  // namespace

TEST(RVTableLayout, SizesOfSmallTables) {
  FDoc d;
  auto* t = new TRVTableItemInfo(1, 1, &d.doc);
  d.doc.AppendItem("", t);
  // The test expects a minimum width of 6 for an empty 1 x 1 table with default settings.
  EXPECT_EQ(t->GetMinWidth(), 6);
  t->Format(600, true);
  EXPECT_EQ(t->GetWidth(), 600);
  const int line = t->GetCell(0, 0)->DocumentHeight;
  EXPECT_GT(line, 0);
  EXPECT_EQ(t->Formatting.ContentHeights[0], line);
  // The row's height is the cell's content height plus 2 x (1 + 2) above and below it, in the
  // test's own arithmetic.
  EXPECT_EQ(t->GetHeight(), line + 2 * (1 + 2));
  // A row without content height is 10 pixels high.
  t->GetCell(0, 0)->Clear();
  t->Format(600, true);
  EXPECT_EQ(t->Formatting.ContentHeights[0], 10);
  t->BestWidth = -50;
  t->Format(600, true);
  // BestWidth -50 asks for half of the available 600.
  EXPECT_EQ(t->GetWidth(), 300);
  // An empty table is its borders and spacing.
  TRVTableItemInfo empty(1, 1, nullptr);
  empty.Rows.Clear();
  empty.BorderWidth = 3;
  empty.Format(600, true);
  // A border width of 3 plus 2 on each side gives 2 x (3 + 2) = 10 in both directions.
  EXPECT_EQ(empty.GetWidth(), 2 * (3 + 2));
  EXPECT_EQ(empty.GetHeight(), 2 * (3 + 2));
}

TEST(RVTableLayout, ColumnWidths) {
  struct Case {
    const char* what;
    std::vector<int> bestWidths;  // per column of a one-row table
    int avail;
    std::vector<int> widths;
    int tableWidth;
  };
  // H = 2 (spacing) x (n - 1) + 4; every column has 2 of padding.
  const Case cases[] = {
      {"free space dealt out in order", {0, 0, 0, 0}, 28, {2, 2, 3, 3}, 28},
      {"pixel columns ignore the width", {100, 50}, 600, {100, 50}, 100 + 50 + 6 + 4},
      {"two 60% wishes share alike", {-60, -60}, 210, {100, 100}, 210},
      {"a percent column and a free one", {-50, 0}, 210, {100, 100}, 210},
      {"a small percent column", {-25, 0}, 210, {49, 151}, 210},
  };
  // Worked: four free columns in 28 leave 28 - 10 (H) - 8 (padding) = 10, handed out as 2, 2, 3,
  // 3. Pixel wishes give 100 + 50 + 4 padding + 6 (H for two columns). In 210, two columns share
  // 210 - 6 - 4 = 200, so -60/-60 and -50/0 give 100 each, and -25/0 gives 49 + 151 = 200.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FDoc d;
    auto* t = new TRVTableItemInfo(1, int(k.bestWidths.size()), &d.doc);
    d.doc.AppendItem("", t);
    for (size_t c = 0; c < k.bestWidths.size(); ++c) t->GetCell(0, int(c))->BestWidth = k.bestWidths[c];
    t->Format(k.avail, true);
    EXPECT_EQ(t->Formatting.ContentWidths, k.widths);
    EXPECT_EQ(t->GetWidth(), k.tableWidth);
  }
}

TEST(RVTableLayout, ContentWidensColumnsAndSpansShareHeight) {
  FDoc d;
  auto* t = new TRVTableItemInfo(2, 2, &d.doc);
  d.doc.AppendItem("", t);
  setText(*t, 0, 0, "a_rather_long_word_that_needs_room");
  t->Format(40, true);
  EXPECT_GT(t->GetWidth(), 40);  // grows past the available width
  EXPECT_GE(t->Formatting.ContentWidths[0], t->GetCell(0, 0)->GetDocumentMinWidth());
  // A tall merged cell spreads its height over its rows.
  ASSERT_TRUE(t->Rows.MergeCells(0, 1, 1, 2, true, false));
  t->GetCell(0, 1)->BestHeight = 200;
  t->Format(600, true);
  const TRVTableCellData* tall = t->GetCell(0, 1);
  // The tall cell gets 2 more than its wished height, and its bottom lines up with the bottom of
  // the other cell in row 1.
  EXPECT_GE(tall->Height, 200 + 2);
  EXPECT_EQ(t->GetCell(1, 0)->Top() + t->GetCell(1, 0)->Height, tall->Top() + tall->Height);
  // Cells sit on the rows and columns the layout placed.
  EXPECT_EQ(t->GetCell(1, 0)->Top(), t->Formatting.RowTops[1]);
  EXPECT_EQ(t->GetCell(0, 1)->Left(), t->Formatting.ColumnLefts[1]);
}

TEST(RVTableLayout, ASpanningCellRaisesTheNarrowColumnsFirst) {
  // Row 0 is one wide cell over three columns; row 1 has a short word in the
  // first column and nothing in the others. The span's need goes to the
  // empty columns until all three are even.
  FDoc d;
  auto* t = new TRVTableItemInfo(2, 3, &d.doc);
  d.doc.AppendItem("", t);
  setText(*t, 0, 0, "a_rather_long_word_that_needs_a_lot_of_room");
  setText(*t, 1, 0, "ab");
  ASSERT_TRUE(t->Rows.MergeCells(0, 0, 3, 1, true, false));
  t->Format(10, true);  // narrower than the content: columns keep their minimums
  const std::vector<int>& w = t->Formatting.ContentWidths;
  ASSERT_EQ(w.size(), 3u);
  // The span needs at least the minimum width of its long word.
  const int need = t->GetCell(0, 0)->GetDocumentMinWidth();
  // The widths and gaps of the three columns hold the long word.
  EXPECT_GE(w[0] + w[1] + w[2] + 2 * (2 + 2), need);
  EXPECT_LE(std::abs(w[0] - w[1]), 1);
  EXPECT_LE(std::abs(w[1] - w[2]), 1);
  // A column already wider than the even share keeps its width.
  setText(*t, 1, 0, "a_rather_long_word_that_needs_a_lot_of_room_and_more");
  t->Format(10, true);
  EXPECT_GE(w[0], t->GetCell(1, 0)->GetDocumentMinWidth());
  // Column 0 alone now covers what the span needs, so the empty columns get nothing.
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 0);
  // At width 10 the table is as narrow as its content allows.
  EXPECT_EQ(t->GetMinWidth(), t->GetWidth());
}

TEST(RVTableLayout, InDocumentHitTestAndCellReformat) {
  FDoc d;
  d.doc.AreaWidth = 400;
  d.doc.AddTextItem("above", 0, 0);
  auto* t = new TRVTableItemInfo(2, 3, &d.doc);
  d.doc.AppendItem("", t);
  setText(*t, 1, 2, "some words");
  d.doc.Format();
  // The test expects the table to fill AreaWidth less 10.
  EXPECT_EQ(t->GetWidth(), 400 - 10);
  // Two draw items: the text line and the table.
  ASSERT_EQ(d.doc.DrawItems.Count(), 2);
  EXPECT_EQ(d.doc.DrawItems.GetItem(1)->Height, t->GetHeight());
  int row = -1, col = -1;
  const TRVTableCellData* c12 = t->GetCell(1, 2);
  // Coordinates are relative to the table; a point 3 pixels inside the cell hits it.
  EXPECT_TRUE(t->GetCellAt(c12->Left() + 3, c12->Top() + 3, row, col));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 2);
  EXPECT_FALSE(t->GetCellAt(c12->Left(), c12->Top() + 3, row, col));  // on the edge
  // Another short word keeps the columns: only the cell and the rows move.
  const std::vector<int> widths = t->Formatting.ContentWidths;
  TRVTableCellData* cell = t->GetCell(1, 2);
  cell->AddTextItem("extraordinarily", 0, 0);
  cell->AddTextItem("a", 0, 0);
  EXPECT_FALSE(t->ReformatCell(1, 2));  // a longer word: a full pass is needed
  t->Format(390, true);
  const int height = t->GetHeight();
  cell->AddTextItem("more words on new lines to grow the row", 0, 0);
  // The new text only adds lines, so the cell is laid out on its own and the rows move down.
  EXPECT_TRUE(t->ReformatCell(1, 2));
  EXPECT_GT(t->GetHeight(), height);
  const int reformatted = t->GetHeight();
  t->Format(390, true);
  EXPECT_EQ(t->GetHeight(), reformatted);  // the same as a full pass
}

TEST(RVTablePaint, CellsColoursAndGridLines) {
  FDoc d;
  d.doc.AreaWidth = 200;
  d.doc.Color = clWhite;
  auto* t = new TRVTableItemInfo(2, 2, &d.doc);
  t->Color = clWhite;
  d.doc.AppendItem("", t);
  t->GetCell(0, 1)->Color = clRed;
  t->GetCell(1, 1)->VisibleBorders.SetAll(false);
  // The rvtsEditMode flag is set directly, as an editor would set it, so hidden borders are
  // painted.
  t->State |= rvtsEditMode;
  d.doc.Format();
  QImage img(200, 100, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    d.doc.PaintTo(p, 0, 0, QRect(0, 0, 200, 100));
  }
  const int top = d.doc.DrawItems.GetItem(0)->Top, left = d.doc.DrawItems.GetItem(0)->Left;
  const TRVTableCellData* red = t->GetCell(0, 1);
  // Draw item offsets turn cell coordinates into image pixels; sampling 4 pixels in keeps clear of
  // the border lines.
  EXPECT_EQ(img.pixelColor(left + red->Left() + 4, top + red->Top() + 4), QColor(Qt::red));
  const TRVTableCellData* c00 = t->GetCell(0, 0);
  EXPECT_EQ(img.pixelColor(left + c00->Left() + 4, top + c00->Top() + 4), QColor(Qt::white));
  // Hidden borders of a cell in an editor get a dotted grid line.
  const TRVTableCellData* hidden = t->GetCell(1, 1);
  bool dotted = false;
  for (int x = hidden->Left(); x < hidden->Left() + hidden->Width(); ++x)
    dotted |= img.pixelColor(left + x, top + hidden->Top()) != QColor(Qt::white);
  EXPECT_TRUE(dotted);
}

// ---- HTML ---------------------------------------------------------------------------------

namespace {

// Writes the table alone, using the host's data and the text-box export option, with or without
// CSS.
QByteArray tableHtml(const TRVTableItemInfo& t, bool css = false) {
  QByteArray out;
  TRVItemHTMLContext ctx;
  ctx.RVData = t.Rows.HostRVData;
  ctx.UseCSS = css;
  ctx.Options = rvhtmlTextBoxExport;
  t.SaveToHTML(out, ctx);
  return out;
}

// Everything up to the first CR LF, which is the TABLE tag line.
QByteArray firstLine(const QByteArray& s) { return s.left(s.indexOf("\r\n")); }

}  // namespace

TEST(RVTableHTML, TableTagAttributes) {
  struct Case {
    const char* what;
    std::function<void(TRVTableItemInfo&)> set;
    const char* tag;
  };
  const Case cases[] = {
      {"defaults", [](TRVTableItemInfo&) {}, "<TABLE bgcolor=\"#FFFFFF\" border=0>"},
      {"percent width, no colour, border",
       [](TRVTableItemInfo& t) {
         t.BestWidth = -100;
         t.Color = clNone;
         t.BorderWidth = 1;
       },
       "<TABLE width=100% border=1>"},
      {"spacing 1.5 rounds to 2", [](TRVTableItemInfo& t) { t.Color = clNone; t.CellVSpacing = 1; },
       "<TABLE border=0>"},
      {"spacing 2.5 rounds to 2", [](TRVTableItemInfo& t) { t.Color = clNone; t.CellVSpacing = 3; },
       "<TABLE border=0>"},
      {"spacing 3.5 rounds to 4",
       [](TRVTableItemInfo& t) {
         t.Color = clNone;
         t.CellVSpacing = 4;
         t.CellHSpacing = 3;
       },
       "<TABLE border=0 cellspacing=4>"},
      {"pixel width, padding, colour border",
       [](TRVTableItemInfo& t) {
         t.BestWidth = 300;
         t.Color = clRed;
         t.CellPadding = 4;
         t.BorderStyle = rvtbColor;
         t.BorderColor = clBlue;
       },
       "<TABLE width=300 bgcolor=\"#FF0000\" border=0 cellpadding=4 bordercolor=\"#0000FF\">"},
      {"raised colour border",
       [](TRVTableItemInfo& t) {
         t.Color = clNone;
         t.BorderStyle = rvtbRaisedColor;
         t.BorderColor = clBlack;
         t.BorderLightColor = clWhite;
       },
       "<TABLE border=0 bordercolorlight=\"#FFFFFF\" bordercolordark=\"#000000\">"},
  };
  // In the spacing cases, cellspacing is the mean of the vertical and horizontal spacing, rounded
  // half to even and left out when it comes to 2. With the default horizontal spacing of 2, a
  // vertical 1 gives 1.5 -> 2 and a vertical 3 gives 2.5 -> 2, while 4 and 3 give 3.5 -> 4.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TRVTableItemInfo t(1, 1, nullptr);
    k.set(t);
    EXPECT_EQ(firstLine(tableHtml(t)), k.tag);
  }
  TRVTableItemInfo t(1, 1, nullptr);
  t.Color = clNone;
  t.CellBorderWidth = 1;
  // With CSS, a nonzero cell border width gives border=1 plus a style that sets the table's own
  // border width to 0px; a lowered table border adds inset.
  EXPECT_EQ(firstLine(tableHtml(t, true)), "<TABLE border=1 style='border-width : 0px;'>");
  t.BorderStyle = rvtbLowered;
  EXPECT_EQ(firstLine(tableHtml(t, true)), "<TABLE border=1 style='border-width : 0px; border-style: inset;'>");
}

TEST(RVTableHTML, RowsCellsSpansAndText) {
  Doc d;
  auto* t = new TRVTableItemInfo(2, 3, &d.doc);
  d.doc.AppendItem("", t);
  t->Color = clNone;
  // Row 0 columns 0 and 1 join, giving colspan=2; column 2 rows 0 and 1 join, giving rowspan=2.
  ASSERT_TRUE(t->Rows.MergeCells(0, 0, 2, 1, false, false));
  ASSERT_TRUE(t->Rows.MergeCells(0, 2, 1, 2, false, false));
  setText(*t, 0, 0, "a < b");
  t->GetCell(0, 0)->BestWidth = -40;
  t->GetCell(1, 1)->Color = clYellow;
  t->GetCell(1, 1)->VAlign = rvcBottom;
  t->GetCell(1, 1)->BestHeight = 30;
  t->Rows.GetItem(1)->VAlign = rvcMiddle;
  const QByteArray html = tableHtml(*t);
  // Rows write their alignment; covered positions write nothing.
  EXPECT_TRUE(html.startsWith("<TABLE border=0>\r\n<TR valign=top>\r\n<TD colspan=2 width=40%>")) << html.constData();
  EXPECT_TRUE(html.contains("a &lt; b"));
  EXPECT_TRUE(html.contains("</TD>\r\n<TD rowspan=2><BR></TD>\r\n</TR>\r\n<TR valign=middle>\r\n<TD><BR></TD>\r\n"
                            "<TD height=30 bgcolor=\"#FFFF00\" valign=bottom><BR></TD>\r\n</TR>\r\n</TABLE>\r\n"))
      << html.constData();
  // Six positions with two of them covered give four TD tags.
  EXPECT_EQ(html.count("<TD"), 4);
  EXPECT_TRUE(html.endsWith("</TR>\r\n</TABLE>\r\n"));
  // A cell of the table's own colour writes none.
  t->Color = clYellow;
  EXPECT_TRUE(tableHtml(*t).contains("<TD height=30 valign=bottom>"));
  // The document writer hands the table to the table writer.
  QByteArray body;
  TRVHTMLSaveParams params;
  params.Options = rvhtmlTextBoxExport;
  ASSERT_TRUE(SaveHTMLBodyToStream(d.doc, body, params));
  EXPECT_TRUE(body.contains("<TABLE")) << body.constData();
  EXPECT_TRUE(body.contains("</TABLE>"));
}

TEST(RVTableHTML, CellBorderStyles) {
  struct Case {
    const char* what;
    int cellStyle;
    TColor dark, light;
    const char* style;
  };
  const Case cases[] = {
      {"no colours", rvtbColor, clNone, clNone, ""},
      {"colour", rvtbColor, clRed, clNone, " style='border-color : #FF0000; border-style: solid; '"},
      {"raised", rvtbRaised, clRed, clNone, " style='border-style: outset; '"},
      {"raised colour", rvtbRaisedColor, clRed, clBlue,
       " style='border-color : #0000FF #FF0000 #FF0000 #0000FF; border-style: solid; '"},
      {"lowered", rvtbLowered, clRed, clBlue, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TRVTableItemInfo t(1, 1, nullptr);
    t.Color = clNone;
    t.BorderWidth = 1;
    t.CellBorderWidth = 1;
    t.CellBorderStyle = k.cellStyle;
    t.GetCell(0, 0)->BorderColor = k.dark;
    t.GetCell(0, 0)->BorderLightColor = k.light;
    const QByteArray html = tableHtml(t);
    const qsizetype at = html.indexOf("<TD");
    // The text between <TD and > holds the cell's attributes; lowered cell borders write none,
    // even with colours set.
    EXPECT_EQ(html.mid(at + 3, html.indexOf('>', at) - at - 3), k.style);
  }
  // Hidden sides with cell borders.
  TRVTableItemInfo t(1, 1, nullptr);
  t.CellBorderWidth = 1;
  t.GetCell(0, 0)->VisibleBorders.Top = false;
  t.GetCell(0, 0)->VisibleBorders.Left = false;
  EXPECT_TRUE(tableHtml(t).contains("<TD style='border-top: none; border-left: none; '>"));
}

TEST(RVTableHTML, BackgroundPicturesArePlacedAsTheScreenDrawsThem) {
  // A picture of the colour-only style is not drawn, so none is written;
  // the others come with the placement that draws them as the screen does,
  // in a style attribute a browser reads (no braces around it).
  const QByteArray kCentred = "background-position: center center; background-repeat: no-repeat;";
  const QByteArray kStretched = "background-size: 100% 100%; background-repeat: no-repeat;";
  struct Case {
    const char* what;
    int style;
    bool written;
    QByteArray placement;
  };
  const Case cases[] = {
      {"colour only", rvbsColor, false, {}},
      {"tiled", rvbsTiled, true, {}},
      {"stretched", rvbsStretched, true, kStretched},
      {"centred", rvbsCentered, true, kCentred},
  };
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
  }
  const TRVGraphic picture("TPNGObject", png);
  TRVHTMLEvents events;
  // The handler names the picture back.png and clears doDefault.
  events.SaveImage = [](const TCustomRVData&, int, const QString&, TColor, QByteArray& location, bool& doDefault) {
    location = "back.png";
    doDefault = false;
  };
  auto html = [&](const TRVTableItemInfo& t, bool css) {
    QByteArray out;
    TRVItemHTMLContext ctx;
    ctx.RVData = t.Rows.HostRVData;
    ctx.UseCSS = css;
    ctx.Options = rvhtmlTextBoxExport;
    ctx.Events = &events;
    t.SaveToHTML(out, ctx);
    return out;
  };
  for (const Case& k : cases)
    for (bool css : {false, true}) {
      SCOPED_TRACE(testing::Message() << k.what << (css ? " CSS" : " body only"));
      {
        Doc d;
        auto* t = new TRVTableItemInfo(1, 2, &d.doc);
        d.doc.AppendItem("", t);
        t->Color = clNone;
        t->SetBackgroundImage(&picture);
        t->BackgroundStyle = k.style;
        const QByteArray tag = firstLine(html(*t, css));
        // Only the colour-only style leaves out the background attribute.
        EXPECT_EQ(tag.contains(" background=\"back.png\""), k.written) << tag.constData();
        if (k.placement.isEmpty()) EXPECT_FALSE(tag.contains("style=")) << tag.constData();
        else EXPECT_TRUE(tag.endsWith(" style='" + k.placement + "'>")) << tag.constData();
      }
      Doc d;
      auto* t = new TRVTableItemInfo(1, 2, &d.doc);
      d.doc.AppendItem("", t);
      t->Color = clNone;
      t->GetCell(0, 1)->SetBackgroundImage(&picture);
      t->GetCell(0, 1)->BackgroundStyle = k.style;
      const QByteArray out = html(*t, css);
      // A cell's picture must not show up in the table tag.
      EXPECT_FALSE(firstLine(out).contains("background")) << out.constData();
      // The first cell has no picture; the second carries it.
      EXPECT_TRUE(out.contains("<TR valign=top>\r\n<TD><BR></TD>\r\n<TD")) << out.constData();
      const qsizetype at = out.lastIndexOf("<TD");
      const QByteArray td = out.mid(at, out.indexOf('>', at) - at + 1);
      EXPECT_EQ(td.contains(" background=\"back.png\""), k.written) << td.constData();
      if (k.placement.isEmpty()) EXPECT_FALSE(td.contains("style=")) << td.constData();
      else EXPECT_TRUE(td.endsWith(" style='" + k.placement + "'>")) << td.constData();
    }
}

// ---- HTML import ----------------------------------------------------------------------------

namespace {

struct Imported {
  TRVStyle style;
  TCustomRVData doc;
  TRvHtmlImporter imp;
  // Loads the HTML as UTF-8 into an empty document on a default sheet.
  Imported(const QByteArray& html) {
    doc.SetRVStyle(&style);
    imp.Encoding = rvhtmleUTF8;
    imp.LoadHtml(doc, html);
  }
  TRVTableItemInfo* table(int itemNo = -1) {
    // With itemNo -1 this returns the first table; otherwise only a table at exactly that item.
    for (int i = 0; i < doc.ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i)); t && (itemNo < 0 || itemNo == i)) return t;
    return nullptr;
  }
};

QByteArray texts(const TRVTableItemInfo& t) {
  QByteArray out;
  for (int r = 0; r < t.RowCount(); ++r) {
    for (int c = 0; c < t.ColCount(); ++c)
      out += t.GetCell(r, c) ? "[" + t.GetCell(r, c)->SaveTextToBytes(0, false, false, false) + "]" : QByteArray(".");
    out += '|';
  }
  return out;
}

}  // namespace

TEST(RVTableImport, GridsFromRowsCellsAndSpans) {
  struct Case {
    const char* what;
    QByteArray html;
    const char* shape;
    const char* texts;
  };
  const Case cases[] = {
      {"two rows of three", "<table><tr><td>a<td>b<td>c<tr><td>d<td>e<td>f</table>",
       "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |", "[a][b][c]|[d][e][f]|"},
      {"colspan", "<table><tr><td>a<td>b<td>c<tr><td colspan=2>d<td>e</table>",
       "C1x1 C1x1 C1x1 |C1x2 . C1x1 |", "[a][b][c]|[d].[e]|"},
      {"rowspan", "<table><tr><td rowspan=2>a<td>b<tr><td>c</table>", "C2x1 C1x1 |. C1x1 |", "[a][b]|.[c]|"},
      {"a longer row widens the table", "<table><tr><td>a<tr><td>b<td>c<td>d</table>",
       "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |", "[a][][]|[b][c][d]|"},
      {"text outside cells is dropped", "<table>lost<tr>lost too<td>kept</td>also lost</tr></table>", "C1x1 |",
       "[kept]|"},
      {"spans beyond the rows grow the grid", "<table><tr><td rowspan=3 colspan=2>a</table>", "C3x2 . |. . |. . |",
       "[a].|..|..|"},
      {"bad spans count as one", "<table><tr><td colspan=0>a<td rowspan=x>b</table>", "C1x1 C1x1 |", "[a][b]|"},
  };
  // The cases show rows padded to the widest row with empty cells, text outside cells dropped,
  // spans past the last row adding rows, and spans that are zero or not numbers counting as 1.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Imported im(k.html);
    TRVTableItemInfo* t = im.table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(shape(*t), k.shape);
    EXPECT_EQ(texts(*t), k.texts);
    EXPECT_TRUE(t->Rows.CheckInvariants().isEmpty());
  }
}

TEST(RVTableImport, TableAndCellAttributes) {
  Imported im("<p>before</p><table width=50% border=2 cellpadding=4 cellspacing=3 bgcolor=#ff0000>"
              "<tr valign=bottom><td width=-30 height=40 bgcolor=yellow>x<td>y</table><p>after</p>");
  TRVTableItemInfo* t = im.table();
  ASSERT_NE(t, nullptr);
  // width=50% becomes a percent width, stored as -50.
  EXPECT_EQ(t->BestWidth, -50);
  EXPECT_EQ(t->BorderWidth, 2);
  // A table border gives the cells a border of 1 and coloured raised and lowered border styles.
  EXPECT_EQ(t->CellBorderWidth, 1);
  EXPECT_EQ(t->CellPadding, 4);
  // cellspacing sets both the cell spacing and the border spacing.
  EXPECT_EQ(t->CellHSpacing, 3);
  EXPECT_EQ(t->BorderVSpacing, 3);
  EXPECT_EQ(t->Color, clRed);
  EXPECT_EQ(t->BorderStyle, rvtbRaisedColor);
  EXPECT_EQ(t->CellBorderStyle, rvtbLoweredColor);
  EXPECT_EQ(t->BorderColor, clBtnShadow);
  // The attribute value -30 is read as 30.
  EXPECT_EQ(t->GetCell(0, 0)->BestWidth, 30);
  EXPECT_EQ(t->GetCell(0, 0)->BestHeight, 40);
  EXPECT_EQ(t->GetCell(0, 0)->Color, clYellow);
  EXPECT_EQ(t->GetCell(0, 1)->Color, clRed);  // the table's colour
  EXPECT_EQ(t->GetCell(0, 0)->VAlign, rvcBottom);  // from the row
  // The table stands between the paragraphs.
  ASSERT_EQ(im.doc.ItemCount(), 3);
  EXPECT_EQ(im.doc.GetItem(1), t);
  EXPECT_EQ(im.doc.GetItemTextRaw(2), "after");
  Imported plain("<table><tr><td>a</table>");
  EXPECT_EQ(plain.table()->BorderWidth, 0);
  // Without attributes: no border, padding 1 and spacing 2.
  EXPECT_EQ(plain.table()->CellPadding, 1);
  EXPECT_EQ(plain.table()->CellVSpacing, 2);
}

TEST(RVTableImport, NestedTablesAndCaps) {
  Imported im("<table><tr><td>outer<table><tr><td>inner</table></td><td>next</td></tr></table>");
  TRVTableItemInfo* t = im.table();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->ColCount(), 2);
  EXPECT_EQ(t->GetCell(0, 1)->SaveTextToBytes(0, false, false, false), "next");
  const TRVTableCellData* outer = t->GetCell(0, 0);
  ASSERT_EQ(outer->ItemCount(), 2);
  // The inner table comes after the text "outer" in the same cell.
  auto* inner = dynamic_cast<TRVTableItemInfo*>(outer->GetItem(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(texts(*inner), "[inner]|");
  // Both tables nest, so the document holds only the outer one.
  EXPECT_EQ(im.doc.ItemCount(), 1);
  // A hostile page: huge spans and many cells stay within the cap.
  QByteArray big = "<table><tr><td colspan=100000 rowspan=100000>x";
  for (int i = 0; i < 300; ++i) big += "<tr><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td><td>";
  Imported huge(big);
  int cells = 0;
  std::function<void(const TCustomRVData&)> count = [&](const TCustomRVData& d) {
    for (int i = 0; i < d.ItemCount(); ++i)
      if (auto* tt = dynamic_cast<const TRVTableItemInfo*>(d.GetItem(i))) {
        // Counts the positions of every table at the top level of the document.
        cells += tt->RowCount() * tt->ColCount();
        // Each table within the cap; more rows go on in further tables.
        EXPECT_LE(tt->RowCount() * tt->ColCount(), rvMaxTableCells);
        EXPECT_TRUE(tt->Rows.CheckInvariants().isEmpty());
      }
  };
  count(huge.doc);
  EXPECT_GT(cells, 0);
  // The total also stays within the importer's own limit.
  EXPECT_LE(cells, TRvHtmlImporter::MaxImportCells);
  // Deep nesting stops at the cap; the text still arrives.
  QByteArray deep;
  for (int i = 0; i < 40; ++i) deep += "<table><tr><td>";
  deep += "bottom";
  Imported nested(deep);
  int levels = 0;
  const TCustomRVData* at = &nested.doc;
  // Walks down through the last item of each cell for as long as that item is a table.
  while (at->ItemCount() > 0) {
    auto* tt = dynamic_cast<const TRVTableItemInfo*>(at->GetItem(at->ItemCount() - 1));
    if (!tt) break;
    ++levels;
    at = tt->GetCell(0, 0);
  }
  // The page has forty levels, and the document keeps rvMaxTableNesting of them.
  EXPECT_EQ(levels, rvMaxTableNesting);
  // Tags of tables too deep go to the innermost table.
  auto* innermost = dynamic_cast<const TRVTableCellData*>(at);
  ASSERT_NE(innermost, nullptr);
  EXPECT_TRUE(innermost->GetTable()->AsText(0, nullptr, {}, false, false).contains("bottom"));
}

TEST(RVTableImport, WrittenTablesReadBack) {
  Doc d;
  auto* t = new TRVTableItemInfo(2, 3, &d.doc);
  d.doc.AppendItem("", t);
  // Row 0 columns 1 and 2, and column 0 rows 0 and 1, are joined, so the HTML needs both colspan
  // and rowspan.
  ASSERT_TRUE(t->Rows.MergeCells(0, 1, 2, 1, false, false));
  ASSERT_TRUE(t->Rows.MergeCells(0, 0, 1, 2, false, false));
  setText(*t, 0, 0, "one");
  setText(*t, 0, 1, "two");
  setText(*t, 1, 2, "three");
  QByteArray body;
  TRVHTMLSaveParams params;
  params.Options = rvhtmlTextBoxExport;
  ASSERT_TRUE(SaveHTMLBodyToStream(d.doc, body, params));
  Imported im(body);
  TRVTableItemInfo* u = im.table();
  ASSERT_NE(u, nullptr);
  // HTML written by the exporter and read by the importer gives back the same grid and texts.
  EXPECT_EQ(shape(*u), shape(*t));
  EXPECT_EQ(texts(*u), texts(*t));
}

// ---- undo -----------------------------------------------------------------------------------

namespace {

// An editable document with undo: a text item, the table at item 1, another text item, formatted
// at width 400.
struct EditTable {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRVEditRVData d;
  TRVTableItemInfo* t = nullptr;
  EditTable(int rows, int cols) {
    d.SetRVStyle(style.get());
    d.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    d.AreaWidth = 400;
    d.AddTextItem("before", 0, 0);
    t = new TRVTableItemInfo(rows, cols, &d);
    d.AppendItem("", t);
    d.AddTextItem("after", 0, 0);
    d.Format();
  }
  // Reads item 1 again; the tests use this after undo and redo instead of the stored pointer t.
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(d.GetItem(1)); }
  QByteArray bytes() {
    QByteArray out;
    EXPECT_TRUE(d.SaveRVF(out));
    return out;
  }
};

}  // namespace

// Splitting a cell into columns: the other rows' cells in its column widen
// over the new columns, keeping their width (divided and summed again the
// way a merge sums it); a cell the split cannot simply widen (one reaching
// in from the left, one spanning columns or rows cut by another) is merged
// over new cells as before. The undo brings the table back.
TEST(RVTableGrid, SplittingIntoColumnsWidensTheCellsBesideTheSplitOne) {
  struct Case {
    const char* name;
    std::function<void(TRVTableItemInfo&)> prepare;
    int row, col, parts;
    QByteArray shape, widths;  // widths: every cell's BestWidth in grid order
  };
  const Case cases[] = {
      {"widths of every sign", [](TRVTableItemInfo&) {}, 0, 1, 3, "C1x1 C1x1 C1x1 C1x1 C1x1 |C1x1 C1x3 . . C1x1 |C1x1 C1x3 . . C1x1 |C1x1 C1x3 . . C1x1 |",
       "30 33 33 33 20 40 -30 10 50 0 -5 60 6 1 "},
      {"a cell spanning rows beside", [](TRVTableItemInfo& t) { ASSERT_TRUE(t.Rows.MergeCells(2, 1, 1, 2, true, false)); },
       0, 1, 2, "C1x1 C1x1 C1x1 C1x1 |C1x1 C1x2 . C1x1 |C1x1 C2x2 . C1x1 |C1x1 . . C1x1 |",
       "30 50 50 20 40 -30 10 50 0 -5 60 1 "},
      {"a cell reaching in from the left",
       [](TRVTableItemInfo& t) { ASSERT_TRUE(t.Rows.MergeCells(1, 0, 2, 1, true, false)); }, 0, 1, 2, "C1x1 C1x1 C1x1 C1x1 |C1x3 . . C1x1 |C1x1 C1x2 . C1x1 |C1x1 C1x2 . C1x1 |",
       "30 50 50 20 40 10 50 0 -5 60 6 1 "},
      {"a cell spanning the next column too",
       [](TRVTableItemInfo& t) { ASSERT_TRUE(t.Rows.MergeCells(3, 1, 2, 1, true, false)); }, 0, 1, 2, "C1x1 C1x1 C1x1 C1x1 |C1x1 C1x2 . C1x1 |C1x1 C1x2 . C1x1 |C1x1 C1x3 . . |",
       "30 50 50 20 40 -30 10 50 0 -5 60 6 "},
      {"a cell spanning three rows beside",
       [](TRVTableItemInfo& t) {
         ASSERT_TRUE(t.Rows.MergeCells(1, 1, 1, 3, true, false));
       },
       0, 1, 2, "C1x1 C1x1 C1x1 C1x1 |C1x1 C3x2 . C1x1 |C1x1 . . C1x1 |C1x1 . . C1x1 |",
       "30 50 50 20 40 -30 10 50 -5 60 1 "},
      {"the split cell spanning rows", [](TRVTableItemInfo& t) { ASSERT_TRUE(t.Rows.MergeCells(1, 1, 1, 2, true, false)); },
       1, 1, 2, "C1x1 C1x2 . C1x1 |C1x1 C2x1 C2x1 C1x1 |C1x1 . . C1x1 |C1x1 C1x2 . C1x1 |",
       "30 100 20 40 -15 -15 10 50 -5 60 6 1 "},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EditTable e(4, 3);
    TRVTableItemInfo* t = e.table();
    // Widths of every sign: pixels, percents (-30 and -5) and 0 for no wish.
    const qint32 widths[4][3] = {{30, 100, 20}, {40, -30, 10}, {50, 0, -5}, {60, 7, 1}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) {
        t->GetCell(r, c)->BestWidth = widths[r][c];
        setText(*t, r, c, QByteArray::number(r) + "," + QByteArray::number(c));
      }
    tc.prepare(*t);
    // An ASSERT inside the prepare lambda only ends the lambda, so HasFatalFailure is what stops
    // this test.
    if (HasFatalFailure()) return;
    // The setup changed cells directly, so Changed and Format bring the layout up to date before
    // the undo list is cleared; the first undo then returns to exactly this state.
    t->Changed();
    e.d.Format();
    e.d.UndoList->Clear();
    const QByteArray before = e.bytes();
    auto widthsOf = [](const TRVTableItemInfo& table) {
      QByteArray w;
      for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c)
          if (const TRVTableCellData* cell = table.GetCell(r, c)) w += QByteArray::number(cell->BestWidth) + " ";
      return w;
    };
    // The arguments are the row, the column, the range's columns and rows, and the number of
    // parts; parts - 1 columns are added.
    ASSERT_EQ(t->SplitSelectedCellsVertically(tc.row, tc.col, 1, 1, tc.parts), tc.parts - 1);
    EXPECT_EQ(shape(*t), tc.shape);
    // Worked example for the first case: column 1 holds 100, -30, 0 and 7 and is split in three.
    // 100 gives 33 to each part; the -30 and 0 cells widen and keep their values; 7 is divided
    // into 2s and summed back to 6 over three columns. In the last case, the two-row -30 cell
    // splits into two cells of -15.
    EXPECT_EQ(widthsOf(*t), tc.widths);
    EXPECT_TRUE(t->Rows.CheckInvariants().isEmpty());
    const QByteArray split = e.bytes();
    e.d.Undo();
    EXPECT_EQ(e.bytes(), before);
    e.d.Redo();
    // Redo must give back the split's exact bytes and widths.
    EXPECT_EQ(e.bytes(), split);
    EXPECT_EQ(widthsOf(*e.table()), tc.widths);
  }
}

TEST(RVTableUndo, EachGridChangeIsOneStep) {
  EditTable e(2, 2);
  setText(*e.t, 0, 0, "keep");
  const QByteArray start = e.bytes();
  // Inserting a row copied from row 0 is recorded as one undo item.
  e.t->InsertRows(1, 1, 0);
  ASSERT_TRUE(e.d.CanUndo());
  const QByteArray inserted = e.bytes();
  e.d.Undo();
  EXPECT_EQ(e.bytes(), start);
  // The table is looked up again after Undo.
  EXPECT_EQ(shape(*e.table()), "C1x1 C1x1 |C1x1 C1x1 |");
  EXPECT_EQ(cellText(*e.table(), 0, 0), "keep");
  ASSERT_TRUE(e.d.CanRedo());
  e.d.Redo();
  EXPECT_EQ(e.bytes(), inserted);
  // A refused change records nothing.
  e.d.Undo();
  // Merging the whole 2 x 2 grid would leave columns without a cell of their own (see the
  // CanMergeCells check earlier), so it is refused and no undo item appears.
  EXPECT_FALSE(e.table()->MergeCells(0, 0, 2, 2));
  EXPECT_FALSE(e.d.CanUndo());
}

TEST(RVTableUndo, RandomChangesUndoAndRedoThroughEveryState) {
  // TAVOLIN_SEED repeats a failing run.
  const unsigned seed = qEnvironmentVariableIsSet("TAVOLIN_SEED") ? qEnvironmentVariableIntValue("TAVOLIN_SEED")
                                                                   : std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 5; ++round) {
    EditTable e(pick(1, 3), pick(1, 3));
    // states[i] is the saved document after the i-th recorded step; states[0] is the starting
    // document.
    std::vector<QByteArray> states{e.bytes()};
    for (int step = 0; step < 15; ++step) {
      TRVTableItemInfo* t = e.table();
      // A table that lost every row comes back with Undo.
      if (t->Rows.IsEmpty()) {
        // The change that emptied the table was recorded, so undoing it must restore the previous
        // state.
        ASSERT_GT(states.size(), 1u);
        e.d.Undo();
        states.pop_back();
        ASSERT_EQ(e.bytes(), states.back()) << round << " " << step;
        continue;
      }
      const int m = t->RowCount(), n = t->ColCount();
      const int r = pick(0, m - 1), c = pick(0, n - 1);
      // The number of undo items before the change, used to tell whether the change recorded a
      // step.
      const int groups = e.d.UndoList->Count();
      int mr = r, mc = c;
      // mr and mc become the top-left of the cell covering (r, c), so the cell operations below
      // get a real cell.
      t->Rows.GetCoveringCell(r, c, mr, mc);
      static const char* const tableProps[] = {"CellPadding", "CellVSpacing", "BorderWidth", "Color",
                                               "HeadingRowCount", "BorderStyle"};
      static const char* const cellProps[] = {"Color", "VAlign", "BestWidth", "TVLBColor"};
      switch (pick(0, 13)) {
        case 0: t->InsertRows(pick(0, m), 1, pick(-1, m - 1)); break;
        case 1: t->InsertCols(pick(0, n), 1, pick(-1, n - 1)); break;
        case 2: t->DeleteRows(r, 1, true); break;
        case 3: t->DeleteCols(c, 1, true); break;
        case 4: t->MergeCells(r, c, pick(1, 2), pick(1, 2), pick(0, 1)); break;
        case 5: t->UnmergeCells(r, c, 1, 1, true, true); break;
        case 6: t->SplitSelectedCellsVertically(r, c, 1, 1, 2); break;
        case 7: t->SplitSelectedCellsHorizontally(r, c, 1, 1, 2); break;
        case 8: t->ChangeIntProperty(tableProps[pick(0, 5)], pick(0, 3)); break;
        case 9: t->ChangeCellIntProperty(cellProps[pick(0, 3)], pick(0, 3), mr, mc); break;
        // Removes either the empty rows or the empty columns.
        case 10: pick(0, 1) ? t->DeleteEmptyRows() : t->DeleteEmptyCols(); break;
        case 11: setText(*t, mr, mc, "t" + QByteArray::number(step)); break;
        // The whole grid: n columns and m rows starting at (0, 0).
        case 12: t->DeleteCellsContent(t->CellsInRange(0, 0, n, m)); break;
        case 13: t->ApplyToCells(1, pick(0, 1), t->CellsInRange(0, 0, n, m)); break;
      }
      ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty()) << round << " " << step;
      // Text typed straight into a cell is not a table step: it starts a new
      // base state.
      if (e.d.UndoList->Count() > groups) states.push_back(e.bytes());
      else if (e.bytes() != states.back()) {
        e.d.UndoList->Clear();
        e.d.RedoList->Clear();
        states.assign(1, e.bytes());
      }
    }
    // Back through every state, then forward again.
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(e.d.CanUndo()) << i;
      e.d.Undo();
      ASSERT_EQ(e.bytes(), states[i - 1]) << "round " << round << " undo to state " << i - 1;
      ASSERT_TRUE(e.table()->Rows.CheckInvariants().isEmpty());
    }
    for (size_t i = 1; i < states.size(); ++i) {
      e.d.Redo();
      ASSERT_EQ(e.bytes(), states[i]) << "round " << round << " redo to state " << i;
    }
  }
}

TEST(RVTableRVF, CellListMarkersStayInTheirCell) {
  Doc d;
  auto* t = new TRVTableItemInfo(1, 1, &d.doc);
  d.doc.AppendItem("", t);
  TRVTableCellData* cell = t->GetCell(0, 0);
  cell->Clear();
  // The cell's first paragraph becomes a list item with a marker.
  cell->SetParaListMarker(-1, 0, false, 0, 1, 0);
  cell->AddTextItem("item", 0, -1);
  const QByteArray bytes = saveDoc(d.doc);
  Doc ok;
  ASSERT_TRUE(ok.doc.LoadRVF(bytes)) << ok.doc.LastRVFError.constData();
  // The marker belongs to the cell's marker list, not to the document's.
  EXPECT_TRUE(!ok.doc.GetMarkers(false) || ok.doc.GetMarkers(false)->Count() == 0);
  auto* u = static_cast<TRVTableItemInfo*>(ok.doc.GetItem(0));
  ASSERT_NE(u->GetCell(0, 0)->GetMarkers(false), nullptr);
  EXPECT_EQ(u->GetCell(0, 0)->GetMarkers(false)->Count(), 1);
  // A table that fails to load after its cell was read leaves no marker behind.
  Doc bad;
  // Cutting eight bytes from the end breaks the record's tail, after the cell itself has been
  // read.
  EXPECT_FALSE(bad.doc.LoadRVF(bytes.chopped(8)));
  EXPECT_TRUE(!bad.doc.GetMarkers(false) || bad.doc.GetMarkers(false)->Count() == 0);
}

TEST(RVTableRVF, MergeInsertRenumbersStylesInCells) {
  // The source sheet has a style the target lacks, at an index where the
  // target holds another one: the cell's text and paragraph must follow.
  auto src = MakeStyleSheet();
  TFontInfo* green = src->TextStyles().Add();
  green->StyleName = QStringLiteral("Green");
  green->Color = 0x00FF00;
  green->Standard = false;
  TParaInfo* right = src->ParaStyles().Add();
  right->StyleName = QStringLiteral("Right");
  right->Alignment = rvaRight;
  right->Standard = false;
  TCustomRVData from;
  from.SetRVStyle(src.get());
  // Both documents save their style tables with the RVF, so the insert can map styles from one
  // sheet to the other.
  from.SetRVFOptions(rvfoDefault | rvfoSaveTextStyles | rvfoSaveParaStyles);
  auto* t = new TRVTableItemInfo(1, 2, &from);
  from.AddTextItem("x", 0, 0);
  from.AppendItem("", t);
  TRVTableCellData* cell = t->GetCell(0, 1);
  cell->Clear();
  // The checks below require source style 5 to be the green style and source paragraph 2 to be the
  // right-aligned one; the target sheet has its blue style at index 5.
  cell->AddTextItem("green", 5, 2);
  auto* inner = new TRVTableItemInfo(1, 1, cell);
  cell->AppendItem("", inner);
  inner->GetCell(0, 0)->Clear();
  inner->GetCell(0, 0)->AddTextItem("deep", 5, 0);
  const QByteArray bytes = saveDoc(from);

  auto dst = MakeStyleSheet();
  TFontInfo* blue = dst->TextStyles().Add();
  blue->StyleName = QStringLiteral("Blue");
  blue->Color = 0xFF0000;
  blue->Standard = false;
  TParaInfo* just = dst->ParaStyles().Add();
  just->StyleName = QStringLiteral("Justify");
  just->Alignment = rvaJustify;
  just->Standard = false;
  TCustomRVData to;
  to.SetRVStyle(dst.get());
  to.SetRVFOptions(rvfoDefault | rvfoSaveTextStyles | rvfoSaveParaStyles);
  to.AddTextItem("y", 0, 0);
  // Inserted at item 1, after "y", so the table lands at item 2, behind "x".
  ASSERT_TRUE(to.InsertRVFFromStream(bytes, 1, nullptr, nullptr, nullptr, false))
      << to.LastRVFError.constData();
  auto* got = dynamic_cast<TRVTableItemInfo*>(to.GetItem(2));
  ASSERT_NE(got, nullptr);
  const TRVTableCellData* c = got->GetCell(0, 1);
  const int s = c->GetItem(0)->StyleNo, p = c->GetItem(0)->ParaNo;
  // The mapped indices must exist in the target sheet and point at styles that match the source's
  // green and right-aligned ones.
  ASSERT_LT(s, dst->TextStyles().Count());
  ASSERT_LT(p, dst->ParaStyles().Count());
  EXPECT_EQ(dst->TextStyles().At(s)->Color, TColor(0x00FF00));
  EXPECT_EQ(dst->ParaStyles().At(p)->Alignment, rvaRight);
  auto* gotInner = dynamic_cast<TRVTableItemInfo*>(c->GetItem(1));
  ASSERT_NE(gotInner, nullptr);
  EXPECT_EQ(dst->TextStyles().At(gotInner->GetCell(0, 0)->GetItem(0)->StyleNo)->Color, TColor(0x00FF00));
  // The target's own styles keep their meaning.
  EXPECT_EQ(dst->TextStyles().At(5)->Color, TColor(0xFF0000));
}

TEST(RVTableRVF, StylesInsideACellStreamLeaveTheSheetAlone) {
  // A cell's stream that carries a style table of its own (only a hostile
  // file does) must not replace the sheet the document's items refer to.
  TRVStyle one;
  one.TextStyles().Clear();
  one.TextStyles().Add()->StyleName = QStringLiteral("Only");
  TCustomRVData src;
  src.SetRVStyle(&one);
  src.SetRVFOptions((rvfoDefault & ~rvfoSaveBinary) | rvfoSaveTextStyles);
  src.AddTextItem("inner", 0, 0);
  QByteArray inner;
  ASSERT_TRUE(src.SaveRVF(inner));
  ASSERT_TRUE(inner.contains("-9 "));
  QByteArray sized(4, '\0');
  // The cell data is the inner RVF behind a four-byte little-endian length, the same framing as a
  // binary table body.
  qToLittleEndian<quint32>(quint32(inner.size()), sized.data());
  sized += inner;
  QByteArray body("TPF0");
  PropertyWriter w(body);
  w.WritePropName("TRVTableSW");
  w.WritePropName("");
  w.WritePropName("C");
  w.WriteInteger(1);
  w.WriteInteger(1);
  w.WriteListBegin();
  w.WriteInteger(1);
  w.WriteInteger(1);
  w.WritePropName("TD");
  w.WritePropName("");
  w.WritePropName("C.Data");
  w.WriteBinary(sized);
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteListEnd();
  Doc d;
  const int before = d.style->TextStyles().Count();
  ASSERT_TRUE(d.doc.LoadRVF(recordWithBody(body))) << d.doc.LastRVFError.constData();
  // The document's sheet keeps its style count, while the cell still gets its text.
  EXPECT_EQ(d.style->TextStyles().Count(), before);
  auto* t = dynamic_cast<TRVTableItemInfo*>(d.doc.GetItem(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(cellText(*t, 0, 0), "inner");
}

TEST(RVTableProps, PropertyChangesAreOneUndoStepEach) {
  struct Case {
    bool cell;
    const char* name;
    qint32 value;
  };
  const Case cases[] = {
      {false, "CellVSpacing", 9},     {false, "CellPadding", 0},
      {false, "BorderColor", 0x123456}, {false, "Color", qint32(clNone)},
      {false, "BorderStyle", rvtbColor}, {false, "HeadingRowCount", 1},
      {false, "VOutermostRule", 1},   {false, "BestWidth", -50},
      {true, "Color", 0x00FF00},      {true, "VAlign", rvcBottom},
      {true, "BestWidth", 120},       {true, "TVLDColor", 0x808080},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EditTable e(2, 2);
    const QByteArray start = e.bytes();
    qint32 old = 0;
    // Each case reads the old value first, and the ASSERT_NE below makes sure the change is real.
    ASSERT_TRUE(k.cell ? e.t->GetCellIntProperty(k.name, old, 1, 1) : e.t->GetIntProperty(k.name, old));
    ASSERT_NE(old, k.value);
    ASSERT_TRUE(k.cell ? e.t->ChangeCellIntProperty(k.name, k.value, 1, 1)
                       : e.t->ChangeIntProperty(k.name, k.value));
    qint32 now = 0;
    ASSERT_TRUE(k.cell ? e.t->GetCellIntProperty(k.name, now, 1, 1) : e.t->GetIntProperty(k.name, now));
    EXPECT_EQ(now, k.value);
    const QByteArray changed = e.bytes();
    EXPECT_NE(changed, start);
    // The same value again records nothing.
    ASSERT_TRUE(k.cell ? e.t->ChangeCellIntProperty(k.name, k.value, 1, 1)
                       : e.t->ChangeIntProperty(k.name, k.value));
    // The second, equal change adds no undo item.
    EXPECT_EQ(e.d.UndoList->Count(), 1);
    e.d.Undo();
    EXPECT_EQ(e.bytes(), start);
    ASSERT_TRUE(k.cell ? e.table()->GetCellIntProperty(k.name, now, 1, 1)
                       : e.table()->GetIntProperty(k.name, now));
    EXPECT_EQ(now, old);
    EXPECT_FALSE(e.d.CanUndo());
    e.d.Redo();
    EXPECT_EQ(e.bytes(), changed);
  }
  // Unknown names and impossible values are refused and record nothing.
  EditTable e(1, 1);
  EXPECT_FALSE(e.t->ChangeIntProperty("NoSuchProperty", 1));
  // A negative padding, a border style of 9 and a vertical alignment of 7 are all out of range.
  EXPECT_FALSE(e.t->ChangeIntProperty("CellPadding", -1));
  EXPECT_FALSE(e.t->ChangeIntProperty("BorderStyle", 9));
  EXPECT_FALSE(e.t->ChangeCellIntProperty("VAlign", 7, 0, 0));
  EXPECT_FALSE(e.d.CanUndo());
  // A 1 x 1 table has no cell (1, 0); that throws instead of returning false.
  EXPECT_THROW(e.t->ChangeCellIntProperty("Color", 0, 1, 0), ERichTextError);
  // Outside an editable document the value is simply stored.
  Doc d;
  auto* t = new TRVTableItemInfo(1, 1, &d.doc);
  d.doc.AppendItem("", t);
  // With no editable host there is no undo list, and the property is set at once.
  EXPECT_TRUE(t->ChangeIntProperty("BorderColor", 0x0000FF));
  EXPECT_EQ(t->BorderColor, TColor(0x0000FF));
}

TEST(RVTableProps, MergeWholeRowsThenDropEmptyRowsAndColumns) {
  EditTable e(2, 3);
  setText(*e.t, 0, 0, "a");
  setText(*e.t, 0, 2, "c");
  setText(*e.t, 1, 1, "e");
  const QByteArray start = e.bytes();
  // A command made of several changes is one undo step in a group.
  e.d.BeginUndoGroup(rvukModifyItem);
  e.d.SetUndoGroupMode(true);
  // Merging all three columns of both rows is allowed only with the last flag set.
  EXPECT_FALSE(e.t->CanMergeRange(0, 0, 3, 2, false));
  ASSERT_TRUE(e.t->CanMergeRange(0, 0, 3, 2, true));
  ASSERT_TRUE(e.t->MergeCells(0, 0, 3, 2, true));
  // After the merge, two columns and one row are left without cells of their own content, so they
  // go.
  EXPECT_EQ(e.t->DeleteEmptyCols(), 2);
  EXPECT_EQ(e.t->DeleteEmptyRows(), 1);
  e.d.SetUndoGroupMode(false);
  EXPECT_EQ(shape(*e.t), "C1x1 |");
  EXPECT_TRUE(e.t->Rows.CheckInvariants().isEmpty());
  EXPECT_EQ(cellText(*e.t, 0, 0), "a\r\nc\r\ne");
  EXPECT_EQ(e.d.UndoList->Count(), 1);
  e.d.Undo();
  EXPECT_EQ(e.bytes(), start);
  // Nothing empty: nothing removed, nothing recorded.
  EXPECT_EQ(e.table()->DeleteEmptyCols(), 0);
  EXPECT_EQ(e.table()->DeleteEmptyRows(), 0);
  EXPECT_FALSE(e.d.CanUndo());
}

TEST(RVTableProps, ClearingAndStylingCells) {
  auto protectedStyle = [](TRVStyle& s) {
    TFontInfo* p = s.TextStyles().Add();
    p->StyleName = QStringLiteral("Locked");
    // Delete-protected text in cell (1, 1) blocks any clearing that includes that cell.
    p->Protection = rvprDeleteProtect;
    p->Standard = false;
    return s.TextStyles().Count() - 1;
  };
  EditTable e(2, 2);
  const int locked = protectedStyle(*e.style);
  setText(*e.t, 0, 0, "a");
  setText(*e.t, 0, 1, "b");
  setText(*e.t, 1, 0, "c");
  e.t->GetCell(1, 1)->Clear();
  e.t->GetCell(1, 1)->AddTextItem("keep", locked, 0);
  const QByteArray start = e.bytes();
  // CellsInRange takes a row, a column, then column and row counts: here the two cells of row 0.
  const auto top = e.t->CellsInRange(0, 0, 2, 1);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_FALSE(e.t->CanDeleteCells(e.t->CellsInRange(0, 0, 2, 2)));
  // One protected cell makes the whole clearing fail, and nothing is recorded.
  EXPECT_FALSE(e.t->DeleteCellsContent(e.t->CellsInRange(0, 0, 2, 2)));
  EXPECT_FALSE(e.d.CanUndo());
  ASSERT_TRUE(e.t->DeleteCellsContent(top));
  EXPECT_EQ(cellText(*e.t, 0, 0), "");
  EXPECT_EQ(cellText(*e.t, 1, 0), "c");
  e.d.Undo();
  EXPECT_EQ(e.bytes(), start);
  // A paragraph style on three cells: one step, undone at once.
  TRVTableItemInfo* t = e.table();
  const auto three = std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}};
  // Kind 1 applies paragraph style 1 to the listed cells as one undo item.
  ASSERT_TRUE(t->ApplyToCells(1, 1, three));
  for (const auto& [r, c] : three) EXPECT_EQ(t->GetCell(r, c)->GetItem(0)->ParaNo, 1);
  EXPECT_EQ(t->GetCell(1, 1)->GetItem(0)->ParaNo, 0);
  EXPECT_EQ(e.d.UndoList->Count(), 1);
  EXPECT_FALSE(t->ApplyToCells(1, 1, three));  // already so: nothing recorded
  EXPECT_FALSE(t->ApplyToCells(1, 99, three));  // no such style
  EXPECT_EQ(e.d.UndoList->Count(), 1);
  e.d.Undo();
  EXPECT_EQ(e.bytes(), start);
  // A text style conversion goes through the given mapping.
  ASSERT_TRUE(e.table()->ApplyToCells(0, 7, three, [](int style, int user) { return user == 7 && style == 0 ? 1 : style; }));
  EXPECT_EQ(e.table()->GetCell(0, 1)->GetItem(0)->StyleNo, 1);
  // Cell (1, 1) is not one of the three cells and keeps the locked style.
  EXPECT_EQ(e.table()->GetCell(1, 1)->GetItem(0)->StyleNo, locked);
}

TEST(RVTableProps, AdjacentCellsAndRowBlocks) {
  TRVTableItemInfo t(4, 3, nullptr);
  t.Rows.MergeCells(0, 1, 2, 1, true, false);  // row 0: A [B B]
  t.Rows.MergeCells(2, 0, 1, 2, true, false);  // rows 2-3 col 0 joined
  struct Case {
    int row, col, dir;
    bool ok;
    int nr, nc;
  };
  const Case cases[] = {
      {0, 0, 0, false, 0, 0},  // left at the first cell
      {0, 0, 2, true, 0, 1},   // right into a merged cell
      {0, 1, 2, true, 1, 0},   // right from a row's last cell: next row's first
      {1, 0, 0, true, 0, 1},   // left from a row's first cell: previous row's last
      {1, 2, 1, true, 0, 1},   // up into the covering cell
      {1, 1, 3, true, 2, 1},
      {2, 0, 3, false, 0, 0},  // down from a cell that reaches the last row
      {3, 2, 2, false, 0, 0},  // right at the very last cell
      {3, 1, 7, true, 2, 2},
      {3, 2, 6, false, 0, 0},
      // Next and previous go row after row and skip covered places.
      {0, 0, 6, true, 0, 1},
      {0, 1, 6, true, 1, 0},
      {2, 2, 6, true, 3, 1},
      {1, 0, 7, true, 0, 1},
      {2, 0, 7, true, 1, 2},
      {0, 0, 7, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.row << "," << k.col << " dir " << k.dir);
    int nr = -1, nc = -1;
    // From the cases, the directions are 0 left, 1 up, 2 right, 3 down, 6 next and 7 previous in
    // row order. Going back from (3,1) skips (3,0), which is covered by the cell starting at
    // (2,0), and lands on (2,2).
    ASSERT_EQ(t.GetAdjacentCell(k.row, k.col, k.dir, nr, nc, true), k.ok);
    if (k.ok) {
      EXPECT_EQ(std::make_pair(nr, nc), std::make_pair(k.nr, k.nc));
    }
  }
  // Blocks of rows joined by spans.
  TRVTableItemInfo b(7, 2, nullptr);
  b.Rows.MergeCells(3, 1, 1, 3, true, false);  // rows 3-5
  b.Rows.MergeCells(2, 0, 1, 2, true, false);  // rows 2-3
  // Rows 2 and 3 in column 0, and rows 3 to 5 in column 1, chain rows 2 to 5 into one block.
  EXPECT_EQ(b.GetRowGroupEnd(0), 0);
  EXPECT_EQ(b.GetRowGroupEnd(2), 5);
  EXPECT_EQ(b.GetRowGroupEnd(4), 5);
  EXPECT_EQ(b.GetRowGroupStart(5), 2);
  EXPECT_EQ(b.GetRowGroupStart(6), 6);
  EXPECT_EQ(b.GetRowGroupStart(2), 2);
  b.HeadingRowCount = 2;
  // Two heading rows end before the block; a third heading row would be row 2, which is joined
  // down to row 5.
  EXPECT_TRUE(b.HeadingRowsRepeatable());
  b.HeadingRowCount = 3;
  EXPECT_FALSE(b.HeadingRowsRepeatable());
}

TEST(RVTableLayout, RowsInsertedAndUndoneLayOutAsAFreshTable) {
  // Inserting a row keeps the lines of cells whose width stays; the result
  // must be the layout a fresh table gets.
  auto geometry = [](const TRVTableItemInfo& t) {
    QByteArray out;
    for (int r = 0; r < t.RowCount(); ++r)
      for (int c = 0; c < t.ColCount(); ++c)
        if (const TRVTableCellData* cell = t.GetCell(r, c))
          out += QByteArray::number(cell->Left()) + "," + QByteArray::number(cell->Top()) + "," +
                 QByteArray::number(cell->Width()) + "," + QByteArray::number(cell->Height) + "," +
                 QByteArray::number(cell->DocumentHeight) + ";";
    out += "|" + QByteArray::number(t.GetWidth()) + "x" + QByteArray::number(t.GetHeight());
    for (int w : t.Formatting.ContentWidths) out += " w" + QByteArray::number(w);
    for (int r = 0; r < t.RowCount(); ++r)
      for (int c = 0; c < t.ColCount(); ++c)
        if (const TRVTableCellData* cell = t.GetCell(r, c)) out += " m" + QByteArray::number(cell->MinWidthCache);
    return out;
  };
  // Reloads the saved bytes into a new editable document and formats it from scratch; this is the
  // reference layout.
  auto fresh = [&](EditTable& e) {
    EditTable g(1, 1);
    EXPECT_TRUE(g.d.LoadRVF(e.bytes()));
    g.d.FormatEx(false);
    return geometry(*g.table());
  };
  EditTable e(3, 3);
  setText(*e.t, 0, 0, "a few words that wrap in a narrow column of this table");
  setText(*e.t, 1, 2, "more");
  e.t->GetCell(2, 1)->BestWidth = 40;
  e.t->Changed();  // content set directly: the layout is out of date
  e.d.FormatEx(false);
  ASSERT_EQ(geometry(*e.t).toStdString(), fresh(e).toStdString());
  // Lays out again only the draw range of item 1, the table, rather than the whole document.
  auto relayout = [&] { e.d.ReformatDrawRange(e.d.ParaDrawRangeOf(1, 1), 0); };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"row inserted", [&] { e.table()->InsertRows(1, 2, 0); }},
      {"column inserted", [&] { e.table()->InsertCols(3, 1, 2); }},
      {"undone", [&] { e.d.Undo(); }},
      {"undone again", [&] { e.d.Undo(); }},
      {"redone", [&] { e.d.Redo(); }},
      {"row deleted", [&] { e.table()->DeleteRows(0, 1, false); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run();
    relayout();
    EXPECT_EQ(geometry(*e.table()).toStdString(), fresh(e).toStdString());
  }
  // A cell typed into after an insertion is laid out again, not kept.
  e.table()->InsertRows(0, 1, -1);
  TRVTableCellData* cell = e.table()->GetCell(1, 1);
  cell->Clear();
  cell->AddTextItem("a much longer text in the middle cell than before, which wraps", 0, 0);
  // ReformatCell lays the changed cell out before the table's draw range is laid out again.
  e.table()->ReformatCell(1, 1);
  relayout();
  EXPECT_EQ(geometry(*e.table()).toStdString(), fresh(e).toStdString());
}

namespace {

// A report document holding one table of the given rows below a line of text.
struct TableReport {
  TRVStyle style;
  TRVReportHelper helper;
  // A reference to the helper's document; helper is declared first, so it exists when doc is
  // bound.
  TReportRVData& doc = helper.RichText();
  TRVTableItemInfo* t = nullptr;
  explicit TableReport(int rows) {
    doc.SetRVStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    doc.AddTextItem("before", 0, 0);
    t = new TRVTableItemInfo(rows, 2, &doc);
    for (int r = 0; r < rows; ++r) {
      TRVTableCellData* cell = t->GetCell(r, 0);
      cell->Clear();
      cell->AddTextItem("row " + QByteArray::number(r), 0, 0);
    }
    doc.AddItemAsIs("", t);
    doc.AddTextItem("after", 0, 0);
  }
  TRVTablePrintInfo* paginate(int pageHeight) {
    // Initialises at width 300, then formats pages until none are left; guard ends the loop after
    // 1000 pages.
    helper.Init(nullptr, 300);
    int guard = 0;
    while (helper.FormatNextPage(pageHeight) && ++guard < 1000) {
    }
    // In a paginated document the table's draw item is its print info, which holds the parts
    // placed on pages.
    for (int i = 0; i < doc.DrawItems.Count(); ++i)
      if (auto* p = dynamic_cast<TRVTablePrintInfo*>(doc.DrawItems.GetItem(i))) return p;
    return nullptr;
  }
  // First rows of the parts, as "first+count" each.
  QByteArray parts(const TRVTablePrintInfo& info) const {
    QByteArray out;
    for (size_t i = 0; i < info.PartsList.size(); ++i)
      out += QByteArray::number(info.Part(int(i))->FirstRow) + "+" + QByteArray::number(info.Part(int(i))->RowCount) + " ";
    return out.trimmed();
  }
};

}  // namespace

TEST(RVTablePrint, TallTablesSplitByRowsAcrossPages) {
  // One row's height, measured from a one-row report on a very tall page; each page is twelve rows
  // high.
  const int rowHeight = [] {
    TableReport r(1);
    r.paginate(100000);
    return r.t->Formatting.ContentHeights[0];
  }();
  ASSERT_GT(rowHeight, 5);
  const int page = 12 * rowHeight;
  struct Case {
    const char* what;
    int heading;
    std::function<void(TRVTableItemInfo&)> setup;
    std::function<void(const TRVTablePrintInfo&, const QByteArray&)> check;
  };
  const Case cases[] = {
      {"rows split in order", 0, {},
       [](const TRVTablePrintInfo& p, const QByteArray& parts) {
         EXPECT_GE(p.PartsList.size(), 3u) << parts.constData();
         EXPECT_EQ(p.Part(0)->FirstRow, 0);
       }},
      {"a heading row starts every part", 1, {},
       [](const TRVTablePrintInfo& p, const QByteArray& parts) {
         EXPECT_TRUE(p.HeadingsRepeatable);
         EXPECT_EQ(p.Part(0)->FirstRow, 1) << parts.constData();
         EXPECT_GE(p.PartsList.size(), 3u);
       }},
      {"a heading row spanning into the next: not repeated", 1,
       [](TRVTableItemInfo& t) { t.Rows.MergeCells(0, 1, 1, 2, true, false); },
       [](const TRVTablePrintInfo& p, const QByteArray& parts) {
         EXPECT_FALSE(p.HeadingsRepeatable);
         EXPECT_EQ(p.Part(0)->FirstRow, 0) << parts.constData();
       }},
      {"a block of rows joined by a span stays on one page", 0,
       [](TRVTableItemInfo& t) { t.Rows.MergeCells(9, 1, 1, 4, true, false); },
       [](const TRVTablePrintInfo& p, const QByteArray& parts) {
         for (size_t i = 0; i < p.PartsList.size(); ++i) {
           const int first = p.Part(int(i))->FirstRow;
           EXPECT_FALSE(first > 9 && first <= 12) << parts.constData();
         }
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TableReport r(40);
    r.t->HeadingRowCount = k.heading;
    if (k.setup) k.setup(*r.t);
    TRVTablePrintInfo* info = r.paginate(page);
    ASSERT_NE(info, nullptr);
    const QByteArray parts = r.parts(*info);
    // The parts cover the body rows once, in order, and each fits its page.
    int next = info->Part(0)->FirstRow;
    for (size_t i = 0; i < info->PartsList.size(); ++i) {
      EXPECT_EQ(info->Part(int(i))->FirstRow, next) << parts.constData();
      EXPECT_GE(info->Part(int(i))->RowCount, 1);
      EXPECT_LE(info->Part(int(i))->Height, page) << parts.constData();
      next += info->Part(int(i))->RowCount;
    }
    // The last part ends at the table's last row.
    EXPECT_EQ(next, 40);
    EXPECT_GE(r.doc.Pages.Count(), int(info->PartsList.size()));
    k.check(*info, parts);
    // Every page draws.
    for (int p = 1; p <= r.doc.Pages.Count(); ++p) {
      QImage img(300, page, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter painter(&img);
      r.helper.DrawPage(p, painter, false, page);
    }
  }
  // Without row splitting the table is never cut; nor is a table of headings only.
  for (const auto& [options, heading] : {std::pair<int, int>{rvtoHalftoneBorders, 0}, {rvtoRowsSplit, 40}}) {
    // rvtoHalftoneBorders alone leaves rvtoRowsSplit clear; with rvtoRowsSplit but all 40 rows as
    // headings, nothing is left to split.
    TableReport r(40);
    r.t->PrintOptions = quint8(options);
    r.t->HeadingRowCount = heading;
    TRVTablePrintInfo* info = r.paginate(page);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->PartsList.empty()) << r.parts(*info).constData();
  }
}

TEST(RVTablePrint, PagesShowTheHeadingAboveTheirRows) {
  TableReport r(40);
  r.t->HeadingRowCount = 1;
  r.t->GetCell(0, 1)->Color = 0x0000FF;  // red heading cell
  r.t->Color = clNone;
  const int rowHeight = [] {
    TableReport one(1);
    one.paginate(100000);
    return one.t->Formatting.ContentHeights[0];
  }();
  const int page = 12 * rowHeight;
  TRVTablePrintInfo* info = r.paginate(page);
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->PartsList.size(), 2u);
  auto redOn = [&](int pageNo) {
    QImage img(300, page, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    r.helper.DrawPage(pageNo, painter, false, page);
    painter.end();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) red += img.pixel(x, y) == qRgb(255, 0, 0);
    return red;
  };
  // The heading's red cell shows on the first page and on a later page
  // that holds only the table's rows.
  EXPECT_GT(redOn(1), 20);
  EXPECT_GT(redOn(r.doc.Pages.Count() - 1), 20);
}

TEST(RVTablePrint, EveryPartIsClosedByTheTableBorder) {
  TableReport r(40);
  r.t->Color = clNone;
  r.t->BorderWidth = 3;
  r.t->BorderStyle = rvtbColor;
  r.t->BorderColor = 0xFF0000;  // blue
  // Both border colours are the same, so the whole border line is one blue.
  r.t->BorderLightColor = 0xFF0000;
  const int rowHeight = [] {
    TableReport one(1);
    one.paginate(100000);
    return one.t->Formatting.ContentHeights[0];
  }();
  TRVTablePrintInfo* info = r.paginate(12 * rowHeight);
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->PartsList.size(), 3u);
  for (int part : {0, 1, int(info->PartsList.size()) - 1}) {
    SCOPED_TRACE(part);
    const int h = info->Part(part)->Height;
    QImage img(info->Width + 20, h + 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    // Draws one part alone at the origin; the 20 extra rows below it must stay white in the
    // sampled column.
    info->DrawPart(painter, part, 0, 0, clWhite);
    painter.end();
    // A row of pixels in the middle of the part's width: blue at the top and
    // at the bottom edge of the part, nothing drawn below it.
    const int x = info->Width / 2;
    auto blueAround = [&](int y0, int y1) {
      int n = 0;
      for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y) n += img.pixel(x, y) == qRgb(0, 0, 255);
      return n;
    };
    EXPECT_GT(blueAround(0, 6), 0);
    EXPECT_GT(blueAround(h - 6, h), 0);
    EXPECT_EQ(blueAround(h, h + 20), 0);
  }
}

// Splitting a range of several rows splits each cell of the range and
// nothing else: the cells beside the range keep their place and text.
TEST(RVTableGrid, SplittingSeveralRowsLeavesTheCellsBesideTheRange) {
  struct Case {
    const char* name;
    bool vertical;
    QByteArray shape;
  };
  for (const Case& k : {Case{"into columns", true, "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |"},
                        Case{"into rows", false, "C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |"}}) {
    SCOPED_TRACE(k.name);
    TRVTableItemInfo t(2, 2, nullptr);
    setText(t, 0, 0, "a");
    setText(t, 0, 1, "b");
    setText(t, 1, 0, "c");
    setText(t, 1, 1, "d");
    // The first column (or row) of both rows (columns) into two.
    const int added = k.vertical ? t.SplitSelectedCellsVertically(0, 0, 1, 2, 2)
                                 : t.SplitSelectedCellsHorizontally(0, 0, 2, 1, 2);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(shape(t), k.shape);
    EXPECT_TRUE(t.Rows.CheckInvariants().isEmpty());
    // In the vertical case the new column 1 holds the split halves, so b and d move to column 2.
    if (k.vertical) {
      EXPECT_EQ(cellText(t, 0, 2), "b");
      EXPECT_EQ(cellText(t, 1, 2), "d");
      EXPECT_EQ(cellText(t, 1, 0), "c");
    } else {
      EXPECT_EQ(cellText(t, 2, 0), "c");
      EXPECT_EQ(cellText(t, 2, 1), "d");
      EXPECT_EQ(cellText(t, 0, 1), "b");
    }
  }
}

// Right-to-left text typed into cells before their table joins the document
// (a nested table's cells too) stays Unicode through RVF, text and binary,
// and through HTML read back by the importer.
TEST(RVTableRVF, UnicodeTextOfCellsFilledBeforeTheTableJoinsSurvivesSaveAndReload) {
  const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  const QString arabic = QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
  // Reads each item as UTF-16 when it is flagged as Unicode, and as Latin-1 otherwise.
  auto cellText = [](const TCustomRVData& cell) {
    QString out;
    for (int i = 0; i < cell.ItemCount(); ++i)
      out += cell.GetItemOptions(i) & rvioUnicodeText ? RawToWideString(cell.GetItemTextRaw(i))
                                                       : QString::fromLatin1(cell.GetItemTextRaw(i));
    return out;
  };
  auto build = [&](TCustomRVData& doc, int rtlPara) {
    auto* t = new TRVTableItemInfo(1, 2, &doc);
    TRVTableCellData* a = t->GetCell(0, 0);
    a->Clear();
    a->AddTextW(hebrew, 2, rtlPara);
    TRVTableCellData* b = t->GetCell(0, 1);
    b->Clear();
    auto* inner = new TRVTableItemInfo(1, 1, b);
    inner->GetCell(0, 0)->Clear();
    inner->GetCell(0, 0)->AddTextW(arabic, 2, rtlPara);
    b->AppendItem("", inner);
    doc.AppendItem("", t);
    return t;
  };
  auto check = [&](const TCustomRVData& doc, int rtlPara) {
    const TRVTableItemInfo* t = nullptr;
    for (int i = 0; i < doc.ItemCount() && !t; ++i) t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cellText(*t->GetCell(0, 0)), hebrew);
    EXPECT_EQ(t->GetCell(0, 0)->GetItemPara(0), rtlPara);
    const TRVTableItemInfo* inner = nullptr;
    const TRVTableCellData* b = t->GetCell(0, 1);
    for (int i = 0; i < b->ItemCount() && !inner; ++i) inner = dynamic_cast<const TRVTableItemInfo*>(b->GetItem(i));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(cellText(*inner->GetCell(0, 0)), arabic);
  };

  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Doc d(binary ? quint32(rvfoSaveBinary) : 0u);
    TParaInfo* rtl = d.style->ParaStyles().Add();
    rtl->BiDiMode = rvbdRightToLeft;
    const int rtlPara = d.style->ParaStyles().Count() - 1;
    build(d.doc, rtlPara);
    check(d.doc, rtlPara);
    Doc e(binary ? quint32(rvfoSaveBinary) : 0u);
    // The loading sheet gets the same extra paragraph style at the same index, so the paragraph
    // numbers match.
    e.style->ParaStyles().Add()->BiDiMode = rvbdRightToLeft;
    ASSERT_TRUE(e.doc.LoadRVF(saveDoc(d.doc))) << e.doc.LastRVFError.constData();
    check(e.doc, rtlPara);
  }

  Doc d;
  build(d.doc, 0);
  QByteArray body;
  TRVHTMLSaveParams params;
  params.Options = rvhtmlTextBoxExport;
  ASSERT_TRUE(SaveHTMLBodyToStream(d.doc, body, params));
  EXPECT_FALSE(body.contains("??")) << body.constData();
  // Read into a document whose text is Unicode, as a text box's is.
  TRVStyle style;
  ASSERT_GT(style.TextStyles().Count(), 0);
  style.TextStyles()[0]->Unicode = true;
  TCustomRVData back;
  back.SetRVStyle(&style);
  TRvHtmlImporter importer;
  importer.Encoding = rvhtmleUTF8;
  importer.LoadHtml(back, "<html><body>" + body + "</body></html>");
  QString all;
  // Collects the text of the document and of every cell of every table, nested tables included.
  std::function<void(const TCustomRVData&)> collect = [&](const TCustomRVData& doc) {
    all += cellText(doc);
    for (int i = 0; i < doc.ItemCount(); ++i)
      if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i)))
        for (int r = 0; r < t->RowCount(); ++r)
          for (int c = 0; c < t->ColCount(); ++c)
            if (const TRVTableCellData* cell = t->GetCell(r, c)) collect(*cell);
  };
  collect(back);
  EXPECT_TRUE(all.contains(hebrew)) << all.toStdString();
  EXPECT_TRUE(all.contains(arabic)) << all.toStdString();
}
