#include "model/SiteReferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/metafile/Metafile.h"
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
  QStringList own;      // settings, keyring, cache
  QStringList work;     // this session's working folder, and the previews (pictures made for Flash movies)
  QStringList app;      // the program's data
  QStringList home;     // the home folder
  QStringList runtime;  // the user's runtime folder
  QString tempRoot;     // $TMPDIR/Tavolin-<uid>, the private folder of every session
  QString userRun;      // "/run/user/<uid>/"
};

std::shared_ptr<const Folders> folders() {
  thread_local std::shared_ptr<const Folders> kept;
  const QString key = UserDataFolder + u'\n' + TempFolder + u'\n' + AppFolder + u'\n' + PreviewFolder + u'\n' +
                      HomeFolder() + u'\n' + qEnvironmentVariable("XDG_CONFIG_HOME") + u'\n' +
                      qEnvironmentVariable("XDG_DATA_HOME") + u'\n' + qEnvironmentVariable("XDG_CACHE_HOME") +
                      u'\n' + qEnvironmentVariable("XDG_RUNTIME_DIR") + u'\n' + qEnvironmentVariable("TMPDIR");
  if (kept && kept->key == key) return kept;
  auto f = std::make_shared<Folders>();
  f->key = key;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  for (const QString& folder :
       {UserDataFolder, config.isEmpty() ? QString() : config + S("/Tavolin"),
        data.isEmpty() ? QString() : data + S("/keyrings"), data.isEmpty() ? QString() : data + S("/kwalletd"),
        cache.isEmpty() ? QString() : cache + S("/Tavolin")})
    f->own << formsOf(folder);
  f->work = formsOf(TempFolder) + formsOf(PreviewFolder);
  f->app = formsOf(AppFolder);
  f->home = formsOf(HomeFolder());
  f->runtime = formsOf(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  f->tempRoot = QDir::cleanPath(QDir::tempPath()) + S("/Tavolin-") + QString::number(::getuid());
  f->userRun = S("/run/user/") + QString::number(::getuid()) + u'/';
  // Previews live beside the sessions' folders, wherever the temporary folder is.
  if (PreviewFolder.endsWith(S("/Preview/"))) f->own << formsOf(PreviewFolder.chopped(9));
  kept = std::move(f);
  return kept;
}

// The private folder of the program's sessions ("Tavolin-<uid>", or the
// "Tavolin-<uid>-XXXXXX" one taken when that name is someone else's).
bool inTempRoot(const QString& path, const QString& root) {
  if (!path.startsWith(root) || path.size() == root.size()) return false;
  const QChar next = path.at(root.size());
  return next == u'/' || next == u'-';
}

bool under(const QString& path, const QString& folder) {
  return path == folder.chopped(1) || path.startsWith(folder);
}

// Removable media and the shares the desktop mounts for the user live
// below the runtime folders; the rest of them is the system's and the
// session's (sockets, keyring controls).
bool sharedMount(const QString& path, const Folders& f) {
  if (path.startsWith(S("/run/media/"))) return true;
  QStringList roots = f.runtime;
  roots << f.userRun;
  for (const QString& r : roots)
    if (path.startsWith(r + S("gvfs/")) || path.startsWith(r + S("doc/"))) return true;
  return false;
}

bool systemFolder(const QString& path, const Folders& f) {
  for (const char* folder : {"/proc/", "/sys/", "/dev/"})
    if (under(path, S(folder))) return true;
  if (sharedMount(path, f)) return false;
  if (under(path, S("/run/"))) return true;
  for (const QString& r : f.runtime)
    if (under(path, r)) return true;
  return false;
}

// Whether a name in the part of path after `from` characters is hidden;
// *last tells whether it is the file's own name.
bool hiddenAfter(const QString& path, qsizetype from, bool* last) {
  const QStringList parts = path.mid(from).split(u'/', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i)
    if (parts[i].startsWith(u'.')) {
      *last = i == parts.size() - 1;
      return true;
    }
  return false;
}

const QString kSystem = S("it lies in a system folder");
const QString kOwn = S("it lies in Tavolin's own settings, keyring, cache or working folders");
const QString kHiddenFile = S("it is a hidden file outside the site's folder");
const QString kHiddenFolder = S("it lies in a hidden folder outside the site's folder");
const QString kHomeHidden = S("it is hidden in the home folder, which no site's folder may take as its own");
const QString kLinked = S("it has more than one name (a hard link), and its other name may lie anywhere");
const QString kChanged = S("it changed between being checked and being read");

thread_local SiteFileJudge* g_judge = nullptr;

}  // namespace

