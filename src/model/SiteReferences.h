#pragma once
// Which files a site file may make the program read, copy or upload. A site
// names pictures, sounds, movies and downloads by path, and a site file can
// come from anyone: every reader of those references (design view, preview,
// export, publishing, save with files, picture choosers, renderers) asks here
// first.
//
// Never through a reference:
// - /proc, /sys, /dev, and /run except removable media (/run/media/...) and
//   the user's mounted shares (/run/user/<uid>/gvfs/..., .../doc/...); the
//   user's runtime folder likewise;
// - the program's own settings, keyring, cache and working folders (what the
//   program itself made in this session's working folder excepted);
// - a hidden name (a file or folder starting with ".") outside the site's own
//   folder; inside it (the folder holding the site file, and below) it is the
//   site's, unless that folder is the home folder or above it;
// - a regular file with more than one hard link: its other name may lie
//   anywhere.
// What a file holds decides nothing here: a picture, sound, movie, download
// or published file goes out as the site names it. Only a reader that must
// decode a file looks at its bytes, and says so when it cannot.
//
// Each operation (opening, export, publishing, saving, undo) judges a file
// once: it opens a SiteFileScope, and every reader under it asks the scope's
// judge, which keeps its verdicts and the folders it resolved.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/FileKinds.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"

class QImage;

namespace tavolin {

class TXMLWebSite;
struct JudgedFile;

class SiteFileJudge {
 public:
  // siteFolder: the folder holding the site file; "" when the site has not
  // been saved (relative names then name nothing).
  explicit SiteFileJudge(const QString& siteFolder);
  ~SiteFileJudge();
  SiteFileJudge(const SiteFileJudge&) = delete;
  SiteFileJudge& operator=(const SiteFileJudge&) = delete;

  // The folder relative names resolve against, ending in "/"; "" for none.
  const QString& SiteFolder() const { return folder_; }

  // The absolute local path a stored value names; "" when it names none: a
  // relative name is read against the site's folder (never the working
  // folder) and must stay inside it, links included; a "file:" address is the
  // path it names; "\\" counts as "/"; an unresolved "ZAZ://" reference, a
  // Windows drive and a "//share" name none. A missing file comes back too.
  QString Resolve(const QString& stored);

  // Why no reference may name the file at path (absolute); "" when one may.
  // Looks at the path as written and where its links lead.
  QString Refused(const QString& path);

  // Resolve, then whether there is a regular file to read, then Refused: the
  // path to read, or "". *why then says why the rule refuses it, and stays
  // empty when the file is simply missing.
  QString Readable(const QString& stored, QString* why = nullptr);

  // Whether a regular file stands at path (links followed), as this judge saw it.
  bool IsFile(const QString& path);

  // The file at path (absolute, as Resolve gives it) that readers may open:
  // none when it is missing or refused (*why then says why the rules refuse
  // it, and stays empty for a missing file). A file not there when first
  // looked at is looked at once more (what the program makes meanwhile).
  JudgedFile Judged(const QString& path, QString* why = nullptr);
  // The whole of the file at path, read from the file judged.
  bool ReadFile(const QString& path, QByteArray* bytes, QString* why = nullptr);

  // Whether this judge judges for siteFolder (as given or as resolved).
  bool JudgesFor(const QString& siteFolder) const;

  // Lets through what lies at path (a file) or below it (a folder, ending
  // in "/") though it lies in a system folder; every other rule still
  // holds. For a page's own tree in the shared memory folder (/dev/shm),
  // a temporary folder like /tmp whatever folder holds it.
  void AllowInSystemFolder(const QString& path);

 private:
  struct Seen;
  // What one name of a real folder is, its own links followed.
  struct Step {
    enum Kind { Missing, Folder, Other } kind = Missing;
    QString real;
    bool link = false;
    bool loop = false;
    struct stat found {};  // of what stands at `real` (not a link)
  };
  // A path as the system resolves it: without "." and "//" (after a "..",
  // where the climb led), and with every link followed.
  struct Place {
    QString written;
    QString real;
    bool lastLink = false;  // the last name is a link
    bool missing = true;
  };
  const Seen& look(const QString& path);
  Step follow(const QString& path, int* links);
  void walk(QString* real, const QStringList& parts, int* links, Step::Kind* kind, bool* loop);
  Place place(const QString& path);
  QString judge(const QString& path);

