#include "platform/PictureFile.h"

#include "platform/AlphaPixels.h"
#include "platform/FileUtil.h"
#include "platform/ImageAllocationLimit.h"
#include "platform/PictureStop.h"
#include "platform/SvgDrawing.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <QXmlStreamReader>
#include <QBuffer>

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cmath>
#include <vector>

namespace tavolin {

namespace {

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

PictureFormat fromQtName(const QByteArray& name) {
  const QByteArray n = name.toLower();
  if (n == "bmp" || n == "dib") return PictureFormat::Bmp;
  if (n == "gif") return PictureFormat::Gif;
  if (n == "png") return PictureFormat::Png;
  if (n == "jpeg" || n == "jpg") return PictureFormat::Jpeg;
  if (n == "ico" || n == "cur") return PictureFormat::Ico;
  return PictureFormat::Unknown;
}

// What Qt's reader may allocate while the program's readers decode: a little
// more than the largest picture they take.
constexpr int kDecodeAllocationLimitMb = int(kMaxDecodedPicturePixels * 4 / (1024 * 1024)) + 1;

// An SVG drawing Qt's reader would take, drawn by the program's own drawer
// under its budget at its own size: never by Qt's SVG reader, which would
// draw it whatever it asks for.
bool readDrawing(QIODevice* device, QImage* image, QString* error, const std::atomic<bool>* stop) {
  QByteArray bytes;
  if (device && device->seek(0)) bytes = device->read(kMaxSvgBytes + 1);
  QString why;
  QImage drawn = bytes.isEmpty() ? QImage() : DrawSvgPicture(bytes, QSize(), &why, stop);
  if (drawn.isNull()) {
    setError(error, QStringLiteral("The SVG picture was not drawn: %1.")
                        .arg(why.isEmpty() ? QStringLiteral("could not be read") : why));
    if (image) *image = QImage();
    return false;
  }
  drawn = StraightArgb32(drawn);
  drawn.setDotsPerMeterX(kDotsPerMeter96);
  drawn.setDotsPerMeterY(kDotsPerMeter96);
  if (image) *image = drawn;
  return true;
}

// bitsComplete: false for a BMP whose rows end early, refused once its size is known to be decodable.
bool readImage(QImageReader& reader, QImage* image, QString* error, PictureFormat* format, bool bitsComplete,
               const std::atomic<bool>* stop = nullptr) {
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);
  // Before anything else: Qt's SVG reader reads the whole drawing to tell
  // its size.
  if (ReaderTakesSvg(reader)) {
    if (format) *format = PictureFormat::Unknown;
    return readDrawing(reader.device(), image, error, stop);
  }
  // Qt's own limit would refuse less than ours with a reason of its own; the
  // size check below is the limit, this only keeps Qt from deciding first.
  const ScopedImageAllocationLimit limit(kDecodeAllocationLimitMb);
  const PictureFormat detected = fromQtName(reader.format());
  const QSize size = reader.size();
  if (size.isValid() && !PictureSizeDecodable(size.width(), size.height())) {
    setError(error, PictureTooLargeText(size.width(), size.height()));
    if (image) *image = QImage();
    return false;
  }
  if (!bitsComplete) {
    setError(error, PictureBitsShortText());
    if (image) *image = QImage();
    return false;
  }
  QImage img;
  if (!reader.read(&img) || img.isNull()) {
    setError(error, reader.errorString().isEmpty() ? QStringLiteral("Unreadable picture")
                                                   : reader.errorString());
    if (image) *image = QImage();
    return false;
  }
  // Some headers (a GIF's screen, say) do not tell the size the decoder makes.
  if (!PictureSizeDecodable(img.width(), img.height())) {
    setError(error, PictureTooLargeText(img.width(), img.height()));
    if (image) *image = QImage();
    return false;
  }
  if (format) *format = detected;
  img = StraightArgb32(img);
  img.setDotsPerMeterX(kDotsPerMeter96);
  img.setDotsPerMeterY(kDotsPerMeter96);
  if (image) *image = img;
  return true;
}

bool hasPixels(const QImage& image, QString* error) {
  if (!image.isNull()) return true;
  setError(error, QStringLiteral("Empty picture"));
  return false;
}

// Encodes into memory, so that the file writer sees every byte it must write.
template <typename Fn>
bool encode(QByteArray* bytes, QString* error, Fn&& write) {
  QBuffer file(bytes);
  file.open(QIODevice::WriteOnly);
  QString why;
  if (!write(file, &why)) {
    setError(error, why.isEmpty() ? QStringLiteral("Cannot write picture") : why);
    return false;
  }
  file.close();
  return true;
}

// Writes through a temporary file beside the target that replaces it on commit.
template <typename Fn>
bool writeAtomically(const QString& path, QString* error, Fn&& write) {
  if (path.isEmpty()) {
    setError(error, QStringLiteral("Empty file name"));
    return false;
  }
  QByteArray bytes;
  return encode(&bytes, error, write) && WriteFileAtomic(path, bytes, error);
}

QImage at96dpi(const QImage& image) {
  QImage img = image;
  img.setDotsPerMeterX(kDotsPerMeter96);
  img.setDotsPerMeterY(kDotsPerMeter96);
  return img;
}

bool writeWithQt(const QImage& img, const char* fmt, int quality, QBuffer& file, QString* why) {
  QImageWriter writer(&file, fmt);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(img)) {
    *why = writer.errorString();
    return false;
  }
  return true;
}

