#pragma once
// Similarity scores used when styles of an incoming document are mapped onto
// the style sheet's own styles.

#include "platform/PlatformColors.h"

#include <cstdint>

namespace tavolin {

// Weight when equal, falling (far below zero if need be) as B moves away from
// the reference A. Rounded to the nearest integer, halves to even.
std::int32_t CompareIntValues(std::int32_t a, std::int32_t b, std::int32_t weight);
// Channel distance score of two colours plus SameWeight when both are bright
// or both dark; clNone only matches clNone.
std::int32_t CompareColorValues(TColor c1, TColor c2, std::int32_t diffWeight, std::int32_t sameWeight);

}  // namespace tavolin
