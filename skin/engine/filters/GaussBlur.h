#pragma once
// The Gaussian blur of 8-bit masks (the glow around skinned text): a kernel cut where its dropped
// tails fall below half a grey level, applied to every row and then every column.

#include <array>

#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// Weights for offsets −100 to 100 (index offset + 100) and the effective radius (1 to 100); the
// weights from −Radius to Radius sum to 1.
struct TGaussKernel {
  static constexpr Integer MaxRadius = 100;
  std::array<float, 2 * MaxRadius + 1> Weights{};
  Integer Radius = 1;

  float Weight(Integer offset) const { return Weights[static_cast<std::size_t>(offset + MaxRadius)]; }
};

// Fills the kernel for `sigma`, cutting the tails while their sum stays below
// numerator / (2 × denominator). A sigma that is not above 0 (or a denominator that is not above 0)
// gives the identity kernel: weight 1 at offset 0, radius 1.
void MakeGaussKernel(TGaussKernel& kernel, Integer numerator, Integer denominator, double sigma);

// Convolves data[0..last] with the kernel, the edge bytes repeating beyond the ends; results are
// truncated and kept within 0..255. buffer must hold last + 1 bytes; the result ends in data.
void BlurLine(Byte* data, Integer last, const TGaussKernel& kernel, Byte* buffer);

// Blurs an 8-bit bitmap in place, rows first, then columns. Bitmaps of another format, empty ones
// and a sigma that is not above 0 are left unchanged.
void BlurBitmap8(TDib& bitmap, double sigma);

}  // namespace tervane
