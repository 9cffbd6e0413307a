#pragma once
// Picture files: loading any supported format into 32-bit ARGB and saving
// PNG, JPEG, BMP (through Qt) and GIF (through giflib, with an exact or a
// quantised palette and one transparent index). Every save goes through a
// temporary file that is renamed over the target, so a failed save leaves the
// old file whole. Nothing here throws; failures come back as false plus text.

#include <QByteArrayView>
#include <QSize>
#include <QString>

class QIODevice;

class QImage;
class QByteArray;

namespace tavolin {

enum class PictureFormat { Unknown, Bmp, Gif, Png, Jpeg, Ico };

// Format named by a file's extension (case-insensitive): ".gif", ".png",
// ".jpg"/".jpeg"/".jpe", ".bmp"/".dib", ".ico"; anything else is Unknown.
PictureFormat PictureFormatFromExt(const QString& path);
// Format read from the first bytes of the data/file; Unknown when not a picture.
PictureFormat PictureFormatFromData(const QByteArray& head);
PictureFormat PictureFormatOfFile(const QString& path);
// ".gif", ".png", ".jpg", ".bmp", ".ico" or empty for Unknown.
QString PictureFormatExt(PictureFormat format);

// The largest picture any reader of the program decodes: 64 million pixels,
// 256 MB at 32 bits a pixel. Larger ones are refused before anything is
// decoded, with the same reason wherever they are read.
constexpr qint64 kMaxDecodedPicturePixels = 64LL * 1024 * 1024;
bool PictureSizeDecodable(int width, int height);
// Why a picture of that size is not decoded: "The picture is too large to be
// opened: W x H pixels (at most 67108864 pixels)."
QString PictureTooLargeText(int width, int height);

// Whether the pixels of a BMP file (its first bytes `head` and its whole
// size) hold every row its header gives; the last row may lack its padding.
// True for anything that is no uncompressed BMP. A file whose rows end early
// is refused wherever it is read: a few bytes would otherwise claim a
// picture of hundreds of megabytes.
bool BmpBitsComplete(QByteArrayView head, qint64 size);
// Why: "The picture is damaged: its pixels end before its last row."
QString PictureBitsShortText();
// QImage::fromData, except for a BMP whose rows end early: null.
QImage DecodedPictureBytes(const QByteArray& data);
// BmpBitsComplete of a file (true when it cannot be read: its reader says why).
bool PictureFileBitsComplete(const QString& path);

// Loads a picture file into QImage::Format_ARGB32 (not premultiplied), 96 dpi.
// The format is taken from the content, whatever the extension says.
// On failure `image` is left null and `error` gets the reason (a picture too
// large to decode: PictureTooLargeText).
bool LoadPicture(const QString& path, QImage* image, QString* error = nullptr,
                 PictureFormat* format = nullptr);
bool LoadPictureData(const QByteArray& data, QImage* image, QString* error = nullptr,
                     PictureFormat* format = nullptr);
// Width and height of a picture file without decoding it; false when unreadable.
bool ReadPictureSize(const QString& path, int* width, int* height, QString* error = nullptr);
// The same from an open file, read from its start. An SVG drawing has the
// size a browser gives a picture of it (SvgPictureSize).
bool ReadPictureSizeFrom(QIODevice* device, int* width, int* height, QString* error = nullptr);
// An SVG drawing's own size as a browser lays a picture of it out, at 96
// pixels an inch as CSS counts: its width and height; one of them and the
// proportions of its viewBox; the viewBox alone; else 300 x 150. Invalid
// when the text holds no drawing's root element.
QSize SvgPictureSize(const QByteArray& svg);

// GIF through giflib. Pixels less than half opaque become the transparent
// index; all others are written opaque. When the opaque colours (plus the
// transparent slot) fit in 256 entries the palette is exact, else the opaque
// pixels are reduced to 255 colours by median cut. The transparent slot keeps
// the RGB of the first transparent pixel, so a keyed picture keeps its key.
bool SaveGif(const QImage& image, const QString& path, QString* error = nullptr);
// The same with a declared key colour: pixels of that colour (and those less
// than half opaque) become the transparent index, which is written with the
// key's RGB even when no pixel uses it.
bool SaveGifKeyed(const QImage& image, unsigned int keyRgb, const QString& path,
                  QString* error = nullptr);
// The same, but only pixels less than half opaque become transparent: an
// opaque pixel of the key's colour stays visible.
bool SaveGifWithKey(const QImage& image, unsigned int keyRgb, const QString& path,
                    QString* error = nullptr);

bool SavePng(const QImage& image, const QString& path, QString* error = nullptr);

// The bytes SaveGif, SaveGifWithKey and SavePng write, made in memory only
// (for work that writes them elsewhere as well); false with *error.
bool EncodeGif(const QImage& image, QByteArray* bytes, QString* error = nullptr);
bool EncodeGifWithKey(const QImage& image, unsigned int keyRgb, QByteArray* bytes, QString* error = nullptr);
bool EncodePng(const QImage& image, QByteArray* bytes, QString* error = nullptr);
// JPEG has no alpha: transparent parts are laid over white first.
bool SaveJpeg(const QImage& image, const QString& path, int quality = 90,
              QString* error = nullptr);
bool SaveBmp(const QImage& image, const QString& path, QString* error = nullptr);

// Saves in the given format (Unknown and Ico fail).
bool SavePicture(const QImage& image, const QString& path, PictureFormat format,
                 QString* error = nullptr, int jpegQuality = 90);
// Saves in the format that the path's extension names.
bool SavePictureByExt(const QImage& image, const QString& path, QString* error = nullptr,
                      int jpegQuality = 90);

// Returns a copy in Format_ARGB32 where every pixel of colour `key` (RGB only)
// is fully transparent, keeping the key's RGB so that SaveGif writes it as
// the transparent colour.
QImage ApplyKeyColor(const QImage& image, unsigned int keyRgb);

// Dots per metre for 96 dpi, stamped on every picture we write.
constexpr int kDotsPerMeter96 = 3780;

}  // namespace tavolin
