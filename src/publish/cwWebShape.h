#pragma once
// Shapes drawn as pictures: rectangle, rounded rectangle and ellipse with a
// solid, gradient or picture fill and an optional border. ".gif" files are
// drawn hard-edged over one transparent key colour; any other extension is
// drawn anti-aliased as PNG with alpha.

#include "model/gwGlobal.h"

#include <QString>

class QByteArray;
class QPainter;
class QRect;

namespace tavolin {

class TXMLWebComponent;

enum TShapeKind : int { skRectangle = 0, skRoundRect = 1, skEllipse = 2 };

// Paints the hard-edged gradient of fill style 1 to 18 into the rectangle;
// other styles paint nothing.
void ShapeGradientFill(QPainter& canvas, int fillStyle, TColor fromColor, const QRect& rect,
                       TColor toColor);

class TWebShape {
 public:
  TWebShape() = default;

  // Keeps the object and takes the settings from its attributes, the fill
  // picture's file resolved against the site's folder: drawing reads the
  // object no more, so it may run on another thread.
  void LoadFromComponent(TXMLWebComponent* component);
  // False when nothing was written (no area, or the file could not be saved).
  bool SaveToFile(const QString& fileName) const;
  // The bytes SaveToFile would write to a file of that name, in memory.
  bool SaveToData(const QString& fileName, QByteArray* data) const;

  int Width = 100;
  int Height = 60;
  int Radius = 20;
  int FillStyle = 0;  // 0 solid, 1 to 18 gradients, -1 picture
  TColor FromColor = clWhite;
  TColor ToColor = 0x808080;
  bool Border = false;
  int BorderWidth = 1;
  TColor BorderColor = clBlack;
  int ShapeKind = skRectangle;
  TColor BgColor = clNone;  // "bgcolor": a rectangle's fill
  QString FillImage;        // the picture of fill style -1, a local path
  int FillMode = 0;         // "fillmode": 0 tiles the picture, else stretches it
  TXMLWebComponent* Component = nullptr;

 private:
  bool DrawGif(QByteArray* data) const;
  bool DrawPng(QByteArray* data) const;
};

}  // namespace tavolin
