#pragma once
// Uploads a publishing job to an FTP profile's server in three phases: the
// files of the remote folder itself, then the pictures and the linked files,
// each in its subfolder. Run() blocks (give it a worker thread); Stop() may
// come from any thread; after a failure or a stop, Run() again resumes with
// the interrupted file.
//
// Each file goes up under a temporary name beside its own
// (FtpUploadTempName) and is renamed over the old file once it is whole, so
// a cut connection leaves the old file as it was. The temporary name is the
// same on every try, so the next try overwrites what a cut one left. A
// server that refuses the rename gets this and the remaining files under
// their own names, and the log says so. A temporary file is deleted only
// when this upload wrote it. A file that has no live copy to protect (the
// place's record has never held it and the server's folder does not hold
// it) goes straight to its own name: half the commands.
//
// With a session factory, the files of one folder go over several
// connections side by side (the given session's and up to Connections - 1
// more, each logged in as the first, never with less encryption); their
// lines in the log start with the connection's number ("[2] ").

#include "publish/cwPublishProfiles.h"

#include <QString>

#include <QHash>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavolin {

class FtpSession;
struct FtpSettings;
enum class FtpTransferType;
class TSitePublishInfo;
class TXMLWebSite;

// Writes the pages of the job into tempFolder (the job's output folder) and
// fills its lists; with the job's backup flag a copy of the site file is
// saved into the job's local backup folder (it is never uploaded).
// Runs on the thread that owns the site. False when something could not be
// written (the job's errors say what).
bool PrepareFtpPublish(TXMLWebSite* site, TSitePublishInfo* job, const QString& tempFolder);

// "ftp://" at the start (any case) removed.
QString FtpHostName(const QString& host);

// The name a file goes up under before it replaces `name`; empty when the
// name is too long to take the addition (that file goes up directly).
QString FtpUploadTempName(const QString& name);

// How a local file goes up: in text mode only when the program knows it to
// be text: an extension listed in ascii.txt, and bytes of 8-bit or UTF-8
// text (no NUL byte, no UTF-16 or UTF-32 byte-order mark). fd is the open
// file, read from its start; everything else goes up byte for byte.
FtpTransferType FtpTransferTypeOf(const QString& localName, int fd);

class TFtpUpload {
 public:
  enum class Outcome { Completed, Failed, Stopped, NothingToPublish };

  // The job, the profile (password included) and the session are the
  // caller's and must outlive this object.
  TFtpUpload(TSitePublishInfo* job, const TFTPProfile& profile, FtpSession* session);

  // Handlers run on the thread that runs Run() or on one of its helper
  // threads, one at a time.
  std::function<void(const QString& line)> OnLog;
  std::function<void(int step, int stepCount)> OnStep;
  std::function<void(qint64 sent, qint64 size)> OnFileProgress;
  // The profile's server has just shown a certificate for the first time
  // (Profile().CertificateSeen is now set): from here on the profile never
  // sends anything as plain text, so keep it with the profile at once.
  std::function<void()> OnCertificateSeen;

  // Steps of one run without interruption (the overall bar's maximum).
  int StepCount() const;
  // Starts, or resumes after a failure or stop, and returns when the job has
  // ended. Logs "Publishing Completed ! " or "Publishing Failed ! " last.
  Outcome Run();
  void Stop();

  bool Succeeded() const { return succeeded_; }
  bool Finished() const { return finished_; }
  int Phase() const { return phase_; }
  int Position() const { return position_; }

  // Makes the sessions of further connections; none: one connection only.
  std::function<std::unique_ptr<FtpSession>()> SessionFactory;
  // Connections at most, the given session's included. A server that
  // refuses one more (421, too many from this address) gets the files over
  // the ones it took.
  int Connections = 4;

  // Timeout of every server answer, in seconds (tests shorten it).
  int TimeoutSeconds = 60;
  QString CaFile;  // extra trusted certificates, for tests and private servers
  // The certificate the user trusted for the profile, for the next run.
  void SetTrustedCertificate(const QString& sha256) { profile_.TrustedCertificate = sha256; }
  // The profile as the runs left it: once its server has taken up TLS
  // (CertificateSeen), Resume and every later run require it.
  const TFTPProfile& Profile() const { return profile_; }

  ~TFtpUpload();

 private:
  struct Connection;
  struct Prejudged;
  // The server's names in one folder (lower-cased), as listed this run.
  struct Listing {
    bool ok = false;
    QSet<QString> names;
  };

  bool uploadNext();  // false once the job has ended (any way)
  bool uploadPair(int list, int index);
  // Sends pair `index` of the list over connection c, which is in the
  // phase's folder `phaseDir`. False after a failure, which c then holds.
  bool uploadPairOn(Connection& c, int list, int index, const QString& phaseDir, const Prejudged* prejudged);
  // Sends the open file as `name` in the current folder: straight to its
  // name when `fresh`, else through its temporary name where the server
  // allows it.
  bool sendFile(Connection& c, int fd, const QString& shownName, const QString& name, FtpTransferType type,
                bool fresh);
  // True when nothing live stands at the name: the place's record never
  // held it and the folder's listing (taken once a run) does not hold it.
  bool noLiveCopy(Connection& c, int list, const QString& target, const QString& folderKey, const QString& name);
  // The files of the list from index `first` on, over every connection
  // that can be had; the step of `first` has begun.
  bool sendSideBySide(int list, int first);
  // How many more connections to use for `remaining` files of one folder.
  int helpersFor(int remaining) const;
  // Opens a further connection where needed and takes it into the folder
  // phaseDir below the remote folder; false (and told) when it cannot be had.
  bool readyHelper(Connection& h, const QString& phaseDir, const FtpSettings& settings);
  // Closes the further connections (they are idle then), with QUIT after a
  // publication that went through.
  void closeHelpers(bool sayGoodbye);
  void listFolder(Connection& c, const QString& key);
  // Deletes the parts that cuts of earlier publications left beside files
  // this one no longer sends; the session is back in the remote folder after.
  void removeLeftParts();
  FtpSettings settingsFor(bool helper) const;
  bool failWith(Connection& c);
  bool fail(const QString& message, const QString& detail = QString());
  void certificateSeen();
  void finish();
  void log(const QString& line);
  void progress(qint64 sent, qint64 size);
  void step(int number);

  mutable std::mutex jobLock_;  // the job, the profile, the listings
  std::mutex logLock_;          // the handlers (taken after jobLock_, never before)
  std::mutex helperLock_;       // helpers_, for Stop()
  std::unique_ptr<Connection> main_;
  std::vector<std::unique_ptr<Connection>> helpers_;
  QHash<QString, Listing> listed_;  // folder below the remote folder -> its names
  // Told after the failure that ends the run: the files cuts left.
  QStringList leftBehind_;

  TSitePublishInfo* job_;
  TFTPProfile profile_;
  FtpSession* session_;
  int phase_ = 0;
  int position_ = -1;
  int step_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool succeeded_ = false;
  bool ended_ = false;  // the current run has ended
  // The step the run ended in had begun and not finished: a resume does it
  // again, and counts it once.
  bool stepBegun_ = false;
  // The server refused a rename: files go up under their own names.
  std::atomic<bool> direct_{false};
  std::atomic<bool> stopRequested_{false};
  // Every file of the folder going side by side has been taken.
  std::atomic<bool> filesTaken_{false};
  QString remoteDir_;  // the phase subfolder the session is in; "" for the remote folder
};

}  // namespace tavolin
