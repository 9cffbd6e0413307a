#include "publish/PublishFiles.h"
#include "publish/gwGraphic.h"

#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwModelUtil.h"
#include "model/dwWebSite.h"
#include "model/PagePublication.h"
#include "model/gwCommonFunc.h"
#include "model/SiteReferences.h"
#include "model/gwGlobal.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"
#include "publish/MetafilePictures.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRecord.h"
#include "publish/PublishUtil.h"
#include "publish/cwFtpUpload.h"
#include "publish/cwNavBar.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The extension of a path's name part, with its dot; empty when none.
QString extOf(const QString& path) {
  const QString name = ExtractLastSegment(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? QString() : name.mid(dot);
}

// prefix + tick count, unique in this run without waiting for the clock.
QString uniqueTickName(const QString& prefix) {
  static qint64 last = 0;
  qint64 v = GetTickCount32();
  if (v <= last) v = last + 1;
  last = v;
  return prefix + QString::number(qint32(v));
}

// A file the publication can send: a local path that is no address (an
// address with a scheme of its own is kept as it is and not sent).
bool isLocalFile(const QString& s) { return NamesLocalFile(s); }

// A "file:" address that names no file of this computer (a network path, a
// host of its own): pages get no address for it.
bool isForeignFileAddress(const QString& stored) {
  return stored.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive) && FileUrlToPath(stored.trimmed()).isEmpty();
}

// What a page may carry for a reference that is not collected: a web
// address as it is; a "file:" address names a file of some computer, never
// one on the web, so none.
QString addressOf(const QString& value) {
  return value.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QString() : value;
}

// The identity of a local file as the site's judge reads it: its size at
// first, and its digest when digest is asked (read once, then known).
const TSitePublishInfo::FileIdentity& identityOf(TSitePublishInfo* job, const QString& path, bool digest) {
  auto it = job->Identities.find(path);
  if (it != job->Identities.end() && (!digest || it->size < 0 || !it->digest.isEmpty())) return *it;
  if (it == job->Identities.end()) it = job->Identities.insert(path, {});
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  QString why;
  const JudgedFile file = judge.Judged(path, &why);
  const FileHandle in = why.isEmpty() && file.IsValid() ? OpenJudgedFile(file) : FileHandle();
  struct stat st {};
  if (!in.isOpen() || ::fstat(in.get(), &st) != 0) {
    it->size = -1;
    return *it;
  }
  it->size = qint64(st.st_size);
  if (digest) it->digest = OpenFileDigest(in.get());
  if (it->digest.isEmpty() && digest) it->size = -1;  // unreadable: like no file
  return *it;
}

// Two local files with the same bytes: the same path, or one size and one
// digest. A file that cannot be read is no other's.
bool sameFile(TSitePublishInfo* job, const QString& a, const QString& b) {
  const QString x = NormalizeLocalPath(a), y = NormalizeLocalPath(b);
  if (x == y) return true;
  const qint64 size = identityOf(job, x, false).size;
  if (size < 0 || identityOf(job, y, false).size != size) return false;
  const QString dx = identityOf(job, x, true).digest;
  return !dx.isEmpty() && dx == identityOf(job, y, true).digest;
}

QString holderOf(const TSitePublishInfo* job, TPublishList list, const QString& target, QString* ownName);

// The file whose upload goes under this name for a moment (its name +
// ".tavolin-part") when one of the output has it; empty otherwise.
QString uploadedUnder(const TSitePublishInfo* job, TPublishList list, const QString& target) {
  const QString suffix = FtpUploadTempName(QString());
  if (suffix.isEmpty() || target.size() <= suffix.size() || !target.endsWith(suffix, Qt::CaseInsensitive))
    return QString();
  const QString stem = target.chopped(suffix.size());
  QString ownName;
  return holderOf(job, list, stem, &ownName).isEmpty() ? QString() : stem;
}

}  // namespace

// The names a walk of numbered names from one asked name found held, kept
// for the next file that asks it: names are only taken while an output's
// files are collected, so the next file looks for its own bytes among the
// holders (by path, or by size and digest) and walks on where the last walk
// stopped. Many files of one name cost one step each, not one per file
// before them.
struct NameWalks {
  struct Held {
    QString name;   // as held, in its letter case
    QString local;  // the holder's file; empty for a page, the site map, a folder, another list's file
    bool reserved = false;
  };
  struct Walk {
    QList<Held> held;
    QHash<QString, QList<int>> byBytes;  // holder's size and digest -> its places in held
    QHash<QString, QList<int>> byPath;  // holder's normalised path -> its places in held
    QString next;                       // where the walk goes on
  };
  QHash<QString, Walk> walks;  // list + ":" + asked name
};

