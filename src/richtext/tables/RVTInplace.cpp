#include "richtext/tables/RVTInplace.h"

#include <QPainter>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "richtext/tables/RVTable.h"

namespace tavolin {

// ---- the cell editor's document ------------------------------------------------------------

TRVTableInplaceRVData::TRVTableInplaceRVData(TCustomRichText* richText) : TRVEditRVData(richText) {}

TRVTableInplaceEdit* TRVTableInplaceRVData::editor() const { return qobject_cast<TRVTableInplaceEdit*>(RichText()); }

bool TRVTableInplaceRVData::JumpsActive() const {
  TRVTableInplaceEdit* ed = editor();
  if (ed && ed->Outer()) return ed->Outer()->RVData()->JumpsActive();
  return TRVEditRVData::JumpsActive();
}

TRVTableCellData* TRVTableInplaceRVData::cell() const {
  TRVTableInplaceEdit* ed = editor();
  TRVTableItemInfo* t = ed ? ed->Table() : nullptr;
  if (!t || ed->Row() < 0 || ed->Col() < 0 || ed->Row() >= t->RowCount() || ed->Col() >= t->ColCount())
    return nullptr;
  return t->GetCell(ed->Row(), ed->Col());
}

TCustomRVData* TRVTableInplaceRVData::GetAbsoluteParentData() const {
  const TRVTableCellData* c = cell();
  return c ? c->GetAbsoluteParentData() : TRVEditRVData::GetAbsoluteParentData();
}

TCustomRVData* TRVTableInplaceRVData::GetAbsoluteRootData() {
  TRVTableCellData* c = cell();
  return c ? c->GetAbsoluteRootData() : TRVEditRVData::GetAbsoluteRootData();
}

void TRVTableInplaceRVData::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) const {
  if (const TRVTableCellData* c = cell()) c->GetParentInfo(parentItemNo, location);
  else TRVEditRVData::GetParentInfo(parentItemNo, location);
}

void TRVTableInplaceRVData::GetOriginEx(int& x, int& y) const {
  const TRVTableCellData* c = cell();
  if (!c) return TRVEditRVData::GetOriginEx(x, y);
  c->GetOriginEx(x, y);
  // A cell whose content is pushed down by its alignment gets an editor
  // that starts at that content.
  if (c->ContentVOffset < 0) y -= c->ContentVOffset;
  // An editor that scrolls its document has the document's top above it.
  x -= GetHOffs();
  y -= GetVOffs();
}

void TRVTableInplaceRVData::ShowRectangle(int left, int top, int width, int height, int lineAbove,
                                          int lineBelow) {
  TRVTableInplaceEdit* ed = editor();
  TCustomRichTextEdit* outer = ed ? ed->Outer() : nullptr;
  // The editor's own height: its viewport follows only once it is shown.
  if (!outer || !ed->Table() || DocumentHeight > ed->height())
    return TRVEditRVData::ShowRectangle(left, top, width, height, lineAbove, lineBelow);
  // Brought into view by the editor holding the table, and so on outwards.
  TRVEditRVData* od = outer->RVData();
  const QPoint at = ed->viewport()->mapTo(outer->viewport(), QPoint(0, 0));
  const int x = left - GetHOffs() + at.x() + od->GetHOffs(), y = top - GetVOffs() + at.y() + od->GetVOffs();
  if (od->Host.ShowRectangle) od->Host.ShowRectangle(x, y, width, height, lineAbove, lineBelow);
  else od->ShowRectangle(x, y, width, height, lineAbove, lineBelow);
}

void TRVTableInplaceRVData::DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) {
  if (TRVTableCellData* c = cell()) c->DoControlAction(action, itemNo, item);
  else TRVEditRVData::DoControlAction(action, itemNo, item);
}

void TRVTableInplaceRVData::DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                                         TCustomRVData* rvData) {
  TRVTableCellData* c = cell();
  TRVTableInplaceEdit* ed = editor();
  if (!c || !ed) return TRVEditRVData::DoItemAction(action, item, text, rvData);
  // The editor's own bookkeeping (its live spelling) without the handler it
  // copied from the editor outside; the handler hears of it through the cell.
  auto handler = std::move(ed->OnItemAction);
  ed->OnItemAction = nullptr;
  TRVEditRVData::DoItemAction(action, item, text, rvData);
  ed->OnItemAction = std::move(handler);
  c->DoItemAction(action, item, text, rvData);
}

void TRVTableInplaceRVData::DoJump(int id) {
  TRVTableInplaceEdit* ed = editor();
  if (!ed || !ed->Outer()) return TRVEditRVData::DoJump(id);
  auto pe = std::make_unique<TRVPostedEvent>(TRVPostedEvent::Jump);
  pe->Id = id;
  TRVPostedEvent::PostTo(QPointer<TCustomRichText>(ed->GetRootEditor()), std::move(pe));
}

