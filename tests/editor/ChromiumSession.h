#pragma once
// One headless Chromium for the whole test program, driven through its
// DevTools pipe: starting the browser costs seconds of processor time, a
// page in it a fraction of that. Each visit gets a browser context of its
// own (no cache, storage or history shared with the last) and its own view
// size, and is read once its load handlers ran and their changes were laid
// out. Nothing leaves this machine: every host name fails to resolve.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "common/TestWaits.h"

namespace tavolin::test {

// What one visit asks of the page, and what it got.
struct ChromiumVisit {
  int width = 780, height = 437;  // the view, as a browser started alone has it
  bool hideScrollbars = false;
  bool wantDom = false;
  bool wantShot = false;
  // How long the page's own timers run after its load before it is read, as
  // a page's scripts may change it a moment later.
  int settleMs = 0;
  // A script expression: when set, the page is read once it holds (its own
  // timers and requests going on meanwhile), however late that comes
  // within the visit's time, rather than after settleMs.
  QString readyWhen;
  // Filled in:
  QString title, dom;
  QImage shot;
  QString error;  // empty when the visit went well
};

class ChromiumSession {
 public:
  // The program's one browser; null when no Chromium is installed.
  static ChromiumSession* Get() {
    static std::unique_ptr<ChromiumSession> session;
    if (!session) {
      const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
      if (browser.isEmpty()) return nullptr;
      session.reset(new ChromiumSession(browser));
    }
    return session.get();
  }

  ~ChromiumSession() { stop(); }

  // Loads url in a fresh context and reads what visit asks for. A browser
  // that ended or stopped answering is started again for the next visit.
  void Visit(const QString& url, ChromiumVisit& visit) {
    visit.error.clear();
    if (pid_ <= 0 && !start()) {
      visit.error = QStringLiteral("the browser could not be started");
      return;
    }
    deadline_.start();
    QString context, target, session;
    bool ok = true;
    const auto call = [&](const char* method, const QJsonObject& params, const QString& on) {
      QJsonObject result;
      if (ok && !this->call(QString::fromLatin1(method), params, on, &result, &visit.error)) ok = false;
      return result;
    };
    context = call("Target.createBrowserContext", QJsonObject{}, QString())
                  .value("browserContextId")
                  .toString();
    target = call("Target.createTarget", QJsonObject{{"url", "about:blank"}, {"browserContextId", context}}, QString())
                 .value("targetId")
                 .toString();
    session = call("Target.attachToTarget", QJsonObject{{"targetId", target}, {"flatten", true}}, QString())
                  .value("sessionId")
                  .toString();
    call("Page.enable", {}, session);
    call("Emulation.setDeviceMetricsOverride",
         QJsonObject{{"width", visit.width}, {"height", visit.height}, {"deviceScaleFactor", 1}, {"mobile", false}},
         session);
    if (visit.hideScrollbars) call("Emulation.setScrollbarsHidden", QJsonObject{{"hidden", true}}, session);
    seen_.clear();
    call("Page.navigate", QJsonObject{{"url", url}}, session);
    if (ok) ok = waitFor({QStringLiteral("Page.loadEventFired")}, session, &visit.error);
    // What the page's load handlers (and timers, within settleMs or until
    // readyWhen holds) changed is laid out and drawn.
    const QString settled =
        visit.readyWhen.isEmpty()
            ? QStringLiteral("setTimeout(() => requestAnimationFrame(() => setTimeout(r, 0)), %1)").arg(visit.settleMs)
            : QStringLiteral("(function check() { if (%1) requestAnimationFrame(() => setTimeout(r, 0)); "
                             "else setTimeout(check, 20); })()")
                  .arg(visit.readyWhen);
    call("Runtime.evaluate",
         QJsonObject{{"expression", QStringLiteral("new Promise(r => { %1; })").arg(settled)}, {"awaitPromise", true}},
         session);
    const QJsonObject title = call("Runtime.evaluate", QJsonObject{{"expression", "document.title"},
                                                                   {"returnByValue", true}}, session);
    visit.title = title.value("result").toObject().value("value").toString();
    if (visit.wantDom) {
      const QJsonObject dom =
          call("Runtime.evaluate",
               QJsonObject{{"expression", "document.documentElement.outerHTML"}, {"returnByValue", true}}, session);
      visit.dom = dom.value("result").toObject().value("value").toString();
    }
    if (visit.wantShot) {
      const QJsonObject shot = call("Page.captureScreenshot", QJsonObject{{"format", "png"}}, session);
      if (ok) visit.shot = QImage::fromData(QByteArray::fromBase64(shot.value("data").toString().toLatin1()), "PNG");
    }
    if (ok) {
      call("Target.closeTarget", QJsonObject{{"targetId", target}}, QString());
      call("Target.disposeBrowserContext", QJsonObject{{"browserContextId", context}}, QString());
    }
    // A browser that failed a visit may hold it still: the next one starts
    // a new browser.
    if (!ok) stop();
  }

 private:
  explicit ChromiumSession(const QString& browser) : browser_(browser) {}

