/*
 * Creates bitmaps and changes rectangles of 32-bit ones in place. FillFrame32 builds a border from
 * four FillBitmapRect32 calls, which write opaque pixels, while SetRectOpacity touches alpha
 * alone. Bitmaps of other formats pass through the filling and opacity functions unchanged.
 */
#include "skin/engine/pixels/Bitmap32.h"

#include <algorithm>

#include "skin/engine/pixels/FastPixels.h"

namespace tervane {

std::unique_ptr<TDib> CreateBitmap32(Integer width, Integer height) {
  return std::make_unique<TDib>(width, height, pf32bit);
}

std::unique_ptr<TDib> CreateBitmapLike(const TDib& bitmap) {
  return std::make_unique<TDib>(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat());
}

void FillBitmapRect32(TDib& bitmap, const TRect& rect, TColor colour) {
  if (!Is32Bit(bitmap)) return;
  const TPixel32 pixel = OpaquePixel(colour);
  if (bitmap.Height() == 1) {
    if (rect.Top != 0) return;
    const Integer left = std::max(rect.Left, 0);
    const Integer right = std::min(rect.Right, bitmap.Width());
    FillPixelRun(bitmap.ScanLine(0) + 4 * static_cast<NativeInt>(left), right - left, pixel);
    return;
  }
  TacFast32 fast;
  if (fast.Attach(bitmap)) fast.FillRect(rect, pixel);
}

// The strips share no pixel while the widths fit the rect. For 0,0,10,8 and widths of 1, the top
// takes row 0, the left column rows 1 to 7, the bottom row 7 from x 1, and the right column rows 1
// to 6.
void FillFrame32(TDib& bitmap, const TRect& rect, Integer left, TColor colour, Integer bottom, Integer right,
                 Integer top) {
  FillBitmapRect32(bitmap, Rect(rect.Left, rect.Top, rect.Right, rect.Top + top), colour);
  FillBitmapRect32(bitmap, Rect(rect.Left, rect.Top + top, rect.Left + left, rect.Bottom), colour);
  FillBitmapRect32(bitmap, Rect(rect.Left + left, rect.Bottom - bottom, rect.Right, rect.Bottom), colour);
  FillBitmapRect32(bitmap, Rect(rect.Right - right, rect.Top + top, rect.Right, rect.Bottom - bottom), colour);
}

void SetRectOpacity(TDib& bitmap, const TRect& rect, Byte alpha, bool keepKey) {
  if (!Is32Bit(bitmap)) return;
  const TRect clipped = Intersection(rect, Rect(0, 0, bitmap.Width(), bitmap.Height()));
  for (Integer y = clipped.Top; y < clipped.Bottom; ++y) {
    Byte* row = bitmap.ScanLine(y);
    for (Integer x = clipped.Left; x < clipped.Right; ++x) {
      Byte* pixel = row + 4 * static_cast<NativeInt>(x);
      // A key pixel given another alpha would no longer equal KeyPixel.
      if (keepKey && LoadPixel(pixel) == KeyPixel) continue;
      pixel[3] = alpha;
    }
  }
}

}  // namespace tervane
