#pragma once
// The table side of the text-box editor window: its table commands in the
// table toolbar and the table popup menu, editing a table object and
// inserting a new one through the window.

#include <functional>

#include "forms/textbox/TableCommands.h"

class QWidget;

namespace tavolin {

class TfrmEditorText;
class TfrmTableNew;
class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

// Adds the table actions to the window (once): the table toolbar, the
// table popup menu, and their enabling as the selection moves.
void AttachTableCommands(TfrmEditorText& window);
// The table at the window's caret, its document and its selected cells.
TTableCommandTarget WindowTableTarget(TfrmEditorText& window);
// In table mode, with the caret on a table, editing starts in its first cell.
void StartEditingTable(TfrmEditorText& window);
// Brings the enabled state of the selection-bound table actions up to date.
void UpdateTableActions(TfrmEditorText& window);

// Dialog stand-ins for tests: the window's modal run, and New Table.
using TEditorWindowExec = std::function<bool(TfrmEditorText&)>;

// Edits a table object in the window's table mode; on OK the changes and,
// when the table outgrew the object, its new size go into Item. False when
// cancelled.
bool RunTableEditor(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                    WItemComponent* item, const TEditorWindowExec& exec = {});
// Insert > "T&able...": New Table, then the window with the new table; on
// OK the object holds the table and is sized to it. False on Cancel.
bool RunTableInsertInWindow(QWidget* parent, TXMLWebComponent* component,
                            const std::function<bool(TfrmTableNew&)>& newTable = {},
                            const TEditorWindowExec& exec = {});

}  // namespace tavolin
