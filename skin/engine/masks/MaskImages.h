#pragma once
// Single skin images (corner images, title-bar buttons, glyphs): one state drawn at a point, with
// the image's mask or its key colour deciding what shows of the target.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinRecords.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

// Blend modes of DrawMaskImage.
inline constexpr Integer mbNormal = 1;  // the image as its mask says
inline constexpr Integer mbDimmed = 2;  // fainter: disabled or inactive buttons

// Draws one state (clamped to 0 .. FrameCount − 1) of the image with its top-left corner at
// point; a point left of or above the bitmap draws the part that overlaps. An image with its own
// bitmap is drawn only when that bitmap holds the whole of SourceRect. Images cut from the master
// bitmap need an owner: with a mask part DrawMaskImagePart draws them; without one, mode mbNormal
// copies them with their key pixels showing the background (CopyKeyedPiece) and any other mode
// blends them half-transparent over the target.
void DrawMaskImage(TDib& bitmap, TPoint point, Integer state, const TsBackgroundInfo& background,
                   const TsMaskData& mask, Integer mode);

// The pixel loop of DrawMaskImage: copies sourceRect (right and bottom excluded) of the source to
// targetRect's corner. With a mask part (its rows height(SourceRect) div (MaskLayout + 1) lower) and
// a 32-bit target, each image pixel other than 0x00FF00FF is mask-blended (mode mbNormal; other
// modes raise every mask channel by 100 first, at most 255), skipped where the mask's red is 255,
// and raises the target's alpha a to a + (255 − mask red) × (255 − a) div 255. Without a mask part
// the pixels other than the key are copied (CopyNonKeyRect); from a source whose pixels there carry
// alpha (any alpha byte above 0: a PNG), by their alpha instead: pixels of alpha 0 leave the target,
// opaque ones are copied, others blend over it. Only pixels inside both rectangles,
// the target and the source's image rows (those with a mask row below them) are touched.
void DrawMaskImagePart(const TRect& targetRect, const TRect& sourceRect, TDib& target, const TsMaskData& mask,
                       Integer mode, TColor key, const TDib& source);

}  // namespace tervane
