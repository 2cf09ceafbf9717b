/*
 * Reads, fills and blends 32-bit pixels through raw row addresses. Attach stores the address of
 * row 0 and the signed distance to row 1, and later calls compute addresses from these. Attach
 * must therefore succeed first, and again whenever the bitmap's pixel memory is replaced.
 */
#include "skin/engine/pixels/FastPixels.h"

#include <algorithm>

namespace tervane {

void FillPixelRun(Byte* start, Integer count, TPixel32 pixel) {
  for (Integer i = 0; i < count; ++i) StorePixel(start + 4 * static_cast<NativeInt>(i), pixel);
}

// TacFast32

bool TacFast32::Attach(TDib& bitmap) {
  // Cleared before the test, so a failed Attach on a reused object leaves Width 0, and FillRect,
  // which clips to it, writes nothing.
  width_ = 0;
  if (bitmap.PixelFormat() != pf32bit || bitmap.Height() < 2 || bitmap.Width() < 1) return false;
  bitmap_ = &bitmap;
  width_ = bitmap.Width();
  height_ = bitmap.Height();
  firstLine_ = bitmap.ScanLine(0);
  lineDelta_ = bitmap.ScanLine(1) - firstLine_;
  return true;
}

TColor TacFast32::GetPixel(Integer x, Integer y) const {
  return static_cast<TColor>(ExchangeRedBlue(LoadPixel(At(x, y))));
}

void TacFast32::SetPixel(Integer x, Integer y, TColor colour) {
  StorePixel(At(x, y), ExchangeRedBlue(static_cast<LongWord>(colour)));
}

void TacFast32::FillRect(const TRect& rect, TPixel32 pixel) {
  const TRect clipped = Intersection(rect, Rect(0, 0, width_, height_));
  if (clipped.IsEmpty()) return;
  // Forces alpha to 255 whatever the caller passed in the top byte.
  pixel |= 0xFF000000u;
  for (Integer y = clipped.Top; y < clipped.Bottom; ++y) FillPixelRun(At(clipped.Left, y), clipped.Width(), pixel);
}

// TacFastSum32

bool TacFastSum32::Attach(TDib& source, TDib& target) {
  for (const TDib* bitmap : {&source, &target})
    if (bitmap->PixelFormat() != pf32bit || bitmap->Width() < 2 || bitmap->Height() < 2) return false;
  source_ = &source;
  target_ = &target;
  width_ = std::min(source.Width(), target.Width());
  height_ = std::min(source.Height(), target.Height());
  sourceFirstLine_ = source.ScanLine(0);
  targetFirstLine_ = target.ScanLine(0);
  sourceLineDelta_ = source.ScanLine(1) - sourceFirstLine_;
  targetLineDelta_ = target.ScanLine(1) - targetFirstLine_;
  return true;
}

void TacFastSum32::Blend() {
  if (!source_ || !target_) return;
  // Source column = x + dx, source row = y + dy.
  const Integer dx = SourceRect.Left - TargetRect.Left;
  // Rows are matched at the bottom edges: target bottom 30 and source bottom 12 give dy = -18, so
  // target row 29 reads source row 11.
  const Integer dy = SourceRect.Bottom - TargetRect.Bottom;
  // The -dx limit keeps x + dx at 0 or above, and the matching limit on the right keeps it below
  // the source's width.
  const Integer left = std::max({TargetRect.Left, 0, -dx});
  const Integer right = std::min({TargetRect.Right, target_->Width(), source_->Width() - dx});
  const Integer top = std::max({TargetRect.Top, 0, -dy});
  const Integer bottom = std::min({TargetRect.Bottom, target_->Height(), source_->Height() - dy});
  const unsigned alpha = Alpha;
  for (Integer y = bottom - 1; y >= top; --y) {
    Byte* targetRow = targetFirstLine_ + y * targetLineDelta_;
    const Byte* sourceRow = sourceFirstLine_ + (y + dy) * sourceLineDelta_;
    for (Integer x = right - 1; x >= left; --x) {
      Byte* t = targetRow + 4 * static_cast<NativeInt>(x);
      const Byte* s = sourceRow + 4 * static_cast<NativeInt>(x + dx);
      // With t = 200, s = 100 and alpha 128 this is 38427 >> 8 = 150. The largest sum, 65152,
      // gives 254, so the cast never cuts.
      for (int i = 3; i >= 0; --i) t[i] = static_cast<Byte>((t[i] * alpha + s[i] * (255 - alpha) + 127) >> 8);
    }
  }
}

}  // namespace tervane
