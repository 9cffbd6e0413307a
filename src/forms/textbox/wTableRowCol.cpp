/*
 * Runs a small modal dialog that asks whether to insert rows or columns, on which side of the
 * current one, and how many. The constructor builds the widgets, and rowsColsClick relabels them
 * whenever the row/column choice flips. SetMode turns the same widgets into the delete or split
 * form by retitling them and hiding the side choice. Callers read the answer through GetChoice and
 * GetCount.
 */
#include "forms/textbox/wTableRowCol.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"

namespace tavolin {

TfrmTableSelectRowCol::TfrmTableSelectRowCol(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Insert Rows or Columns"));
  auto* layout = new QVBoxLayout(this);
  auto* kind = new QWidget(this);
  auto* kindLayout = new QHBoxLayout(kind);
  kindLayout->setContentsMargins(0, 0, 0, 0);
  rbInsertRow = new QRadioButton(QStringLiteral("Insert &Rows"), kind);
  rbInsertCol = new QRadioButton(QStringLiteral("Insert &Columns"), kind);
  // Rows start checked, so the first rowsColsClick call gives the row wording.
  rbInsertRow->setChecked(true);
  kindLayout->addWidget(rbInsertRow);
  kindLayout->addWidget(rbInsertCol);
  layout->addWidget(kind);

  Label2 = new QLabel(QStringLiteral("Insert Positon"), this);
  layout->addWidget(Label2);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  layout->addWidget(Bevel1);
  Panel1 = new QWidget(this);
  auto* sides = new QVBoxLayout(Panel1);
  sides->setContentsMargins(0, 0, 0, 0);
  rbSide1 = new QRadioButton(Panel1);
  rbSide2 = new QRadioButton(Panel1);
  // With the side panel hidden in the delete and split forms, this default keeps the first side
  // selected.
  rbSide1->setChecked(true);
  sides->addWidget(rbSide1);
  sides->addWidget(rbSide2);
  layout->addWidget(Panel1);

  auto* number = new QHBoxLayout;
  lblNumbers = new QLabel(this);
  SpinEdit_Numbers = new QSpinBox(this);
  // At least one row or column is asked for, and at most 999.
  SpinEdit_Numbers->setRange(1, 999);
  SpinEdit_Numbers->setSingleStep(1);
  SpinEdit_Numbers->setValue(1);
  lblNumbers->setBuddy(SpinEdit_Numbers);
  number->addWidget(lblNumbers);
  number->addWidget(SpinEdit_Numbers);
  layout->addLayout(number);

  AddOkCancelButtons(*layout);
  // toggled fires on both check and uncheck. The two radios share one parent and are
  // auto-exclusive, so picking columns also fires this handler.
  connect(rbInsertRow, &QRadioButton::toggled, this, [this] { rowsColsClick(); });
  // The side radios and the count label are created without text, so they are labelled once here
  // before the dialog is first shown.
  rowsColsClick();
}

void TfrmTableSelectRowCol::rowsColsClick() {
  const bool rows = rbInsertRow->isChecked();
  lblNumbers->setText(rows ? QStringLiteral("&Number of rows : ") : QStringLiteral("&Number of columns : "));
  rbSide1->setText(rows ? QStringLiteral("&Above the current row")
                        : QStringLiteral("&Left side of the current column"));
  rbSide2->setText(rows ? QStringLiteral("&Below the current row")
                        : QStringLiteral("&Right side of the current column"));
}

void TfrmTableSelectRowCol::SetMode(int mode) {
  // Any mode other than delete or split returns at once, and mode_ stays tmInsert.
  if (mode != tmDelete && mode != tmSplit) return;
  mode_ = mode;
  setWindowTitle(mode == tmDelete ? QStringLiteral("Delete Rows or Columns") : QStringLiteral("Split Cell"));
  Label2->hide();
  Panel1->hide();
  Bevel1->hide();
  // Checking the first side unchecks the hidden second side, so GetChoice gives only 1 or 3 in
  // these forms.
  rbSide1->setChecked(true);
  if (mode == tmDelete) {
    rbInsertRow->setText(QStringLiteral("Delete &Rows"));
    rbInsertCol->setText(QStringLiteral("Delete &Columns"));
  } else {
    rbInsertRow->setText(QStringLiteral("Split into &rows"));
    rbInsertCol->setText(QStringLiteral("Split into &columns"));
    // A split needs at least two parts, so the count starts at 2.
    SpinEdit_Numbers->setValue(2);
  }
  // Shrinks the dialog to fit now that the side panel is hidden.
  adjustSize();
}

int TfrmTableSelectRowCol::GetChoice() const {
  // Columns add 2 and the second side adds 1. For example, columns on the right side give 3 + 1 =
  // 4, and rows above give 1 + 0 = 1.
  return (rbInsertCol->isChecked() ? 3 : 1) + (rbSide2->isChecked() ? 1 : 0);
}

int TfrmTableSelectRowCol::GetCount() const { return SpinEdit_Numbers->value(); }

}  // namespace tavolin
