#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tavolin {

bool IsPlainPathComponent(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
  return true;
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

// The temporary name's part before the random letters; long names are cut so
// that the temporary name stays within the system's name length.
QByteArray tempPrefix(const QByteArray& name) {
  return QByteArray(".") + name.left(200) + kTempMark;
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

// Opens a regular file for reading without blocking on a pipe or device and
// without reading anything from what is not a regular file.
int openRegular(const QString& path, QString* error, struct stat* st = nullptr) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) {
    setError(error, QStringLiteral("No file name"));
    return -1;
  }
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    setError(error, errnoText(errno));
    return -1;
  }
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    setError(error, QStringLiteral("Not a regular file"));
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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

// One write of a file through its temporary twin.
class AtomicWriter {
 public:
  AtomicWriter(const QString& path, WriteMode mode) {
    if (mode == WriteMode::Auto) mode = g_bulkDepth > 0 ? WriteMode::Bulk : WriteMode::Synced;
    synced_ = mode == WriteMode::Synced;
    QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const qsizetype slash = abs.lastIndexOf(QLatin1Char('/'));
    dir_ = QFile::encodeName(slash <= 0 ? QStringLiteral("/") : abs.left(slash));
    name_ = QFile::encodeName(abs.mid(slash + 1));
    target_ = QFile::encodeName(abs);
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
      if (S_ISDIR(st.st_mode)) {
        setError(error, errnoText(EISDIR));
        return false;
      }
      // A regular file keeps its permissions; a link is replaced by a new file.
      if (S_ISREG(st.st_mode)) keepMode = st.st_mode & 07777;
    }
    if (synced_) RemoveStaleTempFiles(QFile::decodeName(target_));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray prefix = dir_ + (dir_.endsWith('/') ? "" : "/") + tempPrefix(name_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      QByteArray candidate = prefix;
      for (int i = 0; i < 6; ++i) candidate += kLetters[QRandomGenerator::global()->bounded(36)];
      fd_ = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd_ >= 0) {
        temp_ = candidate;
        break;
      }
      if (errno != EEXIST) {
        setError(error, errnoText(errno));
        return false;
      }
    }
    if (fd_ < 0) {
      setError(error, errnoText(EEXIST));
      return false;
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

  bool commit(QString* error) {
    if (synced_ && ::fsync(fd_) != 0) {
      setError(error, errnoText(errno));
      return false;
    }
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
    if (!synced_) ::unlink(target_.constData());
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
  bool synced_ = true;
  QByteArray dir_, name_, target_, temp_;
  int fd_ = -1;
};

}  // namespace

BulkWriteScope::BulkWriteScope() { ++g_bulkDepth; }
BulkWriteScope::~BulkWriteScope() { --g_bulkDepth; }

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, WriteMode mode) {
  AtomicWriter w(path, mode);
  return w.open(error) && w.write(bytes.constData(), bytes.size(), error) && w.commit(error);
}

bool CopyFileAtomic(const QString& source, const QString& dest, QString* error, WriteMode mode) {
  struct stat st {};
  const int in = openRegular(source, error, &st);
  if (in < 0) return false;
  AtomicWriter w(dest, mode);
  bool ok = w.open(error);
  if (ok) {
    std::vector<char> buf(size_t(1) << 20);
    for (;;) {
      const qint64 n = readFull(in, buf.data(), qint64(buf.size()));
      if (n < 0) {
        setError(error, errnoText(errno));
        ok = false;
        break;
      }
      if (n == 0) break;
      if (!w.write(buf.data(), n, error)) {
        ok = false;
        break;
      }
    }
  }
  ::close(in);
  return ok && w.commit(error);
}

int RemoveStaleTempFiles(const QString& path) {
  const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const qsizetype slash = abs.lastIndexOf(QLatin1Char('/'));
  const QByteArray dir = QFile::encodeName(slash <= 0 ? QStringLiteral("/") : abs.left(slash));
  const QByteArray prefix = tempPrefix(QFile::encodeName(abs.mid(slash + 1)));
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    const size_t len = std::strlen(e->d_name);
    if (len != size_t(prefix.size()) + 6 || std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) != 0)
      continue;
    struct stat st {};
    // Only regular files of our own: never a link, a folder or someone else's file.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

bool IsRegularFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error) {
  struct stat st {};
  const int fd = openRegular(path, error, &st);
  if (fd < 0) return false;
  QByteArray all;
  qint64 size = st.st_size;
  all.resize(size + 1);  // one more: notices a file that grew
  qint64 got = 0;
  for (;;) {
    if (got == all.size()) all.resize(all.size() * 2 + 4096);
    const qint64 n = readFull(fd, all.data() + got, all.size() - got);
    if (n < 0) {
      setError(error, errnoText(errno));
      ::close(fd);
      return false;
    }
    got += n;
    if (got < all.size()) break;
  }
  ::close(fd);
  all.resize(got);
  if (bytes) *bytes = std::move(all);
  return true;
}

bool SameFileContents(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  const int fa = openRegular(a, nullptr, &sa);
  if (fa < 0) return false;
  const int fb = openRegular(b, nullptr, &sb);
  if (fb < 0) {
    ::close(fa);
    return false;
  }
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
  ::close(fa);
  ::close(fb);
  return same;
}

namespace {

// Removes name inside the open folder dirfd; folders are opened without
// following links, so a link is only ever unlinked.
bool removeAt(int dirfd, const char* name) {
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
      ok = removeAt(fd, e->d_name) && ok;
    } else if (::unlinkat(fd, e->d_name, 0) != 0 && errno != ENOENT) {
      ok = false;
    }
  }
  ::closedir(dir);
  if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

}  // namespace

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
  const bool ok = removeAt(pfd, name.constData());
  ::close(pfd);
  return ok;
}

}  // namespace tavolin
