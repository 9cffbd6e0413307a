// Printing tables: a table printed on a finer device is laid out again for
// it (its cells' documents measured with the device's fonts) and its text
// stands where the screen shows it, scaled; a tall table is cut between rows
// as its heights on the device say, its heading rows on top of every page;
// rules, borders and colours follow the device and the colour mode.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/CRVFData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/tables/RVTable.h"
#include "richtext/tables/RVTablePrint.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// A QImage standing for a device of the given resolution.
QImage deviceOf(int dpi) {
  QImage img(1, 1, QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return img;
}

// The printable document of a print, recording the hyperlinks and
// checkpoints it reports while pages are drawn.
class RecordingData : public TCustomMainPtblRVData {
 public:
  struct Link {
    const TCustomRVData* data;
    int itemNo;
    QRect rect;
  };
  struct Mark {
    const TCustomRVData* data;
    int itemNo;
    QPoint at;
  };
  std::vector<Link> links;
  std::vector<Mark> marks;
  void DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const QRect& rect) override {
    links.push_back({rvData, itemNo, rect});
  }
  void DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) override {
    marks.push_back({rvData, itemNo, QPoint(x, y)});
  }
};

class Printer : public TCustomRVPrint {
 public:
  Printer() { SetData(&data); }
  RecordingData data;
};

// A screen document holding one table, and its print at a resolution.
struct Doc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  TRVTableItemInfo* t = nullptr;
  static constexpr int kWidth = 400;

  Doc(int rows, int cols, const std::function<QByteArray(int, int)>& text, int leftMargin = 0) {
    doc.SetRVStyle(style.get());
    doc.LeftMargin = leftMargin;
    doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    t = new TRVTableItemInfo(rows, cols, &doc);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        const QByteArray s = text(r, c);
        if (s.isNull()) continue;
        cell->Clear();
        cell->AddTextItem(s, 0, 0);
      }
    doc.AddItemAsIs("", t);
  }
  void layOut() {
    t->Changed();
    doc.AreaWidth = kWidth;
    doc.Format();
  }
  const TRVDrawLineInfo& screenItem() const { return *doc.DrawItems.GetItem(doc.ItemToFirstDrawItem(0)); }
};

struct Print {
  Printer printer;
  RecordingData& d = printer.data;
  TRVTablePrintInfo* info = nullptr;
  double k = 1;
  Print(Doc& src, int dpi, int pageHeight = 0) {
    EXPECT_TRUE(printer.AssignSource(src.doc));
    const QImage device = deviceOf(dpi);
    d.PrepareScaling(&device);
    k = double(d.ScreenAndDevice.ppixDevice) / d.ScreenAndDevice.ppixScreen;
    d.AreaWidth = d.ClientWidth = ScreenToDeviceX(Doc::kWidth, d.ScreenAndDevice);
    d.Format();
    for (int i = 0; i < d.DrawItems.Count() && !info; ++i) info = dynamic_cast<TRVTablePrintInfo*>(d.DrawItems.GetItem(i));
    if (pageHeight > 0) {
      d.ClientHeight = pageHeight;
      int next = 0, top = 0, part = 0, start = 0;
      bool inSplit = false;
      for (int guard = 0; guard < 1000 && (next < d.DrawItems.Count() || d.Pages.Count() == 0); ++guard)
        d.FormatPages(next, top, pageHeight, inSplit, part, start);
    }
  }
  QImage page(int pageNo, int height, QRgb canvas = qRgb(255, 255, 255)) {
    QImage img(d.ClientWidth, height, QImage::Format_RGB32);
    img.fill(canvas);
    QPainter p(&img);
    d.DrawPage(pageNo, p, false, false);
    return img;
  }
};

int countColour(const QImage& img, QRgb rgb) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == rgb;
  return n;
}

// The rectangle holding every pixel of a colour (inside area, when
// given); empty when none.
QRect boundsOf(const QImage& img, QRgb rgb, QRect area = QRect()) {
  area = area.isNull() ? img.rect() : area.intersected(img.rect());
  QRect r;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    int x0 = -1, x1 = -1;
    for (int x = area.left(); x <= area.right(); ++x)
      if ((line[x] & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
        if (x0 < 0) x0 = x;
        x1 = x;
      }
    if (x0 >= 0) r = r.united(QRect(x0, y, x1 - x0 + 1, 1));
  }
  return r;
}

}  // namespace

