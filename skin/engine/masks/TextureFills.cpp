/*
 * Covers a rectangle with a texture, tiled or stretched, and tells the caller through the same
 * rectangle what is still to be painted. Plain textures are laid by fill mode over the whole area
 * or as a strip along one side, with StretchNearest doing the copying and clipping. Textures with
 * mask rows are laid tile by tile, each blended with its mask and its key pixels filled from the
 * background. NothingLeft is the answer when a fill claims the whole rectangle; a fill that cannot
 * start leaves the rectangle unchanged.
 */
#include "skin/engine/masks/TextureFills.h"

#include <algorithm>

#include "skin/engine/description/SkinTables.h"
#include "skin/engine/masks/MaskSlices.h"
#include "skin/engine/pixels/Bitmap32.h"

namespace tervane {
namespace {

// Tiles `tile` of the source over `area`; the last column is cut, the last row too unless
// fullRowsOnly, which leaves a strip lower than a tile unpainted. Needs a tile of at least 1 × 1.
void Tile(TDib& bitmap, const TRect& area, const TDib& source, const TRect& tile, bool fullRowsOnly = false) {
  const Integer tw = tile.Width(), th = tile.Height();
  for (Integer y = area.Top; y < area.Bottom; y += th) {
    // An area 25 high with a tile of 10 gives rows of 10, 10 and 5; with fullRowsOnly the last 5
    // stay unpainted.
    const Integer rows = std::min(th, area.Bottom - y);
    if (fullRowsOnly && rows < th) break;
    for (Integer x = area.Left; x < area.Right; x += tw) {
      const Integer columns = std::min(tw, area.Right - x);
      // The source area is cut by the same amount as the target, so a partial tile is cropped and
      // not squeezed.
      StretchNearest(bitmap, Bounds(x, y, columns, rows), source, Bounds(tile.Left, tile.Top, columns, rows));
    }
  }
}

TPixel32 GetPixel(const TDib& bitmap, Integer x, Integer y) {
  return LoadPixel(bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x));
}
void PutPixel(TDib& bitmap, Integer x, Integer y, TPixel32 pixel) {
  StorePixel(bitmap.ScanLine(y) + 4 * static_cast<std::ptrdiff_t>(x), pixel);
}

// The area takes the background: its bitmap's pixels at the same place moved by (X, Y) when Ready
// (what lies outside that bitmap is left), else its colour.
void FillWithBackground(TDib& bitmap, const TRect& area, const TsBackgroundInfo& background) {
  if (area.IsEmpty()) return;
  if (!background.Ready) {
    FillBitmapRect32(bitmap, area, background.Color);
    return;
  }
  const TDib* behind = background.Bmp;
  if (behind == nullptr || behind->PixelFormat() != pf32bit) return;
  // GetPixel and PutPixel test no bounds, so the loops are limited to the bitmap and the
  // background position is tested for each pixel.
  for (Integer y = std::max(area.Top, Integer{0}); y < std::min(area.Bottom, bitmap.Height()); ++y)
    for (Integer x = std::max(area.Left, Integer{0}); x < std::min(area.Right, bitmap.Width()); ++x) {
      const Integer bx = x + background.X, by = y + background.Y;
      if (bx >= 0 && by >= 0 && bx < behind->Width() && by < behind->Height())
        PutPixel(bitmap, x, y, GetPixel(*behind, bx, by));
    }
}

}  // namespace

void TilePattern(TDib& bitmap, const TRect& rect, const TDib& picture) {
  if (picture.Empty()) return;
  TDib converted;
  const TDib* source = &picture;
  // The caller's picture is const, so a copy is converted; it is declared outside this block
  // because source points to it until the tiling is done.
  if (picture.PixelFormat() != pf32bit) {
    converted = picture;
    converted.SetPixelFormat(pf32bit);
    source = &converted;
  }
  Tile(bitmap, rect, *source, Bounds(0, 0, source->Width(), source->Height()));
}

