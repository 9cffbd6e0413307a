// The scroll bars of the text-box window's table mode: each bar's thumb
// stands where the view is and is seen there, through opening, clicks,
// keys, commands and scrolling; the arrow buttons and a dragged thumb
// scroll the way they point. Also run on a real X server with a window
// manager (tests/cmake/RunUnderX.sh), where the window system, not the
// test, sizes and places the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include "forms/TableViewCheck.h"

using namespace tavolin;
using namespace tavolin::test;

// As a user makes and edits a table object: Insert > Table... with 30 rows
// and 12 columns (wider than the window), four cells typed, OK, the object
// opened again; then clicks, keys, wheel, a command and window resizes.
// After every step both bars show where the view is.
TEST(TableScrollBars, BarsShowTheViewFromOpeningThroughClicksKeysAndCommands) {
  ViewWindowFixture f;
  std::string log;
  auto look = [&](TfrmEditorText& w, const std::string& step) {
    std::string cell = "-";
    if (auto* ed = qobject_cast<TRVTableInplaceEdit*>(w.rvEditor->GetActiveEditor()))
      cell = std::to_string(ed->Row()) + "." + std::to_string(ed->Col());
    log += step + ": view " + pointText(viewPlace(w)) + ", cell " + cell + "\n";
    EXPECT_EQ(viewFaults(w), "") << "after: " << step << "\n" << log;
  };
  // The program's main window owns the editor window.
  QWidget main;
  main.resize(1200, 800);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kWindowWait));
  ASSERT_TRUE(RunTableInsertInWindow(&main, f.component.get(), tableSize(30, 12), modally([&](TfrmEditorText& w) {
    look(w, "new table shown");
    TRVTableItemInfo& t = tableOf(w);
    const struct {
      int r, c;
      const char* text;
    } typed[] = {{0, 0, "E0.0"}, {2, 2, "C2.2"}, {4, 5, "A4.5"}, {25, 9, "D25.9"}};
    for (const auto& k : typed) {
      t.EditCell(k.r, k.c);
      settle();
      typeKeys(QString::fromLatin1(k.text));
      settle();
      look(w, std::string("typed ") + k.text);
    }
  })));

  WItemComponent item(f.component->GetId());
  auto reopened = [&](TfrmEditorText& w) {
    TRVTableItemInfo& t = tableOf(w);
    QWidget* vp = w.rvEditor->viewport();
    ASSERT_GT(w.rvEditor->RVData()->GetDocumentWidth(), vp->width()) << "the table must be wider than the view";
    look(w, "opened again");
    EXPECT_EQ(pointText(viewPlace(w)), "0,0") << "the window opens at the table's top left";

    // A click in the last column wholly in view, then Tab along the row to
    // its last cell, which is not.
    int lastWhole = 0;
    for (int c = 0; c < t.ColCount(); ++c)
      if (vp->rect().contains(cellInView(w, t, 1, c))) lastWhole = c;
    ASSERT_LT(lastWhole, t.ColCount() - 1);
    click(w, vp, cellInView(w, t, 1, lastWhole).center());
    look(w, "click in cell 1." + std::to_string(lastWhole));
    EXPECT_EQ(pointText(viewPlace(w)), "0,0") << "a click in a cell in view scrolls nothing";
    for (int c = lastWhole; c < t.ColCount() - 1; ++c) key(w, Qt::Key_Tab);
    look(w, "Tab to the row's end");
    key(w, Qt::Key_End, Qt::ControlModifier);
    look(w, "Ctrl+End");
    key(w, Qt::Key_Home, Qt::ControlModifier);
    look(w, "Ctrl+Home");
    wheel(w, 3);
    look(w, "three wheel notches down");
    w.rvEditor->SetHPos(w.rvEditor->HScrollMax());
    settle();
    look(w, "scrolled to the right end");
    t.EditCell(3, t.ColCount() - 1);
    settle();
    w.Command("actInsertColL")->trigger();
    settle();
    look(w, "Insert Column to The Left");
    w.Command("actUndo")->trigger();
    settle();
    look(w, "Undo");
    w.resize(w.width() - 150, w.height() - 100);
    QTest::qWait(0);
    settle();
    look(w, "window made smaller");
    w.showMaximized();
    settle();
    // The window manager maximises it when it gets to it.
    QDeadlineTimer deadline(kWindowWait);
    while (!w.isMaximized() && QGuiApplication::platformName() != "offscreen" && !deadline.hasExpired())
      QTest::qWait(20);
    EXPECT_TRUE(w.isMaximized() || QGuiApplication::platformName() == "offscreen");
    settle();
    look(w, "window maximised");
    w.showNormal();
    settle();
    look(w, "window restored");
  };
  ASSERT_TRUE(RunTableEditor(&main, nullptr, f.component.get(), &item, modally(reopened)));
}

