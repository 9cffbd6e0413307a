#pragma once
// Flash movies: the frame size from the file header (plain "FWS" or
// zlib-compressed "CWS"), and the picture that stands in for a movie. No
// player runs here, so the stand-in is a drawn placeholder of the movie's size.

#include <QString>

class QByteArray;

namespace tavolin {

// Frame size in pixels from the movie's header; false for anything that is not
// a movie or whose frame has no area.
bool GetSwfSize(const QString& fileName, int* width, int* height);
bool GetSwfSizeFromData(const QByteArray& data, int* width, int* height);

// Writes a GIF of width x height standing in for the movie's first frame;
// false for a size past the decoding limit (PictureSizeDecodable).
bool SaveFlashPreview(const QString& movieFile, const QString& pictureFile, int width,
                      int height);

}  // namespace tavolin
