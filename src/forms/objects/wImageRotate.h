#pragma once
// "Rotate": the angle, in degrees clockwise, by which the selected picture turns.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"

class QPushButton;
class QSpinBox;

namespace tavolin {

class TfrmImageRotate : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmImageRotate(QWidget* parent = nullptr);
  int GetAngle() const;

  QSpinBox* SpinEdit_Angle = nullptr;
};

// True on OK with the angle.
bool RunImageRotateDialog(QWidget* parent, int* angle, const std::function<bool(TfrmImageRotate&)>& exec = {});

}  // namespace tavolin
