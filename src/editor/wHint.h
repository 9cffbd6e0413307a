#pragma once
// The once-only hints of the editor and which object kinds carry a link.

#include <QString>

#include <functional>

class QWidget;

namespace tavolin {

// Once-only hints: index 0 the note shown after inserting HTML code. Shows
// the hint unless it was switched off; returns whether it was shown.
bool ShowOnceHint(int index, QWidget* parent = nullptr);
// Replaces the hint window (tests): gets the text, returns whether "Don't
// show this message again" was ticked.
using HintRunner = std::function<bool(QWidget* parent, const QString& text)>;
void SetHintRunner(HintRunner runner);

// Text, image, rectangle, marquee, rule, rounded rectangle, ellipse,
// rollover image and art text carry a link of their own.
bool IsLinkableKind(int kind);

}  // namespace tavolin
