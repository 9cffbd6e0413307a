#include "publish/cwFtpUpload.h"

#include "model/SiteReferences.h"

#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "platform/FtpSession.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QFileInfo>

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
    if (!SaveSiteBackup(site, job->BackupFolder, tempFolder, &error, &notCopied)) {
      job->AddError(error);
      ok = false;
    } else if (!notCopied.isEmpty()) {
      // Told in the publication's log, like the files the pages left out.
      job->AddError(UncopiedReferencesMessage(notCopied));
      ok = false;
    }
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

TFtpUpload::TFtpUpload(TSitePublishInfo* job, const TFTPProfile& profile, FtpSession* session)
    : job_(job), profile_(profile), session_(session) {
  session_->setLogHandler([this](const QString& line) {
    // The password command shows no more than its name, however the session
    // wrote it; a server's reply that names the command stays as it came.
    const QString masked = MaskFtpLogLine(line);
    log(masked.startsWith(QLatin1String("> PASS"), Qt::CaseInsensitive) ? QStringLiteral("> PASS *******")
                                                                          : masked);
  });
  session_->setProgressHandler([this](qint64 sent, qint64 size) {
    if (OnFileProgress) OnFileProgress(sent, size);
  });
  session_->setCertificateSeenHandler([this] { certificateSeen(); });
}

void TFtpUpload::certificateSeen() {
  if (profile_.CertificateSeen) return;
  profile_.CertificateSeen = true;
  if (OnCertificateSeen) OnCertificateSeen();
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
}

bool TFtpUpload::fail(const QString& message, const QString& detail) {
  if (finished_) return false;
  if (stopRequested_ || session_->wasAborted()) {
    log(QStringLiteral("Stopped."));
  } else {
    if (!detail.isEmpty()) log(detail);
    log(message);
  }
  if (!leftBehind_.isEmpty()) log(leftBehind_);
  leftBehind_.clear();
  session_->abort();
  finish();
  return false;
}

void TFtpUpload::finish() {
  finished_ = true;
  ended_ = true;
  log(QString());
  log(succeeded_ ? QStringLiteral("Publishing Completed ! ") : QStringLiteral("Publishing Failed ! "));
}

