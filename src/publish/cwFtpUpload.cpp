#include "publish/cwFtpUpload.h"

#include "model/SiteReferences.h"

#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "platform/FtpSession.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QFileInfo>

#include <algorithm>
#include <thread>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

namespace {

constexpr int kRoot = 0, kPictures = 1, kLinks = 2;

TPublishList listOf(int list) {
  switch (list) {
    case kPictures:
      return TPublishList::Pictures;
    case kLinks:
      return TPublishList::Links;
    default:
      return TPublishList::Root;
  }
}

// Plain names separated by "/" (empty allowed): stays below the remote folder.
bool isPlainRemotePath(const QString& path) {
  if (path.isEmpty()) return true;
  for (const QString& part : path.split(QLatin1Char('/')))
    if (!IsPlainRemoteName(part)) return false;
  return true;
}

int depthOf(const QString& path) { return path.isEmpty() ? 0 : int(path.count(QLatin1Char('/'))) + 1; }

}  // namespace

bool PrepareFtpPublish(TXMLWebSite* site, TSitePublishInfo* job, const QString& tempFolder) {
  if (!site || !job) return false;
  job->OutputFolder = tempFolder;
  bool ok = PublishSite(site, job, false);
  // The backup stays on this computer: uploaded beside the pages, anyone
  // could download the site file.
  if (job->Backup) {
    QString error;
    QList<RefusedSiteReference> notCopied;
    QStringList notes;
    if (!SaveSiteBackup(site, job->BackupFolder, tempFolder, &error, &notCopied, &notes)) {
      job->AddError(error);
      ok = false;
    } else if (!notCopied.isEmpty()) {
      // Told in the publication's log, like the files the pages left out.
      job->AddError(UncopiedReferencesMessage(notCopied));
      ok = false;
    }
    // The log tells what the backup copied under a plain name.
    for (const QString& note : notes) job->AddNote(QStringLiteral("The backup of the site file: ") + note);
  }
  return ok;
}

QString FtpHostName(const QString& host) {
  const QString h = host.trimmed();
  return h.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive) ? h.mid(6) : h;
}

QString FtpUploadTempName(const QString& name) {
  const QString temp = name + QStringLiteral(".tavolin-part");
  // Longer names are refused by most file systems a server writes to.
  return temp.toUtf8().size() > 255 ? QString() : temp;
}

FtpTransferType FtpTransferTypeOf(const QString& localName, int fd) {
  if (IsBinaryTransfer(localName)) return FtpTransferType::Binary;
  // Text mode changes line ends; only bytes of 8-bit or UTF-8 text survive
  // it. A UTF-16 or UTF-32 text holds NUL bytes or starts with a mark that
  // says so.
  char buffer[64 * 1024];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FtpTransferType::Binary;
    }
    if (n == 0) break;
    const QByteArrayView bytes(buffer, n);
    if (at == 0 && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")))
      return FtpTransferType::Binary;
    if (bytes.contains('\0')) return FtpTransferType::Binary;
    at += n;
  }
  return FtpTransferType::Ascii;
}

// One connection of the upload: the given session's (number 1) or a
// helper's, which the upload opens itself.
struct TFtpUpload::Connection {
  FtpSession* session = nullptr;
  std::unique_ptr<FtpSession> owned;
  int number = 1;
  // Helpers: logged in; refused this run (not tried again until the next);
  // in the remote folder, and in which phase folder below it.
  bool open = false;
  bool unusable = false;
  std::atomic<bool> loggingIn{false};
  bool atRemote = false;
  QString dir;
  // The failure that ended this connection's part of the run.
  bool failed = false;
  QString message, detail;
  // What a cut left on the server, told with the failure.
  QString leftBehind;
  bool fail(const QString& m, const QString& d = QString()) {
    failed = true;
    message = m;
    detail = d;
    return false;
  }
  void reset() {
    failed = false;
    message.clear();
    detail.clear();
    leftBehind.clear();
  }
};

namespace {

// A folder's files are worth another connection once there are this many
// for each: a login costs about what a few small files do.
constexpr int kFilesPerConnection = 8;

QString maskedLine(const QString& line) {
  // The password command shows no more than its name, however the session
  // wrote it; a server's reply that names the command stays as it came.
  const QString masked = MaskFtpLogLine(line);
  return masked.startsWith(QLatin1String("> PASS"), Qt::CaseInsensitive) ? QStringLiteral("> PASS *******") : masked;
}

// The position a phase's file k leaves behind once its step has begun.
int positionOf(int list, int k) { return list == kRoot ? k + 1 : k + 2; }

}  // namespace

