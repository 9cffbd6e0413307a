// Resizing pictures with the mouse: when the resize handles exist, how the
// mouse and painting reach them, and how a new size becomes one undoable
// step with the layout that follows it.

#include <QPainter>
#include <QWidget>

#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVUndo.h"

namespace tavolin {

namespace {

// Pictures may be resized in a read-only editor when the control says so.
constexpr int kResizeWhenReadOnly = 0x200;
// Asked of items: the user may resize it; handles outside; selected by a click.
constexpr int kPropResizable = 8, kPropHandlesOutside = 9, kPropSelectOnClick = 11;

// The width an object takes on a line.
int itemWidth(const TCustomRVItemInfo* item) {
  // The larger of the item's minimum width and, for non-text items, its own width: a minimum of 40
  // with a width of 120 gives 120.
  int w = item->GetMinWidth();
  if (auto* nt = dynamic_cast<const TRVNonTextItemInfo*>(item)) w = std::max(w, nt->GetWidth());
  return w;
}

// Switches undo group mode on when constructed and off when destroyed, so the records made inside
// one block join the current group even when the block is left early. Copying is deleted so the
// mode is switched off exactly once.
class ResizeGroupMode {
 public:
  explicit ResizeGroupMode(TRVEditRVData& d) : d_(d) { d_.SetUndoGroupMode(true); }
  ~ResizeGroupMode() { d_.SetUndoGroupMode(false); }
  ResizeGroupMode(const ResizeGroupMode&) = delete;
  ResizeGroupMode& operator=(const ResizeGroupMode&) = delete;

 private:
  TRVEditRVData& d_;
};

}  // namespace

// Returns an item number only when the selection covers exactly one whole item, else -1. For
// example, a selection from the end of item 2 to the start of item 4 becomes the start and end of
// item 3, so 3 is returned.
int TRVEditRVData::GetSingleSelectedItem() const {
  if (!SelectionExists()) return -1;
  int sNo = 0, sOffs = 0, eNo = 0, eOffs = 0;
  GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
  // Off the item edges first: an end of one item is the start of the next.
  if (sOffs >= GetOffsAfterItem(sNo) && sNo + 1 < ItemCount()) {
    ++sNo;
    sOffs = GetOffsBeforeItem(sNo);
  }
  if (eOffs <= GetOffsBeforeItem(eNo) && eNo > 0) {
    --eNo;
    eOffs = GetOffsAfterItem(eNo);
  }
  // A partial selection inside one item, or a span over two items, gives -1.
  if (sNo != eNo || sOffs != GetOffsBeforeItem(sNo) || eOffs != GetOffsAfterItem(sNo)) return -1;
  return sNo;
}

// Gives the draw item of the single selected item only when that item is non-text (negative
// StyleNo) and says it is resizable; otherwise -1.
int TRVEditRVData::GetResizableSelDrawItem() const {
  const int itemNo = GetSingleSelectedItem();
  if (itemNo < 0) return -1;
  const TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->StyleNo >= 0 || !item->GetBoolValue(kPropResizable)) return -1;
  const int d = item->DrawItemNo;
  // A DrawItemNo that is out of range or now belongs to another item is rejected.
  if (d < 0 || d >= DrawItems.Count() || DrawItems.GetItem(d)->ItemNo != itemNo) return -1;
  return d;
}

// The old resizer is always dropped. A new one is made only when resizing is not turned off by the
// data or editor option, the data is writable or its flags allow resizing when read-only, a
// resizable item is selected alone, and its paragraph is not read-only.
void TRVEditRVData::UpdateResizer() {
  const bool had = Resizer != nullptr;
  Resizer.reset();
  const auto* editor = dynamic_cast<const TCustomRichTextEdit*>(RichText());
  const bool optionOff = NoImageResize || (editor && (editor->EditorOptions & rvoNoImageResize));
  const bool allowed = !optionOff && (!ReadOnly || (GetFlags() & kResizeWhenReadOnly));
  const int d = allowed ? GetResizableSelDrawItem() : -1;
  if (d >= 0) {
    const int itemNo = DrawItems.GetItem(d)->ItemNo;
    if (!IsParaReadOnly(itemNo)) {
      Resizer = std::make_unique<TRVItemResizer>(DrawItems.GetItem(d), GetItem(itemNo), d);
      Resizer->HandlesOutside = GetItem(itemNo)->GetBoolValue(kPropHandlesOutside);
    }
  }
  // Repaints only when handles existed before or exist now, so formatting with no picture selected
  // does not redraw.
  if (had || Resizer) Invalidate();
}

// Runs before mouse input and painting. If the stored draw item index no longer reaches the same
// draw item and item, the resizer is rebuilt; otherwise it is handed the draw item again, except
// during a drag, when it is left alone.
void TRVEditRVData::CheckResizer() {
  if (!Resizer) return;
  const int d = Resizer->DrawItemNo;
  const bool same = d >= 0 && d < DrawItems.Count() && DrawItems.GetItem(d) == Resizer->DrawItem &&
                    GetItem(DrawItems.GetItem(d)->ItemNo) == Resizer->Item;
  if (!same) UpdateResizer();
  else if (!Resizer->Dragging()) Resizer->SetDrawItem(DrawItems.GetItem(d));
}

