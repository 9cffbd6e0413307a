// Hyperlink areas, hover, the mouse handlers of the formatted document,
// scrolling a rectangle into view, focusable items and the drop caret.

#include "richtext/document/CRVFData.h"

#include <climits>

#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Hot pictures and hotspots are the non-text items that act as hyperlinks.
bool isHotObject(const TCustomRVItemInfo* item) {
  return item->StyleNo == rvsHotPicture || item->StyleNo == rvsHotspot;
}

// The item whose piece an area stands for.
const TCustomRVItemInfo* areaItem(const TRVJumpInfo& area) {
  // The area's draw item number belongs to the document named in the area, which for cell links is
  // not the document holding the list.
  return area.RVData->GetItem(area.RVData->DrawItems.GetItem(area.DrawItemNo)->ItemNo);
}

}  // namespace

// ------------------------------------------------------------- hyperlink areas

void TCustomRVFormattedData::BuildJumpsList() {
  // Renumbers the links from 0 and rebuilds the area list. jumpByDrawItem_ gives each draw item a
  // half-open range of area indexes, which FindJumpAt uses to test only the areas under the point.
  Jumps.clear();
  // Every draw item starts with the empty range {0, 0}.
  jumpByDrawItem_.assign(size_t(DrawItems.Count()), {0, 0});
  TRVStyle* st = GetRVStyle();
  NextJumpID = 0;
  // The hovered link keeps its look only while it keeps its number; else
  // the next move of the mouse reports what is under it now.
  const int hovered = HoverJumpID;
  bool hoverKept = false;
  if (st) {
    // A link spread over several draw items, such as text wrapped onto two lines, gets one number
    // and one area per draw item, both with the same id.
    int lastItem = -1;
    for (int i = 0; i < DrawItems.Count(); ++i) {
      const TRVDrawLineInfo* d = DrawItems.GetItem(i);
      TCustomRVItemInfo* item = GetItem(d->ItemNo);
      int cursor = st->JumpCursor;
      const int first = int(Jumps.size());
      if (item->HasSubDocuments()) {
        // The item numbers the hyperlinks of its documents on from here and
        // adds their areas where they stand in this document.
        if (d->ItemNo != lastItem) {
          item->BuildJumps(NextJumpID);
          item->AddJumpAreas(Jumps, d->Left, d->Top);
        }
        lastItem = d->ItemNo;
        // The range covers exactly the areas this item has just added.
        jumpByDrawItem_[size_t(i)] = {first, int(Jumps.size())};
        continue;
      }
      if (item->StyleNo >= 0) {
        const TFontInfo* fi = st->TextStyles().Items(GetActualStyle(item));
        if (!fi->Jump) continue;
        // A piece of no length counts as empty only when the whole item is empty too.
        if (d->Length == 0 && ItemLength(d->ItemNo) == 0) {
          item->JumpIndex = -3;  // an empty hyperlink takes no room
          continue;
        }
        cursor = fi->JumpCursor;
      } else if (!isHotObject(item)) {
        continue;
      }
      // The number is given at the item's first draw item; its other draw items reuse it.
      if (d->ItemNo != lastItem) {
        item->JumpIndex = NextJumpID++;
        lastItem = d->ItemNo;
        // The hover survives only if the same item object gets the same number it had.
        hoverKept = hoverKept || (item == hoverItem_ && item->JumpIndex == hovered);
      }
      jumpByDrawItem_[size_t(i)] = {first, first + 1};
      // Each area's id is its item's JumpIndex, and its DrawItemNo the draw item i of this
      // document.
      Jumps.push_back({this, d->Left, d->Top, d->Width, d->Height, item->JumpIndex, i, cursor});
    }
  }
  // The hovered link lost its number: the highlight is removed and the hover forgotten.
  if (hovered >= 0 && !hoverKept) {
    // Rebuilt after a cell was laid out alone, no layout repaints it here.
    if (HoverShown) Invalidate();
    HoverJumpID = -1;
    HoverShown = false;
  }
  // The parent is marked so it rebuilds its own list, which holds this document's areas.
  jumpsOutdated_ = false;
  if (TCustomRVFormattedData* p = JumpListParent()) p->JumpsOutdated();
}

void TCustomRVFormattedData::JumpsOutdated() {
  // Marks this document and every ancestor reached through JumpListParent.
  for (TCustomRVFormattedData* d = this; d; d = d->JumpListParent()) d->jumpsOutdated_ = true;
}

void TCustomRVFormattedData::refreshJumps() {
  // The rebuild waits while formatting runs, while ItemsSource() is set, and while no style is
  // set; it then happens on the next call that needs the list.
  if (jumpsOutdated_ && !formatting_ && !ItemsSource() && GetRVStyle()) BuildJumpsList();
}

// The areas are copied, each shifted by (dx, dy); this document's list itself is left unchanged.
void TCustomRVFormattedData::AppendJumpsTo(std::vector<TRVJumpInfo>& list, int dx, int dy) {
  refreshJumps();
  for (TRVJumpInfo a : Jumps) {
    a.Left += dx;
    a.Top += dy;
    list.push_back(a);
  }
}

// True when the hovered document is this one or owns any area in this list.
bool TCustomRVFormattedData::hoverInList() const {
  if (!HoverData) return false;
  if (HoverData == this) return true;
  for (const TRVJumpInfo& j : Jumps)
    if (j.RVData == HoverData) return true;
  return false;
}

void TCustomRVFormattedData::dropHover() {
  // A document that left the list is not told: it may be gone. The list
  // is brought up to date first, or a cell gone since would still be in it.
  refreshJumps();
  // A hovered document that is no longer in the list is only forgotten, never written to.
  if (HoverData && HoverData != this && !hoverInList()) HoverData = nullptr;
}

