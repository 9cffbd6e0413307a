// Editing a table's cells in place: the cell editor opened over a cell and
// closed again, moving editing between cells, the table laid out again
// after each change of the edited cell (that cell only while the columns
// keep their widths), and the cell's undo history handed to the document
// holding the table as one record that reopens the cell when undone.

#include <QApplication>
#include <QPainter>

#include <algorithm>

#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/editing/RVUndo.h"

namespace tavolin {

namespace {

// The edits made inside one cell while its editor was open: undoing it
// opens the cell again, hands the groups to the cell's editor and lets the
// editor undo (redo) its last group there.
class TRVUndoCellModify : public TRVUndoInfo {
 public:
  qint32 ItemNo = -1, Row = -1, Col = -1, CaretItem = 0, CaretOffset = 0;
  bool ForRedo = false;
  // The cell editor's whole list.
  std::unique_ptr<TRVUndoList> List;

  bool NeedsFormatting() const override { return false; }
  void Undo(TRVEditRVData& data) override {
    if (ItemNo < 0 || ItemNo >= data.ItemCount()) throw ERichTextError("Undo error");
    auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(ItemNo));
    if (!table) throw ERichTextError("Undo error");
    TRVTableInplaceEdit* ed = table->CellEditor();
    if (!ed || ed->Row() != Row || ed->Col() != Col) {
      if (!table->StartEditing(Row, Col, false, true)) throw ERichTextError("Undo error");
      ed = table->CellEditor();
    }
    TRVEditRVData* d = ed->RVData();
    std::unique_ptr<TRVUndoList>& target = ForRedo ? d->RedoList : d->UndoList;
    // The editor was opened for this record: its list is still empty.
    if (!List || target->Count() > 0) throw ERichTextError("Undo error");
    List->MaxGroups = target->MaxGroups;
    target = std::move(List);
    if (d->ItemCount() > 0) {
      const int item = std::clamp(int(CaretItem), 0, d->ItemCount() - 1);
      d->SetCaretAtItem(item, CaretOffset);
    }
    TRVEditPostedEvent::PostTo(QPointer<TCustomRichTextEdit>(ed), ForRedo ? TRVEditPostedEvent::RedoAfterCellEditor
                                                                        : TRVEditPostedEvent::UndoAfterCellEditor);
  }
};

}  // namespace

// ---- the cell editor ----------------------------------------------------------------------

const TRVTableCellData* TRVTableItemInfo::editedCell() const {
  if (editor_ && editor_->Row() >= 0 && editor_->Row() < RowCount() && editor_->Col() >= 0 &&
      editor_->Col() < ColCount())
    return GetCell(editor_->Row(), editor_->Col());
  return nullptr;
}

const TCustomRVFormattedData& TRVTableItemInfo::LayoutData(const TRVTableCellData& cell) const {
  if (editor_ && editedCell() == &cell) return *editor_->RVData();
  return cell;
}

void TRVTableItemInfo::EditCell(int row, int col) { EditCellEx(row, col, false); }

void TRVTableItemInfo::EditCellEx(int row, int col, bool unconditional) {
  if (!unconditional && !(Options & rvtoEditing)) return;
  // A table in a closed cell: the enclosing table opens that cell first,
  // which moves this table into its editor.
  if (auto* host = dynamic_cast<TRVTableCellData*>(Rows.HostRVData)) {
    TRVTableItemInfo* outer = host->GetTable();
    int hr = -1, hc = -1;
    if (!outer || !outer->GetCellPosition(*host, hr, hc)) throw ERichTextError("Internal error");
    outer->EditCellEx(hr, hc, unconditional);
    if (dynamic_cast<TRVTableCellData*>(Rows.HostRVData)) return;  // the outer cell did not open
  }
  StartEditing(row, col, false, unconditional);
}

