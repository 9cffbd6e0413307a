#pragma once
// What the font engine does to draw a metafile's text. Each glyph of a face
// at a size, style and turn it has not drawn before is made and kept in the
// engine's cache, a picture of its pixels; letters larger than the engine
// keeps pictures of are filled from their outlines, loaded again each time
// they are drawn. A text of ten thousand different ideographs, written at
// dozens of sizes or turns, is millions of glyphs made: this charges them
// before they are drawn.

#include <QRawFont>
#include <QtGlobal>

#include <unordered_map>
#include <vector>

#include "platform/metafile/MetafileBudget.h"

class QFont;
class QStringView;
class QTransform;

namespace tavolin {

class MetafileGlyphCost {
 public:
  // The largest glyphs, in device pixels, whose pictures the engine keeps.
  static constexpr double kKeptGlyphPixels = 64;
  // Each glyph made is charged at least this many Glyphs (bytes): the
  // engine's own record of it, whatever its size.
  static constexpr qint64 kMinGlyphCharge = 1024;

  // Charges the glyphs of `text` (characters, or glyph numbers of the face
  // `font` resolves to when `numbers`) drawn in `font` through `device`, the
  // painter's transform from the font's pixels to device pixels. Glyphs the
  // engine keeps are charged the first time they are made in this drawing
  // (and group): Glyphs by the bytes of their pictures, Pixels for making
  // them. Larger ones
  // are charged each time by the elements of their outlines (Points: each
  // is loaded, turned into edges and filled). False when the budget is
  // spent: the text is not drawn.
  bool charge(MetafileBudget& budget, const QFont& font, QStringView text, bool numbers, const QTransform& device);

 private:
  int elements(const QFont& font, quint64 face, char32_t glyph, bool numbers, MetafileBudget& budget);

  std::unordered_map<quint64, int> outlines_;  // elements of a glyph's outline, by face, style and glyph
  std::unordered_map<quint64, QRawFont> raw_;  // the faces of glyph-number texts, by face and style
  std::vector<MetafileBudget::Once> made_;     // scratch: the glyphs of one text
};

}  // namespace tavolin
