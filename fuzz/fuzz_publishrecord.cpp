// Site files whose record of places is spoilt: what the record is read as
// holds only names the program would write (each part one plain file name,
// no control character, no leading "."), digests of the one form (or none:
// a file left unknown), every name once, never an entry this user's program
// sealed, read in a few steps per entry; what is left out is named on one
// short line. The record
// written back is read as the same. Page names and extensions as the site
// opens them pass the same judgement. Any other outcome stops the run.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QFile>

#include "FuzzEnv.h"
#include "model/PagePublication.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PublishRecord.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

namespace {

void check(const PlaceFiles& files, const QStringList& dropped) {
  QSet<QString> seen;
  for (const ReceivedFile& f : files.Files()) {
    if (!IsPublishedFilePath(f.name) || seen.contains(f.name)) std::abort();
    seen.insert(f.name);
    // Empty: a file the place may hold anything under (sent again).
    if (!f.digest.isEmpty() && f.digest.size() != 64) std::abort();
    for (const QChar c : f.digest)
      if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
        std::abort();
  }
  for (const QString& d : dropped) {
    if (d.size() > 200) std::abort();
    for (const QChar c : d)
      if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = TempFolder + QStringLiteral("record.wss");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return 0;
  }
  TXMLWebSite site;
  if (site.LoadFromFile(path) != slSite) return 0;
  for (int i = 0; i < site.GetPageCount(); ++i)
    if (!IsPublishedFileName(site.GetPageAt(i)->GetFileName())) std::abort();
  for (const QString& note : TakeOpeningNotes(&site))
    for (const QChar c : note)
      if (c.unicode() < 0x20) std::abort();
  QStringList keys;
  const XmlElement record = site.GetRoot().firstChildElement(QStringLiteral("published"));
  for (XmlElement e = record.firstChildElement(QStringLiteral("place")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("place")))
    keys << e.attribute(QStringLiteral("key"));
  keys << QStringLiteral("folder:/nowhere/");
  for (const QString& key : keys) {
    QStringList dropped;
    const PlaceFiles files = ReadPlaceFiles(&site, key, &dropped);
    check(files, dropped);
    // A record from outside never passes for one this user's program made,
    // and reading it costs a few steps per entry it holds.
    qint64 entries = 0;
    for (XmlElement e = record.firstChildElement(QStringLiteral("place")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("place")))
      if (e.attribute(QStringLiteral("key")) == key)
        for (XmlElement f = e.firstChildElement(QStringLiteral("file")); !f.isNull();
             f = f.nextSiblingElement(QStringLiteral("file")))
          ++entries;
    for (const ReceivedFile& f : files.Files())
      if (f.own) std::abort();
    if (files.Work() > 8 * entries + 8) std::abort();
    if (key.isEmpty()) continue;
    // Written back and read again: the same files, nothing left out.
    WritePlaceFiles(&site, key, files);
    QStringList again;
    const PlaceFiles reread = ReadPlaceFiles(&site, key, &again);
    if (!again.isEmpty() || reread.Files().size() != files.Files().size()) std::abort();
    for (qsizetype i = 0; i < files.Files().size(); ++i)
      if (reread.Files().at(i).name != files.Files().at(i).name ||
          reread.Files().at(i).digest != files.Files().at(i).digest || reread.Files().at(i).own)
        std::abort();
  }
  return 0;
}
