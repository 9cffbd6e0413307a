/*
 * Carries out the text-box editor's table commands on the rich-text table item: making and
 * inserting a new table, deciding which actions can act, running the row, column, cell and
 * selection commands, and reading and applying the properties dialog. Each command takes a
 * TTableCommandTarget. It checks that the table is still an item of the document and that the
 * document may change, closes the cell editor and drops the cell selection before the grid
 * changes, and afterwards lays the table's paragraph out again through reformatTable. The border
 * colours chosen in the dialog are kept in the table's tag by FormatTableColors and read back by
 * ParseTableColors when the dialog opens again.
 */
#include "forms/textbox/TableCommands.h"

#include <QList>
#include <QTabWidget>

#include <algorithm>

#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wTableNew.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"
#include "model/dwWebComponent.h"
#include "model/wCommonMessage.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "richtext/controls/RichTextEdit.h"

namespace tavolin {

namespace {

const QString kTooManyCells = QStringLiteral("A table can hold at most %1 cells.");

// The sizes are qint64 so that callers can pass a count grown by an insertion or a split without
// int overflow. For a 10-column table gaining 5 rows, the check is (rows + 5) × 10 against
// rvMaxTableCells. It returns true only after telling the user why.
bool tooMany(qint64 rows, qint64 cols, QWidget* parent) {
  if (rows * cols <= rvMaxTableCells) return false;
  ShowInfoMessageFor(parent, kTooManyCells.arg(rvMaxTableCells));
  return true;
}

// Lays the table's paragraph out again after a change.
void reformatTable(TRVEditRVData& doc, TRVTableItemInfo& table) {
  // GetItemNo gives a negative number once the table is no longer in the document. With no draw
  // items the document has never been formatted, so there is no layout to redo.
  const int itemNo = doc.GetItemNo(&table);
  if (itemNo < 0 || doc.DrawItems.Count() == 0) return;
  // The table's own changes marked what its layout has to redo: cells
  // whose content and width stayed keep their lines, and a change of
  // colours alone lays out nothing.
  doc.ReformatDrawRange(doc.ParaDrawRangeOf(itemNo, itemNo), 0);
}

// The paragraph style like paraNo with the given alignment, added when missing.
int paraWithAlignment(TRVStyle& style, int paraNo, int alignment) {
  // An out-of-range paraNo comes back unchanged. Otherwise a style like paraNo but with the wanted
  // alignment is reused. Only when none exists is a non-standard copy appended, and its index is
  // the new last one.
  TParaInfos& paras = style.ParaStyles();
  if (paraNo < 0 || paraNo >= paras.Count()) return paraNo;
  const int found = paras.FindStyleWithAlignment(paraNo, TRVAlignment(alignment));
  if (found >= 0) return found;
  TParaInfo* copy = paras.Add();
  copy->Assign(*paras.Items(paraNo));
  copy->Alignment = TRVAlignment(alignment);
  copy->Standard = false;
  return paras.Count() - 1;
}

// The rectangle must be non-empty and lie wholly inside the current grid. TopRow 2 with RowCount 2
// fits a 4-row table (2 + 2 ≤ 4) but not a 3-row one. The check matters because the range may be
// older than the table's last change.
bool rangeFits(const TRVTableItemInfo& t, const TTableCellRange& r) {
  return !r.IsEmpty() && r.TopRow + r.RowCount <= t.RowCount() && r.LeftCol + r.ColCount <= t.ColCount();
}

// The document may be changed: neither it nor the control showing it is read-only.
bool readOnly(TRVEditRVData& doc) {
  // The control is found with qobject_cast, so for a document not shown in a TCustomRichTextEdit
  // only its own ReadOnly flag counts.
  if (doc.ReadOnly) return true;
  auto* control = qobject_cast<TCustomRichTextEdit*>(doc.RichText());
  return control && control->GetReadOnly();
}

}  // namespace

// Each colour is written as a signed 32-bit decimal, joined by '-'. Border 5, light 7 and dark 9
// give "5-7-9", the only form ParseTableColors accepts.
QByteArray FormatTableColors(TColor border, TColor light, TColor dark) {
  return QByteArray::number(qint32(border)) + '-' + QByteArray::number(qint32(light)) + '-' +
         QByteArray::number(qint32(dark));
}

bool ParseTableColors(const QByteArray& tag, TColor& border, TColor& light, TColor& dark) {
  // Split at the first "-" and the next one; the numbers themselves are
  // never negative, so no sign can be mistaken for a separator.
  const int a = tag.indexOf('-');
  // b is the first '-' after a. Anything after b, including any further '-', goes into the third
  // number and makes its toLongLong fail.
  const int b = a < 0 ? -1 : tag.indexOf('-', a + 1);
  if (a < 0 || b < 0) return false;
  bool ok1 = false, ok2 = false, ok3 = false;
  const qint64 v1 = tag.left(a).toLongLong(&ok1);
  const qint64 v2 = tag.mid(a + 1, b - a - 1).toLongLong(&ok2);
  const qint64 v3 = tag.mid(b + 1).toLongLong(&ok3);
  // Every part must parse fully and lie between 0 and clNone inclusive, so a colour left at clNone
  // in the dialog survives the round trip. The outputs are written only when all three pass.
  auto valid = [](qint64 v) { return v >= 0 && v <= qint64(clNone); };
  if (!ok1 || !ok2 || !ok3 || !valid(v1) || !valid(v2) || !valid(v3)) return false;
  border = TColor(v1);
  light = TColor(v2);
  dark = TColor(v3);
  return true;
}

TRVTableItemInfo* CreateNewTable(TCustomRVData* doc, int cols, int rows, int width) {
  // The item's constructor takes rows before cols, the reverse of this function's order. cols must
  // be at least 1 for the division below; InsertNewTable checks this first.
  auto* t = new TRVTableItemInfo(rows, cols, doc);
  t->BorderStyle = rvtbRaisedColor;
  t->BorderColor = clGray;
  t->BorderLightColor = 0xC0C0C0;
  t->CellBorderStyle = rvtbLoweredColor;
  t->CellBorderColor = clGray;
  t->CellBorderLightColor = 0xC0C0C0;
  t->BorderWidth = 1;
  t->CellBorderWidth = 1;
  t->CellPadding = 1;
  t->CellVSpacing = t->CellHSpacing = 2;
  t->BorderVSpacing = t->BorderHSpacing = 2;
  // Integer division: a width of 500 over 3 columns gives each cell a BestWidth of 166. A width of
  // 0 or less gives 100.
  const int best = width > 0 ? width / cols : 100;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) t->GetCell(r, c)->BestWidth = best;
  return t;
}

