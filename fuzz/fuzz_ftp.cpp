// An FTP server's answers as a hostile or broken server gives them: a
// session logs in, changes folders, makes one, sends a file, lists a folder
// and says goodbye against a server on 127.0.0.1 whose replies and listing
// come from the input. Nothing may crash or hang; the conversation log never
// shows the password; listed names are single lines; a refused folder change
// leaves the current folder as it was.
//
// Input: byte 0 picks passive or active mode, the file's transfer type, and
// whether the server drops the data connection of a larger file after its
// first bytes (as a server whose disk fills, its answer read after the cut);
// the rest are the server's answers, one a line ("|" stands for a line
// break inside an answer, so answers of several lines and listings fit).
// The server opens the data connections itself (passive or active) and
// hands out the next answer to every other command; after 100 ms without a
// command it sends the next answer anyway, and it hangs up when the answers
// run out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FuzzEnv.h"
#include "platform/FtpSession.h"

using namespace tavolin;

namespace {

const char kPassword[] = "pw-S3cret!";

int listenLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 2) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

int acceptWithin(int listener, int ms) {
  if (listener < 0 || !readable(listener, ms)) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(quint16(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void sendAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n <= 0) return;
    done += n;
  }
}

class ScriptedServer {
 public:
  ScriptedServer(QList<QByteArray> answers, bool cutUploads) : answers_(std::move(answers)), cut_(cutUploads) {
    listener_ = listenLoopback(&port_);
  }
  ~ScriptedServer() {
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  // Ends the wait for a further connection once the session is over.
  void stop() {
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  }
  bool ok() const { return listener_ >= 0; }

  // Serves control connections (the session may log in again) until the
  // answers run out or no client comes.
  void run() {
    for (;;) {
      const int ctrl = acceptWithin(listener_, 3000);
      if (ctrl < 0) return;
      const bool more = serve(ctrl);
      ::close(ctrl);
      if (!more) return;
    }
  }

 private:
  bool next(QByteArray* answer) {
    if (next_ >= answers_.size()) return false;
    QByteArray a = answers_[next_++];
    a.replace('|', "\r\n");
    *answer = a + "\r\n";
    return true;
  }
  bool answer(int ctrl) {
    QByteArray a;
    if (!next(&a)) return false;
    sendAll(ctrl, a);
    return true;
  }

  bool serve(int ctrl) {
    if (!answer(ctrl)) return false;
    QByteArray pending;
    int dataListener = -1, activePort = -1;
    auto closeData = [&] {
      if (dataListener >= 0) ::close(dataListener);
      dataListener = -1;
      activePort = -1;
    };
    for (;;) {
      if (!readable(ctrl, 100)) {
        // A client waiting for more than it got: the next answer anyway.
        if (!answer(ctrl)) break;
        continue;
      }
      char buf[4096];
      const ssize_t n = ::recv(ctrl, buf, sizeof buf, 0);
      if (n <= 0) {
        closeData();
        return true;  // the client hung up: it may come again
      }
      pending.append(buf, n);
      qsizetype nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        QByteArray line = pending.left(nl).trimmed();
        pending.remove(0, nl + 1);
        const QByteArray verb = line.split(' ').value(0).toUpper();
        if (verb == "EPSV" || verb == "PASV") {
          closeData();
          int port = 0;
          dataListener = listenLoopback(&port);
          if (verb == "EPSV")
            sendAll(ctrl, "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)\r\n");
          else
            sendAll(ctrl, "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port >> 8) + "," +
                              QByteArray::number(port & 255) + ")\r\n");
        } else if (verb == "EPRT" || verb == "PORT") {
          closeData();
          const QByteArray arg = line.mid(5);
          if (verb == "EPRT") {
            const QList<QByteArray> f = arg.split(arg.isEmpty() ? '|' : arg[0]);
            activePort = f.value(4).toInt();
          } else {
            const QList<QByteArray> f = arg.split(',');
            activePort = f.value(4).toInt() * 256 + f.value(5).toInt();
          }
          if (!answer(ctrl)) return false;
        } else if (verb == "NLST" || verb == "LIST" || verb == "STOR" || verb == "APPE" ||
                   verb == "RETR") {
          QByteArray first;
          if (!next(&first)) return false;
          sendAll(ctrl, first);
          if (first.startsWith('1')) {
            int data = -1;
            if (dataListener >= 0)
              data = acceptWithin(dataListener, 500);
            else if (activePort > 0 && activePort < 65536)
              data = connectLoopback(activePort);
            if (data >= 0) {
              if ((verb == "STOR" || verb == "APPE") && cut_) {
                // Some bytes taken, then the connection dropped with the
                // rest unread: the client's next send fails.
                if (readable(data, 500)) (void)::recv(data, buf, sizeof buf, 0);
                const linger now{1, 0};
                ::setsockopt(data, SOL_SOCKET, SO_LINGER, &now, sizeof now);
              } else if (verb == "STOR" || verb == "APPE") {
                while (readable(data, 500) && ::recv(data, buf, sizeof buf, 0) > 0) {
                }
              } else {
                QByteArray listing;
                if (next(&listing)) sendAll(data, listing);
              }
              ::close(data);
            }
            closeData();
            if (!answer(ctrl)) return false;
          }
          closeData();
        } else if (verb == "QUIT") {
          answer(ctrl);
          return next_ < answers_.size();
        } else if (!answer(ctrl)) {
          return false;
        }
      }
    }
    closeData();
    return false;
  }

  QList<QByteArray> answers_;
  bool cut_ = false;
  qsizetype next_ = 0;
  int listener_ = -1;
  int port_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const QByteArray script(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  ScriptedServer server(script.split('\n'), mode & 4);
  if (!server.ok()) return 0;
  std::thread serving([&server] { server.run(); });

  static const QString local = [] {
    const QString path = TempFolder + QStringLiteral("page.html");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("<html>\r\n<body>hello</body>\r\n</html>\r\n");
    return path;
  }();
  // Larger than the sockets hold: still being sent when the server cuts.
  static const QString large = [] {
    const QString path = TempFolder + QStringLiteral("large.bin");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(16 * 1024 * 1024, 'L'));
    return path;
  }();

  QStringList log;
  {
    std::unique_ptr<FtpSession> session = createFtpSession();
    // FUZZ_FTP_TRACE=1 shows the conversation of a reproduced input.
    static const bool trace = qEnvironmentVariableIsSet("FUZZ_FTP_TRACE");
    session->setLogHandler([&log](const QString& line) {
      if (trace) fprintf(stderr, "%s\n", qPrintable(line));
      log << line;
    });
    FtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.userName = QStringLiteral("user");
    settings.password = QString::fromLatin1(kPassword);
    settings.passive = !(mode & 1);
    settings.timeoutSeconds = 1;
    if (session->open(settings)) {
      const QString before = session->currentDir();
      if (!session->changeDir(QStringLiteral("www/site")) && session->currentDir() != before) std::abort();
      (void)session->makeDir(QStringLiteral("images"));
      (void)session->putFile((mode & 4) ? large : local, QStringLiteral("index.html"),
                             (mode & 2) ? FtpTransferType::Ascii : FtpTransferType::Binary);
      QStringList names;
      if (session->list(&names)) {
        for (const QString& name : names)
          if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
            std::abort();
      }
      const QString here = session->currentDir();
      if (!session->changeDirUp() && session->currentDir() != here) std::abort();
      session->quit();
    }
  }
  server.stop();
  serving.join();
  for (const QString& line : log)
    if (line.contains(QLatin1String("S3cret"))) std::abort();
  return 0;
}
