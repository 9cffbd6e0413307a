// Journals of a publication's record (kept beside a site file until its
// save) as a crash, a full disk or someone else may leave them: what is
// read holds only names the program would write, digests of the one form
// or none (unknown), every name once per place, never an entry this user's
// program sealed, read in a few steps per line; a journal written against
// another site file is not read at all; what is read, kept and read again
// is the same. Any other outcome stops the run.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "FuzzEnv.h"
#include "model/PagePublication.h"
#include "model/dwWebSite.h"
#include "publish/PublishRecord.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

namespace {

bool isDigestOrNone(const QString& d) {
  if (d.isEmpty()) return true;
  if (d.size() != 64) return false;
  for (const QChar c : d)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // The site file the journal names on its first line, or another.
  const QByteArray head = "tavolin-publication-record\t1\t";
  const qsizetype end = bytes.indexOf('\n');
  const QString base = bytes.startsWith(head) && end > head.size()
                           ? QString::fromLatin1(bytes.mid(head.size(), end - head.size()))
                           : QStringLiteral("0");
  if (ParsePublicationJournal(bytes, base == QStringLiteral("0") ? QStringLiteral("1") : base + QLatin1Char('x'),
                              [](const QString&, const PlaceFiles&) { std::abort(); }))
    std::abort();  // read against a site file it was not written for
  const qint64 lines = bytes.count('\n') + 1;
  qint64 work = 0;
  TXMLWebSite site;
  site.NewSite();
  ParsePublicationJournal(bytes, base, [&](const QString& place, const PlaceFiles& files) {
    if (place.isEmpty()) std::abort();
    QSet<QString> seen;
    for (const ReceivedFile& f : files.Files()) {
      if (!IsPublishedFilePath(f.name) || seen.contains(f.name) || !isDigestOrNone(f.digest) || f.own)
        std::abort();
      seen.insert(f.name);
    }
    work += files.Work();
    // Kept in a site without a file and read back: the same files.
    WritePlaceFiles(&site, place, files);
    const PlaceFiles again = ReadPlaceFiles(&site, place);
    if (again.Files().size() != files.Files().size()) std::abort();
    for (qsizetype i = 0; i < files.Files().size(); ++i)
      if (again.Files().at(i).name != files.Files().at(i).name ||
          again.Files().at(i).digest != files.Files().at(i).digest)
        std::abort();
  });
  if (work > 8 * lines + 8) std::abort();
  return 0;
}