// The hovered document, this one or one of its cells, has its hover and pressed state reset and a
// move off all links is reported; then this document's own state and list are emptied and the
// parent is marked outdated.
void TCustomRVFormattedData::ClearJumps() {
  dropHover();
  if (HoverData) {
    HoverData->HoverShown = false;
    HoverData->HoverJumpID = HoverData->PressedJumpID = -1;
    if (HoverData != this) HoverData->HoverData = nullptr;
    DoRVMouseMove(-1);
  }
  HoverShown = false;
  HoverJumpID = PressedJumpID = -1;
  HoverData = nullptr;
  pressedJumpData_ = nullptr;
  Jumps.clear();
  jumpByDrawItem_.assign(size_t(DrawItems.Count()), {0, 0});
  jumpsOutdated_ = false;
  if (TCustomRVFormattedData* p = JumpListParent()) p->JumpsOutdated();
}

// With FullRedraw the whole document is repainted. Otherwise each area of this id that belongs to
// this document is repainted in the view, moved by the origin difference and the scroll and
// widened by 5 pixels each side: an area at (100, 40) sized 30 by 12, an origin difference of (0,
// 200) and a vertical scroll of 150 give the rectangle (95, 85) sized 40 by 22.
void TCustomRVFormattedData::InvalidateJump(int jumpId) {
  if (GetRVStyle() && GetRVStyle()->FullRedraw) {
    Invalidate();
    return;
  }
  // A sub-document's areas lie at its origin in the document its view shows.
  auto* view = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
  int dx = 0, dy = 0;
  if (!view || view == this) {
    view = this;
  } else {
    int ox = 0, oy = 0, vx = 0, vy = 0;
    GetOrigin(ox, oy);
    view->GetOrigin(vx, vy);
    dx = ox - vx;
    dy = oy - vy;
  }
  for (const TRVJumpInfo& j : Jumps)
    if (j.id == jumpId && j.RVData == this)
      view->InvalidateRect(j.Left + dx - view->GetHOffs() - 5, j.Top + dy - view->GetVOffs() - 5, j.Width + 10,
                           j.Height + 10);
}

void TCustomRVFormattedData::ClearHover() { leaveHover(); }

// Only the document holding the list answers; a document whose areas live in a parent's list
// returns null. The point is turned into document coordinates by adding the scroll offsets.
const TRVJumpInfo* TCustomRVFormattedData::FindJumpAt(int x, int y, bool edgesInclusive) const {
  // Cells have their areas in the list of the document holding them.
  if (JumpListParent()) return nullptr;
  const_cast<TCustomRVFormattedData*>(this)->refreshJumps();
  if (Jumps.empty()) return nullptr;
  const int dx = x + GetHOffs(), dy = y + GetVOffs();
  // With the edges included an area also takes the pixel just past its right and bottom edge.
  const int e = edgesInclusive ? 1 : 0;
  int best = -1;
  // The areas of the draw items at the point (and, with the edges, just
  // left of and above it); the first in list order wins.
  auto scan = [&](int px, int py) {
    const int d = FindDrawItemContaining(px, py);
    if (d < 0 || d >= int(jumpByDrawItem_.size())) return;
    const auto [first, last] = jumpByDrawItem_[size_t(d)];
    // k < best keeps the earliest area in list order across all scans: a later scan can only
    // replace the result with a lower index.
    for (int k = first; k < last && (best < 0 || k < best); ++k) {
      const TRVJumpInfo& j = Jumps[size_t(k)];
      if (dx >= j.Left && dy >= j.Top && dx < j.Left + j.Width + e && dy < j.Top + j.Height + e) best = k;
    }
  };
  scan(dx, dy);
  // The extra probes left, above and diagonally find an area whose edge pixel is the point: an
  // area at Left 10 and Width 20 takes x = 30 with edges, but the draw item at 30 may be the next
  // one, so the probe at 29 is needed.
  if (edgesInclusive)
    for (auto [px, py] : {std::pair{dx - 1, dy}, std::pair{dx, dy - 1}, std::pair{dx - 1, dy - 1}}) scan(px, py);
  return best < 0 ? nullptr : &Jumps[size_t(best)];
}

// Sets the area's cursor and reports a mouse move only when the hover moves to another link,
// giving the link's number plus its document's GetFirstJumpNo. The old highlight is removed before
// the new one is drawn, and the new one is drawn only for styles or objects that look different
// hovered.
void TCustomRVFormattedData::hoverJump(const TRVJumpInfo& area) {
  SetCursor(area.Cursor);
  dropHover();
  TCustomRVFormattedData* doc = area.RVData;
  const bool wasOther = !HoverData || HoverData != doc || doc->HoverJumpID != area.id;
  if (wasOther) DoRVMouseMove(doc->GetFirstJumpNo() + area.id);
  if (HoverData && wasOther && HoverData->HoverShown) {
    HoverData->HoverShown = false;
    HoverData->InvalidateJump(HoverData->HoverJumpID);
  }
  // When the hover moves between documents, the one it left forgets its hovered number.
  if (HoverData && HoverData != doc) HoverData->HoverJumpID = -1;
  const TCustomRVItemInfo* item = doc->GetItem(doc->DrawItems.GetItem(area.DrawItemNo)->ItemNo);
  doc->HoverJumpID = area.id;
  doc->hoverItem_ = item;
  HoverData = doc;
  if (!doc->HoverShown) {
    TRVStyle* st = doc->GetRVStyle();
    // Text by its style's hover colours; an object when it looks different
    // hovered (a hotspot with a hot picture of its own).
    const bool sensitive = item->StyleNo >= 0 ? st && st->StyleHoverSensitive(doc->GetActualStyle(item))
                                              : item->GetBoolValueEx(3, st);
    if (sensitive) {
      doc->HoverShown = true;
      doc->InvalidateJump(area.id);
    }
  }
}

