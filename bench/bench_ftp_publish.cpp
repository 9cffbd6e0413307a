// Publishing many small files to a local vsftpd: the program's own upload
// (TFtpUpload over the libcurl session, as the state window runs it) timed
// beside `lftp -e 'mirror -R'` of the same files to the same server, run right
// after it in the same iteration; and the state window's lag behind the
// transfer.
//
//   bench_ftp_publish [--files N] [benchmark options]     (root: vsftpd needs it)
//
// The files (N, 500 by default): two thirds pages of about 2 KB with CR LF
// line ends, the rest binary pictures of 1 to 4 KB in images/, as a site's
// publication holds them.
// Cases:
//   plain         vsftpd without TLS;
//   tls           vsftpd requiring TLS on the login and on every data
//                 connection, with a self-signed certificate: the program
//                 trusts it by its fingerprint (BENCH_FTP_CAFILE=1: checks
//                 it as an authority's instead), lftp with its checks off;
//   changed_plain, changed_tls  changed files only after one edit: the
//                 program sends the edited page (its record says what the
//                 server holds), lftp mirrors the whole folder again;
//   state_window  the publication through the state window (offscreen): the
//                 time from the server's last reply to the window showing the
//                 end of the publication ("Publishing Completed ! " and then
//                 the closing words, which name every file as sent).
// The program publishes as the publishing dialog has it: to a place with a
// record (here one that has received nothing, so files go straight to
// their names), over as many connections as it opens (BENCH_FTP_CONNECTIONS
// sets how many; BENCH_FTP_ACTIVE=1 uses active mode). lftp mirrors with
// its defaults: one transfer at a time.
// A busy machine's noise: each transfer case runs seven iterations, the two
// taking turns to go first right after each other, so that a slow moment
// falls on both alike; their medians are judged, and the load is printed
// beside them.
// Counters: program_ms, lftp_ms (medians), program_to_lftp (median of the
// per-iteration quotients), files, load1 (the last minute's load average);
// state_window: lag_ms (the largest of its iterations), lines (of the
// window's log).
// Goals, checked: the program no slower than lftp (program_to_lftp <= 1), the
// window within 300 ms of the last reply. After every run each file is
// compared byte for byte with what the server holds (lftp's too); a run that
// finds a file missing or different stops with an error, and the bench fails.

#include "BenchCheck.h"
#include "common/LoopbackPorts.h"
#include "common/TestWaits.h"

#include "forms/publishing/wPublishState.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwFtpUpload.h"
#include "publish/cwPublishInfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <unistd.h>


