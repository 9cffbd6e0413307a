// Entries of the drawing cache as another program (or a damaged disk) may
// leave them: any bytes under a shape's entry name, with a matching check sum
// or not, are either taken as the shape's picture or refused and drawn anew,
// without a crash; the object always ends up naming a picture file.
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <zlib.h>

#include "FuzzEnv.h"
#include "model/dwWebComponent.h"
#include "platform/XmlDom.h"
#include "publish/PreviewBuilder.h"

using namespace tavolin;

namespace {

QTemporaryDir* g_caches = nullptr;
QString g_keyHex[2];  // the shape's entry name before the check sum, GIF and PNG

const char* const kShape = "<Component type=\"10\" width=\"40\" height=\"20\" fillstyle=\"1\" fromcolor=\"#336699\"/>";

QString cacheHome(int which) { return g_caches->path() + (which ? QStringLiteral("/a") : QStringLiteral("/b")); }

// Builds the shape's preview with the cache of `home`; the file it names.
QString build(const QString& home) {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home));
  XmlDocument doc;
  doc.loadXml(QByteArray(kShape));
  TXMLWebComponent c;
  c.SetNode(doc.documentElement());
  BuildComponentPreview(&c, TempFolder);
  const QString made = c.GetAttr(QStringLiteral("previewfile"));
  if (!made.isEmpty()) QFile::remove(made);
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  fuzz::SetUpProgramState();
  g_caches = new QTemporaryDir;
  RegisterPreviewBuilder();
  // One real drawing per format tells the entry's name.
  for (int f = 0; f < 2; ++f) {
    PictureExt = f ? QStringLiteral(".png") : QStringLiteral(".gif");
    const QString home = g_caches->path() + QStringLiteral("/names");
    QDir().mkpath(home);
    build(home);
    g_keyHex[f] = QDir(DrawingCacheFolder()).entryList(QDir::Files).value(0).left(64);
    ClearDrawingCache();
    if (g_keyHex[f].size() != 64) abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static int turn = 0;
  const int which = ++turn % 2;  // another folder each time: the cache reads it afresh
  const int format = data[0] & 1;
  const bool rightSum = (data[0] & 2) != 0;
  const QByteArray content(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  PictureExt = format ? QStringLiteral(".png") : QStringLiteral(".gif");
  const QString home = cacheHome(which);
  const QString folder = home + QStringLiteral("/Tavolin/drawings/");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QFile::setPermissions(home + QStringLiteral("/Tavolin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QString sum;
  if (rightSum) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(content.constData()),
                            uInt(content.size()));
    sum = QString::number(quint32(crc), 16).rightJustified(8, QLatin1Char('0'));
  } else {
    sum = QString::fromLatin1(content.left(8).toHex().left(8)).rightJustified(8, QLatin1Char('0'));
  }
  {
    QFile f(folder + g_keyHex[format] + QLatin1Char('-') + sum);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(content);
  }
  if (build(home).isEmpty()) abort();  // the object must name its picture
  return 0;
}
