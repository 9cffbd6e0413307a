// The "Site Contents" panel's tabs: painted by the program in its toolbar
// colours, the tab under the mouse shown hot, pictures placed as each page asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "editor/EditorSiteFixture.h"
#include "editor/window/MyTbxPages.h"

using namespace tavolin;

namespace {

// Two pages, the first selected, on screen.
struct Tabs {
  Tabs() {
    control.resize(240, 200);
    for (const char* caption : {" Pages", " Elements", " Third"}) {
      auto* sheet = new TMyTBXTabSheet;
      sheets << sheet;
      control.addTab(sheet, QString::fromLatin1(caption));
    }
    control.SetHotTrack(true);
    control.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
  }
  QImage look() const { return bar()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage tab(const QImage& image, int i) const { return image.copy(bar()->tabRect(i)); }
  TMyTBXTabBar* bar() const { return control.TabBar(); }
  void hover(int i) { QTest::mouseMove(bar(), bar()->tabRect(i).center()); }
  void leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(bar(), &e);
  }
  TMyTBXPageControl control;
  QList<TMyTBXTabSheet*> sheets;
};

// Where the pixels of a colour lie in a picture: their mean position.
QPointF whereIs(const QImage& image, QRgb colour) {
  double x = 0, y = 0;
  int n = 0;
  for (int j = 0; j < image.height(); ++j)
    for (int i = 0; i < image.width(); ++i)
      if ((image.pixel(i, j) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
        x += i;
        y += j;
        ++n;
      }
  return n ? QPointF(x / n, y / n) : QPointF(-1, -1);
}

}  // namespace

TEST(ThemedTabs, TheTabUnderTheMouseIsPaintedHotUntilTheMouseLeaves) {
  Tabs t;
  const QImage calm = t.look();
  // The selected tab is painted apart from the others.
  EXPECT_NE(t.tab(calm, 0), t.tab(calm, 1));
  t.hover(1);
  EXPECT_EQ(t.bar()->HotTab(), 1);
  const QImage hot = t.look();
  EXPECT_NE(t.tab(hot, 1), t.tab(calm, 1));
  EXPECT_EQ(t.tab(hot, 0), t.tab(calm, 0));
  EXPECT_EQ(t.tab(hot, 2), t.tab(calm, 2));
  // Moving on: the old tab is normal again, the new one hot.
  t.hover(2);
  EXPECT_EQ(t.bar()->HotTab(), 2);
  const QImage moved = t.look();
  EXPECT_EQ(t.tab(moved, 1), t.tab(calm, 1));
  EXPECT_NE(t.tab(moved, 2), t.tab(calm, 2));
  // The selected tab looks the same hot or not.
  t.hover(0);
  EXPECT_EQ(t.bar()->HotTab(), 0);
  EXPECT_EQ(t.look(), calm);
  t.hover(1);
  t.leave();
  EXPECT_EQ(t.bar()->HotTab(), -1);
  EXPECT_EQ(t.look(), calm);
  // Without hot tracking nothing lights up.
  t.control.SetHotTrack(false);
  t.hover(1);
  EXPECT_EQ(t.look(), calm);
}

TEST(ThemedTabs, PicturesStandWhereThePageAsksTurnedForSideTabs) {
  QPixmap red(12, 12);
  red.fill(QColor(255, 0, 0));
  const QRgb pure = qRgb(255, 0, 0);
  struct Case {
    QTabWidget::TabPosition position;
    TGlyphLayout layout;
    bool alongWidth;  // the picture's place is told along the tab's width
    bool first;       // in the tab's first half (left or top)
  } cases[] = {
      {QTabWidget::North, TGlyphLayout::Left, true, true},
      {QTabWidget::North, TGlyphLayout::Right, true, false},
      {QTabWidget::North, TGlyphLayout::Bottom, true, false},  // bottom becomes right
      {QTabWidget::West, TGlyphLayout::Left, false, true},     // left becomes top
      {QTabWidget::West, TGlyphLayout::Bottom, false, false},
  };
  for (const Case& c : cases) {
    Tabs t;
    t.control.setTabPosition(c.position);
    t.control.setTabIcon(1, QIcon(red));
    t.sheets[1]->SetGlyphLayout(c.layout);
    QApplication::processEvents();
    const QRect r = t.bar()->tabRect(1);
    const QPointF at = whereIs(t.tab(t.look(), 1), pure);
    ASSERT_GE(at.x(), 0) << int(c.layout);
    const double along = c.alongWidth ? at.x() / r.width() : at.y() / r.height();
    EXPECT_EQ(along < 0.5, c.first) << "position " << int(c.position) << " layout " << int(c.layout);
  }
}

TEST(ThemedTabs, ThePanelsTabsAreThemedAndHotTracked) {
  test::EditorSiteFixture f("plain.wss");
  auto* tabs = f.editor->findChild<TMyTBXPageControl*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(tabs->HotTrack());
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), " Pages");
  EXPECT_EQ(tabs->tabText(1), " Elements");
  EXPECT_NE(qobject_cast<TMyTBXTabSheet*>(tabs->widget(0)), nullptr);
  EXPECT_NE(qobject_cast<TMyTBXTabSheet*>(tabs->widget(1)), nullptr);
}
