/*
 * Connects an editable or read-only rich-text document to the widget that shows it. TRVControlData
 * moves keyboard focus between focusable items, fires a focused item's jump, and paints the focus
 * rectangle and the drag-drop caret. It reaches the focused item's document through FocusedData,
 * so items inside table cells work too. TRichTextRVData answers the engine's questions about area,
 * scroll offsets, cursor and focus from the owning TCustomRichText, and uses the base class's
 * answers when there is no control. It also raises the control's events, each only when its
 * handler is assigned, and tracks a single drag through dragging_.
 */
#include "richtext/document/RichTextData.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QToolTip>

#include "richtext/layout/RVDrawer.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"

namespace tavolin {

// ------------------------------------------------------------- TRVControlData

bool TRVControlData::DoTabNavigation(bool backward) {
  // After a focus gained by a click, the first Tab only clears the flag; with no item focused yet
  // it lets the focus leave the document instead of moving.
  if (FocusedByMouse) {
    FocusedByMouse = false;
    if (FocusedItemNo < 0) return false;
  }
  // MoveFocusedItem is asked to go forward for Tab and backward for Shift+Tab; false means no
  // focusable item lies that way.
  if (!MoveFocusedItem(!backward)) return false;
  // The focused item may sit in a table cell: its place in the document.
  int itemNo = -1;
  TCustomRVFormattedData* d = FocusedData(itemNo);
  // A successful move with no focused data still counts as handled; there is simply nothing to
  // focus or show.
  if (!d) return true;
  // An embedded control takes the keyboard focus itself; other items are
  // focused inside the document's own control.
  if (auto* c = dynamic_cast<TRVControlItemInfo*>(d->GetItem(itemNo)); c && c->Control()) {
    c->Focus();
  } else if (QWidget* view = GetParentControl(); view && view->parentWidget() && !view->parentWidget()->hasFocus()) {
    view->parentWidget()->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  }
  // Brought into view through the documents holding it.
  const int di = d->GetItem(itemNo)->DrawItemNo;
  if (di >= 0 && di < d->DrawItems.Count()) {
    const TRVDrawLineInfo* line = d->DrawItems.GetItem(di);
    d->ShowRectangle(line->Left, line->Top, line->Width, line->Height);
  }
  return true;
}

bool TRVControlData::AdjustFocus(const QWidget* control) {
  // FindControlItemNo looks only at this document's own items; when it fails, each item with
  // subdocuments is asked, and the first that holds the control becomes the focused item.
  int itemNo = FindControlItemNo(control);
  // A control in a table cell: the table records the cell holding it.
  for (int i = 0; itemNo < 0 && control && i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    TCustomRVFormattedData* topData = nullptr;
    int topItemNo = -1;
    if (item->HasSubDocuments() && item->AdjustFocus(control, topData, topItemNo)) itemNo = i;
  }
  if (itemNo < 0) return false;
  // Clearing FocusedByMouse here makes the next Tab move on from this item rather than being
  // swallowed by DoTabNavigation.
  FocusedByMouse = false;
  FocusedItemNo = itemNo;
  return true;
}

bool TRVControlData::HasControls() const {
  // Only component items are checked, and only those whose control object exists count; items
  // inside subdocuments are not searched.
  for (int i = 0; i < ItemCount(); ++i)
    if (GetItem(i)->StyleNo == rvsComponent)
      if (auto* c = dynamic_cast<const TRVControlItemInfo*>(GetItem(i)); c && c->Control()) return true;
  return false;
}

bool TRVControlData::ExecuteFocusedItem() {
  int itemNo = -1;
  TCustomRVFormattedData* d = FocusedData(itemNo);
  // A focused item that is gone, out of range or no longer focusable makes Enter do nothing.
  if (!d || itemNo < 0 || itemNo >= d->ItemCount() || !d->IsItemFocusable(itemNo)) return false;
  // Jump ids are numbered across the document: the focused data's first jump number plus the
  // item's JumpIndex, e.g. FirstJumpNo 100 and JumpIndex 3 give 103. The call returns true even
  // without a handler.
  if (IsJumpEventAssigned()) DoJump(d->GetFirstJumpNo() + d->GetItem(itemNo)->JumpIndex);
  return true;
}

void TRVControlData::DrawFocusRect(QPainter& painter) const {
  int itemNo = -1;
  // FocusedData is not const, so it is called through a non-const this.
  TCustomRVFormattedData* d = const_cast<TRVControlData*>(this)->FocusedData(itemNo);
  if (!d || itemNo < 0 || itemNo >= d->ItemCount()) return;
  int di = d->GetItem(itemNo)->DrawItemNo;
  if (di < 0) return;
  painter.save();
  QPen pen(Qt::black, 1, Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // An item wrapped over several lines has consecutive draw items with the same ItemNo, and each
  // piece gets its own rectangle. Each rectangle is shifted by the scroll offsets and starts one
  // pixel left of and above the piece.
  for (; di < d->DrawItems.Count() && d->DrawItems.GetItem(di)->ItemNo == itemNo; ++di) {
    const TRVDrawLineInfo* line = d->DrawItems.GetItem(di);
    painter.drawRect(
        QRect(line->Left - d->GetHOffs() - 1, line->Top - d->GetVOffs() - 1, line->Width + 1, line->Height + 1));
  }
  painter.restore();
}

void TRVControlData::DrawDragDropCaret(QPainter& painter) const {
  const TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
  if (!caret || !caret->RVData) return;
  // A caret in a table cell is drawn by the control that shows the cell,
  // at the cell's place and inside it.
  const TCustomRVFormattedData* d = caret->RVData;
  // Only a caret in this document, or in one whose root is this document, is drawn here.
  if (d != this && d->GetRootData() != this) return;
  // The caret's document lies at its origin in this one, moved by the scrolling.
  int ox = 0, oy = 0, dx = 0, dy = 0;
  GetOrigin(ox, oy);
  d->GetOrigin(dx, dy);
  // x0, y0 place the caret's document in viewport pixels: e.g. a cell at origin (200, 350) in a
  // root at (0, 0), scrolled by 0 and 100, gives x0 200 and y0 250.
  const int x0 = dx - ox - GetHOffs(), y0 = dy - oy - GetVOffs();
  const int x = x0 + caret->X, top = y0 + caret->Y;
  painter.save();
  if (d != this) painter.setClipRect(QRect(x0, y0, d->GetAreaWidth(), d->GetAreaHeight()), Qt::IntersectClip);
  // The dot rows are counted from y0, so the pattern stays fixed to the document as it scrolls.
  painter.setPen(QPen(Qt::black, 1));
  // A two-pixel dotted bar: every other row of the document.
  for (int y = top; y <= top + caret->Height; ++y)
    if (((y - y0) & 1) == 0) painter.drawLine(x, y, x + 1, y);
  painter.restore();
}

// ------------------------------------------------------------- TRichTextRVData

TRichTextRVData::TRichTextRVData(TCustomRichText* richText) : richText_(richText) {}

TRichTextRVData::~TRichTextRVData() = default;

int TRichTextRVData::GetAreaWidth() const {
  // The area is the viewport's size, not the whole widget's.
  return richText_ ? richText_->viewport()->width() : TRVControlData::GetAreaWidth();
}
int TRichTextRVData::GetAreaHeight() const {
  return richText_ ? richText_->viewport()->height() : TRVControlData::GetAreaHeight();
}
int TRichTextRVData::GetHOffs() const { return richText_ ? richText_->HPos() : 0; }

int TRichTextRVData::GetVAlignOffset() const {
  if (!richText_) return 0;
  // free is the room left under a document shorter than the area. Centring uses half of it and
  // bottom alignment all of it; a taller document gets 0. E.g. area 500 and DocumentHeight 300
  // give 100 centred and 200 at the bottom.
  const int free = GetAreaHeight() - DocumentHeight;
  switch (richText_->VAlign()) {
    case rvtlCenter: return std::max(0, free / 2);
    case rvtlBottom: return std::max(0, free);
    default: return 0;
  }
}

int TRichTextRVData::GetVOffs() const {
  // VPos counts steps of VSmallStep pixels, and the alignment offset is subtracted so a centred
  // short document is drawn lower. E.g. VPos 0 with an offset of 100 gives -100.
  return richText_ ? richText_->VPos() * richText_->VSmallStep() - GetVAlignOffset() : 0;
}
int TRichTextRVData::GetVSmallStep() const { return richText_ ? richText_->VSmallStep() : TRVControlData::GetVSmallStep(); }

void TRichTextRVData::ScrollTo(int y, bool redraw) {
  if (!richText_) return;
  // Without redraw the control scrolls without repainting the view.
  if (redraw) richText_->ScrollTo(y);
  else richText_->ScrollToNoRedraw(y);
}

void TRichTextRVData::HScrollTo(int x) {
  if (richText_) richText_->SetHPos(x);
}
void TRichTextRVData::Invalidate() {
  if (richText_) richText_->viewport()->update();
}

void TRichTextRVData::InvalidateRect(int left, int top, int width, int height) {
  if (!richText_) return;
  richText_->viewport()->update(QRect(left, top, width, height));
}

void TRichTextRVData::Refresh() {
  if (richText_) richText_->viewport()->update();
}
void TRichTextRVData::SetCursor(int cursor) {
  if (richText_) richText_->setEngineCursor(cursor);
}
int TRichTextRVData::GetNormalCursor() const { return richText_ ? richText_->Cursor : crDefault; }
bool TRichTextRVData::IsControlFocused() const { return richText_ && richText_->hasFocus(); }

void TRichTextRVData::SetControlFocus() {
  if (!richText_) return;
  // Only a control that accepts focus and lacks it is focused. FocusedByMouse is set first, so
  // DoTabNavigation treats the next Tab as the first after a click.
  if (richText_->focusPolicy() != Qt::NoFocus && !richText_->hasFocus()) {
    FocusedByMouse = true;
    richText_->setFocus(Qt::MouseFocusReason);
  }
}

int TRichTextRVData::GetFirstJumpNo() const { return richText_ ? richText_->FirstJumpNo : 0; }
bool TRichTextRVData::IsDestroying() const { return richText_ && richText_->Destroying; }
int TRichTextRVData::GetBiDiMode() const { return richText_ ? richText_->BiDiMode() : TRVControlData::GetBiDiMode(); }

bool TRichTextRVData::IsJumpEventAssigned() const { return richText_ && richText_->OnJump; }
bool TRichTextRVData::IsRVDblClickAssigned() const { return richText_ && richText_->OnRVDblClick; }
bool TRichTextRVData::IsRVRightClickAssigned() const { return richText_ && richText_->OnRVRightClick; }

void TRichTextRVData::DoJump(int id) {
  if (richText_ && richText_->OnJump) richText_->OnJump(richText_, id);
}

void TRichTextRVData::DoRVMouseMove(int id) {
  if (richText_ && richText_->OnRVMouseMove) richText_->OnRVMouseMove(richText_, id);
}

void TRichTextRVData::DoRVMouseDown(TRVMouseButton button, int shift, int itemNo, int x, int y) {
  if (richText_ && richText_->OnRVMouseDown) richText_->OnRVMouseDown(richText_, button, shift, itemNo, x, y);
}

void TRichTextRVData::DoRVMouseUp(TRVMouseButton button, int shift, int itemNo, int x, int y) {
  if (richText_ && richText_->OnRVMouseUp) richText_->OnRVMouseUp(richText_, button, shift, itemNo, x, y);
}

void TRichTextRVData::DoRVRightClick(const QString& word, int styleNo, int x, int y) {
  if (!richText_ || !richText_->OnRVRightClick) return;
  // The engine passes viewport coordinates; the handler gets screen coordinates.
  const QPoint global = richText_->viewport()->mapToGlobal(QPoint(x, y));
  richText_->OnRVRightClick(richText_, word, styleNo, global.x(), global.y());
}

void TRichTextRVData::DoRVDblClick(const QString& word, int styleNo) {
  if (richText_ && richText_->OnRVDblClick) richText_->OnRVDblClick(richText_, word, styleNo);
}

void TRichTextRVData::DoSelect() {
  // Selection, checkpoint and formatting events stay silent while the control is being destroyed.
  if (richText_ && !richText_->Destroying && richText_->OnSelect) richText_->OnSelect(richText_);
}

int TRichTextRVData::GetCheckpointEventKind() const { return richText_ ? richText_->CheckpointEventMode : 0; }

bool TRichTextRVData::IsCheckpointEventAssigned() const {
  return richText_ && bool(richText_->OnCheckpointVisible);
}

void TRichTextRVData::DoCheckpointVisible(const TRVCPInfo* checkpoint) {
  if (richText_ && !richText_->Destroying && richText_->OnCheckpointVisible)
    richText_->OnCheckpointVisible(richText_, checkpoint);
}

void TRichTextRVData::Formatted(int firstItemNo, int lastItemNo, bool partial) {
  if (richText_ && !richText_->Destroying && richText_->OnFormatted)
    richText_->OnFormatted(richText_, firstItemNo, lastItemNo, partial);
}

void TRichTextRVData::DoItemHint(int itemNo) {
  if (!richText_) return;
  QString hint;
  // The hint is read from the item's Hint bytes in the local 8-bit encoding. An out-of-range
  // itemNo gives an empty hint, which also clears the viewport tooltip.
  if (itemNo >= 0 && itemNo < ItemCount()) hint = QString::fromLocal8Bit(GetItem(itemNo)->Hint);
  if (richText_->OnItemHint) richText_->OnItemHint(richText_, itemNo, hint);
  richText_->viewport()->setToolTip(hint);
}

// The control's handlers run only while it lives: a control being destroyed
// clears its document without telling anyone.
#define RV_HANDLER(name) (richText_ && !richText_->Destroying && richText_->name)

void TRichTextRVData::DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                                   TCustomRVData* rvData) {
  // spellingItemsGone is called whenever an item is destroyed or moved into the undo list, with or
  // without a handler, even while the control is being destroyed.
  if (richText_ && (action == rviaDestroying || action == rviaMovingToUndoList)) richText_->spellingItemsGone();
  if (RV_HANDLER(OnItemAction)) richText_->OnItemAction(richText_, action, item, text, rvData);
}

void TRichTextRVData::DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) {
  if (RV_HANDLER(OnControlAction)) richText_->OnControlAction(richText_, action, itemNo, item);
}

