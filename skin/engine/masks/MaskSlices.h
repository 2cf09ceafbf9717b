#pragma once
// The pieces of skin images that the mask painters copy into 32-bit bitmaps: with the image's mask
// (the mask blend), stretched with their mask, with a transparent key colour, and plain. Every
// piece is clipped to both bitmaps: what would fall outside either is left out.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinRecords.h"
#include "skin/engine/pixels/BackgroundInfo.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

// The mask blend: for blue, green and red, t = ((t − s) × m + s × 256) >> 8 with m the mask pixel's
// same channel; m = 0 paints the image pixel s, m = 255 keeps (almost) the target. Alpha is t's.
TPixel32 MaskBlend(TPixel32 target, TPixel32 source, TPixel32 mask);

// Copies a piece of an image that has a mask part (the mask rows lie height(mask.SourceRect) div 2
// below the image rows) with the mask blend. The copied size is the smaller of the two rectangles,
// limited to both bitmaps. Key pixels (0x00FF00FF) take the background pixel behind them (when
// background is Ready and transparentCorners; a position outside the background bitmap on any side
// leaves the pixel) or its colour (not Ready, transparentCorners); with transparentCorners every
// pixel of the piece becomes opaque when the background is Ready. Without transparentCorners key
// pixels are blended (Ready) or left (not Ready).
void CopyMaskedPiece(const TRect& targetRect, const TRect& sourceRect, TDib& target, const TsMaskData& mask,
                     bool transparentCorners, const TsBackgroundInfo& background, const TDib& source);

// Stretches the source area (sourceX, sourceY, sourceWidth × sourceHeight) and its mask, lying
// maskOffset rows lower, over the target area (x, y, width × height) and mask-blends it. Shrinking
// along one axis only, and the centre, go through the filtered resize (filter 6 for the image,
// 2 for the mask); other stretches take the nearest pixel. A 1 × 1 centre is blended with its one
// mask value. maskOffset 0 is a plain nearest-pixel stretch. Rows and columns beyond the target
// are dropped; a source area (with its mask) outside the source paints nothing.
void StretchMaskPiece(Integer x, Integer y, Integer width, bool isCentre, Integer maskOffset, const TDib& source,
                      TDib& target, Integer sourceHeight, Integer sourceWidth, Integer sourceY, Integer sourceX,
                      Integer height);

// Copies sourceRect (its right column and bottom row included, clipped to the source) to (x, y),
// treating pixels equal to the key (in pixel order, alpha 0) as transparent: with transparentCorners
// and a Ready background bitmap they take its pixel behind them (opaque), with a Ready background
// otherwise they stay, and without a Ready background they become its colour, opaque (unless the
// colour is KeyColour, no colour: then they stay too).
void CopyKeyedPiece(TDib& target, const TDib& source, Integer x, bool transparentCorners,
                    const TsBackgroundInfo& background, TColor key, const TRect& sourceRect, Integer y);

// Nearest-pixel stretch of the source area over the target area, as a COLORONCOLOR stretch does:
// target pixel i takes source pixel (2i + 1) × sourceSize div (2 × targetSize). Both areas are
// clipped to their bitmaps; the same size is a plain copy.
void StretchNearest(TDib& target, const TRect& targetRect, const TDib& source, const TRect& sourceRect);

}  // namespace tervane
