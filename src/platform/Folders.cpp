#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

namespace {

QString makeFolder(const QString& path) {
  if (path.isEmpty()) return {};
  if (!QDir().mkpath(path)) return {};
  return WithTrailingSlash(QDir::cleanPath(path));
}

QString osError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

QString WithTrailingSlash(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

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

QString PrivateTempFolder(QString* error) {
  const QString base = QDir::tempPath();
  const QString path = QDir::cleanPath(base) + QStringLiteral("/Tavolin-") + QString::number(::getuid());
  const QByteArray native = QFile::encodeName(path);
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

}  // namespace tavolin
