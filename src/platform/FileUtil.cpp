#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tavolin {

namespace {

// C0 and C1 controls, DEL, and the separators that end a line in a viewer.
bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

// A character no name may hold, at i (a surrogate pair counts as one: *width).
bool refusedAt(const QString& name, qsizetype i, int* width) {
  *width = 1;
  const QChar c = name.at(i);
  if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
    *width = 2;
    return false;
  }
  if (c.isSurrogate()) return true;  // half a pair spells no character
  return c == QLatin1Char('/') || c == QLatin1Char('\\') || isControl(c.unicode());
}

}  // namespace

bool IsPlainPathComponent(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  int width = 1;
  for (qsizetype i = 0; i < name.size(); i += width)
    if (refusedAt(name, i, &width)) return false;
  return true;
}

bool IsPlainFileName(const QString& name) {
  return IsPlainPathComponent(name) && !name.startsWith(QLatin1Char('.')) &&
         name.toUtf8().size() <= kMaxPlainNameBytes;
}

QString PlainFileName(const QString& name) {
  if (IsPlainFileName(name)) return name;
  QString out;
  out.reserve(name.size());
  int width = 1;
  for (qsizetype i = 0; i < name.size(); i += width)
    out += refusedAt(name, i, &width) ? QStringLiteral("_") : name.mid(i, width);
  qsizetype dots = 0;
  while (dots < out.size() && out.at(dots) == QLatin1Char('.')) ++dots;
  if (dots > 0) out = dots == out.size() ? QString() : QStringLiteral("file.") + out.mid(dots);
  if (out.isEmpty()) out = QStringLiteral("file");
  if (out.toUtf8().size() <= kMaxPlainNameBytes) return out;
  // Too long: the extension (a short one) stays, the stem is cut at a whole
  // character, never inside a surrogate pair.
  const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
  QString ext = dot > 0 && out.size() - dot <= 16 ? out.mid(dot) : QString();
  QString stem = out.left(out.size() - ext.size());
  const qsizetype room = kMaxPlainNameBytes - ext.toUtf8().size();
  qsizetype bytes = 0, keep = 0;
  while (keep < stem.size()) {
    const qsizetype n = stem.at(keep).isHighSurrogate() && keep + 1 < stem.size() ? 2 : 1;
    const qsizetype more = stem.mid(keep, n).toUtf8().size();
    if (bytes + more > room) break;
    bytes += more;
    keep += n;
  }
  return stem.left(keep) + ext;
}

namespace {

// An absolute path as the system would follow it: the longest existing
// prefix resolved through links and ".." (realpath), the rest, which does not
// exist yet, cleaned as text.
QString resolveLikeSystem(const QString& absPath) {
  QString head = absPath;
  QString tail;
  while (true) {
    const QString canon = QFileInfo(head).canonicalFilePath();
    if (!canon.isEmpty())
      return tail.isEmpty() ? canon : QDir::cleanPath(canon + QLatin1Char('/') + tail);
    while (head.size() > 1 && head.endsWith(QLatin1Char('/'))) head.chop(1);
    const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || head == QLatin1String("/")) return QDir::cleanPath(absPath);
    const QString part = head.mid(slash + 1);
    tail = tail.isEmpty() ? part : part + QLatin1Char('/') + tail;
    head = slash == 0 ? QStringLiteral("/") : head.left(slash);
  }
}

bool textInside(const QString& folder, const QString& path) {
  const QString f = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return path.size() > f.size() && path.startsWith(f);
}

}  // namespace

bool IsPathInside(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty() || path.contains(QChar(0))) return false;
  const QString f = resolveLikeSystem(QDir(folder).absolutePath());
  QString p = QDir(folder).absoluteFilePath(path);
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  const QString last = p.mid(slash + 1);
  if (last == QLatin1String(".") || last == QLatin1String("..")) return textInside(f, resolveLikeSystem(p));
  // The parent decides where a file is written; the last component itself is
  // replaced by writers, not followed.
  const QString parent = resolveLikeSystem(slash == 0 ? QStringLiteral("/") : p.left(slash));
  return parent == f || textInside(f, parent);
}

