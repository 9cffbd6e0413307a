/*
 * Tests that turn an attribute string into a shape component, load it into a TWebShape, save it
 * under a ".gif" or ".png" name and check the pixels read back with LoadPicture. The GIF tests
 * also open the file with giflib to read which palette colour is marked transparent (the key),
 * because a GIF pixel is either fully clear or fully opaque. The PNG tests check the smooth edges
 * and gradients that the format allows. The WebShape tests call ShapeGradientFill on a QPainter
 * directly and check the attribute rules of LoadFromComponent.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "model/dwWebComponent.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"
#include "publish/cwWebShape.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gif_lib.h>

using namespace tavolin;

namespace {

// Keeps the XML document and the component together. doc is declared before comp, so it is built
// first and destroyed last, and the element comp is given stays alive for comp's whole life. Each
// shape uses the same fixed type and id, and only the caller's attributes vary.
struct Shape {
  XmlDocument doc;
  TXMLWebComponent comp;
  explicit Shape(const QByteArray& attrs) {
    doc.loadXml("<Component type=\"4\" id=\"shape1\" " + attrs + "/>");
    comp.SetNode(doc.documentElement());
  }
};

// Renders the object into dir + name and loads the result.
QImage render(const QByteArray& attrs, const QString& name, bool* ok = nullptr) {
  // The directory is static, so it is made once and shared by every call. A reused name such as
  // "g.gif" overwrites the previous case's file. When the save fails, no load is tried and a null
  // QImage comes back. ok is written only when the caller passed one.
  static const QString dir = test::makeTempDir("shape");
  Shape s(attrs);
  TWebShape shape;
  shape.LoadFromComponent(&s.comp);
  const bool saved = shape.SaveToFile(dir + name);
  if (ok) *ok = saved;
  QImage img;
  if (saved) LoadPicture(dir + name, &img);
  return img;
}

// RGB of the GIF's transparent palette entry; -1 when it has none.
qint64 gifKeyOfFile(const QString& path) {
  // Returns -2 when the file cannot be opened, which keeps a broken file apart from -1 (a GIF
  // without a key). The key is read from the graphics control block of image 0 and looked up in
  // the global colour map. It is packed as 0xRRGGBB, so red 255, green 0, blue 255 gives 0xFF00FF.
  // Red is widened to qint64 before its shift.
  int err = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &err);
  if (!gif) return -2;
  qint64 key = -1;
  GraphicsControlBlock gcb;
  if (DGifSlurp(gif) == GIF_OK && DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK &&
      gcb.TransparentColor >= 0) {
    const GifColorType c = gif->SColorMap->Colors[gcb.TransparentColor];
    key = (qint64(c.Red) << 16) | (c.Green << 8) | c.Blue;
  }
  DGifCloseFile(gif, &err);
  return key;
}

// Unlike render, each call makes its own directory and returns the path even when the save fails,
// since EXPECT_TRUE does not stop the test. A later ASSERT on LoadPicture then stops the case.
QString renderFile(const QByteArray& attrs, const QString& name) {
  const QString dir = test::makeTempDir("shapef");
  Shape s(attrs);
  TWebShape shape;
  shape.LoadFromComponent(&s.comp);
  EXPECT_TRUE(shape.SaveToFile(dir + name));
  return dir + name;
}

}  // namespace

// Each case gives the key the GIF should carry and whether the centre is clear. A shape with no
// fill keys on white and is clear everywhere. A white border moves the key to fuchsia. A fuchsia
// ellipse moves it to blue. In every case the corner pixel (0,0) must be clear.
TEST(WebShapeGif, KeyColourChoice) {
  struct Case {
    const char* attrs;
    qint64 key;
    bool allTransparent;
  };
  const Case cases[] = {
      {"width=\"100\" height=\"60\"", 0xFFFFFF, true},
      {"width=\"100\" height=\"60\" bordercolor=\"#FFFFFF\"", 0xFF00FF, true},
      {"width=\"100\" height=\"60\" shapetype=\"2\" fromcolor=\"#FF00FF\"", 0x0000FF, false},
      {"width=\"100\" height=\"60\" shapetype=\"1\" fromcolor=\"#00FF00\"", 0xFF00FF, false},
      // Key equal to the border colour falls back to white.
      {"width=\"100\" height=\"60\" shapetype=\"1\" fromcolor=\"#00FF00\" bordercolor=\"#FF00FF\"",
       0xFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const QString path = renderFile(c.attrs, "k.gif");
    EXPECT_EQ(gifKeyOfFile(path), c.key);
    QImage img;
    ASSERT_TRUE(LoadPicture(path, &img));
    EXPECT_EQ(img.size(), QSize(100, 60));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(50, 30)), c.allTransparent ? 0 : 255);
  }
}

// A border 2 pixels wide covers columns and rows 0 and 1 and the far corner (39,19). The red
// background starts at (2,2) and still fills (37,17), just inside the border on the far side.
TEST(WebShapeGif, RectangleWithBackgroundAndBorder) {
  const QImage img = render("width=\"40\" height=\"20\" bgcolor=\"#FF0000\" spborder=\"1\" "
                            "borderwidth=\"2\" bordercolor=\"#000080\"",
                            "r.gif");
  ASSERT_EQ(img.size(), QSize(40, 20));
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 128));
  EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 128));
  EXPECT_EQ(img.pixel(39, 19), qRgb(0, 0, 128));
  EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(20, 10), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(37, 17), qRgb(255, 0, 0));
}

// (1,20) lies on the ellipse's left end at mid height, so it must already be fill. The four
// corners lie outside the ellipse. Every pixel must be alpha 0 or 255, because a GIF has one
// transparent entry and no partial alpha.
TEST(WebShapeGif, EllipseInsideFilledOutsideTransparent) {
  const QImage img = render("width=\"60\" height=\"40\" shapetype=\"2\" fromcolor=\"#FF0000\"", "e.gif");
  EXPECT_EQ(img.pixel(30, 20), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(1, 20), qRgb(255, 0, 0));
  for (QPoint p : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)})
    EXPECT_EQ(qAlpha(img.pixel(p)), 0);
  // Hard edges: nothing half transparent.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const int a = qAlpha(img.pixel(x, y));
      ASSERT_TRUE(a == 0 || a == 255);
    }
  // No from colour: transparent inside, only the border shows.
  const QImage ring = render("width=\"60\" height=\"40\" shapetype=\"2\" fromcolor=\"\" "
                             "spborder=\"1\" bordercolor=\"#0000FF\"",
                             "ring.gif");
  // With an empty from colour the inside of the ring stays clear. The scans below walk in from the
  // top at column 30 and from the left at row 20 until the first pixel that is not clear.
  EXPECT_EQ(qAlpha(ring.pixel(30, 20)), 0);
  // The first shape pixel from each side is border.
  int top = 0, left = 0;
  while (top < 40 && qAlpha(ring.pixel(30, top)) == 0) ++top;
  while (left < 60 && qAlpha(ring.pixel(left, 20)) == 0) ++left;
  // The first pixel that is not clear must sit within one pixel of the edge and be border blue, so
  // no clear gap or other colour comes before the border.
  EXPECT_LE(top, 1);
  EXPECT_LE(left, 1);
  EXPECT_EQ(ring.pixel(30, top), qRgb(0, 0, 255));
  EXPECT_EQ(ring.pixel(left, 20), qRgb(0, 0, 255));
}

// Each case names a pixel at each end of the gradient and the colour expected there, within 3 per
// channel. For style 7 the end point is the vertical middle, (5,150) of 300 rows, where the to
// colour lies.
TEST(WebShapeGif, GradientBandsAndEnds) {
  struct Case {
    const char* attrs;
    QPoint start, end;
    QRgb startColour, endColour;
  };
  const Case cases[] = {
      // Style 2 draws from the to colour (left) to the from colour (right).
      {"width=\"300\" height=\"10\" fillstyle=\"2\" fromcolor=\"#FF0000\" tocolor=\"#0000FF\" "
       "bgcolor=\"#FFFFFF\"",
       {0, 5}, {299, 5}, qRgb(0, 0, 255), qRgb(255, 0, 0)},
      {"width=\"300\" height=\"10\" fillstyle=\"1\" fromcolor=\"#FF0000\" tocolor=\"#0000FF\" "
       "bgcolor=\"#FFFFFF\"",
       {0, 5}, {299, 5}, qRgb(255, 0, 0), qRgb(0, 0, 255)},
      // Vertical, top and bottom to the middle.
      {"width=\"10\" height=\"300\" fillstyle=\"7\" fromcolor=\"#000000\" tocolor=\"#FFFFFF\" "
       "bgcolor=\"#FF0000\"",
       {5, 0}, {5, 150}, qRgb(0, 0, 0), qRgb(255, 255, 255)},
      // Diagonal from the top-left corner.
      {"width=\"100\" height=\"100\" fillstyle=\"9\" fromcolor=\"#00FF00\" tocolor=\"#000000\" "
       "bgcolor=\"#FFFFFF\"",
       {0, 0}, {99, 99}, qRgb(0, 255, 0), qRgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const QImage img = render(c.attrs, "g.gif");
    ASSERT_FALSE(img.isNull());
    // Corner polygons are truncated to whole pixels, so a corner may take
    // one of the first bands.
    const QRgb st = img.pixel(c.start);
    EXPECT_NEAR(qRed(st), qRed(c.startColour), 3);
    EXPECT_NEAR(qGreen(st), qGreen(c.startColour), 3);
    EXPECT_NEAR(qBlue(st), qBlue(c.startColour), 3);
    const QRgb e = img.pixel(c.end);
    EXPECT_NEAR(qRed(e), qRed(c.endColour), 3);
    EXPECT_NEAR(qGreen(e), qGreen(c.endColour), 3);
    EXPECT_NEAR(qBlue(e), qBlue(c.endColour), 3);
  }
  // Style 5 on a shape 100 pixels high: one band per row, the last row not
  // quite the to colour (99/100 of the way).
  const QImage rows = render("width=\"10\" height=\"100\" fillstyle=\"5\" fromcolor=\"#000000\" "
                             "tocolor=\"#C8C8C8\" bgcolor=\"#FFFFFF\"",
                             "rows.gif");
  // From black to 0xC8 (200) over 100 rows, row i takes 200 * i / 100 = 2i. Row 1 is therefore 2,
  // and row 99 is 198 rather than 200.
  EXPECT_EQ(rows.pixel(5, 0), qRgb(0, 0, 0));
  EXPECT_EQ(rows.pixel(5, 1), qRgb(2, 2, 2));
  EXPECT_EQ(rows.pixel(5, 99), qRgb(198, 198, 198));
}

// The 2 x 2 picture is red with a blue bottom-right pixel. Tiled over 10 x 10 it repeats every 2
// pixels, so (3,3) and (9,9) both fall on source pixel (1,1), which is blue. Stretched, each
// source pixel covers 5 x 5, so (3,3) lies in the red quarter and (7,7) in the blue one.
TEST(WebShapeGif, PictureFillTiledAndStretched) {
  const QString dir = test::makeTempDir("fill");
  QImage pic(2, 2, QImage::Format_RGB32);
  pic.fill(qRgb(255, 0, 0));
  pic.setPixel(1, 1, qRgb(0, 0, 255));
  ASSERT_TRUE(SavePng(pic, dir + "p.png"));
  const QByteArray base = "width=\"10\" height=\"10\" fillstyle=\"-1\" bgcolor=\"#FFFFFF\" fillimage=\"" +
                          (dir + "p.png").toUtf8() + "\"";
  const QImage tiled = render(base + " fillmode=\"0\"", "t.gif");
  EXPECT_EQ(tiled.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(tiled.pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_EQ(tiled.pixel(9, 9), qRgb(0, 0, 255));
  const QImage stretched = render(base + " fillmode=\"1\"", "s.gif");
  EXPECT_EQ(stretched.pixel(3, 3), qRgb(255, 0, 0));
  EXPECT_EQ(stretched.pixel(7, 7), qRgb(0, 0, 255));
  // A missing picture leaves the background.
  const QImage missing = render("width=\"10\" height=\"10\" fillstyle=\"-1\" bgcolor=\"#00FF00\" "
                                "fillimage=\"/no/such.png\"",
                                "m.gif");
  EXPECT_EQ(missing.pixel(5, 5), qRgb(0, 255, 0));
}

TEST(WebShapeGif, FillOfTheKeyColourStaysVisible) {
  // A rectangle without "bgcolor" keys on white; its gradient ends in white.
  const QString file = renderFile("width=\"300\" height=\"10\" fillstyle=\"1\" "
                                  "fromcolor=\"#FF0000\" tocolor=\"#FFFFFF\"",
                                  "tokey.gif");
  // The gradient ends in white, which is also the key. The pixel at (299,5) compared with qRgb
  // must therefore have alpha 255, so the white fill is shown opaque and not made clear.
  EXPECT_EQ(gifKeyOfFile(file), 0xFFFFFF);
  QImage img;
  ASSERT_TRUE(LoadPicture(file, &img));
  EXPECT_EQ(img.pixel(299, 5), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(0, 5), qRgb(255, 0, 0));
  // An ellipse keyed on fuchsia, from red at the sides to fuchsia in the middle.
  const QImage e = render("width=\"60\" height=\"40\" shapetype=\"2\" fillstyle=\"3\" "
                          "fromcolor=\"#FF0000\" tocolor=\"#FF00FF\"",
                          "tofuchsia.gif");
  // Comparing with qRgb also requires alpha 255. Along the middle columns the fuchsia that equals
  // the key colour must therefore be opaque.
  EXPECT_EQ(qAlpha(e.pixel(0, 0)), 0);
  EXPECT_EQ(e.pixel(2, 20), qRgb(255, 0, 17));
  for (int y = 5; y < 35; ++y) {
    EXPECT_EQ(e.pixel(29, y), qRgb(255, 0, 255)) << y;
    EXPECT_EQ(e.pixel(30, y), qRgb(255, 0, 255)) << y;
  }
  // A gradient from no colour starts in the key colour, which stays clear.
  const QImage fromNone = render("width=\"60\" height=\"40\" shapetype=\"2\" fillstyle=\"5\" "
                                 "fromcolor=\"\" tocolor=\"#0000FF\"",
                                 "fromnone.gif");
  // The top of the ellipse's middle column is clear, while its centre, already on the way to blue,
  // is opaque.
  EXPECT_EQ(qAlpha(fromNone.pixel(30, 0)), 0);
  EXPECT_EQ(qAlpha(fromNone.pixel(30, 20)), 255);
}

// The picture is tiled over 20 x 20, so (8,8), (9,8), (8,9) and (9,9) fall on source pixels (0,0),
// (1,0), (0,1) and (1,1). Opacity 255 and 200 must come out as plain opaque blue, while 60 and 0
// must come out clear. No pixel is blended with the key.
TEST(WebShapeGif, SoftPictureEdgesAreCutNotMixedWithTheKey) {
  const QString dir = test::makeTempDir("softfill");
  // Blue at full, 200 and 60 opacity, and one clear pixel.
  QImage pic(2, 2, QImage::Format_ARGB32);
  pic.setPixel(0, 0, qRgba(0, 0, 200, 255));
  pic.setPixel(1, 0, qRgba(0, 0, 200, 200));
  pic.setPixel(0, 1, qRgba(0, 0, 200, 60));
  pic.setPixel(1, 1, qRgba(0, 0, 0, 0));
  ASSERT_TRUE(SavePng(pic, dir + "soft.png"));
  const QByteArray fill = "fillstyle=\"-1\" fillmode=\"0\" fillimage=\"" +
                          (dir + "soft.png").toUtf8() + "\"";
  struct Case {
    const char* attrs;
    qint64 key;
  };
  const Case cases[] = {
      // A rounded rectangle keeps its fuchsia key.
      {"width=\"20\" height=\"20\" shapetype=\"1\" radius=\"4\" ", 0xFF00FF},
      // A rectangle shows the picture's clear parts even over "bgcolor".
      {"width=\"20\" height=\"20\" bgcolor=\"#00FF00\" ", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const QString file = renderFile(QByteArray(c.attrs) + fill, "soft.gif");
    EXPECT_EQ(gifKeyOfFile(file), c.key);
    QImage img;
    ASSERT_TRUE(LoadPicture(file, &img));
    EXPECT_EQ(img.pixel(8, 8), qRgb(0, 0, 200));
    EXPECT_EQ(img.pixel(9, 8), qRgb(0, 0, 200));  // 200 of 255: opaque, unmixed
    EXPECT_EQ(qAlpha(img.pixel(8, 9)), 0);
    EXPECT_EQ(qAlpha(img.pixel(9, 9)), 0);
  }
}

// Unlike a GIF, the PNG keeps partial alpha. The corners outside the radius are clear and the
// centre is the plain fill. More than 10 pixels with alpha between 1 and 254 show that the curved
// edges are anti-aliased.
TEST(WebShapePng, RoundedRectangleIsSmoothWithTransparentOutside) {
  const QImage img = render("width=\"80\" height=\"50\" shapetype=\"1\" radius=\"30\" "
                            "fromcolor=\"#2040C0\"",
                            "rr.png");
  ASSERT_EQ(img.size(), QSize(80, 50));
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(79, 49)), 0);
  EXPECT_EQ(img.pixel(40, 25), qRgb(0x20, 0x40, 0xC0));
  int partial = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      const int a = qAlpha(img.pixel(x, y));
      partial += a > 0 && a < 255;
    }
  EXPECT_GT(partial, 10);  // anti-aliased corners
}

// Each style is sampled at both ends and in the middle, within 16 on red and blue, and every
// sample must be opaque. Styles 3 and 17 run red, blue, red from side to centre to side. Style 13
// starts at the top-right corner and ends at the bottom-left.
TEST(WebShapePng, GradientEndsAndTriangularBlend) {
  struct Case {
    int style;
    QPoint a, mid, b;
    QRgb ca, cmid, cb;
  };
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
  const Case cases[] = {
      {1, {1, 30}, {50, 30}, {98, 30}, red, qRgb(128, 0, 127), blue},
      {2, {1, 30}, {50, 30}, {98, 30}, blue, qRgb(128, 0, 127), red},
      {3, {1, 30}, {50, 30}, {98, 30}, red, blue, red},
      {5, {50, 1}, {50, 30}, {50, 58}, red, qRgb(128, 0, 127), blue},
      {9, {1, 1}, {50, 30}, {98, 58}, red, qRgb(128, 0, 127), blue},
      {13, {98, 1}, {50, 30}, {1, 58}, red, qRgb(128, 0, 127), blue},
      {17, {1, 30}, {50, 30}, {98, 30}, red, blue, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const QImage img = render("width=\"100\" height=\"60\" fromcolor=\"#FF0000\" "
                              "tocolor=\"#0000FF\" fillstyle=\"" +
                                  QByteArray::number(c.style) + "\"",
                              "grad.png");
    for (auto [p, want] : {std::pair{c.a, c.ca}, std::pair{c.mid, c.cmid}, std::pair{c.b, c.cb}}) {
      const QRgb got = img.pixel(p);
      EXPECT_EQ(qAlpha(got), 255) << p.x() << "," << p.y();
      EXPECT_NEAR(qRed(got), qRed(want), 16) << p.x() << "," << p.y();
      EXPECT_NEAR(qBlue(got), qBlue(want), 16) << p.x() << "," << p.y();
    }
  }
}

// With style 18 the ellipse centre is nearly pure red and a point near the left end is mostly
// blue, and the corner outside the ellipse is clear.
TEST(WebShapePng, PathGradientOnEllipseAndInsideBorder) {
  const QImage e = render("width=\"100\" height=\"60\" shapetype=\"2\" fromcolor=\"#FF0000\" "
                          "tocolor=\"#0000FF\" fillstyle=\"18\"",
                          "pg.png");
  // Style 18 swaps: the to colour on the edge, the from colour in the centre.
  EXPECT_GT(qRed(e.pixel(50, 30)), 240);
  EXPECT_GT(qBlue(e.pixel(3, 30)), 200);
  EXPECT_EQ(qAlpha(e.pixel(0, 0)), 0);

  const QImage b = render("width=\"40\" height=\"30\" bgcolor=\"#FFFFFF\" spborder=\"1\" "
                          "borderwidth=\"3\" bordercolor=\"#00FF00\"",
                          "b.png");
  // A 3-pixel border covers columns 0 to 2 at mid height and row 0 at mid width. Column 5 and the
  // centre are the white background.
  EXPECT_EQ(b.pixel(0, 15), qRgb(0, 255, 0));
  EXPECT_EQ(b.pixel(2, 15), qRgb(0, 255, 0));
  EXPECT_EQ(b.pixel(20, 0), qRgb(0, 255, 0));
  EXPECT_EQ(b.pixel(5, 15), qRgb(255, 255, 255));
  EXPECT_EQ(b.pixel(20, 15), qRgb(255, 255, 255));

  // The rounded outline ends at width - 2.5; its border runs on every side.
  const QImage rr = render("width=\"50\" height=\"40\" shapetype=\"1\" radius=\"20\" "
                           "fromcolor=\"#FFFFFF\" spborder=\"1\" borderwidth=\"2\" "
                           "bordercolor=\"#00FF00\"",
                           "rrb.png");
  for (QPoint p : {QPoint(0, 20), QPoint(1, 20), QPoint(46, 20), QPoint(25, 0), QPoint(25, 36)})
    EXPECT_EQ(rr.pixel(p), qRgb(0, 255, 0)) << p.x() << "," << p.y();
  EXPECT_EQ(rr.pixel(25, 20), qRgb(255, 255, 255));
  EXPECT_EQ(rr.pixel(43, 20), qRgb(255, 255, 255));
  EXPECT_EQ(qAlpha(rr.pixel(49, 20)), 0);
}

// Fills a white canvas from black to 0xC8C8C8 (200 grey) with the given style over the whole
// image. The result does not depend on a shape object.
TEST(WebShape, CentreGradientsAreMirroredBandByBand) {
  auto fill = [](int style, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    ShapeGradientFill(p, style, 0x000000, QRect(0, 0, w, h), 0xC8C8C8);
    p.end();
    return img;
  };
  // Style 3 runs from the sides to the middle, style 7 from top and bottom:
  // one band a pixel, the same colour at the same distance from either end.
  const QImage across = fill(3, 101, 3);
  const QImage down = fill(7, 3, 101);
  // Across 101 pixels each band is one pixel, and the grey rises by 4 per pixel from either end.
  // Column 1 is 4, column 50 is 4 * 50 = 200, and column 99 is 4 again.
  for (int i = 0; i <= 100; ++i) {
    const int grey = 4 * std::min(i, 100 - i);
    EXPECT_EQ(across.pixel(i, 1), qRgb(grey, grey, grey)) << "column " << i;
    EXPECT_EQ(down.pixel(1, i), qRgb(grey, grey, grey)) << "row " << i;
  }
  // Wide and tall shapes: the sides still one band a pixel, top and bottom
  // 256 bands each.
  const QImage wide = fill(3, 601, 2);
  const QImage tall = fill(7, 2, 601);
  for (int i = 0; i <= 600; ++i) {
    EXPECT_EQ(wide.pixel(i, 0), wide.pixel(600 - i, 0)) << "column " << i;
    EXPECT_EQ(tall.pixel(0, i), tall.pixel(0, 600 - i)) << "row " << i;
  }
  // Of 601 columns, half is 300 bands one pixel wide: 4/300 of 200 is about 2.7, written as 3. Of
  // 601 rows, 256 bands are used, and row 4 is band 3, giving 2.
  EXPECT_EQ(wide.pixel(4, 0), qRgb(3, 3, 3));  // 4/300 of the way
  EXPECT_EQ(tall.pixel(0, 4), qRgb(2, 2, 2));  // band 3 of 255
  for (const QImage* img : {&wide, &tall}) {
    EXPECT_EQ(img->pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img->pixel(img->width() / 2, img->height() / 2), qRgb(200, 200, 200));
  }
}

// A zero width makes SaveToFile fail for both formats, and render then returns a null image. No
// file is read.
TEST(WebShape, ZeroSizeWritesNothingAndStylesOutsideRangePaintNothing) {
  for (const char* name : {"z.gif", "z.png"}) {
    bool ok = true;
    const QImage img = render("width=\"0\" height=\"60\" bgcolor=\"#FF0000\"", name, &ok);
    EXPECT_FALSE(ok) << name;
    EXPECT_TRUE(img.isNull());
  }
  QImage canvas(10, 10, QImage::Format_RGB32);
  canvas.fill(qRgb(1, 2, 3));
  {
    QPainter p(&canvas);
    // Styles 0 and 19 must leave the canvas untouched, which (0,0) checks. Style 1 paints only
    // inside the 4 x 4 rectangle at (2,2), so (8,8) keeps the canvas colour.
    ShapeGradientFill(p, 0, 0xFF, QRect(0, 0, 10, 10), 0xFF0000);
    ShapeGradientFill(p, 19, 0xFF, QRect(0, 0, 10, 10), 0xFF0000);
    ShapeGradientFill(p, 1, 0xFF, QRect(2, 2, 4, 4), 0xFF0000);
  }
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(1, 2, 3));
  // Four columns: most of the 256 bands are empty; column 0 holds band 31.
  EXPECT_EQ(canvas.pixel(2, 2), qRgb(224, 0, 31));
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(32, 0, 223));  // column 3: band 223
  EXPECT_EQ(canvas.pixel(8, 8), qRgb(1, 2, 3));
}

// Checks the load rules. Radius 0 and an empty to colour keep their defaults (20 and 0x808080). An
// empty from colour becomes clNone. A non-zero spborder turns the border on. Border width 0
// becomes 1. Shape type 1 becomes skRoundRect, and Component points at the loaded component.
TEST(WebShape, LoadsAttributesWithTheirRules) {
  Shape s("width=\"120\" height=\"70\" radius=\"0\" fillstyle=\"17\" fromcolor=\"\" "
          "tocolor=\"\" spborder=\"2\" borderwidth=\"0\" bordercolor=\"#00ff00\" shapetype=\"1\"");
  TWebShape shape;
  shape.LoadFromComponent(&s.comp);
  EXPECT_EQ(shape.Width, 120);
  EXPECT_EQ(shape.Height, 70);
  EXPECT_EQ(shape.Radius, 20);       // 0 keeps the default
  EXPECT_EQ(shape.FromColor, clNone);
  EXPECT_EQ(shape.ToColor, 0x808080u);  // empty keeps the default
  EXPECT_TRUE(shape.Border);
  EXPECT_EQ(shape.BorderWidth, 1);
  EXPECT_EQ(shape.BorderColor, 0x00FF00u);
  EXPECT_EQ(shape.ShapeKind, skRoundRect);
  EXPECT_EQ(shape.FillStyle, 17);
  EXPECT_EQ(shape.Component, &s.comp);
}

TEST(WebShapePng, PathGradientLinesFollowTheOutline) {
  // Style 17: from colour (red) on the outline, to colour (blue) in the centre.
  struct Case {
    int kind;
    QPoint p;
    int red;  // about half way between centre and outline
  };
  const Case cases[] = {
      {0, {74, 30}, 126}, {0, {50, 44}, 125}, {0, {26, 16}, 121},
      {2, {74, 30}, 125}, {2, {26, 30}, 125}, {2, {50, 44}, 123},
  };
  // For shape kinds 0 and 2, points roughly half way from centre to outline must be about half red
  // and half blue, within 4. This holds both along the long axis and across the short one, so the
  // bands follow the outline's shape rather than a fixed radius.
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2,%3").arg(c.kind).arg(c.p.x()).arg(c.p.y()).toStdString());
    const QImage img = render("width=\"100\" height=\"60\" fillstyle=\"17\" fromcolor=\"#FF0000\" "
                              "tocolor=\"#0000FF\" bgcolor=\"#FFFFFF\" shapetype=\"" +
                                  QByteArray::number(c.kind) + "\"",
                              "pg17.png");
    const QRgb got = img.pixel(c.p);
    EXPECT_NEAR(qRed(got), c.red, 4);
    EXPECT_NEAR(qBlue(got), 255 - c.red, 4);
  }
}

TEST(WebShapePng, SoftRimOutsideTheBorderTakesTheBorderColour) {
  const QImage img = render("width=\"60\" height=\"40\" shapetype=\"2\" fromcolor=\"#FF0000\" "
                            "spborder=\"1\" borderwidth=\"2\" bordercolor=\"#00FF00\"",
                            "rim.png");
  // Every pixel with partial alpha must have red below 16. The anti-aliased rim outside the border
  // is thus drawn in the border's green, and none of the red fill shows through it. There must be
  // more than 10 such pixels.
  int soft = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      if (qAlpha(p) == 0 || qAlpha(p) == 255) continue;
      ++soft;
      EXPECT_LT(qRed(p), 16) << x << "," << y;  // no fill colour outside the border
    }
  EXPECT_GT(soft, 10);
  EXPECT_EQ(img.pixel(30, 20), qRgb(255, 0, 0));
}

TEST(WebShapePng, PictureFillStaysOnWholePixels) {
  const QString dir = test::makeTempDir("pngfill");
  QImage pic(2, 2, QImage::Format_RGB32);
  pic.fill(qRgb(255, 0, 0));
  pic.setPixel(1, 1, qRgb(0, 0, 255));
  ASSERT_TRUE(SavePng(pic, dir + "p.png"));
  const QByteArray base =
      "width=\"12\" height=\"12\" fillstyle=\"-1\" fillimage=\"" + (dir + "p.png").toUtf8() + "\"";
  // Tiled without smoothing, each pixel copies one source pixel exactly. (2,2) maps to (0,0), red;
  // (3,3) to (1,1), blue; (4,3) to (0,1), red.
  const QImage tiled = render(base + " fillmode=\"0\"", "t.png");
  EXPECT_EQ(tiled.pixel(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(tiled.pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_EQ(tiled.pixel(4, 3), qRgb(255, 0, 0));
  const QImage stretched = render(base + " fillmode=\"1\"", "s.png");
  // Stretched smoothly: one copy over the shape, red at the top left, blue
  // at the bottom right.
  EXPECT_GT(qRed(stretched.pixel(2, 2)), 200);
  EXPECT_GT(qBlue(stretched.pixel(9, 9)), 200);
}
