/*
 * Edits one FTP profile record in a modal dialog. The constructor lays out the name, host, user,
 * password, folder and port fields and two option boxes. SetProfile loads a record and the names
 * already in use. OK runs TryAccept, which closes the dialog only when its checks pass and writes
 * the fields back into the record it was given. The TLS box state remembered by SetProfile decides
 * whether the encryption setting and stored certificate change, so SetProfile must be called
 * before the dialog runs.
 */
#include "forms/publishing/wPublishNewSite.h"

#include "model/wCommonMessage.h"
#include "publish/cwFtpUpload.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavolin {

namespace {

// Case-insensitive match against every listed name, so "Site" counts as taken when "site" exists;
// an empty list never matches.
bool nameTaken(const QStringList& names, const QString& name) {
  for (const QString& n : names)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The name becomes a section of "Publish.dat": it must fit on one header line.
bool sectionNameOk(const QString& name) {
  // Any bracket or control character below 0x20 (tab, CR and LF included) rejects the name; the
  // trimmed comparison then rejects leading or trailing whitespace, so " Site" fails and "My Site"
  // passes.
  for (const QChar c : name)
    if (c == QLatin1Char('[') || c == QLatin1Char(']') || c.unicode() < 0x20) return false;
  return name.trimmed() == name;
}

}  // namespace

TfrmPublishNewSite::TfrmPublishNewSite(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Remote Site Settings"));
  auto* top = new QVBoxLayout(this);
  auto* nameRow = new QFormLayout;
  edtName = new QLineEdit(this);
  auto* nameLabel = new QLabel(QStringLiteral("Profile &Name: "), this);
  // The buddy lets the label's mnemonic (Alt+N) move focus to the name field; the row helper below
  // does the same for each FTP field.
  nameLabel->setBuddy(edtName);
  nameRow->addRow(nameLabel, edtName);
  top->addLayout(nameRow);

  auto* group = new QGroupBox(QStringLiteral(" FTP Information "), this);
  auto* form = new QFormLayout(group);
  const auto row = [&](const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, group);
    label->setBuddy(field);
    form->addRow(label, field);
  };
  edtHost = new QLineEdit(group);
  edtUser = new QLineEdit(group);
  edtPassword = new QLineEdit(group);
  edtPassword->setEchoMode(QLineEdit::Password);
  edtFolder = new QLineEdit(group);
  sePort = new QSpinBox(group);
  sePort->setRange(1, 99999);
  sePort->setSingleStep(1);
  // These defaults, port 21 and passive mode on, stay for a new profile, since SetProfile fills
  // the widgets only for an existing record.
  sePort->setValue(21);
  chkPassive = new QCheckBox(QStringLiteral("Passi&ve Mode"), group);
  chkPassive->setChecked(true);
  chkRequireTls = new QCheckBox(QStringLiteral("Require &encryption (TLS)"), group);
  chkRequireTls->setToolTip(
      QStringLiteral("Publish only when the server protects the connection with TLS. Ticked by itself once the "
                     "server has shown a certificate; cleared, a server that stopped offering TLS gets plain "
                     "text again."));
  row(QStringLiteral("Site &Host:"), edtHost);
  row(QStringLiteral("&User Name: "), edtUser);
  row(QStringLiteral("&Password: "), edtPassword);
  row(QStringLiteral("Remote &Folder: "), edtFolder);
  row(QStringLiteral("Po&rt: "), sePort);
  form->addRow(chkPassive);
  form->addRow(chkRequireTls);
  top->addWidget(group);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  // OK does not accept directly: when TryAccept fails, the dialog stays open behind its message.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (TryAccept()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
}

void TfrmPublishNewSite::SetProfile(TFTPProfile* record, bool isNew, const QString& newName,
                                    const QStringList& existingNames) {
  record_ = record;
  isNew_ = isNew;
  // Reset on every call so a new profile starts from an unticked box; ticking it then counts as a
  // change in TryAccept.
  tlsTicked_ = false;
  existingNames_ = existingNames;
  // Only an existing, named record fills the fields; otherwise just the suggested name is set and
  // the other widgets keep their current values.
  if (record && !record->Name.isEmpty() && !isNew) {
    originalName_ = record->Name;
    edtName->setText(record->Name);
    edtHost->setText(record->Host);
    edtFolder->setText(record->RemoteFolder);
    edtUser->setText(record->UserName);
    edtPassword->setText(record->Password);
    sePort->setValue(record->Port);
    chkPassive->setChecked(record->Passive);
    // Ticked too where the server has shown a certificate: clearing it is
    // how the user lets a server that stopped offering TLS have plain text.
    tlsTicked_ = record->RequiresTls();
    chkRequireTls->setChecked(tlsTicked_);
  } else {
    edtName->setText(newName);
  }
}

bool TfrmPublishNewSite::TryAccept() {
  const QString name = edtName->text();
  if (name.isEmpty()) {
    ShowInfoMessageFor(this, QStringLiteral("The profile name should not be empty.\r\n"));
    return false;
  }
  if (edtHost->text().isEmpty()) {
    ShowInfoMessageFor(this, QStringLiteral("The host name should not be empty.\r\n"));
    return false;
  }
  if (!sectionNameOk(name)) {
    ShowInfoMessageFor(this, QStringLiteral("The profile name should not contain \"[\", \"]\", "
                                            "line breaks or spaces at either end.\r\n"));
    return false;
  }
  // A renamed profile may not take another profile's name either: both
  // would end up in one section of the file.
  const bool renamed = !isNew_ && name.compare(originalName_, Qt::CaseInsensitive) != 0;
  if ((isNew_ || renamed) && nameTaken(existingNames_, name)) {
    ShowInfoMessageFor(this, QStringLiteral("The profile name you specified is already in use. "
                                            "\r\nPlease try a different profile name!\r\n"));
    return false;
  }
  // Without a record the checks still run and true is returned, but nothing is stored.
  if (record_) {
    // A certificate was trusted for, or shown by, one server: another host
    // or port has its own to be shown.
    if (FtpHostName(edtHost->text()).compare(FtpHostName(record_->Host), Qt::CaseInsensitive) != 0 ||
        sePort->value() != record_->Port) {
      record_->TrustedCertificate.clear();
      record_->CertificateSeen = false;
    }
    // The box changed by the user: ticked, the profile requires TLS; cleared,
    // plain text is allowed again, whatever the server showed before.
    if (chkRequireTls->isChecked() != tlsTicked_) {
      record_->RequireEncryption = chkRequireTls->isChecked();
      if (!chkRequireTls->isChecked()) {
        record_->CertificateSeen = false;
        record_->TrustedCertificate.clear();
      }
    }
    record_->Name = name;
    record_->Host = edtHost->text();
    record_->RemoteFolder = edtFolder->text();
    record_->UserName = edtUser->text();
    record_->Password = edtPassword->text();
    record_->Port = sePort->value();
    record_->Passive = chkPassive->isChecked();
  }
  return true;
}

}  // namespace tavolin
