/*
 * Turns a tab control's style bits and reported rectangles into the areas its skin is painted in.
 * The side read from the style picks the case in each geometry function, and the band from
 * TabsRect is the origin from which TabRow counts bottom and right rows. Nothing is stored between
 * calls.
 */
#include "skin/controls/tabs/TabLayout.h"

#include <algorithm>

namespace tervane {

TacTabSide TabSideOfStyle(Cardinal style) {
  const bool second = (style & kTabStyleBottomOrRight) != 0;
  if ((style & kTabStyleVertical) != 0) return second ? TacTabSide::Right : TacTabSide::Left;
  return second ? TacTabSide::Bottom : TacTabSide::Top;
}

TacTabLook TabLookOfStyle(Cardinal style) {
  // Tested first because a style can carry both button bits; 0x0108 must give FlatButtons, not
  // Buttons.
  if ((style & kTabStyleFlatButtons) != 0) return TacTabLook::FlatButtons;
  if ((style & kTabStyleButtons) != 0) return TacTabLook::Buttons;
  return TacTabLook::Tabs;
}

TRect PageFrameRect(TSize size, bool hasTabs, const TRect& page, TacTabSide side) {
  TRect rect{0, 0, size.cx, size.cy};
  if (!hasTabs) return rect;
  switch (side) {
    case TacTabSide::Top: rect.Top = page.Top - 4; break;
    case TacTabSide::Bottom: rect.Bottom = page.Bottom + 2; break;
    case TacTabSide::Left: rect.Left = page.Left - 1; break;
    case TacTabSide::Right: rect.Right = page.Right + 1; break;
  }
  return rect;
}

// Uses the same offsets as PageFrameRect, so band and frame meet without gap or overlap; change
// both together.
TRect TabsRect(TSize size, bool hasTabs, const TRect& page, TacTabSide side) {
  TRect rect{0, 0, size.cx, size.cy};
  if (!hasTabs) return rect;
  switch (side) {
    case TacTabSide::Top: rect.Bottom = page.Top - 4; break;
    case TacTabSide::Bottom: rect.Top = page.Bottom + 2; break;
    case TacTabSide::Left: rect.Right = page.Left - 1; break;
    case TacTabSide::Right: rect.Left = page.Right + 1; break;
  }
  return rect;
}

TRect TabRect(Integer index, Integer count, const TRect& item, bool selected, TacTabSide side, TacTabLook look) {
  if (count <= 0 || index < 0 || index >= count) return {};
  TRect rect = item;
  if (look != TacTabLook::Tabs || rect.Left == rect.Right) return rect;
  const Integer s = selected ? 1 : 0;
  if (selected) {
    rect.Bottom -= 1;
  } else {
    // Provisional: the Bottom, Left and Right cases take these 3 pixels back for unselected tabs.
    rect.Bottom += 3;
    rect.Right -= 1;
  }
  switch (side) {
    // Item (2, 2, 62, 20) becomes (0, 0, 64, 22) selected and (2, 2, 61, 24) unselected.
    case TacTabSide::Top:
      rect.Inflate(2 * s, 2 * s);
      rect.Bottom += 1;
      break;
    case TacTabSide::Bottom:
      rect.Inflate(2 * s, s);
      rect.Top -= 2;
      rect.Bottom += selected ? 1 : -3;
      break;
    case TacTabSide::Left:
      rect.Inflate(0, 1);
      rect.Right += 2;
      if (selected) {
        rect.Inflate(1, 1);
      } else {
        rect.Bottom -= 4;
        rect.Right += 2;
      }
      break;
    case TacTabSide::Right:
      rect.Inflate(1, 0);
      rect.Offset(-1, -1);
      if (selected) {
        rect.Inflate(1, 1);
        rect.Bottom += 3;
      } else {
        rect.Bottom -= 2;
      }
      break;
  }
  return rect;
}

Integer TabRow(const TRect& item, const TRect& tabs, Integer rowCount, TacTabSide side) {
  if (rowCount <= 1) return 1;
  const Integer w = item.Width(), h = item.Height();
  Integer row = 1;
  switch (side) {
    case TacTabSide::Top:
      if (h <= 0) return 1;
      // Adding half a height rounds to the nearest row, so small margins don't matter: bottom 40,
      // height 18 gives 49 / 18 = 2.
      row = (item.Bottom + h / 2) / h;
      break;
    case TacTabSide::Bottom:
      if (h <= 0) return 1;
      // Counted backwards, since the row touching the page lies first in the band: with two rows
      // of height 18, an item ending 20 below the band's top gives 2 - 1 + 1 = 2.
      row = rowCount - (item.Bottom - tabs.Top + h / 2) / h + 1;
      break;
    case TacTabSide::Left:
      if (w <= 0) return 1;
      row = (item.Right + w / 2) / w;
      break;
    case TacTabSide::Right:
      if (w <= 0) return 1;
      row = rowCount - (item.Right - tabs.Left + w / 2) / w + 1;
      break;
  }
  return std::clamp<Integer>(row, 1, rowCount);
}

}  // namespace tervane