// A file judged on the thread that runs the upload (the site's judge is
// that thread's), for a helper to open.
struct TFtpUpload::Prejudged {
  bool judged = false;
  JudgedFile file;
  QString why;
};

TFtpUpload::TFtpUpload(TSitePublishInfo* job, const TFTPProfile& profile, FtpSession* session)
    : main_(std::make_unique<Connection>()), job_(job), profile_(profile), session_(session) {
  main_->session = session;
  session_->setLogHandler([this](const QString& line) { log(maskedLine(line)); });
  session_->setProgressHandler([this](qint64 sent, qint64 size) { progress(sent, size); });
  session_->setCertificateSeenHandler([this] { certificateSeen(); });
}

void TFtpUpload::certificateSeen() {
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    if (profile_.CertificateSeen) return;
    profile_.CertificateSeen = true;
  }
  std::lock_guard<std::mutex> lock(logLock_);
  if (OnCertificateSeen) OnCertificateSeen();
}

TFtpUpload::~TFtpUpload() { closeHelpers(false); }

void TFtpUpload::log(const QString& line) {
  std::lock_guard<std::mutex> lock(logLock_);
  if (OnLog) OnLog(line);
}

void TFtpUpload::progress(qint64 sent, qint64 size) {
  std::lock_guard<std::mutex> lock(logLock_);
  if (OnFileProgress) OnFileProgress(sent, size);
}

void TFtpUpload::step(int number) {
  std::lock_guard<std::mutex> lock(logLock_);
  if (OnStep) OnStep(number, StepCount());
}

int TFtpUpload::StepCount() const {
  const int p = int(job_->RootFiles().size());
  const int i = int(job_->Pictures().size());
  const int l = int(job_->LinkedFiles().size());
  return p + (i > 0 ? i + 6 : 4) + (l > 0 ? l + 2 : 0);
}

void TFtpUpload::Stop() {
  stopRequested_ = true;
  session_->abort();
  std::lock_guard<std::mutex> lock(helperLock_);
  for (const auto& h : helpers_)
    if (h->session) h->session->abort();
}

void TFtpUpload::closeHelpers(bool sayGoodbye) {
  std::lock_guard<std::mutex> lock(helperLock_);
  for (const auto& h : helpers_) {
    // Idle here. After a failure the server may not answer a goodbye: the
    // connection is closed without one, as its session goes.
    if (h->open && sayGoodbye) h->session->quit();
    h->session = nullptr;
    h->owned.reset();
    h->open = false;
    h->atRemote = false;
    h->dir.clear();
  }
}

bool TFtpUpload::failWith(Connection& c) {
  if (!c.leftBehind.isEmpty()) leftBehind_ << c.leftBehind;
  c.leftBehind.clear();
  return fail(c.message, c.detail);
}

bool TFtpUpload::fail(const QString& message, const QString& detail) {
  if (finished_) return false;
  if (stopRequested_ || session_->wasAborted()) {
    log(QStringLiteral("Stopped."));
  } else {
    if (!detail.isEmpty()) log(detail);
    log(message);
  }
  for (const QString& line : std::as_const(leftBehind_)) log(line);
  leftBehind_.clear();
  session_->abort();
  closeHelpers(false);
  finish();
  return false;
}

void TFtpUpload::finish() {
  finished_ = true;
  ended_ = true;
  log(QString());
  log(succeeded_ ? QStringLiteral("Publishing Completed ! ") : QStringLiteral("Publishing Failed ! "));
}

FtpSettings TFtpUpload::settingsFor(bool helper) const {
  FtpSettings settings;
  settings.host = FtpHostName(profile_.Host);
  settings.port = profile_.Port;
  settings.userName = profile_.UserName;
  settings.password = profile_.Password;
  settings.passive = profile_.Passive;
  settings.requireEncryption = profile_.RequireEncryption;
  settings.timeoutSeconds = TimeoutSeconds;
  settings.caFile = CaFile;
  settings.trustedCertificate = profile_.TrustedCertificate;
  settings.certificateSeen = profile_.CertificateSeen;
  // A further connection never gets less than the first: once that one is
  // encrypted, plain text is refused on every other.
  if (helper && (session_->isEncrypted() || session_->serverOfferedTls() || session_->certificateSeen()))
    settings.certificateSeen = true;
  return settings;
}

