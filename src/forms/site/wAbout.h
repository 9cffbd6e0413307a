#pragma once
// The About box: the program's name and version.

#include <QDialog>

class QLabel;

namespace tavolin {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  QLabel* lblVersion = nullptr;
};

// Help > "&About...": shows the box modally.
void RunAboutBox(QWidget* parent);

}  // namespace tavolin
