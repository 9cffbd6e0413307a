#include "model/ImportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>

#include "model/dwPageImport.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"

namespace tavolin {

const char kImportScheme[] = "tavolin-import";

namespace {

const QString kHost = QStringLiteral("local");
// The host of a drawing asked for as a picture.
const QString kPictureHost = QStringLiteral("picture");
const QString kPrefix = QStringLiteral("tavolin-import://local/");

QString parentOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// folder: "/"-terminated.
bool within(const QString& path, const QString& folder) {
  return !folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size();
}

QString slashed(const QString& folder) {
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString realFolderOf(const QString& folder) {
  const QString real = QFileInfo(folder).canonicalFilePath();
  return real.isEmpty() ? QString() : slashed(real);
}

// Where the folders that many trees share lie; tests set it.
QString g_systemRoot;

QStringList partsOf(const QString& folder) { return folder.split(u'/', Qt::SkipEmptyParts); }

QString joined(const QStringList& parts, qsizetype count) {
  QString out = QStringLiteral("/");
  for (qsizetype i = 0; i < count; ++i) out += parts[i] + u'/';
  return out;
}

bool isMountPoint(const QString& folder) {
  struct stat here {}, up {};
  return ::stat(QFile::encodeName(folder).constData(), &here) == 0 &&
         ::stat(QFile::encodeName(parentOf(QDir::cleanPath(folder))).constData(), &up) == 0 &&
         here.st_dev != up.st_dev;
}

// Folders whose every child is a tree of its own (a program's or user's
// temporary folder, a mounted disk, a package's documentation): "*" stands
// for any one name. The tree is the name after the pattern.
struct SharedFolders {
  QString root;  // the system root of these names, without the last "/"
  QList<QStringList> patterns;
  explicit SharedFolders(const QString& systemRoot) : root(QDir::cleanPath(systemRoot)) {
    if (root == QStringLiteral("/") || root == QStringLiteral(".")) root.clear();
    const QStringList rootParts = partsOf(root);
    for (const char* p : {"tmp", "var/tmp", "dev/shm", "mnt", "media", "media/*", "run/media/*", "usr/share/doc",
                          "usr/local/share/doc"})
      patterns << rootParts + QString::fromLatin1(p).split(u'/');
  }
  bool matches(const QStringList& pattern, const QStringList& parts) const {
    for (qsizetype i = 0; i < pattern.size(); ++i)
      if (pattern[i] != QStringLiteral("*") && pattern[i] != parts[i]) return false;
    return true;
  }
  // The number of names of the tree that holds folder (0: none), or -1 when
  // folder is one of these shared folders or above one.
  qsizetype treeOf(const QStringList& parts) const {
    if (parts.isEmpty()) return -1;
    qsizetype best = 0;
    for (const QStringList& pattern : patterns) {
      // /media/<disk> mounted there itself is a disk, not a user's folder.
      if (pattern.last() == QStringLiteral("*") && pattern.size() >= 2 &&
          pattern[pattern.size() - 2] == QStringLiteral("media") && parts.size() >= pattern.size() &&
          matches(pattern, parts) && isMountPoint(joined(parts, pattern.size())))
        continue;
      if (parts.size() <= pattern.size()) {
        if (matches(pattern.mid(0, parts.size()), parts)) return -1;
        continue;
      }
      if (!matches(pattern, parts)) continue;
      best = std::max(best, pattern.size() + 1);
    }
    return best;
  }
};

// The outermost folder from top down to folder that neither holds a home
// folder nor is a shared one; "" for none.
QString outermostFrom(const QStringList& parts, qsizetype top, const QStringList& homes, const SharedFolders& shared) {
  for (qsizetype n = top; n <= parts.size(); ++n) {
    const QString f = joined(parts, n);
    bool blocked = shared.treeOf(parts.mid(0, n)) < 0;
    for (const QString& h : homes)
      if (h.startsWith(f)) blocked = true;
    if (!blocked) return f;
  }
  return QString();
}

// The name of the folder a browser saves beside a page ("page_files/").
QString ownFilesFolder(const QString& page) {
  QString name = page.mid(page.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) name.truncate(dot);
  return name + QStringLiteral("_files/");
}

// The area of a page in folder ("/"-terminated, clean): below a home folder
// the outermost folder below it; elsewhere the page's tree in a shared
// folder, or the page's folder and at most two above it (never a top
// folder). *pageOnly when the page lies straight in a shared folder.
QString areaOf(const QString& folder, const QStringList& homes, bool* pageOnly) {
  *pageOnly = false;
  const QStringList parts = partsOf(folder);
  const SharedFolders shared(g_systemRoot);
  for (const QString& h : homes) {
    if (folder == h) return folder;
    if (within(folder, h)) return h + partsOf(folder.mid(h.size())).first() + u'/';
  }
  const qsizetype tree = shared.treeOf(parts);
  qsizetype top = tree;
  if (tree == 0) top = std::max<qsizetype>(std::min<qsizetype>(2, parts.size()), parts.size() - 2);
  const QString root = tree < 0 ? QString() : outermostFrom(parts, top, homes, shared);
  if (root.isEmpty()) *pageOnly = true;
  return root;
}

QString megabytes(qint64 bytes) { return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB"); }

}  // namespace

QUrl ImportUrlOfFile(const QString& path) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kImportScheme));
  url.setHost(kHost);
  url.setPath(path);
  return url;
}