TFtpUpload::Outcome TFtpUpload::Run() {
  const bool resuming = started_;
  stopRequested_ = false;
  ended_ = false;
  finished_ = false;
  succeeded_ = false;
  main_->reset();
  leftBehind_.clear();
  // What the server holds is looked at again on every run.
  listed_.clear();
  {
    std::lock_guard<std::mutex> lock(helperLock_);
    for (const auto& h : helpers_) {
      h->unusable = false;
      h->reset();
    }
  }
  if (!resuming) {
    started_ = true;
    phase_ = 0;
    position_ = -1;
    step_ = 0;
    if (job_->FileCount() == 0) {
      finished_ = true;
      log(QString());
      log(QStringLiteral("No File Need Publish ! "));
      log(QStringLiteral("Publishing Completed ! "));
      return Outcome::NothingToPublish;
    }
  } else {
    // Redo the interrupted file (or the subfolder step at position 0), and
    // count it once. A run that ended between two steps, or before its
    // first, has nothing to redo.
    if (stepBegun_) {
      if (position_ >= 0) --position_;
      if (step_ > 0) --step_;
      stepBegun_ = false;
    }
    log(QString());
  }
  for (const QString& sub : {job_->PictureSubFolder, job_->LinkSubFolder}) {
    if (!isPlainRemotePath(sub)) {
      fail(QStringLiteral("Change to Remote Folder failed"),
           QStringLiteral("Not a plain folder name: ") + sub);
      return Outcome::Failed;
    }
  }
  // The list of text extensions is read once, here, before any helper
  // thread asks for it.
  (void)IsBinaryTransfer(QStringLiteral("page.html"));
  log(QStringLiteral("Preparing to Connect ..."));
  const auto outcome = [this] {
    if (succeeded_) return Outcome::Completed;
    return stopRequested_ ? Outcome::Stopped : Outcome::Failed;
  };

  const bool opened = session_->open(settingsFor(false));
  // A server that has shown a certificate, trusted or not, gets no plain
  // text from this profile again.
  if (session_->serverOfferedTls() || session_->certificateSeen()) certificateSeen();
  if (!opened) {
    fail(QStringLiteral("Unable to establish a connection to server: ") + session_->lastError());
    return outcome();
  }
  // The phases' subfolder we are in; "" is the remote folder itself (even
  // when it has the same name as the picture subfolder).
  remoteDir_.clear();
  if (!profile_.RemoteFolder.isEmpty() && !session_->changeDir(profile_.RemoteFolder)) {
    fail(QStringLiteral("Change to Remote Folder failed"), session_->lastError());
    return outcome();
  }
  // Position 0 and on: the phase had entered its subfolder.
  if (resuming && (phase_ == kPictures || phase_ == kLinks) && position_ >= 0) {
    const QString sub = phase_ == kPictures ? job_->PictureSubFolder : job_->LinkSubFolder;
    if (!sub.isEmpty()) {
      remoteDir_ = sub;
      if (!session_->changeDir(sub)) {
        fail(QStringLiteral("Change to Remote Folder failed"), session_->lastError());
        return outcome();
      }
    }
  }
  while (uploadNext()) stepBegun_ = false;
  return outcome();
}

