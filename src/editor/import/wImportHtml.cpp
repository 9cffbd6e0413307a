#include "editor/import/wImportHtml.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tavolin {

namespace {
bool g_lastLocal = false;
const QString kHttp = QStringLiteral("http://");
}  // namespace

bool TfrmImportHtml::LastWasLocal() { return g_lastLocal; }

TfrmImportHtml::TfrmImportHtml(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Import HTML Page"));
  auto* main = new QVBoxLayout(this);
  main->addWidget(new QLabel(QStringLiteral("You can import html pages from an existing Web site or "
                                            "from a folder on\nyour computer."),
                             this));
  rbInternet_ = new QRadioButton(QStringLiteral("From remote site"), this);
  rbLocal_ = new QRadioButton(QStringLiteral("From local file"), this);
  rbInternet_->setChecked(true);
  main->addWidget(rbInternet_);
  main->addWidget(rbLocal_);
  auto* row = new QHBoxLayout;
  edtUrl_ = new QLineEdit(this);
  edtUrl_->setObjectName(QStringLiteral("edtUrl"));
  edtUrl_->setMinimumWidth(360);
  btnBrowse_ = new QPushButton(QStringLiteral("browse..."), this);
  btnBrowse_->hide();
  row->addWidget(edtUrl_);
  row->addWidget(btnBrowse_);
  main->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmImportHtml::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmImportHtml::reject);
  main->addWidget(buttons);
  connect(rbLocal_, &QRadioButton::clicked, this, &TfrmImportHtml::rbLocalClick);
  connect(rbInternet_, &QRadioButton::clicked, this, &TfrmImportHtml::rbInternetClick);
  connect(btnBrowse_, &QPushButton::clicked, this, &TfrmImportHtml::btnBrowseClick);
  if (g_lastLocal) {
    rbLocal_->setChecked(true);
    rbLocalClick();
  }
}

TfrmImportHtml::~TfrmImportHtml() { g_lastLocal = rbLocal_->isChecked(); }

void TfrmImportHtml::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edtUrl_->setFocus();
  if (rbInternet_->isChecked() && edtUrl_->text().isEmpty()) {
    edtUrl_->setText(kHttp);
    edtUrl_->setCursorPosition(int(kHttp.size()));
  }
}

void TfrmImportHtml::rbLocalClick() {
  if (btnBrowse_->isHidden()) btnBrowse_->show();
  if (isVisible()) edtUrl_->setFocus();
  if (edtUrl_->text() == kHttp) edtUrl_->clear();
}

void TfrmImportHtml::rbInternetClick() {
  if (!btnBrowse_->isHidden()) btnBrowse_->hide();
  if (isVisible()) edtUrl_->setFocus();
  if (edtUrl_->text().isEmpty()) {
    edtUrl_->setText(kHttp);
    edtUrl_->setCursorPosition(int(kHttp.size()));
  }
}

void TfrmImportHtml::btnBrowseClick() {
  const QString file = QFileDialog::getOpenFileName(
      this, QString(), QString(), QStringLiteral("Html Files (*.htm *.html);;All Files (*)"));
  if (!file.isEmpty()) edtUrl_->setText(file);
}

QString TfrmImportHtml::GetUrl() const {
  QString url = edtUrl_->text().trimmed();
  if (rbInternet_->isChecked() && !url.isEmpty() && !url.contains(QLatin1String("://")))
    url = kHttp + url;
  return url;
}

void TfrmImportHtml::accept() {
  const QString url = GetUrl();
  if (url.isEmpty()) return;
  if (rbInternet_->isChecked()) {
    if (url == kHttp) return;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) return;
  } else if (!QFileInfo(url).isFile()) {
    return;
  }
  QDialog::accept();
}

}  // namespace tavolin
