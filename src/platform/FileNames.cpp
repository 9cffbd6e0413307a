/*
 * Explains to the user why a path fails when a name on the disk is not UTF-8. Utf8SequenceLength
 * is the single validator that ShowNameBytes and isUtf8 step through. spellOnDisk walks an
 * absolute path one name at a time and matches each missing name against folder entries whose
 * decoded text equals it. The public functions turn the bytes it finds into \xHH text and
 * messages. Only lstat, opendir and readdir touch the disk; nothing is renamed or made.
 */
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
  // 0xC0 and 0xC1 are refused here, because any 2-byte sequence they lead is overlong; 0xF5 and
  // above could only lead code points past U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) n = 2, v = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, v = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, v = c & 0x07;
  else return 0;
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  // The 3- and 4-byte forms are checked after decoding: E0 80 80 decodes to 0, which is below
  // 0x800 and so overlong; ED A0 80 decodes to 0xD800, a surrogate. Either returns 0.
  if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
    return 0;
  return n;
}

QString ShowNameBytes(const QByteArray& name) {
  QString out;
  const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
  for (qsizetype i = 0; i < name.size();) {
    const int n = Utf8SequenceLength(p + i, name.size() - i);
    // Each byte that starts no valid sequence is shown alone and the scan resumes at the next
    // byte, so "caf\xE9" shows as caf\xE9.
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

QString ShownOnOneLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (pair) {
      out += c;
      out += text.at(++i);
    } else if (u == u'\n') {
      out += QStringLiteral("\\n");
    } else if (u == u'\r') {
      out += QStringLiteral("\\r");
    } else if (u == u'\t') {
      out += QStringLiteral("\\t");
    } else if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) {
      out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    } else if (u == 0x2028 || u == 0x2029 || c.isSurrogate()) {
      out += QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

bool isUtf8(const QByteArray& name) {
  const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
  for (qsizetype i = 0; i < name.size();) {
    const int n = Utf8SequenceLength(p + i, name.size() - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// An absolute path as the disk spells it: each name on the way that is
// there under its UTF-8 spelling, or (read) under a name that is not UTF-8
// and that the toolkit reads as the text given; from the first name that is
// not there on, the UTF-8 spelling. The path stays empty when a name that is
// not there can be no spoilt name.
struct DiskSpelling {
  QByteArray path;
  bool unreadable = false;  // a name on the way is not UTF-8
  bool exists = true;       // every name is there
};

DiskSpelling spellOnDisk(const QString& absolute) {
  DiskSpelling out;
  QByteArray found = "/";
  struct stat st {};
  const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Once one name is missing, exists stays false and every later name is appended in its UTF-8
  // spelling without another lstat.
  for (const QString& part : parts) {
    const QByteArray spelt = QFile::encodeName(part);
    if (!out.exists || ::lstat((found + spelt).constData(), &st) == 0) {
      found += spelt + '/';
      continue;
    }
    QByteArray match;
    // Only a name the toolkit spoilt can be the one meant.
    if (part.contains(QChar(0xFFFD))) {
      if (DIR* dir = ::opendir(found.constData())) {
        while (const dirent* e = ::readdir(dir)) {
          const QByteArray name(e->d_name);
          // An entry matches when it decodes to the wanted text but does not come back as the same
          // bytes. The bytes caf\xE9 decode to caf followed by U+FFFD, and that encodes to
          // different bytes.
          if (QFile::decodeName(name) == part && QFile::encodeName(part) != name) {
            match = name;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    if (match.isEmpty()) {
      out.exists = false;
      found += spelt + '/';
      continue;
    }
    out.unreadable = true;
    found += match + '/';
  }
  // This drops the trailing slash. When every name fails this leaves "/" as "" and the next line
  // restores "/".
  found.chop(1);
  out.path = found.isEmpty() ? QByteArray("/") : found;
  return out;
}

QString unreadableText(const QString& shown) {
  return QStringLiteral(
             "%1 is there, but its name cannot be read: it is not UTF-8 text (each \\xHH is a byte that is "
             "not), so Tavolin cannot open it by that name. Rename it to a UTF-8 name (for example with: "
             "convmv -f latin1 -t utf8 --notest NAME) and try again.")
      .arg(shown);
}

QString unmakeableText(const QString& shown) {
  return QStringLiteral(
             "%1 cannot be made: its name is not UTF-8 text (each \\xHH is a byte that is not), so Tavolin "
             "cannot write a folder by that name. Choose a UTF-8 name (a folder on the way can be renamed, for "
             "example with: convmv -f latin1 -t utf8 --notest NAME) and try again.")
      .arg(shown);
}

}  // namespace

QString UnreadableFileName(const QString& path) {
  if (path.isEmpty()) return QString();
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  struct stat st {};
  // A path that exists under its UTF-8 spelling has nothing unreadable in it.
  if (::lstat(QFile::encodeName(absolute).constData(), &st) == 0) return QString();
  const DiskSpelling disk = spellOnDisk(absolute);
  // A name is reported only when every name on the way was found and at least one of them was
  // found under a spoilt name.
  if (!disk.unreadable || !disk.exists) return QString();
  return ShowNameBytes(disk.path);
}

QString UnreadableNameMessage(const QString& path) {
  const QString shown = UnreadableFileName(path);
  if (shown.isEmpty()) return QString();
  return unreadableText(shown);
}

QString UnwritableFolderNameMessage(const QString& path, const QByteArray& spelt) {
  struct stat st {};
  // Given bytes are judged as they are. A relative name is joined to the current folder and
  // trailing slashes are cut, and then the name is reported as unreadable when it exists and as
  // unmakeable otherwise.
  if (!spelt.isEmpty() && !isUtf8(spelt)) {
    QByteArray raw = spelt;
    if (!raw.startsWith('/')) raw = QFile::encodeName(QDir::currentPath()) + '/' + raw;
    while (raw.size() > 1 && raw.endsWith('/')) raw.chop(1);
    const bool exists = ::lstat(raw.constData(), &st) == 0;
    return exists ? unreadableText(ShowNameBytes(raw)) : unmakeableText(ShowNameBytes(raw));
  }
  if (path.isEmpty()) return QString();
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (::lstat(QFile::encodeName(absolute).constData(), &st) == 0) return QString();
  const DiskSpelling disk = spellOnDisk(absolute);
  if (!disk.unreadable) return QString();
  // A spoilt folder with a missing tail below it means the tail would have to be made inside a
  // folder that cannot be reached by its name.
  return disk.exists ? unreadableText(ShowNameBytes(disk.path)) : unmakeableText(ShowNameBytes(disk.path));
}

}  // namespace tavolin
