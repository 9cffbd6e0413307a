#include "platform/FileCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace tavolin {

namespace {

constexpr int kHexDigest = 64;                  // SHA-256 of the key in hexadecimal
constexpr int kHexCheck = 8;                    // CRC-32 of the content in hexadecimal
constexpr int kNameLength = kHexDigest + 1 + kHexCheck;
constexpr const char* kTempPrefix = ".tmp-";
// A temporary entry this old was left by a write that never finished.
constexpr time_t kStaleTempSeconds = 3600;

QByteArray hexDigest(QByteArrayView data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The content needs no defence against someone who can write into the
// folder (they could write a matching sum as well), only against damage: a
// CRC-32 finds that and costs little beside reading the file.
QByteArray hexCheck(const QByteArray& data) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const uInt n = uInt(std::min<qsizetype>(left, qsizetype(1) << 30));
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(p), n);
    p += n;
    left -= n;
  }
  return QByteArray::number(quint32(crc), 16).rightJustified(kHexCheck, '0');
}

bool isHex(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    const char c = p[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool isEntryName(const char* name) {
  return std::strlen(name) == size_t(kNameLength) && isHex(name, kHexDigest) && name[kHexDigest] == '-' &&
         isHex(name + kHexDigest + 1, kHexCheck);
}

bool writeAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

// A folder below parent that only this user can reach: made with 0700 when
// missing, opened without following a link, refused when someone else owns it.
int openPrivateFolder(int parent, const QByteArray& name, QString* error) {
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) {
    *error = QStringLiteral("Not a folder name: ") + QString::fromUtf8(name);
    return -1;
  }
  if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = QString::fromUtf8(name) + QStringLiteral(" is not a folder of its own");
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)) {
    *error = QString::fromUtf8(name) + QStringLiteral(" belongs to another user or cannot be made private");
    ::close(fd);
    return -1;
  }
  return fd;
}

// A listing of the folder from its start (a duplicate descriptor would share
// the position where the last listing ended).
DIR* listFolder(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (!d) ::close(fd);
  return d;
}

bool olderThan(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Makes the file open as fd (a regular file checked by the caller) into a
// new name: the very file that was checked, never whatever stands at its
// name in the folder by now.
bool linkOpenFile(int fd, const struct stat& st, int dir, const char* name, const QByteArray& to) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST || ::linkat(dir, name, AT_FDCWD, to.constData(), 0) != 0) return false;
  // Without /proc the name was linked: the new file must be the one checked.
  struct stat made {};
  if (::lstat(to.constData(), &made) == 0 && S_ISREG(made.st_mode) && made.st_dev == st.st_dev &&
      made.st_ino == st.st_ino)
    return true;
  ::unlink(to.constData());
  return false;
}

}  // namespace

PrivateFileCache::PrivateFileCache(const QString& base, const QStringList& subfolders, qint64 maxBytes)
    : owner_(uint(::getuid())), maxBytes_(maxBytes) {
  if (base.isEmpty() || subfolders.isEmpty()) {
    error_ = QStringLiteral("No cache folder");
    return;
  }
  int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error_ = QStringLiteral("Cannot open ") + base;
    return;
  }
  QString path = QDir::cleanPath(base);
  for (const QString& sub : subfolders) {
    const int next = openPrivateFolder(fd, QFile::encodeName(sub), &error_);
    ::close(fd);
    if (next < 0) return;
    fd = next;
    path += QLatin1Char('/') + sub;
  }
  dir_ = fd;
  folder_ = path + QLatin1Char('/');
}

PrivateFileCache::~PrivateFileCache() {
  if (dir_ >= 0) ::close(dir_);
}

QByteArray PrivateFileCache::EntryName(const QByteArray& key, const QByteArray& bytes) {
  return hexDigest(key) + '-' + hexCheck(bytes);
}

bool PrivateFileCache::CheckEntry(const QByteArray& name, const QByteArray& key, const QByteArray& bytes) {
  return name.size() == kNameLength && bytes.size() <= kMaxEntryBytes && name == EntryName(key, bytes);
}

