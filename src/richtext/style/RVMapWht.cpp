/*
 * Scores how alike two values are, scaled by weights; a higher score means closer values. Integers
 * are scored by their difference relative to the first value, and colours per RGB channel, with a
 * bonus when both colours share brightness.
 */
#include "richtext/style/RVMapWht.h"

#include <cmath>
#include <cstdlib>

namespace tavolin {

std::int32_t CompareIntValues(std::int32_t a, std::int32_t b, std::int32_t weight) {
  double v = 0;
  if (a == 0)
    v = (1.0 - std::fabs(static_cast<double>(b))) * weight;
  else
    v = (1.0 - std::fabs(static_cast<double>(a) - b) / std::fabs(static_cast<double>(a))) * weight;
  v = std::nearbyint(v);  // default rounding mode: halves to even
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

std::int32_t CompareColorValues(TColor c1, TColor c2, std::int32_t diffWeight, std::int32_t sameWeight) {
  // Two absent colours score as alike as possible; one absent colour scores 0.
  if (c1 == clNone || c2 == clNone) return (c1 == clNone && c2 == clNone) ? 3 * diffWeight + sameWeight : 0;
  const std::int32_t a = ColorToRGB(c1);
  const std::int32_t b = ColorToRGB(c2);
  std::int32_t result = 0;
  bool brightA = false, brightB = false;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = (a >> shift) & 0xFF;
    const int cb = (b >> shift) & 0xFF;
    // For example, channels 255 apart with a diffWeight of 100 subtract 100.
    result -= static_cast<std::int32_t>(static_cast<std::int64_t>(std::abs(ca - cb)) * diffWeight / 255);
    // A colour counts as bright when any channel is above 64.
    brightA = brightA || ca > 64;
    brightB = brightB || cb > 64;
  }
  if (brightA == brightB) result += sameWeight;
  return result;
}

}  // namespace tavolin
