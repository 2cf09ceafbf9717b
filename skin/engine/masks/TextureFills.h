#pragma once
// Texture fills of section backgrounds: a skin image (or a picture) laid over a rectangle by the
// image's fill mode, reporting what it left uncovered so that the caller can give that part the
// section colour.

#include "platform/graphics/Dib.h"
#include "platform/core/Geometry.h"
#include "skin/engine/description/SkinRecords.h"

namespace tervane {

// What a fill reports when nothing of the rectangle is left.
inline constexpr TRect NothingLeft = {-1, -1, -1, -1};

// Tiles the picture over the rectangle from its top-left corner, the last column and row cut. A
// picture of width or height 0 draws nothing.
void TilePattern(TDib& bitmap, const TRect& rect, const TDib& picture);

// Fills rect of a 32-bit bitmap and rewrites rect to the part left uncovered (NothingLeft when
// none). A non-empty picture is tiled over everything. Otherwise the tile is the mask's whole
// rectangle in its own image or the master bitmap, laid by fillMode:
//   0 tiled, 1 stretched (nearest pixel), 2 a row of tiles along the top, 3 a column along the left,
//   4 stretched along the top, 5 stretched along the left, 6 a row along the bottom, 10 tiled with
//   full rows only (the strip below them stays, nothing is reported), 7 a column along the right.
// Every other mode acts as 7 and reports the same part left. A mask without a bitmap, or a tile of
// width or height 0, paints nothing and leaves rect as it was.
void FillPattern(TDib& bitmap, TRect& rect, const TDib* picture, Integer fillMode, const TsMaskData& mask);

}  // namespace tervane
