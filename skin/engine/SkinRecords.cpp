/*
 * Splits a mask's source rectangle into the size of one cell, with whole division that drops
 * remainders.
 */
#include "skin/engine/SkinRecords.h"

namespace tervane {

Integer MaskFrameWidth(const TsMaskData& mask) {
  const Integer width = mask.SourceRect.Width();
  switch (mask.FrameCount) {
    case 0: return 0;
    case 1: return width;
    // Negated as unsigned, since negating the smallest Integer as signed would overflow.
    case -1: return static_cast<Integer>(0u - static_cast<LongWord>(width));
    default: return width / mask.FrameCount;
  }
}

Integer MaskFrameHeight(const TsMaskData& mask) {
  const Integer height = mask.SourceRect.Height();
  // The divisor is MaskLayout + 1, so -1 is caught before it divides by zero.
  switch (mask.MaskLayout) {
    case -1: return 0;
    case 0: return height;
    case -2: return static_cast<Integer>(0u - static_cast<LongWord>(height));
    default: return height / (mask.MaskLayout + 1);
  }
}

}  // namespace tervane
