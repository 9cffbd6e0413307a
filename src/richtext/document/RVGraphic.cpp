/*
 * TRVGraphic keeps a picture as its encoded bytes and a class name, and works out its size,
 * decoded image and premultiplied drawn image only when asked, caching each one. The image caches
 * are keyed by the data pointer and size, so replacing Data rebuilds them. Metafiles are found by
 * their content and drawn either as vectors or from a cached raster. ReadRVPictureFile and
 * ReadRVPictureData check bytes against byte and pixel budgets before keeping them, turning SVG
 * and unlisted formats into PNG. The RVF helpers write the bytes as hex or length-prefixed binary
 * and clear every cache when they load.
 */
#include "richtext/document/RVGraphic.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/AlphaPixels.h"
#include "platform/ImageAllocationLimit.h"
#include "platform/metafile/Metafile.h"
#include "platform/PictureFile.h"
#include "platform/SvgDrawing.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

// True only for these four names; TPNGObject and TGIFImage, which the readers below produce,
// return false here.
bool TRVGraphic::IsRegisteredClass(const QByteArray& className) {
  return className == "TBitmap" || className == "TIcon" || className == "TMetafile" ||
         className == "TJPEGImage";
}

// Only the GIF87a, GIF89a and PNG signatures at the very start of the bytes are recognised; any
// other format returns false.
bool TRVGraphic::HasKnownSignature(const QByteArray& data) {
  return data.startsWith("GIF87a") || data.startsWith("GIF89a") ||
         data.startsWith("\x89PNG\r\n\x1a\n");
}

bool TRVGraphic::IsMetafile() const { return ClassName == "TMetafile" || LooksLikeMetafile(Data); }

// Empty bytes or bitmap bits rejected by BmpBitsComplete fail at once; otherwise a valid,
// non-empty Size() is required.
bool TRVGraphic::CanDecode() const {
  if (Data.isEmpty() || !BmpBitsComplete(Data, Data.size())) return false;
  return Size().isValid() && !Size().isEmpty();
}

// Worked out once and kept in size_; it stays 0×0 when nothing can be read. The RVF loaders below
// clear sizeKnown_ whenever they replace Data.
QSize TRVGraphic::Size() const {
  if (!sizeKnown_) {
    sizeKnown_ = true;
    size_ = QSize(0, 0);
    if (LooksLikeMetafile(Data)) {
      const MetafileHeader h = ReadMetafileHeader(Data);
      if (h.kind != MetafileKind::None) size_ = h.size;
    } else if (!Data.isEmpty()) {
      QBuffer buffer;
      buffer.setData(Data);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      // A drawing's root tells its size; Qt's SVG reader would read it all.
      const bool drawing = ReaderTakesSvg(reader);
      QString why;
      const QSize s = drawing ? SvgPictureSize(SvgText(Data, &why)) : reader.size();
      if (s.isValid()) {
        size_ = s;
      } else if (!drawing) {
        const QImage image = reader.read();
        if (!image.isNull()) size_ = image.size();
      }
    }
  }
  return size_;
}

// The cache is reused only while the data pointer, its size and all three transparency settings
// are unchanged; any difference rebuilds it and also clears the drawn copy.
QImage TRVGraphic::ToImage() const {
  Decoded& d = decoded_;
  // Transparency applies to bitmaps only, whatever Transparent says for other pictures.
  const bool transparent = Transparent && IsBitmap();
  if (d.data == Data.constData() && d.size == Data.size() && d.transparent == transparent &&
      d.mode == TransparentMode && d.color == TransparentColor)
    return d.image;
  d = Decoded{Data.constData(), Data.size(), transparent, TransparentMode, TransparentColor, QImage(), QImage()};
  if (Data.isEmpty()) return d.image;
  if (LooksLikeMetafile(Data)) {
    d.image = RenderMetafile(Data, Size());
    return d.image;
  }
  // A bitmap whose rows end early is not decoded at its header's size.
  QImage image = DecodedPictureBytes(Data);
  if (!image.isNull() && transparent) {
    // Mode 1 takes the key from TransparentColor, so 0x0000FF becomes qRgb(0xFF, 0, 0); any other
    // mode takes the bottom-left pixel. The comparison ignores alpha, and each matching pixel
    // becomes fully transparent 0.
    image = StraightArgb32(image);
    // Colours are stored as 0x00BBGGRR.
    const QRgb key = TransparentMode == 1
                         ? qRgb(TransparentColor & 0xFF, (TransparentColor >> 8) & 0xFF, (TransparentColor >> 16) & 0xFF)
                         : image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
  }
  d.image = image;
  return d.image;
}

namespace {
// 2048 × 2048 = 4,194,304 pixels, the largest raster drawMetafile keeps between paints.
constexpr qint64 kMaxShownPixels = 2048LL * 2048;
}  // namespace

