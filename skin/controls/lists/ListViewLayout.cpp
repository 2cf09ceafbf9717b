/*
 * Turns numbers from a list view and its header into decisions: which item lies at a position or
 * point, which look it has, where its parts go and how far a thumb drag scrolls. Each function
 * works on its arguments alone, so no order of calls is needed. The lookups answer a negative
 * number for no match, which callers must test before indexing.
 */
#include "skin/controls/lists/ListViewLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tervane {

TacViewStyle ViewStyleOfView(Integer view) {
  switch (view) {
    case 0: return vsIcon;
    case 1: return vsReport;
    case 2: return vsSmallIcon;
    default: return vsList;
  }
}

Integer HeaderItemAtPosition(std::span<const Integer> order, Integer position, Integer count) {
  if (position < 0 || position >= count) return -1;
  Integer item = position;
  // With order {2, 0, 1} and count 3, position 0 names item 2. Positions past the end of an order
  // shorter than the count give -1.
  if (!order.empty()) {
    if (static_cast<std::size_t>(position) >= order.size()) return -1;
    item = order[static_cast<std::size_t>(position)];
  }
  return item >= 0 && item < count ? item : -1;
}

Integer HeaderPositionAt(std::span<const TRect> itemRects, TPoint point) {
  for (std::size_t position = 0; position < itemRects.size(); ++position)
    if (itemRects[position].Contains(point)) return static_cast<Integer>(position);
  return -2;
}

Integer HeaderItemState(Integer item, Integer hotItem, Integer pressedItem) {
  if (item < 0) return 0;
  if (pressedItem >= 0) return item == pressedItem ? 2 : 0;
  return item == hotItem ? 1 : 0;
}

Integer PressedHeaderItem(Integer hitItem, LongWord hitFlags, Integer count) {
  constexpr LongWord kOnDivider = 4, kOnDividerOpen = 8;
  if (hitFlags & (kOnDivider | kOnDividerOpen)) return -1;
  return hitItem >= 0 && hitItem < count ? hitItem : -1;
}

TacHeaderItemPlaces PlaceHeaderItem(Integer width, Integer height, Integer alignment, Integer textWidth,
                                    Integer arrowWidth, Integer arrowHeight, Integer imageSpace,
                                    Integer imageHeight, Integer state) {
  TRect text{4, 1, width - 4, height - 1};
  switch (alignment) {
    case 1:
      text.Right -= arrowWidth;
      text.Left = text.Right - textWidth;
      break;
    case 2:
      // Caption, arrow and image are centred as one group: width 100, textWidth 45, arrowWidth 16
      // and imageSpace 20 leave 92 - 81 = 11, half of it 5, so the caption runs from 29 to 74 and
      // the image starts at 9.
      text.Left += (text.Width() - textWidth - arrowWidth - imageSpace) / 2 + imageSpace;
      text.Right = text.Left + textWidth;
      break;
    default:
      text.Left += imageSpace;
      text.Right = text.Left + textWidth;
      break;
  }
  TacHeaderItemPlaces places;
  // Taken before the offset below, which is why a press leaves the arrow in place.
  places.Arrow = {text.Right + 6, (text.Height() - arrowHeight) / 2};
  const Integer shift = state == 2 ? 1 : 0;
  text.Offset(shift, shift);
  places.Text = text;
  // Left already carries the shift, but moving a rectangle does not change its Height, so the
  // vertical shift is added here.
  places.Image = {text.Left - imageSpace, (text.Height() - imageHeight) / 2 + shift};
  return places;
}

TRect HeaderRemainder(Integer itemsRight, Integer width, Integer height) { return {itemsRight, 0, width, height}; }

Integer ThumbScrollDelta(Integer position, Integer last, Integer stepSize) {
  // Widened before subtracting, for the difference alone can pass 32 bits. From 4 to 7 at step 16
  // gives 48.
  const std::int64_t delta = (static_cast<std::int64_t>(position) - last) * stepSize;
  // A step's room is kept at both ends: the list rounds the distance to whole steps by adding up
  // to half of one.
  const std::int64_t room = stepSize < 0 ? -std::int64_t{stepSize} : std::int64_t{stepSize};
  return static_cast<Integer>(std::clamp<std::int64_t>(delta, std::numeric_limits<Integer>::min() + room,
                                                       std::numeric_limits<Integer>::max() - room));
}

}  // namespace tervane