namespace {

// A file's size and digest in one key (read once per output).
QString bytesKey(TSitePublishInfo* job, const QString& path) {
  const TSitePublishInfo::FileIdentity& id = identityOf(job, path, true);
  return QString::number(id.size) + QLatin1Char(':') + id.digest;
}

void noteHeld(TSitePublishInfo* job, NameWalks::Walk& walk, const NameWalks::Held& held) {
  const int at = int(walk.held.size());
  walk.held.append(held);
  if (held.local.isEmpty()) return;
  const QString path = NormalizeLocalPath(held.local);
  walk.byPath[path].append(at);
  walk.byBytes[bytesKey(job, path)].append(at);
}

// Finds the name under which local can go into the list: true when it is
// already there (nothing to add). A different file under the same name
// moves this one to the next numbered name, and so does a name a page, the
// site map or a folder has, a file of another list that lands in the same
// folder, or another file's name on its way up (whatever the letter case:
// one file on many servers).
bool resolveNameClash(TSitePublishInfo* job, TPublishList list, QString& target, const QString& local) {
  if (local.isEmpty() || target.isEmpty()) return true;
  if (!job->NameWalkCache) job->NameWalkCache = std::make_shared<NameWalks>();
  NameWalks::Walk& walk = job->NameWalkCache->walks[QString::number(int(list)) + QLatin1Char(':') + target];
  if (!walk.held.isEmpty()) {
    // The first name of the walk that holds these bytes.
    const QString path = NormalizeLocalPath(local);
    QList<int> candidates = walk.byPath.value(path) + walk.byBytes.value(bytesKey(job, path));
    std::sort(candidates.begin(), candidates.end());
    for (const int at : candidates) {
      const NameWalks::Held& held = walk.held.at(at);
      if (!sameFile(job, held.local, local)) continue;
      target = held.name;
      return !held.reserved;
    }
  }
  QString name = walk.next.isEmpty() ? target : walk.next;
  for (int guard = 0; guard < 100000; ++guard) {
    const QString place = job->PlaceName(list, name);
    NameWalks::Held held{name, QString()};
    if (job->NameOwner(place).isEmpty() && uploadedUnder(job, list, name).isEmpty()) {
      const int at = job->FindTarget(list, name);
      if (at >= 0) {
        held = {job->Pairs(list).at(at).target, job->Pairs(list).at(at).local};
        if (sameFile(job, held.local, local)) {
          noteHeld(job, walk, held);
          walk.next = NextNumberedFileName(name);
          target = held.name;
          return true;
        }
      } else if (!job->FindPlaceName(place, nullptr, nullptr)) {
        const QString reserved = job->ReservedFile(list, name);
        if (reserved.isEmpty()) {
          walk.next = name;  // taken by this file, or free still
          target = name;
          return false;
        }
        held = {name, reserved, true};
        if (sameFile(job, reserved, local)) {
          noteHeld(job, walk, held);
          walk.next = NextNumberedFileName(name);
          target = name;
          return false;
        }
      }
    }
    noteHeld(job, walk, held);
    name = NextNumberedFileName(name);
    walk.next = name;
  }
  return true;
}

// Whose the name of a listed file is, in the words a note uses ("the page
// "index"", "the file "/a/b.txt""); empty when the name is free.
QString holderOf(const TSitePublishInfo* job, TPublishList list, const QString& target, QString* ownName) {
  const QString place = job->PlaceName(list, target);
  if (const QString owner = job->NameOwner(place); !owner.isEmpty()) {
    *ownName = job->ClaimedName(place);
    return owner;
  }
  TPublishList other = list;
  int at = -1;
  if (job->FindPlaceName(place, &other, &at)) {
    const TPublishPair& p = job->Pairs(other).at(at);
    *ownName = job->PlaceName(other, p.target);
    return QStringLiteral("the file ") + ShownFileName(p.local);
  }
  if (const QString reserved = job->ReservedFile(list, target); !reserved.isEmpty()) {
    *ownName = place;
    return QStringLiteral("the file ") + ShownFileName(reserved);
  }
  if (const QString stem = uploadedUnder(job, list, target); !stem.isEmpty()) {
    QString stemName;
    *ownName = place;
    return holderOf(job, list, stem, &stemName) + QStringLiteral(" while it is sent");
  }
  return QString();
}

// "... would take the name "index.html" of the page "index": it is
// published as "index1.html"", told once per output.
void tellRenamed(TSitePublishInfo* job, const QString& what, const QString& asked, const QString& holder,
                 const QString& holderName, const QString& written, const QString& after = QString()) {
  if (holder.isEmpty() || written.compare(asked, Qt::CaseInsensitive) == 0) return;
  if (!job->FirstTold(QStringLiteral("renamed:") + what + QLatin1Char('\n') + asked)) return;
  const QString caseOnly = holderName == asked ? QString()
                                               : QStringLiteral(" (many servers do not tell names apart by letter case)");
  job->AddNote(QStringLiteral("%1 would take the name %2 of %3%4: it is published as %5%6.")
                   .arg(what, ShownFileName(holderName), holder, caseOnly, ShownFileName(written), after));
}

class Collector {
 public:
  Collector(TXMLWebPage* page, TSitePublishInfo* job, TXMLWebComponent* c)
      : page_(page), job_(job), c_(c) {
    P_ = job->PicturePrefix();
    L_ = job->LinkPrefix();
    if (!c) return;
    // Every file the page needs is collected but with pages only; what a
    // place already holds is left out later, by its record.
    fileFlag_ = linkFlag_ = job->Mode != pmPagesOnly;
  }

