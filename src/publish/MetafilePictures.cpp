/*
 * Keeps shared metafile-drawing state behind one mutex: the reasons drawings were cut short,
 * per-page budget groups, and the limits new groups start with. It also renders a site metafile to
 * a PNG in the temporary folder. While any PageMetafileBudgets object lives, every call for the
 * same page gets the same group. With none alive, each call gets a fresh group, and the last one
 * destroyed drops all page groups.
 */
#include "publish/MetafilePictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>

#include <mutex>

#include "model/SiteReferences.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "publish/PublishUtil.h"

namespace tavolin {

namespace {

std::mutex g_lock;
int g_exports = 0;  // PageMetafileBudgets alive
QHash<const TXMLWebPage*, std::shared_ptr<MetafileBudgetGroup>> g_pages;
// Changed limits apply only to groups created afterwards; existing groups keep theirs.
MetafileLimits g_limits = MetafileBudgetGroup::Default();
// Drawings cut short, by file; drawn on the export's worker threads.
QHash<QString, QString> g_cut;

}  // namespace

void NoteMetafileDrawing(const QString& file, const QString& cutWhy) {
  const std::lock_guard<std::mutex> lock(g_lock);
  // An empty reason clears the file's entry.
  if (cutWhy.isEmpty()) g_cut.remove(file);
  else g_cut.insert(file, cutWhy);
}

QString MetafileDrawingCut(const QString& file) {
  const std::lock_guard<std::mutex> lock(g_lock);
  return g_cut.value(file);
}

std::shared_ptr<MetafileBudgetGroup> PageMetafileBudget(const TXMLWebPage* page) {
  const std::lock_guard<std::mutex> hold(g_lock);
  if (g_exports == 0) return std::make_shared<MetafileBudgetGroup>(g_limits);
  std::shared_ptr<MetafileBudgetGroup>& group = g_pages[page];
  if (!group) group = std::make_shared<MetafileBudgetGroup>(g_limits);
  return group;
}

void SetPageMetafileLimits(const MetafileLimits& limits) {
  const std::lock_guard<std::mutex> hold(g_lock);
  g_limits = limits;
}

MetafileLimits PageMetafileLimits() {
  const std::lock_guard<std::mutex> hold(g_lock);
  return g_limits;
}

PageMetafileBudgets::PageMetafileBudgets() {
  const std::lock_guard<std::mutex> hold(g_lock);
  ++g_exports;
}

PageMetafileBudgets::~PageMetafileBudgets() {
  const std::lock_guard<std::mutex> hold(g_lock);
  if (--g_exports == 0) g_pages.clear();
}

QString MetafileAsPng(const QString& local) {
  const QByteArray data = ReadSiteMetafile(NormalizeLocalPath(local));
  if (data.isEmpty()) return QString();
  // The name comes from the first 20 hex digits of the content's SHA-1, so identical metafiles
  // share one PNG and an existing one is reused without rendering again.
  const QString png = TempFolder + QStringLiteral("metafile-") +
                      QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(20)) +
                      QStringLiteral(".png");
  if (IsRegularFile(png)) return png;
  const QImage image = RenderMetafile(data);
  if (image.isNull()) return QString();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || !WriteFileAtomic(png, bytes)) return QString();
  return png;
}

}  // namespace tavolin
