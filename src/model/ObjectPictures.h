#pragma once
// The pictures a picture object may show: besides the formats browsers
// read, Windows metafiles, which pages show as the pictures they draw.

#include <QString>

namespace tavolin {

class TXMLWebComponent;

// The object's "src" names a metafile (known by its content, not its name).
bool IsMetafilePicture(const TXMLWebComponent* component);

// GetPictureSize for the files a picture object may show: a metafile's size
// is its drawing's at 96 dpi. False with 50 x 50 when the file is neither.
bool GetObjectPictureSize(const QString& fileName, int& width, int& height);

}  // namespace tavolin