namespace tavolin::bench {
namespace {

int fileCount = 500;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files to publish, below one folder as lftp mirrors it: pages at the
// top, pictures in images/.
struct Files {
  QString folder;
  QStringList pages, pictures;  // names
  bool make(const QString& where) {
    folder = where;
    QRandomGenerator random(97);
    const int pageCount = fileCount * 2 / 3;
    for (int i = 0; i < fileCount; ++i) {
      QByteArray bytes;
      if (i < pageCount) {
        bytes = "<html><head><title>page " + QByteArray::number(i) + "</title></head><body>\r\n";
        while (bytes.size() < 2000) bytes += "<p>Some words of page " + QByteArray::number(i) + ".</p>\r\n";
        bytes += "</body></html>\r\n";
        pages << QStringLiteral("p%1.html").arg(i, 3, 10, QLatin1Char('0'));
        if (!writeFile(folder + pages.last(), bytes)) return false;
      } else {
        bytes = "GIF89a";
        const int size = 1000 + int(random.bounded(3000));
        while (bytes.size() < size) bytes += char(random.bounded(256));
        pictures << QStringLiteral("i%1.gif").arg(i, 3, 10, QLatin1Char('0'));
        if (!writeFile(folder + QStringLiteral("images/") + pictures.last(), bytes)) return false;
      }
    }
    return true;
  }
  void fill(TSitePublishInfo* job) const {
    job->Clear();
    job->PictureSubFolder = QStringLiteral("images");
    for (const QString& p : pages) job->AddRootFile(folder + p, p);
    for (const QString& p : pictures) job->Add(TPublishList::Pictures, folder + QStringLiteral("images/") + p, p);
  }
  // Every file under remote, byte for byte.
  bool arrived(const QString& remote) const {
    for (const QString& p : pages)
      if (readFile(remote + p) != readFile(folder + p)) return false;
    for (const QString& p : pictures)
      if (readFile(remote + QStringLiteral("images/") + p) != readFile(folder + QStringLiteral("images/") + p))
        return false;
    return true;
  }
};

// The machine's load over the last minute, as uptime shows it.
double loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

bool greets(int port) { return test::loopbackGreeting(port).startsWith("220"); }

// vsftpd on 127.0.0.1 for anonymous uploads into pub/; with TLS required on
// the login and on every data connection. Ends with the object (or after
// ten minutes at the latest).
class Vsftpd {
 public:
  explicit Vsftpd(bool tls) {
    if (!QFileInfo(QStringLiteral("/usr/sbin/vsftpd")).isExecutable()) {
      problem_ = "vsftpd is not installed";
      return;
    }
    if (::geteuid() != 0) {
      problem_ = "vsftpd needs root";
      return;
    }
    work_ = dir_.path() + QStringLiteral("/");
    const QString anonRoot = work_ + QStringLiteral("root/");
    pub_ = anonRoot + QStringLiteral("pub/");
    QDir().mkpath(pub_);
    QFile::setPermissions(pub_, QFileDevice::Permissions(0x7777));
    QDir().mkpath(work_ + QStringLiteral("empty"));
    if (tls) {
      QProcess ssl;
      ssl.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                 "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", work_ + "key.pem",
                 "-out", work_ + "cert.pem"});
      if (!ssl.waitForFinished(20000) || ssl.exitCode() != 0) {
        problem_ = "openssl could not make a certificate";
        return;
      }
      QProcess print;
      print.start(QStringLiteral("openssl"),
                  {"x509", "-in", work_ + "cert.pem", "-noout", "-fingerprint", "-sha256"});
      print.waitForFinished(20000);
      const QString out = QString::fromUtf8(print.readAllStandardOutput()).trimmed();
      fingerprint_ = out.mid(out.indexOf(QLatin1Char('=')) + 1).toUpper();
    }
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
      const int port = test::freeLoopbackPort();
      QFile f(work_ + QStringLiteral("vsftpd.conf"));
      if (!f.open(QIODevice::WriteOnly)) break;
      QTextStream out(&f);
      out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
          << "\nbackground=NO\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
             "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\n"
             "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\nanon_root="
          << anonRoot << "\nsecure_chroot_dir=" << work_ << "empty\nidle_session_timeout=60\n"
          << "data_connection_timeout=30\nmax_per_ip=0\nmax_clients=0\n";
      if (tls)
        out << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
               "require_ssl_reuse=NO\nrsa_cert_file="
            << work_ << "cert.pem\nrsa_private_key_file=" << work_ << "key.pem\n";
      f.close();
      process_ = std::make_unique<QProcess>();
      process_->setProcessChannelMode(QProcess::MergedChannels);
      process_->setStandardOutputFile(work_ + QStringLiteral("server.err"));
      process_->start(QStringLiteral("timeout"), {QStringLiteral("600"), QStringLiteral("/usr/sbin/vsftpd"),
                                                 work_ + QStringLiteral("vsftpd.conf")});
      // Ready when it greets, however long a busy machine takes; a port
      // another took meanwhile ends it at once.
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < test::kReadyWaitMs && process_->state() != QProcess::NotRunning) {
        if (greets(port)) {
          port_ = port;
          break;
        }
        process_->waitForFinished(50);
      }
      if (port_ == 0) stop();
    }
    if (port_ == 0 && problem_.empty()) problem_ = "vsftpd did not start";
  }
  ~Vsftpd() { stop(); }
  void stop() {
    if (!process_) return;
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
      process_->kill();
      process_->waitForFinished(3000);
    }
    process_.reset();
  }
  const char* problem() const { return problem_.empty() ? nullptr : problem_.c_str(); }
  int port() const { return port_; }
  QString pub() const { return pub_; }  // the server's folder of "pub", ends with "/"
  QString fingerprint() const { return fingerprint_; }
  QString certFile() const { return work_ + QStringLiteral("cert.pem"); }
  // A fresh folder below pub/ that the server may write into.
  QString freshFolder(const QString& name) const {
    QDir().mkpath(pub_ + name);
    QFile::setPermissions(pub_ + name, QFileDevice::Permissions(0x7777));
    return name;
  }

 private:
  QTemporaryDir dir_;
  QString work_, pub_, fingerprint_;
  std::string problem_;
  int port_ = 0;
  std::unique_ptr<QProcess> process_;
};