void TRichTextRVData::DoReadHyperlink(const QString& target, const QString& extras, TRVLoadFormat format,
                                      int& styleNo, TRVTag& tag, QByteArray& itemName) {
  // Pictures and bullets that carry a link are their hot kinds.
  if (styleNo == rvsBullet) styleNo = rvsHotspot;
  else if (styleNo == rvsPicture) styleNo = rvsHotPicture;
  if (RV_HANDLER(OnReadHyperlink)) richText_->OnReadHyperlink(richText_, target, extras, format, styleNo, tag, itemName);
}

std::unique_ptr<TRVGraphic> TRichTextRVData::DoImportPicture(const QString& location, int width, int height,
                                                             bool& flag) {
  flag = false;
  if (!RV_HANDLER(OnImportPicture)) return nullptr;
  // ImportPictureFlag is cleared before and after the handler, so the handler reports through it
  // and no value carries into the next import. Without a handler, flag is false and no picture
  // comes back.
  richText_->ImportPictureFlag = false;
  std::unique_ptr<TRVGraphic> graphic;
  richText_->OnImportPicture(richText_, location, width, height, graphic);
  flag = richText_->ImportPictureFlag;
  richText_->ImportPictureFlag = false;
  return graphic;
}

bool TRichTextRVData::ProgressAssigned() { return RV_HANDLER(OnProgress); }

