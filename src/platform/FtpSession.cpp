#include "platform/FtpSession.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileUtil.h"

namespace tavolin {

bool IsPlainRemoteName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
      return false;
  }
  return true;
}

QString MaskFtpLogLine(const QString& line) {
  // The command itself, whatever the server's case conventions.
  QString body = line;
  QString prefix;
  if (body.startsWith(QLatin1String("> "))) {
    prefix = QStringLiteral("> ");
    body = body.mid(2);
  }
  if (body.startsWith(QLatin1String("PASS"), Qt::CaseInsensitive) &&
      (body.size() == 4 || body.at(4) == QLatin1Char(' ')))
    return prefix + QStringLiteral("PASS ****");
  // Nothing else is touched: starring every occurrence of the password's
  // text would garble replies and show which letters it is made of.
  return line;
}

namespace {
FtpCertificate certificateOf(X509* x);
}  // namespace

FtpCertificate FtpCertificateFromDer(const QByteArray& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
  X509* x = d2i_X509(nullptr, &p, long(der.size()));
  if (!x) return {};
  FtpCertificate c = certificateOf(x);
  X509_free(x);
  return c;
}

bool FtpCertificateTrustSupported() {
  // The callback hands over the backend's own context: only OpenSSL's is
  // what this program reads. A build with several backends names the ones
  // not in use in brackets.
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info && info->ssl_version && std::strncmp(info->ssl_version, "OpenSSL/", 8) == 0;
}

bool FtpActiveTlsUnsupported() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info && info->version_num >= 0x075700 && info->version_num < 0x080000;
}

namespace {

QString nameText(const X509_NAME* name) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return QString();
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // A hostile certificate's name is cut to what a dialog can show.
  const QString text = QString::fromUtf8(data, int(qBound(0L, size, 2000L)));
  BIO_free(bio);
  return text;
}

QDateTime timeOf(const ASN1_TIME* time) {
  tm t{};
  if (!time || ASN1_TIME_to_tm(time, &t) != 1) return QDateTime();
  return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                   Qt::UTC);
}

FtpCertificate certificateOf(X509* x) {
  FtpCertificate c;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!x || X509_digest(x, EVP_sha256(), md, &length) != 1 || length == 0) return c;
  c.sha256 = QByteArray(reinterpret_cast<const char*>(md), int(length)).toHex(':').toUpper();
  c.subject = nameText(X509_get_subject_name(x));
  c.issuer = nameText(X509_get_issuer_name(x));
  c.notBefore = timeOf(X509_get0_notBefore(x));
  c.notAfter = timeOf(X509_get0_notAfter(x));
  return c;
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isPlainHost(const QString& host) {
  if (host.isEmpty()) return false;
  for (const QChar c : host) {
    if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
        c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('[') ||
        c == QLatin1Char(']'))
      continue;
    return false;
  }
  return true;
}

// Reads a file with every CR LF turned into LF, a piece at a time (text
// files may be large).
class CrLfToLfReader final : public QIODevice {
 public:
  explicit CrLfToLfReader(QIODevice* source) : source_(source) {}
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    while (at_ >= chunk_.size()) {
      chunk_ = source_->read(64 * 1024);
      at_ = 0;
      if (chunk_.isEmpty()) {
        if (auto* file = qobject_cast<QFileDevice*>(source_); file && file->error() != QFileDevice::NoError)
          return -1;
        if (!heldCr_) return 0;  // the end
        chunk_ = "\r";
        heldCr_ = false;
        break;
      }
      if (heldCr_) chunk_.prepend('\r');
      // A CR at the end may be the first half of a CR LF.
      heldCr_ = chunk_.endsWith('\r');
      if (heldCr_) chunk_.chop(1);
      chunk_.replace("\r\n", "\n");
    }
    const qint64 n = qMin<qint64>(maxSize, chunk_.size() - at_);
    std::memcpy(data, chunk_.constData() + at_, size_t(n));
    at_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QIODevice* source_;
  QByteArray chunk_;
  qint64 at_ = 0;
  bool heldCr_ = false;
};

class CurlFtpSession final : public FtpSession {
 public:
  CurlFtpSession() { globalInit(); }
  ~CurlFtpSession() override { closeHandle(false); }

  void setLogHandler(LogHandler handler) override { log_ = std::move(handler); }
  void setProgressHandler(ProgressHandler handler) override { progress_ = std::move(handler); }

  bool open(const FtpSettings& settings) override;
  bool isOpen() const override { return curl_ != nullptr; }
  bool isEncrypted() const override { return encrypted_; }
  bool changeDir(const QString& path) override;
  bool changeDirUp() override;
  QString currentDir() const override {
    return (absolute_ ? QStringLiteral("/") : QString()) + dir_.join(QLatin1Char('/'));
  }
  bool makeDir(const QString& name) override;
  bool putFile(const QString& localPath, const QString& remoteName, FtpTransferType type) override;
  bool putOpenFile(int fd, const QString& shownName, const QString& remoteName, FtpTransferType type) override {
    bool stored = false;
    return put(fd, shownName, remoteName, QString(), type, &stored);
  }
  bool putOpenFileRenamed(int fd, const QString& shownName, const QString& temp, const QString& name,
                          FtpTransferType type, bool* stored) override {
    return put(fd, shownName, temp, name, type, stored);
  }
  bool renameFile(const QString& from, const QString& to) override;
  bool deleteFile(const QString& name) override;
  bool list(QStringList* names) override;
  void quit() override { closeHandle(true); }
  void abort() override {
    abortRequested_ = true;
    std::lock_guard<std::mutex> lock(multiLock_);
    if (multi_) curl_multi_wakeup(multi_);
  }
  bool wasAborted() const override { return aborted_; }
  QString lastError() const override { return lastError_; }
  int lastReplyCode() const override { return refusal_; }
  FtpCertificate untrustedCertificate() const override { return untrusted_; }
  bool lastUploadBegan() const override { return storBegan_; }
  bool serverOfferedTls() const override { return tlsOffered_; }
  void setCertificateMemory(std::shared_ptr<FtpCertificateMemory> memory) override {
    if (memory) memory_ = std::move(memory);
  }
  std::shared_ptr<FtpCertificateMemory> certificateMemory() const override { return memory_; }
  void setCertificateSeenHandler(CertificateSeenHandler handler) override {
    certificateSeenHandler_ = std::move(handler);
  }

 private:
  enum class Op { Probe, Upload, List };
  // What a request does, for the words of its failure.
  enum class Doing { Login, Folder, MakeDir, Upload, Rename, Delete, List };
  // A final reply of the server and the command it answered.
  struct Answer {
    QByteArray command;
    int code = 0;
    QString text;
  };

