#pragma once
// The dialogs that fill a new object live beside the editor window, which
// cannot see them: the program hands them in at start-up (tests hand in the
// real dialogs or their own answers). An insert command whose dialog was not
// handed in is disabled.

#include <functional>

class QWidget;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;

// Shows the kind's dialog for a new object that is not on the page yet; on
// OK the dialog writes its settings into it (no undo list, written at once)
// and returns true. Cancel returns false and the command inserts nothing.
using InsertDialogRunner =
    std::function<bool(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component)>;

class InsertDialogs {
 public:
  // kind 2 to 24; an empty runner takes the kind's dialog away.
  static void Set(int kind, InsertDialogRunner runner);
  static const InsertDialogRunner& Get(int kind);
  static void Clear();
};

}  // namespace tavolin
