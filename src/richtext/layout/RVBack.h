#pragma once
// Drawing a document's background: its colour and its picture stretched,
// tiled to the visible area, tiled with the text, or centred.

#include "platform/PlatformColors.h"

class QPainter;
class QRect;

namespace tavolin {

class TRVBackground;

// The picture is present, decodable and shown (a style other than none).
bool RVBackgroundVisible(const TRVBackground& background);
// Scrolling must redraw the whole area: the picture does not move with the text.
bool RVBackgroundScrollRequiresFullRedraw(const TRVBackground& background);
// Draws into rect (painter coordinates; its top-left is the visible area's
// point (rect.left + left, rect.top + top)); vOffs and hOffs are the scroll
// offsets the tiled-and-scrolled style follows.
void DrawRVBackground(const TRVBackground& background, QPainter& painter, const QRect& rect, TColor color,
                      int areaHeight, int areaWidth, int top, int left, int vOffs, int hOffs);

}  // namespace tavolin
