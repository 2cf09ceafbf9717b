/*
 * Blurs the text of a picture into a byte mask and tints a picture with it. Build must run before
 * the mask is handed to ComposeShadow, which reads it through At; a mask never built has size 0
 * and tints nothing.
 */
#include "skin/engine/effects/LabelShadow.h"

#include <algorithm>

namespace tervane {

// Including 0 in both limits keeps the text itself inside the area: distance 5 and blur 2 alone
// would give 3 to 7, but the result is 0 to 7.
TacShadowReach ShadowReach(Integer distance, Integer blur) {
  return {std::min<Integer>(0, distance - blur), std::max<Integer>(0, distance + blur)};
}

void TacShadowMask::Build(const TDib& text, Integer passes) {
  width_ = text.PixelFormat() == pf32bit ? text.Width() : 0;
  height_ = width_ > 0 ? text.Height() : 0;
  const Integer stride = width_ + 2;
  cells_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_ + 2), 0);
  if (width_ == 0 || height_ == 0) return;
  auto cell = [&](Integer column, Integer row) -> Byte& {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(column)];
  };
  for (Integer pass = 0; pass < passes; ++pass) {
    for (Integer y = 0; y < height_; ++y) {
      const Byte* row = text.ScanLine(y);
      for (Integer x = 0; x < width_; ++x)
        if (row[4 * x] != 0) cell(x + 1, y + 1) = 255;  // byte 0 of a pixel is its blue
    }
    for (Integer row = 1; row <= height_; ++row)
      for (Integer column = 1; column <= width_; ++column) {
        // The cell's own value is not part of the average. A lone text pixel leaves 63 above it
        // and to its left in the first pass, then becomes (63 + 63) >> 2 = 31 itself.
        const Integer sum = cell(column, row - 1) + cell(column, row + 1) + cell(column - 1, row) + cell(column + 1, row);
        cell(column, row) = static_cast<Byte>(sum >> 2);
      }
  }
}

Byte TacShadowMask::At(Integer x, Integer y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return cells_[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(width_ + 2) + static_cast<std::size_t>(x + 1)];
}

void ComposeShadow(TDib& picture, const TacShadowMask& mask, TColor shadow) {
  if (picture.PixelFormat() != pf32bit) return;
  // Pixel bytes are blue, green, red, alpha.
  const Integer channels[3] = {BlueOf(shadow), GreenOf(shadow), RedOf(shadow)};
  const Integer width = std::min(picture.Width(), mask.Width());
  const Integer height = std::min(picture.Height(), mask.Height());
  for (Integer y = 0; y < height; ++y) {
    Byte* row = picture.ScanLine(y);
    for (Integer x = 0; x < width; ++x) {
      const Integer a = mask.At(x, y);
      Byte* pixel = row + 4 * x;
      // The weights add up to 255 but the shift divides by 256, so a channel of 200 under mask
      // value 0 becomes 199.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<Byte>((pixel[c] * (255 - a) + channels[c] * a) >> 8);
    }
  }
}

}  // namespace tervane
