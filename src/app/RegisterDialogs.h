#pragma once
// Fills the editor's dialog table with the dialogs that live beside the
// editor. The program does this once at start-up; tests that drive the real
// window with the real dialogs do the same, then answer what they need.

#include "editor/window/EditorDialogs.h"

namespace tavolin {

void RegisterDialogs(TEditorDialogs& dialogs = EditorDialogs());

}  // namespace tavolin
