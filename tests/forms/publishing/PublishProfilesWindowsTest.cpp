// The publishing profiles as windows share them: what a publication learns
// of a server's certificate is in Publish.dat the moment it is known (a
// publication cut short keeps it), and a publishing dialog opened before
// never erases it; the backup of the site file tells, in the publication's
// log, the files it copied under plain names.
#include "common/TestWaits.h"
#include "forms/publishing/wFtpCertificate.h"
#include "forms/publishing/wPublish.h"
#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "platform/FtpSession.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"
#include "forms/publishing/ProfileWindowTest.h"
#include "publish/PublishTestUtil.h"
#include "publish/cwPublishInfo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavolin {
namespace {

const QString kFingerprint = QStringLiteral(
    "12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0");

// A server reached over TLS as the session tells it: open() says the server
// took up TLS; with a certificate that does not check out, open() fails
// (showing it) until the settings trust it. Uploads wait while hold is set,
// until it is cleared or the session is aborted. What each open() was
// asked is recorded.
class TlsServerSession : public FtpSession {
 public:
  struct Shared {
    std::atomic<bool> hold{false};
    std::atomic<int> opens{0}, puts{0};
    bool untrusted = false;  // the certificate does not check out
    std::mutex m;
    QList<FtpSettings> asked;
  };
  explicit TlsServerSession(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}
  void setLogHandler(LogHandler) override {}
  void setProgressHandler(ProgressHandler) override {}
  bool open(const FtpSettings& settings) override {
    {
      std::lock_guard<std::mutex> l(s_->m);
      s_->asked << settings;
    }
    ++s_->opens;
    aborted_ = false;
    offered_ = true;
    if (s_->untrusted && settings.trustedCertificate != kFingerprint) {
      shown_.subject = shown_.issuer = QStringLiteral("CN=nas.local");
      shown_.sha256 = kFingerprint;
      shown_.problem = QStringLiteral("self-signed certificate");
      open_ = false;
      return false;
    }
    shown_ = {};
    open_ = true;
    return true;
  }
  bool isOpen() const override { return open_; }
  bool isEncrypted() const override { return open_; }
  bool serverOfferedTls() const override { return offered_; }
  FtpCertificate untrustedCertificate() const override { return shown_; }
  bool changeDir(const QString&) override { return !aborted_; }
  bool changeDirUp() override { return !aborted_; }
  QString currentDir() const override { return {}; }
  bool makeDir(const QString&) override { return true; }
  bool putFile(const QString&, const QString&, FtpTransferType) override {
    ++s_->puts;
    std::unique_lock<std::mutex> l(m_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kReadyWaitMs);
    while (s_->hold && !aborted_ && std::chrono::steady_clock::now() < end)
      cv_.wait_for(l, std::chrono::milliseconds(20), [this] { return aborted_.load(); });
    return !aborted_;
  }
  bool putOpenFile(int, const QString& shown, const QString& remote, FtpTransferType type) override {
    return putFile(shown, remote, type);
  }
  bool renameFile(const QString&, const QString&) override { return !aborted_; }
  bool deleteFile(const QString&) override { return !aborted_; }
  bool list(QStringList*) override { return true; }
  void quit() override { open_ = false; }
  void abort() override {
    std::lock_guard<std::mutex> l(m_);
    aborted_ = true;
    open_ = false;
    cv_.notify_all();
  }
  bool wasAborted() const override { return aborted_; }
  QString lastError() const override {
    return shown_.isNull() ? QStringLiteral("aborted") : QStringLiteral("The certificate did not check out");
  }
  int lastReplyCode() const override { return 0; }