int ProtectTableParaStyle(TRVStyle& style) {
  // The style starts as a copy of paragraph style 0 (or the defaults when there is none), renamed
  // and given the read-only, style-protect and no-returns options. An existing style equal in all
  // properties is reused, so every new table shares one style.
  TParaInfos& paras = style.ParaStyles();
  TParaInfo wanted;
  if (paras.Count() > 0) wanted.Assign(*paras.Items(0));
  wanted.StyleName = QStringLiteral("Protect Table");
  wanted.Options |= rvpaoReadOnly | rvpaoStyleProtect | rvpaoDoNotWantReturns;
  const int found = paras.FindEqualStyle(0, wanted, RVAllParaInfoProperties);
  if (found >= 0) return found;
  TParaInfo* added = paras.Add();
  added->Assign(wanted);
  added->Standard = false;
  return paras.Count() - 1;
}

bool InsertNewTable(TRVEditRVData& doc, int cols, int rows, int width) {
  // Empties both undo and redo lists and resets UndoDest. It runs whether or not the insertion
  // succeeded, so the group begun below goes as well.
  auto clearUndo = [&] {
    doc.UndoList->Clear();
    doc.RedoList->Clear();
    doc.UndoDest = 0;
  };
  // Rejected with a beep: no row or column, more cells than allowed, or a read-only document. The
  // product is taken in qint64 so a huge dialog value such as 100000 × 100000 cannot overflow.
  if (cols < 1 || rows < 1 || qint64(cols) * rows > rvMaxTableCells || doc.ReadOnly) {
    doc.Beep();
    return false;
  }
  TRVTableItemInfo* t = CreateNewTable(&doc, cols, rows, width);
  doc.BeginUndoGroup(rvukInsert);
  const bool ok = doc.InsertItem(t, "edittable", false);
  if (ok && doc.GetRVStyle()) {
    const int para = ProtectTableParaStyle(*doc.GetRVStyle());
    const int itemNo = doc.GetItemNo(t);
    // The table's paragraph is moved to the protect style as an undoable step in the same group.
    // The range is laid out again only when the document has already been formatted.
    if (itemNo >= 0 && t->ParaNo != para) {
      doc.UndoableSetParaRange(itemNo, itemNo, para);
      if (doc.DrawItems.Count() > 0) doc.ReformatDrawRange(doc.ParaDrawRangeOf(itemNo, itemNo), 0);
    }
  }
  // The new table is where editing starts: it cannot be undone away.
  clearUndo();
  // The document is marked changed only when the table went in.
  if (ok) doc.Change();
  return ok;
}

