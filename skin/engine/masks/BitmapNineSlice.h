#pragma once
// The nine-part copy of a plain bitmap (form and dialog frames, shadow templates): corners copied,
// edges and centre tiled or stretched by the nearest pixel, borders limited to margins of the
// target.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// How PaintBitmapNineSlice lays an edge or the centre.
inline constexpr Integer nsTile = 0;
inline constexpr Integer nsStretch = 1;  // any other value: not painted

// Copies sourceRect of the source into rect of the 32-bit target in nine parts. widths holds the
// source borders L, T, R, B (as four numbers); limits bounds what of each border is painted:
// dL = min(L, limits.Left) and so on. Corners are L × dT, L × dB, R × dT and R × dB from the
// matching corners of sourceRect; a corner whose limited height is below its border is completed,
// towards the middle, by the rest of the border's rows, dL (or dR) wide. The left and right edges
// (dL and dR wide, from rect.Top + T to rect.Bottom − B) and the top and bottom edges (dT and dB
// high, from rect.Left + L to rect.Right − R) go by their mode in edgeModes (Left, Top, Right,
// Bottom); the centre, when drawCentre, by centreMode. Tiles are the source middle's size, the last
// one cut; a middle of size 0 tiles nothing. Everything is clipped to both bitmaps.
void PaintBitmapNineSlice(TDib& target, const TDib& source, const TRect& rect, bool drawCentre, Integer centreMode,
                          const TRect& edgeModes, const TRect& limits, const TRect& widths, const TRect& sourceRect);

}  // namespace tervane
