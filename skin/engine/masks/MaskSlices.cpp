/*
 * Composes pieces of 32-bit skin images into a 32-bit target, pixel by pixel. The masked painters
 * read an image pixel and the mask pixel a fixed number of rows lower in the same bitmap, and pass
 * both to MaskBlend; the stretching one first scales image and mask into temporary bitmaps of
 * equal size. The keyed copy decides by one colour instead of a mask. Pixel access tests no
 * bounds, so each painter checks the formats and clips its area before it reads or writes. No
 * state is kept between calls.
 */
#include "skin/engine/masks/MaskSlices.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "skin/engine/filters/Resample.h"

namespace tervane {
namespace {

// Four bytes per pixel are assumed and nothing is checked: the bitmap must be 32-bit and the
// position inside it.
Byte* PixelAt(TDib& bitmap, Integer x, Integer y) { return bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x); }
const Byte* PixelAt(const TDib& bitmap, Integer x, Integer y) {
  return bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x);
}
TPixel32 Get(const TDib& bitmap, Integer x, Integer y) { return LoadPixel(PixelAt(bitmap, x, y)); }
void Put(TDib& bitmap, Integer x, Integer y, TPixel32 pixel) { StorePixel(PixelAt(bitmap, x, y), pixel); }

bool Inside(const TDib& bitmap, Integer x, Integer y) {
  return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height();
}

// Index of the source pixel that target pixel i of a nearest-pixel stretch takes.
Integer NearestIndex(Integer i, Integer sourceSize, Integer targetSize) {
  // Takes the source pixel under the middle of the target pixel. From 5 to 2 pixels, i = 0 gives 5
  // / 4 = 1 and i = 1 gives 15 / 4 = 3. For i below targetSize the result stays below sourceSize,
  // and the long long product keeps large sizes from overflowing.
  return static_cast<Integer>((2 * static_cast<long long>(i) + 1) * sourceSize / (2 * static_cast<long long>(targetSize)));
}

// A 32-bit copy of the area, at least 2 × 2: a single column or row is duplicated, so that the
// filtered resize, which needs two samples each way, can take it.
TDib AreaForResample(const TDib& source, Integer x, Integer y, Integer width, Integer height) {
  TDib area(std::max(width, Integer{2}), std::max(height, Integer{2}));
  for (Integer row = 0; row < area.Height(); ++row)
    for (Integer column = 0; column < area.Width(); ++column)
      Put(area, column, row, Get(source, x + std::min(column, width - 1), y + std::min(row, height - 1)));
  return area;
}

// The area stretched to width × height into a new 32-bit bitmap, filtered or by the nearest pixel.
TDib StretchedArea(const TDib& source, Integer x, Integer y, Integer sourceWidth, Integer sourceHeight, Integer width,
                   Integer height, bool filtered, Integer filter) {
  // The filter number counts only here; the nearest-pixel path below ignores it.
  if (filtered) {
    TDib area = AreaForResample(source, x, y, sourceWidth, sourceHeight), result;
    ResampleBitmap(area, result, width, filter, height);
    return result;
  }
  TDib result(width, height);
  StretchNearest(result, Bounds(0, 0, width, height), source, Bounds(x, y, sourceWidth, sourceHeight));
  return result;
}

}  // namespace

TPixel32 MaskBlend(TPixel32 target, TPixel32 source, TPixel32 mask) {
  // Only the three colour channels are blended; the target's alpha is carried over from the start.
  TPixel32 result = target & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int t = static_cast<int>((target >> shift) & 0xFF), s = static_cast<int>((source >> shift) & 0xFF);
    const int m = static_cast<int>((mask >> shift) & 0xFF);
    // The sum equals t × m + s × (256 − m), so it stays between 0 and 255 × 256 even when t is
    // less than s. With t = 200 and s = 100, m = 128 gives 38400 >> 8 = 150, and m = 255 gives
    // 51100 >> 8 = 199, one short of the target.
    result |= static_cast<TPixel32>((((t - s) * m + s * 256) >> 8) & 0xFF) << shift;
  }
  return result;
}