namespace {

thread_local int g_bulkDepth = 0;

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

constexpr const char* kTempMark = ".tvtmp-";
constexpr int kTempLetters = 6;
// A temporary file of an older version names no process; one that nobody has
// written to for this long is left over from a killed write.
constexpr time_t kOldFormStaleSeconds = 60 * 60;

// The temporary name's part before the process and the random letters; long
// names are cut so that the temporary name stays within the system's name
// length.
QByteArray tempPrefix(const QByteArray& name) {
  return QByteArray(".") + name.left(200) + kTempMark;
}

bool isTempLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// What follows the prefix of a temporary name: "<process id>-" and six
// letters, or (written by older versions) only the six letters, *pid 0 then.
bool parseTempTail(const char* tail, size_t len, pid_t* pid) {
  if (len < size_t(kTempLetters)) return false;
  for (size_t i = len - kTempLetters; i < len; ++i)
    if (!isTempLetter(tail[i])) return false;
  if (len == size_t(kTempLetters)) {
    *pid = 0;
    return true;
  }
  const size_t digits = len - kTempLetters - 1;
  if (digits < 1 || digits > 9 || tail[digits] != '-' || tail[0] == '0') return false;
  pid_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (tail[i] < '0' || tail[i] > '9') return false;
    value = value * 10 + (tail[i] - '0');
  }
  *pid = value;
  return true;
}

// The process is certainly gone (a process of another user still counts as there).
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes name in the open folder dfd when it is a temporary file of ours
// that no running write will finish: a regular file (never a link or a
// folder) of this user, whose writing process has ended, or, for the older
// form that names no process, when anyOldForm or when it is long untouched.
bool removeIfStale(int dfd, const char* name, pid_t pid, bool anyOldForm) {
  struct stat st {};
  if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid())
    return false;
  if (pid > 0 ? !processGone(pid)
              : !anyOldForm && ::time(nullptr) - st.st_mtime < kOldFormStaleSeconds)
    return false;
  return ::unlinkat(dfd, name, 0) == 0;
}

// Calls fn(dfd, entry name) for every entry of the folder.
template <typename Fn>
int forEachEntry(const QByteArray& dir, Fn&& fn) {
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  int count = 0;
  while (dirent* e = ::readdir(d))
    if (fn(dfd, e->d_name)) ++count;
  ::closedir(d);
  return count;
}

QByteArray parentOf(const QString& path, QByteArray* name = nullptr) {
  const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const qsizetype slash = abs.lastIndexOf(QLatin1Char('/'));
  if (name) *name = QFile::encodeName(abs.mid(slash + 1));
  return QFile::encodeName(slash <= 0 ? QStringLiteral("/") : abs.left(slash));
}

int removeStaleInFolder(const QByteArray& dir) {
  const size_t markLen = std::strlen(kTempMark);
  return forEachEntry(dir, [&](int dfd, const char* name) {
    if (name[0] != '.') return false;
    const char* mark = nullptr;
    for (const char* p = std::strstr(name, kTempMark); p; p = std::strstr(p + 1, kTempMark)) mark = p;
    // "." + at least one letter of the target's name + the mark + the tail.
    if (!mark || mark - name < 2) return false;
    pid_t pid = 0;
    const char* tail = mark + markLen;
    return parseTempTail(tail, std::strlen(tail), &pid) && removeIfStale(dfd, name, pid, false);
  });
}

// Every folder a write goes to is cleared of stale temporary files once per
// run: saves and exports killed earlier leave theirs where the next write of
// the same folder finds them.
void sweepFolderOnce(const QByteArray& dir) {
  static std::mutex lock;
  static QSet<QByteArray> swept;
  // The folder this thread wrote last was swept: the many files of one
  // folder do not each take the lock the writing threads share.
  thread_local QByteArray last;
  if (!last.isEmpty() && last == dir) return;
  {
    const std::lock_guard<std::mutex> guard(lock);
    const bool done = swept.contains(dir);
    if (!done) swept.insert(dir);
    if (done) {
      last = dir;
      return;
    }
  }
  removeStaleInFolder(dir);
  last = dir;
}

