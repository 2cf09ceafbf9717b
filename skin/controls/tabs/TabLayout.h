#pragma once
// The geometry of a skinned tab control, apart from any window: which side the tabs stand on and
// how they look (read from the window style), the page frame and the tab band beside it, the
// rectangle a tab's skin item covers, and the row a tab stands in. Pure functions over the values
// the tab control reports, so that every case is tested natively.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// `TabPosition`: 0 top, 1 bottom, 2 left, 3 right.
enum class TacTabSide : Integer { Top = 0, Bottom = 1, Left = 2, Right = 3 };
// `TabStyle`: 0 tabs, 1 buttons, 2 flat buttons.
enum class TacTabLook : Integer { Tabs = 0, Buttons = 1, FlatButtons = 2 };

// The style bits the two readings look at (the system's tab control styles).
inline constexpr Cardinal kTabStyleBottomOrRight = 0x0002;  // TCS_BOTTOM, TCS_RIGHT
inline constexpr Cardinal kTabStyleFlatButtons = 0x0008;    // TCS_FLATBUTTONS
inline constexpr Cardinal kTabStyleVertical = 0x0080;       // TCS_VERTICAL
inline constexpr Cardinal kTabStyleButtons = 0x0100;        // TCS_BUTTONS

TacTabSide TabSideOfStyle(Cardinal style);
TacTabLook TabLookOfStyle(Cardinal style);

// `PageFrameRect`: the control's area painted with the page section, (0, 0, width, height); with
// tabs its side towards them is moved to the page rectangle `page` (top P.Top - 4, bottom
// P.Bottom + 2, left P.Left - 1, right P.Right + 1).
TRect PageFrameRect(TSize size, bool hasTabs, const TRect& page, TacTabSide side);
// `TabsRect`: the rest of the control on the tabs' side of that same line.
TRect TabsRect(TSize size, bool hasTabs, const TRect& page, TacTabSide side);

// `TabRect`: the rectangle of tab `index` of `count`, made from its item rectangle: empty for an
// index outside the tabs; the item itself for the two button looks or an item without width;
// otherwise grown towards the page (more when selected, which also overlaps the page frame).
TRect TabRect(Integer index, Integer count, const TRect& item, bool selected, TacTabSide side, TacTabLook look);

// `TabRow`: the row (1, farthest from the page, to rowCount, next to it) of a tab with item
// rectangle `item`, `tabs` being the TabsRect. One row or none, or an item without height (top and
// bottom tabs) or width (side tabs), gives 1; the result always lies in 1 .. rowCount, so every
// tab is painted with some row.
Integer TabRow(const TRect& item, const TRect& tabs, Integer rowCount, TacTabSide side);

}  // namespace tervane
