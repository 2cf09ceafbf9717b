#pragma once
// Direct pixel access to 32-bit bitmaps: TacFast32 for one bitmap, TacFastSum32 for blending a
// source into a target. Both walk rows by the distance from row 0 to row 1, which is negative for
// a bottom-up bitmap, so they need bitmaps of at least two rows.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

// Writes `pixel` count times from `start` on; a count of 0 or below writes nothing. The caller
// keeps the run inside its row.
void FillPixelRun(Byte* start, Integer count, TPixel32 pixel);

class TacFast32 {
 public:
  // False (with Width 0) for a bitmap under 2 rows or 1 column, or one that is not 32-bit.
  bool Attach(TDib& bitmap);

  TDib* Bitmap() const { return bitmap_; }
  Integer Width() const { return width_; }
  Integer Height() const { return height_; }
  NativeInt LineDelta() const { return lineDelta_; }
  Byte* FirstLine() const { return firstLine_; }

  // The pixel as a colour value (red and blue exchanged, alpha byte kept). No range check: the
  // caller checks x and y against Width and Height.
  TColor GetPixel(Integer x, Integer y) const;
  // Stores the colour as a pixel, byte 3 of the colour as alpha. No range check.
  void SetPixel(Integer x, Integer y, TColor colour);
  // Writes the pixel with alpha 255 over the rectangle (right and bottom exclusive), clipped to
  // the bitmap; an empty rectangle writes nothing.
  void FillRect(const TRect& rect, TPixel32 pixel);

 private:
  Byte* At(Integer x, Integer y) const { return firstLine_ + y * lineDelta_ + 4 * static_cast<NativeInt>(x); }

  TDib* bitmap_ = nullptr;
  Integer width_ = 0;
  Integer height_ = 0;
  NativeInt lineDelta_ = 0;
  Byte* firstLine_ = nullptr;
};

class TacFastSum32 {
 public:
  // False unless both bitmaps are 32-bit and at least 2 × 2.
  bool Attach(TDib& source, TDib& target);

  Integer Width() const { return width_; }
  Integer Height() const { return height_; }

  // Blends the source rectangle into the target rectangle (both of one size, right and bottom
  // exclusive), every byte alpha included: t = (t × Alpha + s × (255 − Alpha) + 127) >> 8, so
  // Alpha is the target's weight and the divisor is 256 (a source 255 under Alpha 0 gives 254).
  // Rows go from the bottom up and pixels from right to left, the source row counted from the
  // rectangles' bottom edges. Pixels whose target or source lies outside its bitmap are skipped.
  void Blend();

  Byte Alpha = 0;
  TRect TargetRect;
  TRect SourceRect;

 private:
  TDib* source_ = nullptr;
  TDib* target_ = nullptr;
  Integer width_ = 0;
  Integer height_ = 0;
  Byte* sourceFirstLine_ = nullptr;
  Byte* targetFirstLine_ = nullptr;
  NativeInt sourceLineDelta_ = 0;
  NativeInt targetLineDelta_ = 0;
};

}  // namespace tervane
