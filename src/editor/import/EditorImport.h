#pragma once
// The state of the import commands; their dialogs are in the dialog table
// (EditorDialogs.h).

namespace tavolin {

// Whether an HTML import runs now (late browser events change nothing after it).
bool HtmlImportRunning();
// How long the progress window shows that a page could not be opened.
void SetImportFailurePause(int milliseconds);

}  // namespace tavolin
