// Printable documents: pagination (whole lines, kept paragraphs, page
// breaks, margins, pictures and whole-line blocks split over pages) and
// page drawing (colour modes, split parts, hyperlink and checkpoint
// reports, and the same picture printed and previewed).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/RVMarker.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVTypes.h"

using namespace tavolin;

namespace {

// A whole-line block of rows that splits between rows when printed (a
// stand-in for any object that takes a line and continues on later pages).
class RowsPrintInfo : public TRVMultiDrawItemInfo {
 public:
  explicit RowsPrintInfo(int rowHeight) : rowHeight_(rowHeight) {}
  bool InitSplit() override {
    PartsList.clear();
    auto p = std::make_unique<TRVMultiDrawItemPart>();
    p->Height = Height;
    PartsList.push_back(std::move(p));
    return true;
  }
  bool CanSplitFirst(int y) override { return y >= rowHeight_; }
  bool SplitAt(int y) override {
    TRVMultiDrawItemPart* last = PartsList.back().get();
    const int rows = y / rowHeight_;
    if (rows < 1 || last->Height <= y) return false;
    auto p = std::make_unique<TRVMultiDrawItemPart>();
    p->Height = last->Height - rows * rowHeight_;
    last->Height = rows * rowHeight_;
    PartsList.push_back(std::move(p));
    return true;
  }

 private:
  int rowHeight_;
};

class RowsItem : public TRVFullLineItemInfo {
 public:
  RowsItem(TCustomRVData* d, int rows) : TRVFullLineItemInfo(d), rows_(rows) { StyleNo = -60; }
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new RowsItem(d, rows_); }
  int GetWidth() const override { return 100; }
  int GetHeight() const override { return rows_ * 10; }
  TRVDrawLineInfo* CreatePrintingDrawItem(TCustomRVData*, const TRVDeviceResolutions&) const override {
    return new RowsPrintInfo(10);
  }

 private:
  int rows_;
};

QByteArray pngOf(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// A picture whose top half is red and bottom half blue.
QByteArray twoColourPng(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  QPainter p(&img);
  p.fillRect(0, h / 2, w, h - h / 2, Qt::blue);
  p.end();
  return pngOf(img);
}

int count(const QImage& img, const QRect& r, QRgb rgb, int tolerance = 60) {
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
int ink(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
      if (qGray(img.pixel(x, y)) < 160) ++n;
  return n;
}

// A report over a small style sheet: text style 0 (Arial 10), paragraph
// styles 0 plain, 1 keep lines together, 2 keep with next, 3 with space
// before 6 and after 4.
struct Report {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  Report() {
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    style.ParaStyles().Add()->Options = rvpaoKeepLinesTogether;
    style.ParaStyles().Add()->Options = rvpaoKeepWithNext;
    TParaInfo* spaced = style.ParaStyles().Add();
    spaced->SpaceBefore = 6;
    spaced->SpaceAfter = 4;
    doc.SetRVStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  }
  int lineHeight() {
    helper.Init(400);
    return doc.DrawItems.GetItem(0)->Height;
  }
  // Lays out and paginates; the first draw item of every page.
  std::vector<int> paginate(int width, int pageHeight, const QPaintDevice* device = nullptr) {
    helper.Init(device, width);
    int guard = 0;
    while (helper.FormatNextPage(pageHeight) && ++guard < 1000) {
    }
    std::vector<int> starts;
    for (int p = 0; p < doc.Pages.Count(); ++p) starts.push_back(doc.Pages.Items(p).FirstDrawItem);
    return starts;
  }
  QImage page(int pageNo, int w, int h, const QPaintDevice* device = nullptr) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (device) {
      img.setDotsPerMeterX(device->logicalDpiX() * 10000 / 254);
      img.setDotsPerMeterY(device->logicalDpiY() * 10000 / 254);
    }
    QPainter p(&img);
    helper.DrawPage(pageNo, p, false, h);
    return img;
  }
};

int LineHeight() {
  Report r;
  r.doc.AddTextItem("line", 0, 0);
  return r.lineHeight();
}

// Every draw item stands on exactly one page (a split one on consecutive
// pages), in order, and each page's whole lines fit its content height.
void checkPages(TReportRVData& doc, int contentHeight) {
  int expected = 0;
  for (int p = 1; p <= doc.Pages.Count(); ++p) {
    int first = 0, part = -1, last = -1;
    doc.GetPageDrawItems(p, first, part, last);
    if (part >= 0) --expected;  // continues the piece of the page before
    EXPECT_EQ(first, expected) << "page " << p;
    const TRVPageInfo& page = doc.Pages.Items(p - 1);
    if (part < 0 && p > 1) {
      EXPECT_TRUE(doc.DrawItems.GetItem(first)->FromNewLine) << "page " << p;
    }
    for (int k = first; k <= last && part < 0 && last + 1 < doc.DrawItems.Count(); ++k) {
      if (dynamic_cast<TRVMultiDrawItemInfo*>(doc.DrawItems.GetItem(k))) continue;
      const TRVDrawLineInfo* d = doc.DrawItems.GetItem(k);
      EXPECT_LE(d->Top + d->Height - page.PageTopY, contentHeight) << "page " << p << " item " << k;
    }
    expected = last + 1;
  }
  EXPECT_EQ(expected, doc.DrawItems.Count());
}

}  // namespace

