// Pictures too large to decode: every reader refuses them before decoding,
// with the same reason, while their size can still be read.
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/ImageAllocationLimit.h"
#include "platform/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <memory>

using namespace tavolin;

namespace {

quint32 crc32Of(const QByteArray& bytes) {
  quint32 c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= quint8(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray c(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), c.data());
  const QByteArray body = QByteArray(type) + data;
  c += body;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(crc32Of(body), crc.data());
  return c + crc;
}

// The header of a picture of the size, without its pixels.
QByteArray pngHeader(quint32 w, quint32 h) {
  QByteArray ihdr(13, '\0');
  qToBigEndian<quint32>(w, ihdr.data());
  qToBigEndian<quint32>(h, ihdr.data() + 4);
  ihdr[8] = 8;  // bits
  ihdr[9] = 2;  // RGB
  // Pixels of a first row only: the reader sees where the pixels start.
  const QByteArray row = QByteArray(1, '\0') + QByteArray(3 * 64, '\x40');
  const QByteArray idat = qCompress(row).mid(4);  // the zlib stream without Qt's length
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) +
         pngChunk("IEND", QByteArray());
}

QByteArray gifHeader(quint16 w, quint16 h) {
  QByteArray b("GIF89a");
  char t[2];
  qToLittleEndian<quint16>(w, t);
  b.append(t, 2);
  qToLittleEndian<quint16>(h, t);
  b.append(t, 2);
  b.append("\x80\x00\x00", 3);          // a global table of two colours
  b.append("\x00\x00\x00\xff\xff\xff", 6);
  b.append(",\x00\x00\x00\x00", 5);       // one image over the whole screen
  qToLittleEndian<quint16>(w, t);
  b.append(t, 2);
  qToLittleEndian<quint16>(h, t);
  b.append(t, 2);
  b.append("\x00\x02\x02\x4c\x01\x00;", 7);
  return b;
}

QByteArray bmpHeader(qint32 w, qint32 h) {
  QByteArray b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  qToLittleEndian<quint32>(54, b.data() + 10);
  qToLittleEndian<quint32>(40, b.data() + 14);
  qToLittleEndian<qint32>(w, b.data() + 18);
  qToLittleEndian<qint32>(h, b.data() + 22);
  qToLittleEndian<quint16>(1, b.data() + 26);
  qToLittleEndian<quint16>(24, b.data() + 28);
  return b;
}

}  // namespace