  // A name that can be written as one file, by the rule every written name
  // follows: an empty one becomes "file" + extension, one that is no plain
  // file name is made plain and told once it is collected.
  // hidden: a file the user publishes as it is (a publish-file object) may
  // keep a leading "." (a server's ".htaccess").
  QString plainName(const QString& name, const QString& ext = QString(), bool hidden = false) const {
    if (name.isEmpty()) return S("file") + ext;
    if (hidden && name.startsWith(QLatin1Char('.')) && IsPlainPathComponent(name) &&
        IsPlainFileName(QLatin1Char('x') + name.mid(1)))
      return name;
    const QString plain = PlainFileName(name);
    if (plain != name) madePlain_.insert(plain, name);
    return plain;
  }
  // A name made plain, told once with the name it is published under.
  void tellPlain(const QString& asked, const QString& written) const {
    const auto it = madePlain_.constFind(asked);
    if (it == madePlain_.cend() || written.isEmpty()) return;
    if (job_->FirstTold(S("plain:") + it.value() + QLatin1Char('\n') + written))
      job_->AddNote(S("The site names a file %1, which is no plain file name: it is published as %2.")
                        .arg(ShownFileName(it.value()), ShownFileName(written)));
  }

  QString attr(const QString& n) const { return c_->GetAttr(n); }
  QString attr(const char* n) const { return c_->GetAttr(QLatin1StringView(n)); }
  int attrInt(const char* n) const { return c_->GetAttrInt(QLatin1StringView(n)); }
  void setExport(const QString& n, const QString& v) const { SetExportAttr(c_, n, v); }
  void setExport(const char* n, const QString& v) const { SetExportAttr(c_, S(n), v); }

  // The local file a reference names when it may be sent; "" when it names
  // none, with *why set when the rules refuse a file that is there. What the
  // program is about to make in its working folder counts as there.
  QString sendable(const QString& local, QString* why) const {
    why->clear();
    SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare_);
    const QString path = judge.Resolve(local);
    if (path.isEmpty()) return path;
    const bool there = judge.IsFile(path);
    *why = judge.Refused(path);
    if (!why->isEmpty()) {
      if (!there) why->clear();  // only a file that is there is told refused
      return QString();
    }
    if (there || !MadePictureBytes(path).isEmpty()) return path;
    const auto in = [&](const QString& folder) { return !folder.isEmpty() && path.startsWith(folder); };
    return in(TempFolder) || in(PreviewFolder) ? path : QString();
  }

  // The folder prefix of a list's names on the server.
  QString prefixOf(TPublishList list) const {
    return list == TPublishList::Pictures ? P_ : list == TPublishList::Links ? L_ : QString();
  }

  // A file the page links but that is not sent, being missing here or
  // refused: the log says so once per file; with the flag on (it should
  // have been sent) as a failure of the object, otherwise as a note.
  void tellNotSent(TPublishList list, const QString& stored, const QString& name, const QString& why,
                   bool flag) const {
    // Changed files only: the place keeps what it holds under that name.
    if (flag && job_->LeaveHeldFiles && !job_->HeldDigest(list, name).isEmpty()) flag = false;
    const bool first = job_->FirstTold(QString::number(int(list)) + QLatin1Char(':') + stored);
    const auto line = [&] {
      return (why.isEmpty() ? FileNotFoundLine(stored) : RefusedReferenceLine(stored, why)) + S(" (") +
             prefixOf(list) + name + S(" not sent)");
    };
    if (!flag) {
      if (first) job_->AddNote(line());
      return;
    }
    if (job_->FindTarget(list, name) < 0 && job_->NameOwner(job_->PlaceName(list, name)).isEmpty() &&
        !job_->FindPlaceName(job_->PlaceName(list, name), nullptr, nullptr)) {
      // Keeps the name taken, so that no other file is sent under it.
      job_->Add(list, QString(), name);
      job_->MarkFailed(list, name, first ? line() : QString());
    } else if (first) {
      job_->AddError(line());
    }
    if (job_->IsFailed(list, name))
      job_->AddUser(list, name, page_, c_);
    else
      job_->MarkUserFailed(page_, c_);
  }

  // A file of another computer: never read, and linked by no address; told
  // once, as a failure of the object when its files should have gone.
  void tellForeign(const QString& stored, bool flag) const {
    const bool first = job_->FirstTold(S("foreign:") + stored);
    const QString line =
        S("Not sent: ") + ShownOnOneLine(stored) + S(" names a file of another computer (linked by no address)");
    if (!flag) {
      if (first) job_->AddNote(line);
      return;
    }
    if (first) job_->AddError(line);
    job_->MarkUserFailed(page_, c_);
  }

