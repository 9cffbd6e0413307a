#pragma once
// Whether an object's content, as read from the site file, may be parsed in
// place among its neighbours in the design view's document.

class QString;

namespace tavolin {

// True when the content, put between the start and end tag of a plain
// division or span, leaves nothing open, closes nothing outside itself, and
// leaves no formatting that the page's parser would carry on into the next
// element. Anything else must be parsed on its own (in a template).
bool containedHtml(const QString& html);

}  // namespace tavolin
