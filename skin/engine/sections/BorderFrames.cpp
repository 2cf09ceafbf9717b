/*
 * Fills the key-coloured corner pixels of a control's cached border with what lies behind the
 * control, and does the rectangle arithmetic for its frames. PaintCornersOverParent finds the
 * state's frame in the mask image and passes its four corners to CopyCorner, which clips them and
 * writes the pixels. The image serves only as a stencil: its key pixels select the cache pixels to
 * change, while the new colour comes from the parent's answer. Nothing is kept between calls.
 */
#include "skin/engine/sections/BorderFrames.h"

#include <algorithm>

#include "skin/engine/pixels/FastPixels.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// One corner: sourceRect in the image, its top-left target in the cache.
void CopyCorner(TDib& cache, const TDib& image, TRect source, TPoint target, const TsBackgroundQuery& answer,
                bool keepAlpha) {
  // The copied size is the smaller of source and target, limited to both bitmaps; negative
  // edges move both.
  if (target.X < 0) {
    source.Left -= target.X;
    target.X = 0;
  }
  if (target.Y < 0) {
    source.Top -= target.Y;
    target.Y = 0;
  }
  // Runs after the target shift, which may already have used up part of a negative source edge:
  // target.X -3 with source.Left -5 gives 0 and -2 above, then 2 and 0 here.
  if (source.Left < 0) {
    target.X -= source.Left;
    source.Left = 0;
  }
  if (source.Top < 0) {
    target.Y -= source.Top;
    source.Top = 0;
  }
  const Integer columns =
      std::min({source.Width(), image.Width() - source.Left, cache.Width() - target.X});
  const Integer rows = std::min({source.Height(), image.Height() - source.Top, cache.Height() - target.Y});
  if (columns <= 0 || rows <= 0) return;
  const TDib* parent = answer.Kind == bqBitmap && answer.Bmp != nullptr && answer.Bmp->PixelFormat() == pf32bit
                           ? answer.Bmp
                           : nullptr;
  // Without this return, a bitmap answer that has no 32-bit bitmap would fall through to the
  // colour path and paint answer.Color.
  if (answer.Kind == bqBitmap && parent == nullptr) return;
  const TPixel32 colourPixel = ExchangeRedBlue(static_cast<LongWord>(ColorToRGB(answer.Color)));
  for (Integer row = 0; row < rows; ++row) {
    const Byte* from = image.ScanLine(source.Top + row) + 4 * static_cast<NativeInt>(source.Left);
    Byte* to = cache.ScanLine(target.Y + row) + 4 * static_cast<NativeInt>(target.X);
    for (Integer column = 0; column < columns; ++column) {
      if (LoadPixel(from + 4 * static_cast<NativeInt>(column)) != KeyPixel) continue;
      Byte* pixel = to + 4 * static_cast<NativeInt>(column);
      TPixel32 behind = colourPixel;
      if (parent != nullptr) {
        const Integer px = answer.X + target.X + column, py = answer.Y + target.Y + row;
        // px grows with the column and py is fixed for the row, so past the right or bottom edge
        // no later column can hit the parent. Left of it a later column still can, hence continue.
        if (px >= parent->Width() || py >= parent->Height()) break;
        if (px < 0 || py < 0) continue;
        behind = LoadPixel(parent->ScanLine(py) + 4 * static_cast<NativeInt>(px));
      }
      const TPixel32 alpha = keepAlpha ? (LoadPixel(pixel) & 0xFF000000u) : 0u;
      StorePixel(pixel, (behind & 0x00FFFFFFu) | alpha);
    }
  }
}

}  // namespace

// Each side is capped so that it never exceeds the space between the two borders. With width 12,
// borders 3 and 5 and an extra frame of 10, the left side is min(10, 12 - 5) - 3 = 4.
TRect ExtraFrameInsideBorders(Integer width, Integer height, Integer extraWidth, const TRect& borders) {
  const auto inside = [extraWidth](Integer size, Integer farBorder, Integer nearBorder) {
    return std::max(std::min(extraWidth, size - farBorder) - nearBorder, 0);
  };
  return Rect(inside(width, borders.Right, borders.Left), inside(height, borders.Bottom, borders.Top),
              inside(width, borders.Left, borders.Right), inside(height, borders.Top, borders.Bottom));
}

TRect ShrinkWithoutReversing(const TRect& rect, Integer width) {
  TRect r = Rect(rect.Left + width, rect.Top + width, rect.Right - width, rect.Bottom - width);
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

TRect MaskBorderWidths(const TsMaskData& mask) {
  return Rect(mask.BorderLeft, mask.BorderTop, mask.BorderRight, mask.BorderBottom);
}

void PaintCornersOverParent(TDib& cache, Integer width, Integer height, const TsMaskData& mask, const TDib& image,
                            Integer state, const TsBackgroundQuery& answer) {
  if (cache.PixelFormat() != pf32bit || cache.Empty() || image.PixelFormat() != pf32bit || image.Empty()) return;
  TsMaskData geometry;
  geometry.SourceRect = mask.SourceRect;
  geometry.FrameCount = mask.FrameCount;
  geometry.MaskLayout = mask.MaskLayout;
  geometry.BorderWidth = mask.BorderWidth;
  geometry.BorderLeft = mask.BorderLeft;
  geometry.BorderTop = mask.BorderTop;
  geometry.BorderRight = mask.BorderRight;
  geometry.BorderBottom = mask.BorderBottom;
  // Must come before the frame size is measured, since that reads geometry. Layout 1 also makes
  // keepAlpha true below.
  if (mask.Image && mask.FrameCount == 0) {
    geometry.MaskLayout = 1;
    geometry.FrameCount = 3;
    geometry.SourceRect = Rect(0, 0, image.Width(), image.Height());
  }
  if (geometry.FrameCount <= 0) return;
  const TRect b = MaskBorderWidths(geometry);
  const Integer w = MaskFrameWidth(geometry), h = MaskFrameHeight(geometry);
  // Frames lie side by side, and a state outside the range takes the nearest one: with 3 frames,
  // state 5 uses frame 2.
  const Integer sx = geometry.SourceRect.Left + w * std::min<Integer>(std::max<Integer>(state, 0), geometry.FrameCount - 1);
  const Integer top = geometry.SourceRect.Top, middle = w - b.Left - b.Right;
  const bool keepAlpha = geometry.MaskLayout != 0;
  // A border side of 0 gives an empty corner, which CopyCorner skips.
  CopyCorner(cache, image, Bounds(sx, top, b.Left, b.Top), {0, 0}, answer, keepAlpha);
  CopyCorner(cache, image, Bounds(sx, top + h - b.Bottom, b.Left, b.Bottom), {0, height - b.Bottom}, answer, keepAlpha);
  CopyCorner(cache, image, Bounds(sx + b.Left + middle, top + h - b.Bottom, b.Right, b.Bottom),
             {width - b.Right, height - b.Bottom}, answer, keepAlpha);
  CopyCorner(cache, image, Bounds(sx + b.Left + middle, top, b.Right, b.Top), {width - b.Right, 0}, answer, keepAlpha);
}

}  // namespace tervane
