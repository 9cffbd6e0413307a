// Image lists: pictures of one size added whole, as strips, scaled or with
// a colour made clear, and what a list answers outside its pictures.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "richtext/document/RVImageList.h"

using namespace tavolin;

namespace {

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

}  // namespace

TEST(RVImageList, PicturesAreKeptAtTheListsSize) {
  TCustomImageList il(10, 8);
  EXPECT_EQ(il.Count(), 0);
  EXPECT_EQ(il.Add(QImage()), -1);
  // One picture of the list's size.
  EXPECT_EQ(il.Add(solid(10, 8, Qt::red)), 0);
  // A strip three pictures wide: three pictures, the first one's index answered.
  QImage strip = solid(30, 8, Qt::green);
  {
    QPainter p(&strip);
    p.fillRect(10, 0, 10, 8, Qt::blue);
    p.fillRect(20, 0, 10, 8, Qt::yellow);
  }
  EXPECT_EQ(il.Add(strip), 1);
  // Any other size is scaled to the list's.
  EXPECT_EQ(il.Add(solid(3, 3, Qt::cyan)), 4);
  ASSERT_EQ(il.Count(), 5);
  const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255)};
  for (int i = 0; i < il.Count(); ++i) {
    SCOPED_TRACE(i);
    const QImage img = il.Image(i);
    ASSERT_EQ(img.size(), QSize(10, 8));
    EXPECT_EQ(img.pixel(0, 0), expected[i] | 0xFF000000u);
    EXPECT_EQ(img.pixel(9, 7), expected[i] | 0xFF000000u);
  }
  // A strip whose width is no whole number of pictures is one scaled picture.
  EXPECT_EQ(il.Add(solid(25, 8, Qt::black)), 5);
  EXPECT_EQ(il.Count(), 6);
  for (int index : {-1, 6, 1 << 30}) EXPECT_TRUE(il.Image(index).isNull()) << index;
}

TEST(RVImageList, ReplaceDeleteMaskAndResize) {
  TCustomImageList il(4, 4);
  il.Add(solid(4, 4, Qt::red));
  il.Add(solid(4, 4, Qt::green));
  EXPECT_TRUE(il.Replace(1, solid(8, 8, Qt::blue)));
  EXPECT_EQ(il.Image(1).pixel(2, 2), qRgb(0, 0, 255));
  EXPECT_FALSE(il.Replace(2, solid(4, 4, Qt::blue)));
  EXPECT_FALSE(il.Replace(0, QImage()));
  il.Delete(0);
  il.Delete(7);
  ASSERT_EQ(il.Count(), 1);
  EXPECT_EQ(il.Image(0).pixel(0, 0), qRgb(0, 0, 255));
  // White made clear, other colours kept.
  QImage framed = solid(4, 4, Qt::white);
  framed.setPixel(1, 1, qRgb(200, 0, 0));
  EXPECT_EQ(il.AddMasked(framed, clWhite), 1);
  EXPECT_EQ(qAlpha(il.Image(1).pixel(0, 0)), 0);
  EXPECT_EQ(il.Image(1).pixel(1, 1), qRgb(200, 0, 0));
  // A new size drops the pictures made for the old one; sizes stay usable.
  il.SetSize(0, 100000);
  EXPECT_EQ(il.Count(), 0);
  EXPECT_GE(il.Width(), 1);
  EXPECT_LE(il.Height(), 4096);
}