void FillPattern(TDib& bitmap, TRect& rect, const TDib* picture, Integer fillMode, const TsMaskData& mask) {
  // A picture goes before the mask and the fill mode, and always claims the whole rectangle.
  if (picture != nullptr && !picture->Empty()) {
    TilePattern(bitmap, rect, *picture);
    rect = NothingLeft;
    return;
  }
  const TDib* source = mask.Image != nullptr                ? mask.Image.get()
                       : mask.OwnerManager != nullptr       ? &mask.OwnerManager->MasterBitmap()
                                                            : nullptr;
  // The tile is the whole SourceRect, not divided by states or mask rows as in FillMaskedTexture.
  const TRect& tile = mask.SourceRect;
  const Integer tw = tile.Width(), th = tile.Height();
  // A tile without area would never advance: nothing is painted and nothing is claimed covered.
  if (source == nullptr || source->Empty() || tw <= 0 || th <= 0) return;
  // The strips and the remainder are both worked out from this copy, since rect is overwritten on
  // the way.
  const TRect r = rect;
  switch (fillMode) {
    case 0:
      Tile(bitmap, r, *source, tile);
      rect = NothingLeft;
      break;
    case 1:
      StretchNearest(bitmap, r, *source, tile);
      rect = NothingLeft;
      break;
    // A strip one tile high along the top: with rows 0 to 100 and a tile of 30, rows 30 to 100 are
    // left to the caller.
    case 2:
      Tile(bitmap, Rect(r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + th)), *source, tile);
      rect = Rect(r.Left, r.Top + th, r.Right, r.Bottom);
      break;
    case 3:
      Tile(bitmap, Rect(r.Left, r.Top, std::min(r.Right, r.Left + tw), r.Bottom), *source, tile);
      rect = Rect(r.Left + tw, r.Top, r.Right, r.Bottom);
      break;
    // The strip is one tile stretched across the width at its own height, where mode 2 repeats it.
    case 4:
      StretchNearest(bitmap, Rect(r.Left, r.Top, r.Right, r.Top + th), *source, tile);
      rect = Rect(r.Left, r.Top + th, r.Right, r.Bottom);
      break;
    case 5:
      StretchNearest(bitmap, Rect(r.Left, r.Top, r.Left + tw, r.Bottom), *source, tile);
      rect = Rect(r.Left + tw, r.Top, r.Right, r.Bottom);
      break;
    // A strip along the bottom. In a rectangle lower than the tile the tile's lower rows are kept:
    // with a tile of 30 and a height of 20, the source starts 10 rows down and gives 20 rows.
    case 6:
      Tile(bitmap, Rect(r.Left, std::max(r.Top, r.Bottom - th), r.Right, r.Bottom), *source,
           Bounds(tile.Left, tile.Top + std::max(0, th - r.Height()), tw, std::min(th, r.Height())));
      rect = Rect(r.Left, r.Top, r.Right, r.Bottom - th);
      break;
    case 10:
      Tile(bitmap, r, *source, tile, true);
      rect = NothingLeft;
      break;
    // A strip along the right edge, which keeps the tile's right columns when space is short: a
    // tile of 16 in a width of 10 starts at source column 6.
    default:  // 7, and the modes that mean nothing of their own
      Tile(bitmap, Rect(std::max(r.Left, r.Right - tw), r.Top, r.Right, r.Bottom), *source,
           Bounds(tile.Left + std::max(0, tw - r.Width()), tile.Top, std::min(tw, r.Width()), th));
      rect = Rect(r.Left, r.Top, r.Right - tw, r.Bottom);
      break;
  }
}

