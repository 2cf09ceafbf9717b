#pragma once
// The owner-draw state of the menu line's items, shared by the whole paint of the line and the
// repaint of one item, so that an item looks the same whichever of the two drew it last.

#include "platform/core/Win32.h"

namespace tervane::menu_area {

// No accelerator (ODS_NOACCEL, 0x100) and 0x400, a bit of the set the system leaves unused: no
// painter reads it, and items the system draws never carry it, so it marks an item the skinner
// drew on its menu line.
constexpr UINT kMenuLineItemState = ODS_NOACCEL | 0x400;

}  // namespace tervane::menu_area
