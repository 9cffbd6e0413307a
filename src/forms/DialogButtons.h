#pragma once
// The button row of the small fixed dialogs: "OK" (the default) and
// "Cancel" at the right, closing the dialog with its answer, and the
// dialog keeping the size of what it shows.

class QBoxLayout;
class QDialog;
class QPushButton;

namespace tavolin {

void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel);

}  // namespace tavolin
