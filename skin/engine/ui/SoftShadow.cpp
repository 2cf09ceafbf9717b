/*
 * Paints a shadow in three steps: nested rounded rectangles give a grey mask, a copy of the
 * covered pixels is blended by that mask, and the changed pixels go back into the bitmap. Mask and
 * copy both have the full size of the rectangle, so they share coordinates even when part of it
 * lies outside the bitmap.
 */
#include "skin/engine/ui/SoftShadow.h"

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/Numerics.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

void FillRoundRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom, Integer corner, Integer grey) {
  const Byte level = static_cast<Byte>(std::clamp(grey, Integer{0}, Integer{255}));
  TOwnedBrush brush(CheckedGdiHandle(::CreateSolidBrush(RGB(level, level, level)), "brush"));
  TSelectedObject selected(dc, brush.Get());
  ::RoundRect(dc, left, top, right, bottom, corner, corner);
}

}  // namespace

void PaintSoftShadow(TDib& bitmap, const TRect& rect, Integer transparency, Integer cornerSize, Integer blur,
                     TColor colour) {
  if (bitmap.PixelFormat() != pf32bit) return;
  // Only the part of rect inside the bitmap is read and written; the shape keeps rect's size.
  const TRect area = Intersection(rect, Rect(0, 0, bitmap.Width(), bitmap.Height()));
  const Integer W = rect.Width(), H = rect.Height();
  if (area.IsEmpty() || W <= 0 || H <= 0) return;
  // Half the smaller side at most, so the innermost inset cannot turn the shape inside out.
  const Integer limit = std::min(W / 2, H / 2);
  blur = std::clamp(blur, Integer{0}, limit);
  cornerSize = std::clamp(cornerSize, Integer{0}, limit);
  const Integer base = std::clamp(transparency, Integer{0}, Integer{100}) * 255 / 100;
  // The divisor is at least 1, even without blur.
  const double step = (255.0 - base) / (blur + 1);

  // Outside the rounded shape nothing changes: the mask starts white.
  TDib mask(W, H);
  for (Integer y = 0; y < H; ++y) std::fill_n(mask.ScanLine(y), 4 * static_cast<std::size_t>(W), Byte{255});
  {
    TMemoryDC dc;
    TSelectedObject bitmapSelected(dc.Handle(), static_cast<HBITMAP>(mask.Handle()));
    // Without the null pen, RoundRect would outline each ring in the DC's default black.
    TSelectedObject noPen(dc.Handle(), ::GetStockObject(NULL_PEN));
    Integer grey = 255;
    // Each ring overpaints the inside of the one before, and its grey is worked out a pass ahead.
    // Transparency 40 and blur 2 give base 102 and step 51: rings of 255, 204 and 153, then a
    // middle of 102.
    for (Integer t = 0; t <= blur; ++t) {
      FillRoundRect(dc.Handle(), t, t, W - t, H - t, cornerSize, grey);
      grey = base + static_cast<Integer>(Round((blur - t) * step));
    }
    // The flush after this completes GDI's batched drawing before the mask's memory is read
    // directly.
    FillRoundRect(dc.Handle(), blur, blur, W - blur, H - blur, blur, base);
    ::GdiFlush();
  }

  // Rows and columns outside the bitmap are not filled in here, and the last loop does not read
  // them back.
  TDib copy(W, H);
  for (Integer y = area.Top; y < area.Bottom; ++y)
    std::copy_n(bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(area.Left), 4 * area.Width(),
                copy.ScanLine(y - rect.Top) + 4 * static_cast<std::ptrdiff_t>(area.Left - rect.Left));
  BlendColourByMask(copy, mask, colour);
  for (Integer y = area.Top; y < area.Bottom; ++y)
    for (Integer x = area.Left; x < area.Right; ++x) {
      const Integer mx = x - rect.Left, my = y - rect.Top;
      // A mask of 255 means no shadow; the blend would still take one off each channel.
      if ((LoadPixel(mask.ScanLine(my) + 4 * static_cast<std::ptrdiff_t>(mx)) & 0x00FFFFFFu) == 0x00FFFFFFu) continue;
      StorePixel(bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x),
                 LoadPixel(copy.ScanLine(my) + 4 * static_cast<std::ptrdiff_t>(mx)));
    }
}

}  // namespace tervane
