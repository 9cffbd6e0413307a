/*
 * Shared helpers for the model layer: paths and file names (with '/', '\\' and ':' all taken as
 * separators), copying and atomic writing of files, text and base64 files, user and program
 * folders, colours, unique names, page passwords, and link and URL parsing. Colours are TColor
 * values with red in the low byte, and HtmlToColor and ColorToHtml turn them to and from
 * "#RRGGBB". Relative site references are resolved against a thread-local folder that
 * ReferenceFolderScope sets; without one, CurrentSite's file folder is used. Some helpers keep
 * process-wide state: the extension list read once from "ascii.txt", the optional URL opener, the
 * fallback temp folder and the last tick used for names. Existence checks for new names use lstat,
 * so a dangling link counts as taken.
 */
#include "model/gwCommonFunc.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <limits>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "model/SiteReferences.h"
#include "model/dwWebSite.h"
#include "model/wCommonMessage.h"
#include "platform/DesktopOpen.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"
#include "platform/MessageService.h"
#include "platform/Folders.h"
#include "platform/PictureFile.h"

namespace tavolin {

namespace {

// A backslash or a colon splits a path as '/' does, so names stored in either style give the same
// last segment.
bool isSeparator(QChar c) { return c == u'/' || c == u'\\' || c == u':'; }

// Gives -1 when there is no separator, and callers add 1 to find where the last segment starts, so
// "b.txt" is kept whole while "a/b.txt" gives 1.
int lastSeparator(const QString& text) {
  for (int i = text.size() - 1; i >= 0; --i)
    if (isSeparator(text[i])) return i;
  return -1;
}

// Something (even a dangling link) sits at the path: writing there would
// follow or clobber it.
bool occupied(const QString& path) {
  // An empty path is never occupied.
  if (path.isEmpty()) return false;
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// An unreadable file and an empty file both give an empty string. The bytes are decoded as UTF-8.
QString readWholeText(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// Stays empty until SetUrlOpener gives it a function. While it is empty, OpenUrlInBrowser hands
// addresses to the desktop.
std::function<bool(const QUrl&)>& urlOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

// Filled lazily by IsBinaryTransfer and emptied by FreeTransferModeList, which makes the next call
// read the file again.
struct TransferModeList {
  bool loaded = false;
  QSet<QString> extensions;  // asked once for every file sent
};
TransferModeList& transferModeList() {
  static TransferModeList list;
  return list;
}

// The name is appended to ComponentFolder with no separator added between them.
QString javaScriptFile(const QString& name) {
  return ComponentFolder + QStringLiteral("JavaScripts/") + name;
}

}  // namespace

// ---- paths, files and folders ----------------------------------------------

QString StripTrailingBackslash(const QString& path) {
  // Strings shorter than two characters come back unchanged, so "/" stays the root. A slash that
  // follows ':' is kept, so "a/b/" becomes "a/b" but "C:/" stays as it is.
  if (path.size() < 2) return path;
  const QChar last = path.back();
  if ((last == u'/' || last == u'\\') && path[path.size() - 2] != u':') return path.left(path.size() - 1);
  return path;
}

// Builds Windows-style attribute flags from QFileInfo. A missing or empty path gives
// INVALID_FILE_ATTRIBUTES, and a name starting with '.' counts as hidden. A path that exists with
// no flag set gives FILE_ATTRIBUTE_NORMAL, so a valid result is never 0.
int GetPathAttributes(const QString& path) {
  const QString p = StripTrailingBackslash(path);
  if (p.isEmpty()) return INVALID_FILE_ATTRIBUTES;
  const QFileInfo fi(p);
  if (!fi.exists()) return INVALID_FILE_ATTRIBUTES;
  int attrs = 0;
  if (fi.isDir()) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  if (!fi.isWritable()) attrs |= FILE_ATTRIBUTE_READONLY;
  if (fi.fileName().startsWith(u'.')) attrs |= FILE_ATTRIBUTE_HIDDEN;
  return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

bool IsExistingFile(const QString& path) {
  const int a = GetPathAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const QString& path) {
  const int a = GetPathAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const QString& path) { return GetPathAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// An empty path fails and a folder that already exists succeeds at once. After mkpath, the check
// confirms that a folder really stands at the path.
bool ForceFolder(const QString& path) {
  if (path.isEmpty()) return false;
  if (IsExistingFolder(path)) return true;
  // A path through a folder whose name is not UTF-8 would be made anew
  // under the spoilt name: another folder than the one meant.
  if (!UnwritableFolderNameMessage(path).isEmpty()) return false;
  return QDir().mkpath(path) && IsExistingFolder(path);
}

QString GetTempFolder() {
  // When the usual name is taken by someone else, a fresh private folder is
  // made and kept for the run, for as long as $TMPDIR stays the same.
  static QString fallbackBase, fallback;
  // A usable private folder always wins over the fallback.
  const QString folder = PrivateTempFolder();
  if (!folder.isEmpty()) return folder;
  const QString base = QDir::tempPath();
  // The cached fallback is reused only while QDir::tempPath is unchanged and the folder still
  // exists. Otherwise a new folder named with the user id is made and remembered.
  if (fallbackBase == base && !fallback.isEmpty() && IsExistingFolder(fallback)) return fallback;
  fallback = MakeUniqueWorkFolder(WithTrailingSlash(base),
                                  QStringLiteral("Tavolin-") + QString::number(::getuid()) + u'-');
  fallbackBase = base;
  return fallback;
}

// Refuses an empty path and the root: "/" and "//" both reduce to "/" here.
bool DeleteFolderTree(const QString& folder) {
  const QString p = StripTrailingBackslash(folder);
  if (p.isEmpty() || p == QStringLiteral("/")) return false;
  return RemoveFolderTree(p);
}

// An empty text stays empty, so prefixing a name with the result keeps the name relative.
QString IncludeTrailingSlash(const QString& text) {
  if (text.isEmpty() || text.endsWith(u'/')) return text;
  return text + u'/';
}

// Either ending is accepted, but a missing one is always added as '/'.
QString IncludeTrailingBackslash(const QString& text) {
  if (text.isEmpty() || text.endsWith(u'/') || text.endsWith(u'\\')) return text;
  return text + u'/';
}

// Unlike StripTrailingBackslash, this also strips after a colon ("C:/" becomes "C:"). A lone "/"
// is kept.
QString ExcludeTrailingBackslash(const QString& text) {
  if (text.size() > 1 && (text.endsWith(u'/') || text.endsWith(u'\\'))) return text.left(text.size() - 1);
  return text;
}

// Cuts at the last dot anywhere in the text. Text without a dot gives an empty string, not the
// text itself.
QString RemoveFileExt(const QString& text) {
  const int dot = text.lastIndexOf(u'.');
  return dot < 0 ? QString() : text.left(dot);
}

QString ExtractLastSegment(const QString& text) { return text.mid(lastSeparator(text) + 1); }

QString ExtractUpToLastSegment(const QString& text) { return text.left(lastSeparator(text) + 1); }

// A dot counts only after the last separator, so "a/b.gif" with "d" gives "a/bd.gif" while
// "x.v/file" gives "x.v/filed".
QString InsertBeforeExt(const QString& path, const QString& suffix) {
  const int sep = lastSeparator(path);
  const int dot = path.lastIndexOf(u'.');
  if (dot <= sep) return path + suffix;
  return path.left(dot) + suffix + path.mid(dot);
}

// Only ASCII digits count. Text with none gets "1" appended ("page" becomes "page1"). Leading
// zeros are dropped and carries grow the number, so "a009" becomes "a10" and "x99" becomes "x100".
QString IncTrailingNumber(const QString& text) {
  int start = text.size();
  while (start > 0 && text[start - 1].isDigit() && text[start - 1].unicode() < 128) --start;
  if (start == text.size()) return text + u'1';
  // Decimal increment on the digits themselves: no overflow for long runs.
  QString digits = text.mid(start);
  while (digits.size() > 1 && digits[0] == u'0') digits.remove(0, 1);
  int i = digits.size() - 1;
  while (i >= 0 && digits[i] == u'9') digits[i--] = u'0';
  if (i < 0)
    digits.prepend(u'1');
  else
    digits[i] = QChar(digits[i].unicode() + 1);
  return text.left(start) + digits;
}

// The number goes before the extension, so "picd.gif" becomes "picd1.gif" and then "picd2.gif".
QString NextNumberedFileName(const QString& path) {
  const int sep = lastSeparator(path);
  const int dot = path.lastIndexOf(u'.');
  if (dot <= sep) return IncTrailingNumber(path);
  return IncTrailingNumber(path.left(dot)) + path.mid(dot);
}

// A file that cannot be opened shows a message and reports 0, the same as an empty file.
qint64 FileSizeByName(const QString& fileName) {
  qint64 size = 0;
  const FileHandle f(OpenRegularFile(fileName, nullptr, &size));
  if (!f.isOpen()) {
    ShowInfoMessage(QStringLiteral("Fatal Error: Cannot open ") + fileName + QStringLiteral(" (binary)"));
    return 0;
  }
  return size;
}

// On success, target holds the name actually used. An existing file with the same contents is
// reused without copying. Otherwise "a.gif" is tried, then "ad.gif", "ad1.gif", "ad2.gif", and so
// on.
bool CopyFileUnique(const QString& source, QString& target) {
  // A device or a pipe would be copied without end.
  if (!IsRegularFile(source)) return false;
  if (occupied(target)) {
    if (IsExistingFile(target) && SameFileContents(source, target)) return true;
    target = InsertBeforeExt(target, QStringLiteral("d"));
    while (occupied(target)) {
      if (IsExistingFile(target) && SameFileContents(source, target)) return true;
      target = NextNumberedFileName(target);
    }
  }
  // The name is free (a dangling link counts as free: it is replaced, never followed).
  return CopyFileAtomic(source, target, nullptr, WriteMode::Bulk);
}

// Every line, the last one included, ends in "\r\n". For example "a\nb" gives "a\r\nb\r\n", and
// "a\r\n" stays "a\r\n". An empty or unreadable file gives an empty string.
QString LoadTextFile(const QString& fileName) {
  const QString text = readWholeText(fileName);
  if (text.isEmpty()) return QString();
  QString out;
  // The extra sixteenth leaves room for the carriage returns that get added.
  out.reserve(text.size() + text.size() / 16);
  const int n = text.size();
  int i = 0;
  while (i < n) {
    int j = i;
    while (j < n && text[j] != u'\r' && text[j] != u'\n') ++j;
    out += QStringView(text).mid(i, j - i);
    out += QStringLiteral("\r\n");
    // "\r\n", "\n" and a lone "\r" each end one line.
    if (j < n && text[j] == u'\r' && j + 1 < n && text[j + 1] == u'\n') ++j;
    i = j + 1;
  }
  return out;
}

// The text is written as UTF-8 through WriteFileAtomic.
bool SaveTextFile(const QString& fileName, const QString& text) {
  return WriteFileAtomic(fileName, text.toUtf8());
}

// Appends to list without clearing it. Hidden folders are included, the order is by name, and full
// paths are joined with '/'.
void ListSubFolders(const QString& folder, QStringList& list, bool fullPaths) {
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return;
  const QStringList names =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  const QString prefix = IncludeTrailingBackslash(folder);
  for (const QString& name : names) list.append(fullPaths ? prefix + name : name);
}

void FindFilesByExt(const QString& folder, const QString& suffix, bool recurse, QStringList& list) {
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return;
  // "*.*" means every name, as users expect from file dialogs.
  const QString pattern = suffix == QStringLiteral(".*") ? QStringLiteral("*") : u'*' + suffix;
  const QString prefix = IncludeTrailingBackslash(folder);
  const QFileInfoList entries =
      dir.entryInfoList(QStringList{pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDir::Name);
  for (const QFileInfo& fi : entries) {
    if (fi.isDir()) {
      // Symlinked folders are not entered, so a link pointing back up the tree cannot make the
      // walk loop.
      if (recurse && !fi.isSymLink()) FindFilesByExt(prefix + fi.fileName(), suffix, recurse, list);
    } else {
      list.append(prefix + fi.fileName());
    }
  }
}

// Only single characters are checked: the characters Windows forbids in names, and NUL.
bool IsValidFileName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (QStringView(u"\"*/:<>?\\|").contains(c) || c.isNull()) return false;
  return true;
}

// The file is opened through the current site's judge, so a file the site's rules refuse reads as
// a failure. Every failure sets 50 by 50 and returns false. Relative names are made absolute
// against the working folder.
bool GetPictureSize(const QString& fileName, int& width, int& height) {
  int w = 0, h = 0;
  // Read from the file judged, as every file a site names.
  const QString path = fileName.startsWith(u'/') ? fileName : QFileInfo(fileName).absoluteFilePath();
  // An empty name gives an unopened handle and falls through to the defaults.
  const FileHandle fd = fileName.isEmpty() ? FileHandle() : OpenJudgedFile(CurrentSiteFileJudge().Judged(path));
  QFile file;
  // DontCloseHandle leaves the descriptor for fd to close.
  if (fd.isOpen() && file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
      ReadPictureSizeFrom(&file, &w, &h) && w > 0 && h > 0) {
    width = w;
    height = h;
    return true;
  }
  width = 50;
  height = 50;
  return false;
}

bool CreateGridImage(int size, TColor color) {
  // The tile has its top row and left column in the line colour, and the rest is white.
  if (size < 1) return false;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // TColor keeps red in the low byte, so 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  const QColor line(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
  for (int i = 0; i < size; ++i) {
    image.setPixelColor(i, 0, line);
    image.setPixelColor(0, i, line);
  }
  // White is the see-through colour of the tile.
  image = ApplyKeyColor(image, 0xFFFFFFu);
  // The folder is made first, because SaveGif needs it to exist.
  ForceFolder(ExtractUpToLastSegment(GridPictureFile));
  return SaveGif(image, GridPictureFile);
}

// ---- special folders -------------------------------------------------------

QString GetMyPicturesFolder() { return PicturesFolder(); }

QString GetMyDocumentsFolder() { return DocumentsFolder(); }

// Tries the preferred path if it is a folder (made absolute), then the Documents location, then
// the home folder.
QString UserFilesFolder(const QString& preferred) {
  const auto folder = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); };
  if (folder(preferred)) return QFileInfo(preferred).absoluteFilePath();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder(documents)) return documents;
  return QDir::homePath();
}

QString GetUserDataFolder() {
  const QString folder = UserConfigFolder();
  if (!folder.isEmpty()) return folder;
  // Without a config folder, the user is told and the program folder is used.
  ShowInfoMessage(QStringLiteral("Can not find user AppData path! "));
  return AppFolder;
}

QString GetCommonDataFolder() {
  // No shared writable folder on this platform: the program's data stands in.
  return AppFolder;
}

QString GetAppFolder(const QString& builtInDataDir) {
  const QString folder = ResolveAppFolder(builtInDataDir);
  if (!folder.isEmpty()) return folder;
  // With no application object, the working folder is used instead of the executable's folder.
  const QString bin = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                   : QDir::currentPath();
  return IncludeTrailingSlash(bin);
}

// ---- numbers, lists, colours -------------------------------------------------

int IndexOfText(const QString& text, const QStringList& list) {
  // Case-insensitive. Gives the first match, or -1.
  for (int i = 0; i < list.size(); ++i)
    if (list[i].compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool AttributeListHas(const TAttributeList* list, const QString& name) {
  // A null list places no limit, so every name counts as present.
  if (!list) return true;
  for (const TAttributeItem& item : *list)
    if (item.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

TColor HtmlToColor(const QString& text) {
  // Only "#" followed by exactly six hex digits (any case) is accepted. Anything else gives
  // clNone.
  if (text.size() != 7 || text[0] != u'#') return clNone;
  quint32 rgb = 0;
  for (int i = 1; i < 7; ++i) {
    const int d = QStringView(u"0123456789abcdef").indexOf(text[i].toLower());
    if (d < 0) return clNone;
    rgb = (rgb << 4) | quint32(d);
  }
  const quint32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // The bytes are swapped into TColor order: "#FF8000" gives 0x0080FF.
  return r | (g << 8) | (b << 16);
}

QString ColorToHtml(TColor color) {
  // clNone gives an empty string. Otherwise the result is the inverse of HtmlToColor, in upper
  // case, so 0x0080FF gives "#FF8000".
  if (color == clNone) return QString();
  return QStringLiteral("#%1%2%3")
      .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// ---- unique names ------------------------------------------------------------

QString IntToBase32(quint32 value) {
  // Always five digits covering the low 25 bits, and higher bits are dropped. For example 33 gives
  // "00011".
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  QString out(5, u'0');
  for (int i = 4; i >= 0; --i) {
    out[i] = QLatin1Char(kDigits[value & 31]);
    value >>= 5;
  }
  return out;
}

QString GenerateName(const QString& folder, const QString& prefix, const QString& suffix,
                     const std::function<quint32()>& random, quint32 space) {
  constexpr quint32 kFullSpace = 1u << 25;
  // Zero, or a value above 2^25, means the whole five-digit space.
  if (space == 0 || space > kFullSpace) space = kFullSpace;
  const QString base = IncludeTrailingBackslash(folder);
  // A random function, when given, replaces the global generator for the starting point.
  const quint32 start = (random ? random() : QRandomGenerator::global()->generate()) % space;
  // Every name of the space is tried once, the start value last.
  for (quint32 k = 1; k <= space; ++k) {
    // With space 4 and start 2, the names tried are 3, 0, 1 and then 2. The call throws only when
    // every name is taken.
    const quint32 i = quint32((quint64(start) + k) % space);
    const QString candidate = base + prefix + IntToBase32(i) + suffix;
    if (!occupied(candidate)) return candidate;
  }
  throw std::runtime_error("GenerateName Error!");
}

QString GenerateName(const QString& folder, const QString& prefix, const QString& suffix) {
  return GenerateName(folder, prefix, suffix, {}, 1u << 25);
}

// Milliseconds on the steady clock, cut to 32 bits. Past 2^31 the int is negative.
int GetTickCount32() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return int(quint32(quint64(ms)));
}

QString TickCountName(const QString& prefix, const QString& suffix) {
  static qint64 last = std::numeric_limits<qint64>::min();
  qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
  // Two calls within the same millisecond must still differ.
  if (now <= last) now = last + 1;
  last = now;
  return prefix + QString::number(int(quint32(quint64(now)))) + suffix;
}

QString TickCountName(const QString& folder, const QString& prefix, const QString& suffix) {
  const QString base = IncludeTrailingBackslash(folder);
  // No limit: each pass takes a new tick value until one is free in the folder.
  for (;;) {
    const QString name = TickCountName(prefix, suffix);
    if (!occupied(base + name)) return name;
  }
}

// ---- links and addresses ---------------------------------------------------

namespace {
QString quoteCommaItem(const QString& item) {
  // An item is quoted when it is empty or holds a blank, control character, quote or comma, and
  // inner quotes are doubled. For example title=a b becomes "title=a b" in quotes.
  bool needs = item.isEmpty();
  for (QChar c : item)
    if (c.unicode() <= 32 || c == u'"' || c == u',') needs = true;
  if (!needs) return item;
  QString q = item;
  q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

// A quoted item may hold commas, and an unclosed quote runs to the end. An unquoted item stops at
// a blank or a comma. So "a b" gives two items, and "a,,b" gives "a", an empty item and "b".
QStringList parseCommaText(const QString& text) {
  QStringList items;
  int i = 0;
  const int n = text.size();
  auto skipBlanks = [&] {
    while (i < n && text[i].unicode() <= 32) ++i;
  };
  skipBlanks();
  while (i < n) {
    QString item;
    if (text[i] == u'"') {
      ++i;
      while (i < n) {
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i].unicode() > 32 && text[i] != u',') item += text[i++];
    }
    items.append(item);
    skipBlanks();
    if (i < n && text[i] == u',') {
      ++i;
      skipBlanks();
    }
  }
  return items;
}

// The first item whose text before '=' matches, ignoring case, wins. Everything after that first
// '=' is the value, further '=' signs included.
QString commaValue(const QStringList& items, const QString& name) {
  for (const QString& item : items) {
    const int eq = item.indexOf(u'=');
    if (eq >= 0 && item.left(eq).compare(name, Qt::CaseInsensitive) == 0) return item.mid(eq + 1);
  }
  return QString();
}
}  // namespace

QString EncodeLinkProps(const QString& url, const QString& target, const QString& style,
                        const QString& title) {
  QStringList items;
  QString address = url;
  // Spaces in the address become "&20", and the decoders turn them back. For example "a b.htm"
  // with title "Hi" gives url=a&20b.htm,title=Hi.
  address.replace(u' ', QStringLiteral("&20"));
  if (!address.isEmpty()) items << QStringLiteral("url=") + address;
  if (!target.isEmpty()) items << QStringLiteral("linktarget=") + target;
  if (!style.isEmpty()) items << QStringLiteral("linkstyle=") + style;
  if (!title.isEmpty()) items << QStringLiteral("title=") + title;
  QStringList quoted;
  for (const QString& item : items) quoted << quoteCommaItem(item);
  return quoted.join(u',');
}

// Always returns 1, and keys not present come back empty. The out parameters are ordered title
// then style, the reverse of EncodeLinkProps' parameters.
int DecodeLinkProps(const QString& text, QString& url, QString& target, QString& title,
                    QString& style) {
  const QStringList items = parseCommaText(text);
  url = commaValue(items, QStringLiteral("url"));
  url.replace(QStringLiteral("&20"), QStringLiteral(" "));
  target = commaValue(items, QStringLiteral("linktarget"));
  style = commaValue(items, QStringLiteral("linkstyle"));
  title = commaValue(items, QStringLiteral("title"));
  return 1;
}

void DecodeOldLinkProps(const QString& text, QString& url, QString& target, QString& style) {
  QString rest = text;
  style.clear();
  target.clear();
  // "[linkcss]" is split off first, so "p.htm[link]_blank[linkcss]red" gives style "red", target
  // "_blank" and url "p.htm". The 9 and 6 are the lengths of the markers.
  const int css = rest.indexOf(QStringLiteral("[linkcss]"));
  if (css >= 0) {
    style = rest.mid(css + 9);
    rest = rest.left(css);
  }
  const int link = rest.indexOf(QStringLiteral("[link]"));
  if (link >= 0) {
    target = rest.mid(link + 6);
    rest = rest.left(link);
  }
  url = rest;
  url.replace(QStringLiteral("&20"), QStringLiteral(" "));
}

QString FileUrlToPath(const QString& url) {
  // Gives an empty string for non-file addresses, other hosts, relative paths, embedded NUL and
  // network paths.
  if (!url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QString();
  QString rest = url.mid(5);
  // The path ends where a query or a fragment begins.
  for (qsizetype i = 0; i < rest.size(); ++i)
    if (rest.at(i) == u'?' || rest.at(i) == u'#') {
      // The cut happens before percent-decoding, so "%3F" and "%23" stay part of the path.
      rest.truncate(i);
      break;
    }
  if (rest.startsWith(QLatin1String("//"))) {
    // "file://host/path": only no host or "localhost" is this computer.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
    const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
    if (slash < 0 || (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
      return QString();
    rest = rest.mid(slash);
  }
  if (!rest.startsWith(QLatin1Char('/'))) return QString();
  const QByteArray bytes = QByteArray::fromPercentEncoding(rest.toUtf8());
  // "file:////host/share/..." (and "//" after "localhost") is a network
  // path: a file of another computer.
  if (bytes.contains('\0') || bytes.startsWith("//") || bytes.startsWith("/\\")) return QString();
  return QString::fromUtf8(bytes);
}

namespace {
// Each thread has its own folder. The flag tells a scope that set an empty folder apart from no
// scope at all.
thread_local QString g_referenceFolder;
thread_local bool g_referenceFolderSet = false;
}  // namespace

// Nested scopes restore the outer folder when they end. The SiteFileScope made here lives exactly
// as long as this object.
ReferenceFolderScope::ReferenceFolderScope(const QString& siteFolder)
    : previous_(g_referenceFolder), hadPrevious_(g_referenceFolderSet), files_(std::make_unique<SiteFileScope>(siteFolder)) {
  g_referenceFolder = siteFolder.isEmpty() ? QString() : IncludeTrailingSlash(siteFolder);
  g_referenceFolderSet = true;
}

ReferenceFolderScope::~ReferenceFolderScope() {
  g_referenceFolder = previous_;
  g_referenceFolderSet = hadPrevious_;
}

QString ReferenceFolder() {
  // A live scope wins even when its folder is empty. After that comes the folder of CurrentSite's
  // file, and then an empty string.
  if (g_referenceFolderSet) return g_referenceFolder;
  if (CurrentSite && !CurrentSite->GetFileName().isEmpty())
    return IncludeTrailingSlash(QFileInfo(CurrentSite->GetFileName()).absolutePath());
  return QString();
}

QString ResolveSiteReferencePath(const QString& stored, const QString& siteFolder) {
  // spare gives an owner to any judge SiteFileJudgeFor makes for this call, for as long as it is
  // used here.
  std::unique_ptr<SiteFileJudge> spare;
  return SiteFileJudgeFor(siteFolder, &spare).Resolve(stored);
}

QString ResolveSiteReference(const QString& stored, const QString& siteFolder, QString* refused) {
  // Cleared first, so an empty *refused after the call means nothing was refused. The path comes
  // back empty either when it could not be resolved or when it was refused.
  if (refused) refused->clear();
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(siteFolder, &spare);
  const QString path = judge.Resolve(stored);
  if (path.isEmpty()) return path;
  const QString why = judge.Refused(path);
  if (why.isEmpty()) return path;
  if (refused) *refused = why;
  return QString();
}

bool NamesLocalFile(const QString& value) {
  // IsLocalPath also accepts "mailto:x". The scheme scan below rejects it, because its ':' comes
  // after the first character.
  if (!IsLocalPath(value)) return false;
  if (value.isEmpty() || !value.at(0).isLetter()) return true;
  if (value.startsWith(QLatin1String("ZAZ:"), Qt::CaseInsensitive)) return true;
  // A file address names the file at its path.
  if (value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return !FileUrlToPath(value).isEmpty();
  for (qsizetype i = 1; i < value.size(); ++i) {
    const QChar c = value.at(i);
    // A colon right after the first letter is a drive ("C:\\x" counts as a file). A later colon
    // ends a scheme, so the value is not a file.
    if (c == u':') return i <= 1;
    if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.')) return true;
  }
  return true;
}

QString StoredFilePath(const QString& value) {
  // Values that are not file addresses, and file addresses that cannot be turned into a local
  // path, are kept as they are.
  if (!value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return value;
  const QString path = FileUrlToPath(value);
  return path.isEmpty() ? value : path;
}

QString HashPagePassword(const QString& password, const QString& salt) {
  QString s = salt;
  // A new salt is 32 lower-case hex digits taken from two 64-bit system random values. A given
  // salt is reused, which is how PagePasswordMatches checks a password.
  if (s.isEmpty()) {
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    s = QString::number(a, 16).rightJustified(16, u'0') + QString::number(b, 16).rightJustified(16, u'0');
  }
  const QByteArray digest =
      QCryptographicHash::hash((s + password).toUtf8(), QCryptographicHash::Sha256).toHex();
  // The form is "sha256:" + salt + ":" + the hex SHA-256 of salt followed by password.
  return QStringLiteral("sha256:") + s + u':' + QString::fromLatin1(digest);
}

bool IsHashedPagePassword(const QString& value) {
  // Only a 32-digit lower-case hex salt and a 64-digit digest match.
  static const QRegularExpression form(QStringLiteral("^sha256:[0-9a-f]{32}:[0-9a-f]{64}$"));
  return form.match(value).hasMatch();
}

bool PagePasswordMatches(const QString& stored, const QString& password) {
  // The 32 characters after the 7-character "sha256:" are the salt. Hashing again with it must
  // reproduce the whole stored value.
  return IsHashedPagePassword(stored) && HashPagePassword(password, stored.mid(7, 32)) == stored;
}

QString PathToFileUrl(const QString& path, bool onlyExisting) {
  // When onlyExisting is set and no file is there, the path is returned unchanged. No
  // percent-encoding is done.
  if (onlyExisting && !IsExistingFile(path)) return path;
  QString p = path;
  p.replace(u'\\', u'/');
  // A POSIX path brings its own leading "/".
  if (p.startsWith(u'/')) return QStringLiteral("file://") + p;
  return QStringLiteral("file:///") + p;
}

bool IsLocalPath(const QString& text) {
  // The checks run on the lower-cased text. A leading "\\\\" is a network path and counts as
  // local, while http and https never do.
  QString t = text.toLower();
  if (t.isEmpty()) return false;
  if (t.startsWith(QStringLiteral("\\\\"))) return true;
  if (t.startsWith(QStringLiteral("http://")) || t.startsWith(QStringLiteral("https://"))) return false;
  if (t.startsWith(QStringLiteral("file:///"))) {
    t = FileUrlToPath(text);
    if (t.isEmpty()) return false;
  }
  // An absolute POSIX path ("//host" is an address without a scheme).
  if (t.startsWith(u'/') && !t.startsWith(QStringLiteral("//"))) return true;
  const int sep = lastSeparator(t);
  // Otherwise the text is local only when its last separator is '\\' or ':'. So "C:\\x" and
  // "mailto:a" count as local, and "dir/x" and "page.htm" do not.
  return sep >= 0 && t[sep] != u'/';
}

QString CombineUrl(const QString& base, const QString& relative) {
  const QUrl b(base, QUrl::TolerantMode);
  const QUrl r(relative, QUrl::TolerantMode);
  // An invalid base or relative address gives an empty string. A relative base works only with an
  // absolute second address, which is then returned as it is.
  if (!b.isValid() || !r.isValid()) return QString();
  if (b.isRelative() && !r.isRelative()) return r.toString();
  if (b.isRelative()) return QString();
  const QUrl joined = b.resolved(r);
  return joined.isValid() ? joined.toString() : QString();
}

bool CrackUrl(const QString& address, TUrlParts& parts) {
  // parts is reset even when parsing fails. An address without a scheme fails, and Port is -1 when
  // none is given.
  parts = TUrlParts();
  const QUrl u(address, QUrl::TolerantMode);
  if (address.isEmpty() || !u.isValid() || u.scheme().isEmpty()) return false;
  parts.Scheme = u.scheme();
  parts.Host = u.host();
  parts.Port = u.port();
  parts.UserName = u.userName();
  parts.Password = u.password();
  parts.Path = u.path(QUrl::FullyEncoded);
  // A host with no path gets "/". Query and fragment go to Extra with their '?' and '#'.
  if (parts.Path.isEmpty() && !parts.Host.isEmpty()) parts.Path = QStringLiteral("/");
  if (u.hasQuery()) parts.Extra += u'?' + u.query(QUrl::FullyEncoded);
  if (u.hasFragment()) parts.Extra += u'#' + u.fragment(QUrl::FullyEncoded);
  return true;
}

QString PageNameFromUrl(const QString& address) {
  TUrlParts parts;
  if (!CrackUrl(address, parts)) return QString();
  const QString& path = parts.Path;
  if (path.isEmpty() || path == QStringLiteral("/")) return QStringLiteral("index");
  const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
  if (segment.isEmpty()) return QStringLiteral("index");
  QString name = segment;
  const int dot = name.lastIndexOf(u'.');
  int sep = -1;
  for (int i = name.size() - 1; i >= 0; --i)
    if (name[i] == u'\\' || name[i] == u':') {
      sep = i;
      break;
    }
  if (dot > sep) name = name.left(dot);
  return name.isEmpty() ? QStringLiteral("page") : name;
}

QString FileNameFromUrl(const QString& address) {
  QString a = address;
  const int q = a.indexOf(u'?');
  if (q >= 0) a.truncate(q);
  const int h = a.indexOf(u'#');
  if (h >= 0) a.truncate(h);
  // Only the path counts: a bare host such as "http://x.com" has no file name.
  const int scheme = a.indexOf(QStringLiteral("://"));
  if (scheme >= 0) {
    const int pathStart = a.indexOf(u'/', scheme + 3);
    if (pathStart < 0) return QString();
    a = a.mid(pathStart);
  }
  const QString segment = a.mid(a.lastIndexOf(u'/') + 1);
  return segment.contains(u'.') ? segment : QString();
}

// ---- base64 and marked values ------------------------------------------------

QString BytesToBase64Lines(const QByteArray& bytes) {
  // Lines are 76 characters long, and each one, the last included, ends in "\r\n". Empty input
  // gives an empty string. The reserve allows two characters of line break per 76.
  const QByteArray b64 = bytes.toBase64();
  QString out;
  out.reserve(b64.size() + b64.size() / 38 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out += QString::fromLatin1(b64.mid(i, 76));
    out += QStringLiteral("\r\n");
  }
  return out;
}

QByteArray Base64LinesToBytes(const QString& text) {
  // Every character outside the standard base64 alphabet, line breaks and blanks included, is
  // dropped before decoding.
  QByteArray clean;
  clean.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
        u == '/' || u == '=')
      clean.append(char(u));
  }
  return QByteArray::fromBase64(clean);
}

QString FileToBase64(const QString& fileName) {
  QFile f(fileName);
  // An unreadable file gives an empty string, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return BytesToBase64Lines(f.readAll());
}

bool Base64ToFile(const QString& text, const QString& fileName) {
  // Written through WriteFileAtomic.
  return WriteFileAtomic(fileName, Base64LinesToBytes(text));
}

QString EncodePassword(const QString& value) {
  // The "[tvl]" prefix marks encoded values. Only the final "\r\n" is removed, so values over 57
  // bytes still hold inner line breaks, which the decoder skips.
  QString lines = BytesToBase64Lines(QByteArrayLiteral("[tvl]") + value.toUtf8());
  if (lines.endsWith(QStringLiteral("\r\n"))) lines.chop(2);
  return lines;
}

QString DecodePassword(const QString& text) {
  const QByteArray decoded = Base64LinesToBytes(text);
  // Text without the marker comes back unchanged, so values stored before encoding pass through.
  if (decoded.startsWith("[tvl]")) return QString::fromUtf8(decoded.mid(5));
  return text;
}

// ---- program data texts and browser ------------------------------------------

QString LoadDefaultCss() { return readWholeText(ComponentFolder + QStringLiteral("default.css")); }

QString LoadBgSoundScript() { return readWholeText(javaScriptFile(QStringLiteral("bgsound.js"))); }

QString LoadSlideShowScript() {
  // EnableIEAcFix picks which of the two slideshow scripts is read.
  return readWholeText(javaScriptFile(EnableIEAcFix ? QStringLiteral("slideshow.js")
                                                    : QStringLiteral("slideshow2.js")));
}

QString LoadIFrameScript(bool firstPart) {
  const QString text = readWholeText(javaScriptFile(QStringLiteral("iframe.js")));
  // The file is split at the first "===". Without the marker, the first part is the whole text and
  // the second part is empty.
  const int sep = text.indexOf(QStringLiteral("==="));
  if (sep < 0) return firstPart ? text : QString();
  return firstPart ? text.left(sep) : text.mid(sep + 3);
}

bool IsBinaryTransfer(const QString& fileName) {
  const QString name = ExtractLastSegment(fileName);
  const int dot = name.lastIndexOf(u'.');
  // A name without an extension is sent as binary.
  if (dot < 0) return true;
  const QString ext = name.mid(dot).toLower();
  TransferModeList& list = transferModeList();
  // The list is read once: one extension per line, lower-cased, with its leading dot, since ext
  // keeps the dot (".txt"). A missing file leaves the list empty, so every file counts as binary.
  if (!list.loaded) {
    list.loaded = true;
    list.extensions.clear();
    const QString text = readWholeText(AppFolder + QStringLiteral("ascii.txt"));
    for (const QString& line : text.split(u'\n')) {
      const QString e = line.trimmed().toLower();
      if (!e.isEmpty()) list.extensions << e;
    }
  }
  return !list.extensions.contains(ext);
}

void FreeTransferModeList() {
  transferModeList().loaded = false;
  transferModeList().extensions.clear();
}

// A fixed value. Nothing is queried.
int GetIEMajorVersion() { return 11; }

bool OpenUrlInBrowser(const QString& address) {
  // The address is trimmed, and only http, https, file and mailto are opened. Anything else
  // returns false.
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (address.trimmed().isEmpty() || !url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https") &&
      scheme != QStringLiteral("file") && scheme != QStringLiteral("mailto"))
    return false;
  // An opener set with SetUrlOpener takes the address in place of the desktop.
  if (urlOpener()) return urlOpener()(url);
  // Handed over unchecked, an address no browser takes would vanish without a word.
  const QString shown = url.toDisplayString();
  return OpenWithDesktop(url, [shown](const QString& why) {
    ShowMessageBox(nullptr, QStringLiteral("%1 could not be opened (%2).").arg(shown, why), MB_OK | MB_ICONWARNING);
  });
}

// Passing an empty function sends later addresses to the desktop again.
void SetUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener() = std::move(opener); }

}  // namespace tavolin
