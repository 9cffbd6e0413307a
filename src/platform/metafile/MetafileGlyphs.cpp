/*
 * Turns a font and a string of 16-bit glyph numbers into raw glyph indexes with their advances,
 * for drawing or for outlining. set() must succeed before the other calls give anything. draw()
 * and outline() both place glyphs through positions(), so filled outlines match drawn text.
 */
#include "platform/metafile/MetafileGlyphs.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tavolin {

bool MetafileGlyphText::set(const QFont& font, const QString& glyphs) {
  raw_ = QRawFont::fromFont(font);
  if (!raw_.isValid()) return false;
  // Numbers past the face's glyphs draw its missing-glyph mark.
  const QByteArray maxp = raw_.fontTable("maxp");
  // Reads the glyph count stored big-endian at bytes 4 and 5 of maxp. A missing or short table
  // gives 0x10000, which passes every 16-bit value. With a count of 300, glyph 500 becomes 0.
  const quint32 count = maxp.size() >= 6 ? quint32(uchar(maxp[4])) << 8 | uchar(maxp[5]) : 0x10000;
  ids_.clear();
  ids_.reserve(glyphs.size());
  for (QChar c : glyphs) ids_.push_back(c.unicode() < count ? c.unicode() : 0);
  advances_ = raw_.advancesForGlyphIndexes(ids_);
  // Padding keeps advances_[i] in range in positions() and outline().
  if (advances_.size() != ids_.size()) advances_.resize(ids_.size());
  underline_ = font.underline();
  strike_ = font.strikeOut();
  return true;
}

double MetafileGlyphText::width() const {
  double w = 0;
  for (const QPointF& a : advances_) w += a.x();
  // A sum that overflows to infinity or NaN counts as zero width.
  return std::isfinite(w) ? w : 0;
}

QList<QPointF> MetafileGlyphText::positions(QPointF origin, const std::vector<double>& dx, double xScale) const {
  QList<QPointF> out;
  out.reserve(ids_.size());
  double x = origin.x();
  for (qsizetype i = 0; i < ids_.size(); ++i) {
    out.push_back(QPointF(x, origin.y()));
    // Example: dx {10, 10}, xScale 0.5 and three glyphs place them at x, x + 5 and x + 10.
    x += i < qsizetype(dx.size()) ? dx[i] * xScale : advances_[i].x();
  }
  return out;
}

void MetafileGlyphText::draw(QPainter& painter, QPointF origin, const std::vector<double>& dx, double xScale) const {
  if (ids_.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(ids_);
  run.setPositions(positions(origin, dx, xScale));
  run.setUnderline(underline_);
  run.setStrikeOut(strike_);
  // The positions are already absolute, so the run is drawn from (0, 0).
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace tavolin

namespace tavolin {

QPainterPath MetafileGlyphText::outline(QPointF origin, const std::vector<double>& dx, double xScale) const {
  QPainterPath path;
  if (ids_.isEmpty()) return path;
  const QList<QPointF> at = positions(origin, dx, xScale);
  for (qsizetype i = 0; i < ids_.size(); ++i) path.addPath(raw_.pathForGlyph(ids_[i]).translated(at[i]));
  if (underline_ || strike_) {
    // The lines run from the first glyph's place to past the last one's.
    const double from = at.first().x();
    const double to = at.last().x() + advances_.last().x();
    const double thickness = std::max(1.0, raw_.lineThickness());
    // Taking the min and abs keeps the rectangle valid when dx moves the glyphs leftward.
    const auto line = [&](double y) { path.addRect(QRectF(std::min(from, to), y, std::abs(to - from), thickness)); };
    if (underline_) line(origin.y() + raw_.underlinePosition());
    // The strike-out sits a third of the ascent above the baseline.
    if (strike_) line(origin.y() - raw_.ascent() / 3);
  }
  // Winding fill keeps overlapping glyphs and lines from cancelling each other out.
  path.setFillRule(Qt::WindingFill);
  return path;
}

}  // namespace tavolin
