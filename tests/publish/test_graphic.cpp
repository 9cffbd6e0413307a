/*
 * Tests the gwGraphic picture helpers: mirroring, quarter and free rotation, resampling filters,
 * file resizing, fitting a size into a box, and drawing with a key colour. Most cases build small
 * pictures in memory and trace single pixels through the call. The file-level calls are checked by
 * saving, reloading and comparing size, format and alpha.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "publish/gwGraphic.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace tavolin;

namespace {

// Each pixel's red encodes its column and its green its row, so a moved pixel shows where it came
// from: (2, 1) holds (90, 50, 99). The values stay below 256 up to column and row 6. The picture
// is drawn as ARGB32 and converted to the requested format at the end.
QImage numbered(int w, int h, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 40 + 10, y * 40 + 10, 99));
  return img.convertToFormat(f);
}

}  // namespace

TEST(GraphicFlip, MirrorsAlongChosenAxes) {
  const QImage src = numbered(3, 2);
  struct Case {
    bool v, h;
    int sx, sy;  // source pixel that lands at (0, 0)
  };
  // The first flag mirrors top to bottom and the second left to right; both together put the far
  // corner at (0, 0).
  for (const Case& c : {Case{false, false, 0, 0}, Case{true, false, 0, 1},
                        Case{false, true, 2, 0}, Case{true, true, 2, 1}}) {
    const QImage out = FlipBitmap(c.v, c.h, src);
    EXPECT_EQ(out.size(), src.size());
    EXPECT_EQ(out.format(), src.format());
    EXPECT_EQ(out.pixel(0, 0), src.pixel(c.sx, c.sy)) << c.v << c.h;
  }
}

TEST(GraphicRotate90, QuarterTurnsMovePixels) {
  const QImage src = numbered(3, 2, QImage::Format_RGB888);
  const QImage q1 = Rotate90(90, src);
  EXPECT_EQ(q1.size(), QSize(2, 3));
  EXPECT_EQ(q1.pixel(0, 0), src.pixel(2, 0));  // top-left from the top-right
  EXPECT_EQ(q1.format(), QImage::Format_RGB888);
  const QImage q3 = Rotate90(270, src);
  EXPECT_EQ(q3.size(), QSize(2, 3));
  EXPECT_EQ(q3.pixel(0, 0), src.pixel(0, 1));  // top-left from the bottom-left
  const QImage q2 = Rotate90(180, src);
  EXPECT_EQ(q2.size(), QSize(3, 2));
  EXPECT_EQ(q2.pixel(0, 0), src.pixel(2, 1));
  // A full turn is accepted as a multiple of 90 and gives back an equal picture.
  const QImage q0 = Rotate90(360, src);
  EXPECT_EQ(q0, src);
}

TEST(GraphicRotate90, RejectsBadAnglesAndFormats) {
  const QImage src = numbered(3, 2);
  // Both errors are thrown as EBitmapError with these exact texts; an indexed picture is refused
  // even at a valid angle.
  try {
    Rotate90(45, src);
    FAIL() << "no error";
  } catch (const EBitmapError& e) {
    EXPECT_STREQ(e.what(), "Rotate90:  Angle not positive multiple of 90 degrees");
  }
  try {
    Rotate90(90, src.convertToFormat(QImage::Format_Indexed8));
    FAIL() << "no error";
  } catch (const EBitmapError& e) {
    EXPECT_STREQ(e.what(), "Can Rotate90 only 24-bit bitmap");
  }
}

TEST(GraphicRotateAnyAngle, ThirtyDegreesOfAHundredByFifty) {
  const QString dir = test::makeTempDir("rot");
  QImage src(100, 50, QImage::Format_RGB32);
  src.fill(qRgb(0, 0, 255));
  src.setPixel(0, 49, qRgb(0, 200, 0));  // bottom-left: the fill colour
  const QString path = dir + "r.png";
  int w = 0, h = 0;
  ASSERT_TRUE(RotateGraphicToFile(false, 30, src, PictureFormat::Png, path, &w, &h));
  // The turned box is 100 cos 30 + 50 sin 30 = 111.6 wide and 100 sin 30 + 50 cos 30 = 93.3 high,
  // which gives 112 x 93.
  EXPECT_EQ(w, 112);
  EXPECT_EQ(h, 93);
  QImage out;
  ASSERT_TRUE(LoadPicture(path, &out));
  ASSERT_EQ(out.size(), QSize(112, 93));
  // Corners take the bottom-left colour, transparent.
  for (QPoint p : {QPoint(0, 0), QPoint(111, 0), QPoint(0, 92), QPoint(111, 92)}) {
    EXPECT_EQ(qAlpha(out.pixel(p)), 0) << p.x() << "," << p.y();
    EXPECT_EQ(out.pixel(p) & 0xFFFFFF, 0x00C800u);
  }
  // The centre still comes from the blue source.
  EXPECT_EQ(out.pixel(56, 46), qRgb(0, 0, 255));

  // The same turn as JPEG has no alpha: the corners show the fill colour.
  ASSERT_TRUE(RotateGraphicToFile(false, 30, src, PictureFormat::Jpeg, dir + "r.jpg", &w, &h));
  ASSERT_TRUE(LoadPicture(dir + "r.jpg", &out));
  // JPEG loss allows only a margin here, not exact values.
  EXPECT_GT(qGreen(out.pixel(0, 0)), 180);
  EXPECT_LT(qBlue(out.pixel(0, 0)), 60);
}

TEST(GraphicRotateAnyAngle, TinyAngleLeavesPictureAlone) {
  const QImage src = numbered(3, 3);
  QImage dest;
  RotateBitmapAnyAngle(src, dest, 0.2);  // 3 x 0.2 < 1
  EXPECT_EQ(dest.size(), src.size());
  EXPECT_EQ(dest.pixel(2, 0), src.pixel(2, 0));
  QImage untouched(5, 5, QImage::Format_RGB32);
  untouched.fill(Qt::red);
  // An empty source leaves the destination unchanged rather than clearing it.
  RotateBitmapAnyAngle(QImage(), untouched, 1.0);
  EXPECT_EQ(untouched.size(), QSize(5, 5));
}

TEST(GraphicRotateFile, MirrorAndQuarterTurnKeepFormatAndTransparency) {
  const QString dir = test::makeTempDir("rotf");
  QImage src(4, 2, QImage::Format_ARGB32);
  src.fill(qRgb(255, 0, 0));
  src.setPixel(0, 0, qRgba(0, 0, 0, 0));  // transparent top-left
  src.setPixel(3, 0, qRgb(0, 0, 255));
  ASSERT_TRUE(SaveGif(src, dir + "s.gif"));
  int w = 0, h = 0;
  // Mirrored: the transparent pixel goes top-right; then 90 clockwise.
  ASSERT_TRUE(RotateGraphicFileToFile(true, 90, dir + "s.gif", dir + "t.gif", &w, &h));
  // The reported size is the turned one: 4 x 2 becomes 2 x 4.
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(PictureFormatOfFile(dir + "t.gif"), PictureFormat::Gif);
  QImage out;
  ASSERT_TRUE(LoadPicture(dir + "t.gif", &out));
  // After mirroring: (3,0) transparent, (0,0) blue. Clockwise: (x,y) -> (H-1-y, x).
  EXPECT_EQ(qAlpha(out.pixel(1, 3)), 0);
  EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(0, 2), qRgb(255, 0, 0));
  // A missing source makes the call return false.
  EXPECT_FALSE(RotateGraphicFileToFile(false, 90, dir + "missing.gif", dir + "u.gif", &w, &h));
}

TEST(GraphicResample, TriangleAtSameSizeIsExact) {
  const QImage src = numbered(10, 10, QImage::Format_ARGB32);
  QImage dest(10, 10, QImage::Format_ARGB32);
  // At equal size, the triangle filter takes each destination pixel only from its own source
  // pixel, so the copy is exact.
  ResampleBitmap(ResampleFilterProc[1], src, dest, ResampleFilterSupport[1]);
  EXPECT_EQ(dest, src);
}

TEST(GraphicResample, EveryFilterKeepsFlatColourAndTransparency) {
  QImage src(20, 20, QImage::Format_ARGB32);
  src.fill(qRgb(200, 100, 50));
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 20; ++x) src.setPixel(x, y, qRgba(0, 0, 0, 0));
  // Every filter is tried both enlarging to 40 x 30 and shrinking to 7 x 9.
  for (int f = 0; f < ResampleFilterCount; ++f) {
    SCOPED_TRACE(f);
    for (QSize size : {QSize(40, 30), QSize(7, 9)}) {
      QImage dest;
      ResampleGraphic(size.width(), size.height(), f, dest, src);
      ASSERT_EQ(dest.size(), size);
      EXPECT_EQ(dest.format(), QImage::Format_ARGB32);
      // Left edge is the colour, right edge transparent; no dark fringe at the
      // border because the work is premultiplied.
      const QRgb left = dest.pixel(0, size.height() / 2);
      EXPECT_EQ(qAlpha(left), 255);
      EXPECT_NEAR(qRed(left), 200, 2);
      EXPECT_NEAR(qGreen(left), 100, 2);
      EXPECT_EQ(qAlpha(dest.pixel(size.width() - 1, size.height() / 2)), 0);
      for (int x = 0; x < size.width(); ++x) {
        const QRgb p = dest.pixel(x, size.height() / 2);
        // Along the middle row, any pixel with more than a little alpha must keep its red near
        // 200. Had the transparent black half been mixed in unweighted, red near the seam would
        // sink toward 0.
        if (qAlpha(p) > 40) {
          EXPECT_NEAR(qRed(p), 200, 12) << x;
        }
      }
    }
  }
}

TEST(GraphicResample, KernelsMatchTheirFormulas) {
  struct Case {
    int filter;
    float x, expected;
  };
  // Worked values: filter 1 gives 1 - |x|, so 0.75 at 0.25. Filter 0 counts 0.5 as inside and -0.5
  // as outside. Filter 4 gives 2/3 at 0 and 1/48 at 1.5, and filters 5 and 6 fall to 0 at 1 and 2.
  const Case cases[] = {{0, 0.5f, 1.0f},     {0, -0.5f, 0.0f},  {1, 0.25f, 0.75f},
                        {2, 0.5f, 0.5f},     {3, 1.0f, 0.125f}, {4, 0.0f, 2.0f / 3.0f},
                        {4, 1.5f, 0.0208333f}, {5, 0.0f, 1.0f},  {5, 1.0f, 0.0f},
                        {6, 0.0f, 16.0f / 18.0f}, {6, 2.0f, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(ResampleFilterProc[c.filter](c.x), c.expected, 1e-4) << c.filter << " " << c.x;
  EXPECT_FLOAT_EQ(ResampleFilterSupport[5], 3.0f);
}

TEST(GraphicResample, NarrowSourcesAreStretched) {
  QImage src(2, 4, QImage::Format_ARGB32);
  src.fill(qRgb(0, 0, 0));
  src.setPixel(1, 0, qRgb(255, 255, 255));
  QImage dest(8, 4, QImage::Format_ARGB32);
  // The source is only 2 columns wide against a support of 3.
  ResampleBitmap(ResampleFilterProc[5], src, dest, 3.0f);
  ASSERT_EQ(dest.size(), QSize(8, 4));
  // A plain stretch copies pixels: no filter ringing, only the two colours.
  EXPECT_EQ(dest.pixel(7, 0), qRgb(255, 255, 255));
  EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 0, 0));
  QImage empty;
  // An empty source leaves the destination null.
  ResampleGraphic(5, 5, 1, empty, QImage());
  EXPECT_TRUE(empty.isNull());
}

TEST(GraphicResize, FilesKeepFormatAndGifGetsAtLeastTwoPixels) {
  const QString dir = test::makeTempDir("resize");
  QImage src(30, 20, QImage::Format_ARGB32);
  src.fill(qRgb(10, 200, 30));
  // The top 6 of 20 rows are transparent, so in b.png they scale to the top 3 of 10 rows; row 0 is
  // checked below against opaque row 8.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 30; ++x) src.setPixel(x, y, qRgba(0, 0, 0, 0));
  ASSERT_TRUE(SaveGif(src, dir + "a.gif"));
  ASSERT_TRUE(SavePng(src, dir + "a.png"));
  ASSERT_TRUE(SaveJpeg(src, dir + "a.jpg"));

  struct Case {
    const char* from;
    const char* to;
    int w, h;
    PictureFormat format;
    QSize size;
  };
  // A GIF asked for 1 x 1 comes out 2 x 2, while a PNG keeps 1 x 1. The 60 x 10 case shows that
  // each side is set as given, not fitted.
  const Case cases[] = {
      {"a.gif", "b.gif", 1, 1, PictureFormat::Gif, QSize(2, 2)},
      {"a.gif", "c.gif", 60, 10, PictureFormat::Gif, QSize(60, 10)},
      {"a.png", "b.png", 15, 10, PictureFormat::Png, QSize(15, 10)},
      {"a.jpg", "b.jpg", 45, 30, PictureFormat::Jpeg, QSize(45, 30)},
      {"a.png", "c.png", 1, 1, PictureFormat::Png, QSize(1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ASSERT_TRUE(ResizeImageFile(dir + c.from, dir + c.to, c.w, c.h));
    EXPECT_EQ(PictureFormatOfFile(dir + c.to), c.format);
    QImage out;
    ASSERT_TRUE(LoadPicture(dir + c.to, &out));
    EXPECT_EQ(out.size(), c.size);
  }
  QImage out;
  ASSERT_TRUE(LoadPicture(dir + "b.png", &out));
  EXPECT_EQ(qAlpha(out.pixel(7, 0)), 0);  // transparent top band survives
  EXPECT_EQ(qAlpha(out.pixel(7, 8)), 255);
  // A failed resize writes no output file.
  EXPECT_FALSE(ResizeImageFile(dir + "missing.png", dir + "x.png", 5, 5));
  EXPECT_FALSE(QFile::exists(dir + "x.png"));
}

TEST(GraphicScaleToFit, Table) {
  struct Case {
    int w, h, bw, bh, ew, eh;
  };
  // The source is scaled to the box on its limiting side while keeping its ratio, upward too: 50 x
  // 50 becomes 100 x 100. The short side of 1000 x 1 stays 1 rather than dropping to 0.
  const Case cases[] = {{400, 300, 200, 200, 200, 150},
                        {300, 400, 200, 200, 150, 200},
                        {1000, 1, 10, 10, 10, 1},
                        {1, 1000, 10, 10, 1, 10},
                        {50, 50, 100, 100, 100, 100}};
  for (const Case& c : cases) {
    int w = -1, h = -1;
    ScaleToFit(c.w, c.h, c.bw, c.bh, &w, &h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
  int w = -7, h = -7;
  // A zero side leaves the outputs untouched.
  ScaleToFit(0, 10, 5, 5, &w, &h);
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
}

TEST(GraphicKeyed, KeyColourIsLeftOut) {
  QImage bmp(4, 4, QImage::Format_RGB32);
  bmp.fill(qRgb(255, 0, 255));
  bmp.setPixel(1, 1, qRgb(0, 0, 255));
  struct Case {
    TColor key;
    QRgb atCorner;  // canvas pixel at (0, 0) after drawing at 2x
  };
  // Magenta fills every pixel but one, so leaving it out shows the green canvas. clDefault leaves
  // it out the same way, while clNone draws it.
  const Case cases[] = {{0xFF00FF, qRgb(0, 255, 0)},
                        {clDefault, qRgb(0, 255, 0)},
                        {clNone, qRgb(255, 0, 255)}};
  for (const Case& c : cases) {
    QImage canvas(8, 8, QImage::Format_ARGB32);
    canvas.fill(qRgb(0, 255, 0));
    {
      QPainter p(&canvas);
      // An empty source rectangle draws the whole bitmap, here stretched from 4 x 4 to 8 x 8, so
      // source pixel (1, 1) covers (2, 2) to (3, 3).
      StretchBitmapKeyed(p, bmp, c.key, QRect(), QRect(0, 0, 8, 8));
    }
    EXPECT_EQ(canvas.pixel(0, 0), c.atCorner) << c.key;
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 0, 255));  // stretched 2x, no smoothing
  }
  QImage canvas(6, 6, QImage::Format_ARGB32);
  canvas.fill(qRgb(0, 255, 0));
  {
    QPainter p(&canvas);
    // Drawn unscaled at (2, 2), the blue pixel lands at (3, 3), and the keyed pixel at (2, 2) lets
    // the canvas show through.
    DrawBitmapKeyed(p, 2, 2, 0xFF00FF, bmp);
  }
  EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(2, 2), qRgb(0, 255, 0));
}
