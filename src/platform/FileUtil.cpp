#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  if (f.write(bytes) != bytes.size()) {
    if (error) *error = f.errorString();
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  QByteArray all = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    if (error) *error = f.errorString();
    return false;
  }
  if (bytes) *bytes = std::move(all);
  return true;
}

bool SameFileContents(const QString& a, const QString& b) {
  QFile fa(a);
  QFile fb(b);
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  if (fa.size() != fb.size()) return false;
  constexpr qint64 kChunk = 64 * 1024;
  while (true) {
    const QByteArray ba = fa.read(kChunk);
    const QByteArray bb = fb.read(kChunk);
    if (ba != bb) return false;
    if (ba.isEmpty()) return fa.atEnd() && fb.atEnd();
  }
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
