#include "publish/PublishRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/PagePublication.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/XmlDom.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

const QString kRecord = QStringLiteral("published");
const QString kPlace = QStringLiteral("place");
const QString kFile = QStringLiteral("file");

bool isDigest(const QString& d) {
  if (d.size() != 64) return false;
  for (const QChar c : d)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

constexpr qint64 kKeyBytes = 32;

QString g_sealKeyNote;  // told once, under the key's lock

QMutex& keyLock() {
  static QMutex lock;
  return lock;
}

// The key at path when one stands there as this program writes it: a
// regular file of this user at the name itself, of a key's size, that no
// one else may read. Anything else is read not at all; *unfit says what it
// is (empty when nothing is there).
bool readKey(const QString& path, QByteArray* key, QString* unfit) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (native.isEmpty() || ::lstat(native.constData(), &st) != 0) return false;
  const auto judge = [&](const struct stat& s) {
    if (!S_ISREG(s.st_mode))
      *unfit = S_ISLNK(s.st_mode) ? S("is a symbolic link") : S("is no file");
    else if (s.st_uid != ::getuid())
      *unfit = S("belongs to another user");
    else if (qint64(s.st_size) != kKeyBytes)
      *unfit = S("holds %1 bytes, not the %2 of a key").arg(qint64(s.st_size)).arg(kKeyBytes);
    else if ((s.st_mode & 077) != 0)
      *unfit = S("could be read by other users");
    return unfit->isEmpty();
  };
  if (!judge(st)) return false;
  const FileHandle fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0) {
    *unfit = S("cannot be read");
    return false;
  }
  if (!judge(st)) return false;
  QByteArray bytes(kKeyBytes, Qt::Uninitialized);
  qint64 got = 0;
  while (got < kKeyBytes) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + got, size_t(kKeyBytes - got), off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  if (got != kKeyBytes) {
    *unfit = S("cannot be read");
    return false;
  }
  *key = bytes;
  return true;
}

// Writes a new key at path, readable by its owner alone from its creation,
// synced, in place of whatever stood there.
bool writeKey(const QString& path, const QByteArray& key, QString* why) {
  const QByteArray native = QFile::encodeName(path);
  const QByteArray temp = native + ".tvtmp-" + QByteArray::number(::getpid()) + '-' +
                          QByteArray::number(QRandomGenerator::system()->generate(), 16);
  FileHandle fd(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.isOpen()) {
    *why = QString::fromLocal8Bit(::strerror(errno));
    return false;
  }
  bool ok = ::fchmod(fd.get(), 0600) == 0;
  qint64 done = 0;
  while (ok && done < key.size()) {
    const ssize_t n = ::write(fd.get(), key.constData() + done, size_t(key.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  ok = ok && ::fsync(fd.get()) == 0;
  if (ok) {
    const int closing = fd.release();
    ok = ::close(closing) == 0;
  }
  ok = ok && ::rename(temp.constData(), native.constData()) == 0;
  if (!ok) {
    *why = QString::fromLocal8Bit(::strerror(errno));
    ::unlink(temp.constData());
    return false;
  }
  const FileHandle dir(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.isOpen()) ::fsync(dir.get());
  return true;
}

// The key of this user's seals: kept in the user's data folder, readable by
// the user alone; for a session without one, a key of the session's own.
QByteArray sealKey() {
  static QString keyFolder;
  static QByteArray key;
  static const QByteArray sessionKey = [] {
    QByteArray k(kKeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), k.size() / 4);
    return k;
  }();
  const QMutexLocker locked(&keyLock());
  const QString folder = UserDataFolder;
  if (!key.isEmpty() && folder == keyFolder) return key;
  keyFolder = folder;
  key.clear();
  if (!folder.isEmpty()) {
    const QString path = IncludeTrailingSlash(folder) + S("publish.key");
    QString unfit;
    if (!readKey(path, &key, &unfit) && QDir().mkpath(folder)) {
      QByteArray made(kKeyBytes, Qt::Uninitialized);
      QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(made.data()), made.size() / 4);
      QString why;
      const bool written = writeKey(path, made, &why);
      if (written) key = made;
      if (!unfit.isEmpty()) {
        g_sealKeyNote =
            S("The key that vouches for this program's record of what each place received, %1, %2").arg(path, unfit);
        g_sealKeyNote +=
            written ? S(": a new key replaces it. The record of earlier publications still decides what is sent; "
                        "the old files of renamed or removed pages it names are listed again once their pages "
                        "are published anew, as every file is vouched for again when it is sent.")
                    : S(", and a new key could not be written there (%1): this session vouches for what it "
                        "records with a key of its own.")
                          .arg(why);
      }
    }
  }
  if (key.isEmpty()) key = sessionKey;
  return key;
}

QString takeSealKeyNote() {
  (void)sealKey();
  const QMutexLocker locked(&keyLock());
  QString note;
  note.swap(g_sealKeyNote);
  return note;
}

// What vouches that this program recorded an entry of a place for this user.
class Sealer {
 public:
  explicit Sealer(const QString& place) : mac_(QCryptographicHash::Sha256, sealKey()), place_(place.toUtf8()) {}
  QString Of(const ReceivedFile& f) {
    mac_.reset();
    mac_.addData(place_);
    mac_.addData((QChar(0) + f.name + QChar(0) + f.digest + QChar(0) + f.pageId).toUtf8());
    return QString::fromLatin1(mac_.result().toHex().left(32));
  }

 private:
  QMessageAuthenticationCode mac_;
  const QByteArray place_;
};

XmlElement placeElement(const XmlElement& record, const QString& place) {
  for (XmlElement e = record.firstChildElement(kPlace); !e.isNull(); e = e.nextSiblingElement(kPlace))
    if (e.attribute(S("key")) == place) return e;
  return XmlElement();
}

}  // namespace

