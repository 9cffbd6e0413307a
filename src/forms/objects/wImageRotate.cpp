/*
 * Builds the Rotate dialog, which is a spin box for a clockwise angle plus OK and Cancel, and a
 * helper that runs it and hands back the angle only when the user confirms.
 */
#include "forms/objects/wImageRotate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"

namespace tavolin {

TfrmImageRotate::TfrmImageRotate(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Rotate"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Rotation Angle: "), this));
  SpinEdit_Angle = new QSpinBox(this);
  // The range lets more than a full turn be entered either way. Nothing reduces the value to one
  // turn, so 400 stays 400.
  SpinEdit_Angle->setRange(-999, 999);
  row->addWidget(SpinEdit_Angle);
  row->addWidget(new QLabel(QStringLiteral("\u00B0 CW"), this));
  layout->addLayout(row);
  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);
}

int TfrmImageRotate::GetAngle() const { return SpinEdit_Angle->value(); }

bool RunImageRotateDialog(QWidget* parent, int* angle, const std::function<bool(TfrmImageRotate&)>& exec) {
  TfrmImageRotate dialog(parent);
  // When exec is given it replaces the modal run. The angle is written only on OK and only through
  // a non-null pointer, so on Cancel *angle keeps its old value.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (ok && angle) *angle = dialog.GetAngle();
  return ok;
}

}  // namespace tavolin
