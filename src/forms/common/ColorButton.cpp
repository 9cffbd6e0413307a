/*
 * A colour button whose pop-up menu offers an optional "no colour" item, a palette grid and the
 * shared colour dialog. Each of these paths calls SetColor and then emits colorChosen, while
 * SetColor alone only redraws. redraw rebuilds the icon from the face image when one is set,
 * otherwise from the colour.
 */
#include "forms/common/ColorButton.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "model/gwDataModule.h"
#include "platform/PlatformColors.h"

namespace tavolin {

// System colours (a table's default window colour...) are drawn as the
// documents draw them, not as their index.
QColor ToQColor(TColor c) { return QColor::fromRgb(ColorToQRgb(c)); }
// Red goes to the low byte and blue to the third, and alpha is dropped: QColor(255, 128, 0) gives
// 0x0080FF.
TColor FromQColor(const QColor& c) {
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

const QList<TColor>& TColorButton::Palette() {
  static const QList<TColor> colors = {
      0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
      0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
      0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
      0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
      0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
  };
  return colors;
}

const QList<TColor>& TColorButton::BasicPalette() {
  static const QList<TColor> colors = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x0000FF,
                                       0x008080, 0x00FFFF, 0x008000, 0x00FF00, 0x800000, 0xFF0000,
                                       0x800080, 0xFF00FF, 0x808000, 0xFFFF00};
  return colors;
}

// The colour fills the rect inset by 2, which leaves the grey as the frame: a 16x16 swatch shows
// 12x12 of colour.
QIcon SwatchIcon(TColor c, QSize size) {
  QPixmap pm(size);
  pm.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&pm);
  p.fillRect(pm.rect().adjusted(2, 2, -2, -2), ToQColor(c));
  return QIcon(pm);
}

TColorButton::TColorButton(const QString& noneText, const QString& moreText, QWidget* parent)
    : QToolButton(parent) {
  setPopupMode(QToolButton::InstantPopup);
  setIconSize(QSize(40, 14));
  menu_ = new QMenu(this);
  if (!noneText.isEmpty()) {
    QAction* none = menu_->addAction(noneText);
    none->setObjectName(QStringLiteral("none"));
    connect(none, &QAction::triggered, this, [this] {
      SetColor(clNone);
      emit colorChosen(clNone);
    });
  }
  auto* grid = new QWidget(menu_);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  for (int i = 0; i < Palette().size(); ++i) {
    const TColor c = Palette()[i];
    auto* cell = new QToolButton(grid);
    cell->setObjectName(QStringLiteral("cell%1").arg(i));
    cell->setAutoRaise(true);
    QPixmap pm(12, 12);
    pm.fill(ToQColor(c));
    cell->setIcon(QIcon(pm));
    // The menu is closed by hand, since a click on a widget inside it does not close it.
    connect(cell, &QToolButton::clicked, this, [this, c] {
      menu_->close();
      SetColor(c);
      emit colorChosen(c);
    });
    // Eight cells to a row: cell 9 sits in row 1, column 1.
    layout->addWidget(cell, i / 8, i % 8);
  }
  auto* palette = new QWidgetAction(menu_);
  palette->setDefaultWidget(grid);
  menu_->addAction(palette);
  QAction* more = menu_->addAction(moreText);
  more->setObjectName(QStringLiteral("more"));
  // When SelectColor returns false, the colour stays and nothing is emitted.
  connect(more, &QAction::triggered, this, [this] {
    TColor chosen = color_;
    if (!GlobalData().SelectColor(color_, &chosen, this)) return;
    SetColor(chosen);
    emit colorChosen(chosen);
  });
  setMenu(menu_);
  // There is no face and the colour is still clNone, so the first icon is the crossed-out box.
  redraw();
}

void TColorButton::SetColor(TColor color) {
  color_ = color;
  // Choosing a plain colour drops any face so that the colour shows.
  face_ = QImage();
  redraw();
}

void TColorButton::SetFace(const QImage& face) {
  face_ = face;
  redraw();
}

void TColorButton::redraw() {
  QPixmap pm(iconSize());
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // For the 40x14 icon, r is 37x11 at (1,1), which keeps the drawRect outline inside the pixmap.
  const QRect r = pm.rect().adjusted(1, 1, -2, -2);
  if (!face_.isNull()) {
    p.drawImage(r, face_);
  } else if (color_ == clNone) {
    // No colour: an empty box crossed out.
    p.setPen(Qt::gray);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
  } else {
    p.fillRect(r, ToQColor(color_));
  }
  p.end();
  setIcon(QIcon(pm));
}

}  // namespace tavolin
