// The document printer: an editor's document assigned to it is laid out for
// a page of a device, cut into pages that keep its margins free, and any
// page is drawn; the screen's layout stays as it was.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/CRVFData.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/tables/RVTable.h"
#include "richtext/tables/RVTablePrint.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

QImage deviceOf(int dpi) {
  QImage img(1, 1, QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return img;
}

// Dark pixels inside and outside a rectangle.
std::pair<int, int> inkInOut(const QImage& img, const QRect& area) {
  int in = 0, out = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 160) (area.contains(x, y) ? in : out) += 1;
  return {in, out};
}

}  // namespace

TEST(RVDocumentPrinter, PagesOfADeviceKeepTheirMarginsAndShowTheDocument) {
  auto style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  doc.SetRVStyle(style.get());
  doc.LeftMargin = doc.RightMargin = 5;
  doc.TopMargin = doc.BottomMargin = 8;
  for (int i = 0; i < 40; ++i)
    doc.AddTextItem("Paragraph " + QByteArray::number(i) + " with enough words to wrap on a narrow page", 0, 0);
  auto* table = new TRVTableItemInfo(30, 2, &doc);
  table->HeadingRowCount = 1;
  for (int r = 0; r < 30; ++r) {
    table->GetCell(r, 0)->Clear();
    table->GetCell(r, 0)->AddTextItem("row " + QByteArray::number(r), 0, 0);
  }
  doc.AddItemAsIs("", table);
  doc.AreaWidth = 500;
  doc.Format();
  const int screenLines = doc.DrawItems.Count();

  TRVDocumentPrinter printer;
  // Nothing assigned: no pages, and asking for one is an error.
  EXPECT_EQ(printer.FormatPages(nullptr, QSize(800, 1000), QMargins()), 0);
  QImage none(10, 10, QImage::Format_RGB32);
  {
    QPainter p(&none);
    EXPECT_THROW(printer.DrawPage(1, p), ERichTextError);
  }
  ASSERT_TRUE(printer.AssignSource(doc));
  const QImage device = deviceOf(300);
  const QSize page(1500, 2000);  // 5 x 6.7 inches at 300 dpi
  const QMargins margins(150, 120, 100, 180);
  const int pages = printer.FormatPages(&device, page, margins);
  ASSERT_GE(pages, 3);
  EXPECT_EQ(printer.PagesCount(), pages);
  EXPECT_EQ(printer.PageSize(), page);
  // The table is laid out for the device and cut between pages.
  const TCustomMainPtblRVData& d = printer.Data();
  const TRVTablePrintInfo* info = nullptr;
  for (int i = 0; i < d.DrawItems.Count() && !info; ++i) info = dynamic_cast<const TRVTablePrintInfo*>(d.DrawItems.GetItem(i));
  ASSERT_NE(info, nullptr);
  const QRect area(margins.left(), margins.top(), page.width() - margins.left() - margins.right(),
                   page.height() - margins.top() - margins.bottom());
  EXPECT_EQ(info->Width, area.width() - 2 * d.DevX(5)) << "the table takes the printed text width";
  EXPECT_NE(info->CellCopy(0, 0), nullptr);
  EXPECT_GE(info->PartsList.size(), 2u);
  for (int n = 1; n <= pages; ++n) {
    SCOPED_TRACE(n);
    QImage img(page, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      printer.DrawPage(n, p);
    }
    const auto [in, out] = inkInOut(img, area);
    EXPECT_GT(in, 200);
    EXPECT_EQ(out, 0);
  }
  QImage img(page, QImage::Format_RGB32);
  QPainter p(&img);
  EXPECT_THROW(printer.DrawPage(0, p), ERichTextError);
  EXPECT_THROW(printer.DrawPage(pages + 1, p), ERichTextError);
  p.end();
  // A smaller page needs more pages; the screen's lines are untouched.
  EXPECT_GT(printer.FormatPages(&device, QSize(1500, 1000), margins), pages);
  EXPECT_EQ(doc.DrawItems.Count(), screenLines);
}
