#include "model/SiteReferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/XmlDom.h"

namespace tavolin {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// A folder as written (cleaned) and where its links lead, each ending in "/".
QStringList formsOf(const QString& folder) {
  QStringList forms;
  if (folder.isEmpty()) return forms;
  const QString clean = QDir::cleanPath(folder);
  if (clean.isEmpty() || clean == S("/")) return forms;
  forms << clean + u'/';
  const QString real = QFileInfo(clean).canonicalFilePath();
  if (!real.isEmpty() && real != S("/") && real != clean) forms << real + u'/';
  return forms;
}

bool inside(const QString& path, const QStringList& folders) {
  for (const QString& f : folders)
    if (path.startsWith(f)) return true;
  return false;
}

// The folders the rules name, worked out again only when the settings or the
// environment they come from change.
struct Folders {
  QString key;
  QStringList own;   // settings, keyring, cache
  QStringList work;  // this session's working folder, and the previews (pictures made for Flash movies)
  QStringList app;   // the program's data
  QString tempRoot;  // $TMPDIR/Tavolin-<uid>, the private folder of every session
};

const Folders& folders() {
  thread_local Folders f;
  const QString key = UserDataFolder + u'\n' + TempFolder + u'\n' + AppFolder + u'\n' + PreviewFolder + u'\n' +
                      qEnvironmentVariable("HOME") + u'\n' + qEnvironmentVariable("XDG_CONFIG_HOME") + u'\n' +
                      qEnvironmentVariable("XDG_DATA_HOME") + u'\n' + qEnvironmentVariable("XDG_CACHE_HOME") +
                      u'\n' + qEnvironmentVariable("TMPDIR");
  if (f.key == key && !key.isEmpty()) return f;
  f = Folders();
  f.key = key;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  for (const QString& folder :
       {UserDataFolder, config.isEmpty() ? QString() : config + S("/Tavolin"),
        data.isEmpty() ? QString() : data + S("/keyrings"), data.isEmpty() ? QString() : data + S("/kwalletd"),
        cache.isEmpty() ? QString() : cache + S("/Tavolin")})
    f.own << formsOf(folder);
  f.work = formsOf(TempFolder) + formsOf(PreviewFolder);
  f.app = formsOf(AppFolder);
  f.tempRoot = QDir::cleanPath(QDir::tempPath()) + S("/Tavolin-") + QString::number(::getuid());
  // Previews live beside the sessions' folders, wherever the temporary folder is.
  if (PreviewFolder.endsWith(S("/Preview/"))) f.own << formsOf(PreviewFolder.chopped(9));
  return f;
}

// The private folder of the program's sessions ("Tavolin-<uid>", or the
// "Tavolin-<uid>-XXXXXX" one taken when that name is someone else's).
bool inTempRoot(const QString& path, const QString& root) {
  if (!path.startsWith(root) || path.size() == root.size()) return false;
  const QChar next = path.at(root.size());
  return next == u'/' || next == u'-';
}

bool hidden(const QString& path) {
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
    if (part.startsWith(u'.')) return true;
  return false;
}

bool systemFolder(const QString& path) {
  for (const char* f : {"/proc", "/sys", "/dev", "/run"}) {
    const QString folder = S(f);
    if (path == folder || path.startsWith(folder + u'/')) return true;
  }
  return false;
}

const QString kSystem = S("it lies in a system folder");
const QString kHidden = S("it is hidden or lies in a hidden folder");
const QString kOwn = S("it lies in Tavolin's own settings, keyring, cache or working folders");

}  // namespace

QString RefusedLocation(const QString& path) {
  if (path.isEmpty()) return QString();
  const QString clean = QDir::cleanPath(path);
  const QString real = QFileInfo(clean).canonicalFilePath();
  QStringList forms{clean};
  if (!real.isEmpty() && real != clean) forms << real;
  for (const QString& p : forms)
    if (systemFolder(p)) return kSystem;
  const Folders& f = folders();
  // What the program made in this session's working folder or among the
  // previews: a file of its own standing at the name, never what a link
  // there leads to; or nothing yet (what it is about to write there).
  struct stat st {};
  const bool nothing = ::lstat(QFile::encodeName(clean).constData(), &st) != 0;
  bool made = !f.work.isEmpty() && (nothing || IsOwnPlainFile(clean));
  for (const QString& p : forms) made = made && inside(p, f.work);
  if (made) return QString();
  for (const QString& p : forms) {
    if (inside(p, f.own) || inTempRoot(p, f.tempRoot)) return kOwn;
    // The program's data may be installed below a hidden folder (~/.local).
    if (hidden(p) && !inside(p, f.app)) return kHidden;
  }
  return QString();
}

QString RefusedReference(const QString& path, FileKind kind) {
  const QString where = RefusedLocation(path);
  if (!where.isEmpty() || kind == FileKind::Any || !IsRegularFile(path)) return where;
  if (FileIsKind(path, kind)) return QString();
  return S("it is not ") + FileKindName(kind);
}

bool MayReadFile(const QString& path, FileKind kind) {
  return !path.isEmpty() && RefusedReference(QFileInfo(path).absoluteFilePath(), kind).isEmpty();
}

