#pragma once
// Pictures decoded on another thread (a page import's): the decoding ends
// soon after it is told, as on a damaged file, instead of running to its end.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <memory>

class QImage;

namespace tavolin {

enum class PictureFormat;

// LoadPictureData, its bytes read through StoppablePictureBytes: false once
// stop is set.
bool LoadPictureData(const QByteArray& data, QImage* image, QString* error, PictureFormat* format,
                     const std::atomic<bool>* stop);
// Picture bytes, open for reading, for a QImageReader: reading them fails
// once stop is set, so that its decoding ends soon after.
std::unique_ptr<QIODevice> StoppablePictureBytes(const QByteArray& data, const std::atomic<bool>* stop);

}  // namespace tavolin
