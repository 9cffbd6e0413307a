// Tables and the mouse: text selection inside a cell, rectangles of selected
// cells, whole rows and columns from the table's edges, the cursor over the
// table, and dragging column and row borders in an editable document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>

#include "richtext/RVDocTestUtil.h"
#include "richtext/RVSessionTestUtil.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichText.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

void setText(TRVTableItemInfo& t, int r, int c, const QByteArray& text) {
  TRVTableCellData* cell = t.GetCell(r, c);
  cell->Clear();
  cell->AddTextItem(text, 0, 0);
}

// The selected cells as text: "x" selected, "-" not, "." covered.
QByteArray selection(const TRVTableItemInfo& t) {
  QByteArray out;
  for (int r = 0; r < t.RowCount(); ++r) {
    for (int c = 0; c < t.ColCount(); ++c) {
      const TRVTableCellData* cell = t.GetCell(r, c);
      out += !cell ? '.' : (cell->CellState & rvcsSelected) ? 'x' : '-';
    }
    out += '|';
  }
  return out;
}

// A viewer showing a line of text and a 3 x 3 table below it.
struct TableViewer {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  TRVTableItemInfo* t = nullptr;
  int selects = 0;
  explicit TableViewer(int rows = 3, int cols = 3) {
    style->SelColor = 0x00FF00;  // green: easy to find on the screen
    style->InactiveSelColor = 0x00FF00;
    rt.SetStyle(style.get());
    rt.resize(420, 300);
    rt.OnSelect = [this](TCustomRichText*) { ++selects; };
    rt.AddTextItem(QStringLiteral("Text above the table"), 0, 0);
    t = new TRVTableItemInfo(rows, cols, rt.RVData());
    t->CellPadding = 4;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        setText(*t, r, c, "cell " + QByteArray::number(r) + QByteArray::number(c) + " words");
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRichTextRVData* d() { return rt.RVData(); }
  QWidget* vp() { return rt.viewport(); }
  // A client point from table coordinates.
  QPoint at(int x, int y) {
    int no, left, top;
    EXPECT_TRUE(d()->GetItemPlace(t, no, left, top));
    return {left + x - d()->GetHOffs(), top + y - d()->GetVOffs()};
  }
  QPoint inCell(int r, int c, int dx = 6, int dy = 6) {
    const TRVTableCellData* cell = t->GetCell(r, c);
    return at(cell->Left() + t->CellPadding + dx, cell->Top() + t->CellPadding + cell->ContentVOffset + dy);
  }
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(vp()->mapToGlobal(p)), b, held, mods);
    QApplication::sendEvent(vp(), &e);
  }
  void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, p, b, b); }
  void move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) { mouse(QEvent::MouseMove, p, Qt::NoButton, held); }
  void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
  }
  void drag(QPoint from, QPoint to) {
    press(from);
    move((from + to) / 2);
    move(to);
    release(to);
  }
  QImage grab() {
    QImage img(vp()->size(), QImage::Format_RGB32);
    vp()->render(&img);
    return img;
  }
};

bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

}  // namespace

