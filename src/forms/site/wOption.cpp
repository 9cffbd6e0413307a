/*
 * Shows three program-wide settings as check boxes. The constructor loads them from the globals,
 * and OK writes them back. The PNG choice also decides the picture file extension.
 */
#include "forms/site/wOption.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

namespace tavolin {

TfrmOption::TfrmOption(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Options"));
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  auto* general = new QWidget(tabs);
  auto* g = new QVBoxLayout(general);
  auto* editor = new QGroupBox(QStringLiteral("Editor"), general);
  auto* e = new QVBoxLayout(editor);
  chkSaveAll = new QCheckBox(QStringLiteral("Save all image files in relative folder"), editor);
  chkUsePng = new QCheckBox(QStringLiteral("Generate high quality shape image (.png file)"), editor);
  e->addWidget(chkSaveAll);
  e->addWidget(chkUsePng);
  auto* exportBox = new QGroupBox(QStringLiteral("Export"), general);
  auto* x = new QVBoxLayout(exportBox);
  chkExternalCss = new QCheckBox(QStringLiteral("Use external .css file for default css code"), exportBox);
  x->addWidget(chkExternalCss);
  g->addWidget(editor);
  g->addWidget(exportBox);
  g->addStretch(1);
  tabs->addTab(general, QStringLiteral("General"));
  layout->addWidget(tabs);

  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);

  // PNG pictures are always available here.
  chkSaveAll->setChecked(SaveRelative);
  chkUsePng->setChecked(UsePng);
  // The box means "external", so it shows the inverse of InlineCss.
  chkExternalCss->setChecked(!InlineCss);
}

void TfrmOption::accept() {
  // The globals are written before the dialog closes, so a cancelled dialog changes nothing.
  btnOKClick();
  QDialog::accept();
}

void TfrmOption::btnOKClick() {
  InlineCss = !chkExternalCss->isChecked();
  SaveRelative = chkSaveAll->isChecked();
  UsePng = chkUsePng->isChecked();
  // PictureExt follows the PNG choice: ".png" when checked, ".gif" otherwise.
  PictureExt = UsePng ? QStringLiteral(".png") : QStringLiteral(".gif");
}

bool RunOptionsDialog(QWidget* parent, const std::function<bool(TfrmOption&)>& exec) {
  // A given exec replaces the modal run; without one, the result is true only when the dialog was
  // accepted.
  TfrmOption dialog(parent);
  return exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
}

}  // namespace tavolin
