// Documents that show another document's items: each keeps its own layout,
// none frees or marks the items it shows, and a source that changes or goes
// away leaves its sharers with nothing stale to draw.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "richtext/document/CRVFData.h"
#include "richtext/document/RVItem.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// A laid-out document that shows the items of another.
class SharingDoc : public TCustomRVFormattedData {
 public:
  bool ShareItems() const override { return true; }
};

// A document that counts the items it frees.
class CountingDoc : public TCustomRVFormattedData {
 public:
  void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                    TCustomRVData* rvData) override {
    if (action == rviaDestroying) ++destroyed;
    TCustomRVFormattedData::DoItemAction(action, item, text, rvData);
  }
  int destroyed = 0;
};

// A print component over the main printable document, as a program that
// prints an editor's document would have.
class Printer : public TCustomRVPrint {
 public:
  Printer() { SetData(&data); }
  TCustomMainPtblRVData data;
};

struct Source {
  TRVStyle style;
  CountingDoc doc;
  explicit Source(int paragraphs = 6) {
    doc.SetRVStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    for (int i = 0; i < paragraphs; ++i)
      doc.AddTextItem("alpha beta gamma delta epsilon zeta eta theta " + QByteArray::number(i), 0, 0);
    doc.AreaWidth = 600;
    doc.Format();
  }
};

void layOut(TCustomRVFormattedData& d, TRVStyle& style, int width) {
  d.SetRVStyle(&style);
  d.LeftMargin = d.RightMargin = d.TopMargin = d.BottomMargin = 0;
  d.AreaWidth = width;
  d.Format();
}

int lines(const TCustomRVFormattedData& d) {
  int n = 0;
  for (int i = 0; i < d.DrawItems.Count(); ++i) n += d.DrawItems.GetItem(i)->FromNewLine;
  return n;
}

int inkOf(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 160;
  return n;
}

QImage paint(TCustomRVFormattedData& d, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  d.PaintTo(p, 0, 0, QRect(0, 0, w, h), false);
  return img;
}

}  // namespace

TEST(RVSharedItems, SharersShowTheSameItemsEachAtItsOwnWidth) {
  Source src;
  const int sourceDrawItems = src.doc.DrawItems.Count();
  std::vector<int> sourceMarks;
  for (int i = 0; i < src.doc.ItemCount(); ++i) sourceMarks.push_back(src.doc.GetItem(i)->DrawItemNo);

  SharingDoc narrow, wide;
  ASSERT_TRUE(narrow.TakeItemsFrom(src.doc));
  ASSERT_TRUE(wide.TakeItemsFrom(narrow));  // a sharer's items come from its source
  EXPECT_EQ(narrow.ItemsSource(), &src.doc);
  EXPECT_EQ(wide.ItemsSource(), &src.doc);
  ASSERT_EQ(narrow.ItemCount(), src.doc.ItemCount());
  for (int i = 0; i < src.doc.ItemCount(); ++i) {
    EXPECT_EQ(narrow.GetItem(i), src.doc.GetItem(i)) << i;
    EXPECT_EQ(wide.GetItem(i), src.doc.GetItem(i)) << i;
    EXPECT_EQ(wide.GetItemTextRaw(i), src.doc.GetItemTextRaw(i)) << i;
  }

  layOut(narrow, src.style, 120);
  layOut(wide, src.style, 2000);
  EXPECT_EQ(lines(wide), src.doc.ItemCount());
  EXPECT_GT(lines(narrow), 2 * src.doc.ItemCount());
  for (int i = 0; i < narrow.DrawItems.Count(); ++i)
    EXPECT_LE(narrow.DrawItems.GetItem(i)->Left + narrow.DrawItems.GetItem(i)->Width, 120) << i;
  // Each keeps its own first draw item of every item; the items' marks
  // stay the source's.
  for (int i = 0; i < src.doc.ItemCount(); ++i) {
    EXPECT_EQ(wide.ItemToFirstDrawItem(i), i) << i;
    EXPECT_EQ(narrow.DrawItems.GetItem(narrow.ItemToFirstDrawItem(i))->ItemNo, i) << i;
    EXPECT_EQ(src.doc.GetItem(i)->DrawItemNo, sourceMarks[size_t(i)]) << i;
  }
  EXPECT_EQ(src.doc.DrawItems.Count(), sourceDrawItems);
  EXPECT_GT(inkOf(paint(narrow, 200, 400)), 50);

  // A document that keeps its own items takes none.
  TRVReportHelper report;
  report.RichText().AddTextItem("own", 0, 0);
  EXPECT_FALSE(report.RichText().TakeItemsFrom(src.doc));
  EXPECT_EQ(report.RichText().ItemCount(), 1);
  TCustomRVFormattedData plain;
  EXPECT_FALSE(plain.TakeItemsFrom(src.doc));
  EXPECT_EQ(plain.ItemCount(), 0);
}

