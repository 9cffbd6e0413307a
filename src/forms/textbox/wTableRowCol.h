#pragma once
// "Insert Rows or Columns" and its two other forms, "Delete Rows or
// Columns" and "Split Cell": rows or columns, which side, how many.

#include <QDialog>

#include "forms/common/DialogButtons.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace tavolin {

class TfrmTableSelectRowCol : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmTableSelectRowCol(QWidget* parent = nullptr);

  enum { tmInsert = 0, tmDelete = 1, tmSplit = 2 };
  // 1 delete, 2 split; any other value leaves the insert form.
  void SetMode(int mode);
  int Mode() const { return mode_; }
  // 1 rows / first side, 2 rows / second side, 3 columns / first side,
  // 4 columns / second side.
  int GetChoice() const;
  int GetCount() const;

  QRadioButton* rbInsertRow = nullptr;
  QRadioButton* rbInsertCol = nullptr;
  QLabel* Label2 = nullptr;
  QWidget* Panel1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QRadioButton* rbSide1 = nullptr;
  QRadioButton* rbSide2 = nullptr;
  QLabel* lblNumbers = nullptr;
  QSpinBox* SpinEdit_Numbers = nullptr;

 private:
  void rowsColsClick();
  int mode_ = tmInsert;
};

}  // namespace tavolin
