/*
 * Looks for key pixels in the state-0 image of a border mask and acts on the places where it finds
 * them. One path scans the corner rows and appends each run as a rectangle one row high; the other
 * copies source pixels into a target where the key shows. A mask's bitmap comes from one shared
 * lookup and must be 32-bit, or nothing happens. The tests differ: the scan compares the whole
 * pixel with KeyPixel, the copy ignores the top byte.
 */
#include "skin/engine/masks/MaskRegions.h"

#include <algorithm>

#include "skin/engine/description/SkinTables.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// The mask's own image goes before the owner's master bitmap; with neither the result is null,
// which callers must test.
const TDib* MaskBitmap(const TsMaskData& mask) {
  if (mask.Image != nullptr) return mask.Image.get();
  return mask.OwnerManager != nullptr ? &mask.OwnerManager->MasterBitmap() : nullptr;
}

TPixel32 KeyScanPixel(const TDib& bitmap, Integer x, Integer y) {
  return LoadPixel(bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x));
}

// Runs of key pixels in columns [first, first + count) of one row, shifted by `shift`.
void AddRuns(std::vector<TRect>& rects, const TDib& bitmap, Integer row, Integer first, Integer count, Integer shift,
             Integer y) {
  Integer start = -1;
  // The loop runs one column past the end: that pass reads no pixel and counts as not key, which
  // closes a run reaching the last column. With first 10, count 4, shift 0 and key pixels at 12
  // and 13, the run opens at 12, closes at 14 and gives columns 2 to 4, right edge exclusive.
  for (Integer column = first; column <= first + count; ++column) {
    const bool key = column < first + count && KeyScanPixel(bitmap, column, row) == KeyPixel;
    if (key && start < 0) start = column;
    if (!key && start >= 0) {
      rects.push_back(Rect(start - first + shift, y, column - first + shift, y + 1));
      start = -1;
    }
  }
}

}  // namespace

void AddMaskTransparentRects(std::vector<TRect>& rects, Integer width, const TsMaskData& mask, bool bottom, Integer y) {
  const TDib* bitmap = MaskBitmap(mask);
  if (bitmap == nullptr || bitmap->PixelFormat() != pf32bit || mask.FrameCount <= 0) return;
  const TRect& r = mask.SourceRect;
  const Integer h = r.Height() / (mask.MaskLayout + 1 > 0 ? mask.MaskLayout + 1 : 1);
  const Integer w = r.Width() / mask.FrameCount;
  const Integer rows = bottom ? mask.BorderBottom : mask.BorderTop;
  const Integer top = bottom ? r.Top + h - mask.BorderBottom : r.Top;
  const Integer left = std::clamp(Integer{mask.BorderLeft}, Integer{0}, w);
  const Integer right = std::clamp(Integer{mask.BorderRight}, Integer{0}, w);
  // KeyScanPixel tests no bounds, so the whole scanned area has to lie inside the bitmap before
  // the first row is read.
  if (rows <= 0 || top < 0 || r.Left < 0 || top + rows > bitmap->Height() || r.Left + w > bitmap->Width()) return;
  for (Integer row = 0; row < rows; ++row) {
    AddRuns(rects, *bitmap, top + row, r.Left, left, 0, y + row);
    // For a state 20 wide, a right border of 5 and a width of 100, state column 19 is offset 4 of
    // the scan and lands at 95 + 4 = 99.
    AddRuns(rects, *bitmap, top + row, r.Left + w - right, right, width - right, y + row);
  }
}

void CopyByMaskKeyColour(TDib& target, const TDib& source, const TRect& targetRect, Integer hitCode,
                         const TsMaskArray& images, Integer maskIndex, const TRect& sourceRect) {
  if (target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  const TDib* maskBitmap = nullptr;
  // The state-0 image in the mask's bitmap, and where the rectangle's first pixel lies in it.
  TRect state;
  Integer originX = 0, originY = 0;
  // With −1 maskBitmap stays null, which tells the loop to test the target's own pixels.
  if (maskIndex != -1) {
    if (maskIndex < 0 || static_cast<std::size_t>(maskIndex) >= images.size()) return;
    const TsMaskData& mask = images[static_cast<std::size_t>(maskIndex)];
    maskBitmap = MaskBitmap(mask);
    if (maskBitmap == nullptr || maskBitmap->PixelFormat() != pf32bit) return;
    const TRect& r = mask.SourceRect;
    const Integer w = MaskFrameWidth(mask), h = MaskFrameHeight(mask);
    state = Bounds(r.Left, r.Top, w, h);
    const bool right = hitCode == htTopRightCorner || hitCode == htBottomRightCorner;
    const bool lower = hitCode == htBottomLeftCorner || hitCode == htBottomRightCorner;
    // A target 6 wide on a state 20 wide starts 14 columns in, so its last column meets the
    // state's last.
    originX = right ? state.Right - std::clamp(targetRect.Width(), Integer{0}, w) : r.Left;
    originY = lower ? state.Bottom - std::clamp(targetRect.Height(), Integer{0}, h) : r.Top;
  }
  const Integer columns = std::min(targetRect.Width(), source.Width() - sourceRect.Left);
  const Integer rows = std::min(targetRect.Height(), source.Height() - sourceRect.Top);
  for (Integer row = 0; row < rows; ++row) {
    const Integer ty = targetRect.Top + row, sy = sourceRect.Top + row, my = originY + row;
    if (ty < 0 || ty >= target.Height() || sy < 0) continue;
    for (Integer column = 0; column < columns; ++column) {
      const Integer tx = targetRect.Left + column, sx = sourceRect.Left + column, mx = originX + column;
      if (tx < 0 || tx >= target.Width() || sx < 0) continue;
      bool transparent;
      if (maskBitmap == nullptr) {
        transparent = (KeyScanPixel(target, tx, ty) & 0x00FFFFFFu) == 0xFF00FFu;
      } else {
        // The limits at state.Right and state.Bottom keep a large rectangle from reading the next
        // state or the rows below the image; those target pixels stay as they are.
        if (mx < 0 || my < 0 || mx >= maskBitmap->Width() || my >= maskBitmap->Height() || mx >= state.Right ||
            my >= state.Bottom)
          continue;
        transparent = (KeyScanPixel(*maskBitmap, mx, my) & 0x00FFFFFFu) == 0xFF00FFu;
      }
      if (transparent) StorePixel(target.ScanLine(ty) + 4 * static_cast<std::ptrdiff_t>(tx), KeyScanPixel(source, sx, sy));
    }
  }
}

}  // namespace tervane