bool TRVGraphic::drawMetafile(QPainter& painter, const QRectF& target) const {
  if (Size().isEmpty()) return false;
  const QPaintDevice* device = painter.device();
  const int type = device ? device->devType() : 0;
  // Only widgets, pixmaps and images are rasterised; any other device, or no device at all,
  // replays the metafile.
  const bool raster = type == QInternal::Widget || type == QInternal::Pixmap || type == QInternal::Image;
  const QTransform& t = painter.worldTransform();
  // Printers, PDF and recorded pictures keep the vectors, and so does a
  // turned or sheared drawing.
  if (!raster || t.type() > QTransform::TxScale) return PlayMetafile(Data, painter, target);
  const qreal ratio = device->devicePixelRatioF();
  const QRectF onDevice = t.mapRect(target);
  // Pixels are the mapped target times the device pixel ratio: a 100×50 target drawn at scale 2
  // with ratio 1.5 needs 300×150.
  const QSize pixels(int(std::lround(std::abs(onDevice.width()) * ratio)),
                     int(std::lround(std::abs(onDevice.height()) * ratio)));
  if (pixels.isEmpty()) return true;
  // A picture kept for more than a screenful (a page printed through a
  // picture at a printer's resolution) would hold too much memory for as
  // long as the document lives: that one is played each time.
  if (qint64(pixels.width()) * pixels.height() > kMaxShownPixels) return PlayMetafile(Data, painter, target);
  Shown& s = shown_;
  // The raster is rebuilt whenever the bytes, the pixel size or the ratio change. A failed render
  // is still stored, so later calls with the same key return false at once instead of rendering
  // again.
  if (s.data != Data.constData() || s.size != Data.size() || s.pixels != pixels || s.ratio != ratio) {
    s = Shown{Data.constData(), Data.size(), pixels, ratio, RenderMetafile(Data, pixels)};
    if (s.image.isNull()) return false;
  }
  if (s.image.isNull()) return false;
  painter.drawImage(target, s.image);
  return true;
}

// Metafiles go through drawMetafile; every other picture is painted from its premultiplied copy.
bool TRVGraphic::Draw(QPainter& painter, const QRectF& target) const {
  if (LooksLikeMetafile(Data)) return drawMetafile(painter, target);
  const QImage image = ToDrawnImage();
  if (image.isNull()) return false;
  painter.drawImage(target, image);
  return true;
}

QImage TRVGraphic::ToDrawnImage() const {
  const QImage image = ToImage();
  Decoded& d = decoded_;
  // The copy is made from the image cache and dropped whenever that cache is rebuilt, so it always
  // follows the current bytes and transparency.
  if (d.drawn.isNull() && !image.isNull()) d.drawn = PremultipliedArgb32(image);
  return d.drawn;
}

// An open failure returns with only error set.
TRVPictureFile ReadRVPictureFile(const QString& path, qint64 maxBytes, qint64 maxPixels, bool decode) {
  TRVPictureFile r;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    r.error = file.errorString();
    return r;
  }
  // Never more than the file holds: the picture keeps what is read.
  QByteArray data = file.read(std::min<qint64>(file.size(), maxBytes) + 1);
  return ReadRVPictureData(std::move(data), maxBytes, maxPixels, decode);
}