void TRichTextRVData::DoProgress(TRVLongOperation operation, TRVProgressStage stage, int percentDone) {
  if (RV_HANDLER(OnProgress)) richText_->OnProgress(richText_, operation, stage, percentDone);
}

void TRichTextRVData::DoURLNeeded(int id, QByteArray& url) {
  // url starts empty, so with no handler the link target stays empty.
  url.clear();
  if (RV_HANDLER(OnURLNeeded)) richText_->OnURLNeeded(richText_, id, url);
}

void TRichTextRVData::DoWriteHyperlink(int id, const TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
                                       QByteArray& target, QByteArray& extras) {
  target.clear();
  extras.clear();
  // extras starts as a title attribute built from the item's hint, in a form chosen by whether the
  // format is HTML. OnWriteHyperlink may change it; without that handler the target comes from
  // OnURLNeeded and extras keeps the title.
  extras = GetHTMLTitleAttr(format == rvsfHTML ? 1 : 0, rvData->GetItem(itemNo)->Hint);
  if (RV_HANDLER(OnWriteHyperlink)) richText_->OnWriteHyperlink(richText_, id, rvData, itemNo, format, target, extras);
  else DoURLNeeded(id, target);
}

void TRichTextRVData::DoHTMLSaveImage(const TCustomRVData* rvData, int itemNo, const QString& path,
                                      TColor background, QByteArray& location, bool& doDefault) {
  // doDefault starts true and stays true when there is no handler.
  doDefault = true;
  if (RV_HANDLER(OnHTMLSaveImage))
    richText_->OnHTMLSaveImage(richText_, rvData, itemNo, path, background, location, doDefault);
}

