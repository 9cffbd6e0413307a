// Insert > "T&able...": "New Table" gives the size, a table object arrives
// holding the table as the text-box editor stores it, sized to the table,
// shows in the design view and exports; one Undo takes it away.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>

#include "editor/EditorSiteFixture.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wTableNew.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

// Registers a ckTable insert dialog that runs RunTableInsertDialog with whatever function answer
// points to when the command fires, so the test can change the reply later without registering
// again.
struct TableDialogInstalled {
  explicit TableDialogInstalled(std::function<bool(TfrmTableNew&)>* answer) {
    // The lambda captures the pointer, not the function; reassigning the function at the caller
    // (as the test does before its second trigger) takes effect on the next trigger.
    EditorDialogs().inserts[ckTable] = [answer](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return RunTableInsertDialog(parent, c, *answer);
    };
  }
  // Members are constructed before the constructor body runs, so keepDialogs exists before the
  // ckTable entry is written and is destroyed together with this object.
  test::ScopedEditorDialogs keepDialogs;
};

}  // namespace

TEST(InsertTable, NewTableObjectFromTheDialogToTheExportedPage) {
  // The first reply returns false, which the dialog runner takes as Cancel.
  std::function<bool(TfrmTableNew&)> answer = [](TfrmTableNew&) { return false; };
  // The dialog is registered before the fixture builds the editor; the second test shows the
  // command is disabled when the dialogs are reset before the fixture is built.
  TableDialogInstalled installed(&answer);
  test::EditorSiteFixture f("select.wss");
  QAction* command = f.editor->action("actInsertTable");
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->isEnabled());
  EXPECT_EQ(command->text(), "T&able...");
  // The Insert menu offers it after the horizontal line.
  auto* insert = f.editor->findChild<QMenu*>("mInsert");
  ASSERT_NE(insert, nullptr);
  QStringList items;
  for (QAction* a : insert->actions()) items << a->text();
  const int at = items.indexOf("T&able...");
  // Requiring at >= 2 keeps items[at - 2] in range; on failure the whole menu is printed, joined
  // by '|'.
  ASSERT_GE(at, 2) << items.join('|').toStdString();
  EXPECT_EQ(items[at - 2], "Horizontal &Line");

  const int before = f.page()->GetComponentCount();
  const int undoBefore = f.undo()->Count();
  // A cancelled dialog must leave both the component count and the undo stack unchanged.
  command->trigger();  // cancelled
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  EXPECT_EQ(f.undo()->Count(), undoBefore);

  // Same variable the installed lambda points to, so this trigger answers OK with 2 rows and 4
  // columns.
  answer = [](TfrmTableNew& d) {
    d.SpinEdit_Rows->setValue(2);
    d.SpinEdit_Cols->setValue(4);
    return true;
  };
  command->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  // The new object is appended, so it sits at index before.
  TXMLWebComponent* c = f.page()->GetComponent(before);
  EXPECT_EQ(c->GetType(), ckTable);
  // The stored document holds the 2 x 4 table.
  TRVStyle sheet;
  // The stored document is loaded into a style sheet set up the same way as for the text-box
  // editor.
  SetupTextBoxStyle(sheet, clWindowText, "DejaVu Sans");
  TCustomRVData doc;
  doc.SetRVStyle(&sheet);
  ASSERT_EQ(LoadStoredDocument(doc, c), TStoredLoad::Loaded);
  const TRVTableItemInfo* t = nullptr;
  // Takes the first table item in the document and stops as soon as one is found.
  for (int i = 0; i < doc.ItemCount() && !t; ++i) t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount(), 2);
  EXPECT_EQ(t->ColCount(), 4);
  // Cell (1, 3) is the last cell of a 2 x 4 table, so this checks that a cell at the far corner
  // also got the 100-pixel width.
  EXPECT_EQ(t->GetCell(1, 3)->BestWidth, 100);
  // Four columns of 100 pixels and the borders, 10 more for the object.
  EXPECT_GT(c->GetWidth(), 4 * 100 + 10);
  // With four 100-pixel columns the width must lie strictly between 410 and 480.
  EXPECT_LT(c->GetWidth(), 4 * 100 + 80);
  EXPECT_GT(c->GetHeight(), 15);
  // The design view shows each object as an element whose id is "CMP-" followed by the component
  // id.
  EXPECT_NE(f.doc->getElementById("CMP-" + c->GetId()), nullptr);
  EXPECT_EQ(f.undo()->Count(), undoBefore + 1);

  const QString out = test::makeTempDir("tableexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  QFile page(out + f.page()->GetName() + DefaultExt);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  // A 2 x 4 table exports as 2 * 4 = 8 cells in 2 rows, counted without regard to case.
  EXPECT_EQ(html.count("<td", Qt::CaseInsensitive), 8) << html.toStdString();
  EXPECT_EQ(html.count("<tr", Qt::CaseInsensitive), 2);

  const QString id = c->GetId();
  // A single undo removes the object, so it can no longer be found by its id.
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  EXPECT_EQ(f.page()->FindComponent(id), nullptr);
}

TEST(InsertTable, CommandIsOffWithoutItsDialog) {
  // Replacing the registry with a default-constructed one leaves no table dialog in place before
  // the editor is built.
  EditorDialogs() = TEditorDialogs();
  test::EditorSiteFixture f("select.wss");
  ASSERT_NE(f.editor->action("actInsertTable"), nullptr);
  EXPECT_FALSE(f.editor->action("actInsertTable")->isEnabled());
}