TEST(RVSharedItems, FreeingOrClearingASharerFreesNoItem) {
  Source src;
  const int count = src.doc.ItemCount();
  {
    auto sharer = std::make_unique<SharingDoc>();
    sharer->TakeItemsFrom(src.doc);
    layOut(*sharer, src.style, 150);
    sharer->Clear();  // lets go of the items
    EXPECT_EQ(sharer->ItemCount(), 0);
    EXPECT_EQ(sharer->DrawItems.Count(), 0);
    sharer->TakeItemsFrom(src.doc);
    layOut(*sharer, src.style, 150);
  }
  {
    // Taking another source drops the first one's items and layout.
    Source other(2);
    SharingDoc sharer;
    sharer.TakeItemsFrom(src.doc);
    layOut(sharer, src.style, 150);
    sharer.TakeItemsFrom(other.doc);
    EXPECT_EQ(sharer.DrawItems.Count(), 0);
    EXPECT_EQ(sharer.ItemCount(), 2);
  }
  EXPECT_EQ(src.doc.destroyed, 0);
  ASSERT_EQ(src.doc.ItemCount(), count);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(src.doc.GetItemTextRaw(i).startsWith("alpha")) << i;
  src.doc.Format();
  EXPECT_GT(inkOf(paint(src.doc, 600, 200)), 50);
  // The source still frees its own items, once.
  src.doc.Clear();
  EXPECT_EQ(src.doc.destroyed, count);
}

TEST(RVSharedItems, ASourceThatChangesOrGoesLeavesNothingStale) {
  {
    // Items deleted in the source: the sharer's old layout is not drawn
    // until it is laid out again.
    Source src;
    SharingDoc sharer;
    sharer.TakeItemsFrom(src.doc);
    layOut(sharer, src.style, 150);
    EXPECT_TRUE(sharer.LayoutCurrent());
    src.doc.DeleteItems(1, src.doc.ItemCount() - 1);
    EXPECT_FALSE(sharer.LayoutCurrent());
    EXPECT_EQ(inkOf(paint(sharer, 200, 400)), 0);
    sharer.Format();
    EXPECT_TRUE(sharer.LayoutCurrent());
    EXPECT_EQ(sharer.DrawItems.GetItem(sharer.DrawItems.Count() - 1)->ItemNo, 0);
    EXPECT_GT(inkOf(paint(sharer, 200, 400)), 20);
    // A changed text counts as a change too.
    src.doc.SetItemTextRaw(0, "x");
    EXPECT_FALSE(sharer.LayoutCurrent());
  }
  {
    // The source goes first: its sharers are left empty, not pointing at
    // freed items.
    auto src = std::make_unique<Source>();
    SharingDoc a, b;
    a.TakeItemsFrom(src->doc);
    b.TakeItemsFrom(src->doc);
    TRVStyle style;
    layOut(a, style, 150);
    src.reset();
    EXPECT_EQ(a.ItemsSource(), nullptr);
    EXPECT_EQ(a.ItemCount(), 0);
    EXPECT_EQ(a.DrawItems.Count(), 0);
    EXPECT_EQ(b.ItemCount(), 0);
    EXPECT_EQ(inkOf(paint(a, 200, 200)), 0);
    // Still usable as a document of its own.
    a.AddTextItem("own", 0, 0);
    layOut(a, style, 150);
    EXPECT_EQ(a.DrawItems.Count(), 1);
  }
}

TEST(RVSharedItems, MainPrintableDocumentPrintsItsSourceWithoutCopying) {
  Source src;
  src.doc.Color = clWhite;
  Printer printer;
  ASSERT_TRUE(printer.AssignSource(src.doc));
  TCustomMainPtblRVData& d = printer.data;
  EXPECT_EQ(d.ItemsSource(), &src.doc);
  EXPECT_EQ(d.GetRVStyle(), &src.style);
  ASSERT_EQ(d.ItemCount(), src.doc.ItemCount());
  EXPECT_EQ(d.GetItem(2), src.doc.GetItem(2));
  // Laid out narrower than the source and cut into pages.
  d.PrepareScaling(nullptr);
  d.AreaWidth = d.ClientWidth = 160;
  d.Format();
  const int pageHeight = 3 * d.DrawItems.GetItem(0)->Height + 1;
  d.ClientHeight = pageHeight;
  int next = 0, top = 0, part = 0, start = 0;
  bool inSplit = false;
  for (int guard = 0; guard < 100 && (next < d.DrawItems.Count() || d.Pages.Count() == 0); ++guard)
    d.FormatPages(next, top, pageHeight, inSplit, part, start);
  EXPECT_GT(d.Pages.Count(), 2);
  QImage img(160, pageHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    d.DrawPage(2, p, false, false);
  }
  EXPECT_GT(inkOf(img), 20);
  // The source's layout is untouched and the pages go with the source.
  EXPECT_EQ(lines(src.doc), src.doc.ItemCount());
  src.doc.Clear();
  EXPECT_FALSE(d.LayoutCurrent());
  img.fill(Qt::white);
  {
    QPainter p(&img);
    d.DrawPage(2, p, false, false);
  }
  EXPECT_EQ(inkOf(img), 0);
  EXPECT_EQ(src.doc.destroyed, 6);
}
