#pragma once
// The device-free parts of skinned text: the ellipsis cut of a text too wide for its place, and
// the composition of text masks into 32-bit bitmaps (the anti-aliased text in one colour, and the
// blurred glow around a text).

#include <functional>

#include "platform/classes/Strings.h"
#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "platform/text/CodePage.h"

namespace tervane {

// The width of a text as the caller's canvas would draw it.
using TacTextMeasure = std::function<Integer(const AnsiString& text)>;

// The text when it fits width; otherwise the longest start of it, cut at a character boundary of
// codePage (a two-byte character is never split), that fits with "..." after it, followed by
// "..." ("" when no character is left). A width of 0 or below gives "".
AnsiString CutTextWithEllipsis(const AnsiString& text, Integer width, const TacTextMeasure& measure,
                               unsigned codePage = code_page::Acp);

// The contour flags of a glow: copies one pixel left, up, right and down.
enum : Byte { gcLeft = 1, gcTop = 2, gcRight = 4, gcBottom = 8, gcAll = 15 };

// The area a glow of this size covers around rect: rect grown by size + 4 on every side.
TRect GlowArea(const TRect& rect, Integer size);

// Mixes a blurred 8-bit mask of GlowArea(rect, size)'s size into the 32-bit target: at every mask
// value m below 255, placed from the area's top-left corner and inside the target, each colour
// channel t becomes c + (t − c) × m div 255 (c the colour's) and the alpha a becomes
// a + (255 − m) × (255 − a) div 255. Masks of another format are ignored.
void ComposeGlowMask(TDib& target, const TDib& mask, const TRect& rect, TColor colour, Integer size);

// Mixes a 32-bit image of black text on white (of rect's size) into the target at rect: every
// image pixel that is not white and falls inside the target gives v = (red + green + blue) div 3,
// and the target's channels become ((t − c) × v + c × 256) shr 8, alpha 255; so black strokes get
// the colour and grey edges mix, and every other target pixel stays as it was.
void ComposeTextMask(TDib& target, const TDib& textImage, const TRect& rect, TColor colour);

}  // namespace tervane
