#include "forms/objects/DialogFiles.h"

#include "platform/FileUtil.h"
#include "publish/PublishUtil.h"

namespace tavolin {

QString DialogReadableFile(const QString& name) {
  if (name.trimmed().isEmpty()) return QString();
  const QString local = NormalizeLocalPath(name);
  return IsRegularFile(local) ? local : QString();
}

}  // namespace tavolin
