// Tables in the text-box editor window: a new table object made through
// the window, its table commands in the table toolbar and popup menu, Undo
// and Redo of a property change, and editing an existing table object,
// which grows the object to the table.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>

#include "ModalAnswer.h"
#include "forms/AttrUpdate.h"
#include "forms/wEditorText.h"
#include "forms/wEditorTextTable.h"
#include "forms/wTableNew.h"
#include "forms/wTableProp.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/RVTable.h"
#include "richtext/RichTextEdit.h"

using namespace tavolin;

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

}  // namespace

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
    // No cells chosen: the commands that need them are off, the table's are on.
    EXPECT_FALSE(w.Command("actMergeCells")->isEnabled());
    EXPECT_FALSE(w.Command("actCellProp")->isEnabled());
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