  QString given_;        // the folder as given, with "/"
  QString folder_;       // as written (resolved as the system does), with "/"
  QString realFolder_;   // where its links lead, with "/"
  bool ownsHidden_ = true;  // false for the home folder and above
  QStringList allowedSystem_;  // see AllowInSystemFolder
  struct Rules;
  std::unique_ptr<Rules> rules_;
  QHash<QString, QString> resolved_;
  QHash<QString, QString> verdicts_;
  QHash<QString, Step> steps_;
  QHash<QString, std::shared_ptr<Seen>> seen_;
};

// What readers are given of a file the judge let through: where it lies, with
// no link on the way, and which file stood there.
struct JudgedFile {
  QString path;       // as the site names it (resolved), for messages
  QByteArray real;    // the path with every link followed
  dev_t device = 0;
  ino_t inode = 0;
  bool ownOnly = false;  // in the program's working folders: only this user's own file
  bool IsValid() const { return !real.isEmpty(); }
};

// Opens the judged file for reading, when it is still the file judged: a
// regular file with one name, the same device and inode, reached with no
// link on the way. Otherwise nothing is opened and *why says why (the file
// is then refused like any other). Safe on any thread.
FileHandle OpenJudgedFile(const JudgedFile& file, QString* why = nullptr);
// Its whole content, or a copy of it written to dest (WriteFileAtomic's way).
bool ReadJudgedFile(const JudgedFile& file, QByteArray* bytes, QString* why = nullptr);
bool CopyJudgedFile(const JudgedFile& file, const QString& dest, QString* why = nullptr,
                    WriteMode mode = WriteMode::Auto);

// Readers that decode a file a site names (pictures, movies, metafiles): the
// name (stored or absolute) as the current operation's judge resolves it,
// read from the file judged; false (*why when refused) for a file that
// is missing, refused or changed since. Safe on any thread (a thread without
// a scope of its own judges afresh).
bool ReadSiteFile(const QString& name, QByteArray* bytes, QString* why = nullptr);
bool LoadSitePicture(const QString& name, QImage* image, QString* error = nullptr, PictureFormat* format = nullptr);
// The bytes of a metafile the site names; empty when it is none or unreadable.
QByteArray ReadSiteMetafile(const QString& name);

// Whether two judged files hold the same bytes; whether a judged file holds
// the bytes of the file at path (an output of the program's own).
bool SameJudgedContents(const JudgedFile& a, const JudgedFile& b);
bool JudgedFileMatches(const JudgedFile& file, const QString& path);

// The moments a test may act on a file between its judging and its reading:
// after the names were followed and before the file is looked at (Judging),
// before a reader opens it (Opening), after it was opened and before it is
// read (Reading).
enum class SiteFileStep { Judging, Opening, Reading };
void SetSiteFileTestHook(std::function<void(SiteFileStep step, const QString& path)> hook);
void RunSiteFileTestHook(SiteFileStep step, const QString& path);

// While one lives, CurrentSiteFileJudge() of this thread is its judge.
class SiteFileScope {
 public:
  explicit SiteFileScope(const QString& siteFolder);
  ~SiteFileScope();
  SiteFileScope(const SiteFileScope&) = delete;
  SiteFileScope& operator=(const SiteFileScope&) = delete;
  SiteFileJudge& Judge() { return judge_; }

 private:
  SiteFileJudge judge_;
  SiteFileJudge* previous_;
};

// The judge of the innermost SiteFileScope of this thread; outside one, a
// judge for ReferenceFolder() that keeps nothing from one call to the next.
SiteFileJudge& CurrentSiteFileJudge();
// The judge to use for siteFolder: the current one when it judges for that
// folder, else *spare made for it.
SiteFileJudge& SiteFileJudgeFor(const QString& siteFolder, std::unique_ptr<SiteFileJudge>* spare);

// Why no reference may name the file at path (absolute, "/" separators):
// "" when one may. Judged for the current operation's site folder.
QString RefusedLocation(const QString& path);

// The same; the kind of file no longer decides (kept for older callers).
QString RefusedReference(const QString& path, FileKind kind);

// For the dialogs that show what a site names: whether the file at path (a
// relative one as the working folder gives it) may be read.
bool MayReadFile(const QString& path, FileKind kind = FileKind::Any);

// Why a file the user picks in a dialog (an absolute path) may not be read
// into the site; "" when it may.
QString RefusedPick(const QString& path);

// The kind of file an attribute of an object takes; false when the attribute
// names no file. embedType is the media object's "embedtype". Used to say
// what a file should have been when decoding it fails.
bool ReferenceKindOf(int componentKind, const QString& attr, int embedType, FileKind* kind);
// The kind a media object's "src" takes: the kinds its dialog offers.
FileKind MediaKindOf(int embedType);

// A reference the rules refuse, as the site names it.
struct RefusedSiteReference {
  QString reference;
  QString why;
};
// Every reference of the site (its pages' objects and backgrounds and its
// shared objects) that the rules refuse, each once, in document order.
// Relative references resolve against siteFolder.
QList<RefusedSiteReference> FindRefusedReferences(const TXMLWebSite* site, const QString& siteFolder);
// The message the user sees when such a site is opened; "" for none.
QString RefusedReferencesMessage(const QList<RefusedSiteReference>& refused);
// One line for logs: "Refused <reference>: <why>". The reference, as every
// name from a site file in a message, with its control characters escaped.
QString RefusedReferenceLine(const QString& reference, const QString& why);
// "File not found: <reference>", the same way.
QString FileNotFoundLine(const QString& reference);
// What saving with files or a backup tells about the files it left out; ""
// for none.
QString UncopiedReferencesMessage(const QList<RefusedSiteReference>& uncopied);

}  // namespace tavolin
