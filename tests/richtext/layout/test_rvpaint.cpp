// Drawing laid-out documents into pictures: alignment, backgrounds,
// borders, pictures, list markers and hyperlink colours, the off-screen
// renderer's pages, and text boxes published as GIF pictures.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QList>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

#include "common/PictureBytes.h"
#include "platform/AlphaPixels.h"
#include "richtext/document/CRVFData.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/document/RVImageList.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

struct PDoc {
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TCustomRVFormattedData doc;
  explicit PDoc(int width = 200) {
    style->TextStyles().Clear();
    style->TextStyles().Add()->Size = 12;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    doc.SetRVStyle(style.get());
    doc.AreaWidth = width;
    doc.Color = clWhite;
  }
  QImage paint(int w, int h) {
    doc.Format();
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    doc.PaintTo(p, 0, 0, QRect(0, 0, w, h));
    return img;
  }
};

// Pixels in a rectangle that are not white / that have a colour near rgb.
int ink(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
      if (qGray(img.pixel(x, y)) < 160) ++n;
  return n;
}
int near(const QImage& img, const QRect& r, QRgb rgb, int tolerance = 40) {
  int n = 0;
  for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
      const QRgb c = img.pixel(x, y);
      if (std::abs(qRed(c) - qRed(rgb)) + std::abs(qGreen(c) - qGreen(rgb)) + std::abs(qBlue(c) - qBlue(rgb)) <=
          tolerance)
        ++n;
    }
  return n;
}

// An image list of 10 x 8 pictures in solid colours, each with its 2 x 2
// top-left corner clear.
void fillImageList(TCustomImageList& il, std::initializer_list<QRgb> colours) {
  il.SetSize(10, 8);
  for (QRgb c : colours) {
    QImage img(10, 8, QImage::Format_ARGB32);
    img.fill(c);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) img.setPixel(x, y, 0);
    il.Add(img);
  }
}

}  // namespace

TEST(RVPaint, AlignmentPutsInkWhereTheLineStands) {
  const struct {
    TRVAlignment align;
    QRect inked, blank;
  } cases[] = {{rvaLeft, QRect(0, 0, 60, 30), QRect(140, 0, 60, 30)},
               {rvaRight, QRect(140, 0, 60, 30), QRect(0, 0, 60, 30)},
               {rvaCenter, QRect(80, 0, 40, 30), QRect(0, 0, 40, 30)}};
  for (const auto& c : cases) {
    PDoc d;
    d.style->ParaStyles().Items(0)->Alignment = c.align;
    d.doc.AddTextItem("Wide word", 0, 0);
    const QImage img = d.paint(200, 30);
    SCOPED_TRACE(int(c.align));
    EXPECT_GT(ink(img, c.inked), 20);
    EXPECT_EQ(ink(img, c.blank), 0);
  }
}

