#include "publish/MetafilePictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "publish/PublishUtil.h"

namespace tavolin {

QString MetafileAsPng(const QString& local) {
  const QByteArray data = ReadMetafileFile(NormalizeLocalPath(local));
  if (data.isEmpty()) return QString();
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
