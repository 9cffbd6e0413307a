/*
 * Adds table editing to the text editor window. Each entry of kTableActions becomes a window
 * command whose handler, runTableAction, finds the table through WindowTableTarget. The handler
 * wraps the change in BeginItemModify/EndItemModify and then refreshes which commands are enabled.
 * AttachTableCommands creates those commands once and places them on the table toolbar and the
 * popup menu. It also chains onto the editor's OnSelect handler. RunTableEditor and
 * RunTableInsertInWindow open the shared window in table mode on a component and write the result
 * back to it.
 */
#include "forms/wEditorTextTable.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "forms/wEditorText.h"
#include "forms/wTableNew.h"
#include "model/cwUndoRedo.h"
#include "model/gwCommonFunc.h"
#include "model/dwWebComponent.h"
#include "richtext/RichTextEdit.h"
#include "richtext/RVERVData.h"
#include "richtext/RVTable.h"

namespace tavolin {

namespace {

// One table command: its command name, menu caption, hint, image index, and what it runs.
struct TableAction {
  const char* name;
  const char* caption;
  const char* hint;
  int image;
  int code;  // a table command, or -1 table properties, -2 cell properties
};

const TableAction kTableActions[] = {
    {"actTableInsert", "Insert Rows or Columns..", "Insert Rows or Columns..", 25, tcInsertRowsCols},
    {"actInsertRowA", "Insert Row Above", "Insert Row Above", -1, tcInsertRowAbove},
    {"actInsertRowB", "Insert Row Below", "Insert Row Below", -1, tcInsertRowBelow},
    {"actInsertColL", "Insert Column to The Left", "Insert Column to The Left", -1, tcInsertColLeft},
    {"actInsertColR", "Insert Column to The Right", "Insert Column to The Right", -1, tcInsertColRight},
    {"actMergeCells", "Merge Cells", "Merge Cells", 27, tcMergeCells},
    {"actSplitCell", "Split Cell...", "Split Cell", 28, tcSplitCell},
    {"actTableDelete", "Delete Rows or Columns..", "Delete Rows or Columns..", 26, tcDeleteRowsCols},
    {"actSelectCell", "&Select Cell", "Select Cell", -1, tcSelectCell},
    {"actSelectTable", "Select T&able", "Select Table", -1, tcSelectTable},
    {"actTableProp", "&Table Properties...", "Table Properties", 29, -1},
    {"actCellProp", "C&ell Properties...", "Cell Properties", 30, -2},
};

// Runs one table command or properties dialog on the table at the caret. Afterwards it refreshes
// the enabled state and repaints.
void runTableAction(TfrmEditorText& w, int code) {
  TTableCommandTarget target = WindowTableTarget(w);
  // With no table found, the editor beeps and nothing changes.
  if (!target.Table) {
    // Outside a table the commands cannot act; the selection handler keeps
    // those that need cells disabled, the others say nothing is there.
    if (TRVEditRVData* d = w.rvEditor->RVData()) d->Beep();
    return;
  }
  TCustomRichTextEdit* editor = w.rvEditor->GetActiveEditor();
  // The active editor may belong to another document than the one holding the table. In that case
  // the top editor is used so the item number is looked up in the right document.
  if (editor->RVData() != target.Doc) editor = w.rvEditor;
  // A read-only editor leaves the table untouched.
  if (!editor->CanChange()) return;
  const int itemNo = editor->RVData()->GetItemNo(target.Table);
  int data = 0;
  // The command runs between BeginItemModify and EndItemModify on the table's item, with the same
  // data value passed to both.
  editor->BeginItemModify(itemNo, data);
  // Codes 0 and above are table commands. -1 opens table properties and -2 opens cell properties,
  // which is the code == -2 argument.
  if (code >= 0) ExecuteTableCommand(target, code, &w);
  else EditTableProperties(target, code == -2, &w);
  editor->EndItemModify(itemNo, data);
  // The command may have changed the rows, columns or merges, so the enabled state is read again.
  UpdateTableActions(w);
  editor->update();
}

}  // namespace

// Finds the table the commands act on. With no editor it returns an empty target.
TTableCommandTarget WindowTableTarget(TfrmEditorText& w) {
  TTableCommandTarget t;
  if (!w.rvEditor) return t;
  TCustomRichTextEdit* editor = nullptr;
  TRVTableItemInfo* table = nullptr;
  // The caret stands in or on a table, so that table and its document are used.
  if (w.rvEditor->GetCurrentItemOfClass(editor, table)) {
    t.Doc = editor->RVData();
    t.Table = table;
  } else if (w.TableMode()) {
    // A table object's document holds its one table: the commands reach it
    // wherever the caret stands beside it.
    TRVEditRVData* d = w.rvEditor->RVData();
    // The loop ends at the first table item, because the condition checks t.Table.
    for (int i = 0; i < d->ItemCount() && !t.Table; ++i)
      if (auto* x = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i))) {
        t.Doc = d;
        t.Table = x;
      }
  }
  // The selected cells come from the table's cell selection once the table
  // keeps one; until then no rectangle is chosen.
  return t;
}

