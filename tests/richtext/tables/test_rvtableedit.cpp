// Editing table cells in place through the editor control: a click opens
// the cell's editor, typing lays out that cell only, Tab, Shift+Tab and the
// caret keys move between cells and out of the table, and Undo and Redo
// reopen the cell that was edited.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "common/TestWaits.h"
#include "richtext/RVDocTestUtil.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct TableEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  int changes = 0;

  TableEditor() {
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.resize(600, 400);
    rt.OnChange = [this](TCustomRichTextEdit*) { ++changes; };
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(3, 3, rt.RVData());
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableInplaceEdit* ed() const { return t->CellEditor(); }
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  // The text of a cell, from its editor while it is open.
  QString cellText(int r, int c) const {
    const TCustomRVFormattedData& d = t->LayoutData(*t->GetCell(r, c));
    QString s;
    for (int i = 0; i < d.ItemCount(); ++i) s += QString::fromLatin1(d.GetItemTextAnsi(i));
    return s;
  }
  QPoint inCell(int r, int c) {
    int no, left, top;
    EXPECT_TRUE(rt.RVData()->GetItemPlace(t, no, left, top));
    const TRVTableCellData* cell = t->GetCell(r, c);
    return {left + cell->Left() + t->CellPadding + 3 - rt.RVData()->GetHOffs(),
            top + cell->Top() + t->CellPadding + 4 - rt.RVData()->GetVOffs()};
  }
  // A client point of the outer editor from table coordinates.
  QPoint atTable(int x, int y) {
    int no, left, top;
    EXPECT_TRUE(rt.RVData()->GetItemPlace(t, no, left, top));
    return {left + x - rt.RVData()->GetHOffs(), top + y - rt.RVData()->GetVOffs()};
  }
  // The line of column border k in table coordinates.
  int colBorder(int k) const {
    return t->Formatting.ColumnLefts[size_t(k)] - (2 * t->CellBorderWidth + t->CellHSpacing) / 2;
  }
  // The mouse events' own clock (ms), as the window system stamps them:
  // what tells a double click from two clicks.
  quint64 clock = 100000;
  void later(int ms) { clock += quint64(ms); }
  void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), b, held, mods);
    e.setTimestamp(++clock);
    QApplication::sendEvent(w, &e);
  }
  void click(QPoint p) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(rt.viewport()->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(++clock);
    QApplication::sendEvent(rt.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(rt.viewport()->mapToGlobal(p)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(++clock);
    QApplication::sendEvent(rt.viewport(), &release);
    QApplication::processEvents();
  }
  // Keys go to the editor that has the caret; posted moves run afterwards.
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QWidget* target = rt.GetActiveEditor();
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  void type(const QString& s) {
    for (QChar c : s) key(Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, c);
  }
  // The selected cells as text: "x" selected, "-" not.
  QByteArray selection() const {
    QByteArray out;
    for (int r = 0; r < t->RowCount(); ++r) {
      for (int c = 0; c < t->ColCount(); ++c) out += (t->GetCell(r, c)->CellState & rvcsSelected) ? 'x' : '-';
      out += '|';
    }
    return out;
  }
  std::pair<int, int> edited() const { return ed() ? std::pair(ed()->Row(), ed()->Col()) : std::pair(-1, -1); }
};

}  // namespace