  // Adds a file to a list when the flag allows (else only keeps its name
  // taken); returns the name the page links, in every mode. A file that is
  // missing here or refused is linked by its own name (or the listed name it
  // shares: it has no content to tell it apart, so it is never renumbered)
  // and told as not sent.
  QString collect(TPublishList list, const QString& stored, QString name, bool flag, FileKind kind = FileKind::Any) const {
    const QString asked = name;
    name = collectAs(list, stored, name, flag, kind);
    tellPlain(asked, prefixOf(list) + name);
    return name;
  }
  QString collectAs(TPublishList list, const QString& stored, QString name, bool flag, FileKind = FileKind::Any) const {
    if (isForeignFileAddress(stored)) {
      tellForeign(stored, flag);
      return QString();
    }
    const QString local = StoredFilePath(stored);
    if (local.isEmpty() || name.isEmpty()) return name;
    // A reference that names no file that may be sent (outside the site's
    // folder, an unresolved resource, one the rules refuse) is never read.
    QString why;
    const QString resolved = sendable(local, &why);
    if (resolved.isEmpty()) {
      const int at = job_->FindTarget(list, name);
      if (at >= 0) name = job_->Pairs(list).at(at).target;
      tellNotSent(list, stored, name, why, flag);
      return name;
    }
    const bool listed = resolveNameClash(job_, list, name, resolved);
    if (flag) {
      if (!listed) job_->Add(list, resolved, name);
      job_->AddUser(list, name, page_, c_);
    } else if (!listed) {
      job_->Reserve(list, resolved, name);
    }
    return name;
  }
  QString collectPicture(const QString& local, const QString& name, FileKind kind = FileKind::Picture) const {
    return collect(TPublishList::Pictures, local, name, fileFlag_, kind);
  }
  // The published address of a picture collected under name.
  QString pictureUrl(const QString& name) const { return name.isEmpty() ? name : P_ + name; }
  // A download: its published address (link prefix + name).
  QString collectLink(const QString& stored) const {
    const QString local = StoredFilePath(stored);
    if (local.isEmpty()) return QString();
    const QString name = collect(TPublishList::Links, stored, plainName(ExtractLastSegment(local), extOf(local)), linkFlag_);
    return name.isEmpty() ? name : L_ + name;
  }

  // The kind of file an attribute of this object takes.
  FileKind kindOf(const char* attrName) const {
    FileKind kind = FileKind::Picture;
    ReferenceKindOf(c_->GetType() & 0x7F, S(attrName), attrInt("embedtype"), &kind);
    return kind;
  }

  void collectAttributeFile(const char* srcAttr, const char* exportAttr, bool nameFromFilename,
                            bool alwaysLocal) const {
    const QString stored = attr(srcAttr);
    const QString local = StoredFilePath(stored);
    if (isForeignFileAddress(stored)) {
      tellForeign(stored, fileFlag_);
      setExport(exportAttr, QString());
      return;
    }
    if (!alwaysLocal && !isLocalFile(local)) {
      setExport(exportAttr, addressOf(local));  // a web address stays as it is
      return;
    }
    QString name;
    const QString ext = extOf(local);
    if (nameFromFilename) {
      name = ExtractLastSegment(attr("filename"));
      if (!name.endsWith(ext, Qt::CaseInsensitive)) name += ext;
    } else {
      name = ExtractLastSegment(local);
    }
    setExport(exportAttr, pictureUrl(collectPicture(stored, plainName(name, ext), kindOf(srcAttr))));
  }

  // An object without width or height is never drawn into a picture.
  bool hasArea() const { return c_->GetWidth() > 0 && c_->GetHeight() > 0; }

  void ensureFileName() const {
    if (!attr("filename").isEmpty()) return;
    TXMLWebSite* site = c_->GetSite() ? c_->GetSite() : CurrentSite;
    const int kind = c_->GetType() & 0x7F;
    c_->SetFileName(site ? site->NewFileName(kind) : TickCountName(ComponentKindName(kind), QString()));
  }

  // The entries of a comma list of files (quoted entries may hold commas and
  // blanks), empty ones left out.
  QStringList fileList(const char* filesAttr) const {
    QStringList files = SplitCommaText(attr(filesAttr));
    files.removeAll(QString());
    return files;
  }

  // Pictures of a comma list of files: their published names, in order.
  QStringList collectFileList(const char* filesAttr, bool flag) const {
    const QStringList files = fileList(filesAttr);
    QStringList names;
    for (const QString& f : files) {
      const QString local = StoredFilePath(f.trimmed());
      names << collect(TPublishList::Pictures, f.trimmed(), plainName(ExtractLastSegment(local), extOf(local)), flag,
                       FileKind::Picture);
    }
    // A comma text: published names may hold commas themselves.
    setExport("exportfiles", JoinCommaText(names));
    return names;
  }

  void collectListLinks() const {
    const QStringList links = SplitCommaText(attr("links"));
    for (int i = 0; i < links.size(); ++i)
      if (links[i].startsWith(S("download://")))
        setExport(S("dlfilename") + QString::number(i), collectLink(links[i].mid(11)));
  }

