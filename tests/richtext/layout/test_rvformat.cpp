// Laying out documents: line breaking, line finishing, alignment,
// justification, line spacing, tabs, indents and list markers, and the
// drawing layer they measure with.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QRandomGenerator>

#include <memory>

#include "richtext/document/CRVFData.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

using namespace tavolin;

namespace {

// A document with one text style (Arial 10) and as many paragraph styles as asked.
struct FDoc {
  // Declared before doc, so it is built first and destroyed last; the document only gets the raw
  // pointer passed to SetRVStyle, so the style must outlive it.
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TCustomRVFormattedData doc;
  // Leaves exactly one text style and one paragraph style, so style 0 and paragraph 0 always
  // exist. The width goes to AreaWidth, 300 pixels unless given.
  explicit FDoc(int width = 300) {
    style->TextStyles().Clear();
    style->TextStyles().Add();
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    doc.SetRVStyle(style.get());
    doc.AreaWidth = width;
  }
  // Adds paragraph styles until index i exists, then returns it. For example, para(3) on a sheet
  // with one style adds three more, so Count becomes 4.
  TParaInfo* para(int i) {
    while (style->ParaStyles().Count() <= i) style->ParaStyles().Add();
    return style->ParaStyles().Items(i);
  }
  // text opens a new paragraph with the given paragraph style. more passes -1 as the paragraph
  // number, which these tests use to append to the paragraph already open.
  void text(const char* s, int paraNo = 0, int styleNo = 0) { doc.AddTextItem(QByteArray(s), styleNo, paraNo); }
  void more(const char* s, int styleNo = 0) { doc.AddTextItem(QByteArray(s), styleNo, -1); }
  // A tab has no text of its own. It is marked by StyleNo rvsTab, and ParaNo -1 keeps it in the
  // current paragraph so it lands on the same line as its neighbours.
  void tab() {
    auto* t = new TRVTabItemInfo(&doc);
    t->StyleNo = rvsTab;
    t->ParaNo = -1;
    doc.AppendItem(QByteArray(), t);
  }
  // Measures with a fresh drawer and no painter, in the same text style the layout uses. Expected
  // positions can then be compared with draw item widths exactly.
  int width(const QString& s, int styleNo = 0) {
    TRVDrawer dr;
    dr.ApplyStyle(*style->TextStyles().Items(styleNo));
    return dr.TextWidth(s);
  }
  TRVDrawLineInfo* di(int i) { return doc.DrawItems.GetItem(i); }
  int count() { return doc.DrawItems.Count(); }
  // The x where the formatted text area ends. TextWidth is only meaningful after Format.
  int right() { return doc.LeftMargin + doc.TextWidth; }
  // The index of the first draw item of each line, in order, taken from the FromNewLine flag.
  std::vector<int> lineStarts() {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
      if (di(i)->FromNewLine) out.push_back(i);
    return out;
  }
};

// Every character of every text item lies in exactly one draw item, in
// order; characters between pieces are only spaces at line ends; draw items
// of a line do not overlap and lines go down the page.
void checkInvariants(FDoc& f) {
  // Offsets are 1-based throughout, so character k of an item's text is text[k - 1].
  TCustomRVFormattedData& d = f.doc;
  // next[i] is the first character of item i not yet covered by a draw item. It starts at 1 for
  // every item.
  std::vector<int> next(size_t(d.ItemCount()), 1);
  // Draw items must never go back to an earlier item; prevItem holds the last item seen.
  int prevItem = -1;
  for (int i = 0; i < f.count(); ++i) {
    const TRVDrawLineInfo* p = f.di(i);
    ASSERT_GE(p->ItemNo, prevItem) << "draw item " << i;
    prevItem = p->ItemNo;
    // Tabs, markers, pictures and breaks have negative style numbers and no characters to cover.
    if (d.GetItem(p->ItemNo)->StyleNo < 0) continue;
    const QString text = d.GetDisplayText(p->ItemNo);
    // An Offs below next means a character falls in two pieces.
    ASSERT_GE(p->Offs, next[size_t(p->ItemNo)]) << "overlap at draw item " << i;
    // Characters skipped between two pieces may only be spaces dropped at a wrap. For example, a
    // piece ending at 9 followed by one at Offs 12 needs characters 10 and 11 to be spaces.
    for (int k = next[size_t(p->ItemNo)]; k < p->Offs; ++k)
      ASSERT_EQ(text[k - 1], QLatin1Char(' ')) << "character " << k << " of item " << p->ItemNo << " lost";
    next[size_t(p->ItemNo)] = p->Offs + p->Length;
    // Within one line, pieces must go left to right without overlap. A FromNewLine piece starts a
    // new line and is not compared with the piece before it.
    if (i > 0 && !p->FromNewLine) {
      const TRVDrawLineInfo* q = f.di(i - 1);
      ASSERT_LE(q->Left + q->Width, p->Left) << "draw items " << i - 1 << " and " << i << " overlap";
    }
  }
  // After the last piece of each item, only trailing spaces may stay uncovered. The bound k <=
  // size follows from 1-based offsets.
  for (int it = 0; it < d.ItemCount(); ++it) {
    if (d.GetItem(it)->StyleNo < 0) continue;
    const QString text = d.GetDisplayText(it);
    for (int k = next[size_t(it)]; k <= text.size(); ++k)
      ASSERT_EQ(text[k - 1], QLatin1Char(' ')) << "tail of item " << it << " lost";
  }
  const auto starts = f.lineStarts();
  // For each line, its highest top must not be above the lowest bottom of the line before it. The
  // INT_MIN and INT_MAX seeds let any real value replace them.
  for (size_t l = 1; l < starts.size(); ++l) {
    int prevBottom = INT_MIN;
    for (int k = starts[l - 1]; k < starts[l]; ++k) prevBottom = std::max(prevBottom, f.di(k)->Top + f.di(k)->Height);
    int top = INT_MAX;
    const int end = l + 1 < starts.size() ? starts[l + 1] : f.count();
    for (int k = starts[l]; k < end; ++k) top = std::min(top, f.di(k)->Top);
    ASSERT_GE(top, prevBottom) << "line " << l << " overlaps the line above";
  }
}

}  // namespace

