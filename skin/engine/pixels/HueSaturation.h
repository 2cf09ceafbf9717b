#pragma once
// Hue and saturation shifts of colours and 32-bit bitmaps, for recolouring a skin without new
// images. Both transforms treat bytes 2, 1 and 0 of a 32-bit value as its colour channels and
// carry byte 3 (alpha) through. On a pixel (0xAARRGGBB) those are red, green and blue; the hue
// transform expects that order, so ShiftColourHue exchanges red and blue around it for colour
// values, while the saturation transform, symmetric in the channels, takes both alike.

#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

// The pixel with its hue turned by offset degrees (any integer; negative turns backwards):
// red turned by 120 is green, by −30 (255, 0, 128).
TPixel32 ShiftHue(Integer offset, TPixel32 pixel);
// For a colour value: offset 0 gives the colour unchanged.
TColor ShiftColourHue(Integer offset, TColor colour);
// The value with its saturation changed by amount per cent (negative reduces it, −100 gives the
// grey average); each channel c becomes Round(c − (average − c) × amount / 100), limited to
// 0..255. Amount 0 gives the value unchanged.
LongWord ChangeColourSaturation(Integer amount, LongWord value);

// ShiftHue or ChangeColourSaturation on every pixel of a 32-bit bitmap that is neither the key 0x00FF00FF
// nor grey (red = green = blue). A null bitmap is left alone.
void ShiftBitmapHue(TDib* bitmap, Integer offset);
void ChangeBitmapSaturation(TDib* bitmap, Integer amount);

}  // namespace tervane