QUrl ImportPictureUrlOfFile(const QString& path) {
  QUrl url = ImportUrlOfFile(path);
  url.setHost(kPictureHost);
  return url;
}

QString ImportPathOfUrl(const QUrl& url, bool* picture) {
  if (picture) *picture = false;
  if (!url.isValid() || url.scheme().compare(QLatin1String(kImportScheme), Qt::CaseInsensitive) != 0 ||
      url.port() != -1 || !url.userInfo().isEmpty())
    return QString();
  const bool asPicture = picture && url.host().compare(kPictureHost, Qt::CaseInsensitive) == 0;
  if (!asPicture && url.host().compare(kHost, Qt::CaseInsensitive) != 0) return QString();
  const QString path = url.path(QUrl::FullyDecoded);
  if (!path.startsWith(u'/') || path.contains(QChar(0)) || path.contains(QChar::ReplacementCharacter)) return QString();
  // The browser takes "." and ".." out of every address it asks for; one
  // left in was not written by it.
  for (const QStringView part : QStringView(path).split(u'/'))
    if (part == u"." || part == u"..") return QString();
  if (picture) *picture = asPicture;
  return path;
}

QString ImportPathOfAddress(const QString& address) { return ImportPathOfUrl(QUrl(address, QUrl::StrictMode)); }

QString ImportAddressToFile(const QString& text) {
  if (!text.contains(kPrefix, Qt::CaseInsensitive)) return text;
  QString out = text;
  out.replace(kPrefix, QStringLiteral("file:///"), Qt::CaseInsensitive);
  return out;
}

void ImportAddressesToFiles(THtmlDocument& doc) {
  doc.url = ImportAddressToFile(doc.url);
  for (const auto& e : doc.elements) {
    for (THtmlAttrs::Item& a : e->attrs) a.value = ImportAddressToFile(a.value);
    e->bgImage = ImportAddressToFile(e->bgImage);
  }
  // Pictures left out are named by their files too.
  for (auto& cut : doc.backgroundPicturesCut) cut.first = ImportAddressToFile(cut.first);
}

