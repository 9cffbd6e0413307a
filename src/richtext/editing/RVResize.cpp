/*
 * Tracks the eight grab handles around one item's box and turns a drag on one of them into a new
 * width and height. The item's place and size are copied in at construction or by SetDrawItem and
 * used from then on. Positions are kept in document coordinates, and callers pass the scroll
 * offsets hOffs and vOffs to convert client points. A drag runs StartDragging, then DragTo for
 * each mouse move with DrawDragRect showing the rubber rectangle, then EndDragging, which adopts
 * the rectangle's size unless CancelDragging came first.
 */
#include "richtext/editing/RVResize.h"

#include <QPainter>
#include <QPen>

#include <cmath>

#include "richtext/document/CRVFData.h"
#include "richtext/layout/DLines.h"
#include "richtext/document/RVItem.h"

namespace tavolin {

namespace {

// Used both as the hit distance of a handle and as the distance HandleShift moves handles in or
// out.
constexpr int kHandleReach = 3;  // pixels on each axis around a handle's centre

void drawResizeHandle(QPainter& p, int x, int y) {
  // A black square with a white ring inside: visible on any background.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(x - 3, y - 3, 5, 5);
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(x - 2, y - 2, 3, 3);
  p.fillRect(x - 1, y - 1, 2, 2, Qt::black);
}

}  // namespace

TRVItemResizer::TRVItemResizer(const TRVDrawLineInfo* drawItem, TCustomRVItemInfo* item, int drawItemNo)
    : DrawItemNo(drawItemNo), Item(item) {
  SetDrawItem(drawItem);
  if (auto* rect = dynamic_cast<const TRVRectItemInfo*>(item)) Spacing = std::max(0, int(rect->Spacing));
}

void TRVItemResizer::SetDrawItem(const TRVDrawLineInfo* drawItem) {
  DrawItem = drawItem;
  if (!drawItem) return;
  Left = drawItem->Left;
  Top = drawItem->Top;
  Width = drawItem->Width;
  Height = drawItem->Height;
  ItemNo = drawItem->ItemNo;
  rect_ = Rect{0, 0, Width, Height};
}

// Handles 0 to 3 are the corners clockwise from top-left, and 4 to 7 the edge midpoints clockwise
// from top; an out-of-range number is clamped to 0 or 7. Midpoints round down: a box 21 wide puts
// handle 4 at x 10.
void TRVItemResizer::HandlePos(int handle, int& x, int& y) const {
  static constexpr int kX[8] = {0, 2, 2, 0, 1, 2, 1, 0};  // 0 left, 1 middle, 2 right
  static constexpr int kY[8] = {0, 0, 2, 2, 0, 1, 2, 1};
  const int h = std::clamp(handle, 0, 7);
  x = kX[h] == 0 ? 0 : kX[h] == 1 ? Width / 2 : Width;
  y = kY[h] == 0 ? 0 : kY[h] == 1 ? Height / 2 : Height;
}

// Boxes at least 12 pixels on both axes get handles moved 3 pixels inward; smaller boxes, and any
// with HandlesOutside, get them moved 3 pixels outward.
int TRVItemResizer::HandleShift() const {
  if (HandlesOutside) return -kHandleReach;
  return Width >= 12 && Height >= 12 ? kHandleReach : -kHandleReach;
}

// Example: a 10 by 10 box at (100, 50) has shift -3, so handle 2 goes from (10, 10) to (113, 63);
// midpoints keep their coordinate along their own edge.
void TRVItemResizer::HandleCentre(int handle, int& x, int& y) const {
  HandlePos(handle, x, y);
  const int s = HandleShift();
  switch (handle) {
    case 0: case 3: case 7: x += s; break;
    case 1: case 2: case 5: x -= s; break;
    default: break;
  }
  switch (handle) {
    case 0: case 1: case 4: y += s; break;
    case 2: case 3: case 6: y -= s; break;
    default: break;
  }
  x += Left;
  y += Top;
}

void TRVItemResizer::Draw(QPainter& painter, int hOffs, int vOffs) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int h = 0; h < 8; ++h) {
    int x = 0, y = 0;
    HandleCentre(h, x, y);
    drawResizeHandle(painter, x - hOffs, y - vOffs);
  }
  painter.restore();
}

// The first handle in order 0 to 7 wins, so overlapping handles of a tiny box resolve to the lower
// number; a miss sets handle to -1.
bool TRVItemResizer::HandleAt(int x, int y, int hOffs, int vOffs, int& handle) const {
  const int px = x + hOffs, py = y + vOffs;
  for (int h = 0; h < 8; ++h) {
    int cx = 0, cy = 0;
    HandleCentre(h, cx, cy);
    if (std::abs(px - cx) <= kHandleReach && std::abs(py - cy) <= kHandleReach) {
      handle = h;
      return true;
    }
  }
  handle = -1;
  return false;
}

int TRVItemResizer::GetHandleCursor(int handle) {
  switch (handle) {
    case 0: case 2: return crSizeNWSE;
    case 1: case 3: return crSizeNESW;
    case 4: case 6: return crSizeNS;
    case 5: case 7: return crSizeWE;
    default: return crDefault;
  }
}

