#include "publish/PublishRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>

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

// The key of this user's seals: kept in the user's data folder, readable by
// the user alone; for a session without one, a key of the session's own.
QByteArray sealKey() {
  static QMutex lock;
  static QString keyFolder;
  static QByteArray key;
  static const QByteArray sessionKey = [] {
    QByteArray k(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), k.size() / 4);
    return k;
  }();
  const QMutexLocker locked(&lock);
  const QString folder = UserDataFolder;
  if (!key.isEmpty() && folder == keyFolder) return key;
  keyFolder = folder;
  key.clear();
  if (!folder.isEmpty()) {
    const QString path = IncludeTrailingSlash(folder) + S("publish.key");
    QByteArray stored;
    if (IsOwnPlainFile(path) && ReadWholeFile(path, &stored) && stored.size() == 32) {
      key = stored;
    } else if (!QFileInfo::exists(path) && QDir().mkpath(folder)) {
      QByteArray made(32, Qt::Uninitialized);
      QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(made.data()), made.size() / 4);
      if (WriteFileAtomic(path, made, nullptr, WriteMode::Synced) &&
          QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        key = made;
    }
  }
  if (key.isEmpty()) key = sessionKey;
  return key;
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
    // A file whose digest is spoilt counts as never received: it goes again.
    if (!isDigest(r.digest) || files.Find(r.name)) continue;
    r.own = f.attribute(S("seal")) == seal.Of(r);
    files.Received(r);
  }
  return files;
}

void WritePlaceFiles(TXMLWebSite* site, const QString& place, const PlaceFiles& files) {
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
    fe.setAttribute(S("digest"), f.digest);
    if (!f.pageId.isEmpty()) fe.setAttribute(S("page"), f.pageId);
    if (f.own) fe.setAttribute(S("seal"), seal.Of(f));
    e.appendChild(fe);
  }
  record.appendChild(e);
  // The places least recently published to go first.
  QList<XmlElement> places = record.childElements(kPlace);
  for (qsizetype i = 0; i + kMaxRecordedPlaces < places.size(); ++i) record.removeChild(places.at(i));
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
      if (job.WasBegun(s.list, s.target)) files.Forget(name);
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
  WritePlaceFiles(site, job.Place, files);
}

}  // namespace tavolin
