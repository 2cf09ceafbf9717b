#pragma once
// The pixel and geometry parts of the border painter: a control's border mask painted around the
// area the control draws itself, optionally widened by an extra frame in its background colour,
// and the parent's background put into the key-coloured corners of that border.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/SkinRecords.h"

namespace tervane {

// The widths of the part of an extra frame `extraWidth` wide that lies inside a border mask's
// borders (left, top, right, bottom), on a rectangle of width × height; never negative.
TRect ExtraFrameInsideBorders(Integer width, Integer height, Integer extraWidth, const TRect& borders);

// The rectangle shrunk by `width` on every side; when it is too small its right edge stops at its
// left and its bottom at its top, so it is empty, never reversed.
TRect ShrinkWithoutReversing(const TRect& rect, Integer width);

// The mask's border widths (left, top, right, bottom) as the skin gives them: a side of 0 has no
// border, as the nine-part painter paints none there (the reading already put the common width
// or an even split where the skin gave no side at all).
TRect MaskBorderWidths(const TsMaskData& mask);

// Puts what lies behind a control into the key-coloured (0x00FF00FF) pixels of its border mask's
// four corners in the cache bitmap of the control (width × height). `image` is the mask's own
// bitmap or the master bitmap; the answer is the parent's, a bitmap answer's X and Y already at
// the control's top-left. A bitmap answer gives the parent's pixel behind (a position right of or
// below the parent bitmap ends the row, one left of or above it is skipped), a colour answer its
// colour. Masks with a mask part keep the cache pixel's alpha, the others set alpha 0. A mask of
// its own bitmap without states counts as three states over the whole bitmap.
void PaintCornersOverParent(TDib& cache, Integer width, Integer height, const TsMaskData& mask, const TDib& image,
                            Integer state, const TsBackgroundQuery& answer);

}  // namespace tervane
