#pragma once
// Text given as glyph numbers of a font rather than characters, as metafiles
// may record it.

#include <QList>
#include <QPointF>
#include <QRawFont>

#include <vector>

class QFont;
class QPainter;
class QPainterPath;
class QString;

namespace tavolin {

class MetafileGlyphText {
 public:
  // The glyph numbers (one per 16-bit unit of `glyphs`) in the face `font`
  // resolves to; false when that face cannot give glyphs.
  bool set(const QFont& font, const QString& glyphs);
  // The glyphs' own advances added up, in pixels of the font's size.
  double width() const;
  // Draws the glyphs from `origin` on the baseline with the painter's pen,
  // each `dx[i] * xScale` after the one before (their own advances where dx
  // is short).
  void draw(QPainter& painter, QPointF origin, const std::vector<double>& dx, double xScale) const;
  // The glyphs' outlines placed as draw() places them, with their underline
  // and strike-out: letters far larger than the font are filled as paths, as
  // the font engine would keep a picture of each glyph at the size drawn.
  QPainterPath outline(QPointF origin, const std::vector<double>& dx, double xScale) const;

 private:
  QList<QPointF> positions(QPointF origin, const std::vector<double>& dx, double xScale) const;

  QRawFont raw_;
  QList<quint32> ids_;
  QList<QPointF> advances_;
  bool underline_ = false, strike_ = false;
};

}  // namespace tavolin