  void note(const QString& text) {
    if (log_) log_(text);
  }
  void closeHandle(bool sayGoodbye);
  bool checkReady();
  QByteArray dirUrl(const QStringList& dir, bool absolute) const;
  bool perform(Op op, const QByteArray& url);
  bool fail(const QString& message) {
    lastError_ = message;
    return false;
  }
  void doing(Doing what, const QString& name = QString(), const QString& other = QString()) {
    doing_ = what;
    doingName_ = name;
    doingOther_ = other;
  }
  // The failure of the current request in words, from libcurl's result and
  // the server's last answer (code, text).
  QString describe(CURLcode rc, int code, const QString& answer) const;
  QString during() const;
  // A command sent in the post-quote was answered with a refusal: the
  // request fails with the server's words and the session goes on.
  bool refused(const Answer& answer);
  const Answer* answerTo(const char* command) const;
  void takeLine(bool incoming, const QByteArray& line);

  static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self);
  static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t ultotal,
                              curl_off_t ulnow);
  static size_t readCallback(char* buffer, size_t size, size_t count, void* self);
  static size_t writeCallback(char* data, size_t size, size_t count, void* self);
  static CURLcode sslContextCallback(CURL*, void* context, void* self);
  static int verifyCallback(X509_STORE_CTX* store, void* self);
  static int closeSocketCallback(void* self, curl_socket_t fd);
  static curl_socket_t openSocketCallback(void* self, curlsocktype purpose, curl_sockaddr* address);
  // The words for a server that no longer takes up TLS though it has to.
  QString tlsDropped() const;
  // What libcurl's own logins (after the session's first) are to ask of
  // TLS, and telling it so.
  long loginTlsWanted() const;
  void settleLoginTls();
  // An upload cut on its data connection: the server's answer that may wait
  // on the control connection (a 451 when its disk filled), read before
  // libcurl closes it.
  void readLateAnswer(curl_socket_t fd);
  // The same over TLS, where libcurl's own reading ends with the control
  // connection's TLS: looked at (not taken) as the data connection closes.
  void peekLateTlsAnswer();
  // Takes such an answer as though it had come the usual way, when it
  // refuses the file.
  void takeLateAnswer(const QList<QByteArray>& lines);
  // A certificate was shown (or TLS taken up): every later connection of
  // this session, and of the sessions sharing its memory, requires TLS.
  void certificateShown() {
    if (memory_->remember()) certificateNews_ = true;
  }
  // Tells the handler, outside libcurl's callbacks.
  void tellCertificateNews() {
    if (!certificateNews_) return;
    certificateNews_ = false;
    if (certificateSeenHandler_) certificateSeenHandler_();
  }

  // One connection and login, certificates judged as pinned_ says.
  bool openOnce(const FtpSettings& settings);
  // Stores the file as remoteName, renamed to renameTo (when not empty) by
  // the commands that follow the transfer.
  bool put(int fd, const QString& shownName, const QString& remoteName, const QString& renameTo,
           FtpTransferType type, bool* stored);
  // The last connection failed on a certificate this session judged.
  bool certificateRefused() const;

  CURLcode run();
  // Why a server that took up TLS for the login got nothing more: it would
  // not protect the data connections (PROT P refused), in words.
  QString filesNotProtected() const;
  bool dataRefusedForTls() const;
  // Logs in again (the log told why) and goes back to the current folder.
  bool reconnect(const QString& why);
  // A data connection that could not be opened, told once the request is
  // over (libcurl's own words name the answers it took out of step).
  void dataConnectionFailed();

  CURL* curl_ = nullptr;
  // The connection cache lives here, so the control connection survives
  // from one request to the next.
  CURLM* multi_ = nullptr;
  std::mutex multiLock_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  FtpSettings settings_;
  QStringList dir_;
  bool absolute_ = false;
  bool encrypted_ = false;
  bool tlsOffered_ = false;
  bool authSent_ = false;
  bool uploading_ = false;  // an upload request is in progress
  int lastReply_ = 0;         // the answer to the last command sent, 0 before it came
  QString lastReplyText_;
  QByteArray lastCommand_;   // its verb
  QList<Answer> answers_;    // of the current request
  int refusal_ = 0;
  Doing doing_ = Doing::Login;
  QString doingName_, doingOther_;
  CURLcode lastCode_ = CURLE_OK;
  std::atomic<bool> abortRequested_{false};
  bool aborted_ = false;
  QString lastError_;
  LogHandler log_;
  ProgressHandler progress_;
  QByteArray pendingIn_, pendingOut_;
  // Per request.
  QIODevice* upload_ = nullptr;
  QIODevice* uploadFile_ = nullptr;  // the file upload_ reads from
  bool uploadShortened_ = false;     // it ended before its size
  qint64 uploadSize_ = 0;
  QByteArray received_;
  qint64 receiveLimit_ = 0;  // bytes a listing may take
  bool receivedTooMuch_ = false;
  curl_slist* postQuote_ = nullptr;
  // A request has gone over the connection since open().
  bool reused_ = false;
  // TLS: only the certificate whose fingerprint is trusted_ is accepted,
  // whoever issued it and whatever name it carries; otherwise the usual
  // checks, libcurl's own.
  bool pinned_ = false;
  QString trusted_;
  FtpCertificate presented_;  // the last one refused by the checks, with why
  FtpCertificate seen_;       // the last one presented
  FtpCertificate untrusted_;
  bool storBegan_ = false;
  std::shared_ptr<FtpCertificateMemory> memory_ = std::make_shared<FtpCertificateMemory>();
  CertificateSeenHandler certificateSeenHandler_;
  bool certificateNews_ = false;
  // The final answer that waited on the encrypted control connection when
  // an upload's data connection closed after a failure, and whether it has
  // been looked for in the current request.
  QList<QByteArray> lateTlsAnswer_;
  bool lateTlsLooked_ = false;
  // What the handle asks of libcurl's logins (CURLUSESSL_...): to try TLS
  // only for the session's own login; a login libcurl makes by itself later
  // (after the connection was closed) as loginTlsWanted() says. The setting
  // changes only with no connection left to keep: libcurl does not reuse a
  // connection made under another one.
  long handleTls_ = CURLUSESSL_TRY;
  // The session's own login is under way.
  bool ownLogin_ = false;
  // libcurl closed the control connection: its next request logs in anew.
  bool controlLost_ = false;
  // A login libcurl was about to make by itself under "try TLS" was stopped
  // before it began (the server had closed the connection unnoticed).
  bool loginWithheld_ = false;
  // The connection's answers no longer match its commands (see takeLine).
  bool outOfStep_ = false;
  // The control connection's sockets (one, or two while two addresses of
  // the server's name are tried at once).
  QSet<curl_socket_t> controlSockets_;
};

CURLcode CurlFtpSession::sslContextCallback(CURL*, void* context, void* p) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  SSL_CTX_set_cert_verify_callback(ctx, &CurlFtpSession::verifyCallback, p);
  // Pinned, a certificate not trusted ends the handshake itself (libcurl
  // also refuses it by the verification result after the handshake).
  if (static_cast<CurlFtpSession*>(p)->pinned_) SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  return CURLE_OK;
}

