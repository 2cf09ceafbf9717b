#pragma once
// How skinned menu items are classed and measured, as pure functions of plain numbers: the text
// widths and heights come from the caller, who measures them with the menu font.
//
// A popup item is a divider (caption "-"), a caption item (a caption that begins and ends with
// "-", the dashes framing its title) or a normal item; the items of a form's menu bar are
// `smTopLine`. A popup level is laid out in columns: an item with a break starts a new one.

#include <string_view>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

enum TsMenuItemType { smCaption, smDivider, smNormal, smTopLine };

// The class of a popup item by its caption.
TsMenuItemType PopupItemType(std::string_view caption);

// The text a popup item is measured by: a caption item with one more dash on each side, a
// divider none, a normal item its caption followed directly by its shortcut's text.
AnsiString PopupItemMeasuredText(TsMenuItemType type, std::string_view caption, std::string_view shortCutText);

// The facts a popup item's size is computed from. `LetterHeight` is the height of "W" in the menu
// font; `ExtraLineSpace` is the width of the level's extra line (0 without one).
struct TacPopupItemFacts {
  TsMenuItemType Type = smNormal;
  Integer TextWidth = 0;
  Integer LetterHeight = 0;
  TSize Glyph{16, 16};
  Integer Margin = 2;
  Integer Spacing = 8;
  Integer ExtraLineSpace = 0;
  bool LaterColumn = false;  // the item or one before it in its level starts a column
};

// `ItemHeight`: 2 for a divider; otherwise 1.25 × the letter height (rounded half to even), for a
// normal item at least the glyph's height, plus a margin above and below.
Integer PopupItemHeight(const TacPopupItemFacts& item);

// The measured width: two glyph widths, the text, three margins and the spacing, and the extra
// line's width for an item of the first column.
Integer PopupItemWidth(const TacPopupItemFacts& item);

// One visible or hidden item of a level, measured.
struct TacMeasuredItem {
  TSize Size;
  bool Visible = true;
  bool Break = false;
};

// `PopupWidth` and `PopupHeight` of a level: each column as wide as its widest item + 12, the
// columns side by side with 4 between them; as high as its tallest column.
TSize PopupLevelSize(const std::vector<TacMeasuredItem>& items);

// A menu bar item: its caption's width without "&", and its image's width + 6 when it has one.
Integer MainMenuItemWidth(Integer textWidth, Integer glyphWidth, bool hasGlyph);

// The extra line's width when the menus use one and the level shows it, else 0.
Integer ExtraLineSpace(bool useExtraLine, bool levelShowsExtraLine, Integer extraLineWidth);

// `SkinBorderWidth` from the popup frame's border mask: 0 without a mask, its border width, or 3
// when that is 0 or less.
Integer SkinBorderWidthOf(bool hasMask, Integer maskBorderWidth);

}  // namespace tervane
