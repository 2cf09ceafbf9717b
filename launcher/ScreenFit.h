#pragma once
// Keeping what the launcher shows on the screen's work area.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// How many rows of a drop-down list to show: all of them when they fit on the work area, else as
// many as fit on the larger side of the box (below or above it, where the system opens the list).
// `boxTop`/`boxBottom` and `areaTop`/`areaBottom` are screen rows; `rowHeight` the height of one
// row. The list's own frame takes `frame` rows. At least one row is shown.
Integer DropDownRowsThatFit(Integer count, Integer boxTop, Integer boxBottom, Integer areaTop, Integer areaBottom,
                            Integer rowHeight, Integer frame = 2);

// How far to move `window` so that it lies on `area`: not at all when it does; a window larger
// than the area keeps its top-left corner (its title) on it.
TPoint MoveOntoArea(const TRect& window, const TRect& area);

}  // namespace tervane
