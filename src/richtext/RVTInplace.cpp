#include "richtext/RVTInplace.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "richtext/RVTable.h"

namespace tavolin {

TRVTableInplaceEdit::TRVTableInplaceEdit(QWidget* parent) : TCustomRichTextEdit(parent) {
  SetBorderStyle(rvsbNone);
  KeepVScrollBar = false;
  SetVScrollVisible(false);
  SetHScrollVisible(false);
  hide();
  // The cell's own document: no margins, the table gives the padding.
  TRVEditRVData* d = RVData();
  d->LeftMargin = d->RightMargin = d->TopMargin = d->BottomMargin = 0;
  OnCaretGetOut = [this](TCustomRichTextEdit*, TRVGetOutDirection dir) {
    QCoreApplication::postEvent(this, new TRVCellMoveEvent(int(dir)));
  };
}

TRVTableInplaceEdit::~TRVTableInplaceEdit() {
  // Freed while the table still uses it (its window went first): the
  // table takes its items back as they are.
  if (table_) table_->EditorGone(this);
}

void TRVTableInplaceEdit::SetCell(TCustomRichTextEdit* outer, TRVTableItemInfo* table, int row, int col) {
  outer_ = outer;
  table_ = table;
  row_ = row;
  col_ = col;
}

bool TRVTableInplaceEdit::GetReadOnly() const {
  return outer_ ? outer_->GetReadOnly() : TCustomRichTextEdit::GetReadOnly();
}

void TRVTableInplaceEdit::SetReadOnly(bool value) {
  if (outer_) outer_->SetReadOnly(value);
  else TCustomRichTextEdit::SetReadOnly(value);
}

bool TRVTableInplaceEdit::BeforeChange(bool fromOutside) {
  if (!outer_ || !table_) return TCustomRichTextEdit::BeforeChange(fromOutside);
  if (!outer_->BeforeChange(true)) return false;
  RVData()->EnsureNotEmpty();
  return true;
}

void TRVTableInplaceEdit::DoChange(bool clearRedo) {
  TCustomRichTextEdit::DoChange(clearRedo);
  if (table_) table_->EditorChanged(clearRedo);
}

void TRVTableInplaceEdit::Undo() {
  if (CanUndo() || !outer_ || !table_) {
    TCustomRichTextEdit::Undo();
    return;
  }
  // Nothing left inside the cell: the editor closes and the editor outside
  // undoes its own last step.
  TCustomRichTextEdit* outer = outer_;
  table_->CloseEditor(true);
  outer->Undo();
}

void TRVTableInplaceEdit::Redo() {
  if (CanRedo() || !outer_ || !table_) {
    TCustomRichTextEdit::Redo();
    return;
  }
  TCustomRichTextEdit* outer = outer_;
  table_->CloseEditor(true);
  outer->Redo();
}

void TRVTableInplaceEdit::KeyDown(QKeyEvent* e) {
  const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
  if (tab && !(e->modifiers() & Qt::ControlModifier) && table_) {
    const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
    QCoreApplication::postEvent(this, new TRVCellMoveEvent(back ? 7 : 6));
    e->accept();
    return;
  }
  TCustomRichTextEdit::KeyDown(e);
}

bool TRVTableInplaceEdit::event(QEvent* e) {
  // Tab and Shift+Tab move between cells before focus handling sees them.
  if (e->type() == QEvent::KeyPress && table_) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & Qt::ControlModifier)) {
      KeyDown(k);
      return true;
    }
  }
  if (e->type() == TRVCellMoveEvent::kType) {
    if (table_) table_->MoveEditing(static_cast<TRVCellMoveEvent*>(e)->Direction);
    return true;
  }
  return TCustomRichTextEdit::event(e);
}

}  // namespace tavolin
