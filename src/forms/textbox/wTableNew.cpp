/*
 * Asks for the rows, columns and optional pixel width of a new table. The constructor builds the
 * controls, then runs both handlers once so the width box and OK start in step with the defaults
 * (3×3 cells, width 300 unticked). sizeChanged keeps OK disabled and explains why while rows ×
 * columns exceed rvMaxTableCells. The getters read the result, where a width of 0 means none was
 * specified.
 */
#include "forms/textbox/wTableNew.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

TfrmTableNew::TfrmTableNew(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("New Table"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Size: "), this));
  auto* grid = new QGridLayout;
  // Each spin box is owned by the dialog, steps by one and starts at the given value within
  // lo..hi.
  auto spin = [this](int lo, int hi, int value) {
    auto* s = new QSpinBox(this);
    s->setRange(lo, hi);
    s->setSingleStep(1);
    s->setValue(value);
    return s;
  };
  SpinEdit_Rows = spin(1, 999, 3);
  SpinEdit_Cols = spin(1, 999, 3);
  auto* lblRows = new QLabel(QStringLiteral("&Number of Rows: "), this);
  lblRows->setBuddy(SpinEdit_Rows);
  auto* lblCols = new QLabel(QStringLiteral("Number of &Columns: "), this);
  lblCols->setBuddy(SpinEdit_Cols);
  grid->addWidget(lblRows, 0, 0);
  grid->addWidget(SpinEdit_Rows, 0, 1);
  grid->addWidget(lblCols, 1, 0);
  grid->addWidget(SpinEdit_Cols, 1, 1);
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("Width: "), this));
  auto* widthRow = new QHBoxLayout;
  cbTableWidth = new QCheckBox(QStringLiteral("Specify &Width: "), this);
  SpinEdit_Width = spin(1, 9999, 300);
  lblPixels = new QLabel(QStringLiteral("pixels"), this);
  widthRow->addWidget(cbTableWidth);
  widthRow->addWidget(SpinEdit_Width);
  widthRow->addWidget(lblPixels);
  layout->addLayout(widthRow);
  lblTooMany = new QLabel(this);
  lblTooMany->setWordWrap(true);
  layout->addWidget(lblTooMany);

  // This must come before the first sizeChanged call below, since that handler enables or disables
  // btnOK.
  AddOkCancelButtons(*layout);
  connect(cbTableWidth, &QCheckBox::toggled, this, [this] { cbTableWidthClick(); });
  connect(SpinEdit_Rows, &QSpinBox::valueChanged, this, [this] { sizeChanged(); });
  connect(SpinEdit_Cols, &QSpinBox::valueChanged, this, [this] { sizeChanged(); });

  // Unticking an already unticked box emits no toggled, so the handler is called directly on the
  // next line to set the initial look.
  cbTableWidth->setChecked(false);
  cbTableWidthClick();
  sizeChanged();
}

void TfrmTableNew::cbTableWidthClick() {
  const bool on = cbTableWidth->isChecked();
  SpinEdit_Width->setEnabled(on);
  lblPixels->setEnabled(on);
  QPalette pal = SpinEdit_Width->palette();
  // A switched-off width box takes the button background, so its field looks unavailable rather
  // than only showing greyed text.
  pal.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
  SpinEdit_Width->setPalette(pal);
}

void TfrmTableNew::sizeChanged() {
  // The product is taken in 64 bits; at the upper limits 999 × 999 gives 998001 cells.
  const bool fits = qint64(GetRowCount()) * GetColCount() <= rvMaxTableCells;
  btnOK->setEnabled(fits);
  lblTooMany->setText(fits ? QString()
                           : QStringLiteral("A table can hold at most %1 cells.").arg(rvMaxTableCells));
  // The warning label takes space only while the size is refused.
  lblTooMany->setVisible(!fits);
}

int TfrmTableNew::GetColCount() const { return SpinEdit_Cols->value(); }
int TfrmTableNew::GetRowCount() const { return SpinEdit_Rows->value(); }
int TfrmTableNew::GetTableWidth() const {
  return cbTableWidth->isChecked() ? SpinEdit_Width->value() : 0;
}

}  // namespace tavolin
