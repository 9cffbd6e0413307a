#include "publish/MetafilePictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/Metafile.h"
#include "publish/PublishUtil.h"

namespace tavolin {

QString MetafileAsPng(const QString& local) {
  constexpr qint64 kMaxMetafileBytes = 64LL * 1024 * 1024;
  const QString path = NormalizeLocalPath(local);
  if (path.isEmpty() || !IsRegularFile(path) || QFileInfo(path).size() > kMaxMetafileBytes) return QString();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !LooksLikeMetafile(f.peek(64))) return QString();
  const QByteArray data = f.read(kMaxMetafileBytes);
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