int CurlFtpSession::verifyCallback(X509_STORE_CTX* store, void* p) {
  auto* self = static_cast<CurlFtpSession*>(p);
  // Runs for every handshake of the session that presents a certificate:
  // the control connection's and each data connection's not resumed.
  FtpCertificate cert = certificateOf(X509_STORE_CTX_get0_cert(store));
  self->seen_ = cert;
  if (!cert.isNull()) self->certificateShown();
  if (cert.isNull()) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  if (self->pinned_) {
    if (cert.sha256 == self->trusted_) return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    cert.problem = QStringLiteral("it is not the certificate trusted for this server");
    self->presented_ = cert;
    return 0;
  }
  const int ok = X509_verify_cert(store);
  if (ok <= 0) {
    cert.problem = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    self->presented_ = cert;
  }
  return ok;
}

int CurlFtpSession::debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* p) {
  auto* self = static_cast<CurlFtpSession*>(p);
  if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
  QByteArray& pending = type == CURLINFO_HEADER_IN ? self->pendingIn_ : self->pendingOut_;
  pending.append(data, qsizetype(size));
  qsizetype nl;
  while ((nl = pending.indexOf('\n')) >= 0) {
    QByteArray line = pending.left(nl);
    pending.remove(0, nl + 1);
    if (line.endsWith('\r')) line.chop(1);
    self->takeLine(type == CURLINFO_HEADER_IN, line);
  }
  return 0;
}

void CurlFtpSession::takeLine(bool incoming, const QByteArray& raw) {
  const QString line = QString::fromUtf8(raw);
  if (incoming) {
    if (raw.size() >= 4 && std::isdigit(uchar(raw[0])) && std::isdigit(uchar(raw[1])) &&
        std::isdigit(uchar(raw[2])) && raw[3] == ' ') {
      lastReply_ = raw.left(3).toInt();
      // A hostile server's line is cut to what a message can show.
      lastReplyText_ = line.left(200);
      if (answers_.size() < 64) answers_.append({lastCommand_, lastReply_, lastReplyText_});
      if ((lastCommand_ == "STOR" || lastCommand_ == "APPE") && lastReply_ < 400) storBegan_ = true;
      if (authSent_) {
        authSent_ = false;
        if (lastReply_ == 234) {
          encrypted_ = tlsOffered_ = true;
          certificateShown();
        }
      }
    }
  } else {
    // A command sent before the last one was answered: libcurl (7.88, after
    // a data connection that EPSV named could not be opened) then takes
    // each answer for the next command's. Nothing said on the connection
    // can be trusted any more.
    if (!lastCommand_.isEmpty() && lastReply_ == 0) outOfStep_ = true;
    lastCommand_ = raw.left(raw.indexOf(' ')).toUpper();
    lastReply_ = 0;
    lastReplyText_.clear();
    if (raw.startsWith("AUTH ")) authSent_ = true;
  }
  note(MaskFtpLogLine((incoming ? QStringLiteral("< ") : QStringLiteral("> ")) + line));
}

int CurlFtpSession::progressCallback(void* p, curl_off_t, curl_off_t, curl_off_t ultotal,
                                     curl_off_t ulnow) {
  auto* self = static_cast<CurlFtpSession*>(p);
  if (self->upload_ && self->progress_)
    self->progress_(qMin(qint64(ulnow), self->uploadSize_), self->uploadSize_);
  return self->abortRequested_ ? 1 : 0;
}

size_t CurlFtpSession::readCallback(char* buffer, size_t size, size_t count, void* p) {
  auto* self = static_cast<CurlFtpSession*>(p);
  if (!self->upload_) return 0;
  const qint64 got = self->upload_->read(buffer, qint64(size * count));
  if (got == 0 && self->uploadFile_ && self->uploadFile_->pos() < self->uploadSize_) {
    // The file ended before its size: it was cut short on this computer
    // while it went. The transfer is broken off, so that the part never
    // takes the file's name.
    self->uploadShortened_ = true;
    return CURL_READFUNC_ABORT;
  }
  return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

size_t CurlFtpSession::writeCallback(char* data, size_t size, size_t count, void* p) {
  auto* self = static_cast<CurlFtpSession*>(p);
  const qint64 n = qint64(size * count);
  if (self->received_.size() + n > self->receiveLimit_) {
    self->receivedTooMuch_ = true;
    return 0;  // ends the transfer with a write error
  }
  self->received_.append(data, qsizetype(n));
  return size * count;
}

void CurlFtpSession::closeHandle(bool sayGoodbye) {
  if (!curl_ && !multi_) return;
  if (!sayGoodbye && curl_) {
    curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(curl_, CURLOPT_VERBOSE, 0L);
  }
  // Closing the handles closes the connection; a live FTP connection says QUIT.
  {
    std::lock_guard<std::mutex> lock(multiLock_);
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }
  curl_easy_cleanup(curl_);
  curl_ = nullptr;
  if (postQuote_) {
    curl_slist_free_all(postQuote_);
    postQuote_ = nullptr;
  }
  pendingIn_.clear();
  pendingOut_.clear();
}

bool CurlFtpSession::checkReady() {
  refusal_ = 0;
  if (abortRequested_) {
    aborted_ = true;
    closeHandle(false);
    return fail(QStringLiteral("Aborted"));
  }
  if (!curl_) return fail(QStringLiteral("Not connected"));
  // A connection whose answers no longer match its commands is left for a
  // new one before anything else is asked.
  if (outOfStep_ && !reconnect(QStringLiteral("Logging in again."))) return false;
  if (controlLost_ && handleTls_ != loginTlsWanted()) settleLoginTls();
  return true;
}

long CurlFtpSession::loginTlsWanted() const {
  // A server that has shown a certificate (to this session or one sharing
  // its memory) gets TLS or nothing, files included; one that took up no
  // TLS at the session's own login gets none later either (a TLS turning up
  // then, with the files' protection refused, would let them go as plain
  // text while the log calls them encrypted).
  if (memory_->seen()) return CURLUSESSL_ALL;
  return handleTls_ == CURLUSESSL_ALL ? CURLUSESSL_ALL : CURLUSESSL_NONE;
}

void CurlFtpSession::settleLoginTls() {
  // libcurl logs in again by itself for the next request: with no
  // connection left to keep, its login is told what the session knows.
  handleTls_ = loginTlsWanted();
  curl_easy_setopt(curl_, CURLOPT_USE_SSL, handleTls_);
  if (handleTls_ == CURLUSESSL_ALL && !settings_.passive && FtpActiveTlsUnsupported()) {
    // As after an encrypted login of the session's own.
    curl_easy_setopt(curl_, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
  }
}

QByteArray CurlFtpSession::dirUrl(const QStringList& dir, bool absolute) const {
  QByteArray url = "ftp://";
  const QString host = settings_.host;
  if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
    url += '[' + host.toUtf8() + ']';
  else
    url += host.toUtf8();
  url += ':' + QByteArray::number(settings_.port) + '/';
  // "%2F" is how a URL says the path starts at the server's root.
  if (absolute) url += "%2F";
  for (const QString& part : dir) url += QUrl::toPercentEncoding(part) + '/';
  return url;
}

CURLcode CurlFtpSession::run() {
  // Our own loop instead of curl_easy_perform: short waits, so a stop or a
  // freshly connected data socket is noticed at once.
  if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  bool done = false;
  // libcurl does not always wait on a data connection it is opening: right
  // after the server has said something, wait only a moment, and longer the
  // longer nothing comes (a stop is still seen within 50 ms).
  int wait = 1;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl_) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (abortRequested_) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    long wanted = -1;
    curl_multi_timeout(multi_, &wanted);
    int ready = 0;
    curl_multi_poll(multi_, nullptr, 0, wanted >= 0 && wanted < wait ? int(wanted) : wait, &ready);
    wait = ready > 0 ? 1 : std::min(wait * 2, 50);
  }
  curl_multi_remove_handle(multi_, curl_);
  return result;
}

