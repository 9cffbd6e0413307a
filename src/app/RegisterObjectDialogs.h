#pragma once
// Hands the object dialogs to the editor window, which cannot see them. The
// program does this at start-up; tests that drive the real window with the
// real dialogs do the same.

#include <QWidget>

#include "editor/ObjectDialogs.h"
#include "forms/wEditorHtmlCode.h"
#include "forms/wEditorNavBar.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"

namespace tavolin {

inline void RegisterObjectDialogs() {
  ObjectDialogs::SetEditor(ckHtml, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* component,
                                      WItemComponent* item) {
    return RunHtmlCodeRecordDialog(parent, component, &item->Items);
  });
  ObjectDialogs::SetEditor(ckNavBar, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                        WItemComponent* item) {
    return RunNavBarEditDialog(parent, page, component, item);
  });
}

}  // namespace tavolin
