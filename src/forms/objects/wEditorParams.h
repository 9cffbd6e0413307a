#pragma once
// "Add Param": one name and value of a plug-in's parameters or of a
// selection list's options.

#include <QDialog>

#include "forms/common/DialogButtons.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

class TfrmAddParam : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmAddParam(QWidget* parent = nullptr);

  void SetParamName(const QString& name);
  void SetParamValue(const QString& value);
  QString GetParamName() const;
  QString GetParamValue() const;

  QLabel* lbName = nullptr;
  QLineEdit* EditName = nullptr;
  QLineEdit* EditValue = nullptr;
};

}  // namespace tavolin
