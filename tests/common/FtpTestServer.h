#pragma once
// A throw-away FTP server for tests: listens on 127.0.0.1 on a free port,
// serves one folder for one user, and ends when the object goes away (or at
// the latest after a few minutes, should a test die). pyftpdlib by default;
// vsftpd for encrypted file transfers (it needs root; the user is
// "anonymous", and TLS is required on the login and on every data
// connection).

#include "common/LoopbackPorts.h"
#include "common/TestEnv.h"
#include "common/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <memory>

#include <unistd.h>


namespace tavolin::test {

class FtpTestServer {
 public:
  enum class Security { Plain, Tls };
  enum class Engine { Pyftpdlib, Vsftpd };
  struct Options {
    Security security = Security::Plain;
    Engine engine = Engine::Pyftpdlib;  // Vsftpd: always TLS, user "anonymous"
    QString user = QStringLiteral("user");
    QString password = QStringLiteral("pass");
    // vsftpd: data connections must resume the control connection's TLS
    // session (vsftpd's default).
    bool requireTlsReuse = false;
    // Refuse EPSV and name another loopback address (where nothing listens)
    // in PASV replies: a client must still use the server's own address.
    bool pasvNamesOtherAddress = false;
    // vsftpd: no file it writes grows past this many bytes (0: no limit),
    // as though its disk filled there.
    qint64 fileSizeLimit = 0;
    // pyftpdlib: answers given instead of doing a command. The key is the
    // command ("RNFR"), or the command and a shell pattern its argument must
    // match ("STOR *.part"); the value is the whole reply ("550 No.").
    QMap<QString, QString> answers;
    // pyftpdlib: the answers are given from this connection on (1: every
    // connection; 2: a server that changes after the first login).
    int answersFromConnection = 1;
    // pyftpdlib: answers as above, given on the first connection only.
    QMap<QString, QString> firstConnectionAnswers;
    // pyftpdlib: the TLS handshake of every data connection of these
    // connections (counted from 1) fails: the server drops the data
    // connection as the next command comes (as one that will not resume the
    // control connection's TLS session).
    QList<int> failDataHandshakesOn;
    // pyftpdlib: once this many bytes of an upload have arrived, the server
    // drops the data connection and gives failWriteReply on the control
    // connection (as vsftpd does when its disk fills: "451 Failure writing
    // to local file.").
    qint64 failWriteAfterBytes = 0;
    QString failWriteReply = QStringLiteral("451 Failure writing to local file.");
    // pyftpdlib: the server process ends (as a server that is switched off
    // or loses its network) once this many bytes of the first upload whose
    // name matches the shell pattern stopInUploadOf have arrived and been
    // written.
    qint64 stopAfterBytes = 0;
    QString stopInUploadOf = QStringLiteral("*");
    // pyftpdlib: control connections from one address at most (0: any
    // number); one more is answered "421 Too many connections from the
    // same IP address." and closed.
    int maxConnectionsPerIp = 0;
    // pyftpdlib: once this many bytes of the first upload whose name matches
    // the shell pattern holdInUploadOf have arrived and been written, the
    // server writes "held <path below root>" to its events and answers
    // nothing more until it is stopped (a transfer that never ends).
    qint64 holdAfterBytes = 0;
    QString holdInUploadOf = QStringLiteral("*");
  };

  // The folder it serves and its events file live in a fresh temporary folder.
  FtpTestServer() : FtpTestServer(Options()) {}
  explicit FtpTestServer(const Options& options)
      : user_(options.user), password_(options.password) {
    work_ = makeTempDir(QStringLiteral("ftp"));
    root_ = work_ + QStringLiteral("root/");
    QDir().mkpath(root_);
    if (options.engine == Engine::Vsftpd) {
      startVsftpd(options.requireTlsReuse, options.fileSizeLimit);
      return;
    }
    if (options.security == Security::Tls && !makeCertificate()) return;
    startPyftpdlib(options, 0);
  }
  ~FtpTestServer() { stop(); }