bool PrivateFileCache::Fetch(const QByteArray& key, QByteArray* bytes,
                             const std::function<bool(const QByteArray&)>& accept, const QString& copyTo,
                             WriteMode mode) {
  if (dir_ < 0) return false;
  const QByteArray keyHex = hexDigest(key);
  QByteArray name;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!scanned_) scanLocked();
    name = names_.value(keyHex);
  }
  if (name.isEmpty()) return false;
  const int fd = ::openat(dir_, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Removed by another program since the folder was read, or something
    // put in its place that is not ours to read (a link, a foreign file).
    const std::lock_guard<std::mutex> hold(lock_);
    if (errno != ENOENT) RemoveEntryAt(dir_, name.constData());
    forgetLocked(keyHex, name, -1);
    return false;
  }
  struct stat st {};
  bool valid = ::fstat(fd, &st) == 0 && isOwnEntry(st) && st.st_size <= kMaxEntryBytes;
  QByteArray content;
  if (valid) {
    content.resize(qsizetype(st.st_size));
    qint64 got = 0;
    while (got < st.st_size) {
      const ssize_t n = ::read(fd, content.data() + got, size_t(st.st_size - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    valid = got == st.st_size && CheckEntry(name, key, content) && (!accept || accept(content));
  }
  bool made = valid;
  if (valid && !copyTo.isEmpty()) {
    made = linkOpenFile(fd, st, dir_, name.constData(), QFile::encodeName(copyTo)) ||
           WriteFileAtomic(copyTo, content, nullptr, mode);
  }
  // Used now: among the last to go when the cache is trimmed (marked at most
  // once an hour, which is close enough for that).
  if (valid && ::time(nullptr) - st.st_mtime > 3600) ::futimens(fd, nullptr);
  ::close(fd);
  if (!valid) {
    const std::lock_guard<std::mutex> hold(lock_);
    RemoveEntryAt(dir_, name.constData());
    forgetLocked(keyHex, name, S_ISREG(st.st_mode) ? qint64(st.st_size) : -1);
    return false;
  }
  if (bytes) *bytes = std::move(content);
  return made;
}

bool PrivateFileCache::Store(const QByteArray& key, const QByteArray& bytes, const QString& linkTo) {
  if (dir_ < 0 || bytes.size() > kMaxEntryBytes) return false;
  const QByteArray keyHex = hexDigest(key);
  const QByteArray name = keyHex + '-' + hexCheck(bytes);
  const QByteArray to = QFile::encodeName(linkTo);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!scanned_) scanLocked();
    if (names_.value(keyHex) == name) {
      // Kept already: linked from the entry itself, once it proves to be one.
      const int fd = ::openat(dir_, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st {};
      if (fd >= 0 && ::fstat(fd, &st) == 0 && isOwnEntry(st) && st.st_size == bytes.size()) {
        const bool ok = linkTo.isEmpty() || linkOpenFile(fd, st, dir_, name.constData(), to);
        ::close(fd);
        return ok;
      }
      if (fd >= 0) ::close(fd);
      RemoveEntryAt(dir_, name.constData());
      forgetLocked(keyHex, name, -1);
    }
  }
  // The entry is written, then linked where asked from the file written, so
  // that nothing planted at either name is ever linked or followed.
  const auto linkWritten = [&](int fd) {
    struct stat st {};
    return linkTo.isEmpty() || (::fstat(fd, &st) == 0 && linkOpenFile(fd, st, dir_, name.constData(), to));
  };
  // Written without a name where the file system allows, then linked in
  // under the entry's name: one change of the folder instead of three
  // (threads storing at the same time each write a file of their own).
#ifdef O_TMPFILE
  static const bool canLinkUnnamed = ::access("/proc/self/fd", X_OK) == 0;
  if (canLinkUnnamed) {
    const int fd = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      bool ok = writeAll(fd, bytes.constData(), bytes.size());
      if (ok) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const std::lock_guard<std::mutex> hold(lock_);
        ok = ::linkat(AT_FDCWD, self.constData(), dir_, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!ok && errno == EEXIST) {
          // Another thread's entry of the same bytes stays; anything else
          // at the name goes.
          struct stat there {};
          ok = ::fstatat(dir_, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && isOwnEntry(there) &&
               there.st_size == bytes.size();
          if (!ok) {
            RemoveEntryAt(dir_, name.constData());
            ok = ::linkat(AT_FDCWD, self.constData(), dir_, name.constData(), AT_SYMLINK_FOLLOW) == 0;
          }
        }
        if (ok) enterLocked(keyHex, name, bytes.size());
      }
      ok = ok && linkWritten(fd);
      ok = ::close(fd) == 0 && ok;
      return ok;
    }
  }
#endif
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
    temp = QByteArray(kTempPrefix) + keyHex.left(16) + '-';
    for (int i = 0; i < 8; ++i) temp += kLetters[QRandomGenerator::global()->bounded(36)];
    fd = ::openat(dir_, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  if (!writeAll(fd, bytes.constData(), bytes.size())) {
    ::close(fd);
    ::unlinkat(dir_, temp.constData(), 0);
    return false;
  }
  bool ok = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // rename replaces a file, a link or a pipe at the name, not a folder.
    ok = ::renameat(dir_, temp.constData(), dir_, name.constData()) == 0;
    if (!ok) {
      RemoveEntryAt(dir_, name.constData());
      ok = ::renameat(dir_, temp.constData(), dir_, name.constData()) == 0;
    }
    if (ok)
      enterLocked(keyHex, name, bytes.size());
    else
      ::unlinkat(dir_, temp.constData(), 0);
  }
  ok = ok && linkWritten(fd);
  ok = ::close(fd) == 0 && ok;
  return ok;
}