TRVPictureFile ReadRVPictureData(QByteArray data, qint64 maxBytes, qint64 maxPixels, bool decode) {
  TRVPictureFile r;
  // The kept bytes drop any spare capacity.
  data.squeeze();
  if (data.size() > maxBytes) {
    r.status = TRVPictureFile::TooManyBytes;
    return r;
  }
  // Metafiles are kept as they are: their header gives the size.
  if (LooksLikeMetafile(data)) {
    const MetafileHeader h = ReadMetafileHeader(data);
    if (h.kind == MetafileKind::None) {
      r.status = TRVPictureFile::NotAPicture;
      return r;
    }
    r.size = h.size;
    // The product is taken in 64 bits, so huge sides cannot overflow before the comparison.
    if (qint64(r.size.width()) * r.size.height() > maxPixels) {
      r.status = TRVPictureFile::TooManyPixels;
      return r;
    }
    r.graphic = TRVGraphic("TMetafile", data);
    if (decode) r.image = RenderMetafile(data, h.size);
    r.status = TRVPictureFile::Read;
    return r;
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // An SVG is checked against maxPixels only after it is drawn, because its size is known only
  // from the drawn image.
  if (ReaderTakesSvg(reader)) {
    // A drawing is drawn under its budget and kept as the PNG it makes.
    QString why;
    r.image = DrawSvgPicture(data, QSize(), &why);
    if (r.image.isNull()) {
      r.status = TRVPictureFile::CannotDecode;
      r.error = QStringLiteral("The SVG picture was not drawn: %1.").arg(why);
      return r;
    }
    r.size = r.image.size();
    if (qint64(r.size.width()) * r.size.height() > maxPixels) {
      r.image = QImage();
      r.status = TRVPictureFile::TooManyPixels;
      return r;
    }
    const QByteArray png = EncodedImage(r.image, "PNG");
    if (png.isEmpty()) {
      r.status = TRVPictureFile::NotAPicture;
      return r;
    }
    r.graphic = TRVGraphic("TPNGObject", png);
    // Without decode the drawn image is dropped and only the PNG is kept.
    if (!decode) r.image = QImage();
    r.status = TRVPictureFile::Read;
    return r;
  }
  const QByteArray format = reader.format().toLower();
  r.size = reader.size();
  // A format Qt cannot name, or a missing or empty size, means the bytes are not a picture.
  if (format.isEmpty() || !r.size.isValid() || r.size.isEmpty()) {
    r.status = TRVPictureFile::NotAPicture;
    return r;
  }
  // A GIF is decoded at the size of its logical screen, which Qt's reader
  // does not give: a small first frame on a huge screen would pass.
  if (format == "gif" && data.size() >= 10) {
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    // Bytes 6–9 are the logical screen's little-endian width and height; for example bytes 6 and 7
    // equal to 0x00 and 0x10 give a width of 4096. The larger of each side is checked.
    r.size = r.size.expandedTo(QSize(b[6] | (b[7] << 8), b[8] | (b[9] << 8)));
  }
  const auto tooLarge = [maxPixels](const QSize& size) {
    return qint64(size.width()) * size.height() > maxPixels;
  };
  if (tooLarge(r.size)) {
    r.status = TRVPictureFile::TooManyPixels;
    return r;
  }
  if (!BmpBitsComplete(data, data.size())) {
    r.status = TRVPictureFile::CannotDecode;
    r.error = PictureBitsShortText();
    return r;
  }
  // Nor may any other header understate what the decoder makes.
  const ScopedImageAllocationLimit allocationLimit(int(std::min<qint64>(
      std::numeric_limits<int>::max(), std::max<qint64>(1, (maxPixels * 4 + (1 << 20) - 1) >> 20))));
  // Listed formats are kept as their own bytes under a class name; any other format is decoded and
  // stored again as PNG.
  const char* keptAs = format == "png"                       ? "TPNGObject"
                       : format == "gif"                     ? "TGIFImage"
                       : format == "jpeg" || format == "jpg" ? "TJPEGImage"
                       : format == "bmp"                     ? "TBitmap"
                                                             : nullptr;
  // A decode is needed when the caller asks for it, or when the picture must be re-encoded.
  if (decode || !keptAs) {
    r.image = reader.read();
    if (r.image.isNull()) {
      r.status = TRVPictureFile::CannotDecode;
      r.error = reader.errorString();
      return r;
    }
    // The decoded image is checked again, since it may be larger than its header said.
    if (tooLarge(r.image.size())) {
      r.size = r.image.size();
      r.image = QImage();
      r.status = TRVPictureFile::TooManyPixels;
      return r;
    }
  }
  if (keptAs) {
    r.graphic = TRVGraphic(keptAs, data);
  } else {
    const QByteArray png = EncodedImage(r.image, "PNG");
    if (png.isEmpty()) {
      r.status = TRVPictureFile::NotAPicture;
      return r;
    }
    r.graphic = TRVGraphic("TPNGObject", png);
  }
  r.status = TRVPictureFile::Read;
  return r;
}

QByteArray EncodedImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  // Qt's writers would make a premultiplied picture straight their own way.
  if (!(IsPremultipliedFormat(image) ? StraightArgb32(image) : image).save(&out, format)) return QByteArray();
  return bytes;
}

QByteArray InvalidPictureBytes(TRVStyle* style, int side, const char* format) {
  QImage image = style ? style->InvalidPicture() : QImage();
  // Without a style picture, a white side × side square is encoded in its place.
  if (image.isNull()) {
    image = QImage(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  return EncodedImage(image, format);
}

QByteArray RVFSavePicture(const TRVGraphic& graphic) { return RVFStringToHex(graphic.Data); }

// Data is replaced and the caches are cleared even when the hex is bad; only the return value
// reports the failure.
bool RVFLoadPicture(const QByteArray& hex, TRVGraphic& graphic) {
  QByteArray data;
  const bool ok = RVFHexToStream(hex, data);
  graphic.Data = data;
  graphic.sizeKnown_ = false;
  graphic.decoded_ = {};
  graphic.shown_ = {};
  return ok;
}

// Format: a 4-byte little-endian length followed by the bytes themselves.
void RVFSavePictureBinary(QByteArray& stream, const TRVGraphic& graphic) {
  char len[4];
  qToLittleEndian<quint32>(static_cast<quint32>(graphic.Data.size()), len);
  stream.append(len, 4);
  stream += graphic.Data;
}

// On failure neither pos nor graphic changes. For a 10-byte stream at pos 0 with n = 6, bytes 4–9
// are taken and pos becomes 10.
bool RVFLoadPictureBinary(const QByteArray& stream, qsizetype& pos, TRVGraphic& graphic) {
  if (pos < 0 || stream.size() - pos < 4) return false;
  const quint32 n = qFromLittleEndian<quint32>(stream.constData() + pos);
  if (n > static_cast<quint64>(stream.size() - pos - 4)) return false;
  graphic.Data = stream.mid(pos + 4, n);
  graphic.sizeKnown_ = false;
  graphic.decoded_ = {};
  graphic.shown_ = {};
  pos += 4 + n;
  return true;
}

}  // namespace tavolin
