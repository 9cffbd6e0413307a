#pragma once
// "Line spacing": the line spacing of the selected paragraphs as a percentage.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"

class QComboBox;
class QPushButton;

namespace tavolin {

class TNumberEdit;

class TfrmLineSpace : public TOkCancelDialog {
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

 private:
  void cbLineSpaceClick();
  void rvseLineSpaceChange();
  bool updating_ = false;
};

// Shows the dialog on Percent; true on OK with the new percentage. Exec
// stands in for the modal loop in tests.
bool RunLineSpaceDialog(QWidget* parent, int& percent, const std::function<bool(TfrmLineSpace&)>& exec = {});

}  // namespace tavolin
