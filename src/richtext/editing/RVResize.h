#pragma once
// The resize handles of the single selected picture: where the eight
// handles sit, which one a point hits, their cursors, and the rubber
// rectangle that follows the mouse while a handle is dragged, with its
// constraints (minimum size, mirrored with Ctrl, proportional for corners
// and with Shift). The editable document owns at most one and applies the
// size it ends with.

class QPainter;

namespace tavolin {

class TRVDrawLineInfo;
class TCustomRVItemInfo;

class TRVItemResizer {
 public:
  struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
  };

  TRVItemResizer(const TRVDrawLineInfo* drawItem, TCustomRVItemInfo* item, int drawItemNo);

  // Re-reads the draw item's place and size (after a layout that kept it).
  void SetDrawItem(const TRVDrawLineInfo* drawItem);

  // Size of the draw item when the resizer was made; the new size after a drag.
  int Width = 0, Height = 0;
  // The draw item is only compared, never read after it may have gone: its
  // place is copied here.
  const TRVDrawLineInfo* DrawItem = nullptr;
  int Left = 0, Top = 0;
  int DrawItemNo = -1;
  int ItemNo = -1;
  TCustomRVItemInfo* Item = nullptr;
  // Handles drawn outside the object (controls).
  bool HandlesOutside = false;
  // Empty border of picture-like items: not part of the picture's own size.
  int Spacing = 0;

  bool Dragging() const { return dragging_; }
  bool Cancelled() const { return cancelled_; }
  int DraggedHandle() const { return handle_; }
  const Rect& DragRect() const { return rect_; }

  // Handle centre relative to the item's top-left corner, before the shift.
  void HandlePos(int handle, int& x, int& y) const;
  // The shift toward the inside (negative: outward) for small items.
  int HandleShift() const;
  // Handle centre in document coordinates, shifted as drawn.
  void HandleCentre(int handle, int& x, int& y) const;

  void Draw(QPainter& painter, int hOffs, int vOffs) const;
  // Client point; the first handle in order within 3 pixels on both axes.
  bool HandleAt(int x, int y, int hOffs, int vOffs, int& handle) const;
  // The engine's cursor number of a handle.
  static int GetHandleCursor(int handle);
  static bool IsCornerHandle(int handle) { return handle >= 0 && handle <= 3; }

  bool StartDragging(int x, int y, int hOffs, int vOffs);
  // shift: the engine's shift state (ssShift, ssCtrl).
  void DragTo(int shift, int x, int y, int hOffs, int vOffs);
  void DrawDragRect(QPainter& painter, int hOffs, int vOffs) const;
  void EndDragging();
  void CancelDragging();

 private:
  void constrain(int shift, bool movedLeft, bool movedTop, bool movedRight, bool movedBottom);

  bool dragging_ = false;
  bool cancelled_ = false;
  int grabX_ = 0, grabY_ = 0;
  Rect rect_;
  int handle_ = 0;
};

}  // namespace tavolin
