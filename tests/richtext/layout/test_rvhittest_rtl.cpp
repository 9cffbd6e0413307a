// Hit tests in right-to-left paragraphs: the line's pieces are searched in
// the order they stand on screen, text offsets follow the characters as
// drawn (the first character at the right), objects answer the side
// reversed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <climits>
#include <cmath>

#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"
#include "richtext/layout/RVDrawer.h"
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

// ---- partial selections in right-to-left text ------------------------------------------------

namespace {

// The columns of the viewport that change when the selection is shown.
std::pair<int, int> selectedColumns(TRichText& rt, int from, int to) {
  rt.Deselect();
  const QImage plain = rt.viewport()->grab().toImage();
  rt.RVData()->SetSelectionBounds(0, from, 0, to);
  rt.viewport()->update();
  const QImage shown = rt.viewport()->grab().toImage();
  int lo = INT_MAX, hi = INT_MIN;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x)
      if (plain.pixel(x, y) != shown.pixel(x, y)) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

}  // namespace

TEST(RVSelectionRtl, PartlySelectedTextIsHighlightedWhereItsCharactersAreDrawn) {
  struct Case {
    const char* name;
    QString text;
    bool rtlPara;
    int from, to;       // item offsets of the selection
    double lo, hi;      // where the highlight must lie, in parts of the piece's width from its left
  } cases[] = {
      {"first two letters of a right-to-left word", QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5"), true,
       1, 3, 0.55, 1.0},
      {"last two letters of a right-to-left word", QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5"), true,
       5, 7, 0.0, 0.45},
      {"Hebrew in a left-to-right paragraph", QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5"), false, 1,
       3, 0.55, 1.0},
      {"Latin text keeps the left-to-right place", QStringLiteral("abcdef"), false, 1, 3, 0.0, 0.45},
      {"Hebrew after Latin in a left-to-right paragraph",
       QStringLiteral("abc ") + QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5"), false, 5, 7, 0.65, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtlDoc r;
    r.rt.AddTextItem(c.text, 2, c.rtlPara ? r.rtlPara : 0);
    r.format();
    ASSERT_EQ(r.d()->DrawItems.Count(), 1);
    const TRVDrawLineInfo* t = r.di(0);
    const int left = t->Left - r.d()->GetHOffs(), width = t->Width;
    const auto [lo, hi] = selectedColumns(r.rt, c.from, c.to);
    ASSERT_LE(lo, hi) << "nothing highlighted";
    // One pixel of slack on each side for the fill around the characters.
    EXPECT_GE(lo, left + int(c.lo * width) - 2);
    EXPECT_LE(hi, left + int(std::ceil(c.hi * width)) + 2);
  }
}

TEST(RVSelectionRtl, CharacterSpansFollowTheReadingOrder) {
  TRVDrawer dr;
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(16);
  dr.SetFont(f);
  const QString hebrew = QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3\u05D4");
  EXPECT_FALSE(dr.NeedsBiDiLayout(QStringLiteral("plain")));
  EXPECT_TRUE(dr.NeedsBiDiLayout(hebrew));
  const int w = dr.TextWidth(hebrew);
  // Logical start at the right, end at the left; all of it covers the whole width.
  auto first = dr.CharSpans(hebrew, 0, 2);
  ASSERT_EQ(first.size(), 1);
  EXPECT_NEAR(first[0].second, w, 1);
  EXPECT_GT(first[0].first, w / 2);
  auto last = dr.CharSpans(hebrew, 3, 2);
  ASSERT_EQ(last.size(), 1);
  EXPECT_NEAR(last[0].first, 0, 1);
  EXPECT_LT(last[0].second, w / 2);
  auto all = dr.CharSpans(hebrew, 0, 5);
  ASSERT_EQ(all.size(), 1);
  EXPECT_NEAR(all[0].second - all[0].first, w, 1);
  // A logical range across a change of direction falls apart on screen:
  // "ab" then the first Hebrew letter, which stands at the far right.
  const QString mixed = QStringLiteral("ab ") + hebrew;
  auto split = dr.CharSpans(mixed, 1, 3);
  EXPECT_EQ(split.size(), 2);
  // Out-of-range requests are clipped, empty ones answer nothing.
  EXPECT_TRUE(dr.CharSpans(hebrew, 9, 3).isEmpty());
  EXPECT_TRUE(dr.CharSpans(hebrew, 1, 0).isEmpty());
}
