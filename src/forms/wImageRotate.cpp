/*
 * Asks for a rotation angle in degrees clockwise, from -999 to 999. RunImageRotateDialog shows the
 * dialog, or a caller's own exec, and passes the angle back only when the dialog was accepted.
 */
#include "forms/wImageRotate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavolin {

TfrmImageRotate::TfrmImageRotate(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Rotate"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Rotation Angle: "), this));
  SpinEdit_Angle = new QSpinBox(this);
  SpinEdit_Angle->setRange(-999, 999);
  row->addWidget(SpinEdit_Angle);
  row->addWidget(new QLabel(QStringLiteral("\u00B0 CW"), this));
  layout->addLayout(row);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  // As the default button, OK is pressed by Enter.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmImageRotate::GetAngle() const { return SpinEdit_Angle->value(); }

// A caller-supplied exec replaces the modal loop; otherwise acceptance of the dialog decides.
bool RunImageRotateDialog(QWidget* parent, int* angle, const std::function<bool(TfrmImageRotate&)>& exec) {
  TfrmImageRotate dialog(parent);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  // The angle is written only on acceptance and only when a pointer was given. Otherwise *angle
  // keeps its value.
  if (ok && angle) *angle = dialog.GetAngle();
  return ok;
}

}  // namespace tavolin
