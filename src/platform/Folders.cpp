/*
 * Finds the folders the program works in (home, the app's data folder, config, documents,
 * pictures, a private temporary folder) and makes unique working folders inside a parent. A
 * session folder is made with mkdtemp, then opened and held under an exclusive flock; the
 * descriptor sits in a process-wide table until ReleaseSessionFolder closes it.
 * ClearEndedSessionFolders removes each matching folder whose lock it can take, so a folder
 * survives only while some descriptor still locks it. The home lookup can be swapped through
 * SetPasswordHomeLookup, and a mutex guards that swap.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileUtil.h"

namespace tavolin {

namespace {

std::mutex g_homeLock;
std::function<QString()> g_passwordHome;

// Asks the password database for the real user's home. The buffer starts at the size sysconf
// suggests (16384 when it gives none) and grows fourfold on each ERANGE, for at most six tries
// (16384 up to 16 MiB). Any other failure, or an entry without a home, gives an empty string.
QString passwordEntryHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  for (int attempt = 0; attempt < 6; ++attempt, size *= 4) {
    std::vector<char> buf(static_cast<size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int err = ::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found);
    if (err == ERANGE) continue;
    if (err != 0 || !found || !found->pw_dir) return QString();
    return QFile::decodeName(found->pw_dir);
  }
  return QString();
}

}  // namespace

// HOME wins when it starts with "/"; otherwise the lookup is asked, if there is one. Trailing
// slashes are trimmed: "/home/u//" gives "/home/u", while "home/u" with no lookup gives "".
QString PickHomeFolder(const QString& homeVariable, const std::function<QString()>& passwordHome) {
  QString home = homeVariable;
  if (!home.startsWith(QLatin1Char('/')) && passwordHome) home = passwordHome();
  // Only an absolute folder names one; "/" alone is no one's home.
  if (!home.startsWith(QLatin1Char('/'))) return QString();
  while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
  return home;
}

// The lookup is copied under the lock and called after it is released, so a slow lookup never
// holds the mutex and a concurrent SetPasswordHomeLookup cannot destroy the function while it
// runs.
QString HomeFolder() {
  std::function<QString()> lookup;
  {
    const std::lock_guard<std::mutex> hold(g_homeLock);
    lookup = g_passwordHome;
  }
  return PickHomeFolder(qEnvironmentVariable("HOME"), lookup ? lookup : passwordEntryHome);
}

// An empty function brings back the password-entry lookup.
void SetPasswordHomeLookup(std::function<QString()> lookup) {
  const std::lock_guard<std::mutex> hold(g_homeLock);
  g_passwordHome = std::move(lookup);
}

namespace {

// Makes path and its missing parents; an empty path or a failed mkpath gives "", otherwise the
// cleaned path ending in "/".
QString makeFolder(const QString& path) {
  if (path.isEmpty()) return {};
  if (!QDir().mkpath(path)) return {};
  return WithTrailingSlash(QDir::cleanPath(path));
}

QString osError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// The open, locked folders of this process's sessions.
std::mutex g_sessionLock;
// Session folder path (with its trailing slash) to the descriptor whose flock marks it live; read
// and changed only under g_sessionLock.
QHash<QString, int>& sessionFolders() {
  static QHash<QString, int> held;
  return held;
}

// True when name is prefix followed by at least one ASCII letter or digit, the shape mkdtemp
// gives: with prefix "s-", "s-a1B2c3" matches, but "s-" and "s-a.b" do not.
bool isSessionName(const char* name, const QByteArray& prefix) {
  const size_t n = std::strlen(name);
  if (n <= size_t(prefix.size()) || std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0) return false;
  for (const char* p = name + prefix.size(); *p; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) return false;
  return true;
}

}  // namespace

QString WithTrailingSlash(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

// Tried in order: TAVOLIN_APPDIR, then share/tavolin beside the executable's parent folder when it
// exists, then builtInDataDir. The application directory is asked only when an application object
// exists.
QString ResolveAppFolder(const QString& builtInDataDir) {
  const QString env = qEnvironmentVariable("TAVOLIN_APPDIR");
  if (!env.isEmpty()) return WithTrailingSlash(QDir::cleanPath(QDir(env).absolutePath()));
  const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  if (!exeDir.isEmpty()) {
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/tavolin"));
    if (QFileInfo(installed).isDir()) return WithTrailingSlash(installed);
  }
  if (builtInDataDir.isEmpty()) return {};
  return WithTrailingSlash(QDir::cleanPath(QDir(builtInDataDir).absolutePath()));
}

QString UserConfigFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) return {};
  return makeFolder(base + QStringLiteral("/Tavolin"));
}

QString DocumentsFolder() {
  return makeFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString PicturesFolder() {
  return makeFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

// The folder <temp>/Tavolin-<uid>, made with mode 0700. An existing one is reused only when it is
// a real folder of this user; its mode is then narrowed back to 0700. The result ends in "/".
QString PrivateTempFolder(QString* error) {
  const QString base = QDir::tempPath();
  const QString path = QDir::cleanPath(base) + QStringLiteral("/Tavolin-") + QString::number(::getuid());
  const QByteArray native = QFile::encodeName(path);
  // EEXIST passes: a folder from an earlier run is checked below instead of refused.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    setError(error, QStringLiteral("Cannot create %1: %2").arg(path, osError(errno)));
    return {};
  }
  // Open without following a link, then check what was opened: no window
  // between the check and the use.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
      setError(error, QStringLiteral("%1 is a symbolic link; refusing to use it").arg(path));
    else
      setError(error, QStringLiteral("Cannot open %1: %2").arg(path, osError(err)));
    return {};
  }
  struct stat st {};
  QString result;
  if (::fstat(fd, &st) != 0) {
    setError(error, QStringLiteral("Cannot examine %1: %2").arg(path, osError(errno)));
  } else if (!S_ISDIR(st.st_mode)) {
    setError(error, QStringLiteral("%1 is not a folder").arg(path));
  } else if (st.st_uid != ::getuid()) {
    setError(error, QStringLiteral("%1 belongs to another user").arg(path));
  } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    setError(error, QStringLiteral("Cannot make %1 private: %2").arg(path, osError(errno)));
  } else {
    result = path + QLatin1Char('/');
  }
  ::close(fd);
  return result;
}

// A prefix without "/" keeps the new folder directly in parent. For example, parent "/tmp/T" and
// prefix "s-" give something like "/tmp/T/s-Ab12Cd/".
QString MakeUniqueWorkFolder(const QString& parent, const QString& prefix, QString* error) {
  if (parent.isEmpty() || prefix.contains(QLatin1Char('/'))) {
    setError(error, QStringLiteral("Invalid folder name"));
    return {};
  }
  QByteArray templ = QFile::encodeName(WithTrailingSlash(parent) + prefix + QStringLiteral("XXXXXX"));
  if (!::mkdtemp(templ.data())) {
    setError(error, QStringLiteral("Cannot create a folder in %1: %2").arg(parent, osError(errno)));
    return {};
  }
  return QFile::decodeName(templ) + QLatin1Char('/');
}

// Up to 20 tries. A failure to create returns at once with *error set by MakeUniqueWorkFolder. The
// descriptor stays open, and the folder locked, until ReleaseSessionFolder.
QString MakeSessionFolder(const QString& parent, const QString& prefix, QString* error) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const QString made = MakeUniqueWorkFolder(parent, prefix, error);
    if (made.isEmpty()) return {};
    const QByteArray native = QFile::encodeName(made);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // cleared by another starting session already
    // Another session clearing ended ones may hold the lock for a moment;
    // it removes the folder before letting go, and then a new one is made.
    struct stat st {};
    // A link count of zero means the folder was removed between the open and the lock, so the lock
    // guards nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    const std::lock_guard<std::mutex> hold(g_sessionLock);
    sessionFolders().insert(made, fd);
    return made;
  }
  setError(error, QStringLiteral("Cannot create a working folder in %1").arg(parent));
  return {};
}

// Closing the descriptor drops the flock, which lets ClearEndedSessionFolders remove the folder,
// in this process too. The folder itself is left on disk; an unknown folder is ignored.
void ReleaseSessionFolder(const QString& folder) {
  const std::lock_guard<std::mutex> hold(g_sessionLock);
  const QString key = WithTrailingSlash(folder);
  const int fd = sessionFolders().value(key, -1);
  sessionFolders().remove(key);
  if (fd >= 0) ::close(fd);
}

// Lists matching names first and handles them afterwards, so removals do not disturb the listing.
// Returns the count of folders removed.
int ClearEndedSessionFolders(const QString& parent, const QString& prefix) {
  const QByteArray wanted = QFile::encodeName(prefix);
  if (parent.isEmpty() || wanted.isEmpty() || wanted.contains('/')) return 0;
  const int dir = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  std::vector<QByteArray> names;
  // fdopendir takes ownership of the descriptor it gets, so a separate one is opened on "." and
  // dir stays usable for openat and unlinkat below.
  if (const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listing >= 0) {
    if (DIR* d = ::fdopendir(listing)) {
      while (dirent* e = ::readdir(d))
        if (isSessionName(e->d_name, wanted)) names.emplace_back(e->d_name);
      ::closedir(d);
    } else {
      ::close(listing);
    }
  }
  int removed = 0;
  for (const QByteArray& name : names) {
    // Opened without following a link: a link at the name is left alone.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A live session holds its folder's lock (this process's own as well:
    // each open of the folder locks apart).
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Emptied through the folder that was checked, then its name removed
      // while the lock is still held.
      if (DIR* d = ::fdopendir(::dup(fd))) {
        // Names are gathered before any removal, and each entry is removed relative to fd, the
        // folder that was checked, not by path.
        std::vector<QByteArray> inside;
        while (dirent* e = ::readdir(d))
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) inside.emplace_back(e->d_name);
        for (const QByteArray& n : inside) RemoveEntryAt(fd, n.constData());
        ::closedir(d);
      }
      // Counted only when the folder itself goes; an entry that could not be removed makes the
      // rmdir fail.
      if (::unlinkat(dir, name.constData(), AT_REMOVEDIR) == 0) ++removed;
    }
    ::close(fd);
  }
  ::close(dir);
  return removed;
}

}  // namespace tavolin