  void run();
  void background();

  // A file of a "Publish File" object, sent whatever the link flag.
  void userFile(const TSitePublishInfo::UserFile& f) const {
    const QString local = StoredFilePath(f.stored);
    const QString asked = plainName(ExtractLastSegment(local), extOf(local), true);
    QString holderName;
    const QString holder = holderOf(job_, f.list, asked, &holderName);
    const QString name = collect(f.list, f.stored, asked, true, f.list == TPublishList::Pictures ? FileKind::Picture : FileKind::Any);
    if (!name.isEmpty())
      tellRenamed(job_, S("The file ") + ShownFileName(f.stored) + S(" of a \"Publish File\" object"),
                  prefixOf(f.list) + asked, holder, holderName, prefixOf(f.list) + name);
  }

 private:
  TXMLWebPage* page_;
  TSitePublishInfo* job_;
  TXMLWebComponent* c_;
  QString P_, L_;
  bool fileFlag_ = false;
  bool linkFlag_ = false;
  mutable std::unique_ptr<SiteFileJudge> spare_;  // outside an operation's scope
  mutable QHash<QString, QString> madePlain_;     // plain name -> the site's own
};

void Collector::run() {
  const int kind = c_->GetType() & 0x7F;
  const QString link = attr("linkurl");
  if (link.startsWith(S("download://"))) setExport("dlfilename", collectLink(link.mid(11)));

  switch (kind) {
    case ckText:
    case ckMarquee:
    case ckTable:
      // Only text boxes and tables are drawn as pictures; a marquee always
      // writes its text, whose links and pictures need their names.
      if (attrInt("savetopic") != 0 && kind != ckMarquee) {
        if (!hasArea()) {
          setExport("exportfilename", QString());  // a box without area is drawn into no picture
          break;
        }
        ensureFileName();
        const QString local = TempFolder + attr("filename") + job_->PictureExt;
        setExport("exportfilename", pictureUrl(collectPicture(local, plainName(ExtractLastSegment(local)))));
      } else {
        const int dl = attrInt("dlcount");
        for (int i = 0; i < dl; ++i)
          setExport(S("dllink") + QString::number(i), collectLink(attr(S("dlsrc") + QString::number(i))));
        const int img = attrInt("imgcount");
        for (int i = 0; i < img; ++i) {
          const QByteArray src = (S("imgsource") + QString::number(i)).toLatin1();
          const QByteArray dst = (S("imgsrc") + QString::number(i)).toLatin1();
          const QString local = StoredFilePath(attr(src.constData()));
          const QString png = isLocalFile(local) ? MetafileAsPng(local) : QString();
          if (png.isEmpty()) {
            collectAttributeFile(src.constData(), dst.constData(), false, false);
          } else {
            const QString name = RemoveFileExt(ExtractLastSegment(local)) + S(".png");
            setExport(dst.constData(), pictureUrl(collectPicture(png, plainName(name, S(".png")))));
          }
        }
      }
      break;
    case ckImage: {
      if (attr("thumbname").isEmpty()) c_->SetAttr(S("thumbname"), uniqueTickName(S("thumb")));
      if (attr("resamplename").isEmpty()) c_->SetAttr(S("resamplename"), uniqueTickName(S("img")));
      const bool resized = c_->IsResized();
      const bool transformed = c_->IsTransformed();
      // A picture of which no preview was drawn is sent as it is, like the
      // others: its page never names where it lies on this computer.
      // Files are collected as the site names them (so the log does) and
      // named by the path they stand for.
      const QString src = StoredFilePath(attr("src"));
      QString previewStored = attr("previewfile");
      if (previewStored.isEmpty() && isLocalFile(src)) previewStored = attr("src");
      QString stored = resized && (attrInt("resample") == 1 || transformed) ? attr("tempfile") : previewStored;
      if (stored.isEmpty()) stored = previewStored;  // no resampled copy was made
      const QString preview = StoredFilePath(previewStored), local = StoredFilePath(stored);
      if (isLocalFile(local)) {
        QString base;
        if (attrInt("changefilename") != 0)
          base = RemoveFileExt(ExtractLastSegment(attr("filename")));
        else if (!transformed && (attrInt("resample") != 1 || !resized))
          base = RemoveFileExt(ExtractLastSegment(src));
        else if (attrInt("thumbnail") == 1)
          base = attr("thumbname");
        else
          base = attr("resamplename");
        const QString ext = extOf(local);
        if (base.isEmpty()) base = RemoveFileExt(ExtractLastSegment(local));
        if (base.isEmpty()) base = ExtractLastSegment(local);
        setExport("exportfilename", pictureUrl(collectPicture(stored, plainName(base + ext, ext))));
      } else {
        // A web address stays as it is; a local path never becomes one.
        if (isForeignFileAddress(attr("src")) || isForeignFileAddress(stored))
          tellForeign(isForeignFileAddress(attr("src")) ? attr("src") : stored, fileFlag_);
        setExport("exportfilename", isLocalFile(src) ? QString() : addressOf(attr("src")));
      }
      if (attrInt("thumbnail") == 1 && (isForeignFileAddress(attr("src")) || isForeignFileAddress(previewStored))) {
        setExport("thumbexport", QString());  // the full picture is not here either
      } else if (attrInt("thumbnail") == 1) {
        const QString full = preview;
        const QString ext = extOf(full);
        QString base = transformed ? attr("resamplename") : RemoveFileExt(ExtractLastSegment(src));
        if (base.isEmpty()) base = RemoveFileExt(ExtractLastSegment(full));
        setExport("thumbexport", pictureUrl(collectPicture(previewStored, plainName(base + ext, ext))));
      }
      break;
    }
    case ckShape:
      if (attrInt("fillstyle") == -1) {
        collectAttributeFile("fillimage", "exportfilename", false, false);
      } else if (!hasArea()) {
        setExport("exportfilename", QString());  // nothing is drawn, so nothing is sent
      } else {
        ensureFileName();
        collectAttributeFile("previewfile", "exportfilename", true, true);
      }
      break;
    case ckNavBar: {
      ensureFileName();
      const int n = NavButtonCount(c_);
      const QString ext = job_->PictureExt;
      const QString preview = attr("preview");
      // All buttons share one name prefix: a clash with another file moves them all.
      QString prefix = attr("filename");
      for (int k = 1; k < 1000; ++k) {
        bool free = true;
        for (int i = 0; i < n && free; ++i)
          for (const char* st : {"i", "a"}) {
            const QString target = prefix + QString::number(i) + S(st) + ext;
            const QString local = preview + QString::number(i) + S(st) + ext;
            // Free: nothing there, or this very button's picture.
            QString taken = target;
            resolveNameClash(job_, TPublishList::Pictures, taken, local);
            if (taken.compare(target, Qt::CaseInsensitive) != 0) free = false;
          }
        if (free) break;
        prefix = attr("filename") + S("_") + QString::number(k);
      }
      for (int i = 0; i < n; ++i) {
        for (const char* st : {"i", "a"})
          collectPicture(preview + QString::number(i) + S(st) + ext, prefix + QString::number(i) + S(st) + ext);
        const QString url = attr(S("navurl") + QString::number(i));
        if (url.startsWith(S("download://")))
          setExport(S("navdl") + QString::number(i), collectLink(url.mid(11)));
      }
      setExport("exportfilename", P_ + prefix);
      collectAttributeFile("mouseoversound", "exportsound", false, false);
      break;
    }
    case ckFlv: {
      // The player goes along only when one is installed: listed without
      // a check here, a missing one is left out quietly after the pages.
      // Another file of that name (a movie of the user's) keeps its own,
      // and the page names the player by the name it goes under.
      const QString player = ComponentDataFolder() + S("tvlplayer.swf");
      QString name = S("tvlplayer.swf");
      const bool listed = resolveNameClash(job_, TPublishList::Pictures, name, player);
      if (fileFlag_) {
        if (!listed) job_->Add(TPublishList::Pictures, player, name);
        job_->AddUser(TPublishList::Pictures, name, page_, c_);
      } else if (!listed) {
        job_->Reserve(TPublishList::Pictures, player, name);
      }
      setExport("flvplayer", P_ + name);
    }
      [[fallthrough]];
    case ckFlash:
    case ckEmbed:
      collectAttributeFile("src", "exportfilename", attrInt("changefilename") != 0, false);
      break;
    case ckJavaScript: {
      const int parser = attrInt("jspaser");
      if (parser == 2 || parser == 4) {
        ensureFileName();
        if (!attr("jsimagesrc").isEmpty()) {
          collectAttributeFile("jsimagesrc", "exportfilename", false, false);
        } else {
          setExport("exportfilename", pictureUrl(collectPicture(attr("jspreview"), attr("filename") + S(".gif"))));
        }
      } else if (parser == 5) {
        setExport("subfolder", P_);
        collectFileList("files", fileFlag_);
        if (linkFlag_) collectListLinks();
      }
      break;
    }
    case ckHr:
      if (attrInt("usimage") == 1) collectAttributeFile("previewfile", "exportfilename", false, false);
      break;
    case ckRoundRect:
    case ckEllipse:
      if (!hasArea()) {
        setExport("exportfilename", QString());
        break;
      }
      [[fallthrough]];
    case ckArtText:
      ensureFileName();
      collectAttributeFile("previewfile", "exportfilename", true, true);
      break;
    case ckRollImage:
      collectAttributeFile("previewfile", "exportfilename", false, false);
      collectAttributeFile("preloadpreviewfile", "exportfilename2", false, false);
      collectAttributeFile("mouseoversound", "exportsound", false, false);
      break;
    case ckForm:
      if (attrInt("formtype") == ffImage)
        collectAttributeFile("previewfile", "exportfilename", attrInt("changefilename") != 0, false);
      break;
    case ckIFrame:
      if (attrInt("frametype") == 1)
        collectAttributeFile("src", "exportfilename", attrInt("changefilename") != 0, false);
      if (fileFlag_ && attrInt("auto") == 1) {
        setExport("subfolder", P_);
        const bool vertical = attrInt("direction") == 1;
        static const char* const kVertical[] = {"image1", "image2"};
        static const char* const kHorizontal[] = {"image3", "image4"};
        for (const char* a : vertical ? kVertical : kHorizontal) {
          const QString local = StoredFilePath(attr(a));
          // The button's published name, renumbered on a clash.
          setExport(S("export") + S(a),
                    pictureUrl(collectPicture(attr(a), plainName(ExtractLastSegment(local), extOf(local)))));
        }
      }
      break;
    case ckPublishFile:
      // Named after every file the pages need (CollectUserFiles): the
      // user's files yield, since no page links them.
      if (fileFlag_) {
        const int dest = attrInt("destination");
        const QStringList files = fileList("files");
        if (dest >= 2 && dest <= 4)
          for (const QString& f : files)
            job_->AddUserFile({dest == 2 ? TPublishList::Root : dest == 3 ? TPublishList::Pictures : TPublishList::Links,
                               f.trimmed(), page_, c_});
      }
      break;
    case ckSlideShow: {
      setExport("subfolder", P_);
      setExport("configfilename", page_->GetName() + c_->GetId());
      if (linkFlag_) collectListLinks();
      collectFileList("files", fileFlag_);
      if (fileFlag_) {
        ensureFileName();
        // The page plays the pictures by its own script: the player movie
        // goes along only when one is installed, so a missing one does not
        // fail the publication.
        if (QFileInfo(ComponentDataFolder() + SlideShowName).isFile())
          collectPicture(ComponentDataFolder() + SlideShowName, SlideShowName, FileKind::Any);
        // A show without pictures has no playlist to send.
        if (!fileList("files").isEmpty())
          collectPicture(TempFolder + attr("filename") + S(".xml"), attr("filename") + S(".xml"), FileKind::Any);
      }
      break;
    }
    case ckPaypal:
      if (attrInt("imagetype") == 0) collectAttributeFile("image", "exportfilename", false, false);
      break;
    case ckGallery: {
      setExport("subfolder", P_);
      if (fileFlag_ && attrInt("shadow") == 1)
        setExport("exportshadow", pictureUrl(collectPicture(ComponentDataFolder() + S("shadow.png"), S("shadow.png"))));
      const QStringList sent = collectFileList("files", fileFlag_);
      if (fileFlag_ && attrInt("thumb") == 1) {
        const QStringList files = fileList("files");
        QStringList thumbs;
        for (qsizetype k = 0; k < files.size(); ++k) {
          const QString& f = files[k];
          const QString name = GalleryThumbName(attr("prefix"), f.trimmed());
          // No small picture is made of a picture that is not sent: the
          // page links it by name, and the log names the picture itself.
          QString why;
          if (isForeignFileAddress(f))
            thumbs << QString();  // no address, as the picture itself
          else if (sendable(StoredFilePath(f.trimmed()), &why).isEmpty())
            thumbs << plainName(name, extOf(name));
          else if (const QString made = GalleryThumbPath(attr("prefix"), f.trimmed(), attrInt("thumbwidth"),
                                                         attrInt("thumbheight"), attrInt("maintain") == 1);
                   !IsRegularFile(made))
            thumbs << sent.value(k);  // not drawn, and named so: the picture itself stands in
          else
            thumbs << collectPicture(made, plainName(name, extOf(name)));
        }
        setExport("exportthumbs", JoinCommaText(thumbs));
      }
      break;
    }
    default: break;
  }
}