// What one look at a path found.
struct SiteFileJudge::Seen {
  bool exists = false;
  bool regular = false;    // a regular file, links followed
  bool ownPlain = false;   // a regular file of this user at the name itself
  bool linked = false;     // a regular file with more than one hard link
  QString written;         // the path without "." and "//"; after a "..", where the climb led
  QString real;            // where its links lead; "" when it cannot be reached
  dev_t device = 0;
  ino_t inode = 0;
};

struct SiteFileJudge::Rules {
  std::shared_ptr<const Folders> folders;
  // The program's folders the rules were made from: set at start-up, but
  // a judge made before they are set must not judge by the old ones.
  QString user, temp, app, preview;
  bool stale() const {
    return user != UserDataFolder || temp != TempFolder || app != AppFolder || preview != PreviewFolder;
  }
  void take() {
    folders = tavolin::folders();
    user = UserDataFolder, temp = TempFolder, app = AppFolder, preview = PreviewFolder;
  }
};

SiteFileJudge::SiteFileJudge(const QString& siteFolder) : rules_(std::make_unique<Rules>()) {
  rules_->take();
  if (!siteFolder.isEmpty() && siteFolder.startsWith(u'/')) {
    given_ = siteFolder.endsWith(u'/') ? siteFolder : siteFolder + u'/';
    const Place at = place(siteFolder);
    if (at.real.isEmpty()) {
      // A folder the system cannot reach (links in a loop) holds nothing.
    } else if (at.written == S("/")) {
      folder_ = realFolder_ = at.written;
    } else {
      folder_ = at.written + u'/';
      realFolder_ = at.real == S("/") ? at.real : at.real + u'/';
    }
    // A site kept in the home folder, or above it, does not own what is
    // hidden there: that is where the user's private files live.
    for (const QString& home : rules_->folders->home)
      if (!folder_.isEmpty() && (home.startsWith(folder_) || home.startsWith(realFolder_))) ownsHidden_ = false;
  }
}

SiteFileJudge::~SiteFileJudge() = default;

namespace {

QString parentOf(const QString& real) {
  const qsizetype slash = real.lastIndexOf(u'/');
  return slash <= 0 ? S("/") : real.left(slash);
}

QString joined(const QString& folder, const QString& name) {
  return folder == S("/") ? folder + name : folder + u'/' + name;
}

constexpr int kMaxLinks = 40;  // as the system counts before it gives up

}  // namespace

// Where the name `path` (a real folder + one name) leads, its own links
// followed as the system follows them. Each name is looked at once.
SiteFileJudge::Step SiteFileJudge::follow(const QString& path, int* links) {
  const auto it = steps_.constFind(path);
  if (it != steps_.cend()) return *it;
  Step step;
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::lstat(native.constData(), &st) != 0) {
    step.real = path;
    step.kind = Step::Missing;
  } else if (S_ISLNK(st.st_mode)) {
    step.link = true;
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size() || ++*links > kMaxLinks) {
      step.real = path;
      step.kind = Step::Missing;
      step.loop = true;
      steps_.insert(path, step);
      return step;
    }
    target.resize(n);
    const QString text = QFile::decodeName(target);
    QString real = text.startsWith(u'/') ? S("/") : parentOf(path);
    Step::Kind kind = Step::Folder;
    bool loop = false;
    walk(&real, text.split(u'/'), links, &kind, &loop);
    step.real = real;
    step.kind = kind;
    step.loop = loop;
    // What the link leads to, as its own name found it.
    const auto led = steps_.constFind(real);
    if (led != steps_.cend()) step.found = led->found;
  } else {
    step.real = path;
    step.kind = S_ISDIR(st.st_mode) ? Step::Folder : Step::Other;
    step.found = st;
  }
  steps_.insert(path, step);
  return step;
}