  bool start() {
    profile_ = std::make_unique<QTemporaryDir>();
    if (!profile_->isValid()) return false;
    const QStringList args = {browser_,
                              QStringLiteral("--headless"),
                              QStringLiteral("--no-sandbox"),
                              QStringLiteral("--disable-gpu"),
                              QStringLiteral("--disable-dev-shm-usage"),
                              QStringLiteral("--disable-background-networking"),
                              QStringLiteral("--disable-component-update"),
                              QStringLiteral("--disable-sync"),
                              QStringLiteral("--no-first-run"),
                              QStringLiteral("--user-data-dir=") + profile_->path(),
                              QStringLiteral("--allow-file-access-from-files"),
                              QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                              QStringLiteral("--force-device-scale-factor=1"),
                              QStringLiteral("--remote-debugging-pipe"),
                              QStringLiteral("about:blank")};
    std::vector<std::string> strings;
    for (const QString& a : args) strings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    int toBrowser[2], fromBrowser[2];
    if (pipe2(toBrowser, O_CLOEXEC) != 0) return false;
    if (pipe2(fromBrowser, O_CLOEXEC) != 0) {
      close(toBrowser[0]);
      close(toBrowser[1]);
      return false;
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      // The browser and what it starts form a group of their own, and end
      // with the test program however it ends.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      // Its pipe is fd 3 for what it reads and fd 4 for what it writes:
      // moved out of the way first, so that neither end lands on the other.
      const int reads = fcntl(toBrowser[0], F_DUPFD, 10), writes = fcntl(fromBrowser[1], F_DUPFD, 10);
      if (reads < 0 || writes < 0 || dup2(reads, 3) != 3 || dup2(writes, 4) != 4) _exit(127);
      if (devNull >= 0) {
        dup2(devNull, 1);
        dup2(devNull, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(toBrowser[0]);
    close(fromBrowser[1]);
    if (devNull >= 0) close(devNull);
    if (pid < 0) {
      close(toBrowser[1]);
      close(fromBrowser[0]);
      return false;
    }
    pid_ = pid;
    out_ = toBrowser[1];
    in_ = fromBrowser[0];
    buffer_.clear();
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    // Closing the pipe ends the browser; what does not end is killed.
    if (out_ >= 0) close(out_);
    out_ = -1;
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (waited.elapsed() > 10000) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(20000);
    }
    // Its renderers too, should one outlive it.
    kill(-pid_, SIGKILL);
    if (in_ >= 0) close(in_);
    in_ = -1;
    pid_ = -1;
    profile_.reset();
  }

  // The next message, within the visit's time.
  bool next(QJsonObject* message, QString* error) {
    for (;;) {
      const qsizetype end = buffer_.indexOf('\0');
      if (end >= 0) {
        *message = QJsonDocument::fromJson(buffer_.left(end)).object();
        buffer_.remove(0, end + 1);
        return true;
      }
      const qint64 left = kVisitMs - deadline_.elapsed();
      pollfd p{in_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) {
        *error = QStringLiteral("timeout");
        return false;
      }
      char chunk[1 << 16];
      const ssize_t n = read(in_, chunk, sizeof chunk);
      if (n <= 0) {
        *error = QStringLiteral("the browser ended");
        return false;
      }
      buffer_.append(chunk, n);
    }
  }

  bool call(const QString& method, const QJsonObject& params, const QString& session, QJsonObject* result,
            QString* error) {
    QJsonObject m{{"id", ++lastId_}, {"method", method}, {"params", params}};
    if (!session.isEmpty()) m.insert("sessionId", session);
    QByteArray bytes = QJsonDocument(m).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    for (qsizetype done = 0; done < bytes.size();) {
      const ssize_t n = write(out_, bytes.constData() + done, size_t(bytes.size() - done));
      if (n <= 0) {
        *error = QStringLiteral("the browser ended");
        return false;
      }
      done += n;
    }
    for (;;) {
      QJsonObject answer;
      if (!next(&answer, error)) return false;
      if (answer.value("id").toInt() == lastId_) {
        if (answer.contains("error")) {
          *error = method + QStringLiteral(": ") + answer.value("error").toObject().value("message").toString();
          return false;
        }
        *result = answer.value("result").toObject();
        return true;
      }
      if (answer.contains("method") && answer.value("sessionId").toString() == session)
        seen_ << answer.value("method").toString();
    }
  }

  bool waitFor(const QStringList& events, const QString& session, QString* error) {
    const auto all = [&] {
      for (const QString& e : events)
        if (!seen_.contains(e)) return false;
      return true;
    };
    while (!all()) {
      QJsonObject answer;
      if (!next(&answer, error)) return false;
      if (answer.contains("method") && answer.value("sessionId").toString() == session)
        seen_ << answer.value("method").toString();
    }
    return true;
  }

  // A visit waits for the browser's answers (its start, the page's load)
  // as long as a test waits for what it started.
  static constexpr qint64 kVisitMs = kReadyWaitMs;
  QString browser_;
  std::unique_ptr<QTemporaryDir> profile_;
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  QByteArray buffer_;
  int lastId_ = 0;
  QStringList seen_;
  QElapsedTimer deadline_;
};

}  // namespace tavolin::test