void DrawMaskedTextureTile(const TRect& targetRect, const TRect& sourceRect, TDib& target, const TsMaskData& mask,
                           const TsBackgroundInfo& background) {
  if (mask.OwnerManager == nullptr) return;
  const TDib& master = mask.OwnerManager->MasterBitmap();
  if (target.PixelFormat() != pf32bit || master.PixelFormat() != pf32bit) return;
  // The upper half of SourceRect is the image, the lower half its mask.
  const Integer maskOffset = mask.SourceRect.Height() / 2;
  Integer tx = targetRect.Left, ty = targetRect.Top, sx = sourceRect.Left, sy = sourceRect.Top;
  Integer width = std::min(targetRect.Width(), sourceRect.Width());
  Integer height = std::min(targetRect.Height(), sourceRect.Height());
  const Integer skipX = std::max({Integer{0}, -tx, -sx}), skipY = std::max({Integer{0}, -ty, -sy});
  tx += skipX, sx += skipX, width -= skipX;
  ty += skipY, sy += skipY, height -= skipY;
  width = std::min({width, target.Width() - tx, master.Width() - sx});
  // Lowered by maskOffset so that the mask row of the last image row is still inside the master
  // bitmap.
  height = std::min({height, target.Height() - ty, master.Height() - maskOffset - sy});
  if (width <= 0 || height <= 0 || maskOffset < 0) return;

  // KeyColour stands for no colour, as in CopyKeyedPiece. A known colour goes before the
  // background bitmap, which is read only when Ready and without a colour.
  const bool noColour = background.Color == KeyColour;
  const TDib* behind = background.Bmp != nullptr && background.Bmp->PixelFormat() == pf32bit ? background.Bmp : nullptr;
  const TPixel32 colour = ExchangeRedBlue(static_cast<LongWord>(background.Color));
  for (Integer row = 0; row < height; ++row)
    for (Integer column = 0; column < width; ++column) {
      const TPixel32 s = GetPixel(master, sx + column, sy + row);
      const TPixel32 t = GetPixel(target, tx + column, ty + row);
      if (s != KeyPixel) {
        PutPixel(target, tx + column, ty + row, MaskBlend(t, s, GetPixel(master, sx + column, sy + row + maskOffset)));
      } else if (!background.Ready) {
        // Without a colour the key pixel keeps what the target already holds.
        if (!noColour) PutPixel(target, tx + column, ty + row, colour);
      } else if (!noColour) {
        // Only the colour bytes change here; the target's alpha stays.
        PutPixel(target, tx + column, ty + row, (t & 0xFF000000u) | (colour & 0x00FFFFFFu));
      } else if (behind != nullptr) {
        // The background position follows the tile's own corner, as the section painter lays it.
        const Integer bx = targetRect.Left + background.X + skipX + column;
        const Integer by = targetRect.Top + background.Y + skipY + row;
        if (bx >= 0 && by >= 0 && bx < behind->Width() && by < behind->Height())
          PutPixel(target, tx + column, ty + row, GetPixel(*behind, bx, by));
      }
    }
}

void FillMaskedTexture(TDib& bitmap, TRect& rect, const TsBackgroundInfo& background, Integer fillMode,
                       const TsMaskData& mask) {
  // Other fill modes paint nothing and leave rect as it was, so the caller can tell that the area
  // is still open.
  if (mask.OwnerManager == nullptr || mask.FrameCount <= 0 || (fillMode != 0 && fillMode != 10)) return;
  // The states lie side by side and the mask takes the lower half, so a 64 × 32 source with 2
  // states has tiles of 32 × 16.
  const Integer tw = mask.SourceRect.Width() / mask.FrameCount, th = mask.SourceRect.Height() / 2;
  // A tile without area would never advance.
  if (tw <= 0 || th <= 0) return;
  const TRect tile = Bounds(mask.SourceRect.Left, mask.SourceRect.Top, tw, th);
  const TRect r = rect;
  // Whole tiles: a column or row is laid wherever the whole tile fits (x + tw <= Right). Stopping
  // at x < Right - tw would leave the last whole row unpainted, and in mode 10 give the last whole
  // column the background, whenever the rectangle is a multiple of the tile.
  Integer x = r.Left;
  // Afterwards x is the left edge of the part too narrow for a whole tile: a width of 100 from 0
  // with tiles of 32 ends at 96 and leaves 4 columns.
  for (; x + tw <= r.Right; x += tw)
    for (Integer y = r.Top; y + th <= r.Bottom; y += th)
      DrawMaskedTextureTile(Bounds(x, y, tw, th), tile, bitmap, mask, background);
  Integer lastY = r.Top;
  while (lastY + th <= r.Bottom) lastY += th;
  if (fillMode == 0) {
    // The narrow column gets tiles cut on the right, because DrawMaskedTextureTile copies the
    // smaller of the two sizes.
    if (x < r.Right)
      for (Integer row = r.Top; row + th <= r.Bottom; row += th)
        DrawMaskedTextureTile(Rect(x, row, r.Right, row + th), tile, bitmap, mask, background);
  } else {
    // The strips right of and below the whole tiles take the background. When the tiles fit
    // exactly, a strip is empty and FillWithBackground returns at once.
    FillWithBackground(bitmap, Rect(x, r.Top, r.Right, r.Bottom), background);
    FillWithBackground(bitmap, Rect(r.Left, lastY, r.Right, r.Bottom), background);
  }
  rect = NothingLeft;
}

}  // namespace tervane