QWidget* TRichTextRVData::GetParentControl() const { return richText_ ? richText_->viewport() : nullptr; }

QByteArray TRichTextRVData::DoSaveComponentToFile(const QString& path, const TCustomRVItemInfo* item,
                                                  TRVSaveFormat format) {
  QByteArray out;
  if (RV_HANDLER(OnSaveComponentToFile)) richText_->OnSaveComponentToFile(richText_, path, item, format, out);
  return out;
}

bool TRichTextRVData::DoSaveItemToFile(const QString& path, const TCustomRVData* rvData, int itemNo,
                                       TRVSaveFormat format, bool unicode, QByteArray& out) {
  // With no handler this returns false and leaves out untouched. Otherwise out is cleared first,
  // and the result is true only if the handler cleared doDefault.
  if (!RV_HANDLER(OnSaveItemToFile)) return false;
  bool doDefault = true;
  out.clear();
  richText_->OnSaveItemToFile(richText_, path, rvData, itemNo, format, unicode, out, doDefault);
  return !doDefault;
}

void TRichTextRVData::DoSaveParaToHTML(const TCustomRVData* rvData, int itemNo, bool paraStart, bool cssVersion,
                                       QByteArray& html) {
  html.clear();
  if (RV_HANDLER(OnSaveParaToHTML)) richText_->OnSaveParaToHTML(richText_, rvData, itemNo, paraStart, cssVersion, html);
}

