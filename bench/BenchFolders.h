#pragma once
// Benchmarks that start the program's windows keep its folders, settings and
// working files in a temporary folder, as the tests do.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace tavolin::bench {

inline void UsePrivateFolders(const QString& folder) {
  const QByteArray root = folder.toLocal8Bit();
  for (const char* sub : {"home", "home/.config", "tmp", "runtime"})
    QDir().mkpath(QString::fromLocal8Bit(root + "/" + sub));
  setenv("HOME", (root + "/home").constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
  setenv("TMPDIR", (root + "/tmp").constData(), 1);
  QFile::setPermissions(folder + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!getenv("TAVOLIN_APPDIR")) setenv("TAVOLIN_APPDIR", TAVOLIN_DATA_DIR, 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace tavolin::bench
