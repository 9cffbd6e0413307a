#pragma once
// One publication, export or preview job: where the pages go and which local
// files must be sent under which names. The three lists hold (local file,
// target name) pairs; a target name occurs once per list (compared without
// regard to case). The upload walks the lists; a local export copies them.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <memory>
#include <utility>

#include "model/SiteReferences.h"
#include "publish/PublishRecord.h"

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;

// What a publication sends (the "mode").
enum TPublishMode : int {
  pmPagesOnly = 0,    // HTML only, no object or background files
  pmAll = 1,          // everything
  pmChangedOnly = 2,  // only what changed since the last publication
};

// The three lists of a job.
enum class TPublishList { Root, Links, Pictures };

struct TPublishPair {
  QString local;   // file on this computer
  QString target;  // name on the server, relative to the list's folder
};

class TSitePublishInfo {
 public:
  TSitePublishInfo();

  // ---- settings --------------------------------------------------------------
  QString PictureExt = QStringLiteral(".gif");  // pictures the program names
  QString LinkSubFolder = QStringLiteral("files");
  QString PictureSubFolder = QStringLiteral("images");
  QString OutputFolder;  // receives the page files; ends with "/"
  bool WholeSite = true;
  int Mode = pmAll;
  bool Backup = false;
  // The local folder that receives the backup of the site file; never the
  // published folder, so the site file (and what it holds) is not published.
  QString BackupFolder;

  // Called on the thread that publishes, now and then while a long one
  // runs: how much of what is known so far is done (pages written, then
  // files copied). The window shows it, so that it does not stand still.
  std::function<void(int done, int total)> OnProgress;

  // ---- the place ---------------------------------------------------------------
  // Where the publication goes, as the publication record knows it
  // (FolderPlace, FtpPlace); empty for an export, which keeps no record.
  QString Place;
  // What the place held before this publication (read by PublishSite).
  PlaceFiles Held;
  // Set by PublishSite while changed files only leaves out what the place
  // holds as it is.
  bool LeaveHeldFiles = false;
  // Written into a local folder (pages are then in no list).
  bool LocalCopy = false;
  // Set once the record of the place holds every file this upload sends as
  // unknown (BeginPublicationRecord); the end of the publication, however
  // it ended, records what the server confirmed.
  bool RecordBegun = false;
  // Where the upload's confirmations are kept as they come; none for a
  // site never saved.
  std::shared_ptr<PublicationJournal> Journal;
  // The name a listed file has below the place ("images/a.gif").
  QString PlaceName(TPublishList list, const QString& target) const;
  // The digest of what the place holds under a listed file's name; empty
  // when it holds nothing there.
  QString HeldDigest(TPublishList list, const QString& target) const;
  struct SentFile {
    TPublishList list;
    QString target;
    QString digest;  // of the bytes written or sent
    const TXMLWebPage* page;  // the page whose file it is, or null
  };
  // A file this publication writes or sends, with the digest of its bytes.
  void AddSentFile(TPublishList list, const QString& target, const QString& digest,
                   const TXMLWebPage* page = nullptr);
  bool HasSentFile(TPublishList list, const QString& target) const { return sentAt_.contains(key(list, target)); }
  const QList<SentFile>& SentFiles() const { return sent_; }
  // A file left out because the place holds it as it is.
  void AddUnchanged() { ++unchanged_; }
  // A file the folder was found to hold as this publication would write it:
  // the record counts it as received.
  void AddKeptFile(TPublishList list, const QString& target, const QString& digest,
                   const TXMLWebPage* page = nullptr) {
    kept_.append({list, target, digest, page});
  }
  const QList<SentFile>& KeptFiles() const { return kept_; }
  // An upload: the server answered that the file arrived whole (its
  // transfer and its rename), or the file's transfer began. A begun file
  // that was never confirmed is unknown on the server. Written by the
  // upload's thread, read once it has ended.
  void MarkBegun(TPublishList list, const QString& target) { begun_.insert(key(list, target)); }
  // Also written to the journal of the place's record at once.
  void MarkConfirmed(TPublishList list, const QString& target);
  bool WasBegun(TPublishList list, const QString& target) const { return begun_.contains(key(list, target)); }
  bool AnyBegun() const { return !begun_.isEmpty(); }
  bool IsConfirmed(TPublishList list, const QString& target) const {
    return confirmed_.contains(key(list, target));
  }
  int UnchangedCount() const { return unchanged_; }
  // Files written or sent and not failed (after a local copy or an upload).
  int DeliveredCount() const;

  // Texts every page of one publication shares (the site's link styles,
  // data files), made once.
  QHash<QString, QString> SharedTexts;

  bool IsAllFiles() const { return Mode == pmAll; }
  bool IsChangedOnly() const { return Mode == pmChangedOnly; }
  bool IsPagesOnly() const { return Mode == pmPagesOnly; }