namespace {

int portOf(const sockaddr* address) {
  if (!address) return 0;
  if (address->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  if (address->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
  return 0;
}

}  // namespace

curl_socket_t CurlFtpSession::openSocketCallback(void* p, curlsocktype purpose, curl_sockaddr* address) {
  auto* self = static_cast<CurlFtpSession*>(p);
  // A control connection (to the server's own port; data connections go to
  // others) that libcurl opens by itself, under a handle that does not say
  // what the session knows of TLS: it could log in as plain text though the
  // server has shown a certificate. It is not made; the request is made
  // again under a handle that says it.
  const bool control = purpose == CURLSOCKTYPE_IPCXN && portOf(&address->addr) == self->settings_.port;
  if (control && !self->ownLogin_ && self->handleTls_ != self->loginTlsWanted()) {
    self->loginWithheld_ = true;
    self->controlLost_ = true;
    return CURL_SOCKET_BAD;
  }
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (control && fd != CURL_SOCKET_BAD) {
    self->controlSockets_.insert(fd);
    self->outOfStep_ = false;  // a new connection: its answers are its own
  }
  return fd;
}

int CurlFtpSession::closeSocketCallback(void* p, curl_socket_t fd) {
  auto* self = static_cast<CurlFtpSession*>(p);
  // The control connection is the one made to the server's own port; data
  // connections go to other ports, or come in (active mode). A connection
  // the server reset no longer knows its peer: the socket is told by its
  // number.
  const bool control = self->controlSockets_.remove(fd);
  // (Of two tried at once, to a name with two addresses, one is left.)
  if (control && self->controlSockets_.isEmpty()) self->controlLost_ = true;
  if (self->uploading_) {
    if (control) {
      self->readLateAnswer(fd);
    } else if (self->encrypted_) {
      // A data connection, closed first: a server that waits for its end
      // before it answers then can.
      const int closed = ::close(fd);
      self->peekLateTlsAnswer();
      return closed;
    }
  }
  return ::close(fd);
}

void CurlFtpSession::peekLateTlsAnswer() {
  // Only when the transfer has failed (libcurl then drops the control
  // connection unread), for a STOR taken up and not yet answered; a stop
  // does not wait. OpenSSL only: its TLS layer is the one read here.
  if (lateTlsLooked_ || abortRequested_ || !errorBuffer_[0] || !storBegan_ ||
      (lastCommand_ != "STOR" && lastCommand_ != "APPE") || lastReply_ >= 200 || !FtpCertificateTrustSupported())
    return;
  lateTlsLooked_ = true;
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(curl_, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
      info->backend != CURLSSLBACKEND_OPENSSL || !info->internals)
    return;
  // The control connection's TLS (libcurl's first socket), over the
  // control socket (libcurl's TLS reads through a layer of its own, so
  // OpenSSL does not know the socket).
  SSL* ssl = static_cast<SSL*>(info->internals);
  const curl_socket_t fd = controlSockets_.size() == 1 ? *controlSockets_.begin() : CURL_SOCKET_BAD;
  BIO* rbio = SSL_get_rbio(ssl);
  BIO* wbio = SSL_get_wbio(ssl);
  if (fd < 0 || !rbio || !wbio) return;
  BIO* direct = BIO_new_socket(fd, BIO_NOCLOSE);
  if (!direct) return;
  // libcurl's own input reads through the request it is ending: for this
  // look the TLS layer reads the socket itself. What it reads stays in the
  // layer, and a peek takes nothing out of it, so libcurl, should it go on
  // with the connection after all, still reads every answer.
  BIO_up_ref(rbio);
  BIO_up_ref(wbio);
  BIO_up_ref(direct);
  SSL_set0_rbio(ssl, direct);
  SSL_set0_wbio(ssl, direct);
  const int seconds = settings_.timeoutSeconds > 0 ? qMin(settings_.timeoutSeconds, 10) : 10;
  QElapsedTimer clock;
  clock.start();
  QByteArray got;
  while (clock.elapsed() < seconds * 1000 && !abortRequested_) {
    char buffer[4096];
    ERR_clear_error();
    const int n = SSL_peek(ssl, buffer, int(sizeof buffer));
    if (n > 0) {
      // One record: a server's answer comes whole in one (later records
      // cannot be looked at without taking this one).
      got = QByteArray(buffer, n);
      break;
    }
    const int error = SSL_get_error(ssl, n);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) break;
    pollfd pfd{fd, short(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    if (::poll(&pfd, 1, 50) < 0 && errno != EINTR) break;
  }
  ERR_clear_error();
  SSL_set0_rbio(ssl, rbio);
  SSL_set0_wbio(ssl, wbio);
  lateTlsAnswer_.clear();
  for (QByteArray line : got.left(got.lastIndexOf('\n') + 1).split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) lateTlsAnswer_.append(line);
  }
}

void CurlFtpSession::readLateAnswer(curl_socket_t fd) {
  // Only a STOR taken up and not yet answered; a stop does not wait. Over
  // TLS it was looked for as the data connection closed.
  if (abortRequested_ || encrypted_ || !storBegan_ || (lastCommand_ != "STOR" && lastCommand_ != "APPE") ||
      lastReply_ >= 200)
    return;
  // A server that cannot write answers right after it drops the data
  // connection; one that went away closes this one as well.
  const int seconds = settings_.timeoutSeconds > 0 ? qMin(settings_.timeoutSeconds, 10) : 10;
  QElapsedTimer clock;
  clock.start();
  QByteArray got;
  while (clock.elapsed() < seconds * 1000 && !abortRequested_ && got.size() < 4096) {
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;  // closed: no answer
    got.append(buffer, qsizetype(n));
    // Until a final answer's line is complete: three digits and a space.
    bool final = false;
    for (const QByteArray& line : got.left(got.lastIndexOf('\n') + 1).split('\n'))
      final = final || (line.size() >= 4 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
                        std::isdigit(uchar(line[2])) && line[3] == ' ');
    if (final) break;
  }
  QList<QByteArray> lines;
  qsizetype nl;
  while ((nl = got.indexOf('\n')) >= 0) {
    QByteArray line = got.left(nl);
    got.remove(0, nl + 1);
    if (line.endsWith('\r')) line.chop(1);
    lines.append(line);
  }
  takeLateAnswer(lines);
}

void CurlFtpSession::takeLateAnswer(const QList<QByteArray>& lines) {
  // Only a refusal is taken: a server that calls a transfer libcurl broke
  // off complete (it took the end of the connection for the end of the
  // file) holds less than the file.
  int code = 0;
  for (const QByteArray& line : lines)
    if (line.size() >= 4 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
        std::isdigit(uchar(line[2])) && line[3] == ' ')
      code = line.left(3).toInt();
  if (code < 400) return;
  for (const QByteArray& line : lines) takeLine(true, line);
}

bool CurlFtpSession::perform(Op op, const QByteArray& url) {
  curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl_, CURLOPT_DIRLISTONLY, op == Op::List ? 1L : 0L);
  if (op == Op::Upload) {
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
  } else {
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_NOBODY, op == Op::Probe ? 1L : 0L);
  }
  curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, postQuote_);
  // Lines a server sent beyond its answer wait in libcurl's reply cache, and
  // libcurl (before 8.6) reads them through a pointer into the previous
  // request's freed buffer when a request begins with its post-quote
  // commands (MKD, RNFR, DELE in the current folder). A command sent first
  // gives its reader the current buffer; "*": a refused NOOP does not fail
  // the request. Uploads and listings begin with the passive or active
  // address command, and a folder change with CWD: no NOOP there.
  curl_slist* noop = reused_ && op == Op::Probe && postQuote_ ? curl_slist_append(nullptr, "*NOOP") : nullptr;
  curl_easy_setopt(curl_, CURLOPT_QUOTE, noop);
  errorBuffer_[0] = 0;
  lastReply_ = 0;
  lastReplyText_.clear();
  lastCommand_.clear();
  answers_.clear();
  refusal_ = 0;
  received_.clear();
  receivedTooMuch_ = false;
  // A name takes at most a few hundred bytes on any server.
  receiveLimit_ = qint64(std::max(settings_.maxListedNames, 0)) * 1024 + 1024;
  uploading_ = op == Op::Upload;
  lateTlsAnswer_.clear();
  lateTlsLooked_ = false;
  loginWithheld_ = false;
  CURLcode rc = run();
  if (rc != CURLE_OK && loginWithheld_ && !abortRequested_) {
    // Nothing went: no connection was made. Once more, with libcurl's
    // login told what the session knows.
    settleLoginTls();
    loginWithheld_ = false;
    errorBuffer_[0] = 0;
    answers_.clear();
    lastReply_ = 0;
    lastReplyText_.clear();
    lastCommand_.clear();
    rc = run();
  }
  uploading_ = false;
  lastCode_ = rc;
  reused_ = true;
  // The answer that waited when the data connection closed, had libcurl
  // read none: as though it had come the usual way.
  if (rc != CURLE_OK && lastReply_ < 200 && storBegan_) takeLateAnswer(lateTlsAnswer_);
  lateTlsAnswer_.clear();
  tellCertificateNews();
  curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(noop);
  curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, nullptr);
  if (postQuote_) {
    curl_slist_free_all(postQuote_);
    postQuote_ = nullptr;
  }
  if (rc == CURLE_OK) return true;
  if (rc == CURLE_ABORTED_BY_CALLBACK && abortRequested_) {
    aborted_ = true;
    closeHandle(false);
    return fail(QStringLiteral("Aborted"));
  }
  lastError_ = describe(rc, lastReply_, lastReplyText_);
  // The server said no, and said it: the connection is still good (libcurl
  // logs in again by itself should it have closed it).
  switch (rc) {
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_PARTIAL_FILE:
      if (lastReply_ >= 400 && lastReply_ != 421) refusal_ = lastReply_;
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // The data connection was cut and the server said why (read before
      // the control connection closed): its answer, as though it had come
      // the usual way.
      if (op == Op::Upload && lastReply_ >= 400 && lastReply_ != 421 && lastReply_ != 426)
        refusal_ = lastReply_;
      break;
    default:
      break;
  }
  return false;
}