TFTPProfile profileFor(const Vsftpd& server, const QString& folder) {
  TFTPProfile profile;
  profile.Name = QStringLiteral("bench");
  profile.Host = QStringLiteral("127.0.0.1");
  profile.Port = server.port();
  profile.UserName = QStringLiteral("anonymous");
  profile.Password = QStringLiteral("bench@example.invalid");
  // BENCH_FTP_ACTIVE=1: the server connects back for each file.
  profile.Passive = !qEnvironmentVariableIsSet("BENCH_FTP_ACTIVE");
  profile.RemoteFolder = QStringLiteral("pub/") + folder;
  if (!qEnvironmentVariableIsSet("BENCH_FTP_CAFILE")) profile.TrustedCertificate = server.fingerprint();
  return profile;
}

// lftp mirrors the files' folder into pub/folder; false when it failed.
bool lftpMirror(const Vsftpd& server, const Files& files, const QString& folder, bool tls) {
  QString script = tls ? QStringLiteral("set ftp:ssl-force yes; set ftp:ssl-protect-data yes; "
                                        "set ssl:verify-certificate no; ")
                       : QStringLiteral("set ftp:ssl-allow no; ");
  script += QStringLiteral("set net:max-retries 1; set net:timeout 20; mirror -R %1 pub/%2; quit")
                .arg(files.folder, folder);
  QProcess lftp;
  lftp.setProcessChannelMode(QProcess::MergedChannels);
  lftp.start(QStringLiteral("lftp"), {QStringLiteral("-u"), QStringLiteral("anonymous,bench@example.invalid"),
                                      QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"),
                                      script, QStringLiteral("127.0.0.1")});
  if (!lftp.waitForFinished(300000)) {
    lftp.kill();
    lftp.waitForFinished();
    return false;
  }
  return lftp.exitStatus() == QProcess::NormalExit && lftp.exitCode() == 0;
}

Files& theFiles() {
  static QTemporaryDir dir;
  static Files files;
  static bool made = false;
  if (!made) made = files.make(dir.path() + QStringLiteral("/site/"));
  return files;
}

void transfer(benchmark::State& state, bool tls) {
  Vsftpd server(tls);
  if (!Check(state, server.problem() == nullptr, server.problem() ? server.problem() : "")) return;
  if (!Check(state, !QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty(), "lftp is not installed"))
    return;
  const Files& files = theFiles();
  if (!Check(state, files.pages.size() + files.pictures.size() == fileCount, "the files could not be made")) return;
  std::vector<double> program, lftp, quotient;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const QString ours = server.freshFolder(QStringLiteral("program%1").arg(run));
    const QString theirs = QStringLiteral("lftp%1").arg(run);
    TSitePublishInfo job;
    files.fill(&job);
    // As the publishing dialog sends it: to a place whose record is kept,
    // over as many connections as the program opens.
    const TFTPProfile profile = profileFor(server, ours);
    job.Place = FtpPlace(profile);
    auto session = createFtpSession();
    TFtpUpload upload(&job, profile, session.get());
    upload.SessionFactory = [] { return createFtpSession(); };
    // BENCH_FTP_CONNECTIONS=1: one connection, to see what the others add.
    if (qEnvironmentVariableIsSet("BENCH_FTP_CONNECTIONS"))
      upload.Connections = qEnvironmentVariableIntValue("BENCH_FTP_CONNECTIONS");
    if (qEnvironmentVariableIsSet("BENCH_FTP_CAFILE")) upload.CaFile = server.certFile();
    QStringList tail, head;
    upload.OnLog = [&tail, &head](const QString& line) {
      if (head.size() < 80) head << line;
      tail << line;
      if (tail.size() > 40) tail.removeFirst();
    };
    // Turn about: a busy machine's slower moments fall on both alike.
    std::chrono::steady_clock::time_point a, b, c, d;
    TFtpUpload::Outcome outcome;
    bool lftpOk;
    if (run % 2) {
      a = std::chrono::steady_clock::now();
      outcome = upload.Run();
      b = c = std::chrono::steady_clock::now();
      lftpOk = lftpMirror(server, files, theirs, tls);
      d = std::chrono::steady_clock::now();
    } else {
      c = std::chrono::steady_clock::now();
      lftpOk = lftpMirror(server, files, theirs, tls);
      d = a = std::chrono::steady_clock::now();
      outcome = upload.Run();
      b = std::chrono::steady_clock::now();
    }
    if (outcome != TFtpUpload::Outcome::Completed) std::fprintf(stderr, "%s\n", qPrintable(tail.join('\n')));
    // BENCH_FTP_SHOW=1: the first files' conversation, to see its commands.
    if (run == 1 && qEnvironmentVariableIsSet("BENCH_FTP_SHOW")) std::fprintf(stderr, "%s\n", qPrintable(head.join('\n')));
    if (!Check(state, outcome == TFtpUpload::Outcome::Completed, "the program's publication failed")) return;
    if (!Check(state, files.arrived(server.pub() + ours + QStringLiteral("/")),
               "a file of the program's publication is missing or different"))
      return;
    if (!Check(state, lftpOk && files.arrived(server.pub() + theirs + QStringLiteral("/")),
               "lftp's mirror failed or left a file missing or different"))
      return;
    const double p = std::chrono::duration<double, std::milli>(b - a).count();
    const double l = std::chrono::duration<double, std::milli>(d - c).count();
    std::fprintf(stderr, "%s run %d: program %.0f ms, lftp %.0f ms\n", tls ? "tls" : "plain", run, p, l);
    program.push_back(p);
    lftp.push_back(l);
    quotient.push_back(p / l);
    state.SetIterationTime(p / 1000);
  }
  state.counters["program_ms"] = median(program);
  state.counters["lftp_ms"] = median(lftp);
  state.counters["program_to_lftp"] = median(quotient);
  state.counters["files"] = fileCount;
  // How busy the machine was: the ratio is judged beside it.
  const double load = loadAverage();
  state.counters["load1"] = load;
  std::fprintf(stderr, "%s: program %.0f ms, lftp %.0f ms, program/lftp %.2f (median of %zu), load %.1f on %d cores\n",
               tls ? "tls" : "plain", median(program), median(lftp), median(quotient), quotient.size(), load,
               QThread::idealThreadCount());
  Check(state, median(quotient) <= 1.0, "the program's publication is slower than lftp's mirror");
}

