#pragma once
// The once-only hints of the editor and which object kinds carry a link.

class QWidget;

namespace tavolin {

// Once-only hints: index 0 the note shown after inserting HTML code. Shows
// the hint (the dialog table's hint window) unless it was switched off;
// returns whether it was shown.
bool ShowOnceHint(int index, QWidget* parent = nullptr);

// Text, image, rectangle, marquee, rule, rounded rectangle, ellipse,
// rollover image and art text carry a link of their own.
bool IsLinkableKind(int kind);

}  // namespace tavolin