bool RunInsertTableDialog(QWidget* parent, TRVEditRVData& doc,
                          const std::function<bool(TfrmTableNew&)>& exec) {
  TfrmTableNew dialog(parent);
  // exec stands in for the modal run; only an accepted dialog goes on to insertion.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  return InsertNewTable(doc, dialog.GetColCount(), dialog.GetRowCount(), dialog.GetTableWidth());
}

bool RunTableInsertDialog(QWidget* parent, TXMLWebComponent* component,
                          const std::function<bool(TfrmTableNew&)>& exec) {
  if (!component) return false;
  TfrmTableNew dialog(parent);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // A local style sheet and document: the table is built in them the way a text box is built,
  // saved into the component, and both are destroyed on return.
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, TextBoxUnicodeFontName());
  TRVEditRVData doc;
  doc.SetRVStyle(&sheet);
  // Stored as the window stores its boxes: with its style sheet, and read
  // back by the window's rules.
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(TextBoxRVFOptions());
  // A fixed formatting width. EnsureNotEmpty and FormatEx give the empty document a paragraph and
  // draw items, so the insertion has a place to go and its relayout has something to work on.
  doc.AreaWidth = 2000;
  doc.EnsureNotEmpty();
  doc.FormatEx(false);
  if (!InsertNewTable(doc, dialog.GetColCount(), dialog.GetRowCount(), dialog.GetTableWidth())) {
    ShowInfoMessageFor(parent, QStringLiteral("The table could not be made."));
    return false;
  }
  // Formatted again so the table has a width and height when the component is sized below.
  doc.FormatEx(false);
  TextBoxPasses passes;
  SaveTextBoxContent(doc, component, nullptr, true, passes, clNone);
  // The first table item found sizes the component: a 300 × 80 table gives 310 × 95. Without one,
  // the component's size is left as it was.
  if (const TRVTableItemInfo* t = [&]() -> const TRVTableItemInfo* {
        for (int i = 0; i < doc.ItemCount(); ++i)
          if (auto* x = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i))) return x;
        return nullptr;
      }()) {
    component->SetWidth(t->GetWidth() + 10);
    component->SetHeight(t->GetHeight() + 15);
  }
  return true;
}

TRVTableItemInfo* TableAtCaret(TRVEditRVData& doc) {
  // Null for an empty document or when no draw item holds the caret. Only the item at the caret is
  // tested, so a caret in text beside a table gives null.
  if (doc.ItemCount() == 0 || doc.CaretDrawItemNo < 0) return nullptr;
  const int itemNo = doc.GetCaretItemNo();
  if (itemNo < 0 || itemNo >= doc.ItemCount()) return nullptr;
  return dynamic_cast<TRVTableItemInfo*>(doc.GetItem(itemNo));
}

TTableActionState GetTableActionState(const TTableCommandTarget& t) {
  TTableActionState s;
  // Every flag starts false, so a missing table, or one no longer in the document, enables
  // nothing.
  if (!t.Doc || !t.Table || t.Doc->GetItemNo(t.Table) < 0) return s;
  const bool canChange = !readOnly(*t.Doc);
  s.SelectTable = s.TableProp = canChange;
  // SelectTable and TableProp need only the table; the rest need a rectangle that fits. MergeCells
  // also asks the table whether that rectangle can merge. CanMergeRange takes the column count
  // before the row count.
  if (!rangeFits(*t.Table, t.Range)) return s;
  s.SelectCell = s.InsertRowsCols = s.InsertSingle = s.DeleteRowsCols = s.SplitCell = s.CellProp = canChange;
  s.MergeCells = canChange && t.Table->CanMergeRange(t.Range.TopRow, t.Range.LeftCol, t.Range.ColCount,
                                                     t.Range.RowCount, true);
  return s;
}