// Files made by O_TMPFILE have no name until they are linked in through
// /proc/self/fd; without that the writer names its temporary file at once.
bool canLinkUnnamed() {
  static const bool ok = ::access("/proc/self/fd", X_OK) == 0;
  return ok;
}

bool writeAll(int fd, const char* data, qint64 size, int* err) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    if (n == 0) {
      *err = ENOSPC;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// What stands at a path that is no regular file, in words.
QString kindOf(const struct stat& s) {
  if (S_ISFIFO(s.st_mode)) return QStringLiteral("A named pipe, not a file");
  if (S_ISSOCK(s.st_mode)) return QStringLiteral("A socket, not a file");
  if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode)) return QStringLiteral("A device, not a file");
  if (S_ISDIR(s.st_mode)) return QStringLiteral("A folder, not a file");
  return QStringLiteral("Not a regular file");
}

// Opens a regular file for reading without blocking on a pipe or device and
// without reading anything from what is not a regular file.
// With ownOnly, a link at path and another user's file are refused too.
int openRegular(const QString& path, QString* error, struct stat* st = nullptr, bool ownOnly = false) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) {
    setError(error, QStringLiteral("No file name"));
    return -1;
  }
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (ownOnly ? O_NOFOLLOW : 0));
  if (fd < 0) {
    const int err = errno;
    struct stat s {};
    // A socket cannot be opened at all; the message says what it is.
    if (err == ENXIO && ::stat(native.constData(), &s) == 0 && !S_ISREG(s.st_mode))
      setError(error, kindOf(s));
    else
      setError(error, err == ELOOP && ownOnly ? QStringLiteral("A symbolic link") : errnoText(err));
    return -1;
  }
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || (ownOnly && s.st_uid != ::getuid())) {
    ::close(fd);
    setError(error, S_ISREG(s.st_mode) ? QStringLiteral("Not a file of this user") : kindOf(s));
    return -1;
  }
  // Reads of a regular file never wait, so O_NONBLOCK can stay.
  if (st) *st = s;
  return fd;
}