FileKind MediaKindOf(int embedType) {
  switch (embedType) {
    case 1: return FileKind::Sound;
    case 2: return FileKind::WindowsMedia;
    case 3: return FileKind::RealMedia;
    case 4: return FileKind::QuickTime;
    default: return FileKind::Media;
  }
}

namespace {

// A numbered attribute: prefix followed by digits only.
bool numbered(const QString& attr, const char* prefix) {
  const QString p = S(prefix);
  if (!attr.startsWith(p) || attr.size() == p.size()) return false;
  for (qsizetype i = p.size(); i < attr.size(); ++i)
    if (!attr.at(i).isDigit()) return false;
  return true;
}

}  // namespace

bool ReferenceKindOf(int componentKind, const QString& attr, int embedType, FileKind* kind) {
  const auto take = [&](FileKind k) {
    if (kind) *kind = k;
    return true;
  };
  static const QSet<QString> pictures{S("previewfile"), S("tempfile"),       S("preloadimg"),
                                      S("preloadpreviewfile"), S("fillimage"), S("normalimage"),
                                      S("mouseoverimage"), S("jsimagesrc"),   S("jspreview"),
                                      S("image"),        S("image1"),         S("image2"),
                                      S("image3"),       S("image4")};
  if (pictures.contains(attr) || numbered(attr, "imgsource")) return take(FileKind::Picture);
  if (attr == S("mouseoversound")) return take(FileKind::Sound);
  // Downloads take any file.
  if (attr == S("linkurl") || attr == S("links") || numbered(attr, "dlsrc") || numbered(attr, "navurl"))
    return take(FileKind::Any);
  if (attr == S("files")) return take(componentKind == ckPublishFile ? FileKind::Any : FileKind::Picture);
  if (attr != S("src")) return false;
  switch (componentKind) {
    case ckImage:
    case ckHr:
    case ckRollImage:
    case ckForm: return take(FileKind::Picture);
    case ckFlash: return take(FileKind::FlashMovie);
    case ckEmbed: return take(MediaKindOf(embedType));
    case ckFlv: return take(FileKind::FlashVideo);
    case ckIFrame: return take(FileKind::Any);  // a page shown in the frame
    default: return false;
  }
}

namespace {

// The files one attribute value names: a download link names the rest of
// it, a list names each entry.
QStringList namedFiles(const QString& attr, const QString& value) {
  static const QString download = S("download://");
  const bool link = attr == S("linkurl") || attr.startsWith(S("navurl"));
  if (link) return value.startsWith(download) ? QStringList{value.mid(download.size())} : QStringList();
  if (attr != S("links") && attr != S("files")) return {value};
  QStringList out;
  for (const QString& entry : SplitCommaText(value)) {
    const QString e = entry.trimmed();
    if (attr == S("files"))
      out << e;
    else if (e.startsWith(download))
      out << e.mid(download.size());
  }
  return out;
}

}  // namespace

QList<RefusedSiteReference> FindRefusedReferences(const TXMLWebSite* site, const QString& siteFolder) {
  QList<RefusedSiteReference> refused;
  if (!site) return refused;
  const XmlDocument doc = site->GetDocument();
  const XmlElement root = doc.documentElement();
  if (root.isNull()) return refused;
  const QString& folder = siteFolder;
  QSet<QString> seen;
  const auto check = [&](const QString& reference, FileKind kind) {
    if (reference.isEmpty() || !NamesLocalFile(reference) || seen.contains(reference)) return;
    seen.insert(reference);
    const QString path = ResolveSiteReferencePath(reference, folder);
    if (path.isEmpty() || !IsRegularFile(path)) return;  // a missing file, not a refused one
    const QString why = RefusedReference(path, kind);
    if (!why.isEmpty()) refused << RefusedSiteReference{reference, why};
  };
  for (const XmlElement& body : root.elementsByTagName(S("body"))) {
    check(body.attribute(S("bgimage")), FileKind::Picture);
    check(body.attribute(S("bgpreview")), FileKind::Picture);
    check(body.attribute(S("bgsound")), FileKind::Sound);
  }
  for (const XmlElement& c : root.elementsByTagName(S("Component"))) {
    const int kind = c.attributeInt(S("type")) & 0x7F;
    const int embedType = c.attributeInt(S("embedtype"));
    for (const QString& attr : c.attributeNames()) {
      FileKind fileKind = FileKind::Any;
      if (!ReferenceKindOf(kind, attr, embedType, &fileKind)) continue;
      for (const QString& file : namedFiles(attr, c.attribute(attr))) check(file, fileKind);
    }
  }
  return refused;
}

QString RefusedReferenceLine(const QString& reference, const QString& why) {
  return S("Refused ") + reference + S(": ") + why;
}

QString RefusedReferencesMessage(const QList<RefusedSiteReference>& refused) {
  if (refused.isEmpty()) return QString();
  constexpr int kShown = 12;
  QStringList lines{S("This site names files that Tavolin does not read, copy or publish:")};
  for (int i = 0; i < refused.size() && i < kShown; ++i)
    lines << S("  ") + refused[i].reference + S(" (") + refused[i].why + S(")");
  if (refused.size() > kShown) lines << S("  and %1 more").arg(refused.size() - kShown);
  lines << S("The site file keeps these references; pages and exports leave them out.");
  return lines.join(S("\r\n"));
}

}  // namespace tavolin
