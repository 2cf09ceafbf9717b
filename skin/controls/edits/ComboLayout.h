#pragma once
// Where a skinned combo box puts its parts, as plain numbers (portable): the drop-down button, the
// selected text beside it, the arrow glyph over the button, and the button's look.
//
// The button lies 2 pixels inside the window's top, bottom and right edge (the left edge when the
// control reads right to left) and is as wide as a vertical scroll bar, or 0 wide for a combo box
// that shows no button (a simple one). The text lies 3 pixels inside the other edges, up to the
// button. The arrow is centred across the button and, vertically, in the whole window.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// The button's width for a combo box style: `scrollWidth` for a drop-down or drop-down-list style
// (style bit 2), else 0.
Integer ComboButtonWidth(Cardinal style, Integer scrollWidth);

// `ButtonRect` of a window `width` × `height` (window coordinates).
TRect ComboButtonRect(Integer width, Integer height, Integer buttonWidth, bool rightToLeft);

// The rectangle the selected text is written into, beside `button`.
TRect ComboTextRect(Integer width, Integer height, const TRect& button, bool rightToLeft);

// `GlyphHeight`: the arrow image's source height divided among its mask rows (mask layout + 1
// parts), 16 without an image.
Integer ComboGlyphHeight(bool hasImage, Integer sourceHeight, Integer maskLayout);

// Where one state of the arrow (stateWidth wide) goes: centred across the button, centred in the
// whole window's height.
TPoint ComboGlyphPoint(const TRect& button, Integer stateWidth, Integer windowHeight, Integer glyphHeight);

// The button's look: 2 pressed while the list shows, else 1 hot while highlighted or under the
// mouse, else 0.
Integer ComboButtonState(bool listShown, bool hot);

}  // namespace tervane
