// Site files opened twice: as they are, and declaring a document type, which
// keeps the opening from using what it learnt of the elements while the file
// was parsed (which objects may be placeholders, which pages may hold
// resource references, which file names need a check). Both must open the
// same site; any difference stops the run. So does a name an opened site
// would write a file under that is not one plain name, whatever the file
// hid it behind (entities, namespaces of the same local name).
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include "FuzzEnv.h"
#include "model/dwModelUtil.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(*argc, *argv);
  fuzz::SetUpProgramState();
  return 0;
}

namespace {

bool write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The site as opened; generated file names (kind and tick count) and salted
// page passwords differ from one opening to the next and are left out.
QByteArray opened(const QString& path, int* result) {
  static const QRegularExpression generated(QStringLiteral("^[A-Za-z]+\\d{6,}$"));
  TXMLWebSite site;
  *result = site.LoadFromFile(path);
  if (*result != slSite) return {};
  for (int i = 0; i < site.GetPageCount(); ++i)
    if (!IsPlainName(site.GetPageAt(i)->GetName())) std::abort();
  for (const XmlElement& e : site.GetRoot().elementsByTagName(QStringLiteral("Component"))) {
    const QString name = e.attribute(QStringLiteral("filename"));
    if (!name.isEmpty() && !IsPlainName(name)) std::abort();
    for (const char* published : {"exportfilename", "dlfilename"}) {
      const QString value = e.attribute(QLatin1String(published));
      if (!value.isEmpty() && !IsSafePublishedName(value)) std::abort();
    }
  }
  for (XmlElement e : site.GetRoot().elementsByTagName(QStringLiteral("*"))) {
    if (generated.match(e.attribute(QStringLiteral("filename"))).hasMatch())
      e.setAttribute(QStringLiteral("filename"), QStringLiteral("generated"));
    if (e.hasAttribute(QStringLiteral("protectpassword")))
      e.setAttribute(QStringLiteral("protectpassword"), QStringLiteral("hashed"));
  }
  QByteArray out = site.GetRoot().toXml();
  for (int i = 0; i < site.GetPageCount(); ++i)
    out += '\n' + QByteArray::number(site.GetPageAt(i)->GetComponentCount());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // The type goes after the declaration; a file with a type of its own is
  // not this target's.
  if (bytes.contains("<!DOCTYPE")) return 0;
  qsizetype at = 0;
  if (bytes.startsWith("<?xml")) {
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0) return 0;
    at = end + 2;
  }
  QByteArray typed = bytes;
  typed.insert(at, "<!DOCTYPE site>");
  const QString plainPath = TempFolder + QStringLiteral("plain.wss");
  const QString typedPath = TempFolder + QStringLiteral("typed.wss");
  if (!write(plainPath, bytes) || !write(typedPath, typed)) return 0;
  int a = 0, b = 0;
  const QByteArray x = opened(plainPath, &a), y = opened(typedPath, &b);
  // A declaration the type makes unreadable fails only the typed file.
  if (b == slFailed && a != slFailed) return 0;
  if (a != b || x != y) std::abort();
  return 0;
}