QString CurlFtpSession::during() const {
  switch (doing_) {
    case Doing::Login:
      return QString();
    case Doing::Folder:
      return QStringLiteral(" while opening the folder %1").arg(doingName_);
    case Doing::MakeDir:
      return QStringLiteral(" while making the folder %1").arg(doingName_);
    case Doing::Upload:
      return QStringLiteral(" while %1 was being sent").arg(doingName_);
    case Doing::Rename:
      return QStringLiteral(" while %1 was being renamed").arg(doingName_);
    case Doing::Delete:
      return QStringLiteral(" while %1 was being deleted").arg(doingName_);
    case Doing::List:
      return QStringLiteral(" while the folder was being listed");
  }
  return QString();
}

QString CurlFtpSession::describe(CURLcode rc, int code, const QString& answer) const {
  const QString whileDoing = during();
  const QString said = answer.isEmpty() ? QString() : QStringLiteral(" (") + answer + QStringLiteral(")");
  const QString detail = QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc));
  const int seconds = settings_.timeoutSeconds > 0 ? settings_.timeoutSeconds : 60;
  // libcurl logged in again by itself within the request (the connection
  // before was closed), and TLS was refused: for the login, or the files.
  if (rc == CURLE_USE_SSL_FAILED) {
    const Answer* auth = answerTo("AUTH");
    return auth && auth->code == 234 ? filesNotProtected() : tlsDropped();
  }
  // The server's own answer says best what went wrong.
  if (code >= 400) {
    switch (code) {
      case 421:
        return QStringLiteral("The server closed the connection%1%2.").arg(whileDoing, said);
      case 425:
        return QStringLiteral("The server could not open the data connection%1%2.").arg(whileDoing, said);
      case 426:
        return QStringLiteral("The server broke off the transfer%1%2.").arg(whileDoing, said);
      case 451:
        // Servers answer so when their disk fills while a file is written.
        if (doing_ == Doing::Upload)
          return QStringLiteral("The server could not write %1%2: most often its disk is full, or the account's "
                                "space is used up.")
              .arg(doingName_, said);
        break;
      case 452:
        if (doing_ == Doing::Upload)
          return QStringLiteral("The server has no room for %1: its disk is full%2.").arg(doingName_, said);
        return QStringLiteral("The server has no room left: its disk is full%1.").arg(said);
      case 552:
        if (doing_ == Doing::Upload)
          return QStringLiteral("The server has no room for %1: the account's space (its quota) is used up, or its "
                                "disk is full%2.")
              .arg(doingName_, said);
        return QStringLiteral("The server has no room left: the account's space (its quota) is used up, or its "
                              "disk is full%1.")
            .arg(said);
      default:
        break;
    }
    if (rc == CURLE_LOGIN_DENIED || doing_ == Doing::Login || code == 530)
      return QStringLiteral("The server refused the login%1: check the user name and the password.").arg(said);
    switch (doing_) {
      case Doing::Folder:
        return QStringLiteral("The server refused to open the folder %1%2.").arg(doingName_, said);
      case Doing::MakeDir:
        return QStringLiteral("The server refused to make the folder %1%2.").arg(doingName_, said);
      case Doing::Upload:
        return QStringLiteral("The server refused to store %1%2: the account may not write there, or the server "
                              "does not allow the name.")
            .arg(doingName_, said);
      case Doing::Rename:
        return QStringLiteral("The server refused to rename %1 to %2%3.").arg(doingName_, doingOther_, said);
      case Doing::Delete:
        return QStringLiteral("The server refused to delete %1%2.").arg(doingName_, said);
      case Doing::List:
        return QStringLiteral("The server refused to list the folder%1.").arg(said);
      case Doing::Login:
        break;
    }
  }
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return QStringLiteral("The server name %1 could not be found.").arg(settings_.host);
    case CURLE_COULDNT_CONNECT:
      if (doing_ == Doing::Login)
        return QStringLiteral("The server refused the connection: nothing answers on %1 port %2.")
            .arg(settings_.host)
            .arg(settings_.port);
      return QStringLiteral("The server refused the data connection%1.").arg(whileDoing);
    case CURLE_OPERATION_TIMEDOUT:
      return QStringLiteral("The server did not answer for %1%2.")
          .arg(seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds), whileDoing);
    case CURLE_LOGIN_DENIED:
      return QStringLiteral("The server refused the login: check the user name and the password.");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return QStringLiteral("The server closed the connection%1.").arg(whileDoing);
    case CURLE_WEIRD_SERVER_REPLY:
      return QStringLiteral("The server's answer was not one of an FTP server%1.").arg(whileDoing);
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
      return QStringLiteral("The server could not open the data connection back to this computer%1: passive "
                            "mode may help.")
          .arg(whileDoing);
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
      return QStringLiteral("The server's answer to the passive-mode request could not be used%1.").arg(whileDoing);
    case CURLE_PEER_FAILED_VERIFICATION:
      if (!presented_.isNull() && doing_ != Doing::Login)
        return QStringLiteral("The server presented another certificate on the data connection%1 (%2): nothing "
                              "was sent over it.")
            .arg(whileDoing, presented_.problem);
      if (!FtpCertificateTrustSupported())
        return QStringLiteral("The server's certificate is not trusted: %1 (this libcurl does not use OpenSSL, so "
                              "the certificate cannot be shown here to be trusted).")
            .arg(detail);
      return QStringLiteral("The server's certificate is not trusted: %1").arg(detail);
    case CURLE_SSL_CONNECT_ERROR:
      if (!presented_.isNull() && doing_ != Doing::Login)
        return QStringLiteral("The server presented another certificate on the data connection%1 (%2): nothing "
                              "was sent over it.")
            .arg(whileDoing, presented_.problem);
      return QStringLiteral("The encrypted connection could not be set up%1: %2").arg(whileDoing, detail);
    default:
      return detail;
  }
}

