// Files a page names as a picture, a sound or a Flash movie, as a hostile
// page could shape them, lying in the page's folder or sent as a download's
// reply: nothing may crash, and what comes in is what the page took it for
// (a picture the program's reader decodes or a drawing, a sound or a movie
// by its first bytes, never a text). The first byte picks the use and where the file is;
// the rest is the file.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "FuzzEnv.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "platform/FileKinds.h"
#include "platform/PictureFile.h"

using namespace tavolin;

namespace {

QString g_folder;

class OneReply : public THtmlImportServices {
 public:
  explicit OneReply(const QByteArray& bytes) : bytes_(bytes) {}
  bool Download(const QString&, const QString& file) override {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes_) == bytes_.size();
  }

 private:
  QByteArray bytes_;
};

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const QString work = fuzz::StartProgram(argc, argv);
  ImportFolder = work + QStringLiteral("Import/");
  g_folder = QDir::cleanPath(work + QStringLiteral("/../importkinds")) + QStringLiteral("/page/");
  QDir().mkpath(g_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1024 * 1024) return 0;
  const int use = data[0] % 3;
  const bool download = data[0] & 4;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QString name = QStringLiteral("file.bin");
  QFile::remove(g_folder + name);
  {
    QFile f(g_folder + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 0;
  }
  const QString address = download ? QStringLiteral("http://127.0.0.1:9/") + name : name;
  QJsonObject body{{"t", "body"}, {"p", -1}, {"x", 0}, {"y", 0}, {"w", 800}, {"h", 600}, {"a", QJsonObject{}}};
  QJsonObject thing{{"p", 0}, {"x", 10}, {"y", 10}, {"w", 40}, {"h", 30}};
  if (use == 0) {
    thing["t"] = "img";
    thing["a"] = QJsonObject{{"src", address}};
  } else if (use == 1) {
    thing["t"] = "bgsound";
    thing["a"] = QJsonObject{{"src", address}};
  } else {
    thing["t"] = "object";
    thing["a"] = QJsonObject{{"classid", "clsid:D27CDB6E-AE6D-11CF-96B8-444553540000"}, {"movie", address}};
  }
  const QJsonObject snapshot{{"url", QUrl::fromLocalFile(g_folder + QStringLiteral("page.html")).toString()},
                             {"els", QJsonArray{body, thing}}};
  THtmlDocument doc;
  if (!ParseHtmlSnapshot(QJsonDocument(snapshot).toJson(), doc)) std::abort();
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  OneReply net(bytes);
  (void)page->ImportHtml(doc, &net);
  page->EnsureComponents();
  QString taken = page->GetBodyAttr(QStringLiteral("bgsound"));
  for (int i = 0; i < page->GetComponentCount() && taken.isEmpty(); ++i)
    taken = page->GetComponent(i)->GetAttr(QStringLiteral("src"));
  if (!taken.isEmpty()) {
    const QByteArray held = fileBytes(taken);
    check(held == bytes);
    const QByteArray head = held.left(kKindHeadBytes);
    const bool whole = held.size() <= kKindHeadBytes;
    if (use == 0) {
      QImage image;
      check(LoadPictureData(held, &image) || held.contains("<svg"));
    } else {
      check(HeadIsKind(head, whole, use == 1 ? FileKind::Sound : FileKind::FlashMovie));
      // A text never comes in as a sound or a movie, whatever it starts with.
      check(!HeadIsText(head));
    }
  }
  CurrentSite = nullptr;
  QDir(ImportFolder).removeRecursively();
  return 0;
}
