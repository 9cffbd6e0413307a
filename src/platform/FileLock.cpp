/*
 * Takes an exclusive flock on fileName + ".lock" in the constructor and keeps the descriptor open
 * until the destructor closes it, which releases the lock. On any failure fd_ stays -1 and error_
 * holds the reason, so callers must test IsLocked before touching the shared file.
 */
#include "platform/FileLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

FileLock::FileLock(const QString& fileName, int timeoutMs) {
  if (fileName.isEmpty()) {
    error_ = QStringLiteral("No file to lock");
    return;
  }
  const QByteArray name = QFile::encodeName(fileName + QStringLiteral(".lock"));
  // O_NOFOLLOW makes the open fail with ELOOP at a symbolic link, and 0600 keeps a newly made lock
  // file to this user.
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ELOOP) {
    // A symbolic link at the name is replaced, never followed.
    ::unlink(name.constData());
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  if (fd < 0) {
    error_ = QStringLiteral("Cannot open %1: %2").arg(QFile::decodeName(name), QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  QElapsedTimer clock;
  clock.start();
  // The lock is retried every 5 ms rather than waited for. An interrupted try is retried too, and
  // the time is checked only after a failed try, so a timeoutMs of 0 still gets one attempt.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    if ((e != EWOULDBLOCK && e != EINTR) || clock.elapsed() >= timeoutMs) {
      error_ = e == EWOULDBLOCK
                   ? QStringLiteral("%1 is being written by another window of the program").arg(fileName)
                   : QStringLiteral("Cannot lock %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(e)));
      ::close(fd);
      return;
    }
    QThread::msleep(5);
  }
  fd_ = fd;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tavolin
