/*
 * Resizes a bitmap in two passes: rows from the source to a temporary of the target's width, then
 * columns from the temporary to the result. For each pass TResampleWeights works out once which
 * source samples feed each target index, and ResampleRow only multiplies and adds. The same row
 * function serves the columns, because the offsets and the output step are then row distances.
 */
#include "skin/engine/filters/Resample.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Exceptions.h"
#include "skin/engine/filters/ResampleFilters.h"

namespace tervane {
namespace {

// Mirrors an index that fell beyond an end back into 0 .. size − 1; a support wider than the source
// can mirror past the other end, which is held there.
Integer MirrorIndex(Integer j, Integer size) {
  // With size 10, -1 becomes 1, so the first sample is not repeated, while 10 becomes 9, so the
  // last one is. With size 2, -5 becomes 5, then -2, and the clamp holds it at 0.
  if (j < 0) j = -j;
  if (j >= size) j = 2 * size - 1 - j;
  return std::clamp(j, Integer{0}, size - 1);
}

Byte Channel(std::int64_t sum) {
  if (sum < 0) return 0;
  // 0xFF0000 is 255 in 16.16 fixed point. Larger sums are held at 255, since past 0xFFFFFF the
  // cast to Byte would wrap.
  if (sum < 0xFF0001) return static_cast<Byte>(sum >> 16);
  return 255;
}

}  // namespace

TResampleWeights::TResampleWeights(Integer targetSize, Integer sourceSize, Integer stride, Integer filter) {
  targetSize = std::max(targetSize, Integer{0});
  starts_.reserve(static_cast<std::size_t>(targetSize) + 1);
  starts_.push_back(0);
  if (sourceSize <= 0) {
    starts_.resize(static_cast<std::size_t>(targetSize) + 1, 0);
    return;
  }
  const float radius = ResampleFilterRadius(filter);
  // When shrinking, the filter is widened over the source: from 100 to 50 the scale is 0.5, and a
  // triangle of radius 1 reaches 2 source pixels each way. Enlarging keeps the filter's own width.
  const float scale = targetSize < sourceSize ? static_cast<float>(targetSize) / static_cast<float>(sourceSize) : 1.0f;
  const float support = radius / scale;
  entries_.reserve(static_cast<std::size_t>(targetSize) * static_cast<std::size_t>(2 * support + 1));
  for (Integer i = 0; i < targetSize; ++i) {
    const float centre = static_cast<float>(sourceSize) * static_cast<float>(i) / static_cast<float>(targetSize);
    const auto first = static_cast<Integer>(std::floor(centre - support));
    const auto last = static_cast<Integer>(std::ceil(centre + support));
    for (Integer j = first; j <= last; ++j) {
      const float distance = (centre - static_cast<float>(j)) * scale;
      if (std::fabs(distance) >= radius) continue;
      const double weight = ResampleFilterWeight(filter, distance);
      if (weight == 0.0) continue;
      // Multiplying by scale makes up for the extra samples. In the 100 to 50 case the triangle
      // weighs 0.5, 1 and 0.5, stored as 16384, 32768 and 16384, which add up to 65536, or 1.0.
      entries_.push_back({MirrorIndex(j, sourceSize) * stride,
                          static_cast<std::int32_t>(std::lround(weight * scale * 65536.0))});
    }
    starts_.push_back(entries_.size());
  }
}

void ResampleRow(Integer channels, std::ptrdiff_t step, Byte* output, const Byte* input,
                 const TResampleWeights& lists, Integer count) {
  count = std::min(count, lists.Count());
  for (Integer i = 0; i < count; ++i, output += step) {
    std::int64_t sums[4] = {0, 0, 0, 0};
    for (auto c = lists.begin(i); c != lists.end(i); ++c)
      for (Integer k = 0; k < channels; ++k) sums[k] += std::int64_t{c->Weight} * input[c->Offset + k];
    for (Integer k = 0; k < channels; ++k) output[k] = Channel(sums[k]);
  }
}

void ResampleBitmap(TDib& source, TDib& target, Integer width, Integer filter, Integer height) {
  if (height <= 0 || width <= 0) return;
  if (source.Width() < 2 || source.Height() < 2) throw Exception("Source bitmap is too small");
  if (width == source.Width() && height == source.Height()) {
    if (&source != &target) target = source;
    return;
  }
  const TPixelFormat format = source.PixelFormat() == pf32bit ? pf32bit : pf24bit;
  source.SetPixelFormat(format);
  const Integer stride = format == pf32bit ? 4 : 3;
  const Integer sourceHeight = source.Height();

  // Horizontal pass: each row of the temporary from the same source row.
  TDib temporary(width, sourceHeight, format);
  {
    const TResampleWeights lists(width, source.Width(), stride, filter);
    for (Integer y = 0; y < sourceHeight; ++y)
      ResampleRow(stride, stride, temporary.ScanLine(y), source.ScanLine(y), lists, width);
  }

  // Vertical pass: each target column from the same temporary column. The rows of a TDib lie a
  // constant distance apart in either order, so the offsets run from row 0 with that distance.
  TDib result(width, height, format);
  // Negative when the rows are stored bottom-up, which makes the offsets in the lists negative
  // too.
  const std::ptrdiff_t lineDistance = sourceHeight > 1 ? temporary.ScanLine(1) - temporary.ScanLine(0) : 0;
  const std::ptrdiff_t targetDistance = height > 1 ? result.ScanLine(1) - result.ScanLine(0) : 0;
  const TResampleWeights lists(height, sourceHeight, static_cast<Integer>(lineDistance), filter);
  for (Integer x = 0; x < width; ++x)
    ResampleRow(stride, targetDistance, result.ScanLine(0) + x * stride, temporary.ScanLine(0) + x * stride, lists,
                height);
  // The target is assigned last, so it may be the same bitmap as the source.
  target = std::move(result);
}

}  // namespace tervane
