// The table dialogs of the text-box editor and the table commands that use
// them: a new table, rows and columns, merging and splitting, and the
// table and cell properties.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "forms/TableWindowTestUtil.h"
#include "forms/common/ColorButton.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wLineSpace.h"
#include "forms/textbox/wTableNew.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"
#include "platform/MessageService.h"
#include "richtext/RVDocTestUtil.h"
#include "richtext/RVLayoutTestUtil.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {
namespace {

using test::shape;

// An editable document holding "before", a table and "after", laid out.
struct TableDoc {
  // The style sheet lives in a unique_ptr declared before d, so it is built first and outlives d,
  // which keeps a raw pointer to it through SetRVStyle.
  std::unique_ptr<TRVStyle> style = test::MakeStyleSheet();
  TRVEditRVData d;
  TRVTableItemInfo* t = nullptr;
  TableDoc(int rows, int cols) {
    d.SetRVStyle(style.get());
    // The default save options with binary saving cleared; bytes() compares these saved forms
    // before and after a command and its undo.
    d.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    d.AreaWidth = 500;
    d.AddTextItem("before", 0, 0);
    // With rows of 0 the document holds only the two text items and t stays null, which is the
    // start InsertingANewTable needs.
    if (rows > 0) {
      t = new TRVTableItemInfo(rows, cols, &d);
      d.AppendItem("", t);
    }
    d.AddTextItem("after", 0, 0);
    d.FormatEx(false);
  }
  // The table is searched for on every call rather than taken from t, so it is found after
  // InsertNewTable adds one to an empty document, and after an Undo.
  TRVTableItemInfo* table() {
    for (int i = 0; i < d.ItemCount(); ++i)
      if (auto* x = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i))) return x;
    return nullptr;
  }
  // The range is {top, left, cols, rows}: at(0, 0, 2, 1) covers two cells of the first row, which
  // tcMergeCells turns into "C1x2 .".
  TTableCommandTarget at(int top, int left, int cols = 1, int rows = 1) {
    return {&d, table(), {top, left, cols, rows}};
  }
  QByteArray bytes() {
    QByteArray out;
    // EXPECT_TRUE only records a failed save; whatever was written is still returned, so a later
    // comparison fails too.
    EXPECT_TRUE(d.SaveRVF(out));
    return out;
  }
};

class TableDialogs : public ::testing::Test {
 protected:
  // Each test installs a recording message service and keeps the previous one, so boxes counts the
  // message boxes the commands show; TearDown puts the old service back, which also ends the life
  // of the recorder boxes points to.
  void SetUp() override {
    auto rec = std::make_unique<RecordingMessageService>();
    boxes = rec.get();
    old = setMessageService(std::move(rec));
  }
  void TearDown() override { setMessageService(std::move(old)); }
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> old;
};

// An exec stand-in that sets the row/column dialog and accepts it.
std::function<bool(TfrmTableSelectRowCol&)> answer(bool cols, bool second, int count, bool ok = true) {
  // A count of 0 leaves the spin box at the dialog's preset, such as the 2 of the split form; ok
  // of false stands for a cancelled dialog.
  return [=](TfrmTableSelectRowCol& d) {
    (cols ? d.rbInsertCol : d.rbInsertRow)->setChecked(true);
    (second ? d.rbSide2 : d.rbSide1)->setChecked(true);
    if (count > 0) d.SpinEdit_Numbers->setValue(count);
    return ok;
  };
}

