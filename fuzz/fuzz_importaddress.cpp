// Addresses the page import's browser asks for, as its handler reads them:
// nothing may crash; a path comes back only absolute, without NUL, "." or
// "..", and goes there and back unchanged, as a drawing's picture address
// too (which names a file only to a reader that takes one); XML is never
// given to the browser; and a file the import's area lets through lies inside the area
// however its name climbs or its links lead.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "FuzzEnv.h"
#include "model/ImportFiles.h"

using namespace tavolin;

namespace {

QString g_tree;
std::unique_ptr<ImportFileArea> g_area;

bool within(const QString& path, const QString& folder) { return path.startsWith(folder); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(*argc, *argv);
  const QString work = fuzz::SetUpProgramState();
  // A documentation tree: the page two folders down, a hidden file, a link
  // out of the tree, a link up inside it, and a file beside the tree.
  g_tree = QDir::cleanPath(work + QStringLiteral("/../importtree")) + QStringLiteral("/tree/");
  fuzz::TouchFile(g_tree + QStringLiteral("html/lib/os.html"));
  fuzz::TouchFile(g_tree + QStringLiteral("html/_static/s.css"));
  fuzz::TouchFile(g_tree + QStringLiteral("html/.hidden.css"));
  fuzz::TouchFile(g_tree + QStringLiteral("../beside.png"));
  QFile::link(g_tree + QStringLiteral("../beside.png"), g_tree + QStringLiteral("html/lib/out.png"));
  QFile::link(QStringLiteral("../_static"), g_tree + QStringLiteral("html/lib/st"));
  g_area = std::make_unique<ImportFileArea>(g_tree + QStringLiteral("html/lib/os.html"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // An import keeps what it judged for its own life only: a fresh one now
  // and then, as every import is.
  static int runs = 0;
  if (++runs % 2000 == 0) g_area = std::make_unique<ImportFileArea>(g_tree + QStringLiteral("html/lib/os.html"));
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)ImportAddressToFile(text);
  // As written, and as a name below the page's folder.
  const QString addresses[] = {text, ImportUrlOfFile(g_area->PageFolder()).toString() + text,
                               ImportPictureUrlOfFile(g_area->PageFolder()).toString() + text};
  for (const QString& address : addresses) {
    bool picture = false;
    const QString path = ImportPathOfUrl(QUrl(address, QUrl::StrictMode), &picture);
    if (path.isEmpty() != ImportPathOfAddress(address).isEmpty() && !picture) std::abort();
    if (path.isEmpty()) continue;
    if (!path.startsWith(u'/') || path.contains(QChar(0))) std::abort();
    for (const QString& part : path.split(u'/'))
      if (part == QStringLiteral(".") || part == QStringLiteral("..")) std::abort();
    if (ImportPathOfUrl(ImportUrlOfFile(path)) != path) std::abort();
    bool asPicture = true;
    if (ImportPathOfUrl(ImportUrlOfFile(path), &asPicture) != path || asPicture) std::abort();
    if (ImportPathOfUrl(ImportPictureUrlOfFile(path), &asPicture) != path || !asPicture) std::abort();
    if (!ImportPathOfUrl(ImportPictureUrlOfFile(path)).isEmpty()) std::abort();
    const QByteArray type = ImportContentType(path, false);
    if (type.contains("xml") || ImportContentType(path, true).contains("xml")) std::abort();
    QString why;
    const JudgedFile file = g_area->Take(path, &why);
    if (file.IsValid()) {
      const QString real = QFile::decodeName(file.real);
      if (!within(file.path, g_area->Root()) || !within(real, g_area->Root()) || real.contains(QStringLiteral("/.")))
        std::abort();
    } else if (why.isEmpty()) {
      std::abort();
    }
  }
  return 0;
}