void PrivateFileCache::Clear() {
  if (dir_ < 0) return;
  const std::lock_guard<std::mutex> hold(lock_);
  DIR* d = listFolder(dir_);
  std::vector<QByteArray> names;
  if (d) {
    while (dirent* e = ::readdir(d))
      if (isEntryName(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  for (const QByteArray& n : names) RemoveEntryAt(dir_, n.constData());
  names_.clear();
  size_ = 0;
  scanned_ = true;
}

qint64 PrivateFileCache::Size() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (!scanned_) scanLocked();
  return size_;
}

void PrivateFileCache::enterLocked(const QByteArray& keyHex, const QByteArray& name, qint64 size) {
  const QByteArray old = names_.value(keyHex);
  if (old == name) return;  // stored by another thread meanwhile
  if (!old.isEmpty()) {
    struct stat was {};
    if (::fstatat(dir_, old.constData(), &was, AT_SYMLINK_NOFOLLOW) == 0 && ::unlinkat(dir_, old.constData(), 0) == 0)
      size_ -= qint64(was.st_size);
  }
  names_.insert(keyHex, name);
  size_ += size;
  if (size_ > maxBytes_) trimLocked();
}

void PrivateFileCache::forgetLocked(const QByteArray& keyHex, const QByteArray& name, qint64 size) {
  if (names_.value(keyHex) == name) names_.remove(keyHex);
  if (size > 0) size_ = std::max<qint64>(0, size_ - size);
}

void PrivateFileCache::scanLocked() {
  scanned_ = true;
  size_ = 0;
  names_.clear();
  if (dir_ < 0) return;
  DIR* d = listFolder(dir_);
  if (!d) return;
  const time_t now = ::time(nullptr);
  std::vector<QByteArray> remove;
  QHash<QByteArray, struct timespec> changed;
  QHash<QByteArray, qint64> sizes;
  while (dirent* e = ::readdir(d)) {
    struct stat st {};
    if (::fstatat(dir_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!isOwnEntry(st)) {
      // A link, a pipe, a folder or another user's file under an entry's
      // name is never taken: it goes, and the picture is drawn again.
      if (isEntryName(e->d_name)) remove.emplace_back(e->d_name);
      continue;
    }
    if (isEntryName(e->d_name)) {
      // Two entries of one key (written by two programs at once): the later stays.
      const QByteArray name(e->d_name);
      const QByteArray keyHex = name.left(kHexDigest);
      const auto seen = names_.constFind(keyHex);
      if (seen != names_.constEnd()) {
        if (olderThan(st.st_mtim, changed.value(keyHex))) {
          remove.push_back(name);
          continue;
        }
        remove.push_back(seen.value());
        size_ -= sizes.value(keyHex);
      }
      names_.insert(keyHex, name);
      changed.insert(keyHex, st.st_mtim);
      sizes.insert(keyHex, qint64(st.st_size));
      size_ += qint64(st.st_size);
    } else if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0 &&
               now - st.st_mtime > kStaleTempSeconds) {
      remove.emplace_back(e->d_name);
    }
  }
  ::closedir(d);
  for (const QByteArray& n : remove) RemoveEntryAt(dir_, n.constData());
  size_ = std::max<qint64>(0, size_);
  if (size_ > maxBytes_) trimLocked();
}

void PrivateFileCache::trimLocked() {
  struct Entry {
    QByteArray keyHex, name;
    qint64 size;
    struct timespec used;
  };
  std::vector<Entry> entries;
  qint64 total = 0;
  for (auto it = names_.cbegin(); it != names_.cend(); ++it) {
    struct stat st {};
    if (::fstatat(dir_, it.value().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({it.key(), it.value(), qint64(st.st_size), st.st_mtim});
    total += qint64(st.st_size);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return olderThan(a.used, b.used); });
  // Down to three quarters, so that the next stores do not trim again at once.
  const qint64 goal = maxBytes_ / 4 * 3;
  for (const Entry& e : entries) {
    if (total <= goal) break;
    if (::unlinkat(dir_, e.name.constData(), 0) == 0) {
      total -= e.size;
      names_.remove(e.keyHex);
    }
  }
  size_ = total;
}

}  // namespace tavolin
