#pragma once
// The alpha fix-ups the skin manager gives the PNG images of a skin, chosen by the skin's version:
// older skins drew with white where alpha is 0, newer ones are painted with premultiplied colours.
// Both work in place and leave alone bitmaps that are not 32-bit or that the pixel accessor does
// not attach to (under 1 × 2 pixels).

#include "platform/graphics/Dib.h"

namespace tervane {

// Pixels (B, G, R, A) = (255, 255, 255, 0) become (0, 0, 0, 0); every other pixel stays.
void ClearWhiteTransparentPixels(TDib& bitmap);

// Red, green and blue become byte × alpha div 255; alpha stays.
void PremultiplyByOpacity(TDib& bitmap);

}  // namespace tervane