// Follows names from the real folder *real as the system does: ".." climbs
// from where the links so far led. *kind is what the last name is.
void SiteFileJudge::walk(QString* real, const QStringList& parts, int* links, Step::Kind* kind, bool* loop) {
  *kind = Step::Folder;
  for (const QString& part : parts) {
    if (part.isEmpty() || part == S(".")) continue;
    if (*kind != Step::Folder) {
      *kind = Step::Missing;  // a name below something that is no folder
      *real = part == S("..") ? parentOf(*real) : joined(*real, part);
      continue;
    }
    if (part == S("..")) {
      *real = parentOf(*real);
      continue;
    }
    const Step step = follow(joined(*real, part), links);
    *real = step.real;
    *kind = step.kind;
    if (step.loop) {
      *loop = true;
      return;
    }
  }
}

SiteFileJudge::Place SiteFileJudge::place(const QString& path) {
  Place at;
  if (!path.startsWith(u'/') || path.contains(QChar(0))) return at;
  QString written = S("/"), real = S("/");
  Step::Kind kind = Step::Folder;
  int links = 0;
  bool missing = false;
  for (const QString& part : path.split(u'/')) {
    if (part.isEmpty() || part == S(".")) continue;
    if (kind != Step::Folder) missing = true;
    if (part == S("..")) {
      // The system climbs from where the links led, not from the name.
      real = parentOf(real);
      written = real;
      at.lastLink = false;
      continue;
    }
    written = joined(written, part);
    if (missing) {
      real = joined(real, part);
      continue;
    }
    const Step step = follow(joined(real, part), &links);
    if (step.loop) {
      at.written = written;
      at.missing = true;
      return at;
    }
    real = step.real;
    kind = step.kind;
    at.lastLink = step.link;
  }
  at.written = written;
  at.real = real;
  at.missing = missing || kind == Step::Missing;
  return at;
}

const SiteFileJudge::Seen& SiteFileJudge::look(const QString& path) {
  const auto it = seen_.constFind(path);
  if (it != seen_.cend()) return **it;
  auto seen = std::make_shared<Seen>();
  const Place at = place(path);
  seen->written = at.written.isEmpty() ? path : at.written;
  seen->real = at.real;
  if (!at.missing && !at.real.isEmpty()) {
    // The file the walk found at its real path. Readers open that path again
    // with no link on the way and take only this file, with one name: what
    // a link or a rename shows meanwhile is never read.
    const auto step = steps_.constFind(at.real);
    if (step != steps_.cend() && step->found.st_mode != 0 && !S_ISLNK(step->found.st_mode)) {
      const struct stat& st = step->found;
      seen->exists = true;
      seen->regular = S_ISREG(st.st_mode);
      seen->ownPlain = seen->regular && st.st_uid == ::getuid() && !at.lastLink;
      seen->linked = seen->regular && st.st_nlink > 1;
      seen->device = st.st_dev;
      seen->inode = st.st_ino;
    }
    RunSiteFileTestHook(SiteFileStep::Judging, path);
  }
  // The path as written names the same look (a copy of the pointer: an
  // insertion may move what the hash holds).
  const std::shared_ptr<Seen> kept = seen;
  seen_.insert(path, seen);
  if (kept->written != path && !seen_.contains(kept->written)) seen_.insert(kept->written, kept);
  return *kept;
}

bool SiteFileJudge::IsFile(const QString& path) {
  if (path.isEmpty()) return false;
  return look(path).regular;
}