// Any layout may move or drop the selected picture, so the handles are recomputed after every
// format.
void TRVEditRVData::AfterFormat(bool full) {
  TRichTextRVData::AfterFormat(full);
  UpdateResizer();
}

// ---------------------------------------------------------------- mouse and painting

void TRVEditRVData::MouseDown(TRVMouseButton button, int shift, int x, int y) {
  // The resizer must match the current layout before its handles are hit-tested.
  CheckResizer();
  // A left press that is not a double click and is accepted by StartDragging begins a drag, and
  // the base handler never sees the press.
  if (Resizer && button == mbLeft && !(shift & ssDouble) &&
      Resizer->StartDragging(x, y, GetHOffs(), GetVOffs())) {
    SetCursor(crCross);
    Invalidate();
    return;
  }
  TRichTextRVData::MouseDown(button, shift, x, y);
}

void TRVEditRVData::MouseMove(int shift, int x, int y) {
  if (Resizer) {
    // During a drag, every move goes to the resizer and repaints; the base handler is skipped.
    if (Resizer->Dragging()) {
      Resizer->DragTo(shift, x, y, GetHOffs(), GetVOffs());
      Invalidate();
      return;
    }
    int handle = -1;
    // Hovering over a handle shows that handle's cursor instead of the base cursor.
    if (Resizer->HandleAt(x, y, GetHOffs(), GetVOffs(), handle)) {
      SetCursor(TRVItemResizer::GetHandleCursor(handle));
      return;
    }
  }
  TRichTextRVData::MouseMove(shift, x, y);
}

void TRVEditRVData::MouseUp(TRVMouseButton button, int shift, int x, int y) {
  // A cancelled drag still ends here but applies no size; a finished drag becomes one undoable
  // resize.
  if (Resizer && (Resizer->Dragging() || Resizer->Cancelled())) {
    const bool cancelled = Resizer->Cancelled();
    Resizer->EndDragging();
    Invalidate();
    if (cancelled) return;
    SetCursor(GetNormalCursor());
    // ApplyResize reformats and can rebuild Resizer through CheckResizer, so the item number and
    // size are read from it first.
    const int itemNo = Resizer->ItemNo, w = Resizer->Width, h = Resizer->Height;
    ApplyResize(itemNo, w, h);
    return;
  }
  TRichTextRVData::MouseUp(button, shift, x, y);
  // After an ordinary left click, a resizable or click-selectable object may become selected.
  if (button == mbLeft) SelectClickedItem(x, y);
}

void TRVEditRVData::SelectClickedItem(int x, int y) {
  const int d = FindDrawItemContaining(x + GetHOffs(), y + GetVOffs());
  // Acts only when the release lands on the same draw item as the press.
  if (d < 0 || d != MouseDownDrawItemNo) return;
  const int itemNo = DrawItems.GetItem(d)->ItemNo;
  const TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->StyleNo >= 0 || !(item->GetBoolValue(kPropResizable) || item->GetBoolValue(kPropSelectOnClick)))
    return;
  // An existing selection, such as one made by dragging, is kept.
  if (SelectionExists()) return;
  SetSelectionBounds(itemNo, GetOffsBeforeItem(itemNo), itemNo, GetOffsAfterItem(itemNo));
}

// Runs after the document is painted, so the handles and drag rectangle are drawn over it.
void TRVEditRVData::PostPaintTo(QPainter& painter, int hOffs, int vOffs) {
  CheckResizer();
  if (!Resizer) return;
  Resizer->Draw(painter, hOffs, vOffs);
  Resizer->DrawDragRect(painter, hOffs, vOffs);
}

// Returns true only when a drag was in progress. The cancelled state it leaves is consumed by the
// next MouseUp.
bool TRVEditRVData::CancelResizeDrag() {
  if (!Resizer || !Resizer->Dragging()) return false;
  Resizer->CancelDragging();
  Invalidate();
  SetCursor(GetNormalCursor());
  return true;
}

// ---------------------------------------------------------------- applying a size