TEST(RVTableEdit, ClickTypeAndMoveBetweenCells) {
  TableEditor e;
  e.click(e.inCell(0, 0));
  ASSERT_NE(e.ed(), nullptr);
  EXPECT_EQ(e.edited(), std::pair(0, 0));
  EXPECT_EQ(e.rt.GetActiveEditor(), e.ed());
  EXPECT_EQ(e.ed()->GetRootEditor(), &e.rt);
  // The document's caret stands right after the table meanwhile.
  EXPECT_EQ(e.rt.CurItemNo(), 1);
  EXPECT_EQ(e.rt.CurItemOffs(), 1);
  const int changes = e.changes;
  e.type("ab");
  EXPECT_EQ(e.cellText(0, 0), "ab");
  EXPECT_GT(e.changes, changes);  // the outer editor reports the change
  struct Step {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    const char* typed;
    std::pair<int, int> cell;
    const char* text;  // of that cell after typing
  } steps[] = {
      {"Tab to the next cell", Qt::Key_Tab, Qt::NoModifier, "c", {0, 1}, "c"},
      {"Shift+Tab back, caret at the end", Qt::Key_Backtab, Qt::ShiftModifier, "d", {0, 0}, "abd"},
      {"Right at the end into the next cell's start", Qt::Key_Right, Qt::NoModifier, "e", {0, 1}, "ec"},
      {"Down into the row below", Qt::Key_Down, Qt::NoModifier, "f", {1, 1}, "f"},
      {"Left at the start into the previous cell's end", Qt::Key_Left, Qt::NoModifier, "g", {1, 0}, "g"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.key == Qt::Key_Right) e.key(Qt::Key_End);
    if (s.key == Qt::Key_Left) e.key(Qt::Key_Home);
    e.key(s.key, s.mods);
    ASSERT_NE(e.ed(), nullptr);
    EXPECT_EQ(e.edited(), s.cell);
    e.type(QString::fromLatin1(s.typed));
    EXPECT_EQ(e.cellText(s.cell.first, s.cell.second), QString::fromLatin1(s.text));
  }
  // The cells keep their text once the editor has gone.
  EXPECT_EQ(e.cellText(0, 0), "abd");
  EXPECT_EQ(e.cellText(0, 1), "ec");
  // Tab in the last cell only beeps.
  e.t->EditCell(2, 2);
  ASSERT_NE(e.ed(), nullptr);
  const int beeps = e.rt.RVData()->BeepCount;
  e.key(Qt::Key_Tab);
  EXPECT_EQ(e.edited(), std::pair(2, 2));
  EXPECT_GT(e.rt.RVData()->BeepCount, beeps);
  // Ctrl+Tab stays in the cell.
  e.key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(e.edited(), std::pair(2, 2));
  // Right at the end of the last cell leaves the table: the caret after it.
  e.key(Qt::Key_End);
  e.key(Qt::Key_Right);
  EXPECT_EQ(e.ed(), nullptr);
  EXPECT_EQ(e.rt.GetActiveEditor(), &e.rt);
  EXPECT_EQ(e.rt.CurItemNo(), 1);
  EXPECT_EQ(e.rt.CurItemOffs(), 1);
  // Up in the first row puts it before the table.
  e.t->EditCell(0, 2);
  e.key(Qt::Key_Up);
  EXPECT_EQ(e.ed(), nullptr);
  EXPECT_EQ(e.rt.CurItemNo(), 1);
  EXPECT_EQ(e.rt.CurItemOffs(), 0);
}

TEST(RVTableEdit, AKeystrokeLaysOutTheEditedCellOnly) {
  TableEditor e;
  e.click(e.inCell(1, 1));
  e.type("abc");
  e.key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // A word no longer than the widest keeps the columns: the other cells
  // keep their laid-out pieces, and the table grows no wider.
  const TRVDrawLineInfo* other = e.t->GetCell(2, 2)->DrawItems.GetItem(0);
  const std::vector<int> widths = e.t->Formatting.ContentWidths;
  e.type("ab");
  EXPECT_EQ(e.cellText(1, 1), "abc ab");
  EXPECT_EQ(e.t->GetCell(2, 2)->DrawItems.GetItem(0), other);
  EXPECT_EQ(e.t->Formatting.ContentWidths, widths);
  // A longer word widens its column: the whole table is laid out again.
  e.type("cdefghijklmnop");
  EXPECT_NE(e.t->Formatting.ContentWidths, widths);
}

