// Reformatting widened to the lines a change touches, paragraph ranges of
// draw items, the visual order of lines with a reading direction, and the
// tail and resize passes.

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <memory>
#include <tuple>
#include <vector>

#include "richtext/document/CRVFData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

struct LDoc {
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TCustomRVFormattedData doc;
  explicit LDoc(int width = 300) {
    style->TextStyles().Clear();
    style->TextStyles().Add();
    style->TextStyles().Add()->Style = fsBold;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    style->ParaStyles().Add()->Alignment = rvaJustify;
    doc.SetRVStyle(style.get());
    doc.AreaWidth = width;
  }
  TParaInfo* para(int n) { return style->ParaStyles().Items(n); }
  // Draw items first..last of an item.
  std::pair<int, int> drawItemsOf(int itemNo) const {
    int first = doc.ItemToFirstDrawItem(itemNo), last = first;
    while (last + 1 < doc.DrawItems.Count() && doc.DrawItems.GetItem(last + 1)->ItemNo == itemNo) ++last;
    return {first, last};
  }
};

using Record = std::tuple<int, int, int, int, int, int, int, bool>;
std::vector<Record> records(const TCustomRVFormattedData& d) {
  std::vector<Record> out;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = d.DrawItems.GetItem(i);
    out.emplace_back(x->ItemNo, x->Offs, x->Length, x->Left, x->Top, x->Width, x->Height, x->FromNewLine);
  }
  return out;
}

}  // namespace

TEST(RVFormatRange, ReformatParaRangeFromOneItemEqualsAFullFormat) {
  const char* words[] = {"alpha", "be", "gamma-delta", "epsilon", "z", "longerwordhere", "mid"};
  QRandomGenerator rng(4242);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    LDoc f(120 + int(rng.bounded(300)));
    auto randomText = [&] {
      QByteArray t;
      const int n = 1 + int(rng.bounded(20));
      for (int w = 0; w < n; ++w) t += QByteArray(words[rng.bounded(int(std::size(words)))]) + " ";
      return t;
    };
    // Paragraphs of several items, some after a line break inside the paragraph.
    const int paras = 2 + int(rng.bounded(4));
    for (int p = 0; p < paras; ++p) {
      f.doc.AddTextItem(randomText(), int(rng.bounded(2)), int(rng.bounded(2)));
      const int more = int(rng.bounded(4));
      for (int k = 0; k < more; ++k) {
        f.doc.AddTextItem(randomText(), int(rng.bounded(2)), -1);
        if (rng.bounded(3) == 0) f.doc.GetItem(f.doc.ItemCount() - 1)->SetBR(true);
      }
    }
    f.doc.Format();
    const int item = int(rng.bounded(f.doc.ItemCount()));
    auto [first, last] = f.drawItemsOf(item);
    int inserted = 0;
    if (rng.bounded(2) == 0 || !f.doc.GetItem(item)->GetSameAsPrev() || f.doc.GetItem(item)->GetBR()) {
      f.doc.SetItemTextRaw(item, randomText());
    } else {
      // A run inside its paragraph goes: the range starts at the piece before it.
      first = f.drawItemsOf(item - 1).second;
      f.doc.DeleteItems(item, 1);
      inserted = -1;
    }
    SCOPED_TRACE(std::to_string(item) + (inserted ? " deleted" : " changed"));
    f.doc.ReformatParaRange(first, last, inserted);
    const auto partial = records(f.doc);
    const int height = f.doc.DocumentHeight;
    f.doc.Format();
    EXPECT_TRUE(partial == records(f.doc));
    EXPECT_EQ(height, f.doc.DocumentHeight);
    if (HasFailure()) return;
  }
}

