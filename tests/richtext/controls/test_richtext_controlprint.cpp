// Embedded controls on printed pages: a control sized in percent of the text
// width takes the printed width (drawn at that width, its own size left
// alone), and a control with a minimal part height continues over pages
// like a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPaintEngine>
#include <QPixmap>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

#include "richtext/document/RVGraphic.h"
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

namespace {

// Row r painted in a colour that names it: red and green the row number,
// blue the piece's mark.
QRgb rowColour(int row, int mark) { return qRgb(row & 0xFF, row >> 8, mark); }

QImage rowImage(int w, int h, int mark) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, rowColour(y, mark));
  return img;
}

class RowsControl : public QWidget {
 public:
  RowsControl(int w, int h, int mark) : mark_(mark) { resize(w, h); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, rowImage(width(), height(), mark_));
  }

 private:
  int mark_;
};

QByteArray pngOf(const QImage& img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

// How often each row of the piece marked Mark shows in column X of Page,
// and where (page and y) each row last showed.
struct RowsSeen {
  explicit RowsSeen(int rows) : count(size_t(rows)), page(size_t(rows)), y(size_t(rows)) {}
  std::vector<int> count, page, y;
  void scan(const QImage& img, int pageNo, int x, int mark) {
    for (int row = 0; row < img.height(); ++row) {
      const QRgb c = img.pixel(x, row);
      if (qBlue(c) != mark) continue;
      const size_t r = size_t(qRed(c) | (qGreen(c) << 8));
      if (r >= count.size()) continue;
      ++count[r];
      page[r] = pageNo;
      y[r] = row;
    }
  }
};

}  // namespace

// A tall control or picture with spacing, split over pages and followed by a
// control in the next paragraph: every row of both shows exactly once (none
// hidden under what follows the last part) and the spacing below the last
// part stays free. Cases: with and without a line above and spacing, and a
// rest that would be shorter than the minimal part: that split is not made,
// so the part before it runs past its page's end by the rows it holds more
// than the page, and only those rows are not shown.
TEST(RichTextControlPrint, SplitPiecesKeepEveryRowAndTheirSpacing) {
  constexpr int kShort = 30, kTallMark = 200, kShortMark = 100, kPage = 120;
  struct Case {
    bool picture;
    bool lineAbove;
    int spacing, tall, minPart;
    int cut;  // the last rows, past the last page's end
  };
  const Case cases[] = {
      {false, true, 0, 300, 20, 0},   {false, true, 10, 300, 20, 0}, {true, true, 10, 300, 20, 0},
      {false, false, 10, 250, 50, 20}, {true, false, 0, 250, 50, 10},  {true, false, 10, 235, 30, 5},
  };
  const QImage device = deviceOf(96);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.picture ? "picture" : "control") << (c.lineAbove ? " below a line" : "")
                                    << ", spacing " << c.spacing << ", " << c.tall << " rows, parts of "
                                    << c.minPart);
    TRVStyle style;
    TRVReportHelper helper;
    TReportRVData& doc = helper.RichText();
    doc.SetRVStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    if (c.lineAbove) doc.AddTextItem("before", 0, 0);
    TRVRectItemInfo* tall = nullptr;
    if (c.picture) {
      tall = new TRVGraphicItemInfo(
          &doc, std::make_unique<TRVGraphic>("TPNGObject", pngOf(rowImage(40, c.tall, kTallMark))), 0);
    } else {
      tall = new TRVControlItemInfo(&doc, new RowsControl(40, c.tall, kTallMark), 0);
    }
    tall->ParaNo = 0;
    tall->Spacing = c.spacing;
    tall->MinHeightOnPage = c.minPart;
    doc.AddItemAsIs("", tall);
    auto* after = new TRVControlItemInfo(&doc, new RowsControl(40, kShort, kShortMark), 0);
    after->ParaNo = 0;
    after->Spacing = c.spacing;
    doc.AddItemAsIs("", after);

    helper.Init(&device, 300);
    for (int guard = 0; helper.FormatNextPage(kPage) && guard < 1000; ++guard) {
    }
    auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(doc.DrawItems.GetItem(tall->DrawItemNo));
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->PartsList.size(), c.cut > 0 ? 2u : 3u);
    const int tallX = doc.DrawItems.GetItem(tall->DrawItemNo)->Left + c.spacing + 5;
    const int shortX = doc.DrawItems.GetItem(after->DrawItemNo)->Left + c.spacing + 5;
    RowsSeen tallRows(c.tall), shortRows(kShort);
    for (int n = 1; n <= doc.Pages.Count(); ++n) {
      QImage page(300, kPage, QImage::Format_RGB32);
      page.fill(Qt::white);
      page.setDotsPerMeterX(device.dotsPerMeterX());
      page.setDotsPerMeterY(device.dotsPerMeterY());
      {
        QPainter p(&page);
        helper.DrawPage(n, p, false, kPage);
      }
      tallRows.scan(page, n, tallX, kTallMark);
      shortRows.scan(page, n, shortX, kShortMark);
    }
    for (int r = 0; r < c.tall; ++r)
      EXPECT_EQ(tallRows.count[size_t(r)], r < c.tall - c.cut ? 1 : 0) << "row " << r << " of the tall piece";
    for (int r = 0; r < kShort; ++r) EXPECT_EQ(shortRows.count[size_t(r)], 1) << "row " << r << " after it";
    // Below the last row: the tall piece's spacing, then the next one's.
    if (tallRows.page.back() == shortRows.page.front()) {
      EXPECT_GE(shortRows.y.front() - tallRows.y.back() - 1, 2 * c.spacing);
    }
  }
}