// The arrow buttons, a click in the groove and a dragged thumb, with real
// clicks on the bars: the view goes the way the button or the thumb points,
// and the thumb stays where the view is.
TEST(TableScrollBars, ArrowsGrooveAndThumbScrollTheWayTheyPoint) {
  ViewWindowFixture f;
  auto walk = [&](TfrmEditorText& w) {
    showWindow(w);
    QScrollBar* h = w.rvEditor->horizontalScrollBar();
    QScrollBar* v = w.rvEditor->verticalScrollBar();
    ASSERT_TRUE(h->isVisible());
    ASSERT_TRUE(v->isVisible());
    std::string log;
    struct Step {
      const char* what;
      std::function<void()> act;
      int dx, dy;  // the way the view must go: -1, 0 or 1
    };
    const Step steps[] = {
        {"right arrow", [&] { click(w, h, arrowAt(h, true)); }, 1, 0},
        {"right arrow again", [&] { click(w, h, arrowAt(h, true)); }, 1, 0},
        {"left arrow", [&] { click(w, h, arrowAt(h, false)); }, -1, 0},
        {"thumb dragged right", [&] { dragThumb(w, h, 40); }, 1, 0},
        {"thumb dragged left", [&] { dragThumb(w, h, -25); }, -1, 0},
        {"thumb dragged to the right end", [&] { dragThumb(w, h, drawn(h).travel - drawn(h).at + 5); }, 1, 0},
        {"down arrow", [&] { click(w, v, arrowAt(v, true)); }, 0, 1},
        {"thumb dragged down", [&] { dragThumb(w, v, 60); }, 0, 1},
        {"groove below the thumb", [&] { click(w, v, arrowAt(v, true) - QPoint(0, 30)); }, 0, 1},
        {"up arrow", [&] { click(w, v, arrowAt(v, false)); }, 0, -1},
        {"thumb dragged up", [&] { dragThumb(w, v, -30); }, 0, -1},
        {"thumb dragged to the left end", [&] { dragThumb(w, h, -drawn(h).at - 5); }, -1, 0},
    };
    EXPECT_EQ(viewFaults(w), "") << "as opened";
    EXPECT_EQ(pointText(viewPlace(w)), "0,0") << "a new table opens at its top left";
    for (const Step& s : steps) {
      const QPoint before = viewPlace(w);
      s.act();
      const QPoint after = viewPlace(w);
      log += std::string(s.what) + " " + pointText(before) + " -> " + pointText(after) + "\n";
      auto sign = [](int x) { return (x > 0) - (x < 0); };
      EXPECT_EQ(sign(after.x() - before.x()), s.dx) << s.what << "\n" << log;
      EXPECT_EQ(sign(after.y() - before.y()), s.dy) << s.what << "\n" << log;
      EXPECT_EQ(viewFaults(w), "") << s.what << "\n" << log;
    }
    EXPECT_EQ(w.rvEditor->HPos(), 0) << log;
  };
  ASSERT_TRUE(RunTableInsertInWindow(nullptr, f.component.get(), tableSize(60, 40), [&](TfrmEditorText& w) {
    walk(w);
    w.hide();
    return true;
  }));
}

