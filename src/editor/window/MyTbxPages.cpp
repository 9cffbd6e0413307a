/*
 * Paints a tab widget's strip and frame in colours taken from the widget palette.
 * TMyTBXPageControl installs TMyTBXTabBar as its bar and itself draws only the panel and the frame
 * around the page area. The bar paints every tab. It draws the selected one last so that it
 * overlaps its neighbours and reaches into the page. Each TMyTBXTabSheet stores where its tab's
 * picture sits against its caption, and the bar reads that through the control. Since the bar and
 * control draw for the sheet, any change on a sheet repaints both. Hot tracking follows the mouse
 * and repaints only the tabs whose look changes.
 */
#include "editor/window/MyTbxPages.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QToolButton>

namespace tavolin {

namespace {

// The colours of the menus and toolbars, taken from the program's palette so
// that a dark desktop gets dark tabs.
struct ThemeColors {
  // Only the text colour depends on enabled. The other colours come from the palette's current
  // group either way.
  explicit ThemeColors(const QPalette& pal, bool enabled = true)
      : panel(pal.color(QPalette::Window)),
        toolbar(pal.color(QPalette::Button)),
        frame(pal.color(QPalette::Mid)),
        highlight(pal.color(QPalette::Highlight)),
        text(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText)) {}
  QColor panel, toolbar, frame, highlight, text;

  // This is a linear blend per channel. With share 0.25, a highlight red of 1.0 and a toolbar red
  // of 0.8 give 0.25 + 0.6 = 0.85. The alpha of both inputs is dropped.
  static QColor mix(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
  }
  // The toolbars' background: a soft run across the strip.
  void paintBackground(QPainter& p, const QRect& r, bool vertical) const {
    // Side strips run the gradient left to right, and top and bottom strips run it top to bottom.
    // It goes from the button colour to 10% darker.
    QLinearGradient g(r.topLeft(), vertical ? QPointF(r.topRight()) : QPointF(r.bottomLeft()));
    g.setColorAt(0, toolbar);
    g.setColorAt(1, toolbar.darker(110));
    p.fillRect(r, g);
  }
  // A toolbar button: hot ones lit in the selection colour, pushed ones in
  // the page's colour with a frame.
  void paintButton(QPainter& p, const QRect& r, bool pushed, bool hot) const {
    if (pushed) {
      p.fillRect(r, panel);
      p.setPen(frame);
      // The rectangle shrinks by one pixel on the right and bottom because a stroked rectangle
      // covers its size plus the pen width.
      p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (hot) {
      p.fillRect(r, mix(highlight, toolbar, 0.25));
      p.setPen(highlight);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
};

// Only the west and east shapes count as vertical. glyphLayoutOf, painting and text rotation all
// branch on this.
bool isVertical(QTabBar::Shape s) {
  return s == QTabBar::RoundedWest || s == QTabBar::RoundedEast || s == QTabBar::TriangularWest ||
         s == QTabBar::TriangularEast;
}

enum class Side { Top, Bottom, Left, Right };

Side sideOf(QTabBar::Shape s) {
  switch (s) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth: return Side::Bottom;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest: return Side::Left;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast: return Side::Right;
    // RoundedNorth and TriangularNorth land here.
    default: return Side::Top;
  }
}

}  // namespace

// ---- TMyTBXTabSheet ------------------------------------------------------------------

TMyTBXTabSheet::TMyTBXTabSheet(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void TMyTBXTabSheet::SetGlyphLayout(TGlyphLayout layout) {
  if (glyphLayout_ == layout) return;
  glyphLayout_ = layout;
  repaintWithControl();
}

void TMyTBXTabSheet::SetPaintThemeBackground(bool on) {
  if (paintThemeBackground_ == on) return;
  paintThemeBackground_ = on;
  repaintWithControl();
}

void TMyTBXTabSheet::repaintWithControl() {
  update();
  // The sheet need not be a direct child of the control, so the loop walks up the ancestors. Only
  // the nearest page control and its bar are repainted.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* control = qobject_cast<TMyTBXPageControl*>(w)) {
      control->update();
      control->TabBar()->update();
      break;
    }
}

void TMyTBXTabSheet::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setClipRegion(e->region());
  const ThemeColors theme(palette());
  if (paintThemeBackground_)
    theme.paintBackground(p, rect(), false);
  else
    p.fillRect(rect(), theme.panel);
}

void TMyTBXTabSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Enabled, palette and style changes alter the colours the bar uses for this sheet's tab, so the
  // bar is repainted too.
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange ||
      e->type() == QEvent::StyleChange)
    repaintWithControl();
}