void TFtpUpload::removeLeftParts() {
  // A file the place's own record left unknown had its transfer begun and
  // never confirmed: its part may be there. One this publication sent again
  // took its part's name itself; one it no longer sends (a page renamed, a
  // file taken off the site) would leave the part for good. An entry the
  // record did not make itself deletes nothing.
  QStringList names;
  QSet<QString> pageFiles;
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    QSet<QString> sent;
    for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links})
      for (const TPublishPair& p : job_->Pairs(list)) sent.insert(job_->PlaceName(list, p.target).toLower());
    for (const ReceivedFile& f : job_->Held.Files()) {
      if (!f.Unknown() || !f.own || sent.contains(f.name.toLower())) continue;
      names << f.name;
      if (!f.pageId.isEmpty()) pageFiles.insert(f.name);
    }
  }
  if (names.isEmpty()) return;
  for (int i = depthOf(remoteDir_); i > 0; --i)
    if (!session_->changeDirUp()) return;
  remoteDir_.clear();
  for (const QString& path : names) {
    QStringList folders = path.split(QLatin1Char('/'));
    const QString temp = FtpUploadTempName(folders.takeLast());
    if (temp.isEmpty() || !isPlainRemotePath(folders.join(QLatin1Char('/'))) || !IsPlainRemoteName(temp)) continue;
    int entered = 0;
    for (const QString& folder : folders) {
      if (!session_->changeDir(folder)) break;
      ++entered;
    }
    // Where there is none, the server's refusal is all that comes of it.
    bool gone = false;
    if (entered == folders.size()) {
      gone = session_->deleteFile(temp);
      if (gone)
        log(QStringLiteral("%1 deleted: it was left on the server when a publication ended while %2 was being sent.")
                .arg(FtpUploadTempName(path), path));
      else
        gone = session_->lastReplyCode() == 550;
    }
    // Its part gone, a file the site no longer has leaves the record, so
    // later publications do not look for the part again; a renamed page's
    // file stays there until it is named.
    if (gone && !pageFiles.contains(path)) {
      std::lock_guard<std::mutex> lock(jobLock_);
      job_->AddDroppedEntry(path);
    }
    for (; entered > 0; --entered)
      if (!session_->changeDirUp()) return;
  }
}

bool TFtpUpload::uploadNext() {
  if (ended_) return false;
  if (stopRequested_) return fail(QString());
  ++step_;
  stepBegun_ = true;
  step(step_);

  const int count[3] = {int(job_->RootFiles().size()), int(job_->Pictures().size()),
                        int(job_->LinkedFiles().size())};
  const auto enterSubfolder = [this](const QString& sub) {
    if (sub.isEmpty()) return true;
    remoteDir_ = sub;
    for (const QString& part : sub.split(QLatin1Char('/'))) {
      session_->makeDir(part);  // it may exist already
      if (!session_->changeDir(part))
        return fail(QStringLiteral("Change to Remote Folder failed"), session_->lastError());
    }
    return true;
  };
  const auto complete = [this] {
    phase_ = 0;
    position_ = -1;
    stepBegun_ = false;
    succeeded_ = true;
    removeLeftParts();
    session_->quit();
    closeHelpers(true);
    finish();
    return false;
  };

  switch (phase_) {
    case kRoot:
      if (position_ < 0) {
        position_ = 0;
        return true;
      }
      if (position_ < count[kRoot]) {
        ++position_;
        return uploadPair(kRoot, position_ - 1);
      }
      phase_ = kPictures;
      position_ = -1;
      return true;
    case kPictures:
      if (count[kPictures] == 0) {
        phase_ = kLinks;
        position_ = -1;
        return true;
      }
      if (position_ < 0) {
        position_ = 0;
        return enterSubfolder(job_->PictureSubFolder);
      }
      if (position_ == 0) {
        position_ = 1;
        return true;
      }
      if (position_ <= count[kPictures]) {
        ++position_;
        return uploadPair(kPictures, position_ - 2);
      }
      phase_ = kLinks;
      position_ = -1;
      return true;
    default:
      if (count[kLinks] == 0) return complete();
      if (position_ < 0) {
        position_ = 0;
        if (!job_->PictureSubFolder.isEmpty() && remoteDir_ == job_->PictureSubFolder) {
          for (int i = depthOf(job_->PictureSubFolder); i > 0; --i)
            if (!session_->changeDirUp())
              return fail(QStringLiteral("Change to Remote Folder failed"), session_->lastError());
          remoteDir_.clear();
        }
        return enterSubfolder(job_->LinkSubFolder);
      }
      if (position_ == 0) {
        position_ = 1;
        return true;
      }
      if (position_ <= count[kLinks]) {
        ++position_;
        return uploadPair(kLinks, position_ - 2);
      }
      return complete();
  }
}

int TFtpUpload::helpersFor(int remaining) const {
  if (!SessionFactory || Connections < 2 || remaining <= kFilesPerConnection) return 0;
  return std::min(Connections - 1, (remaining - 1) / kFilesPerConnection);
}

bool TFtpUpload::uploadPair(int list, int index) {
  const int remaining = int(job_->Pairs(listOf(list)).size()) - index;
  if (helpersFor(remaining) > 0) return sendSideBySide(list, index);
  main_->reset();
  if (!uploadPairOn(*main_, list, index, remoteDir_, nullptr)) return failWith(*main_);
  return true;
}