// Reads up to size bytes; fewer only at the end of the file. -1 on error.
qint64 readFull(int fd, char* buf, qint64 size) {
  qint64 got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buf + got, size_t(size - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

// One write of a file through its temporary twin. The twin has no name while
// it is written (where the file system allows): a write killed then leaves
// nothing behind. Otherwise, and for the moment between naming it and the
// rename, its name carries the writing process, so that later writes can tell
// a stale twin from one in progress.
class AtomicWriter {
 public:
  AtomicWriter(const QString& path, WriteMode mode) {
    if (mode == WriteMode::Auto) mode = g_bulkDepth > 0 ? WriteMode::Bulk : WriteMode::Synced;
    synced_ = mode == WriteMode::Synced;
    dir_ = parentOf(path, &name_);
    target_ = dir_ + (dir_.endsWith('/') ? "" : "/") + name_;
  }
  ~AtomicWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
  }

  bool open(QString* error) {
    if (name_.isEmpty() || name_ == "." || name_ == "..") {
      setError(error, QStringLiteral("Not a file name"));
      return false;
    }
    struct stat st {};
    mode_t keepMode = 0;
    if (::lstat(target_.constData(), &st) == 0) {
      existed_ = true;
      if (S_ISDIR(st.st_mode)) {
        setError(error, errnoText(EISDIR));
        return false;
      }
      // A regular file keeps its permissions; a link is replaced by a new file.
      if (S_ISREG(st.st_mode)) keepMode = st.st_mode & 07777;
    }
    if (synced_) RemoveStaleTempFiles(QFile::decodeName(target_));
    sweepFolderOnce(dir_);
#ifdef O_TMPFILE
    if (canLinkUnnamed()) {
      fd_ = ::open(dir_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      unnamed_ = fd_ >= 0;
    }
#endif
    if (fd_ < 0) {
      int err = 0;
      if (!nameTemp([this](const QByteArray& candidate) {
            fd_ = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            return fd_ >= 0;
          }, &err)) {
        setError(error, errnoText(err));
        return false;
      }
    }
    if (keepMode) ::fchmod(fd_, keepMode);
    return true;
  }

  bool write(const char* data, qint64 size, QString* error) {
    int err = 0;
    if (writeAll(fd_, data, size, &err)) return true;
    setError(error, errnoText(err));
    return false;
  }

  // Copies size bytes of in (from its offset) inside the kernel. 1: done;
  // 0: the file systems cannot, nothing was copied; -1: failed.
  int copyFrom(int in, qint64 size, QString* error) {
    qint64 done = 0;
    while (done < size) {
      const ssize_t n = ::copy_file_range(in, nullptr, fd_, nullptr, size_t(size - done), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && done == 0 &&
          (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF))
        return 0;
      if (n < 0) {
        setError(error, errnoText(errno));
        return -1;
      }
      if (n == 0) break;  // the file became shorter
      done += n;
    }
    return 1;
  }

  // ready, when given, sees the whole new file just before it takes the
  // name; false leaves the old file as it is.
  bool commit(QString* error, const std::function<bool(int fd)>& ready = {}) {
    if (synced_ && ::fsync(fd_) != 0) {
      setError(error, errnoText(errno));
      return false;
    }
    if (ready && !ready(fd_)) return false;
    if (unnamed_ && !synced_ && !existed_) {
      // Nothing stood at the name: the whole file is linked in under it at
      // once (the link fails if something has appeared there meanwhile).
      const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
      if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target_.constData(), AT_SYMLINK_FOLLOW) == 0) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
          setError(error, errnoText(errno));
          return false;
        }
        return true;
      }
    }
    if (unnamed_ && !linkUnnamed(error)) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      setError(error, errnoText(errno));
      return false;
    }
    // A bulk file takes the place of the old one by a new name: renamed over
    // an existing file, the file system would push the new data to the disk
    // at once, which costs an export that writes its folder again most of
    // its time. The new file is whole by now; only a crash in between can
    // leave the name empty, and bulk output is written again then anyway.
    if (!synced_ && existed_) ::unlink(target_.constData());
    // rename replaces whatever stands at the name, a link included.
    if (::rename(temp_.constData(), target_.constData()) != 0) {
      setError(error, errnoText(errno));
      return false;
    }
    temp_.clear();
    if (synced_) {
      const int dfd = ::open(dir_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
      }
    }
    return true;
  }

 private:
  // Tries make(candidate) with new temporary names until one is taken; a
  // name that exists already is never opened or replaced.
  template <typename Make>
  bool nameTemp(Make&& make, int* err) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray prefix = dir_ + (dir_.endsWith('/') ? "" : "/") + tempPrefix(name_) +
                              QByteArray::number(qint64(::getpid())) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
      QByteArray candidate = prefix;
      for (int i = 0; i < kTempLetters; ++i) candidate += kLetters[QRandomGenerator::global()->bounded(36)];
      if (make(candidate)) {
        temp_ = candidate;
        return true;
      }
      if (errno != EEXIST) {
        *err = errno;
        return false;
      }
    }
    *err = EEXIST;
    return false;
  }

  // Gives the whole unnamed file its temporary name, for the rename.
  bool linkUnnamed(QString* error) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    int err = 0;
    if (nameTemp([&](const QByteArray& candidate) {
          return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0;
        }, &err))
      return true;
    setError(error, errnoText(err));
    return false;
  }

  bool synced_ = true;
  bool unnamed_ = false;
  bool existed_ = false;  // something stood at the name when the write began
  QByteArray dir_, name_, target_, temp_;
  int fd_ = -1;
};

}  // namespace

