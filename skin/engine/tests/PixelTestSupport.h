#pragma once
// Helpers of the painter tests: bitmaps built from pixel lists in either row order, pixels read
// back by position, and PNG pictures of test results written under the build tree for looking at.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane::testing {

// Both row orders, for tests that must give the same pixels on each.
inline constexpr TRowOrder BothRowOrders[] = {TRowOrder::TopDown, TRowOrder::BottomUp};

// A 32-bit bitmap with every pixel `fill`.
TDib FilledBitmap(Integer width, Integer height, TPixel32 fill, TRowOrder order = TRowOrder::TopDown);
// A 32-bit bitmap from pixels listed row by row from the top.
TDib BitmapOf(Integer width, Integer height, std::initializer_list<TPixel32> pixels,
              TRowOrder order = TRowOrder::TopDown);
// A 32-bit bitmap whose every pixel differs: blue = x * 16 + y, green = y * 16 + x, red 200 - x - y,
// alpha 100 + x + y (for sizes up to 16 × 16).
TDib PatternBitmap(Integer width, Integer height, TRowOrder order = TRowOrder::TopDown);

TPixel32 PixelOf(const TDib& bitmap, Integer x, Integer y);
void SetPixelOf(TDib& bitmap, Integer x, Integer y, TPixel32 pixel);
// The pixels row by row from the top, whatever the row order.
std::vector<TPixel32> PixelsOf(const TDib& bitmap);

// Where the pixels a test picks lie: their bounding columns and rows and how many there are.
struct TPixelBox {
  Integer Left = 1 << 20, Top = 1 << 20, Right = -1, Bottom = -1, Count = 0;
};
TPixelBox BoxWhere(const TDib& bitmap, const std::function<bool(TPixel32)>& holds);

// 0xAARRGGBB as text, for failure messages.
std::string PixelText(TPixel32 pixel);

// Writes the bitmap as an RGBA PNG file "dumps/<name>.png" in the working directory (the test's
// build folder under ctest). Alpha is made opaque unless keepAlpha, so that pictures of colour
// results are visible whatever their alpha bytes.
void WritePngDump(const std::string& name, const TDib& bitmap, bool keepAlpha = false);

}  // namespace tervane::testing
