// The document printer: an editor's document assigned to it is laid out for
// a page of a device, cut into pages that keep its margins free, and any
// page is drawn; the screen's layout stays as it was.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/CRVFData.h"
#include "richtext/document/RVMarker.h"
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

namespace {

struct MarkerState {
  int counter, index, width;
  QByteArray text;
  bool operator==(const MarkerState&) const = default;
};

std::vector<MarkerState> markerStates(const TCustomRVData& d) {
  std::vector<MarkerState> out;
  for (int i = 0; i < d.ItemCount(); ++i)
    if (d.GetItem(i)->StyleNo == rvsListMarker) {
      const auto* m = static_cast<const TRVMarkerItemInfo*>(d.GetItem(i));
      out.push_back({m->Counter, m->MarkerIndex, m->Width, m->DisplayString});
    }
  return out;
}

// The text each marker of the shown document prints with.
QStringList printedTexts(const TCustomPrintableRVData& printed, const TCustomRVData& shown) {
  QStringList out;
  for (int i = 0; i < shown.ItemCount(); ++i)
    if (shown.GetItem(i)->StyleNo == rvsListMarker) {
      const auto* m = static_cast<const TRVMarkerItemInfo*>(shown.GetItem(i));
      const TRVListLevel* level = m->GetLevelInfo(shown.GetRVStyle());
      out << (level ? printed.MarkerDisplayText(*level, *m) : QStringLiteral("?"));
    }
  return out;
}

QStringList numbered(int from, int to, const char* suffix = ".") {
  QStringList out;
  for (int i = from; i <= to; ++i) out << QString::number(i) + QLatin1String(suffix);
  return out;
}

}  // namespace

// Lists in the body and in table cells print over several pages with the
// numbers the printed copy gives them itself: the body counts on across
// pages and past the table, every cell counts its own list. The screen's
// markers keep their numbers and sizes, even numbers gone stale there.
TEST(RVDocumentPrinter, ListsPrintWithTheCopysOwnNumbers) {
  auto style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  doc.SetRVStyle(style.get());
  auto listed = [](TCustomRVData& d, const QByteArray& text) {
    d.SetParaListMarker(-1, 0, false, 0, 1, 0);
    d.AddTextItem(text, 0, -1);
  };
  for (int i = 0; i < 25; ++i) listed(doc, "body item " + QByteArray::number(i));
  auto* table = new TRVTableItemInfo(8, 1, &doc);
  for (int r = 0; r < 8; ++r) {
    TRVTableCellData* cell = table->GetCell(r, 0);
    cell->Clear();
    for (int k = 0; k < 3; ++k) listed(*cell, "cell item");
  }
  doc.AddItemAsIs("", table);
  for (int i = 0; i < 5; ++i) listed(doc, "after the table");
  doc.AreaWidth = 400;
  doc.Format();
  ASSERT_EQ(printedTexts(TCustomMainPtblRVData(), doc).size(), 30);
  // A number gone stale on screen (a list waiting to be renumbered).
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItem(i)->StyleNo == rvsListMarker) {
      auto* m = static_cast<TRVMarkerItemInfo*>(doc.GetItem(i));
      m->Counter = 99;
      m->DisplayString = "stale";
      break;
    }
  const std::vector<MarkerState> screenBody = markerStates(doc);
  std::vector<std::vector<MarkerState>> screenCells;
  for (int r = 0; r < 8; ++r) screenCells.push_back(markerStates(*table->GetCell(r, 0)));

  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    TRVDocumentPrinter printer;
    ASSERT_TRUE(printer.AssignSource(doc));
    const QImage device = deviceOf(dpi);
    const int k = dpi / 96;
    ASSERT_GE(printer.FormatPages(&device, QSize(300 * k, 180 * k), QMargins(10, 10, 10, 10)), 3);
    TCustomMainPtblRVData& printed = printer.Data();
    EXPECT_EQ(printedTexts(printed, doc), numbered(1, 30));
    const TRVTablePrintInfo* info = nullptr;
    for (int i = 0; i < printed.DrawItems.Count() && !info; ++i)
      info = dynamic_cast<const TRVTablePrintInfo*>(printed.DrawItems.GetItem(i));
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->PartsList.size(), 2u);  // the table runs over pages too
    for (int r = 0; r < 8; ++r) {
      ASSERT_NE(info->CellCopy(r, 0), nullptr);
      EXPECT_EQ(printedTexts(*info->CellCopy(r, 0), *table->GetCell(r, 0)), numbered(1, 3)) << r;
    }
    // Drawing every page measures and draws with the copy's numbers only.
    QImage page(300 * k, 180 * k, QImage::Format_RGB32);
    for (int p = 1; p <= printer.PagesCount(); ++p) {
      QPainter painter(&page);
      printer.DrawPage(p, painter);
    }
    EXPECT_TRUE(markerStates(doc) == screenBody);
    for (int r = 0; r < 8; ++r) EXPECT_TRUE(markerStates(*table->GetCell(r, 0)) == screenCells[size_t(r)]) << r;
  }
}

