#pragma once
// "New Table": the size of a table to insert, and optionally its width.

#include <QDialog>

#include "forms/common/DialogButtons.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tavolin {

class TfrmTableNew : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmTableNew(QWidget* parent = nullptr);

  int GetColCount() const;
  int GetRowCount() const;
  // The width when "Specify &Width: " is ticked, else 0.
  int GetTableWidth() const;

  QSpinBox* SpinEdit_Rows = nullptr;
  QSpinBox* SpinEdit_Cols = nullptr;
  QCheckBox* cbTableWidth = nullptr;
  QSpinBox* SpinEdit_Width = nullptr;
  QLabel* lblPixels = nullptr;
  // Says why OK is off: the table would hold more cells than a table may.
  QLabel* lblTooMany = nullptr;

 private:
  void cbTableWidthClick();
  void sizeChanged();
};

}  // namespace tavolin