// Every line of every cell starts where the screen puts it, scaled: within
// two screen pixels at 600 and 1200 dpi, the cells laid out at the device's
// resolution (their copies measure the text with the device's fonts).
TEST(RVTablePrintLayout, CellTextStandsWhereTheScreenPutsIt) {
  auto text = [](int r, int c) -> QByteArray {
    static const char* kTexts[] = {"Name", "A short note", "Quantity of widgets ordered this week", "12",
                                   "Delivery in the second half of the month", "x"};
    return kTexts[(r * 2 + c) % 6];
  };
  Doc src(4, 3, text, 7);
  src.t->CellPadding = 3;
  src.t->CellBorderWidth = 1;
  src.t->BorderWidth = 2;
  src.t->BorderStyle = rvtbColor;
  src.t->GetCell(1, 1)->VAlign = rvcBottom;
  src.t->GetCell(2, 0)->BestWidth = 90;
  src.t->Rows.MergeCells(2, 1, 2, 2, true, false);
  src.layOut();
  const TRVDrawLineInfo& screen = src.screenItem();
  for (int dpi : {600, 1200}) {
    SCOPED_TRACE(dpi);
    Print pr(src, dpi);
    ASSERT_NE(pr.info, nullptr);
    const TRVDrawLineInfo& device = *pr.info;
    // The table's size and place.
    EXPECT_NEAR(device.Width / pr.k, screen.Width, 2);
    EXPECT_NEAR(device.Height / pr.k, screen.Height, 2);
    EXPECT_NEAR(device.Left / pr.k, screen.Left, 1);
    double worst = 0;
    int compared = 0;
    for (int r = 0; r < src.t->RowCount(); ++r)
      for (int c = 0; c < src.t->ColCount(); ++c) {
        const TRVTableCellData* cell = src.t->GetCell(r, c);
        const TCellPtblRVData* copy = pr.info->CellCopy(r, c);
        if (!cell) {
          EXPECT_EQ(copy, nullptr);
          continue;
        }
        ASSERT_NE(copy, nullptr) << r << "," << c;
        EXPECT_EQ(copy->ItemCount(), cell->ItemCount());
        const QRect rc = pr.info->CellRect(r, c);
        EXPECT_NEAR(rc.left() / pr.k, cell->Left(), 2) << r << "," << c;
        EXPECT_NEAR(rc.top() / pr.k, cell->Top(), 2) << r << "," << c;
        EXPECT_NEAR(rc.width() / pr.k, cell->Width(), 2) << r << "," << c;
        EXPECT_NEAR(rc.height() / pr.k, cell->Height, 2) << r << "," << c;
        // Lines: as many, each starting at the scaled screen place.
        std::vector<QPointF> screenLines, deviceLines;
        for (int i = 0; i < cell->DrawItems.Count(); ++i)
          if (const TRVDrawLineInfo* di = cell->DrawItems.GetItem(i); di->FromNewLine)
            screenLines.emplace_back(screen.Left + cell->Left() + src.t->CellPadding + di->Left,
                                     screen.Top + cell->Top() + src.t->CellPadding + cell->ContentVOffset + di->Top);
        for (int i = 0; i < copy->DrawItems.Count(); ++i)
          if (const TRVDrawLineInfo* di = copy->DrawItems.GetItem(i); di->FromNewLine)
            deviceLines.emplace_back((device.Left + rc.left() + copy->DX + di->Left) / pr.k,
                                     (device.Top + rc.top() + copy->DY + copy->ContentVOffset + di->Top) / pr.k);
        ASSERT_EQ(deviceLines.size(), screenLines.size()) << r << "," << c;
        for (size_t i = 0; i < screenLines.size(); ++i) {
          worst = std::max({worst, std::abs(deviceLines[i].x() - screenLines[i].x()),
                            std::abs(deviceLines[i].y() - screenLines[i].y())});
          ++compared;
        }
      }
    EXPECT_LE(worst, 2.0);
    EXPECT_GE(compared, 12);
    RecordProperty(("worst_" + std::to_string(dpi)).c_str(), std::to_string(worst));
    std::printf("[ figures  ] %d dpi: %d line starts compared, worst %.2f screen px\n", dpi, compared, worst);
  }
}