TEST(PictureLimits, PicturesTooLargeToDecodeSayWhyAndKeepTheirSize) {
  const QString dir = test::makeTempDir("huge");
  const struct {
    const char* name;
    QByteArray bytes;
    int w, h;
  } cases[] = {{"huge.png", pngHeader(10000, 10000), 10000, 10000},
               {"wide.gif", gifHeader(60000, 2000), 60000, 2000},
               {"huge.bmp", bmpHeader(9000, 9000), 9000, 9000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir + c.name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    const QString why = PictureTooLargeText(c.w, c.h);
    EXPECT_TRUE(why.contains(QStringLiteral("%1 x %2 pixels").arg(c.w).arg(c.h))) << why.toStdString();
    QImage image(5, 5, QImage::Format_ARGB32);
    QString error;
    EXPECT_FALSE(LoadPicture(path, &image, &error));
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(error, why);
    error.clear();
    EXPECT_FALSE(LoadPictureData(c.bytes, &image, &error));
    EXPECT_EQ(error, why);
    // What can be kept: the size, read from the header alone.
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPictureSize(path, &w, &h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  // The limit itself: 8192 x 8192 is the most a picture may have.
  EXPECT_TRUE(PictureSizeDecodable(8192, 8192));
  EXPECT_FALSE(PictureSizeDecodable(8192, 8193));
  EXPECT_FALSE(PictureSizeDecodable(-1, 5));
  // Pictures below it still load.
  QImage small(3, 2, QImage::Format_ARGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(SavePng(small, dir + "small.png"));
  QImage back;
  EXPECT_TRUE(LoadPicture(dir + "small.png", &back));
  EXPECT_EQ(back.size(), QSize(3, 2));
}

// A GIF whose small frame sits on a screen past the limit: the header check
// cannot see the size the decoder makes, so what it made is checked as well.
TEST(PictureLimits, ADecodedPicturePastTheLimitIsRefusedToo) {
  const QByteArray gif = QByteArray::fromBase64("R0lGODlhAgS+/4AAAAAAAP///ywAAAAAAgACAAIAAgABADs=");
  QImage image(5, 5, QImage::Format_ARGB32);
  QString error;
  const bool loaded = LoadPictureData(gif, &image, &error);
  if (loaded) {
    EXPECT_TRUE(PictureSizeDecodable(image.width(), image.height())) << image.width() << "x" << image.height();
  } else {
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(error.isEmpty());
  }
}

// A BMP whose pixels end before its last row is refused with its reason,
// from a file and from bytes alike: its header alone would have it decoded
// at its full size (a 4096 x 4096 picture of 64 MB from 12 KB). Only the
// last row's padding may be missing.
TEST(PictureLimits, BitmapsWhosePixelsEndEarlyAreRefused) {
  const auto bmp = [](qint32 w, qint32 h, int bpp, qint64 bytes, quint32 compression = 0) {
    QByteArray b = bmpHeader(w, h);
    qToLittleEndian<quint16>(quint16(bpp), b.data() + 28);
    qToLittleEndian<quint32>(compression, b.data() + 30);
    if (bpp <= 8) {  // a palette of grey
      for (int i = 0; i < (1 << bpp); ++i) b += QByteArray(3, char(i * 255 / ((1 << bpp) - 1))) + '\0';
      qToLittleEndian<quint32>(quint32(b.size()), b.data() + 10);
    }
    return b + QByteArray(bytes, '\x40');
  };
  // 101 pixels of 24 bits: rows of 303 bytes padded to 304.
  const qint64 row24 = 304;
  QByteArray core(26, '\0');  // the oldest header: 12 bytes, 16-bit sizes
  core[0] = 'B';
  core[1] = 'M';
  qToLittleEndian<quint32>(26, core.data() + 10);
  qToLittleEndian<quint32>(12, core.data() + 14);
  qToLittleEndian<quint16>(40, core.data() + 18);
  qToLittleEndian<quint16>(30, core.data() + 20);
  qToLittleEndian<quint16>(1, core.data() + 22);
  qToLittleEndian<quint16>(24, core.data() + 24);
  const struct {
    const char* name;
    QByteArray bytes;
    bool loads;
  } cases[] = {
      {"every row", bmp(101, 20, 24, row24 * 20), true},
      {"last row without its padding", bmp(101, 20, 24, row24 * 20 - 1), true},
      {"last row cut", bmp(101, 20, 24, row24 * 20 - 2), false},
      {"one row of 4096 x 4096", bmp(4096, 4096, 24, 4096 * 3), false},
      {"top-down, one row", bmp(4096, -4096, 24, 4096 * 3), false},
      {"sizes past any count of bytes", bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 64), false},
      {"8 bits, half the rows", bmp(64, 64, 8, 64 * 32), false},
      {"1 bit, every row", bmp(64, 64, 1, 8 * 64), true},
      {"oldest header, one row", core + QByteArray(120, '\x40'), false},
      {"oldest header, every row", core + QByteArray(120 * 30, '\x40'), true},
  };
  const QString dir = test::makeTempDir("shortbmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir + "p.bmp";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    EXPECT_EQ(BmpBitsComplete(c.bytes, c.bytes.size()), c.loads);
    EXPECT_EQ(BmpBitsComplete(c.bytes.left(64), c.bytes.size()), c.loads) << "from the header and the size alone";
    EXPECT_EQ(DecodedPictureBytes(c.bytes).isNull(), !c.loads) << "bytes a document holds";
    for (bool fromFile : {true, false}) {
      QImage image(5, 5, QImage::Format_ARGB32);
      QString error;
      const bool loaded = fromFile ? LoadPicture(path, &image, &error) : LoadPictureData(c.bytes, &image, &error);
      EXPECT_EQ(loaded, c.loads) << (fromFile ? "file" : "bytes");
      EXPECT_EQ(image.isNull(), !c.loads);
      if (!c.loads) {
        EXPECT_EQ(error, PictureBitsShortText());
      }
    }
  }
  // Other pictures and compressed bits are not this check's to refuse.
  EXPECT_TRUE(BmpBitsComplete(QByteArray("\x89PNG\r\n\x1a\n"), 8));
  EXPECT_TRUE(BmpBitsComplete(bmp(4096, 4096, 8, 16, 1), 16));
  EXPECT_TRUE(BmpBitsComplete(QByteArray("BM"), 2));
}

// Qt's limit on what an image reader allocates is one for the whole program:
// a reader that needs another limit has it for its read only, so that no
// later reader (and no test after it) meets a limit it did not choose.
TEST(PictureLimits, ReadersLeaveQtsAllocationLimitAsTheyFoundIt) {
  const int before = QImageReader::allocationLimit();
  struct Restore {
    int limit;
    ~Restore() { QImageReader::setAllocationLimit(limit); }
  } restore{before};
  QImage small(4, 3, QImage::Format_RGB32);
  small.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(small.save(&buffer, "PNG"));
  for (const int limit : {before, 7, 0}) {
    SCOPED_TRACE(limit);
    QImageReader::setAllocationLimit(limit);
    QImage image;
    QString error;
    ASSERT_TRUE(LoadPictureData(bytes, &image, &error)) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(QImageReader::allocationLimit(), limit);
  }
  // Nested and overlapping limits: the largest holds while any is set, 0
  // (no limit) above all; the last one gone puts back the first one's.
  QImageReader::setAllocationLimit(9);
  {
    auto outer = std::make_unique<ScopedImageAllocationLimit>(300);
    EXPECT_EQ(QImageReader::allocationLimit(), 300);
    auto inner = std::make_unique<ScopedImageAllocationLimit>(20);
    EXPECT_EQ(QImageReader::allocationLimit(), 300);
    outer.reset();
    EXPECT_EQ(QImageReader::allocationLimit(), 20);
    {
      const ScopedImageAllocationLimit none(0);
      EXPECT_EQ(QImageReader::allocationLimit(), 0);
    }
    EXPECT_EQ(QImageReader::allocationLimit(), 20);
    inner.reset();
  }
  EXPECT_EQ(QImageReader::allocationLimit(), 9);
}
