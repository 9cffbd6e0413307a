#pragma once
// A blocking FTP client session: one control connection, kept open from
// open() to quit(), so a whole publication logs in once. Every call blocks
// until the server has answered; run it on a worker thread. abort() may be
// called from any thread and ends the call in progress.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace tavolin {

struct FtpSettings {
  QString host;          // name or address, without "ftp://"
  int port = 21;
  QString userName;      // empty: anonymous login
  QString password;
  bool passive = true;
  // Encryption: explicit TLS (AUTH TLS) whenever the server offers it, with
  // certificate checks. requireEncryption refuses servers without it.
  bool requireEncryption = false;
  QString caFile;        // extra trusted certificates (PEM); empty: the system's
  // The SHA-256 fingerprint (FtpCertificate::sha256) of a certificate the
  // user chose to trust for this server: a server presenting exactly that
  // certificate is accepted whoever issued it, whatever name it carries.
  // Set, it makes TLS required: the server it was shown by offered TLS.
  QString trustedCertificate;
  // The profile's server has shown a certificate before (trusted, refused or
  // one that checked out): TLS is required, and a server that no longer
  // offers it is refused with words that say so.
  bool certificateSeen = false;
  int timeoutSeconds = 60;
  // A folder listing with more names is refused: a hostile server could
  // otherwise send names until memory runs out.
  int maxListedNames = 100000;
};

enum class FtpTransferType { Binary, Ascii };

// A server's certificate as the user is shown it.
struct FtpCertificate {
  QString subject;
  QString issuer;
  QDateTime notBefore, notAfter;  // UTC
  QString sha256;                 // of the DER bytes: "AB:12:..." (32 pairs)
  QString problem;                // why it did not check out, in words
  bool isNull() const { return sha256.isEmpty(); }
};

// Whether a server has shown a certificate to the sessions that share this
// memory, on any of their connections. Once it has, each of them requires
// TLS on every connection it opens, whatever its settings say: a server that
// then no longer offers TLS may be someone in between. Thread-safe, so that
// several sessions to one server can share one.
class FtpCertificateMemory {
 public:
  bool seen() const { return seen_.load(std::memory_order_acquire); }
  // Remembers it; true only the first time.
  bool remember() { return !seen_.exchange(true, std::memory_order_acq_rel); }

 private:
  std::atomic<bool> seen_{false};
};

class FtpSession {
 public:
  virtual ~FtpSession() = default;

  // Conversation lines: commands as "> ...", replies as "< ...", notes plain.
  // The PASS command never shows the password. Called on the thread that
  // runs the session.
  using LogHandler = std::function<void(const QString& line)>;
  // Bytes of the current upload sent so far, and its size.
  using ProgressHandler = std::function<void(qint64 sent, qint64 total)>;
  virtual void setLogHandler(LogHandler handler) = 0;
  virtual void setProgressHandler(ProgressHandler handler) = 0;

  // Connects and logs in. The current folder is the login folder.
  virtual bool open(const FtpSettings& settings) = 0;
  virtual bool isOpen() const = 0;
  // True when the control connection is protected by TLS (after open()).
  virtual bool isEncrypted() const = 0;
  // Changes into path, relative to the current folder ("/" at the start
  // makes it absolute). Fails, leaving the folder as it was, when the server
  // refuses it.
  virtual bool changeDir(const QString& path) = 0;
  virtual bool changeDirUp() = 0;
  virtual QString currentDir() const = 0;  // relative to the login folder, "" there
  // Makes one folder inside the current folder.
  virtual bool makeDir(const QString& name) = 0;
  // Stores a local file in the current folder under remoteName (one plain
  // name). ASCII sends TYPE A first (when not in force already). When a
  // server refuses an encrypted data connection before it took any byte of
  // the file (522, or a failed TLS handshake on it), the session logs in
  // again (same folder, TLS required) and tries the file once more; a file
  // broken off later is never sent again by itself.
  virtual bool putFile(const QString& localPath, const QString& remoteName,
                       FtpTransferType type) = 0;
  // The same from an open regular file, sent from its start (it stays open);
  // shownName names it in messages.
  virtual bool putOpenFile(int fd, const QString& shownName, const QString& remoteName, FtpTransferType type) = 0;
  // Stores the open file as `temp` and, once it is whole, renames it to
  // `name` (in the same request where the session can: no second round of
  // commands). False when either failed: *stored then says whether the file
  // was stored whole and only the rename failed; lastError() and
  // lastReplyCode() are the failed step's.
  virtual bool putOpenFileRenamed(int fd, const QString& shownName, const QString& temp, const QString& name,
                                  FtpTransferType type, bool* stored) {
    *stored = putOpenFile(fd, shownName, temp, type);
    return *stored && renameFile(temp, name);
  }
  // Renames a file of the current folder (RNFR, RNTO); a file at `to` is
  // replaced where the server allows it.
  virtual bool renameFile(const QString& from, const QString& to) = 0;
  // Deletes a file of the current folder.
  virtual bool deleteFile(const QString& name) = 0;
  // Names in the current folder; fails when there are more than the
  // settings' maxListedNames.
  virtual bool list(QStringList* names) = 0;
  // Says goodbye and closes the connection.
  virtual void quit() = 0;
  // Ends the call in progress (thread-safe) and closes the connection; the
  // session can be opened again afterwards.
  virtual void abort() = 0;
  virtual bool wasAborted() const = 0;