// A table whose columns all have cells of their own with pixel widths
// prints as wide as its columns; a percent or a column without a pixel width
// makes it take the page's width. Changes made through the table's
// commands between prints are followed, as on screen.
TEST(RVTablePrintLayout, PixelOnlyTablesPrintAsWideAsTheirColumns) {
  struct Case {
    const char* what;
    std::function<void(TRVTableItemInfo&)> change;
    bool pixelOnly;
  };
  const std::vector<Case> cases{
      {"every column in pixels", [](TRVTableItemInfo&) {}, true},
      {"a percent cell", [](TRVTableItemInfo& t) { t.SetCellBestWidth(-30, 2, 1); }, false},
      {"a column without a pixel width", [](TRVTableItemInfo& t) {
         for (int r = 0; r < t.RowCount(); ++r) t.SetCellBestWidth(0, r, 2);
       }, false},
      {"pixel widths again", [](TRVTableItemInfo& t) {
         for (int r = 0; r < t.RowCount(); ++r) {
           t.SetCellBestWidth(70, r, 2);
           t.SetCellBestWidth(60, r, 1);
         }
       }, true},
      {"a table width of its own", [](TRVTableItemInfo& t) { t.BestWidth = 300; t.Changed(); }, false},
  };
  Doc src(40, 3, [](int r, int c) { return QByteArray::number(r * 3 + c); });
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 3; ++c) src.t->GetCell(r, c)->BestWidth = 50 + 10 * c;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*src.t);
    // Printed before the screen is laid out again: the print works out
    // what it needs from the changed table itself.
    std::vector<int> printed;
    for (int dpi : {96, 192}) {
      Print pr(src, dpi);
      ASSERT_NE(pr.info, nullptr);
      printed.push_back(int(std::lround(pr.info->Width / pr.k)));
    }
    src.layOut();
    const int screenWidth = src.screenItem().Width;
    if (c.pixelOnly) {
      EXPECT_LT(screenWidth, Doc::kWidth / 2);
    } else {
      EXPECT_GE(screenWidth, 300);
    }
    for (int w : printed) EXPECT_NEAR(w, screenWidth, 2);
  }
}

// The printed page shows the cells' colours where the device's layout puts
// the cells, and the text inside them.
TEST(RVTablePrintLayout, PrintedPageShowsCellsAtTheirDevicePlaces) {
  Doc src(2, 2, [](int r, int c) { return QByteArray("cell ") + char('a' + r * 2 + c); }, 5);
  src.t->Color = clNone;
  src.t->GetCell(1, 0)->Color = 0x0000FF;  // red
  src.layOut();
  Print pr(src, 600, 20000);
  ASSERT_NE(pr.info, nullptr);
  const QImage img = pr.page(1, 2000);
  const QRect cell = pr.info->CellRect(1, 0).translated(pr.info->Left, pr.info->Top);
  const QRect red = boundsOf(img, qRgb(255, 0, 0));
  EXPECT_EQ(red, cell);
  // The cell's text is drawn over its colour: dark pixels inside the rectangle.
  int ink = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) ink += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(ink, 50);
  // The same rectangle scaled down is the screen's.
  const TRVTableCellData* screenCell = src.t->GetCell(1, 0);
  EXPECT_NEAR(red.left() / pr.k, src.screenItem().Left + screenCell->Left(), 2);
  EXPECT_NEAR(red.width() / pr.k, screenCell->Width(), 2);
}