bool ExecuteTableCommand(const TTableCommandTarget& target, int code, QWidget* parent,
                         TTableCellRange* selection,
                         const std::function<bool(TfrmTableSelectRowCol&)>& exec) {
  TRVEditRVData* doc = target.Doc;
  TRVTableItemInfo* t = target.Table;
  if (!doc || !t || doc->GetItemNo(t) < 0) return false;
  if (readOnly(*doc)) {
    doc->Beep();
    return false;
  }
  const TTableCellRange r = target.Range;
  const bool hasRange = rangeFits(*t, r);
  // The out selection is cleared first, so every early return leaves it empty.
  if (selection) *selection = TTableCellRange{};
  // The grid is about to change: the edited cell goes back into the table
  // (its typing stays an undo step of its own) and the selected cells are
  // let go, as their positions may not survive the change.
  auto letGo = [&] {
    t->CloseEditor(true);
    if (t->PartiallySelected()) t->Deselect();
  };
  auto runDialog = [&](int mode, int& choice, int& count) {
    TfrmTableSelectRowCol dialog(parent);
    dialog.SetMode(mode);
    const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
    // Choice and count are read even after Cancel, but callers stop as soon as ok is false.
    choice = dialog.GetChoice();
    count = dialog.GetCount();
    return ok;
  };
  auto select = [&](int top, int left, int cols, int rows) {
    if (selection) *selection = TTableCellRange{top, left, cols, rows};
  };
  // Rows above / below, columns left / right of the rectangle, as copies of its edge.
  // The table does it from its selection: the chosen rectangle becomes that.
  auto insert = [&](int choice, int count) {
    // m and n are the sizes before inserting. The limit is checked on rows for choices 1–2 and on
    // columns otherwise. Select receives the rectangle as its top-left plus RowCount − 1 and
    // ColCount − 1.
    const int m = t->RowCount(), n = t->ColCount();
    if (choice <= 2 ? tooMany(qint64(m) + count, n, parent) : tooMany(m, qint64(n) + count, parent)) return false;
    t->Select(r.TopRow, r.LeftCol, r.RowCount - 1, r.ColCount - 1);
    bool ok = false;
    switch (choice) {
      case 1: ok = t->InsertRowsAbove(count); break;
      case 2: ok = t->InsertRowsBelow(count); break;
      case 3: ok = t->InsertColsLeft(count); break;
      default: ok = t->InsertColsRight(count); break;
    }
    if (t->PartiallySelected()) t->Deselect();
    if (!ok) return false;
    // The new selection is the inserted band across the whole table. With rows 2–3 chosen (TopRow
    // 2, RowCount 2) and one row inserted below, it is row 4, columns 0 to n − 1. m still holds
    // the row count, which a column insertion leaves unchanged.
    if (choice <= 2) select(choice == 1 ? r.TopRow : r.TopRow + r.RowCount, 0, n, count);
    else select(0, choice == 3 ? r.LeftCol : r.LeftCol + r.ColCount, count, m);
    return true;
  };
  bool done = false, deletedRows = false, wasEditing = false;
  switch (code) {
    case tcInsertRowsCols:
    case tcInsertRowAbove:
    case tcInsertRowBelow:
    case tcInsertColLeft:
    case tcInsertColRight: {
      if (!hasRange) {
        doc->Beep();
        return false;
      }
      // For the single-insert codes the code itself is the choice, since its values 1–4 are the
      // cases of insert's switch, and the count is 1. Only tcInsertRowsCols asks the dialog.
      int choice = code, count = 1;
      if (code == tcInsertRowsCols && !runDialog(TfrmTableSelectRowCol::tmInsert, choice, count))
        return false;
      letGo();
      done = insert(choice, count);
      break;
    }
    case tcMergeCells: {
      if (!hasRange || !t->CanMergeRange(r.TopRow, r.LeftCol, r.ColCount, r.RowCount, true)) {
        doc->Beep();
        return false;
      }
      letGo();
      doc->BeginUndoGroup(rvukModifyItem);
      // Group mode makes the merge and the removal of emptied rows and columns one undo step.
      doc->SetUndoGroupMode(true);
      t->Select(r.TopRow, r.LeftCol, r.RowCount - 1, r.ColCount - 1);
      done = t->MergeSelectedCells(true);
      if (t->PartiallySelected()) t->Deselect();
      // Rows and columns left without a cell of their own go.
      t->DeleteEmptyRows();
      t->DeleteEmptyCols();
      doc->SetUndoGroupMode(false);
      // The merged cell is what stays selected.
      select(std::min(r.TopRow, t->RowCount() - 1), std::min(r.LeftCol, t->ColCount() - 1), 1, 1);
      break;
    }
    case tcSplitCell: {
      if (!hasRange) {
        doc->Beep();
        return false;
      }
      // Choices 1–2 split into rows: each of the RowCount rows becomes count rows, so two rows
      // split in three add 4. The selection grows by the number the split reports as added.
      int choice = 1, count = 2;
      if (!runDialog(TfrmTableSelectRowCol::tmSplit, choice, count)) return false;
      letGo();
      if (choice <= 2) {
        if (tooMany(t->RowCount() + qint64(r.RowCount) * (count - 1), t->ColCount(), parent)) return false;
        const int added = t->SplitSelectedCellsHorizontally(r.TopRow, r.LeftCol, r.ColCount, r.RowCount, count);
        select(r.TopRow, r.LeftCol, r.ColCount, r.RowCount + added);
      } else {
        if (tooMany(t->RowCount(), t->ColCount() + qint64(r.ColCount) * (count - 1), parent)) return false;
        const int added = t->SplitSelectedCellsVertically(r.TopRow, r.LeftCol, r.ColCount, r.RowCount, count);
        select(r.TopRow, r.LeftCol, r.ColCount + added, r.RowCount);
      }
      done = true;
      break;
    }
    case tcDeleteRowsCols: {
      if (!hasRange) {
        doc->Beep();
        return false;
      }
      int choice = 1, count = 1;
      if (!runDialog(TfrmTableSelectRowCol::tmDelete, choice, count)) return false;
      // Both are recorded before letGo closes the editor, since they steer where editing resumes.
      deletedRows = choice <= 2;
      wasEditing = t->CellEditor() != nullptr;
      letGo();
      // Every row or column may go: an empty table stays until it is deleted.
      if (choice <= 2) {
        // count is capped at the rows from TopRow to the end: deleting 5 rows from row 3 of a
        // 4-row table deletes 1.
        count = std::min(count, t->RowCount() - r.TopRow);
        done = t->DeleteRows(r.TopRow, count, true);
      } else {
        count = std::min(count, t->ColCount() - r.LeftCol);
        done = t->DeleteCols(r.LeftCol, count, true);
      }
      break;
    }
    case tcSelectCell:
      if (!hasRange) return false;
      select(r.TopRow, r.LeftCol, 1, 1);
      return true;
    case tcSelectTable: {
      // The table is chosen whole: no cell stays open or selected inside it.
      letGo();
      const int itemNo = doc->GetItemNo(t);
      doc->SetSelectionBounds(itemNo, 0, itemNo, 1);
      // (-1, -1, 0, 0) is an empty range, so no cells get selected. Instead, the document
      // selection spans the table item from offset 0 to 1.
      select(-1, -1, 0, 0);
      return true;
    }
    default:
      return false;
  }
  if (!done) return false;
  reformatTable(*doc, *t);
  if (code == tcDeleteRowsCols && !t->Rows.IsEmpty()) {
    // Editing goes on where the deleted rows (columns) were: in the edited
    // cell's column (row), else in the first one.
    const int row = deletedRows || wasEditing ? r.TopRow : 0;
    const int col = !deletedRows || wasEditing ? r.LeftCol : 0;
    int mr = 0, mc = 0;
    if (t->Rows.GetCoveringCell(std::min(row, t->RowCount() - 1), std::min(col, t->ColCount() - 1), mr, mc))
      t->EditCell(mr, mc);
  }
  return true;
}