TEST_F(TableDialogs, OkAndCancelCloseTheSmallDialogsWithTheirAnswer) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
  };
  const Case cases[] = {
      {"New Table", [] { return std::make_unique<TfrmTableNew>(); }},
      {"rows or columns", [] { return std::make_unique<TfrmTableSelectRowCol>(); }},
      {"line spacing", [] { return std::make_unique<TfrmLineSpace>(); }},
  };
  // Each dialog is built afresh for the OK pass and for the Cancel pass, so one pass's result
  // cannot carry over into the other.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const bool ok : {true, false}) {
      std::unique_ptr<QDialog> d = k.make();
      QList<QPushButton*> buttons = d->findChildren<QPushButton*>();
      ASSERT_EQ(buttons.size(), 2);
      // The two buttons are told apart by their text, not by the order findChildren returns them
      // in.
      QPushButton* okButton = buttons[0]->text() == "OK" ? buttons[0] : buttons[1];
      QPushButton* cancel = okButton == buttons[0] ? buttons[1] : buttons[0];
      EXPECT_EQ(cancel->text(), "Cancel");
      EXPECT_TRUE(okButton->isDefault());
      EXPECT_FALSE(cancel->isDefault());
      EXPECT_EQ(d->layout()->sizeConstraint(), QLayout::SetFixedSize);
      d->show();
      (ok ? okButton : cancel)->click();
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(d->result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
  }
}

TEST_F(TableDialogs, NewTableDialogSizeWidthAndCap) {
  TfrmTableNew d;
  EXPECT_EQ(d.windowTitle(), "New Table");
  // The preset grid is 3 by 3, and with the width box unchecked GetTableWidth gives 0 whatever the
  // spin box holds; checking it turns on the spin box, preset to 300.
  EXPECT_EQ(d.GetRowCount(), 3);
  EXPECT_EQ(d.GetColCount(), 3);
  EXPECT_FALSE(d.cbTableWidth->isChecked());
  EXPECT_FALSE(d.SpinEdit_Width->isEnabled());
  EXPECT_FALSE(d.lblPixels->isEnabled());
  EXPECT_EQ(d.GetTableWidth(), 0);
  d.cbTableWidth->setChecked(true);
  EXPECT_TRUE(d.SpinEdit_Width->isEnabled());
  EXPECT_EQ(d.GetTableWidth(), 300);
  EXPECT_EQ(d.SpinEdit_Rows->maximum(), 999);
  EXPECT_EQ(d.SpinEdit_Width->maximum(), 9999);
  // More cells than a table may hold: OK is off and a line says why.
  d.SpinEdit_Rows->setValue(101);
  d.SpinEdit_Cols->setValue(100);
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_TRUE(d.lblTooMany->text().contains("10000"));
  d.SpinEdit_Cols->setValue(99);
  EXPECT_TRUE(d.btnOK->isEnabled());
}

TEST_F(TableDialogs, RowColumnDialogForms) {
  TfrmTableSelectRowCol d;
  EXPECT_EQ(d.windowTitle(), "Insert Rows or Columns");
  EXPECT_EQ(d.lblNumbers->text(), "&Number of rows : ");
  EXPECT_EQ(d.rbSide1->text(), "&Above the current row");
  // The default choice is rows above (1); columns on the second side give 4.
  EXPECT_EQ(d.GetChoice(), 1);
  d.rbInsertCol->setChecked(true);
  EXPECT_EQ(d.lblNumbers->text(), "&Number of columns : ");
  EXPECT_EQ(d.rbSide2->text(), "&Right side of the current column");
  d.rbSide2->setChecked(true);
  EXPECT_EQ(d.GetChoice(), 4);
  d.SetMode(7);  // not a mode: the insert form stays
  EXPECT_EQ(d.windowTitle(), "Insert Rows or Columns");

  TfrmTableSelectRowCol del;
  // The delete form hides the side panel, and its count starts at 1; the split form starts at 2
  // columns or rows.
  del.SetMode(TfrmTableSelectRowCol::tmDelete);
  EXPECT_EQ(del.windowTitle(), "Delete Rows or Columns");
  EXPECT_EQ(del.rbInsertRow->text(), "Delete &Rows");
  EXPECT_TRUE(del.Panel1->isHidden());
  EXPECT_TRUE(del.Label2->isHidden());
  EXPECT_EQ(del.GetCount(), 1);
  TfrmTableSelectRowCol split;
  split.SetMode(TfrmTableSelectRowCol::tmSplit);
  EXPECT_EQ(split.windowTitle(), "Split Cell");
  EXPECT_EQ(split.rbInsertCol->text(), "Split into &columns");
  EXPECT_EQ(split.GetCount(), 2);
  EXPECT_EQ(split.GetChoice(), 1);
}