// Removes the highlight and forgets the hover; the mouse-move with -1 is reported in every case
// where something was hovered before.
void TCustomRVFormattedData::leaveHover() {
  const bool hovering = HoverData != nullptr;
  dropHover();
  if (!HoverData) {
    // The hovered link went with its document: the mouse left it all the same.
    if (hovering) DoRVMouseMove(-1);
    return;
  }
  if (HoverData->HoverShown) {
    HoverData->HoverShown = false;
    HoverData->InvalidateJump(HoverData->HoverJumpID);
  }
  HoverData->HoverJumpID = -1;
  HoverData = nullptr;
  DoRVMouseMove(-1);
}

// The remembered draw item is reused while the point stays inside it; otherwise the one under the
// point is searched for. Over a selection that can be dragged the cursor is an arrow, except
// exactly at the selection's start or end position.
void TCustomRVFormattedData::askItemUnderMouse(int shift, int x, int y) {
  const int dx = x + GetHOffs(), dy = y + GetVOffs();
  if (MouseDrawItemNo < 0 || MouseDrawItemNo >= DrawItems.Count() ||
      !(dx >= DrawItems.GetItem(MouseDrawItemNo)->Left &&
        dx < DrawItems.GetItem(MouseDrawItemNo)->Left + DrawItems.GetItem(MouseDrawItemNo)->Width &&
        dy >= DrawItems.GetItem(MouseDrawItemNo)->Top &&
        dy < DrawItems.GetItem(MouseDrawItemNo)->Top + DrawItems.GetItem(MouseDrawItemNo)->Height))
    MouseDrawItemNo = FindDrawItemContaining(dx, dy);
  if (MouseDrawItemNo < 0) {
    if (GetOptions() & rvoShowItemHints) DoItemHint(-1);
    SetCursor(GetNormalCursor());
    return;
  }
  if (GetOptions() & rvoShowItemHints) DoItemHint(DrawItems.GetItem(MouseDrawItemNo)->ItemNo);
  if (!(shift & ssShift) && CanStartDragging()) {
    int offs, no;
    FindDrawItemAtPos(dx, dy, true, offs, no);
    int sNo, eNo, sOffs, eOffs;
    GetDrawSelBounds(sNo, eNo, sOffs, eOffs, true);
    if (no >= 0 && IsDrawPosInsideSelection(no, offs) && !(no == sNo && offs == sOffs) &&
        !(no == eNo && offs == eOffs)) {
      SetCursor(crArrow);
      return;
    }
  }
  SetCursor(GetNormalCursor());
}

// ------------------------------------------------------------- mouse

// ------------------------------------------------------------- items taking the mouse

void TCustomRVFormattedData::ClampToVisibleArea(int& x, int& y) const {
  // A negative area size is treated as 0, so both coordinates end between 0 and the area's size.
  x = std::clamp(x, 0, std::max(0, GetAreaWidth()));
  y = std::clamp(y, 0, std::max(0, GetAreaHeight()));
}

// False when the item is not laid out or its draw item no longer points back to it, as after a
// reformat; else the item number and the place of its draw item.
bool TCustomRVFormattedData::GetItemPlace(const TCustomRVItemInfo* item, int& itemNo, int& left,
                                          int& top) const {
  const int d = item ? item->DrawItemNo : -1;
  if (d < 0 || d >= DrawItems.Count()) return false;
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  if (di->ItemNo < 0 || di->ItemNo >= ItemCount() || GetItem(di->ItemNo) != item) return false;
  itemNo = di->ItemNo;
  left = di->Left;
  top = di->Top;
  return true;
}

// An item that is not in place cannot take the mouse; capture then stays as it was.
bool TCustomRVFormattedData::SetMouseCapture(TCustomRVItemInfo* item, int& left, int& top) {
  int itemNo;
  if (!GetItemPlace(item, itemNo, left, top)) return false;
  CaptureMouseItem = item;
  return true;
}

void TCustomRVFormattedData::ReleaseMouseCapture(TCustomRVItemInfo* item) {
  if (CaptureMouseItem == item) CaptureMouseItem = nullptr;
}

// Choosing another document first unassigns the one chosen before, which drops its selection and
// lets its item clean up.
void TCustomRVFormattedData::AssignChosenRVData(TCustomRVFormattedData* data, TCustomRVItemInfo* item) {
  if (ChosenRVData && ChosenRVData != data) UnassignChosenRVData(ChosenRVData);
  ChosenRVData = data;
  ChosenItem = item;
}

// Only the currently chosen document can be unassigned. The fields are cleared before
// CleanUpChosen runs, so the item sees no document chosen.
void TCustomRVFormattedData::UnassignChosenRVData(TCustomRVFormattedData* data) {
  if (!ChosenRVData || ChosenRVData != data) return;
  TCustomRVItemInfo* item = ChosenItem;
  ChosenRVData = nullptr;
  ChosenItem = nullptr;
  if (data->SelStartNo >= 0) {
    data->Deselect(nullptr, false);
    Invalidate();
  }
  if (item) item->CleanUpChosen();
}

void TCustomRVFormattedData::SetPartiallySelectedItem(TCustomRVItemInfo* item) {
  // Nothing happens when the item is already the partially selected one.
  if (PartiallySelectedItem == item) return;
  Deselect(item, true);
  PartiallySelectedItem = item;
}

namespace {

enum class MouseKind { Move, Down, Up };

}  // namespace