// ------------------------------------------------------------- drawing layer

TEST(RVDrawer, WindowsFacesResolveToMetricCompatibleFontsAtNinetySixDpi) {
  // Each case pairs a face as documents name it with the family the font lookup must end up with.
  // This depends on those families being installed.
  const struct {
    const char* face;
    const char* family;
  } cases[] = {{"Arial", "Liberation Sans"},
               {"Times New Roman", "Liberation Serif"},
               {"Courier New", "Liberation Mono"}};
  for (const auto& c : cases) {
    const QFont f = RVMakeFont(QString::fromLatin1(c.face), 10, 0);
    // 10 points at 96 dpi is 10 × 96 / 72 = 13.33 pixels, rounded to 13.
    EXPECT_EQ(f.pixelSize(), 13) << c.face;
    EXPECT_EQ(QFontInfo(f).family(), QString::fromLatin1(c.family)) << c.face;
  }
  // 12 pt gives exactly 16 pixels and 9 pt exactly 12, so no rounding is involved.
  EXPECT_EQ(RVMakeFont(QStringLiteral("Arial"), 12, 0).pixelSize(), 16);
  EXPECT_EQ(RVMakeFont(QStringLiteral("Arial"), 9, 0).pixelSize(), 12);
  // Arial's metrics: "Hello" at 10 points is 29 pixels wide in the browser.
  TRVDrawer dr;
  dr.SetFont(RVMakeFont(QStringLiteral("Arial"), 10, 0));
  // The one-pixel tolerance allows for rounding of the sum of the glyph advances.
  EXPECT_NEAR(dr.TextWidth(QStringLiteral("Hello")), 29, 1);
}