bool TRVTableItemInfo::StartEditing(int row, int col, bool caretAtEnd, bool skipEvent) {
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  if (!e || !(State & rvtsInserted)) return false;
  auto* outer = qobject_cast<TCustomRichTextEdit*>(e->RichText());
  if (!outer || row < 0 || col < 0 || row >= RowCount() || col >= ColCount() || !GetCell(row, col)) return false;
  if (!skipEvent && OnCellEditing) {
    bool allow = true;
    OnCellEditing(this, row, col, allow);
    if (!allow) return false;
  }
  int itemNo, left, top;
  if (!e->GetItemPlace(this, itemNo, left, top)) return false;
  CloseEditor(true);
  State &= ~rvtsSelExists;
  selStartRow_ = selStartCol_ = -1;
  selRowOffs_ = selColOffs_ = 0;
  UpdateCellSelection();
  if (e->PartiallySelectedItem == this) e->PartiallySelectedItem = nullptr;
  // The document's caret stands right after the table meanwhile, hidden:
  // the view stays on the cell.
  {
    TRVKeepView still(*e);
    e->SetSelectionBounds(itemNo, 1, itemNo, 1);
  }
  TRVTableCellData* cell = GetCell(row, col);
  auto* ed = new TRVTableInplaceEdit(outer->viewport());
  ed->SetStyle(outer->Style());
  ed->SetOptions(e->GetOptions());
  ed->SetRVFOptions(e->GetRVFOptions());
  ed->EditorOptions = outer->EditorOptions | rvoWantTabs;
  ed->AcceptDragDropFormats = outer->AcceptDragDropFormats;
  ed->SetUndoLimit(outer->UndoLimit() != 0 ? -1 : 0);
  ed->AssignEvents(*outer);
  ed->Color = GetCellDisplayColor(*cell, outer->GetColor());
  if (IsCellEditorTransparent(*cell, paraBackColor())) ed->SetTransparent(true);
  ed->SetCell(outer, this, row, col);
  ed->FirstJumpNo = cell->GetFirstJumpNo();
  ed->RVData()->Clear();
  ed->RVData()->AppendFrom(*cell);
  cell->ClearFormatting();
  editor_ = ed;
  placeEditor();
  ed->Format();
  e->AssignChosenRVData(cell, this);
  ChosenRow = row;
  ChosenCol = col;
  TRVEditRVData* d = ed->RVData();
  if (d->ItemCount() > 0) {
    if (caretAtEnd) d->SetCaretAtItem(d->ItemCount() - 1, d->GetOffsAfterItem(d->ItemCount() - 1));
    else d->SetCaretAtItem(0, d->GetOffsBeforeItem(0));
  }
  // The typing style now comes from this cell; its caret may have kept the
  // editor's first style number and said nothing.
  ed->DoCurTextStyleChange();
  ed->DoCurParaStyleChange();
  ed->show();
  ed->setFocus(Qt::OtherFocusReason);
  e->Invalidate();
  return true;
}

void TRVTableItemInfo::RefreshEditorLook() {
  if (!editor_) return;
  const int row = editor_->Row(), col = editor_->Col();
  TRVTableCellData* cell = row < RowCount() && col < ColCount() ? GetCell(row, col) : nullptr;
  if (!cell) return;
  if (TCustomRichTextEdit* outer = editor_->Outer()) editor_->Color = GetCellDisplayColor(*cell, outer->GetColor());
  placeEditor();
  editor_->viewport()->update();
}

void TRVTableItemInfo::placeEditor() {
  if (!editor_) return;
  TRVTableCellData* cell = GetCell(editor_->Row(), editor_->Col());
  auto* e = dynamic_cast<TCustomRVFormattedData*>(Rows.HostRVData);
  int itemNo, left, top;
  if (!cell || !e || !e->GetItemPlace(this, itemNo, left, top)) return;
  const int pad = CellPadding;
  const int x = left - e->GetHOffs() + cell->Left() + pad;
  const int y = top - e->GetVOffs() + cell->Top() + pad + std::max(0, cell->ContentVOffset);
  SetEditorBounds(x, y, cell->Width() - 2 * pad, cell->Height - 2 * pad - std::max(0, cell->ContentVOffset));
}

