#pragma once
// An exclusive lock that windows and processes of the program take before
// they read, merge and write back a file they share (the publishing
// profiles): the lock is held on a file beside it (its name + ".lock"), for
// as long as the object lives. The system lets go of it when its holder
// ends in any way, so a crash leaves nothing locked.

#include <QString>

namespace tavolin {

class FileLock {
 public:
  // Waits for the lock at most timeoutMs (another holder only reads and
  // writes one small file).
  explicit FileLock(const QString& fileName, int timeoutMs = 10000);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool IsLocked() const { return fd_ >= 0; }
  // Why the lock could not be had.
  QString Error() const { return error_; }

 private:
  int fd_ = -1;
  QString error_;
};

}  // namespace tavolin