QString SiteFileJudge::Resolve(const QString& stored) {
  if (stored.isEmpty()) return QString();
  const auto it = resolved_.constFind(stored);
  if (it != resolved_.cend()) return *it;
  QString out;
  QString p = stored;
  bool ok = !p.contains(QChar(0));
  // A file address is the path it names.
  if (ok && p.startsWith(S("file:"), Qt::CaseInsensitive)) {
    p = FileUrlToPath(p);
    ok = !p.isEmpty();
  }
  // A resource reference that loading did not resolve climbed out of its folder.
  if (ok && p.startsWith(S("ZAZ:"), Qt::CaseInsensitive)) ok = false;
  if (ok) {
    p.replace(u'\\', u'/');
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter()) ok = false;  // a Windows drive
    if (p.startsWith(S("//"))) ok = false;                              // a network share
  }
  if (ok && p.startsWith(u'/')) {
    out = look(p).written;
  } else if (ok && !folder_.isEmpty()) {
    // Neither ".." nor a link inside may lead out of the site's folder.
    const Seen& seen = look(given_ + p);
    const bool named = seen.written.startsWith(folder_) || seen.written.startsWith(realFolder_);
    if (named && !seen.real.isEmpty() && seen.real.startsWith(realFolder_)) out = seen.written;
  }
  resolved_.insert(stored, out);
  return out;
}

QString SiteFileJudge::Refused(const QString& path) {
  if (path.isEmpty()) return QString();
  if (rules_->stale()) {
    rules_->take();
    verdicts_.clear();
  }
  const auto it = verdicts_.constFind(path);
  if (it != verdicts_.cend()) return *it;
  const QString why = judge(path);
  verdicts_.insert(path, why);
  return why;
}

QString SiteFileJudge::judge(const QString& path) {
  const Folders& f = *rules_->folders;
  const Seen& seen = look(path);
  QStringList forms{seen.written};
  if (!seen.real.isEmpty() && seen.real != seen.written) forms << seen.real;
  for (const QString& p : forms) {
    const bool allowed = std::any_of(allowedSystem_.cbegin(), allowedSystem_.cend(), [&](const QString& a) {
      return a.endsWith(u'/') ? p.startsWith(a) && p.size() > a.size() : p == a;
    });
    if (!allowed && systemFolder(p, f)) return kSystem;
  }
  // What the program made in this session's working folder or among the
  // previews: a file of its own standing at the name, never what a link
  // there leads to; or nothing yet (what it is about to write there).
  bool made = !f.work.isEmpty() && (!seen.exists || seen.ownPlain);
  for (const QString& p : forms) made = made && inside(p, f.work);
  if (made) return QString();
  for (const QString& p : forms)
    if (inside(p, f.own) || inTempRoot(p, f.tempRoot)) return kOwn;
  for (const QString& p : forms) {
    // The program's data may be installed below a hidden folder (~/.local).
    if (inside(p, f.app)) continue;
    // Below the site's own folder a hidden name is the site's (.htaccess,
    // .well-known), unless that folder is the home folder or above it.
    const bool inSite = !folder_.isEmpty() && (p.startsWith(folder_) || p.startsWith(realFolder_));
    if (inSite && ownsHidden_) continue;
    bool last = false;
    if (hiddenAfter(p, 0, &last)) return inSite ? kHomeHidden : last ? kHiddenFile : kHiddenFolder;
  }
  if (seen.linked) return kLinked;
  return QString();
}

void SiteFileJudge::AllowInSystemFolder(const QString& path) {
  if (path.isEmpty() || !path.startsWith(u'/') || allowedSystem_.contains(path)) return;
  allowedSystem_ << path;
  verdicts_.clear();
}

QString SiteFileJudge::Readable(const QString& stored, QString* why) {
  if (why) why->clear();
  const QString path = Resolve(stored);
  if (path.isEmpty() || !look(path).regular) return QString();
  const QString refused = Refused(path);
  if (refused.isEmpty()) return path;
  if (why) *why = refused;
  return QString();
}

JudgedFile SiteFileJudge::Judged(const QString& path, QString* why) {
  if (why) why->clear();
  if (path.isEmpty()) return JudgedFile();
  const Folders& f = *rules_->folders;
  const bool work = inside(look(path).written, f.work);
  if (!look(path).exists || work) {
    // Not there when first asked about, or the program's own (which it
    // draws again while it works): looked at once more, now.
    const QString written = look(path).written;
    steps_.remove(look(path).real);
    seen_.remove(path);
    seen_.remove(written);
    verdicts_.remove(path);
  }
  const Seen& seen = look(path);
  const QString refused = Refused(path);
  if (!refused.isEmpty()) {
    if (why && seen.exists) *why = refused;
    return JudgedFile();
  }
  // In the program's own folders only what it made there: never a link.
  if (!seen.regular || (work && !seen.ownPlain)) return JudgedFile();
  JudgedFile file;
  file.path = path;
  file.real = QFile::encodeName(seen.real);
  file.device = seen.device;
  file.inode = seen.inode;
  file.ownOnly = work;
  return file;
}