bool TFtpUpload::readyHelper(Connection& h, const QString& phaseDir, const FtpSettings& settings) {
  const QString tag = QStringLiteral("[%1] ").arg(h.number);
  const auto unusable = [&] {
    h.open = false;
    // Stopped by this upload (the files were all taken, or Stop): nothing
    // to tell. What the server answered is told, whenever it came.
    if (stopRequested_ || h.session->wasAborted()) return false;
    h.unusable = true;
    log(tag + h.session->lastError());
    log(tag + QStringLiteral("The files go over the other connections."));
    return false;
  };
  if (stopRequested_ || filesTaken_ || h.unusable) return false;
  if (!h.open || !h.session->isOpen()) {
    h.open = false;
    h.atRemote = false;
    h.dir.clear();
    const bool opened = h.session->open(settings);
    if (h.session->serverOfferedTls() || h.session->certificateSeen()) certificateSeen();
    if (!opened) return unusable();
    h.open = true;
  }
  // A stop that came while it logged in, or the others took every file
  // meanwhile.
  if (stopRequested_ || filesTaken_) return false;
  if (!h.atRemote) {
    if (!profile_.RemoteFolder.isEmpty() && !h.session->changeDir(profile_.RemoteFolder)) return unusable();
    h.atRemote = true;
    h.dir.clear();
  }
  if (h.dir != phaseDir) {
    for (int i = depthOf(h.dir); i > 0; --i)
      if (!h.session->changeDirUp()) return unusable();
    h.dir.clear();
    // The first connection made the folder.
    if (!phaseDir.isEmpty() && !h.session->changeDir(phaseDir)) return unusable();
    h.dir = phaseDir;
  }
  return true;
}