const CurlFtpSession::Answer* CurlFtpSession::answerTo(const char* command) const {
  for (const Answer& a : answers_)
    if (a.command == command) return &a;
  return nullptr;
}

bool CurlFtpSession::refused(const Answer& answer) {
  refusal_ = answer.code;
  lastError_ = describe(CURLE_QUOTE_ERROR, answer.code, answer.text);
  return false;
}

bool CurlFtpSession::certificateRefused() const {
  return !presented_.isNull() &&
         (lastCode_ == CURLE_PEER_FAILED_VERIFICATION || lastCode_ == CURLE_SSL_CONNECT_ERROR);
}

bool CurlFtpSession::open(const FtpSettings& settings) {
  untrusted_ = {};
  tlsOffered_ = false;
  trusted_ = settings.trustedCertificate.trimmed().toUpper();
  // The trusted certificate first: a server that still presents it is
  // reached with one connection.
  pinned_ = !trusted_.isEmpty() && FtpCertificateTrustSupported();
  if (openOnce(settings)) return true;
  if (pinned_ && certificateRefused()) {
    // Another certificate: it may be one that checks out.
    pinned_ = false;
    if (openOnce(settings)) return true;
  }
  if (lastCode_ == CURLE_PEER_FAILED_VERIFICATION || certificateRefused()) {
    untrusted_ = !presented_.isNull() ? presented_ : seen_;
    if (untrusted_.problem.isEmpty()) untrusted_.problem = QString::fromUtf8(errorBuffer_);
    if (!untrusted_.isNull()) {
      lastError_ = (trusted_.isEmpty()
                        ? QStringLiteral("The server's certificate could not be checked: %1.")
                        : QStringLiteral("The server presented another certificate than the one trusted for this "
                                         "profile, and it could not be checked: %1."))
                       .arg(untrusted_.problem) +
                   QStringLiteral(" Nothing else was sent: no user name, no password.");
    }
  }
  return false;
}

bool CurlFtpSession::openOnce(const FtpSettings& settings) {
  closeHandle(false);
  outOfStep_ = false;
  controlLost_ = false;
  loginWithheld_ = false;
  abortRequested_ = false;
  aborted_ = false;
  encrypted_ = false;
  authSent_ = false;
  lastError_.clear();
  settings_ = settings;
  reused_ = false;
  dir_.clear();
  absolute_ = false;
  refusal_ = 0;
  presented_ = {};
  seen_ = {};
  lastCode_ = CURLE_OK;
  doing(Doing::Login);
  if (!isPlainHost(settings.host)) return fail(QStringLiteral("Invalid host name"));
  if (settings.port < 1 || settings.port > 65535) return fail(QStringLiteral("Invalid port"));

  curl_ = curl_easy_init();
  {
    std::lock_guard<std::mutex> lock(multiLock_);
    multi_ = curl_multi_init();
  }
  if (!curl_ || !multi_) {
    closeHandle(false);
    return fail(QStringLiteral("Out of memory"));
  }
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1L);
  CURL* c = curl_;
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &CurlFtpSession::debugCallback);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlFtpSession::progressCallback);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &CurlFtpSession::readCallback);
  curl_easy_setopt(c, CURLOPT_READDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlFtpSession::writeCallback);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &CurlFtpSession::closeSocketCallback);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &CurlFtpSession::openSocketCallback);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);

  // No user name: an anonymous login (libcurl's default) rather than an
  // empty USER that every server refuses.
  if (!settings.userName.isEmpty()) {
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray pass = settings.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());  // libcurl copies strings
    curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
  }

  // Explicit TLS whenever the server offers it; the certificate must check
  // out, or be the very one the user trusted for this server. A server that
  // has shown a certificate (trusted or not, to the profile or to this
  // session on any of its connections) never gets plain text: one that stops
  // offering TLS may be someone in between.
  const bool requireTls =
      settings.requireEncryption || !trusted_.isEmpty() || settings.certificateSeen || memory_->seen();
  handleTls_ = requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY;
  curl_easy_setopt(c, CURLOPT_USE_SSL, handleTls_);
  curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The fingerprint names the one certificate: its names do not matter.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, pinned_ ? 0L : 2L);
  if (FtpCertificateTrustSupported() &&
      curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &CurlFtpSession::sslContextCallback) == CURLE_OK)
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, this);
  else
    pinned_ = false;  // then nothing but the usual checks
  if (pinned_) {
    // Only the trusted certificate is accepted: no authority's list is read
    // (libcurl would read it again for every data connection).
    curl_easy_setopt(c, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  } else if (!settings.caFile.isEmpty()) {
    const QByteArray ca = QFile::encodeName(settings.caFile);
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
  }

  // A passive reply may name another host; the data connection goes only to
  // the server we are talking to.
  curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(c, CURLOPT_FTPPORT, settings.passive ? nullptr : "-");
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, 0L);

  const long timeout = settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 60;
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
  curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);

  ownLogin_ = true;
  const bool loggedIn = perform(Op::Probe, dirUrl({}, false));
  ownLogin_ = false;
  if (!loggedIn) {
    if (lastCode_ == CURLE_USE_SSL_FAILED) {
      lastError_ = encrypted_ ? filesNotProtected() : tlsDropped();
    }
    closeHandle(false);
    return false;
  }
  if (encrypted_) {
    // The login went over TLS: the files go only over data connections
    // that are encrypted too. libcurl, asked only to try TLS, goes on after
    // a refused PROT P and sends them as plain text.
    const Answer* prot = answerTo("PROT");
    if (!prot || prot->code / 100 != 2) {
      lastError_ = filesNotProtected();
      closeHandle(false);
      return false;
    }
  }
  if (!pinned_) {
    // The login's certificate checked out by the usual checks: the data
    // connections get those same checks from libcurl alone, which keeps the
    // authorities' list read once (it reads it for every connection while
    // the program looks at the handshakes itself).
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, static_cast<curl_ssl_ctx_callback>(nullptr));
  }
  if (encrypted_) {
    note(QStringLiteral("The connection is encrypted (TLS)."));
    if (pinned_) note(QStringLiteral("The server's certificate is the one trusted for this profile (SHA-256 %1).").arg(trusted_));
    if (!settings.passive && FtpActiveTlsUnsupported()) {
      // Active mode would send the files unprotected, or not at all.
      curl_easy_setopt(c, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
      note(QStringLiteral("Encrypted files are sent in passive mode: this libcurl cannot encrypt active data connections."));
    }
  } else
    note(QStringLiteral("The connection is not encrypted: the password and the files are sent as plain text."));
  return true;
}

