#pragma once
// Blends of 32-bit bitmaps with a colour, and the look of a disabled control. Bitmaps that are not
// 32-bit are left alone.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

class TObject;

// The colour goes through ColorToRGB; p = percent / 100 (percent above 100 counts as 100). The
// rectangle is clipped with its right column and bottom row included (Left and Top raised to 0,
// Right and Bottom lowered to the last column and row), and in each of its pixels red, green and
// blue become Round(p × channel + (1 − p) × colour channel); alpha stays. So 100 keeps the bitmap
// and 0 gives the colour.
void BlendRectWithColour(TDib& bitmap, const TRect& rect, Byte percent, TColor colour);

// Every pixel but the key 0x00FF00FF: red, green and blue become
// Round(ratio × (channel − colour channel) + colour channel), limited to 0..255; alpha stays.
void TintBitmap(TDib& bitmap, TColor colour, double ratio);

// Every pixel, the key included: red = green = blue = (red + green + blue) div 3; alpha stays.
void GreyBitmap(TDib& bitmap);

enum : Integer {
  DisabledFade = 1,  // fade into what lies behind
  DisabledGrey = 2,  // grey first
};

// The look of a disabled control: with DisabledGrey the bitmap turns grey first; with DisabledFade
// it is faded into its background: 60 per cent of the background bitmap (the area at background
// X, Y plus point) and 40 per cent of the control, when the background is ready; otherwise
// half and half with the background colour, or, when that is unknown, with the control's
// background colour (ControlBackgroundColour).
void ApplyDisabledLook(TDib& bitmap, Integer flags, TObject* control, TPoint point, const TsBackgroundInfo& background);

}  // namespace tervane