  // Picture and link prefixes: subfolder + "/" (empty for an empty subfolder).
  QString PicturePrefix() const;
  QString LinkPrefix() const;

  // ---- lists -------------------------------------------------------------------
  const QList<TPublishPair>& Pairs(TPublishList list) const { return lists_[index(list)]; }
  const QList<TPublishPair>& RootFiles() const { return Pairs(TPublishList::Root); }
  const QList<TPublishPair>& LinkedFiles() const { return Pairs(TPublishList::Links); }
  const QList<TPublishPair>& Pictures() const { return Pairs(TPublishList::Pictures); }
  // The flat form: local path at even positions, target name after it.
  QStringList FlatList(TPublishList list) const;

  // Adds the pair unless the target is already listed; true when added.
  bool Add(TPublishList list, const QString& local, const QString& target);
  bool AddRootFile(const QString& local, const QString& target) {
    return Add(TPublishList::Root, local, target);
  }
  // Index of the pair with that target (case-insensitive); -1 when none.
  int FindTarget(TPublishList list, const QString& target) const;
  bool HasTarget(TPublishList list, const QString& target) const {
    return targets_[index(list)].contains(target.toLower());
  }
  // Names a publication does not send but that the server already holds for
  // a file (unchanged objects): another file never takes them, from any list
  // whose files land in the same folder.
  void Reserve(TPublishList list, const QString& local, const QString& target);
  // The file a reserved name stands for; empty when the name is free.
  QString ReservedFile(TPublishList list, const QString& target) const;

  // ---- names of the place ----------------------------------------------------------
  // Every file of one output lands in one folder tree, whatever its list:
  // names are judged below the place ("images/a.gif"), without regard to
  // letter case (one file on many servers and file systems).
  // A name no listed file may take: a page's file, the site map, a folder
  // the lists need. owner says whose it is ("the page \"index\"").
  void ClaimName(const QString& placeName, const QString& owner);
  // Whose claimed name it is; empty when none claims it.
  QString NameOwner(const QString& placeName) const;
  // The name as it was claimed (its own letter case).
  QString ClaimedName(const QString& placeName) const;
  // The pair of any list that lands under the place name; false when none.
  bool FindPlaceName(const QString& placeName, TPublishList* list, int* at) const;
  // What the name-clash rule knows of a local file it compared: its size
  // (-1: none to read) and, once asked, the digest of its bytes; each file
  // is read at most once per output, however many names it is tried under.
  struct FileIdentity {
    qint64 size = -1;
    QString digest;
  };
  QHash<QString, FileIdentity> Identities;  // normalised local path -> identity
  // The numbered names the rule walked, kept for the next file of a name.
  std::shared_ptr<struct NameWalks> NameWalkCache;
  // The site map's name in this output.
  QString SiteMapName = QStringLiteral("sitemap.xml");
  // A page that is not written because its file would take another page's
  // name, with why.
  void RefusePage(const TXMLWebPage* page, const QString& why) { refusedPages_.insert(page, why); }
  QString PageRefusal(const TXMLWebPage* page) const { return refusedPages_.value(page); }
  // Files the user publishes as they are (a "Publish File" object): they
  // take their names after every file the pages need, so that those keep
  // theirs. Named (and told) by CollectUserFiles.
  struct UserFile {
    TPublishList list;
    QString stored;  // as the object names it
    TXMLWebPage* page;
    TXMLWebComponent* component;
  };
  void AddUserFile(const UserFile& file) { userFiles_.append(file); }
  QList<UserFile> TakeUserFiles() { return std::exchange(userFiles_, {}); }
  // Takes the pair with that target out of the list; true when there was one.
  bool Remove(TPublishList list, const QString& target);
  // Takes every pair whose target (lower-cased) is in the set out of the
  // list, in one pass.
  void RemoveAll(TPublishList list, const QSet<QString>& lowerTargets);
  // Strings in the three lists together (two per pair).
  int FileCount() const;
  void Clear();

  // ---- who needs a file ----------------------------------------------------------
  // Records that an object (or a page background, component null) refers to
  // a listed file, so that a failed transfer keeps exactly those unpublished.
  void AddUser(TPublishList list, const QString& target, const TXMLWebPage* page,
               const TXMLWebComponent* component);
  // Marks a listed file as not sent (a failed copy or upload).
  void MarkFailed(TPublishList list, const QString& target, const QString& reason);
  bool IsFailed(TPublishList list, const QString& target) const;
  // Marks an object (or a page background, component null) as not having all
  // its files sent, when the file it lacks shares a listed name with another.
  void MarkUserFailed(const TXMLWebPage* page, const TXMLWebComponent* component);
  // True when a file the object (or, for null, the page background) needs failed.
  bool ComponentFilesFailed(const TXMLWebPage* page, const TXMLWebComponent* component) const;
  // True when any file of the page failed (its objects' or background).
  bool PageFilesFailed(const TXMLWebPage* page) const;

