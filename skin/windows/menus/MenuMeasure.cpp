/*
 * Turns captions and plain pixel counts into the sizes of popup items, menu bar items and whole
 * popup levels, without touching a canvas or a menu. A popup caption is classed first; the class
 * decides which text the caller measures, and the measured numbers then give the item's width and
 * height. The sizes of a level's items are at last folded into columns to give the popup's size.
 */
#include "skin/windows/menus/MenuMeasure.h"

#include <algorithm>
#include <cmath>

namespace tervane {

TsMenuItemType PopupItemType(std::string_view caption) {
  if (caption == "-") return smDivider;
  // The lone "-" has to be caught before this test, since it too begins and ends with a dash.
  if (!caption.empty() && caption.front() == '-' && caption.back() == '-') return smCaption;
  return smNormal;
}

AnsiString PopupItemMeasuredText(TsMenuItemType type, std::string_view caption, std::string_view shortCutText) {
  switch (type) {
    case smDivider:
      return {};
    case smCaption: {
      // Appended, not prefixed: GCC's optimised builds warn of a false overlap for "-" + text.
      AnsiString text = "-";
      text += caption;
      text += '-';
      return text;
    }
    default: {
      AnsiString text(caption);
      text += shortCutText;
      return text;
    }
  }
}

Integer PopupItemHeight(const TacPopupItemFacts& item) {
  if (item.Type == smDivider) return 2;
  // Half to even, as the menus have always rounded it.
  const auto text = static_cast<Integer>(std::nearbyint(1.25 * item.LetterHeight));
  // With a letter height of 10 the text takes 12 (12.5 to even); a 16 pixel glyph and margins of 2
  // make a normal item 20 high, a caption item 16.
  const Integer content = item.Type == smCaption ? text : std::max(text, item.Glyph.cy);
  return content + 2 * item.Margin;
}

Integer PopupItemWidth(const TacPopupItemFacts& item) {
  Integer width = 2 * item.Glyph.cx + item.TextWidth + 3 * item.Margin + item.Spacing;
  if (!item.LaterColumn) width += item.ExtraLineSpace;
  return width;
}

TSize PopupLevelSize(const std::vector<TacMeasuredItem>& items) {
  Integer width = 0, height = 0;
  Integer columnWidth = 0, columnHeight = 0;
  bool columnOpen = false;
  // Two columns 80 and 60 wide give 92 + 4 + 72 = 168. A level without visible items opens no
  // column and stays 0 by 0.
  auto closeColumn = [&] {
    if (!columnOpen) return;
    width += columnWidth + 12;
    height = std::max(height, columnHeight);
    columnWidth = columnHeight = 0;
  };
  for (const TacMeasuredItem& item : items) {
    if (!item.Visible) continue;
    // A break on the first visible item adds no gap, as no column is open yet.
    if (item.Break && columnOpen) {
      closeColumn();
      width += 4;
    }
    columnOpen = true;
    columnWidth = std::max(columnWidth, item.Size.cx);
    columnHeight += item.Size.cy;
  }
  closeColumn();
  return {width, height};
}

Integer MainMenuItemWidth(Integer textWidth, Integer glyphWidth, bool hasGlyph) {
  return hasGlyph ? textWidth + glyphWidth + 6 : textWidth;
}

Integer ExtraLineSpace(bool useExtraLine, bool levelShowsExtraLine, Integer extraLineWidth) {
  return useExtraLine && levelShowsExtraLine ? extraLineWidth : 0;
}

Integer SkinBorderWidthOf(bool hasMask, Integer maskBorderWidth) {
  if (!hasMask) return 0;
  return maskBorderWidth > 0 ? maskBorderWidth : 3;
}

}  // namespace tervane