QByteArray ImportContentType(const QString& path, bool isPage) {
  static const QHash<QString, QByteArray> types = {
      {QStringLiteral("html"), "text/html"},       {QStringLiteral("htm"), "text/html"},
      {QStringLiteral("shtml"), "text/html"},      {QStringLiteral("css"), "text/css"},
      {QStringLiteral("js"), "text/javascript"},   {QStringLiteral("txt"), "text/plain"},
      {QStringLiteral("png"), "image/png"},        {QStringLiteral("gif"), "image/gif"},
      {QStringLiteral("jpg"), "image/jpeg"},       {QStringLiteral("jpeg"), "image/jpeg"},
      {QStringLiteral("jpe"), "image/jpeg"},       {QStringLiteral("bmp"), "image/bmp"},
      {QStringLiteral("ico"), "image/x-icon"},     {QStringLiteral("webp"), "image/webp"},
      {QStringLiteral("avif"), "image/avif"},      {QStringLiteral("woff"), "font/woff"},
      {QStringLiteral("woff2"), "font/woff2"},     {QStringLiteral("ttf"), "font/ttf"},
      {QStringLiteral("otf"), "font/otf"},         {QStringLiteral("eot"), "application/vnd.ms-fontobject"},
      {QStringLiteral("swf"), "application/x-shockwave-flash"},
      {QStringLiteral("mp3"), "audio/mpeg"},       {QStringLiteral("wav"), "audio/wav"},
      {QStringLiteral("ogg"), "audio/ogg"},        {QStringLiteral("mp4"), "video/mp4"},
      {QStringLiteral("webm"), "video/webm"}};
  // Read by the browser's XML parser, which loads what they name itself.
  static const QStringList xml = {
      QStringLiteral("xml"),  QStringLiteral("xhtml"), QStringLiteral("xht"),  QStringLiteral("xsl"),
      QStringLiteral("xslt"), QStringLiteral("svg"),   QStringLiteral("svgz"), QStringLiteral("rss"),
      QStringLiteral("atom"), QStringLiteral("rdf"),   QStringLiteral("dtd"),  QStringLiteral("ent"),
      QStringLiteral("mml"),  QStringLiteral("xul"),   QStringLiteral("xbl"),  QStringLiteral("wml")};
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (xml.contains(ext)) return QByteArray();
  // Anything else is offered as bytes the browser cannot take for a
  // document; the page itself is read as HTML whatever its name.
  return types.value(ext, isPage ? "text/html" : "application/octet-stream");
}

namespace {

// Whether bytes are UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) with at least one character past ASCII.
bool Utf8PastAscii(const QByteArray& bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
  bool past = false;
  for (qsizetype i = 0; i < bytes.size();) {
    const int n = Utf8SequenceLength(s + i, bytes.size() - i);
    if (n == 0) return false;
    past = past || n > 1;
    i += n;
  }
  return past;
}

// Whether the head of an HTML page (up to its body) names a character set.
bool HtmlNamesCharset(const QByteArray& bytes) {
  // A head past this is a page's text, not where it names its letters.
  constexpr qsizetype kHeadBytes = 1024 * 1024;
  QByteArray head = bytes.left(kHeadBytes).toLower();
  if (const qsizetype body = head.indexOf("<body"); body >= 0) head.truncate(body);
  for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
    const qsizetype end = head.indexOf('>', at);
    const QByteArrayView tag = QByteArrayView(head).sliced(at, (end < 0 ? head.size() : end) - at);
    for (qsizetype c = tag.indexOf("charset"); c >= 0; c = tag.indexOf("charset", c + 7)) {
      qsizetype k = c + 7;
      while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t' || tag[k] == '\n' || tag[k] == '\r')) ++k;
      if (k < tag.size() && tag[k] == '=') return true;
    }
  }
  return false;
}

}  // namespace

QByteArray ImportHtmlCharset(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
    return QByteArray();
  if (HtmlNamesCharset(bytes) || !Utf8PastAscii(bytes)) return QByteArray();
  return QByteArrayLiteral("utf-8");
}