 private:
  std::shared_ptr<Shared> s_;
  std::mutex m_;
  std::condition_variable cv_;
  std::atomic<bool> aborted_{false}, open_{false}, offered_{false};
  FtpCertificate shown_;
};

class PublishProfilesWindows : public test::ProfileWindowTest {
 protected:
  // Two profiles in the file, nas first, neither has shown a certificate.
  void writeProfiles() {
    TFTPProfile nas;
    nas.Name = QStringLiteral("nas");
    nas.Host = QStringLiteral("nas.local");
    nas.RemoteFolder = QStringLiteral("www");
    TFTPProfile club;
    club.Name = QStringLiteral("club");
    club.Host = QStringLiteral("club.example");
    ASSERT_TRUE(SavePublishProfiles(PublishProfilesFile(), {nas, club}));
  }
  static TFTPProfile inFile(const QString& name) {
    for (const TFTPProfile& p : LoadPublishProfiles(PublishProfilesFile()))
      if (p.Name == name) return p;
    return {};
  }
  // The dialog publishes its selected profile over sessions of shared, in a
  // state window the test drives: it waits for its end, and answers a
  // certificate with trust.
  static void publishOver(TfrmPublish& dlg, std::shared_ptr<TlsServerSession::Shared> shared, TFTPProfile* sent,
                          int* certificatesAsked = nullptr) {
    dlg.rbRemote->click();
    dlg.rbAllFiles->click();
    dlg.AskPassword = [](const TFTPProfile&, QString* pw) {
      *pw = QStringLiteral("pw");
      return true;
    };
    dlg.ExecStateWindow = [=](TfrmPublishState& w) {
      w.SessionFactory = [shared] { return std::unique_ptr<FtpSession>(new TlsServerSession(shared)); };
      w.ExecCertificateDialog = [=](TfrmFtpCertificate&) {
        if (certificatesAsked) ++*certificatesAsked;
        return true;
      };
      if (sent) *sent = w.Profile();
      int ended = 0;
      QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
      w.show();
      EXPECT_TRUE(waitFor([&] { return ended > 0 && !w.Running(); })) << w.MsgMemo->toPlainText().toStdString();
      w.btnOK->click();
    };
    dlg.Publish();
  }

};

// A profile's first TLS publication, cut short while its first file goes:
// the file already says that the server has shown a certificate, and the
// next publication, from a dialog that reads it, requires TLS.
TEST_F(PublishProfilesWindows, CertificateSeenIsKeptBeforeTheFirstFileGoes) {
  writeProfiles();
  auto shared = std::make_shared<TlsServerSession::Shared>();
  shared->hold = true;
  {
    TfrmPublishState w;
    w.SessionFactory = [shared] { return std::unique_ptr<FtpSession>(new TlsServerSession(shared)); };
    TFTPProfile nas = inFile(QStringLiteral("nas"));
    ASSERT_FALSE(nas.RequiresTls());
    w.SetProfile(nas);
    w.SetSite(&site_);
    w.Job()->Mode = pmAll;
    w.StartPublish();
    ASSERT_TRUE(waitFor([&] { return shared->puts >= 1; }));
    // While the file goes (the program could be killed now).
    EXPECT_TRUE(inFile(QStringLiteral("nas")).CertificateSeen);
    EXPECT_FALSE(inFile(QStringLiteral("club")).CertificateSeen);
    w.close();  // closed in the middle: no end of the publication
  }
  EXPECT_TRUE(inFile(QStringLiteral("nas")).CertificateSeen);

  shared->hold = false;
  TfrmPublish dlg;
  TFTPProfile sent;
  publishOver(dlg, shared, &sent);
  EXPECT_TRUE(sent.RequiresTls());
  std::lock_guard<std::mutex> l(shared->m);
  ASSERT_EQ(shared->asked.size(), 2);
  EXPECT_FALSE(shared->asked[0].certificateSeen);
  EXPECT_TRUE(shared->asked[1].certificateSeen);
}

// A publishing dialog opened before another window learnt that nas shows a
// certificate, and trusted it: closing it, or publishing from it, keeps
// both; and its own publication goes with them.
TEST_F(PublishProfilesWindows, ADialogOpenedBeforeKeepsWhatAnotherLearnt) {
  writeProfiles();
  auto early = std::make_unique<TfrmPublish>();
  ASSERT_EQ(early->lstProfiles->count(), 2);
  // Something of its own: club in passive mode.
  early->lstProfiles->setCurrentRow(1);
  early->ExecProfileDialog = [](TfrmPublishNewSite& p) {
    p.chkPassive->setChecked(true);
    return p.TryAccept();
  };
  early->ModifyProfile();

  // Another dialog publishes to nas, whose certificate does not check out:
  // the user trusts it.
  auto shared = std::make_shared<TlsServerSession::Shared>();
  shared->untrusted = true;
  int asked = 0;
  {
    TfrmPublish other;
    other.lstProfiles->setCurrentRow(0);
    publishOver(other, shared, nullptr, &asked);
    EXPECT_EQ(other.result(), int(QDialog::Accepted));
  }
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(inFile(QStringLiteral("nas")).CertificateSeen);
  EXPECT_EQ(inFile(QStringLiteral("nas")).TrustedCertificate, kFingerprint);

  // The early dialog publishes to nas: it is trusted there, not asked about
  // again, and nothing goes without TLS.
  early->lstProfiles->setCurrentRow(0);
  TFTPProfile sent;
  publishOver(*early, shared, &sent, &asked);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sent.TrustedCertificate, kFingerprint);
  EXPECT_TRUE(sent.RequiresTls());
  early.reset();  // closed: the profiles are saved

