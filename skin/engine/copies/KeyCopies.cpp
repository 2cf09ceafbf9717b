/*
 * Both copies clip to the two bitmaps, walk the remaining pixels row by row and skip those equal
 * to the key, so the target keeps its own pixel there. They differ in alpha: CopyNonKeyPixels
 * makes what it copies opaque, while CopyNonKeyRect carries the source's alpha over.
 */
#include "skin/engine/copies/KeyCopies.h"

#include <algorithm>
#include <cstring>

#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

void CopyNonKeyPixels(TDib& target, const TDib& source, Integer x, TColor colour, Integer y) {
  if (!Is32Bit(target) || source.Empty()) return;
  // Other formats are read through a 24-bit copy; the caller's picture stays as it is.
  const bool wide = source.PixelFormat() == pf32bit;
  TDib converted;
  const TDib* from = &source;
  if (!wide && source.PixelFormat() != pf24bit) {
    converted = source;
    converted.SetPixelFormat(pf24bit);
    from = &converted;
  }
  const TPixel32 key = ExchangeRedBlue(static_cast<LongWord>(colour));
  const std::size_t step = wide ? 4 : 3;
  // The limits are source columns: x = −5 starts at source column 5, which lands on target column
  // 0.
  const Integer firstColumn = std::max(0, -x);
  const Integer lastColumn = std::min(from->Width(), target.Width() - x);
  const Integer firstRow = std::max(0, -y);
  const Integer lastRow = std::min(from->Height(), target.Height() - y);
  for (Integer row = firstRow; row < lastRow; ++row) {
    const Byte* s = from->ScanLine(row) + step * std::size_t(firstColumn);
    Byte* t = target.ScanLine(y + row) + 4 * std::size_t(x + firstColumn);
    for (Integer column = firstColumn; column < lastColumn; ++column, s += step, t += 4) {
      // Cleared first because a 24-bit step fills three bytes; the fourth must be 0 to match the
      // masked key.
      TPixel32 pixel = 0;
      std::memcpy(&pixel, s, step);
      if (wide ? pixel == key : pixel == (key & 0x00FFFFFFu)) continue;
      StorePixel(t, pixel | 0xFF000000u);
    }
  }
}

void CopyNonKeyRect(TDib& target, const TDib& source, Integer x, const TsBackgroundInfo&, TColor key,
                    const TRect& sourceRect, Integer y) {
  if (!Is32Bit(target) || !Is32Bit(source)) return;
  const TPixel32 keyPixel = ExchangeRedBlue(static_cast<LongWord>(key)) & 0x00FFFFFFu;
  const Integer left = std::max(sourceRect.Left, 0);
  const Integer top = std::max(sourceRect.Top, 0);
  const Integer right = std::min(sourceRect.Right, source.Width() - 1);
  const Integer bottom = std::min(sourceRect.Bottom, source.Height() - 1);
  for (Integer row = top; row <= bottom; ++row) {
    // Measured from the unclipped rectangle, so a cut-off part still shifts the picture: Top −2
    // and y 0 send source row 0 to target row 2.
    const Integer targetRow = y + row - sourceRect.Top;
    if (targetRow < 0) continue;
    if (targetRow >= target.Height()) break;
    const Byte* s = source.ScanLine(row);
    Byte* t = target.ScanLine(targetRow);
    for (Integer column = left; column <= right; ++column) {
      const Integer targetColumn = x + column - sourceRect.Left;
      if (targetColumn < 0 || targetColumn >= target.Width()) continue;
      // Alpha takes part in the comparison, so an opaque pixel of the key's colour is copied.
      const TPixel32 pixel = LoadPixel(s + 4 * std::size_t(column));
      if (pixel != keyPixel) StorePixel(t + 4 * std::size_t(targetColumn), pixel);
    }
  }
}

}  // namespace tervane