bool saveWithQt(const QImage& image, const QString& path, const char* fmt, int quality,
                QString* error) {
  if (!hasPixels(image, error)) return false;
  // Qt's writers would make a premultiplied picture straight their own way.
  const QImage img = at96dpi(IsPremultipliedFormat(image) ? StraightArgb32(image) : image);
  return writeAtomically(path, error,
                         [&](QBuffer& file, QString* why) { return writeWithQt(img, fmt, quality, file, why); });
}

// What SavePng writes: alpha only where the picture has it.
QImage pngImage(const QImage& image) {
  return image.isNull() ? image
         : image.hasAlphaChannel() ? StraightArgb32(image)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

// ---- GIF palette ---------------------------------------------------------

// Colours of a picture (opaque, so never 0) to a number each: one flat table
// with open addressing, looked up once per pixel.
class ColorTable {
 public:
  ColorTable() { rehash(1024); }

  // The slot of the colour, added when new.
  int slot(quint32 rgb) {
    quint32 i = hash(rgb);
    while (keys_[i] != 0) {
      if (keys_[i] == rgb) return int(i);
      i = (i + 1) & mask_;
    }
    if ((size_ + 1) * 2 > keys_.size()) {
      rehash(keys_.size() * 2);
      return slot(rgb);
    }
    keys_[i] = rgb;
    ++size_;
    return int(i);
  }
  // The slot of a colour that is in the table.
  int find(quint32 rgb) const {
    quint32 i = hash(rgb);
    while (keys_[i] != rgb) i = (i + 1) & mask_;
    return int(i);
  }
  size_t size() const { return size_; }
  size_t capacity() const { return keys_.size(); }
  quint32 key(size_t slot) const { return keys_[slot]; }
  int& value(size_t slot) { return values_[slot]; }
  int value(size_t slot) const { return values_[slot]; }

 private:
  quint32 hash(quint32 rgb) const { return (rgb * 0x9E3779B1u) >> shift_ & mask_; }
  void rehash(size_t n) {
    std::vector<quint32> oldKeys = std::move(keys_);
    std::vector<int> oldValues = std::move(values_);
    keys_.assign(n, 0);
    values_.assign(n, 0);
    mask_ = quint32(n - 1);
    shift_ = 32;
    for (size_t m = n; m > 1; m >>= 1) --shift_;
    size_ = 0;
    for (size_t k = 0; k < oldKeys.size(); ++k)
      if (oldKeys[k] != 0) {
        const int s = slot(oldKeys[k]);
        values_[size_t(s)] = oldValues[k];
      }
  }

  std::vector<quint32> keys_;
  std::vector<int> values_;
  quint32 mask_ = 0;
  int shift_ = 0;
  size_t size_ = 0;
};

struct ColorCount {
  QRgb rgb;
  int count;
};

// Median cut over the distinct colours; returns the palette and sets, for
// each input colour, its box's index as the colour's value in `table`.
std::vector<QRgb> medianCut(std::vector<ColorCount>& colors, int maxColors, ColorTable* table) {
  struct Box {
    int begin, end;  // range in `colors`
  };
  std::vector<Box> boxes{{0, int(colors.size())}};
  auto channel = [](QRgb c, int ch) {
    return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
  };
  auto spread = [&](const Box& b, int* widest) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = b.begin; i < b.end; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        const int v = channel(colors[i].rgb, ch);
        lo[ch] = std::min(lo[ch], v);
        hi[ch] = std::max(hi[ch], v);
      }
    int best = 0;
    for (int ch = 1; ch < 3; ++ch)
      if (hi[ch] - lo[ch] > hi[best] - lo[best]) best = ch;
    *widest = best;
    return hi[best] - lo[best];
  };
  while (int(boxes.size()) < maxColors) {
    // Split the box with the widest range, weighted by its pixel count.
    int pick = -1, pickCh = 0;
    long long pickScore = 0;
    for (int b = 0; b < int(boxes.size()); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      int ch = 0;
      const int range = spread(boxes[b], &ch);
      long long pixels = 0;
      for (int i = boxes[b].begin; i < boxes[b].end; ++i) pixels += colors[i].count;
      const long long score = (long long)(range + 1) * (range + 1) * pixels;
      if (range > 0 && score > pickScore) {
        pickScore = score;
        pick = b;
        pickCh = ch;
      }
    }
    if (pick < 0) break;
    Box box = boxes[pick];
    std::sort(colors.begin() + box.begin, colors.begin() + box.end,
              [&](const ColorCount& a, const ColorCount& b) {
                return channel(a.rgb, pickCh) < channel(b.rgb, pickCh);
              });
    long long total = 0;
    for (int i = box.begin; i < box.end; ++i) total += colors[i].count;
    long long acc = 0;
    int cut = box.begin + 1;
    for (int i = box.begin; i < box.end - 1; ++i) {
      acc += colors[i].count;
      cut = i + 1;
      if (acc * 2 >= total) break;
    }
    boxes[pick] = {box.begin, cut};
    boxes.push_back({cut, box.end});
  }
  std::vector<QRgb> palette;
  for (const Box& b : boxes) {
    long long r = 0, g = 0, bl = 0, n = 0;
    for (int i = b.begin; i < b.end; ++i) {
      r += (long long)qRed(colors[i].rgb) * colors[i].count;
      g += (long long)qGreen(colors[i].rgb) * colors[i].count;
      bl += (long long)qBlue(colors[i].rgb) * colors[i].count;
      n += colors[i].count;
    }
    const int idx = int(palette.size());
    palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((bl + n / 2) / n)));
    for (int i = b.begin; i < b.end; ++i) table->value(size_t(table->find(colors[i].rgb))) = idx;
  }
  return palette;
}