void TRVTableInplaceRVData::DoRVDblClick(const QString& word, int styleNo) {
  TRVTableInplaceEdit* ed = editor();
  if (!ed || !ed->Outer()) return TRVEditRVData::DoRVDblClick(word, styleNo);
  auto pe = std::make_unique<TRVPostedEvent>(TRVPostedEvent::DblClick);
  pe->ClickedWord = word;
  pe->StyleNo = styleNo;
  TRVPostedEvent::PostTo(QPointer<TCustomRichText>(ed->GetRootEditor()), std::move(pe));
}

// ---- the cell editor -----------------------------------------------------------------------

TRVTableInplaceEdit::TRVTableInplaceEdit(QWidget* parent)
    : TCustomRichTextEdit(parent, [](TCustomRichText* rt) { return std::make_unique<TRVTableInplaceRVData>(rt); }) {
  SetBorderStyle(rvsbNone);
  KeepVScrollBar = false;
  SetVScrollVisible(false);
  SetHScrollVisible(false);
  // Scrolled by the pixel: a cell grown to its content never keeps part of
  // a coarser step hidden above its top.
  SetVSmallStep(1);
  hide();
  // The cell's own document: no margins, the table gives the padding.
  TRVEditRVData* d = RVData();
  d->LeftMargin = d->RightMargin = d->TopMargin = d->BottomMargin = 0;
  OnCaretGetOut = [this](TCustomRichTextEdit*, TRVGetOutDirection dir) {
    QCoreApplication::postEvent(this, new TRVCellMoveEvent(int(dir)));
  };
}

TRVTableInplaceEdit::~TRVTableInplaceEdit() {
  // Its document's items are reported through the cell while it works; the
  // copies of the outer editor's handlers hear nothing of its going.
  OnItemAction = nullptr;
  OnControlAction = nullptr;
  // Freed while the table still uses it (its window went first): the
  // table takes its items back as they are.
  if (table_) table_->EditorGone(this);
}

void TRVTableInplaceEdit::Detach() {
  table_ = nullptr;
  outer_ = nullptr;
  OnItemAction = nullptr;
  OnControlAction = nullptr;
  OnCurParaStyleChanged = nullptr;
  OnCurTextStyleChanged = nullptr;
  OnCaretMove = nullptr;
  OnChange = nullptr;
}

void TRVTableInplaceEdit::SetCell(TCustomRichTextEdit* outer, TRVTableItemInfo* table, int row, int col) {
  outer_ = outer;
  table_ = table;
  row_ = row;
  col_ = col;
}

