/*
 * Draws one state of a skin image onto a 32-bit bitmap. DrawMaskImage picks the state's rectangle,
 * clips it at the left and top, and chooses the source: the image's own bitmap or the owner's
 * master bitmap. DrawMaskImagePart then blends through the mask rows lying below the image rows,
 * or, without a mask part, copies by alpha or by key colour. Master pieces without a mask part
 * bypass it and go to CopyKeyedPiece or BlendWithKeyColour.
 */
#include "skin/engine/masks/MaskImages.h"

#include <algorithm>

#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/masks/MaskSlices.h"
#include "skin/engine/pixels/BitmapBlends.h"

namespace tervane {
namespace {

// Counts 4 bytes a pixel and checks no bounds, so callers must have ensured a 32-bit bitmap and
// clipped x and y.
Byte* PixelAddress(TDib& bitmap, Integer x, Integer y) {
  return bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
}
const Byte* PixelAddress(const TDib& bitmap, Integer x, Integer y) {
  return bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
}

// Every colour channel of the mask raised by 100, at most 255: the dimmed look.
TPixel32 DimmedMask(TPixel32 mask) {
  // The mask's alpha byte is kept. A channel of 32 becomes 132 and one of 200 stops at 255; a
  // higher mask value lets more of the target through, hence the fainter look.
  TPixel32 result = mask & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    result |= static_cast<TPixel32>(std::min<TPixel32>(((mask >> shift) & 0xFF) + 100, 255)) << shift;
  return result;
}

// Whether the pixels of rect (right and bottom included) say anything by their alpha: a PNG's
// transparent pixels hold alpha 0, while a bitmap file's 32 bits may hold 0 in every alpha byte.
bool CarriesAlpha(const TDib& source, const TRect& rect) {
  // A single pixel with alpha above 0 decides for the whole piece. The rectangle must already lie
  // inside the source.
  for (Integer y = rect.Top; y <= rect.Bottom; ++y)
    for (Integer x = rect.Left; x <= rect.Right; ++x)
      if (LoadPixel(PixelAddress(source, x, y)) >> 24) return true;
  return false;
}

// Copies rect (right and bottom included) of an image with alpha to (x, y) of the target by its
// alpha: transparent pixels leave the target, half-transparent ones blend over it (straight
// alpha) and raise its alpha as a mask does. The key pixel has alpha 0: it is left out too.
void CopyByAlpha(TDib& target, const TDib& source, Integer x, Integer y, const TRect& rect) {
  for (Integer row = rect.Top; row <= rect.Bottom; ++row) {
    // Only the target is clipped here; the caller has already clipped the rectangle to the source.
    const Integer targetRow = y + row - rect.Top;
    if (targetRow < 0 || targetRow >= target.Height()) continue;
    for (Integer column = rect.Left; column <= rect.Right; ++column) {
      const Integer targetColumn = x + column - rect.Left;
      if (targetColumn < 0 || targetColumn >= target.Width()) continue;
      const TPixel32 pixel = LoadPixel(PixelAddress(source, column, row));
      const TPixel32 alpha = pixel >> 24;
      if (alpha == 0) continue;
      Byte* t = PixelAddress(target, targetColumn, targetRow);
      if (alpha == 255) {
        StorePixel(t, pixel);
        continue;
      }
      const TPixel32 before = LoadPixel(t);
      TPixel32 result = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        // Signed values, because s - d is negative where the image is darker than the target. With
        // s = 200, d = 100 and alpha 128 the channel becomes 100 + 12800 / 255 = 150.
        const Integer s = (pixel >> shift) & 0xFF, d = (before >> shift) & 0xFF;
        result |= static_cast<TPixel32>(d + (s - d) * static_cast<Integer>(alpha) / 255) << shift;
      }
      // Alpha grows by a share of what is missing to 255, so it can't overflow: a target alpha of
      // 100 under a pixel of 128 gives 100 + 19840 / 255 = 177.
      const TPixel32 targetAlpha = before >> 24;
      StorePixel(t, result | ((targetAlpha + alpha * (255 - targetAlpha) / 255) << 24));
    }
  }
}

}  // namespace