  // pyftpdlib: the server back after it stopped (or was stopped), on the
  // same port, folder and user, with these options (security, user and
  // password stay). False when it does not start.
  bool restart(const Options& options) {
    if (vsftpd_ || port_ == 0) return false;
    stop();
    const int port = port_;
    port_ = 0;
    startPyftpdlib(options, port);
    return port_ == port;
  }
  // True once the server's process has ended (waits a while for it).
  bool waitUntilStopped() {
    return !process_ || process_->state() == QProcess::NotRunning || process_->waitForFinished(kReadyWaitMs);
  }

 private:
  void startPyftpdlib(const Options& options, int port) {
    const QString script = work_ + QStringLiteral("server.py");
    {
      QFile f(script);
      if (!f.open(QIODevice::WriteOnly)) return;
      f.write(kScript);
    }
    QStringList args{script, root_, user_, password_, work_ + QStringLiteral("events.log"),
                     options.pasvNamesOtherAddress ? QStringLiteral("1") : QStringLiteral("0")};
    if (!certFile_.isEmpty()) args << certFile_ << work_ + QStringLiteral("key.pem");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FTP_TEST_PORT"), QString::number(port));
    const auto table = [](const QMap<QString, QString>& answers) {
      QStringList lines;
      for (auto it = answers.begin(); it != answers.end(); ++it) lines << it.key() + QLatin1Char('\t') + it.value();
      return lines.join(QLatin1Char('\n'));
    };
    env.insert(QStringLiteral("FTP_TEST_ANSWERS"), table(options.answers));
    env.insert(QStringLiteral("FTP_TEST_FIRST_ANSWERS"), table(options.firstConnectionAnswers));
    QStringList failing;
    for (const int connection : options.failDataHandshakesOn) failing << QString::number(connection);
    env.insert(QStringLiteral("FTP_TEST_FAIL_HANDSHAKES"), failing.join(QLatin1Char(',')));
    env.insert(QStringLiteral("FTP_TEST_ANSWERS_FROM"), QString::number(options.answersFromConnection));
    env.insert(QStringLiteral("FTP_TEST_FAIL_BYTES"), QString::number(options.failWriteAfterBytes));
    env.insert(QStringLiteral("FTP_TEST_FAIL_REPLY"), options.failWriteReply);
    env.insert(QStringLiteral("FTP_TEST_STOP_BYTES"), QString::number(options.stopAfterBytes));
    env.insert(QStringLiteral("FTP_TEST_STOP_IN"), options.stopInUploadOf);
    env.insert(QStringLiteral("FTP_TEST_MAX_PER_IP"), QString::number(options.maxConnectionsPerIp));
    env.insert(QStringLiteral("FTP_TEST_HOLD_BYTES"), QString::number(options.holdAfterBytes));
    env.insert(QStringLiteral("FTP_TEST_HOLD_IN"), options.holdInUploadOf);
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // A file, so the server's own logging can never fill a pipe and stall it.
    process_->setStandardErrorFile(work_ + QStringLiteral("server.err"));
    process_->start(pythonProgram(), args);
    // Ready when it names its port; on a busy machine that may take long.
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (clock.elapsed() < kReadyWaitMs && process_->state() != QProcess::NotRunning) {
      process_->waitForReadyRead(200);
      out += process_->readAllStandardOutput();
      if (out.contains('\n')) break;
    }
    out += process_->readAllStandardOutput();
    const QByteArray first = out.left(out.indexOf('\n')).trimmed();
    if (first.startsWith("PORT ")) {
      port_ = first.mid(5).toInt();
    } else {
      QFile err(work_ + QStringLiteral("server.err"));
      problem_ = QString::fromUtf8(first + ' ' + (err.open(QIODevice::ReadOnly) ? err.readAll().right(400) : QByteArray())).trimmed();
      if (problem_.isEmpty()) problem_ = QStringLiteral("the test FTP server did not start");
      stop();
    }
  }

