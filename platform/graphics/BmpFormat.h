#pragma once
// The BMP file format: decoding a file image into plain pixel rows and encoding rows back.
//
// Decoding accepts the Windows forms met in practice: core (12-byte) and info headers (40, 52,
// 56, 64, 108 and 124 bytes); 1, 4 and 8 bits with a palette, 16 bits (5-5-5 or bit fields),
// 24 bits, and 32 bits (plain or bit fields); bottom-up and top-down rows. 32-bit images stay 32-bit, keeping their
// fourth byte (alpha, when a bit-field mask names one); every other depth becomes 24-bit.
// Compressed forms (RLE, JPEG and PNG inside BMP) are refused. Input comes from outside (skins,
// glyph files), so every size is checked against the data before anything is allocated.

#include <cstddef>
#include <vector>

#include "platform/core/Types.h"
#include "platform/graphics/GraphicErrors.h"

namespace tervane {

// Pixels as rows from the top, each row RowBytes long: 24-bit rows hold B, G, R bytes and 32-bit
// rows B, G, R, A, rows padded to 4 bytes as in a DIB.
struct TBmpImage {
  Integer Width = 0;
  Integer Height = 0;
  Integer BitsPerPixel = 24;  // 24 or 32
  std::vector<Byte> Pixels;

  Integer RowBytes() const;
  Byte* Row(Integer y) { return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes()); }
  const Byte* Row(Integer y) const {
    return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes());
  }
};

// The largest width or height accepted.
constexpr Integer MaxBmpDimension = 32767;

// Bytes per row of a DIB of `width` pixels at `bitsPerPixel`, padded to 4 bytes.
Integer BmpRowBytes(Integer width, Integer bitsPerPixel);

// Raises EInvalidGraphic for anything that is not a readable BMP.
TBmpImage DecodeBmp(const Byte* data, std::size_t size);
// A complete BMP file (bottom-up rows, 40-byte header, no compression) for a 24 or 32-bit image.
std::vector<Byte> EncodeBmp(const TBmpImage& image);

}  // namespace tervane