QString FolderPlace(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QString();
  const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
  // The same folder by another way (a link, "..") is the same place.
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  const QString path = canonical.isEmpty() ? absolute : canonical;
  return S("folder:") + (path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

QString FtpPlace(const TFTPSiteInfo& profile) {
  QString host = profile.Host.trimmed();
  if (host.startsWith(S("ftp://"), Qt::CaseInsensitive)) host = host.mid(6);
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  QString folder = profile.RemoteFolder.trimmed();
  while (folder.contains(S("//"))) folder.replace(S("//"), S("/"));
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  // The user's name may hold "@" or ":": it goes last, where nothing follows.
  return S("ftp:") + host.toLower() + QLatin1Char(':') + QString::number(profile.Port) + QLatin1Char(':') + folder +
         S(" as ") + profile.UserName;
}

QString ContentDigest(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString PlacedFileDigest(const QString& path, qint64 size) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) return QString();
  const FileHandle fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  struct stat st {};
  if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return QString();
  if (size >= 0 && qint64(st.st_size) != size) return QString();
  return OpenFileDigest(fd.get());
}

QByteArray PlacedFileBytes(const QString& path, qint64 limit) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) return QByteArray();
  const FileHandle fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  struct stat st {};
  if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) > limit)
    return QByteArray();
  QByteArray bytes;
  if (!ReadOpenFile(fd.get(), &bytes) || bytes.size() > limit) return QByteArray();
  return bytes.isNull() ? QByteArray("") : bytes;
}

QString OpenFileDigest(int fd) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return QString();
    }
    if (n == 0) break;
    hash.addData(QByteArrayView(buffer.constData(), n));
    offset += n;
  }
  return QString::fromLatin1(hash.result().toHex());
}

const ReceivedFile* PlaceFiles::Find(const QString& name) const {
  ++work_;
  const auto it = at_.constFind(name);
  return it == at_.constEnd() ? nullptr : &files_.at(*it);
}

const QList<ReceivedFile>& PlaceFiles::Files() const {
  compact();
  return files_;
}

void PlaceFiles::compact() const {
  if (forgotten_ == 0) return;
  work_ += files_.size();
  files_.removeIf([](const ReceivedFile& f) { return f.name.isEmpty(); });
  at_.clear();
  for (qsizetype i = 0; i < files_.size(); ++i) at_.insert(files_.at(i).name, i);
  forgotten_ = 0;
}

void PlaceFiles::Received(const ReceivedFile& file) {
  if (file.name.isEmpty()) return;
  work_ += 2;
  const QString folded = file.name.toCaseFolded();
  const QString same = folded_.value(folded);
  if (!same.isEmpty() && same != file.name) Forget(same);
  folded_.insert(folded, file.name);
  const auto it = at_.constFind(file.name);
  if (it != at_.constEnd()) {
    files_[*it] = file;
    return;
  }
  at_.insert(file.name, files_.size());
  files_.append(file);
}

