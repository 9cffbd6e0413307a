/*
 * Builds the dialog shown when an FTP server's certificate failed checking. A rich-text
 * explanation names the host, the profile when a trusted certificate is being replaced, the
 * problem, and any expiry or not-yet-valid note. Below it, read-only fields list the subject,
 * issuer, validity dates and SHA-256 fingerprint. The trust button returns Accepted, and Cancel is
 * the default button.
 */
#include "forms/publishing/wFtpCertificate.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavolin {

namespace {

QLineEdit* readOnlyField(QWidget* parent, const QString& text) {
  auto* field = new QLineEdit(text, parent);
  field->setReadOnly(true);
  // The cursor is placed at 0 so that long values such as the fingerprint show their beginning.
  field->setCursorPosition(0);
  return field;
}

}  // namespace

QString TfrmFtpCertificate::DateText(const QDateTime& when) {
  // Dates are converted to UTC and labelled as such. An invalid date, meaning unknown, reads
  // "unknown".
  return when.isValid() ? when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC")
                        : QStringLiteral("unknown");
}

TfrmFtpCertificate::TfrmFtpCertificate(const FtpCertificate& certificate, const QString& host,
                                       const QString& profile, bool replacesTrusted, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Server Certificate"));
  auto* top = new QVBoxLayout(this);
  // An empty problem text falls back to a generic phrase so the sentence still reads whole.
  const QString problem = certificate.problem.isEmpty() ? QStringLiteral("it could not be checked")
                                                        : certificate.problem;
  // Host, profile and problem are HTML-escaped because the label renders rich text. A name
  // containing "<" would otherwise be read as markup.
  QString why = replacesTrusted
                    ? QStringLiteral("The server %1 presents another certificate than the one trusted for the "
                                     "profile \"%2\", and it could not be checked: %3.")
                          .arg(host.toHtmlEscaped(), profile.toHtmlEscaped(), problem.toHtmlEscaped())
                    : QStringLiteral("The server %1 presents a certificate that could not be checked: %2.")
                          .arg(host.toHtmlEscaped(), problem.toHtmlEscaped());
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Expiry is checked first, so at most one validity note is added, and both dates are compared
  // with the current UTC time.
  if (certificate.notAfter.isValid() && certificate.notAfter < now)
    why += QStringLiteral(" It expired on %1.").arg(DateText(certificate.notAfter));
  else if (certificate.notBefore.isValid() && certificate.notBefore > now)
    why += QStringLiteral(" It is valid only from %1.").arg(DateText(certificate.notBefore));
  why += QStringLiteral(
      "<br><br>Nothing was sent to the server yet: no user name, no password, no file. Trust this certificate only "
      "when you know it is your server's own (a server of your own, a NAS): compare its SHA-256 fingerprint with "
      "the one the server's settings show. Trusted, it is kept with this profile, and a server that presents any "
      "other certificate is asked about again.");
  lblWhy = new QLabel(why, this);
  lblWhy->setTextFormat(Qt::RichText);
  lblWhy->setWordWrap(true);
  top->addWidget(lblWhy);

  auto* form = new QFormLayout;
  edtSubject = readOnlyField(this, certificate.subject);
  edtIssuer = readOnlyField(this, certificate.issuer);
  edtValidFrom = readOnlyField(this, DateText(certificate.notBefore));
  edtValidUntil = readOnlyField(this, DateText(certificate.notAfter));
  edtFingerprint = readOnlyField(this, certificate.sha256);
  form->addRow(QStringLiteral("Issued to:"), edtSubject);
  form->addRow(QStringLiteral("Issued by:"), edtIssuer);
  form->addRow(QStringLiteral("Valid from:"), edtValidFrom);
  form->addRow(QStringLiteral("Valid until:"), edtValidUntil);
  form->addRow(QStringLiteral("SHA-256 fingerprint:"), edtFingerprint);
  top->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  btnTrust = buttons->addButton(QStringLiteral("&Trust for this profile"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
  // Trusting takes a deliberate choice: Enter does not do it.
  btnTrust->setAutoDefault(false);
  // As the default button, Cancel is what Enter triggers.
  btnCancel->setDefault(true);
  // A null certificate disables trusting, which leaves Cancel as the only way out.
  btnTrust->setEnabled(!certificate.isNull());
  // The trust button has AcceptRole, so clicking it emits accepted and the dialog closes as
  // Accepted.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
  resize(620, 360);
}

}  // namespace tavolin