BulkWriteScope::BulkWriteScope() { ++g_bulkDepth; }
BulkWriteScope::~BulkWriteScope() { --g_bulkDepth; }
bool BulkWriteActive() { return g_bulkDepth > 0; }

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, WriteMode mode) {
  AtomicWriter w(path, mode);
  return w.open(error) && w.write(bytes.constData(), bytes.size(), error) && w.commit(error);
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, WriteMode mode,
                     const AtomicWriteChecks& checks) {
  AtomicWriter w(path, mode);
  if (!w.open(error) || !w.write(bytes.constData(), bytes.size(), error)) return false;
  return w.commit(error, [&](int fd) {
    if (checks.written) *checks.written = StampOfOpenFile(fd, bytes);
    return !checks.beforeReplace || checks.beforeReplace(error);
  });
}

bool CopyFileAtomic(const QString& source, const QString& dest, QString* error, WriteMode mode) {
  return CopyFileAtomic(source, dest, SourceCheck::AnyRegular, error, mode);
}

bool IsOwnPlainFile(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::getuid();
}

namespace {

bool copyOpen(int in, const struct stat& st, const QString& dest, QString* error, WriteMode mode) {
  AtomicWriter w(dest, mode);
  bool ok = w.open(error);
  // The size seen at opening is copied in the kernel where it can be.
  int copied = 0;
  if (ok && st.st_size > 0) {
    copied = w.copyFrom(in, qint64(st.st_size), error);
    ok = copied >= 0;
  }
  if (ok && copied == 0) {
    // Sized to the file (most are small): no buffer of a megabyte to clear per copy.
    const qint64 chunk = std::clamp<qint64>(qint64(st.st_size) + 1, 4096, qint64(1) << 20);
    std::unique_ptr<char[]> buf(new char[size_t(chunk)]);
    for (;;) {
      const qint64 n = readFull(in, buf.get(), chunk);
      if (n < 0) {
        setError(error, errnoText(errno));
        ok = false;
        break;
      }
      if (n == 0) break;
      if (!w.write(buf.get(), n, error)) {
        ok = false;
        break;
      }
      if (n < chunk) break;  // a short read is the end of the file
    }
  }
  return ok && w.commit(error);
}

}  // namespace

bool CopyFileAtomic(const QString& source, const QString& dest, SourceCheck check, QString* error, WriteMode mode) {
  struct stat st {};
  const int in = openRegular(source, error, &st, check == SourceCheck::OwnPlainFile);
  if (in < 0) return false;
  const bool ok = copyOpen(in, st, dest, error, mode);
  ::close(in);
  return ok;
}

bool CopyOpenFileAtomic(int fd, const QString& dest, QString* error, WriteMode mode) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    setError(error, QStringLiteral("Not a regular file"));
    return false;
  }
  return copyOpen(fd, st, dest, error, mode);
}

int OpenWithoutLinks(const QByteArray& path, int flags) {
  if (path.isEmpty() || path.at(0) != '/' || path.contains('\0')) {
    errno = ENOENT;
    return -1;
  }
  flags |= O_CLOEXEC | O_NOFOLLOW;
  // The kernel refuses every link on the way in one call where it can.
  static std::atomic<bool> noOpenat2{false};
  if (!noOpenat2.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (;;) {
      const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how);
      if (fd >= 0) return int(fd);
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno != ENOSYS && errno != EPERM) return -1;  // EPERM: a filter that does not know the call
      noOpenat2.store(true, std::memory_order_relaxed);
      break;
    }
  }
  // Else one folder at a time, none of them a link.
  int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  const QList<QByteArray> parts = path.split('/');
  qsizetype last = parts.size() - 1;
  while (last > 0 && parts.at(last).isEmpty()) --last;
  for (qsizetype i = 1; i <= last; ++i) {
    const QByteArray& part = parts.at(i);
    if (part.isEmpty() || part == ".") continue;
    const bool final = i == last;
    const int next = ::openat(dir, part == ".." ? ".." : part.constData(),
                              final ? flags : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(dir);
    if (next < 0) {
      errno = err == ENOTDIR ? ELOOP : err;
      return -1;
    }
    dir = next;
  }
  return dir;
}