TEST(RVFormatRange, LineBreakInsideAListParagraphKeepsTheListIndent) {
  LDoc f(300);
  TRVListInfo* list = f.style->ListStyles().Add();
  TRVListLevel* level = list->Levels.Add();
  level->ListType = rvlstBullet;
  level->FormatString = "\xB7";
  level->MarkerIndent = 10;
  level->LeftIndent = 40;
  f.doc.AddTextItem("before", 0, 0);
  f.doc.SetParaListMarker(-1, 0, false, 0, 0, 0);
  f.doc.AddTextItem("listed", 0, -1);
  f.doc.AddTextItem("after a break", 0, -1);
  f.doc.GetItem(3)->SetBR(true);
  f.doc.Format();
  const auto full = records(f.doc);
  const auto [first, last] = f.drawItemsOf(3);
  EXPECT_EQ(f.doc.DrawItems.GetItem(first)->Left, f.doc.LeftMargin + 40);
  f.doc.ReformatParaRange(first, last, 0);
  EXPECT_TRUE(records(f.doc) == full);
  EXPECT_EQ(f.doc.DrawItems.GetItem(first)->Left, f.doc.LeftMargin + 40);
}

TEST(RVFormatRange, ParagraphRangesOfDrawItems) {
  LDoc f(2000);
  f.doc.AddTextItem("first paragraph", 0, 0);     // item 0, draw 0
  f.doc.AddTextItem("second a", 0, 0);            // item 1, draw 1
  f.doc.AddTextItem("second b", 1, -1);           // item 2, draw 2 (same line)
  f.doc.AddTextItem("second after break", 0, -1); // item 3, draw 3
  f.doc.GetItem(3)->SetBR(true);
  f.doc.AddTextItem("third", 0, 0);               // item 4, draw 4
  f.doc.Format();
  ASSERT_EQ(f.doc.DrawItems.Count(), 5);
  struct Case {
    int first, last, paraFirst, paraLast;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  // the first paragraph
      {2, 2, 1, 3},  // a run in the middle: one step back, then to the paragraph start
      {3, 3, 1, 3},  // a line break stays inside its paragraph
      {1, 1, 0, 3},  // a paragraph start: the paragraph before joins
      {4, 4, 1, 4},
      {2, 4, 1, 4},
      {-5, 99, 0, 4},  // clamped to the draw items
  };
  for (const Case& c : cases) {
    int a = -1, b = -1;
    f.doc.GetParaDrawItemRange(c.first, c.last, a, b);
    EXPECT_EQ(a, c.paraFirst) << c.first << ".." << c.last;
    EXPECT_EQ(b, c.paraLast) << c.first << ".." << c.last;
  }
  LDoc empty;
  empty.doc.Format();
  int a = 0, b = 0;
  empty.doc.GetParaDrawItemRange(0, 0, a, b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
}

TEST(RVFormatBiDi, RunsKeepTheirOrderAndTheParagraphOrdersTheRuns) {
  const QString hebrew1 = QString::fromUtf8("\xD7\x90\xD7\x91\xD7\x92 ");  // "alef bet gimel "
  const QString hebrew2 = QString::fromUtf8(" \xD7\x93\xD7\x94\xD7\x95");
  struct Case {
    const char* name;
    TRVBiDiMode mode;
    std::vector<QString> runs;
    std::vector<int> visual;  // logical indices from left to right
  };
  const std::vector<Case> cases = {
      {"right-to-left runs in a right-to-left paragraph", rvbdRightToLeft, {hebrew1, "abc", hebrew2}, {2, 1, 0}},
      {"left-to-right runs stay in order", rvbdRightToLeft, {"abc", "def"}, {0, 1}},
      {"a right-to-left run inside a left-to-right paragraph", rvbdLeftToRight, {"abc ", hebrew1.trimmed(), hebrew2.trimmed()},
       {0, 2, 1}},
      {"no direction: logical order", rvbdUnspecified, {hebrew1, "abc", hebrew2}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    LDoc f(1000);
    f.doc.LeftMargin = 0;
    f.para(0)->BiDiMode = c.mode;
    f.style->TextStyles().Items(0)->Unicode = true;
    f.style->TextStyles().Items(1)->Unicode = true;
    for (size_t i = 0; i < c.runs.size(); ++i) f.doc.AddTextW(c.runs[i], int(i % 2), i == 0 ? 0 : -1);
    f.doc.Format();
    ASSERT_EQ(f.doc.DrawItems.Count(), int(c.runs.size())) << c.name;
    // Left to right: the visual order; pieces touch each other.
    int x = f.doc.DrawItems.GetItem(c.visual[0])->Left;
    EXPECT_EQ(x, 0) << c.name;
    for (int k : c.visual) {
      const TRVDrawLineInfo* d = f.doc.DrawItems.GetItem(k);
      EXPECT_EQ(d->Left, x) << c.name << " piece " << k;
      x = d->Left + d->Width;
    }
    // Every piece keeps its logical place in the list.
    for (int k = 0; k < f.doc.DrawItems.Count(); ++k) EXPECT_EQ(f.doc.DrawItems.GetItem(k)->ItemNo, k) << c.name;
  }
}

TEST(RVFormatBiDi, RightToLeftFirstLinesAndListMarkers) {
  {
    // The first line's indent moves to the end of a right-to-left line.
    LDoc f(400);
    f.doc.LeftMargin = 0;
    f.para(0)->BiDiMode = rvbdRightToLeft;
    f.para(0)->Alignment = rvaRight;
    f.para(0)->FirstIndent = 30;
    f.doc.AddTextItem("short", 0, 0);
    f.doc.Format();
    const TRVDrawLineInfo* d = f.doc.DrawItems.GetItem(0);
    EXPECT_EQ(d->Left + d->Width, f.doc.TextWidth - 30);
    f.para(0)->BiDiMode = rvbdUnspecified;
    f.doc.Format();
    EXPECT_EQ(f.doc.DrawItems.GetItem(0)->Left + f.doc.DrawItems.GetItem(0)->Width, f.doc.TextWidth);
  }
  {
    // A list paragraph: the marker's indent is kept on the right side.
    LDoc f(400);
    f.doc.LeftMargin = 0;
    TRVListInfo* list = f.style->ListStyles().Add();
    TRVListLevel* level = list->Levels.Add();
    level->ListType = rvlstBullet;
    level->FormatString = "\xB7";
    level->MarkerIndent = 10;
    level->LeftIndent = 40;
    level->FirstIndent = 0;
    f.para(0)->BiDiMode = rvbdRightToLeft;
    f.para(0)->Alignment = rvaRight;
    f.doc.SetParaListMarker(-1, 0, false, 0, 0, 0);
    f.doc.AddTextItem("item", 0, -1);
    f.doc.Format();
    ASSERT_EQ(f.doc.DrawItems.Count(), 2);
    const TRVDrawLineInfo* marker = f.doc.DrawItems.GetItem(0);
    const TRVDrawLineInfo* text = f.doc.DrawItems.GetItem(1);
    // The marker stands right of its text and ends at the marker indent from the right.
    EXPECT_GT(marker->Left, text->Left);
    EXPECT_EQ(marker->Left + marker->Width, f.doc.TextWidth - 10);
  }
}

TEST(RVFormatPasses, TailPassLaysOutAddedParagraphsLikeAFullPass) {
  struct Case {
    const char* name;
    int spaceBefore, spaceAfter, lineSpacing;
    TRVAlignment align;
  };
  const Case cases[] = {
      {"plain", 0, 0, 100, rvaLeft},
      {"spaced paragraphs", 7, 5, 100, rvaLeft},
      {"line spacing and justification", 0, 3, 150, rvaJustify},
  };
  for (const Case& c : cases) {
    LDoc f(200);
    f.para(1)->SpaceBefore = c.spaceBefore;
    f.para(1)->SpaceAfter = c.spaceAfter;
    f.para(1)->LineSpacing = c.lineSpacing;
    f.para(1)->Alignment = c.align;
    for (int i = 0; i < 3; ++i) f.doc.AddTextItem("some words that wrap over the lines of the box", i % 2, i % 2);
    f.doc.Format();
    // A mark on a laid-out piece shows whether a pass made it again.
    f.doc.DrawItems.GetItem(0)->SpaceBefore = -77;
    for (int i = 0; i < 3; ++i) f.doc.AddTextItem("added paragraphs wrap too, at the same width", 1, (i + 1) % 2);
    f.doc.FormatEx(false, false, true);
    EXPECT_EQ(f.doc.DrawItems.GetItem(0)->SpaceBefore, -77) << c.name;  // the lines above stay
    f.doc.DrawItems.GetItem(0)->SpaceBefore = 0;
    const auto tail = records(f.doc);
    const int height = f.doc.DocumentHeight;
    EXPECT_EQ(f.doc.LastFormattedItemNo, 5);
    f.doc.Format();
    EXPECT_TRUE(tail == records(f.doc)) << c.name;
    EXPECT_EQ(height, f.doc.DocumentHeight) << c.name;
    // Nothing added: nothing to do.
    f.doc.DrawItems.GetItem(0)->SpaceBefore = -77;
    f.doc.FormatEx(false, false, true);
    EXPECT_EQ(f.doc.DrawItems.GetItem(0)->SpaceBefore, -77) << c.name;
  }
}

TEST(RVFormatPasses, OnlyResizedWorksWhenTheWidthsChange) {
  LDoc f(300);
  f.doc.AddTextItem("a paragraph long enough to wrap over several lines at this width", 0, 0);
  f.doc.FormatEx(true, false, false);  // never laid out: a full pass
  ASSERT_GT(f.doc.DrawItems.Count(), 0);
  // A mark on a laid-out piece shows whether a pass made it again.
  f.doc.DrawItems.GetItem(0)->SpaceBefore = -77;
  f.doc.FormatEx(true, false, false);
  EXPECT_EQ(f.doc.DrawItems.GetItem(0)->SpaceBefore, -77);  // same widths: skipped
  f.doc.FormatEx(true, true, false);
  EXPECT_EQ(f.doc.DrawItems.GetItem(0)->SpaceBefore, 0);  // forced
  const int lines300 = f.doc.DrawItems.Count();
  f.doc.AreaWidth = 150;
  f.doc.FormatEx(true, false, false);
  EXPECT_EQ(f.doc.TextWidth, 150 - f.doc.LeftMargin - f.doc.RightMargin);
  EXPECT_GT(f.doc.DrawItems.Count(), lines300);
  const auto resized = records(f.doc);
  f.doc.Format();
  EXPECT_TRUE(resized == records(f.doc));
}

namespace {

// A document in a scrolled area: it reports its offset and records scrolls.
class ScrolledDoc : public TCustomRVFormattedData {
 public:
  int VOffs = 0;
  std::vector<int> Scrolls;
  int GetVOffs() const override { return VOffs; }
  void ScrollTo(int y, bool) override { Scrolls.push_back(y); }
};

}  // namespace

TEST(RVFormatPasses, ResizeKeepsTheTopVisibleItemInPlace) {
  TRVStyle style;
  ScrolledDoc doc;
  doc.SetRVStyle(&style);
  doc.AreaWidth = 400;
  for (int i = 0; i < 12; ++i)
    doc.AddTextItem("paragraph " + QByteArray::number(i) + " with words enough to wrap when narrow", 0, 0);
  doc.Format();
  // Scrolled into the middle: the line search steps back from the offset.
  doc.VOffs = doc.DrawItems.GetItem(doc.ItemToFirstDrawItem(6))->Top + 4;
  const int top = std::clamp(doc.FindLineStart(doc.VOffs, 1), 0, doc.DrawItems.Count() - 1);
  const int item = doc.DrawItems.GetItem(top)->ItemNo;
  const int distance = doc.VOffs - doc.DrawItems.GetItem(top)->Top;
  doc.AreaWidth = 150;
  doc.FormatEx(true, false, false);
  ASSERT_EQ(doc.Scrolls.size(), 1u);
  EXPECT_EQ(doc.Scrolls[0], doc.DrawItems.GetItem(doc.ItemToFirstDrawItem(item))->Top + distance);
  EXPECT_GT(doc.Scrolls[0], doc.VOffs);  // narrower lines: the item moved down
  // The same widths: no pass, the position is kept as it is.
  doc.FormatEx(true, false, false);
  ASSERT_EQ(doc.Scrolls.size(), 1u);
  // A full pass that is not a resize does not scroll.
  doc.FormatEx(false, true, false);
  EXPECT_EQ(doc.Scrolls.size(), 1u);
}