void TRichTextRVData::DoSaveImage2(const TRVGraphic& picture, TRVSaveFormat format, const QString& path,
                                   const QByteArray& imagePrefix, int& imageSaveNo, QByteArray& location,
                                   bool& doDefault) {
  doDefault = true;
  if (RV_HANDLER(OnSaveImage2))
    richText_->OnSaveImage2(richText_, picture, format, path, imagePrefix, imageSaveNo, location, doDefault);
}

#undef RV_HANDLER

void TRichTextRVData::PostStartDragging() {
  // The drag's press point becomes the last mouse position the control saw.
  if (richText_) richText_->pressPos_ = richText_->lastMousePos_;
}

bool TRichTextRVData::CanStartDragging() const {
  // Only the root document starts drags, and never while one runs or when rvoDisallowDrag is set.
  if (!(GetFlags() & rvflRoot)) return false;
  return !(GetOptions() & rvoDisallowDrag) && !dragging_;
}

bool TRichTextRVData::InitDragging() {
  // Unlike CanStartDragging, this does not check rvflRoot; it only refuses under the same option
  // or while a drag is already running.
  if ((GetOptions() & rvoDisallowDrag) || dragging_) return false;
  dragging_ = true;
  return true;
}

// The moved argument is not used; only the drag flag is cleared.
void TRichTextRVData::DoneDragging(bool) { dragging_ = false; }

void TRichTextRVData::Clear() {
  // Live spelling is stopped before the items go, unless the control is being destroyed.
  if (richText_ && !richText_->Destroying) richText_->StopLiveSpelling();
  TRVControlData::Clear();
}

}  // namespace tavolin
