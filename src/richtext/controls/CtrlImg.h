#pragma once
// The picture of an embedded control for printing and off-screen drawing.

#include <QImage>

class QWidget;

namespace tavolin {

// The control drawn at 0, 0 of a picture of its size (at most
// kMaxControlImageSide on a side). A label (not a window of its own) is not
// drawn: the picture stays transparent. Null for no control.
QImage DrawControlImage(QWidget* control);

inline constexpr int kMaxControlImageSide = 4000;

}  // namespace tavolin