TFtpUpload::Outcome TFtpUpload::Run() {
  const bool resuming = started_;
  stopRequested_ = false;
  ended_ = false;
  finished_ = false;
  succeeded_ = false;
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
  log(QStringLiteral("Preparing to Connect ..."));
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
  const auto outcome = [this] {
    if (succeeded_) return Outcome::Completed;
    return stopRequested_ ? Outcome::Stopped : Outcome::Failed;
  };

  const bool opened = session_->open(settings);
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

bool TFtpUpload::uploadNext() {
  if (ended_) return false;
  if (stopRequested_) return fail(QString());
  ++step_;
  stepBegun_ = true;
  if (OnStep) OnStep(step_, StepCount());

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
    session_->quit();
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

bool TFtpUpload::uploadPair(int list, int index) {
  const TPublishPair pair = job_->Pairs(listOf(list)).at(index);
  // Not written, missing or refused when the files were collected: said there.
  if (job_->IsFailed(listOf(list), pair.target)) {
    log(QStringLiteral("Skipped : ") + pair.target);
    return true;
  }
  // The file the publication judged, read as it was judged: one that
  // changed since is refused like any other.
  // A job filled elsewhere has its files judged now.
  QString why;
  JudgedFile judged = job_->JudgedFileOf(listOf(list), pair.target);
  if (!judged.IsValid()) judged = CurrentSiteFileJudge().Judged(pair.local, &why);
  if (!judged.IsValid() && why.isEmpty()) {
    log(QStringLiteral("File not exists : ") + pair.local);
    job_->MarkFailed(listOf(list), pair.target, QStringLiteral("File not exists : ") + pair.local);
    return true;
  }
  const FileHandle file = why.isEmpty() ? OpenJudgedFile(judged, &why) : FileHandle();
  if (!file.isOpen()) {
    const QString line = RefusedReferenceLine(pair.local, why);
    log(line);
    job_->MarkFailed(listOf(list), pair.target, line);
    return true;
  }
  struct stat st {};
  const qint64 size = ::fstat(file.get(), &st) == 0 ? qint64(st.st_size) : 0;
  // A name such as "gallery/a.gif" goes into that folder below the current one.
  QStringList folders = pair.target.split(QLatin1Char('/'));
  const QString name = folders.takeLast();
  if (!isPlainRemotePath(folders.join(QLatin1Char('/'))) || !IsPlainRemoteName(name))
    return fail(QStringLiteral("Upload file failed"), QStringLiteral("Not a plain file name: ") + pair.target);
  for (const QString& folder : folders) {
    session_->makeDir(folder);
    if (!session_->changeDir(folder)) return fail(QStringLiteral("Upload file failed"), session_->lastError());
  }
  if (OnFileProgress) OnFileProgress(0, size);
  const FtpTransferType type = FtpTransferTypeOf(pair.local, file.get());
  // What the server holds under the name is unknown from here until it
  // confirms the file.
  job_->MarkBegun(listOf(list), pair.target);
  if (!sendFile(file.get(), pair.target, name, type)) return false;
  job_->MarkConfirmed(listOf(list), pair.target);
  for (int i = int(folders.size()); i > 0; --i)
    if (!session_->changeDirUp()) return fail(QStringLiteral("Upload file failed"), session_->lastError());
  if (OnFileProgress) OnFileProgress(size, size);
  return true;
}

}  // namespace tavolin

namespace tavolin {

bool TFtpUpload::sendFile(int fd, const QString& shownName, const QString& name, FtpTransferType type) {
  const QString failed = QStringLiteral("Upload file failed");
  const QString temp = direct_ ? QString() : FtpUploadTempName(name);
  if (!temp.isEmpty()) {
    // What a cut leaves behind, told with the failure: the old file is
    // whole, the new one's part beside it.
    const QString leftBehind =
        QStringLiteral("%1 stays on the server until Resume or the next publication replaces it.")
            .arg(FtpUploadTempName(shownName));
    bool stored = false;
    if (session_->putOpenFileRenamed(fd, shownName, temp, name, type, &stored)) return true;
    if (stored) {
      if (session_->lastReplyCode() == 0) {
        leftBehind_ = leftBehind;
        return fail(failed, session_->lastError());
      }
      log(session_->lastError());
      log(QStringLiteral("This server does not rename files: %1 and the files after it go up under their own "
                         "names, so a connection cut while one is sent leaves it incomplete on the server until "
                         "it is sent again.")
              .arg(shownName));
      direct_ = true;
      (void)session_->deleteFile(temp);  // the whole copy: not left behind
    } else {
      const int code = session_->lastReplyCode();
      const QString error = session_->lastError();
      const bool began = session_->lastUploadBegan();
      // Cut, timed out or stopped: the next try overwrites the part sent.
      if (code == 0) {
        if (began) leftBehind_ = leftBehind;
        return fail(failed, error);
      }
      // A refusal may come after part of the file: that part takes no room.
      // A STOR refused outright wrote nothing, and a file of that name is
      // not this upload's to delete.
      if (began) (void)session_->deleteFile(temp);
      // Some servers refuse names they do not know (the extension, say),
      // where the file's own name would do.
      if (code == 451 || code == 452 || code == 552) {
        // Resume meets the same full disk until room is made there.
        log(error);
        return fail(failed, QStringLiteral("Resume sends %1 again once the server has room for it.").arg(shownName));
      }
      if (code != 550 && code != 553) return fail(failed, error);
      log(error);
      log(QStringLiteral("%1 goes up under its own name instead, so a connection cut while it is sent leaves it "
                         "incomplete on the server until it is sent again.")
              .arg(shownName));
    }
  } else if (!direct_) {
    log(QStringLiteral("The name %1 is too long to take a temporary name beside it: it goes up under its own name.")
            .arg(shownName));
  }
  if (!session_->putOpenFile(fd, shownName, name, type)) return fail(failed, session_->lastError());
  return true;
}

}  // namespace tavolin