  const TFTPProfile nas = inFile(QStringLiteral("nas"));
  EXPECT_TRUE(nas.CertificateSeen);
  EXPECT_EQ(nas.TrustedCertificate, kFingerprint);
  EXPECT_TRUE(inFile(QStringLiteral("club")).Passive);

  // The user's own word still counts: another host forgets the certificate.
  {
    TfrmPublish later;
    later.lstProfiles->setCurrentRow(0);
    later.ExecProfileDialog = [](TfrmPublishNewSite& p) {
      p.edtHost->setText(QStringLiteral("elsewhere.example"));
      return p.TryAccept();
    };
    later.ModifyProfile();
  }
  const TFTPProfile moved = inFile(QStringLiteral("nas"));
  EXPECT_EQ(moved.Host, QStringLiteral("elsewhere.example"));
  EXPECT_FALSE(moved.RequiresTls());
  EXPECT_TRUE(inFile(QStringLiteral("club")).Passive);
}

// The backup of the site file copies a picture whose name is no plain file
// name under a plain one: a publication by FTP tells it in its log, one to a
// folder in its closing boxes, and a plain name is not told.
TEST_F(PublishProfilesWindows, TheBackupTellsTheFilesItCopiedUnderPlainNames) {
  const QString pics = test::makeTempDir(QStringLiteral("pics"));
  makePicture(pics + QStringLiteral("a\tb.png"), 8, 8, Qt::red);
  makePicture(pics + QStringLiteral("plain.png"), 8, 8, Qt::blue);
  for (const QString& name : {QStringLiteral("a\tb.png"), QStringLiteral("plain.png")}) {
    auto picture = site_.GetPage(0)->NewComponent(ckImage);
    picture->SetWidth(8), picture->SetHeight(8);
    picture->SetAttr(QStringLiteral("src"), pics + name);
    picture->SetAttr(QStringLiteral("previewfile"), pics + name);
    site_.GetPage(0)->AddComponent(std::move(picture));
  }
  const QString heading = QStringLiteral("These files the site names were copied under a plain file name:");
  const QString line = QStringLiteral(" as a_b.png");
  for (const bool ftp : {true, false}) {
    SCOPED_TRACE(ftp ? "FTP" : "folder");
    const QString backup = test::makeTempDir(QStringLiteral("backup"));
    QString told;
    if (ftp) {
      auto shared = std::make_shared<TlsServerSession::Shared>();
      TfrmPublishState w;
      w.SessionFactory = [shared] { return std::unique_ptr<FtpSession>(new TlsServerSession(shared)); };
      TFTPProfile profile;
      profile.Host = QStringLiteral("host.example");
      w.SetProfile(profile);
      w.SetSite(&site_);
      w.Job()->Mode = pmAll;
      w.Job()->Backup = true;
      w.Job()->BackupFolder = backup;
      int ended = 0;
      QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
      w.StartPublish();
      ASSERT_TRUE(waitFor([&] { return ended == 1; }));
      told = w.MsgMemo->toPlainText();
      EXPECT_TRUE(w.Succeeded()) << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("The backup of the site file: ") + heading)) << told.toStdString();
    } else {
      auto& boxes = static_cast<RecordingMessageService&>(messageService());
      boxes.boxes.clear();
      TfrmPublish dlg;
      dlg.rbLocal->click();
      dlg.rbAllPages->click();
      dlg.rbAllFiles->click();
      dlg.chkBackup->setChecked(true);
      dlg.edtBackupFolder->setText(backup);
      dlg.edtFolder->setText(test::makeTempDir(QStringLiteral("published")));
      dlg.Publish();
      told = boxes.texts().join(QLatin1Char('\n'));
    }
    EXPECT_EQ(told.count(heading), 1) << told.toStdString();
    EXPECT_EQ(told.count(line), 1) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("plain.png as"))) << told.toStdString();
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral("untitled.files/a_b.png")).isFile());
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral("untitled.files/plain.png")).isFile());
  }
}

}  // namespace
}  // namespace tavolin