TEST(RVPaint, ParagraphBackgroundAndBorder) {
  PDoc d;
  TParaInfo* p = d.style->ParaStyles().Items(0);
  p->Background.Color = clYellow;
  p->Border.Style = rvbSingle;
  p->Border.Width = 2;
  p->Border.Color = clBlue;
  p->Border.BorderOffsets.SetAll(3);
  d.doc.LeftMargin = d.doc.TopMargin = 10;
  d.doc.AddTextItem("text", 0, 0);
  const QImage img = d.paint(200, 60);
  // The background fills the paragraph's width right of the text.
  EXPECT_EQ(img.pixel(150, 15) & 0xFFFFFF, 0xFFFF00u);
  // The border stands 3 pixels outside the text area, 2 pixels wide, in blue.
  EXPECT_EQ(img.pixel(100, 7) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(7, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(100, 3) & 0xFFFFFF, 0xFFFFFFu);  // above the border: the document's colour
}

TEST(RVPaint, PictureIsDrawnAtItsPlace) {
  PDoc d;
  d.doc.AddTextItem("ab", 0, 0);
  auto* pic = new TRVGraphicItemInfo(&d.doc, std::make_unique<TRVGraphic>("TPNGObject", test::PngOf(20, 10, Qt::red)), 0);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = -1;
  d.doc.AppendItem(QByteArray(), pic);
  const QImage img = d.paint(200, 40);
  const TRVDrawLineInfo* di = d.doc.DrawItems.GetItem(1);
  const QRect r(di->Left + pic->Spacing, di->Top + pic->Spacing, 20, 10);
  EXPECT_EQ(near(img, r, qRgb(255, 0, 0), 0), 200);
  EXPECT_EQ(near(img, QRect(r.right() + 2, 0, 50, 40), qRgb(255, 0, 0), 60), 0);
}

TEST(RVPaint, BulletMarkerAndHyperlinkColour) {
  PDoc d;
  TFontInfo* link = d.style->TextStyles().Add();
  link->Size = 12;
  link->Jump = true;
  link->Color = clBlue;
  link->Style = fsUnderline;
  TRVListLevel* level = d.style->ListStyles().Add()->Levels.Add();
  level->ListType = rvlstBullet;
  level->FormatString = "\xB7";
  level->Font().Name = QStringLiteral("Symbol");
  level->Font().Size = 12;
  level->MarkerIndent = 4;
  level->LeftIndent = 40;
  level->FirstIndent = 0;
  d.doc.LeftMargin = 0;
  d.doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
  d.doc.AddTextItem("link", 1, -1);
  const QImage img = d.paint(200, 30);
  // The bullet stands between the marker indent and the text.
  EXPECT_GT(ink(img, QRect(4, 0, 30, 30)), 5);
  // The hyperlink text is drawn in its style's blue from the list's text indent.
  EXPECT_GT(near(img, QRect(40, 0, 60, 30), qRgb(0, 0, 255), 120), 10);
  EXPECT_EQ(ink(img, QRect(100, 0, 100, 30)), 0);
}

TEST(RVReport, PagesFollowThePageHeight) {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.TopMargin = doc.BottomMargin = 0;
  for (int i = 0; i < 10; ++i) doc.AddTextItem("line", 0, 0);
  helper.Init(100);
  ASSERT_EQ(doc.DrawItems.Count(), 10);
  const int lineHeight = doc.DrawItems.GetItem(1)->Top - doc.DrawItems.GetItem(0)->Top;
  // Three lines a page: four pages, the last with one line.
  int pages = 0;
  while (helper.FormatNextPage(3 * lineHeight + 1)) ++pages;
  EXPECT_EQ(pages, 4);
  EXPECT_EQ(helper.PagesCount(), 4);
  EXPECT_EQ(helper.LastPageHeight, lineHeight);
  EXPECT_FALSE(helper.FormatNextPage(1000));
  // A page smaller than a line still takes one line.
  helper.Init(100);
  EXPECT_TRUE(helper.FormatNextPage(1));
  int first = -1, part = -1, last = -1;
  doc.GetPageDrawItems(1, first, part, last);
  EXPECT_EQ(last, 0);
  // An empty document has no page; a missing page draws nothing.
  TRVReportHelper empty;
  empty.RichText().SetRVStyle(&style);
  empty.Init(100);
  EXPECT_FALSE(empty.FormatNextPage(100));
  QImage img(50, 50, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  helper.DrawPage(7, p, true, 50);
  p.end();
  EXPECT_EQ(ink(img, img.rect()), 0);
  for (int i = 0; i < 10000; ++i) helper.Init(10);
  EXPECT_EQ(helper.PassCounter, 2);  // 2 before, wrapped once after 9999
}

TEST(RVReport, OffScreenPageMatchesTheDocumentDrawing) {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  doc.AddTextItem("The same picture on both paths, wrapped over lines.", 0, 0);
  helper.Init(120);
  ASSERT_TRUE(helper.FormatNextPage(1000));
  QImage a(120, 80, QImage::Format_RGB32), b(120, 80, QImage::Format_RGB32);
  a.fill(Qt::white);
  b.fill(Qt::white);
  {
    QPainter p(&a);
    helper.DrawPage(1, p, true, 80);
  }
  {
    QPainter p(&b);
    doc.PaintTo(p, 0, 0, QRect(0, 0, 120, 80), false);
  }
  EXPECT_GT(ink(a, a.rect()), 50);
  EXPECT_EQ(a, b);
}

// RVF as the text-box editor stores it: the given paragraphs in the default style.
QByteArray MakeTextBoxRvf(const QList<QByteArray>& paragraphs) {
  TRVStyle style;
  TCustomRVData src;
  src.SetRVStyle(&style);
  src.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  for (const QByteArray& p : paragraphs) src.AddTextItem(p, 0, 0);
  QByteArray rvf;
  src.SaveRVF(rvf);
  return rvf;
}

// ------------------------------------------------------------- backgrounds

#include "richtext/layout/RVBack.h"

namespace {

// A 10 x 10 picture: red with a blue top-left pixel, so tiles can be found.
std::unique_ptr<TRVGraphic> tilePicture() {
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  img.setPixel(0, 0, qRgb(0, 0, 255));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::make_unique<TRVGraphic>("TPNGObject", bytes);
}

QImage drawBackground(TBackgroundStyle style, TColor color, int vOffs) {
  TRVBackground bg;
  bg.Style = style;
  bg.Image = tilePicture();
  QImage out(40, 40, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  DrawRVBackground(bg, p, QRect(0, 0, 40, 40), color, 40, 40, 0, 0, vOffs, 0);
  return out;
}

}  // namespace

TEST(RVBackgroundDraw, StylesPlaceThePicture) {
  const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
  // Tiled: tiles fixed to the area, whatever the scroll offset.
  for (int v : {0, 3}) {
    const QImage tiled = drawBackground(bsTiled, clNone, v);
    EXPECT_EQ(tiled.pixel(0, 0), blue);
    EXPECT_EQ(tiled.pixel(30, 20), blue);
    EXPECT_EQ(tiled.pixel(31, 20), red);
  }
  // Tiled and scrolled: the tiles move with the text.
  const QImage scrolled = drawBackground(bsTiledAndScrolled, clNone, 3);
  EXPECT_EQ(scrolled.pixel(0, 7), blue);
  EXPECT_EQ(scrolled.pixel(0, 0), red);
  // Stretched over the whole area: the blue pixel becomes a 4 x 4 block.
  const QImage stretched = drawBackground(bsStretched, clNone, 0);
  EXPECT_EQ(stretched.pixel(3, 3), blue);
  EXPECT_EQ(stretched.pixel(39, 39), red);
  // Centred with a colour: the colour fills the area, the picture stands once in the middle.
  const QImage centred = drawBackground(bsCentered, clLime, 0);
  EXPECT_EQ(centred.pixel(2, 2), green);
  EXPECT_EQ(centred.pixel(15, 15), blue);
  EXPECT_EQ(centred.pixel(20, 20), red);
  EXPECT_EQ(centred.pixel(35, 35), green);
  // No picture style: only the colour.
  const QImage plain = drawBackground(bsNoBitmap, clLime, 0);
  EXPECT_EQ(plain.pixel(0, 0), green);
  EXPECT_EQ(plain.pixel(39, 39), green);
}

TEST(RVBackgroundDraw, VisibilityAndRedrawOnScroll) {
  TRVBackground bg;
  EXPECT_FALSE(RVBackgroundVisible(bg));
  EXPECT_FALSE(RVBackgroundScrollRequiresFullRedraw(bg));
  bg.Image = tilePicture();
  EXPECT_FALSE(RVBackgroundVisible(bg));  // no style
  const struct {
    TBackgroundStyle style;
    bool fullRedraw;
  } cases[] = {{bsNoBitmap, false}, {bsTiledAndScrolled, false}, {bsStretched, true}, {bsTiled, true}, {bsCentered, true}};
  for (const auto& c : cases) {
    bg.Style = c.style;
    EXPECT_EQ(RVBackgroundScrollRequiresFullRedraw(bg), c.fullRedraw) << int(c.style);
  }
  bg.Style = bsTiled;
  EXPECT_TRUE(RVBackgroundVisible(bg));
  // A document paints its background picture behind the text.
  PDoc d(40);
  d.doc.Background = &bg;
  d.doc.Color = clNone;
  const QImage img = d.paint(40, 40);
  EXPECT_EQ(img.pixel(30, 30), qRgb(0, 0, 255));
}

// ------------------------------------------------------------- transparent bitmaps

// What the painter is handed: the decoded picture premultiplied by the
// program's exact routine, made once, and made again when the data or the
// transparency change (never a stale picture).
TEST(RVPicture, DrawnFormIsTheExactPremultipliedPicture) {
  auto png = [](const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
  };
  QImage pairs(256, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 256; ++x)
      reinterpret_cast<QRgb*>(pairs.scanLine(y))[x] = qRgba(255 - x, (x * 7 + y * 50) & 0xFF, x, x ^ (y * 60));
  TRVGraphic g("TPNGObject", png(pairs));
  const QImage drawn = g.ToDrawnImage();
  ASSERT_EQ(drawn.format(), QImage::Format_ARGB32_Premultiplied);
  const QImage straight = g.ToImage();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(reinterpret_cast<const quint32*>(drawn.constScanLine(y))[x],
                PremultiplyPixel(reinterpret_cast<const quint32*>(straight.constScanLine(y))[x]))
          << x << "," << y;
  EXPECT_EQ(g.ToDrawnImage().constBits(), drawn.constBits());

  QImage blue(3, 2, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  blue.setPixel(0, 1, qRgb(0, 255, 0));
  QByteArray bmpBytes;
  QBuffer bmpBuf(&bmpBytes);
  bmpBuf.open(QIODevice::WriteOnly);
  blue.save(&bmpBuf, "BMP");
  g.ClassName = "TBitmap";
  g.Data = bmpBytes;
  EXPECT_EQ(g.ToDrawnImage().size(), QSize(3, 2));
  EXPECT_EQ(g.ToDrawnImage().pixel(1, 0), qRgb(0, 0, 255));
  g.Transparent = true;  // the bottom-left green goes
  EXPECT_EQ(qAlpha(g.ToDrawnImage().pixel(0, 1)), 0);
  g.Data = "not a picture";
  EXPECT_TRUE(g.ToDrawnImage().isNull());
}

TEST(RVPicture, TransparentBitmapsShowWhatLiesBehindThem) {
  // Red with a green band along the bottom row and a blue column.
  QImage bmp(20, 10, QImage::Format_RGB32);
  bmp.fill(Qt::red);
  for (int x = 0; x < 20; ++x) bmp.setPixel(x, 9, qRgb(0, 255, 0));
  for (int y = 0; y < 9; ++y) bmp.setPixel(5, y, qRgb(0, 0, 255));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  bmp.save(&buf, "BMP");
  struct Case {
    bool transparent;
    int mode;
    qint32 color;
    QRgb atRed, atGreen, atBlue;  // what shows at a red, a green and a blue pixel
  };
  const QRgb yellow = qRgb(255, 255, 0);
  const Case cases[] = {
      {false, 0, 0, qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
      {true, 0, 0, qRgb(255, 0, 0), yellow, qRgb(0, 0, 255)},         // automatic: the bottom-left colour
      {true, 1, 0x0000FF, yellow, qRgb(0, 255, 0), qRgb(0, 0, 255)},  // fixed: red (0x00BBGGRR)
  };
  for (const Case& c : cases) {
    PDoc d;
    d.doc.Color = 0x00FFFF;  // yellow behind the picture
    d.doc.LeftMargin = d.doc.TopMargin = 0;
    auto graphic = std::make_unique<TRVGraphic>("TBitmap", bytes);
    graphic->Transparent = c.transparent;
    graphic->TransparentMode = c.mode;
    graphic->TransparentColor = c.color;
    auto* pic = new TRVGraphicItemInfo(&d.doc, std::move(graphic), 0);
    pic->Spacing = 0;
    pic->ParaNo = 0;
    d.doc.AddItemAsIs("", pic);
    const QImage img = d.paint(60, 40);
    const TRVDrawLineInfo* di = d.doc.DrawItems.GetItem(0);
    EXPECT_EQ(img.pixel(di->Left + 10, di->Top + 3), c.atRed) << c.transparent << c.mode;
    EXPECT_EQ(img.pixel(di->Left + 10, di->Top + 9), c.atGreen) << c.transparent << c.mode;
    EXPECT_EQ(img.pixel(di->Left + 5, di->Top + 3), c.atBlue) << c.transparent << c.mode;
  }
  // New data is decoded again.
  TRVGraphic g("TBitmap", bytes);
  EXPECT_EQ(g.ToImage().pixel(0, 0), qRgb(255, 0, 0));
  QImage other(4, 4, QImage::Format_RGB32);
  other.fill(Qt::blue);
  QByteArray otherBytes;
  QBuffer otherBuf(&otherBytes);
  otherBuf.open(QIODevice::WriteOnly);
  other.save(&otherBuf, "BMP");
  g.Data = otherBytes;
  EXPECT_EQ(g.ToImage().pixel(0, 0), qRgb(0, 0, 255));
  g.Data = "not a picture";
  EXPECT_TRUE(g.ToImage().isNull());
}

TEST(RVImageListPaint, BulletsHotspotsAndMarkersDrawTheirPictures) {
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  TCustomImageList il;
  fillImageList(il, {red, green, blue});
  // A picture of the list stands at its spacing inside its piece: its
  // colour over 76 pixels, the clear corner showing the white behind it.
  auto check = [](const QImage& img, const QRect& at, QRgb colour) {
    EXPECT_EQ(near(img, at, colour, 0), 76);
    EXPECT_EQ(near(img, QRect(at.topLeft(), QSize(2, 2)), qRgb(255, 255, 255), 0), 4);
  };
  struct Case {
    const char* what;
    int styleNo, index, hot;
    QRgb shown;  // 0: nothing drawn
  };
  const Case cases[] = {
      {"bullet", rvsBullet, 1, 0, green},
      {"hotspot (not hovered)", rvsHotspot, 2, 0, blue},
      {"bullet outside the list", rvsBullet, 3, 0, 0},
      {"bullet before the list", rvsBullet, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PDoc d;
    d.doc.AddTextItem("ab", 0, 0);
    TRVBulletItemInfo* b = c.styleNo == rvsHotspot ? new TRVHotspotItemInfo(&d.doc) : new TRVBulletItemInfo(&d.doc);
    b->StyleNo = c.styleNo;
    b->ParaNo = -1;
    b->Spacing = 3;
    b->ImageList = &il;
    b->ImageIndex = c.index;
    if (auto* spot = dynamic_cast<TRVHotspotItemInfo*>(b)) spot->HotImageIndex = c.hot;
    d.doc.AppendItem("b", b);
    const QImage img = d.paint(200, 40);
    const TRVDrawLineInfo* di = d.doc.DrawItems.GetItem(1);
    EXPECT_EQ(di->Width, 16);
    EXPECT_EQ(di->Height, 14);
    const QRect at(di->Left + 3, di->Top + 3, 10, 8);
    if (c.shown) check(img, at, c.shown);
    for (QRgb other : {red, green, blue})
      if (other != c.shown) {
        EXPECT_EQ(near(img, img.rect(), other, 60), 0);
      }
  }
  // List markers of image-list levels: the level's picture, and for the
  // counting kind the picture moved on by the paragraph's number.
  for (TRVListType type : {rvlstImageList, rvlstImageListCounter}) {
    SCOPED_TRACE(int(type));
    PDoc d;
    TRVListLevel* level = d.style->ListStyles().Add()->Levels.Add();
    level->ListType = type;
    level->ImageList = &il;
    level->ImageIndex = 0;
    level->LeftIndent = 30;
    level->FirstIndent = 0;
    d.doc.LeftMargin = d.doc.TopMargin = 0;
    for (int i = 0; i < 3; ++i) {
      d.doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
      d.doc.AddTextItem("x", 0, -1);
    }
    const QImage img = d.paint(200, 100);
    const QRgb expected[] = {red, type == rvlstImageList ? red : green, type == rvlstImageList ? red : blue};
    for (int i = 0; i < 3; ++i) {
      const TRVDrawLineInfo* di = d.doc.DrawItems.GetItem(2 * i);
      ASSERT_EQ(d.doc.GetItem(di->ItemNo)->StyleNo, rvsListMarker);
      check(img, QRect(di->Left, di->Top, 10, 8), expected[i]);
    }
  }
}

TEST(RVImageListPaint, SelectedPicturesAreBlendedWithTheSelectionColour) {
  TCustomImageList il;
  fillImageList(il, {qRgb(255, 0, 0)});
  struct Case {
    TColor inactive;
    QRgb shown;
  };
  // Unfocused: the inactive selection colour, blue here, or no blend at all.
  const Case cases[] = {{clBlue, qRgb(128, 0, 128)}, {clNone, qRgb(255, 0, 0)}};
  for (const Case& c : cases) {
    PDoc d;
    d.style->InactiveSelColor = c.inactive;
    auto* b = new TRVBulletItemInfo(&d.doc);
    b->StyleNo = rvsBullet;
    b->ParaNo = 0;
    b->Spacing = 0;
    b->ImageList = &il;
    d.doc.AddItemAsIs("b", b);
    d.doc.AddTextItem("after", 0, -1);
    d.doc.Format();
    d.doc.SetSelectionBounds(0, 0, 1, 2);
    const QImage img = d.paint(200, 40);
    const TRVDrawLineInfo* di = d.doc.DrawItems.GetItem(0);
    SCOPED_TRACE(c.inactive);
    EXPECT_EQ(near(img, QRect(di->Left, di->Top, 10, 8), c.shown, 6), 76);
    // No outline round it: the clear corner keeps the colour behind the picture.
    EXPECT_EQ(img.pixel(di->Left, di->Top), qRgb(255, 255, 255));
  }
}
