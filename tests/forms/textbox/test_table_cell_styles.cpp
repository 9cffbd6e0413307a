// Formatting commands of the text-box editor window over tables: cells
// selected with a mouse drag take Bold and the alignment buttons, Select All
// carries a font into every cell with the text around, and the table and
// cell property dialogs leave a cell being edited open with what was typed
// in it still undoable.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolBar>

#include "forms/DialogKeys.h"
#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct CellStylesFixture {
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  std::shared_ptr<TXMLWebComponent> component;
  TfrmEditorText* w = nullptr;

  // A table box in table mode; with text, a text box whose text the
  // table follows.
  CellStylesFixture(int rows, int cols, const QString& text = QString()) {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    old = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
    component = site.GetPageAt(0)->NewComponent(text.isEmpty() ? ckTable : ckText);
    w = TfrmEditorText::Instance();
    AttachTableCommands(*w);
    w->SetTableMode(text.isEmpty());
    w->LoadFromComponent(component.get());
    w->show();
    w->activateWindow();
    if (!text.isEmpty()) {
      w->rvEditor->setFocus();
      settle();
      typeKeys(text);
    }
    EXPECT_TRUE(InsertNewTable(*w->rvEditor->RVData(), cols, rows, 0));
    w->rvEditor->Format();
    StartEditingTable(*w);
    settle();
  }
  ~CellStylesFixture() {
    TfrmEditorText::DestroyInstance();
    setMessageService(std::move(old));
  }
  TRVTableItemInfo& t() { return tableOf(*w); }
  TRVStyle& sheet() { return *w->rvs; }
  // Fills every cell by typing, Tab moving on, as a user would.
  void fill(const QStringList& words) {
    t().EditCell(0, 0);
    settle();
    for (int i = 0; i < words.size(); ++i) {
      typeKeys(words[i]);
      if (i + 1 < words.size()) key(Qt::Key_Tab);
    }
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    sendKey(k, mods);
    settle();
  }
  // The cell's document as shown (its editor's while it is edited).
  const TCustomRVData& doc(int r, int c) { return t().LayoutData(*t().GetCell(r, c)); }
  bool bold(int r, int c) { return sheet().TextStyles().Items(doc(r, c).GetItemStyle(0))->Style & fsBold; }
  int alignment(int r, int c) { return sheet().ParaStyles().Items(doc(r, c).GetItemPara(0))->Alignment; }
  // Mouse events on the window's editor at a point inside a cell.
  QPoint inCell(int r, int c) {
    TRVEditRVData* d = w->rvEditor->RVData();
    int no = 0, left = 0, top = 0;
    EXPECT_TRUE(d->GetItemPlace(&t(), no, left, top));
    const TRVTableCellData* cell = t().GetCell(r, c);
    return {left + cell->Left() + t().CellPadding + 3 - d->GetHOffs(),
            top + cell->Top() + t().CellPadding + 3 - d->GetVOffs()};
  }
  void drag(QPoint from, QPoint to) {
    QWidget* vp = w->rvEditor->viewport();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), b, held, Qt::NoModifier);
      QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    settle();
  }
  // A toolbar button pressed with the mouse, or the action when it has none.
  void press(const char* action) {
    QAction* a = w->Command(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    for (QToolBar* bar : w->findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(a); button && button->isVisible()) {
        const QPointF p(4, 4);
        QMouseEvent down(QEvent::MouseButtonPress, p, button->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, p, button->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(button, &down);
        QApplication::sendEvent(button, &up);
        settle();
        return;
      }
    a->trigger();
    settle();
  }
};

}  // namespace

TEST(TableCellStyles, BoldAndAlignRightReachCellsSelectedWithTheMouse) {
  CellStylesFixture f(2, 3);
  f.fill({"one", "two", "three", "four", "five", "six"});
  ASSERT_EQ(texts(f.t()), "one,two,three/four,five,six");
  f.drag(f.inCell(0, 0), f.inCell(0, 1));
  int top = -1, left = -1, cols = 0, rows = 0;
  ASSERT_TRUE(f.t().GetSelectionBounds(false, top, left, cols, rows));
  ASSERT_EQ(QList<int>({top, left, cols, rows}), QList<int>({0, 0, 2, 1}));
  ASSERT_EQ(f.t().CellEditor(), nullptr);
  const int steps = f.w->rvEditor->RVData()->UndoList->Count();

  f.press("actBold");
  EXPECT_TRUE(f.bold(0, 0));
  EXPECT_TRUE(f.bold(0, 1));
  EXPECT_FALSE(f.bold(0, 2));
  EXPECT_FALSE(f.bold(1, 0));
  EXPECT_EQ(f.w->rvEditor->RVData()->UndoList->Count(), steps + 1);
  f.press("actRightAlign");
  EXPECT_EQ(f.alignment(0, 0), rvaRight);
  EXPECT_EQ(f.alignment(0, 1), rvaRight);
  EXPECT_EQ(f.alignment(0, 2), rvaLeft);
  EXPECT_EQ(f.w->rvEditor->RVData()->UndoList->Count(), steps + 2);
  // The text stays as typed.
  EXPECT_EQ(texts(f.t()), "one,two,three/four,five,six");

  // Each Undo takes one command back from both cells.
  f.press("actUndo");
  EXPECT_EQ(f.alignment(0, 0), rvaLeft);
  EXPECT_EQ(f.alignment(0, 1), rvaLeft);
  EXPECT_TRUE(f.bold(0, 0));
  EXPECT_TRUE(f.bold(0, 1));
  f.press("actUndo");
  EXPECT_FALSE(f.bold(0, 0));
  EXPECT_FALSE(f.bold(0, 1));
  f.press("actRedo");
  EXPECT_TRUE(f.bold(0, 0));
  EXPECT_TRUE(f.bold(0, 1));
  EXPECT_FALSE(f.bold(0, 2));
  EXPECT_EQ(texts(f.t()), "one,two,three/four,five,six");
  EXPECT_TRUE(f.boxes->boxes.isEmpty()) << f.boxes->texts().join('|').toStdString();
}

