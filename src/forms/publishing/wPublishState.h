#pragma once
// The publishing status window ("Publish State"): writes the pages, uploads
// the job to the profile's server on a worker thread, shows the progress and
// the FTP conversation, and offers Stop and Resume.

#include "publish/cwPublishProfiles.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace tavolin {

class FtpSession;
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
  // Set only when every phase ran out of files.
  bool Succeeded() const;
  bool Running() const { return worker_ != nullptr; }

  // Tests: another session, a shorter time-out, trusted certificates.
  std::function<std::unique_ptr<FtpSession>()> SessionFactory;
  int TimeoutSeconds = 60;
  QString CaFile;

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
  void stopWorker();

  std::unique_ptr<TSitePublishInfo> job_;
  TFTPProfile profile_;
  TXMLWebSite* site_ = nullptr;
  std::unique_ptr<FtpSession> session_;
  std::unique_ptr<TFtpUpload> upload_;
  QThread* worker_ = nullptr;
  bool shown_ = false;
};

}  // namespace tavolin