namespace {

// A page of a printer: it keeps nothing, it notes the largest picture put
// on it and how much of the page its pictures covered.
class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform = state.transform();
  }
  void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
    largest = std::max(largest, qint64(image.sizeInBytes()));
    const QRectF on = transform.mapRect(r);
    covered += qint64(on.width()) * qint64(on.height());
  }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override {
    largest = std::max(largest, qint64(pm.width()) * pm.height() * 4);
    const QRectF on = transform.mapRect(r);
    covered += qint64(on.width()) * qint64(on.height());
  }
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}
  Type type() const override { return QPaintEngine::User; }
  QTransform transform;
  qint64 largest = 0, covered = 0;
};

class RecordingPage : public QPaintDevice {
 public:
  RecordingPage(int dpi, QSize size) : dpi_(dpi), size_(size) {}
  ~RecordingPage() override = default;
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable RecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return int(size_.width() * 25.4 / dpi_);
      case PdmHeightMM: return int(size_.height() * 25.4 / dpi_);
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int dpi_;
  QSize size_;
};

// The process's peak resident memory in bytes, from when it was last reset;
// -1 where the system does not tell.
qint64 peakResident() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// Starts the peak over from the present; false where that cannot be done.
bool resetPeakResident() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

}  // namespace

// A 4000 x 4000 control printed on letter pages at 600 and 1200 dpi, whole on
// one page and split over pages: the pictures that reach the page stay small
// and together cover what of the control the pages show, and the process
// never needs anywhere near 1 GB (the whole control at 1200 dpi would take
// 10 GB).
TEST(RichTextControlPrint, AHugeControlPrintsInBoundedMemory) {
  constexpr qint64 kGiB = qint64(1) << 30;
  for (const int dpi : {600, 1200})
    for (const bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi" << (split ? " split" : " whole"));
      const QSize page(dpi * 17 / 2, dpi * 11);
      RecordingPage device(dpi, page);
      Report r(4000, 4000);
      if (split) r.item->MinHeightOnPage = 50;
      const bool measured = resetPeakResident();
      const qint64 before = peakResident();
      r.helper.Init(&device, page.width());
      for (int guard = 0; r.helper.FormatNextPage(page.height()) && guard < 1000; ++guard) {
      }
      const int pages = r.doc.Pages.Count();
      ASSERT_GE(pages, split ? 3 : 1);
      const TRVDrawLineInfo* di = r.doc.DrawItems.GetItem(r.item->DrawItemNo);
      ASSERT_GE(di->Width, 4000 * dpi / 96);
      qint64 covered = 0, largest = 0;
      for (int n = 1; n <= pages; ++n) {
        device.engine.largest = device.engine.covered = 0;
        device.engine.transform = QTransform();
        QPainter p(&device);
        r.helper.DrawPage(n, p, false, page.height());
        p.end();
        covered += device.engine.covered;
        largest = std::max(largest, device.engine.largest);
      }
      // The control's part of the pages, which the pictures tile: the page
      // right of its left edge, below the line of text before it (whole)
      // or all its rows (split).
      const qint64 cols = page.width() - di->Left - 4 * dpi / 96;
      const qint64 rows = split ? di->Height - 4 * dpi / 96 : page.height() - 60 * dpi / 96;
      EXPECT_GE(covered, cols * rows * 95 / 100);
      EXPECT_LE(largest, qint64(64) << 20);
      if (measured && before > 0) {
        EXPECT_LT(peakResident() - before, kGiB);
      }
      EXPECT_EQ(r.control->size(), QSize(4000, 4000));
    }
}