// Rows are cut where the device heights say: each part holds the rows that
// fit on its page and the next row would not; the heading row heads every
// page; a block of rows joined by a span is not cut.
TEST(RVTablePrintSplit, DeviceRowsFillPagesBelowRepeatedHeadings) {
  struct Case {
    const char* what;
    int heading;
    int mergeRow;  // a cell spanning rows mergeRow .. mergeRow + 3; -1 none
  };
  for (const Case& k : {Case{"plain", 0, -1}, Case{"heading row", 1, -1}, Case{"spanned block", 1, 11}}) {
    SCOPED_TRACE(k.what);
    Doc src(40, 2, [](int r, int c) { return c == 0 ? "row " + QByteArray::number(r) : QByteArray(); });
    src.t->HeadingRowCount = k.heading;
    src.t->Color = clNone;
    src.t->GetCell(0, 1)->Color = 0xFF0000;  // blue heading cell
    if (k.mergeRow >= 0) src.t->Rows.MergeCells(k.mergeRow, 1, 1, 4, true, false);
    src.layOut();
    // A page of about twelve rows at 1200 dpi.
    const int pageHeight = ScreenToDeviceY(12 * (src.t->Formatting.ContentHeights[1] + 4), [] {
      TRVDeviceResolutions s;
      InitDeviceResolutions(s, 1200, 1200);
      return s;
    }());
    Print pr(src, 1200, pageHeight);
    ASSERT_NE(pr.info, nullptr);
    const TRVTablePrintInfo& info = *pr.info;
    const TRVTableItemFormattingInfo& f = info.Formatting();
    ASSERT_GE(info.PartsList.size(), 3u);
    EXPECT_EQ(info.Part(0)->FirstRow, k.heading);
    const int h = info.RepeatedRows();
    EXPECT_EQ(h, k.heading);
    auto end = [&](int r) { return f.RowTops[size_t(r)] + f.ContentHeights[size_t(r)]; };
    const int d = f.RowTops[size_t(h)] + f.Height - end(39);
    int next = info.Part(0)->FirstRow;
    for (size_t i = 0; i < info.PartsList.size(); ++i) {
      const TRVTablePrintPart& part = *info.Part(int(i));
      SCOPED_TRACE(i);
      EXPECT_EQ(part.FirstRow, next);
      const int s = part.FirstRow, last = s + part.RowCount - 1;
      EXPECT_EQ(part.Height, d + end(last) - f.RowTops[size_t(s)]);
      EXPECT_LE(part.Height, pageHeight);
      if (i + 1 < info.PartsList.size()) {
        const int following = last + 1;
        if (k.mergeRow >= 0 && following > k.mergeRow && following <= k.mergeRow + 3) {
          ADD_FAILURE() << "cut inside the joined rows at " << following;
        } else if (k.mergeRow < 0 || following != k.mergeRow) {
          // The next row would not have fitted.
          EXPECT_GE(d + end(following) - f.RowTops[size_t(s)], pageHeight);
        }
      }
      next = last + 1;
    }
    EXPECT_EQ(next, 40);
    // Every page with a part shows the heading's blue cell at the table's top.
    const QRect headingCell = info.CellRect(0, 1);
    for (int p = 1; p <= pr.d.Pages.Count(); ++p) {
      SCOPED_TRACE(p);
      const QImage img = pr.page(p, pageHeight);
      const QRect column(pr.info->Left + headingCell.left(), 0, headingCell.width(), img.height());
      const QRect blue = boundsOf(img, qRgb(0, 0, 255), column);
      if (k.heading == 0 && p > 1) {
        EXPECT_TRUE(blue.isEmpty());
        continue;
      }
      ASSERT_FALSE(blue.isEmpty());
      EXPECT_EQ(blue.top(), headingCell.top());
      EXPECT_EQ(blue.height(), headingCell.height());
    }
  }
}