TEST(TableCellStyles, SelectAllThenAFontChangesTheTextAroundAndInsideTheTable) {
  CellStylesFixture f(2, 2, QStringLiteral("start"));
  f.fill({"a", "b", "c", "d"});
  f.t().CloseEditor(true);
  TRVEditRVData* d = f.w->rvEditor->RVData();
  ASSERT_GE(d->GetItemNo(&f.t()), 1);
  ASSERT_EQ(d->GetItemTextRaw(0), QByteArray("start"));

  QComboBox* fonts = f.w->lsFonts;
  const QString before = f.sheet().TextStyles().Items(d->GetItemStyle(0))->FontName;
  int other = -1;
  for (int i = 0; i < fonts->count() && other < 0; ++i)
    if (fonts->itemText(i).compare(before, Qt::CaseInsensitive) != 0) other = i;
  ASSERT_GE(other, 0);
  const QString face = fonts->itemText(other);
  f.key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(f.w->rvEditor->SelectionExists());
  const int steps = d->UndoList->Count();
  // A pick from the font box's list.
  fonts->setCurrentIndex(other);
  emit fonts->activated(other);
  settle();
  auto faceOf = [&](const TCustomRVData& doc, int i) { return f.sheet().TextStyles().Items(doc.GetItemStyle(i))->FontName; };
  EXPECT_EQ(faceOf(*d, 0), face);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(faceOf(f.doc(r, c), 0), face) << r << c;
  EXPECT_EQ(d->UndoList->Count(), steps + 1);
  // One Undo gives every cell and the text its old font back.
  f.press("actUndo");
  EXPECT_EQ(faceOf(*d, 0), before);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(faceOf(f.doc(r, c), 0), before) << r << c;
  EXPECT_EQ(texts(f.t()), "a,b/c,d");
}

TEST(TableCellStyles, PropertyDialogsLeaveTheEditedCellOpenWithItsHistory) {
  struct Case {
    const char* what;
    const char* action;
    std::function<void(TfrmTableProperty*)> answer;
    std::function<bool(TRVTableItemInfo&)> changed;
  };
  const Case cases[] = {
      {"table padding", "actTableProp",
       [](TfrmTableProperty* d) {
         d->SetCellPadding(6);
         d->accept();
       },
       [](TRVTableItemInfo& t) { return t.CellPadding == 6; }},
      {"cell colour", "actCellProp",
       [](TfrmTableProperty* d) {
         d->SetCellColor(0x00FF00);
         d->accept();
       },
       [](TRVTableItemInfo& t) { return t.GetCell(1, 1)->Color == 0x00FF00; }},
      {"cell alignment", "actCellProp",
       [](TfrmTableProperty* d) {
         d->SetCellHAlign(1);
         d->accept();
       },
       [](TRVTableItemInfo& t) { return t.LayoutData(*t.GetCell(1, 1)).GetItemPara(0) != 0; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CellStylesFixture f(2, 2);
    f.t().EditCell(1, 1);
    settle();
    typeKeys("xy");
    TRVTableInplaceEdit* ed = f.t().CellEditor();
    ASSERT_NE(ed, nullptr);
    test::answerNextDialog<TfrmTableProperty>(k.answer);
    f.press(k.action);
    EXPECT_TRUE(k.changed(f.t()));
    // Still the same editor on the same cell, its text and caret as they were.
    ASSERT_EQ(f.t().CellEditor(), ed);
    EXPECT_EQ(std::make_pair(ed->Row(), ed->Col()), std::make_pair(1, 1));
    EXPECT_EQ(texts(f.t()), ",/,xy");
    EXPECT_EQ(ed->RVData()->GetCaretItemOffs(), 3);
    // The window coming back to the front hands the keys to the cell.
    f.w->activateWindow();
    f.w->rvEditor->setFocus(Qt::ActiveWindowFocusReason);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), ed);
    // Typing goes on in the cell; Undo takes back the typing, the
    // property change, then, a character at a time, what was typed before.
    typeKeys("z");
    EXPECT_EQ(texts(f.t()), ",/,xyz");
    f.press("actUndo");
    EXPECT_EQ(texts(f.t()), ",/,xy");
    EXPECT_TRUE(k.changed(f.t()));
    f.press("actUndo");
    EXPECT_FALSE(k.changed(f.t()));
    EXPECT_EQ(texts(f.t()), ",/,xy");
    f.press("actUndo");
    EXPECT_EQ(texts(f.t()), ",/,x");
    f.press("actUndo");
    EXPECT_EQ(texts(f.t()), ",/,");
    // Redo comes back the same way, the property change with it.
    for (int i = 0; i < 3; ++i) f.press("actRedo");
    EXPECT_EQ(texts(f.t()), ",/,xy");
    EXPECT_TRUE(k.changed(f.t()));
  }
}