// The grab offset is measured from the unshifted handle on the box's edge, so the edge follows the
// mouse without jumping by the shift or by where in the square the press landed.
bool TRVItemResizer::StartDragging(int x, int y, int hOffs, int vOffs) {
  int h = -1;
  if (!HandleAt(x, y, hOffs, vOffs, h)) return false;
  dragging_ = true;
  cancelled_ = false;
  handle_ = h;
  int hx = 0, hy = 0;
  HandlePos(h, hx, hy);
  grabX_ = x + hOffs - (Left + hx);
  grabY_ = y + vOffs - (Top + hy);
  rect_ = Rect{0, 0, Width, Height};
  return true;
}

// Each move starts again from the full box, so only the current point counts; the handle's edges
// take that point, and any handle outside 0 to 6 moves the left edge.
void TRVItemResizer::DragTo(int shift, int x, int y, int hOffs, int vOffs) {
  if (!dragging_) return;
  rect_ = Rect{0, 0, Width, Height};
  const int px = x + hOffs - grabX_ - Left, py = y + vOffs - grabY_ - Top;
  bool l = false, t = false, r = false, b = false;
  switch (handle_) {
    case 0: l = t = true; break;
    case 1: r = t = true; break;
    case 2: r = b = true; break;
    case 3: l = b = true; break;
    case 4: t = true; break;
    case 5: r = true; break;
    case 6: b = true; break;
    default: l = true; break;
  }
  if (l) rect_.Left = px;
  if (r) rect_.Right = px;
  if (t) rect_.Top = py;
  if (b) rect_.Bottom = py;
  constrain(shift, l, t, r, b);
}

void TRVItemResizer::constrain(int shift, bool movedLeft, bool movedTop, bool movedRight, bool movedBottom) {
  Rect& r = rect_;
  // Never smaller than 2 pixels, and never turned inside out.
  if (r.Left >= r.Right - 1) {
    if (movedLeft) r.Left = r.Right - 2;
    else if (movedRight) r.Right = r.Left + 2;
  }
  if (r.Top >= r.Bottom - 1) {
    if (movedTop) r.Top = r.Bottom - 2;
    else if (movedBottom) r.Bottom = r.Top + 2;
  }
  const bool ctrl = shift & ssCtrl;
  if (ctrl) {
    // Around the item's centre.
    if (movedLeft) r.Right = Width - r.Left;
    if (movedTop) r.Bottom = Height - r.Top;
    if (movedRight) r.Left = Width - r.Right;
    if (movedBottom) r.Top = Height - r.Bottom;
    // Dragged past the centre: 2 pixels around it.
    if (r.Right - r.Left < 2) {
      r.Left = (Width - 2) / 2;
      r.Right = r.Left + 2;
    }
    if (r.Bottom - r.Top < 2) {
      r.Top = (Height - 2) / 2;
      r.Bottom = r.Top + 2;
    }
  }
  if (!(shift & ssShift) && !IsCornerHandle(handle_)) return;
  // Proportions of the picture itself: the empty border stays as it is.
  const int cw = Width - 2 * Spacing, ch = Height - 2 * Spacing;
  if (cw < 1 || ch < 1) return;
  const double wf = double(r.Width() - 2 * Spacing) / cw;
  const double hf = double(r.Height() - 2 * Spacing) / ch;
  // The axis scaled more leads. Example: a 100 by 50 box without spacing, dragged by handle 2 to
  // 150 by 60, gives wf 1.5 and hf 1.2, so the height becomes 75.
  bool heightFollows = wf > hf;
  // An edge handle leads with the side it drags.
  if (handle_ == 4 || handle_ == 6) heightFollows = false;
  else if (handle_ == 5 || handle_ == 7) heightFollows = true;
  if (heightFollows) {
    const int newH = std::max(2, int(std::lround(wf * ch)) + 2 * Spacing);
    int t = newH - r.Height();
    if (ctrl) {
      t /= 2;
      r.Top -= t;
      r.Bottom += t;
    } else if (movedTop) {
      r.Top -= t;
    } else {
      r.Bottom = r.Top + newH;
    }
  } else {
    const int newW = std::max(2, int(std::lround(hf * cw)) + 2 * Spacing);
    int t = newW - r.Width();
    if (ctrl) {
      t /= 2;
      r.Left -= t;
      r.Right += t;
    } else if (movedLeft) {
      r.Left -= t;
    } else {
      r.Right = r.Left + newW;
    }
  }
}

// rect_ is relative to the item, so the item's place is added back before the scroll offsets are
// taken away.
void TRVItemResizer::DrawDragRect(QPainter& painter, int hOffs, int vOffs) const {
  if (!dragging_) return;
  const QRect q(Left + rect_.Left - hOffs, Top + rect_.Top - vOffs, rect_.Width(), rect_.Height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  // White under black dots: the rubber rectangle shows on dark and light.
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(q.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(q.adjusted(0, 0, -1, -1));
  painter.restore();
}

// Only the size is adopted: Left and Top stay as copied even when a left or top handle moved.
void TRVItemResizer::EndDragging() {
  if (!cancelled_) {
    Width = rect_.Width();
    Height = rect_.Height();
  }
  dragging_ = false;
  cancelled_ = false;
}

void TRVItemResizer::CancelDragging() {
  dragging_ = false;
  cancelled_ = true;
}

}  // namespace tavolin
