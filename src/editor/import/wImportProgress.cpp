#include "editor/import/wImportProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavolin {

TfrmProgress* ImportProgress = nullptr;

TfrmProgress::TfrmProgress(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Import Progress"));
  auto* main = new QVBoxLayout(this);
  lblCaption_ = new QLabel(QStringLiteral("Importing..."), this);
  lblStatus_ = new QLabel(this);
  lblStatus_->setMinimumWidth(320);
  lblStatus_->setTextFormat(Qt::PlainText);
  progress_ = new QProgressBar(this);
  progress_->hide();
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  main->addWidget(lblCaption_);
  main->addWidget(lblStatus_);
  main->addWidget(progress_);
  main->addWidget(btnCancel_, 0, Qt::AlignRight);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
}

void TfrmProgress::SetCaption(const QString& text) { lblCaption_->setText(text); }

void TfrmProgress::SetStatus(const QString& text) {
  // Long addresses are cut so that the window keeps its size.
  lblStatus_->setText(text.size() > 80 ? text.left(77) + QStringLiteral("...") : text);
}

void TfrmProgress::btnCancelClick() {
  if (cancelled_) return;
  // Set first: whatever the cancel action makes the browser do, the import
  // already knows it is over.
  cancelled_ = true;
  if (onCancel_) onCancel_();
  close();
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
  if (cancelled_)
    event->accept();
  else
    event->ignore();
}

}  // namespace tavolin
