#pragma once
// A picture as the engine stores it: the name of its picture class and the
// picture's own stream data, kept byte for byte so that a document written
// back holds the same picture. Decoding (for sizes and drawing) goes through
// QImage on demand; metafiles are played record by record.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QRectF;

namespace tavolin {

class TRVStyle;

class TRVGraphic {
 public:
  TRVGraphic() = default;
  TRVGraphic(const QByteArray& className, const QByteArray& data)
      : ClassName(className), Data(data) {}

  // The classes the engine knows by name: "TBitmap", "TIcon", "TMetafile",
  // "TJPEGImage".
  static bool IsRegisteredClass(const QByteArray& className);
  // GIF and PNG bodies are recognised by their signature whatever class
  // name stands before them.
  static bool HasKnownSignature(const QByteArray& data);

  bool IsBitmap() const { return ClassName == "TBitmap"; }
  bool IsIcon() const { return ClassName == "TIcon"; }
  // A metafile by its class or by its data (older documents may name it otherwise).
  bool IsMetafile() const;
  bool IsEmpty() const { return Data.isEmpty(); }
  // Whether the data decodes as a picture of a kind we can show (for a
  // metafile: its header is sound and gives a size).
  bool CanDecode() const;
  // Pixel size (0 x 0 when it cannot be decoded).
  QSize Size() const;
  int Width() const { return Size().width(); }
  int Height() const { return Size().height(); }
  std::unique_ptr<TRVGraphic> Clone() const { return std::make_unique<TRVGraphic>(*this); }
  // The picture as drawn: decoded once (again when its data or transparency
  // change); a transparent bitmap has its transparent colour cleared (the
  // bottom-left pixel's in automatic mode). A metafile is drawn at its size
  // over transparent pixels. Null when it cannot be decoded.
  QImage ToImage() const;
  // Draws the picture stretched into target. A metafile plays its records on
  // a printer or any other vector device, clipped to target; on the screen
  // and into pictures it is drawn once at the device pixels target covers
  // and that picture is reused until the size or the data change. False
  // when nothing could be drawn.
  bool Draw(QPainter& painter, const QRectF& target) const;
  // The picture a metafile was last drawn as on a raster device (null
  // before, and for other pictures).
  QImage ShownPicture() const { return shown_.image; }
  // The same picture premultiplied, as a painter takes it, so that drawing
  // converts nothing with the painter's own routines. Made once.
  QImage ToDrawnImage() const;

  QByteArray ClassName;
  QByteArray Data;
  // Bitmaps only: drawn with a transparent colour (automatic or fixed).
  bool Transparent = false;
  int TransparentMode = 0;  // 0 automatic, 1 fixed colour
  qint32 TransparentColor = 0;

 private:
  friend bool RVFLoadPicture(const QByteArray&, TRVGraphic&);
  friend bool RVFLoadPictureBinary(const QByteArray&, qsizetype&, TRVGraphic&);
  mutable bool sizeKnown_ = false;
  mutable QSize size_;
  struct Decoded {
    const char* data = nullptr;
    qsizetype size = -1;
    bool transparent = false;
    int mode = 0;
    qint32 color = 0;
    QImage image;
    QImage drawn;
  };
  mutable Decoded decoded_;
  // A metafile as last drawn on a raster device.
  struct Shown {
    const char* data = nullptr;
    qsizetype size = -1;
    QSize pixels;
    qreal ratio = 0;
    QImage image;
  };
  mutable Shown shown_;
  bool drawMetafile(QPainter& painter, const QRectF& target) const;
};

// A picture file read for a document: GIF, PNG, JPEG and BMP keep the file's
// bytes, a picture of any other format that decodes is kept as PNG.
struct TRVPictureFile {
  enum Status { Read, CannotOpen, TooManyBytes, NotAPicture, TooManyPixels, CannotDecode };
  Status status = CannotOpen;
  QString error;  // the system's reason (CannotOpen) or the decoder's (CannotDecode)
  QSize size;     // as the file's header gives it
  QImage image;   // decoded when asked, or when the picture is converted
  TRVGraphic graphic;
};
// Reads at most maxBytes bytes and a picture of at most maxPixels pixels.
// With `decode`, a picture whose bytes are kept is decoded too, so that one
// that cannot be shown is refused here.
TRVPictureFile ReadRVPictureFile(const QString& path, qint64 maxBytes, qint64 maxPixels, bool decode);
// The same for a file's bytes already read.
TRVPictureFile ReadRVPictureData(QByteArray data, qint64 maxBytes, qint64 maxPixels, bool decode);

// A picture's bytes in a format Qt writes ("PNG", "BMP"); empty when it cannot be written.
QByteArray EncodedImage(const QImage& image, const char* format);
// The style sheet's picture for pictures that cannot be read (a white square
// of `side` pixels without a style sheet), encoded in `format`.
QByteArray InvalidPictureBytes(TRVStyle* style, int side, const char* format);

// A picture as hexadecimal text (one RVF line), and back; false for text
// that is not valid hexadecimal (the picture then holds what was decoded).
QByteArray RVFSavePicture(const TRVGraphic& graphic);
bool RVFLoadPicture(const QByteArray& hex, TRVGraphic& graphic);
// A 32-bit length and the picture's data, appended; and read back from pos,
// which is left right after the data. False when the length runs past the end.
void RVFSavePictureBinary(QByteArray& stream, const TRVGraphic& graphic);
bool RVFLoadPictureBinary(const QByteArray& stream, qsizetype& pos, TRVGraphic& graphic);

}  // namespace tavolin
