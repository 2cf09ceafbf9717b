#pragma once
// Creation of the 32-bit bitmaps that every cache and temporary image of the skin engine uses, and
// the opaque fills on them. Rectangles exclude their right and bottom edges and are clipped to the
// bitmap; bitmaps that are not 32-bit are left alone.

#include <memory>

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// A new pf32bit bitmap (a DIB section under Windows) of the given size; the caller owns it.
std::unique_ptr<TDib> CreateBitmap32(Integer width, Integer height);
// A new bitmap with the width, height and pixel format of `bitmap`; the pixels are not copied.
std::unique_ptr<TDib> CreateBitmapLike(const TDib& bitmap);

// Fills the rectangle with the RGB colour as opaque pixels (alpha 255). A bitmap one row high is
// filled over the rectangle's columns when rect.Top is 0; taller ones go through TacFast32.
void FillBitmapRect32(TDib& bitmap, const TRect& rect, TColor colour);
// Four bands of FillBitmapRect32, in this order: top (top high), left (left wide, below the top
// band), bottom (bottom high, right of the left band), right (right wide, between top and bottom).
void FillFrame32(TDib& bitmap, const TRect& rect, Integer left, TColor colour, Integer bottom, Integer right,
                 Integer top);
// Sets the alpha byte of every pixel of the rectangle; with keepKey, pixels equal to 0x00FF00FF
// keep theirs. A negative width or height counts as 0.
void SetRectOpacity(TDib& bitmap, const TRect& rect, Byte alpha, bool keepKey);

// True for a bitmap whose pixels the 32-bit primitives may touch.
inline bool Is32Bit(const TDib& bitmap) { return bitmap.PixelFormat() == pf32bit && !bitmap.Empty(); }

}  // namespace tervane