// Rules and borders are as wide as the device makes them; colours follow
// the colour mode, and a white background option prints no fill.
TEST(RVTablePrintPaint, RulesBordersAndColourModes) {
  auto make = [] {
    auto src = std::make_unique<Doc>(2, 2, [](int, int) { return QByteArray(); }, 10);
    src->t->VRuleWidth = 2;
    src->t->VRuleColor = 0x00FF00;  // green
    src->t->Color = 0x00FFFF;       // yellow
    src->t->GetCell(0, 0)->Color = 0x0000FF;
    src->t->BorderWidth = 1;
    src->t->BorderStyle = rvtbColor;
    src->t->BorderColor = 0xFF0000;  // blue
    src->t->CellHSpacing = 6;
    src->layOut();
    return src;
  };
  struct Case {
    const char* what;
    TRVColorMode mode;
    quint8 options;
    bool colours;  // yellow table, red cell, green rule shown as they are
  };
  const Case cases[] = {
      {"colour", rvcmColor, rvtoHalftoneBorders, true},
      {"grey scale", rvcmGrayScale, rvtoHalftoneBorders, false},
      {"white background", rvcmColor, rvtoHalftoneBorders | rvtoWhiteBackground, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto src = make();
    src->t->PrintOptions = k.options;
    Print pr(*src, 288, 5000);
    pr.d.ColorMode = k.mode;
    ASSERT_NE(pr.info, nullptr);
    const QImage img = pr.page(1, 1000);
    const int yellow = countColour(img, qRgb(255, 255, 0)), red = countColour(img, qRgb(255, 0, 0));
    if (k.colours) {
      EXPECT_GT(yellow, 100);
      EXPECT_GT(red, 100);
    } else {
      EXPECT_EQ(yellow, 0);
      EXPECT_EQ(red, 0);
    }
    if (k.mode == rvcmGrayScale) {
      // Grey instead: every pixel of the table has equal channels.
      const QRect table(pr.info->Left, pr.info->Top, pr.info->Width, pr.info->Height);
      int coloured = 0;
      for (int y = table.top(); y <= table.bottom(); ++y)
        for (int x = table.left(); x <= table.right(); ++x) {
          const QRgb c = img.pixel(x, y);
          coloured += qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
        }
      EXPECT_EQ(coloured, 0);
      continue;
    }
    // A scan line through the middle of the first row.
    const int y = pr.info->Top + pr.info->CellRect(0, 0).center().y();
    auto run = [&](QRgb rgb, int from) {
      int x = from;
      while (x < img.width() && img.pixel(x, y) != rgb) ++x;
      int n = 0;
      while (x + n < img.width() && img.pixel(x + n, y) == rgb) ++n;
      return std::pair<int, int>(x, n);
    };
    // The rule of 2 screen pixels: 6 device pixels, between the columns.
    const auto [ruleX, ruleWidth] = run(qRgb(0, 255, 0), pr.info->Left);
    EXPECT_EQ(ruleWidth, 6);
    EXPECT_GT(ruleX, pr.info->Left + pr.info->CellRect(0, 0).right());
    EXPECT_LT(ruleX, pr.info->Left + pr.info->CellRect(0, 1).left());
    // The border of 1 screen pixel: 3 device pixels and one more outwards.
    const auto [borderX, borderWidth] = run(qRgb(0, 0, 255), 0);
    EXPECT_EQ(borderX, pr.info->Left - 1);
    EXPECT_EQ(borderWidth, 4);
  }
}

// The cell copies carry the colour behind the cell: its own, else the
// table paragraph's background, else the document's; a nested table is
// laid out for the device inside its cell's copy.
TEST(RVTablePrintLayout, CellCopiesCarryColoursAndNestedTables) {
  Doc src(1, 3, [](int, int c) { return c == 2 ? QByteArray() : QByteArray("text"); });
  TParaInfo* tablePara = src.style->ParaStyles().Add();
  tablePara->Background.Color = 0xFFFF00;  // cyan
  src.t->ParaNo = src.style->ParaStyles().Count() - 1;
  src.t->GetCell(0, 0)->Color = 0x00FF00;
  TRVTableCellData* host = src.t->GetCell(0, 1);
  auto* inner = new TRVTableItemInfo(1, 1, host);
  inner->GetCell(0, 0)->Clear();
  inner->GetCell(0, 0)->AddTextItem("inner words", 0, 0);
  host->AddItemAsIs("", inner);
  src.layOut();
  Print pr(src, 288, 5000);
  ASSERT_NE(pr.info, nullptr);
  const TCellPtblRVData* own = pr.info->CellCopy(0, 0);
  const TCellPtblRVData* transparent = pr.info->CellCopy(0, 1);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(transparent, nullptr);
  // An empty cell of one row and column has no copy.
  EXPECT_EQ(pr.info->CellCopy(0, 2), nullptr);
  EXPECT_EQ(own->CellColor, TColor(0x00FF00));
  EXPECT_FALSE(own->UseParentBackground);
  EXPECT_EQ(transparent->CellColor, TColor(0xFFFF00));
  EXPECT_TRUE(transparent->UseParentBackground);
  EXPECT_EQ(const_cast<TCellPtblRVData*>(transparent)->GetPrintSourceData(), host);
  const TRVTablePrintInfo* nested = nullptr;
  for (int i = 0; i < transparent->DrawItems.Count() && !nested; ++i)
    nested = dynamic_cast<const TRVTablePrintInfo*>(transparent->DrawItems.GetItem(i));
  ASSERT_NE(nested, nullptr);
  ASSERT_NE(nested->CellCopy(0, 0), nullptr);
  EXPECT_NEAR(nested->Width / pr.k, inner->Formatting.Width, 2);
  EXPECT_NEAR(nested->Height / pr.k, inner->Formatting.Height, 2);
  // The nested cell's text is printed.
  const QImage img = pr.page(1, 600);
  const QRect innerCell = nested->CellRect(0, 0).translated(pr.info->Left + pr.info->CellRect(0, 1).left() +
                                                                  transparent->DX + nested->Left,
                                                              pr.info->Top + pr.info->CellRect(0, 1).top() +
                                                                  transparent->DY + transparent->ContentVOffset +
                                                                  nested->Top);
  int ink = 0;
  for (int y = innerCell.top(); y <= innerCell.bottom(); ++y)
    for (int x = innerCell.left(); x <= innerCell.right(); ++x) ink += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(ink, 30);
}

// Three-dimensional borders printed with halftone borders grow by a device
// pixel outwards on a finer device; without the option they keep the
// scaled width.
TEST(RVTablePrintPaint, HalftoneBordersGrowOutwardsOnFinerDevices) {
  struct Case {
    quint8 options;
    int leftOffset, width;
  };
  for (const Case& k : {Case{rvtoHalftoneBorders, -1, 4}, Case{0, 0, 3}}) {
    SCOPED_TRACE(int(k.options));
    Doc src(1, 1, [](int, int) { return QByteArray("x"); }, 10);
    src.t->Color = clNone;
    src.t->BorderWidth = 1;
    src.t->BorderStyle = rvtbRaisedColor;
    src.t->BorderLightColor = 0x0000FF;  // red: top and left
    src.t->BorderColor = 0xFF0000;       // blue: bottom and right
    src.t->PrintOptions = k.options;
    src.layOut();
    Print pr(src, 288, 5000);
    ASSERT_NE(pr.info, nullptr);
    const QImage img = pr.page(1, 600);
    const int y = pr.info->Top + pr.info->Height / 2;
    int x = 0;
    while (x < img.width() && img.pixel(x, y) != qRgb(255, 0, 0)) ++x;
    int n = 0;
    while (x + n < img.width() && img.pixel(x + n, y) == qRgb(255, 0, 0)) ++n;
    EXPECT_EQ(x, pr.info->Left + k.leftOffset);
    EXPECT_EQ(n, k.width);
  }
}

// Hyperlinks and checkpoints of cells, a nested table's cell included, are
// reported on the page they print on, where they print: each reported
// rectangle holds its link's blue underline and no blue ink lies outside
// them; each checkpoint is reported once, at its item.
TEST(RVTablePrintEvents, CellLinksAndCheckpointsAreReportedWhereTheyPrint) {
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    Doc src(30, 2, [](int r, int c) { return c == 0 ? "row " + QByteArray::number(r) : QByteArray(); }, 7);
    src.t->Color = clNone;
    const std::vector<int> linkRows{3, 17, 28};
    for (int r : linkRows) {
      TRVTableCellData* cell = src.t->GetCell(r, 1);
      cell->Clear();
      if (r != 17) cell->AppendCheckpoint("cp", false, TRVTag());
      cell->AddTextItem("link text", 3, 0);
    }
    TRVTableCellData* host = src.t->GetCell(10, 1);
    host->Clear();
    host->AddTextItem("host", 0, 0);
    auto* inner = new TRVTableItemInfo(1, 1, host);
    inner->GetCell(0, 0)->Clear();
    inner->GetCell(0, 0)->AppendCheckpoint("deep", false, TRVTag());
    inner->GetCell(0, 0)->AddTextItem("deep link", 3, 0);
    host->AppendItem(QByteArray(), inner);
    src.layOut();
    // About a third of the table on each page.
    const int pageHeight = src.screenItem().Height * dpi / 96 / 3;
    Print pr(src, dpi, pageHeight);
    ASSERT_NE(pr.info, nullptr);
    ASSERT_GE(pr.d.Pages.Count(), 3);
    std::vector<const TCustomRVData*> linked, marked;
    for (int p = 1; p <= pr.d.Pages.Count(); ++p) {
      SCOPED_TRACE(p);
      pr.d.links.clear();
      pr.d.marks.clear();
      const QImage img = pr.page(p, pageHeight);
      QImage outside = img;
      for (const RecordingData::Link& l : pr.d.links) {
        EXPECT_EQ(l.itemNo, l.data->ItemCount() - 1);
        EXPECT_GT(countColour(img.copy(l.rect), qRgb(0, 0, 255)), 0) << l.rect.x() << "," << l.rect.y();
        QPainter wipe(&outside);
        wipe.fillRect(l.rect.adjusted(-1, -1, 1, 1), Qt::white);
        linked.push_back(l.data);
      }
      EXPECT_EQ(countColour(outside, qRgb(0, 0, 255)), 0);
      for (const RecordingData::Mark& m : pr.d.marks) {
        marked.push_back(m.data);
        // At the left and top of the item it stands before.
        const auto at = std::find_if(pr.d.links.begin(), pr.d.links.end(),
                                     [&](const RecordingData::Link& l) { return l.data == m.data; });
        ASSERT_NE(at, pr.d.links.end());
        EXPECT_EQ(m.at, at->rect.topLeft());
        EXPECT_EQ(m.itemNo, at->itemNo);
      }
    }
    std::vector<const TCustomRVData*> expected{src.t->GetCell(3, 1), src.t->GetCell(17, 1), src.t->GetCell(28, 1),
                                               inner->GetCell(0, 0)};
    auto sorted = [](std::vector<const TCustomRVData*> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    EXPECT_EQ(sorted(linked), sorted(expected));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(sorted(marked), sorted(expected));
  }
}

namespace {

QByteArray png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// A 12 x 12 picture, clear but for its opaque green middle (4 .. 7).
TRVGraphicItemInfo* holedPicture(TCustomRVData* d, int paraNo) {
  QImage img(12, 12, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) img.setPixel(x, y, qRgb(0, 255, 0));
  auto* pic = new TRVGraphicItemInfo(d, std::make_unique<TRVGraphic>("TPNGObject", png(img)), 0);
  pic->ParaNo = paraNo;
  return pic;
}

}  // namespace

// A picture with clear parts, printed through a bitmap, shows what lies
// behind it wherever it stands: the page's background picture (tiled from
// the page's corner), its paragraph's colour, its table's colour or
// picture, its cell's colour, the colour of the cell holding its table;
// with nothing behind it the canvas shows through. At 96 and 192 dpi.
TEST(RVTablePrintPaint, PicturesPrintOverWhatLiesBehindThem) {
  enum Where { Body, Cell, NestedCell };
  const QRgb magenta = qRgb(255, 0, 255), cyan = qRgb(0, 255, 255), grey = qRgb(90, 90, 90);
  // Left half magenta, right half cyan: where a piece of it shows says
  // where the picture took it from.
  QImage tile(16, 16, QImage::Format_RGB32);
  tile.fill(cyan);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, magenta);
  struct Case {
    const char* what;
    Where where;
    std::function<void(Doc&, TRVTableItemInfo* inner, TRVBackground& page)> setup;
    // The colour expected behind the picture at page pixel (x, y) for a
    // device k times finer than the screen.
    std::function<QRgb(int x, int y, int k)> behind;
  };
  const std::vector<Case> cases{
      {"paragraph colour", Body, [](Doc& s, TRVTableItemInfo*, TRVBackground&) { s.doc.Color = clWhite; },
       [](int, int, int) { return qRgb(255, 255, 0); }},
      {"page picture", Body,
       [&](Doc&, TRVTableItemInfo*, TRVBackground& page) {
         page.Style = bsTiled;
         page.Image = std::make_unique<TRVGraphic>("TPNGObject", png(tile));
       },
       [&](int x, int, int k) { return (x / k) % 16 < 8 ? magenta : cyan; }},
      {"table colour", Cell, [](Doc& s, TRVTableItemInfo*, TRVBackground&) { s.t->Color = 0xFFFF00; },
       [&](int, int, int) { return cyan; }},
      {"table picture", Cell,
       [&](Doc& s, TRVTableItemInfo*, TRVBackground&) {
         QImage solid(5, 5, QImage::Format_RGB32);
         solid.fill(magenta);
         const TRVGraphic g("TPNGObject", png(solid));
         s.t->SetBackgroundImage(&g);
         s.t->BackgroundStyle = rvbsTiled;
       },
       [&](int, int, int) { return magenta; }},
      {"cell colour", Cell, [](Doc& s, TRVTableItemInfo*, TRVBackground&) { s.t->GetCell(0, 0)->Color = 0x0000FF; },
       [](int, int, int) { return qRgb(255, 0, 0); }},
      {"colour of the cell holding the table", NestedCell,
       [](Doc& s, TRVTableItemInfo*, TRVBackground&) { s.t->GetCell(0, 0)->Color = 0xFF0000; },
       [](int, int, int) { return qRgb(0, 0, 255); }},
      {"nothing", Body, [](Doc& s, TRVTableItemInfo*, TRVBackground&) { s.doc.Color = clNone; },
       [&](int, int, int) { return grey; }},
  };
  for (int dpi : {96, 192}) {
    const int k = dpi / 96;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpi));
      Doc src(1, 2, [](int, int col) { return col == 1 ? QByteArray("text") : QByteArray(); }, 0);
      src.style->ParaStyles().Add()->Background.Color = 0x00FFFF;  // paragraph 2: yellow
      src.t->Color = clNone;
      src.doc.Color = clNone;
      TRVTableCellData* cell = src.t->GetCell(0, 0);
      cell->Clear();
      TRVTableItemInfo* inner = nullptr;
      if (c.where == Body) {
        src.doc.AddItemAsIs("", holedPicture(&src.doc, std::string(c.what) == "paragraph colour" ? 2 : 0));
      } else if (c.where == Cell) {
        cell->AddItemAsIs("", holedPicture(cell, 0));
      } else {
        inner = new TRVTableItemInfo(1, 1, cell);
        inner->Color = clNone;
        TRVTableCellData* deep = inner->GetCell(0, 0);
        deep->Clear();
        deep->AddItemAsIs("", holedPicture(deep, 0));
        cell->AddItemAsIs("", inner);
      }
      TRVBackground page;
      c.setup(src, inner, page);
      if (page.Image) src.doc.Background = &page;
      src.layOut();
      Print pr(src, dpi, 4000);
      ASSERT_EQ(pr.d.Pages.Count(), 1);
      const QImage img = pr.page(1, 800, grey);
      const QRect green = boundsOf(img, qRgb(0, 255, 0));
      ASSERT_EQ(green.size(), QSize(4 * k, 4 * k));
      const QRect picture = green.adjusted(-4 * k, -4 * k, 4 * k, 4 * k);
      int wrong = 0;
      for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x)
          if (!green.contains(x, y) && img.pixel(x, y) != c.behind(x, y, k)) ++wrong;
      EXPECT_EQ(wrong, 0) << "picture at " << picture.x() << "," << picture.y();
      src.doc.Background = nullptr;
    }
  }
}

