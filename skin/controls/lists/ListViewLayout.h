#pragma once
// The arithmetic of a skinned list view and its column header, apart from any window: the view
// style a list-view answer stands for, the header item at a display position (through the header's
// order array), the position under a point, an item's state, where an item's caption, sort arrow
// and image go, and the position a thumb request carries. Portable, tested natively.
//
// Indexes that come from messages (hit tests, order arrays, positions) are checked against the
// header's item count here: an index outside the items names no item (-1), so a stale or hostile
// index never reaches an array or a header message.

#include <span>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// The view styles a list view shows its items in.
enum TacViewStyle : Integer { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

// The style of a list view's own answer to LVM_GETVIEW (0 icon, 1 details, 2 small icon, 3 list);
// any other answer is taken as the list.
TacViewStyle ViewStyleOfView(Integer view);

// The item shown at display position `position` of a header with `count` items: the entry of the
// order array there (a header whose items can be dragged), or the position itself when the array
// is empty. -1 when the position or the entry lies outside 0 .. count - 1.
Integer HeaderItemAtPosition(std::span<const Integer> order, Integer position, Integer count);

// The first display position whose item rectangle contains the point, -2 when none does.
Integer HeaderPositionAt(std::span<const TRect> itemRects, TPoint point);

// The look of header item `item` (-2 the empty area right of the last item): pressed (2) while an
// item is pressed and it is that item, no other item hot meanwhile; otherwise hot (1) for the hot
// item, else normal (0). The empty area is never hot or pressed.
Integer HeaderItemState(Integer item, Integer hotItem, Integer pressedItem);

// The item a press on the header presses: none (-1) on a divider (hit flags HHT_ONDIVIDER 4 or
// HHT_ONDIVOPEN 8) or for an item outside 0 .. count - 1.
Integer PressedHeaderItem(Integer hitItem, LongWord hitFlags, Integer count);

// Where one header item's parts go, in the item's own coordinates.
struct TacHeaderItemPlaces {
  TRect Text;        // the caption (moved by one pixel down and right when pressed)
  TPoint Arrow;      // the sort arrow's top-left (when there is one)
  TPoint Image;      // the header image's top-left (when there is one)
};

// The places in an item of width × height: the caption band is the item less 4 pixels left and
// right and 1 top and bottom; `alignment` is the format's low byte (1 right, 2 centre, else left);
// textWidth includes its 5 pixels of room, arrowWidth its 6 (0 without an arrow), imageSpace the
// header image's width and 4 (0 without one). A pressed item (state 2) moves its caption and image
// by one pixel; the arrow stays.
TacHeaderItemPlaces PlaceHeaderItem(Integer width, Integer height, Integer alignment, Integer textWidth,
                                    Integer arrowWidth, Integer arrowHeight, Integer imageSpace,
                                    Integer imageHeight, Integer state);

// The empty area right of the last item of a header of width × height whose items end at
// `itemsRight`; empty when the items fill the header.
TRect HeaderRemainder(Integer itemsRight, Integer width, Integer height);

// How far the list scrolls for a thumb moved from `last` to `position`, each step `stepSize`
// (1 where the list scrolls by positions itself): held within 32 bits less one step at each end
// (room for the list's rounding to whole steps), for the position is whatever a sender put in
// lParam.
Integer ThumbScrollDelta(Integer position, Integer last, Integer stepSize);

}  // namespace tervane
