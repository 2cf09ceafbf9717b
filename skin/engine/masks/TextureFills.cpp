#include "skin/engine/masks/TextureFills.h"

#include <algorithm>

#include "skin/engine/description/SkinTables.h"
#include "skin/engine/masks/MaskPieces.h"

namespace tervane {
namespace {

// Tiles `tile` of the source over `area`; the last column is cut, the last row too unless
// fullRowsOnly, which leaves a strip lower than a tile unpainted. Needs a tile of at least 1 × 1.
void Tile(TDib& bitmap, const TRect& area, const TDib& source, const TRect& tile, bool fullRowsOnly = false) {
  const Integer tw = tile.Width(), th = tile.Height();
  for (Integer y = area.Top; y < area.Bottom; y += th) {
    const Integer rows = std::min(th, area.Bottom - y);
    if (fullRowsOnly && rows < th) break;
    for (Integer x = area.Left; x < area.Right; x += tw) {
      const Integer columns = std::min(tw, area.Right - x);
      StretchNearest(bitmap, Bounds(x, y, columns, rows), source, Bounds(tile.Left, tile.Top, columns, rows));
    }
  }
}

}  // namespace

void TilePattern(TDib& bitmap, const TRect& rect, const TDib& picture) {
  if (picture.Empty()) return;
  TDib converted;
  const TDib* source = &picture;
  if (picture.PixelFormat() != pf32bit) {
    converted = picture;
    converted.SetPixelFormat(pf32bit);
    source = &converted;
  }
  Tile(bitmap, rect, *source, Bounds(0, 0, source->Width(), source->Height()));
}

void FillPattern(TDib& bitmap, TRect& rect, const TDib* picture, Integer fillMode, const TsMaskData& mask) {
  if (picture != nullptr && !picture->Empty()) {
    TilePattern(bitmap, rect, *picture);
    rect = NothingLeft;
    return;
  }
  const TDib* source = mask.Image != nullptr                ? mask.Image.get()
                       : mask.OwnerManager != nullptr       ? &mask.OwnerManager->MasterBitmap()
                                                            : nullptr;
  const TRect& tile = mask.SourceRect;
  const Integer tw = tile.Width(), th = tile.Height();
  // A tile without area would never advance: nothing is painted and nothing is claimed covered.
  if (source == nullptr || source->Empty() || tw <= 0 || th <= 0) return;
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
    case 2:
      Tile(bitmap, Rect(r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + th)), *source, tile);
      rect = Rect(r.Left, r.Top + th, r.Right, r.Bottom);
      break;
    case 3:
      Tile(bitmap, Rect(r.Left, r.Top, std::min(r.Right, r.Left + tw), r.Bottom), *source, tile);
      rect = Rect(r.Left + tw, r.Top, r.Right, r.Bottom);
      break;
    case 4:
      StretchNearest(bitmap, Rect(r.Left, r.Top, r.Right, r.Top + th), *source, tile);
      rect = Rect(r.Left, r.Top + th, r.Right, r.Bottom);
      break;
    case 5:
      StretchNearest(bitmap, Rect(r.Left, r.Top, r.Left + tw, r.Bottom), *source, tile);
      rect = Rect(r.Left + tw, r.Top, r.Right, r.Bottom);
      break;
    case 6:
      Tile(bitmap, Rect(r.Left, std::max(r.Top, r.Bottom - th), r.Right, r.Bottom), *source,
           Bounds(tile.Left, tile.Top + std::max(0, th - r.Height()), tw, std::min(th, r.Height())));
      rect = Rect(r.Left, r.Top, r.Right, r.Bottom - th);
      break;
    case 10:
      Tile(bitmap, r, *source, tile, true);
      rect = NothingLeft;
      break;
    default:  // 7, and the modes that mean nothing of their own
      Tile(bitmap, Rect(std::max(r.Left, r.Right - tw), r.Top, r.Right, r.Bottom), *source,
           Bounds(tile.Left + std::max(0, tw - r.Width()), tile.Top, std::min(tw, r.Width()), th));
      rect = Rect(r.Left, r.Top, r.Right - tw, r.Bottom);
      break;
  }
}

}  // namespace tervane