 public:

  // Empty when the server runs; else why it does not (the test skips).
  QString problem() const { return port_ > 0 ? QString() : problem_; }
  int port() const { return port_; }
  QString root() const { return root_; }  // ends with "/"
  // Where uploads may go, relative to the login folder ("" for the login
  // folder itself); root() is that folder.
  QString writableFolder() const { return writableFolder_; }
  QString certFile() const { return certFile_; }
  // The server's process (tests that freeze it), 0 when none runs.
  qint64 processId() const { return process_ ? process_->processId() : 0; }
  QString user() const { return user_; }
  QString password() const { return password_; }

  // Lines the server wrote: "connect", "received <path below root>",
  // pyftpdlib also "command <connection> <verb> <argument>" for every command
  // it received (PASS without its argument), counting connections from 1.
  QStringList events() const {
    QFile f(work_ + QStringLiteral("events.log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  QByteArray fileContent(const QString& relative) const {
    QFile f(root_ + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  void stop() {
    if (!process_) return;
    process_->closeWriteChannel();  // pyftpdlib ends when its input closes
    // vsftpd runs under timeout(1), which passes the signal on to vsftpd and
    // its session processes.
    if (vsftpd_) process_->terminate();
    if (!process_->waitForFinished(3000)) {
      process_->kill();
      process_->waitForFinished(3000);
    }
    process_.reset();
  }

 private:
  bool makeCertificate() {
    certFile_ = work_ + QStringLiteral("cert.pem");
    const QString key = work_ + QStringLiteral("key.pem");
    QProcess ssl;
    ssl.start(QStringLiteral("openssl"),
              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
               QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
               QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
               QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
               QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
               QStringLiteral("-out"), certFile_});
    if (!ssl.waitForFinished(kReadyWaitMs) || ssl.exitCode() != 0) {
      problem_ = QStringLiteral("openssl could not make a test certificate");
      return false;
    }
    return true;
  }

  // True when vsftpd greets on the port (not some other test's server that
  // took the port meanwhile).
  static bool greets(int port) {
    const QByteArray got = loopbackGreeting(port);
    return got.startsWith("220") && got.contains("vsFTPd");
  }

  void startVsftpd(bool requireTlsReuse, qint64 fileSizeLimit) {
    const QString program = QStringLiteral("/usr/sbin/vsftpd");
    if (!QFileInfo(program).isExecutable()) {
      problem_ = QStringLiteral("vsftpd is not installed");
      return;
    }
    if (::geteuid() != 0) {
      problem_ = QStringLiteral("vsftpd needs root");
      return;
    }
    if (!makeCertificate()) return;
    user_ = QStringLiteral("anonymous");
    // vsftpd will not log anyone into a folder its unprivileged user could
    // write to: the login folder stays closed, uploads go into "pub" below it.
    const QString anonRoot = root_;
    root_ = anonRoot + QStringLiteral("pub/");
    writableFolder_ = QStringLiteral("pub");
    QDir().mkpath(root_);
    QFile::setPermissions(root_, QFileDevice::Permissions(0x7777));
    const QString empty = work_ + QStringLiteral("empty/");
    QDir().mkpath(empty);
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
      const int port = freeLoopbackPort();  // vsftpd cannot pick one itself
      if (port == 0) break;
      const QString conf = work_ + QStringLiteral("vsftpd.conf");
      {
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) break;
        QTextStream out(&f);
        out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
            << "\nbackground=NO\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
               "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\n"
               "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
               "anon_root="
            << anonRoot << "\nsecure_chroot_dir=" << empty
            << "\nssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
               "force_anon_data_ssl=YES\nrequire_ssl_reuse="
            << (requireTlsReuse ? "YES" : "NO") << "\nrsa_cert_file="
            << certFile_ << "\nrsa_private_key_file=" << work_ << "key.pem"
            << "\nidle_session_timeout=60\ndata_connection_timeout=30\nvsftpd_log_file="
            << work_ << "vsftpd.log\n";
      }
      process_ = std::make_unique<QProcess>();
      process_->setProcessChannelMode(QProcess::MergedChannels);
      process_->setStandardOutputFile(work_ + QStringLiteral("server.err"));
      vsftpd_ = true;
      const QStringList command{QStringLiteral("timeout"), QStringLiteral("300"), program, conf};
      if (fileSizeLimit > 0) {
        // Its files stop growing at the limit: each write past it fails
        // (the signal that would end the process ignored), as on a full disk.
        process_->start(pythonProgram(),
                        QStringList{QStringLiteral("-c"),
                                    QStringLiteral("import os, resource, signal, sys\n"
                                                   "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
                                                   "resource.setrlimit(resource.RLIMIT_FSIZE, (%1, %1))\n"
                                                   "os.execvp(sys.argv[1], sys.argv[1:])")
                                        .arg(fileSizeLimit)} +
                            command);
      } else {
        process_->start(command.first(), command.mid(1));
      }
      // Ready when it greets; a port another took meanwhile ends it at once.
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < kReadyWaitMs && process_->state() != QProcess::NotRunning) {
        if (greets(port)) {
          port_ = port;
          break;
        }
        process_->waitForFinished(50);
      }
      if (port_ == 0) stop();  // the port was taken meanwhile: another one
    }
    if (port_ == 0) {
      QFile err(work_ + QStringLiteral("server.err"));
      problem_ = QStringLiteral("vsftpd did not start: ") +
                 QString::fromUtf8(err.open(QIODevice::ReadOnly) ? err.readAll().right(400) : QByteArray());
    }
  }