bool SiteFileJudge::ReadFile(const QString& path, QByteArray* bytes, QString* why) {
  const JudgedFile file = Judged(path, why);
  return file.IsValid() && ReadJudgedFile(file, bytes, why);
}

bool ReadSiteFile(const QString& name, QByteArray* bytes, QString* why) {
  if (why) why->clear();
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  const QString path = judge.Resolve(name);
  return !path.isEmpty() && judge.ReadFile(path, bytes, why);
}

bool LoadSitePicture(const QString& name, QImage* image, QString* error, PictureFormat* format) {
  QByteArray bytes;
  QString why;
  if (!ReadSiteFile(name, &bytes, &why)) {
    if (error) *error = why.isEmpty() ? FileNotFoundLine(name) : RefusedReferenceLine(name, why);
    if (image) *image = QImage();
    return false;
  }
  return LoadPictureData(bytes, image, error, format);
}

QByteArray ReadSiteMetafile(const QString& name) {
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  const QString path = judge.Resolve(name);
  // Only what starts as a metafile is read whole (the first bytes tell).
  QByteArray bytes;
  if (path.isEmpty() || !IsMetafileFile(path) || !judge.ReadFile(path, &bytes) || bytes.size() > kMetafileMaxFileBytes)
    return {};
  if (ReadMetafileHeader(bytes).kind == MetafileKind::None) return {};
  bytes.squeeze();
  return bytes;
}

bool SameJudgedContents(const JudgedFile& a, const JudgedFile& b) {
  if (a.IsValid() && a.device == b.device && a.inode == b.inode) return true;
  const FileHandle fa = OpenJudgedFile(a), fb = OpenJudgedFile(b);
  return fa.isOpen() && fb.isOpen() && SameOpenFileContents(fa.get(), fb.get());
}

