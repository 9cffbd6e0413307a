#pragma once
// What each place a site is published to received from it. A place is a
// folder (by its resolved path) or an FTP profile's server (by host, port,
// user and remote folder); for each, the record keeps the digest of every
// file sent there, by its name below the place ("index.html",
// "images/a.gif"), and for a page's file the page it came from.
//
// "Changed files only" sends a place every file whose bytes differ from what
// that place holds, and everything to a place that never received the site;
// the files of pages renamed or removed since are named for the place that
// holds them only. The site file keeps the record in one optional element
// ("published", below "site") that older programs ignore. The marks older
// programs left on pages and the site ("pp", "cp", "pubfile", "removedpages")
// describe no place: a place this record does not know starts empty.
//
// A publication keeps the record of its place before its first file goes,
// with every file it is to send marked unknown, and each file the server
// confirms as it comes: beside the site file (its journal), where the next
// opening of the site file and its next save fold it in. A crash, a kill or
// a power cut then costs files sent again, never a file taken for sent.
// The site file itself is written only by a save, so the user's unsaved
// edits stay out of it.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavolin {

class TSitePublishInfo;
class TXMLWebSite;
struct TFTPSiteInfo;

// The key of a local folder: its path with links followed, "/" at the end.
QString FolderPlace(const QString& folder);
// The key of an FTP profile's remote folder (host without "ftp://", any
// case; the remote folder without doubled or trailing "/").
QString FtpPlace(const TFTPSiteInfo& profile);

// The digest the record keeps of a file's bytes.
QString ContentDigest(const QByteArray& bytes);
// Of the bytes of an open file, read from its start; empty when it cannot
// be read.
QString OpenFileDigest(int fd);
// Of the regular file that stands at path itself in a folder published to
// (a link there is no file of the publication's); empty when there is none
// or, with size given, when its size differs.
QString PlacedFileDigest(const QString& path, qint64 size = -1);
// The bytes of that file, up to limit; null when there is none or it is larger.
QByteArray PlacedFileBytes(const QString& path, qint64 limit);

struct ReceivedFile {
  QString name;    // below the place, "/" between folders
  QString digest;  // ContentDigest of the bytes sent
  QString pageId;  // the page whose file it is; empty for other files
  // Recorded by this program for this user (its seal checks out); an entry
  // a site file brought from elsewhere may count for what is sent, never
  // for a file the user is told about.
  bool own = true;
  // The place may hold anything under the name (a file whose transfer may
  // have begun and was never confirmed): it is sent again, and it is no
  // name the place never received.
  bool Unknown() const { return digest.isEmpty(); }
};

// What one place holds, in the order the files were first sent. Each step
// costs the same however many files the place holds.
class PlaceFiles {
 public:
  bool IsEmpty() const { return at_.isEmpty(); }
  qsizetype Count() const { return at_.size(); }
  // The file received under exactly that name; null when none.
  const ReceivedFile* Find(const QString& name) const;
  const QList<ReceivedFile>& Files() const;
  // Sent now: a file under a name that differs only in case is gone (a
  // server that ignores case replaced it).
  void Received(const ReceivedFile& file);
  // Names told as old files: no longer counted as held.
  void Forget(const QString& name);
  // The names looked up or moved so far (what the record's work is counted in).
  qint64 Work() const { return work_; }

 private:
  void compact() const;

  mutable QList<ReceivedFile> files_;      // forgotten entries have no name until compacted
  mutable QHash<QString, qsizetype> at_;   // name -> index
  QHash<QString, QString> folded_;         // case-folded name -> the name held
  mutable qsizetype forgotten_ = 0;
  mutable qint64 work_ = 0;
};

// The record of place as the site file holds it. Entries whose name is no
// plain published file name, or whose digest is not one, are left out;
// the names of those (escaped) go to *dropped.
PlaceFiles ReadPlaceFiles(const TXMLWebSite* site, const QString& place, QStringList* dropped = nullptr);

// Stores what place holds now; the place becomes the most recent. The
// record keeps the places most recently published to, a few dozen.
void WritePlaceFiles(TXMLWebSite* site, const QString& place, const PlaceFiles& files);

// A site made from a template or another site's file has received nothing
// anywhere: the record is dropped.
void ForgetAllPlaces(TXMLWebSite* site);

// After a publication, however it ended: what the job's place received
// joins what it held. completed: the publication ran to its end (every file
// written or sent, not the failed ones, arrived), and the old files it named
// are no longer counted. Otherwise (an upload failed, stopped or its window
// closed) only the files the server confirmed count, and a file whose
// transfer began unconfirmed is no longer counted as held. Nothing for a job
// without a place.
void RecordPublication(TXMLWebSite* site, const TSitePublishInfo& job, bool completed = true);

// How many places the record keeps.
constexpr int kMaxRecordedPlaces = 32;

// ---- the journal beside the site file -------------------------------------------

// Where the record of a site file's places waits for the next save: a hidden
// file beside it (".club.wss.tavolin-record" beside "club.wss").
QString PublicationJournalPath(const QString& siteFile);

// Keeps what place holds now with the site: in its record and, for a site
// that has a file, in the journal beside it (written whole and synced).
// False, with *error, when the journal could not be written; the site's
// record is changed all the same.
bool KeepPlaceFiles(TXMLWebSite* site, const QString& place, const PlaceFiles& files, QString* error = nullptr);

// The confirmations of an upload, written to the journal as they come
// (appended, not synced: one a power cut loses costs a resend). Any thread.
class PublicationJournal {
 public:
  PublicationJournal() = default;
  ~PublicationJournal();
  PublicationJournal(const PublicationJournal&) = delete;
  PublicationJournal& operator=(const PublicationJournal&) = delete;
  // The server confirmed the file of that name below the place.
  void Confirmed(const QString& name);

 private:
  friend bool BeginPublicationRecord(TXMLWebSite*, TSitePublishInfo*, QString*);
  QMutex lock_;
  int fd_ = -1;
  QHash<QString, QByteArray> lines_;  // name -> the line that records it received
};

// Before the first file of an upload goes: each file the job is to send is
// marked unknown in the record of the job's place, kept as KeepPlaceFiles
// keeps it, and the job's confirmations go to the journal as they come.
// False, with *error, when the journal could not be written: nothing may be
// sent then. A site that was never saved keeps its record in memory only,
// until the save that gives it a file.
bool BeginPublicationRecord(TXMLWebSite* site, TSitePublishInfo* job, QString* error);

// The places a journal's bytes keep, each with its record, in the order
// they were kept, when the bytes are a journal written against the site
// file whose content digest (ContentDigest) is base; false otherwise.
bool ParsePublicationJournal(const QByteArray& bytes, const QString& base,
                             const std::function<void(const QString& place, const PlaceFiles& files)>& kept);

// The journal beside the site file path folded into the site's record: each
// place it names takes the record the journal keeps. A journal written
// against another state of the site file (saved since) is left out.
void FoldPublicationJournal(TXMLWebSite* site, const QString& path);

// Makes every opening of a site file fold its journal in, every save over
// the site file a site read fold it in first, and every save remove the
// journal its file no longer needs. The program calls it at start; the
// record's own functions call it too.
void KeepPublicationRecordsWithSiteFiles();

// Once, after the key that seals this user's record entries (publish.key in
// the user's data folder) was found unfit and replaced: what that means, in
// words. Empty otherwise.
QString TakeSealKeyNote();

}  // namespace tavolin