// Clicking into a cell shows that cell's look on the tools at once.
TEST(TableCellStyles, TheToolsShowTheLookOfTheCellClickedInto) {
  CellStylesFixture f(2, 3);
  f.fill({"one", "two", "three", "four", "five", "six"});
  f.drag(f.inCell(0, 0), f.inCell(0, 1));
  f.press("actBold");
  f.press("actRightAlign");
  ASSERT_TRUE(f.bold(0, 0));
  const auto click = [&](int r, int c) { f.drag(f.inCell(r, c), f.inCell(r, c)); };
  struct Case {
    int r, c;
    bool bold;
    const char* align;
  };
  for (const Case& k : {Case{1, 0, false, "actLeftAlign"}, Case{0, 0, true, "actRightAlign"},
                        Case{0, 2, false, "actLeftAlign"}, Case{0, 1, true, "actRightAlign"},
                        Case{1, 2, false, "actLeftAlign"}}) {
    click(k.r, k.c);
    ASSERT_NE(f.t().CellEditor(), nullptr) << k.r << "," << k.c;
    EXPECT_EQ(f.w->Command("actBold")->isChecked(), k.bold) << k.r << "," << k.c;
    EXPECT_TRUE(f.w->Command(k.align)->isChecked()) << k.r << "," << k.c;
  }
}

// Leaving the table for the text around it shows that text's look again.
TEST(TableCellStyles, TheToolsFollowTheCaretOutOfTheTable) {
  CellStylesFixture f(1, 2, QStringLiteral("start"));
  f.fill({"a", "b"});
  f.drag(f.inCell(0, 0), f.inCell(0, 1));
  f.press("actBold");
  f.press("actRightAlign");
  ASSERT_TRUE(f.bold(0, 0));
  f.drag(f.inCell(0, 0), f.inCell(0, 0));
  ASSERT_TRUE(f.w->Command("actBold")->isChecked());
  TRVTableItemInfo* table = &f.t();
  TRVEditRVData* d = f.w->rvEditor->RVData();
  int no = 0, left = 0, top = 0;
  ASSERT_TRUE(d->GetItemPlace(d->GetItem(0), no, left, top));
  const QPoint inText(left + 3 - d->GetHOffs(), top + 3 - d->GetVOffs());
  f.drag(inText, inText);
  EXPECT_EQ(table->CellEditor(), nullptr);
  EXPECT_FALSE(f.w->Command("actBold")->isChecked());
  EXPECT_TRUE(f.w->Command("actLeftAlign")->isChecked());
}

// Alt and a letter reach one field or button at once in every dialog the
// table commands and the window's other "..." commands open while the caret
// stands in a table's cell (a table box, and a table in a text box), and in
// the dialogs those dialogs open in turn.
TEST(TableCellStyles, DialogsOpenedInACellShareNoAccessKey) {
  QStringList clashes, opened;
  for (const bool inText : {false, true}) {
    CellStylesFixture f(3, 3, inText ? QStringLiteral("Some text") : QString());
    QList<QAction*> commands;
    for (const char* name : {"actTableInsert", "actTableDelete", "actSplitCell", "actTableProp", "actCellProp"})
      commands << f.w->Command(name);
    for (QAction* a : f.w->findChildren<QAction*>())
      if (a->text().endsWith("...") && !commands.contains(a)) commands << a;
    const QString label = inText ? "table in text" : "table box";
    clashes += test::DialogAccessKeyClashes(
        commands,
        [&] {
          // The caret into the first cell, in a text box as a table box.
          f.t().EditCell(0, 0);
          UpdateTableActions(*f.w);
          settle();
        },
        &opened, label);
    const QStringList shown = opened.filter(label).replaceInStrings("&", "");
    for (const char* name : {"Insert Rows or Columns..", "Delete Rows or Columns..", "Split Cell...", "Table Properties...",
                             "Cell Properties..."})
      EXPECT_FALSE(shown.filter(name).isEmpty()) << label.toStdString() << ": " << name << "\n"
                                                 << shown.join("\n").toStdString();
  }
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}