// A control in a table cell prints as the picture the print component of
// the whole printout gives, flattened onto the cell's colour; without a
// picture it prints as its stand-in panel. At 96 and 192 dpi.
TEST(RVTablePrintPaint, ControlsInCellsPrintAsThePrintComponentsPicture) {
  for (int dpi : {96, 192}) {
    for (bool given : {true, false}) {
      SCOPED_TRACE(std::to_string(dpi) + (given ? " given" : " panel"));
      Doc src(1, 2, [](int, int col) { return col == 1 ? QByteArray("text") : QByteArray(); });
      TRVTableCellData* cell = src.t->GetCell(0, 0);
      cell->Color = 0x0000FF;  // red
      cell->Clear();
      auto* control = new TRVRawRecordItemInfo(cell, rvsComponent);
      control->ParaNo = 0;
      control->ControlClassName = "TButton";
      control->ControlWidth = 40;
      control->ControlHeight = 20;
      cell->AddItemAsIs("Button1", control);
      src.layOut();
      Print pr(src, dpi, 4000);
      int asked = 0;
      if (given)
        pr.printer.OnPrintComponent = [&](TCustomRVPrint*, const TRVRawRecordItemInfo& c, QImage& bitmap) {
          ++asked;
          EXPECT_EQ(c.ControlClassName, QByteArray("TButton"));
          // Clear but for a green middle of 10 x 6 device pixels.
          bitmap = QImage(20, 10, QImage::Format_ARGB32);
          bitmap.fill(Qt::transparent);
          for (int y = 2; y < 8; ++y)
            for (int x = 5; x < 15; ++x) bitmap.setPixel(x, y, qRgb(0, 255, 0));
        };
      const QImage img = pr.page(1, 400);
      const QRect green = boundsOf(img, qRgb(0, 255, 0));
      if (!given) {
        EXPECT_TRUE(green.isEmpty());
        EXPECT_GT(countColour(img, RVQColor(GetColorForColorMode(clBtnFace, pr.d.ColorMode)).rgb()),
                  30 * 15 * (dpi / 96) * (dpi / 96));
        continue;
      }
      EXPECT_GE(asked, 1);
      ASSERT_EQ(green.size(), QSize(10, 6));
      // Around the green, inside the picture the component gave: the cell's red.
      const QRect picture = green.adjusted(-5, -2, 5, 2);
      int wrong = 0;
      for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x)
          if (!green.contains(x, y) && img.pixel(x, y) != qRgb(255, 0, 0)) ++wrong;
      EXPECT_EQ(wrong, 0);
    }
  }
}
