// Tables in the text-box editor window: a new table object made through
// the window, its table commands in the table toolbar and popup menu, Undo
// and Redo of a property change, and editing an existing table object,
// which grows the object to the table.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScreen>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QWindow>

#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/common/AttrUpdate.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "forms/textbox/wTableNew.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct TableWindowFixture {
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  TableWindowFixture() {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    old = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
  }
  ~TableWindowFixture() {
    TfrmEditorText::DestroyInstance();
    setMessageService(std::move(old));
  }
};

std::function<bool(TfrmTableNew&)> size(int rows, int cols) {
  return [=](TfrmTableNew& d) {
    d.SpinEdit_Rows->setValue(rows);
    d.SpinEdit_Cols->setValue(cols);
    return true;
  };
}

// The window in table mode, shown, holding a new rows x cols table.
TfrmEditorText* openNewTable(TXMLWebComponent* c, int rows, int cols) {
  TfrmEditorText* w = TfrmEditorText::Instance();
  AttachTableCommands(*w);
  w->SetTableMode(true);
  w->LoadFromComponent(c);
  EXPECT_TRUE(InsertNewTable(*w->rvEditor->RVData(), cols, rows, 0));
  w->rvEditor->Format();
  w->show();
  w->activateWindow();
  StartEditingTable(*w);
  settle();
  return w;
}

const char* const kTableActionNames[] = {"actTableInsert", "actInsertRowA", "actInsertRowB", "actInsertColL",
                                         "actInsertColR",  "actMergeCells", "actSplitCell",  "actTableDelete",
                                         "actSelectCell",  "actSelectTable", "actTableProp", "actCellProp"};

QString enabledTableActions(TfrmEditorText& w) {
  QStringList on;
  for (const char* name : kTableActionNames)
    if (w.Command(name)->isEnabled()) on << QString::fromLatin1(name);
  return on.join(' ');
}

}  // namespace