void PlaceFiles::Forget(const QString& name) {
  ++work_;
  const auto it = at_.constFind(name);
  if (it == at_.constEnd()) return;
  const qsizetype i = *it;
  at_.erase(it);
  const QString folded = name.toCaseFolded();
  if (folded_.value(folded) == name) folded_.remove(folded);
  files_[i].name.clear();
  ++forgotten_;
}

PlaceFiles ReadPlaceFiles(const TXMLWebSite* site, const QString& place, QStringList* dropped) {
  PlaceFiles files;
  if (!site || place.isEmpty()) return files;
  const XmlElement e = placeElement(site->GetRoot().firstChildElement(kRecord), place);
  if (e.isNull()) return files;
  Sealer seal(place);
  for (XmlElement f = e.firstChildElement(kFile); !f.isNull(); f = f.nextSiblingElement(kFile)) {
    ReceivedFile r{f.attribute(S("name")), f.attribute(S("digest")), f.attribute(S("page")), false};
    if (!IsPublishedFilePath(r.name)) {
      if (dropped && dropped->size() < 100) *dropped << ShownFileName(r.name);
      continue;
    }
    // A file the place may hold anything under goes again, as does one
    // whose digest is spoilt (that one counts as never received).
    if (f.attribute(S("unknown")) == S("1"))
      r.digest.clear();
    else if (!isDigest(r.digest))
      continue;
    if (files.Find(r.name)) continue;
    r.own = f.attribute(S("seal")) == seal.Of(r);
    files.Received(r);
  }
  return files;
}

// Writes the place's record into the site; seals, when given, gets each
// file's seal in the order of Files() (empty for an entry not this user's).
static void writePlace(TXMLWebSite* site, const QString& place, const PlaceFiles& files, QStringList* seals) {
  if (!site || place.isEmpty()) return;
  XmlElement root = site->GetRoot();
  XmlDocument doc = site->GetDocument();
  XmlElement record = root.firstChildElement(kRecord);
  if (record.isNull()) record = root.appendChild(doc.createElement(kRecord));
  // A file may hold the place twice: none of the old ones stays.
  for (XmlElement old = placeElement(record, place); !old.isNull(); old = placeElement(record, place))
    record.removeChild(old);
  XmlElement e = doc.createElement(kPlace);
  e.setAttribute(S("key"), place);
  Sealer seal(place);
  for (const ReceivedFile& f : files.Files()) {
    XmlElement fe = doc.createElement(kFile);
    fe.setAttribute(S("name"), f.name);
    // Older programs read an entry without a digest as a file never received.
    if (f.Unknown())
      fe.setAttribute(S("unknown"), S("1"));
    else
      fe.setAttribute(S("digest"), f.digest);
    if (!f.pageId.isEmpty()) fe.setAttribute(S("page"), f.pageId);
    const QString sealed = f.own ? seal.Of(f) : QString();
    if (f.own) fe.setAttribute(S("seal"), sealed);
    if (seals) seals->append(sealed);
    e.appendChild(fe);
  }
  record.appendChild(e);
  // The places least recently published to go first.
  QList<XmlElement> places = record.childElements(kPlace);
  for (qsizetype i = 0; i + kMaxRecordedPlaces < places.size(); ++i) record.removeChild(places.at(i));
}

void WritePlaceFiles(TXMLWebSite* site, const QString& place, const PlaceFiles& files) {
  writePlace(site, place, files, nullptr);
}

void ForgetAllPlaces(TXMLWebSite* site) {
  if (!site) return;
  XmlElement root = site->GetRoot();
  for (XmlElement e = root.firstChildElement(kRecord); !e.isNull(); e = root.firstChildElement(kRecord))
    root.removeChild(e);
}

