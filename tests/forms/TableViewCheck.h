#pragma once
// Checks of the text-box window's view and scroll bars against each other,
// and real input through the window: what the table-window tests of the
// view share. They hold on the offscreen platform and on a real X server
// with a window manager (tests/cmake/RunUnderX.sh).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QImage>

#include <functional>
#include <string>

#include "common/TestWaits.h"
#include "forms/ModalAnswer.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "forms/textbox/wTableNew.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

#include "forms/TableWindowTestUtil.h"

namespace tavolin::test {

inline std::string pointText(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// The style's own picture of a bar: QScrollBar fills its style option in a
// protected member, reached through a pointer to it (the bar itself is no
// BarOption).
struct BarOption : QScrollBar {
  using QScrollBar::initStyleOption;
};

inline void barStyleOption(const QScrollBar* bar, QStyleOptionSlider* opt) {
  constexpr auto init = &BarOption::initStyleOption;
  (bar->*init)(opt);
}

// Where a bar's thumb is drawn, along the bar: its offset in the groove, the
// room it can travel, its length and the groove's.
struct Drawn {
  int at = 0, travel = 0, length = 0, groove = 0;
};

inline Drawn drawn(const QScrollBar* bar) {
  QStyleOptionSlider opt;
  barStyleOption(bar, &opt);
  QStyle* s = bar->style();
  const QRect groove = s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
  const QRect thumb = s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  if (bar->orientation() == Qt::Horizontal)
    return {thumb.left() - groove.left(), groove.width() - thumb.width(), thumb.width(), groove.width()};
  return {thumb.top() - groove.top(), groove.height() - thumb.height(), thumb.height(), groove.height()};
}

// The bar as it is seen: its thumb stands out from the track beside it, so
// that what looks like the thumb is the thumb. Empty when it does.
inline std::string thumbSeen(const char* name, const QScrollBar* bar) {
  QStyleOptionSlider opt;
  barStyleOption(bar, &opt);
  QStyle* s = bar->style();
  const QRect groove = s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
  const QRect thumb = s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  const bool across = bar->orientation() == Qt::Horizontal;
  // The track left on the longer side of the thumb, along the bar's middle.
  const int before = across ? thumb.left() - groove.left() : thumb.top() - groove.top();
  const int after = across ? groove.right() - thumb.right() : groove.bottom() - thumb.bottom();
  if (std::max(before, after) < 4) return {};
  const int trackAt = before > after ? (across ? groove.left() : groove.top()) + before / 2
                                     : (across ? thumb.right() : thumb.bottom()) + after / 2;
  const QImage seen = const_cast<QScrollBar*>(bar)->grab().toImage();
  const QPoint t = thumb.center();
  const QPoint k = across ? QPoint(trackAt, t.y()) : QPoint(t.x(), trackAt);
  const int a = qGray(seen.pixel(t)), b = qGray(seen.pixel(k));
  if (std::abs(a - b) >= 40) return {};
  return std::string(name) + " bar: the thumb (grey " + std::to_string(a) + ") is hard to tell from its track (grey " +
         std::to_string(b) + "); ";
}

// What is wrong with one bar against the view's place pos in 0..max (page:
// what the view shows, in the same units): its numbers and where the style
// draws its thumb. Empty when it is right.
inline std::string barFault(const char* name, const QScrollBar* bar, int pos, int max, int page) {
  std::string out;
  auto add = [&](const std::string& s) { out += std::string(name) + " bar: " + s + "; "; };
  if (pos < 0 || pos > std::max(0, max))
    add("the view stands at " + std::to_string(pos) + ", outside 0.." + std::to_string(max));
  if (max <= 0) {
    if (bar->isVisible() && bar->isEnabled() && bar->maximum() > 0)
      add("can scroll " + std::to_string(bar->maximum()) + " where the view cannot");
    return out;
  }
  if (!bar->isVisible()) add("hidden while the view can scroll " + std::to_string(max));
  if (bar->value() != pos || bar->maximum() != max || bar->minimum() != 0 || bar->pageStep() != page)
    add("value " + std::to_string(bar->value()) + " of " + std::to_string(bar->minimum()) + ".." +
        std::to_string(bar->maximum()) + " page " + std::to_string(bar->pageStep()) + ", the view " +
        std::to_string(pos) + " of 0.." + std::to_string(max) + " page " + std::to_string(page));
  if (!bar->isVisible()) return out;
  // Drawn: the thumb's share of its travel is the view's share of its range.
  const Drawn d = drawn(bar);
  const int at = int(std::lround(double(d.travel) * pos / max));
  if (std::abs(d.at - at) > 1)
    add("thumb drawn at " + std::to_string(d.at) + " of " + std::to_string(d.travel) + ", the view says " +
        std::to_string(at));
  // Its length is the view's share of the whole, unless the style's
  // shortest thumb is longer.
  const int length = int(std::lround(double(d.groove) * page / (max + page)));
  const int shortest = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
  if (length > shortest + 2 && std::abs(d.length - length) > 2)
    add("thumb " + std::to_string(d.length) + " long of " + std::to_string(d.groove) + ", the view says " +
        std::to_string(length));
  return out + thumbSeen(name, bar);
}

// Both bars of an editor against its view: the document's size against the
// viewport's (vertically in the editor's scroll steps) and where it shows.
inline std::string barsFault(TCustomRichTextEdit& e) {
  const TRVEditRVData& d = *e.RVData();
  const QWidget* vp = e.viewport();
  std::string out;
  if (d.GetHOffs() != e.HPos()) out += "horizontal offset " + std::to_string(d.GetHOffs()) + " against its place; ";
  out += barFault("horizontal", e.horizontalScrollBar(), e.HPos(), d.GetDocumentWidth() - vp->width(), vp->width());
  const int step = e.VSmallStep();
  const int units = (d.DocumentHeight + step - 1) / step, page = vp->height() / step;
  out += barFault("vertical", e.verticalScrollBar(), e.VPos(), units - page, page);
  return out;
}

// The window's editor and every open cell editor in it: cell editors have
// no bars of their own, so they never scroll their cell's text away.
inline std::string viewFaults(TfrmEditorText& w) {
  std::string out = barsFault(*w.rvEditor);
  for (TCustomRichTextEdit* e = w.rvEditor->GetActiveEditor(); e && e != w.rvEditor;) {
    auto* cell = qobject_cast<TRVTableInplaceEdit*>(e);
    if (!cell) break;
    if (e->horizontalScrollBar()->isVisible() || e->verticalScrollBar()->isVisible())
      out += "a cell editor shows a bar; ";
    if (e->HPos() != 0 || e->RVData()->GetHOffs() != 0)
      out += "a cell editor is scrolled " + std::to_string(e->HPos()) + " px sideways; ";
    e = cell->Outer();
  }
  return out;
}

inline QPoint viewPlace(TfrmEditorText& w) { return {w.rvEditor->HPos(), w.rvEditor->VPos() * w.rvEditor->VSmallStep()}; }

struct ViewWindowFixture {
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  std::shared_ptr<TXMLWebComponent> component;
  ViewWindowFixture() {
    old = setMessageService(std::make_unique<RecordingMessageService>());
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
    QApplication::setCursorFlashTime(0);
    component = site.GetPageAt(0)->NewComponent(ckTable);
  }
  ~ViewWindowFixture() {
    TfrmEditorText::DestroyInstance();
    QApplication::setCursorFlashTime(1000);
    setMessageService(std::move(old));
  }
};

// Shows the window as its modal run does and waits until the window system
// has it on the screen and active.
// A busy machine's window manager can take a while: the waits are long, and
// end as soon as the window is there.
inline constexpr int kWindowWait = tavolin::test::kReadyWaitMs;

inline void showWindow(TfrmEditorText& w) {
  w.show();
  w.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, kWindowWait));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w, kWindowWait));
  settle();
}