TEST(TableWindow, TableActionsFollowTheChosenCells) {
  TableWindowFixture f;
  auto c = f.site.GetPageAt(0)->NewComponent(ckTable);
  TfrmEditorText* w = openNewTable(c.get(), 3, 3);
  const QString all =
      "actTableInsert actInsertRowA actInsertRowB actInsertColL actInsertColR actMergeCells actSplitCell "
      "actTableDelete actSelectCell actSelectTable actTableProp actCellProp";
  const QString oneCell =
      "actTableInsert actInsertRowA actInsertRowB actInsertColL actInsertColR actSplitCell actTableDelete "
      "actSelectCell actSelectTable actTableProp actCellProp";
  struct Case {
    const char* what;
    std::function<void(TfrmEditorText&, TRVTableItemInfo&)> set;
    QString enabled;
  };
  const Case cases[] = {
      {"the first cell edited as the window opens", [](TfrmEditorText&, TRVTableItemInfo&) {}, oneCell},
      {"no cell chosen", [](TfrmEditorText&, TRVTableItemInfo& t) { t.CloseEditor(true); },
       "actSelectTable actTableProp"},
      {"caret in a cell", [](TfrmEditorText&, TRVTableItemInfo& t) { t.EditCell(1, 1); }, oneCell},
      {"two cells selected", [](TfrmEditorText&, TRVTableItemInfo& t) { t.Select(0, 0, 0, 1); }, all},
      {"a column selected", [](TfrmEditorText&, TRVTableItemInfo& t) { t.SelectCols(2, 1); }, all},
      {"one cell selected", [](TfrmEditorText&, TRVTableItemInfo& t) { t.Select(2, 2, 0, 0); }, oneCell},
      {"selection gone", [](TfrmEditorText&, TRVTableItemInfo& t) { t.Deselect(); }, "actSelectTable actTableProp"},
      {"caret in a cell of a read-only editor",
       [](TfrmEditorText& w, TRVTableItemInfo& t) {
         t.EditCell(2, 0);
         w.rvEditor->SetReadOnly(true);
         UpdateTableActions(w);
       },
       ""},
      {"editable again",
       [](TfrmEditorText& w, TRVTableItemInfo&) {
         w.rvEditor->SetReadOnly(false);
         UpdateTableActions(w);
       },
       oneCell},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.set(*w, tableOf(*w));
    settle();
    EXPECT_EQ(enabledTableActions(*w), k.enabled);
  }
  // A right click in the edited cell opens the table menu with the same actions.
  tableOf(*w).EditCell(1, 1);
  settle();
  {
    QWidget* cellView = tableOf(*w).CellEditor()->viewport();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), cellView->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(cellView, &menu);
    settle();
    EXPECT_TRUE(w->TablePopupMenu->isVisible());
    EXPECT_FALSE(w->EditorPopupMenu->isVisible());
    w->TablePopupMenu->hide();
  }
  // Select Cell keeps the edited cell selected; Select Table selects the
  // whole table item and no cell stays open.
  tableOf(*w).EditCell(1, 2);
  settle();
  w->Command("actSelectCell")->trigger();
  settle();
  int top = -1, left = -1, cols = 0, rows = 0;
  ASSERT_TRUE(tableOf(*w).GetSelectionBounds(false, top, left, cols, rows));
  EXPECT_EQ(QList<int>({top, left, cols, rows}), QList<int>({1, 2, 1, 1}));
  EXPECT_EQ(tableOf(*w).CellEditor(), nullptr);
  tableOf(*w).EditCell(0, 0);
  settle();
  w->Command("actSelectTable")->trigger();
  settle();
  EXPECT_EQ(tableOf(*w).CellEditor(), nullptr);
  EXPECT_FALSE(tableOf(*w).PartiallySelected());
  int s1, o1, s2, o2;
  w->rvEditor->GetSelectionBounds(s1, o1, s2, o2, true);
  const int tableNo = w->rvEditor->RVData()->GetItemNo(&tableOf(*w));
  EXPECT_EQ(QList<int>({s1, o1, s2, o2}), QList<int>({tableNo, 0, tableNo, 1}));
  // No table at the caret (text mode, a plain document): nothing can act,
  // and a shortcut that still arrives changes nothing.
  tableOf(*w).CloseEditor(true);
  w->SetTableMode(false);
  w->rvEditor->Clear();
  w->rvEditor->Format();
  UpdateTableActions(*w);
  EXPECT_EQ(enabledTableActions(*w), "");
  EXPECT_EQ(WindowTableTarget(*w).Table, nullptr);
  const int beeps = w->rvEditor->RVData()->BeepCount;
  w->Command("actInsertRowA")->setEnabled(true);
  w->Command("actInsertRowA")->trigger();
  EXPECT_EQ(w->rvEditor->RVData()->BeepCount, beeps + 1);
  EXPECT_FALSE(w->rvEditor->CanUndo());
}