bool TFtpUpload::sendSideBySide(int list, int first) {
  const QList<TPublishPair>& pairs = job_->Pairs(listOf(list));
  const int n = int(pairs.size());
  const int base = step_ - 1;  // the steps before first's
  int wanted = helpersFor(n - first);
  const QString phaseDir = remoteDir_;

  // Judged here: the site's judge belongs to this thread.
  std::vector<Prejudged> judged;
  judged.resize(size_t(n));
  bool anyUnknown = false;
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    for (int i = first; i < n; ++i) {
      const TPublishPair& pair = pairs.at(i);
      if (job_->IsFailed(listOf(list), pair.target) || job_->IsConfirmed(listOf(list), pair.target)) continue;
      if (!job_->JudgedFileOf(listOf(list), pair.target).IsValid()) {
        judged[size_t(i)].judged = true;
        judged[size_t(i)].file = CurrentSiteFileJudge().Judged(pair.local, &judged[size_t(i)].why);
      }
      if (!job_->Place.isEmpty() && !job_->Held.Find(job_->PlaceName(listOf(list), pair.target)))
        anyUnknown = true;
    }
  }
  // The folder's names once, before the connections ask for them together.
  if (anyUnknown) {
    const QString key = phaseDir + QLatin1Char('/');
    bool listed;
    {
      std::lock_guard<std::mutex> lock(jobLock_);
      listed = listed_.contains(key);
    }
    if (!listed) listFolder(*main_, key);
  }

  const FtpSettings settings = settingsFor(true);
  filesTaken_ = false;
  {
    std::lock_guard<std::mutex> lock(helperLock_);
    while (int(helpers_.size()) < wanted) {
      helpers_.push_back(std::make_unique<Connection>());
      helpers_.back()->number = int(helpers_.size()) + 1;
    }
    // Sessions are made for the run and let go at its end.
    for (int k = 0; k < wanted; ++k) {
      Connection& h = *helpers_[size_t(k)];
      if (h.session) continue;
      h.owned = SessionFactory();
      if (!h.owned) {
        wanted = k;
        break;
      }
      h.session = h.owned.get();
      const QString tag = QStringLiteral("[%1] ").arg(h.number);
      h.session->setLogHandler([this, tag](const QString& line) { log(tag + maskedLine(line)); });
      h.session->setProgressHandler([this](qint64 sent, qint64 size) { progress(sent, size); });
      // One memory of the server's certificate for all the connections: a
      // certificate any of them is shown keeps plain text off every other.
      if (const auto memory = session_->certificateMemory()) h.session->setCertificateMemory(memory);
      h.session->setCertificateSeenHandler([this] { certificateSeen(); });
      // A stop that came before it was made.
      if (stopRequested_) h.session->abort();
    }
  }

  std::atomic<int> next{first};
  std::atomic<bool> halt{false};
  std::atomic<Connection*> firstFailed{nullptr};
  std::vector<char> done(size_t(n), 0);
  int doneCount = 0;
  // Files a further connection lost with itself, for the others to send,
  // and what the cut left of them.
  std::vector<int> again;
  QHash<int, QString> leftOf;
  const auto work = [&](Connection& c) {
    while (!halt && !stopRequested_) {
      int i = -1;
      {
        std::lock_guard<std::mutex> lock(jobLock_);
        if (!again.empty()) {
          i = again.back();
          again.pop_back();
          leftOf.remove(i);  // this try tells its own
        }
      }
      if (i < 0) i = next++;
      if (i >= n) {
        filesTaken_ = true;
        break;
      }
      bool already;
      {
        std::lock_guard<std::mutex> lock(jobLock_);
        already = job_->IsConfirmed(listOf(list), pairs.at(i).target);
      }
      if (!already && !uploadPairOn(c, list, i, phaseDir, &judged[size_t(i)])) {
        // A further connection that was cut or timed out (the server
        // refused nothing): it is given up and its file goes over another.
        // What the server refuses, it refuses on any connection.
        if (&c != main_.get() && !stopRequested_ && !halt && c.session->lastReplyCode() == 0) {
          const QString tag = QStringLiteral("[%1] ").arg(c.number);
          if (!c.detail.isEmpty()) log(tag + c.detail);
          log(tag + QStringLiteral("The files go over the other connections."));
          c.unusable = true;
          c.open = false;
          c.session->abort();
          std::lock_guard<std::mutex> lock(jobLock_);
          // The part it left is replaced by the next try; told should that
          // one not come.
          if (!c.leftBehind.isEmpty()) leftOf[i] = c.leftBehind;
          c.reset();
          again.push_back(i);
          return;
        }
        Connection* none = nullptr;
        firstFailed.compare_exchange_strong(none, &c);
        halt = true;
        return;
      }
      done[size_t(i)] = 1;
      std::lock_guard<std::mutex> lock(jobLock_);
      const int s = base + ++doneCount;
      if (s > base + 1) step(s);
    }
  };
  std::vector<std::thread> threads;
  for (int k = 0; k < wanted; ++k) {
    Connection& h = *helpers_[size_t(k)];
    if (h.unusable) continue;
    h.reset();
    h.loggingIn = true;
    threads.emplace_back([&, helper = &h] {
      const bool ready = readyHelper(*helper, phaseDir, settings);
      // Stopped while it logged in: the connection is closed.
      if (!helper->loggingIn.exchange(false)) helper->open = false;
      if (ready && helper->open) work(*helper);
    });
  }
  main_->reset();
  work(*main_);
  // Every file is taken, or the first connection failed: a connection still
  // logging in would only keep the others waiting.
  filesTaken_ = true;
  {
    std::lock_guard<std::mutex> lock(helperLock_);
    for (int k = 0; k < wanted; ++k)
      if (helpers_[size_t(k)]->loggingIn.exchange(false)) helpers_[size_t(k)]->session->abort();
  }
  for (std::thread& t : threads) t.join();
  // What a connection lost after the first had run out of files.
  if (!again.empty()) work(*main_);

  // What cuts left behind, on every connection.
  for (Connection* c : {main_.get()}) {
    if (!c->leftBehind.isEmpty()) leftBehind_ << c->leftBehind;
    c->leftBehind.clear();
  }
  for (int k = 0; k < wanted; ++k) {
    Connection& h = *helpers_[size_t(k)];
    if (!h.leftBehind.isEmpty()) leftBehind_ << h.leftBehind;
    h.leftBehind.clear();
  }
  for (auto it = leftOf.cbegin(); it != leftOf.cend(); ++it)
    if (!done[size_t(it.key())]) leftBehind_ << it.value();
  int undone = first;
  while (undone < n && done[size_t(undone)]) ++undone;
  if (undone < n) {
    // A resume starts at the first file not done; the ones after it that
    // arrived are not sent again.
    position_ = positionOf(list, undone);
    step_ = base + 1 + (undone - first);
    if (Connection* c = firstFailed.load()) return fail(c->message, c->detail);
    return fail(QString());
  }
  position_ = positionOf(list, n - 1);
  step_ = base + (n - first);
  return true;
}