// Passes a mouse event to the item holding the mouse, or to the item under
// the point when it handles the mouse itself; true when an item took it.
static bool passToItem(TCustomRVFormattedData& data, MouseKind kind, int button, int shift, int x, int y) {
  // Coordinates are passed relative to the item's draw item top-left. A captured item that lost
  // its place loses the capture and gets nothing. Without capture, nothing is passed during mouse
  // selection, and only items with documents of their own get the event.
  const int dx = x + data.GetHOffs(), dy = y + data.GetVOffs();
  TCustomRVItemInfo* item = data.CaptureMouseItem;
  int itemNo = -1, left = 0, top = 0;
  if (item) {
    if (!data.GetItemPlace(item, itemNo, left, top)) {
      data.CaptureMouseItem = nullptr;
      return false;
    }
  } else {
    if (data.MouseSelecting) return false;
    const int d = data.FindDrawItemContaining(dx, dy);
    if (d < 0) return false;
    const TRVDrawLineInfo* di = data.DrawItems.GetItem(d);
    item = data.GetItem(di->ItemNo);
    if (!item->HasSubDocuments()) return false;
    itemNo = di->ItemNo;
    left = di->Left;
    top = di->Top;
  }
  switch (kind) {
    case MouseKind::Move: return item->MouseMove(shift, dx - left, dy - top, itemNo, &data);
    case MouseKind::Down: return item->MouseDown(button, shift, dx - left, dy - top, itemNo, &data);
    case MouseKind::Up: return item->MouseUp(button, shift, dx - left, dy - top, itemNo, &data);
  }
  return false;
}

void TCustomRVFormattedData::MouseMove(int shift, int x, int y) {
  // Order of handling: the drawing that follows the mouse, the captured item, extending a
  // selection, the left margin's line cursor, hyperlinks, items with documents, and last the
  // cursor for the item under the mouse.
  if (xorDraw_) {
    // The drawing follows the mouse: repainted where it is now.
    xorX_ = x;
    xorY_ = y;
    xorShown_ = true;
    Invalidate();
  }
  TRVStyle* st = GetRVStyle();
  if (!st) return;
  if (CaptureMouseItem) {
    passToItem(*this, MouseKind::Move, mbLeft, shift, x, y);
    return;
  }
  if (MouseSelecting) {
    int cx = x, cy = y;
    // The point is clamped so that dragging outside the view extends the selection to its edge.
    ClampToVisibleArea(cx, cy);
    const bool changed = LineSelecting ? ExtendSelectionToLinesAt(cx, cy) : ExtendSelectionTo(cx, cy);
    if (changed) {
      SelectionChanged(!LineSelecting);
      Refresh();
    }
  }
  // In the left margin, with a line-select cursor set and selection allowed, the hover ends and
  // the margin cursor is shown.
  if (st->LineSelectCursor != -1 && !MouseSelecting && x + GetHOffs() < LeftMargin &&
      (GetOptions() & rvoAllowSelection)) {
    leaveHover();
    SetCursor(st->LineSelectCursor);
    return;
  }
  // Hyperlinks first, those in cells too: they are all in this list.
  if (JumpsActive()) {
    // Moves test areas without their edges; presses and releases test them with the edges.
    if (const TRVJumpInfo* area = FindJumpAt(x, y, false)) {
      hoverJump(*area);
      return;
    }
  }
  leaveHover();
  if (passToItem(*this, MouseKind::Move, mbLeft, shift, x, y)) return;
  askItemUnderMouse(shift, x, y);
}

void TCustomRVFormattedData::MouseDown(TRVMouseButton button, int shift, int x, int y) {
  if (!GetRVStyle()) return;
  // The draw item under the press is recorded in MouseDownDrawItemNo for the release.
  const int d = FindDrawItemContaining(x + GetHOffs(), y + GetVOffs());
  MouseDownDrawItemNo = d;
  const int itemNo = d < 0 ? -1 : DrawItems.GetItem(d)->ItemNo;
  TCustomRVItemInfo* hit = d < 0 ? nullptr : GetItem(itemNo);
  if (!hit || hit != PartiallySelectedItem) DeselectPartiallySelectedItem(nullptr);
  if (ChosenRVData && (!hit || hit != ChosenItem)) UnassignChosenRVData(ChosenRVData);
  // A double-click does not move the focus.
  if (!(shift & ssDouble)) SetControlFocus();
  DoRVMouseDown(button, shift, itemNo, x, y);
  const TRVJumpInfo* pressed = button == mbLeft && JumpsActive() ? FindJumpAt(x, y, true) : nullptr;
  TCustomRVFormattedData* pressedData = pressed ? pressed->RVData : nullptr;
  const int pressedId = pressed ? pressed->id : -1;
  if (button == mbLeft) {
    PressedJumpID = pressedId;
    pressedJumpData_ = pressedData;
    // The pressed link is remembered by its item as well as by number, so the release can tell it
    // is still the same link.
    pressedJumpItem_ = pressed ? areaItem(*pressed) : nullptr;
  }
  if (hit && hit->HasSubDocuments() && !CaptureMouseItem) {
    // The item handles the press itself (cells, borders); the document's
    // own selection goes.
    if (SelStartNo >= 0 && hit != PartiallySelectedItem) Deselect(nullptr, true);
    passToItem(*this, MouseKind::Down, button, shift, x, y);
    // A cell that opened for editing has its editor take the click.
    if (pressedData && pressedData != this && pressedData->GetActiveData() != pressedData)
      PressedJumpID = -1, pressedJumpData_ = nullptr;
    return;
  }
  // A double-click that selected a word, or a drag waiting to start, leaves the selection as it
  // is.
  if (button != mbLeft || WordSelectedByDblClick || DragPending) return;
  if ((GetOptions() & rvoSingleClick) && IsRVDblClickAssigned()) {
    QString word;
    int wItem, wOffs, wStyle;
    if (GetWordAt(x, y, word, wItem, wOffs, wStyle)) DoRVDblClick(word, wStyle);
  }
  if (!(GetOptions() & rvoAllowSelection)) return;
  LineSelecting = false;
  // Shift extends from the last click even when it selected nothing.
  const int keepNo = SelStartNo, keepOffs = SelStartOffs;
  int aNo, aOffs;
  GetSelStart(aNo, aOffs);
  // With Shift the selection is collapsed to the old start and StartMouseSelection extends it from
  // there; a start outside the draw items is not used.
  if ((shift & ssShift) && keepNo >= 0 && keepNo < DrawItems.Count()) {
    SelStartNo = SelEndNo = keepNo;
    SelStartOffs = SelEndOffs = keepOffs;
  }
  int hitOffs, hitNo;
  FindDrawItemAtPos(x + GetHOffs(), y + GetVOffs(), false, hitOffs, hitNo);
  // A plain press inside the selection, right of the left margin, prepares a drag instead of
  // starting a new selection.
  if (!(shift & ssShift) && x + GetHOffs() >= LeftMargin && !ClickOnly && hitNo >= 0 &&
      IsDrawPosInsideSelection(hitNo, hitOffs) && CanStartDragging()) {
    DragPending = true;
    PostStartDragging();
    return;
  }
  StartMouseSelection(x, y, shift);
}

