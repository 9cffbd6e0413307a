/*
 * Builds the OK and Cancel row. NewOkCancelRow makes and wires the buttons and returns the row,
 * and AddOkCancelButtons appends that row to a layout and fixes the dialog to its layout's size.
 */
#include "forms/common/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace tavolin {

void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel,
                        const QString& okText, const QString& cancelText) {
  layout.addLayout(NewOkCancelRow(dialog, ok, cancel, okText, cancelText));
  layout.setSizeConstraint(QLayout::SetFixedSize);
}

QHBoxLayout* NewOkCancelRow(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel, const QString& okText,
                            const QString& cancelText, const std::function<void()>& okClick) {
  ok = new QPushButton(okText, &dialog);
  ok->setDefault(true);
  cancel = new QPushButton(cancelText, &dialog);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // With okClick given, OK runs it in place of accept, so the dialog closes only when that step
  // closes it.
  if (okClick)
    QObject::connect(ok, &QPushButton::clicked, &dialog, okClick);
  else
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace tavolin
