#include "forms/textbox/wEditorTextTable.h"

#include <QAction>
#include <QChildEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QToolBar>

#include <memory>
#include <vector>

#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wTableNew.h"
#include "model/cwUndoRedo.h"
#include "model/gwCommonFunc.h"
#include "model/dwWebComponent.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

namespace {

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

// Shows the rectangle a command left selected.
void selectCells(TRVTableItemInfo& t, const TTableCellRange& r) {
  if (r.IsEmpty() || r.TopRow + r.RowCount > t.RowCount() || r.LeftCol + r.ColCount > t.ColCount()) return;
  t.Select(r.TopRow, r.LeftCol, r.RowCount - 1, r.ColCount - 1);
}

// The editors from the one holding a table out to the window's: cell
// editors of enclosing tables hold nested ones.
std::vector<TCustomRichTextEdit*> editorsOutward(TCustomRichTextEdit* editor) {
  std::vector<TCustomRichTextEdit*> out;
  for (TCustomRichTextEdit* e = editor; e;) {
    out.push_back(e);
    auto* cell = qobject_cast<TRVTableInplaceEdit*>(e);
    e = cell ? cell->Outer() : nullptr;
  }
  return out;
}

// The least move of a view [viewLo, viewLo + size) along one side that
// shows [lo, hi): wholly when it fits; when longer than the view, a part of
// it is enough (its near end when none shows).
int leastScroll(int lo, int hi, int viewLo, int size) {
  const int viewHi = viewLo + size;
  if (hi - lo <= size) {
    if (lo < viewLo) return lo;
    if (hi > viewHi) return hi - size;
    return viewLo;
  }
  if (hi <= viewLo) return hi - size;
  if (lo >= viewHi) return lo;
  return viewLo;
}

// The rectangle of cells in the document of the window's editor, or an
// empty one.
QRect cellsInRoot(TCustomRichTextEdit& root, TCustomRichTextEdit& holder, TRVTableItemInfo& t,
                  const TTableCellRange& r) {
  if (r.IsEmpty() || r.TopRow + r.RowCount > t.RowCount() || r.LeftCol + r.ColCount > t.ColCount()) return {};
  int no = 0, left = 0, top = 0;
  TRVEditRVData* d = holder.RVData();
  if (!d->GetItemPlace(&t, no, left, top)) return {};
  QRect box;
  for (const auto& [row, col] : {std::pair{r.TopRow, r.LeftCol},
                                 std::pair{r.TopRow + r.RowCount - 1, r.LeftCol + r.ColCount - 1}}) {
    int mr = row, mc = col;
    const TRVTableCellData* cell = t.GetCell(row, col);
    if (!cell) cell = t.Rows.GetCoveringCell(row, col, mr, mc);
    if (!cell) return {};
    box |= QRect(left + cell->Left(), top + cell->Top(), cell->Width(), cell->Height);
  }
  // From the holder's document through the views out to the window's.
  box.translate(-d->GetHOffs(), -d->GetVOffs());
  box.moveTopLeft(holder.viewport()->mapTo(root.viewport(), box.topLeft()));
  return box.translated(root.RVData()->GetHOffs(), root.RVData()->GetVOffs());
}

// Puts the window's view back where it was before a command (as far as the
// document's new size allows), then scrolls it the least that shows the
// cells the command left selected.
void restoreView(TCustomRichTextEdit& root, QPoint view, const QRect& cells) {
  root.SetHPos(view.x());
  root.SetVPos(view.y(), true);
  if (cells.isEmpty()) return;
  const QWidget* vp = root.viewport();
  const int step = std::max(1, root.VSmallStep());
  const int x = leastScroll(cells.left(), cells.left() + cells.width(), root.HPos(), vp->width());
  const int y = leastScroll(cells.top(), cells.top() + cells.height(), root.VPos() * step, vp->height());
  root.SetHPos(x);
  // Whole steps that still show the edge scrolled to.
  if (y != root.VPos() * step) root.SetVPos(y > root.VPos() * step ? (y + step - 1) / step : y / step, true);
}

void runTableAction(TfrmEditorText& w, int code) {
  TTableCommandTarget target = WindowTableTarget(w);
  auto* editor = target.Doc ? qobject_cast<TCustomRichTextEdit*>(target.Doc->RichText()) : nullptr;
  if (!target.Table || !editor) {
    // Outside a table the commands cannot act; the selection handler keeps
    // them disabled, and a shortcut that still arrives only beeps.
    w.rvEditor->Beep();
    return;
  }
  if (!editor->CanChange()) {
    editor->Beep();
    return;
  }
  // The view stays where it is: the caret of the document waits beside the
  // table while its cells change, and showing it would take the view to the
  // table's end.
  TCustomRichTextEdit& root = *w.rvEditor;
  const QPoint view(root.HPos(), root.VPos());
  TTableCellRange selection;
  bool done = false;
  {
    std::vector<std::unique_ptr<TRVKeepView>> held;
    for (TCustomRichTextEdit* e : editorsOutward(editor)) held.push_back(std::make_unique<TRVKeepView>(*e->RVData()));
    const int itemNo = editor->RVData()->GetItemNo(target.Table);
    int data = 0;
    editor->BeginItemModify(itemNo, data);
    if (code >= 0) done = ExecuteTableCommand(target, code, &w, &selection);
    else done = EditTableProperties(target, code == -2, &w);
    editor->EndItemModify(itemNo, data);
    if (done) selectCells(*target.Table, selection);
    editor->Change();
  }
  // Unless the cells it left selected are out of view: then they show.
  restoreView(root, view, done ? cellsInRoot(root, *editor, *target.Table, selection) : QRect());
  UpdateTableActions(w);
  editor->viewport()->update();
}

// Cell editors open and close without moving the caret of the editor
// outside: the actions follow them as they show and hide.
class CellEditorWatch : public QObject {
 public:
  explicit CellEditorWatch(TfrmEditorText& w) : QObject(&w), w_(w) {}
  void watch(QWidget* viewport) { viewport->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::ChildAdded:
        // Still being made: what it is shows once it shows.
        if (QObject* child = static_cast<QChildEvent*>(e)->child(); child && child->isWidgetType())
          child->installEventFilter(this);
        break;
      case QEvent::FocusIn:
        // The editor outside takes the focus as the window shows or gets
        // active again: the cell being edited is where typing goes.
        if (o == w_.rvEditor && static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason)
          if (TCustomRichTextEdit* active = w_.rvEditor->GetActiveEditor(); active != w_.rvEditor && active->isVisible())
            active->setFocus(static_cast<QFocusEvent*>(e)->reason());
        break;
      case QEvent::Show:
      case QEvent::Hide:
        if (auto* ed = qobject_cast<TRVTableInplaceEdit*>(o)) {
          // Tables nested in the cell open their editors over its viewport.
          if (e->type() == QEvent::Show) watch(ed->viewport());
          // Later: an editor also hides while its table or document goes.
          if (!pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                  pending_ = false;
                  if (w_.TableMode()) UpdateTableActions(w_);
                },
                Qt::QueuedConnection);
          }
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  TfrmEditorText& w_;
  bool pending_ = false;
};

}  // namespace

