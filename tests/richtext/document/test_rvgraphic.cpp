#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace tavolin;

namespace {

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&out, format)) << format;
  return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(RVPictureFile, KeepsConvertsAndRefusesPicturesTable) {
  QTemporaryDir dir;
  const QString at = dir.path() + QLatin1Char('/');
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  const QByteArray png = encoded(picture, "PNG"), bmp = encoded(picture, "BMP"), jpg = encoded(picture, "JPG"),
                   ppm = encoded(picture, "PPM");
  writeFile(at + "p.png", png);
  writeFile(at + "p.bmp", bmp);
  writeFile(at + "p.jpg", jpg);
  writeFile(at + "p.ppm", ppm);
  writeFile(at + "text.png", "hello");
  // A PNG whose pixel data is damaged: its size is known, it cannot be shown.
  QByteArray damaged = png;
  const qsizetype idat = damaged.indexOf("IDAT");
  ASSERT_GT(idat, 0);
  for (qsizetype i = idat + 4; i < idat + 10; ++i) damaged[i] = char(~damaged[i]);
  writeFile(at + "damaged.png", damaged);
  // A GIF whose one 2 x 2 frame sits on a logical screen of 8194 x 2: Qt's
  // reader gives the frame's size, its decoder the screen's.
  writeFile(at + "screen.gif", QByteArray::fromHex("47494638396102200200800000000000ffffff2c0000000002000200"
                                                   "0002024c01003b"));

  struct Case {
    const char* file;
    qint64 maxBytes, maxPixels;
    bool decode;
    TRVPictureFile::Status status;
    QByteArray graphicClass;
  };
  const Case cases[] = {
      {"p.png", 1 << 20, 35, true, TRVPictureFile::Read, "TPNGObject"},
      {"p.bmp", 1 << 20, 35, false, TRVPictureFile::Read, "TBitmap"},
      {"p.jpg", 1 << 20, 35, true, TRVPictureFile::Read, "TJPEGImage"},
      {"p.ppm", 1 << 20, 35, false, TRVPictureFile::Read, "TPNGObject"},
      {"p.png", 1 << 20, 34, true, TRVPictureFile::TooManyPixels, ""},
      {"p.png", png.size() - 1, 35, true, TRVPictureFile::TooManyBytes, ""},
      {"p.png", png.size(), 35, true, TRVPictureFile::Read, "TPNGObject"},
      {"text.png", 1 << 20, 35, true, TRVPictureFile::NotAPicture, ""},
      {"damaged.png", 1 << 20, 35, false, TRVPictureFile::Read, "TPNGObject"},
      {"damaged.png", 1 << 20, 35, true, TRVPictureFile::CannotDecode, ""},
      {"missing.png", 1 << 20, 35, true, TRVPictureFile::CannotOpen, ""},
      {"screen.gif", 1 << 20, 256, true, TRVPictureFile::TooManyPixels, ""},
      {"screen.gif", 1 << 20, 256, false, TRVPictureFile::TooManyPixels, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " decode " << c.decode << " bytes " << c.maxBytes);
    const TRVPictureFile r = ReadRVPictureFile(at + c.file, c.maxBytes, c.maxPixels, c.decode);
    EXPECT_EQ(r.status, c.status);
    if (c.status == TRVPictureFile::CannotOpen || c.status == TRVPictureFile::CannotDecode) {
      EXPECT_FALSE(r.error.isEmpty());
    }
    if (c.status != TRVPictureFile::Read) {
      EXPECT_TRUE(r.graphic.IsEmpty());
      continue;
    }
    EXPECT_EQ(r.size, QSize(7, 5));
    EXPECT_EQ(r.graphic.ClassName, c.graphicClass);
    QFile f(at + c.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The four formats keep the file byte for byte; others are kept as PNG.
    if (QByteArray(c.file).endsWith(".ppm")) {
      EXPECT_TRUE(r.graphic.Data.startsWith("\x89PNG"));
      EXPECT_EQ(r.graphic.Size(), QSize(7, 5));
    } else {
      EXPECT_EQ(r.graphic.Data, bytes);
    }
    EXPECT_EQ(r.image.isNull(), !c.decode && !QByteArray(c.file).endsWith(".ppm"));
  }
}

TEST(RVPictureFile, InvalidPictureBytesComeFromTheStyleSheetOrAWhiteSquare) {
  TRVStyle style;
  QImage fromStyle;
  ASSERT_TRUE(fromStyle.loadFromData(InvalidPictureBytes(&style, 16, "PNG"), "PNG"));
  EXPECT_EQ(fromStyle.size(), style.InvalidPicture().size());
  QImage square;
  const QByteArray bmp = InvalidPictureBytes(nullptr, 16, "BMP");
  ASSERT_TRUE(bmp.startsWith("BM"));
  ASSERT_TRUE(square.loadFromData(bmp, "BMP"));
  EXPECT_EQ(square.size(), QSize(16, 16));
  EXPECT_EQ(square.pixel(8, 8), qRgb(255, 255, 255));
  EXPECT_TRUE(EncodedImage(QImage(), "PNG").isEmpty());
}
