#include "publish/PublishRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

#include "model/PagePublication.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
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
  const auto it = at_.constFind(name);
  return it == at_.constEnd() ? nullptr : &files_.at(*it);
}

void PlaceFiles::Received(const ReceivedFile& file) {
  const QString folded = file.name.toCaseFolded();
  for (qsizetype i = files_.size() - 1; i >= 0; --i)
    if (files_.at(i).name != file.name && files_.at(i).name.toCaseFolded() == folded) Forget(files_.at(i).name);
  const auto it = at_.constFind(file.name);
  if (it != at_.constEnd()) {
    files_[*it] = file;
    return;
  }
  at_.insert(file.name, files_.size());
  files_.append(file);
}

void PlaceFiles::Forget(const QString& name) {
  const auto it = at_.constFind(name);
  if (it == at_.constEnd()) return;
  files_.removeAt(*it);
  at_.clear();
  for (qsizetype i = 0; i < files_.size(); ++i) at_.insert(files_.at(i).name, i);
}

PlaceFiles ReadPlaceFiles(const TXMLWebSite* site, const QString& place, QStringList* dropped) {
  PlaceFiles files;
  if (!site || place.isEmpty()) return files;
  const XmlElement e = placeElement(site->GetRoot().firstChildElement(kRecord), place);
  if (e.isNull()) return files;
  for (XmlElement f = e.firstChildElement(kFile); !f.isNull(); f = f.nextSiblingElement(kFile)) {
    ReceivedFile r{f.attribute(S("name")), f.attribute(S("digest")), f.attribute(S("page"))};
    if (!IsPublishedFilePath(r.name)) {
      if (dropped && dropped->size() < 100) *dropped << ShownFileName(r.name);
      continue;
    }
    // A file whose digest is spoilt counts as never received: it goes again.
    if (!isDigest(r.digest) || files.Find(r.name)) continue;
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
  for (const ReceivedFile& f : files.Files()) {
    XmlElement fe = doc.createElement(kFile);
    fe.setAttribute(S("name"), f.name);
    fe.setAttribute(S("digest"), f.digest);
    if (!f.pageId.isEmpty()) fe.setAttribute(S("page"), f.pageId);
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

void RecordPublication(TXMLWebSite* site, const TSitePublishInfo& job) {
  if (!site || job.Place.isEmpty()) return;
  PlaceFiles files = job.Held;
  for (const QString& name : job.OldPageFiles()) files.Forget(name);
  for (const QString& name : job.RemovedPageFiles()) files.Forget(name);
  for (const TSitePublishInfo::SentFile& s : job.SentFiles()) {
    const bool page = s.page != nullptr;
    if (page && (job.PageFailed(s.page) || !job.PageWritten(s.page))) continue;
    if (job.IsFailed(s.list, s.target)) continue;
    // A local copy leaves the pages out of the lists.
    if (!page && !job.HasTarget(s.list, s.target)) continue;
    // A name the record would not read back goes again each time, quietly.
    if (!IsPublishedFilePath(job.PlaceName(s.list, s.target))) continue;
    files.Received({job.PlaceName(s.list, s.target), s.digest, page ? s.page->GetId() : QString()});
  }
  WritePlaceFiles(site, job.Place, files);
}

}  // namespace tavolin