void Collector::background() {
  const bool files = job_->Mode != pmPagesOnly;
  const QString bg = StoredFilePath(page_->GetBodyAttr(S("bgpreview")));
  if (isLocalFile(bg)) {
    const bool flag = files;
    QString name = ExtractLastSegment(StoredFilePath(page_->GetBodyAttr(S("bgimage"))));
    if (name.isEmpty()) name = ExtractLastSegment(bg);
    name = collect(TPublishList::Pictures, page_->GetBodyAttr(S("bgpreview")), plainName(name, extOf(bg)), flag);
    page_->SetBodyAttr(S("bgoutput"), pictureUrl(name));
  } else {
    if (isForeignFileAddress(page_->GetBodyAttr(S("bgpreview")))) tellForeign(page_->GetBodyAttr(S("bgpreview")), files);
    page_->SetBodyAttr(S("bgoutput"), addressOf(page_->GetBodyAttr(S("bgimage"))));
  }
  const QString sound = StoredFilePath(page_->GetBodyAttr(S("bgsound")));
  if (isLocalFile(sound)) {
    const bool flag = files;
    const QString name =
        collect(TPublishList::Pictures, page_->GetBodyAttr(S("bgsound")), plainName(ExtractLastSegment(sound), extOf(sound)),
                flag);
    page_->SetBodyAttr(S("bgsoutput"), pictureUrl(name));
  } else {
    if (isForeignFileAddress(page_->GetBodyAttr(S("bgsound")))) tellForeign(page_->GetBodyAttr(S("bgsound")), files);
    page_->SetBodyAttr(S("bgsoutput"), addressOf(sound));
  }
}

}  // namespace

