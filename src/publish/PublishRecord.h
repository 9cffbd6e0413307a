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

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

}  // namespace tavolin
