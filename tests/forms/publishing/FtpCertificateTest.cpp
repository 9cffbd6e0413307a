#include "forms/publishing/wFtpCertificate.h"
#include "forms/publishing/wPublish.h"
#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"

#include "common/FtpTestServer.h"
#include "common/TestWaits.h"
#include "forms/ModalAnswer.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"
#include "forms/publishing/ProfileWindowTest.h"
#include "publish/PublishTestUtil.h"
#include "publish/cwPublishInfo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace tavolin {
namespace {

class FtpCertificateTrust : public test::ProfileWindowTest {
 protected:
  static QString fingerprintOf(const QString& certFile) {
    QProcess ssl;
    ssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), certFile,
                                          QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                          QStringLiteral("-sha256")});
    if (!ssl.waitForFinished(test::kReadyWaitMs)) return QString();
    const QString out = QString::fromUtf8(ssl.readAllStandardOutput()).trimmed();
    return out.mid(out.indexOf(QLatin1Char('=')) + 1).toUpper();
  }
  static QString storedTrust() {
    return IniFile(PublishProfilesFile()).ReadString(QStringLiteral("nas"), QStringLiteral("TrustedCertificate"),
                                                     QStringLiteral("<none>"));
  }

};

// What a user does: publish to a server of their own with a self-signed
// certificate, trust it when it is shown, publish again without a question;
// the server's certificate changes, and it is shown again, with the words
// that say it is another; refused, nothing is sent and the first trust stays.
TEST_F(FtpCertificateTrust, TrustedOnceShownThenAskedAgainWhenItChanges) {
  test::FtpTestServer::Options o;
  o.security = test::FtpTestServer::Security::Tls;
  o.engine = test::FtpTestServer::Engine::Vsftpd;
  auto server = std::make_unique<test::FtpTestServer>(o);
  ASSERT_TRUE(server->problem().isEmpty()) << "no test FTP server: " << server->problem().toStdString();
  const QString first = fingerprintOf(server->certFile());
  ASSERT_FALSE(first.isEmpty());

  {
    TfrmPublish dlg;
    dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
      p.edtName->setText(QStringLiteral("nas"));
      p.edtHost->setText(QStringLiteral("127.0.0.1"));
      p.sePort->setValue(server->port());
      p.edtUser->setText(server->user());
      p.edtPassword->setText(QStringLiteral("guest"));
      p.edtFolder->setText(server->writableFolder());
      return p.TryAccept();
    };
    dlg.NewProfile();
  }
  ASSERT_EQ(storedTrust(), QStringLiteral("<none>"));

  struct Seen {
    QString log, why, fingerprint, subject, until;
    bool succeeded = false;
    int asked = 0;
  };
  // answer: the dialog's button to click; nullptr: the dialog must not come.
  const auto publish = [&](QPushButton* TfrmFtpCertificate::*answer) {
    Seen seen;
    TfrmPublish dlg;
    dlg.rbAllFiles->setChecked(true);
    dlg.ExecStateWindow = [&](TfrmPublishState& w) {
      w.TimeoutSeconds = 10;
      if (!answer) {
        w.ExecCertificateDialog = [&](TfrmFtpCertificate&) {
          ++seen.asked;
          return false;
        };
      } else {
        test::answerNextDialog<TfrmFtpCertificate>([&](TfrmFtpCertificate* d) {
          ++seen.asked;
          seen.why = d->lblWhy->text();
          seen.fingerprint = d->edtFingerprint->text();
          seen.subject = d->edtSubject->text();
          seen.until = d->edtValidUntil->text();
          (d->*answer)->click();
        });
      }
      int ended = 0;
      QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
      w.show();
      EXPECT_TRUE(waitFor([&] { return ended == 1; }));
      seen.log = w.MsgMemo->toPlainText();
      seen.succeeded = w.Succeeded();
      w.btnOK->click();
    };
    dlg.Publish();
    return seen;
  };

  Seen seen = publish(&TfrmFtpCertificate::btnTrust);
  EXPECT_EQ(seen.asked, 1);
  ASSERT_TRUE(seen.succeeded) << seen.log.toStdString();
  EXPECT_EQ(seen.fingerprint, first);
  EXPECT_EQ(seen.subject, QStringLiteral("CN=127.0.0.1"));
  EXPECT_TRUE(seen.until.endsWith(QStringLiteral(" UTC"))) << seen.until.toStdString();
  EXPECT_TRUE(seen.why.contains(QStringLiteral("presents a certificate that could not be checked")))
      << seen.why.toStdString();
  EXPECT_TRUE(seen.log.contains(QStringLiteral("is trusted for the profile \"nas\"."))) << seen.log.toStdString();
  EXPECT_TRUE(server->fileContent(QStringLiteral("index.html")).contains("<html"));
  EXPECT_EQ(storedTrust(), first);

  // Once more: no question.
  QFile::remove(server->root() + QStringLiteral("index.html"));
  seen = publish(nullptr);
  EXPECT_EQ(seen.asked, 0);
  EXPECT_TRUE(seen.succeeded) << seen.log.toStdString();
  EXPECT_TRUE(server->fileContent(QStringLiteral("index.html")).contains("<html"));

  // The server at that place presents another certificate.
  server = std::make_unique<test::FtpTestServer>(o);
  ASSERT_TRUE(server->problem().isEmpty()) << "no test FTP server: " << server->problem().toStdString();
  {
    IniFile ini(PublishProfilesFile());
    ini.WriteInteger(QStringLiteral("nas"), QStringLiteral("Port"), server->port());
    ASSERT_TRUE(ini.UpdateFile());
  }
  seen = publish(&TfrmFtpCertificate::btnCancel);
  EXPECT_EQ(seen.asked, 1);
  EXPECT_FALSE(seen.succeeded);
  EXPECT_EQ(seen.fingerprint, fingerprintOf(server->certFile()));
  EXPECT_NE(seen.fingerprint, first);
  EXPECT_TRUE(seen.why.contains(QStringLiteral("presents another certificate than the one trusted for the profile")))
      << seen.why.toStdString();
  EXPECT_TRUE(seen.log.contains(QStringLiteral("The certificate was not trusted: nothing was sent to the server.")))
      << seen.log.toStdString();
  EXPECT_FALSE(seen.log.contains(QStringLiteral("> USER"))) << seen.log.toStdString();
  EXPECT_TRUE(server->fileContent(QStringLiteral("index.html")).isEmpty());
  EXPECT_EQ(storedTrust(), first);
}