bool CurlFtpSession::changeDir(const QString& path) {
  if (!checkReady()) return false;
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QStringList dir = dir_;
  bool absolute = absolute_;
  if (p.startsWith(QLatin1Char('/'))) {
    absolute = true;
    dir.clear();
  }
  for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..") && !dir.isEmpty() && dir.last() != QLatin1String("..")) {
      dir.removeLast();
      continue;
    }
    if (part != QLatin1String("..") && !IsPlainRemoteName(part))
      return fail(QStringLiteral("Invalid folder name: %1").arg(part));
    dir.append(part);
  }
  doing(Doing::Folder, path);
  if (!perform(Op::Probe, dirUrl(dir, absolute))) return false;
  dir_ = dir;
  absolute_ = absolute;
  return true;
}

bool CurlFtpSession::changeDirUp() { return changeDir(QStringLiteral("..")); }

bool CurlFtpSession::makeDir(const QString& name) {
  if (!checkReady()) return false;
  if (!IsPlainRemoteName(name)) return fail(QStringLiteral("Invalid folder name: %1").arg(name));
  // "*": a refused MKD must not make libcurl drop the control connection.
  postQuote_ = curl_slist_append(nullptr, ("*MKD " + name.toUtf8()).constData());
  doing(Doing::MakeDir, name);
  if (!perform(Op::Probe, dirUrl(dir_, absolute_))) return false;
  const Answer* mkd = answerTo("MKD");
  if (!mkd) return fail(QStringLiteral("Could not make the folder %1").arg(name));
  if (mkd->code >= 400) return refused(*mkd);
  return true;
}

bool CurlFtpSession::renameFile(const QString& from, const QString& to) {
  if (!checkReady()) return false;
  for (const QString& name : {from, to})
    if (!IsPlainRemoteName(name)) return fail(QStringLiteral("Invalid file name: %1").arg(name));
  // "*": a refusal is read from the answers, and keeps the connection.
  postQuote_ = curl_slist_append(nullptr, ("*RNFR " + from.toUtf8()).constData());
  postQuote_ = curl_slist_append(postQuote_, ("*RNTO " + to.toUtf8()).constData());
  doing(Doing::Rename, from, to);
  if (!perform(Op::Probe, dirUrl(dir_, absolute_))) return false;
  const Answer* rnfr = answerTo("RNFR");
  const Answer* rnto = answerTo("RNTO");
  if (!rnfr || !rnto) return fail(QStringLiteral("The server did not answer the renaming of %1.").arg(from));
  if (rnfr->code >= 400) return refused(*rnfr);
  if (rnto->code >= 400) return refused(*rnto);
  if (rnfr->code != 350 || rnto->code / 100 != 2)
    return refused({rnto->command, 550, rnto->text});  // an answer that is no success
  return true;
}

bool CurlFtpSession::deleteFile(const QString& name) {
  if (!checkReady()) return false;
  if (!IsPlainRemoteName(name)) return fail(QStringLiteral("Invalid file name: %1").arg(name));
  postQuote_ = curl_slist_append(nullptr, ("*DELE " + name.toUtf8()).constData());
  doing(Doing::Delete, name);
  if (!perform(Op::Probe, dirUrl(dir_, absolute_))) return false;
  const Answer* dele = answerTo("DELE");
  if (!dele) return fail(QStringLiteral("The server did not answer the deleting of %1.").arg(name));
  if (dele->code >= 400) return refused(*dele);
  return true;
}

QString CurlFtpSession::tlsDropped() const {
  if (settings_.requireEncryption)
    return QStringLiteral("The server does not offer encryption (TLS), which this profile requires.");
  if (!trusted_.isEmpty())
    return QStringLiteral("The server no longer offers encryption (TLS), though it showed a certificate trusted "
                          "for this profile: nothing is sent as plain text.");
  const QString advice = QStringLiteral(
      " Should the server really have stopped offering TLS, clear \"Require encryption (TLS)\" in the profile's "
      "settings.");
  if (settings_.certificateSeen)
    return QStringLiteral("The server no longer offers encryption (TLS), though it showed a certificate to this "
                          "profile before: nothing is sent as plain text, no user name, no password.") +
           advice;
  return QStringLiteral("The server no longer offers encryption (TLS), though it showed a certificate earlier in "
                        "this publication: nothing is sent as plain text, no user name, no password.") +
         advice;
}

QString CurlFtpSession::filesNotProtected() const {
  const Answer* prot = answerTo("PROT");
  return QStringLiteral("The server encrypted the login but refused to encrypt the connections that carry the "
                        "files (%1): no file is sent as plain text.")
      .arg(prot && !prot->text.isEmpty() ? prot->text : QStringLiteral("no answer to PROT P"));
}

