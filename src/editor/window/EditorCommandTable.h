#pragma once
// The menu bar and the main toolbar in the order of the command table. The
// menu families install their commands one by one; this puts every menu and
// every item in its place once they are all there.

class QMenuBar;
class QToolBar;

namespace tavolin {

// Orders the menus of the bar, the items of each menu (submenus included)
// and the toolbar's buttons and separators. Items the table does not name
// keep their place after the named ones, so nothing installed is lost.
void ArrangeCommandTable(QMenuBar* bar, QToolBar* toolBar);

}  // namespace tavolin
