/*
 * Answers whether a picture object's "src" names a metafile, and measures an object's picture by a
 * metafile header's drawing size, falling back to GetPictureSize.
 */
#include "model/ObjectPictures.h"

#include "model/SiteReferences.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/metafile/Metafile.h"

namespace tavolin {

bool IsMetafilePicture(const TXMLWebComponent* component) {
  return component &&
         IsMetafileFile(ResolveSiteReference(component->GetAttr(QStringLiteral("src")), ReferenceFolder()));
}

bool GetObjectPictureSize(const QString& fileName, int& width, int& height) {
  // A path that MayReadFile refuses is never opened as a metafile; GetPictureSize alone answers.
  if (!MayReadFile(fileName, FileKind::Any)) return GetPictureSize(fileName, width, height);
  const MetafileHeader header = ReadMetafileHeader(ReadSiteMetafile(fileName));
  // A header with no metafile kind or a zero side (say 0 x 120) falls through to GetPictureSize.
  if (header.kind != MetafileKind::None && header.size.width() > 0 && header.size.height() > 0) {
    width = header.size.width();
    height = header.size.height();
    return true;
  }
  return GetPictureSize(fileName, width, height);
}

}  // namespace tavolin
