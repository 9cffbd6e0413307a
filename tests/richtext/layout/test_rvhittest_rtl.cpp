// Hit tests in right-to-left paragraphs: the line's pieces are searched in
// the order they stand on screen, text offsets follow the characters as
// drawn (the first character at the right), objects answer the side
// reversed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"
#include "richtext/RVDocTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct RtlDoc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  int rtlPara = 0;
  RtlDoc() {
    TParaInfo* p = style->ParaStyles().Add();
    p->BiDiMode = rvbdRightToLeft;
    p->Standard = false;
    rtlPara = style->ParaStyles().Count() - 1;
    rt.SetStyle(style.get());
    rt.resize(500, 200);
  }
  void format() {
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRichTextRVData* d() { return rt.RVData(); }
  const TRVDrawLineInfo* di(int n) { return d()->DrawItems.GetItem(n); }
  // (draw item, offset) of a hit at x in the middle of draw item n's line.
  std::pair<int, int> hit(int x, int n, bool strict = false) {
    int offs = -1, no = -1;
    d()->FindDrawItemAtPos(x, di(n)->Top + di(n)->Height / 2, strict, offs, no);
    return {no, offs};
  }
};

}  // namespace

TEST(RVHitTestRtl, TextOffsetsRunFromTheRight) {
  RtlDoc r;
  // Hebrew text (style 2 is Unicode) in a right-to-left paragraph.
  r.rt.AddTextItem(QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3\u05D4"), 2, r.rtlPara);
  r.format();
  ASSERT_EQ(r.d()->DrawItems.Count(), 1);
  const TRVDrawLineInfo* t = r.di(0);
  const int right = t->Left + t->Width, left = t->Left;
  EXPECT_EQ(r.hit(right - 1, 0), std::make_pair(0, 1));   // before the first character, drawn rightmost
  EXPECT_EQ(r.hit(left + 1, 0), std::make_pair(0, 6));    // after the last one, drawn leftmost
  EXPECT_EQ(r.hit(right + 50, 0), std::make_pair(0, 1));  // beyond the text on the right
  // A point inside picks a boundary that moves left as the offset grows.
  const int mid = r.hit(left + t->Width / 2, 0).second;
  EXPECT_GT(mid, 1);
  EXPECT_LT(mid, 6);
  EXPECT_GE(r.hit(left + t->Width / 4, 0).second, mid);
}

TEST(RVHitTestRtl, PiecesAreSearchedInScreenOrderAndObjectsReverseTheirSides) {
  RtlDoc r;
  r.rt.AddTextItem(QString::fromUtf16(u"\u05D0\u05D1\u05D2"), 2, r.rtlPara);
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png;
  QBuffer b(&png);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  auto* pic = new TRVGraphicItemInfo(r.d(), std::make_unique<TRVGraphic>("TPNGObject", png), 0);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = -1;  // continues the paragraph
  r.d()->AppendItem(QByteArray(), pic);
  r.rt.AddTextItem(QString::fromUtf16(u"\u05D3\u05D4\u05D5"), 2, -1);
  r.format();
  ASSERT_EQ(r.d()->DrawItems.Count(), 3);
  ASSERT_FALSE(r.di(1)->FromNewLine);
  ASSERT_FALSE(r.di(2)->FromNewLine);
  // The first item stands rightmost, the last leftmost.
  ASSERT_GT(r.di(0)->Left, r.di(1)->Left);
  ASSERT_GT(r.di(1)->Left, r.di(2)->Left);

  struct Case {
    const char* what;
    int x;
    bool strict;
    int drawItem, offs;
  } cases[] = {
      {"left of the line: the last item, after its last character", r.di(2)->Left - 30, false, 2, 4},
      {"right of the line: the first item at its start", r.di(0)->Left + r.di(0)->Width + 30, false, 0, 1},
      {"left half of the picture: after it", r.di(1)->Left + 2, true, 1, 1},
      {"right half of the picture: before it", r.di(1)->Left + r.di(1)->Width - 2, true, 1, 0},
      {"strict miss beyond the line", r.di(2)->Left - 30, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.hit(c.x, 0, c.strict), std::make_pair(c.drawItem, c.offs));
  }
}
