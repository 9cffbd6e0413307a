/*
 * A scroll area whose vertical position counts steps of vSmallStep_ pixels while its horizontal
 * position counts pixels. Changes from code go through SetVPos, SetHPos and UpdateScrollRanges,
 * which set the bars with settingBars_ raised so that scrollContentsBy only follows moves the user
 * makes. Every scroll also moves the viewport's child widgets: a child's vertical place is kept in
 * a "tag" property that holds the unclamped position, while its shown y is clamped by GetTagTop.
 * The bars get a proxy style that paints a solid thumb, and the drag events route through drop
 * hooks that refuse everything in this class.
 */
#include "richtext/controls/RVScroll.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavolin {

namespace {
constexpr char kTagProp[] = "rvTag";
}

// The tag when one is set, otherwise the current y, so the first scroll of an untagged child
// starts from where it is.
int GetControlTag(const QWidget* control) {
  if (!control) return 0;
  bool ok = false;
  const int tag = control->property(kTagProp).toInt(&ok);
  return ok ? tag : control->y();
}

void SetControlTag(QWidget* control, int tag) {
  if (control) control->setProperty(kTagProp, tag);
}

// The child is shown at its tag clamped to plus or minus kMaxControlTop, while the tag keeps the
// full value, so scrolling back returns it to its exact place.
int GetTagTop(const QWidget* control) {
  return std::clamp(GetControlTag(control), -kMaxControlTop, kMaxControlTop);
}

namespace {

// The scroll bars draw as the application's style draws them, with one
// change: the thumb is filled solid in a colour that stands out from its
// track. Some styles draw the thumb lighter than the track with only a
// faint outline; with a long document that is no problem, but when the view
// shows nearly all of it the thumb fills the bar and the bit of track left
// beside it looks like the thumb, at the wrong end, running backwards.
class ScrollBarStyle : public QProxyStyle {
 public:
  // Owns base.
  explicit ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

  // The bar is drawn normally first and the thumb is painted over it, only for an enabled scroll
  // bar that has a thumb and a non-empty range.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider) ||
        bar->maximum <= bar->minimum || !(bar->state & State_Enabled))
      return;
    const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    // A thumb under 3 pixels is skipped, since the inset rectangle would be empty or inverted; a
    // vertical thumb is inset 2 pixels on the left and 3 on the right.
    if (thumb.width() < 3 || thumb.height() < 3) return;
    const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(bar->palette.color(QPalette::Dark));
    painter->setBrush(bar->palette.color(pressed ? QPalette::Dark : QPalette::Mid));
    const bool across = bar->orientation == Qt::Horizontal;
    // Inside the track, so that the track still frames it.
    painter->drawRect(thumb.adjusted(across ? 0 : 2, across ? 2 : 0, across ? -1 : -3, across ? -3 : -1));
    painter->restore();
  }
};