TTableCommandTarget WindowTableTarget(TfrmEditorText& w) {
  TTableCommandTarget t;
  if (!w.rvEditor) return t;
  // The deepest editor whose caret stands on a table; while a cell is
  // edited, the caret of the editor outside stands after the cell's table.
  for (TCustomRichTextEdit* e = w.rvEditor->GetActiveEditor(); e && !t.Table;) {
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(e->GetCurrentItem())) {
      t.Doc = e->RVData();
      t.Table = table;
    } else if (auto* cell = qobject_cast<TRVTableInplaceEdit*>(e)) {
      e = cell->Outer();
    } else {
      e = nullptr;
    }
  }
  if (!t.Table && w.TableMode()) {
    // A table object's document holds its one table: the commands reach it
    // wherever the caret stands beside it.
    TRVEditRVData* d = w.rvEditor->RVData();
    for (int i = 0; i < d->ItemCount() && !t.Table; ++i)
      if (auto* x = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i))) {
        t.Doc = d;
        t.Table = x;
      }
  }
  // The selected cells, or the cell being edited.
  TTableCellRange& r = t.Range;
  if (t.Table && !t.Table->GetSelectionBounds(true, r.TopRow, r.LeftCol, r.ColCount, r.RowCount)) r = {};
  return t;
}