void TRVTableInplaceEdit::SetJumpMode(bool on) {
  if (!outer_) return TCustomRichTextEdit::SetJumpMode(on);
  // The outer document's mode is the one the cell's hyperlinks follow.
  outer_->SetJumpMode(on);
  if (!on) TCustomRichTextEdit::SetJumpMode(false);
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
  const bool page = e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp;
  if (page && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && table_ && outer_ &&
      RVData()->DocumentHeight <= height()) {
    // A cell showing all its text pages by its own height; past its last
    // (first) page the table pages on.
    e->accept();
    const bool down = e->key() == Qt::Key_PageDown;
    try {
      TRVEditRVData* d = RVData();
      if (d->SelectionExists()) d->Deselect();
      const bool out = down ? d->MoveCaretPageDown(height(), d->GetVOffs()) : d->MoveCaretPageUp(height(), d->GetVOffs());
      viewport()->update();
      if (out && table_) table_->PageEditing(down);
    } catch (const std::exception& ex) {
      ReportError(QString::fromLocal8Bit(ex.what()));
    }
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
  if (e->type() == TRVCellReleaseEvent::kType) {
    if (table_ && selectedLook_) table_->CloseEditor(true);
    return true;
  }
  if (e->type() == TRVCellMoveEvent::kType) {
    if (table_) table_->MoveEditing(static_cast<TRVCellMoveEvent*>(e)->Direction);
    return true;
  }
  return TCustomRichTextEdit::event(e);
}

bool TRVTableInplaceEdit::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  if (!table_ || !focus || focus == this || !viewport()->isAncestorOf(focus))
    return TCustomRichTextEdit::focusNextPrevChild(next);
  bool moved = false;
  try {
    TRVEditRVData* d = RVData();
    moved = d->AdjustFocus(focus) && d->DoTabNavigation(!next);
    if (moved) {
      // The documents holding the table learn which item has the focus.
      TCustomRichTextEdit* root = GetRootEditor();
      if (QWidget* now = QApplication::focusWidget(); root && root != this && now && now != this)
        root->RVData()->AdjustFocus(now);
    } else {
      // Past the cell's last (first) stop: editing goes to the next
      // (previous) cell, as Tab from the cell's text does.
      d->SetFocusedItem(-1);
      setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      QCoreApplication::postEvent(this, new TRVCellMoveEvent(next ? 6 : 7));
    }
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
  return true;
}

void TRVTableInplaceEdit::SetSelectedLook(bool selected) {
  if (selectedLook_ == selected) return;
  selectedLook_ = selected;
  if (selected) {
    savedColor_ = Color;
    Color = Style() ? Style()->SelColor : clHighlight;
  } else {
    Color = savedColor_;
  }
  TransparentBackground = transparent_ && !selectedLook_;
  viewport()->update();
}

void TRVTableInplaceEdit::SetTransparent(bool on) {
  if (transparent_ == on) return;
  transparent_ = on;
  // The document paints no colour over what the table draws behind it.
  TransparentBackground = transparent_ && !selectedLook_;
  viewport()->update();
}

void TRVTableInplaceEdit::paintEvent(QPaintEvent* e) {
  if (transparent_ && !selectedLook_ && table_) {
    if (const TRVTableCellData* cell = table_->GetCell(row_, col_)) {
      QPainter p(viewport());
      table_->DrawEditorBackground(p, *cell, viewport()->rect());
    }
  }
  TCustomRichTextEdit::paintEvent(e);
}

bool TRVTableInplaceEdit::postToRoot(int kind, QObject* other, int x, int y) {
  if (!outer_ || !table_) return false;
  TCustomRichTextEdit* root = GetRootEditor();
  if (!root || root == this) return false;
  auto pe = std::make_unique<TRVPostedEvent>(TRVPostedEvent::Kind(kind));
  const QPoint p = root->viewport()->mapFromGlobal(viewport()->mapToGlobal(QPoint(x, y)));
  pe->X = p.x();
  pe->Y = p.y();
  pe->Other = other;
  TRVPostedEvent::PostTo(QPointer<TCustomRichText>(root), std::move(pe));
  return true;
}

void TRVTableInplaceEdit::Click() {
  if (!postToRoot(TRVPostedEvent::Click, nullptr, 0, 0)) TCustomRichTextEdit::Click();
}

void TRVTableInplaceEdit::DragDrop(QObject* source, int x, int y) {
  if (!postToRoot(TRVPostedEvent::DragDrop, source, x, y)) TCustomRichTextEdit::DragDrop(source, x, y);
}

void TRVTableInplaceEdit::DoEndDrag(QObject* target, int x, int y) {
  if (!postToRoot(TRVPostedEvent::EndDrag, target, x, y)) TCustomRichTextEdit::DoEndDrag(target, x, y);
}

QPoint TRVTableInplaceEdit::toOuter(const QPoint& p) const {
  return outer_ ? viewport()->mapTo(outer_->viewport(), p) : p;
}

namespace {

int shiftOf(const QMouseEvent* e) {
  int s = 0;
  if (e->modifiers() & Qt::ShiftModifier) s |= ssShift;
  if (e->modifiers() & Qt::ControlModifier) s |= ssCtrl;
  if (e->modifiers() & Qt::AltModifier) s |= ssAlt;
  if (e->buttons() & Qt::LeftButton) s |= ssLeft;
  if (e->buttons() & Qt::RightButton) s |= ssRight;
  if (e->buttons() & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

}  // namespace

void TRVTableInplaceEdit::RememberClickTime() {
  // The press went to the editor holding the table.
  if (outer_) clickTime_ = outer_->PressTime();
}

void TRVTableInplaceEdit::mousePressEvent(QMouseEvent* e) {
  const bool doubleClick = e->button() == Qt::LeftButton && clickTime_ && e->timestamp() >= *clickTime_ &&
                           e->timestamp() - *clickTime_ < quint64(QApplication::doubleClickInterval());
  clickTime_.reset();
  // The first click went to the editor outside and opened this one.
  if (doubleClick) mouseDoubleClickEvent(e);
  else TCustomRichTextEdit::mousePressEvent(e);
  if (e->button() != Qt::LeftButton || !table_ || !outer_ || outer_->RVData()->DragPending) return;
  try {
    if (table_->StartSelecting(row_, col_)) mouseSelecting_ = true;
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
}

void TRVTableInplaceEdit::mouseMoveEvent(QMouseEvent* e) {
  TCustomRichTextEdit::mouseMoveEvent(e);
  if (!mouseSelecting_ || !(e->buttons() & Qt::LeftButton) || !table_ || !outer_ || !RVData()->MouseSelecting)
    return;
  const QPoint p = toOuter(e->position().toPoint());
  try {
    outer_->AutoScrollAt(p, shiftOf(e));
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
}

void TRVTableInplaceEdit::mouseReleaseEvent(QMouseEvent* e) {
  TCustomRichTextEdit::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton) return;
  const bool selecting = mouseSelecting_;
  mouseSelecting_ = false;
  if (!selecting || !table_ || !outer_) return;
  outer_->StopAutoScroll();
  if (table_->IsMouseSelecting()) {
    // The editor outside ends the selection of cells; its own mouse-up
    // event stays quiet, as the user released the button in this editor.
    TCustomRichTextEdit* outer = outer_;
    auto handler = std::move(outer->OnRVMouseUp);
    outer->OnRVMouseUp = nullptr;
    const QPoint p = toOuter(e->position().toPoint());
    try {
      outer->RVData()->MouseUp(mbLeft, shiftOf(e), p.x(), p.y());
    } catch (const std::exception& ex) {
      outer->OnRVMouseUp = std::move(handler);
      ReportError(QString::fromLocal8Bit(ex.what()));
      return;
    }
    outer->OnRVMouseUp = std::move(handler);
  }
  if (selectedLook_) QCoreApplication::postEvent(this, new TRVCellReleaseEvent);
}

}  // namespace tavolin
