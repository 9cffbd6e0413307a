/*
 * Turns a name typed in an object's dialog into its readable site file; blank or whitespace-only
 * names give "" without asking the site's file judge.
 */
#include "forms/objects/DialogFiles.h"

#include "model/SiteReferences.h"

namespace tavolin {

QString DialogReadableFile(const QString& name) {
  if (name.trimmed().isEmpty()) return QString();
  return CurrentSiteFileJudge().Readable(name);
}

}  // namespace tavolin