bool JudgedFileMatches(const JudgedFile& file, const QString& path) {
  const FileHandle fa = OpenJudgedFile(file);
  if (!fa.isOpen()) return false;
  const FileHandle fb(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  return fb.isOpen() && SameOpenFileContents(fa.get(), fb.get());
}

namespace {

std::function<void(SiteFileStep, const QString&)>* g_hook = nullptr;

}  // namespace

void SetSiteFileTestHook(std::function<void(SiteFileStep, const QString&)> hook) {
  delete g_hook;
  g_hook = hook ? new std::function<void(SiteFileStep, const QString&)>(std::move(hook)) : nullptr;
}

void RunSiteFileTestHook(SiteFileStep step, const QString& path) {
  if (g_hook) (*g_hook)(step, path);
}

FileHandle OpenJudgedFile(const JudgedFile& file, QString* why) {
  if (why) why->clear();
  if (!file.IsValid()) {
    if (why) *why = S("it is not there");
    return FileHandle();
  }
  RunSiteFileTestHook(SiteFileStep::Opening, file.path);
  // Where it was found, with no link on the way: a link put anywhere on it
  // since, or another file in its place, is not the file judged.
  FileHandle fd(OpenWithoutLinks(file.real, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  // What the program made in its own folders it may make again meanwhile,
  // and shares with its drawing cache: any file of this user there will do.
  const bool seen = fd.isOpen() && ::fstat(fd.get(), &st) == 0;
  const bool same = file.ownOnly ? st.st_uid == ::getuid()
                                 : st.st_dev == file.device && st.st_ino == file.inode && st.st_nlink <= 1;
  if (!seen || !S_ISREG(st.st_mode) || !same) {
    if (why) *why = kChanged;
    return FileHandle();
  }
  RunSiteFileTestHook(SiteFileStep::Reading, file.path);
  return fd;
}

bool ReadJudgedFile(const JudgedFile& file, QByteArray* bytes, QString* why) {
  const FileHandle fd = OpenJudgedFile(file, why);
  if (!fd.isOpen()) return false;
  return ReadOpenFile(fd.get(), bytes, why);
}

bool CopyJudgedFile(const JudgedFile& file, const QString& dest, QString* why, WriteMode mode) {
  const FileHandle fd = OpenJudgedFile(file, why);
  if (!fd.isOpen()) return false;
  return CopyOpenFileAtomic(fd.get(), dest, why, mode);
}

bool SiteFileJudge::JudgesFor(const QString& siteFolder) const {
  if (siteFolder == folder_ || siteFolder == given_) return true;
  if (siteFolder.isEmpty() || siteFolder.endsWith(u'/')) return false;
  const QString slashed = siteFolder + u'/';
  return slashed == folder_ || slashed == given_;
}

SiteFileScope::SiteFileScope(const QString& siteFolder) : judge_(siteFolder), previous_(g_judge) {
  g_judge = &judge_;
}

SiteFileScope::~SiteFileScope() { g_judge = previous_; }

SiteFileJudge& CurrentSiteFileJudge() {
  if (g_judge) return *g_judge;
  // Outside an operation nothing is kept: files come and go between calls.
  thread_local std::unique_ptr<SiteFileJudge> loose;
  loose = std::make_unique<SiteFileJudge>(ReferenceFolder());
  return *loose;
}

SiteFileJudge& SiteFileJudgeFor(const QString& siteFolder, std::unique_ptr<SiteFileJudge>* spare) {
  if (g_judge && g_judge->JudgesFor(siteFolder)) return *g_judge;
  *spare = std::make_unique<SiteFileJudge>(siteFolder);
  return **spare;
}

QString RefusedLocation(const QString& path) { return CurrentSiteFileJudge().Refused(path); }

QString RefusedReference(const QString& path, FileKind) { return RefusedLocation(path); }

bool MayReadFile(const QString& path, FileKind) {
  return !path.isEmpty() && RefusedLocation(QFileInfo(path).absoluteFilePath()).isEmpty();
}

QString RefusedPick(const QString& path) {
  if (path.isEmpty()) return QString();
  return RefusedLocation(QFileInfo(path).absoluteFilePath());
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
                                      S("image3"),       S("image4"),         S("TexturePicture")};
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
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(siteFolder, &spare);
  QSet<QString> seen;
  const auto check = [&](const QString& reference, FileKind) {
    if (reference.isEmpty() || !NamesLocalFile(reference) || seen.contains(reference)) return;
    seen.insert(reference);
    QString why;
    judge.Readable(reference, &why);  // a missing file is not a refused one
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
  return S("Refused ") + ShownOnOneLine(reference) + S(": ") + why;
}

QString FileNotFoundLine(const QString& reference) { return S("File not found: ") + ShownOnOneLine(reference); }

namespace {

// A heading, the references (the first dozen) with their reasons, a closing line.
QString listMessage(const QString& heading, const QList<RefusedSiteReference>& refs, const QString& closing) {
  if (refs.isEmpty()) return QString();
  constexpr int kShown = 12;
  QStringList lines{heading};
  for (int i = 0; i < refs.size() && i < kShown; ++i)
    lines << S("  ") + ShownOnOneLine(refs[i].reference) + S(" (") + refs[i].why + S(")");
  if (refs.size() > kShown) lines << S("  and %1 more").arg(refs.size() - kShown);
  lines << closing;
  return lines.join(S("\r\n"));
}

}  // namespace

QString RefusedReferencesMessage(const QList<RefusedSiteReference>& refused) {
  return listMessage(S("This site names files that Tavolin does not read, copy or publish:"), refused,
                     S("The site file keeps these references; pages and exports leave them out."));
}

QString UncopiedReferencesMessage(const QList<RefusedSiteReference>& uncopied) {
  return listMessage(S("These files the site names were not copied:"), uncopied,
                     S("The saved site file keeps these references as they were."));
}

}  // namespace tavolin