bool ImportDrawingAsPicture(const QString& path) {
  return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

QString ImportXmlRefusal() {
  return QStringLiteral("an XML document (XHTML, XML, XSLT or SVG): the import's browser reads no XML, whose "
                        "parser would load the files it names itself");
}

void SetImportSystemRootForTest(const QString& root) { g_systemRoot = root; }

ImportFileArea::ImportFileArea() : judge_(QString()) {}

ImportFileArea::ImportFileArea(const QString& pageFile) : judge_(QString()) {
  if (!pageFile.startsWith(u'/')) return;
  page_ = judge_.Resolve(pageFile);
  if (page_.isEmpty() || page_ == QStringLiteral("/")) return;
  const QString folder = parentOf(page_);
  QStringList homes;
  const QString home = QDir::cleanPath(HomeFolder());
  if (!home.isEmpty()) homes << slashed(home);
  const QString realHome = realFolderOf(home);
  if (!realHome.isEmpty()) homes << realHome;
  folder_ = slashed(folder);
  realFolder_ = realFolderOf(folder_);
  realPage_ = QFileInfo(page_).canonicalFilePath();
  // The page as written and as its links lead: each side keeps to its own tree.
  bool pageOnly = false, realPageOnly = false;
  root_ = areaOf(folder_, homes, &pageOnly);
  realRoot_ = realFolder_.isEmpty() ? QString() : areaOf(realFolder_, homes, &realPageOnly);
  if (pageOnly || realPageOnly) {
    // Straight in a shared folder: the page and the folder a browser saves
    // beside it, nothing else of that folder.
    pageOnly_ = true;
    root_ = folder_ + ownFilesFolder(page_);
    realRoot_ = realPage_.isEmpty() ? QString() : slashed(parentOf(realPage_)) + ownFilesFolder(realPage_);
  }
  if (realFolder_.isEmpty() || realRoot_.isEmpty() || (pageOnly_ && realPage_.isEmpty())) folder_.clear(), root_.clear();
  // The shared memory folder is a temporary folder like /tmp, though the
  // site rule keeps to the system all of /dev that holds it: a page's own
  // tree there is read as it is in /tmp, and nothing else of /dev.
  const QString shm = slashed(QDir::cleanPath(g_systemRoot + QStringLiteral("/dev/shm")));
  const QString realShm = realFolderOf(shm);
  if (!root_.isEmpty() && !realShm.isEmpty() && within(root_, shm) && within(realRoot_, realShm)) {
    judge_.AllowInSystemFolder(root_);
    judge_.AllowInSystemFolder(realRoot_);
    if (pageOnly_ && within(page_, shm) && within(realPage_, realShm)) {
      judge_.AllowInSystemFolder(page_);
      judge_.AllowInSystemFolder(realPage_);
    }
  }
}

bool ImportFileArea::holds(const QString& written, const QString& real, bool pageFolderOnly) const {
  const bool inArea = (within(written, root_) && within(real, realRoot_)) || (written == page_ && real == realPage_);
  return inArea && (!pageFolderOnly || (within(written, folder_) && within(real, realFolder_)));
}

JudgedFile ImportFileArea::Take(const QString& path, QString* why, bool pageFolderOnly) {
  QString reason;
  JudgedFile file;
  const QString written = root_.isEmpty() ? QString() : judge_.Resolve(path);
  if (root_.isEmpty()) {
    reason = QStringLiteral("a file of this computer, named by a web page");
  } else if (written.isEmpty() || (!within(written, root_) && written != page_)) {
    reason = pageOnly_ ? QStringLiteral("in a shared folder, of which the import reads only the page and %1")
                             .arg(root_)
                       : QStringLiteral("outside the folders the import reads (%1)").arg(root_);
  } else if (pageFolderOnly && !within(written, folder_)) {
    reason = QStringLiteral("outside the imported page's folder");
  } else {
    QString refused;
    file = judge_.Judged(written, &refused);
    if (!file.IsValid()) {
      reason = refused.isEmpty() ? QStringLiteral("not found") : refused;
    } else if (!holds(written, QFile::decodeName(file.real), pageFolderOnly)) {
      // A link on the way leads out of the area.
      reason = pageFolderOnly ? QStringLiteral("outside the imported page's folder (a link leads there)")
                              : QStringLiteral("outside the folders the import reads (a link leads there)");
      file = JudgedFile();
    }
  }
  if (why) *why = reason;
  return file;
}

namespace {
qint64 g_maxServedBytes = 0;
constexpr qint64 kProgramMaxServedBytes = 256LL * 1024 * 1024;
}  // namespace

qint64 ImportFileArea::MaxServedBytes() { return g_maxServedBytes > 0 ? g_maxServedBytes : kProgramMaxServedBytes; }
void ImportFileArea::SetMaxServedBytes(qint64 bytes) { g_maxServedBytes = std::max<qint64>(0, bytes); }

QString ImportFileArea::UsedUp() {
  return QStringLiteral("the import's %1 were used up").arg(megabytes(MaxServedBytes()));
}

bool ImportFileArea::Spend(qint64 bytes) {
  if (bytes < 0 || spent_ + bytes > MaxServedBytes()) return false;
  spent_ += bytes;
  return true;
}

void ImportFileArea::DropHeld() {
  held_.clear();
  heldBytes_ = 0;
}

bool ImportFileArea::readWhole(const JudgedFile& file, QByteArray* bytes, QString* why, qint64 maxBytes) {
  const FileKey key{file.device, file.inode};
  if (const auto known = held_.constFind(key); known != held_.constEnd()) {
    if (known->size() > maxBytes) {
      if (why) *why = QStringLiteral("larger than %1").arg(megabytes(maxBytes));
      return false;
    }
    *bytes = *known;
    return true;
  }
  const FileHandle fd = OpenJudgedFile(file, why);
  if (!fd.isOpen()) return false;
  return readOpen(fd.get(), key, bytes, why, maxBytes, {});
}

bool ImportFileArea::readOpen(int fd, const FileKey& key, QByteArray* bytes, QString* why, qint64 maxBytes,
                              const std::function<QString(qint64)>& refusal) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > maxBytes) {
    if (why) *why = QStringLiteral("larger than %1").arg(megabytes(maxBytes));
    return false;
  }
  // Sized before it is read: a file that does not fit is never read.
  if (refusal) {
    const QString no = refusal(st.st_size);
    if (!no.isEmpty()) {
      if (why) *why = no;
      return false;
    }
  }
  QString error;
  if (!ReadOpenFile(fd, bytes, &error) || bytes->size() > maxBytes) {
    if (why) *why = error.isEmpty() ? QStringLiteral("could not be read") : error;
    bytes->clear();
    return false;
  }
  // Kept for the next name or address of the same file, as long as all that
  // is kept fits what the import may give.
  if (bytes->size() <= kMaxFileBytes && heldBytes_ + bytes->size() <= MaxServedBytes()) {
    held_.insert(key, *bytes);
    heldBytes_ += bytes->size();
  }
  return true;
}

