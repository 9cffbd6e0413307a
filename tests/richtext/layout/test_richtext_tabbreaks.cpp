// Soft page-break marks the viewer shows and drops, and the order in which
// Tab visits the control and the widgets inside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"
#include "richtext/RVDocTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Rows of the viewport painted in the mark's colour at the left margin.
QList<int> markRows(TRichText& rt, TColor color) {
  const QImage img = rt.viewport()->grab().toImage();
  const QRgb want = RVQColor(color).rgb();
  QList<int> rows;
  for (int y = 0; y < img.height(); ++y) {
    int hits = 0;
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == want) ++hits;
    if (hits > img.width() / 4) rows << y;  // a dashed line across
  }
  return rows;
}

}  // namespace

TEST(RichTextPageBreaks, MarksShowWithTheOptionAndClearingDropsThem) {
  auto style = MakeStyleSheet();
  style->SoftPageBreakColor = 0x0000FF;  // red, unlike anything else drawn
  TRichText rt;
  rt.SetStyle(style.get());
  rt.resize(300, 200);
  for (const char* t : {"first", "second", "third"}) rt.AddTextItem(QString::fromLatin1(t), 0, 0);
  rt.show();
  rt.Format();
  QApplication::processEvents();
  EXPECT_TRUE(markRows(rt, style->SoftPageBreakColor).isEmpty());

  TRichTextRVData* d = rt.RVData();
  d->SoftPageBreaks = std::make_unique<QList<TCustomRVFormattedData::TRVSoftPageBreakInfo>>();
  // A mark on the first line stands for the first page and is not drawn.
  d->SoftPageBreaks->append({0, 1, -1});
  d->SoftPageBreaks->append({2, 1, -1});
  rt.viewport()->update();
  QApplication::processEvents();
  int dNo = 0, dOffs = 0;
  d->ItemToDrawItem(2, 1, dNo, dOffs);
  const int lineTop = d->DrawItems.GetItem(dNo)->Top - d->GetVOffs();
  EXPECT_EQ(markRows(rt, style->SoftPageBreakColor), QList<int>({lineTop - 1}));

  // Without the option nothing shows; the marks stay until cleared.
  rt.SetOptions(rt.Options() & ~rvoShowPageBreaks);
  rt.viewport()->update();
  QApplication::processEvents();
  EXPECT_TRUE(markRows(rt, style->SoftPageBreakColor).isEmpty());
  rt.SetOptions(rt.Options() | rvoShowPageBreaks);

  rt.ClearSoftPageBreaks();
  EXPECT_EQ(d->SoftPageBreaks, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(markRows(rt, style->SoftPageBreakColor).isEmpty());
  EXPECT_FALSE(d->ClearSoftPageBreaks());  // nothing left to drop

  // Clearing the document drops them too.
  d->SoftPageBreaks = std::make_unique<QList<TCustomRVFormattedData::TRVSoftPageBreakInfo>>();
  rt.Clear();
  EXPECT_EQ(d->SoftPageBreaks, nullptr);
}

TEST(RichTextTabOrder, TheControlStandsBeforeItsOwnWidgetsAndLast) {
  QWidget form;
  auto* before = new QLineEdit(&form);
  auto* rt = new TRichText(&form);
  auto* after = new QLineEdit(&form);
  QList<QLineEdit*> inner;
  for (int i = 0; i < 4; ++i) inner << new QLineEdit(rt->viewport());
  QWidget::setTabOrder(before, rt);
  QWidget::setTabOrder(rt, inner[0]);
  for (int i = 1; i < 4; ++i) QWidget::setTabOrder(inner[i - 1], inner[i]);
  QWidget::setTabOrder(inner[3], after);

  struct Case {
    TRVTabNavigationType nav;
    QList<QWidget*> order;
  } cases[] = {
      // Walking back from the last to the third entry the control goes before
      // each of its own widgets; then it is appended.
      {rvtnTab, {inner[0], inner[1], rt, inner[2], rt, inner[3], rt}},
      {rvtnCtrlTab, {inner[0], inner[1], rt, inner[2], rt, inner[3], rt}},
      {rvtnNone, {inner[0], inner[1], inner[2], inner[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.nav));
    rt->SetTabNavigation(c.nav);
    EXPECT_EQ(rt->GetTabOrderList(), c.order);
  }

  // One widget inside: nothing is inserted, and the control still comes last.
  for (int i = 1; i < 4; ++i) delete inner[i];
  rt->SetTabNavigation(rvtnTab);
  EXPECT_EQ(rt->GetTabOrderList(), QList<QWidget*>({inner[0]}));
  delete inner[0];
  EXPECT_TRUE(rt->GetTabOrderList().isEmpty());
}

TEST(RichTextSelectionStyle, LinesFillTheWholeBandOfTheirLine) {
  auto style = MakeStyleSheet();
  TFontInfo* big = style->TextStyles().Add();
  big->Size = 30;
  big->Standard = false;
  const int bigStyle = style->TextStyles().Count() - 1;
  TParaInfo* spaced = style->ParaStyles().Add();
  spaced->SpaceBefore = 12;
  spaced->Standard = false;
  const int spacedPara = style->ParaStyles().Count() - 1;
  style->SelColor = style->InactiveSelColor = 0x00FF00;  // green, whatever the focus
  TRichText rt;
  rt.SetStyle(style.get());
  rt.resize(400, 200);
  rt.AddTextItem(QStringLiteral("small"), 0, spacedPara);
  rt.AddTextItem(QStringLiteral("BIG"), bigStyle, -1);
  rt.show();
  rt.Format();
  rt.SelectAll();
  TRichTextRVData* d = rt.RVData();
  ASSERT_EQ(d->DrawItems.Count(), 2);
  const TRVDrawLineInfo* small = d->DrawItems.GetItem(0);
  const TRVDrawLineInfo* large = d->DrawItems.GetItem(1);
  ASSERT_LT(large->Top, small->Top);  // the small text sits lower on the line's base line
  const int x = small->Left + small->Width / 2;
  const QRgb green = qRgb(0, 255, 0);
  struct Probe {
    const char* where;
    int y;  // document coordinates
  } probes[] = {{"above the small text, inside the line", large->Top + 1},
                {"in the paragraph's space before", large->Top - 6}};
  for (const TRVSelectionStyle sel : {rvssItems, rvssLines}) {
    style->SelectionStyle = sel;
    rt.viewport()->update();
    QApplication::processEvents();
    const QImage img = rt.viewport()->grab().toImage();
    for (const Probe& p : probes) {
      SCOPED_TRACE(p.where);
      EXPECT_EQ(img.pixel(x - d->GetHOffs(), p.y - d->GetVOffs()) == green, sel == rvssLines) << int(sel);
    }
    // The selected text itself is on the selection colour either way.
    EXPECT_EQ(img.pixel(small->Left + 1 - d->GetHOffs(), small->Top + 1 - d->GetVOffs()), green);
  }
}
