#pragma once
// Texture fills of section backgrounds: a skin image (or a picture) laid over a rectangle by the
// image's fill mode, reporting what it left uncovered so that the caller can give that part the
// section colour.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinRecords.h"
#include "skin/engine/pixels/BackgroundInfo.h"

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

// Tiles a texture with a mask part (a tile of width(SourceRect) div FrameCount × height div 2 at
// SourceRect's top-left of the master bitmap, its mask the lower half) over rect of a 32-bit bitmap
// with DrawMaskedTextureTile. Mode 0: whole tiles, then a column cut at the right; a strip at the
// bottom lower than a tile stays. Mode 10 (an overlay over a finished background): whole tiles
// only, and the strips right of and below them take the background (its bitmap when Ready, else its
// colour). Both report nothing left (rect becomes NothingLeft); other modes, a mask without owner
// and a tile without area paint nothing and leave rect.
void FillMaskedTexture(TDib& bitmap, TRect& rect, const TsBackgroundInfo& background, Integer fillMode,
                       const TsMaskData& mask);

// Draws sourceRect of the master bitmap (the mask rows height(SourceRect) div 2 lower) at
// targetRect's corner with the mask blend; the size is the smaller rectangle, limited to the target
// and to the master's rows that have a mask row. Key pixels (0x00FF00FF) take, when the background
// colour is KeyColour, the background bitmap's pixel behind them (Ready; a position outside that
// bitmap leaves the pixel) or stay (not Ready); otherwise the background colour: its red, green and
// blue (Ready, alpha kept) or the whole colour value as a pixel (not Ready).
void DrawMaskedTextureTile(const TRect& targetRect, const TRect& sourceRect, TDib& target, const TsMaskData& mask,
                           const TsBackgroundInfo& background);

}  // namespace tervane