void TRVTableItemInfo::fitEditorWidth(const TRVTableCellData& cell) {
  if (!editor_) return;
  const int width = std::max(1, cell.Width() - 2 * CellPadding);
  if (editor_->width() != width) editor_->resize(width, editor_->height());
}

void TRVTableItemInfo::SetEditorBounds(int left, int top, int width, int height) {
  if (!editor_) return;
  // A cell taller than this is scrolled inside its editor. Like every
  // embedded control the editor keeps its wanted top as its Tag.
  SetControlTag(editor_, top);
  const QRect r(std::clamp(left, -10000, 10000), GetTagTop(editor_), std::max(1, width),
                std::clamp(height, 1, 10000));
  if (editor_->geometry() != r) editor_->setGeometry(r);
}

void TRVTableItemInfo::CloseEditor(bool keepText) {
  if (!editor_ || closingEditor_) return;
  closingEditor_ = true;
  TRVTableInplaceEdit* ed = editor_;
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  TCustomRichTextEdit* outer = ed->Outer();
  // A table in the cell with an open editor of its own closes it first:
  // its items and its history go into this editor.
  if (auto* nested = dynamic_cast<TRVTableItemInfo*>(ed->RVData()->ChosenItem)) nested->CloseEditor(keepText);
  const bool hadFocus = ed->hasFocus() || (QApplication::focusWidget() && ed->isAncestorOf(QApplication::focusWidget()));
  const int row = ed->Row(), col = ed->Col();
  if (e) TransferUndoToParent(true);
  TRVTableCellData* cell = row < RowCount() && col < ColCount() ? GetCell(row, col) : nullptr;
  if (cell) {
    cell->Clear();
    cell->AppendFrom(*ed->RVData());
  }
  editor_ = nullptr;
  ed->Detach();
  ed->hide();
  ed->deleteLater();
  if (cell) {
    cell->Format();
    jumpsKnown_ = false;
    if (keepText && e && e->ChosenRVData == cell) e->UnassignChosenRVData(cell);
  }
  if (e) e->Invalidate();
  if (hadFocus && outer) outer->setFocus(Qt::OtherFocusReason);
  closingEditor_ = false;
  if (OnCellEndEdit) OnCellEndEdit(this, row, col, !keepText);
}

void TRVTableItemInfo::EditorGone(TRVTableInplaceEdit* ed) {
  if (editor_ != ed) return;
  editor_ = nullptr;
  const int row = ed->Row(), col = ed->Col();
  if (row < RowCount() && col < ColCount())
    if (TRVTableCellData* cell = GetCell(row, col)) {
      cell->Clear();
      cell->AppendFrom(*ed->RVData());
    }
}

void TRVTableItemInfo::EditorChanged(bool clearRedo) {
  if (!editor_ || editorChanging_) return;
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  if (!e) return;
  editorChanging_ = true;
  // One cell changed: while the columns keep their widths only the rows
  // are placed again; otherwise the next layout pass places the columns
  // again, measuring only this cell.
  ReformatCell(editor_->Row(), editor_->Col());
  int itemNo, left, top;
  if (e->GetItemPlace(this, itemNo, left, top)) {
    e->ReformatDrawRange(e->ParaDrawRangeOf(itemNo, itemNo), 0);
    // The document's caret (after the table) and the lines around may have
    // moved with the table's new size.
    e->PlaceCaretAgain();
  }
  placeEditor();
  e->Invalidate();
  e->ChangeEx(clearRedo);
  editorChanging_ = false;
}