void TCustomRVFormattedData::MouseUp(TRVMouseButton button, int shift, int x, int y) {
  if (!GetRVStyle()) return;
  // Captured releases, and releases with no selection or drag going on, go to the item first. When
  // an item took it or had the capture, the release ends here; a link pressed in a cell fires only
  // when released over the same item of the same document with nothing selected and a jump handler
  // assigned.
  if (CaptureMouseItem || (!MouseSelecting && !DragPending)) {
    const bool captured = CaptureMouseItem != nullptr;
    // A link in a cell: text selected in its document, or cells selected,
    // make the release no click on it.
    const TCustomRVFormattedData* linkData =
        PressedJumpID >= 0 && pressedJumpData_ && pressedJumpData_ != this ? pressedJumpData_ : nullptr;
    const TCustomRVItemInfo* pressedItem = pressedJumpItem_;
    if (passToItem(*this, MouseKind::Up, button, shift, x, y) || captured) {
      const int d = FindDrawItemContaining(x + GetHOffs(), y + GetVOffs());
      DoRVMouseUp(button, shift, d < 0 ? -1 : DrawItems.GetItem(d)->ItemNo, x, y);
      if (button == mbLeft && linkData && !CaptureMouseItem) {
        PressedJumpID = -1;
        pressedJumpData_ = nullptr;
        const TRVJumpInfo* area = JumpsActive() ? FindJumpAt(x, y, true) : nullptr;
        const bool selected = linkData->SelectionExists() ||
                              (PartiallySelectedItem && PartiallySelectedItem->PartiallySelected());
        // The draw item of the press is forgotten when the link does not fire.
        if (area && area->RVData == linkData && areaItem(*area) == pressedItem && !selected && IsJumpEventAssigned())
          DoJump(area->RVData->GetFirstJumpNo() + area->id);
        else
          MouseDownDrawItemNo = -1;
      }
      return;
    }
  }
  // The selection is checked before the drag or mouse selection ends, so a release that finishes a
  // selection does not also follow a link.
  const bool hadSelection = SelectionExists(true, true);
  if (DragPending) {
    // Released on the selection without dragging it: the click lands there,
    // in a table cell too when the cell opens for editing.
    DragPending = false;
    // The pending drag never started, so the selection collapses to the point of release.
    ClickLandsAt(x, y);
  }
  WordSelectedByDblClick = false;
  if (MouseSelecting && button == mbLeft) FinishMouseSelection(x, y);
  // With the option set, a right click outside the selection moves the caret there.
  if ((GetOptions() & rvoRClickDeselects) && button == mbRight) {
    int hitOffs, hitNo;
    FindDrawItemAtPos(x + GetHOffs(), y + GetVOffs(), false, hitOffs, hitNo);
    if (hitNo >= 0 && !IsDrawPosInsideSelection(hitNo, hitOffs)) {
      SelStartNo = SelEndNo = hitNo;
      SelStartOffs = SelEndOffs = hitOffs;
      SelectionChanged(true);
      Invalidate();
      Refresh();
      DoSelect();
    }
  }
  const int d = FindDrawItemContaining(x + GetHOffs(), y + GetVOffs());
  const int itemNo = d < 0 ? -1 : DrawItems.GetItem(d)->ItemNo;
  DoRVMouseUp(button, shift, itemNo, x, y);
  if (button == mbRight && IsRVRightClickAssigned()) {
    QString word;
    int wItem, wOffs, wStyle;
    if (GetWordAt(x, y, word, wItem, wOffs, wStyle)) DoRVRightClick(word, wStyle, x, y);
  }
  // A left release follows the pressed link only when nothing was selected and the area now under
  // the mouse belongs to the same document and item as the press.
  if (button == mbLeft && PressedJumpID >= 0 && IsJumpEventAssigned() && !hadSelection) {
    const TRVJumpInfo* area = JumpsActive() ? FindJumpAt(x, y, true) : nullptr;
    // The pressed link by its item: a change meanwhile may have given its
    // number to another link, and it jumps by its number now.
    if (area && area->RVData == pressedJumpData_ && areaItem(*area) == pressedJumpItem_) {
      PressedJumpID = -1;
      pressedJumpData_ = nullptr;
      DoJump(area->RVData->GetFirstJumpNo() + area->id);
    } else {
      PressedJumpID = MouseDownDrawItemNo = -1;
    }
  }
}