TEST(TableWindow, CommandsActOnTheChosenCellsAsOneUndoStepEach) {
  TableWindowFixture f;
  auto c = f.site.GetPageAt(0)->NewComponent(ckTable);
  const QByteArray plain = "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |";
  // How the command finds its cells: the caret in "x"'s cell, or a selection.
  enum Chosen { Edited, SelectRow1Left2, SelectRow1Right2, SelectRow0, SelectCol2 };
  struct Case {
    const char* what;
    Chosen chosen;
    const char* action;
    std::function<void(TfrmTableSelectRowCol*)> dialog;
    QByteArray shape;
    QString texts;
    // Where editing goes on afterwards (row, column), when it does.
    std::pair<int, int> edited = {-1, -1};
  };
  auto rowCol = [](bool cols, int count) {
    return [=](TfrmTableSelectRowCol* d) {
      (cols ? d->rbInsertCol : d->rbInsertRow)->setChecked(true);
      d->SpinEdit_Numbers->setValue(count);
      d->accept();
    };
  };
  const Case cases[] = {
      {"row above", Edited, "actInsertRowA", {}, "C1x1 C1x1 C1x1 |" + plain, ",,/,,/,x,/,,"},
      {"row below", Edited, "actInsertRowB", {}, plain + "C1x1 C1x1 C1x1 |", ",,/,x,/,,/,,"},
      {"column left", Edited, "actInsertColL", {},
       "C1x1 C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 C1x1 |", ",,,/,,x,/,,,"},
      {"column right", Edited, "actInsertColR", {},
       "C1x1 C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 C1x1 |", ",,,/,x,,/,,,"},
      {"merge two cells", SelectRow1Left2, "actMergeCells", {},
       "C1x1 C1x1 C1x1 |C1x2 . C1x1 |C1x1 C1x1 C1x1 |", ",,/x,/,,"},
      {"split into three columns", Edited, "actSplitCell", rowCol(true, 3),
       "C1x1 C1x3 . . C1x1 |C1x1 C1x1 C1x1 C1x1 C1x1 |C1x1 C1x3 . . C1x1 |", ",,/,,,x,/,,"},
      {"delete the first row", SelectRow0, "actTableDelete", rowCol(false, 1),
       "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |", ",x,/,,", {0, 0}},
      {"delete the row of two selected cells", SelectRow1Right2, "actTableDelete", rowCol(false, 1),
       "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |", ",,/,,", {1, 0}},
      {"delete the edited cell's column", Edited, "actTableDelete", rowCol(true, 1),
       "C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |", ",/,/,", {1, 1}},
      {"delete the last column", SelectCol2, "actTableDelete", rowCol(true, 1),
       "C1x1 C1x1 |C1x1 C1x1 |C1x1 C1x1 |", ",/,x/,", {0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TfrmEditorText* w = openNewTable(c.get(), 3, 3);
    TRVTableItemInfo& t = tableOf(*w);
    t.EditCell(1, 1);
    settle();
    typeKeys("x");
    EXPECT_EQ(texts(t), ",,/,x,/,,");
    if (k.chosen == SelectRow1Left2) t.Select(1, 0, 0, 1);
    if (k.chosen == SelectRow1Right2) t.Select(1, 1, 0, 1);
    if (k.chosen == SelectRow0) t.SelectRows(0, 1);
    if (k.chosen == SelectCol2) t.SelectCols(2, 1);
    settle();
    ASSERT_TRUE(w->Command(k.action)->isEnabled());
    if (k.dialog) test::answerNextDialog<TfrmTableSelectRowCol>(k.dialog);
    w->Command(k.action)->trigger();
    settle();
    TRVTableItemInfo& after = tableOf(*w);
    EXPECT_EQ(shape(after), k.shape);
    EXPECT_EQ(texts(after), k.texts);
    EXPECT_TRUE(after.Rows.CheckInvariants().isEmpty());
    if (k.edited.first >= 0) {
      ASSERT_NE(after.CellEditor(), nullptr);
      EXPECT_EQ(std::make_pair(after.CellEditor()->Row(), after.CellEditor()->Col()), k.edited);
    }
    // One Undo takes the command back whole, the typing stays; Redo repeats it.
    w->rvEditor->Undo();
    settle();
    EXPECT_EQ(shape(tableOf(*w)), plain);
    EXPECT_EQ(texts(tableOf(*w)), ",,/,x,/,,");
    w->rvEditor->Redo();
    settle();
    EXPECT_EQ(shape(tableOf(*w)), k.shape);
    EXPECT_EQ(texts(tableOf(*w)), k.texts);
    // The next Undo goes further back: the typing.
    w->rvEditor->Undo();
    w->rvEditor->Undo();
    settle();
    EXPECT_EQ(texts(tableOf(*w)), ",,/,,/,,");
  }
  EXPECT_TRUE(f.boxes->boxes.isEmpty()) << f.boxes->texts().join('|').toStdString();
}

TEST(TableWindow, RowsAndColumnsInsertedWhileACellIsEditedKeepItsText) {
  TableWindowFixture f;
  auto c = f.site.GetPageAt(0)->NewComponent(ckTable);
  TfrmEditorText* w = openNewTable(c.get(), 2, 2);
  struct Case {
    const char* what;
    bool cols;
    QString texts;
  };
  const Case cases[] = {{"a row above", false, ",/,/,x"}, {"a column left", true, ",,/,,x"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TRVTableItemInfo& t = tableOf(*w);
    t.EditCell(1, 1);
    settle();
    typeKeys("x");
    if (k.cols) t.InsertCols(0, 1, 0);
    else t.InsertRows(0, 1, 0);
    settle();
    EXPECT_EQ(texts(tableOf(*w)), k.texts);
    w->rvEditor->Undo();
    settle();
    EXPECT_EQ(texts(tableOf(*w)), ",/,x");
    w->rvEditor->Undo();
    settle();
    EXPECT_EQ(texts(tableOf(*w)), ",/,");
  }
}

TEST(TableWindow, FormattingButtonsReachTheEditedCell) {
  TableWindowFixture f;
  auto c = f.site.GetPageAt(0)->NewComponent(ckTable);
  TfrmEditorText* w = openNewTable(c.get(), 2, 2);
  tableOf(*w).EditCell(0, 1);
  settle();
  typeKeys("word");
  TRVTableInplaceEdit* cell = tableOf(*w).CellEditor();
  ASSERT_NE(cell, nullptr);
  TRVStyle& sheet = *w->rvs;
  auto font = [&] { return sheet.TextStyles().Items(cell->RVData()->GetItemStyle(0))->Style; };
  auto alignment = [&] { return sheet.ParaStyles().Items(cell->RVData()->GetItemPara(0))->Alignment; };
  struct Case {
    const char* action;
    std::function<bool()> applied;
  };
  const Case cases[] = {
      {"actBold", [&] { return (font() & fsBold) != 0; }},
      {"actItalic", [&] { return (font() & fsItalic) != 0; }},
      {"actMiddleAlign", [&] { return alignment() == rvaCenter; }},
      {"actRightAlign", [&] { return alignment() == rvaRight; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    cell->SelectAll();
    EXPECT_FALSE(k.applied());
    w->Command(k.action)->trigger();
    settle();
    ASSERT_EQ(tableOf(*w).CellEditor(), cell);
    EXPECT_TRUE(k.applied());
    // Undo in the window takes it back inside the cell.
    w->Command("actUndo")->trigger();
    settle();
    EXPECT_FALSE(k.applied());
    w->Command("actRedo")->trigger();
    settle();
    EXPECT_TRUE(k.applied());
  }
  // The buttons follow the caret in the cells: bold and right-aligned here,
  // plain and left-aligned in a cell untouched.
  cell->SetSelectionBounds(0, 2, 0, 2);
  settle();
  EXPECT_TRUE(w->Command("actBold")->isChecked());
  EXPECT_TRUE(w->Command("actRightAlign")->isChecked());
  tableOf(*w).EditCell(1, 1);
  settle();
  typeKeys("x");
  EXPECT_FALSE(w->Command("actBold")->isChecked());
  EXPECT_TRUE(w->Command("actLeftAlign")->isChecked());
}

TEST(TableWindow, ClipboardCommandsWorkInTheEditedCell) {
  TableWindowFixture f;
  auto c = f.site.GetPageAt(0)->NewComponent(ckTable);
  TfrmEditorText* w = openNewTable(c.get(), 2, 2);
  QGuiApplication::clipboard()->clear();
  tableOf(*w).EditCell(0, 1);
  settle();
  typeKeys("word");
  tableOf(*w).CellEditor()->SelectAll();
  w->Command("actCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "word");
  // Paste in another cell; Cut takes the text out of the first.
  tableOf(*w).EditCell(1, 0);
  settle();
  ASSERT_TRUE(w->Command("actPaste")->isEnabled());
  w->Command("actPaste")->trigger();
  settle();
  EXPECT_EQ(texts(tableOf(*w)), ",word/word,");
  tableOf(*w).EditCell(0, 1);
  settle();
  tableOf(*w).CellEditor()->SelectAll();
  w->Command("actCut")->trigger();
  settle();
  EXPECT_EQ(texts(tableOf(*w)), ",/word,");
  // Undo in the window brings the cut text back into its cell.
  w->Command("actUndo")->trigger();
  settle();
  EXPECT_EQ(texts(tableOf(*w)), ",word/word,");
  // Select All selects the whole document, the table with it: the cell
  // being edited closes and the selection is the document's.
  ASSERT_NE(tableOf(*w).CellEditor(), nullptr);
  w->Command("actSelectAll")->trigger();
  settle();
  EXPECT_EQ(tableOf(*w).CellEditor(), nullptr);
  EXPECT_TRUE(w->rvEditor->SelectionExists());
  EXPECT_TRUE(w->rvEditor->GetSelText().contains("word"));
  EXPECT_TRUE(w->Command("actCopy")->isEnabled());
}

TEST(TableWindow, CellPropertiesColourTheChosenCellsAsOneUndoStep) {
  TableWindowFixture f;
  auto c = f.site.GetPageAt(0)->NewComponent(ckTable);
  TfrmEditorText* w = openNewTable(c.get(), 3, 3);
  auto colours = [&] {
    QStringList out;
    const TRVTableItemInfo& t = tableOf(*w);
    for (int r = 0; r < t.RowCount(); ++r)
      for (int col = 0; col < t.ColCount(); ++col) out << (t.GetCell(r, col)->Color == clNone ? "-" : "red");
    return out.join(' ');
  };
  // Without a cell the command is off and does nothing.
  tableOf(*w).CloseEditor(true);
  settle();
  EXPECT_FALSE(w->Command("actCellProp")->isEnabled());
  EXPECT_FALSE(EditTableProperties(WindowTableTarget(*w), true, w, [](TfrmTableProperty&) { return true; }));
  // Two cells of the middle row selected: both coloured, nothing else.
  tableOf(*w).Select(1, 1, 0, 1);
  settle();
  ASSERT_TRUE(w->Command("actCellProp")->isEnabled());
  bool onCells = false;
  test::answerNextDialog<TfrmTableProperty>([&](TfrmTableProperty* d) {
    onCells = d->PageControl1->currentIndex() == 1;
    d->SetCellColor(0x0000FF);
    d->accept();
  });
  w->Command("actCellProp")->trigger();
  EXPECT_TRUE(onCells);
  EXPECT_EQ(colours(), "- - - - red red - - -");
  w->rvEditor->Undo();
  EXPECT_EQ(colours(), "- - - - - - - - -");
  w->rvEditor->Redo();
  EXPECT_EQ(colours(), "- - - - red red - - -");
  // The edited cell counts as chosen; the dialog shows the alignment of
  // the caret's paragraph in it.
  tableOf(*w).EditCell(0, 0);
  settle();
  w->Command("actMiddleAlign")->trigger();
  int shownAlign = -2;
  test::answerNextDialog<TfrmTableProperty>([&](TfrmTableProperty* d) {
    shownAlign = d->CellHAlign;
    d->SetCellColor(0x0000FF);
    d->accept();
  });
  w->Command("actCellProp")->trigger();
  EXPECT_EQ(shownAlign, int(rvaCenter));
  EXPECT_EQ(colours(), "red - - - red red - - -");
  w->hide();
}

TEST(TableWindow, NewTableObjectThroughTheWindowWithItsCommands) {
  TableWindowFixture f;
  auto made = f.site.GetPageAt(0)->NewComponent(ckTable);
  TXMLWebComponent* c = made.get();
  // Cancel in New Table: the window never opens.
  bool shown = false;
  EXPECT_FALSE(RunTableInsertInWindow(nullptr, c, [](TfrmTableNew&) { return false; },
                                      [&](TfrmEditorText&) { return shown = true; }));
  EXPECT_FALSE(shown);

  int padding = -1;
  ASSERT_TRUE(RunTableInsertInWindow(nullptr, c, size(3, 3), [&](TfrmEditorText& w) {
    shown = true;
    EXPECT_TRUE(w.TableMode());
    EXPECT_EQ(w.windowTitle(), "Table Editor");
    QStringList tools;
    for (QAction* a : w.toolbarTable->actions()) tools << a->text();
    EXPECT_EQ(tools.join('|'), "Insert Rows or Columns..|Delete Rows or Columns..|Merge Cells|Split Cell...|"
                               "&Table Properties...|C&ell Properties...");
    QStringList popup;
    for (QAction* a : w.TablePopupMenu->actions())
      if (!a->isSeparator()) popup << a->text();
    EXPECT_TRUE(popup.contains("Insert Rows or Columns..")) << popup.join('|').toStdString();
    EXPECT_TRUE(popup.contains("Select T&able"));
    // Editing starts in the first cell: one cell cannot be merged, its
    // properties can be edited.
    EXPECT_FALSE(w.Command("actMergeCells")->isEnabled());
    EXPECT_TRUE(w.Command("actCellProp")->isEnabled());
    EXPECT_TRUE(w.Command("actTableProp")->isEnabled());
    TTableCommandTarget t = WindowTableTarget(w);
    if (!t.Table) {
      ADD_FAILURE() << "no table in the window";
      return false;
    }
    EXPECT_EQ(t.Table->RowCount(), 3);
    EXPECT_FALSE(w.rvEditor->CanUndo());  // the new table cannot be undone away
    // Table Properties through the toolbar action; Undo and Redo step through it.
    test::answerNextDialog<TfrmTableProperty>([](TfrmTableProperty* d) {
      d->SpinEdit_CellPadding->setValue(5);
      d->accept();
    });
    w.Command("actTableProp")->trigger();
    EXPECT_EQ(WindowTableTarget(w).Table->CellPadding, 5);
    EXPECT_TRUE(w.rvEditor->CanUndo());
    w.rvEditor->Undo();
    EXPECT_EQ(WindowTableTarget(w).Table->CellPadding, 1);
    w.rvEditor->Redo();
    padding = WindowTableTarget(w).Table->CellPadding;
    return true;
  }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(padding, 5);
  // Sized to the table: three columns of 100 pixels and the borders.
  TfrmEditorText* w = TfrmEditorText::Instance();
  EXPECT_EQ(c->GetWidth(), w->TableWidth + 10);
  EXPECT_EQ(c->GetHeight(), w->TableHeight + 15);
  EXPECT_GT(w->TableWidth, 300);
  EXPECT_FALSE(c->GetRvf().isEmpty());
  EXPECT_TRUE(c->GetExportHtml().contains("<TD", Qt::CaseInsensitive));
  f.site.GetPageAt(0)->AddComponent(std::move(made));

  // Editing the object: wider spacing grows the table, and the object with it.
  const int oldWidth = c->GetWidth();
  WItemComponent item(c->GetId());
  ASSERT_TRUE(RunTableEditor(nullptr, nullptr, c, &item, [](TfrmEditorText& w) {
    EXPECT_TRUE(w.TableMode());
    TTableCommandTarget t = WindowTableTarget(w);
    EXPECT_EQ(t.Table->CellPadding, 5);
    EXPECT_TRUE(EditTableProperties(t, false, &w, [](TfrmTableProperty& d) {
      d.SpinEdit_CellSpacing->setValue(40);
      return true;
    }));
    w.rvEditor->Format();
    return true;
  }));
  EXPECT_TRUE(AttributeListHas(&item.Items, "rvf"));
  ASSERT_TRUE(AttributeListHas(&item.Items, "width"));
  EXPECT_GT(AttrListNewValue(item.Items, "width").toInt(), oldWidth);
  EXPECT_EQ(AttrListNewValue(item.Items, "width").toInt(), w->TableWidth + 10);
  // Nothing written until the item runs.
  EXPECT_EQ(c->GetWidth(), oldWidth);
  // A cancelled edit records nothing.
  WItemComponent cancelled(c->GetId());
  EXPECT_FALSE(RunTableEditor(nullptr, nullptr, c, &cancelled, [](TfrmEditorText&) { return false; }));
  EXPECT_TRUE(cancelled.Items.isEmpty());
}

// Both ways into the table window, and the text box's, make the main window
// its owner (the window manager stacks it with that window), centre it on
// the main window but keep it on the screen, also when the main window sits
// in a corner.
TEST(TableWindow, TheWindowOpensOwnedByTheMainWindowInsideTheScreen) {
  TableWindowFixture f;
  QWidget main;
  main.setGeometry(0, 0, 200, 150);
  auto made = f.site.GetPageAt(0)->NewComponent(ckTable);
  TXMLWebComponent* c = made.get();
  main.show();
  auto inside = [&main](TfrmEditorText& w) {
    EXPECT_EQ(w.parentWidget(), &main);
    EXPECT_TRUE(w.isWindow());
    w.show();
    if (w.windowHandle() && main.windowHandle()) {
      EXPECT_EQ(w.windowHandle()->transientParent(), main.windowHandle());
    } else {
      ADD_FAILURE() << "no native windows";
    }
    const QScreen* screen = w.screen();
    if (!screen) return ADD_FAILURE() << "no screen", false;
    const QRect area = screen->availableGeometry();
    const QRect frame = w.frameGeometry();
    EXPECT_GE(frame.left(), area.left());
    EXPECT_GE(frame.top(), area.top());
    if (frame.width() <= area.width()) {
      EXPECT_LE(frame.right(), area.right());
    }
    w.hide();
    return true;
  };
  ASSERT_TRUE(RunTableInsertInWindow(&main, c, size(3, 3), inside));
  WItemComponent item(c->GetId());
  EXPECT_TRUE(RunTableEditor(&main, nullptr, c, &item, inside));
  // The text box's window, from a widget inside the main window.
  auto* inner = new QWidget(&main);
  auto text = f.site.GetPageAt(0)->NewComponent(ckText);
  bool asked = false;
  answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    asked = true;
    inside(*w);
    w->accept();
  });
  WItemComponent textItem(text->GetId());
  EXPECT_TRUE(RunTextBoxEditor(inner, f.site.GetPageAt(0), text.get(), &textItem));
  EXPECT_TRUE(asked);
  main.hide();
}

// A table object made without the window (New Table, then stored) is written
// as the window writes its boxes: the stored document carries its own style
// sheet, so it reads whole into any sheet, with the table in its protected
// paragraph.
TEST(TableWindow, TableObjectMadeWithoutTheWindowCarriesItsStyleSheet) {
  TableWindowFixture f;
  auto made = f.site.GetPageAt(0)->NewComponent(ckTable);
  TXMLWebComponent* c = made.get();
  ASSERT_TRUE(RunTableInsertDialog(nullptr, c, size(2, 3)));

  TRVStyle bare;
  bare.ParaStyles().Clear();
  bare.ParaStyles().Add();
  TCustomRVData doc;
  doc.SetRVStyle(&bare);
  ASSERT_EQ(LoadStoredDocument(doc, c), TStoredLoad::Loaded);
  const TRVTableItemInfo* t = nullptr;
  int itemNo = -1;
  for (int i = 0; i < doc.ItemCount() && !t; ++i)
    if ((t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i)))) itemNo = i;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ColCount(), 3);
  const TParaInfo* para = bare.ParaStyles().At(doc.GetItemPara(itemNo));
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(para->StyleName, "Protect Table");
  EXPECT_TRUE(para->Options & rvpaoReadOnly);
}