TEST_F(TableDialogs, InsertingANewTable) {
  struct Case {
    int cols, rows, width, cellWidth;
  };
  // A width of 0 leaves each cell at 100; 301 over 3 columns gives 100 and 50 over 2 columns gives
  // 25, so the width is divided among the columns and the remainder dropped.
  for (const Case& k : {Case{3, 3, 0, 100}, Case{3, 3, 301, 100}, Case{2, 4, 50, 25}}) {
    SCOPED_TRACE(k.width);
    TableDoc doc(0, 0);
    doc.d.SetCaretAtItem(0, 7);
    const int paras = doc.style->ParaStyles().Count();
    ASSERT_TRUE(InsertNewTable(doc.d, k.cols, k.rows, k.width));
    TRVTableItemInfo* t = doc.table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RowCount(), k.rows);
    EXPECT_EQ(t->ColCount(), k.cols);
    EXPECT_EQ(t->GetCell(k.rows - 1, k.cols - 1)->BestWidth, k.cellWidth);
    EXPECT_EQ(t->BorderStyle, rvtbRaisedColor);
    EXPECT_EQ(t->CellBorderLightColor, TColor(0xC0C0C0));
    EXPECT_EQ(t->BorderWidth, 1);
    EXPECT_EQ(doc.d.GetItemTextRaw(doc.d.GetItemNo(t)), "edittable");
    // The table's paragraph is the read-only "Protect Table" style, added once.
    const TParaInfo* p = doc.style->ParaStyles().Items(t->ParaNo);
    EXPECT_EQ(p->StyleName, "Protect Table");
    EXPECT_TRUE(p->Options & rvpaoReadOnly);
    EXPECT_EQ(doc.style->ParaStyles().Count(), paras + 1);
    EXPECT_EQ(ProtectTableParaStyle(*doc.style), t->ParaNo);
    // The new table cannot be undone away.
    EXPECT_FALSE(doc.d.CanUndo());
  }
  TableDoc doc(0, 0);
  doc.d.SetCaretAtItem(0, 1);
  // 101 × 100 = 10100 cells is refused, and nothing is inserted, so the dialog run below makes the
  // document's first table.
  EXPECT_FALSE(InsertNewTable(doc.d, 101, 100, 0));
  EXPECT_EQ(doc.table(), nullptr);
  // Through the dialog.
  ASSERT_TRUE(RunInsertTableDialog(nullptr, doc.d, [](TfrmTableNew& d) {
    d.SpinEdit_Rows->setValue(2);
    d.SpinEdit_Cols->setValue(5);
    return true;
  }));
  // In shape, each cell is written as C<rows spanned>x<columns spanned> and each row ends with
  // "|"; the dialog's 2 rows and 5 columns give two rows of five plain cells.
  EXPECT_EQ(shape(*doc.table()), "C1x1 C1x1 C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 C1x1 C1x1 |");
}

