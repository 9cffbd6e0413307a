/*
 * Holds a run of glyphs whose numbers are given directly as the characters of a string, together
 * with their font advances. set must succeed first; until it does, draw draws nothing and width is
 * zero. draw places each glyph at either the caller's scaled dx step or the font's own advance.
 */
#include "platform/MetafileGlyphs.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QString>

#include <cmath>

namespace tavolin {

bool MetafileGlyphText::set(const QFont& font, const QString& glyphs) {
  raw_ = QRawFont::fromFont(font);
  if (!raw_.isValid()) return false;
  // Numbers past the face's glyphs draw its missing-glyph mark.
  const QByteArray maxp = raw_.fontTable("maxp");
  // The glyph count is read big-endian from bytes 4 and 5 of the maxp table; without those bytes
  // every 16-bit number passes.
  const quint32 count = maxp.size() >= 6 ? quint32(uchar(maxp[4])) << 8 | uchar(maxp[5]) : 0x10000;
  ids_.clear();
  ids_.reserve(glyphs.size());
  for (QChar c : glyphs) ids_.push_back(c.unicode() < count ? c.unicode() : 0);
  advances_ = raw_.advancesForGlyphIndexes(ids_);
  // Padding keeps advances_ indexable for every glyph that draw positions.
  if (advances_.size() != ids_.size()) advances_.resize(ids_.size());
  underline_ = font.underline();
  strike_ = font.strikeOut();
  return true;
}

double MetafileGlyphText::width() const {
  double w = 0;
  for (const QPointF& a : advances_) w += a.x();
  // A non-finite sum reads as zero width.
  return std::isfinite(w) ? w : 0;
}

void MetafileGlyphText::draw(QPainter& painter, QPointF origin, const std::vector<double>& dx, double xScale) const {
  if (ids_.isEmpty()) return;
  QList<QPointF> positions;
  positions.reserve(ids_.size());
  double x = origin.x();
  for (qsizetype i = 0; i < ids_.size(); ++i) {
    positions.push_back(QPointF(x, origin.y()));
    // Where dx gives a step, the scaled step wins; past the end of dx, the glyph's own advance is
    // used.
    x += i < qsizetype(dx.size()) ? dx[i] * xScale : advances_[i].x();
  }
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(ids_);
  run.setPositions(positions);
  run.setUnderline(underline_);
  run.setStrikeOut(strike_);
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace tavolin
