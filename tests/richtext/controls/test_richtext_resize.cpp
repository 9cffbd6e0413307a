// The editor control resized by its window: only the width changed, so the
// lines whose breaks cannot move stay, the caret keeps its character and the
// text at the top of the view stays there; the layout is the full pass's.

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

constexpr int kMark = 100000;

struct Editor {
  TRVStyle style;
  TRichTextEdit rt;
  explicit Editor(int width) {
    style.TextStyles().Clear();
    style.TextStyles().Add()->Unicode = true;
    TFontInfo* bold = style.TextStyles().Add();
    bold->Style = fsBold;
    bold->Unicode = true;
    TParaInfos& p = style.ParaStyles();
    p.Clear();
    p.Add();
    p.Add()->Alignment = rvaJustify;
    p.Add()->Alignment = rvaCenter;
    TParaInfo* rtl = p.Add();
    rtl->BiDiMode = rvbdRightToLeft;
    rtl->Alignment = rvaRight;
    rt.SetStyle(&style);
    rt.resize(width, 160);
    const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");
    for (int i = 0; i < 40; ++i) {
      // Short paragraphs keep their lines, long ones wrap again.
      QString text = i % 3 == 0 ? QStringLiteral("short %1").arg(i)
                                : QStringLiteral("paragraph %1 with words enough to wrap over a line or two of "
                                                 "the editor and then some more words")
                                      .arg(i);
      if (i % 4 == 3) text = hebrew + " " + text;
      rt.RVData()->AddTextW(text, i % 5 == 4 ? 1 : 0, i % 4);
    }
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVEditRVData* d() { return rt.RVData(); }
};

using Piece = std::tuple<int, int, int, int, int, int, int, int, bool>;
std::vector<Piece> pieces(TCustomRVFormattedData& d) {
  std::vector<Piece> out;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = d.DrawItems.GetItem(i);
    out.emplace_back(x->ItemNo, x->Offs, x->Length, x->Left, x->Top, x->Width, x->Height, x->SpaceBefore,
                     x->FromNewLine);
  }
  return out;
}

}  // namespace

TEST(RichTextResize, ANewWidthKeepsTheLinesThatCannotMoveTheCaretAndEqualsTheFullPass) {
  for (const int to : {360, 300, 420, 399}) {
    SCOPED_TRACE("to " + std::to_string(to));
    Editor e(400);
    e.rt.SetSelectionBounds(7, 12, 7, 12);
    e.rt.resize(to, 160);
    QApplication::processEvents();
    EXPECT_EQ(e.d()->GetCaretItemNo(), 7);
    EXPECT_EQ(e.d()->GetCaretItemOffs(), 12);
    Editor fresh(to);
    EXPECT_EQ(e.d()->TextWidth, fresh.d()->TextWidth);
    EXPECT_EQ(e.d()->DocumentHeight, fresh.d()->DocumentHeight);
    // The same resize of a document whose pieces are all marked: a piece
    // laid out again loses its mark.
    Editor marked(400);
    for (int i = 0; i < marked.d()->DrawItems.Count(); ++i) marked.d()->DrawItems.GetItem(i)->Height += kMark;
    marked.rt.resize(to, 160);
    QApplication::processEvents();
    int kept = 0, again = 0;
    for (int i = 0; i < marked.d()->DrawItems.Count(); ++i)
      (marked.d()->DrawItems.GetItem(i)->Height >= kMark ? kept : again)++;
    EXPECT_GT(kept, 0) << "the resize laid the whole document out";
    EXPECT_GT(again, 0) << "nothing was laid out again";
    EXPECT_TRUE(pieces(*e.d()) == pieces(*fresh.d()));
  }
}

TEST(RichTextResize, TheItemAtTheTopOfTheViewStaysThereOnceTheRangeAllowsIt) {
  // Near the end: a narrower document is taller, and the item's new place
  // lies beyond the range the view had before.
  for (const int to : {300, 250, 460}) {
    SCOPED_TRACE("to " + std::to_string(to));
    Editor e(400);
    e.rt.ScrollTo(e.d()->DrawItems.GetItem(e.d()->ItemToFirstDrawItem(37))->Top + 4);
    const int top = std::clamp(e.d()->FindLineStart(e.d()->GetVOffs(), 1), 0, e.d()->DrawItems.Count() - 1);
    const int item = e.d()->DrawItems.GetItem(top)->ItemNo;
    const int distance = e.d()->GetVOffs() - e.d()->DrawItems.GetItem(top)->Top;
    const int step = e.rt.VSmallStep();
    e.rt.resize(to, 160);
    QApplication::processEvents();
    const int wanted = e.d()->DrawItems.GetItem(e.d()->ItemToFirstDrawItem(item))->Top + distance;
    EXPECT_LE(e.d()->GetVOffs(), wanted);
    EXPECT_GT(e.d()->GetVOffs() + step, wanted);
  }
}