// Made on first use; the QPointer goes null once qApp deletes the style as its child, so a later
// call makes a new one.
QStyle* scrollBarStyle() {
  // One for every bar; it goes with the application.
  static QPointer<ScrollBarStyle> style;
  if (!style) {
    // A style of the application's kind (none: the desktop's).
    style = new ScrollBarStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

// vSmallStep_ is given a value here, before any range is computed with it as a divisor.
TRVScroller::TRVScroller(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  verticalScrollBar()->setTracking(true);
  horizontalScrollBar()->setTracking(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setStyle(scrollBarStyle());
  horizontalScrollBar()->setStyle(scrollBarStyle());
  vSmallStep_ = GetDefaultSmallStep();
}

TRVScroller::~TRVScroller() { Destroying = true; }

void TRVScroller::SetBorderStyle(TRVScrollerBorder value) {
  borderStyle_ = value;
  setFrameShape(value == rvsbSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Zero or a negative value is ignored, since vSmallStep_ divides the viewport height and wheel
// pixels.
void TRVScroller::SetVSmallStep(int value) {
  if (value <= 0) return;
  vSmallStep_ = value;
}

void TRVScroller::SetTracking(bool value) {
  tracking_ = value;
  verticalScrollBar()->setTracking(value);
}

// Changing vertical visibility recomputes only the vertical range, with the current KeepVScrollBar
// kept as it is.
void TRVScroller::SetVScrollVisible(bool value) {
  vScrollVisible_ = value;
  UpdateScrollRanges(xSize_, ySize_, false, KeepVScrollBar);
}

void TRVScroller::SetHScrollVisible(bool value) {
  hScrollVisible_ = value;
  UpdateScrollRanges(xSize_, ySize_, true, true);
}

void TRVScroller::SetBiDiMode(int value) { biDiMode_ = value; }

// A 6x6x6 colour cube of 216 entries with channel levels 0, 51, ..., 255, red changing fastest and
// blue slowest.
QVector<QRgb> TRVScroller::GenerateLogPalette() {
  QVector<QRgb> out;
  out.reserve(216);
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) out.push_back(qRgb(51 * r, 51 * g, 51 * b));
  return out;
}

// The range is in steps: with ySize_ 100 and a page of 30 the bar runs 0..70 with a page step of
// 30. With KeepVScrollBar the bar stays shown but is disabled when everything fits.
void TRVScroller::syncBar(bool vertical) {
  settingBars_ = true;
  if (vertical) {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, ySize_ - vScrollPage_));
    bar->setPageStep(std::max(1, vScrollPage_));
    bar->setSingleStep(std::max(1, LineStep));
    bar->setValue(vPos_);
    if (!vScrollVisible_) {
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (KeepVScrollBar) {
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      bar->setEnabled(ySize_ > vScrollPage_);
    } else {
      setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      bar->setEnabled(true);
    }
  } else {
    QScrollBar* bar = horizontalScrollBar();
    const int w = viewport()->width();
    bar->setRange(0, std::max(0, xSize_ - w));
    bar->setPageStep(std::max(1, w));
    // A horizontal single step is vSmallStep_ times LineStep pixels, the same distance as the
    // arrow keys move.
    bar->setSingleStep(std::max(1, vSmallStep_ * LineStep));
    bar->setValue(hPos_);
    setHorizontalScrollBarPolicy(hScrollVisible_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  }
  settingBars_ = false;
}

void TRVScroller::UpdateScrollRanges(int xSize, int ySize, bool updateH, bool keepVBar) {
  // A call made while another is running returns at once.
  if (updating_) return;
  updating_ = true;
  const int oldH = hPos_, oldV = vPos_;
  if (updateH) {
    xSize_ = xSize;
    hScrollPage_ = viewport()->width();
    hScrollMax_ = xSize - 1;
    hPos_ = std::max(0, std::min(hPos_, hScrollMax_ - hScrollPage_ + 1));
    syncBar(false);
  }
  ySize_ = ySize;
  // The page in steps: a 600-pixel viewport with a step of 10 gives 60.
  vScrollPage_ = viewport()->height() / vSmallStep_;
  vScrollMax_ = ySize - 1;
  vPos_ = std::max(0, std::min(vPos_, ySize_ - vScrollPage_));
  const bool keep = KeepVScrollBar;
  // With keepVBar false, KeepVScrollBar is dropped only for this sync and restored right after it.
  if (!keepVBar) KeepVScrollBar = false;
  syncBar(true);
  KeepVScrollBar = keep;
  updating_ = false;
  if (oldH != hPos_ || oldV != vPos_) {
    // A shorter range moved the view: the children go with the text.
    ScrollChildren(oldH - hPos_, (oldV - vPos_) * vSmallStep_);
    viewport()->update();
  }
}

// Clamped to 0..ySize_ minus the page; without redraw only the children move and the pixels are
// left for the caller to repaint. The scrolled callback fires either way.
void TRVScroller::SetVPos(int value, bool redraw) {
  const int old = vPos_;
  value = std::max(0, std::min(value, ySize_ - vScrollPage_));
  if (value == old) return;
  vPos_ = value;
  settingBars_ = true;
  verticalScrollBar()->setValue(value);
  settingBars_ = false;
  if (redraw) ScrollView(0, (old - value) * vSmallStep_);
  else ScrollChildren(0, (old - value) * vSmallStep_);
  DoVScrolled();
}

void TRVScroller::SetHPos(int value) {
  const int old = hPos_;
  value = std::max(0, std::min(value, hScrollMax_ - hScrollPage_ + 1));
  if (value == old) return;
  hPos_ = value;
  settingBars_ = true;
  horizontalScrollBar()->setValue(value);
  settingBars_ = false;
  ScrollView(old - value, 0);
  DoHScrolled();
}

void TRVScroller::ScrollView(int dx, int dy) {
  // The pixels move (or are repainted); the children move by their Tags.
  if (FullRepaintOnScroll) viewport()->update();
  else viewport()->scroll(dx, dy, viewport()->rect());
  ScrollChildren(dx, dy);
}

// Top-level windows are skipped. The vertical shift accumulates in each child's tag, while the
// horizontal shift is added to x directly.
void TRVScroller::ScrollChildren(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  for (QObject* o : viewport()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    int top = w->y();
    if (dy != 0) {
      SetControlTag(w, GetControlTag(w) + dy);
      top = GetTagTop(w);
    }
    w->move(w->x() + dx, top);
  }
}

// Sets positions and bars only: no child moves, no repaint and no scrolled callbacks.
void TRVScroller::ResetScrollPos() {
  hPos_ = vPos_ = 0;
  settingBars_ = true;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  settingBars_ = false;
}

void TRVScroller::UpdateScrollBars() {
  // Uses the viewport's own size as the content size, so both ranges collapse to zero and the
  // positions go back to 0: a 600-pixel viewport at a step of 10 gives a ySize of 60 and a page of
  // 60.
  UpdateScrollRanges(viewport()->width(), viewport()->height() / vSmallStep_, true, false);
}

void TRVScroller::DoVScrolled() {
  if (OnVScrolled) OnVScrolled(this);
}

void TRVScroller::DoHScrolled() {
  if (OnHScrolled) OnHScrolled(this);
}

// Qt calls this whenever a bar's value changes; changes made by code are ignored here, and a move
// by the user is converted to pixels, vertically in steps times vSmallStep_.
void TRVScroller::scrollContentsBy(int, int) {
  if (settingBars_) return;
  // The user moved a bar: follow it.
  const int v = verticalScrollBar()->value(), h = horizontalScrollBar()->value();
  const int dv = vPos_ - v, dh = hPos_ - h;
  vPos_ = v;
  hPos_ = h;
  if (dv || dh) ScrollView(dh, dv * vSmallStep_);
  if (dv) DoVScrolled();
  if (dh) DoHScrolled();
}

void TRVScroller::keyPressEvent(QKeyEvent* e) {
  if (!KeyboardScrolling) {
    e->ignore();
    return;
  }
  switch (e->key()) {
    case Qt::Key_PageUp: SetVPos(vPos_ - std::max(1, vScrollPage_), true); break;
    case Qt::Key_PageDown: SetVPos(vPos_ + std::max(1, vScrollPage_), true); break;
    case Qt::Key_Home: SetVPos(0, true); break;
    // ySize_ is past the end; SetVPos clamps it to the last page.
    case Qt::Key_End: SetVPos(ySize_, true); break;
    case Qt::Key_Up: SetVPos(vPos_ - LineStep, true); break;
    case Qt::Key_Down: SetVPos(vPos_ + LineStep, true); break;
    case Qt::Key_Left: SetHPos(hPos_ - vSmallStep_ * LineStep); break;
    case Qt::Key_Right: SetHPos(hPos_ + vSmallStep_ * LineStep); break;
    default: e->ignore(); return;
  }
  e->accept();
}

void TRVScroller::wheelEvent(QWheelEvent* e) {
  if (WheelStep == 0) {
    e->ignore();
    return;
  }
  // A positive pixel delta moves the view up, so it lowers vPos_.
  const QPoint pixels = e->pixelDelta();
  if (!pixels.isNull()) {
    // Touchpads and smooth wheels give exact pixels: scroll by them, keeping
    // what is less than a step for the next event.
    // A turn of direction drops what was left over; a sideways-only movement keeps it.
    if (pixels.y() != 0 && (pixels.y() > 0) != (pixelRemainder_ > 0)) pixelRemainder_ = 0;
    pixelRemainder_ += pixels.y();
    // Integer division truncates toward zero, so a remainder of either sign carries: at a step of
    // 10, deltas of 7 and 7 give 0 steps and then 1 step, leaving 4.
    const int steps = pixelRemainder_ / vSmallStep_;
    pixelRemainder_ -= steps * vSmallStep_;
    if (steps != 0) SetVPos(vPos_ - steps, true);
    if (pixels.x() != 0) SetHPos(hPos_ - pixels.x());
    e->accept();
    return;
  }
  const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
  // With WheelStep 2 and 3 lines this gives 2 units, so a full notch of 120 makes 240 and scrolls
  // 2 steps; four eighth-notches of 15 add up to the same.
  const int units = int(std::lround(double(WheelStep * lines) / 3.0));
  // A notch (120) scrolls `units` steps; partial notches add up, so that
  // wheels reporting eighths of a notch scroll as far as coarse ones.
  const int delta = e->angleDelta().y();
  if (delta != 0 && (delta > 0) != (wheelRemainder_ > 0)) wheelRemainder_ = 0;
  wheelRemainder_ += delta * units;
  const int steps = wheelRemainder_ / 120;
  wheelRemainder_ -= steps * 120;
  if (steps != 0) SetVPos(vPos_ - steps, true);
  e->accept();
}

void TRVScroller::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // A new viewport size changes the page, so the ranges and positions are recomputed.
  UpdateScrollBars();
}

void TRVScroller::SetChosen(TCustomRVData* rvData, TCustomRVItemInfo* item) {
  // A call with the data that is already chosen changes nothing, not even the item.
  if (rvData != chosenData_) {
    UnassignChosen(chosenData_);
    chosenData_ = rvData;
    chosenItem_ = item;
  }
}

void TRVScroller::UnassignChosen(TCustomRVData* rvData) {
  // A null argument, or data other than the chosen one, leaves the choice as it is.
  if (!rvData || rvData != chosenData_) return;
  chosenData_ = nullptr;
  chosenItem_ = nullptr;
}

// The base hooks refuse every drop, so the drag events below ignore everything unless these are
// overridden.
bool TRVScroller::DropTargetEnter(const QMimeData*, int, int) { return false; }
bool TRVScroller::DropTargetOver(const QMimeData*, int, int) { return false; }
bool TRVScroller::DropTargetDrop(const QMimeData*, Qt::DropAction&, int, int) { return false; }

void TRVScroller::dragEnterEvent(QDragEnterEvent* e) {
  if (DropTargetEnter(e->mimeData(), e->position().toPoint().x(), e->position().toPoint().y()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TRVScroller::dragMoveEvent(QDragMoveEvent* e) {
  if (DropTargetOver(e->mimeData(), e->position().toPoint().x(), e->position().toPoint().y()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TRVScroller::dragLeaveEvent(QDragLeaveEvent*) { DropTargetLeave(); }

void TRVScroller::dropEvent(QDropEvent* e) {
  Qt::DropAction action = e->proposedAction();
  // The hook may change the action, and the drop is accepted with the action it leaves.
  if (DropTargetDrop(e->mimeData(), action, e->position().toPoint().x(), e->position().toPoint().y())) {
    e->setDropAction(action);
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace tavolin
