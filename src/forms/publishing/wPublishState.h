#pragma once
// The publishing status window ("Publish State"): writes the pages, uploads
// the job to the profile's server on a worker thread, shows the progress and
// the FTP conversation, and offers Stop and Resume.

#include "publish/cwPublishProfiles.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace tavolin {

class FtpSession;
class TfrmFtpCertificate;
class TFtpUpload;
class TSitePublishInfo;
class TXMLWebSite;

class TfrmPublishState : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPublishState(QWidget* parent = nullptr);
  ~TfrmPublishState() override;

  // The job, filled by the publishing dialog before the window shows.
  TSitePublishInfo* Job() const { return job_.get(); }
  // The profile, its password included.
  void SetProfile(const TFTPProfile& profile);
  // The site whose pages are written (the open site when not set).
  void SetSite(TXMLWebSite* site) { site_ = site; }
  // The profile, with the certificate the user trusted here.
  const TFTPProfile& Profile() const { return profile_; }
  // Set only when every phase ran out of files.
  bool Succeeded() const;
  bool Running() const { return worker_ != nullptr; }

  // Tests: another session, a shorter time-out, trusted certificates.
  std::function<std::unique_ptr<FtpSession>()> SessionFactory;
  int TimeoutSeconds = 60;
  QString CaFile;
  // Shows a certificate that did not check out; true when the user trusts
  // it for the profile (tests answer here).
  std::function<bool(TfrmFtpCertificate&)> ExecCertificateDialog;

  // Adds a line to the log (after the upload's lines that wait).
  void Log(const QString& text);
  void StartPublish();

  QProgressBar* PB = nullptr;
  QProgressBar* pb1 = nullptr;
  QPlainTextEdit* MsgMemo = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnOK = nullptr;
  QTimer* TimerPublish = nullptr;

 signals:
  // The job has ended (any way); for tests and owners that wait.
  void Ended();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void btnStopClick();
  void runWorker();
  void finishPublish(int outcome);
  // After a login refused for the server's certificate: asks the user, and
  // true when the certificate is now trusted.
  bool askTrust();
  void stopWorker();
  // Shows what the worker reported since the last time, at once: the log's
  // lines in one go, the last step and the last progress.
  void showPending();
  // The worker's reports wait here; one queued call shows all of them, so
  // the window keeps up however fast the lines come.
  struct Pending {
    std::mutex lock;
    QStringList lines;
    int step = -1, stepCount = 0;
    qint64 sent = -1, size = 0;
    bool queued = false;
  };
  void report(const std::function<void(Pending&)>& change);
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();

  std::unique_ptr<TSitePublishInfo> job_;
  TFTPProfile profile_;
  TXMLWebSite* site_ = nullptr;
  std::unique_ptr<FtpSession> session_;
  std::unique_ptr<TFtpUpload> upload_;
  QThread* worker_ = nullptr;
  bool shown_ = false;
};

}  // namespace tavolin
