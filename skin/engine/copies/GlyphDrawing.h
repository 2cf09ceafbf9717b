#pragma once
// Button glyphs: which image of a glyph strip a button shows, and drawing it into the button's
// 32-bit cache, blended or with its transparent colour left out.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// What state of a glyph a button asks for.
enum : Integer {
  gkNormal = 0,  // the first image, blended by `blend`
  gkHot = 1,     // the second image (a 16-colour glyph has one image only)
  gkIndexed = 2  // image index + 2, or a fallback when the strip is shorter
};

// The image of a strip of `count` images that a glyph of that kind shows: 0 when disabled or
// normal; for gkHot 1 (0 for a 16-colour glyph); for gkIndexed index + 2, replaced when it is not
// below count by 0 for a 16-colour glyph and by min(1, count − 1) otherwise; −1 (nothing) for any
// other kind.
Integer GlyphImageIndex(Integer kind, Integer index, Integer count, bool enabled, bool sixteenColours);

// Draws the glyph (any format; read through a 32-bit copy) into the 32-bit target at rect's
// top-left. A single image (count 1) has its bottom-left pixel as transparent colour: enabled it is
// blended with the target by blend per cent of the target (kind gkNormal, blend 1 or more, the
// key 0xFF00FF left out) or copied without its transparent pixels; disabled it turns grey first
// with disabledFlags DisabledGrey, then is drawn half-transparent with DisabledFade or copied.
// A strip (count above 1) of images side by side, glyph width div count each, shows the image
// GlyphImageIndex chooses, copied without the bottom-left colour of that image, or, disabled and
// normal with a blend above 0, image 0 blended.
void DrawBlendedGlyph(const TDib& glyph, TDib& target, const TRect& rect, Integer index, Integer blend, Integer kind,
                      Integer disabledFlags, bool enabled, Integer count);

// Lays a 32-bit glyph over the 32-bit target with its top-left at `at`, each pixel weighted by
// its own alpha, and the target's alpha t grows to t + a × (255 − t) div 255 (a picture shown by
// its alpha, such as a title button's fade, shows the glyph); what falls outside the target is
// left out.
void DrawAlphaGlyph(const TDib& glyph, TDib& target, TPoint at);

}  // namespace tervane