void SetExportAttr(TXMLWebComponent* component, const QString& name, const QString& value) {
  XmlElement e = component->GetAttrNode();
  if (e.isNull()) return;
  // Export names are names of the export or web addresses, never a file's
  // address on some computer.
  e.setAttribute(name, addressOf(value));
}

void ClaimOutputNames(TXMLWebSite* site, TSitePublishInfo* job) {
  if (!site || !job) return;
  // Objects that make a file of the working folder under their "filename"
  // (text boxes drawn as pictures, slide shows' playlists): of two that
  // share one (a site file edited by hand, or joined from two), the later
  // takes a new name, so that neither makes its file over the other's. A
  // shared object is one object on every page.
  QList<TXMLWebPage*> pages;
  if (job->WholeSite)
    pages = site->GetPagesInOrder();
  else if (TXMLWebPage* page = site->GetPage(site->GetCurrentPage()))
    pages << page;
  QHash<QString, const void*> madeBy;
  for (TXMLWebPage* page : pages) {
    if (page->GetPageIndex() != site->GetCurrentPage()) page->EnsureComponents();
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      TXMLWebComponent* c = page->GetComponent(i);
      const int kind = c->GetType() & 0x7F;
      const bool makes = ((kind == ckText || kind == ckTable) && c->GetAttrInt(S("savetopic")) != 0) ||
                         kind == ckSlideShow;
      if (!makes || c->GetFileName().isEmpty()) continue;
      const void* object = c->GetAttrNode().rawNode();
      const auto it = madeBy.constFind(c->GetFileName().toCaseFolded());
      if (it != madeBy.cend() && *it != object) c->SetFileName(site->NewFileName(kind));
      madeBy.insert(c->GetFileName().toCaseFolded(), object);
    }
  }
  // Every page, published now or not: the place keeps the others' files.
  for (TXMLWebPage* page : site->GetPagesInOrder()) {
    const QString name = page->GetFileName();
    const QString owner = job->NameOwner(name);
    if (owner.isEmpty()) {
      job->ClaimName(name, S("the page ") + ShownFileName(page->GetName()));
      continue;
    }
    const QString own = job->ClaimedName(name);
    job->RefusePage(page, S("The page %1 is not published: its file %2 would take the name %3 of %4%5. "
                            "Give one of them another name or extension.")
                              .arg(ShownFileName(page->GetName()), ShownFileName(name), ShownFileName(own), owner,
                                   own == name ? QString()
                                               : S(" (many servers do not tell names apart by letter case)")));
  }
  // The folders the lists fill, and the folders around them.
  for (const QString& prefix : {job->PicturePrefix(), job->LinkPrefix()}) {
    QString folder;
    for (const QString& part : prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      folder += folder.isEmpty() ? part : QLatin1Char('/') + part;
      job->ClaimName(folder, S("the folder ") + ShownFileName(folder));
    }
  }
  // The site map follows the pages: a page the user named so keeps its name.
  if (site->GetSitemap() == 1 && job->Mode != pmPagesOnly) {
    const QString wanted = S("sitemap.xml");
    QString name = wanted;
    for (int guard = 0; guard < 100000 && !job->NameOwner(name).isEmpty(); ++guard) name = NextNumberedFileName(name);
    QString holderName;
    const QString holder = holderOf(job, TPublishList::Root, wanted, &holderName);
    job->SiteMapName = name;
    job->ClaimName(name, S("the site map"));
    tellRenamed(job, S("The site map"), wanted, holder, holderName, name, S(" (tell search engines that name)"));
  }
}

QString CollectSharedFile(TSitePublishInfo* job, const QString& local, const QString& name, const QString& what) {
  if (!job) return name;
  QString written = name;
  QString holderName;
  const QString holder = holderOf(job, TPublishList::Root, name, &holderName);
  if (!resolveNameClash(job, TPublishList::Root, written, local)) job->AddRootFile(local, written);
  tellRenamed(job, what, name, holder, holderName, written, S(", and the pages link it so"));
  return written;
}

void CollectUserFiles(TSitePublishInfo* job) {
  if (!job) return;
  for (const TSitePublishInfo::UserFile& f : job->TakeUserFiles()) {
    Collector c(f.page, job, f.component);
    c.userFile(f);
  }
}

void CollectPublishFiles(TXMLWebPage* page, TSitePublishInfo* job, TXMLWebComponent* component) {
  if (!job || !page) return;
  Collector c(page, job, component);
  if (component)
    c.run();
  else
    c.background();
}

}  // namespace tavolin
