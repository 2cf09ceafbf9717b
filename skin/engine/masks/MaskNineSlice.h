#pragma once
// The nine-part painter of border masks: one state of a skin image, its corners copied, its edges
// and centre tiled or stretched to any size.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinRecords.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

// `DrawMode` bits of a border mask.
inline constexpr SmallInt dmStretch = 1;        // stretch edges and centre instead of tiling them
inline constexpr SmallInt dmNoStateZero = 2;    // state 0 is not painted
inline constexpr SmallInt dmPaintCentre = 4;    // the centre is painted

// The border widths used for a target of the given size: when the target is narrower than both
// borders together each loses half the overlap (the right one, or the bottom one, a pixel more for
// an odd size), so a small target still shows both sides.
struct TMaskBorders {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TMaskBorders ShrinkMaskBorders(const TsMaskData& mask, Integer width, Integer height);

// Paints one state (clamped to the last) of a border mask into the rectangle of a 32-bit bitmap.
// Nothing is painted for a rectangle under 2 × 2, a mask without owner or states, state 0 of a
// mask with dmNoStateZero, or borders wider than the state. Corners read the background only when
// transparentCorners and the mask records key pixels in its corners.
void PaintMaskNineSlice(TDib& bitmap, const TRect& rect, bool transparentCorners, Integer state,
                        const TsMaskData& mask, const TsBackgroundInfo& background);

}  // namespace tervane
