/*
 * Tests how pictures are saved and loaded through PictureFile. GIF output is checked twice: once
 * by loading it back with LoadPicture, and once by reading the written file with giflib for
 * palette size, transparent index, where the key colour sits and whether the bytes repeat exactly.
 * Other tests cover saving by extension and JPEG quality. They also check that broken or missing
 * files report errors and that failed saves leave an existing file untouched. The rest cover
 * format detection from names and signatures, icon loading, and SVG sizes counted at 96 pixels an
 * inch. Each test writes only into its own folder from test::makeTempDir.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/PictureFile.h"

#include <QFile>
#include <QImage>
#include <QSet>

#include <gif_lib.h>

using namespace tavolin;

namespace {

// Cycles an index k through the pixels in row order, modulo `colours`, and derives each opaque
// colour from k. With w = 40 and colours = 200, pixel (5, 1) has k = 45, so its colour is (1665 &
// 255, 4095 & 255, 591 & 255) = (129, 255, 79).
QImage checker(int w, int h, int colours) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = (y * w + x) % colours;
      img.setPixel(x, y, qRgb((k * 37) & 255, (k * 91) & 255, (k * 13 + k / 7) & 255));
    }
  return img;
}

// Reads the GIF with giflib itself, to check what we wrote at the byte level.
struct GifInfo {
  // These defaults remain when the file cannot be opened or read: no colours, transparentIndex -1
  // meaning no transparent slot, and a size of 0 x 0.
  int colorCount = 0;
  int transparentIndex = -1;
  int width = 0, height = 0;
};

// Reads the whole file with DGifSlurp, then takes the screen size, the global colour map's count
// and the first image's graphics control block. Every failure after the open still reaches
// DGifCloseFile, and any failure returns the defaults.
GifInfo inspectGif(const QString& path) {
  GifInfo info;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &err);
  if (!gif) return info;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    info.width = gif->SWidth;
    info.height = gif->SHeight;
    info.colorCount = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) info.transparentIndex = gcb.TransparentColor;
  }
  DGifCloseFile(gif, &err);
  return info;
}

}  // namespace

// 200 opaque colours plus one transparent entry fit one palette, so every opaque pixel must come
// back exactly. The palette is expected to be padded to 256 entries, with the transparent entry
// placed right after the opaque ones at index 200.
TEST(PictureFileGif, ExactPaletteRoundTripKeepsColoursAndTransparency) {
  const QString dir = test::makeTempDir("gif");
  QImage img = checker(40, 30, 200);
  for (int x = 0; x < 40; ++x) img.setPixel(x, 0, qRgba(0, 0, 0, 0));  // transparent top row
  const QString path = dir + "exact.gif";
  QString error;
  ASSERT_TRUE(SaveGif(img, path, &error)) << error.toStdString();

  QImage back;
  PictureFormat fmt = PictureFormat::Unknown;
  ASSERT_TRUE(LoadPicture(path, &back, &error, &fmt)) << error.toStdString();
  EXPECT_EQ(fmt, PictureFormat::Gif);
  ASSERT_EQ(back.size(), img.size());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Only alpha is checked for the clear row, since the colour channels of a transparent pixel
      // are not required to survive.
      if (y == 0) {
        EXPECT_EQ(qAlpha(back.pixel(x, y)), 0) << x;
      } else {
        ASSERT_EQ(back.pixel(x, y), img.pixel(x, y)) << x << "," << y;
      }
    }
  const GifInfo info = inspectGif(path);
  EXPECT_EQ(info.colorCount, 256);
  EXPECT_EQ(info.transparentIndex, 200);  // after the 200 opaque colours
}

// After ApplyKeyColor turns magenta transparent, the transparent palette slot must still hold
// magenta's RGB. The one opaque pixel, at (3, 3), is expected to use palette index 0.
TEST(PictureFileGif, KeyColourStaysInTheTransparentSlot) {
  const QString dir = test::makeTempDir("gifkey");
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(qRgb(255, 0, 255));
  img.setPixel(3, 3, qRgb(10, 20, 30));
  const QString path = dir + "key.gif";
  ASSERT_TRUE(SaveGif(ApplyKeyColor(img, qRgb(255, 0, 255)), path));

  int err = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &err);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  GraphicsControlBlock gcb;
  ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &gcb), GIF_OK);
  ASSERT_GE(gcb.TransparentColor, 0);
  const GifColorType c = gif->SColorMap->Colors[gcb.TransparentColor];
  EXPECT_EQ(c.Red, 255);
  EXPECT_EQ(c.Green, 0);
  EXPECT_EQ(c.Blue, 255);
  // RasterBits is row-major, so pixel (3, 3) of an 8-pixel-wide image is at 3 * 8 + 3 = 27.
  EXPECT_EQ(gif->SavedImages[0].RasterBits[3 * 8 + 3], 0);  // the only opaque colour
  DGifCloseFile(gif, &err);
}

// A 128 x 128 ramp has too many colours for one palette, so it is quantised. Each opaque pixel may
// differ from the original by at most 80 in summed channels, and between 129 and 255 distinct
// colours are allowed. The clear square must come back fully clear, using index 255, the last
// slot.
TEST(PictureFileGif, ManyColoursAreQuantisedWithTransparencyIntact) {
  const QString dir = test::makeTempDir("gifq");
  QImage img(128, 128, QImage::Format_ARGB32);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) img.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) & 255));
  // A transparent square in the middle.
  for (int y = 40; y < 60; ++y)
    for (int x = 40; x < 60; ++x) img.setPixel(x, y, qRgba(0, 0, 0, 0));
  const QString path = dir + "many.gif";
  ASSERT_TRUE(SaveGif(img, path));

  QImage back;
  ASSERT_TRUE(LoadPicture(path, &back));
  QSet<QRgb> colours;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const bool inside = x >= 40 && x < 60 && y >= 40 && y < 60;
      const QRgb p = back.pixel(x, y);
      if (inside) {
        ASSERT_EQ(qAlpha(p), 0) << x << "," << y;
      } else {
        ASSERT_EQ(qAlpha(p), 255) << x << "," << y;
        colours.insert(p);
        const QRgb o = img.pixel(x, y);
        // Median cut of a smooth ramp stays close to the original.
        EXPECT_LE(std::abs(qRed(p) - qRed(o)) + std::abs(qGreen(p) - qGreen(o)) +
                      std::abs(qBlue(p) - qBlue(o)),
                  80)
            << x << "," << y;
      }
    }
  EXPECT_LE(colours.size(), 255);
  EXPECT_GT(colours.size(), 128);
  const GifInfo info = inspectGif(path);
  EXPECT_EQ(info.transparentIndex, 255);
}

// Saving the same picture twice must give identical bytes, so quantisation and palette order may
// depend only on the pixels. 1000 indices over 2500 pixels force quantisation.
TEST(PictureFileGif, SameInputGivesSameBytes) {
  const QString dir = test::makeTempDir("gifdet");
  const QImage img = checker(50, 50, 1000);
  ASSERT_TRUE(SaveGif(img, dir + "a.gif"));
  ASSERT_TRUE(SaveGif(img, dir + "b.gif"));
  QFile a(dir + "a.gif"), b(dir + "b.gif");
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
}

// Alpha 127 becomes transparent and 128 becomes opaque, which puts the cut between them. An opaque
// result keeps the pixel's RGB unchanged.
TEST(PictureFileGif, HalfTransparentPixelsBecomeOpaqueOrTransparent) {
  const QString dir = test::makeTempDir("gifhalf");
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(200, 100, 50, 127));
  img.setPixel(1, 0, qRgba(200, 100, 50, 128));
  ASSERT_TRUE(SaveGif(img, dir + "h.gif"));
  QImage back;
  ASSERT_TRUE(LoadPicture(dir + "h.gif", &back));
  EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
  EXPECT_EQ(back.pixel(1, 0), qRgb(200, 100, 50));
}

// Each extension chooses the format, and the written file must be recognised as that format from
// its contents. Loading must give ARGB32 at kDotsPerMeter96. JPEG may be off by 8 per channel. PNG
// and GIF keep the clear corner, while BMP and JPEG return it opaque. The upper-case ".JPG" checks
// that the extension match ignores case.
TEST(PictureFileSave, FormatsRoundTripByExtension) {
  const QString dir = test::makeTempDir("fmt");
  QImage img(16, 12, QImage::Format_ARGB32);
  img.fill(qRgb(0, 128, 255));
  img.setPixel(0, 0, qRgba(255, 0, 0, 0));
  struct Case {
    const char* name;
    PictureFormat format;
    bool keepsAlpha;
    int tolerance;
  };
  const Case cases[] = {{"a.png", PictureFormat::Png, true, 0},
                        {"a.bmp", PictureFormat::Bmp, false, 0},
                        {"a.JPG", PictureFormat::Jpeg, false, 8},
                        {"a.gif", PictureFormat::Gif, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir + c.name;
    QString error;
    ASSERT_TRUE(SavePictureByExt(img, path, &error)) << error.toStdString();
    EXPECT_EQ(PictureFormatOfFile(path), c.format);
    QImage back;
    PictureFormat f;
    ASSERT_TRUE(LoadPicture(path, &back, &error, &f)) << error.toStdString();
    EXPECT_EQ(f, c.format);
    EXPECT_EQ(back.format(), QImage::Format_ARGB32);
    EXPECT_EQ(back.dotsPerMeterX(), kDotsPerMeter96);
    const QRgb mid = back.pixel(8, 6);
    EXPECT_LE(std::abs(qRed(mid) - 0), c.tolerance);
    EXPECT_LE(std::abs(qGreen(mid) - 128), c.tolerance);
    EXPECT_LE(std::abs(qBlue(mid) - 255), c.tolerance);
    if (c.keepsAlpha) EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    else EXPECT_EQ(qAlpha(back.pixel(0, 0)), 255);
  }
  // JPEG lays transparency over white rather than black.
  QImage clear(8, 8, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  ASSERT_TRUE(SaveJpeg(clear, dir + "w.jpg", 95));
  QImage back;
  ASSERT_TRUE(LoadPicture(dir + "w.jpg", &back));
  EXPECT_GT(qRed(back.pixel(4, 4)), 245);
}

// On a 4096-index picture, quality 10 must give a strictly smaller file than quality 95.
TEST(PictureFileSave, LowerJpegQualityGivesSmallerFile) {
  const QString dir = test::makeTempDir("q");
  const QImage img = checker(64, 64, 4096);
  ASSERT_TRUE(SaveJpeg(img, dir + "hi.jpg", 95));
  ASSERT_TRUE(SaveJpeg(img, dir + "lo.jpg", 10));
  EXPECT_LT(QFile(dir + "lo.jpg").size(), QFile(dir + "hi.jpg").size());
}

// The cases are plain text, a GIF cut after its screen size, a PNG cut just after its signature,
// and an empty JPEG. Each must fail with a non-empty error, and the image, which starts non-null,
// must come back null.
TEST(PictureFileErrors, BrokenAndMissingFilesReportErrors) {
  const QString dir = test::makeTempDir("bad");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"text.gif", "this is not a picture"},
      {"cut.gif", QByteArray("GIF89a\x10\x00\x10\x00", 10)},
      {"cut.png", QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)},
      {"empty.jpg", QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile f(dir + c.name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    QImage img(1, 1, QImage::Format_ARGB32);
    QString error;
    EXPECT_FALSE(LoadPicture(dir + c.name, &img, &error));
    EXPECT_TRUE(img.isNull());
    EXPECT_FALSE(error.isEmpty());
  }
  // A path that does not exist must also give a non-empty error.
  QString error;
  QImage img;
  EXPECT_FALSE(LoadPicture(dir + "missing.png", &img, &error));
  EXPECT_FALSE(error.isEmpty());
}

// A null image, an unsupported extension and a folder that does not exist must all fail. The
// existing k.png must stay byte for byte as before, even after SaveGif is aimed at it, and no
// .tiff file may be created.
TEST(PictureFileErrors, FailedSavesLeaveTheOldFileWhole) {
  const QString dir = test::makeTempDir("keep");
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(SavePng(img, dir + "k.png"));
  const QByteArray before = [&] {
    QFile f(dir + "k.png");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  QString error;
  EXPECT_FALSE(SavePng(QImage(), dir + "k.png", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(SaveGif(QImage(), dir + "k.png", &error));
  EXPECT_FALSE(SavePictureByExt(img, dir + "k.tiff", &error));
  EXPECT_FALSE(SaveGif(img, dir + "no/such/folder/x.gif", &error));
  QFile f(dir + "k.png");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  EXPECT_FALSE(QFile::exists(dir + "k.tiff"));
}

// Extension checks ignore case and any folder, but a bare "gif" with no dot is Unknown. Data
// checks look at the leading bytes. PictureFormatExt returns the extension with its dot.
TEST(PictureFileFormats, ExtensionsAndSignatures) {
  EXPECT_EQ(PictureFormatFromExt("a/b.JPEG"), PictureFormat::Jpeg);
  EXPECT_EQ(PictureFormatFromExt("x.Gif"), PictureFormat::Gif);
  EXPECT_EQ(PictureFormatFromExt("x.ico"), PictureFormat::Ico);
  EXPECT_EQ(PictureFormatFromExt("x.txt"), PictureFormat::Unknown);
  EXPECT_EQ(PictureFormatFromExt("gif"), PictureFormat::Unknown);
  EXPECT_EQ(PictureFormatFromData("GIF87a..."), PictureFormat::Gif);
  EXPECT_EQ(PictureFormatFromData("BM\x10"), PictureFormat::Bmp);
  EXPECT_EQ(PictureFormatFromData(QByteArray("\0\0\1\0", 4)), PictureFormat::Ico);
  EXPECT_EQ(PictureFormatFromData("hello"), PictureFormat::Unknown);
  EXPECT_EQ(PictureFormatExt(PictureFormat::Jpeg), ".jpg");
}

// The icon is written by Qt's own "ico" writer. LoadPicture, given a null error pointer, must
// report Ico and keep both the green and the clear corner. ReadPictureSize must read 16 x 16.
TEST(PictureFileFormats, IconsLoad) {
  const QString dir = test::makeTempDir("ico");
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(qRgba(0, 255, 0, 255));
  img.setPixel(0, 0, qRgba(0, 0, 0, 0));
  ASSERT_TRUE(img.save(dir + "i.ico", "ico"));
  QImage back;
  PictureFormat f;
  ASSERT_TRUE(LoadPicture(dir + "i.ico", &back, nullptr, &f));
  EXPECT_EQ(f, PictureFormat::Ico);
  EXPECT_EQ(back.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
  int w = 0, h = 0;
  EXPECT_TRUE(ReadPictureSize(dir + "i.ico", &w, &h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
}

// A drawing's size is the one a browser gives a picture of it: CSS counts 96
// pixels an inch, where Qt's own reader counts 90.
TEST(PictureFileFormats, DrawingsHaveTheSizeABrowserDrawsThem) {
  // Worked sizes: 2in = 192 and 0.5in = 48; 72pt = 1in = 96; 2.54cm = 96 and 10mm = 37.8, expected
  // as 38; 3pc = 36pt = 48; a unitless 20 stays 20. With one side given and a viewBox of 40 x 10,
  // the other side follows the ratio: 96 * 10 / 40 = 24. A viewBox alone gives its own size, and a
  // percentage width is expected to give 300 x 150.
  const QString dir = test::makeTempDir("svgsize");
  const struct {
    const char* root;
    int width, height;
  } cases[] = {
      {"width=\"2in\" height=\"0.5in\"", 192, 48},
      {"width=\"72pt\" height=\"36pt\"", 96, 48},
      {"width=\"2.54cm\" height=\"10mm\"", 96, 38},
      {"width=\"3pc\" height=\"20\"", 48, 20},
      {"width=\"1in\" viewBox=\"0 0 40 10\"", 96, 24},
      {"height=\"18pt\" viewBox=\"0 0 40 10\"", 96, 24},
      {"viewBox=\"0 0 70 20\"", 70, 20},
      {"width=\"50%\"", 300, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    const QByteArray svg = QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.root +
                           "><rect width=\"10\" height=\"10\"/></svg>";
    EXPECT_EQ(SvgPictureSize(svg), QSize(c.width, c.height));
    QFile f(dir + "d.svg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(svg);
    f.close();
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPictureSize(dir + "d.svg", &w, &h));
    EXPECT_EQ(QSize(w, h), QSize(c.width, c.height));
  }
  // An svg element that is not the root, or text that is not XML, gives an invalid size.
  EXPECT_FALSE(SvgPictureSize("<html><svg width=\"10\" height=\"10\"/></html>").isValid());
  EXPECT_FALSE(SvgPictureSize("not a drawing").isValid());
}

// SaveGifKeyed declares the key colour's transparent slot even when no pixel uses it; with one
// colour present, the key lands at index 1. Once a pixel does have the key colour, that pixel
// loads clear and the others keep their colour.
TEST(PictureFileGif, DeclaredKeyIsWrittenEvenWhenUnused) {
  const QString dir = test::makeTempDir("gifdecl");
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(qRgb(1, 2, 3));
  ASSERT_TRUE(SaveGifKeyed(img, qRgb(255, 0, 255), dir + "u.gif"));
  const GifInfo unused = inspectGif(dir + "u.gif");
  EXPECT_EQ(unused.transparentIndex, 1);
  img.setPixel(2, 2, qRgb(255, 0, 255));
  ASSERT_TRUE(SaveGifKeyed(img, qRgb(255, 0, 255), dir + "k.gif"));
  QImage back;
  ASSERT_TRUE(LoadPicture(dir + "k.gif", &back));
  EXPECT_EQ(qAlpha(back.pixel(2, 2)), 0);
  EXPECT_EQ(back.pixel(1, 1), qRgb(1, 2, 3));
}

// SaveGifWithKey picks transparent pixels by alpha, not by colour. An opaque magenta pixel stays
// magenta, while the clear pixel and the one below half opacity load clear. In the second file the
// colours are (1, 2, 3) and opaque magenta, so the declared transparent slot comes after them, at
// index 2.
TEST(PictureFileGif, KeyByAlphaKeepsOpaquePixelsOfTheKeyColour) {
  const QString dir = test::makeTempDir("gifalphakey");
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(qRgb(1, 2, 3));
  img.setPixel(1, 1, qRgb(255, 0, 255));        // opaque, the key's colour
  img.setPixel(2, 2, qRgba(255, 0, 255, 0));    // clear
  img.setPixel(3, 3, qRgba(9, 9, 9, 100));      // less than half opaque
  ASSERT_TRUE(SaveGifWithKey(img, qRgb(255, 0, 255), dir + "a.gif"));
  QImage back;
  ASSERT_TRUE(LoadPicture(dir + "a.gif", &back));
  EXPECT_EQ(back.pixel(1, 1), qRgb(255, 0, 255));
  EXPECT_EQ(qAlpha(back.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(back.pixel(3, 3)), 0);
  EXPECT_EQ(back.pixel(0, 0), qRgb(1, 2, 3));
  const GifInfo info = inspectGif(dir + "a.gif");
  ASSERT_GE(info.transparentIndex, 0);
  // Declared with the key's colour even with nothing of that colour clear.
  img.setPixel(2, 2, qRgb(1, 2, 3));
  img.setPixel(3, 3, qRgb(1, 2, 3));
  ASSERT_TRUE(SaveGifWithKey(img, qRgb(255, 0, 255), dir + "b.gif"));
  const GifInfo unused = inspectGif(dir + "b.gif");
  EXPECT_EQ(unused.transparentIndex, 2);
  ASSERT_TRUE(LoadPicture(dir + "b.gif", &back));
  EXPECT_EQ(back.pixel(1, 1), qRgb(255, 0, 255));
}
