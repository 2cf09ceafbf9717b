#pragma once
// The flat test skin's colours as a window's pixels and its frame cache hold them.

#include "platform/core/Win32.h"
#include "platform/graphics/Dib.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {

inline COLORREF ColourOf(flat_skin::Rgb rgb) { return RGB(rgb.R, rgb.G, rgb.B); }

// A pixel of a 32-bit frame cache (blue, green, red, alpha in memory).
inline COLORREF CachePixel(const TDib& cache, Integer x, Integer y) {
  const Byte* p = cache.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

}  // namespace tervane::test