void ApplyTableProperties(const TTableCommandTarget& target, const TfrmTableProperty& d) {
  TRVEditRVData* doc = target.Doc;
  TRVTableItemInfo* t = target.Table;
  if (!doc || !t) return;
  const int itemNo = doc->GetItemNo(t);
  if (itemNo < 0) return;
  // The edited cell stays open; what was typed in it is a step before this one.
  t->TransferUndoToParent(false);
  doc->BeginUndoGroup(rvukModifyItem);
  doc->SetUndoGroupMode(true);
  // The values are worked out first; only what changes is recorded.
  struct TableValues {
    qint32 padding, spacing, border;
    TColor color, borderColor, lightColor, cellBorderColor, cellLightColor;
    int borderStyle, cellBorderStyle;
  } v{d.GetCellPadding(), d.GetCellSpacing(), d.GetBorderWidth(), t->Color, 0, 0, 0, 0, t->BorderStyle,
      t->CellBorderStyle};
  if (d.TableColor() != t->Color) v.color = d.TableColor();
  const TColor B = d.BorderColor(), L = d.LightColor(), D = d.DarkColor();
  // Traces: only B set gives all four colours B and the flat rvtbColor style. Nothing set gives
  // 0xC0C0C0 light and clGray border with raised and lowered styles, as CreateNewTable does. L
  // alone gives light L and border colours clGray.
  const TColor all = B == clNone ? TColor(0) : B;
  v.borderColor = v.cellBorderColor = v.lightColor = v.cellLightColor = all;
  if (L != clNone) v.lightColor = v.cellLightColor = L;
  else if (B == clNone) v.lightColor = v.cellLightColor = 0xC0C0C0;
  if (D != clNone) v.borderColor = v.cellBorderColor = D;
  else if (B == clNone) v.borderColor = v.cellBorderColor = clGray;
  if (L == clNone && D == clNone && B != clNone) {
    v.borderStyle = rvtbColor;
    v.cellLightColor = v.cellBorderColor;
  } else {
    v.borderStyle = rvtbRaisedColor;
    v.cellBorderStyle = rvtbLoweredColor;
  }
  const TTableCellRange& r = target.Range;
  const bool cells = d.CellPageUsed && !r.IsEmpty() && r.TopRow + r.RowCount <= t->RowCount() &&
                     r.LeftCol + r.ColCount <= t->ColCount();
  // When the cell page applies, the cell border style is always lowered.
  if (cells) v.cellBorderStyle = rvtbLoweredColor;
  t->ChangeIntProperties({{"CellPadding", v.padding},
                          {"CellVSpacing", v.spacing},
                          {"CellHSpacing", v.spacing},
                          {"BorderVSpacing", v.spacing},
                          {"BorderHSpacing", v.spacing},
                          {"BorderWidth", v.border},
                          {"CellBorderWidth", v.border},
                          {"Color", v.color},
                          {"BorderColor", v.borderColor},
                          {"CellBorderColor", v.cellBorderColor},
                          {"BorderLightColor", v.lightColor},
                          {"CellBorderLightColor", v.cellLightColor},
                          {"BorderStyle", v.borderStyle},
                          {"CellBorderStyle", v.cellBorderStyle}});
  std::vector<std::pair<int, int>> positions;
  if (cells) {
    positions = t->CellsInRange(r.TopRow, r.LeftCol, r.ColCount, r.RowCount);
    const TColor CB = d.CellBorderColor(), CL = d.CellLightColor(), CD = d.CellDarkColor();
    // A vertical alignment outside 0–2 becomes rvcVDefault. An unset dark or light cell colour
    // falls back to CB. The TVL values keep the dialog's three raw choices, which
    // EditTableProperties shows again.
    for (const auto& [row, col] : positions)
      t->ChangeCellIntProperties({{"VAlign", d.CellVAlign >= 0 && d.CellVAlign <= 2 ? d.CellVAlign : rvcVDefault},
                                  {"BorderColor", CD != clNone ? CD : CB},
                                  {"BorderLightColor", CL != clNone ? CL : CB},
                                  {"Color", d.CellColor()},
                                  {"TVLBColor", CB},
                                  {"TVLLColor", CL},
                                  {"TVLDColor", CD}},
                                 row, col);
  }
  // The alignment goes to the cells' paragraphs as the alignment buttons set it.
  if (cells && d.CellHAlign >= 0 && d.CellHAlign <= 2 && doc->GetRVStyle()) {
    // Dialog index 0, 1, 2 maps to left, right and center: CellHAlign 2 gives rvaCenter. Each cell
    // paragraph's style is swapped through paraWithAlignment.
    static const int kAlign[] = {rvaLeft, rvaRight, rvaCenter};
    TRVStyle* style = doc->GetRVStyle();
    t->ApplyToCells(2, kAlign[d.CellHAlign], positions,
                    [style](int paraNo, int align) { return paraWithAlignment(*style, paraNo, align); });
  }
  TRVTag tag = t->Tag;
  tag.Str = FormatTableColors(B, L, D);
  // The tag always carries B, L and D, unset ones as clNone. It is recorded only when the string
  // differs, so an unchanged colour adds no undo entry.
  if (!(tag == t->Tag)) doc->UndoableSetTag(itemNo, tag);
  doc->SetUndoGroupMode(false);
  reformatTable(*doc, *t);
  doc->Change();
}