void TRVTableItemInfo::TransferUndoToParent(bool final) {
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  if (!editor_ || !e) return;
  TRVEditRVData* d = editor_->RVData();
  int itemNo = -1, left, top;
  e->GetItemPlace(this, itemNo, left, top);
  for (bool redo : {false, true}) {
    std::unique_ptr<TRVUndoList>& inner = redo ? d->RedoList : d->UndoList;
    TRVUndoList& outer = redo ? *e->RedoList : *e->UndoList;
    inner->DropEmptyGroup();
    outer.DropEmptyGroup();
    if (inner->Count() == 0) continue;
    // The editor's list goes into the record whole; the editor gets a new
    // one, which records nothing more when the editor is closing.
    std::unique_ptr<TRVUndoList> taken = std::move(inner);
    inner = std::make_unique<TRVUndoList>(d);
    inner->MaxGroups = final ? 0 : taken->MaxGroups;
    if (outer.MaxGroups == 0 || itemNo < 0) continue;
    auto rec = std::make_unique<TRVUndoCellModify>();
    rec->Kind = rvrkModifyItem;
    rec->ItemNo = itemNo;
    rec->Row = editor_->Row();
    rec->Col = editor_->Col();
    rec->CaretItem = d->GetCaretItemNo();
    rec->CaretOffset = d->GetCaretItemOffs();
    rec->ForRedo = redo;
    rec->List = std::move(taken);
    auto g = std::make_unique<TRVUndoInfos>();
    g->Kind = rvukModifyItem;
    // Undoing it leaves the document's caret where it stands while the cell
    // is edited: right after the table.
    g->CaretItem = itemNo;
    g->CaretOffset = 1;
    g->Records.push_back(std::move(rec));
    outer.AddGroup(std::move(g));
  }
}

void TRVTableItemInfo::SuspendEditing() {
  if (!editor_) return;
  if (editor_->IsMouseSelecting()) throw ERVTableInplaceError("Cannot destroy cell inplace editor at this time");
  SavedEditing& s = savedEditing_;
  TRVEditRVData* d = editor_->RVData();
  d->GetSelectionBounds(s.startNo, s.startOffs, s.endNo, s.endOffs, false);
  // Without a selection the caret's place is kept.
  if (s.startNo < 0 && d->CaretDrawItemNo >= 0) {
    s.startNo = s.endNo = d->GetCaretItemNo();
    s.startOffs = s.endOffs = d->GetCaretItemOffs();
  }
  s.row = editor_->Row();
  s.col = editor_->Col();
  s.valid = true;
  CloseEditor(true);
}

void TRVTableItemInfo::ResumeEditing() {
  if (!savedEditing_.valid) return;
  const SavedEditing s = savedEditing_;
  savedEditing_.valid = false;
  if (!StartEditing(s.row, s.col, false, true) || !editor_) return;
  // The items are the ones that were in the editor: the places still hold.
  TRVEditRVData* d = editor_->RVData();
  const int n = d->ItemCount();
  if (s.startNo >= 0 && s.endNo >= 0 && s.startNo < n && s.endNo < n)
    d->SetSelectionBounds(s.startNo, s.startOffs, s.endNo, s.endOffs);
  editor_->viewport()->update();
}

void TRVTableItemInfo::MoveEditing(int direction) {
  if (!editor_) return;
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  TCustomRichTextEdit* outer = editor_->Outer();
  if (!e || !outer) return;
  const int row = editor_->Row(), col = editor_->Col();
  int itemNo, left, top;
  if (!e->GetItemPlace(this, itemNo, left, top)) return;
  auto leave = [&](int toItem, int offs) {
    CloseEditor(true);
    e->SetCaretAtItem(toItem, offs);
    outer->setFocus(Qt::OtherFocusReason);
    outer->viewport()->update();
  };
  if (direction == 4 || direction == 5) return moveToDocumentEdge(direction == 5);
  int nr, nc;
  if (GetAdjacentCell(row, col, direction, nr, nc, false)) {
    StartEditing(nr, nc, direction == 0 || direction == 1 || direction == 7, false);
    return;
  }
  if (direction == 6 || direction == 7) return;  // the first or last cell: a beep only
  leave(itemNo, direction == 0 || direction == 1 ? 0 : 1);
}