TEST_F(TableDialogs, RowColumnAndCellCommandsAreOneUndoStepEach) {
  struct Case {
    const char* what;
    int code;
    TTableCellRange range;
    std::function<bool(TfrmTableSelectRowCol&)> exec;
    const char* shape;
    TTableCellRange selected;
  };
  const char* const plain = "C1x1 C1x1 |C1x1 C1x1 |";
  // In the split case, cell (0,0) becomes three columns, so the grid has four and the cell below
  // spans the three new ones ("C1x3 . ."); the preset split gives two rows, so (1,0) grows to span
  // both ("C2x1") and a covered slot "." fills the new row.
  const Case cases[] = {
      {"row above", tcInsertRowAbove, {1, 0, 1, 1}, {}, "C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |", {1, 0, 2, 1}},
      {"column right", tcInsertColRight, {0, 0, 1, 1}, {}, "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |", {0, 1, 1, 2}},
      {"two rows below by dialog", tcInsertRowsCols, {0, 0, 1, 1}, answer(false, true, 2),
       "C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |", {1, 0, 2, 2}},
      {"merge two cells", tcMergeCells, {0, 0, 2, 1}, {}, "C1x2 . |C1x1 C1x1 |", {0, 0, 1, 1}},
      {"merge everything", tcMergeCells, {0, 0, 2, 2}, {}, "C1x1 |", {0, 0, 1, 1}},
      {"split into three columns", tcSplitCell, {0, 0, 1, 1}, answer(true, false, 3),
       "C1x1 C1x1 C1x1 C1x1 |C1x3 . . C1x1 |", {0, 0, 3, 1}},
      {"split with the preset answer", tcSplitCell, {1, 1, 1, 1}, answer(false, false, 0),
       "C1x1 C1x1 |C2x1 C1x1 |. C1x1 |", {1, 1, 1, 2}},
      {"delete a column", tcDeleteRowsCols, {0, 1, 1, 1}, answer(true, false, 1), "C1x1 |C1x1 |", {-1, -1, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TableDoc doc(2, 2);
    const QByteArray start = doc.bytes();
    TTableCellRange sel;
    // sel receives the cells the command leaves selected; after a delete it is {-1, -1, 0, 0},
    // with no cell.
    ASSERT_TRUE(ExecuteTableCommand({&doc.d, doc.table(), k.range}, k.code, nullptr, &sel, k.exec));
    EXPECT_EQ(shape(*doc.table()), k.shape);
    EXPECT_EQ(sel, k.selected);
    EXPECT_TRUE(doc.table()->Rows.CheckInvariants().isEmpty());
    // A command is one undo step even when its dialog asks for several rows, and undoing it must
    // give back the exact saved bytes.
    EXPECT_EQ(doc.d.UndoList->Count(), 1);
    doc.d.Undo();
    EXPECT_EQ(doc.bytes(), start);
    EXPECT_EQ(shape(*doc.table()), plain);
  }
  EXPECT_TRUE(boxes->boxes.isEmpty());
}

TEST_F(TableDialogs, CommandsThatCannotAct) {
  TableDoc doc(2, 2);
  const QByteArray start = doc.bytes();
  // No cell: the insertions only beep; a cancelled dialog changes nothing.
  const int beeps = doc.d.BeepCount;
  // An empty range has no current cell, so the command fails and only beeps, once.
  EXPECT_FALSE(ExecuteTableCommand({&doc.d, doc.table(), {}}, tcInsertRowAbove, nullptr));
  EXPECT_EQ(doc.d.BeepCount, beeps + 1);
  EXPECT_FALSE(ExecuteTableCommand(doc.at(0, 0), tcInsertRowsCols, nullptr, nullptr, answer(false, false, 1, false)));
  // Without a table the command fails.
  EXPECT_FALSE(ExecuteTableCommand({&doc.d, nullptr, {0, 0, 1, 1}}, tcInsertRowAbove, nullptr));
  // Every row, or every column, may go: the table is empty, and one Undo
  // brings it back whole.
  for (const bool cols : {false, true}) {
    // 999 is more rows or columns than the two the table has, so all of them go; the table item
    // stays in the document with no rows.
    EXPECT_TRUE(ExecuteTableCommand(doc.at(0, 0), tcDeleteRowsCols, nullptr, nullptr, answer(cols, false, 999)));
    EXPECT_TRUE(doc.table()->Rows.IsEmpty());
    doc.d.Undo();
    EXPECT_EQ(doc.bytes(), start);
  }
  EXPECT_TRUE(boxes->boxes.isEmpty());
  // Beyond the cells a table may hold.
  TableDoc big(20, 20);
  // 20 × (20 + 999) = 20380 cells would be over 10000, so the command is refused with one message
  // box naming the limit; splitting a cell into 999 rows is refused the same way.
  EXPECT_FALSE(ExecuteTableCommand(big.at(0, 0), tcInsertRowsCols, nullptr, nullptr, answer(true, false, 999)));
  EXPECT_EQ(boxes->boxes.size(), 1);
  EXPECT_TRUE(boxes->texts()[0].contains("10000"));
  EXPECT_FALSE(ExecuteTableCommand(big.at(0, 0), tcSplitCell, nullptr, nullptr, answer(false, false, 999)));
  EXPECT_EQ(boxes->boxes.size(), 2);
  EXPECT_EQ(big.table()->RowCount(), 20);
  // The refused commands on big leave doc as it was, with nothing to undo.
  EXPECT_EQ(doc.bytes(), start);
  EXPECT_FALSE(doc.d.CanUndo());
  // Merging one cell is not possible, and the action says so.
  EXPECT_FALSE(GetTableActionState(doc.at(0, 0)).MergeCells);
  EXPECT_TRUE(GetTableActionState(doc.at(0, 0, 2, 1)).MergeCells);
  EXPECT_TRUE(GetTableActionState(doc.at(0, 0)).SplitCell);
  EXPECT_FALSE(GetTableActionState({&doc.d, doc.table(), {}}).CellProp);
  EXPECT_FALSE(ExecuteTableCommand(doc.at(0, 0), tcMergeCells, nullptr));
  // Selecting: the top-left cell, or the whole table item.
  TTableCellRange sel;
  // A range of two cells selects only its top-left cell.
  EXPECT_TRUE(ExecuteTableCommand(doc.at(1, 0, 2, 1), tcSelectCell, nullptr, &sel));
  EXPECT_EQ(sel, (TTableCellRange{1, 0, 1, 1}));
  EXPECT_TRUE(ExecuteTableCommand(doc.at(1, 0), tcSelectTable, nullptr, &sel));
  int s1, o1, s2, o2;
  // The table is item 1, after "before"; selecting the table spans item 1 from offset 0 to offset
  // 1, the whole item.
  doc.d.GetSelectionBounds(s1, o1, s2, o2, true);
  EXPECT_EQ(std::make_tuple(s1, o1, s2, o2), std::make_tuple(1, 0, 1, 1));
}

TEST_F(TableDialogs, TableColoursInTheTag) {
  // The tag holds border, light and dark colours in decimal, joined by "-"; clNone is written as
  // 536870911.
  EXPECT_EQ(FormatTableColors(clNone, clNone, clNone), "536870911-536870911-536870911");
  struct Case {
    const char* tag;
    bool ok;
    TColor b, l, d;
  };
  // 12632256 and 8421504 are the decimal forms of 0xC0C0C0 and 0x808080. Two parts, four parts,
  // letters, an empty tag or a number too large for a colour all fail.
  const Case cases[] = {
      {"0-12632256-8421504", true, 0, 0xC0C0C0, 0x808080},
      {"536870911-536870911-536870911", true, clNone, clNone, clNone},
      {"1-2", false, 0, 0, 0},
      {"a-b-c", false, 0, 0, 0},
      {"1-2-3-4", false, 0, 0, 0},
      {"99999999999-1-2", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    TColor b = 7, l = 7, d = 7;
    ASSERT_EQ(ParseTableColors(k.tag, b, l, d), k.ok);
    if (k.ok) {
      EXPECT_EQ(b, k.b);
      EXPECT_EQ(l, k.l);
      EXPECT_EQ(d, k.d);
    } else {
      // On failure the outputs keep the 7 they were given: nothing is written unless the whole tag
      // parses.
      EXPECT_EQ(b, 7u);
    }
  }
}

TEST_F(TableDialogs, TablePropertiesDeriveTheBorders) {
  struct Case {
    const char* what;
    TColor b, l, d;
    int style;
    TColor border, light, cellBorder, cellLight;
  };
  // Derived borders as the cases expect: nothing chosen keeps the raised look in gray and
  // 0xC0C0C0; a border colour alone makes the borders flat in that colour; with a dark colour
  // chosen, the table and cell borders take the dark colour and the light borders take the light
  // one.
  const Case cases[] = {
      {"nothing chosen: the look of a new table", clNone, clNone, clNone, rvtbRaisedColor, clGray, 0xC0C0C0,
       clGray, 0xC0C0C0},
      {"only a border colour: flat", 0x0000FF, clNone, clNone, rvtbColor, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
      {"only a light colour", clNone, 0x00FFFF, clNone, rvtbRaisedColor, clGray, 0x00FFFF, clGray, 0x00FFFF},
      {"all three", 0x111111, 0x222222, 0x333333, rvtbRaisedColor, 0x333333, 0x222222, 0x333333, 0x222222},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TableDoc doc(2, 2);
    const QByteArray start = doc.bytes();
    ASSERT_TRUE(EditTableProperties(doc.at(0, 0), false, nullptr, [&](TfrmTableProperty& d) {
      EXPECT_EQ(d.PageControl1->currentIndex(), 0);
      d.SpinEdit_CellPadding->setValue(4);
      d.SpinEdit_CellSpacing->setValue(3);
      d.SpinEdit_BorderWidth->setValue(2);
      d.SetBorderColor(k.b);
      d.SetLightColor(k.l);
      d.SetDarkColor(k.d);
      return true;
    }));
    TRVTableItemInfo* t = doc.table();
    EXPECT_EQ(t->BorderStyle, k.style);
    EXPECT_EQ(t->BorderColor, k.border);
    EXPECT_EQ(t->BorderLightColor, k.light);
    EXPECT_EQ(t->CellBorderColor, k.cellBorder);
    EXPECT_EQ(t->CellBorderLightColor, k.cellLight);
    EXPECT_EQ(t->CellPadding, 4);
    EXPECT_EQ(t->BorderHSpacing, 3);
    EXPECT_EQ(t->CellBorderWidth, 2);
    // The tag stores the colours as chosen, clNone included, so reopening the dialog can show them
    // rather than the derived ones.
    EXPECT_EQ(t->Tag.Str, FormatTableColors(k.b, k.l, k.d));
    // Reopening shows the colours as chosen, not the derived ones.
    EditTableProperties(doc.at(0, 0), false, nullptr, [&](TfrmTableProperty& d) {
      EXPECT_EQ(d.BorderColor(), k.b);
      EXPECT_EQ(d.LightColor(), k.l);
      EXPECT_EQ(d.DarkColor(), k.d);
      EXPECT_EQ(d.GetCellPadding(), 4);
      return false;
    });
    // One Undo takes the whole change back, the tag included.
    EXPECT_EQ(doc.d.UndoList->Count(), 1);
    doc.d.Undo();
    EXPECT_EQ(doc.bytes(), start);
    EXPECT_TRUE(doc.table()->Tag.Str.isEmpty());
  }
}

// A table with no colour of its own has the system window colour, which the
// document draws white: the dialog's background button shows it so, and OK
// leaves it as it was.
TEST_F(TableDialogs, ANewTablesBackgroundShowsWhite) {
  TableDoc doc(2, 2);
  ASSERT_EQ(doc.table()->Color, clWindow);
  // Samples the centre pixel of a colour button's icon, which is where the colour it shows is
  // drawn.
  const auto middle = [](TColorButton* b) {
    const QImage face = b->icon().pixmap(b->iconSize()).toImage();
    return face.pixel(face.width() / 2, face.height() / 2);
  };
  ASSERT_TRUE(EditTableProperties(doc.at(0, 0), false, nullptr, [&](TfrmTableProperty& d) {
    EXPECT_EQ(d.TableColor(), clWindow);
    EXPECT_EQ(middle(d.tbiBgColor), qRgb(0xFF, 0xFF, 0xFF));
    // The three border colours not chosen show what the table draws.
    EXPECT_EQ(middle(d.tbiBorderColor), qRgb(0, 0, 0));
    EXPECT_EQ(middle(d.tbiLightColor), qRgb(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(middle(d.tbiDarkColor), qRgb(0x80, 0x80, 0x80));
    return true;
  }));
  EXPECT_EQ(doc.table()->Color, clWindow);
}

TEST_F(TableDialogs, CellPropertiesApplyToTheRectangle) {
  TableDoc doc(2, 3);
  // Without a rectangle the cell command does nothing; no table, nothing.
  EXPECT_FALSE(EditTableProperties({&doc.d, doc.table(), {}}, true, nullptr,
                                   [](TfrmTableProperty&) { ADD_FAILURE() << "shown"; return true; }));
  EXPECT_FALSE(EditTableProperties({&doc.d, nullptr, {0, 0, 1, 1}}, false, nullptr, {}));
  // Table properties without cells: the cells page stays hidden.
  EditTableProperties({&doc.d, doc.table(), {}}, false, nullptr, [](TfrmTableProperty& d) {
    EXPECT_FALSE(d.PageControl1->isTabVisible(1));
    return false;
  });
  const QByteArray start = doc.bytes();
  // In a 2 by 3 table, the range at (0,0) with 2 columns and 2 rows covers columns 0 and 1 of both
  // rows, and column 2 must stay untouched.
  ASSERT_TRUE(EditTableProperties(doc.at(0, 0, 2, 2), true, nullptr, [](TfrmTableProperty& d) {
    EXPECT_TRUE(d.PageControl1->isTabVisible(1));
    EXPECT_EQ(d.PageControl1->currentIndex(), 1);
    EXPECT_EQ(d.CellHAlign, 0);  // the cell's paragraph is left-aligned
    d.SetCellColor(0x00FF00);
    d.SetCellBorderColor(0x0000FF);
    d.SetCellDarkColor(0x000080);
    d.cbCellAlignVer->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which a QComboBox sends only for a user's choice,
    // so the test emits it to run the dialog's handler.
    emit d.cbCellAlignVer->activated(3);
    d.cbCellAlignHor->setCurrentIndex(3);
    emit d.cbCellAlignHor->activated(3);
    return true;
  }));
  TRVTableItemInfo* t = doc.table();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << r << "," << c);
      const TRVTableCellData* cell = t->GetCell(r, c);
      const bool in = c < 2;
      EXPECT_EQ(cell->Color, in ? TColor(0x00FF00) : clNone);
      // Vertical index 3 comes out as rvcBottom and horizontal index 3 as rvaCenter for every
      // paragraph in the rectangle.
      EXPECT_EQ(cell->VAlign, in ? int(rvcBottom) : int(rvcVDefault));
      // Each cell's BorderColor and TVLDColor take the chosen dark colour, and BorderLightColor
      // takes the chosen cell border colour.
      EXPECT_EQ(cell->BorderColor, in ? TColor(0x000080) : clNone);
      EXPECT_EQ(cell->BorderLightColor, in ? TColor(0x0000FF) : clNone);
      EXPECT_EQ(cell->TVLDColor, in ? TColor(0x000080) : clNone);
      EXPECT_EQ(doc.style->ParaStyles().Items(cell->GetItem(0)->ParaNo)->Alignment, in ? rvaCenter : rvaLeft);
    }
  EXPECT_EQ(t->CellBorderStyle, rvtbLoweredColor);
  // Reopened: the top-left cell's values as chosen.
  EditTableProperties(doc.at(0, 0), true, nullptr, [](TfrmTableProperty& d) {
    EXPECT_EQ(d.CellColor(), TColor(0x00FF00));
    EXPECT_EQ(d.CellDarkColor(), TColor(0x000080));
    EXPECT_EQ(d.CellLightColor(), clNone);
    // The reopened dialog reports the vertical alignment as 2, not the combo index 3 chosen, while
    // the horizontal combo is back at index 3.
    EXPECT_EQ(d.CellVAlign, 2);
    EXPECT_EQ(d.CellHAlign, int(rvaCenter));
    EXPECT_EQ(d.cbCellAlignHor->currentIndex(), 3);
    return false;
  });
  // The cells' colours and alignment come back with one Undo too.
  doc.d.Undo();
  EXPECT_EQ(doc.bytes(), start);
  EXPECT_FALSE(doc.d.CanUndo());
}

TEST_F(TableDialogs, CellColoursLayOutNoCellAgain) {
  // Colours of a rectangle of cells show at the next paint: neither the
  // command nor its undo and redo lay out a cell, so a cell far from the
  // rectangle keeps the lines it had, even when its text changed behind the
  // table's back.
  TableDoc doc(8, 4);
  TRVTableItemInfo* t = doc.table();
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 4; ++c) {
      t->GetCell(r, c)->Clear();
      // Each cell gets its own text, "cell " followed by r × 4 + c, so (7,3) holds "cell 31".
      t->GetCell(r, c)->AddTextItem("cell " + QByteArray::number(r * 4 + c), 0, 0);
    }
  // Changed and then Format lay out the whole table with the new texts before the lines of the far
  // cell are recorded.
  t->Changed();
  doc.d.Format();
  TRVTableCellData* far = t->GetCell(7, 3);
  auto linesOfFar = [&] {
    QByteArray out;
    test::AppendLinesOf(out, t->LayoutData(*far));
    return out;
  };
  const QByteArray farLines = linesOfFar();
  const QByteArray farText = far->GetItemTextRaw(0);
  // The text changes without a new layout, so any layout of the far cell from here on would give
  // lines different from farLines.
  far->SetItemTextRaw(0, "a much longer text than the cell had, wrapping over several lines of its column");
  const QByteArray start = doc.bytes();
  // The rectangle covers rows 1–2 and columns 1–2, so (2,2) is inside and (3,2) just below it.
  ASSERT_TRUE(EditTableProperties(doc.at(1, 1, 2, 2), true, nullptr, [](TfrmTableProperty& d) {
    d.SetCellColor(0x00FF00);
    d.SetCellDarkColor(0x000080);
    // The paragraphs keep their alignment.
    d.cbCellAlignHor->setCurrentIndex(0);
    // Index 0 of the horizontal combo keeps each paragraph's alignment.
    emit d.cbCellAlignHor->activated(0);
    return true;
  }));
  const QByteArray changed = doc.bytes();
  EXPECT_EQ(t->GetCell(2, 2)->Color, TColor(0x00FF00));
  EXPECT_EQ(t->GetCell(3, 2)->Color, clNone);
  EXPECT_EQ(linesOfFar(), farLines) << "changed";
  doc.d.Undo();
  EXPECT_EQ(doc.bytes(), start);
  EXPECT_EQ(linesOfFar(), farLines) << "undone";
  doc.d.Redo();
  EXPECT_EQ(doc.bytes(), changed);
  EXPECT_EQ(linesOfFar(), farLines) << "redone";
  // With its own text back, the table lays out as a full pass would.
  far->SetItemTextRaw(0, farText);
  const QByteArray laidOut = test::LayoutOf(doc.d);
  EXPECT_EQ(laidOut, test::FullLayoutOf(doc.d));
}

}  // namespace
}  // namespace tavolin
