#pragma once
// A throw-away FTP server (pyftpdlib) for tests: listens on 127.0.0.1 on a
// port the system picks, serves one folder for one user, and ends when the
// object goes away (or at the latest after a few minutes, should a test die).

#include "common/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <memory>

namespace tavolin::test {

class FtpTestServer {
 public:
  enum class Security { Plain, Tls };
  struct Options {
    Security security = Security::Plain;
    QString user = QStringLiteral("user");
    QString password = QStringLiteral("pass");
    // Refuse EPSV and name another loopback address (where nothing listens)
    // in PASV replies: a client must still use the server's own address.
    bool pasvNamesOtherAddress = false;
  };

  // The folder it serves and its events file live in a fresh temporary folder.
  FtpTestServer() : FtpTestServer(Options()) {}
  explicit FtpTestServer(const Options& options)
      : user_(options.user), password_(options.password) {
    const Security security = options.security;
    const QString user = options.user, password = options.password;
    work_ = makeTempDir(QStringLiteral("ftp"));
    root_ = work_ + QStringLiteral("root/");
    QDir().mkpath(root_);
    const QString script = work_ + QStringLiteral("server.py");
    {
      QFile f(script);
      if (!f.open(QIODevice::WriteOnly)) return;
      f.write(kScript);
    }
    QStringList args{script, root_, user, password, work_ + QStringLiteral("events.log"),
                     options.pasvNamesOtherAddress ? QStringLiteral("1") : QStringLiteral("0")};
    if (security == Security::Tls) {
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
      if (!ssl.waitForFinished(20000) || ssl.exitCode() != 0) {
        problem_ = QStringLiteral("openssl could not make a test certificate");
        return;
      }
      args << certFile_ << key;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // A file, so the server's own logging can never fill a pipe and stall it.
    process_->setStandardErrorFile(work_ + QStringLiteral("server.err"));
    process_->start(pythonProgram(), args);
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (clock.elapsed() < 15000 && process_->state() != QProcess::NotRunning) {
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
  ~FtpTestServer() { stop(); }

  // Empty when the server runs; else why it does not (the test skips).
  QString problem() const { return port_ > 0 ? QString() : problem_; }
  int port() const { return port_; }
  QString root() const { return root_; }  // ends with "/"
  QString certFile() const { return certFile_; }
  QString user() const { return user_; }
  QString password() const { return password_; }

  // Lines the server wrote: "connect", "received <path below root>".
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
    process_->closeWriteChannel();  // the server ends when its input closes
    if (!process_->waitForFinished(3000)) {
      process_->kill();
      process_->waitForFinished(3000);
    }
    process_.reset();
  }

 private:
  static QString pythonProgram() {
    // The system interpreter has the Debian packages (pyftpdlib, OpenSSL).
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) return QStringLiteral("/usr/bin/python3");
    return QStringLiteral("python3");
  }

  static constexpr const char* kScript = R"PY(
import os, sys, threading
try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except Exception as e:
    print("NOSERVER pyftpdlib is not available: %s" % e, flush=True)
    sys.exit(0)
root, user, password, events, pasv_lies = sys.argv[1:6]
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
        event("connect")
    def on_file_received(self, file):
        event("received " + os.path.relpath(file, root))
    def on_incomplete_file_received(self, file):
        event("incomplete " + os.path.relpath(file, root))
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = auth
Handler.permit_foreign_addresses = False
Handler.auth_failed_timeout = 0.1
if pasv_lies == "1":
    Handler.masquerade_address = "127.0.0.2"
    Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k != "EPSV"}
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
def watch():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
threading.Timer(300, lambda: os._exit(0)).start()
server.serve_forever(timeout=0.2)
)PY";

  QString user_, password_, work_, root_, certFile_, problem_;
  int port_ = 0;
  std::unique_ptr<QProcess> process_;
};

}  // namespace tavolin::test