void TFtpUpload::listFolder(Connection& c, const QString& key) {
  Listing listing;
  QStringList names;
  listing.ok = c.session->list(&names);
  // Some servers name each file with the folder before it.
  for (const QString& name : std::as_const(names)) listing.names.insert(name.section(QLatin1Char('/'), -1).toLower());
  std::lock_guard<std::mutex> lock(jobLock_);
  listed_.insert(key, listing);
}

bool TFtpUpload::noLiveCopy(Connection& c, int list, const QString& target, const QString& folderKey,
                            const QString& name) {
  // A listing may leave out hidden names.
  if (name.startsWith(QLatin1Char('.'))) return false;
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    // Without a record of the place, or with the name in it (held, or
    // unknown since a publication that was cut), the old file is guarded.
    if (job_->Place.isEmpty() || job_->Held.Find(job_->PlaceName(listOf(list), target))) return false;
    const auto it = listed_.constFind(folderKey);
    if (it != listed_.constEnd()) return it->ok && !it->names.contains(name.toLower());
  }
  listFolder(c, folderKey);
  std::lock_guard<std::mutex> lock(jobLock_);
  const Listing& listing = listed_[folderKey];
  return listing.ok && !listing.names.contains(name.toLower());
}

bool TFtpUpload::uploadPairOn(Connection& c, int list, int index, const QString& phaseDir,
                              const Prejudged* prejudged) {
  TPublishPair pair;
  bool failedBefore, confirmed;
  JudgedFile judged;
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    pair = job_->Pairs(listOf(list)).at(index);
    failedBefore = job_->IsFailed(listOf(list), pair.target);
    confirmed = job_->IsConfirmed(listOf(list), pair.target);
    judged = job_->JudgedFileOf(listOf(list), pair.target);
  }
  // Not written, missing or refused when the files were collected: said there.
  if (failedBefore) {
    log(QStringLiteral("Skipped : ") + pair.target);
    return true;
  }
  // Sent whole by an earlier run of this job (over another connection).
  if (confirmed) return true;
  // The file the publication judged, read as it was judged: one that
  // changed since is refused like any other.
  // A job filled elsewhere has its files judged now.
  QString why;
  if (!judged.IsValid()) {
    if (prejudged && prejudged->judged) {
      judged = prejudged->file;
      why = prejudged->why;
    } else {
      judged = CurrentSiteFileJudge().Judged(pair.local, &why);
    }
  }
  if (!judged.IsValid() && why.isEmpty()) {
    log(QStringLiteral("File not exists : ") + pair.local);
    std::lock_guard<std::mutex> lock(jobLock_);
    job_->MarkFailed(listOf(list), pair.target, QStringLiteral("File not exists : ") + pair.local);
    return true;
  }
  const FileHandle file = why.isEmpty() ? OpenJudgedFile(judged, &why) : FileHandle();
  if (!file.isOpen()) {
    const QString line = RefusedReferenceLine(pair.local, why);
    log(line);
    std::lock_guard<std::mutex> lock(jobLock_);
    job_->MarkFailed(listOf(list), pair.target, line);
    return true;
  }
  struct stat st {};
  const qint64 size = ::fstat(file.get(), &st) == 0 ? qint64(st.st_size) : 0;
  // A name such as "gallery/a.gif" goes into that folder below the current one.
  QStringList folders = pair.target.split(QLatin1Char('/'));
  const QString name = folders.takeLast();
  if (!isPlainRemotePath(folders.join(QLatin1Char('/'))) || !IsPlainRemoteName(name))
    return c.fail(QStringLiteral("Upload file failed"), QStringLiteral("Not a plain file name: ") + pair.target);
  for (const QString& folder : folders) {
    c.session->makeDir(folder);
    if (!c.session->changeDir(folder)) return c.fail(QStringLiteral("Upload file failed"), c.session->lastError());
  }
  progress(0, size);
  const FtpTransferType type = FtpTransferTypeOf(pair.local, file.get());
  const QString folderKey = phaseDir + QLatin1Char('/') + folders.join(QLatin1Char('/'));
  const bool fresh = noLiveCopy(c, list, pair.target, folderKey, name);
  // What the server holds under the name is unknown from here until it
  // confirms the file.
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    job_->MarkBegun(listOf(list), pair.target);
  }
  if (!sendFile(c, file.get(), pair.target, name, type, fresh)) return false;
  {
    std::lock_guard<std::mutex> lock(jobLock_);
    job_->MarkConfirmed(listOf(list), pair.target);
    // The name is taken now: nothing else goes straight to it.
    const auto it = listed_.find(folderKey);
    if (it != listed_.end()) it->names.insert(name.toLower());
  }
  for (int i = int(folders.size()); i > 0; --i)
    if (!c.session->changeDirUp()) return c.fail(QStringLiteral("Upload file failed"), c.session->lastError());
  progress(size, size);
  return true;
}

