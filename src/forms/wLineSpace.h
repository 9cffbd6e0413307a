#pragma once
// "Line spacing": the line spacing of the selected paragraphs as a percentage.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tavolin {

class TNumberEdit;

class TfrmLineSpace : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLineSpace(QWidget* parent = nullptr);

  // 100, 150 and 200 pick their own entries; anything else is "Multiple".
  void SetLineSpacing(int percent);
  int GetLineSpacing() const;

  // Entries of cbLineSpace.
  enum { lsSingle, lsOneAndHalf, lsDouble, lsMultiple };

  QComboBox* cbLineSpace = nullptr;
  TNumberEdit* rvseLineSpace = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void cbLineSpaceClick();
  void rvseLineSpaceChange();
  bool updating_ = false;
};

}  // namespace tavolin
