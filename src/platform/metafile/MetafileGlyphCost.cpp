#include "platform/metafile/MetafileGlyphCost.h"

#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <bit>
#include <cmath>
#include <cstring>

namespace tavolin {

namespace {

// The painter's work, about a nanosecond a unit: making a glyph's picture
// (loading its outline and turning it into coverage) costs some
// microseconds, more for larger glyphs.
constexpr qint64 kMakeGlyph = 24000;
constexpr qint64 kMakeGlyphPixel = 8;
// The engine keeps glyph pictures in textures of four bytes a pixel, with
// room to grow.
constexpr qint64 kKeptBytesPerPixel = 4;

quint64 mixed(quint64 h, quint64 v) {
  h ^= v * 0xFF51AFD7ED558CCDULL;
  return std::rotl(h, 31) * 0xC4CEB9FE1A85EC53ULL;
}

quint64 bits(double v) {
  quint64 b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The face and style a glyph is drawn in, without its size.
quint64 faceKey(const QFont& font, bool numbers) {
  quint64 h = mixed(0x5EED, quint64(qHash(font.family())));
  h = mixed(h, quint64(font.weight()));
  return mixed(h, (font.italic() ? 2 : 0) | (numbers ? 1 : 0));
}

}  // namespace

int MetafileGlyphCost::elements(const QFont& font, quint64 face, char32_t glyph, bool numbers,
                                MetafileBudget& budget) {
  const quint64 key = mixed(face, glyph);
  const auto it = outlines_.find(key);
  if (it != outlines_.end()) return it->second;
  // Counting loads the outline once, as drawing it does.
  QPainterPath path;
  if (numbers) {
    auto raw = raw_.find(face);
    if (raw == raw_.end()) raw = raw_.emplace(face, QRawFont::fromFont(font)).first;
    if (raw->second.isValid()) path = raw->second.pathForGlyph(glyph);
  } else {
    path.addText(0, 0, font, QString::fromUcs4(&glyph, 1));
  }
  const int n = path.elementCount() + 1;
  const MetafileBudget::Once counted{key, kMinGlyphCharge};
  if (!budget.chargeOnce(MetafileCost::Glyphs, {&counted, 1}) || !budget.charge(MetafileCost::Points, n)) return -1;
  outlines_.emplace(key, n);
  return n;
}

bool MetafileGlyphCost::charge(MetafileBudget& budget, const QFont& font, QStringView text, bool numbers,
                               const QTransform& device) {
  if (budget.spent()) return false;
  if (text.isEmpty()) return true;
  const double scale = std::sqrt(std::abs(device.determinant()));
  const double fontPixels = font.pixelSize() > 0 ? font.pixelSize() : 12.0;
  const double pixels = fontPixels * scale;
  if (!std::isfinite(pixels)) return false;
  const quint64 face = faceKey(font, numbers);
  // The glyphs of one code unit each, or of a surrogate pair.
  const auto each = [&](auto&& take) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      char32_t g = text[i].unicode();
      if (!numbers && text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        g = QChar::surrogateToUcs4(text[i], text[i + 1]), ++i;
      if (!take(g)) return false;
    }
    return true;
  };
  if (pixels <= kKeptGlyphPixels) {
    // Kept by the engine for its font at this size and turn (a cache for
    // each transformation of the glyphs, moves aside).
    quint64 at = mixed(face, quint64(fontPixels * 64));
    for (double v : {device.m11(), device.m12(), device.m21(), device.m22()}) at = mixed(at, bits(v));
    // The glyph's square on the device, turned as it is drawn.
    const double w = fontPixels * (std::abs(device.m11()) + std::abs(device.m21()));
    const double h = fontPixels * (std::abs(device.m12()) + std::abs(device.m22()));
    const double box = std::ceil(w) * std::ceil(h);
    const qint64 area = box < 1e12 ? qint64(box) : qint64(1e12);
    const qint64 kept = std::max<qint64>(kMinGlyphCharge, kKeptBytesPerPixel * area);
    made_.clear();
    each([&](char32_t g) {
      made_.push_back({mixed(at, g), kept});
      return true;
    });
    const qint64 before = budget.used(MetafileCost::Glyphs);
    if (!budget.chargeOnce(MetafileCost::Glyphs, made_)) return false;
    const qint64 newGlyphs = (budget.used(MetafileCost::Glyphs) - before) / kept;
    return budget.charge(MetafileCost::Pixels, newGlyphs * (kMakeGlyph + kMakeGlyphPixel * area));
  }
  // Filled from their outlines, every time.
  qint64 total = 0;
  const bool counted = each([&](char32_t g) {
    const int n = elements(font, face, g, numbers, budget);
    if (n < 0) return false;
    total += n;
    return true;
  });
  return counted && budget.charge(MetafileCost::Points, total);
}

}  // namespace tavolin
