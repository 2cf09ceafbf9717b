/*
 * Mixes 32-bit bitmaps pixel by pixel and moves single channels between 32-bit and 8-bit ones. The
 * functions share no state. CopyBitmapAt only cuts its rectangles and hands the blending to
 * TacFastSum32, which mixes the alpha byte too. The other blends run their own loops over bytes 0
 * to 2 and so leave alpha alone. Clipping comes before a pixel address is formed, because PixelAt
 * checks no range.
 */
#include "skin/engine/pixels/BitmapBlends.h"

#include <algorithm>

#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/FastPixels.h"
#include "skin/engine/pixels/Numerics.h"

namespace tervane {

namespace {

Byte* PixelAt(TDib& bitmap, Integer x, Integer y) { return bitmap.ScanLine(y) + 4 * static_cast<NativeInt>(x); }
const Byte* PixelAt(const TDib& bitmap, Integer x, Integer y) {
  return bitmap.ScanLine(y) + 4 * static_cast<NativeInt>(x);
}

}  // namespace

void BlendWithKeyColour(TDib& target, Integer x, Integer y, TPixel32 key, double ratio, const TRect& sourceRect,
                        const TDib& source) {
  if (!Is32Bit(target) || !Is32Bit(source)) return;
  TRect r = sourceRect;
  Integer dx = 0;
  Integer dy = 0;
  // The cut-off part is kept as a negative offset, so the remaining pixels land where they would
  // have without the cut: with Top = -3, source row 0 goes to target row y + 3.
  if (r.Top < 0) {
    dy = r.Top;
    r.Top = 0;
  }
  if (r.Left < 0) {
    dx = r.Left;
    r.Left = 0;
  }
  // Right and Bottom are inclusive here, hence the last column and row as limits and <= in the
  // loops.
  r.Right = std::min(r.Right, source.Width() - 1);
  r.Bottom = std::min(r.Bottom, source.Height() - 1);
  const Integer lastTargetRow = target.Height() - 1;
  for (Integer row = r.Top; row <= r.Bottom; ++row) {
    const Integer targetRow = y + (row - r.Top) - dy;
    // Target rows only grow, so the first one below the bitmap ends the work, while one above it
    // is merely skipped.
    if (targetRow > lastTargetRow) break;
    if (targetRow < 0) continue;
    Integer targetColumn = x - dx;
    for (Integer column = r.Left; column <= r.Right; ++column, ++targetColumn) {
      if (targetColumn < 0 || targetColumn >= target.Width()) continue;
      const Byte* s = PixelAt(source, column, row);
      // All four bytes are compared, so a pixel with the key's colour but another alpha is still
      // blended.
      if (LoadPixel(s) == key) continue;
      Byte* t = PixelAt(target, targetColumn, targetRow);
      // The ratio is the target's share: s = 200, t = 100 and ratio 0.4 give 200 - 40 = 160.
      for (int i = 0; i < 3; ++i) t[i] = ClampByte(Round(s[i] - (s[i] - t[i]) * ratio));
    }
  }
}

void CopyBitmapAt(TDib& target, TDib& source, Byte alpha, TPoint point, const TRect& sourceRect) {
  Integer x = point.X;
  Integer y = point.Y;
  TRect r = sourceRect;
  // A start left of the target skips that many source columns: x = -5 with Left = 0 becomes x = 0
  // with Left = 5.
  if (x < 0) {
    r.Left -= x;
    x = 0;
  }
  if (y < 0) {
    r.Top -= y;
    y = 0;
  }
  // A source edge below 0 moves the target start instead. This only raises x, so the x >= 0
  // reached above still holds.
  if (r.Left < 0) {
    x -= r.Left;
    r.Left = 0;
  }
  if (r.Top < 0) {
    y -= r.Top;
    r.Top = 0;
  }
  if (r.IsEmpty() || x >= target.Width() || y >= target.Height() || r.Left >= source.Width() ||
      r.Top >= source.Height())
    return;
  r.Right = std::min(r.Right, source.Width());
  r.Bottom = std::min(r.Bottom, source.Height());
  // Both starts are known to be inside by now, so the width left is at least 1: x = 90, Left = 10,
  // Right = 40 and a target 100 wide give Right = 20, ten columns.
  if (x + r.Width() > target.Width()) r.Right = target.Width() + r.Left - x;
  if (y + r.Height() > target.Height()) r.Bottom = target.Height() + r.Top - y;
  TacFastSum32 sum;
  if (!sum.Attach(source, target)) return;
  sum.Alpha = alpha;
  sum.TargetRect = Rect(x, y, x + r.Width(), y + r.Height());
  sum.SourceRect = r;
  sum.Blend();
}

void BlendColourByMask(TDib& target, const TDib& mask, TColor colour) {
  if (!Is32Bit(target) || !Is32Bit(mask) || target.Width() != mask.Width() || target.Height() != mask.Height()) return;
  // Exchanging red and blue puts the colour into pixel byte order, so shifting by 8 * i picks the
  // channel that matches t[i].
  const TPixel32 colourPixel = ExchangeRedBlue(static_cast<LongWord>(colour));
  for (Integer y = 0; y < target.Height(); ++y) {
    for (Integer x = 0; x < target.Width(); ++x) {
      Byte* t = PixelAt(target, x, y);
      const Byte* m = PixelAt(mask, x, y);
      for (int i = 0; i < 3; ++i) {
        const Integer c = static_cast<Integer>((colourPixel >> (8 * i)) & 0xFFu);
        // Rounding down keeps the result between c and t, so the cast loses nothing: c = 200, t =
        // 100, m = 128 give 200 - 50 = 150.
        t[i] = static_cast<Byte>(c + FloorShift((t[i] - c) * m[i], 8));
      }
    }
  }
}

void BlendThreeBitmaps(TDib& target, const TDib& a, const TDib& b, Byte weight, const TDib* weightBitmap) {
  if (!Is32Bit(target) || !Is32Bit(a) || !Is32Bit(b) || a.Width() != b.Width() || a.Height() != b.Height()) return;
  if (weightBitmap && !Is32Bit(*weightBitmap)) return;
  Integer width = std::min(a.Width(), target.Width());
  Integer height = std::min(a.Height(), target.Height());
  if (weightBitmap) {
    width = std::min(width, weightBitmap->Width());
    height = std::min(height, weightBitmap->Height());
  }
  for (Integer y = 0; y < height; ++y) {
    for (Integer x = 0; x < width; ++x) {
      Byte* t = PixelAt(target, x, y);
      const Byte* pa = PixelAt(a, x, y);
      const Byte* pb = PixelAt(b, x, y);
      const Byte* pw = weightBitmap ? PixelAt(*weightBitmap, x, y) : nullptr;
      for (int i = 0; i < 3; ++i) {
        const Integer w = pw ? pw[i] : weight;
        // Each byte is read before the same byte is written, so the target may also be one of the
        // inputs.
        t[i] = static_cast<Byte>(pb[i] + FloorShift((pa[i] - pb[i]) * w, 8));
      }
    }
  }
}

void CopyChannel(TDib& bitmap32, TDib& bitmap8, Integer channel, bool toBitmap8) {
  // The channel is used as a byte offset into the pixel, so a value outside 0..3 would reach a
  // neighbouring pixel.
  if (channel < 0 || channel > 3 || !Is32Bit(bitmap32) || bitmap8.PixelFormat() != pf8bit) return;
  const Integer width = std::min(bitmap32.Width(), bitmap8.Width());
  const Integer height = std::min(bitmap32.Height(), bitmap8.Height());
  for (Integer y = 0; y < height; ++y) {
    Byte* row32 = bitmap32.ScanLine(y);
    Byte* row8 = bitmap8.ScanLine(y);
    for (Integer x = 0; x < width; ++x) {
      Byte& byte32 = row32[4 * static_cast<NativeInt>(x) + channel];
      if (toBitmap8)
        row8[x] = byte32;
      else
        byte32 = row8[x];
    }
  }
}

}  // namespace tervane