void RecordPublication(TXMLWebSite* site, const TSitePublishInfo& job, bool completed) {
  if (!site || job.Place.isEmpty()) return;
  PlaceFiles files = job.Held;
  // Entries that did not hold (an old file no longer there as this program
  // wrote it, or one it never wrote) go quietly.
  for (const QString& name : job.DroppedEntries()) files.Forget(name);
  if (completed) {
    for (const QString& name : job.OldPageFiles()) files.Forget(name);
    for (const QString& name : job.RemovedPageFiles()) files.Forget(name);
    for (const QString& name : job.LeftUnknownFiles()) files.Forget(name);
  }
  // An upload that ran to its end had every file it did not mark failed confirmed.
  const bool confirmedOnly = !job.LocalCopy && !completed;
  for (const TSitePublishInfo::SentFile& s : job.KeptFiles()) {
    if (!IsPublishedFilePath(job.PlaceName(s.list, s.target))) continue;
    files.Received({job.PlaceName(s.list, s.target), s.digest, s.page ? s.page->GetId() : QString()});
  }
  for (const TSitePublishInfo::SentFile& s : job.SentFiles()) {
    const bool page = s.page != nullptr;
    const QString name = job.PlaceName(s.list, s.target);
    // Only what the server answered for: a file whose transfer began and was
    // never confirmed may be anything there now.
    if (confirmedOnly && !job.IsConfirmed(s.list, s.target)) {
      if (job.WasBegun(s.list, s.target) && IsPublishedFilePath(name))
        files.Received({name, QString(), page ? s.page->GetId() : QString()});
      continue;
    }
    if (page && (job.PageFailed(s.page) || !job.PageWritten(s.page))) continue;
    if (job.IsFailed(s.list, s.target)) continue;
    // A local copy leaves the pages out of the lists.
    if (!page && !job.HasTarget(s.list, s.target)) continue;
    // A name the record would not read back goes again each time, quietly.
    if (!IsPublishedFilePath(name)) continue;
    files.Received({name, s.digest, page ? s.page->GetId() : QString()});
  }
  // A journal that cannot be written keeps what the publication's start
  // wrote there: every file it sent is unknown, which costs a resend.
  (void)KeepPlaceFiles(site, job.Place, files);
}

// ---- the journal ------------------------------------------------------------------

namespace {

// The first line: what the file is, and the digest of the site file it was
// written against (a save since makes it old news).
const QByteArray kJournalHead = "tavolin-publication-record\t1\t";
// Far beyond the record of the largest site: no journal of this program.
constexpr qint64 kMaxJournalBytes = qint64(1) << 28;

bool parseJournal(const QByteArray& bytes, const QString& base,
                  const std::function<void(const QString& place, const PlaceFiles& files)>& kept, const QString& skip);

QByteArray field(const QString& text) {
  QByteArray b = text.toUtf8();
  b.replace('%', "%25");
  b.replace('\t', "%09");
  b.replace('\n', "%0A");
  b.replace('\r', "%0D");
  return b;
}

QString unfield(const QByteArray& b) { return QString::fromUtf8(QByteArray::fromPercentEncoding(b)); }

// "name \t digest \t page \t seal" of an entry; the seal only for the
// program's own entries, as the site file keeps them.
QByteArray entryFields(const ReceivedFile& f, const QString& sealed) {
  return field(f.name) + '\t' + f.digest.toLatin1() + '\t' + field(f.pageId) + '\t' + sealed.toLatin1();
}
QByteArray entryFields(const ReceivedFile& f, Sealer& seal) { return entryFields(f, f.own ? seal.Of(f) : QString()); }

// The entry those fields give; false when they give none the record keeps.
bool readEntry(const QList<QByteArray>& parts, qsizetype at, Sealer& seal, ReceivedFile* out) {
  if (parts.size() != at + 4) return false;
  ReceivedFile r{unfield(parts.at(at)), QString::fromLatin1(parts.at(at + 1)), unfield(parts.at(at + 2)), false};
  if (!IsPublishedFilePath(r.name) || (!r.digest.isEmpty() && !isDigest(r.digest))) return false;
  r.own = !parts.at(at + 3).isEmpty() && QString::fromLatin1(parts.at(at + 3)) == seal.Of(r);
  *out = r;
  return true;
}

QString siteFileDigest(const QString& siteFile) {
  const int fd = OpenRegularFile(siteFile);
  if (fd < 0) return QString();
  const FileHandle owned(fd);
  return OpenFileDigest(fd);
}

// The places most recently kept, as many as the record keeps: a journal
// naming more (none this program wrote) costs no more to read or write.
struct JournalPlaces {
  QStringList order;  // least recently kept first
  QHash<QString, PlaceFiles> files;
  void Set(const QString& place, const PlaceFiles& f) {
    order.removeAll(place);
    order << place;
    files.insert(place, f);
    while (order.size() > kMaxRecordedPlaces) files.remove(order.takeFirst());
  }
};

// The places the journal at path keeps when it was written against the
// site file whose digest is base. A line cut short (the last, after a
// crash) and a place whose record was not written whole are left out.
bool readJournal(const QString& path, const QString& base, JournalPlaces* out, const QString& skip = QString()) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) return false;
  const FileHandle fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
      qint64(st.st_size) > kMaxJournalBytes)
    return false;
  QByteArray bytes;
  if (!ReadOpenFile(fd.get(), &bytes) || bytes.size() > kMaxJournalBytes) return false;
  return parseJournal(bytes, base, [out](const QString& place, const PlaceFiles& files) { out->Set(place, files); },
                      skip);
}