void CopyMaskedPiece(const TRect& targetRect, const TRect& sourceRect, TDib& target, const TsMaskData& mask,
                     bool transparentCorners, const TsBackgroundInfo& background, const TDib& source) {
  if (target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  Integer tx = targetRect.Left, ty = targetRect.Top, sx = sourceRect.Left, sy = sourceRect.Top;
  Integer width = std::min(targetRect.Width(), sourceRect.Width());
  Integer height = std::min(targetRect.Height(), sourceRect.Height());
  // A negative left or top of either side moves both and shortens the piece.
  const Integer skipX = std::max({Integer{0}, -tx, -sx}), skipY = std::max({Integer{0}, -ty, -sy});
  // Target and source move by the same amount, so the pixels still match: a target left of −3 with
  // a source left of 0 starts at target column 0 and source column 3, with the width 3 less.
  tx += skipX, sx += skipX, width -= skipX;
  ty += skipY, sy += skipY, height -= skipY;
  const Integer maskOffset = mask.SourceRect.Height() / 2;
  width = std::min({width, target.Width() - tx, source.Width() - sx});
  // The source limit is lowered by maskOffset because the mask row of the last image row must
  // exist too.
  height = std::min({height, target.Height() - ty, source.Height() - sy - maskOffset});
  if (width <= 0 || height <= 0) return;

  // A background bitmap that is not 32-bit counts as none: key pixels then keep the target's
  // colour.
  TDib* behind = background.Bmp != nullptr && background.Bmp->PixelFormat() == pf32bit ? background.Bmp : nullptr;
  const TPixel32 colourPixel = ExchangeRedBlue(static_cast<LongWord>(background.Color));
  for (Integer row = 0; row < height; ++row)
    for (Integer column = 0; column < width; ++column) {
      const TPixel32 s = Get(source, sx + column, sy + row);
      const TPixel32 m = Get(source, sx + column, sy + row + maskOffset);
      const TPixel32 t = Get(target, tx + column, ty + row);
      TPixel32 result = t;
      if (background.Ready && transparentCorners) {
        if (s == KeyPixel) {
          // The background bitmap is addressed by target position plus offset: with background.X =
          // 40, target column 5 reads column 45.
          const Integer bx = background.X + tx + column, by = background.Y + ty + row;
          if (behind != nullptr && Inside(*behind, bx, by)) result = Get(*behind, bx, by);
        } else {
          result = MaskBlend(t, s, m);
        }
        // This also covers a key pixel with nothing behind it, which keeps the target's colour but
        // gets alpha 255.
        result |= 0xFF000000u;
      } else if (background.Ready) {
        // The key colour has no special meaning in this case; its pixels are blended by their mask
        // like the others.
        result = MaskBlend(t, s, m);
      } else if (s == KeyPixel) {
        if (transparentCorners) result = colourPixel;
      } else {
        result = MaskBlend(t, s, m);
      }
      Put(target, tx + column, ty + row, result);
    }
}

void StretchNearest(TDib& target, const TRect& targetRect, const TDib& source, const TRect& sourceRect) {
  if (target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  const Integer tw = targetRect.Width(), th = targetRect.Height();
  const Integer sw = sourceRect.Width(), sh = sourceRect.Height();
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
  // The source index grows with the target index, so the pixels whose target and source both lie
  // inside their bitmaps form one run of columns and one of rows.
  auto inside = [](Integer i, Integer size, Integer sourceSize, Integer targetStart, Integer targetLimit,
                   Integer sourceStart, Integer sourceLimit) {
    const Integer to = targetStart + i, from = sourceStart + NearestIndex(i, sourceSize, size);
    return to >= 0 && to < targetLimit && from >= 0 && from < sourceLimit;
  };
  auto run = [&](Integer size, Integer sourceSize, Integer targetStart, Integer targetLimit, Integer sourceStart,
                 Integer sourceLimit) {
    // Skips the indices outside, then follows those inside. A target starting at −2 with size 4,
    // its source inside, gives the run 2 to 4. When no index fits, both ends equal size and the
    // caller sees an empty run.
    Integer first = 0;
    while (first < size && !inside(first, size, sourceSize, targetStart, targetLimit, sourceStart, sourceLimit)) ++first;
    Integer last = first;
    while (last < size && inside(last, size, sourceSize, targetStart, targetLimit, sourceStart, sourceLimit)) ++last;
    return std::pair{first, last};
  };
  const auto [firstColumn, endColumn] =
      run(tw, sw, targetRect.Left, target.Width(), sourceRect.Left, source.Width());
  const auto [firstRow, endRow] = run(th, sh, targetRect.Top, target.Height(), sourceRect.Top, source.Height());
  if (firstColumn >= endColumn || firstRow >= endRow) return;

  const Integer columns = endColumn - firstColumn;
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(columns);
  // At equal widths NearestIndex returns i itself, so a row can be copied in one block; otherwise
  // the source columns are worked out once and reused for the rows.
  const bool sameWidth = tw == sw;
  std::vector<Integer> from;
  if (!sameWidth) {
    from.resize(static_cast<std::size_t>(columns));
    for (Integer column = firstColumn; column < endColumn; ++column)
      from[static_cast<std::size_t>(column - firstColumn)] = sourceRect.Left + NearestIndex(column, sw, tw);
  }
  // Rows in the run have a source row of at least 0, so −1 cannot match and the first row is read
  // from the source.
  Integer previousFromY = -1;
  const Byte* previousRow = nullptr;
  for (Integer row = firstRow; row < endRow; ++row) {
    const Integer fromY = sourceRect.Top + NearestIndex(row, sh, th);
    Byte* to = PixelAt(target, targetRect.Left + firstColumn, targetRect.Top + row);
    if (fromY == previousFromY) {
      // A row taken from the same source row as the one above it: a copy of that row.
      std::memmove(to, previousRow, rowBytes);
    } else if (sameWidth) {
      // Source and target may be the same bitmap, and memmove allows the two rows to overlap.
      std::memmove(to, PixelAt(source, sourceRect.Left + firstColumn, fromY), rowBytes);
    } else {
      const Byte* line = source.ScanLine(fromY);
      for (Integer column = 0; column < columns; ++column)
        std::memcpy(to + 4 * static_cast<std::size_t>(column),
                    line + 4 * static_cast<std::size_t>(from[static_cast<std::size_t>(column)]), 4);
    }
    previousFromY = fromY;
    previousRow = to;
  }
}

// The source area is passed as height, width, y, x and the target height comes last; all are
// Integer, so the compiler does not notice swapped arguments.
void StretchMaskPiece(Integer x, Integer y, Integer width, bool isCentre, Integer maskOffset, const TDib& source,
                      TDib& target, Integer sourceHeight, Integer sourceWidth, Integer sourceY, Integer sourceX,
                      Integer height) {
  // A negative x or y paints nothing at all, while an overhang on the right or bottom is cut off.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || target.Width() < 2 || target.Height() < 2) return;
  if (target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  if (maskOffset == 0) {
    StretchNearest(target, Bounds(x, y, width, height), source, Bounds(sourceX, sourceY, sourceWidth, sourceHeight));
    return;
  }
  // The image and its mask rows must both lie inside the source.
  if (sourceX < 0 || sourceY < 0 || maskOffset < 0 || sourceX + sourceWidth > source.Width() ||
      sourceY + maskOffset + sourceHeight > source.Height())
    return;
  // Only the painted part is limited here. The stretch below still uses the full width and height,
  // so clipping does not change the scale.
  const Integer rows = std::min(height, target.Height() - y), columns = std::min(width, target.Width() - x);
  if (rows <= 0 || columns <= 0) return;

  if (isCentre && sourceWidth == 1 && sourceHeight == 1) {
    const TPixel32 p = Get(source, sourceX, sourceY);
    const TPixel32 m = (Get(source, sourceX, sourceY + maskOffset) >> 16) & 0xFFu;  // the mask's red
    // Returning leaves the target exactly as it was, where MaskBlend at 255 could lower a channel
    // by one.
    if (m == 255) return;
    for (Integer row = 0; row < rows; ++row)
      for (Integer column = 0; column < columns; ++column) {
        const TPixel32 t = Get(target, x + column, y + row);
        // Multiplying by 0x010101 puts the one value into all three channels, 0x80 becoming
        // 0x808080. A mask of 0 makes the pixel opaque, while the blend keeps the target's alpha.
        Put(target, x + column, y + row, m == 0 ? (p | 0xFF000000u) : MaskBlend(t, p, m * 0x010101u));
      }
    return;
  }

  // From 10 × 4 to 6 × 4 is filtered, to 6 × 3 only for the centre. A target one pixel wide or
  // high takes the nearest pixel even then.
  const bool filtered = ((width < sourceWidth && sourceHeight == height) ||
                         (width == sourceWidth && height < sourceHeight) || isCentre) &&
                        width > 1 && height > 1;
  // Image and mask are scaled over the same area with the same choice of path, so each image pixel
  // still meets its own mask value.
  const TDib image = StretchedArea(source, sourceX, sourceY, sourceWidth, sourceHeight, width, height, filtered, 6);
  const TDib maskPixels =
      StretchedArea(source, sourceX, sourceY + maskOffset, sourceWidth, sourceHeight, width, height, filtered, 2);
  for (Integer row = 0; row < rows; ++row)
    for (Integer column = 0; column < columns; ++column) {
      const TPixel32 t = Get(target, x + column, y + row);
      Put(target, x + column, y + row, MaskBlend(t, Get(image, column, row), Get(maskPixels, column, row)));
    }
}

void CopyKeyedPiece(TDib& target, const TDib& source, Integer x, bool transparentCorners,
                    const TsBackgroundInfo& background, TColor key, const TRect& sourceRect, Integer y) {
  if (target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  // The key has a top byte of 0 and is compared with the whole pixel, so a source pixel of the
  // key's colour with alpha 255 is not transparent.
  const TPixel32 keyPixel = ExchangeRedBlue(static_cast<LongWord>(key)) & 0x00FFFFFFu;
  const Integer left = std::max(sourceRect.Left, Integer{0}), top = std::max(sourceRect.Top, Integer{0});
  // The edges are inclusive: a sourceRect of 0, 0, 9, 9 copies 10 × 10 pixels.
  const Integer right = std::min(sourceRect.Right, source.Width() - 1);
  const Integer bottom = std::min(sourceRect.Bottom, source.Height() - 1);
  TDib* behind = background.Bmp != nullptr && background.Bmp->PixelFormat() == pf32bit ? background.Bmp : nullptr;
  const bool fromBehind = transparentCorners && background.Ready && behind != nullptr;
  for (Integer sy = top; sy <= bottom; ++sy) {
    // Counted from the unclipped top, so clipping does not shift the piece: with a top of −2 and y
    // = 10, source row 0 lands at row 12.
    const Integer ty = y + sy - sourceRect.Top;
    if (ty < 0 || ty >= target.Height()) continue;
    for (Integer sx = left; sx <= right; ++sx) {
      const Integer tx = x + sx - sourceRect.Left;
      if (tx < 0 || tx >= target.Width()) continue;
      const TPixel32 s = Get(source, sx, sy);
      const bool isKey = s == keyPixel;
      if (fromBehind) {
        if (!isKey) {
          // Pixels written in this case become opaque; the cases below copy the source's own
          // alpha.
          Put(target, tx, ty, s | 0xFF000000u);
        } else if (behind != &target) {
          // When the background is the target itself, the key pixel is left alone, as what lies
          // behind it is already there.
          const Integer bx = background.X + tx, by = background.Y + ty;
          if (Inside(*behind, bx, by)) Put(target, tx, ty, Get(*behind, bx, by) | 0xFF000000u);
        }
      } else if (background.Ready) {
        if (!isKey) Put(target, tx, ty, s);
      } else if (!isKey) {
        Put(target, tx, ty, s);
      } else if (background.Color != KeyColour) {
        // KeyColour means no colour is known: the key pixel then keeps what was painted before
        // rather than turning opaque magenta.
        Put(target, tx, ty, OpaquePixel(background.Color));
      }
    }
  }
}

}  // namespace tervane
