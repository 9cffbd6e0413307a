#pragma once
// "Options": three program-wide settings (pictures in the relative folder,
// PNG for drawn pictures, an external style sheet).

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"

class QCheckBox;
class QPushButton;

namespace tavolin {

class TfrmOption : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmOption(QWidget* parent = nullptr);
  void accept() override;
  void btnOKClick();

  QCheckBox* chkSaveAll = nullptr;
  QCheckBox* chkUsePng = nullptr;
  QCheckBox* chkExternalCss = nullptr;
};

// Tools > "Options...": true when OK stored the settings.
bool RunOptionsDialog(QWidget* parent, const std::function<bool(TfrmOption&)>& exec = {});

}  // namespace tavolin