// The image's LZW codes, made as giflib's own compressor makes them (the same
// codes, code widths, table resets and blocks, so the same bytes) but with
// the string table in a small flat hash looked up inline, and handed to giflib
// as ready code blocks. The code size byte comes from EGifPutImageDesc.
class LzwCoder {
 public:
  LzwCoder(GifFileType* gif, int codeSize)
      : gif_(gif), codeSize_(codeSize), clear_(1 << codeSize), end_(clear_ + 1) {
    reset();
    put(clear_);
  }

  bool add(const GifPixelType* pixels, int count) {
    int i = 0;
    if (current_ < 0) current_ = pixels[i++];
    for (; i < count; ++i) {
      const GifPixelType pixel = pixels[i];
      // Runs of one colour extend a string by the pixel that extended it
      // last: that is looked up first.
      quint32& recent = recent_[current_];
      if ((recent >> 12) == pixel) {
        current_ = int(recent & 0xFFF);
        continue;
      }
      // A string is its prefix's code and its last pixel.
      const quint32 key = (quint32(current_) << 8) | pixel;
      quint32 slot = (key * 0x9E3779B1u) >> (32 - kTableBits);
      quint32 entry;
      while ((entry = table_[slot]) != kFree && (entry >> 12) != key) slot = (slot + 1) & (kTableSize - 1);
      if (entry != kFree) {
        recent = (quint32(pixel) << 12) | (entry & 0xFFF);
        current_ = int(entry & 0xFFF);
        continue;
      }
      put(current_);
      if (next_ >= kMaxCode) {
        // The table is full: start it again, telling the reader so.
        put(clear_);
        reset();
      } else {
        table_[slot] = (key << 12) | quint32(next_);
        recent = (quint32(pixel) << 12) | quint32(next_);
        ++next_;
      }
      current_ = pixel;
    }
    return ok_;
  }