bool CurlFtpSession::dataRefusedForTls() const {
  // Only a data connection refused before any byte of the file went over it:
  // the server said so (522: it would not take the connection's TLS,
  // typically a session it does not count as resuming the control
  // connection's: vsftpd by default, and this libcurl may offer it an
  // already used TLS 1.3 ticket), or the handshake itself failed. A transfer
  // broken off later (a full disk, a server gone, 426) is not sent again by
  // itself: the server may have taken megabytes of it.
  // A data connection EPSV named that could not be opened (its handshake
  // failed, or the connection itself) is one more: libcurl then falls out
  // of step with the answers before any byte of the file goes.
  if (!encrypted_ || abortRequested_ || !curl_) return false;
  return lastReply_ == 522 || (lastCode_ == CURLE_SSL_CONNECT_ERROR && lastReply_ < 400) || outOfStep_;
}

void CurlFtpSession::dataConnectionFailed() {
  if (!outOfStep_) return;
  lastError_ = encrypted_ ? QStringLiteral("The server refused the encrypted data connection%1.").arg(during())
                          : QStringLiteral("The server could not open the data connection%1.").arg(during());
  refusal_ = 0;
}

bool CurlFtpSession::reconnect(const QString& why) {
  note(why);
  const QStringList dir = dir_;
  const bool absolute = absolute_;
  const FtpSettings settings = settings_;
  if (!open(settings)) return false;
  if (dir.isEmpty() && !absolute) return true;
  return changeDir((absolute ? QStringLiteral("/") : QString()) + dir.join(QLatin1Char('/')));
}

bool CurlFtpSession::putFile(const QString& localPath, const QString& remoteName,
                             FtpTransferType type) {
  if (!checkReady()) return false;
  if (!IsPlainRemoteName(remoteName))
    return fail(QStringLiteral("Invalid file name: %1").arg(remoteName));
  const FileHandle in(::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!in.isOpen()) return fail(QStringLiteral("Cannot read %1: %2").arg(localPath, QString::fromLocal8Bit(std::strerror(errno))));
  // Messages name the file as the server knows it.
  return putOpenFile(in.get(), remoteName, remoteName, type);
}

bool CurlFtpSession::put(int fd, const QString& shownName, const QString& remoteName, const QString& renameTo,
                         FtpTransferType type, bool* stored) {
  *stored = false;
  if (!checkReady()) return false;
  if (!IsPlainRemoteName(remoteName)) return fail(QStringLiteral("Invalid file name: %1").arg(remoteName));
  if (!renameTo.isEmpty() && !IsPlainRemoteName(renameTo))
    return fail(QStringLiteral("Invalid file name: %1").arg(renameTo));
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return fail(QStringLiteral("Cannot read %1: not a regular file").arg(shownName));
  storBegan_ = false;
  for (int attempt = 0;; ++attempt) {
    doing(Doing::Upload, shownName);
    QFile file;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
      return fail(QStringLiteral("Cannot read %1: %2").arg(shownName, file.errorString()));
    uploadSize_ = file.size();
    CrLfToLfReader text(&file);
    if (type == FtpTransferType::Ascii) {
      // In text mode libcurl puts a CR before every LF itself; our files already
      // end their lines with CR LF, so give it bare LFs to send exactly one CR.
      text.open(QIODevice::ReadOnly);
      upload_ = &text;
      uploadFile_ = &file;
      curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
    } else {
      upload_ = &file;
      uploadFile_ = &file;
      curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, curl_off_t(uploadSize_));
    }
    curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, type == FtpTransferType::Ascii ? 1L : 0L);
    if (!renameTo.isEmpty()) {
      // "*": a refused rename is read from the answers, and keeps the
      // connection; libcurl sends these only after a transfer that worked.
      postQuote_ = curl_slist_append(nullptr, ("*RNFR " + remoteName.toUtf8()).constData());
      postQuote_ = curl_slist_append(postQuote_, ("*RNTO " + renameTo.toUtf8()).constData());
    }
    uploadShortened_ = false;
    const bool ok = perform(Op::Upload, dirUrl(dir_, absolute_) + QUrl::toPercentEncoding(remoteName));
    // Its final answer (after "150"): the file is whole on the server.
    *stored = !uploadShortened_ && std::any_of(answers_.begin(), answers_.end(), [](const Answer& a) {
      return a.command == "STOR" && a.code / 100 == 2;
    });
    if (*stored && progress_) progress_(uploadSize_, uploadSize_);
    upload_ = nullptr;
    uploadFile_ = nullptr;
    uploadSize_ = 0;
    if (uploadShortened_) {
      uploadShortened_ = false;
      refusal_ = 0;
      return fail(
          QStringLiteral("%1 was cut short on this computer while it was being sent: the server holds only part of it.")
              .arg(shownName));
    }
    if (ok && !renameTo.isEmpty()) {
      doing(Doing::Rename, remoteName, renameTo);
      const Answer* rnfr = answerTo("RNFR");
      const Answer* rnto = answerTo("RNTO");
      if (!rnfr || !rnto)
        return fail(QStringLiteral("The server did not answer the renaming of %1.").arg(remoteName));
      if (rnfr->code >= 400) return refused(*rnfr);
      if (rnto->code >= 400) return refused(*rnto);
      if (rnfr->code != 350 || rnto->code / 100 != 2) return refused({rnto->command, 550, rnto->text});
      return true;
    }
    if (!ok && *stored && !renameTo.isEmpty()) {
      // Cut while renaming: said as the rename's failure.
      doing(Doing::Rename, remoteName, renameTo);
      lastError_ = describe(lastCode_, lastReply_, lastReplyText_);
      return false;
    }
    if (!ok) dataConnectionFailed();
    if (ok || *stored || attempt > 0 || !dataRefusedForTls()) return ok;
    // A fresh login brings fresh TLS sessions; the file is sent once more.
    if (!reconnect(QStringLiteral("The server refused the encrypted data connection: logging in again."))) return false;
  }
}

bool CurlFtpSession::list(QStringList* names) {
  if (!checkReady()) return false;
  const QString tooMany = QStringLiteral("The folder listing holds more than %1 names").arg(settings_.maxListedNames);
  for (int attempt = 0;; ++attempt) {
    doing(Doing::List);
    curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 0L);
    if (perform(Op::List, dirUrl(dir_, absolute_))) break;
    if (receivedTooMuch_) {
      received_.clear();
      return fail(tooMany);
    }
    dataConnectionFailed();
    if (attempt > 0 || !dataRefusedForTls() ||
        !reconnect(QStringLiteral("The server refused the encrypted data connection: logging in again.")))
      return false;
  }
  QStringList found;
  for (QByteArray line : received_.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    if (found.size() == settings_.maxListedNames) {
      received_.clear();
      return fail(tooMany);
    }
    found.append(QString::fromUtf8(line));
  }
  received_.clear();
  if (names) *names = std::move(found);
  return true;
}

}  // namespace

std::unique_ptr<FtpSession> createFtpSession() { return std::make_unique<CurlFtpSession>(); }

}  // namespace tavolin