  // Text of the last failure, for the log: what happened in plain words
  // (the server's own answer added where it said one).
  virtual QString lastError() const = 0;
  // The code of the server's answer that refused the last failed call (550,
  // 552 ...); 0 when it failed some other way (connection lost or refused,
  // time-out, stop, a local file). After a refusal the session goes on.
  virtual int lastReplyCode() const = 0;

  // After open() failed because the server's certificate did not check out
  // (and was not the one the settings trust): that certificate, for the
  // user to judge. Null otherwise. Nothing but the TLS handshake went over
  // the connection: no user name, no password.
  virtual FtpCertificate untrustedCertificate() const { return {}; }
  // The server took up the last putFile's STOR (it answered it with
  // anything but a refusal): a file of that name is now this upload's own,
  // whole or in part. False when it refused the STOR outright or the
  // command was never sent.
  virtual bool lastUploadBegan() const { return false; }
  // The server took up TLS (answered AUTH with 234) in the last open(),
  // whether or not its certificate then checked out.
  virtual bool serverOfferedTls() const { return isEncrypted(); }

  // What the session knows of the server's certificate (see
  // FtpCertificateMemory). Each session starts with a memory of its own;
  // sessions given one memory share it. Set it before open().
  virtual void setCertificateMemory(std::shared_ptr<FtpCertificateMemory> memory) { (void)memory; }
  virtual std::shared_ptr<FtpCertificateMemory> certificateMemory() const { return {}; }
  bool certificateSeen() const {
    const auto memory = certificateMemory();
    return memory && memory->seen();
  }
  // Called once, on the session's thread, when this session is the first
  // of its memory to see a certificate (shown on a handshake, or TLS taken
  // up by the server): within the call that saw it, right after the request
  // (never from inside a handshake).
  using CertificateSeenHandler = std::function<void()>;
  virtual void setCertificateSeenHandler(CertificateSeenHandler handler) { (void)handler; }
};

// The libcurl implementation.
std::unique_ptr<FtpSession> createFtpSession();

// True when name can be used as one remote file or folder name: not empty,
// not "." or "..", no "/", "\\" or control characters.
bool IsPlainRemoteName(const QString& name);

// A certificate's DER bytes as the user is shown them (problem empty); null
// when they are not one certificate.
FtpCertificate FtpCertificateFromDer(const QByteArray& der);

// True when this libcurl lets the program see and judge the server's
// certificate itself (its TLS is OpenSSL): only then can a certificate be
// trusted by its fingerprint.
bool FtpCertificateTrustSupported();

// True when the libcurl in use cannot encrypt an active data connection
// (7.87 and 7.88 lost the TLS layer there): an encrypted session then opens
// its data connections passively.
bool FtpActiveTlsUnsupported();

// A conversation line as the log shows it: the PASS command without its
// password ("PASS ****"); every other line unchanged.
QString MaskFtpLogLine(const QString& line);

}  // namespace tavolin
