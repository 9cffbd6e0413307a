#include "model/ImportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include "model/dwPageImport.h"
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

bool ImportDrawingAsPicture(const QString& path) {
  return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

QString ImportXmlRefusal() {
  return QStringLiteral("an XML document (XHTML, XML, XSLT or SVG): the import's browser reads no XML, whose "
                        "parser would load the files it names itself");
}

ImportFileArea::ImportFileArea() : judge_(QString()) {}

ImportFileArea::ImportFileArea(const QString& pageFile) : judge_(QString()) {
  if (!pageFile.startsWith(u'/')) return;
  page_ = judge_.Resolve(pageFile);
  if (page_.isEmpty() || page_ == QStringLiteral("/")) return;
  const QString folder = parentOf(page_);
  // The outermost folder above the page's that neither is the home folder
  // nor holds it.
  QStringList homes;
  const QString home = QDir::cleanPath(HomeFolder());
  if (!home.isEmpty()) homes << slashed(home);
  const QString realHome = realFolderOf(home);
  if (!realHome.isEmpty()) homes << realHome;
  const auto holdsHome = [&](const QString& f) {
    for (const QString& h : homes)
      if (h.startsWith(slashed(f))) return true;
    return false;
  };
  QString root = folder;
  for (QString up = parentOf(folder); up != QStringLiteral("/") && !holdsHome(up); up = parentOf(up)) root = up;
  folder_ = slashed(folder);
  root_ = slashed(root);
  realFolder_ = realFolderOf(folder_);
  realRoot_ = realFolderOf(root_);
  if (realFolder_.isEmpty() || realRoot_.isEmpty()) folder_.clear(), root_.clear();
}

bool ImportFileArea::holds(const QString& written, const QString& real, bool pageFolderOnly) const {
  return pageFolderOnly ? within(written, folder_) && within(real, realFolder_)
                        : within(written, root_) && within(real, realRoot_);
}

JudgedFile ImportFileArea::Take(const QString& path, QString* why, bool pageFolderOnly) {
  QString reason;
  JudgedFile file;
  const QString written = root_.isEmpty() ? QString() : judge_.Resolve(path);
  if (root_.isEmpty()) {
    reason = QStringLiteral("a file of this computer, named by a web page");
  } else if (written.isEmpty() || !within(written, root_)) {
    reason = QStringLiteral("outside the folders the import reads (%1)").arg(root_);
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

bool ImportFileArea::Read(const QString& path, QByteArray* bytes, QString* why, qint64 maxBytes, bool* cut) {
  bytes->clear();
  if (cut) *cut = false;
  const JudgedFile file = Take(path, why);
  if (!file.IsValid()) return false;
  const FileHandle fd = OpenJudgedFile(file, why);
  if (!fd.isOpen()) return false;
  struct stat st {};
  if (cut && ::fstat(fd.get(), &st) == 0 && st.st_size > maxBytes) {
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
  if (::fstat(fd.get(), &st) != 0 || st.st_size > maxBytes) {
    if (why) *why = QStringLiteral("larger than %1").arg(megabytes(maxBytes));
    return false;
  }
  QString error;
  if (!ReadOpenFile(fd.get(), bytes, &error) || bytes->size() > maxBytes) {
    if (why) *why = error.isEmpty() ? QStringLiteral("could not be read") : error;
    bytes->clear();
    return false;
  }
  return true;
}

}  // namespace tavolin
