/*
 * A small OK/Cancel dialog with two text boxes, name and value, laid out as a form above the
 * button row. Callers fill the boxes with the Set methods before showing it and read them back
 * with the Get methods after it closes.
 */
#include "forms/objects/wEditorParams.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"

namespace tavolin {

TfrmAddParam::TfrmAddParam(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Add Param"));
  EditName = new QLineEdit(this);
  EditName->setObjectName(QStringLiteral("EditName"));
  EditValue = new QLineEdit(this);
  EditValue->setObjectName(QStringLiteral("EditValue"));
  lbName = new QLabel(QStringLiteral("Name: "), this);
  auto* form = new QFormLayout;
  form->addRow(lbName, EditName);
  form->addRow(new QLabel(QStringLiteral("Value: "), this), EditValue);
  auto* buttons = NewOkCancelRow();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

// Each getter returns the box's current text, edited or not; nothing is trimmed or checked here.
void TfrmAddParam::SetParamName(const QString& name) { EditName->setText(name); }
void TfrmAddParam::SetParamValue(const QString& value) { EditValue->setText(value); }
QString TfrmAddParam::GetParamName() const { return EditName->text(); }
QString TfrmAddParam::GetParamValue() const { return EditValue->text(); }

}  // namespace tavolin
