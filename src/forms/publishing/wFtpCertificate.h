#pragma once
// The certificate dialog ("Server Certificate"): a server's certificate that
// did not check out, shown for the user to judge, with the choice to trust
// it for one publishing profile.

#include "platform/FtpSession.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

class TfrmFtpCertificate : public QDialog {
  Q_OBJECT
 public:
  // host: the server as the profile names it; profile: the profile's name.
  // replacesTrusted: the profile trusted another certificate of this server.
  TfrmFtpCertificate(const FtpCertificate& certificate, const QString& host, const QString& profile,
                     bool replacesTrusted, QWidget* parent = nullptr);

  QLabel* lblWhy = nullptr;
  QLineEdit* edtSubject = nullptr;
  QLineEdit* edtIssuer = nullptr;
  QLineEdit* edtValidFrom = nullptr;
  QLineEdit* edtValidUntil = nullptr;
  QLineEdit* edtFingerprint = nullptr;
  QPushButton* btnTrust = nullptr;   // accepts
  QPushButton* btnCancel = nullptr;  // rejects: nothing is trusted

  // A date as the dialog shows it ("2026-12-16 07:38:33 UTC"; "unknown").
  static QString DateText(const QDateTime& when);
};

}  // namespace tavolin