TEST(RVTableEdit, UndoAndRedoReopenTheEditedCells) {
  TableEditor e;
  const QByteArray empty = e.rvf();
  e.click(e.inCell(0, 0));
  e.type("ab");
  e.key(Qt::Key_Tab);
  e.type("x");
  e.t->CloseEditor(true);
  const QByteArray typed = e.rvf();
  ASSERT_NE(typed, empty);
  struct Step {
    bool undo;
    const char* c00;
    const char* c01;
    std::pair<int, int> open;  // the cell open afterwards
  } steps[] = {
      {true, "ab", "", {0, 1}},   // the last cell reopens and loses its character
      {true, "a", "", {0, 0}},    // then the first cell, one character a step
      {true, "", "", {0, 0}},
      {false, "a", "", {0, 0}},
      {false, "ab", "", {0, 0}},
      {false, "ab", "x", {0, 1}},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    if (s.undo) e.rt.Undo();
    else e.rt.Redo();
    QApplication::processEvents();
    EXPECT_EQ(e.edited(), s.open);
    EXPECT_EQ(e.cellText(0, 0), QString::fromLatin1(s.c00));
    EXPECT_EQ(e.cellText(0, 1), QString::fromLatin1(s.c01));
  }
  // Back where typing ended: the same bytes, saved with the cell still open.
  EXPECT_EQ(e.rvf(), typed);
  EXPECT_EQ(e.edited(), std::pair(0, 1));
  // Everything undone gives the empty table's bytes again.
  for (int i = 0; i < 3; ++i) {
    e.rt.Undo();
    QApplication::processEvents();
  }
  EXPECT_EQ(e.rvf(), empty);
  e.rt.Undo();  // nothing left: a beep, nothing changes
  QApplication::processEvents();
  EXPECT_EQ(e.rvf(), empty);
}

TEST(RVTableEdit, RefusalsAndReadOnly) {
  {
    SCOPED_TRACE("OnCellEditing refuses: the click selects instead");
    TableEditor e;
    e.t->OnCellEditing = [](TRVTableItemInfo*, int, int, bool& allow) { allow = false; };
    e.click(e.inCell(1, 1));
    EXPECT_EQ(e.ed(), nullptr);
    EXPECT_EQ(e.rt.RVData()->ChosenRVData, e.t->GetCell(1, 1));
  }
  {
    SCOPED_TRACE("a read-only editor: the cell opens but takes no typing");
    TableEditor e;
    e.rt.SetReadOnly(true);
    e.click(e.inCell(1, 1));
    ASSERT_NE(e.ed(), nullptr);
    EXPECT_TRUE(e.ed()->GetReadOnly());
    e.type("zz");
    EXPECT_EQ(e.cellText(1, 1), "");
  }
  {
    SCOPED_TRACE("saving while a cell is open keeps its text");
    TableEditor e;
    e.click(e.inCell(2, 0));
    e.type("kept");
    QByteArray out;
    e.rt.SaveRVF(out, false);
    // The table body is written in hexadecimal.
    EXPECT_TRUE(out.contains(QByteArray("kept").toHex().toUpper()) || out.contains("kept"));
    EXPECT_EQ(e.cellText(2, 0), "kept");
  }
}