TEST(RVPagination, WholeLinesFillEachPage) {
  struct Case {
    const char* name;
    int lines;       // one-line paragraphs
    int perPage;     // lines a page holds
    std::vector<int> starts;
  };
  const std::vector<Case> cases = {
      {"shorter than a page", 2, 5, {0}},
      {"exactly a page", 5, 5, {0}},
      {"three per page", 10, 3, {0, 3, 6, 9}},
      {"page lower than a line", 3, 0, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Report r;
    for (int i = 0; i < c.lines; ++i) r.doc.AddTextItem("line", 0, 0);
    const int lh = r.lineHeight();
    const int pageHeight = c.perPage > 0 ? c.perPage * lh + 1 : lh / 2;
    EXPECT_EQ(r.paginate(300, pageHeight), c.starts) << c.name;
    checkPages(r.doc, std::max(pageHeight, lh));
    // The last page ends after its lines.
    const int onLast = c.lines - c.starts.back();
    EXPECT_EQ(r.helper.LastPageBottom, onLast * lh) << c.name;
    EXPECT_EQ(r.helper.LastPageHeight, onLast * lh) << c.name;
    EXPECT_FALSE(r.helper.FormatNextPage(pageHeight)) << c.name;
  }
}

TEST(RVPagination, LongParagraphBreaksBetweenItsLines) {
  Report r;
  QByteArray text;
  for (int i = 0; i < 120; ++i) text += "word" + QByteArray::number(i) + " ";
  r.doc.AddTextItem(text, 0, 0);
  const int lh = r.lineHeight();
  for (int perPage : {1, 2, 5, 7}) {
    const std::vector<int> starts = r.paginate(150, perPage * lh + lh / 2);
    int lineCount = 0;
    for (int k = 0; k < r.doc.DrawItems.Count(); ++k) lineCount += r.doc.DrawItems.GetItem(k)->FromNewLine;
    EXPECT_EQ(int(starts.size()), (lineCount + perPage - 1) / perPage) << perPage;
    checkPages(r.doc, perPage * lh + lh / 2);
  }
}

TEST(RVPagination, KeptParagraphsAndPageBreaks) {
  const int lh = LineHeight();
  {
    // A kept paragraph that does not fit moves whole to the next page.
    Report r;
    r.doc.AddTextItem("one", 0, 0);
    r.doc.AddTextItem("two", 0, 0);
    r.doc.AddTextItem("kept a", 0, 1);
    r.doc.AddTextItem("kept b", 0, -1);
    r.doc.GetItem(3)->SetBR(true);
    EXPECT_EQ(r.paginate(300, 3 * lh + 1), (std::vector<int>{0, 2}));
  }
  {
    // Taller than a page: broken at a line after the page start.
    Report r;
    r.doc.AddTextItem("before", 0, 0);
    for (int i = 0; i < 5; ++i) {
      r.doc.AddTextItem("kept", 0, i == 0 ? 1 : -1);
      if (i > 0) r.doc.GetItem(1 + i)->SetBR(true);
    }
    EXPECT_EQ(r.paginate(300, 3 * lh + 1), (std::vector<int>{0, 1, 4}));
    checkPages(r.doc, 3 * lh + 1);
  }
  {
    // A heading kept with the next paragraph goes with it.
    Report r;
    r.doc.AddTextItem("one", 0, 0);
    r.doc.AddTextItem("heading", 0, 2);
    r.doc.AddTextItem("text a", 0, 1);
    r.doc.AddTextItem("text b", 0, -1);
    r.doc.GetItem(3)->SetBR(true);
    EXPECT_EQ(r.paginate(300, 3 * lh + 1), (std::vector<int>{0, 1}));
  }
  {
    // A page break starts a new page, unless the page already begins there.
    Report r;
    for (int i = 0; i < 4; ++i) r.doc.AddTextItem("line", 0, 0);
    r.doc.GetItem(1)->SetPageBreakBefore(true);
    r.doc.GetItem(2)->SetPageBreakBefore(true);
    r.doc.GetItem(3)->SetPageBreakBefore(true);
    EXPECT_EQ(r.paginate(300, 10 * lh), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(r.paginate(300, lh + 1), (std::vector<int>{0, 1, 2, 3}));
  }
}

TEST(RVPagination, MarginsOffsetsAndSpacing) {
  const int lh = LineHeight();
  {
    // The control's top and bottom margins come off every page and the
    // top margin is drawn above each page's content.
    Report r;
    for (int i = 0; i < 6; ++i) r.doc.AddTextItem("line", 0, 0);
    r.doc.TopMargin = 10;
    r.doc.BottomMargin = 5;
    EXPECT_EQ(r.paginate(300, 3 * lh + 15), (std::vector<int>{0, 3}));
    EXPECT_EQ(r.doc.TopMargin, 10);  // restored after the layout
    EXPECT_EQ(r.doc.TopMarginDevice, 10);
    EXPECT_EQ(r.doc.GetPageYShift(2), r.doc.Pages.Items(1).PageTopY - 10);
    const QImage img = r.page(2, 300, 3 * lh + 15);
    EXPECT_EQ(ink(img, QRect(0, 0, 300, 10)), 0);
    EXPECT_GT(ink(img, QRect(0, 10, 300, lh)), 5);
  }
  {
    // The first page offset leaves room on page 1 only.
    Report r;
    for (int i = 0; i < 4; ++i) r.doc.AddTextItem("line", 0, 0);
    r.helper.FirstPageOffset = lh;
    EXPECT_EQ(r.paginate(300, 3 * lh + 1), (std::vector<int>{0, 2}));
    r.doc.Clear();
    r.doc.AddTextItem("short", 0, 0);
    r.paginate(300, 3 * lh + 1);
    EXPECT_EQ(r.helper.LastPageBottom, lh + lh);  // content + offset on a single page
  }
  {
    // A page starting with a spaced paragraph keeps its space before.
    Report r;
    for (int i = 0; i < 4; ++i) r.doc.AddTextItem("line", 0, 3);
    r.paginate(300, 2 * lh + 20);
    ASSERT_GE(r.doc.Pages.Count(), 2);
    const TRVPageInfo& p2 = r.doc.Pages.Items(1);
    EXPECT_EQ(p2.PageTopY, r.doc.DrawItems.GetItem(p2.FirstDrawItem)->Top - 6);
  }
  {
    // Page numbers are checked.
    Report r;
    r.doc.AddTextItem("line", 0, 0);
    r.paginate(300, 100);
    EXPECT_NO_THROW(r.doc.CheckPageNo(1));
    for (int bad : {0, 2, -1}) EXPECT_THROW(r.doc.CheckPageNo(bad), ERichTextError) << bad;
  }
}

TEST(RVPagination, TallPicturesAndBlocksOverPages) {
  const int lh = LineHeight();
  {
    // A picture taller than a page without a minimal part height stands
    // alone on its page, whole.
    Report r;
    r.doc.AddTextItem("before", 0, 0);
    auto* pic = new TRVGraphicItemInfo(&r.doc, std::make_unique<TRVGraphic>("TPNGObject", twoColourPng(40, 300)), 0);
    pic->ParaNo = 0;
    r.doc.AddItemAsIs("", pic);
    r.doc.AddTextItem("after", 0, 0);
    EXPECT_EQ(r.paginate(300, 100), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dynamic_cast<TRVMultiDrawItemInfo*>(r.doc.DrawItems.GetItem(1)), nullptr);
  }
  {
    // With a minimal part height it continues on the next pages.
    Report r;
    r.doc.AddTextItem("before", 0, 0);
    auto* pic = new TRVGraphicItemInfo(&r.doc, std::make_unique<TRVGraphic>("TPNGObject", twoColourPng(40, 300)), 0);
    pic->ParaNo = 0;
    pic->MinHeightOnPage = 20;
    r.doc.AddItemAsIs("", pic);
    r.doc.AddTextItem("after", 0, 0);
    const std::vector<int> starts = r.paginate(300, 120);
    auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(r.doc.DrawItems.GetItem(1));
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->PartsList.size(), 3u);
    int rows = 0;
    for (size_t i = 0; i < info->PartsList.size(); ++i) {
      EXPECT_EQ(info->Part(int(i))->ImgTop, rows);
      EXPECT_GE(info->Part(int(i))->ImgHeight, 20);
      rows += info->Part(int(i))->ImgHeight;
    }
    EXPECT_EQ(rows, 300 + 0);
    EXPECT_EQ(r.doc.Pages.Items(1).FirstDrawItem, 1);
    EXPECT_EQ(r.doc.Pages.Items(1).FirstPart, 2);
    checkPages(r.doc, 120);
    // Page 2 shows the rows that follow page 1's part: the picture's lower,
    // blue half begins there once the red half ran out.
    const int firstPartRows = info->Part(0)->ImgHeight;
    const QImage page1 = r.page(1, 300, 120);
    EXPECT_GT(count(page1, QRect(0, lh, 42, firstPartRows), qRgb(255, 0, 0)), 30 * (firstPartRows - 4));
    const QImage page2 = r.page(2, 300, 120);
    const int partRows = info->Part(1)->ImgHeight;
    const int redRows = std::max(0, 150 - firstPartRows);
    EXPECT_GT(count(page2, QRect(0, 0, 42, std::min(redRows, partRows)), qRgb(255, 0, 0)),
              30 * (std::min(redRows, partRows) - 4));
    if (partRows > redRows + 4) {
      EXPECT_GT(count(page2, QRect(0, redRows + 2, 42, partRows - redRows - 4), qRgb(0, 0, 255)), 30);
    }
    EXPECT_EQ(starts.back(), r.doc.Pages.Items(r.doc.Pages.Count() - 1).FirstDrawItem);
  }
  {
    // A whole-line block that splits between rows continues with its next part.
    Report r;
    r.doc.AddTextItem("before", 0, 0);
    auto* block = new RowsItem(&r.doc, 25);
    block->ParaNo = 0;
    r.doc.AddItemAsIs("", block);
    r.doc.AddTextItem("after", 0, 0);
    r.paginate(300, 100);
    ASSERT_EQ(r.doc.Pages.Count(), 3);
    EXPECT_EQ(r.doc.Pages.Items(0).FirstPart, 0);
    EXPECT_EQ(r.doc.Pages.Items(1).FirstDrawItem, 1);
    EXPECT_EQ(r.doc.Pages.Items(1).FirstPart, 2);
    EXPECT_EQ(r.doc.Pages.Items(2).FirstPart, 3);
    auto* info = static_cast<RowsPrintInfo*>(r.doc.DrawItems.GetItem(1));
    ASSERT_EQ(info->PartsList.size(), 3u);
    // Page 1 holds the rows below the first line, page 2 ten rows, page 3 the rest.
    EXPECT_EQ(info->PartsList[0]->Height, (100 - lh) / 10 * 10);
    EXPECT_EQ(info->PartsList[1]->Height, 100);
    int first = 0, part = -1, last = -1;
    r.doc.GetPageDrawItems(1, first, part, last);
    EXPECT_EQ(last, 1);  // the block's first part is on page 1
    r.doc.GetPageDrawItems(3, first, part, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(part, 2);
    EXPECT_EQ(last, 2);
    // The text after the block follows its last part on page 3.
    const int lastPart = info->PartsList[2]->Height;
    EXPECT_EQ(r.doc.Pages.Items(2).FirstPartTopY,
              r.doc.DrawItems.GetItem(1)->Top + 250 - lastPart - 0);
    EXPECT_EQ(r.helper.LastPageBottom, lastPart + lh);
  }
}

// A picture taller than a page splits only where both pieces keep their
// minimal height: a 1000-row picture with parts of at least 100 rows is not
// split at 950 (the rest would be 50 rows), and split at 400 gives rows
// 0..399 and 400..999. Asked directly at the screen's and a printer's
// resolution, then through the paginator.
TEST(RVPagination, PicturesSplitOnlyWhereBothPiecesKeepTheirMinimalHeight) {
  const QByteArray tall = twoColourPng(40, 1000);
  const auto picture = [&](TCustomRVData* doc, int minPart) {
    auto* pic = new TRVGraphicItemInfo(doc, std::make_unique<TRVGraphic>("TPNGObject", tall), 0);
    pic->ParaNo = 0;
    pic->Spacing = 0;
    pic->MinHeightOnPage = minPart;
    return pic;
  };
  using Rows = std::vector<std::pair<int, int>>;  // first row and row count of each part
  const auto rowsOf = [](const TRVMultiImagePrintInfo& info) {
    Rows rows;
    for (size_t i = 0; i < info.PartsList.size(); ++i) rows.emplace_back(info.Part(int(i))->ImgTop, info.Part(int(i))->ImgHeight);
    return rows;
  };
  for (int dpi : {96, 300}) {
    SCOPED_TRACE(dpi);
    Report r;
    std::unique_ptr<TRVGraphicItemInfo> pic(picture(&r.doc, 100));
    TRVDeviceResolutions sad;
    sad.ppixDevice = sad.ppiyDevice = dpi;
    const auto device = [&](int rows) { return ScreenToDeviceY(rows, sad); };
    std::unique_ptr<TRVDrawLineInfo> di(pic->CreatePrintingDrawItem(&r.doc, sad));
    auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(di.get());
    ASSERT_NE(info, nullptr);
    EXPECT_THROW(info->SplitAt(device(400)), ERichTextError);  // no part yet
    // Where the first part may end, counted from the picture's top.
    const std::pair<int, bool> firsts[] = {{0, false},   {99, false},  {100, true},  {900, true},
                                           {950, false}, {1000, false}, {1001, true}};
    for (const auto& [rows, can] : firsts) EXPECT_EQ(info->CanSplitFirst(device(rows)), can) << rows << " rows";
    ASSERT_TRUE(info->InitSplit());
    EXPECT_EQ(rowsOf(*info), (Rows{{0, 1000}}));
    EXPECT_EQ(info->PartsList[0]->Height, device(1000));
    EXPECT_FALSE(info->SplitAt(device(950)));  // the rest would have 50 rows
    EXPECT_FALSE(info->SplitAt(device(99)));   // the part would have 99
    EXPECT_FALSE(info->SplitAt(device(1000)));
    EXPECT_EQ(rowsOf(*info), (Rows{{0, 1000}}));
    EXPECT_TRUE(info->SplitAt(device(400)));
    EXPECT_EQ(rowsOf(*info), (Rows{{0, 400}, {400, 600}}));
    EXPECT_EQ(info->PartsList[0]->Height, device(400));
    EXPECT_EQ(info->PartsList[1]->Height, device(600));
    // The last part splits on by the same rule.
    EXPECT_FALSE(info->SplitAt(device(550)));
    EXPECT_TRUE(info->SplitAt(device(500)));
    EXPECT_EQ(rowsOf(*info), (Rows{{0, 400}, {400, 500}, {900, 100}}));
    EXPECT_FALSE(info->SplitAt(device(50)));  // a part of the minimal height stays whole
  }
  {
    // Pictures that are never split: no minimal height, a metafile, or a
    // picture shown at another height than its own.
    Report r;
    TRVDeviceResolutions sad;
    std::unique_ptr<TRVGraphicItemInfo> none(picture(&r.doc, 0));
    EXPECT_EQ(std::unique_ptr<TRVDrawLineInfo>(none->CreatePrintingDrawItem(&r.doc, sad)), nullptr);
    std::unique_ptr<TRVGraphicItemInfo> resized(picture(&r.doc, 100));
    resized->ImageHeight = 300;
    EXPECT_EQ(std::unique_ptr<TRVDrawLineInfo>(resized->CreatePrintingDrawItem(&r.doc, sad)), nullptr);
    std::unique_ptr<TRVGraphicItemInfo> same(picture(&r.doc, 100));
    same->ImageHeight = 1000;
    EXPECT_NE(std::unique_ptr<TRVDrawLineInfo>(same->CreatePrintingDrawItem(&r.doc, sad)), nullptr);
  }
  // Through the paginator: the parts each page height gives. A rest shorter
  // than the minimal part is never made; the part before it stays whole.
  struct Paged {
    int pageHeight, minPart;
    Rows parts;
  };
  const Paged pages[] = {
      {950, 100, {{0, 1000}}},
      {400, 100, {{0, 400}, {400, 400}, {800, 200}}},
      {460, 100, {{0, 460}, {460, 540}}},
      {460, 40, {{0, 460}, {460, 460}, {920, 80}}},
  };
  for (const Paged& p : pages) {
    SCOPED_TRACE(testing::Message() << "pages of " << p.pageHeight << ", parts of " << p.minPart);
    Report r;
    r.doc.AddItemAsIs("", picture(&r.doc, p.minPart));
    r.doc.AddTextItem("after", 0, 0);
    r.paginate(300, p.pageHeight);
    auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(r.doc.DrawItems.GetItem(0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(rowsOf(*info), p.parts);
    EXPECT_GE(r.doc.Pages.Count(), int(p.parts.size()));
  }
}

// A picture split over pages keeps its paragraph's background behind the
// part each page shows, across the paragraph's width.
TEST(RVPageDrawing, ParagraphBackgroundGoesOnBehindASplitPart) {
  Report r;
  r.style.ParaStyles().Items(0)->Background.Color = clYellow;
  r.doc.AddTextItem("before", 0, 0);
  auto* pic = new TRVGraphicItemInfo(&r.doc, std::make_unique<TRVGraphic>("TPNGObject", twoColourPng(40, 300)), 0);
  pic->ParaNo = 0;
  pic->MinHeightOnPage = 20;
  r.doc.AddItemAsIs("", pic);
  r.doc.AddTextItem("after", 0, 0);
  r.paginate(300, 120);
  auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(r.doc.DrawItems.GetItem(1));
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->PartsList.size(), 2u);
  const QImage page2 = r.page(2, 300, 120);
  const int rows = info->Part(1)->Height;
  ASSERT_GT(rows, 20);
  // Right of the picture, all down the part: the paragraph's yellow.
  EXPECT_EQ(count(page2, QRect(100, 2, 150, rows - 4), qRgb(255, 255, 0)), 150 * (rows - 4));
  // The picture itself is drawn over it.
  EXPECT_EQ(count(page2, QRect(5, 5, 30, rows - 10), qRgb(255, 255, 0)), 0);
}

TEST(RVPagination, AnyPageHeightEndsAndCoversEveryPiece) {
  // Random documents (kept paragraphs, page breaks, split pictures and
  // blocks) cut at random heights, zero, negative and huge ones included.
  QRandomGenerator rng(1961);
  const QByteArray tall = twoColourPng(30, 180);
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    Report r;
    const int items = 1 + int(rng.bounded(14));
    for (int i = 0; i < items; ++i) {
      switch (rng.bounded(5)) {
        case 0: {
          auto* pic = new TRVGraphicItemInfo(&r.doc, std::make_unique<TRVGraphic>("TPNGObject", tall), 0);
          pic->MinHeightOnPage = int(rng.bounded(3)) * 15;
          r.doc.AddItemAsIs("", pic);
          break;
        }
        case 1: {
          auto* block = new RowsItem(&r.doc, 1 + int(rng.bounded(30)));
          r.doc.AddItemAsIs("", block);
          break;
        }
        default: {
          QByteArray text;
          for (int w = int(rng.bounded(30)); w >= 0; --w) text += "word ";
          r.doc.AddTextItem(text, 0, int(rng.bounded(4)));
          break;
        }
      }
      if (rng.bounded(6) == 0) r.doc.GetItem(r.doc.ItemCount() - 1)->SetPageBreakBefore(true);
    }
    const int heights[] = {0, -20, 1, 7, 40, 100, 250, 0xFFFFFFF};
    const int pageHeight = heights[rng.bounded(int(std::size(heights)))];
    r.helper.FirstPageOffset = int(rng.bounded(3)) * 10;
    r.helper.Init(nullptr, 100 + int(rng.bounded(300)));
    int calls = 0;
    while (r.helper.FormatNextPage(pageHeight) && calls < 5000) ++calls;
    ASSERT_LT(calls, 5000);
    EXPECT_EQ(calls, r.doc.Pages.Count());
    // Every piece stands on the pages in order; a split piece over consecutive pages.
    int expected = 0;
    for (int p = 1; p <= r.doc.Pages.Count(); ++p) {
      int first = 0, part = -1, last = -1;
      r.doc.GetPageDrawItems(p, first, part, last);
      if (part > 0) --expected;
      EXPECT_EQ(first, expected) << "page " << p;
      EXPECT_GE(last, first - 1) << "page " << p;
      expected = last + 1;
    }
    EXPECT_EQ(expected, r.doc.DrawItems.Count());
    // Drawing any page (and one that does not exist) is safe.
    QImage img(120, 120, QImage::Format_RGB32);
    QPainter painter(&img);
    for (int p = 0; p <= r.doc.Pages.Count() + 1; ++p) r.helper.DrawPage(p, painter, true, 120);
  }
}

TEST(RVPageDrawing, ColourModesAndTransparency) {
  struct Case {
    TRVColorMode mode;
    TColor page;
    bool transparent;
    QRgb expectedPage;
    QRgb expectedText;
  };
  const std::vector<Case> cases = {
      {rvcmColor, 0x00FFFF, false, qRgb(255, 255, 0), qRgb(255, 0, 0)},
      {rvcmPrinterColor, clBtnFace, false, qRgb(192, 192, 192), qRgb(255, 0, 0)},
      {rvcmGrayScale, clBtnFace, false, qRgb(192, 192, 192), qRgb(76, 76, 76)},
      {rvcmBlackAndWhite, 0x00FFFF, false, qRgb(255, 255, 255), qRgb(0, 0, 0)},
      {rvcmBlackOnWhite, 0x00FFFF, false, qRgb(255, 255, 255), qRgb(0, 0, 0)},
      {rvcmColor, 0x00FFFF, true, qRgb(0, 128, 0), qRgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    Report r;
    r.style.TextStyles().Items(0)->Color = 0x0000FF;  // red
    r.style.TextStyles().Items(0)->Size = 20;
    r.style.TextStyles().Items(0)->Style = fsBold;
    r.doc.AddTextItem("MMMM", 0, 0);
    r.doc.Color = c.page;
    r.helper.SetColorMode(c.mode);
    r.helper.SetTransparentBackground(c.transparent);
    r.paginate(200, 100);
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(qRgb(0, 128, 0));
    {
      QPainter p(&img);
      r.helper.DrawPage(1, p, false, 100);
    }
    EXPECT_EQ(img.pixel(190, 90), c.expectedPage) << int(c.mode) << c.transparent;
    EXPECT_GT(count(img, QRect(0, 0, 120, 40), c.expectedText, 30), 40) << int(c.mode) << c.transparent;
  }
}

TEST(RVPageDrawing, ScrollingBackgroundIsTiledFromEachPageCorner) {
  // A 7 x 7 tile: red top-left pixel, the rest white.
  QImage tile(7, 7, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(0, 0, qRgb(255, 0, 0));
  TRVBackground background;
  background.Style = bsTiledAndScrolled;
  background.Image = std::make_unique<TRVGraphic>("TPNGObject", pngOf(tile));
  Report r;
  for (int i = 0; i < 12; ++i) r.doc.AddTextItem("", 0, 0);  // empty lines: no ink
  r.doc.Background = &background;
  const int lh = LineHeight();
  r.paginate(70, 5 * lh + 3);
  ASSERT_GE(r.doc.Pages.Count(), 2);
  for (int pageNo = 1; pageNo <= 2; ++pageNo) {
    const QImage img = r.page(pageNo, 70, 5 * lh + 3);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x)
        EXPECT_EQ(img.pixel(x, y) == qRgb(255, 0, 0), x % 7 == 0 && y % 7 == 0)
            << "page " << pageNo << " at " << x << "," << y;
  }
  EXPECT_EQ(background.Style, bsTiledAndScrolled);  // the caller's setting is left alone
}

TEST(RVPageDrawing, HyperlinksPerDrawItemAndCheckpointsOnce) {
  Report r;
  r.style.TextStyles().Add()->Jump = true;
  const int link = r.style.TextStyles().Count() - 1;
  r.doc.AddTextItem("intro", 0, 0);
  r.doc.AppendCheckpoint("mark", false, TRVTag());
  r.doc.AddTextItem("a link that wraps over two lines", link, 0);
  std::vector<QRect> links;
  std::vector<QPoint> marks;
  r.helper.OnDrawHyperlink = [&](TCustomRVData*, int itemNo, const QRect& rect) {
    EXPECT_EQ(itemNo, 1);
    links.push_back(rect);
  };
  r.helper.OnDrawCheckpoint = [&](TCustomRVData*, int itemNo, int x, int y) {
    EXPECT_EQ(itemNo, 1);
    marks.emplace_back(x, y);
  };
  r.paginate(120, 1000);
  ASSERT_EQ(r.doc.Pages.Count(), 1);
  r.page(1, 120, 200);
  ASSERT_GE(links.size(), 2u);
  EXPECT_GT(links[1].top(), links[0].top());
  ASSERT_EQ(marks.size(), 1u);
  // The checkpoint is reported at its item's left and top.
  const TRVDrawLineInfo* d = r.doc.DrawItems.GetItem(r.doc.GetItem(1)->DrawItemNo);
  EXPECT_EQ(marks[0], QPoint(d->Left, d->Top));
  EXPECT_EQ(links[0].topLeft(), QPoint(d->Left, d->Top));
}

TEST(RVPageDrawing, PrintedPagePreviewAndScreenAgree) {
  Report r;
  r.style.TextStyles().Items(0)->Size = 12;
  r.doc.Color = clWhite;
  QByteArray text;
  for (int i = 0; i < 40; ++i) text += "text" + QByteArray::number(i) + " ";
  r.doc.AddTextItem(text, 0, 0);
  r.doc.AddTextItem("second paragraph", 0, 3);
  r.doc.LeftMargin = 8;
  r.doc.TopMargin = 6;
  // A 192 dpi device: everything twice as large as on the 96 dpi screen.
  QImage device(10, 10, QImage::Format_RGB32);
  device.setDotsPerMeterX(7559);
  device.setDotsPerMeterY(7559);
  ASSERT_EQ(device.logicalDpiX(), 192);
  const int pageW = 400, pageH = 240;
  r.doc.PageMarginLeft = 0;
  r.paginate(pageW, pageH, &device);
  ASSERT_GE(r.doc.Pages.Count(), 2);
  for (int pageNo = 1; pageNo <= 2; ++pageNo) {
    const QImage printed = r.page(pageNo, pageW, pageH, &device);
    QImage preview(pageW + 20, pageH + 20, QImage::Format_RGB32);
    preview.fill(Qt::black);
    {
      QPainter p(&preview);
      r.helper.DrawPreview(pageNo, p, QRect(10, 10, pageW, pageH));
    }
    EXPECT_GT(ink(printed, printed.rect()), 100) << pageNo;
    EXPECT_EQ(preview.copy(10, 10, pageW, pageH), printed) << pageNo;
    // The preview's rectangle was filled white first; nothing outside it changed.
    EXPECT_EQ(preview.pixel(5, 5), qRgb(0, 0, 0));
  }
  // Page 1 printed at 192 dpi is the page the 96 dpi screen shows, twice
  // as large: laid out for the device with fonts made for it, its lines
  // break where the screen's do and stand where they do, give or take the
  // device's whole-pixel ascents and descents.
  struct Line {
    int itemNo, offs, length, left, top;
  };
  auto linesOf = [&]() {
    std::vector<Line> out;
    for (int k = 0; k < r.doc.DrawItems.Count(); ++k) {
      const TRVDrawLineInfo* d = r.doc.DrawItems.GetItem(k);
      if (d->FromNewLine) out.push_back({d->ItemNo, d->Offs, d->Length, d->Left, d->Top});
    }
    return out;
  };
  const QImage printed = r.page(1, pageW, pageH, &device);
  const std::vector<Line> device192 = linesOf();
  r.paginate(pageW / 2, pageH / 2);
  const QImage screen = r.page(1, pageW / 2, pageH / 2);
  const std::vector<Line> screen96 = linesOf();
  ASSERT_EQ(device192.size(), screen96.size());
  for (size_t k = 0; k < screen96.size(); ++k) {
    EXPECT_EQ(device192[k].itemNo, screen96[k].itemNo) << k;
    EXPECT_EQ(device192[k].offs, screen96[k].offs) << k;
    EXPECT_EQ(device192[k].length, screen96[k].length) << k;
    EXPECT_NEAR(device192[k].left, 2 * screen96[k].left, 1) << k;
    EXPECT_NEAR(device192[k].top, 2 * screen96[k].top, 2 + 2 * int(k)) << k;  // ascent and descent round up
  }
  // Both pages carry about the same ink, the printed one four times the area.
  const int screenInk = ink(screen, screen.rect()), printedInk = ink(printed, printed.rect());
  EXPECT_GT(screenInk, 100);
  EXPECT_GT(printedInk, 3 * screenInk);
  EXPECT_LT(printedInk, 5 * screenInk);
}

TEST(RVPageDrawing, PreviewKeepsMarginsWhiteAndNeedsAStyle) {
  Report r;
  r.doc.Color = 0xFF0000;  // blue page
  r.doc.AddTextItem("text", 0, 0);
  r.paginate(100, 100);
  r.doc.PageMarginLeft = r.doc.PageMarginTop = r.doc.PageMarginRight = r.doc.PageMarginBottom = 50;
  r.doc.ClientHeight = 100;
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    r.helper.DrawPreview(1, p, QRect(0, 0, 200, 200));
  }
  EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(180, 180), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(140, 140), qRgb(0, 0, 255));
  // A page drawn into a clipped painter stays inside the caller's clip.
  {
    QImage clipped(100, 100, QImage::Format_RGB32);
    clipped.fill(Qt::black);
    r.doc.PageMarginLeft = r.doc.PageMarginTop = r.doc.PageMarginRight = r.doc.PageMarginBottom = 0;
    QPainter p(&clipped);
    p.setClipRect(QRect(0, 0, 50, 100));
    r.helper.DrawPage(1, p, false, 100);
    p.end();
    EXPECT_EQ(clipped.pixel(20, 80), qRgb(0, 0, 255));
    EXPECT_EQ(clipped.pixel(80, 80), qRgb(0, 0, 0));
  }
  TRVReportHelper bare;
  bare.RichText().AddTextItem("x", 0, 0);
  QPainter p(&img);
  EXPECT_THROW(bare.RichText().TCustomPrintableRVData::DrawPage(1, p, false, false), ERichTextError);
}

TEST(RVPrintRoutines, GraphicsAndRectanglesOnDevices) {
  TRVDeviceResolutions sad;
  InitDeviceResolutions(sad, 600, 300);
  int l = 125, t = 50, r = 250, b = 100;
  ScaleRect(l, t, r, b, sad);
  EXPECT_EQ(QRect(QPoint(l, t), QPoint(r, b)), QRect(QPoint(20, 16), QPoint(40, 32)));
  // A picture of its own size at 600 dpi; a JPEG-like (non-bitmap) picture
  // prints as well as a bitmap.
  QImage src(100, 10, QImage::Format_RGB32);
  src.fill(Qt::red);
  for (const char* format : {"PNG", "BMP"}) {
    TRVGraphic g(format == QByteArray("BMP") ? "TBitmap" : "TPNGObject", pngOf(src));
    if (QByteArray(format) == "BMP") {
      QByteArray bytes;
      QBuffer buf(&bytes);
      buf.open(QIODevice::WriteOnly);
      src.save(&buf, "BMP");
      g.Data = bytes;
    }
    EXPECT_FALSE(IsPictureTransparent(g));
    QImage page(700, 60, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    PrintGraphic(p, 5, 5, -1, -1, sad, g, false);
    p.end();
    EXPECT_EQ(page.pixel(5 + 624, 5 + 30), qRgb(255, 0, 0)) << format;
    EXPECT_EQ(page.pixel(5 + 626, 5), qRgb(255, 255, 255)) << format;
    EXPECT_EQ(page.pixel(5, 5 + 32), qRgb(255, 255, 255)) << format;  // 10 rows at 300 dpi: 31
  }
}

TEST(RVPrintRoutines, StoredLayoutsContinueListsAndScreenOverride) {
  Report r;
  TRVListInfo* list = r.style.ListStyles().Add();
  TRVListLevel* level = list->Levels.Add();
  level->ListType = rvlstBullet;
  level->FormatString = "\xB7";
  level->MarkerIndent = 10;
  level->LeftIndent = 40;
  const int listNo = r.style.ListStyles().Count() - 1;
  r.doc.AddTextItem("continued item", 0, 0);
  r.doc.AddTextItem("plain paragraph", 0, 0);
  struct Case {
    bool firstPartial, lastPartial;
    int listNo;
    int firstLeft;  // left of the first paragraph's line
    bool justifyLast;
  };
  const Case cases[] = {
      {false, false, -1, 3, false},
      {true, false, listNo, 3 + 40, false},  // continues the list: its text indent
      {false, true, -1, 3, true},           // the last line is justified like the others
      {true, true, 99, 3, true},            // a list that does not exist: no indent
  };
  for (const Case& c : cases) {
    TRVLayoutInfo layout;
    layout.Loaded = true;
    layout.LeftMargin = 3;
    layout.RightMargin = layout.TopMargin = layout.BottomMargin = 0;
    layout.FirstParaPartial = c.firstPartial;
    layout.LastParaPartial = c.lastPartial;
    layout.FirstListNo = c.listNo;
    layout.FirstListLevel = 0;
    r.doc.ApplyLayoutInfo(layout);
    r.paginate(300, 1000);
    EXPECT_EQ(r.doc.DrawItems.GetItem(0)->Left, c.firstLeft) << c.firstPartial << c.lastPartial << c.listNo;
    EXPECT_EQ(r.doc.DrawItems.GetItem(1)->Left, 3) << "only the first paragraph continues";
    EXPECT_EQ(r.doc.JustifyLastLine, c.justifyLast);
  }
  r.doc.Clear();
  EXPECT_EQ(r.doc.FirstMarkerListNo, -1);
  // Layout pixels that stand for 1/192 inch on a 192 dpi device map one to one.
  QImage device(1, 1, QImage::Format_RGB32);
  device.setDotsPerMeterX(7559);
  device.setDotsPerMeterY(7559);
  ScreenResolutionOverride = 192;
  r.doc.PrepareScaling(&device);
  ScreenResolutionOverride = 0;
  EXPECT_EQ(ScreenToDeviceX(100, r.doc.ScreenAndDevice), 100);
  r.doc.PrepareScaling(&device);
  EXPECT_EQ(ScreenToDeviceX(100, r.doc.ScreenAndDevice), 200);
}

TEST(RVPageDrawing, PreviewSqueezedOneWayStillDrawsItsText) {
  Report r;
  r.style.TextStyles().Items(0)->Size = 28;
  r.style.TextStyles().Items(0)->Style = fsBold;
  r.doc.AddTextItem("WWWW MMMM", 0, 0);
  r.paginate(300, 200);
  // Squeezed flat and squeezed thin: glyphs of less than a row or a column.
  for (const QRect& rect : {QRect(0, 0, 600, 4), QRect(0, 0, 3, 400), QRect(0, 0, 300, 200)}) {
    r.paginate(300, 200);
    QImage img(600, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      r.helper.DrawPreview(1, p, rect);
    }
    int marked = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) marked += img.pixel(x, y) != qRgb(255, 255, 255);
    // Reaching here at all is the point for the squeezed ones.
    if (rect.width() > 10 && rect.height() > 10) {
      EXPECT_GT(marked, 500);
    }
  }
  // A page one pixel wide previewed in a square: glyphs sixty times wider than high.
  r.paginate(1, 1192);
  QImage img(64, 64, QImage::Format_RGB32);
  QPainter p(&img);
  for (int page = 1; page <= r.doc.Pages.Count(); ++page) {
    r.helper.DrawPage(page, p, false, 1192);
    r.helper.DrawPreview(page, p, QRect(0, 0, 64, 64));
  }
}

// An embedded control prints as the picture the print component's
// OnPrintComponent gives, else as its stand-in panel.
TEST(RVPageDrawing, ControlsPrintAsTheirPictureOrTheirPanel) {
  Report r;
  r.doc.AddTextItem("x", 0, 0);
  auto* control = new TRVRawRecordItemInfo(&r.doc, rvsComponent);
  control->ParaNo = -1;
  control->ControlClassName = "TButton";
  control->ControlWidth = 40;
  control->ControlHeight = 20;
  r.doc.AddItemAsIs("Button1", control);
  r.paginate(300, 200);
  const TRVDrawLineInfo* di = r.doc.DrawItems.GetItem(1);
  const QRect place(di->Left + control->Spacing, di->Top + control->Spacing, 40, 20);
  const QImage panel = r.page(1, 300, 200);
  EXPECT_GT(count(panel, place.adjusted(2, 2, -2, -2), RVQColor(clBtnFace).rgb(), 0), 30 * 10);
  int asked = 0;
  r.helper.OnPrintComponent = [&](TCustomRVPrint*, const TRVRawRecordItemInfo& c, QImage& bitmap) {
    ++asked;
    EXPECT_EQ(c.ControlClassName, QByteArray("TButton"));
    bitmap = QImage(40, 20, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
  };
  const QImage picture = r.page(1, 300, 200);
  EXPECT_GE(asked, 1);
  EXPECT_EQ(count(picture, place, qRgb(0, 255, 0), 0), 40 * 20);
}

// A stored part names the markers before it: a printing document reads
// them when it reads layouts and numbers its own markers after them; a list
// cut short fails the load; a document that is not printed passes over it.
TEST(RVPrintRoutines, StoredPartsNameTheMarkersBeforeThem) {
  std::unique_ptr<TRVStyle> style = tavolin::test::MakeStyleSheet();
  QByteArray saved;
  {
    TCustomRVData src;
    src.SetRVStyle(style.get());
    src.SetRVFOptions(0);
    src.SetParaListMarker(-1, 0, false, 0, 1, 1);  // a second-level marker
    src.AddTextItem("sub item", 0, -1);
    ASSERT_TRUE(src.SaveRVF(saved));
  }
  TRVMarkerList before;
  for (int i = 0; i < 4; ++i) {
    auto* m = new TRVMarkerItemInfo(nullptr, false, 1, 0, 0);
    m->Counter = i + 1;
    before.owned.push_back(m);
    before.Insert(i, m);
  }
  const QByteArray record = "-9 2 0 0 0 0 6\r\n\r\n" + RVFStringToHex(SaveMarkerList(before, 4, false)) + "\r\n";
  const qsizetype cut = saved.indexOf("\r\n") + 2;
  ASSERT_GT(cut, 1);
  auto with = [&](const QByteArray& rec) { return saved.left(cut) + rec + saved.mid(cut); };
  struct Case {
    const char* what;
    bool printing;
    quint32 options;
    QByteArray record;
    bool loads;
    int before;
    QByteArray shown;
  };
  const std::vector<Case> cases{
      {"printing, layouts read", true, rvfoLoadLayout, record, true, 4, "4.a"},
      {"printing, layouts not read", true, 0, record, true, 0, "1.a"},
      {"no such record", true, rvfoLoadLayout, QByteArray(), true, 0, "1.a"},
      {"cut short", true, rvfoLoadLayout, "-9 2 0 0 0 0 6\r\n\r\n0000000004000000\r\n", false, 0, ""},
      {"not hexadecimal", true, rvfoLoadLayout, "-9 2 0 0 0 0 6\r\n\r\nXY\r\n", false, 0, ""},
      {"not printing", false, rvfoLoadLayout, record, true, 0, "1.a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRVReportHelper helper;
    TCustomRVData plain;
    TCustomRVData& doc = c.printing ? static_cast<TCustomRVData&>(helper.RichText()) : plain;
    doc.SetRVStyle(style.get());
    doc.SetRVFOptions(c.options);
    EXPECT_EQ(doc.LoadRVF(with(c.record)), c.loads);
    if (!c.loads) continue;
    const TRVMarkerList* prev = helper.RichText().MarkerList.get();
    EXPECT_EQ(prev ? prev->Count() : 0, c.before);
    if (c.before > 0) {
      EXPECT_EQ(prev->Get(3)->Counter, 4);
    }
    ASSERT_GE(doc.ItemCount(), 1);
    ASSERT_EQ(doc.GetItem(0)->StyleNo, rvsListMarker);
    EXPECT_EQ(static_cast<const TRVMarkerItemInfo*>(doc.GetItem(0))->DisplayString, c.shown);
  }
}

namespace {

// A document with a selection of its own, for saving parts of it.
class PartDoc : public TCustomRVData {
 public:
  int sNo = 0, sOffs = 0, eNo = 0, eOffs = 0;
  void GetSelBounds(int& a, int& b, int& c, int& d, bool) const override {
    a = sNo;
    b = sOffs;
    c = eNo;
    d = eOffs;
  }
};

QByteArray markerText(const TCustomRVData& doc, int itemNo) {
  if (itemNo >= doc.ItemCount() || doc.GetItem(itemNo)->StyleNo != rvsListMarker) return "(no marker)";
  return static_cast<const TRVMarkerItemInfo*>(doc.GetItem(itemNo))->DisplayString;
}

}  // namespace

// The print component reads a stored document with its layout: margins,
// widths and direction, the list a saved part's first paragraph continues
// and whether its last line is justified, its colour and background. A
// stream without a layout block leaves the margins as they were but reads
// as a whole document; a reader not asked for layouts passes over them; a
// printer that shows another document's items reads nothing.
TEST(RVPrintRoutines, LoadedDocumentsTakeTheirStoredLayout) {
  std::unique_ptr<TRVStyle> style = tavolin::test::MakeStyleSheet();
  auto save = [&](const TRVLayoutInfo* layout, qint32 color) {
    TCustomRVData src;
    src.SetRVStyle(style.get());
    src.SetRVFOptions(rvfoSaveLayout | rvfoSaveBack);
    src.AddTextItem("a paragraph of some words that wrap over lines", 0, 0);
    QByteArray out;
    EXPECT_TRUE(src.SaveRVF(out, color, nullptr, layout));
    return out;
  };
  TRVLayoutInfo part;
  part.LeftMargin = 20;
  part.RightMargin = 10;
  part.TopMargin = part.BottomMargin = 0;
  part.BiDiMode = 1;
  part.FirstParaPartial = true;
  part.LastParaPartial = true;
  part.FirstListNo = 1;
  part.FirstListLevel = 0;
  TRVLayoutInfo whole = part;
  whole.LeftMargin = 7;
  whole.BiDiMode = 0;
  whole.FirstParaPartial = whole.LastParaPartial = false;
  const QByteArray green = save(&part, 0x00FF00), plain = save(&whole, rvclNone), bare = save(nullptr, 0x0000FF);
  struct Case {
    const char* what;
    std::vector<QByteArray> loads;  // read one after another
    quint32 options;
    int left, bidi;
    bool continues, justifyLast;
    TColor color;
  };
  const std::vector<Case> cases{
      {"a saved part", {green}, rvfoLoadLayout | rvfoLoadBack, 20, 1, true, true, 0x00FF00},
      {"a whole document", {plain}, rvfoLoadLayout | rvfoLoadBack, 7, 0, false, false, clNone},
      {"layouts not read", {green}, rvfoLoadBack, 3, 0, false, false, 0x00FF00},
      {"no layout block after a part", {green, bare}, rvfoLoadLayout | rvfoLoadBack, 20, 1, false, false, 0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRVReportHelper helper;
    TReportRVData& d = helper.RichText();
    d.SetRVStyle(style.get());
    d.SetRVFOptions(c.options);
    d.LeftMargin = 3;
    for (const QByteArray& rvf : c.loads) EXPECT_TRUE(helper.LoadRVF(rvf));
    EXPECT_EQ(d.LeftMargin, c.left);
    EXPECT_EQ(d.GetBiDiMode(), c.bidi);
    EXPECT_EQ(d.ContinuesList, c.continues);
    EXPECT_EQ(d.JustifyLastLine, c.justifyLast);
    int listNo = -1, level = -1;
    EXPECT_EQ(d.GetFirstItemMarker(listNo, level), c.continues);
    EXPECT_EQ(listNo, c.continues ? 1 : -1);
    EXPECT_EQ(d.Color, c.color);
    ASSERT_EQ(d.ItemCount(), 1);
    helper.Init(300);
    EXPECT_TRUE(helper.FormatNextPage(1000));
    if (c.bidi == 0) {
      EXPECT_EQ(d.DrawItems.GetItem(0)->Left, c.left);
    }
    if (c.color != clNone) {
      QImage img(300, 100, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      helper.DrawPage(1, p, false, 100);
      p.end();
      EXPECT_EQ(img.pixel(290, 90), RVQColor(c.color).rgb());
    }
  }
  // A printer showing a screen document's items keeps them.
  TCustomRVFormattedData screen;
  screen.SetRVStyle(style.get());
  screen.AddTextItem("shown", 0, 0);
  TRVDocumentPrinter printer;
  ASSERT_TRUE(printer.AssignSource(screen));
  EXPECT_FALSE(printer.LoadRVF(green));
  EXPECT_EQ(printer.Data().ItemCount(), 1);
  EXPECT_EQ(screen.ItemCount(), 1);
}

// A saved part of a list names the markers before it; printed, its sub
// items take their parents' numbers from them. A part that starts with the
// list, a save that does not keep layouts and a whole document name none; a
// document that is not printed reads the part as a list of its own.
TEST(RVPrintRoutines, SavedPartsOfListsGoOnNumberingWhenPrinted) {
  std::unique_ptr<TRVStyle> style = tavolin::test::MakeStyleSheet();
  PartDoc src;
  src.SetRVStyle(style.get());
  auto item = [&](int level, const char* text) {
    src.SetParaListMarker(-1, 0, false, 0, 1, level);
    src.AddTextItem(text, 0, -1);
  };
  item(0, "one");      // 0, 1
  item(0, "two");      // 2, 3
  item(1, "two a");    // 4, 5
  item(1, "two b");    // 6, 7
  item(0, "three");    // 8, 9
  src.AddTextItem("after the list", 0, 0);  // 10
  ASSERT_EQ(markerText(src, 8), "3.");
  struct Case {
    const char* what;
    bool selection;
    int sNo, sOffs, eNo, eOffs;
    quint32 saveOptions;
    bool printing;
    bool named;  // the part names markers before it
    std::vector<std::pair<int, QByteArray>> shown;  // item -> marker text, read back
  };
  // Counters count inside the part; a sub item takes its parent's number
  // from the markers before the part.
  const std::vector<Case> cases{
      {"from inside a sub item", true, 7, 3, 9, 6, rvfoSaveLayout, true, true, {{0, "2.a"}, {2, "2."}}},
      {"binary", true, 5, 1, 7, 6, rvfoSaveLayout | rvfoSaveBinary, true, true, {{0, "2.a"}, {2, "2.b"}}},
      {"with the styles", true, 7, 1, 7, 6, rvfoSaveLayout | rvfoSaveTextStyles | rvfoSaveParaStyles, true, true,
       {{0, "2.a"}}},
      {"from the third item", true, 9, 1, 10, 3, rvfoSaveLayout, true, true, {{0, "1."}}},
      {"from the list's start", true, 1, 1, 3, 4, rvfoSaveLayout, true, false, {{0, "1."}, {2, "2."}}},
      {"layouts not kept", true, 7, 1, 7, 6, 0, true, false, {{0, "1.a"}}},
      {"not printed", true, 7, 1, 7, 6, rvfoSaveLayout, false, true, {{0, "1.a"}}},
      {"the whole document", false, 0, 0, 0, 0, rvfoSaveLayout, true, false, {{0, "1."}, {8, "3."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    src.SetRVFOptions(c.saveOptions);
    src.sNo = c.sNo;
    src.sOffs = c.sOffs;
    src.eNo = c.eNo;
    src.eOffs = c.eOffs;
    QByteArray rvf;
    ASSERT_TRUE(c.selection ? src.SaveRVFSelection(rvf) : src.SaveRVF(rvf));
    const bool binary = c.saveOptions & rvfoSaveBinary;
    EXPECT_EQ(rvf.contains(binary ? "-9 2 0 0 2 0 6\r\n" : "-9 2 0 0 0 0 6\r\n"), c.named);
    TRVReportHelper helper;
    TCustomRVData plain;
    TCustomRVData& doc = c.printing ? static_cast<TCustomRVData&>(helper.RichText()) : plain;
    doc.SetRVStyle(style.get());
    doc.SetRVFOptions(rvfoLoadLayout);
    ASSERT_TRUE(c.printing ? helper.LoadRVF(rvf) : doc.LoadRVF(rvf));
    for (const auto& [itemNo, text] : c.shown) EXPECT_EQ(markerText(doc, itemNo), text) << itemNo;
  }
  // The screen document's markers keep their numbers.
  EXPECT_EQ(markerText(src, 0), "1.");
  EXPECT_EQ(markerText(src, 8), "3.");
}

namespace {

// A w x h picture, clear but for an opaque green rectangle.
QByteArray holedPng(int w, int h, const QRect& opaque) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = opaque.top(); y <= opaque.bottom(); ++y)
    for (int x = opaque.left(); x <= opaque.right(); ++x) img.setPixel(x, y, qRgb(0, 255, 0));
  return pngOf(img);
}

QRect greenBounds(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == 0x00FF00) r = r.united(QRect(x, y, 1, 1));
  return r;
}

}  // namespace

// A picture split over pages, a picture marker and a control print
// flattened onto what lies behind them: inside each, around its opaque
// green, the page's tiled background picture shows, tiled from the page's
// corner; the split picture shows the rows of its part. At 96 and 192 dpi.
TEST(RVPageDrawing, SplitPartsMarkersAndControlsPrintOverThePageBackground) {
  const QRgb magenta = qRgb(255, 0, 255), cyan = qRgb(0, 255, 255);
  // Left half magenta, right half cyan: where a piece of it shows says
  // where the item took it from.
  QImage tile(16, 16, QImage::Format_RGB32);
  tile.fill(cyan);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, magenta);
  enum Kind { SplitPicture, PictureMarker, Control, SplitControl };
  for (int dpi : {96, 192}) {
    const int k = dpi / 96;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    for (Kind kind : {SplitPicture, PictureMarker, Control, SplitControl}) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, kind " + std::to_string(int(kind)));
      Report r;
      TRVBackground page;
      page.Style = bsTiled;
      page.Image = std::make_unique<TRVGraphic>("TPNGObject", pngOf(tile));
      r.doc.Background = &page;
      r.doc.Color = clWhite;
      int pageNo = 1;
      QRect place;  // where the item stands on the page; found from its green when empty
      int margin = 0;  // clear pixels of the item around its green, device pixels
      if (kind == SplitPicture || kind == SplitControl) {
        r.doc.AddTextItem("before", 0, 0);
        // A column of opaque green down the middle of every row: the
        // picture's own, or the one the print component gives for the
        // control.
        const QByteArray column = holedPng(24, 300, QRect(8, 0, 8, 300));
        TRVRectItemInfo* item = nullptr;
        if (kind == SplitPicture) {
          item = new TRVGraphicItemInfo(&r.doc, std::make_unique<TRVGraphic>("TPNGObject", column), 0);
        } else {
          auto* widget = new QWidget;
          widget->resize(24, 300);
          item = new TRVControlItemInfo(&r.doc, widget, 0);
          // The page is drawn after this block: the handler keeps its own copy.
          r.helper.OnPrintComponent = [column](TCustomRVPrint*, const TRVRawRecordItemInfo&, QImage& bitmap) {
            bitmap.loadFromData(column);
          };
        }
        item->ParaNo = 0;
        item->MinHeightOnPage = 20;
        r.doc.AddItemAsIs("", item);
        r.doc.AddTextItem("after", 0, 0);
        r.paginate(300 * k, 120 * k, &device);
        auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(r.doc.DrawItems.GetItem(1));
        ASSERT_NE(info, nullptr);
        ASSERT_GE(info->PartsList.size(), 3u);
        pageNo = 2;
        const QImage img = r.page(pageNo, 300 * k, 120 * k, &device);
        const QRect green = greenBounds(img);
        ASSERT_FALSE(green.isEmpty());
        EXPECT_EQ(green.width(), 8 * k);
        // A later part goes on at the page's top (the spacing stands above
        // the first part only), all its rows on the page.
        EXPECT_NEAR(green.height(), ScreenToDeviceY(info->Part(1)->ImgHeight, r.doc.ScreenAndDevice), 1);
        EXPECT_LE(green.bottom(), 120 * k - 1);
        EXPECT_EQ(green.top(), 0);
        place = green.adjusted(-8 * k, 0, 8 * k, 0);
      } else if (kind == PictureMarker) {
        TRVListInfo* list = r.style.ListStyles().Add();
        TRVListLevel* level = list->Levels.Add();
        level->ListType = rvlstPicture;
        level->LeftIndent = 40;
        level->Picture().GraphicClass = "TPNGObject";
        level->Picture().Data = holedPng(12, 12, QRect(4, 4, 4, 4));
        r.doc.SetParaListMarker(-1, r.style.ListStyles().Count() - 1, false, 0, 1, 0);
        r.doc.AddTextItem("item", 0, -1);
        r.paginate(300 * k, 120 * k, &device);
        margin = 4 * k;
      } else {
        auto* control = new TRVRawRecordItemInfo(&r.doc, rvsComponent);
        control->ParaNo = 0;
        control->ControlClassName = "TButton";
        control->ControlWidth = 40;
        control->ControlHeight = 20;
        r.doc.AddItemAsIs("Button1", control);
        r.helper.OnPrintComponent = [&](TCustomRVPrint*, const TRVRawRecordItemInfo&, QImage& bitmap) {
          bitmap.loadFromData(holedPng(20, 10, QRect(4, 2, 12, 6)));
        };
        r.paginate(300 * k, 120 * k, &device);
        const TRVDrawLineInfo* di = r.doc.DrawItems.GetItem(0);
        const int s = control->Spacing;
        place = QRect(di->Left + s * k, di->Top + s * k, 40 * k, 20 * k);
      }
      const QImage img = r.page(pageNo, 300 * k, 120 * k, &device);
      const QRect green = greenBounds(img);
      ASSERT_FALSE(green.isEmpty());
      if (place.isEmpty()) place = green.adjusted(-margin, -margin, margin, margin);
      if (kind == PictureMarker) {
        EXPECT_EQ(green.size(), QSize(4 * k, 4 * k));
      }
      if (kind == Control) {
        EXPECT_EQ(green.size(), QSize(12, 6));  // given in device pixels, centred
      }
      EXPECT_TRUE(place.contains(green));
      int wrong = 0, compared = 0;
      for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
          if (green.contains(x, y)) continue;
          ++compared;
          if (img.pixel(x, y) != ((x / k) % 16 < 8 ? magenta : cyan)) ++wrong;
        }
      EXPECT_GT(compared, 0);
      EXPECT_EQ(wrong, 0) << "item at " << place.x() << "," << place.y() << " " << place.width() << "x"
                          << place.height();
      r.doc.Background = nullptr;
    }
  }
}

TEST(RVPageDrawing, ImageListPicturesPrintAtTheDevicesResolution) {
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);
  TCustomImageList il(10, 8);
  for (QRgb c : {red, green, blue, yellow}) {
    QImage img(10, 8, QImage::Format_RGB32);
    img.fill(c);
    il.Add(img);
  }
  // Exactly coloured pixels and the rectangle they cover.
  auto found = [](const QImage& img, QRgb c) {
    int n = 0;
    QRect r;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == c) {
          ++n;
          r |= QRect(x, y, 1, 1);
        }
    return std::make_pair(n, r.size());
  };
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    const int k = dpi / 96;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    Report r;
    r.doc.Color = clWhite;
    TRVListLevel* level = r.style.ListStyles().Add()->Levels.Add();
    level->ListType = rvlstImageList;
    level->ImageList = &il;
    level->ImageIndex = 3;
    level->LeftIndent = 30;
    r.doc.SetParaListMarker(-1, r.style.ListStyles().Count() - 1, false, 0, 1, 0);
    r.doc.AddTextItem("item", 0, -1);
    auto* bullet = new TRVBulletItemInfo(&r.doc);
    bullet->StyleNo = rvsBullet;
    bullet->ParaNo = 0;
    bullet->ImageList = &il;
    bullet->ImageIndex = 0;
    r.doc.AddItemAsIs("bullet", bullet);
    // A printed hotspot shows its own picture, never its hot one.
    auto* spot = new TRVHotspotItemInfo(&r.doc);
    spot->StyleNo = rvsHotspot;
    spot->ParaNo = 0;
    spot->ImageList = &il;
    spot->ImageIndex = 1;
    spot->HotImageIndex = 2;
    r.doc.AddItemAsIs("spot", spot);
    r.paginate(300 * k, 200 * k, &device);
    const QImage img = r.page(1, 300 * k, 200 * k, &device);
    const std::pair<int, QSize> whole(80 * k * k, QSize(10 * k, 8 * k));
    EXPECT_EQ(found(img, red), whole);
    EXPECT_EQ(found(img, green), whole);
    EXPECT_EQ(found(img, yellow), whole);
    EXPECT_EQ(found(img, blue).first, 0);
  }
}