// Does nothing until AttachTableCommands has created the commands.
void UpdateTableActions(TfrmEditorText& w) {
  if (!w.Command("actTableInsert")) return;
  const TTableActionState s = GetTableActionState(WindowTableTarget(w));
  // Only these five commands follow the table state. Inserting single rows or columns, selecting,
  // and table properties are not changed here.
  w.Command("actTableInsert")->setEnabled(s.InsertRowsCols);
  w.Command("actTableDelete")->setEnabled(s.DeleteRowsCols);
  w.Command("actSplitCell")->setEnabled(s.SplitCell);
  w.Command("actCellProp")->setEnabled(s.CellProp);
  w.Command("actMergeCells")->setEnabled(s.MergeCells);
}

void AttachTableCommands(TfrmEditorText& w) {
  // A second call returns here, so the shared window gets its commands, toolbar buttons and menu
  // entries only once.
  if (w.Command("actTableInsert")) return;
  for (const TableAction& a : kTableActions) {
    const int code = a.code;
    // The loop copies the code into the handler; the handler calls runTableAction on the window it
    // was attached to.
    w.AddCommand(a.name, QString::fromLatin1(a.caption), QString::fromLatin1(a.hint), a.image, {},
                 [&w, code] { runTableAction(w, code); });
  }
  for (const char* name : {"actTableInsert", "actTableDelete", "actMergeCells", "actSplitCell", "actTableProp",
                           "actCellProp"})
    w.toolbarTable->addAction(w.Command(name));
  QMenu* menu = w.TablePopupMenu;
  menu->addSeparator();
  QMenu* insert = menu->addMenu(QStringLiteral("Insert Rows or Columns.."));
  insert->setObjectName(QStringLiteral("mTableInsert"));
  for (const char* name : {"actInsertRowA", "actInsertRowB", "actInsertColL", "actInsertColR"})
    insert->addAction(w.Command(name));
  for (const char* name : {"actTableDelete", "actSplitCell", "actMergeCells"}) menu->addAction(w.Command(name));
  menu->addSeparator();
  for (const char* name : {"actSelectTable", "actSelectCell"}) menu->addAction(w.Command(name));
  menu->addSeparator();
  for (const char* name : {"actTableProp", "actCellProp"}) menu->addAction(w.Command(name));
  // The actions that need cells follow the selection.
  auto previous = w.rvEditor->OnSelect;
  w.rvEditor->OnSelect = [&w, previous](TCustomRichText* sender) {
    if (previous) previous(sender);
    // Outside table mode, selection changes leave the table commands as they are.
    if (w.TableMode()) UpdateTableActions(w);
  };
  // Sets the enabled state once for the current contents.
  UpdateTableActions(w);
}

bool RunTableEditor(QWidget* parent, TXMLWebPage*, TXMLWebComponent* component, WItemComponent* item,
                    const TEditorWindowExec& exec) {
  // Both a component and an item are required; otherwise nothing opens and the result is false.
  if (!component || !item) return false;
  TfrmEditorText* window = TfrmEditorText::Instance();
  // The commands must exist before SetTableMode and LoadFromComponent, so the later
  // UpdateTableActions call has actions to enable.
  AttachTableCommands(*window);
  window->SetTableMode(true);
  window->LoadFromComponent(component);
  UpdateTableActions(*window);
  if (parent) window->move(parent->window()->geometry().center() - window->rect().center());
  // A caller-supplied exec replaces the modal loop; otherwise acceptance of the window decides.
  const bool ok = exec ? exec(*window) : window->exec() == QDialog::Accepted;
  if (!ok) return false;
  // LinksChanged takes the result of saving back to the component.
  item->LinksChanged = window->SaveToComponent(component, &item->Items, false);
  item->FilesChanged = AttributeListHas(&item->Items, QStringLiteral("exporthtml"));
  // The object grows to the table; it never shrinks.
  if (component->GetWidth() < window->TableWidth)
    item->AddItem(component, QStringLiteral("width"), QString::number(window->TableWidth + 10));
  if (component->GetHeight() < window->TableHeight)
    item->AddItem(component, QStringLiteral("height"), QString::number(window->TableHeight + 15));
  return true;
}

bool RunTableInsertInWindow(QWidget* parent, TXMLWebComponent* component,
                            const std::function<bool(TfrmTableNew&)>& newTable, const TEditorWindowExec& exec) {
  if (!component) return false;
  // The dialog lives in its own scope, so it is closed and destroyed before the editor window
  // opens.
  int cols = 0, rows = 0, width = 0;
  {
    TfrmTableNew dialog(parent);
    const bool ok = newTable ? newTable(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return false;
    cols = dialog.GetColCount();
    rows = dialog.GetRowCount();
    width = dialog.GetTableWidth();
  }
  TfrmEditorText* window = TfrmEditorText::Instance();
  AttachTableCommands(*window);
  window->SetTableMode(true);
  window->LoadFromComponent(component);
  // If the new table cannot be inserted, the window is not shown and the result is false.
  if (!InsertNewTable(*window->rvEditor->RVData(), cols, rows, width)) return false;
  // The document is formatted before the enabled state is read and the window shown.
  window->rvEditor->Format();
  UpdateTableActions(*window);
  if (parent) window->move(parent->window()->geometry().center() - window->rect().center());
  const bool ok = exec ? exec(*window) : window->exec() == QDialog::Accepted;
  if (!ok) return false;
  window->SaveToComponent(component, nullptr, true);
  // Unlike RunTableEditor, the size is set outright from the table, with 10 added to the width and
  // 15 to the height.
  component->SetWidth(window->TableWidth + 10);
  component->SetHeight(window->TableHeight + 15);
  return true;
}

}  // namespace tavolin