// A trust belongs to one server: the profile keeps it while only its
// folder, user or name change, and drops it for another host or port.
TEST_F(FtpCertificateTrust, ProfileKeepsItsTrustUntilItsServerChanges) {
  const struct {
    const char* what;
    std::function<void(TfrmPublishNewSite&)> edit;
    bool kept;
  } cases[] = {
      {"folder", [](TfrmPublishNewSite& p) { p.edtFolder->setText(QStringLiteral("www2")); }, true},
      {"user", [](TfrmPublishNewSite& p) { p.edtUser->setText(QStringLiteral("other")); }, true},
      {"name", [](TfrmPublishNewSite& p) { p.edtName->setText(QStringLiteral("nas2")); }, true},
      {"host as typed again", [](TfrmPublishNewSite& p) { p.edtHost->setText(QStringLiteral("FTP://NAS.local")); },
       true},
      {"host", [](TfrmPublishNewSite& p) { p.edtHost->setText(QStringLiteral("other.example")); }, false},
      {"port", [](TfrmPublishNewSite& p) { p.sePort->setValue(2121); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFTPProfile record;
    record.Name = QStringLiteral("nas");
    record.Host = QStringLiteral("nas.local");
    record.Port = 21;
    record.TrustedCertificate = QStringLiteral("AB:CD");
    TfrmPublishNewSite p;
    p.SetProfile(&record, false, QString(), {});
    c.edit(p);
    ASSERT_TRUE(p.TryAccept());
    EXPECT_EQ(record.TrustedCertificate, c.kept ? QStringLiteral("AB:CD") : QString());
  }
}


// A server of a profile made in this very dialog: what the window does with
// the certificate is kept with the profile and said as it is.
class NewProfileCertificate : public FtpCertificateTrust {
 protected:
  struct Window {
    QStringList logs;  // the whole log at each end of the job
    QStringList why;   // the certificate windows' reasons
    bool succeeded = false;
  };
  // Makes "tlsnas" for the server in the dialog (not saved by closing it).
  void newProfile(TfrmPublish& dlg, const test::FtpTestServer& server) {
    dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
      p.edtName->setText(QStringLiteral("tlsnas"));
      p.edtHost->setText(QStringLiteral("127.0.0.1"));
      p.sePort->setValue(server.port());
      p.edtUser->setText(server.user());
      p.edtPassword->setText(server.password());
      p.edtFolder->setText(server.writableFolder());
      return p.TryAccept();
    };
    dlg.NewProfile();
    dlg.rbAllFiles->setChecked(true);
  }
  // Publishes; trust answers the certificate window; resume: Resume is
  // pressed once after the first end.
  Window publish(TfrmPublish& dlg, bool trust, bool resume) {
    Window seen;
    dlg.ExecStateWindow = [&](TfrmPublishState& w) {
      w.TimeoutSeconds = 10;
      w.ExecCertificateDialog = [&](TfrmFtpCertificate& d) {
        seen.why << d.lblWhy->text();
        return trust;
      };
      int ended = 0;
      QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
      w.show();
      EXPECT_TRUE(waitFor([&] { return ended == 1; }));
      seen.logs << w.MsgMemo->toPlainText();
      if (resume) {
        EXPECT_EQ(w.btnStop->text(), QStringLiteral("&Resume"));
        w.btnStop->click();
        EXPECT_TRUE(waitFor([&] { return ended == 2; }));
        seen.logs << w.MsgMemo->toPlainText();
      }
      seen.succeeded = w.Succeeded();
      w.btnOK->click();
    };
    dlg.Publish();
    return seen;
  }
  static QString stored(const QString& key) {
    return IniFile(PublishProfilesFile()).ReadString(QStringLiteral("tlsnas"), key, QStringLiteral("<none>"));
  }
};

// Trusted at once for a profile the file does not hold yet: the log says it
// is kept with the profile, and it is; the certificate window gives the
// reason where the reason belongs.
TEST_F(NewProfileCertificate, TrustKeptAndSaidSo) {
  test::FtpTestServer::Options o;
  o.security = test::FtpTestServer::Security::Tls;
  o.engine = test::FtpTestServer::Engine::Vsftpd;  // files over TLS
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  const QString fingerprint = fingerprintOf(server.certFile());
  ASSERT_FALSE(fingerprint.isEmpty());
  TfrmPublish dlg;
  newProfile(dlg, server);
  const Window seen = publish(dlg, true, false);
  ASSERT_EQ(seen.why.size(), 1);
  EXPECT_TRUE(seen.why[0].contains(QStringLiteral("presents a certificate that could not be checked: self")))
      << seen.why[0].toStdString();
  EXPECT_FALSE(seen.why[0].contains(QStringLiteral("tlsnas"))) << seen.why[0].toStdString();
  ASSERT_EQ(seen.logs.size(), 1);
  const QString log = seen.logs[0];
  EXPECT_TRUE(seen.succeeded) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("The certificate with the SHA-256 fingerprint %1 is trusted for the "
                                          "profile \"tlsnas\".")
                               .arg(fingerprint)))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("could not be kept"))) << log.toStdString();
  // In the file while the dialog is still open, as the log said.
  EXPECT_EQ(stored(QStringLiteral("TrustedCertificate")), fingerprint);
  EXPECT_EQ(stored(QStringLiteral("CertificateSeen")), QStringLiteral("1"));
}