// The tab widget shows and hides sheets as their tabs become current, so the bar redraws which tab
// looks selected.
void TMyTBXTabSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  repaintWithControl();
}

void TMyTBXTabSheet::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  repaintWithControl();
}

// ---- TMyTBXTabBar --------------------------------------------------------------------

TMyTBXTabBar::TMyTBXTabBar(QWidget* parent) : QTabBar(parent) {
  // The base line is off because paintEvent fills the whole bar. Mouse tracking delivers moves
  // without a pressed button, which hot tracking needs.
  setDrawBase(false);
  setMouseTracking(true);
}

void TMyTBXTabBar::SetHotTrack(bool on) {
  hotTrack_ = on;
  // Turning hot tracking off clears the hot tab, so no tab stays lit.
  if (!on) setHotTab(-1);
}

void TMyTBXTabBar::setHotTab(int index) {
  if (index == hotTab_) return;
  const int old = hotTab_;
  hotTab_ = index;
  // The selected tab looks the same hot or not.
  if (old >= 0 && old < count() && old != currentIndex()) update(tabRect(old));
  if (index >= 0 && index != currentIndex()) update(tabRect(index));
}

void TMyTBXTabBar::mouseMoveEvent(QMouseEvent* e) {
  QTabBar::mouseMoveEvent(e);
  if (hotTrack_) setHotTab(tabAt(e->position().toPoint()));
}

void TMyTBXTabBar::leaveEvent(QEvent* e) {
  QTabBar::leaveEvent(e);
  setHotTab(-1);
}

bool TMyTBXTabBar::event(QEvent* e) {
  // Tabs added, removed or scrolled move under a still mouse.
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Wheel) update();
  return QTabBar::event(e);
}

QRect TMyTBXTabBar::ScrollArrowsRect() const {
  QRect arrows;
  // The scroll buttons are the bar's direct QToolButton children. Hidden ones are ignored, so tabs
  // that fit give an empty rectangle.
  for (const QToolButton* b : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->isVisible()) arrows |= b->geometry();
  // The union is widened by one pixel on every side, so a tab edge next to an arrow is covered
  // too.
  return arrows.isEmpty() ? QRect() : arrows.adjusted(-1, -1, 1, 1);
}

TGlyphLayout TMyTBXTabBar::glyphLayoutOf(int index) const {
  TGlyphLayout layout = TGlyphLayout::Left;
  // Without a page control parent, or for a page that is not a TMyTBXTabSheet, the tab uses Left.
  if (auto* control = qobject_cast<const TMyTBXPageControl*>(parentWidget()))
    if (auto* sheet = qobject_cast<const TMyTBXTabSheet*>(control->widget(index)))
      layout = sheet->GlyphLayout();
  // Side tabs stack picture and caption; top and bottom tabs set them side by side.
  if (isVertical(shape())) {
    if (layout == TGlyphLayout::Left) return TGlyphLayout::Top;
    if (layout == TGlyphLayout::Right) return TGlyphLayout::Bottom;
  } else {
    if (layout == TGlyphLayout::Top) return TGlyphLayout::Left;
    if (layout == TGlyphLayout::Bottom) return TGlyphLayout::Right;
  }
  return layout;
}

void TMyTBXTabBar::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setClipRegion(e->region());
  const ThemeColors theme(palette());
  theme.paintBackground(p, rect(), isVertical(shape()));
  const QRect arrows = ScrollArrowsRect();
  // Unselected tabs are drawn only where they meet the exposed rectangle. The current tab comes
  // after them, so its extension lies over its neighbours.
  for (int i = 0; i < count(); ++i)
    if (i != currentIndex() && isTabVisible(i) && tabRect(i).intersects(e->rect()))
      drawTab(p, i, hotTrack_ && i == hotTab_, false);
  if (currentIndex() >= 0 && isTabVisible(currentIndex())) drawTab(p, currentIndex(), false, true);
  // The arrows stay on top of a tab they cover.
  if (!arrows.isEmpty()) theme.paintBackground(p, arrows, isVertical(shape()));
}

