/*
 * Builds a fixed About dialog: three centred labels above an OK button that accepts it.
 */
#include "forms/site/wAbout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavolin {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QStringLiteral("<h2>Tavolin</h2>"), this);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);
  lblVersion = new QLabel(QStringLiteral("Tavolin Version 3.22"), this);
  lblVersion->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblVersion);
  auto* what = new QLabel(QStringLiteral("A desktop editor for web pages and whole sites."), this);
  what->setAlignment(Qt::AlignCenter);
  layout->addWidget(what);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// The box lives on the stack. exec blocks until OK or close, and the box is destroyed on return,
// so nothing of it outlives the call.
void RunAboutBox(QWidget* parent) {
  TfrmAbout box(parent);
  box.exec();
}

}  // namespace tavolin