// The certificate refused, then the server answers "500" to AUTH: Resume in
// the same window, a second publication from the dialog and a publication
// from a new dialog all refuse it, say why, and send no user name or
// password. Clearing "Require encryption (TLS)" in the profile lets plain
// text through again, as the refusal says.
TEST_F(NewProfileCertificate, RefusedThenTlsDroppedNeverFallsBackToPlainText) {
  test::FtpTestServer::Options o;
  o.security = test::FtpTestServer::Security::Tls;
  o.answers.insert(QStringLiteral("AUTH"), QStringLiteral("500 Command not understood."));
  o.answersFromConnection = 2;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  const QString dropped = QStringLiteral(
      "The server no longer offers encryption (TLS), though it showed a certificate to this profile before: "
      "nothing is sent as plain text, no user name, no password.");
  const auto refused = [&](const QString& log) {
    EXPECT_FALSE(log.contains(QStringLiteral("> USER"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("> PASS"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("Publishing Failed ! "))) << log.toStdString();
  };
  {
    TfrmPublish dlg;
    newProfile(dlg, server);
    Window seen = publish(dlg, false, true);
    ASSERT_EQ(seen.why.size(), 1);
    ASSERT_EQ(seen.logs.size(), 2);
    EXPECT_TRUE(seen.logs[0].contains(
        QStringLiteral("The certificate was not trusted: nothing was sent to the server. Resume shows it again.")))
        << seen.logs[0].toStdString();
    EXPECT_FALSE(seen.logs[0].contains(dropped));
    EXPECT_TRUE(seen.logs[1].contains(dropped)) << seen.logs[1].toStdString();
    refused(seen.logs[1]);
    EXPECT_FALSE(seen.succeeded);
    EXPECT_EQ(stored(QStringLiteral("CertificateSeen")), QStringLiteral("1"));

    seen = publish(dlg, false, false);  // again from the same dialog
    EXPECT_TRUE(seen.why.isEmpty());
    ASSERT_EQ(seen.logs.size(), 1);
    EXPECT_TRUE(seen.logs[0].contains(dropped)) << seen.logs[0].toStdString();
    refused(seen.logs[0]);
  }
  {
    TfrmPublish dlg;  // a new dialog reads the profile from the file
    ASSERT_EQ(dlg.SelectedProfile(), 0);
    Window seen = publish(dlg, false, false);
    ASSERT_EQ(seen.logs.size(), 1);
    EXPECT_TRUE(seen.logs[0].contains(dropped)) << seen.logs[0].toStdString();
    refused(seen.logs[0]);

    // The box shows the requirement; cleared, the server gets plain text.
    dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
      EXPECT_TRUE(p.chkRequireTls->isChecked());
      p.chkRequireTls->setChecked(false);
      return p.TryAccept();
    };
    dlg.ModifyProfile();
    EXPECT_FALSE(dlg.Profiles()[0].RequiresTls());
    seen = publish(dlg, false, false);
    ASSERT_EQ(seen.logs.size(), 1);
    EXPECT_TRUE(seen.succeeded) << seen.logs[0].toStdString();
    EXPECT_TRUE(seen.logs[0].contains(
        QStringLiteral("The connection is not encrypted: the password and the files are sent as plain text.")))
        << seen.logs[0].toStdString();
  }
  EXPECT_EQ(stored(QStringLiteral("CertificateSeen")), QStringLiteral("<none>"));
}

}  // namespace
}  // namespace tavolin