  bool finish() {
    put(current_);
    put(end_);
    while (bits_ > 0) {
      byte(quint8(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
    if (block_[0] != 0) flushBlock();
    if (ok_ && EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) ok_ = false;
    return ok_;
  }

 private:
  static constexpr int kMaxCode = 4095;  // LZ_MAX_CODE
  // Twice the codes a table holds: probes stay short.
  static constexpr int kTableBits = 13;
  static constexpr quint32 kTableSize = 1u << kTableBits;
  static constexpr quint32 kFree = 0xFFFFFFFFu;  // no string's entry

  void reset() {
    next_ = end_ + 1;
    width_ = codeSize_ + 1;
    limit_ = 1 << width_;
    std::fill(std::begin(table_), std::end(table_), kFree);
    std::fill(std::begin(recent_), std::end(recent_), kFree);
  }

  void put(int code) {
    acc_ |= quint64(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      byte(quint8(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
    // Wider codes from the first one that no longer fits.
    if (next_ >= limit_ && code <= kMaxCode) limit_ = 1 << ++width_;
  }

  void byte(quint8 b) {
    if (block_[0] == 255) flushBlock();
    block_[++block_[0]] = b;
  }

  void flushBlock() {
    if (ok_ && (first_ ? EGifPutCode(gif_, codeSize_, block_) : EGifPutCodeNext(gif_, block_)) == GIF_ERROR)
      ok_ = false;
    first_ = false;
    block_[0] = 0;
  }

  GifFileType* gif_;
  const int codeSize_, clear_, end_;
  int next_ = 0, width_ = 0, limit_ = 0;
  int current_ = -1;
  quint64 acc_ = 0;
  int bits_ = 0;
  quint32 table_[kTableSize];     // (string << 12) | its code
  quint32 recent_[kMaxCode + 1];  // per code: (pixel << 12) | the code it extends to
  GifByteType block_[256] = {0};
  bool first_ = true;
  bool ok_ = true;
};

int gifWrite(GifFileType* gif, const GifByteType* data, int len) {
  auto* dev = static_cast<QIODevice*>(gif->UserData);
  return int(dev->write(reinterpret_cast<const char*>(data), len));
}

bool writeGif(const QImage& src, QIODevice* dev, QString* why, const QRgb* forcedKey = nullptr,
              bool keyByColour = true) {
  const QImage img = StraightArgb32(src);
  const int w = img.width(), h = img.height();
  if (w > 65535 || h > 65535) {
    *why = QStringLiteral("Picture too large for GIF");
    return false;
  }
  bool hasTransparent = forcedKey != nullptr;
  QRgb transparentRgb = forcedKey ? (*forcedKey & 0xFFFFFF) : 0;
  auto isTransparent = [&](QRgb p) {
    return qAlpha(p) < 128 || (forcedKey && keyByColour && (p & 0xFFFFFF) == transparentRgb);
  };
  // Each opaque colour gets a slot and its pixel count; runs of one colour
  // (most of a drawn picture) skip the look-up.
  ColorTable table;  // colour -> pixel count, later -> palette index
  quint32 lastKey = 0;
  int lastSlot = -1;
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (isTransparent(line[x])) {
        if (!hasTransparent) transparentRgb = line[x] & 0xFFFFFF;
        hasTransparent = true;
        continue;
      }
      const quint32 key = line[x] | 0xFF000000u;
      if (key != lastKey) {
        lastSlot = table.slot(key);
        lastKey = key;
      }
      ++table.value(size_t(lastSlot));
    }
  }
  std::vector<QRgb> palette;
  const int freeSlots = hasTransparent ? 255 : 256;
  std::vector<ColorCount> colors;
  colors.reserve(table.size());
  for (size_t k = 0; k < table.capacity(); ++k)
    if (table.key(k) != 0) colors.push_back({table.key(k), table.value(k)});
  // Sorted by colour: equal pictures give equal files.
  std::sort(colors.begin(), colors.end(), [](const ColorCount& a, const ColorCount& b) { return a.rgb < b.rgb; });
  if (colors.size() <= size_t(freeSlots)) {
    for (const ColorCount& c : colors) {
      table.value(size_t(table.find(c.rgb))) = int(palette.size());
      palette.push_back(c.rgb);
    }
  } else {
    palette = medianCut(colors, 255, &table);
  }
  int transparentIndex = -1;
  if (hasTransparent) {
    transparentIndex = int(palette.size());
    palette.push_back(transparentRgb | 0xFF000000u);
  }
  int bits = 1;
  while ((1 << bits) < int(palette.size())) ++bits;
  const int mapSize = 1 << bits;

  ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
  if (!map) {
    *why = QStringLiteral("Out of memory");
    return false;
  }
  for (int i = 0; i < mapSize; ++i) {
    const QRgb c = i < int(palette.size()) ? palette[i] : 0;
    map->Colors[i].Red = GifByteType(qRed(c));
    map->Colors[i].Green = GifByteType(qGreen(c));
    map->Colors[i].Blue = GifByteType(qBlue(c));
  }
  int err = 0;
  GifFileType* gif = EGifOpen(dev, gifWrite, &err);
  if (!gif) {
    GifFreeMapObject(map);
    *why = QString::fromUtf8(GifErrorString(err));
    return false;
  }
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) != GIF_ERROR;
  if (ok && transparentIndex >= 0) {
    const GifByteType gce[4] = {0x01, 0, 0, GifByteType(transparentIndex)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  if (ok) ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  lastKey = 0;
  int lastIndex = 0;
  LzwCoder coder(gif, std::max(2, bits));
  for (int y = 0; ok && y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (isTransparent(line[x])) {
        row[size_t(x)] = GifPixelType(transparentIndex);
        continue;
      }
      const quint32 key = line[x] | 0xFF000000u;
      if (key != lastKey) {
        lastKey = key;
        lastIndex = table.value(size_t(table.find(key)));
      }
      row[size_t(x)] = GifPixelType(lastIndex);
    }
    ok = coder.add(row.data(), w);
  }
  if (ok) ok = coder.finish();
  if (!ok) *why = QString::fromUtf8(GifErrorString(gif->Error));
  int closeErr = 0;
  if (EGifCloseFile(gif, &closeErr) == GIF_ERROR && ok) {
    ok = false;
    *why = QString::fromUtf8(GifErrorString(closeErr));
  }
  GifFreeMapObject(map);
  return ok;
}

// What writes a GIF of the picture, for encode() and writeAtomically(); the
// key as writeGif takes it.
auto gifOf(const QImage& image, const QRgb* key = nullptr, bool keyByColour = true) {
  return [&image, key, keyByColour](QBuffer& file, QString* why) {
    return writeGif(image, &file, why, key, keyByColour);
  };
}

}  // namespace

bool PictureSizeDecodable(int width, int height) {
  return width >= 0 && height >= 0 && qint64(width) * height <= kMaxDecodedPicturePixels;
}

QString PictureTooLargeText(int width, int height) {
  return QStringLiteral("The picture is too large to be opened: %1 x %2 pixels (at most %3 pixels).")
      .arg(width)
      .arg(height)
      .arg(kMaxDecodedPicturePixels);
}

bool BmpBitsComplete(QByteArrayView head, qint64 size) {
  if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return true;
  const auto* b = reinterpret_cast<const uchar*>(head.data());
  const auto u16 = [&](qsizetype at) { return at + 2 <= head.size() ? qFromLittleEndian<quint16>(b + at) : 0; };
  const auto u32 = [&](qsizetype at) { return at + 4 <= head.size() ? qFromLittleEndian<quint32>(b + at) : 0u; };
  const quint32 offBits = u32(10), infoSize = u32(14);
  qint64 w = 0, h = 0;
  int bpp = 0;
  quint32 compression = 0;
  if (infoSize == 12) {
    w = u16(18);
    h = qint16(u16(20));
    bpp = u16(24);
  } else if (infoSize >= 40 && head.size() >= 34) {
    w = qint32(u32(18));
    h = qint32(u32(22));
    bpp = u16(28);
    compression = u32(30);
  } else {
    return true;  // no header Qt reads either
  }
  // Run-length, JPEG and PNG bits have no size to check here.
  if (compression != 0 && compression != 3 && compression != 6) return true;
  h = std::abs(h);
  if (w <= 0 || h <= 0 || bpp <= 0 || bpp > 32) return true;
  // Counted by division: a header may give sizes whose bytes no integer holds.
  const qint64 stride = (w * bpp + 31) / 32 * 4, lastRow = (w * bpp + 7) / 8;
  const qint64 left = size - qint64(offBits) - lastRow;
  return left >= 0 && h - 1 <= left / stride;
}

QImage DecodedPictureBytes(const QByteArray& data) {
  if (!BmpBitsComplete(data, data.size())) return QImage();
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // A drawing is drawn under its budget, never by Qt's SVG reader.
  if (ReaderTakesSvg(reader)) return DrawSvgPicture(data, QSize(), nullptr);
  // Decoded up to the program's own limit, as every other picture reader.
  const ScopedImageAllocationLimit limit(kDecodeAllocationLimitMb);
  return reader.read();
}

bool PictureFileBitsComplete(const QString& path) {
  QFile file(path);
  return !file.open(QIODevice::ReadOnly) || BmpBitsComplete(file.read(64), file.size());
}

QString PictureBitsShortText() { return QStringLiteral("The picture is damaged: its pixels end before its last row."); }

PictureFormat PictureFormatFromExt(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"gif") return PictureFormat::Gif;
  if (ext == u"png") return PictureFormat::Png;
  if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe") return PictureFormat::Jpeg;
  if (ext == u"bmp" || ext == u"dib") return PictureFormat::Bmp;
  if (ext == u"ico") return PictureFormat::Ico;
  return PictureFormat::Unknown;
}

PictureFormat PictureFormatFromData(const QByteArray& head) {
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return PictureFormat::Gif;
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (head.startsWith("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (head.startsWith("BM")) return PictureFormat::Bmp;
  if (head.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0)
    return PictureFormat::Ico;
  return PictureFormat::Unknown;
}

PictureFormat PictureFormatOfFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return PictureFormat::Unknown;
  return PictureFormatFromData(f.read(16));
}

QString PictureFormatExt(PictureFormat format) {
  switch (format) {
    case PictureFormat::Bmp: return QStringLiteral(".bmp");
    case PictureFormat::Gif: return QStringLiteral(".gif");
    case PictureFormat::Png: return QStringLiteral(".png");
    case PictureFormat::Jpeg: return QStringLiteral(".jpg");
    case PictureFormat::Ico: return QStringLiteral(".ico");
    default: return QString();
  }
}

bool LoadPicture(const QString& path, QImage* image, QString* error, PictureFormat* format) {
  if (!QFileInfo(path).isFile()) {
    setError(error, QStringLiteral("File not found: %1").arg(path));
    if (image) *image = QImage();
    return false;
  }
  const bool complete = PictureFileBitsComplete(path);
  QImageReader reader(path);
  return readImage(reader, image, error, format, complete);
}

namespace {

// Decoders read their bytes a few kilobytes at a time as they go.
class StoppableBuffer : public QBuffer {
 public:
  StoppableBuffer(const QByteArray& data, const std::atomic<bool>* stop) : stop_(stop) { setData(data); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (stop_ && stop_->load(std::memory_order_relaxed)) return -1;
    return QBuffer::readData(data, maxSize);
  }

 private:
  const std::atomic<bool>* stop_;
};

}  // namespace

std::unique_ptr<QIODevice> StoppablePictureBytes(const QByteArray& data, const std::atomic<bool>* stop) {
  auto device = std::make_unique<StoppableBuffer>(data, stop);
  device->open(QIODevice::ReadOnly);
  return device;
}

bool LoadPictureData(const QByteArray& data, QImage* image, QString* error,
                     PictureFormat* format) {
  return LoadPictureData(data, image, error, format, nullptr);
}

bool LoadPictureData(const QByteArray& data, QImage* image, QString* error, PictureFormat* format,
                     const std::atomic<bool>* stop) {
  const std::unique_ptr<QIODevice> device = StoppablePictureBytes(data, stop);
  QImageReader reader(device.get());
  return readImage(reader, image, error, format, BmpBitsComplete(data, data.size()), stop);
}

namespace {

// A length of a drawing's root in pixels as CSS counts them; 0 for none (a
// percentage, nothing or nonsense).
double svgLength(QStringView text) {
  static const QHash<QString, double> units = {
      {QString(), 1},        {QStringLiteral("px"), 1},         {QStringLiteral("pt"), 96.0 / 72},
      {QStringLiteral("pc"), 16}, {QStringLiteral("in"), 96},   {QStringLiteral("cm"), 96 / 2.54},
      {QStringLiteral("mm"), 96 / 25.4}, {QStringLiteral("q"), 96 / 101.6}, {QStringLiteral("em"), 16},
      {QStringLiteral("ex"), 8}};
  const QString t = text.trimmed().toString().toLower();
  qsizetype end = 0;
  while (end < t.size() && (t[end].isDigit() || t[end] == u'.' || t[end] == u'+' || t[end] == u'-' ||
                            ((t[end] == u'e') && end + 1 < t.size() && (t[end + 1].isDigit() || t[end + 1] == u'-'))))
    ++end;
  bool ok = false;
  const double number = t.left(end).toDouble(&ok);
  const auto unit = units.constFind(t.mid(end).trimmed());
  if (!ok || unit == units.constEnd() || !std::isfinite(number) || number <= 0) return 0;
  return std::min(number * unit.value(), 1e6);
}

}  // namespace

QSize SvgPictureSize(const QByteArray& svg) {
  QXmlStreamReader in(svg);
  while (!in.atEnd() && in.readNext() != QXmlStreamReader::StartElement) {
  }
  if (in.tokenType() != QXmlStreamReader::StartElement || in.name() != QLatin1String("svg")) return QSize();
  double width = svgLength(in.attributes().value(QLatin1String("width")));
  double height = svgLength(in.attributes().value(QLatin1String("height")));
  const QStringList box = in.attributes().value(QLatin1String("viewBox")).toString().simplified()
                              .replace(QLatin1Char(','), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  double boxWidth = 0, boxHeight = 0;
  if (box.size() == 4) {
    boxWidth = box[2].toDouble();
    boxHeight = box[3].toDouble();
    if (!std::isfinite(boxWidth) || !std::isfinite(boxHeight) || boxWidth <= 0 || boxHeight <= 0) boxWidth = boxHeight = 0;
  }
  if (boxWidth > 0) {
    if (width > 0 && height <= 0) height = width * boxHeight / boxWidth;
    else if (height > 0 && width <= 0) width = height * boxWidth / boxHeight;
    else if (width <= 0 && height <= 0) width = boxWidth, height = boxHeight;
  }
  if (width <= 0 || height <= 0) width = 300, height = 150;
  const auto side = [](double v) { return int(std::clamp(std::lround(v), 1L, 1000000L)); };
  return QSize(side(width), side(height));
}

bool ReadPictureSizeFrom(QIODevice* device, int* width, int* height, QString* error) {
  QImageReader reader(device);
  reader.setDecideFormatFromContent(true);
  // Qt sizes a drawing at 90 pixels an inch, reading all of it; a page
  // draws it at 96, and its root element tells.
  if (ReaderTakesSvg(reader)) {
    QString why;
    // The root element is near the start; the rest is never needed unless
    // the file is compressed.
    const QByteArray head = device->seek(0) ? device->peek(256 * 1024) : QByteArray();
    const QSize drawn = SvgPictureSize(head.startsWith("\x1f\x8b") ? SvgText(device->read(kMaxSvgBytes + 1), &why) : head);
    if (!drawn.isValid()) {
      setError(error, QStringLiteral("The SVG picture cannot be read."));
      return false;
    }
    if (width) *width = drawn.width();
    if (height) *height = drawn.height();
    return true;
  }
  const QSize s = reader.size();
  if (!s.isValid()) {
    // Some handlers only know the size after decoding.
    QImage img;
    if (!device->seek(0) || !LoadPictureData(device->readAll(), &img, error)) return false;
    if (width) *width = img.width();
    if (height) *height = img.height();
    return true;
  }
  if (width) *width = s.width();
  if (height) *height = s.height();
  return true;
}

bool ReadPictureSize(const QString& path, int* width, int* height, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    setError(error, QStringLiteral("File not found: %1").arg(path));
    return false;
  }
  return ReadPictureSizeFrom(&file, width, height, error);
}

bool SaveGif(const QImage& image, const QString& path, QString* error) {
  return hasPixels(image, error) && writeAtomically(path, error, gifOf(image));
}

bool SaveGifKeyed(const QImage& image, QRgb key, const QString& path, QString* error) {
  return hasPixels(image, error) && writeAtomically(path, error, gifOf(image, &key));
}

bool SaveGifWithKey(const QImage& image, QRgb key, const QString& path, QString* error) {
  return hasPixels(image, error) && writeAtomically(path, error, gifOf(image, &key, false));
}

bool SavePng(const QImage& image, const QString& path, QString* error) {
  return saveWithQt(pngImage(image), path, "png", -1, error);
}

bool EncodeGif(const QImage& image, QByteArray* bytes, QString* error) {
  return hasPixels(image, error) && encode(bytes, error, gifOf(image));
}

bool EncodeGifWithKey(const QImage& image, QRgb key, QByteArray* bytes, QString* error) {
  return hasPixels(image, error) && encode(bytes, error, gifOf(image, &key, false));
}

bool EncodePng(const QImage& image, QByteArray* bytes, QString* error) {
  const QImage img = pngImage(image);
  if (!hasPixels(img, error)) return false;
  const QImage stamped = at96dpi(img);
  return encode(bytes, error,
                [&](QBuffer& file, QString* why) { return writeWithQt(stamped, "png", -1, file, why); });
}

bool SaveJpeg(const QImage& image, const QString& path, int quality, QString* error) {
  if (image.isNull()) return saveWithQt(image, path, "jpeg", quality, error);
  // Over white by hand: each colour is its premultiplied value plus the
  // white that shows through, 255 - alpha.
  const QImage pm = PremultipliedArgb32(image);
  QImage flat(image.size(), QImage::Format_RGB32);
  if (flat.isNull() || pm.isNull()) return saveWithQt(QImage(), path, "jpeg", quality, error);
  for (int y = 0; y < pm.height(); ++y) {
    const quint32* from = reinterpret_cast<const quint32*>(pm.constScanLine(y));
    quint32* to = reinterpret_cast<quint32*>(flat.scanLine(y));
    for (int x = 0; x < pm.width(); ++x) {
      const quint32 p = from[x], white = 255 - (p >> 24);
      const auto over = [&](int shift) { return std::min(255u, ((p >> shift) & 0xFFu) + white) << shift; };
      to[x] = 0xFF000000u | over(16) | over(8) | over(0);
    }
  }
  flat.setDotsPerMeterX(image.dotsPerMeterX());
  flat.setDotsPerMeterY(image.dotsPerMeterY());
  return saveWithQt(flat, path, "jpeg", std::clamp(quality, 0, 100), error);
}

bool SaveBmp(const QImage& image, const QString& path, QString* error) {
  return saveWithQt(image, path, "bmp", -1, error);
}

bool SavePicture(const QImage& image, const QString& path, PictureFormat format, QString* error,
                 int jpegQuality) {
  switch (format) {
    case PictureFormat::Gif: return SaveGif(image, path, error);
    case PictureFormat::Png: return SavePng(image, path, error);
    case PictureFormat::Jpeg: return SaveJpeg(image, path, jpegQuality, error);
    case PictureFormat::Bmp: return SaveBmp(image, path, error);
    default:
      setError(error, QStringLiteral("Unsupported picture format for saving: %1").arg(path));
      return false;
  }
}

bool SavePictureByExt(const QImage& image, const QString& path, QString* error, int jpegQuality) {
  return SavePicture(image, path, PictureFormatFromExt(path), error, jpegQuality);
}

QImage ApplyKeyColor(const QImage& image, unsigned int keyRgb) {
  QImage img = StraightArgb32(image);
  const QRgb key = keyRgb & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = key;  // alpha 0, RGB kept
  }
  return img;
}

}  // namespace tavolin