// When the point is in a cell that Edit() opens in an editor, the caret goes there at the same
// item and offset; otherwise it is placed in this document, or the document is only repainted when
// the point hits no item.
void TCustomRVFormattedData::ClickLandsAt(int x, int y) {
  TCustomRVFormattedData* data = nullptr;
  int itemNo, itemOffs;
  GetItemAt(x, y, false, data, itemNo, itemOffs);
  TCustomRVFormattedData* edited = data && data != this ? data->Edit() : nullptr;
  if (edited && edited != data && itemNo < edited->ItemCount()) {
    edited->SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs);
    edited->Invalidate();
  } else {
    GetItemAt(x, y, false, itemNo, itemOffs);
    if (itemNo >= 0) SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs);
    Invalidate();
  }
}

// Works only with word selection on, or with a double-click handler outside single-click mode. A
// non-text item is selected whole (offsets 0 to 1), text by the word's length;
// WordSelectedByDblClick then keeps the next press from starting a selection until a release
// clears it.
void TCustomRVFormattedData::HandleDblClick(int x, int y) {
  const quint32 opts = GetOptions();
  if (!((opts & rvoDblClickSelectsWord) || (!(opts & rvoSingleClick) && IsRVDblClickAssigned()))) return;
  QString word;
  int itemNo, itemOffs, styleNo;
  const bool found = GetWordAt(x, y, word, itemNo, itemOffs, styleNo);
  if ((opts & rvoDblClickSelectsWord) && (opts & rvoAllowSelection)) {
    if (!found) return;
    if (GetItem(itemNo)->StyleNo < 0) SetSelectionBounds(itemNo, 0, itemNo, 1);
    else if (!word.isEmpty()) SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs + int(word.size()));
    MouseSelecting = false;
    SelectingInfo.reset();
    Invalidate();
    if (IsRVDblClickAssigned()) DoRVDblClick(word, styleNo);
    WordSelectedByDblClick = true;
  } else if (found) {
    DoRVDblClick(word, styleNo);
  }
}

// Offsets are 1-based. A non-text item gives its text through the default code page; an empty text
// item gives offset 1 and no word; a delimiter under the point gives no word and its position.
bool TCustomRVFormattedData::GetWordAt(int x, int y, QString& word, int& itemNo, int& itemOffs,
                                       int& styleNo) const {
  word.clear();
  itemNo = -1;
  itemOffs = 0;
  styleNo = 0;
  const int dx = x + GetHOffs(), dy = y + GetVOffs();
  const int d = FindDrawItemContaining(dx, dy);
  if (d < 0 || !GetRVStyle()) return false;
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  const TCustomRVItemInfo* item = GetItem(di->ItemNo);
  itemNo = di->ItemNo;
  styleNo = item->StyleNo;
  if (item->StyleNo < 0) {
    word = RawToWideString(AnsiToUnicode(GetDefaultCodePage(), GetItemTextAnsi(itemNo)));
    return true;
  }
  const QString& t = texts_[size_t(itemNo)];
  if (t.isEmpty()) {
    itemOffs = 1;
    return true;
  }
  TRVDrawer aux;
  aux.ApplyStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(item)), GetParaBiDiMode(item->ParaNo));
  // Soft hyphens, drawn only at a line break, are measured as zero-width spaces so they take no
  // width.
  QString m = t.mid(di->Offs - 1, di->Length);
  m.replace(QChar(0x00AD), QChar(0x200B));
  // fit counts the characters of this piece that fit left of the point, measured from after the
  // piece's SpaceBefore.
  const int fit = aux.GetTextFit(m, 0, int(m.size()), std::max(0, dx - di->Left - di->SpaceBefore));
  // The piece starts at the 1-based Offs, so fit + Offs is the character under the point, kept
  // within the text.
  const int pos = std::min(fit + int(di->Offs), int(t.size()));  // 1-based character
  if (IsDelimiterChar(t[pos - 1])) {
    itemOffs = pos;
    return true;
  }
  // The word grows both ways up to the nearest delimiters: for "hello world" with the point on "r"
  // (position 9), and space a delimiter, from goes back to 7 and to forward to 11, giving "world"
  // at offset 7.
  int from = pos, to = pos;
  while (from > 1 && !IsDelimiterChar(t[from - 2])) --from;
  while (to < t.size() && !IsDelimiterChar(t[to])) ++to;
  word = t.mid(from - 1, to - from + 1);
  itemOffs = from;
  return true;
}

// Searches this document only, not the documents of items; no item gives -1 and 0.
void TCustomRVFormattedData::GetItemAt(int x, int y, bool strict, int& itemNo, int& itemOffs) const {
  int drawOffs, drawNo;
  FindDrawItemAtPos(x + GetHOffs(), y + GetVOffs(), strict, drawOffs, drawNo);
  if (drawNo < 0) {
    itemNo = -1;
    itemOffs = 0;
    return;
  }
  DrawItemToItem(drawNo, drawOffs, itemNo, itemOffs);
}

namespace {

// The position at a document point (dx, dy) of d, descending into the
// documents of items: each one's point is the same place of the whole
// document, moved by the difference of the two documents' origins.
void itemAtDocPoint(const TCustomRVFormattedData* d, int dx, int dy, bool strict, TCustomRVFormattedData*& data,
                    int& itemNo, int& itemOffs, int depth) {
  int drawOffs, drawNo;
  d->FindDrawItemAtPos(dx, dy, strict, drawOffs, drawNo);
  if (drawNo < 0) {
    data = nullptr;
    itemNo = -1;
    itemOffs = 0;
    return;
  }
  const TRVDrawLineInfo* di = d->DrawItems.GetItem(drawNo);
  const TCustomRVItemInfo* item = d->GetItem(di->ItemNo);
  // The search descends at most 64 levels deep. When the document inside finds nothing at the
  // point, the item itself is the answer.
  if (depth < 64 && item->HasSubDocuments())
    if (TCustomRVFormattedData* sub = item->GetSubRVDataAt(dx - di->Left, dy - di->Top); sub && sub != d) {
      int ox = 0, oy = 0, sx = 0, sy = 0;
      d->GetOriginEx(ox, oy);
      sub->GetOriginEx(sx, sy);
      // The point is moved by the difference of the two origins: with this document at origin y 0,
      // the document inside at origin y 200 and the point at 250, it looks at 50.
      itemAtDocPoint(sub, dx + ox - sx, dy + oy - sy, strict, data, itemNo, itemOffs, depth + 1);
      if (itemNo >= 0) return;
    }
  data = const_cast<TCustomRVFormattedData*>(d);
  d->DrawItemToItem(drawNo, drawOffs, itemNo, itemOffs);
}

}  // namespace

