#pragma once
// A colour button of the object dialogs: it draws its colour, and its menu
// offers a palette, an optional "no colour" item and the shared colour dialog.

#include <QToolButton>

#include "model/gwGlobal.h"

class QMenu;

namespace tavolin {

class TColorButton : public QToolButton {
  Q_OBJECT
 public:
  // noneText: caption of the "no colour" item ("" for none); moreText: of
  // the colour dialog item.
  TColorButton(const QString& noneText, const QString& moreText, QWidget* parent = nullptr);

  TColor Color() const { return color_; }
  // Only redraws; no signal.
  void SetColor(TColor color);
  QMenu* Menu() const { return menu_; }
  // The palette's colours (platform colours).
  static const QList<TColor>& Palette();
  // The 16 colours of the short colour menus (gallery, navigation bar).
  static const QList<TColor>& BasicPalette();
  // What the button draws instead of a plain colour (a gradient...).
  void SetFace(const QImage& face);

 signals:
  // The user chose a colour (clNone for "no colour").
  void colorChosen(TColor color);

 private:
  void redraw();

  QMenu* menu_ = nullptr;
  TColor color_ = clNone;
  QImage face_;
};

// The colour as documents draw it: system colours through their fixed table.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
// A colour's picture in a colour menu or on its button: the colour in a
// grey frame two pixels wide.
QIcon SwatchIcon(TColor c, QSize size);

}  // namespace tavolin