void DrawMaskImagePart(const TRect& targetRect, const TRect& sourceRect, TDib& target, const TsMaskData& mask,
                       Integer mode, TColor key, const TDib& source) {
  if (target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  if (mask.MaskLayout <= 0) {
    // CopyNonKeyRect takes its rectangle with the last column and row included.
    if (sourceRect.IsEmpty() || targetRect.IsEmpty()) return;
    const Integer width = std::min(targetRect.Width(), sourceRect.Width());
    const Integer height = std::min(targetRect.Height(), sourceRect.Height());
    const TRect piece = Rect(std::max(sourceRect.Left, 0), std::max(sourceRect.Top, 0),
                             std::min(sourceRect.Left + width, source.Width()) - 1,
                             std::min(sourceRect.Top + height, source.Height()) - 1);
    // Copied by CopyNonKeyRect, the transparent pixels of a PNG would show as black.
    if (piece.Left <= piece.Right && piece.Top <= piece.Bottom && CarriesAlpha(source, piece)) {
      // Where clipping moved the piece's start, the target point moves equally: a sourceRect.Left
      // of -3 gives piece.Left 0 and shifts the drawing 3 to the right.
      CopyByAlpha(target, source, targetRect.Left + piece.Left - sourceRect.Left,
                  targetRect.Top + piece.Top - sourceRect.Top, piece);
      return;
    }
    CopyNonKeyRect(target, source, targetRect.Left, TsBackgroundInfo{}, key,
                   Rect(sourceRect.Left, sourceRect.Top, sourceRect.Left + width - 1, sourceRect.Top + height - 1),
                   targetRect.Top);
    return;
  }
  // Distance from an image row down to its mask row: a SourceRect 40 high with MaskLayout 1 gives
  // 20.
  const Integer maskOffset = mask.SourceRect.Height() / (mask.MaskLayout + 1);
  Integer tx = targetRect.Left, ty = targetRect.Top, sx = sourceRect.Left, sy = sourceRect.Top;
  Integer width = std::min(targetRect.Width(), sourceRect.Width());
  Integer height = std::min(targetRect.Height(), sourceRect.Height());
  // The larger overhang of target or source is skipped on both sides, which keeps the pixels
  // paired: tx = -3 with sx = 0 starts at tx = 0, sx = 3 with 3 columns fewer.
  const Integer skipX = std::max({Integer{0}, -tx, -sx}), skipY = std::max({Integer{0}, -ty, -sy});
  tx += skipX, sx += skipX, width -= skipX;
  ty += skipY, sy += skipY, height -= skipY;
  width = std::min({width, target.Width() - tx, source.Width() - sx});
  // Only image rows whose mask row lies inside the source.
  height = std::min({height, target.Height() - ty, source.Height() - maskOffset - sy});
  // With no frames counted, the height stops at maskOffset so that mask rows are not drawn as
  // image rows.
  if (mask.FrameCount < 1) {
    width = std::min(width, source.Width());
    height = std::min(height, maskOffset);
  }
  // An offset of 0, from a SourceRect with fewer rows than MaskLayout + 1, would make each pixel
  // its own mask.
  if (width <= 0 || height <= 0 || maskOffset <= 0) return;

  for (Integer row = 0; row < height; ++row) {
    const Byte* s = PixelAddress(source, sx, sy + row);
    const Byte* m = PixelAddress(source, sx, sy + row + maskOffset);
    Byte* t = PixelAddress(target, tx, ty + row);
    for (Integer column = 0; column < width; ++column, s += 4, m += 4, t += 4) {
      const TPixel32 image = LoadPixel(s);
      // The masked path compares with the fixed KeyPixel; the `key` argument matters only to
      // CopyNonKeyRect above.
      if (image == KeyPixel) continue;
      const TPixel32 weights = LoadPixel(m);
      const TPixel32 red = (weights >> 16) & 0xFF;
      if (red == 255) continue;
      const TPixel32 before = LoadPixel(t);
      TPixel32 result = MaskBlend(before, image, mode == mbNormal ? weights : DimmedMask(weights));
      const TPixel32 alpha = before >> 24;
      // The alpha byte from MaskBlend is replaced: a target alpha of 100 under a mask red of 155
      // becomes 100 + 100 * 155 / 255 = 160.
      result = (result & 0x00FFFFFFu) | ((alpha + (255 - red) * (255 - alpha) / 255) << 24);
      StorePixel(t, result);
    }
  }
}

void DrawMaskImage(TDib& bitmap, TPoint point, Integer state, const TsBackgroundInfo& background,
                   const TsMaskData& mask, Integer mode) {
  const Integer w = MaskFrameWidth(mask), h = MaskFrameHeight(mask);
  if (w <= 0 || h <= 0) return;
  // The inner max keeps the upper bound at 0 or more, since clamp needs ordered bounds. With 3
  // frames, state 5 draws frame 2.
  const Integer s = std::clamp(state, Integer{0}, std::max(Integer{0}, Integer{mask.FrameCount} - 1));
  Integer sx = mask.SourceRect.Left + w * s, sy = mask.SourceRect.Top;
  Integer x = point.X, y = point.Y, width = w, height = h;
  // x is zeroed last because the other two steps need its old value: x = -4 on a 16-pixel frame
  // skips 4 source columns and leaves 12.
  if (x < 0) sx -= x, width += x, x = 0;
  if (y < 0) sy -= y, height += y, y = 0;
  if (width <= 0 || height <= 0) return;
  const TRect source = Bounds(sx, sy, width, height), target = Bounds(x, y, width, height);

  // An image with its own bitmap ends here whether or not it was drawn; it never falls back to the
  // master bitmap.
  if (mask.Image != nullptr) {
    if (mask.Image->Width() >= mask.SourceRect.Right && mask.Image->Height() >= mask.SourceRect.Bottom)
      DrawMaskImagePart(target, source, bitmap, mask, mode, KeyColour, *mask.Image);
    return;
  }
  if (mask.OwnerManager == nullptr || mask.FrameCount <= 0) return;
  const TDib& master = mask.OwnerManager->MasterBitmap();
  // The two calls for unmasked pieces take the last column and row as included, hence the - 1 on
  // right and bottom.
  if (mask.MaskLayout > 0)
    DrawMaskImagePart(target, source, bitmap, mask, mode, KeyColour, master);
  else if (mode == mbNormal)
    CopyKeyedPiece(bitmap, master, x, true, background, KeyColour,
                   Rect(source.Left, source.Top, source.Right - 1, source.Bottom - 1), y);
  else
    BlendWithKeyColour(bitmap, x, y, KeyPixel, 0.5, Rect(source.Left, source.Top, source.Right - 1, source.Bottom - 1),
                       master);
}

}  // namespace tervane
