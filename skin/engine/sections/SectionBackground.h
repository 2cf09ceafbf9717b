#pragma once
// Section backgrounds: the background of one state of a skin section (a plain colour, a gradient
// and a texture mixed by their percentages) painted into a rectangle of a 32-bit bitmap, made
// partly transparent against what lies behind it.
//
// The section's TRANSPARENCY T is the share of the background (the one rule of
// ColourOverParent): 0 paints the section alone, 100 shows the background alone, between them
// every pixel is round(T / 100 × background + (1 − T / 100) × section). The background is a bitmap
// (`Ready`: its area at (X + point.X, Y + point.Y) lies behind the rectangle) or a colour; when
// neither is known (not Ready, colour KeyColour) the section is painted opaque.
//
// Invalid indexes are never errors: a missing manager or section paints nothing, a missing
// texture is left out.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

// STATES − 1 at most and 0 at least.
Integer ClampSectionState(const TsGeneralData& section, Integer state);

// Paints state `state` (clamped) of the section into rect of the bitmap. customColour other than
// KeyColour replaces the section's look by that opaque colour (no gradient, texture or
// transparency). texture and hotTexture are image indexes or −1: −1 takes the section's PATTERN
// (HOTPATTERN) image through its parent chain, or a pattern of that key. manager null: the default.
void PaintSectionBackground(Integer sectionIndex, const AnsiString& sectionName, const TsBackgroundInfo& background,
                            TColor customColour, Integer hotTexture, Integer texture, TacSkinTables* manager,
                            TDib& bitmap, TPoint point, const TRect& rect, Integer state);

// The same for parts that carry their own indexes (scroll-bar buttons and sliders): the given
// texture only (no searches, no patterns), never a custom colour; when nothing is known behind,
// or T is 0, the content is painted opaque.
void PaintSectionBackgroundFast(Integer sectionIndex, Integer texture, Integer hotTexture, TacSkinTables* manager,
                                TDib& bitmap, TPoint point, const TRect& rect, Integer state,
                                const TsBackgroundInfo& background);

}  // namespace tervane
