/*
 * Builds a normalised Gaussian kernel and runs it over an 8-bit bitmap, along the rows and then
 * along the columns. Two line passes are enough because a two-dimensional Gaussian is the product
 * of one factor per axis. BlurBitmap8 makes the kernel once, and both passes share it and one
 * scratch buffer.
 */
#include "skin/engine/filters/GaussBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tervane {

void MakeGaussKernel(TGaussKernel& kernel, Integer numerator, Integer denominator, double sigma) {
  constexpr Integer Max = TGaussKernel::MaxRadius;
  auto& weights = kernel.Weights;
  // Not `sigma <= 0`: a NaN must take this path too, or every weight would be NaN.
  if (!(sigma > 0.0) || denominator <= 0) {
    weights.fill(0.0f);
    weights[Max] = 1.0f;
    kernel.Radius = 1;
    return;
  }
  double sum = 0.0;
  for (Integer i = 0; i <= 2 * Max; ++i) {
    const double x = (i - Max) / sigma;
    weights[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-x * x / 2.0));
    sum += weights[static_cast<std::size_t>(i)];
  }
  for (float& weight : weights) weight = static_cast<float>(weight / sum);

  const double limit = static_cast<double>(numerator) / (2.0 * denominator);
  Integer radius = Max;
  double cut = 0.0;
  // The test comes before the addition, so the pair that carries cut up to the limit is dropped as
  // well. For 1 and 255 the limit is 1/510, about 0.002. Stopping at radius 1 keeps at least the
  // nearest neighbours.
  while (cut < limit && radius > 1) {
    cut += kernel.Weight(radius) + kernel.Weight(-radius);
    --radius;
  }
  kernel.Radius = radius;

  sum = 0.0;
  // The dropped tails took some weight with them; without this second division a flat area would
  // darken.
  for (Integer k = -radius; k <= radius; ++k) sum += kernel.Weight(k);
  for (Integer k = -radius; k <= radius; ++k) {
    auto& weight = weights[static_cast<std::size_t>(k + Max)];
    weight = static_cast<float>(weight / sum);
  }
}

void BlurLine(Byte* data, Integer last, const TGaussKernel& kernel, Byte* buffer) {
  if (last < 0) return;
  const Integer radius = std::clamp(kernel.Radius, Integer{0}, TGaussKernel::MaxRadius);
  for (Integer i = 0; i <= last; ++i) {
    double sum = 0.0;
    for (Integer k = -radius; k <= radius; ++k) sum += kernel.Weight(k) * data[std::clamp(i - k, Integer{0}, last)];
    // The result goes to buffer, not data, because later positions still need the unblurred
    // neighbours.
    buffer[i] = sum >= 255.0 ? Byte{255} : sum < 0.0 ? Byte{0} : static_cast<Byte>(sum);
  }
  std::copy(buffer, buffer + last + 1, data);
}

void BlurBitmap8(TDib& bitmap, double sigma) {
  if (bitmap.PixelFormat() != pf8bit || bitmap.Empty() || !(sigma > 0.0)) return;
  TGaussKernel kernel;
  MakeGaussKernel(kernel, 1, 255, sigma);
  const Integer width = bitmap.Width(), height = bitmap.Height();
  std::vector<Byte> buffer(static_cast<std::size_t>(std::max(width, height)));
  for (Integer y = 0; y < height; ++y) BlurLine(bitmap.ScanLine(y), width - 1, kernel, buffer.data());
  std::vector<Byte> column(static_cast<std::size_t>(height));
  for (Integer x = 0; x < width; ++x) {
    // The pixels of a column lie a row apart, while BlurLine needs consecutive bytes, so each
    // column is copied out and back.
    for (Integer y = 0; y < height; ++y) column[static_cast<std::size_t>(y)] = bitmap.ScanLine(y)[x];
    BlurLine(column.data(), height - 1, kernel, buffer.data());
    for (Integer y = 0; y < height; ++y) bitmap.ScanLine(y)[x] = column[static_cast<std::size_t>(y)];
  }
}

}  // namespace tervane