void TCustomRVFormattedData::GetItemAt(int x, int y, bool strict, TCustomRVFormattedData*& data, int& itemNo,
                                       int& itemOffs) const {
  // The point is taken as a view point and moved by the scroll offsets once, at the top.
  itemAtDocPoint(this, x + GetHOffs(), y + GetVOffs(), strict, data, itemNo, itemOffs, 0);
}

// A rectangle off the view horizontally is scrolled to a quarter of the view's width from its left
// edge: with a width of 400 and left at 900 the view goes to 800.
void TCustomRVFormattedData::ShowRectangle(int left, int top, int width, int height, int lineAbove,
                                           int lineBelow) {
  const int h = GetHOffs();
  if (left < h || left + width > h + GetAreaWidth()) HScrollTo(left - GetAreaWidth() / 4);
  const int step = GetVSmallStep();
  const int v = GetVOffs();
  const int area = GetAreaHeight();
  // A rectangle reaching from above the view to below it is in view
  // already: whatever part of it the user looks at stays.
  const auto covers = [&](int t, int b) { return b > v + area - 2 * step && t < v + step; };
  const int bottom = top + height;
  if (covers(top, bottom)) return;
  // The same for the line the rectangle stands in (a caret beside an object
  // taller than the view is only a part of its line).
  if ((lineAbove > 0 || lineBelow > 0) && covers(top - lineAbove, bottom + lineBelow)) return;
  // Below the view it is brought up to one step above the bottom, above the view to the top: with
  // the view at 0, a height of 300, a step of 20 and a rectangle from 310 to 325, the view goes to
  // 45.
  if (bottom > v + area) ScrollTo(bottom + step - area, true);
  else if (top < v) ScrollTo(top, true);
}

// ------------------------------------------------------------- focusable items

bool TCustomRVFormattedData::IsItemFocusable(int itemNo) const {
  // Items not laid out are never focusable. Hot pictures and hotspots always are, components by
  // their own value, and text only in a hyperlink style with at least one character.
  const TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->DrawItemNo < 0) return false;
  if (isHotObject(item)) return true;
  if (item->StyleNo == rvsComponent) return item->GetBoolValueEx(2, GetRVStyle());
  if (item->StyleNo < 0 || !GetRVStyle()) return false;
  return GetRVStyle()->TextStyles().Items(GetActualStyle(item))->Jump && ItemLength(itemNo) > 0;
}

// The start item itself is never returned. A negative start searches from the first item forwards
// or from the last backwards; a start past the end also searches from the last; -1 when none is
// found.
int TCustomRVFormattedData::FindNextFocusableItem(int startItemNo, bool forward) const {
  const int n = ItemCount();
  if (forward) {
    for (int i = startItemNo < 0 ? 0 : startItemNo + 1; i < n; ++i)
      if (IsItemFocusable(i)) return i;
  } else {
    for (int i = (startItemNo < 0 || startItemNo >= n) ? n - 1 : startItemNo - 1; i >= 0; --i)
      if (IsItemFocusable(i)) return i;
  }
  return -1;
}

// An item with documents first tries to move the focus inside itself; when it cannot, its focus is
// cleared and the search goes on past it. Items with documents are entered afresh and focused only
// if they take the focus. Past the end the focus is -1 and false is returned, so the next call
// starts again from the end.
bool TCustomRVFormattedData::MoveFocusedItem(bool forward) {
  const int n = ItemCount();
  const int cur = FocusedItemNo >= 0 && FocusedItemNo < n ? FocusedItemNo : -1;
  if (cur >= 0 && GetItem(cur)->HasSubDocuments()) {
    if (GetItem(cur)->MoveFocus(forward)) {
      Invalidate();
      return true;
    }
    GetItem(cur)->ClearFocus();
  }
  const int step = forward ? 1 : -1;
  for (int i = cur < 0 ? (forward ? 0 : n - 1) : cur + step; i >= 0 && i < n; i += step) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->HasSubDocuments()) {
      item->ClearFocus();  // entered afresh: from its first (last) document
      if (item->DrawItemNo >= 0 && item->MoveFocus(forward)) {
        FocusedItemNo = i;
        Invalidate();
        return true;
      }
      continue;
    }
    if (IsItemFocusable(i)) {
      SetFocusedItem(i);
      return true;
    }
  }
  SetFocusedItem(-1);
  return false;
}

// An item with documents answers with its own focused document and item; null when nothing here is
// focused.
TCustomRVFormattedData* TCustomRVFormattedData::FocusedData(int& itemNo) {
  if (FocusedItemNo < 0 || FocusedItemNo >= ItemCount()) return nullptr;
  TCustomRVItemInfo* item = GetItem(FocusedItemNo);
  if (!item->HasSubDocuments()) {
    itemNo = FocusedItemNo;
    return this;
  }
  return item->FocusedSubData(itemNo);
}

void TCustomRVFormattedData::SetFocusedItem(int itemNo) {
  // A number outside the items clears the focus.
  FocusedItemNo = itemNo >= 0 && itemNo < ItemCount() ? itemNo : -1;
  Invalidate();
}

// ------------------------------------------------------------- drop caret

