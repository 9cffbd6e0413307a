// What the viewer draws through its style sheet, checked on the pixels of an
// off-screen control: border styles and line items, page-break and
// checkpoint marks, special-character marks, the current and selected
// object frames, tabs, and the drawing events that may take a step over.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSet>

#include <memory>

#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"
#include "richtext/RVDocTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct Shown {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  explicit Shown(int w = 300, int h = 200) {
    rt.SetStyle(style.get());
    rt.resize(w, h);
    rt.SetHScrollVisible(false);
  }
  TRichTextRVData* d() { return rt.RVData(); }
  QImage grab() {
    rt.show();
    rt.Format();
    QApplication::processEvents();
    return rt.viewport()->grab().toImage();
  }
  // Painted as laid out now (a layout forgets the current item).
  QImage repaint() { return rt.viewport()->grab().toImage(); }
  // Client rectangle of draw item i.
  QRect at(int i) {
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(i);
    return QRect(di->Left - d()->GetHOffs(), di->Top - d()->GetVOffs(), di->Width, di->Height);
  }
};

bool is(const QImage& img, int x, int y, TColor c) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height() && img.pixel(x, y) == RVQColor(c).rgb();
}

// The rows of column x from y1 to y2 painted in colour c.
QList<int> rowsIn(const QImage& img, int x, int y1, int y2, TColor c) {
  QList<int> out;
  for (int y = y1; y <= y2; ++y)
    if (is(img, x, y, c)) out << y;
  return out;
}

QList<int> colsIn(const QImage& img, int y, int x1, int x2, TColor c) {
  QList<int> out;
  for (int x = x1; x <= x2; ++x)
    if (is(img, x, y, c)) out << x;
  return out;
}

// Rows where more than a quarter of the width has colour c.
QList<int> lineRows(const QImage& img, TColor c) {
  QList<int> rows;
  for (int y = 0; y < img.height(); ++y) {
    int hits = 0;
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == RVQColor(c).rgb()) ++hits;
    if (hits > img.width() / 4) rows << y;
  }
  return rows;
}

TRVGraphicItemInfo* picture(TCustomRVData* d, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  auto* pic = new TRVGraphicItemInfo(d, std::make_unique<TRVGraphic>("TPNGObject", bytes), 0);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = -1;
  return pic;
}

}  // namespace