TEST(RVTableMouse, DraggingAcrossCellsSelectsRectangles) {
  struct Case {
    const char* name;
    int r1, c1, r2, c2;
    const char* selected;
    int top, left, cols, rows;
  } cases[] = {
      {"down and right", 0, 0, 1, 1, "xx-|xx-|---|", 0, 0, 2, 2},
      {"up and left", 2, 2, 1, 0, "---|xxx|xxx|", 1, 0, 3, 2},
      {"one row", 1, 0, 1, 2, "---|xxx|---|", 1, 0, 3, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableViewer v;
    v.drag(v.inCell(k.r1, k.c1), v.inCell(k.r2, k.c2));
    EXPECT_EQ(selection(*v.t), k.selected);
    EXPECT_TRUE(v.t->PartiallySelected());
    EXPECT_EQ(v.d()->PartiallySelectedItem, v.t);
    int top = -1, left = -1, cols = -1, rows = -1;
    ASSERT_TRUE(v.t->GetSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ(top, k.top);
    EXPECT_EQ(left, k.left);
    EXPECT_EQ(cols, k.cols);
    EXPECT_EQ(rows, k.rows);
    EXPECT_EQ(v.d()->CaptureMouseItem, nullptr);
    EXPECT_FALSE(v.t->IsMouseSelecting());
    EXPECT_GT(v.selects, 0);
    // Selected cells are painted in the selection colour, the others not.
    const QImage img = v.grab();
    const TRVTableCellData* sel = v.t->GetCell(k.r1, k.c1);
    const QPoint ps = v.at(sel->Left() + 1, sel->Top() + 1);
    EXPECT_TRUE(isGreen(img.pixel(ps))) << std::hex << img.pixel(ps);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (!(v.t->GetCell(r, c)->CellState & rvcsSelected)) {
          const TRVTableCellData* other = v.t->GetCell(r, c);
          EXPECT_FALSE(isGreen(img.pixel(v.at(other->Left() + 1, other->Top() + 1)))) << r << "," << c;
        }
    // A click in the text above drops the selection of cells.
    v.press(v.at(-5 + v.t->GetCell(0, 0)->Left(), -8));
    v.release(v.at(-5 + v.t->GetCell(0, 0)->Left(), -8));
    EXPECT_FALSE(v.t->PartiallySelected());
    EXPECT_EQ(selection(*v.t), "---|---|---|");
    EXPECT_FALSE(v.t->GetSelectionBounds(false, top, left, cols, rows));
  }
}

TEST(RVTableMouse, DraggingInsideOneCellSelectsItsText) {
  TableViewer v;
  const TRVTableCellData* cell = v.t->GetCell(1, 1);
  // From the start of the cell's text to well past its first word.
  v.drag(v.inCell(1, 1, 1), v.inCell(1, 1, 20));
  EXPECT_FALSE(v.t->PartiallySelected());
  EXPECT_EQ(selection(*v.t), "---|---|---|");
  EXPECT_EQ(v.d()->ChosenRVData, cell);
  EXPECT_EQ(v.t->ChosenRow, 1);
  EXPECT_EQ(v.t->ChosenCol, 1);
  EXPECT_TRUE(cell->SelectionExists());
  EXPECT_TRUE(cell->GetSelText().startsWith(QStringLiteral("ce"))) << cell->GetSelText().toStdString();
  EXPECT_FALSE(v.d()->SelectionExists());
  // Choosing another cell drops the first cell's selection.
  v.drag(v.inCell(0, 2, 1), v.inCell(0, 2, 20));
  EXPECT_FALSE(cell->SelectionExists());
  EXPECT_EQ(v.d()->ChosenRVData, v.t->GetCell(0, 2));
  // Leaving the table for the text forgets the chosen cell.
  v.press(v.at(v.t->GetCell(0, 0)->Left() + 5, -8));
  v.release(v.at(v.t->GetCell(0, 0)->Left() + 5, -8));
  EXPECT_EQ(v.d()->ChosenRVData, nullptr);
  EXPECT_FALSE(v.t->GetCell(0, 2)->SelectionExists());
  EXPECT_EQ(v.t->ChosenRow, -1);
}

TEST(RVTableMouse, EdgesSelectRowsAndColumns) {
  struct Case {
    const char* name;
    int x, y;  // table coordinates; negative: from the cell named below
    int rowOf, colOf;
    const char* selected;
  } cases[] = {
      // Left edge next to row 1: the row.
      {"left edge", 1, -1, 1, -1, "---|xxx|---|"},
      // Top edge above column 2: the column.
      {"top edge", -1, 1, -1, 2, "--x|--x|--x|"},
      // The top left corner lies in both zones: the column wins, and left of
      // the first column there is none.
      {"corner", 1, 1, -1, -1, "---|---|---|"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableViewer v;
    int x = k.x, y = k.y;
    if (k.rowOf >= 0) y = v.t->GetCell(k.rowOf, 0)->Top() + 5;
    if (k.colOf >= 0) x = v.t->GetCell(0, k.colOf)->Left() + 5;
    v.press(v.at(x, y));
    EXPECT_EQ(v.d()->CaptureMouseItem, k.selected == QByteArray("---|---|---|") ? nullptr : v.t);
    v.release(v.at(x, y));
    EXPECT_EQ(selection(*v.t), k.selected);
    EXPECT_EQ(v.d()->CaptureMouseItem, nullptr);
  }
}

TEST(RVTableMouse, CursorOverTheTable) {
  TableViewer v;
  const TRVTableCellData* c11 = v.t->GetCell(1, 1);
  int start, line;
  // Every inner border is found where the layout put it.
  for (int c = 1; c < 3; ++c) {
    const int mid = v.t->GetCell(0, c)->Left() - (2 * v.t->CellBorderWidth + v.t->CellHSpacing) / 2;
    EXPECT_EQ(v.t->GetColBorderAt(mid, start, line), c);
    EXPECT_EQ(start, v.t->GetCell(0, c - 1)->Left());
  }
  EXPECT_EQ(v.t->GetColBorderAt(c11->Left() + c11->Width() / 2, start, line), -1);
  struct Case {
    const char* name;
    QPoint p;
    int cursor;
  } cases[] = {
      {"left edge", v.at(1, c11->Top() + 5), rvcrSelectRow},
      {"top edge", v.at(c11->Left() + 5, 1), rvcrSelectCol},
      // Sizing needs an editor: a viewer shows the arrow.
      {"inner column border", v.at(c11->Left() - 1, c11->Top() + 5), crArrow},
      {"cell padding", v.at(c11->Left() + 2, c11->Top() + 2), crArrow},
      {"cell text", v.inCell(1, 1), v.d()->GetNormalCursor()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    v.move(k.p, Qt::NoButton);
    EXPECT_EQ(v.rt.CurrentCursor(), k.cursor);
  }
  // Without selection the edges show the arrow too.
  v.rt.SetAllowSelection(false);
  v.move(v.at(1, c11->Top() + 5), Qt::NoButton);
  EXPECT_EQ(v.rt.CurrentCursor(), crArrow);
}

TEST(RVTableMouse, SelectionBoundsCoverMergedCells) {
  TableViewer v(4, 4);
  ASSERT_TRUE(v.t->Rows.MergeCells(1, 1, 2, 2, false, false));
  v.rt.Format();
  v.t->Select(0, 0, 1, 1);
  int top, left, cols, rows;
  ASSERT_TRUE(v.t->GetSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(selection(*v.t), "xx--|xx.-|-..-|----|");
  EXPECT_TRUE(v.t->IsCellSelected(2, 2));  // covered by the merged cell
  EXPECT_FALSE(v.t->IsCellSelected(3, 3));
  EXPECT_THROW(v.t->Select(0, 0, 4, 0), ERichTextError);
  v.t->Deselect();
  EXPECT_FALSE(v.t->IsCellSelected(0, 0));
  EXPECT_EQ(v.d()->PartiallySelectedItem, nullptr);
}

// The selected cells a command reaches are those a walk over every cell
// finds selected (and marked), each merged cell once at its main place, for
// rectangles from any corner, starting or ending inside merged cells of
// several shapes, and after rows above went.
TEST(RVTableMouse, SelectedCellsAreThoseAWalkOverEveryCellFinds) {
  TableViewer v(9, 7);
  ASSERT_TRUE(v.t->Rows.MergeCells(1, 1, 2, 2, false, false));
  ASSERT_TRUE(v.t->Rows.MergeCells(3, 4, 1, 4, false, false));
  ASSERT_TRUE(v.t->Rows.MergeCells(5, 0, 3, 1, false, false));
  ASSERT_TRUE(v.t->Rows.MergeCells(0, 6, 1, 9, false, false));
  v.rt.Format();
  auto walked = [&v] {
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < v.t->RowCount(); ++r)
      for (int c = 0; c < v.t->ColCount(); ++c)
        if (const TRVTableCellData* cell = v.t->GetCell(r, c); cell && v.t->IsCellSelected(r, c)) {
          EXPECT_TRUE(cell->CellState & rvcsSelected) << r << "," << c;
          out.emplace_back(r, c);
        }
    return out;
  };
  struct Case {
    int row, col, rowOffs, colOffs;
  };
  const Case cases[] = {{0, 0, 0, 0}, {2, 2, 0, 0}, {2, 2, 1, 2},  {4, 5, -2, -3}, {8, 6, -8, -6},
                        {6, 0, 0, 3}, {7, 1, -1, 0}, {3, 6, 5, 0}, {0, 5, 0, 1},   {8, 3, -3, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.row << "," << k.col << " by " << k.rowOffs << "," << k.colOffs);
    v.t->Select(k.row, k.col, k.rowOffs, k.colOffs);
    const std::vector<std::pair<int, int>> expected = walked();
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(v.t->SelectedCells(), expected);
  }
  v.t->Deselect();
  EXPECT_TRUE(v.t->SelectedCells().empty());
}

// ---- border dragging in an editable document ------------------------------------------------

namespace {

struct EditTable {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRVEditRVData d;
  TRVTableItemInfo* t = nullptr;
  explicit EditTable(int rows = 2, int cols = 3) {
    d.SetRVStyle(style.get());
    d.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    d.AreaWidth = 400;
    d.AddTextItem("before", 0, 0);
    t = new TRVTableItemInfo(rows, cols, &d);
    d.AppendItem("", t);
    d.AddTextItem("after", 0, 0);
    d.Format();
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(d.GetItem(1)); }
  QPoint at(int x, int y) {
    int no, left, top;
    EXPECT_TRUE(d.GetItemPlace(table(), no, left, top));
    return {left + x, top + y};
  }
  // The line of column border k in table coordinates.
  int colBorder(int k) {
    const TRVTableItemInfo* tt = table();
    return tt->Formatting.ColumnLefts[size_t(k)] - (2 * tt->CellBorderWidth + tt->CellHSpacing) / 2;
  }
  int rowBorder(int k) {
    const TRVTableItemInfo* tt = table();
    return tt->Formatting.RowTops[size_t(k)] - (2 * tt->CellBorderWidth + tt->CellVSpacing) / 2;
  }
  void dragCol(int k, int dx, int shift = 0) {
    const int y = table()->GetCell(0, 0)->Top() + 5;
    const QPoint a = at(colBorder(k), y), b = at(colBorder(k) + dx, y);
    d.MouseDown(mbLeft, shift | ssLeft, a.x(), a.y());
    d.MouseMove(shift | ssLeft, b.x(), b.y());
    d.MouseUp(mbLeft, shift, b.x(), b.y());
  }
  std::vector<int> bestWidths(int row) {
    std::vector<int> out;
    for (int c = 0; c < table()->ColCount(); ++c) out.push_back(table()->GetCell(row, c)->BestWidth);
    return out;
  }
};

}  // namespace

TEST(RVTableMouse, DraggingAColumnBorderSetsWidthsAsOneUndoStep) {
  EditTable e;
  const int w0 = e.t->Formatting.ContentWidths[0], w1 = e.t->Formatting.ContentWidths[1];
  const int right1 = e.colBorder(2);
  // Released where it was pressed: nothing changes and nothing is recorded.
  e.dragCol(1, 0);
  EXPECT_FALSE(e.d.CanUndo());
  EXPECT_EQ(e.bestWidths(0), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(e.d.OverlayItem, nullptr);
  EXPECT_EQ(e.d.CaptureMouseItem, nullptr);
  // 10 pixels to the right: column 0 wider, column 1 narrower, its right
  // border in place.
  e.dragCol(1, 10);
  ASSERT_TRUE(e.d.CanUndo());
  EXPECT_GT(e.bestWidths(0)[0], 0);
  EXPECT_EQ(e.bestWidths(1), e.bestWidths(0));
  EXPECT_EQ(e.table()->Formatting.ContentWidths[0], w0 + 10);
  EXPECT_EQ(e.table()->Formatting.ContentWidths[1], w1 - 10);
  EXPECT_EQ(e.colBorder(2), right1);
  // One Undo takes both columns back.
  e.d.Undo();
  EXPECT_EQ(e.bestWidths(0), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(e.table()->Formatting.ContentWidths[0], w0);
  EXPECT_FALSE(e.d.CanUndo());
  // With Shift the next column keeps its width setting.
  e.dragCol(1, -10, ssShift);
  EXPECT_EQ(e.bestWidths(0)[1], 0);
  EXPECT_GT(e.bestWidths(0)[0], 0);
}

TEST(RVTableMouse, PercentColumnsAndRowsAndReadOnly) {
  {
    SCOPED_TRACE("percent column");
    EditTable e;
    for (int r = 0; r < 2; ++r) e.t->GetCell(r, 0)->BestWidth = -30;
    e.t->Changed();
    e.d.Format();
    e.dragCol(1, 40);
    const int p = e.table()->GetCell(0, 0)->BestWidth;
    EXPECT_LE(p, -1);
    EXPECT_LT(p, -30);  // wider
    EXPECT_EQ(e.table()->GetCell(1, 0)->BestWidth, p);
    EXPECT_EQ(e.table()->GetCell(0, 1)->BestWidth, 0);  // the next column is left alone
    // Dragged far to the left the percent stays at -1 at most.
    e.dragCol(1, -1000);
    EXPECT_EQ(e.table()->GetCell(0, 0)->BestWidth, -1);
  }
  {
    SCOPED_TRACE("row border");
    EditTable e;
    const int h0 = e.t->Formatting.ContentHeights[0];
    const int x = e.t->GetCell(0, 0)->Left() + 5;
    const QPoint a = e.at(x, e.rowBorder(1)), b = e.at(x, e.rowBorder(1) + 25);
    e.d.MouseDown(mbLeft, ssLeft, a.x(), a.y());
    e.d.MouseMove(ssLeft, b.x(), b.y());
    e.d.MouseUp(mbLeft, 0, b.x(), b.y());
    for (int c = 0; c < 3; ++c) EXPECT_GT(e.table()->GetCell(0, c)->BestHeight, h0);
    EXPECT_EQ(e.table()->Formatting.ContentHeights[0], h0 + 25);
    e.d.Undo();
    EXPECT_EQ(e.table()->GetCell(0, 0)->BestHeight, 0);
  }
  {
    SCOPED_TRACE("read-only editor");
    EditTable e;
    e.d.ReadOnly = true;
    e.dragCol(1, 10);
    EXPECT_EQ(e.bestWidths(0), std::vector<int>({0, 0, 0}));
    EXPECT_FALSE(e.d.CanUndo());
  }
}

TEST(RVTableMouse, DraggedBorderIsPaintedFromState) {
  EditTable e;
  e.d.AreaHeight = 200;
  const int y = e.t->GetCell(0, 0)->Top() + 5;
  const QPoint a = e.at(e.colBorder(1), y), b = e.at(e.colBorder(1) + 30, y);
  e.d.MouseDown(mbLeft, ssLeft, a.x(), a.y());
  ASSERT_EQ(e.d.OverlayItem, e.t);
  e.d.MouseMove(ssLeft, b.x(), b.y());
  QImage img(400, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    e.d.PaintTo(p, 0, 0, img.rect());
  }
  // The dotted line stands at the mouse, below the table too, and nowhere else.
  const int below = e.at(0, e.t->GetHeight() + 20).y();
  ASSERT_LT(below + 3, 200);
  auto inked = [&](int x) {
    int n = 0;
    for (int y = below; y < below + 3; ++y) n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  };
  EXPECT_GT(inked(b.x()), 0);
  EXPECT_EQ(inked(a.x()), 0);
  EXPECT_EQ(inked(b.x() + 1), 0);
  e.d.MouseUp(mbLeft, 0, b.x(), b.y());
  EXPECT_EQ(e.d.OverlayItem, nullptr);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    e.d.PaintTo(p, 0, 0, img.rect());
  }
  EXPECT_EQ(inked(b.x()), 0);
}

// ---- copying selected cells ------------------------------------------------------------------

namespace {

void ctrlC(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
  QApplication::sendEvent(w, &press);
}

// The table on the clipboard as rows of cell texts ("." for covered
// positions), with the plain text copied beside it.
QByteArray copiedTable(const TRVStyle& style) {
  QByteArray rvf;
  if (!TCustomRichText::RVFFromMimeData(QGuiApplication::clipboard()->mimeData(), rvf)) return "no RVF";
  TCustomRVFormattedData doc;
  doc.SetRVStyle(const_cast<TRVStyle*>(&style));
  if (!doc.LoadRVF(rvf)) return "unreadable";
  if (doc.ItemCount() != 1) return "items: " + QByteArray::number(doc.ItemCount());
  auto* t = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(0));
  if (!t) return "not a table";
  if (!t->Rows.CheckInvariants().isEmpty()) return "broken grid: " + t->Rows.CheckInvariants();
  QByteArray out;
  for (int r = 0; r < t->RowCount(); ++r) {
    for (int c = 0; c < t->ColCount(); ++c) {
      const TRVTableCellData* cell = t->GetCell(r, c);
      out += cell ? cell->SaveTextToBytes(0, false, false, false) : QByteArray(".");
      if (c + 1 < t->ColCount()) out += ' ';
    }
    out += '|';
  }
  return out;
}

}  // namespace

TEST(RVTableMouse, CtrlCCopiesTheSelectedCells) {
  struct Case {
    const char* name;
    bool merge;  // cells (1,1)-(2,2) merged first
    int r1, c1, r2, c2;
    const char* table;
    const char* text;  // the plain text, its line ends as the clipboard keeps them
  } cases[] = {
      {"two by two", false, 0, 1, 1, 2, "01 02|11 12|", "01\t02\n11\t12\n"},
      {"one cell", false, 2, 0, 2, 0, "20|", "20\n"},
      // The merged cell reaches below the selected rows: the copy takes its rows.
      {"a merged cell grows the rectangle", true, 0, 1, 1, 1, "01 02|11 .|. .|", "01\t02\n11\t\n\t\n"},
      {"whole table", true, 0, 0, 2, 2, "00 01 02|10 11 .|20 . .|",
       "00\t01\t02\n10\t11\t\n20\t\t\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableViewer v;
    if (k.merge) {
      ASSERT_TRUE(v.t->Rows.MergeCells(1, 1, 2, 2, false, false));
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (v.t->GetCell(r, c)) setText(*v.t, r, c, QByteArray::number(r) + QByteArray::number(c));
    v.t->TextColSeparator = QStringLiteral("\t");
    v.t->Changed();
    v.rt.Format();
    v.t->Select(k.r1, k.c1, k.r2 - k.r1, k.c2 - k.c1);
    QGuiApplication::clipboard()->clear();
    ctrlC(&v.rt);
    EXPECT_EQ(copiedTable(*v.style), k.table);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), QString::fromLatin1(k.text).toStdString());
    // The table in the document keeps its selection and its cells.
    EXPECT_TRUE(v.t->PartiallySelected());
    EXPECT_EQ(v.t->RowCount(), 3);
  }
}

namespace {

// The table cut down to a rectangle the long way: a copy of the whole table,
// then the rows and columns outside it deleted.
std::unique_ptr<TRVTableItemInfo> cutDown(const TRVTableItemInfo& t, int top, int left, int bottom, int right) {
  auto copy = std::make_unique<TRVTableItemInfo>(t.Rows.HostRVData);
  copy->AssignItem(t);
  const int m = t.RowCount(), n = t.ColCount();
  if (bottom + 1 < m) copy->Rows.DeleteRows(bottom + 1, m - bottom - 1, false);
  if (top > 0) copy->Rows.DeleteRows(0, top, false);
  if (right + 1 < n) copy->Rows.DeleteCols(right + 1, n - right - 1, false);
  if (left > 0) copy->Rows.DeleteCols(0, left, false);
  copy->HeadingRowCount = std::clamp(t.HeadingRowCount - top, 0, copy->RowCount());
  return copy;
}

}  // namespace

TEST(RVTableMouse, CopiedCellsAreTheTableCutDownToTheSelection) {
  // A 6 x 5 table; the selection from (r1, c1) to (r2, c2) is copied as the
  // rectangle (top, left)-(bottom, right) after merged cells have grown it.
  struct Case {
    const char* name;
    std::function<void(TRVTableItemInfo&)> setUp;
    int r1, c1, r2, c2;
    int top, left, bottom, right;
  } cases[] = {
      {"one cell", {}, 2, 2, 2, 2, 2, 2, 2, 2},
      {"a rectangle in the middle", {}, 1, 1, 3, 3, 1, 1, 3, 3},
      {"dragged up and left", {}, 3, 3, 1, 2, 1, 2, 3, 3},
      {"first rows and columns", {}, 0, 0, 1, 1, 0, 0, 1, 1},
      {"last rows and columns", {}, 4, 3, 5, 4, 4, 3, 5, 4},
      {"the whole table", {}, 0, 0, 5, 4, 0, 0, 5, 4},
      {"a merged cell inside",
       [](TRVTableItemInfo& t) { ASSERT_TRUE(t.Rows.MergeCells(2, 1, 2, 2, false, false)); }, 1, 1, 4, 3, 1, 1,
       4, 3},
      {"merged cells grow the rectangle one after the other",
       [](TRVTableItemInfo& t) {
         ASSERT_TRUE(t.Rows.MergeCells(1, 1, 2, 2, false, false));
         ASSERT_TRUE(t.Rows.MergeCells(3, 2, 2, 2, false, false));
       },
       2, 2, 3, 2, 1, 1, 4, 3},
      {"a merged cell reaching in from the left",
       [](TRVTableItemInfo& t) { ASSERT_TRUE(t.Rows.MergeCells(2, 0, 3, 1, false, false)); }, 2, 2, 2, 3, 2, 0,
       2, 3},
      {"heading rows above", [](TRVTableItemInfo& t) { t.HeadingRowCount = 2; }, 3, 0, 4, 1, 3, 0, 4, 1},
      {"heading rows reaching in", [](TRVTableItemInfo& t) { t.HeadingRowCount = 3; }, 1, 0, 4, 1, 1, 0, 4, 1},
      {"a table inside a cell",
       [](TRVTableItemInfo& t) {
         TRVTableCellData* host = t.GetCell(2, 2);
         host->Clear();
         auto* inner = new TRVTableItemInfo(2, 2, host);
         setText(*inner, 1, 1, "inner");
         inner->GetCell(0, 0)->Color = clRed;
         host->AppendItem("", inner);
       },
       2, 1, 3, 2, 2, 1, 3, 2},
      {"cell colours, borders, widths and row alignment",
       [](TRVTableItemInfo& t) {
         for (auto [r, c] : {std::pair(1, 1), std::pair(0, 0), std::pair(2, 3), std::pair(5, 4)}) {
           TRVTableCellData* cell = t.GetCell(r, c);
           cell->Color = TColor(0x010203 * (r + c + 1));
           cell->BorderColor = clRed;
           cell->BestWidth = 40 + r;
           cell->BestHeight = 20 + c;
           cell->VAlign = rvcBottom;
           cell->VisibleBorders.Left = false;
           cell->TVLBColor = clBlue;
         }
         t.Rows.GetItem(2)->VAlign = rvcMiddle;
         t.Rows.GetItem(0)->VAlign = rvcBottom;
         t.BorderWidth = 3;
         t.CellPadding = 5;
         t.BestWidth = -90;
         t.Color = clYellow;
         t.Options |= rvtoHideGridLines;
         t.TextColSeparator = QStringLiteral("\t");
         t.BackgroundImageFileName = "back.png";
       },
       1, 1, 2, 3, 1, 1, 2, 3},
      {"background pictures",
       [](TRVTableItemInfo& t) {
         const TRVGraphic red("TPNGObject", test::PngOf(4, 4, qRgb(255, 0, 0)));
         const TRVGraphic blue("TPNGObject", test::PngOf(4, 4, qRgb(0, 0, 255)));
         t.SetBackgroundImage(&red);
         t.BackgroundStyle = rvbsTiled;
         t.GetCell(3, 3)->SetBackgroundImage(&blue);
         t.GetCell(3, 3)->BackgroundStyle = rvbsStretched;
         t.GetCell(3, 3)->BackgroundImageFileName = QStringLiteral("caf\u00E9.png");
         t.GetCell(0, 3)->SetBackgroundImage(&red);
       },
       3, 2, 4, 3, 3, 2, 4, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableViewer v(6, 5);
    if (k.setUp) k.setUp(*v.t);
    if (::testing::Test::HasFatalFailure()) return;
    v.t->Changed();
    v.rt.Format();
    v.t->Select(k.r1, k.c1, k.r2 - k.r1, k.c2 - k.c1);
    const std::unique_ptr<TRVTableItemInfo> copy = v.t->CopySelectedCells();
    ASSERT_NE(copy, nullptr);
    const std::unique_ptr<TRVTableItemInfo> want = cutDown(*v.t, k.top, k.left, k.bottom, k.right);
    EXPECT_EQ(copy->RowCount(), k.bottom - k.top + 1);
    EXPECT_EQ(copy->ColCount(), k.right - k.left + 1);
    EXPECT_EQ(copy->Rows.CheckInvariants(), "");
    EXPECT_EQ(copy->SaveBody(), want->SaveBody());
    EXPECT_EQ(copy->HeadingRowCount, want->HeadingRowCount);
    for (bool binary : {false, true}) {
      SCOPED_TRACE(binary ? "binary" : "text");
      const quint32 options = v.d()->GetRVFOptions();
      v.d()->SetRVFOptions(binary ? options | rvfoSaveBinary : options & ~rvfoSaveBinary);
      QByteArray got, expected;
      EXPECT_TRUE(v.t->SavePartialRVF(got, v.d(), "0", "tbl"));
      want->SaveRVF(expected, v.d(), -1, "0", "tbl", false);
      v.d()->SetRVFOptions(options);
      EXPECT_EQ(got, expected);
    }
    for (bool unicode : {false, true})
      EXPECT_EQ(v.t->PartialAsText(0, v.d(), false, unicode), want->AsText(0, v.d(), QByteArray(), false, unicode))
          << unicode;
    // The table itself keeps its cells and its selection.
    EXPECT_EQ(v.t->RowCount(), 6);
    EXPECT_EQ(v.t->ColCount(), 5);
    EXPECT_TRUE(v.t->PartiallySelected());
  }
}

TEST(RVTableMouse, ASelectionTheGridNoLongerHoldsCopiesNothingOrWhatIsLeft) {
  // The grid shrinks under a selection without it being told: a selection
  // starting outside copies nothing, one ending outside copies up to the edge.
  struct Case {
    const char* name;
    int r1, c1, r2, c2;
    int deleteRow, deleteCol;  // the first row (column) deleted to the end, -1 none
    int top, left, bottom, right;  // what is copied; top -1: nothing
  } cases[] = {
      {"start row gone", 4, 1, 5, 2, 3, -1, -1, 0, 0, 0},
      {"start column gone", 1, 3, 1, 4, -1, 2, -1, 0, 0, 0},
      {"end row gone", 1, 1, 5, 2, 4, -1, 1, 1, 3, 2},
      {"end column gone", 1, 1, 2, 4, -1, 3, 1, 1, 2, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableViewer v(6, 5);
    v.t->Select(k.r1, k.c1, k.r2 - k.r1, k.c2 - k.c1);
    if (k.deleteRow >= 0) v.t->Rows.DeleteRows(k.deleteRow, v.t->RowCount() - k.deleteRow, false);
    if (k.deleteCol >= 0) v.t->Rows.DeleteCols(k.deleteCol, v.t->ColCount() - k.deleteCol, false);
    const std::unique_ptr<TRVTableItemInfo> copy = v.t->CopySelectedCells();
    QByteArray rvf;
    if (k.top < 0) {
      EXPECT_EQ(copy, nullptr);
      EXPECT_FALSE(v.t->SavePartialRVF(rvf, v.d(), "0", ""));
      EXPECT_EQ(v.t->PartialAsText(0, v.d(), false, false), QByteArray());
    } else {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->SaveBody(), cutDown(*v.t, k.top, k.left, k.bottom, k.right)->SaveBody());
    }
    v.t->Deselect();
  }
}

TEST(RVTableMouse, CtrlCCopiesTextSelectedInACell) {
  TableViewer v;
  v.drag(v.inCell(1, 1, 1), v.inCell(1, 1, 20));
  const QString selected = v.t->GetCell(1, 1)->GetSelText();
  ASSERT_FALSE(selected.isEmpty());
  QGuiApplication::clipboard()->clear();
  ctrlC(&v.rt);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
  QByteArray rvf;
  ASSERT_TRUE(TCustomRichText::RVFFromMimeData(QGuiApplication::clipboard()->mimeData(), rvf));
  TCustomRVFormattedData doc;
  doc.SetRVStyle(v.style.get());
  ASSERT_TRUE(doc.LoadRVF(rvf));
  EXPECT_EQ(QString::fromLatin1(doc.SaveTextToBytes(0, false, false, false)), selected);
  // Nothing selected anywhere: the clipboard is left alone.
  v.press(v.at(v.t->GetCell(0, 0)->Left() + 5, -8));
  v.release(v.at(v.t->GetCell(0, 0)->Left() + 5, -8));
  ctrlC(&v.rt);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
}

// ---- marks of selected cells ---------------------------------------------------------------

namespace {

// Each cell's mark as the table keeps it ("x" marked, "-" not, "." covered),
// and as a look at every cell's place against the selected rectangle gives.
std::string marks(const TRVTableItemInfo& t, bool walked) {
  std::string out;
  for (int r = 0; r < t.RowCount(); ++r) {
    for (int c = 0; c < t.ColCount(); ++c) {
      const TRVTableCellData* cell = t.GetCell(r, c);
      const bool on = cell && (walked ? t.IsCellSelected(r, c) : (cell->CellState & rvcsSelected) != 0);
      out += !cell ? '.' : on ? 'x' : '-';
    }
    out += '|';
  }
  return out;
}

}  // namespace

// A change of the selection marks and unmarks only the cells it reaches,
// yet after every step - extending, shrinking, moving, across merged cells,
// after rows and columns went under marked cells without the selection
// being told, after recorded deletes, merges and their undo, with the undo
// history freeing the cells it held - every cell is marked as a look at
// every cell gives.
TEST(RVTableMouse, SelectionMarksAreThoseAWalkOverEveryCellGives) {
  EditTable e(9, 7);
  TRVTableItemInfo* t = e.table();
  ASSERT_TRUE(t->Rows.MergeCells(1, 1, 2, 2, false, false));
  ASSERT_TRUE(t->Rows.MergeCells(3, 4, 1, 3, false, false));
  ASSERT_TRUE(t->Rows.MergeCells(5, 0, 3, 1, false, false));
  t->Changed();
  e.d.Format();
  struct Step {
    const char* name;
    std::function<void(EditTable&)> run;
    bool selected;  // something is selected after the step
  };
  auto sel = [](int r, int c, int ro, int co) { return [=](EditTable& x) { x.table()->Select(r, c, ro, co); }; };
  auto relayout = [&](EditTable& x) {
    x.table()->Changed();
    x.d.Format();
  };
  const Step steps[] = {
      {"one cell", sel(4, 3, 0, 0), true},
      {"extended down and right", sel(4, 3, 3, 2), true},
      {"shrunk", sel(4, 3, 1, 1), true},
      {"moved into a merged block", sel(2, 2, 0, 0), true},
      {"from the far corner over merged cells", sel(8, 6, -6, -5), true},
      {"a column", sel(0, 1, 8, 0), true},
      {"rows above went under the marks",
       [&](EditTable& x) {
         x.table()->Select(6, 2, 2, 3);
         x.table()->Rows.DeleteRows(0, 2, false);
         relayout(x);
         x.table()->Select(0, 0, 0, 0);
       },
       true},
      {"columns to the left went under the marks",
       [&](EditTable& x) {
         x.table()->Select(1, 3, 3, 2);
         x.table()->Rows.DeleteCols(0, 2, false);
         relayout(x);
         x.table()->Select(5, 0, 1, 0);
       },
       true},
      {"rows inserted above the marks",
       [&](EditTable& x) {
         x.table()->Select(2, 1, 2, 2);
         x.table()->Rows.InsertRows(0, 3, 0, false);
         relayout(x);
         x.table()->Select(0, 4, 1, 0);
       },
       true},
      {"selected rows deleted",
       [&](EditTable& x) {
         x.table()->Select(3, 0, 1, 4);
         ASSERT_TRUE(x.table()->DeleteRows(3, 2, false));
         relayout(x);
         x.table()->Select(1, 1, 1, 1);
       },
       true},
      {"their deletion undone", [&](EditTable& x) {
         x.d.Undo();
         x.table()->Select(2, 2, 2, 0);
       },
       true},
      {"selected columns deleted and the history cleared",
       [&](EditTable& x) {
         x.table()->Select(0, 2, 2, 1);
         ASSERT_TRUE(x.table()->DeleteCols(2, 2, false));
         relayout(x);
         x.d.UndoList->Clear();
         x.d.RedoList->Clear();
         x.table()->Select(0, 0, 1, 1);
       },
       true},
      {"selected cells merged", [&](EditTable& x) {
         x.table()->Select(5, 1, 1, 1);
         ASSERT_TRUE(x.table()->MergeSelectedCells(false));
         relayout(x);
         x.table()->Select(6, 2, 0, 0);
       },
       true},
      {"the merge undone", [&](EditTable& x) {
         x.d.Undo();
         x.table()->Select(9, 0, 0, 0);
       },
       true},
      {"deselected", [&](EditTable& x) { x.table()->Deselect(); }, false},
      {"whole table", [&](EditTable& x) {
         TRVTableItemInfo* tt = x.table();
         tt->Select(0, 0, tt->RowCount() - 1, tt->ColCount() - 1);
       },
       true},
      {"back to one cell", sel(0, 0, 0, 0), true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.run(e);
    t = e.table();
    ASSERT_TRUE(t->Rows.CheckInvariants().isEmpty()) << t->Rows.CheckInvariants().toStdString();
    EXPECT_EQ(t->PartiallySelected(), s.selected);
    EXPECT_EQ(marks(*t, false), marks(*t, true));
    EXPECT_EQ(marks(*t, false).find('x') != std::string::npos, s.selected);
  }
}

// A cell's text selection goes when the selection of cells moves away from
// it, and the cell where a drag of cells starts keeps its own.
TEST(RVTableMouse, SelectingCellsDropsTheTextSelectedInOthers) {
  TableViewer v(4, 4);
  TRVTableCellData* cell = v.t->GetCell(1, 1);
  v.drag(v.inCell(1, 1, 1), v.inCell(1, 1, 20));
  ASSERT_TRUE(cell->SelectionExists());
  v.t->Select(1, 1, 0, 1);
  EXPECT_TRUE(cell->SelectionExists());
  v.t->Select(2, 2, 1, 1);
  EXPECT_FALSE(cell->SelectionExists());
  EXPECT_EQ(selection(*v.t), "----|----|--xx|--xx|");
  // Text chosen in a cell far from the selected ones, then the selection
  // grown and moved: only the cells now selected are marked, the text goes.
  TRVTableCellData* far = v.t->GetCell(0, 3);
  v.drag(v.inCell(0, 3, 1), v.inCell(0, 3, 20));
  ASSERT_TRUE(far->SelectionExists());
  v.t->Select(3, 0, -1, 1);
  EXPECT_FALSE(far->SelectionExists());
  EXPECT_EQ(selection(*v.t), "----|----|xx--|xx--|");
  // Text selected in a cell chosen without the mouse.
  TRVTableCellData* chosen = v.t->GetCell(0, 0);
  v.t->ChooseCell(0, 0);
  chosen->SelectAll();
  ASSERT_TRUE(chosen->SelectionExists());
  v.t->Select(3, 3, 0, 0);
  EXPECT_FALSE(chosen->SelectionExists());
  EXPECT_EQ(selection(*v.t), "----|----|----|---x|");
}