  // The file the publication judged for a listed pair: what the upload reads
  // (an invalid one when none was judged).
  void SetJudgedFile(TPublishList list, const QString& target, const JudgedFile& file) {
    judged_.insert(key(list, target), file);
  }
  JudgedFile JudgedFileOf(TPublishList list, const QString& target) const {
    return judged_.value(key(list, target));
  }

  // ---- pages written ---------------------------------------------------------------
  void AddWrittenPage(const TXMLWebPage* page) { writtenPages_.insert(page); }
  // A page written with the site's link styles in its HTML.
  void AddLinkStylePage(const TXMLWebPage* page) { linkStylePages_.insert(page); }
  bool PageCarriesLinkStyles(const TXMLWebPage* page) const { return linkStylePages_.contains(page); }
  bool PageWritten(const TXMLWebPage* page) const { return writtenPages_.contains(page); }
  void MarkPageFailed(const TXMLWebPage* page) { failedPages_.insert(page); }
  bool PageFailed(const TXMLWebPage* page) const { return failedPages_.contains(page); }
  int WrittenPageCount() const { return int(writtenPages_.size()); }
  // Files this publication's pages were published under before (renamed
  // since): they stay where they were, no page writes them any more.
  void AddOldPageFile(const QString& name) {
    if (!oldPageFiles_.contains(name)) oldPageFiles_ << name;
  }
  // Files of pages removed from the site since its last publication: they
  // stay where they were too.
  void AddRemovedPageFile(const QString& name) {
    if (!removedPageFiles_.contains(name)) removedPageFiles_ << name;
  }
  // A name that a page of the site writes again is no file left behind.
  void RemoveOldPageFile(const QString& name) {
    oldPageFiles_.removeAll(name);
    removedPageFiles_.removeAll(name);
  }
  const QStringList& OldPageFiles() const { return oldPageFiles_; }
  // Files a publication cut short left unknown at the place that this one
  // does not send (the site no longer has them): told, then forgotten.
  void AddLeftUnknownFile(const QString& name) { leftUnknown_ << name; }
  const QStringList& LeftUnknownFiles() const { return leftUnknown_; }
  // Entries of the place's record that did not hold: left out of it.
  void AddDroppedEntry(const QString& name) { dropped_ << name; }
  const QStringList& DroppedEntries() const { return dropped_; }
  const QStringList& RemovedPageFiles() const { return removedPageFiles_; }

  // Messages of everything that could not be written or sent.
  const QStringList& Errors() const { return errors_; }
  void AddError(const QString& message) { errors_ << message; }
  // Files the pages link that this publication does not send and that are
  // missing or refused here (pages only, unchanged objects): told, not
  // failures, since the server keeps what it was sent before.
  const QStringList& Notes() const { return notes_; }
  void AddNote(const QString& message) { notes_ << message; }
  // True the first time a file is told about; later uses of it stay quiet.
  bool FirstTold(const QString& file);

 private:
  static int index(TPublishList l) { return int(l); }
  static QString key(TPublishList list, const QString& target);

  void reindex(int list);

  QList<TPublishPair> lists_[3];
  QHash<QString, qsizetype> targets_[3];  // lower-cased target -> index in its list
  struct User {
    const TXMLWebPage* page;
    const TXMLWebComponent* component;
  };
  QHash<QString, QList<User>> users_;  // key(list, target) -> users
  QSet<QString> failed_;               // key(list, target)
  QHash<QString, QString> reserved_;    // folded place name -> local file
  struct Claim {
    QString name, owner;
  };
  QHash<QString, Claim> claimed_;       // folded place name -> claim
  QHash<const TXMLWebPage*, QString> refusedPages_;
  QList<UserFile> userFiles_;
  // Users lacking a file whose name another file holds in a list.
  QSet<const TXMLWebComponent*> failedComponents_;
  QSet<const TXMLWebPage*> failedBackgrounds_;
  QSet<const TXMLWebPage*> failedUserPages_;
  QSet<QString> told_;
  QStringList notes_;
  QHash<QString, JudgedFile> judged_;  // key(list, target)
  QSet<const TXMLWebPage*> writtenPages_;
  QSet<const TXMLWebPage*> linkStylePages_;
  QSet<const TXMLWebPage*> failedPages_;
  QStringList oldPageFiles_;
  QStringList removedPageFiles_;
  QStringList leftUnknown_;
  QStringList dropped_;
  QStringList errors_;
  QList<SentFile> sent_;
  QHash<QString, qsizetype> sentAt_;  // key(list, target) -> index in sent_
  QList<SentFile> kept_;
  QSet<QString> begun_, confirmed_;  // key(list, target)
  int unchanged_ = 0;
};

}  // namespace tavolin
