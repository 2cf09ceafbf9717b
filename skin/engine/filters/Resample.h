#pragma once
// The two-pass filtered resize of 24- and 32-bit bitmaps: contributor lists with 16.16 weights,
// built once per pass, then rows and columns on integer arithmetic only.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// One source sample of a target pixel: its byte offset along the line (source index × stride) and
// its weight in 16.16 fixed point.
struct TResampleContributor {
  Integer Offset = 0;
  std::int32_t Weight = 0;
};

// The contributor lists of one pass, one per target index, kept in one block.
class TResampleWeights {
 public:
  // Builds the lists for `targetSize` pixels from `sourceSize` (no half-pixel offset: target i is
  // centred on source sourceSize × i / targetSize). Samples beyond either end of the source are
  // mirrored back into it and, for a support wider than the source, held to its ends, so that every
  // offset lies within 0 .. (sourceSize − 1) × stride.
  TResampleWeights(Integer targetSize, Integer sourceSize, Integer stride, Integer filter);

  Integer Count() const { return static_cast<Integer>(starts_.size()) - 1; }
  const TResampleContributor* begin(Integer target) const { return entries_.data() + starts_[Index(target)]; }
  const TResampleContributor* end(Integer target) const { return entries_.data() + starts_[Index(target) + 1]; }

 private:
  static std::size_t Index(Integer target) { return static_cast<std::size_t>(target); }

  std::vector<TResampleContributor> entries_;
  std::vector<std::size_t> starts_;
};

// Computes `count` output pixels of `channels` bytes each (3: blue, green, red; 4: and alpha), the
// next output pixel lying `step` bytes further on, from the input line through the lists. A channel
// is 0 for a negative sum, 255 from 0xFF0001 on, otherwise the sum shifted right by 16.
void ResampleRow(Integer channels, std::ptrdiff_t step, Byte* output, const Byte* input,
                 const TResampleWeights& lists, Integer count);

// Resizes source into a target of width × height with the filter. The working format is pf32bit for
// a pf32bit source and pf24bit otherwise; a source of another format is converted in place (it is
// changed). height 0 (or width 0) does nothing; the same size assigns the source to the target.
// Raises Exception("Source bitmap is too small") for a source narrower or lower than 2 pixels,
// leaving the target unchanged.
void ResampleBitmap(TDib& source, TDib& target, Integer width, Integer filter, Integer height);

}  // namespace tervane
