/*
 * Edits a paragraph's line spacing percentage through a combo of fixed entries and a number edit
 * that "Multiple" uses. SetLineSpacing maps a percentage onto the two controls, and GetLineSpacing
 * maps them back. The two handlers keep the controls consistent while the user edits.
 * RunLineSpaceDialog ties the round trip together.
 */
#include "forms/textbox/wLineSpace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "forms/common/DialogButtons.h"
#include "forms/common/NumberEdit.h"

namespace tavolin {

TfrmLineSpace::TfrmLineSpace(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Line spacing"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  cbLineSpace = new QComboBox(this);
  cbLineSpace->addItems({QStringLiteral("Single"), QStringLiteral("1.5 lines"), QStringLiteral("Double"),
                         QStringLiteral("Multiple")});
  rvseLineSpace = new TNumberEdit(this);
  rvseLineSpace->Minimum = 0;
  rvseLineSpace->Maximum = 1000;
  rvseLineSpace->Increment = 0.5;
  rvseLineSpace->Fractions = true;
  auto* lblSpace = new QLabel(QStringLiteral("Line spacing: "), this);
  lblSpace->setBuddy(cbLineSpace);
  auto* lblBy = new QLabel(QStringLiteral("by:"), this);
  lblBy->setBuddy(rvseLineSpace);
  grid->addWidget(lblSpace, 0, 0);
  grid->addWidget(lblBy, 0, 1);
  grid->addWidget(cbLineSpace, 1, 0);
  grid->addWidget(rvseLineSpace, 1, 1);
  layout->addLayout(grid);

  AddOkCancelButtons(*layout);

  // The dialog starts on Single; activated fires only on a user choice, so this call does not run
  // cbLineSpaceClick.
  cbLineSpace->setCurrentIndex(lsSingle);
  connect(cbLineSpace, &QComboBox::activated, this, [this] { cbLineSpaceClick(); });
  connect(rvseLineSpace, &TNumberEdit::ValueChanged, this, [this] { rvseLineSpaceChange(); });
}

void TfrmLineSpace::cbLineSpaceClick() {
  // The flag keeps rvseLineSpaceChange from treating the value set here as a user edit.
  updating_ = true;
  // Choosing Multiple seeds a factor of 3 (300%); any fixed entry empties the edit.
  if (cbLineSpace->currentIndex() == lsMultiple) rvseLineSpace->SetValue(3);
  else rvseLineSpace->Clear();
  updating_ = false;
}

void TfrmLineSpace::rvseLineSpaceChange() {
  if (updating_) return;
  // Typing a nonzero factor selects Multiple; a zero leaves the chosen entry as it is.
  if (rvseLineSpace->Value() != 0) cbLineSpace->setCurrentIndex(lsMultiple);
}

void TfrmLineSpace::SetLineSpacing(int percent) {
  switch (percent) {
    case 100: cbLineSpace->setCurrentIndex(lsSingle); break;
    case 150: cbLineSpace->setCurrentIndex(lsOneAndHalf); break;
    case 200: cbLineSpace->setCurrentIndex(lsDouble); break;
    default:
      cbLineSpace->setCurrentIndex(lsMultiple);
      // Any other percentage becomes a factor, e.g. 120 selects Multiple with 1.2 in the edit.
      rvseLineSpace->SetValue(percent / 100.0);
      return;
  }
  rvseLineSpace->Clear();
}

int TfrmLineSpace::GetLineSpacing() const {
  switch (cbLineSpace->currentIndex()) {
    case lsOneAndHalf: return 150;
    case lsDouble: return 200;
    case lsMultiple: {
      // For example, a factor of 2.125 gives 212.5, which comes out as 212.
      const double n = rvseLineSpace->Value();
      // An empty or zero factor under Multiple counts as single spacing.
      if (n == 0) return 100;
      // Halves go to the even neighbour, as the percentage was always rounded.
      return int(std::nearbyint(n * 100));
    }
    default: return 100;
  }
}

bool RunLineSpaceDialog(QWidget* parent, int& percent, const std::function<bool(TfrmLineSpace&)>& exec) {
  TfrmLineSpace dialog(parent);
  dialog.SetLineSpacing(percent);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  // Percent is written only on OK, so Cancel leaves the caller's value untouched.
  if (ok) percent = dialog.GetLineSpacing();
  return ok;
}

}  // namespace tavolin
