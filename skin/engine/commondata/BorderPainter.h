#pragma once
// The border painter (Windows): controls whose client area the platform draws (edits, list boxes,
// frames with a border) get only their border from the skin, painted into their cache bitmap
// around the area they draw themselves, optionally widened by an extra frame in their background
// colour; and a border mask with key-coloured corners shows the control's parent through them.

#include "platform/core/Win32.h"
#include "skin/engine/commondata/CommonData.h"

namespace tervane {

// Paints the border mask's state over rect in the cache bitmap (what lies behind first, for a mask
// with a mask part) and sets innerRect to what is left inside the mask's borders, or, with an
// extra frame, inside that frame (never reversed). The extra frame's part inside the mask is
// filled with the control's background colour and the frame is copied to dc (unless dc is the
// cache's own). Without a border mask only the extra frame is filled on dc and innerRect is left.
void PaintControlBorder(HDC dc, const TRect& rect, Integer extraWidth, TRect& innerRect, Integer state,
                        TsCommonData& skinData);

// Puts the parent's background into the key-coloured corner pixels of the control's border in its
// cache bitmap. Nothing without a valid border mask with key-coloured corners, a cache bitmap or an
// owner control, or when no parent can be asked.
void PaintBorderOverParent(TsCommonData& skinData, Integer state);

}  // namespace tervane
