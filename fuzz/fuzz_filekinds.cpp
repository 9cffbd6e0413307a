// The first bytes of any file told as the kinds a site's objects take, and
// site files checked for the files they name: nothing may crash, what the
// checks say must not depend on how much of a file was seen, and a text is
// never taken for a sound, a movie or a picture.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include "FuzzEnv.h"
#include "model/SiteReferences.h"
#include "model/dwWebSite.h"
#include "platform/FileKinds.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(*argc, *argv);
  fuzz::SetUpProgramState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  const QByteArray head = bytes.left(kKindHeadBytes);
  const bool whole = bytes.size() <= kKindHeadBytes;
  const bool text = HeadIsText(head);
  for (FileKind kind : {FileKind::Any, FileKind::Picture, FileKind::Sound, FileKind::WindowsMedia,
                        FileKind::RealMedia, FileKind::QuickTime, FileKind::Media, FileKind::FlashMovie,
                        FileKind::FlashVideo}) {
    const bool is = HeadIsKind(head, whole, kind);
    // A file is told by its first kKindHeadBytes: what follows them changes
    // nothing.
    if (head.size() == kKindHeadBytes && HeadIsKind(head + bytes.mid(kKindHeadBytes, 16) + QByteArray(16, '\0'),
                                                    false, kind) != HeadIsKind(head, false, kind))
      std::abort();
    // A text is no binary file, whatever its first letters spell; only the
    // kinds that are text themselves (play lists) may take one.
    if (text && is && kind != FileKind::Any && kind != FileKind::WindowsMedia && kind != FileKind::RealMedia &&
        kind != FileKind::Media && !(kind == FileKind::Sound && whole))
      std::abort();
    // Only what a sound's own header or frames say: never a text of the
    // start of a larger file.
    if (text && kind == FileKind::Sound && HeadIsKind(head, false, kind)) std::abort();
    if (kind == FileKind::Media && is != (HeadIsKind(head, whole, FileKind::Sound) ||
                                          HeadIsKind(head, whole, FileKind::WindowsMedia) ||
                                          HeadIsKind(head, whole, FileKind::QuickTime)))
      std::abort();
  }
  // The same bytes as a site file: the references it names are checked
  // without a crash, and a refused one is always named with its reason.
  static const QString path = TempFolder + QStringLiteral("fuzz.wss");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return 0;
  f.close();
  TXMLWebSite site;
  if (site.LoadFromFile(path) != slSite) return 0;
  for (const RefusedSiteReference& r : FindRefusedReferences(&site, TempFolder))
    if (r.reference.isEmpty() || r.why.isEmpty()) std::abort();
  return 0;
}
