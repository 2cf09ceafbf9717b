#pragma once
// Colours and pixels of the skin engine's 32-bit bitmaps.
//
// A pixel is 4 bytes in memory order blue, green, red, alpha; read as a little-endian 32-bit value
// it is 0xAARRGGBB. A colour value (TColor) is 0x00BBGGRR, red in the low byte; ExchangeRedBlue
// turns one into the other. The key colour 0xFF00FF (magenta) marks the transparent pixels of skin
// images, where a pixel equal to 0x00FF00FF (magenta with alpha 0) is transparent; as a colour
// argument it means "no colour".

#include <cstring>

#include "platform/core/Types.h"
#include "platform/graphics/Colors.h"

namespace tervane {

using TPixel32 = LongWord;

constexpr TColor KeyColour = 0xFF00FF;
constexpr TPixel32 KeyPixel = 0x00FF00FF;

// Swaps bytes 0 and 2, keeps bytes 1 and 3; used in both directions.
constexpr LongWord ExchangeRedBlue(LongWord value) {
  return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}

// The pixel of an RGB colour with alpha 255.
constexpr TPixel32 OpaquePixel(TColor colour) { return ExchangeRedBlue(static_cast<LongWord>(colour)) | 0xFF000000u; }

// Pixels are read and written through memcpy: the rows are bytes.
inline TPixel32 LoadPixel(const Byte* at) {
  TPixel32 pixel;
  std::memcpy(&pixel, at, sizeof pixel);
  return pixel;
}
inline void StorePixel(Byte* at, TPixel32 pixel) { std::memcpy(at, &pixel, sizeof pixel); }

// For each of bytes 0, 1 and 2: Round(a × ratio + b × (1 − ratio)), a tie to the even neighbour;
// byte 3 is a's. Works on colour values and pixels alike; a ratio outside 0..1 gives channels
// limited to 0..255.
LongWord BlendColours(LongWord a, LongWord b, double ratio);

}  // namespace tervane
