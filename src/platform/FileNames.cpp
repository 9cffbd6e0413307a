#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

namespace tavolin {

int Utf8SequenceLength(const unsigned char* p, qsizetype left) {
  const unsigned char c = p[0];
  int n = 0;
  char32_t v = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, v = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, v = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, v = c & 0x07;
  else return 0;
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
    return 0;
  return n;
}

QString ShowNameBytes(const QByteArray& name) {
  QString out;
  const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
  for (qsizetype i = 0; i < name.size();) {
    const int n = Utf8SequenceLength(p + i, name.size() - i);
    if (n == 0) {
      out += QStringLiteral("\\x") + QString::number(uint(p[i]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
      ++i;
      continue;
    }
    out += QString::fromUtf8(name.constData() + i, n);
    i += n;
  }
  return out;
}

QString UnreadableFileName(const QString& path) {
  if (path.isEmpty()) return QString();
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  struct stat st {};
  if (::lstat(QFile::encodeName(absolute).constData(), &st) == 0) return QString();
  // Each name on the way as it stands on the disk.
  QByteArray found = "/";
  bool unreadable = false;
  const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const QByteArray spelt = QFile::encodeName(part);
    if (::lstat((found + spelt).constData(), &st) == 0) {
      found += spelt + '/';
      continue;
    }
    // Only a name the toolkit spoilt can be the one meant.
    if (!part.contains(QChar(0xFFFD))) return QString();
    DIR* dir = ::opendir(found.constData());
    if (!dir) return QString();
    QByteArray match;
    while (const dirent* e = ::readdir(dir)) {
      const QByteArray name(e->d_name);
      if (QFile::decodeName(name) == part && QFile::encodeName(part) != name) {
        match = name;
        break;
      }
    }
    ::closedir(dir);
    if (match.isEmpty()) return QString();
    unreadable = true;
    found += match + '/';
  }
  if (!unreadable) return QString();
  found.chop(1);
  return ShowNameBytes(found);
}

QString UnreadableNameMessage(const QString& path) {
  const QString shown = UnreadableFileName(path);
  if (shown.isEmpty()) return QString();
  return QStringLiteral(
             "%1 is there, but its name cannot be read: it is not UTF-8 text (each \\xHH is a byte that is "
             "not), so Tavolin cannot open it by that name. Rename it to a UTF-8 name (for example with: "
             "convmv -f latin1 -t utf8 --notest NAME) and try again.")
      .arg(shown);
}

}  // namespace tavolin