// fresh: the place whose seals are given, in the order of its Files().
QByteArray journalBytes(const QString& base, const JournalPlaces& places, const QString& fresh,
                        const QStringList& freshSeals) {
  QByteArray out = kJournalHead + base.toLatin1() + '\n';
  for (const QString& place : places.order) {
    const auto it = places.files.constFind(place);
    if (it == places.files.constEnd()) continue;
    const QList<ReceivedFile>& files = it->Files();
    out += "place\t" + field(place) + '\n';
    if (place == fresh && freshSeals.size() == files.size()) {
      for (qsizetype i = 0; i < files.size(); ++i) out += "file\t" + entryFields(files.at(i), freshSeals.at(i)) + '\n';
    } else {
      Sealer seal(place);
      for (const ReceivedFile& f : files) out += "file\t" + entryFields(f, seal) + '\n';
    }
    out += "end\n";
  }
  return out;
}

void removeJournalOf(const QString& siteFile) {
  const QByteArray native = QFile::encodeName(PublicationJournalPath(siteFile));
  struct stat st {};
  if (!native.isEmpty() && ::lstat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(native.constData());
}

}  // namespace

bool ParsePublicationJournal(const QByteArray& bytes, const QString& base,
                             const std::function<void(const QString& place, const PlaceFiles& files)>& kept) {
  return parseJournal(bytes, base, kept, QString());
}

namespace {

// skip: a place whose record is not wanted (about to be replaced): its
// lines are passed over unread.
bool parseJournal(const QByteArray& bytes, const QString& base,
                  const std::function<void(const QString& place, const PlaceFiles& files)>& kept, const QString& skip) {
  const qsizetype headEnd = bytes.indexOf('\n');
  if (headEnd < 0 || bytes.left(headEnd) != kJournalHead + base.toLatin1() || base.isEmpty()) return false;
  JournalPlaces places;
  QHash<QString, std::shared_ptr<Sealer>> seals;
  const auto sealOf = [&seals](const QString& place) -> Sealer& {
    std::shared_ptr<Sealer>& s = seals[place];
    if (!s) s = std::make_shared<Sealer>(place);
    return *s;
  };
  QString current;  // the place whose record is being read
  bool inPlace = false;
  PlaceFiles files;
  qsizetype at = headEnd + 1;
  for (;;) {
    const qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) break;  // what follows the last line break was cut short
    const QByteArray line = bytes.mid(at, end - at);
    at = end + 1;
    const QList<QByteArray> parts = line.split('\t');
    const QByteArray& tag = parts.first();
    if (tag == "place" && parts.size() == 2) {
      current = unfield(parts.at(1));
      inPlace = !current.isEmpty() && current != skip;
      files = PlaceFiles();
    } else if (tag == "file" && inPlace) {
      ReceivedFile r;
      if (readEntry(parts, 1, sealOf(current), &r) && !files.Find(r.name)) files.Received(r);
    } else if (tag == "end" && inPlace) {
      places.Set(current, files);
      inPlace = false;
      files = PlaceFiles();
    } else if (tag == "sent" && parts.size() >= 2) {
      // A confirmation counts for the record of its place written before it.
      const QString place = unfield(parts.at(1));
      ReceivedFile r;
      const auto it = places.files.find(place);
      if (it != places.files.end() && readEntry(parts, 2, sealOf(place), &r) && !r.Unknown()) it->Received(r);
    }
  }
  for (const QString& place : places.order) kept(place, places.files[place]);
  return true;
}

}  // namespace

QString PublicationJournalPath(const QString& siteFile) {
  const QFileInfo info(siteFile);
  return IncludeTrailingSlash(info.path()) + QLatin1Char('.') + info.fileName() + S(".tavolin-record");
}