// Each border style draws its lines from the paragraph's edge outwards:
// double and triple borders as separate bands, the thick line of the
// thick styles inside or outside.
TEST(RichTextDrawing, BorderStylesDrawTheirBands) {
  const TColor blue = 0xFF0000;
  struct Case {
    const char* name;
    TRVBorderStyle style;
    QList<int> above;  // rows above the text's top (T) holding border ink, as offsets from T
  };
  const Case cases[] = {
      {"single", rvbSingle, {0}},
      {"double", rvbDouble, {-2, 0}},
      {"triple", rvbTriple, {-4, -2, 0}},
      {"thick inside", rvbThickInside, {-3, -1, 0}},
      {"thick outside", rvbThickOutside, {-3, -2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown s;
    s.rt.SetTopMargin(20);
    s.rt.SetLeftMargin(20);
    TParaInfo* p = s.style->ParaStyles().Items(0);
    p->Border.Style = c.style;
    p->Border.Color = blue;
    p->Border.Width = 1;
    p->Border.InternalWidth = 1;
    // A blank first: the left side is not covered by a letter.
    s.rt.AddTextItem(QStringLiteral(" bordered"), 0, 0);
    const QImage img = s.grab();
    const QRect t = s.at(0);
    QList<int> want;
    for (int o : c.above) want << t.top() + o;
    EXPECT_EQ(rowsIn(img, 200, t.top() - 8, t.top() + 2, blue), want);
    // The left side has the same bands, as columns.
    QList<int> wantCols;
    for (int o : c.above) wantCols << t.left() + o;
    EXPECT_EQ(colsIn(img, t.top() + t.height() / 2, t.left() - 8, t.left() + 1, blue), wantCols);
  }
  // Offsets move the border out; a hidden side is not drawn.
  Shown s;
  s.rt.SetTopMargin(20);
  s.rt.SetLeftMargin(20);
  TParaInfo* p = s.style->ParaStyles().Items(0);
  p->Border.Style = rvbDouble;
  p->Border.Color = blue;
  p->Border.BorderOffsets.SetAll(4);
  p->Border.VisibleBorders.Left = false;
  s.rt.AddTextItem(QStringLiteral("bordered"), 0, 0);
  const QImage img = s.grab();
  const QRect t = s.at(0);
  EXPECT_EQ(rowsIn(img, 200, t.top() - 10, t.top() + 2, blue), QList<int>({t.top() - 6, t.top() - 4}));
  EXPECT_TRUE(colsIn(img, t.top() + t.height() / 2, 0, t.left() + 1, blue).isEmpty());
}

// A line item draws its style's band five pixels into its line: a solid
// band, an outlined band, or a sunken band of shadow and face.
TEST(RichTextDrawing, LineItemStylesDrawTheirBands) {
  const TColor red = 0x0000FF;
  for (int lineStyle : {0, 1, 2}) {
    SCOPED_TRACE(lineStyle);
    Shown s;
    s.d()->AppendItem(QByteArray(), new TRVBreakItemInfo(s.d(), 3, lineStyle, red));
    const QImage img = s.grab();
    const QRect r = s.at(0);
    const int cy = r.top() + 5, x = 150;
    if (lineStyle == 0) {
      EXPECT_EQ(rowsIn(img, x, r.top(), r.bottom(), red), QList<int>({cy - 1, cy, cy + 1}));
    } else if (lineStyle == 1) {
      EXPECT_EQ(rowsIn(img, x, r.top(), r.bottom(), red), QList<int>({cy - 1, cy + 1}));
    } else {
      // The band's rectangle ends before its bottom edge, as the platform's do.
      EXPECT_EQ(rowsIn(img, x, r.top(), r.bottom(), clBtnShadow), QList<int>({cy - 1}));
      EXPECT_EQ(rowsIn(img, x, r.top(), r.bottom(), clBtnFace), QList<int>({cy}));
    }
    // Five pixels in from the left edge of the line.
    const int row = lineStyle == 2 ? cy - 1 : cy + 1;
    EXPECT_FALSE(is(img, r.left() + 4, row, lineStyle == 2 ? clBtnShadow : red));
    EXPECT_TRUE(is(img, r.left() + 6, row, lineStyle == 2 ? clBtnShadow : red));
  }
}

// The editor sets rvoShowPageBreaks: a page break before an item is drawn
// as a line above its line, ending in the corner mark; without the option
// nothing is drawn. Checkpoints show with rvoShowCheckpoints.
TEST(RichTextDrawing, PageBreakAndCheckpointMarks) {
  Shown s;
  s.style->PageBreakColor = 0x0000FF;
  s.rt.AddTextItem(QStringLiteral("first page"), 0, 0);
  s.rt.AddTextItem(QStringLiteral("second page"), 0, 0);
  s.rt.AddTextItem(QStringLiteral("third"), 0, 0);
  s.d()->GetItem(1)->SetPageBreakBefore(true);
  s.rt.SetOptions(s.rt.Options() | rvoShowPageBreaks);
  QImage img = s.grab();
  const QRect second = s.at(1);
  EXPECT_EQ(lineRows(img, s.style->PageBreakColor), QList<int>({second.top() - 1}));
  // The corner mark at the right edge: a triangle below the line's end.
  const int w = s.rt.viewport()->width();
  EXPECT_TRUE(is(img, w - 8, second.top() + 3, s.style->PageBreakColor));
  EXPECT_TRUE(is(img, w - 6, second.top() + 5, clWindow));

  s.rt.SetOptions(s.rt.Options() & ~quint32(rvoShowPageBreaks));
  img = s.grab();
  EXPECT_TRUE(lineRows(img, s.style->PageBreakColor).isEmpty());
  EXPECT_TRUE(rowsIn(img, w - 8, 0, img.height() - 1, s.style->PageBreakColor).isEmpty());
}

TEST(RichTextDrawing, CheckpointMarksFollowTheirEventFlag) {
  Shown s;
  s.style->CheckpointColor = 0x00FF00;
  s.style->CheckpointEvColor = 0xFF00FF;
  s.rt.AddTextItem(QStringLiteral("one"), 0, 0);
  s.d()->AppendCheckpoint("mark", true, TRVTag());
  s.rt.AddTextItem(QStringLiteral("two"), 0, 0);
  s.rt.SetOptions(s.rt.Options() | rvoShowCheckpoints);
  const QImage img = s.grab();
  const QRect two = s.at(1);
  // A circle at the item's corner and a dotted line across.
  EXPECT_FALSE(rowsIn(img, two.left() + 2, two.top() - 3, two.top() + 3, s.style->CheckpointEvColor).isEmpty());
  int dots = 0;
  for (int x = 0; x < img.width(); ++x) dots += is(img, x, two.top(), s.style->CheckpointEvColor);
  EXPECT_GT(dots, img.width() / 4);
  EXPECT_LT(dots, img.width() * 3 / 4);  // dotted, not solid
  EXPECT_TRUE(rowsIn(img, 100, 0, img.height() - 1, s.style->CheckpointColor).isEmpty());
}

// Each drawing event is offered at its step; a handler that clears
// DoDefault draws instead of the sheet.
TEST(RichTextDrawing, DrawingEventsAreOfferedAndMayDrawInstead) {
  Shown s;
  QStringList log;
  s.style->OnApplyStyle = [&](TRVStyle&, TRVDrawer&, int styleNo, bool&) { log << QStringLiteral("apply %1").arg(styleNo); };
  s.style->OnDrawStyleText = [&](TRVStyle& st, const QString& text, TRVDrawer&, int styleNo, int, int, int, int, int,
                                 TRVTextDrawStates state, bool&) {
    log << QStringLiteral("text %1 '%2' item %3 offs %4 %5%6%7").arg(styleNo).arg(text).arg(st.DrawingItemNo)
               .arg(st.DrawingOffsetInItem).arg(state & rvtsSelected ? "sel" : "-")
               .arg(state & rvtsDrawItemStart ? " start" : "").arg(state & rvtsItemEnd ? " end" : "");
  };
  s.style->OnDrawTextBack = [&](TRVStyle& st, TRVDrawer& c, int styleNo, int l, int t, int w, int h,
                                TRVTextDrawStates, bool&) {
    log << QStringLiteral("back %1 item %2").arg(styleNo).arg(st.DrawingItemNo);
    c.FillRect(l, t, w, h, 0x00FFFF);  // yellow behind the text
  };
  s.style->OnDrawParaBack = [&](TRVStyle&, TRVDrawer& c, int paraNo, const TRVRect::Box& r, bool& doDefault) {
    log << QStringLiteral("para %1").arg(paraNo);
    c.FillRect(r.Left, r.Top, 4, r.Bottom - r.Top, 0xFF0000);  // a blue bar instead of the background
    doDefault = false;
  };
  QSet<int> breaks;
  s.style->OnDrawPageBreak = [&](TRVStyle&, TRVDrawer&, int y, int, TRVPageBreakType type, int, bool& doDefault) {
    if (type == rvpbPageBreak) breaks << y;
    doDefault = false;
  };
  s.style->ParaStyles().Items(0)->Background.Color = 0x0000FF;
  s.rt.AddTextItem(QStringLiteral("hello"), 0, 0);
  s.rt.AddTextItem(QStringLiteral("world"), 1, 0);
  s.d()->GetItem(1)->SetPageBreakBefore(true);
  s.rt.SetOptions(s.rt.Options() | rvoShowPageBreaks);
  s.rt.Format();
  s.rt.SetSelectionBounds(1, 3, 1, 6);
  const QImage img = s.grab();
  EXPECT_TRUE(log.contains(QStringLiteral("para 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("back 0 item 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("back 1 item 1")));
  EXPECT_TRUE(log.contains(QStringLiteral("apply 1")));
  EXPECT_TRUE(log.contains(QStringLiteral("text 0 'hello' item 0 offs 1 - start end")));
  // A partly selected piece: whole unselected, then the selected tail.
  EXPECT_TRUE(log.contains(QStringLiteral("text 1 'world' item 1 offs 1 - start end")));
  EXPECT_TRUE(log.contains(QStringLiteral("text 1 'rld' item 1 offs 3 sel end")));
  // Every paint offers the one break, above the second paragraph's line.
  EXPECT_EQ(breaks, QSet<int>({s.at(1).top() - 1}));
  // The handlers' drawing shows and the default ones did not run.
  const QRect hello = s.at(0);
  EXPECT_TRUE(is(img, hello.left() + 1, hello.top() + 1, 0x00FFFF) || is(img, hello.left(), hello.top() + 1, 0xFF0000));
  EXPECT_TRUE(rowsIn(img, 250, 0, img.height() - 1, 0x0000FF).isEmpty());
  EXPECT_TRUE(lineRows(img, s.style->PageBreakColor).isEmpty());
}

// Special characters: a paragraph mark after each paragraph and the
// line-break mark after a line that a break ends; blanks show dots.
TEST(RichTextDrawing, SpecialCharacterMarks) {
  Shown s;
  s.rt.AddTextItem(QStringLiteral("ab"), 0, 0);
  s.rt.AddTextItem(QStringLiteral("cd"), 0, 0);
  QImage plain = s.grab();
  const QRect ab = s.at(0);
  auto inkRight = [&](const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.right() + 1; x <= r.right() + 12; ++x) n += qGray(img.pixel(x, y)) < 160;
    return n;
  };
  EXPECT_EQ(inkRight(plain, ab), 0);
  s.rt.SetOptions(s.rt.Options() | rvoShowSpecialCharacters);
  const QImage marked = s.grab();
  EXPECT_GT(inkRight(marked, s.at(0)), 3);
  EXPECT_GT(inkRight(marked, s.at(1)), 3);
}

// The item at the editor's caret is framed in CurrentItemColor; a selected
// picture is outlined in the selection colour, not covered.
TEST(RichTextDrawing, CurrentAndSelectedObjectsAreFramed) {
  Shown s;
  s.style->CurrentItemColor = 0x0000FF;
  s.style->SelColor = s.style->InactiveSelColor = 0xFF0000;
  s.rt.AddTextItem(QStringLiteral("x"), 0, 0);
  TRVGraphicItemInfo* pic = picture(s.d(), 20, 20);
  s.d()->AppendItem(QByteArray(), pic);
  s.grab();
  s.d()->CurrentItem = pic;
  QImage img = s.repaint();
  QRect r = s.at(1);
  EXPECT_TRUE(is(img, r.left() - 1, r.top() + 10, 0x0000FF));
  EXPECT_TRUE(is(img, r.left() + 10, r.bottom() + 1, 0x0000FF));
  s.d()->CurrentItem = nullptr;
  s.rt.SetSelectionBounds(1, 0, 1, 1);
  img = s.grab();
  r = s.at(1);
  EXPECT_FALSE(is(img, r.left() - 1, r.top() + 10, 0x0000FF));
  EXPECT_TRUE(is(img, r.left(), r.top() + 10, 0xFF0000));
  // The picture itself stays as it is inside the outline.
  EXPECT_EQ(img.pixel(r.left() + 10, r.top() + 10), QColor(Qt::green).rgb());
}

// A tab draws its text style's background and underline over its whole
// width and its leader from one leader width after its start.
TEST(RichTextDrawing, TabDrawsFillUnderlineAndLeader) {
  Shown s(400);
  TFontInfo* f = s.style->TextStyles().Items(0);
  f->BackColor = 0x00FFFF;
  f->Style = fsUnderline;
  s.style->ParaStyles().Items(0)->Tabs.Add(200, rvtaLeft, QStringLiteral("."));
  s.rt.AddTextItem(QStringLiteral("a"), 0, 0);
  auto* tab = new TRVTabItemInfo(s.d());
  tab->StyleNo = rvsTab;
  tab->ParaNo = -1;
  s.d()->AppendItem(QByteArray(), tab);
  s.rt.AddTextItem(QStringLiteral("b"), 0, -1);
  const QImage img = s.grab();
  const QRect t = s.at(1);
  ASSERT_GT(t.width(), 100);
  EXPECT_TRUE(is(img, t.left() + t.width() / 2, t.top() + 1, 0x00FFFF));
  // The underline spans the tab.
  int underlined = 0;
  for (int y = t.top(); y <= t.bottom(); ++y) underlined = std::max(underlined, int(colsIn(img, y, t.left(), t.right(), clWindowText).size()));
  EXPECT_GT(underlined, t.width() * 9 / 10);
  EXPECT_EQ(tab->Leader, QByteArray("."));
}

// Character spacing widens text without a reading order of its own only.
TEST(RichTextDrawing, CharacterSpacingSkipsTextWithAReadingOrder) {
  auto widthOf = [](int bidi, int spacing) {
    Shown s;
    TFontInfo* f = s.style->TextStyles().Items(0);
    f->CharSpacing = spacing;
    f->BiDiMode = TRVBiDiMode(bidi);
    s.rt.AddTextItem(QStringLiteral("spacing"), 0, 0);
    s.grab();
    return s.d()->DrawItems.GetItem(0)->Width;
  };
  const int plain = widthOf(rvbdUnspecified, 0);
  EXPECT_GE(widthOf(rvbdUnspecified, 3), plain + 3 * 6);
  EXPECT_EQ(widthOf(rvbdLeftToRight, 3), plain);
  EXPECT_EQ(widthOf(rvbdRightToLeft, 3), plain);
}