bool ReadOpenFile(int fd, QByteArray* bytes, QString* error) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    setError(error, QStringLiteral("Not a regular file"));
    return false;
  }
  QByteArray all;
  all.resize(qint64(st.st_size) + 1);  // one more: notices a file that grew
  qint64 got = 0;
  for (;;) {
    if (got == all.size()) all.resize(all.size() * 2 + 4096);
    const qint64 n = readFull(fd, all.data() + got, all.size() - got);
    if (n < 0) {
      setError(error, errnoText(errno));
      return false;
    }
    got += n;
    if (got < all.size()) break;
  }
  all.resize(got);
  if (bytes) *bytes = std::move(all);
  return true;
}

void FileHandle::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int RemoveStaleTempFiles(const QString& path) {
  QByteArray name;
  const QByteArray dir = parentOf(path, &name);
  const QByteArray prefix = tempPrefix(name);
  // The next save of the same file: no older version's write of it can
  // still be running beside this one.
  return forEachEntry(dir, [&](int dfd, const char* entry) {
    pid_t pid = 0;
    return std::strncmp(entry, prefix.constData(), size_t(prefix.size())) == 0 &&
           parseTempTail(entry + prefix.size(), std::strlen(entry) - size_t(prefix.size()), &pid) &&
           removeIfStale(dfd, entry, pid, true);
  });
}

int RemoveStaleTempFilesIn(const QString& folder) {
  return removeStaleInFolder(QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath())));
}

bool IsRegularFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularFile(const QString& path, QString* error, qint64* size) {
  struct stat st {};
  const int fd = openRegular(path, error, &st);
  if (fd >= 0 && size) *size = qint64(st.st_size);
  return fd;
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error) {
  const FileHandle file(openRegular(path, error));
  return file.get() >= 0 && ReadOpenFile(file.get(), bytes, error);
}

bool SameFileContents(const QString& a, const QString& b) {
  struct stat sa {};
  const int fa = openRegular(a, nullptr, &sa);
  if (fa < 0) return false;
  const int fb = openRegular(b, nullptr);
  if (fb < 0) {
    ::close(fa);
    return false;
  }
  const bool same = SameOpenFileContents(fa, fb);
  ::close(fa);
  ::close(fb);
  return same;
}

bool SameOpenFileContents(int fa, int fb) {
  struct stat sa {}, sb {};
  if (::fstat(fa, &sa) != 0 || ::fstat(fb, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
  bool same = sa.st_size == sb.st_size;
  if (same && !(sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)) {
    constexpr qint64 kChunk = 64 * 1024;
    std::vector<char> ba(kChunk), bb(kChunk);
    for (;;) {
      const qint64 na = readFull(fa, ba.data(), kChunk);
      const qint64 nb = readFull(fb, bb.data(), kChunk);
      if (na < 0 || nb < 0 || na != nb || std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) {
        same = false;
        break;
      }
      if (na < kChunk) break;
    }
  }
  return same;
}

// Folders are opened without following links, so a link is only ever unlinked.
bool RemoveEntryAt(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT;
    return errno == ENOENT;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
      ok = RemoveEntryAt(fd, e->d_name) && ok;
    } else if (::unlinkat(fd, e->d_name, 0) != 0 && errno != ENOENT) {
      ok = false;
    }
  }
  ::closedir(dir);
  if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

bool RemoveFolderTree(const QString& path) {
  if (path.isEmpty()) return false;
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  if (clean == QLatin1String("/")) return false;
  const QByteArray native = QFile::encodeName(clean);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;  // a link or a file: not a folder tree
  const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
  const QByteArray parent = QFile::encodeName(slash == 0 ? QStringLiteral("/") : clean.left(slash));
  const QByteArray name = QFile::encodeName(clean.mid(slash + 1));
  const int pfd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (pfd < 0) return false;
  const bool ok = RemoveEntryAt(pfd, name.constData());
  ::close(pfd);
  return ok;
}

}  // namespace tavolin
