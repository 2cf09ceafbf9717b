/*
 * Computes row counts and offsets from plain screen coordinates and moves nothing itself; both
 * axes of a move share one helper.
 */
#include "launcher/ScreenFit.h"

#include <algorithm>

namespace tervane {

namespace {

// The shift along one axis that brings [low, high) inside [areaLow, areaHigh), the low edge first.
Integer ShiftInto(Integer low, Integer high, Integer areaLow, Integer areaHigh) {
  Integer shift = 0;
  if (high > areaHigh) shift = areaHigh - high;
  // Tested last so that the low edge wins: [-10, 120) in [0, 100) first gets -20, then 10.
  if (low + shift < areaLow) shift = areaLow - low;
  return shift;
}

}  // namespace

Integer DropDownRowsThatFit(Integer count, Integer boxTop, Integer boxBottom, Integer areaTop, Integer areaBottom,
                            Integer rowHeight, Integer frame) {
  if (rowHeight <= 0) return std::max<Integer>(count, 1);
  const Integer below = areaBottom - boxBottom - frame;
  const Integer above = boxTop - areaTop - frame;
  // At least 1 even when neither side has room, because clamp needs an upper bound no lower than
  // its lower one.
  const Integer fits = std::max<Integer>(std::max(below, above) / rowHeight, 1);
  return std::clamp<Integer>(count, 1, fits);
}

TPoint MoveOntoArea(const TRect& window, const TRect& area) {
  return {ShiftInto(window.Left, window.Right, area.Left, area.Right),
          ShiftInto(window.Top, window.Bottom, area.Top, area.Bottom)};
}

}  // namespace tervane
