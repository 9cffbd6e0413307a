#pragma once
// The picture of an embedded control for printing and off-screen drawing.

#include <QImage>
#include <QRect>
#include <QSize>

class QWidget;

namespace tavolin {

// The control drawn at 0, 0 of a picture of its size (at most
// kMaxControlImageSide on a side). A label (not a window of its own) is not
// drawn: the picture stays transparent. Null for no control.
QImage DrawControlImage(QWidget* control);
// The piece Part (in the control's coordinates; null: all) of the control
// drawn as if it were Size large (invalid: its own size), the piece's
// corner at 0, 0 of the picture. The control itself keeps its size.
QImage DrawControlImage(QWidget* control, QSize size, QRect part);

inline constexpr int kMaxControlImageSide = 4000;

}  // namespace tavolin
