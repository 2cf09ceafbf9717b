#pragma once
// Copies of 32-bit images with per-pixel alpha: images of the alpha image list, PNG pictures,
// title-bar icons. Alpha is straight (not premultiplied); a source pixel of alpha a moves each
// colour byte t of the target to t + floor((s − t) × a / 256).
//
// Both drawers copy the smaller of the two rectangles, from their top-left corners; a rectangle
// that starts left of or above its bitmap moves both by the same amount, and the copy is limited
// to both bitmaps, so no pixel outside either is read or written.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

// Without a ready background: every pixel blends as above, and a pixel of non-zero alpha a raises
// the target's alpha t to t + a × (255 − t) div 255. With one: the key pixels (0x00FF00FF) of the
// source are not blended; with useBackground they take the background's colour at the same place
// (background X, Y plus the target position), opaque.
void CopyMaskPart(const TRect& targetRect, const TRect& sourceRect, TDib& target, bool useBackground,
                   const TsBackgroundInfo& background, const TDib& source);

// The general alpha drawer; the source is made 32-bit first.
// - fade (0 to 100) lowers every weight to (100 − fade) × a div 100: 100 draws nothing;
// - tint (clNone for none) draws each pixel as its grey level g tinted per channel,
//   min(255, Round(g × tint channel / 255)), and never changes the target's alpha;
// - without fade or tint, over a ready background, the target's alpha becomes max(target, a);
// - over a ready background, key pixels are not drawn, or with useBackground take the
//   background's colour (opaque);
// - reflection: below targetRect, a mirror of the drawn rows (starting one row above the last)
//   over up to half their height and not beyond the target's second-last row, faded to a third of
//   its alpha and further by a level that starts at 255 and falls by 255 div (rows div 2) each row.
//   A source of one row has no reflection.
void DrawAlphaImage(const TRect& targetRect, const TRect& sourceRect, TDib& target, bool reflection, Integer fade,
                    TColor tint, bool useBackground, const TsBackgroundInfo& background, TDib& source);

// The alpha repair of a 32-bit bitmap whose alpha bytes say nothing: when every alpha byte is 0, the
// bottom-left pixel's colour is taken as transparent and every pixel whose value differs from it
// becomes opaque (alpha 255); pixels of that colour keep alpha 0. A bitmap with any alpha byte
// above 0, an empty one or one of another format is left as it is. Answers whether it repaired.
bool RepairAlpha(TDib& bitmap);

}  // namespace tervane