void TRVTableItemInfo::PageEditing(bool down) {
  TRVTableInplaceEdit* ed = editor_;
  TCustomRichTextEdit* root = ed ? ed->GetRootEditor() : nullptr;
  const int n = RowCount();
  if (!root || root == ed || int(Formatting.RowTops.size()) != n) return;
  const int row = ed->Row(), col = ed->Col();
  TRVTableCellData* cell = row < n && col < ColCount() ? GetCell(row, col) : nullptr;
  if (!cell) return;
  TRVEditRVData* rd = root->RVData();
  // Where the table's top lies in the document the view scrolls, nested
  // tables included: the editor sits on the cell's content.
  const int edTop = ed->viewport()->mapTo(root->viewport(), QPoint(0, 0)).y() + rd->GetVOffs();
  const int tableTop = edTop - (cell->Top() + CellPadding + std::max(0, cell->ContentVOffset));
  const std::vector<int>& tops = Formatting.RowTops;
  auto rowAt = [&](int y) {
    if (y < 0 || y >= Formatting.Height) return -1;
    return int(std::upper_bound(tops.begin(), tops.end(), y) - tops.begin()) - 1;
  };
  const int h = rd->GetAreaHeight(), step = std::max(1, h / 2);
  const int lastRow = row + cell->SpannedRows - 1;
  int target = -1;
  // As the document pages: probes from three quarters of the view on, by
  // half a view, until one meets a row past the caret's.
  if (down) {
    for (int y = rd->GetVOffs() + h * 3 / 4; y < rd->DocumentHeight && y - tableTop < Formatting.Height; y += step)
      if (const int r = rowAt(y - tableTop); r > lastRow) {
        target = r;
        break;
      }
    if (target < 0 && lastRow < n - 1) target = n - 1;
  } else {
    for (int y = rd->GetVOffs() - h * 3 / 4; y > 0 && y >= tableTop; y -= step)
      if (const int r = rowAt(y - tableTop); r >= 0 && r < row) {
        target = r;
        break;
      }
    if (target < 0 && row > 0) target = 0;
  }
  if (target < 0) return MoveEditing(down ? 3 : 1);
  int mr, mc;
  if (!Rows.GetCoveringCell(target, col, mr, mc) || !StartEditing(mr, mc, false, false)) return;
  // Going down the reached row becomes the view's top line, so the next
  // page starts below it; going up showing the caret puts it there.
  if (down) rd->ScrollTo(tableTop + tops[size_t(mr)], true);
}

void TRVTableItemInfo::moveToDocumentEdge(bool toEnd) {
  // The whole document's start or end, however deep the cell: the outermost
  // table closes its editor, and with it every editor inside.
  TRVTableItemInfo* top = this;
  while (auto* host = dynamic_cast<TRVTableInplaceRVData*>(top->Rows.HostRVData)) {
    auto* ed = qobject_cast<TRVTableInplaceEdit*>(host->RichText());
    if (!ed || !ed->Table()) break;
    top = ed->Table();
  }
  TRVTableInplaceEdit* ed = top->editor_;
  auto* e = dynamic_cast<TRVEditRVData*>(top->Rows.HostRVData);
  TCustomRichTextEdit* root = ed ? ed->Outer() : nullptr;
  if (!e || !root || e->ItemCount() == 0) return;
  top->CloseEditor(true);
  const int itemNo = toEnd ? e->ItemCount() - 1 : 0;
  // A table in a read-only paragraph (the text-box window's table) has no
  // place beside it to type at: its first or last cell takes the caret.
  TCustomRVItemInfo* item = e->GetItem(itemNo);
  if (item->StyleNo < 0 && e->IsParaReadOnly(itemNo) && item->EnterItem(toEnd ? 1 : 0, 0)) return;
  e->SetCaretAtItem(itemNo, toEnd ? e->GetOffsAfterItem(itemNo) : e->GetOffsBeforeItem(itemNo));
  root->setFocus(Qt::OtherFocusReason);
  root->viewport()->update();
}

}  // namespace tavolin