// A printed part whose stored document names the markers before it
// continues their numbering: a second-level marker prints under the last
// first-level number before the part, while the screen shows it under 1.
TEST(RVDocumentPrinter, APrintedPartContinuesTheMarkersBeforeIt) {
  auto style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  doc.SetRVStyle(style.get());
  doc.SetParaListMarker(-1, 0, false, 0, 1, 1);
  doc.AddTextItem("sub item", 0, -1);
  doc.SetParaListMarker(-1, 0, false, 0, 1, 1);
  doc.AddTextItem("next sub item", 0, -1);
  doc.AreaWidth = 400;
  doc.Format();
  TRVDocumentPrinter printer;
  ASSERT_TRUE(printer.AssignSource(doc));
  TRVMarkerList* before = printer.Data().GetPrevMarkers();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before, printer.Data().GetPrevMarkers());  // made once
  // Four first-level markers before the part, as a stored part lists them.
  TRVMarkerList stored;
  for (int i = 0; i < 4; ++i) {
    auto* m = new TRVMarkerItemInfo(nullptr, false, 1, 0, 0);
    m->Counter = i + 1;
    stored.owned.push_back(m);
    stored.Insert(i, m);
  }
  ASSERT_TRUE(LoadMarkerList(*before, SaveMarkerList(stored, stored.Count(), false), false));
  ASSERT_GE(printer.FormatPages(nullptr, QSize(300, 300), QMargins()), 1);
  EXPECT_EQ(printedTexts(printer.Data(), doc), (QStringList{QStringLiteral("4.a"), QStringLiteral("4.b")}));
  EXPECT_EQ(printedTexts(TCustomMainPtblRVData(), doc), (QStringList{QStringLiteral("1.a"), QStringLiteral("1.b")}));
  // Clearing the printed document forgets the markers before it.
  printer.Data().Clear();
  EXPECT_EQ(printer.Data().MarkerList, nullptr);
}

namespace {

// A document whose control reads right to left.
class DirectedDoc : public TCustomRVFormattedData {
 public:
  int Direction = rvbdLeftToRight;
  int GetBiDiMode() const override { return Direction; }
};

}  // namespace

// The printed copy reads in its document's direction: its paragraphs
// without a direction of their own take the document's, as on screen.
TEST(RVDocumentPrinter, PrintedParagraphsTakeTheDocumentsDirection) {
  auto style = MakeStyleSheet();
  for (int direction : {int(rvbdLeftToRight), int(rvbdRightToLeft)}) {
    SCOPED_TRACE(direction);
    DirectedDoc doc;
    doc.Direction = direction;
    doc.SetRVStyle(style.get());
    doc.AddTextItem("words", 0, 0);
    doc.AreaWidth = 400;
    doc.Format();
    TRVDocumentPrinter printer;
    ASSERT_TRUE(printer.AssignSource(doc));
    const QImage device = deviceOf(192);
    ASSERT_EQ(printer.FormatPages(&device, QSize(800, 600), QMargins()), 1);
    EXPECT_EQ(printer.Data().GetBiDiMode(), direction);
    EXPECT_EQ(printer.Data().GetParaBiDiMode(0), doc.GetParaBiDiMode(0));
    EXPECT_EQ(printer.Data().GetItemBiDiMode(0), direction);
  }
}
