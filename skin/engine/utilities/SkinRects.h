#pragma once
// Rectangle and number questions every painter asks, without a device in sight. The width and
// height keep the sign of a reversed rectangle unless asked for a non-negative size.
//
// No helpers of their own stand for the larger or smaller of two integers, their swap or the choice
// of one of two values by a flag: std::max, std::min, std::swap and the conditional operator do.

#include "platform/core/Geometry.h"

namespace tervane {

// `RectWidth`: Right - Left; 0 instead of a negative width when `nonNegative` is set.
constexpr Integer RectWidth(const TRect& rect, bool nonNegative = false) {
  const Integer width = rect.Right - rect.Left;
  return nonNegative && width < 0 ? 0 : width;
}

// `RectHeight`: Bottom - Top; 0 instead of a negative height when `nonNegative` is set.
constexpr Integer RectHeight(const TRect& rect, bool nonNegative = false) {
  const Integer height = rect.Bottom - rect.Top;
  return nonNegative && height < 0 ? 0 : height;
}

// `RectsOverlap`: the two share a pixel; never with an empty `b`, whatever `a` covers.
constexpr bool RectsOverlap(const TRect& a, const TRect& b) {
  if (b.IsEmpty()) return false;
  return !(a.Top >= b.Bottom || a.Left >= b.Right || b.Left >= a.Right || b.Top >= a.Bottom);
}

// `IsBetween`: `value` lies between the two bounds inclusive, whichever of them is the larger.
constexpr bool IsBetween(Integer value, Integer bound1, Integer bound2) {
  return bound1 <= bound2 ? value >= bound1 && value <= bound2 : value >= bound2 && value <= bound1;
}

}  // namespace tervane