void TRVEditRVData::ApplyResize(int itemNo, int width, int height) {
  // The given size includes the rectangle item's spacing on each side: a 120x80 box with spacing 5
  // gives 110x70. Any result below 1 becomes 1.
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (auto* rect = dynamic_cast<const TRVRectItemInfo*>(item)) {
    width -= 2 * rect->Spacing;
    height -= 2 * rect->Spacing;
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  // A control with no widget, or one already at this size, makes no change and opens no undo
  // group.
  if (auto* control = dynamic_cast<const TRVControlItemInfo*>(item)) {
    if (!control->Control() || (control->GetImageWidth() == width && control->GetImageHeight() == height))
      return;
    // When beforeChange refuses the edit, nothing is recorded or changed.
    if (!beforeChange()) return;
    BeginUndoGroup(rvukModifyItem);
    {
      ResizeGroupMode gm(*this);
      // Passes reformat as true, so the layout update happens inside the same group.
      UndoableResizeControl(itemNo, width, height, true);
    }
    Change();
    return;
  }
  auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(item);
  if (!pic) return;  // other objects carry no size of their own
  if (pic->GetImageWidth() == width && pic->GetImageHeight() == height) return;
  if (!beforeChange()) return;
  BeginUndoGroup(rvukModifyItem);
  {
    ResizeGroupMode gm(*this);
    // BeginItemModify records the laid-out width before both properties change, so EndItemModify
    // can choose between formatting one paragraph and the whole document.
    int oldWidth = 0;
    BeginItemModify(itemNo, oldWidth);
    UndoableSetExtraIntProperty(itemNo, rvepImageHeight, height);
    UndoableSetExtraIntProperty(itemNo, rvepImageWidth, width);
    EndItemModify(itemNo, oldWidth);
  }
  Change();
}

// Resizes the widget without undo. ResizingControl names the widget only while resize runs, and
// negative sizes are clamped to 0.
void TRVEditRVData::ResizeControl(int itemNo, int width, int height, bool reformat) {
  auto* item = CheckItemClass<TRVControlItemInfo>(itemNo);
  QWidget* c = item->Control();
  if (!c || (c->width() == width && c->height() == height)) return;
  // Taken before the resize, so ReformatAfterControlResize can compare old and new widths.
  const int oldMinWidth = itemWidth(item);
  ResizingControl = c;
  c->resize(std::max(width, 0), std::max(height, 0));
  ResizingControl = nullptr;
  if (reformat) ReformatAfterControlResize(itemNo, oldMinWidth);
}

void TRVEditRVData::UndoableResizeControl(int itemNo, int width, int height, bool reformat) {
  auto* item = CheckItemClass<TRVControlItemInfo>(itemNo);
  QWidget* c = item->Control();
  if (!c || (c->width() == width && c->height() == height)) return;
  // The record keeps the widget's size before ResizeControl changes it. With no active undo list,
  // the resize still happens but is not recorded.
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto rec = std::make_unique<TRVUndoResizeInfo>();
    rec->Kind = rvrkModifyItem;
    rec->ItemNo = itemNo;
    rec->Width = c->width();
    rec->Height = c->height();
    l->AddRecord(std::move(rec));
  }
  ResizeControl(itemNo, width, height, reformat);
}

void TRVEditRVData::ReformatAfterControlResize(int itemNo, int oldMinWidth) {
  const int newMinWidth = itemWidth(GetItem(itemNo));
  // Lines elsewhere change only when the control made the document wide,
  // or makes it wider now.
  const bool full = newMinWidth != oldMinWidth && (oldMinWidth >= DocumentWidth || newMinWidth > DocumentWidth);
  ReformatItem(full, false, itemNo, true);
  Invalidate();
}

void TRVEditRVData::BeginItemModify(int itemNo, int& width) {
  // Gives 0 for an index out of range.
  width = itemNo >= 0 && itemNo < ItemCount() ? itemWidth(GetItem(itemNo)) : 0;
}

void TRVEditRVData::EndItemModify(int itemNo, int oldWidth) {
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  const int newWidth = itemWidth(GetItem(itemNo));
  // The laid-out width stands for the document's minimum: an item that
  // made the document wide, or makes it wider now, changes every line.
  const bool full = newWidth != oldWidth && (oldWidth >= DocumentWidth || newWidth > DocumentWidth);
  // Passes forceFormat as true, where the control path passes false.
  ReformatItem(full, true, itemNo, true);
}

// The caret is saved as item and offset before formatting, because draw item indexes change, and
// is mapped back to a draw item afterwards.
void TRVEditRVData::ReformatItem(bool fullReformat, bool forceFormat, int itemNo, bool scrollToCaret) {
  int ci = -1, co = 0;
  // The caret is read only when its offset falls inside CharacterPositions and its draw item index
  // is below the draw item count.
  if (CaretDrawItemNo >= 0 && CaretOffs >= 0 && CaretOffs < int(CharacterPositions.size()) &&
      CharacterPositions[size_t(CaretOffs)].DrawItemNo < DrawItems.Count()) {
    ci = GetCaretItemNo();
    co = GetCaretItemOffs();
  }
  if (fullReformat) {
    TRichTextRVData::FormatEx(true, forceFormat, false);
    Invalidate();
  } else {
    // Otherwise only the draw items in paraDrawRange for this item are reformatted.
    reformatAfterEdit(paraDrawRange(itemNo, itemNo), 0);
    Invalidate();
  }
  // With no valid saved caret, or with its item gone, the caret stays where formatting left it.
  if (ci < 0 || ci >= ItemCount()) return;
  int d = -1, o = 0;
  ItemToDrawItem(ci, co, d, o);
  if (d < 0) return;
  caretLineAt(d, o);
  // CheckResizer runs only when scrolling to the caret is asked for.
  if (scrollToCaret) CheckResizer();
  ChangeCaret(scrollToCaret, true);
}

}  // namespace tavolin