void BM_Plain(benchmark::State& state) { transfer(state, false); }
void BM_Tls(benchmark::State& state) { transfer(state, true); }

// Changed files only after one edit: both have published the files once;
// each iteration edits one page, then the program sends what changed (the
// one page, as the publication's record tells it, by its temporary name and
// a rename) and lftp mirrors again (it lists the folders, compares and
// sends the one page).
void changedOne(benchmark::State& state, bool tls) {
  Vsftpd server(tls);
  if (!Check(state, server.problem() == nullptr, server.problem() ? server.problem() : "")) return;
  if (!Check(state, !QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty(), "lftp is not installed"))
    return;
  Files& files = theFiles();
  if (!Check(state, files.pages.size() + files.pictures.size() == fileCount, "the files could not be made")) return;
  const QString ours = server.freshFolder(QStringLiteral("changed-program"));
  const QString theirs = QStringLiteral("changed-lftp");
  const TFTPProfile profile = profileFor(server, ours);
  // The first publication, untimed; what it sent is the place's record.
  PlaceFiles held;
  {
    TSitePublishInfo job;
    files.fill(&job);
    job.Place = FtpPlace(profile);
    auto session = createFtpSession();
    TFtpUpload upload(&job, profile, session.get());
    upload.SessionFactory = [] { return createFtpSession(); };
    if (qEnvironmentVariableIsSet("BENCH_FTP_CAFILE")) upload.CaFile = server.certFile();
    if (!Check(state, upload.Run() == TFtpUpload::Outcome::Completed, "the program's first publication failed"))
      return;
    for (const QString& p : files.pages) held.Received({p, ContentDigest(readFile(files.folder + p)), QString(), true});
    for (const QString& p : files.pictures)
      held.Received({QStringLiteral("images/") + p,
                     ContentDigest(readFile(files.folder + QStringLiteral("images/") + p)), QString(), true});
  }
  if (!Check(state, lftpMirror(server, files, theirs, tls), "lftp's first mirror failed")) return;
  std::vector<double> program, lftp, quotient;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const QString page = files.pages.at(run % files.pages.size());
    QByteArray bytes = readFile(files.folder + page);
    bytes += "<!-- edit " + QByteArray::number(run) + " -->\r\n";
    if (!Check(state, writeFile(files.folder + page, bytes), "the page could not be edited")) return;
    TSitePublishInfo job;
    job.PictureSubFolder = QStringLiteral("images");
    job.AddRootFile(files.folder + page, page);
    job.Place = FtpPlace(profile);
    job.Held = held;
    auto session = createFtpSession();
    TFtpUpload upload(&job, profile, session.get());
    upload.SessionFactory = [] { return createFtpSession(); };
    if (qEnvironmentVariableIsSet("BENCH_FTP_CAFILE")) upload.CaFile = server.certFile();
    std::chrono::steady_clock::time_point a, b, c, d;
    TFtpUpload::Outcome outcome;
    bool lftpOk;
    if (run % 2) {
      a = std::chrono::steady_clock::now();
      outcome = upload.Run();
      b = c = std::chrono::steady_clock::now();
      lftpOk = lftpMirror(server, files, theirs, tls);
      d = std::chrono::steady_clock::now();
    } else {
      c = std::chrono::steady_clock::now();
      lftpOk = lftpMirror(server, files, theirs, tls);
      d = a = std::chrono::steady_clock::now();
      outcome = upload.Run();
      b = std::chrono::steady_clock::now();
    }
    if (!Check(state, outcome == TFtpUpload::Outcome::Completed, "the program's publication of the edit failed"))
      return;
    if (!Check(state, files.arrived(server.pub() + ours + QStringLiteral("/")),
               "a file of the program's publication is missing or different"))
      return;
    if (!Check(state, lftpOk && files.arrived(server.pub() + theirs + QStringLiteral("/")),
               "lftp's mirror failed or left a file missing or different"))
      return;
    held.Received({page, ContentDigest(bytes), QString(), true});
    const double p = std::chrono::duration<double, std::milli>(b - a).count();
    const double l = std::chrono::duration<double, std::milli>(d - c).count();
    std::fprintf(stderr, "%s changed run %d: program %.0f ms, lftp %.0f ms\n", tls ? "tls" : "plain", run, p, l);
    program.push_back(p);
    lftp.push_back(l);
    quotient.push_back(p / l);
    state.SetIterationTime(p / 1000);
  }
  state.counters["program_ms"] = median(program);
  state.counters["lftp_ms"] = median(lftp);
  state.counters["program_to_lftp"] = median(quotient);
  const double load = loadAverage();
  state.counters["load1"] = load;
  std::fprintf(stderr, "%s changed: program %.0f ms, lftp %.0f ms, program/lftp %.2f (median of %zu), load %.1f\n",
               tls ? "tls" : "plain", median(program), median(lftp), median(quotient), quotient.size(), load);
  Check(state, median(quotient) <= 1.0, "the program's publication of one edit is slower than lftp's mirror");
}

