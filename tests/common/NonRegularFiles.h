#pragma once
// Things that stand at a file's name without being regular files: a named
// pipe, a bound socket; and a guard that lets go of a reader left waiting
// on a named pipe, so that a test of a reader that waits fails instead of
// hanging.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavolin::test {

inline bool MakeNamedPipe(const QString& path) {
  return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A socket bound at path (it stays as a file after the socket closes).
inline bool MakeSocketFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un addr{};
  if (size_t(name.size()) >= sizeof(addr.sun_path)) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(fd);
  return ok;
}

// While it lives, a reader still waiting on the named pipe at path after the
// given time is let go: the pipe is opened for writing and closed, so the
// reader's open returns and it reads an empty file. waited() then says so.
class PipeWaitGuard {
 public:
  explicit PipeWaitGuard(const QString& pipe, std::chrono::milliseconds after = std::chrono::seconds(10))
      : pipe_(QFile::encodeName(pipe)), thread_([this, after] { watch(after); }) {}
  ~PipeWaitGuard() {
    done_ = true;
    thread_.join();
  }
  PipeWaitGuard(const PipeWaitGuard&) = delete;
  PipeWaitGuard& operator=(const PipeWaitGuard&) = delete;
  bool waited() const { return waited_; }

 private:
  void watch(std::chrono::milliseconds after) {
    const auto end = std::chrono::steady_clock::now() + after;
    while (!done_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Opening for writing without waiting succeeds only while a reader has it open.
    while (!done_) {
      const int fd = ::open(pipe_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        waited_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  QByteArray pipe_;
  std::atomic<bool> done_{false};
  std::atomic<bool> waited_{false};
  std::thread thread_;
};

}  // namespace tavolin::test