void UpdateTableActions(TfrmEditorText& w) {
  if (!w.Command("actTableInsert")) return;
  const TTableActionState s = GetTableActionState(WindowTableTarget(w));
  const std::pair<const char*, bool> states[] = {
      {"actTableInsert", s.InsertRowsCols}, {"actInsertRowA", s.InsertSingle}, {"actInsertRowB", s.InsertSingle},
      {"actInsertColL", s.InsertSingle},    {"actInsertColR", s.InsertSingle}, {"actMergeCells", s.MergeCells},
      {"actSplitCell", s.SplitCell},        {"actTableDelete", s.DeleteRowsCols}, {"actSelectCell", s.SelectCell},
      {"actSelectTable", s.SelectTable},    {"actTableProp", s.TableProp},     {"actCellProp", s.CellProp},
  };
  for (const auto& [name, on] : states) w.Command(name)->setEnabled(on);
}

void StartEditingTable(TfrmEditorText& w) {
  TCustomRichTextEdit* editor = nullptr;
  TRVTableItemInfo* table = nullptr;
  if (w.TableMode() && w.rvEditor->GetCurrentItemOfClass(editor, table)) {
    // The window opens at the document's top left, on the first cell:
    // whatever the view did while the window was being made (its view a
    // few pixels small, the caret after a new table at the table's end)
    // is not where the user starts.
    {
      TRVKeepView still(*w.rvEditor->RVData());
      table->EditCell(0, 0);
    }
    w.rvEditor->SetHPos(0);
    w.rvEditor->SetVPos(0, true);
  }
  UpdateTableActions(w);
  // The caret is in the first cell now: the font and paragraph tools show
  // its text, whatever the window showed for the box it edited before.
  w.rvEditorCurTextStyleChanged();
  w.rvEditorCurParaStyleChanged();
}

void AttachTableCommands(TfrmEditorText& w) {
  if (w.Command("actTableInsert")) return;
  for (const TableAction& a : kTableActions) {
    const int code = a.code;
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
  auto* watch = new CellEditorWatch(w);
  watch->watch(w.rvEditor->viewport());
  w.rvEditor->installEventFilter(watch);
  auto previous = w.rvEditor->OnSelect;
  w.rvEditor->OnSelect = [&w, previous](TCustomRichText* sender) {
    if (previous) previous(sender);
    if (w.TableMode()) UpdateTableActions(w);
  };
  UpdateTableActions(w);
}

bool RunTableEditor(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                    const TEditorWindowExec& exec) {
  if (!component || !item) return false;
  TfrmEditorText* window = TfrmEditorText::Instance();
  AttachTableCommands(*window);
  window->SetTableMode(true);
  window->LoadFromComponent(component, TextBoxGround(page, component));
  StartEditingTable(*window);
  PlaceEditorWindow(window, parent);
  const bool ok = exec ? exec(*window) : window->exec() == QDialog::Accepted;
  if (!ok) return false;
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
  if (!InsertNewTable(*window->rvEditor->RVData(), cols, rows, width)) return false;
  window->rvEditor->Format();
  StartEditingTable(*window);
  PlaceEditorWindow(window, parent);
  const bool ok = exec ? exec(*window) : window->exec() == QDialog::Accepted;
  if (!ok) return false;
  window->SaveToComponent(component, nullptr, true);
  component->SetWidth(window->TableWidth + 10);
  component->SetHeight(window->TableHeight + 15);
  return true;
}

}  // namespace tavolin