bool KeepPlaceFiles(TXMLWebSite* site, const QString& place, const PlaceFiles& files, QString* error) {
  if (!site || place.isEmpty()) return true;
  KeepPublicationRecordsWithSiteFiles();
  const QString siteFile = site->GetFileName();
  QStringList seals;
  writePlace(site, place, files, siteFile.isEmpty() ? nullptr : &seals);
  if (siteFile.isEmpty()) return true;
  // The places published to since the last save, this one now.
  const QString base = siteFileDigest(siteFile);
  // A site file gone from its folder is opened by no one: as for a site
  // never saved, the record lives in memory until the next save.
  if (base.isEmpty() && !QFileInfo::exists(siteFile)) return true;
  const QString path = PublicationJournalPath(siteFile);
  JournalPlaces places;
  if (!base.isEmpty()) (void)readJournal(path, base, &places, place);
  places.Set(place, files);
  // Against a site file that cannot be read, nothing: an opening can use it
  // no more than it can open the file.
  QString why;
  if (!base.isEmpty() && WriteFileAtomic(path, journalBytes(base, places, place, seals), &why, WriteMode::Synced))
    return true;
  if (error)
    *error = S("The record of what the place receives cannot be kept beside the site file (%1: %2).")
                 .arg(path, base.isEmpty() ? S("the site file cannot be read") : why);
  return false;
}

PublicationJournal::~PublicationJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void PublicationJournal::Confirmed(const QString& name) {
  const QMutexLocker locked(&lock_);
  const QByteArray line = lines_.value(name);
  if (fd_ < 0 || line.isEmpty()) return;
  qsizetype done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.constData() + done, size_t(line.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the start's record stands: the file is unknown
    done += n;
  }
}

bool BeginPublicationRecord(TXMLWebSite* site, TSitePublishInfo* job, QString* error) {
  if (!site || !job || job->Place.isEmpty()) return true;
  PlaceFiles files = job->Held;
  for (const QString& name : job->DroppedEntries()) files.Forget(name);
  QHash<QString, const TSitePublishInfo::SentFile*> sent;
  for (const TSitePublishInfo::SentFile& s : job->SentFiles()) sent.insert(job->PlaceName(s.list, s.target), &s);
  auto journal = std::make_shared<PublicationJournal>();
  Sealer seal(job->Place);
  const QByteArray place = field(job->Place);
  for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links}) {
    for (const TPublishPair& p : job->Pairs(list)) {
      if (job->IsFailed(list, p.target)) continue;
      const QString name = job->PlaceName(list, p.target);
      if (!IsPublishedFilePath(name)) continue;
      const TSitePublishInfo::SentFile* s = sent.value(name);
      const QString page = s && s->page ? s->page->GetId() : QString();
      files.Received({name, QString(), page});
      if (s && !s->digest.isEmpty())
        journal->lines_.insert(name, "sent\t" + place + '\t' + entryFields({name, s->digest, page}, seal) + '\n');
    }
  }
  if (!KeepPlaceFiles(site, job->Place, files, error)) {
    // Nothing goes: the record stays as it was.
    WritePlaceFiles(site, job->Place, job->Held);
    return false;
  }
  job->RecordBegun = true;
  if (!site->GetFileName().isEmpty()) {
    const QByteArray native = QFile::encodeName(PublicationJournalPath(site->GetFileName()));
    journal->fd_ = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  }
  job->Journal = journal;
  return true;
}

void FoldPublicationJournal(TXMLWebSite* site, const QString& path) {
  if (!site || path.isEmpty()) return;
  const QString journal = PublicationJournalPath(path);
  struct stat st {};
  if (::lstat(QFile::encodeName(journal).constData(), &st) != 0) return;
  JournalPlaces places;
  if (!readJournal(journal, siteFileDigest(path), &places)) return;
  for (const QString& place : places.order) WritePlaceFiles(site, place, places.files[place]);
}

void KeepPublicationRecordsWithSiteFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    SiteFileCompanion companion;
    companion.fold = [](TXMLWebSite* site, const QString& path) { FoldPublicationJournal(site, path); };
    companion.written = [](const QString& path) { removeJournalOf(path); };
    SetSiteFileCompanion(companion);
  });
}

QString TakeSealKeyNote() { return takeSealKeyNote(); }

}  // namespace tavolin