void BM_ChangedPlain(benchmark::State& state) { changedOne(state, false); }
void BM_ChangedTls(benchmark::State& state) { changedOne(state, true); }

// Passes everything to a real session; notes when its last line came.
class TimedSession final : public FtpSession {
 public:
  explicit TimedSession(std::unique_ptr<FtpSession> inner) : inner_(std::move(inner)) {}
  // When the last line of any of the publication's connections came (ns
  // since the clock's start).
  std::atomic<qint64>* lastLineAt = nullptr;
  QElapsedTimer* clock = nullptr;

  void setLogHandler(LogHandler h) override {
    inner_->setLogHandler([this, h](const QString& line) {
      *lastLineAt = clock->nsecsElapsed();
      if (h) h(line);
    });
  }
  void setProgressHandler(ProgressHandler h) override { inner_->setProgressHandler(std::move(h)); }
  bool open(const FtpSettings& s) override { return inner_->open(s); }
  bool isOpen() const override { return inner_->isOpen(); }
  bool isEncrypted() const override { return inner_->isEncrypted(); }
  bool changeDir(const QString& p) override { return inner_->changeDir(p); }
  bool changeDirUp() override { return inner_->changeDirUp(); }
  QString currentDir() const override { return inner_->currentDir(); }
  bool makeDir(const QString& n) override { return inner_->makeDir(n); }
  bool putFile(const QString& l, const QString& r, FtpTransferType t) override { return inner_->putFile(l, r, t); }
  bool putOpenFile(int fd, const QString& s, const QString& r, FtpTransferType t) override {
    return inner_->putOpenFile(fd, s, r, t);
  }
  bool renameFile(const QString& f, const QString& t) override { return inner_->renameFile(f, t); }
  bool deleteFile(const QString& n) override { return inner_->deleteFile(n); }
  bool list(QStringList* n) override { return inner_->list(n); }
  void quit() override { inner_->quit(); }
  void abort() override { inner_->abort(); }
  bool wasAborted() const override { return inner_->wasAborted(); }
  QString lastError() const override { return inner_->lastError(); }
  int lastReplyCode() const override { return inner_->lastReplyCode(); }
  FtpCertificate untrustedCertificate() const override { return inner_->untrustedCertificate(); }
  bool lastUploadBegan() const override { return inner_->lastUploadBegan(); }
  bool serverOfferedTls() const override { return inner_->serverOfferedTls(); }
  void setCertificateMemory(std::shared_ptr<FtpCertificateMemory> m) override {
    inner_->setCertificateMemory(std::move(m));
  }
  std::shared_ptr<FtpCertificateMemory> certificateMemory() const override { return inner_->certificateMemory(); }
  void setCertificateSeenHandler(CertificateSeenHandler h) override { inner_->setCertificateSeenHandler(std::move(h)); }

