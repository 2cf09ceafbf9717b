#pragma once
// The skin library's shared types and default values. Every value here is a constant expression,
// so nothing needs a start-up step of its own and no file depends on another file's initialiser.

#include <vector>

#include "platform/core/Flags.h"
#include "platform/core/Geometry.h"
#include "skin/engine/pixels/BackgroundInfo.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

// A list of rectangles.
using TAOR = std::vector<TRect>;

// How a form animation shows or hides a window.
enum TacAnimType { atFading, atAero };

// The moments a button animation may follow (`TacBtnEvents` of the skin manager).
enum TacBtnEvent { beMouseEnter, beMouseLeave, beMouseDown, beMouseUp };
using TacBtnEvents = TFlags<TacBtnEvent>;

// The key colour that means "no colour", the default background of image lists and hooks.
inline constexpr TColor DefaultColour = KeyColour;

// What a painter gets for a window that has no parent to ask: no bitmap, offsets that no painter
// may read through (-99), no colour.
inline constexpr TsBackgroundInfo DefaultBackgroundInfo{nullptr, -99, -99, DefaultColour, false};

}  // namespace tervane