TEST(RVDrawer, SymbolAndWingdingsDrawThroughUnicode) {
  const struct {
    int kind;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {1, u"abg", u"αβγ"},        {1, u"\u00B7\u00AE", u"•→"}, {1, u"\uF061", u"α"},
      {2, u"l n", u"● ■"},        {2, u"\u00A7\u00FC", u"▪✓"}, {0, u"abc", u"abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RVMapSymbolText(c.kind, QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
  // The second argument is the same in all three calls, so only the face name decides the kind
  // here.
  EXPECT_EQ(RVSymbolFaceKind(QStringLiteral("Symbol"), 1), 1);
  EXPECT_EQ(RVSymbolFaceKind(QStringLiteral("Wingdings 2"), 1), 2);
  EXPECT_EQ(RVSymbolFaceKind(QStringLiteral("Arial"), 1), 0);
  // Symbol text is measured as drawn: a bullet, not the middle dot.
  TRVDrawer dr;
  TFontInfo symbol;
  symbol.FontName = QStringLiteral("Symbol");
  dr.ApplyStyle(symbol);
  // Shown returns the text as drawn, so widths of symbol text are taken from the mapped
  // characters.
  EXPECT_EQ(dr.Shown(QStringLiteral("\u00B7")), QStringLiteral("•"));
}

TEST(RVDrawer, TextFitAndCharacterExtents) {
  TRVDrawer dr;
  dr.SetFont(RVMakeFont(QStringLiteral("Arial"), 10, 0));
  const QString s = QStringLiteral("The quick brown fox jumps over the lazy dog");
  // One extent per character, never decreasing, so each entry is the width of the text up to and
  // including that character.
  const QVector<int> ext = dr.CharExtents(s);
  ASSERT_EQ(ext.size(), s.size());
  for (int i = 1; i < ext.size(); ++i) EXPECT_GE(ext[i], ext[i - 1]);
  // The widths cover zero, tiny values, one pixel short of the full width, the exact width and
  // beyond it. fit must be the longest prefix no wider than w: the prefix fits, and one more
  // character does not.
  for (int w : {0, 1, 5, 30, 100, ext.back() - 1, ext.back(), ext.back() + 50}) {
    const int fit = dr.GetTextFit(s, 0, s.size(), w);
    if (fit > 0) {
      EXPECT_LE(dr.TextWidth(s, 0, fit), w) << w;
    }
    if (fit < s.size()) {
      EXPECT_GT(dr.TextWidth(s, 0, fit + 1), w) << w;
    }
  }
  // Start 4 and count 5 with room to spare give 5, so the result counts characters from the start
  // index, not from 0.
  EXPECT_EQ(dr.GetTextFit(s, 4, 5, 10000), 5);
  // A surrogate pair is never split.
  const QString emoji = QStringLiteral("a\U0001F600b");
  for (int w = 0; w < 40; ++w) EXPECT_NE(dr.GetTextFit(emoji, 0, emoji.size(), w), 2) << w;
}

TEST(RVDrawer, SystemColoursComeFromTheFixedTable) {
  // These come from a fixed table, not the desktop theme, so the results are the same on every
  // machine.
  EXPECT_EQ(RVQColor(clWindow), QColor(255, 255, 255));
  EXPECT_EQ(RVQColor(clWindowText), QColor(0, 0, 0));
  EXPECT_EQ(RVQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(RVQColor(clBlue), QColor(0, 0, 255));
}

// ------------------------------------------------------------- formatting

TEST(RVFormat, EmptyDocumentHasNoDrawItems) {
  FDoc f;
  f.doc.TopMargin = 7;
  f.doc.BottomMargin = 3;
  // With no items, the document height is only the margins: 7 + 3 = 10. A search by y then finds
  // nothing and returns -1.
  f.doc.Format();
  EXPECT_EQ(f.count(), 0);
  EXPECT_EQ(f.doc.DocumentHeight, 10);
  EXPECT_EQ(f.doc.FindDrawItemAtY(50), -1);
}

TEST(RVFormat, InvariantsHoldOnGeneratedDocuments) {
  const char* words[] = {"a", "lorem", "ipsum", "dolor", "sit", "amet,", "consectetur",
                         "adipiscing", "x", "supercalifragilisticexpialidocious", "co-operate"};
  // A fixed seed makes every run build the same 40 documents, so a failing round can be reproduced
  // by its number.
  QRandomGenerator rng(1234);
  for (int round = 0; round < 40; ++round) {
    // Widths from 40 to 439 pixels. Paragraph styles 1 to 3 add justification, centring with a
    // first indent, and right alignment with a left indent; text style 1 is 18 points.
    FDoc f(40 + int(rng.bounded(400)));
    f.para(1)->Alignment = rvaJustify;
    f.para(2)->Alignment = rvaCenter;
    f.para(2)->FirstIndent = 15;
    f.para(3)->Alignment = rvaRight;
    f.para(3)->LeftIndent = 10;
    f.style->TextStyles().Add()->Size = 18;
    const int paras = 1 + int(rng.bounded(5));
    for (int p = 0; p < paras; ++p) {
      const int items = 1 + int(rng.bounded(4));
      for (int it = 0; it < items; ++it) {
        QByteArray t;
        const int n = int(rng.bounded(30));
        for (int w = 0; w < n; ++w) {
          t += words[rng.bounded(int(std::size(words)))];
          // One gap in five is a double space, to exercise wraps that fall on two spaces.
          t += rng.bounded(5) == 0 ? "  " : " ";
        }
        // One item in three is trimmed, so items sometimes end without a space and words of
        // neighbouring items touch.
        if (rng.bounded(3) == 0) t = t.trimmed();
        if (it == 0) f.text(t.constData(), int(rng.bounded(4)), int(rng.bounded(2)));
        else f.more(t.constData(), int(rng.bounded(2)));
      }
    }
    f.doc.Format();
    SCOPED_TRACE(round);
    checkInvariants(f);
    // checkInvariants returns void, so its ASSERTs only leave the helper. HasFatalFailure stops
    // the loop after the first broken round.
    if (HasFatalFailure()) return;
  }
}

TEST(RVFormat, WrappedLinesStayWithinTheWidth) {
  FDoc f(200);
  f.text("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore");
  f.doc.Format();
  ASSERT_GT(f.lineStarts().size(), 2u);
  for (int i = 0; i < f.count(); ++i) EXPECT_LE(f.di(i)->Left + f.di(i)->Width, f.right()) << i;
  // Wrapped lines never start with the space they broke at.
  for (int s : f.lineStarts())
    EXPECT_NE(f.doc.GetDisplayText(0)[f.di(s)->Offs - 1], QLatin1Char(' '));
  checkInvariants(f);
}

TEST(RVFormat, LongWordIsCutOnAFreshLineAndMovedOtherwise) {
  // The area is 400 wide, but MaxTextWidth limits lines to 60. "ab" fits, the long word does not
  // fit after it, and alone it is still too wide, so it is cut.
  FDoc f(400);
  f.doc.MaxTextWidth = 60;
  f.text("ab supercalifragilisticexpialidocious");
  f.doc.Format();
  // "ab" alone, then the long word cut over several lines.
  EXPECT_EQ(f.di(0)->Length, 2);
  ASSERT_GT(f.count(), 2);
  EXPECT_TRUE(f.di(1)->FromNewLine);
  // In "ab super…" the space is at offset 3. A piece starting at offset 4, the 's', shows the
  // space was dropped and the word moved whole to the new line.
  EXPECT_EQ(f.doc.GetDisplayText(0)[f.di(1)->Offs - 1], QLatin1Char('s'));
  checkInvariants(f);
  // A line too narrow for one character still takes one per line.
  FDoc g(100);
  g.doc.LeftMargin = g.doc.RightMargin = 0;
  // With margins at zero and a text width of one pixel, no character fits. Each line still takes
  // one, so layout moves on: three one-character pieces.
  g.doc.MaxTextWidth = 1;
  g.text("abc");
  g.doc.Format();
  ASSERT_EQ(g.count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.di(i)->Length, 1);
}

TEST(RVFormat, TwoSpacesAtAWrapAreBothDropped) {
  FDoc f;
  const int w = f.width(QStringLiteral("aaaa bbbb"));
  // The area is only a little wider than "aaaa bbbb", so "cccc" must wrap.
  f.doc.AreaWidth = w + 10;
  f.text("aaaa bbbb  cccc");
  f.doc.Format();
  ASSERT_EQ(f.count(), 2);
  // The width equals that of "aaaa bbbb" alone, so neither space at the wrap adds to it. The
  // second line starts at offset 12, past both spaces at 10 and 11.
  EXPECT_EQ(f.di(0)->Length, 9);  // "aaaa bbbb": the first space dropped, the second swallowed
  EXPECT_EQ(f.di(0)->Width, w);
  EXPECT_EQ(f.di(1)->Offs, 12);
}

TEST(RVFormat, AlignmentAndIndents) {
  // The cases cover indents on both sides and a negative first indent, which gives a hanging first
  // line.
  const struct {
    TRVAlignment align;
    int left, first, right;
  } cases[] = {{rvaLeft, 0, 0, 0},   {rvaLeft, 10, 20, 0}, {rvaLeft, 30, -20, 5},
               {rvaRight, 0, 0, 0},  {rvaRight, 0, 0, 25}, {rvaCenter, 0, 0, 0},
               {rvaCenter, 20, 0, 40}};
  for (const auto& c : cases) {
    FDoc f(250);
    TParaInfo* p = f.para(0);
    p->Alignment = c.align;
    p->LeftIndent = c.left;
    p->FirstIndent = c.first;
    p->RightIndent = c.right;
    f.text("one two three four five six seven eight nine ten eleven twelve thirteen");
    f.doc.Format();
    const auto starts = f.lineStarts();
    ASSERT_GE(starts.size(), 2u);
    const int lm = f.doc.LeftMargin;
    // The line's right limit: the end of the text area less the right indent.
    const int rightLimit = f.right() - c.right;
    for (size_t l = 0; l < starts.size(); ++l) {
      const TRVDrawLineInfo* d = f.di(starts[l]);
      const int lineLeft = lm + c.left + (l == 0 ? c.first : 0);
      const int end = d->Left + d->Width;
      SCOPED_TRACE(testing::Message() << "align " << int(c.align) << " line " << l);
      if (c.align == rvaLeft) {
        EXPECT_EQ(d->Left, lineLeft);
      }
      if (c.align == rvaRight) {
        EXPECT_EQ(end, rightLimit);
      }
      if (c.align == rvaCenter) {
        // A centred line leaves equal room on both sides, give or take one pixel when the slack is
        // odd.
        EXPECT_LE(std::abs((d->Left - lineLeft) - (rightLimit - end)), 1);
      }
    }
  }
}

TEST(RVFormat, RightAlignedLineWiderThanTheWidthStartsLeftOfTheIndent) {
  FDoc f(400);
  // The text width is 50 while the left indent is 10, so the word is cut into pieces. Each piece
  // is right-aligned to LeftMargin + 50, the end of the narrowed text area.
  f.doc.MaxTextWidth = 50;
  f.para(0)->Alignment = rvaRight;
  f.para(0)->LeftIndent = 10;
  f.text("supercalifragilistic");
  f.doc.Format();
  // Every cut piece ends at the right limit.
  ASSERT_GT(f.count(), 1);
  for (int i = 0; i < f.count(); ++i) EXPECT_EQ(f.di(i)->Left + f.di(i)->Width, f.doc.LeftMargin + 50);
}

TEST(RVFormat, JustificationSharesSpreadTheSlackLaterPiecesLarger) {
  for (int width : {180, 200, 230, 260, 310}) {
    FDoc f(width);
    f.para(0)->Alignment = rvaJustify;
    f.text("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt");
    f.doc.Format();
    const auto starts = f.lineStarts();
    ASSERT_GE(starts.size(), 2u);
    for (size_t l = 0; l + 1 < starts.size(); ++l) {
      SCOPED_TRACE(testing::Message() << "width " << width << " line " << l);
      // Draw items a to b - 1 form line l. The loop skips the paragraph's last line, which is
      // checked separately below.
      const int a = starts[l], b = starts[l + 1];
      // Only pieces starting with a space take a share, in the order
      // remaining slack / remaining pieces.
      int natural = 0;
      std::vector<int> shares;
      for (int k = a; k < b; ++k) {
        // The natural width is each piece's width less the justification share put before it.
        natural += f.di(k)->Width - f.di(k)->SpaceBefore;
        // Only a piece that is not first on its line and follows a space takes a share. Every
        // other piece must have SpaceBefore 0.
        if (k > a && f.doc.GetDisplayText(0)[f.di(k)->Offs - 1] == QLatin1Char(' ')) shares.push_back(f.di(k)->SpaceBefore);
        else EXPECT_EQ(f.di(k)->SpaceBefore, 0);
      }
      int slack = f.right() - f.di(a)->Left - natural;
      int n = int(shares.size());
      // Each share is the remaining slack divided by the remaining pieces, with integer division,
      // so later shares are equal or larger. For example, slack 10 over 3 pieces gives 3, then 7 /
      // 2 = 3, then 4.
      for (int s : shares) {
        EXPECT_EQ(s, slack / n);
        slack -= s;
        --n;
      }
      // All slack is handed out, so the line's last piece ends exactly at the right edge.
      EXPECT_EQ(slack, 0);
      EXPECT_EQ(f.di(b - 1)->Left + f.di(b - 1)->Width, f.right());
    }
    // The paragraph's last line is not justified.
    const TRVDrawLineInfo* last = f.di(f.count() - 1);
    EXPECT_EQ(last->SpaceBefore, 0);
    EXPECT_LT(last->Left + last->Width, f.right());
  }
}

TEST(RVFormat, JustifiedParagraphWithDirectionIsLeftAligned) {
  // Even a left-to-right BiDiMode on a justified paragraph leaves every piece without a
  // justification share.
  FDoc f(200);
  f.para(0)->Alignment = rvaJustify;
  f.para(0)->BiDiMode = rvbdLeftToRight;
  f.text("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod");
  f.doc.Format();
  for (int i = 0; i < f.count(); ++i) EXPECT_EQ(f.di(i)->SpaceBefore, 0);
}

TEST(RVFormat, LineSpacingGaps) {
  const struct {
    TRVLineSpacingType type;
    int value;
    // The expected gap as a percent of the line height. For example, 150% on a 15-pixel line gives
    // 15 × 50 / 100 = 7. In the table, 80% gives a negative gap (-20%) while 40% gives 0.
    int percentOfHeight;  // -1: the value itself in pixels
  } cases[] = {{rvlsPercent, 100, 0},  {rvlsPercent, 150, 50}, {rvlsPercent, 200, 100},
               {rvlsPercent, 40, 0},   {rvlsPercent, 80, -20}, {rvlsSpaceBetween, 7, -1},
               {rvlsSpaceBetween, 0, -1}};
  for (const auto& c : cases) {
    FDoc f(150);
    f.para(0)->LineSpacingType = c.type;
    f.para(0)->LineSpacing = c.value;
    f.text("one two three four five six seven eight nine ten");
    f.doc.Format();
    const auto starts = f.lineStarts();
    ASSERT_GE(starts.size(), 2u);
    // The line height is taken from the first line's piece. The next line's top must be that
    // height plus the gap below the previous top.
    const int h = f.di(0)->Height;
    const int expected = c.percentOfHeight == -1 ? c.value : h * c.percentOfHeight / 100;
    SCOPED_TRACE(testing::Message() << "spacing " << c.value);
    EXPECT_EQ(f.di(0)->LineGap, expected);
    EXPECT_EQ(f.di(starts[1])->Top - f.di(0)->Top, h + expected);
  }
}

TEST(RVFormat, SpaceBeforeAndAfterParagraphs) {
  FDoc f;
  f.para(1)->SpaceBefore = 12;
  f.para(1)->SpaceAfter = 8;
  f.text("first", 0);
  f.text("second", 1);
  f.text("third", 0);
  f.doc.Format();
  ASSERT_EQ(f.count(), 3);
  const int h = f.di(0)->Height;
  // The first paragraph starts at the top margin. The second adds its 12 pixels of space before,
  // and the third follows after the second's 8 pixels of space after, the only spacing the third
  // line gets.
  EXPECT_EQ(f.di(0)->Top, f.doc.TopMargin);
  EXPECT_EQ(f.di(1)->Top, f.doc.TopMargin + h + 12);
  EXPECT_EQ(f.di(2)->Top, f.di(1)->Top + h + 8);
  // The document ends at the last line's bottom plus the bottom margin.
  EXPECT_EQ(f.doc.DocumentHeight, f.di(2)->Top + h + f.doc.BottomMargin);
}

TEST(RVFormat, TabStops) {
  // Default stops every DefTabWidth pixels from the left margin.
  {
    FDoc f;
    f.text("a");
    f.tab();
    f.more("b");
    f.doc.Format();
    ASSERT_EQ(f.count(), 3);
    // Default stops count from the left margin, so "b" after the tab starts at the first stop,
    // DefTabWidth pixels in.
    EXPECT_EQ(f.di(2)->Left, f.doc.LeftMargin + f.style->DefTabWidth);
  }
  const struct {
    TRVTabAlign align;
    int pos;
  } cases[] = {{rvtaLeft, 100}, {rvtaRight, 200}, {rvtaCenter, 150}};
  for (const auto& c : cases) {
    FDoc f;
    // One stop per alignment: a left stop starts the word there, a right stop ends it there, and a
    // centre stop puts its middle there, within a pixel.
    f.para(0)->Tabs.Add(c.pos, c.align);
    f.text("a");
    f.tab();
    f.more("word");
    f.doc.Format();
    ASSERT_EQ(f.count(), 3);
    const TRVDrawLineInfo* w = f.di(2);
    const int stop = f.doc.LeftMargin + c.pos;
    SCOPED_TRACE(int(c.align));
    if (c.align == rvtaLeft) {
      EXPECT_EQ(w->Left, stop);
    }
    if (c.align == rvtaRight) {
      EXPECT_EQ(w->Left + w->Width, stop);
    }
    if (c.align == rvtaCenter) {
      EXPECT_LE(std::abs(w->Left + w->Width / 2 - stop), 1);
    }
    // The tab's own draw item spans from the end of "a" to the start of the word.
    EXPECT_EQ(f.di(1)->Left + f.di(1)->Width, w->Left);  // the tab fills the gap
  }
}

TEST(RVFormat, GetNextTabFindsStopsAndImplicitStops) {
  TRVStyle st;
  TParaInfo* p = st.ParaStyles().Items(0);
  st.DefTabWidth = 48;
  struct Case {
    const char* name;
    std::vector<int> stops;
    int defTab, bidi, x, leftStop, rightStop;
    int expected;
  };
  const int m = 10;  // the left margin, which x and the result include
  // The arguments are paragraph 0, the x to start from, the margin, the three outputs, the
  // direction, and the left and right stops. In the last two cases the stop at 100 counted from a
  // right indent of 40 lands at m + 60.
  const Case cases[] = {
      {"default stop from 0", {}, 48, rvbdUnspecified, m + 0, 0, 0, m + 48},
      {"default stop from 48", {}, 48, rvbdUnspecified, m + 48, 0, 0, m + 96},
      {"no default width: one pixel on", {}, 0, rvbdUnspecified, m + 7, 0, 0, m + 8},
      {"own stop", {100}, 48, rvbdUnspecified, m + 20, 0, 0, m + 100},
      {"hanging indent before every stop", {}, 48, rvbdUnspecified, m + 5, 60, 0, m + 60},
      {"hanging indent before a later stop", {100}, 48, rvbdUnspecified, m + 5, 60, 0, m + 60},
      {"a stop before the hanging indent", {30, 100}, 48, rvbdUnspecified, m + 5, 60, 0, m + 30},
      {"beyond the indent: the next stop", {100}, 48, rvbdUnspecified, m + 70, 60, 0, m + 100},
      {"right to left counts from the right indent", {100}, 48, rvbdRightToLeft, m + 5, 0, 40, m + 60},
      {"right to left with a hanging indent", {}, 48, rvbdRightToLeft, m + 5, 60, 40, m + 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->Tabs.Clear();
    for (int s : c.stops) p->Tabs.Add(s, rvtaLeft, QStringLiteral("."));
    st.DefTabWidth = c.defTab;
    // The outputs are preset to values a correct call would not give, so each one must be written
    // by GetNextTab.
    int pos = -1;
    QString leader = QStringLiteral("x");
    TRVTabAlign align = rvtaCenter;
    st.GetNextTab(0, c.x, m, pos, leader, align, c.bidi, c.leftStop, c.rightStop);
    EXPECT_EQ(pos, c.expected);
    // Every stop here is a left stop, and implicit stops report left alignment too.
    EXPECT_EQ(align, rvtaLeft);
    // Only a stop of the paragraph brings its leader.
    bool own = false;
    // A right-to-left paragraph moves its stops by leftStop - rightStop. With stop 100 and a right
    // indent of 40, 100 - 40 gives m + 60.
    const int shift = c.bidi == rvbdRightToLeft ? c.leftStop - c.rightStop : 0;
    // A position counts as the paragraph's own stop only if it equals one of its stops after the
    // shift. Implicit default or indent stops must bring an empty leader.
    for (int s : c.stops) own = own || pos == m + s + shift;
    EXPECT_EQ(leader, own ? QStringLiteral(".") : QString());
  }
}

TEST(RVFormat, TabsOfHangingIndentsAndRightToLeftParagraphs) {
  // A hanging indent: the first tab goes to the left indent, not to the
  // next default stop; the text after it lines up with the later lines.
  {
    FDoc f(400);
    f.para(0)->LeftIndent = 60;
    f.para(0)->FirstIndent = -60;
    f.text("a");
    f.tab();
    f.more("b");
    f.doc.Format();
    ASSERT_EQ(f.count(), 3);
    // With a left indent of 60 and a first indent of -60, the first line starts at the margin. The
    // tab stops at lm + 60, where the wrapped lines start, rather than at the first default stop.
    EXPECT_EQ(f.di(2)->Left, f.doc.LeftMargin + 60);
  }
  // A right-to-left paragraph measures its stops from the right indent.
  {
    FDoc f(400);
    f.para(0)->BiDiMode = rvbdRightToLeft;
    f.para(0)->RightIndent = 40;
    f.para(0)->Tabs.Add(100, rvtaLeft);
    f.text("a");
    f.tab();
    f.more("b");
    f.doc.Format();
    ASSERT_EQ(f.count(), 3);
    // The tab's draw item is found by its item style rather than assumed to be at index 1.
    int tab = 0;
    for (int i = 0; i < f.count(); ++i)
      if (f.doc.GetItem(f.di(i)->ItemNo)->StyleNo == rvsTab) tab = i;
    // The stop at 100 counted from the right indent of 40 lies 60 in. The tab fills that space
    // less the width of "a".
    EXPECT_EQ(f.di(tab)->Width, 100 - 40 - f.width(QStringLiteral("a")));
  }
}

TEST(RVFormat, ListMarkerPositions) {
  FDoc f(200);
  TRVListInfo* list = f.style->ListStyles().Add();
  TRVListLevel* level = list->Levels.Add();
  level->ListType = rvlstBullet;
  level->MarkerIndent = 5;
  level->LeftIndent = 30;
  level->FirstIndent = 0;
  // The marker item starts the paragraph, so the text is appended with more to stay in the
  // marker's paragraph.
  f.doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
  f.more("one two three four five six seven eight nine ten eleven twelve");
  f.doc.Format();
  ASSERT_GT(f.count(), 3);
  EXPECT_EQ(f.doc.GetItem(f.di(0)->ItemNo)->StyleNo, rvsListMarker);
  // The marker starts at MarkerIndent, 5 pixels in. The text after it starts at the level's
  // LeftIndent of 30.
  EXPECT_EQ(f.di(0)->Left, f.doc.LeftMargin + 5);
  EXPECT_EQ(f.di(1)->Left, f.doc.LeftMargin + 30);
  // Every wrapped line also starts at LeftIndent, lining up with the text after the marker.
  for (int s : f.lineStarts())
    if (s > 0) {
      EXPECT_EQ(f.di(s)->Left, f.doc.LeftMargin + 30);
    }
}

TEST(RVFormat, TallerObjectSharesTheBaselineOfItsLine) {
  FDoc f;
  f.text("before");
  // A 20 × 60 picture, taller than the text around it.
  auto* pic = new TRVGraphicItemInfo(&f.doc);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = -1;
  pic->ImageWidth = 20;
  pic->ImageHeight = 60;
  f.doc.AppendItem(QByteArray(), pic);
  f.more("after");
  f.doc.Format();
  ASSERT_EQ(f.count(), 3);
  TRVDrawer dr;
  dr.ApplyStyle(*f.style->TextStyles().Items(0));
  // Both text pieces use the same font, so equal tops plus the ascent give equal baselines.
  const int baseline0 = f.di(0)->Top + dr.Ascent();
  const int baseline2 = f.di(2)->Top + dr.Ascent();
  EXPECT_EQ(baseline0, baseline2);
  // The picture's bottom, less its Spacing, sits on the text baseline. Its top stays at the top
  // margin, so the line grows to fit it and the text moves down.
  EXPECT_EQ(f.di(1)->Top + f.di(1)->Height - pic->Spacing, baseline0);
  EXPECT_EQ(f.di(1)->Top, f.doc.TopMargin);
}

TEST(RVFormat, BreakLineAndEmptyParagraph) {
  FDoc f;
  f.text("above");
  f.doc.AppendBreak();
  f.text("");
  f.text("below");
  f.doc.Format();
  ASSERT_EQ(f.count(), 4);
  // The break item is 11 pixels high and spans the whole text width. The empty paragraph after it
  // has no width but a full line's height.
  EXPECT_EQ(f.di(1)->Height, 11);
  EXPECT_EQ(f.di(1)->Width, f.doc.TextWidth);
  EXPECT_EQ(f.di(2)->Width, 0);
  EXPECT_EQ(f.di(2)->Height, f.di(0)->Height);
  EXPECT_GE(f.di(3)->Top, f.di(2)->Top + f.di(2)->Height);
  checkInvariants(f);
}

TEST(RVFormat, SoftHyphenAtAWrapShowsAHyphen) {
  FDoc f;
  f.style->TextStyles().Items(0)->Unicode = true;
  // The soft hyphen is character 6 (1-based). The width limit fits "ordinary" but not the whole
  // word.
  const QString word = QStringLiteral("extra\u00ADordinary");
  const int w = f.width(QStringLiteral("extra-"));
  f.doc.MaxTextWidth = f.width(QStringLiteral("ordinary")) + 2;
  f.doc.AddTextW(word, 0, 0);
  f.doc.Format();
  ASSERT_EQ(f.count(), 2);
  // The first piece holds "extra" and the soft hyphen, six characters, and is as wide as "extra-"
  // because a visible hyphen is shown there. The second piece starts at offset 7, the 'o'.
  EXPECT_EQ(f.di(0)->Length, 6);
  EXPECT_NEAR(f.di(0)->Width, w, 1);
  EXPECT_EQ(f.di(1)->Offs, 7);
}

TEST(RVFormat, LineSearchesNeverStepBeforeTheFirstDrawItem) {
  FDoc f(120);
  f.text("one two three four five six seven eight nine");
  f.doc.Format();
  // Searches clamp to the draw items: y above the first line and negative indexes give 0, and a y
  // far below gives the last line's start.
  EXPECT_EQ(f.doc.FindDrawItemAtY(-100), 0);
  EXPECT_EQ(f.doc.FindDrawItemAtY(0), 0);
  EXPECT_EQ(f.doc.GetLineStart(-5), 0);
  const auto starts = f.lineStarts();
  EXPECT_EQ(f.doc.FindDrawItemAtY(f.di(starts.back())->Top + 1), starts.back());
  EXPECT_EQ(f.doc.FindDrawItemAtY(100000), starts.back());
  EXPECT_EQ(f.doc.GetLineEnd(100000), f.count() - 1);
}

TEST(RVFormat, MaxTextWidthWrapsNarrowerThanTheDocument) {
  FDoc f(400);
  f.doc.MaxTextWidth = 150;
  f.text("one two three four five six seven eight nine ten eleven twelve");
  f.doc.Format();
  // TextWidth narrows to MaxTextWidth, while DocumentWidth stays the area less the margins.
  EXPECT_EQ(f.doc.TextWidth, 150);
  EXPECT_EQ(f.doc.DocumentWidth, 400 - f.doc.LeftMargin - f.doc.RightMargin);
  for (int i = 0; i < f.count(); ++i) EXPECT_LE(f.di(i)->Left + f.di(i)->Width, f.doc.LeftMargin + 150);
}

// ------------------------------------------------------------- partial reformat

namespace {

// The draw item fields a partial reformat must reproduce. The defaulted == compares them member by
// member.
struct DrawItemRecord {
  int left, top, width, height, itemNo, offs, length, gap, spaceBefore;
  bool fromNewLine;
  bool operator==(const DrawItemRecord&) const = default;
};

std::vector<DrawItemRecord> records(const TCustomRVFormattedData& d) {
  std::vector<DrawItemRecord> out;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* p = d.DrawItems.GetItem(i);
    out.push_back({p->Left, p->Top, p->Width, p->Height, p->ItemNo, p->Offs, p->Length, p->LineGap,
                   p->SpaceBefore, p->FromNewLine});
  }
  return out;
}

// The draw items of paragraphs first..last (paragraph indexes by start item).
std::pair<int, int> paraDrawRange(const TCustomRVFormattedData& d, const std::vector<int>& paraStarts, int first,
                                  int last) {
  // Items of paragraphs first to last run from firstItem up to the start of the next paragraph, or
  // to the item count after the last paragraph.
  const int firstItem = paraStarts[size_t(first)];
  const int endItem = last + 1 < int(paraStarts.size()) ? paraStarts[size_t(last + 1)] : d.ItemCount();
  // a and b are the first and last draw items of those items, and stay -1 if none match.
  int a = -1, b = -1;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const int it = d.DrawItems.GetItem(i)->ItemNo;
    if (it >= firstItem && it < endItem) {
      if (a < 0) a = i;
      b = i;
    }
  }
  return {a, b};
}

}  // namespace

TEST(RVFormat, PartialReformatEqualsAFullFormat) {
  const char* words[] = {"alpha", "be", "gamma-delta", "epsilon", "z", "longerwordhere", "mid"};
  // A fixed seed makes the 60 rounds repeatable.
  QRandomGenerator rng(77);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    FDoc f(120 + int(rng.bounded(300)));
    f.para(1)->Alignment = rvaJustify;
    f.para(1)->SpaceBefore = 6;
    f.para(2)->Alignment = rvaCenter;
    f.para(2)->SpaceAfter = 9;
    f.para(2)->LineSpacing = 150;
    f.style->TextStyles().Add()->Size = 16;
    auto randomText = [&] {
      QByteArray t;
      const int n = int(rng.bounded(25));
      for (int w = 0; w < n; ++w) {
        t += words[rng.bounded(int(std::size(words)))];
        t += " ";
      }
      return t;
    };
    const int paras = 3 + int(rng.bounded(5));
    for (int p = 0; p < paras; ++p) {
      f.doc.AddTextItem(randomText(), int(rng.bounded(2)), int(rng.bounded(3)));
      if (rng.bounded(2)) f.doc.AddTextItem(randomText(), int(rng.bounded(2)), -1);
    }
    f.doc.Format();
    std::vector<int> starts;
    for (int i = 0; i < f.doc.ItemCount(); ++i)
      if (f.doc.IsParaStart(i)) starts.push_back(i);
    const int p = int(rng.bounded(int(starts.size())));
    // The changed paragraph and its neighbours, clamped to the document. For example, p = 0 gives
    // paragraphs 0 to 1.
    const int lo = std::max(0, p - 1), hi = std::min(int(starts.size()) - 1, p + 1);
    // The draw item range is taken before the edit, as it stood when the document was last
    // formatted.
    const auto [a, b] = paraDrawRange(f.doc, starts, lo, hi);
    // The change in item count passed to ReformatParas: 0 for edits in place, negative for a
    // deletion.
    int inserted = 0;
    switch (rng.bounded(3)) {
      case 0:  // new text in the paragraph's first item
        f.doc.SetItemTextRaw(starts[size_t(p)], randomText());
        break;
      case 1: {  // the paragraph deleted
        const int end = p + 1 < int(starts.size()) ? starts[size_t(p) + 1] : f.doc.ItemCount();
        // With one paragraph there is nothing to keep, and continue moves on to the next round
        // from inside the switch.
        if (starts.size() < 2) continue;
        f.doc.DeleteItems(starts[size_t(p)], end - starts[size_t(p)]);
        inserted = -(end - starts[size_t(p)]);
        // After deleting the first paragraph, the new item 0 is marked as starting a paragraph,
        // since it cannot continue one.
        if (p == 0 && f.doc.ItemCount() > 0) f.doc.GetItem(0)->SetSameAsPrev(false);
        break;
      }
      default:  // another paragraph style
        // Restyles every item of paragraph p: the start item and each following item until the
        // next paragraph start.
        for (int i = starts[size_t(p)]; i < f.doc.ItemCount() && (i == starts[size_t(p)] || !f.doc.IsParaStart(i)); ++i)
          f.doc.GetItem(i)->ParaNo = 2;
        break;
    }
    f.doc.ReformatParas(a, b, inserted);
    const auto partial = records(f.doc);
    const int partialHeight = f.doc.DocumentHeight;
    std::vector<int> firstDrawItems;
    // The item-to-draw-item mapping is recorded after the partial reformat, so a full Format can
    // be compared against it.
    for (int i = 0; i < f.doc.ItemCount(); ++i) firstDrawItems.push_back(f.doc.ItemToFirstDrawItem(i));
    // A full Format is the reference. Draw items, document height and the mapping must all match.
    f.doc.Format();
    ASSERT_EQ(partial.size(), records(f.doc).size());
    EXPECT_TRUE(partial == records(f.doc));
    EXPECT_EQ(partialHeight, f.doc.DocumentHeight);
    for (int i = 0; i < f.doc.ItemCount(); ++i) EXPECT_EQ(firstDrawItems[size_t(i)], f.doc.ItemToFirstDrawItem(i)) << i;
    if (HasFailure()) return;
  }
}

// ------------------------------------------------------------- screen, device and colours

TEST(RVScreenAndDevice, ConversionsAndHitTests) {
  TRVDeviceResolutions sad;
  // From the expected values, X scales by 600 / 96 = 6.25, so 20 becomes 125, and Y scales by 300
  // / 96 = 3.125.
  InitDeviceResolutions(sad, 600, 300);
  EXPECT_EQ(ScreenToDeviceX(20, sad), 125);
  EXPECT_EQ(DeviceToScreenX(125, sad), 20);
  EXPECT_EQ(ScreenToDeviceY(20, sad), 63);  // 62.5 rounds away from zero
  EXPECT_EQ(ScreenToDeviceX(-20, sad), -125);
  EXPECT_EQ(ScreenToDeviceX(100, sad), 625);
  // A zero divisor gives -1.
  EXPECT_EQ(RVMulDiv(5, 1, 0), -1);
  // Equal resolutions of 96 leave values unchanged.
  InitDeviceResolutions(sad, 96, 96);
  EXPECT_EQ(ScreenToDeviceX(37, sad), 37);
  // Rectangles are half-open: the point (10, 10) lies in the 5 × 5 rectangle at (10, 10), but x or
  // y at 15 lies outside.
  EXPECT_TRUE(PointInRect(10, 10, 10, 10, 5, 5));
  EXPECT_FALSE(PointInRect(15, 12, 10, 10, 5, 5));  // right edge
  EXPECT_FALSE(PointInRect(12, 15, 10, 10, 5, 5));  // bottom edge
}

TEST(RVScreenAndDevice, ColoursForColourModes) {
  const struct {
    TColor in;
    TRVColorMode mode;
    TColor text, back;
  } cases[] = {
      {clBtnFace, rvcmGrayScale, 0xC0C0C0, 0xC0C0C0},
      {clBtnFace, rvcmColor, clBtnFace, clBtnFace},
      {clWindow, rvcmPrinterColor, clWhite, clWhite},
      {clWindowText, rvcmPrinterColor, clBlack, clBlack},
      {clRed, rvcmBlackOnWhite, clBlack, clWhite},
      {clWhite, rvcmBlackAndWhite, clWhite, clWhite},
      {clYellow, rvcmBlackAndWhite, clBlack, clWhite},
      {clRed, rvcmGrayScale, 0x4D4D4D, 0x4D4D4D},  // 0.30 x 255 = 76.5 rounds up
      {clNone, rvcmBlackOnWhite, clNone, clNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in << " mode " << int(c.mode));
    // Each case checks both the text colour and the background colour for one colour and mode.
    // clNone passes through every mode unchanged.
    EXPECT_EQ(GetColorForColorMode(c.in, c.mode), c.text);
    EXPECT_EQ(GetBackColorForColorMode(c.in, c.mode), c.back);
  }
  // White's grey level is 255, and clNone stays clNone when made grey.
  EXPECT_EQ(GetGrayLevel(clWhite), 255);
  EXPECT_EQ(GetGrayColor(clNone), clNone);
}