// The window's own modal run, as the program opens it, with steps run once
// the window is up; OK at their end.
inline TEditorWindowExec modally(std::function<void(TfrmEditorText&)> steps) {
  return [steps = std::move(steps)](TfrmEditorText& w) {
    bool ran = false;
    QTimer::singleShot(0, &w, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, kWindowWait));
      EXPECT_TRUE(QTest::qWaitForWindowActive(&w, kWindowWait));
      settle();
      steps(w);
      ran = true;
      w.accept();
    });
    return w.exec() == QDialog::Accepted && ran;
  };
}

// Real input, through the window as the window system delivers it.
inline QPoint inWindow(TfrmEditorText& w, const QWidget* from, QPoint p) { return from->mapTo(&w, p); }

inline void click(TfrmEditorText& w, const QWidget* on, QPoint p) {
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(w, on, p));
  settle();
}

inline void key(TfrmEditorText& w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::keyClick(w.windowHandle(), k, m);
  settle();
}

inline void wheel(TfrmEditorText& w, int notches) {
  QWidget* vp = w.rvEditor->viewport();
  const QPointF at(vp->width() / 2.0, vp->height() / 2.0);
  QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(vp, &e);
  settle();
}

// Drags a bar's thumb by delta pixels along the bar, in steps.
inline void dragThumb(TfrmEditorText& w, QScrollBar* bar, int delta) {
  QStyleOptionSlider opt;
  barStyleOption(bar, &opt);
  const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  const QPoint from = thumb.center();
  const QPoint by = bar->orientation() == Qt::Horizontal ? QPoint(1, 0) : QPoint(0, 1);
  QWindow* win = w.windowHandle();
  QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(w, bar, from));
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(win, inWindow(w, bar, from + by * (delta * i / 4)));
  QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow(w, bar, from + by * delta));
  settle();
}

// The arrow button at a bar's far end (right or bottom), or at its near end.
inline QPoint arrowAt(const QScrollBar* bar, bool farEnd) {
  const int across = bar->orientation() == Qt::Horizontal ? bar->height() : bar->width();
  const int along = bar->orientation() == Qt::Horizontal ? bar->width() : bar->height();
  const int at = farEnd ? along - across / 2 - 1 : across / 2;
  return bar->orientation() == Qt::Horizontal ? QPoint(at, across / 2) : QPoint(across / 2, at);
}

inline std::function<bool(TfrmTableNew&)> tableSize(int rows, int cols) {
  return [=](TfrmTableNew& d) {
    d.SpinEdit_Rows->setValue(rows);
    d.SpinEdit_Cols->setValue(cols);
    return true;
  };
}

// A cell's box in the window editor's viewport.
inline QRect cellInView(TfrmEditorText& w, TRVTableItemInfo& t, int r, int c) {
  TRVEditRVData& d = *w.rvEditor->RVData();
  int no = 0, left = 0, top = 0;
  if (!d.GetItemPlace(&t, no, left, top)) return {};
  const TRVTableCellData* cell = t.GetCell(r, c);
  return QRect(left + cell->Left() - d.GetHOffs(), top + cell->Top() - d.GetVOffs(), cell->Width(), cell->Height);
}

}  // namespace tavolin::test