bool TFtpUpload::sendFile(Connection& c, int fd, const QString& shownName, const QString& name,
                          FtpTransferType type, bool fresh) {
  FtpSession* session = c.session;
  const QString failed = QStringLiteral("Upload file failed");
  const auto noRoom = [](int code) { return code == 451 || code == 452 || code == 552; };
  if (fresh) {
    // Nothing live at the name: no temporary name and rename to guard it.
    if (session->putOpenFile(fd, shownName, name, type)) return true;
    const int code = session->lastReplyCode();
    const QString error = session->lastError();
    const bool began = session->lastUploadBegan();
    if (code == 0) {
      if (began)
        c.leftBehind = QStringLiteral("%1 is incomplete on the server until Resume or the next publication sends "
                                      "it again.")
                           .arg(shownName);
      return c.fail(failed, error);
    }
    // The name was free: what the refusal left of the file is this upload's.
    if (began) (void)session->deleteFile(name);
    if (noRoom(code)) {
      log(error);
      return c.fail(failed, QStringLiteral("Resume sends %1 again once the server has room for it.").arg(shownName));
    }
    return c.fail(failed, error);
  }
  const QString temp = direct_ ? QString() : FtpUploadTempName(name);
  if (!temp.isEmpty()) {
    // What a cut leaves behind, told with the failure: the old file is
    // whole, the new one's part beside it.
    const QString leftBehind =
        QStringLiteral("%1 stays on the server until Resume or the next publication replaces it.")
            .arg(FtpUploadTempName(shownName));
    bool stored = false;
    if (session->putOpenFileRenamed(fd, shownName, temp, name, type, &stored)) return true;
    if (stored) {
      if (session->lastReplyCode() == 0) {
        c.leftBehind = leftBehind;
        return c.fail(failed, session->lastError());
      }
      log(session->lastError());
      log(QStringLiteral("This server does not rename files: %1 and the files after it go up under their own "
                         "names, so a connection cut while one is sent leaves it incomplete on the server until "
                         "it is sent again.")
              .arg(shownName));
      direct_ = true;
      (void)session->deleteFile(temp);  // the whole copy: not left behind
    } else {
      const int code = session->lastReplyCode();
      const QString error = session->lastError();
      const bool began = session->lastUploadBegan();
      // Cut, timed out or stopped: the next try overwrites the part sent.
      if (code == 0) {
        if (began) c.leftBehind = leftBehind;
        return c.fail(failed, error);
      }
      // A refusal may come after part of the file: that part takes no room.
      // A STOR refused outright wrote nothing, and a file of that name is
      // not this upload's to delete.
      if (began) (void)session->deleteFile(temp);
      // Some servers refuse names they do not know (the extension, say),
      // where the file's own name would do.
      if (noRoom(code)) {
        // Resume meets the same full disk until room is made there.
        log(error);
        return c.fail(failed,
                      QStringLiteral("Resume sends %1 again once the server has room for it.").arg(shownName));
      }
      if (code != 550 && code != 553) return c.fail(failed, error);
      log(error);
      log(QStringLiteral("%1 goes up under its own name instead, so a connection cut while it is sent leaves it "
                         "incomplete on the server until it is sent again.")
              .arg(shownName));
    }
  } else if (!direct_) {
    log(QStringLiteral("The name %1 is too long to take a temporary name beside it: it goes up under its own name.")
            .arg(shownName));
  }
  if (!session->putOpenFile(fd, shownName, name, type)) return c.fail(failed, session->lastError());
  return true;
}

}  // namespace tavolin
