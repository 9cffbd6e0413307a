#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichTextEdit.h"
#include "platform/PictureFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <functional>

#include "common/MetafileBuilder.h"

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
  // A bitmap whose last row is cut off: refused, kept or not, as its header
  // would have it decoded at its full size whatever its bits hold.
  const QByteArray shortBmp = bmp.left(bmp.size() - 20);
  writeFile(at + "short.bmp", shortBmp);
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
      {"short.bmp", 1 << 20, 35, true, TRVPictureFile::CannotDecode, ""},
      {"short.bmp", 1 << 20, 35, false, TRVPictureFile::CannotDecode, ""},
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
  // Such a bitmap held in a document (read from a file or pasted) is not
  // decoded either; the whole one is.
  EXPECT_FALSE(TRVGraphic("TBitmap", shortBmp).CanDecode());
  EXPECT_TRUE(TRVGraphic("TBitmap", shortBmp).ToImage().isNull());
  EXPECT_TRUE(TRVGraphic("TBitmap", bmp).CanDecode());
  EXPECT_EQ(TRVGraphic("TBitmap", bmp).ToImage().size(), QSize(7, 5));
  // Pasted or dropped, it is refused with the reason.
  std::unique_ptr<TRVGraphic> graphic;
  QString error;
  EXPECT_FALSE(TCustomRichTextEdit::ReadPicture(shortBmp, graphic, error));
  EXPECT_FALSE(graphic);
  EXPECT_EQ(error, PictureBitsShortText());
  ASSERT_TRUE(TCustomRichTextEdit::ReadPicture(bmp, graphic, error)) << error.toStdString();
  EXPECT_EQ(graphic->ClassName, "TBitmap");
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

// A metafile drawn on the screen or into a picture is drawn once at the
// device pixels it covers and reused; printers and recordings get the
// vectors.
TEST(RVGraphicMetafile, DrawnOnceAtItsShownSizeAndReused) {
  // 80 x 80 pixels, black on its lower half.
  const QByteArray emf =
      test::EmfBuilder(QRect(0, 0, 2117, 2117)).solidBrush(0, 1).rectangle(0, 40, 80, 80).bytes();
  const TRVGraphic g("TMetafile", emf);
  // Black where the lower half is shown, nothing where the upper half is.
  const auto expectShown = [](const QImage& img, const QRectF& r, const char* where) {
    const QRect ink = QRectF(r.x() + r.width() * 0.1, r.y() + r.height() * 0.6, r.width() * 0.8, r.height() * 0.3)
                          .toAlignedRect();
    const QRect clean = QRectF(r.x() + r.width() * 0.1, r.y() + r.height() * 0.1, r.width() * 0.8, r.height() * 0.3)
                            .toAlignedRect();
    EXPECT_EQ(test::darkCount(img, ink), ink.width() * ink.height()) << where;
    EXPECT_EQ(test::darkCount(img, clean), 0) << where;
  };
  const auto draw = [&](QImage& img, const std::function<void(QPainter&)>& setup, const QRectF& target) {
    img.fill(Qt::white);
    QPainter p(&img);
    setup(p);
    EXPECT_TRUE(g.Draw(p, target));
  };
  const auto none = [](QPainter&) {};
  EXPECT_TRUE(g.ShownPicture().isNull());

  QImage screen(200, 200, QImage::Format_ARGB32_Premultiplied);
  draw(screen, none, QRectF(10, 10, 80, 80));
  expectShown(screen, QRectF(10, 10, 80, 80), "first paint");
  const QImage first = g.ShownPicture();
  ASSERT_EQ(first.size(), QSize(80, 80));
  // Painted again: the same picture, not drawn anew.
  draw(screen, none, QRectF(100, 50, 80, 80));
  expectShown(screen, QRectF(100, 50, 80, 80), "second paint");
  EXPECT_EQ(g.ShownPicture().cacheKey(), first.cacheKey());

  // Zoomed by the painter, and on a device of two pixels a point: drawn at
  // the device's pixels.
  draw(screen, [](QPainter& p) { p.scale(2, 2); }, QRectF(5, 5, 80, 80));
  expectShown(screen, QRectF(10, 10, 160, 160), "zoomed");
  EXPECT_EQ(g.ShownPicture().size(), QSize(160, 160));
  QImage retina(400, 400, QImage::Format_ARGB32_Premultiplied);
  retina.setDevicePixelRatio(2);
  draw(retina, none, QRectF(10, 10, 60, 60));
  expectShown(retina, QRectF(20, 20, 120, 120), "two pixels a point");
  EXPECT_EQ(g.ShownPicture().size(), QSize(120, 120));

  // Turned: played as vectors, the kept picture left as it was.
  const qint64 kept = g.ShownPicture().cacheKey();
  draw(screen, [](QPainter& p) { p.translate(100, 0), p.rotate(90); }, QRectF(10, 10, 80, 80));
  EXPECT_EQ(g.ShownPicture().cacheKey(), kept);
  // Lower half of the picture turned a quarter: on the left of where it is shown.
  EXPECT_EQ(test::darkCount(screen, QRect(14, 14, 24, 72)), 24 * 72);
  EXPECT_EQ(test::darkCount(screen, QRect(62, 14, 24, 72)), 0);

  // Larger than a screenful (a page through a picture at a printer's
  // resolution): played each time, nothing that large kept.
  QImage page(2100, 2100, QImage::Format_ARGB32_Premultiplied);
  draw(page, none, QRectF(0, 0, 2100, 2100));
  expectShown(page, QRectF(0, 0, 2100, 2100), "a page's worth");
  EXPECT_EQ(g.ShownPicture().cacheKey(), kept);

  // Recorded (as a printer would take it): vectors, played back anywhere.
  QPicture recording;
  {
    QPainter p(&recording);
    EXPECT_TRUE(g.Draw(p, QRectF(0, 0, 80, 80)));
  }
  EXPECT_EQ(g.ShownPicture().cacheKey(), kept);
  screen.fill(Qt::white);
  {
    QPainter p(&screen);
    p.scale(2, 2);
    p.drawPicture(0, 0, recording);
  }
  expectShown(screen, QRectF(0, 0, 160, 160), "recorded");

  // New data: drawn anew.
  TRVGraphic changed("TMetafile", emf);
  QImage small(100, 100, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::white);
  {
    QPainter p(&small);
    EXPECT_TRUE(changed.Draw(p, QRectF(0, 0, 80, 80)));
  }
  const qint64 before = changed.ShownPicture().cacheKey();
  QByteArray stream;
  RVFSavePictureBinary(stream, TRVGraphic("TMetafile", test::EmfBuilder(QRect(0, 0, 2117, 2117))
                                                            .solidBrush(0, 1)
                                                            .rectangle(0, 0, 80, 40)
                                                            .bytes()));
  qsizetype pos = 0;
  ASSERT_TRUE(RVFLoadPictureBinary(stream, pos, changed));
  EXPECT_TRUE(changed.ShownPicture().isNull());
  small.fill(Qt::white);
  {
    QPainter p(&small);
    EXPECT_TRUE(changed.Draw(p, QRectF(0, 0, 80, 80)));
  }
  EXPECT_NE(changed.ShownPicture().cacheKey(), before);
  EXPECT_EQ(test::darkCount(small, QRect(8, 8, 64, 24)), 64 * 24);
  EXPECT_EQ(test::darkCount(small, QRect(8, 48, 64, 24)), 0);
}