void TMyTBXTabBar::drawTab(QPainter& p, int index, bool hot, bool selected) const {
  QRect r = tabRect(index);
  if (r.isEmpty()) return;
  const QRect arrows = ScrollArrowsRect();
  // A tab running under the scroll arrows ends where they begin.
  if (!arrows.isEmpty() && r.intersects(arrows)) {
    if (isVertical(shape()))
      r.setBottom(arrows.top() - 1);
    else
      r.setRight(arrows.left() - 1);
  }
  // A tab wholly under the arrows is left with no size and is not drawn.
  if (r.width() <= 0 || r.height() <= 0) return;
  const Side side = sideOf(shape());
  if (selected) {
    // The selected tab reaches into its page.
    if (side == Side::Top) r.setBottom(r.bottom() + 3);
    if (side == Side::Bottom) r.setTop(r.top() - 3);
    if (side == Side::Left) r.setRight(r.right() + 3);
    if (side == Side::Right) r.setLeft(r.left() - 3);
  }
  const bool enabled = isEnabled() && isTabEnabled(index);
  const ThemeColors theme(palette(), enabled);
  p.save();
  // The clip keeps the picture and caption inside the tab, including the grown selected tab.
  p.setClipRect(r);
  theme.paintButton(p, r, selected, hot);

  QRect text = r;
  const QIcon icon = tabIcon(index);
  const QSize size = iconSize();
  if (!icon.isNull()) {
    QRect area;
    switch (glyphLayoutOf(index)) {
      case TGlyphLayout::Left:
        // For example, with a 16-pixel icon and a tab starting at x 10, the area spans 14 to 34.
        // The caption starts at 35, and the icon is centred at 16 to 31.
        area = QRect(QPoint(r.left() + 4, r.top()), QPoint(r.left() + size.width() + 8, r.bottom()));
        text.setLeft(area.right() + 1);
        break;
      case TGlyphLayout::Right:
        area = QRect(QPoint(r.right() - (size.width() + 8), r.top()), QPoint(r.right() - 4, r.bottom()));
        text.setRight(area.left() - 1);
        text.setLeft(text.left() + 4);
        break;
      case TGlyphLayout::Top:
        area = QRect(QPoint(r.left(), r.top() + 4), QPoint(r.right(), r.top() + size.height() + 8));
        text.setTop(area.bottom() + 1);
        break;
      case TGlyphLayout::Bottom:
        area = QRect(QPoint(r.left(), r.bottom() - size.height()), QPoint(r.right(), r.bottom() - 4));
        text.setBottom(area.top() - 1);
        text.setTop(text.top() + 4);
        break;
    }
    const QRect glyph(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    // The picture is left out when the tab is no wider than the icon.
    if (glyph.width() < r.width())
      icon.paint(&p, glyph, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
  }

  const QString caption = tabText(index);
  if (!caption.isEmpty()) {
    p.setFont(font());
    p.setPen(theme.text);
    // TextShowMnemonic turns "&x" in a caption into an underlined x rather than showing the
    // ampersand.
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (isVertical(shape())) {
      // Side tabs read along their length.
      text.setTop(text.top() + 2);
      p.translate(text.center());
      // West tabs turn by -90 degrees so text reads bottom to top. East tabs turn by 90 degrees.
      p.rotate(side == Side::Left ? -90 : 90);
      // After the turn, width and height swap. The rectangle is centred on the translated origin,
      // which is the text area's centre.
      const QRect turned(-text.height() / 2, -text.width() / 2, text.height(), text.width());
      p.drawText(turned, flags, caption);
    } else {
      text.setLeft(text.left() + 2);
      p.drawText(text, flags, caption);
    }
  }
  p.restore();
}

// ---- TMyTBXPageControl -----------------------------------------------------------------

TMyTBXPageControl::TMyTBXPageControl(QWidget* parent) : QTabWidget(parent), bar_(new TMyTBXTabBar(this)) {
  setTabBar(bar_);
  setDocumentMode(false);
}

QRect TMyTBXPageControl::TabAreaRect() const {
  QRect area = rect();
  const QRect bar = bar_->geometry();
  switch (sideOf(bar_->shape())) {
    // Only for top tabs does the frame start inside the bar. A bar bottom of 30 gives a frame top
    // of 29, where the other sides keep a one-pixel gap beyond the bar.
    case Side::Top: area.setTop(bar.bottom() + 1 - 2); break;
    case Side::Bottom: area.setBottom(bar.top() - 1); break;
    case Side::Left: area.setLeft(bar.right() + 1); break;
    case Side::Right: area.setRight(bar.left() - 1); break;
  }
  return area;
}

void TMyTBXPageControl::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setClipRegion(e->region());
  const ThemeColors theme(palette(), isEnabled());
  p.fillRect(rect(), theme.panel);
  const QRect area = TabAreaRect();
  p.setPen(theme.frame);
  // The rectangle shrinks by one pixel on the right and bottom so the stroked frame stays inside
  // the control.
  p.drawRect(area.adjusted(0, 0, -1, -1));
}

}  // namespace tavolin
