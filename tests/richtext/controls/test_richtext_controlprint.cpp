// Embedded controls on printed pages: a control sized in percent of the text
// width takes the printed width (drawn at that width, its own size left
// alone), and a control with a minimal part height continues over pages
// like a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "richtext/document/RVItem.h"
#include "richtext/layout/DLines.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// Red above, blue below its middle, and a green stripe of 10 pixels at its
// right edge, so that a stretched picture shows as a wider stripe.
class Painted : public QWidget {
 public:
  Painted(int w, int h) { resize(w, h); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width(), height() / 2, Qt::red);
    p.fillRect(0, height() / 2, width(), height() - height() / 2, Qt::blue);
    p.fillRect(width() - 10, 0, 10, height(), Qt::green);
  }
};

QImage deviceOf(int dpi) {
  QImage img(1, 1, QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return img;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 && std::abs(qBlue(a) - qBlue(b)) < 60;
}

int count(const QImage& img, const QRect& r, QRgb rgb) {
  int n = 0;
  for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) n += near(img.pixel(x, y), rgb);
  return n;
}

struct Report {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  TRVControlItemInfo* item = nullptr;
  Painted* control = nullptr;
  Report(int w, int h) {
    doc.SetRVStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    doc.AddTextItem("before", 0, 0);
    control = new Painted(w, h);
    item = new TRVControlItemInfo(&doc, control, 0);
    item->ParaNo = 0;
    doc.AddItemAsIs("", item);
    doc.AddTextItem("after", 0, 0);
  }
  int paginate(const QImage& device, int width, int pageHeight) {
    helper.Init(&device, width);
    int guard = 0;
    while (helper.FormatNextPage(pageHeight) && ++guard < 1000) {
    }
    return doc.Pages.Count();
  }
  QImage page(const QImage& device, int pageNo, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(device.dotsPerMeterX());
    img.setDotsPerMeterY(device.dotsPerMeterY());
    QPainter p(&img);
    helper.DrawPage(pageNo, p, false, h);
    return img;
  }
};

}  // namespace

// Half the printed text width at 96 and 192 dpi; the green stripe keeps its
// 10 screen pixels (scaled to the device), so the control was drawn at that
// width rather than stretched; the control itself keeps its own width.
TEST(RichTextControlPrint, PercentWidthControlsTakeThePrintedWidth) {
  for (const int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    Report r(100, 30);
    r.item->PercentWidth = 50;
    const QImage device = deviceOf(dpi);
    const int width = 600 * dpi / 96;
    ASSERT_EQ(r.paginate(device, width, 1000 * dpi / 96), 1);
    const TRVDrawLineInfo* di = r.doc.DrawItems.GetItem(r.item->DrawItemNo);
    EXPECT_EQ(di->Width, r.doc.TextWidth * 50 / 100);
    EXPECT_EQ(di->Width, width / 2);
    EXPECT_EQ(di->Height, (30 + 2 * r.item->Spacing) * dpi / 96);
    const QImage page = r.page(device, 1, width, 1000 * dpi / 96);
    const int s = r.item->Spacing * dpi / 96;
    const int row = di->Top + s + 5 * dpi / 96;
    const int inner = di->Width - 2 * s;
    EXPECT_GT(count(page, QRect(di->Left + s, row, inner - 12 * dpi / 96, 1), qRgb(255, 0, 0)),
              inner - 14 * dpi / 96);
    const int green = count(page, QRect(di->Left + s, row, inner, 1), qRgb(0, 255, 0));
    EXPECT_NEAR(green, 10 * dpi / 96, 2);
    EXPECT_EQ(r.control->width(), 100);
  }
  // Without a percentage the printed piece is the control's own size.
  Report plain(100, 30);
  const QImage device = deviceOf(192);
  plain.paginate(device, 1200, 2000);
  EXPECT_EQ(plain.doc.DrawItems.GetItem(plain.item->DrawItemNo)->Width, (100 + 2 * plain.item->Spacing) * 2);
}

// A tall control with a minimal part height goes on over the pages: each
// part at least that high, the parts together the control's height, and
// page 2 showing the rows that follow page 1's part.
TEST(RichTextControlPrint, TallControlsSplitOverPagesLikePictures) {
  const QImage device = deviceOf(96);
  {
    // Without a minimal part height it stands whole on a page of its own.
    Report r(40, 300);
    r.paginate(device, 300, 120);
    EXPECT_EQ(dynamic_cast<TRVMultiDrawItemInfo*>(r.doc.DrawItems.GetItem(r.item->DrawItemNo)), nullptr);
  }
  Report r(40, 300);
  r.item->MinHeightOnPage = 20;
  const int pages = r.paginate(device, 300, 120);
  auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(r.doc.DrawItems.GetItem(r.item->DrawItemNo));
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->PartsList.size(), 3u);
  EXPECT_GE(pages, 3);
  int rows = 0;
  for (size_t i = 0; i < info->PartsList.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(info->Part(int(i))->ImgTop, rows);
    EXPECT_GE(info->Part(int(i))->ImgHeight, 20);
    rows += info->Part(int(i))->ImgHeight;
  }
  EXPECT_EQ(rows, 300);
  const int firstRows = info->Part(0)->ImgHeight;
  ASSERT_LT(firstRows, 150);
  const TRVDrawLineInfo* di = r.doc.DrawItems.GetItem(r.item->DrawItemNo);
  const QImage page1 = r.page(device, 1, 300, 120);
  EXPECT_GT(count(page1, QRect(di->Left + 3, di->Top + 3, 25, firstRows - 4), qRgb(255, 0, 0)), 25 * (firstRows - 6));
  // Page 2: the red rows left after page 1, then blue from row 150 on.
  const QImage page2 = r.page(device, 2, 300, 120);
  const int partRows = info->Part(1)->ImgHeight;
  const int redRows = 150 - firstRows;
  const int red = std::min(redRows, partRows);
  EXPECT_GT(count(page2, QRect(di->Left + 3, 1, 25, red - 2), qRgb(255, 0, 0)), 25 * (red - 4));
  if (partRows > redRows + 4) {
    EXPECT_GT(count(page2, QRect(di->Left + 3, redRows + 2, 25, partRows - redRows - 4), qRgb(0, 0, 255)), 25);
  }
  // The control on screen was never touched.
  EXPECT_EQ(r.control->size(), QSize(40, 300));
}