bool ImportFileArea::Serve(const QString& path, QByteArray* bytes, QString* why, qint64 room, const QString& past) {
  bytes->clear();
  const JudgedFile file = Take(path, why);
  if (!file.IsValid()) return false;
  // Why a file of this size may not be given: the import's total, or the
  // room the caller gives.
  const auto refusal = [&](qint64 size) {
    if (spent_ + size > MaxServedBytes()) return UsedUp();
    if (room >= 0 && size > room) return past;
    return QString();
  };
  const FileKey key{file.device, file.inode};
  if (const auto known = held_.constFind(key); known != held_.constEnd()) {
    const QString no = refusal(known->size());
    if (!no.isEmpty()) {
      if (why) *why = no;
      return false;
    }
    *bytes = *known;
  } else {
    const FileHandle fd = OpenJudgedFile(file, why);
    if (!fd.isOpen() || !readOpen(fd.get(), key, bytes, why, kMaxFileBytes, refusal)) return false;
    // Grown since it was sized: what it holds now must fit too.
    const QString no = refusal(bytes->size());
    if (!no.isEmpty()) {
      bytes->clear();
      if (why) *why = no;
      return false;
    }
  }
  spent_ += bytes->size();
  return true;
}

bool ImportFileArea::Read(const QString& path, QByteArray* bytes, QString* why, qint64 maxBytes, bool* cut) {
  bytes->clear();
  if (cut) *cut = false;
  const JudgedFile file = Take(path, why);
  if (!file.IsValid()) return false;
  if (const auto known = held_.constFind(FileKey{file.device, file.inode});
      known != held_.constEnd() && known->size() <= maxBytes) {
    *bytes = *known;
    return true;
  }
  if (!cut) return readWhole(file, bytes, why, maxBytes);
  const FileHandle fd = OpenJudgedFile(file, why);
  if (!fd.isOpen()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > maxBytes) {
    // Its start, from the same open file.
    QFile start;
    if (!start.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
      if (why) *why = QStringLiteral("could not be read");
      return false;
    }
    *bytes = start.read(maxBytes);
    *cut = true;
    return bytes->size() == maxBytes;
  }
  return readWhole(file, bytes, why, maxBytes);
}

}  // namespace tavolin
