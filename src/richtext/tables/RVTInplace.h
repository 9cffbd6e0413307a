#pragma once
// The in-place cell editor: an editor control laid over one table cell
// while the cell is edited. The cell's items live in its document meanwhile
// and go back into the cell when editing ends. It has no border and no
// scroll bars, takes read-only state and undo from the editor outside, and
// moves editing to a neighbouring cell with Tab and the caret keys.

#include <QEvent>
#include <QPoint>

#include <optional>

#include "richtext/editing/RVERVData.h"
#include "richtext/controls/RichTextEdit.h"

namespace tavolin {

class TRVTableItemInfo;
class TRVTableCellData;

// Moves editing out of the cell: 0 left, 1 up, 2 right, 3 down, 4 the
// document's start, 5 its end, 6 Tab, 7 Shift+Tab.
class TRVCellMoveEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 10);
  explicit TRVCellMoveEvent(int direction) : QEvent(kType), Direction(direction) {}
  int Direction;
};

class TRVTableInplaceEdit;

// The cell editor's document: its jump mode is the outer document's, and
// its double-click and jump events go to the outermost control.
class TRVTableInplaceRVData : public TRVEditRVData {
 public:
  explicit TRVTableInplaceRVData(TCustomRichText* richText);
  bool IsMainData() const override { return false; }
  bool JumpsActive() const override;
  void DoJump(int id) override;
  void DoRVDblClick(const QString& word, int styleNo) override;
  // The edited cell's place in the whole document: its parent, its place
  // in the table, and its origin for hit tests (the editor sits on the
  // cell's content, inside the padding).
  TCustomRVData* GetAbsoluteParentData() const override;
  TCustomRVData* GetAbsoluteRootData() override;
  // The cell's lists are numbered in the cell, whoever holds its items.
  TRVMarkerList* GetMarkers(bool allowCreate) override { return OwnMarkers(allowCreate); }
  void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) const override;
  void GetOriginEx(int& x, int& y) const override;
  // An editor as tall as its document does not scroll: the editor holding
  // the table shows the rectangle, moved to where this editor lies in it.
  void ShowRectangle(int left, int top, int width, int height, int lineAbove = 0, int lineBelow = 0) override;
  // Control actions go where the cell's go: to the document holding the
  // table, with the table's item number.
  void DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) override;
  // Item actions likewise reach the outermost control's handler once.
  void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                    TCustomRVData* rvData) override;

 private:
  TRVTableInplaceEdit* editor() const;
  TRVTableCellData* cell() const;
};

class TRVTableInplaceEdit : public TCustomRichTextEdit {
  Q_OBJECT
 public:
  explicit TRVTableInplaceEdit(QWidget* parent);
  ~TRVTableInplaceEdit() override;

  // The editor holding the table (its control), the table and the cell.
  void SetCell(TCustomRichTextEdit* outer, TRVTableItemInfo* table, int row, int col);
  TCustomRichTextEdit* Outer() const { return outer_; }
  TRVTableItemInfo* Table() const { return table_; }
  int Row() const { return row_; }
  int Col() const { return col_; }
  // The table lets go of the editor (closing it or going away): what the
  // editor does from now on is no longer the document's.
  void Detach();

  // A left-button drag started in the editor is running.
  bool IsMouseSelecting() const { return mouseSelecting_; }
  // While a selection of cells grows from this cell the editor shows the
  // selection colour.
  void SetSelectedLook(bool selected);
  bool SelectedLook() const { return selectedLook_; }
  // A cell with no colour of its own, in a table with none: the editor
  // shows what lies behind it (the table's picture or its paragraph's
  // background) instead of a colour.
  void SetTransparent(bool on);
  bool Transparent() const { return transparent_; }

  // A press within the double-click time after the click that opened the
  // editor is a double click: the times are the events' own, so a second
  // press counts by when the user made it, not by when it was handled.
  void RememberClickTime();
  void SetJumpMode(bool on) override;
  bool GetReadOnly() const override;
  void SetReadOnly(bool value) override;
  bool BeforeChange(bool fromOutside) override;
  void DoChange(bool clearRedo) override;
  void Undo() override;
  void Redo() override;
  // Raised on the outermost control once this event is over, the point
  // moved into that control's client area.
  void Click() override;
  void DragDrop(QObject* source, int x, int y) override;
  void DoEndDrag(QObject* target, int x, int y) override;

 protected:
  void KeyDown(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  // A drag from the editor over other cells selects them: the moves and the
  // release also go to the editor holding the table.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // Tab in a control of the cell goes to the cell's next control (or
  // hyperlink), and past the last one on to the next cell.
  bool focusNextPrevChild(bool next) override;

 private:
  TCustomRichTextEdit* outer_ = nullptr;
  TRVTableItemInfo* table_ = nullptr;
  int row_ = -1, col_ = -1;
  bool mouseSelecting_ = false;
  bool selectedLook_ = false;
  bool transparent_ = false;
  TColor savedColor_ = clNone;
  // The time stamp of the press that opened the editor, while a second
  // press may still make it a double click.
  std::optional<quint64> clickTime_;
  // The point in the outer editor's client area.
  QPoint toOuter(const QPoint& p) const;
  // Posts an event to the outermost control; false when there is none.
  bool postToRoot(int kind, QObject* other, int x, int y);
};

// Closes the cell editor once a selection of cells has been made from it.
class TRVCellReleaseEvent : public QEvent {
 public:
  // Apart from the controls' own posted events (the start of a drag is User + 16).
  static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 18);
  TRVCellReleaseEvent() : QEvent(kType) {}
};

}  // namespace tavolin