  static QString pythonProgram() {
    // The system interpreter has the Debian packages (pyftpdlib, OpenSSL).
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) return QStringLiteral("/usr/bin/python3");
    return QStringLiteral("python3");
  }

  static constexpr const char* kScript = R"PY(
import os, sys, threading, time
try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except Exception as e:
    print("NOSERVER pyftpdlib is not available: %s" % e, flush=True)
    sys.exit(0)
import fnmatch
root, user, password, events, pasv_lies = sys.argv[1:6]
def table(name):
    return [l.split("\t", 1) for l in os.environ.get(name, "").split("\n") if "\t" in l]
answers = table("FTP_TEST_ANSWERS")
first_answers = table("FTP_TEST_FIRST_ANSWERS")
fail_handshakes = [int(n) for n in os.environ.get("FTP_TEST_FAIL_HANDSHAKES", "").split(",") if n]
stop_bytes = int(os.environ.get("FTP_TEST_STOP_BYTES", "0"))
stop_in = os.environ.get("FTP_TEST_STOP_IN", "*")
hold_bytes = int(os.environ.get("FTP_TEST_HOLD_BYTES", "0"))
hold_in = os.environ.get("FTP_TEST_HOLD_IN", "*")
holding = [False]
answers_from = int(os.environ.get("FTP_TEST_ANSWERS_FROM", "1"))
fail_bytes = int(os.environ.get("FTP_TEST_FAIL_BYTES", "0"))
fail_reply = os.environ.get("FTP_TEST_FAIL_REPLY", "451 Failure writing to local file.")
connections = [0]
stopping = [False]
base = FTPHandler
if len(sys.argv) > 7:
    try:
        from pyftpdlib.handlers import TLS_FTPHandler
    except Exception as e:
        print("NOSERVER TLS needs python3-openssl: %s" % e, flush=True)
        sys.exit(0)
    base = TLS_FTPHandler
    base.certfile = sys.argv[6]
    base.keyfile = sys.argv[7]
lock = threading.Lock()
def event(text):
    with lock:
        with open(events, "a") as f:
            f.write(text + "\n")
class Handler(base):
    def on_connect(self):
        with lock:
            connections[0] += 1
            self._number = connections[0]
        event("connect")
    def on_file_received(self, file):
        event("received " + os.path.relpath(file, root))
    def on_incomplete_file_received(self, file):
        event("incomplete " + os.path.relpath(file, root))
    def process_command(self, cmd, *args, **kwargs):
        arg = self._last_arg if hasattr(self, "_last_arg") else ""
        number = getattr(self, "_number", 1)
        for key, reply in (first_answers if number == 1 else []) + (answers if number >= answers_from else []):
            name, _, pattern = key.partition(" ")
            if name == cmd and (not pattern or fnmatch.fnmatchcase(arg, pattern)):
                self.respond(reply)
                return
        if cmd in ("STOR", "APPE") and fnmatch.fnmatchcase(arg, stop_in):
            stopping[0] = True
        if cmd in ("STOR", "APPE") and fnmatch.fnmatchcase(arg, hold_in):
            holding[0] = True
        return base.process_command(self, cmd, *args, **kwargs)
    def pre_process_command(self, line, cmd, arg):
        self._last_arg = arg or ""
        channel = getattr(self, "data_channel", None)
        if getattr(self, "_number", 0) in fail_handshakes and channel is not None and getattr(channel, "_ssl_accepting", False):
            # The data connection dropped mid-handshake, while the client
            # waits for this command's answer.
            channel.close()
        event("command %d %s%s" % (getattr(self, "_number", 0), cmd, "" if cmd == "PASS" or not arg else " " + arg))
        return base.pre_process_command(self, line, cmd, arg)
class Dtp(base.dtp_handler):
    def readable(self):
        # A client may begin the data connection's TLS handshake before its
        # transfer command: the handshake keeps the connection.
        if getattr(self, "_ssl_accepting", False):
            # A handshake to fail is left unanswered until the next command.
            return getattr(self.cmd_channel, "_number", 0) not in fail_handshakes
        return base.dtp_handler.readable(self)
    def handle_read_event(self):
        base.dtp_handler.handle_read_event(self)
        if getattr(self, "_ssl_accepting", False):
            return
        if fail_bytes > 0 and self.receive and self.tot_bytes_received >= fail_bytes and not self._closed:
            # The data connection dropped first, then the answer: as a
            # server whose disk filled.
            self._resp = (fail_reply, lambda *a, **k: None)
            self.transfer_finished = False
            self.close()
            return
        if stop_bytes > 0 and stopping[0] and self.tot_bytes_received >= stop_bytes:
            try:
                self.file_obj.flush()
            except Exception:
                pass
            os._exit(0)
        if hold_bytes > 0 and holding[0] and self.tot_bytes_received >= hold_bytes:
            try:
                self.file_obj.flush()
            except Exception:
                pass
            event("held " + os.path.relpath(self.file_obj.name, root))
            while True:
                time.sleep(1)
Handler.dtp_handler = Dtp
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = auth
Handler.permit_foreign_addresses = False
Handler.auth_failed_timeout = 0.1
if pasv_lies == "1":
    Handler.masquerade_address = "127.0.0.2"
    Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k != "EPSV"}
server = FTPServer(("127.0.0.1", int(os.environ.get("FTP_TEST_PORT", "0"))), Handler)
server.max_cons_per_ip = int(os.environ.get("FTP_TEST_MAX_PER_IP", "0"))
print("PORT %d" % server.address[1], flush=True)
def watch():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
threading.Timer(300, lambda: os._exit(0)).start()
server.serve_forever(timeout=0.2)
)PY";

  QString user_, password_, work_, root_, certFile_, problem_, writableFolder_;
  int port_ = 0;
  bool vsftpd_ = false;
  std::unique_ptr<QProcess> process_;
};

}  // namespace tavolin::test
