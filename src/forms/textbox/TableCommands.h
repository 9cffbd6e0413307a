#pragma once
// The table commands of the text-box editor: a new table at the caret, the
// row, column and cell commands of the table toolbar and menu, and the
// table and cell properties. They work on the editable document that holds
// the table and on the selected rectangle of cells (or the edited cell), so
// that the editor window only supplies those.

#include <QByteArray>

#include <functional>

#include "platform/PlatformColors.h"

class QWidget;

namespace tavolin {

class TCustomRVData;
class TRVEditRVData;
class TRVStyle;
class TRVTableItemInfo;
class TXMLWebComponent;
class TfrmTableNew;
class TfrmTableProperty;
class TfrmTableSelectRowCol;

// A rectangle of cells; empty when nothing is selected or edited.
struct TTableCellRange {
  int TopRow = -1, LeftCol = -1, ColCount = 0, RowCount = 0;
  bool IsEmpty() const { return ColCount <= 0 || RowCount <= 0 || TopRow < 0 || LeftCol < 0; }
  bool operator==(const TTableCellRange&) const = default;
};

// Where a table command acts: the document holding the table, the table
// and its selected rectangle (the edited cell counting as one).
struct TTableCommandTarget {
  TRVEditRVData* Doc = nullptr;
  TRVTableItemInfo* Table = nullptr;
  TTableCellRange Range;
};

// Command codes of the table actions.
enum TTableCommand {
  tcInsertRowsCols = 0,
  tcInsertRowAbove = 1,
  tcInsertRowBelow = 2,
  tcInsertColLeft = 3,
  tcInsertColRight = 4,
  tcMergeCells = 5,
  tcSplitCell = 6,
  tcDeleteRowsCols = 7,
  tcSelectCell = 8,
  tcSelectTable = 9,
};

// The three table colours kept in the table's tag: "border-light-dark".
QByteArray FormatTableColors(TColor border, TColor light, TColor dark);
// False (colours untouched) for a tag that is not three numbers.
bool ParseTableColors(const QByteArray& tag, TColor& border, TColor& light, TColor& dark);

// A rows x cols table with the look of a new table; each cell is width ÷ cols
// wide, or 100 pixels without a width.
TRVTableItemInfo* CreateNewTable(TCustomRVData* doc, int cols, int rows, int width);
// The read-only "Protect Table" paragraph style: an equal one, or a new one.
int ProtectTableParaStyle(TRVStyle& style);
// Inserts a new table at the caret; it cannot be undone away (the undo
// list is emptied). False (nothing inserted) when the size is beyond a
// table's cells or the caret refuses an insertion.
bool InsertNewTable(TRVEditRVData& doc, int cols, int rows, int width);
// Runs "New Table" and inserts the table on OK.
bool RunInsertTableDialog(QWidget* parent, TRVEditRVData& doc,
                          const std::function<bool(TfrmTableNew&)>& exec = {});

// Insert > "T&able...": "New Table", then a table object (kind 15) whose
// document is the new table, written as the text-box editor writes it and
// sized to the table (10 wider, 15 higher). False on Cancel.
bool RunTableInsertDialog(QWidget* parent, TXMLWebComponent* component,
                          const std::function<bool(TfrmTableNew&)>& exec = {});

// The table the caret stands on in doc (the item at the caret), or null.
TRVTableItemInfo* TableAtCaret(TRVEditRVData& doc);

// Runs a table command. An open cell editor closes first (keeping its text
// and its typing history as an undo step of its own) and the selection of
// cells goes, since the grid changes under both. Dialogs go through exec
// when given (tests); the rectangle to select afterwards comes back in
// selection (empty: none). False when the command could not act (no table,
// no cells, a cancelled dialog, a refused change, too many cells: the last
// says why in a message box).
bool ExecuteTableCommand(const TTableCommandTarget& target, int code, QWidget* parent,
                         TTableCellRange* selection = nullptr,
                         const std::function<bool(TfrmTableSelectRowCol&)>& exec = {});

// Which of the table actions can act now: the table's own need a table, the
// row, column and cell commands a rectangle (or the edited cell), and every
// change a document that may be changed.
struct TTableActionState {
  bool InsertRowsCols = false, InsertSingle = false, DeleteRowsCols = false, SplitCell = false,
       CellProp = false, MergeCells = false, SelectCell = false, SelectTable = false, TableProp = false;
};
TTableActionState GetTableActionState(const TTableCommandTarget& target);

// "Table Properties" for the table (and, with a rectangle, its cells);
// cellsPage opens on the cells and does nothing without a rectangle. OK
// applies everything as one undo step.
bool EditTableProperties(const TTableCommandTarget& target, bool cellsPage, QWidget* parent,
                         const std::function<bool(TfrmTableProperty&)>& exec = {});
// What OK applies, without the dialog.
void ApplyTableProperties(const TTableCommandTarget& target, const TfrmTableProperty& dialog);

}  // namespace tavolin
