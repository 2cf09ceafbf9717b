#pragma once
// Copies of images with a transparent colour: button glyphs and corner pieces of skin images.
// Positions are clipped: only pixels whose source and target both lie inside their bitmaps are
// touched.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

// Copies the source into the 32-bit target with its top-left corner at (x, y), leaving out the
// pixels equal to `colour`; the copied pixels get alpha 255. The colour is compared in pixel
// order (red and blue exchanged): with the whole pixel for a 32-bit source, with its three colour
// bytes for any other source, which is read as 24-bit.
void CopyNonKeyPixels(TDib& target, const TDib& source, Integer x, TColor colour, Integer y);

// Copies the pixels of sourceRect (its right column and bottom row included, clipped to the
// source) of a 32-bit source into the 32-bit target at (x, y), except those whose whole value is
// the key in pixel order with alpha 0. The background is not read.
void CopyNonKeyRect(TDib& target, const TDib& source, Integer x, const TsBackgroundInfo& background, TColor key,
                    const TRect& sourceRect, Integer y);

}  // namespace tervane