bool EditTableProperties(const TTableCommandTarget& target, bool cellsPage, QWidget* parent,
                         const std::function<bool(TfrmTableProperty&)>& exec) {
  TRVEditRVData* doc = target.Doc;
  TRVTableItemInfo* t = target.Table;
  if (!doc || !t || doc->GetItemNo(t) < 0) return false;
  const TTableCellRange& r = target.Range;
  const bool hasRange = !r.IsEmpty() && r.TopRow + r.RowCount <= t->RowCount() &&
                        r.LeftCol + r.ColCount <= t->ColCount();
  // Asking for the cells page with no fitting rectangle returns before any dialog is shown.
  if (cellsPage && !hasRange) return false;
  TfrmTableProperty dialog(parent);
  dialog.SetBorderWidth(t->BorderWidth);
  dialog.SetCellPadding(t->CellPadding);
  dialog.SetCellSpacing(t->CellVSpacing);
  dialog.SetTableColor(t->Color);
  TColor b = clNone, l = clNone, dk = clNone;
  // The dialog keeps its own colour defaults unless the tag parses.
  if (!t->Tag.Str.isEmpty() && ParseTableColors(t->Tag.Str, b, l, dk)) {
    dialog.SetBorderColor(b);
    dialog.SetLightColor(l);
    dialog.SetDarkColor(dk);
  }
  if (hasRange) {
    dialog.ShowCellPage();
    int mr = r.TopRow, mc = r.LeftCol;
    // The covering cell may be a merged one that starts above or to the left of TopRow and
    // LeftCol. mr and mc receive its position.
    const TRVTableCellData* cell = t->Rows.GetCoveringCell(r.TopRow, r.LeftCol, mr, mc);
    if (cell) {
      dialog.SetCellColor(cell->Color);
      dialog.SetCellBorderColor(cell->TVLBColor);
      dialog.SetCellLightColor(cell->TVLLColor);
      dialog.SetCellDarkColor(cell->TVLDColor);
      // rvcVDefault is shown as -1, the dialog's "no alignment".
      dialog.SetCellVAlign(cell->VAlign == rvcVDefault ? -1 : cell->VAlign);
      // The alignment shown is the caret's paragraph's in the edited cell,
      // else the first paragraph's of the top-left cell.
      TRVStyle* style = doc->GetRVStyle();
      int para = -1;
      if (TRVTableInplaceEdit* ed = t->CellEditor()) para = ed->CurParaStyleNo();
      else if (cell->ItemCount() > 0) para = cell->GetItemPara(0);
      if (style && para >= 0 && para < style->ParaStyles().Count())
        dialog.SetCellHAlign(style->ParaStyles().Items(para)->Alignment);
    }
  }
  // Page 1 is the cells page, page 0 the table page.
  dialog.PageControl1->setCurrentIndex(cellsPage ? 1 : 0);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  ApplyTableProperties(target, dialog);
  return true;
}

}  // namespace tavolin