void TCustomRVFormattedData::SetDragDropCaretFromPoint(int x, int y) {
  TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
  if (!caret) return;
  Invalidate();  // the bar is painted from its state: the old place goes
  TCustomRVFormattedData* data = nullptr;
  int itemNo, itemOffs;
  GetItemAt(x, y, false, data, itemNo, itemOffs);
  // The drop caret is shared by the documents of one control; a point in a document with another
  // caret keeps it in this document.
  if (data && data->GetDragDropCaretInfo() != caret) {
    // Under another control's document (an open cell editor): the caret
    // stays in this one's.
    data = this;
    GetItemAt(x, y, false, itemNo, itemOffs);
  }
  if (itemNo < 0 || !data) return;
  data->SetDragDropCaret(itemNo, itemOffs);
  Invalidate();
  // A caret in a cell has the view holding the table scrolled.
  data->ShowRectangle(caret->X, caret->Y, 1, caret->Height);
}

// Text pieces of some length put the caret at the character position; objects and empty pieces put
// it at their left edge, or at their right edge when the offset is past GetOffsBeforeItem.
void TCustomRVFormattedData::SetDragDropCaret(int itemNo, int itemOffs) {
  TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
  if (!caret) return;
  caret->RVData = this;
  caret->ItemNo = itemNo;
  caret->ItemOffs = itemOffs;
  int d, offs;
  ItemToDrawItem(itemNo, itemOffs, d, offs);
  if (d < 0) return;
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  caret->Y = di->Top;
  caret->Height = di->Height;
  if (GetItem(itemNo)->StyleNo >= 0 && di->Length > 0)
    caret->X = GetDrawPosX(d, offs);
  else
    caret->X = itemOffs > GetOffsBeforeItem(itemNo) ? di->Left + di->Width : di->Left;
}

void TCustomRVFormattedData::RemoveDragDropCaret() {
  // The caret is painted from its state, so removing it only needs a repaint.
  if (GetDragDropCaretInfo()) Invalidate();
}

// ------------------------------------------------------------- the visible part

int TCustomRVFormattedData::GetFirstVisibleItem() const {
  // Empty layouts give -1; the line found for the view's top is kept within the draw items.
  if (DrawItems.Count() == 0) return -1;
  const int i = std::clamp(FindLineStart(GetVOffs(), 1), 0, DrawItems.Count() - 1);
  return DrawItems.GetItem(i)->ItemNo;
}

int TCustomRVFormattedData::GetLastVisibleItem() const {
  if (DrawItems.Count() == 0) return -1;
  const int i = std::clamp(FindLineStart(GetVOffs() + GetAreaHeight(), 3), 0, DrawItems.Count() - 1);
  return DrawItems.GetItem(i)->ItemNo;
}

// Reports only a change: the same checkpoint, or nullptr twice, raises no second event.
void TCustomRVFormattedData::notifyCheckpoint(const TRVCPInfo* cp) {
  if (cp == LastNotifiedCheckpoint) return;
  LastNotifiedCheckpoint = cp;
  DoCheckpointVisible(cp);
}

// Kind 0 or no handler does nothing. The walk visits checkpoints that raise events and stops at
// the first one at or below the view's top, or at one not laid out, after which nothing is
// reported unless a checkpoint was already found. Kind 2 reports the checkpoint inside the view or
// nullptr; kind 1 reports the one inside the view or else the last one above it. With the view
// from 100 to 400 and checkpoints at 50 and 500, kind 1 reports 50 and kind 2 nullptr.
void TCustomRVFormattedData::DoCheckpointVisibleIfNeeded() {
  const int kind = GetCheckpointEventKind();
  if (kind == 0 || !IsCheckpointEventAssigned()) return;
  const int bandTop = GetVOffs(), bandBottom = GetVOffs() + GetAreaHeight();
  auto yOf = [&](const TRVCPInfo* cp) {
    const int d = cp->ItemInfo ? cp->ItemInfo->DrawItemNo : -1;
    return d >= 0 && d < DrawItems.Count() ? DrawItems.GetItem(d)->Top : INT_MIN;
  };
  // The checkpoint after the last item, when it raises events.
  const TRVCPInfo* endCP = PendingCheckpoint() && PendingCheckpoint()->RaiseEvent ? PendingCheckpoint() : nullptr;
  const int docEnd = DocumentHeight;
  const TRVCPInfo* firstAtOrBelow = nullptr;
  const TRVCPInfo* lastAbove = nullptr;
  bool stopped = false;
  for (const TRVCPInfo* cp = FirstCheckpoint(); cp; cp = cp->Next) {
    if (!cp->RaiseEvent) continue;
    const int y = yOf(cp);
    if (y == INT_MIN) {
      // Not laid out: nothing after it can be placed.
      stopped = true;
      break;
    }
    if (y >= bandTop) {
      firstAtOrBelow = cp;
      break;
    }
    lastAbove = cp;
  }
  // The checkpoint after the last item counts as in view when the end of the document lies within
  // the view.
  const bool endInBand = endCP && docEnd >= bandTop && docEnd <= bandBottom;
  if (kind == 2) {
    if (firstAtOrBelow) {
      if (yOf(firstAtOrBelow) > bandBottom) notifyCheckpoint(nullptr);
      else notifyCheckpoint(firstAtOrBelow);
    } else if (!stopped) {
      notifyCheckpoint(endInBand ? endCP : nullptr);
    }
    return;
  }
  // Kind 1: the checkpoint of the section in view.
  if (firstAtOrBelow) {
    if (yOf(firstAtOrBelow) <= bandBottom) notifyCheckpoint(firstAtOrBelow);
    else if (lastAbove) notifyCheckpoint(lastAbove);
  } else if (!stopped) {
    if (endInBand) notifyCheckpoint(endCP);
    else if (lastAbove) notifyCheckpoint(lastAbove);
    else notifyCheckpoint(nullptr);
  }
}

}  // namespace tavolin