 private:
  std::unique_ptr<FtpSession> inner_;
};

void BM_StateWindow(benchmark::State& state) {
  Vsftpd server(true);
  if (!Check(state, server.problem() == nullptr, server.problem() ? server.problem() : "")) return;
  const Files& files = theFiles();
  if (!Check(state, files.pages.size() + files.pictures.size() == fileCount, "the files could not be made")) return;
  CurrentSite = nullptr;
  double worst = 0;
  int lines = 0, run = 0;
  for (auto _ : state) {
    ++run;
    const QString folder = server.freshFolder(QStringLiteral("window%1").arg(run));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastLineAt{0};
    int sessions = 0;
    TfrmPublishState w;
    w.TimeoutSeconds = 20;
    w.SetSite(nullptr);
    files.fill(w.Job());
    w.SetProfile(profileFor(server, folder));
    w.Job()->Place = FtpPlace(profileFor(server, folder));
    w.SessionFactory = [&] {
      auto s = std::make_unique<TimedSession>(createFtpSession());
      s->clock = &clock;
      s->lastLineAt = &lastLineAt;
      ++sessions;
      return std::unique_ptr<FtpSession>(std::move(s));
    };
    qint64 endedAt = 0;
    QObject::connect(&w, &TfrmPublishState::Ended, [&] { endedAt = clock.nsecsElapsed(); });
    w.show();
    w.StartPublish();
    while (endedAt == 0 && clock.elapsed() < 300000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!Check(state, endedAt != 0 && sessions > 0, "the publication did not end")) return;
    // The end, then the closing words: how many files went where.
    const QString log = w.MsgMemo->toPlainText();
    const QString summary = PublicationSummary(*w.Job(), QStringLiteral("to the server"));
    if (!Check(state,
               w.Succeeded() && log.contains(QStringLiteral("\nPublishing Completed ! \n")) &&
                   log.endsWith(QStringLiteral("\n") + summary) &&
                   summary.startsWith(QString::number(fileCount) + QStringLiteral(" files sent")),
               "the window's publication failed or its log lacks the end"))
      return;
    if (!Check(state, files.arrived(server.pub() + folder + QStringLiteral("/")),
               "a file of the window's publication is missing or different"))
      return;
    const double lag = double(endedAt - lastLineAt) / 1e6;
    worst = std::max(worst, lag);
    lines = w.MsgMemo->blockCount();
    state.SetIterationTime(double(endedAt) / 1e9);
  }
  state.counters["lag_ms"] = worst;
  state.counters["lines"] = lines;
  state.counters["files"] = fileCount;
  Check(state, worst <= 300, "the state window showed the end more than 300 ms after the last reply");
}

BENCHMARK(BM_Plain)->Name("plain")->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tls)->Name("tls")->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedPlain)->Name("changed_plain")->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedTls)->Name("changed_tls")->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateWindow)->Name("state_window")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavolin::bench

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--files" && i + 1 < argc) {
      tavolin::bench::fileCount = std::max(3, std::atoi(argv[i + 1]));
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      --i;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tavolin::AppFolder = QStringLiteral(TAVOLIN_DATA_DIR) + QStringLiteral("/");
  return tavolin::bench::RunBenchmarks(argc, argv);
}