TEST(RVTableEdit, DraggingABorderReopensTheCellEditor) {
  TableEditor e;
  e.click(e.inCell(1, 1));
  e.type("abc");
  // The last two characters selected.
  e.key(Qt::Key_Left, Qt::ShiftModifier);
  e.key(Qt::Key_Left, Qt::ShiftModifier);
  const std::vector<int> widths = e.t->Formatting.ContentWidths;
  const QPoint a = e.atTable(e.colBorder(1), e.t->GetCell(1, 1)->Top() + 5);
  const QPoint b = a + QPoint(12, 0);
  QWidget* vp = e.rt.viewport();
  e.mouse(vp, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  // Closed for the drag, the text back in the cell.
  EXPECT_EQ(e.ed(), nullptr);
  EXPECT_EQ(e.cellText(1, 1), "abc");
  e.mouse(vp, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
  e.mouse(vp, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(e.t->Formatting.ContentWidths[0], widths[0] + 12);
  // Open again on the same cell with the same selection, and typing goes on there.
  ASSERT_NE(e.ed(), nullptr);
  EXPECT_EQ(e.edited(), std::pair(1, 1));
  EXPECT_EQ(e.ed()->RVData()->GetSelText(), "bc");
  EXPECT_EQ(e.rt.GetActiveEditor(), e.ed());
  // Undo takes the border back first, then the typing one character a step.
  e.rt.Undo();
  QApplication::processEvents();
  EXPECT_EQ(e.t->Formatting.ContentWidths, widths);
  EXPECT_EQ(e.cellText(1, 1), "abc");
  e.rt.Undo();
  QApplication::processEvents();
  EXPECT_EQ(e.cellText(1, 1), "ab");
  e.rt.Redo();
  e.rt.Redo();
  QApplication::processEvents();
  EXPECT_EQ(e.t->Formatting.ContentWidths[0], widths[0] + 12);
  EXPECT_EQ(e.cellText(1, 1), "abc");
}

TEST(RVTableEdit, ADragOutOfTheCellEditorSelectsCells) {
  struct Case {
    const char* name;
    bool fromOpenEditor;  // the press lands in an editor already open
    std::pair<int, int> to;
    bool backHome;        // the drag comes back into the first cell
    const char* selected;
  } cases[] = {
      {"the press that opens the cell, down and right", false, {1, 1}, false, "xx-|xx-|---|"},
      {"from the open editor, down and right", true, {1, 1}, false, "xx-|xx-|---|"},
      {"from the open editor, along the row", true, {0, 2}, false, "xxx|---|---|"},
      {"out and back again", true, {1, 0}, true, "---|---|---|"},
      {"the press that opens the cell, out and back", false, {2, 2}, true, "---|---|---|"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableEditor e;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        TRVTableCellData* cell = e.t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("cell words", 0, 0);
      }
    e.t->Changed();
    e.rt.Format();
    QWidget* outer = e.rt.viewport();
    if (k.fromOpenEditor) {
      e.click(e.inCell(0, 0));
      ASSERT_NE(e.ed(), nullptr);
      // A press soon after the click that opened the cell is a double click.
      e.later(QApplication::doubleClickInterval() + 20);
    }
    // Mouse events go to the widget that took the press.
    QWidget* w = k.fromOpenEditor ? e.ed()->viewport() : outer;
    auto local = [&](QPoint p) { return w == outer ? p : w->mapFrom(outer, p); };
    const QPoint start = e.inCell(0, 0);
    e.mouse(w, QEvent::MouseButtonPress, local(start), Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(e.ed(), nullptr);
    e.mouse(w, QEvent::MouseMove, local(start + QPoint(25, 0)), Qt::NoButton, Qt::LeftButton);
    TRVTableInplaceEdit* ed = e.ed();
    // Inside the cell the drag selects its text.
    EXPECT_TRUE(ed->RVData()->SelectionExists());
    EXPECT_EQ(e.selection(), "---|---|---|");
    e.mouse(w, QEvent::MouseMove, local(e.inCell(k.to.first, k.to.second)), Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(e.selection(), "---|---|---|");
    // Over other cells the editor shows the selection colour.
    EXPECT_TRUE(ed->SelectedLook());
    EXPECT_EQ(ed->Color, e.style->SelColor);
    QPoint end = e.inCell(k.to.first, k.to.second);
    if (k.backHome) {
      end = start + QPoint(30, 0);
      e.mouse(w, QEvent::MouseMove, local(end), Qt::NoButton, Qt::LeftButton);
      EXPECT_FALSE(ed->SelectedLook());
    }
    e.mouse(w, QEvent::MouseButtonRelease, local(end), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(e.selection(), k.selected);
    EXPECT_EQ(e.rt.RVData()->CaptureMouseItem, nullptr);
    EXPECT_FALSE(e.t->IsMouseSelecting());
    if (k.backHome) {
      // The editor stays with its text selected.
      ASSERT_EQ(e.ed(), ed);
      EXPECT_FALSE(ed->IsMouseSelecting());
      EXPECT_TRUE(ed->RVData()->SelectionExists());
      EXPECT_EQ(e.rt.GetActiveEditor(), ed);
    } else {
      // The editor went; the cells stay selected, the text kept.
      EXPECT_EQ(e.ed(), nullptr);
      EXPECT_TRUE(e.t->PartiallySelected());
      EXPECT_EQ(e.rt.RVData()->PartiallySelectedItem, e.t);
      EXPECT_EQ(e.cellText(0, 0), "cell words");
      EXPECT_EQ(e.rt.GetActiveEditor(), &e.rt);
    }
  }
}

TEST(RVTableEdit, ABorderDragCannotCloseAnEditorThatIsSelecting) {
  TableEditor e;
  e.click(e.inCell(0, 0));
  ASSERT_NE(e.ed(), nullptr);
  QWidget* w = e.ed()->viewport();
  e.mouse(w, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(e.ed()->IsMouseSelecting());
  EXPECT_THROW(e.t->SuspendEditing(), ERVTableInplaceError);
  EXPECT_NE(e.ed(), nullptr);
  e.mouse(w, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(e.ed()->IsMouseSelecting());
  e.t->SuspendEditing();
  EXPECT_EQ(e.ed(), nullptr);
  e.t->ResumeEditing();
  EXPECT_EQ(e.edited(), std::pair(0, 0));
}

TEST(RVTableEdit, TheCaretInALowCellScrollsTheOuterEditor) {
  TableEditor e;
  e.t->InsertRows(3, 8, 2);
  e.t->Changed();
  e.rt.resize(600, 120);
  e.rt.Format();
  QApplication::processEvents();
  ASSERT_EQ(e.rt.RVData()->GetVOffs(), 0);
  e.t->EditCell(10, 1);
  ASSERT_NE(e.ed(), nullptr);
  e.type("low");
  QApplication::processEvents();
  EXPECT_EQ(e.cellText(10, 1), "low");
  // The outer editor scrolled: the cell's editor lies in its visible area.
  EXPECT_GT(e.rt.RVData()->GetVOffs(), 0);
  const QRect visible = e.rt.viewport()->rect();
  EXPECT_TRUE(visible.contains(e.ed()->geometry())) << e.ed()->geometry().y() << " " << visible.height();
  // Back to the first row: it scrolls up again.
  e.t->EditCell(0, 0);
  e.type("top");
  QApplication::processEvents();
  EXPECT_TRUE(visible.contains(e.ed()->geometry())) << e.ed()->geometry().y();
}

// A cell that grows while it is edited (new lines, a picture of any
// height) shows its content from its top once the cell has grown: the cell
// editor never keeps a scroll offset its document does not need.
TEST(RVTableEdit, AGrowingCellShowsItsContentFromTheTop) {
  for (const int pictureHeight : {0, 23, 37, 40, 41}) {
    SCOPED_TRACE(pictureHeight);
    TableEditor e;
    e.t->EditCell(0, 1);
    ASSERT_NE(e.ed(), nullptr);
    e.type("top");
    if (pictureHeight > 0) {
      QImage img(30, pictureHeight, QImage::Format_RGB32);
      img.fill(Qt::red);
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      img.save(&buffer, "PNG");
      auto graphic = std::make_unique<TRVGraphic>("TPNGObject", png);
      ASSERT_TRUE(e.ed()->InsertPicture(QString(), graphic, 0));
    }
    for (int i = 0; i < 3; ++i) {
      e.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      e.type("more");
    }
    QApplication::processEvents();
    ASSERT_NE(e.ed(), nullptr);
    const TRVEditRVData* d = e.ed()->RVData();
    EXPECT_LE(d->DocumentHeight, e.ed()->viewport()->height());
    EXPECT_EQ(d->GetVOffs(), 0);
  }
}

TEST(RVTableEdit, NestedTablesOpenTheirCellsInsideTheOuterCellEditor) {
  TableEditor e;
  TRVTableCellData* host = e.t->GetCell(0, 0);
  host->Clear();
  auto* inner = new TRVTableItemInfo(2, 2, host);
  host->AppendItem("", inner);
  e.t->Changed();
  e.rt.Format();
  QApplication::processEvents();
  // A click on the inner table's second cell opens the outer cell, then the inner one.
  int no, left, top;
  ASSERT_TRUE(e.rt.RVData()->GetItemPlace(e.t, no, left, top));
  const TRVTableCellData* ic = inner->GetCell(0, 1);
  e.click(e.atTable(host->Left() + e.t->CellPadding + ic->Left() + inner->CellPadding + 3,
                    host->Top() + e.t->CellPadding + ic->Top() + inner->CellPadding + 4));
  ASSERT_NE(e.ed(), nullptr);
  EXPECT_EQ(e.edited(), std::pair(0, 0));
  auto* innerNow = dynamic_cast<TRVTableItemInfo*>(e.ed()->RVData()->GetItem(0));
  ASSERT_EQ(innerNow, inner);
  ASSERT_NE(inner->CellEditor(), nullptr);
  EXPECT_EQ(inner->CellEditor()->Row(), 0);
  EXPECT_EQ(inner->CellEditor()->Col(), 1);
  EXPECT_EQ(e.rt.GetActiveEditor(), inner->CellEditor());
  EXPECT_EQ(inner->CellEditor()->GetRootEditor(), &e.rt);
  e.type("in");
  e.key(Qt::Key_Tab);
  EXPECT_EQ(inner->CellEditor()->Row(), 1);
  EXPECT_EQ(inner->CellEditor()->Col(), 0);
  e.type("x");
  // Closing the outer cell closes the inner one; the text stays in the cells.
  e.t->CloseEditor(true);
  QApplication::processEvents();
  EXPECT_EQ(inner->CellEditor(), nullptr);
  auto innerText = [&](int r, int c) {
    return QString::fromLatin1(inner->GetCell(r, c)->SaveTextToBytes(0, false, false, false));
  };
  EXPECT_EQ(innerText(0, 1), "in");
  EXPECT_EQ(innerText(1, 0), "x");
  // Editing an inner cell from the program opens the outer cell first.
  inner->EditCell(1, 1);
  ASSERT_NE(e.ed(), nullptr);
  EXPECT_EQ(e.edited(), std::pair(0, 0));
  ASSERT_NE(inner->CellEditor(), nullptr);
  EXPECT_EQ(inner->CellEditor()->Row(), 1);
  EXPECT_EQ(inner->CellEditor()->Col(), 1);
  e.type("y");
  e.t->CloseEditor(true);
  EXPECT_EQ(innerText(1, 1), "y");
  // Undo steps back through the inner typing.
  e.rt.Undo();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ASSERT_NE(inner->CellEditor(), nullptr);
  EXPECT_EQ(inner->CellEditor()->Row(), 1);
  EXPECT_EQ(inner->CellEditor()->Col(), 1);
  e.t->CloseEditor(true);
  QApplication::processEvents();
  EXPECT_EQ(innerText(1, 1), "");
}

TEST(RVTableEdit, ADragFromACellEditorBelowTheControlScrollsIt) {
  TableEditor e;
  e.t->InsertRows(3, 8, 2);
  e.t->Changed();
  e.rt.resize(600, 120);
  e.rt.Format();
  QApplication::processEvents();
  e.click(e.inCell(0, 0));
  ASSERT_NE(e.ed(), nullptr);
  QWidget* w = e.ed()->viewport();
  QWidget* outer = e.rt.viewport();
  e.mouse(w, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
  // Held below the control's bottom edge.
  const QPoint below = w->mapFrom(outer, QPoint(e.inCell(0, 0).x(), outer->height() + 15));
  e.mouse(w, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(e.rt.ScrollTimerActive());
  // Until the scroll timer has fired (a busy machine may hold it for
  // seconds); only a fault runs into the minute.
  QElapsedTimer clock;
  clock.start();
  while (e.rt.RVData()->GetVOffs() == 0 && clock.elapsed() < test::kReadyWaitMs) QApplication::processEvents();
  EXPECT_GT(e.rt.RVData()->GetVOffs(), 0);
  EXPECT_TRUE(e.t->PartiallySelected());
  e.mouse(w, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_FALSE(e.rt.ScrollTimerActive());
  EXPECT_EQ(e.ed(), nullptr);
  EXPECT_TRUE(e.t->IsCellSelected(1, 0));
}

namespace {

void fillCells(TableEditor& e) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      e.click(e.inCell(r, c));
      e.type(QString(QChar('a' + r * 3 + c)));
    }
  e.t->CloseEditor(true);
}

// The cells' texts, "." for an empty cell.
QString cellTexts(TableEditor& e) {
  QString s;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const QString t = e.cellText(r, c);
      s += t.isEmpty() ? QStringLiteral(".") : t;
    }
    s += '|';
  }
  return s;
}

}  // namespace

// Selected cells are cleared by Delete, Backspace and Cut, each as one undo
// step; Cut puts the cells on the clipboard first. Protected text refuses.
TEST(RVTableEdit, DeleteAndCutClearTheSelectedCellsAsOneUndoStep) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    bool copies;
  } cases[] = {
      {"Delete", Qt::Key_Delete, Qt::NoModifier, false},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, false},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, true},
      {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TableEditor e;
    fillCells(e);
    ASSERT_EQ(cellTexts(e), "abc|def|ghi|");
    const QByteArray filled = e.rvf();
    e.t->Select(0, 1, 1, 1);
    ASSERT_TRUE(e.rt.PartialSelectionExists());
    ASSERT_FALSE(e.rt.SelectionExists());
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    e.key(k.key, k.mods);
    EXPECT_EQ(cellTexts(e), "a..|d..|ghi|");
    if (k.copies) {
      EXPECT_TRUE(QGuiApplication::clipboard()->text().contains('e')) << QGuiApplication::clipboard()->text().toStdString();
    } else {
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    }
    // The text around the table is left alone.
    EXPECT_EQ(e.rt.RVData()->GetItemTextAnsi(0), "before");
    ASSERT_TRUE(e.rt.CanUndo());
    e.rt.Undo();
    EXPECT_EQ(e.rvf(), filled);
    EXPECT_EQ(cellTexts(e), "abc|def|ghi|");
    e.rt.Redo();
    EXPECT_EQ(cellTexts(e), "a..|d..|ghi|");
  }
  // A table that may not be edited keeps its cells: nothing is recorded.
  TableEditor e;
  fillCells(e);
  e.t->Options &= ~rvtoEditing;
  e.t->Select(0, 0, 0, 0);
  ASSERT_TRUE(e.rt.PartialSelectionExists());
  const QByteArray before = e.rvf();
  e.key(Qt::Key_Delete);
  e.rt.Cut();
  EXPECT_EQ(e.rvf(), before);
  EXPECT_EQ(cellTexts(e), "abc|def|ghi|");
}

// A nested table deleted inside an open cell lives on in the history after
// the cell's editor is gone; undoing, redoing and dropping the history must
// not reach the editor's document.
TEST(RVTableEdit, ANestedTableDeletedInAnOpenCellOutlivesTheCellEditor) {
  auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  for (const bool viaUndo : {false, true}) {
    TableEditor e;
    TRVTableCellData* host = e.t->GetCell(0, 0);
    host->Clear();
    auto* inner = new TRVTableItemInfo(2, 2, host);
    host->AppendItem("", inner);
    e.t->Changed();
    e.rt.Format();
    const QByteArray before = e.rvf();
    e.t->EditCell(0, 0);
    ASSERT_NE(e.ed(), nullptr);
    e.ed()->SelectAll();
    e.key(Qt::Key_Delete);
    ASSERT_EQ(dynamic_cast<TRVTableItemInfo*>(e.ed()->RVData()->GetItem(0)), nullptr);
    e.t->CloseEditor(true);
    settle();
    const QByteArray deleted = e.rvf();
    ASSERT_NE(deleted, before);
    if (viaUndo) {
      e.rt.Undo();
      settle();
      e.t->CloseEditor(true);
      settle();
      EXPECT_EQ(e.rvf(), before);
      e.rt.Redo();
      settle();
      e.t->CloseEditor(true);
      settle();
      EXPECT_EQ(e.rvf(), deleted);
    }
    e.rt.ClearUndo();
    settle();
  }
}

namespace {

constexpr int kToggleBold = 1;

// A table in the first cell of the outer table, followed by "x" in that
// cell; Bold toggles between text styles 0 and 1.
struct NestedTableEditor : TableEditor {
  TRVTableItemInfo* inner = nullptr;
  NestedTableEditor() {
    rt.OnStyleConversion = [](TCustomRichTextEdit*, int s, int ud, bool, int& n) {
      if (ud == kToggleBold) n = s == 0 ? 1 : s == 1 ? 0 : s;
    };
    TRVTableCellData* host = t->GetCell(0, 0);
    host->Clear();
    inner = new TRVTableItemInfo(2, 2, host);
    host->AppendItem("", inner);
    host->AddTextItem(QByteArray("x"), 0, 0);
    t->Changed();
    rt.Format();
    QApplication::processEvents();
  }
  // The inner table's empty first cell made bold through both cell editors.
  void boldInInnerCell() {
    inner->EditCell(0, 0);
    ASSERT_NE(inner->CellEditor(), nullptr);
    rt.ApplyStyleConversion(kToggleBold);
  }
};

}  // namespace

// Undo and Redo of a change two cells deep reopen both cells and finish
// inside the inner one before they return: no event has to run first, and
// a second command right after the first does not overtake it.
TEST(RVTableEdit, UndoAndRedoReachIntoATableInACell) {
  NestedTableEditor e;
  const QByteArray start = e.rvf();
  e.rt.RVData()->SetCaretAtItem(0, e.rt.RVData()->GetOffsAfterItem(0));
  e.type("z");
  const QByteArray typed = e.rvf();
  e.boldInInnerCell();
  e.t->CloseEditor(true);
  const QByteArray bold = e.rvf();
  ASSERT_NE(bold, typed);
  struct Step {
    bool undo;
    int times;
    const QByteArray* result;
  } steps[] = {
      {true, 1, &typed}, {true, 1, &start}, {false, 1, &typed}, {false, 1, &bold},
      {true, 2, &start}, {false, 2, &bold},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    for (int i = 0; i < s.times; ++i) s.undo ? e.rt.Undo() : e.rt.Redo();
    EXPECT_EQ(e.rvf(), *s.result);
  }
  EXPECT_FALSE(e.rt.CanRedo());
  EXPECT_TRUE(e.rt.CanUndo());
}

// The outer cell's editor keeps steps of its own while the inner cell is
// open: they count for CanUndo and CanRedo and come next.
TEST(RVTableEdit, AnOpenCellBetweenTheInnerCellAndTheDocumentKeepsItsSteps) {
  NestedTableEditor e;
  const QByteArray start = e.rvf();
  e.boldInInnerCell();
  e.inner->CloseEditor(true);
  const QByteArray bold = e.rvf();
  ASSERT_NE(e.ed(), nullptr);
  TRVEditRVData* cell = e.ed()->RVData();
  cell->SetCaretAtItem(1, cell->GetOffsAfterItem(1));
  e.type("y");
  const QByteArray typed = e.rvf();
  ASSERT_NE(typed, bold);
  struct Step {
    bool undo;
    const QByteArray* result;
    bool innerOpen, canUndo, canRedo;
  } steps[] = {
      {true, &bold, false, true, true},    // the outer cell's typing
      {true, &start, true, false, true},   // the inner cell reopened, Bold taken back
      {false, &bold, true, true, true},    // Bold again; the typing is still to come
      {false, &typed, false, true, false},  // the inner cell closed, the outer cell's typing back
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    s.undo ? e.rt.Undo() : e.rt.Redo();
    QApplication::processEvents();
    EXPECT_EQ(e.rvf(), *s.result);
    EXPECT_EQ(e.inner->CellEditor() != nullptr, s.innerOpen);
    EXPECT_EQ(e.rt.CanUndo(), s.canUndo);
    EXPECT_EQ(e.rt.CanRedo(), s.canRedo);
  }
}

// Clearing the history also empties the open cell editors, the outer cell's
// as well as the inner one's: nothing is left to undo or redo.
TEST(RVTableEdit, ClearUndoEmptiesEveryOpenCellEditor) {
  NestedTableEditor e;
  e.boldInInnerCell();
  e.inner->CloseEditor(true);
  TRVEditRVData* cell = e.ed()->RVData();
  cell->SetCaretAtItem(1, cell->GetOffsAfterItem(1));
  e.type("y");
  e.inner->EditCell(1, 1);
  ASSERT_NE(e.inner->CellEditor(), nullptr);
  e.type("w");
  e.rt.Undo();
  // The outer cell holds undo steps, the inner one a redo step.
  ASSERT_TRUE(e.rt.CanUndo());
  ASSERT_TRUE(e.rt.CanRedo());
  const QByteArray now = e.rvf();
  e.rt.ClearUndo();
  EXPECT_FALSE(e.rt.CanUndo());
  EXPECT_FALSE(e.rt.CanRedo());
  e.rt.Undo();
  e.rt.Redo();
  QApplication::processEvents();
  EXPECT_EQ(e.rvf(), now);
  // Closing the cells hands nothing to the document.
  e.t->CloseEditor(true);
  EXPECT_FALSE(e.rt.CanUndo());
  EXPECT_FALSE(e.rt.CanRedo());
}
