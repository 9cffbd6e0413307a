#pragma once
// Pictures on the clipboard or in a drop, read from their encoded bytes
// through the checked picture loader. Qt's own decoding of a payload from
// another program takes a bitmap at the size its header claims before
// anything could refuse it, so a foreign payload is never asked for a
// decoded picture.

class QImage;
class QMimeData;
class QString;

namespace tavolin {

// Whether the payload offers a picture in a format the readers take.
bool HasPastedPicture(const QMimeData& data);

// The payload's picture as LoadPictureData gives it (32-bit ARGB, 96 dpi).
// The formats are tried in the order PNG, BMP, JPEG, GIF, then Qt's own
// picture format; the first that reads wins. A picture this process put
// there itself is taken as it is held, within the decoding limit. On
// failure `image` is null and `error` says why, in the words of the first
// format that failed (PastedPictureEmptyText for one without bytes,
// NoPastedPictureText when none is offered).
bool ReadPastedPicture(const QMimeData& data, QImage* image, QString* error = nullptr);

// "The picture on the clipboard is empty."
QString PastedPictureEmptyText();
// "The clipboard holds no picture."
QString NoPastedPictureText();

}  // namespace tavolin
