#pragma once
// Where a skinned popup item's parts go, as pure functions: the strips of the popup window's frame
// copied beside the item, the fills of a column's end and of the gap before a new column, the
// item's own image and the places of its text, shortcut, check mark and divider line, and the
// popup window's region.
//
// Coordinates: an item rectangle is in the menu's client coordinates; the popup window's client
// area starts `kPopupClientOffset` inside the window, so a client point (x, y) is (x + 3, y + 3)
// in the level's background image, which is the window's size. The item image lies beside the
// level's extra line (for items of the first column); its parts are in its own coordinates.

#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

inline constexpr Integer kPopupClientOffset = 3;

// A copy from the background image to a place of the menu's client area or window (1:1).
struct TacImageCopy {
  TRect Target;
  TPoint Source;
  friend bool operator==(const TacImageCopy&, const TacImageCopy&) = default;
};

struct TacPopupItemPlace {
  TRect Item;                    // the item rectangle (client coordinates)
  TSize Level;                   // the popup window's size (= the background image's)
  Integer ExtraLineSpace = 0;    // E of the level
  bool FirstColumn = true;
  bool FirstVisible = false;     // the first visible item of its level
  bool LastVisible = false;      // the last visible item of its level
  bool NextStartsColumn = false; // the next item of the level has a break
  bool StartsColumn = false;     // the item itself has a break
  Integer BorderWidth = 3;       // the skinner's `BorderWidth`
  Integer SkinBorderWidth = 0;
  // The level reads right to left: its background is mirrored, so the extra line and the frame
  // side that carries it are at the right.
  bool RightToLeft = false;
};

// The frame strips painted into the popup window beside the item, in window coordinates, from the
// same place of the background image: the top strip and the left one (extra line included) with
// the first visible item, the bottom strip with the last, the right strip beside every item.
// Right to left, each strip is mirrored across the window.
std::vector<TRect> PopupFrameStrips(const TacPopupItemPlace& place);

// The client area below an item that ends a column (the next item starts a new one, or it is the
// last and the level's inner area goes lower), and the 4-pixel gap left of an item that starts a
// column, both filled from the background image.
std::vector<TacImageCopy> PopupColumnFills(const TacPopupItemPlace& place);

// The item image: where it goes in the client area and its size (the extra line is not part of
// it: it lies left of a first-column item, right of it when the level reads right to left); its
// background is the image at `BackgroundAt`.
struct TacItemImagePlace {
  TPoint At;
  TSize Size;
  TPoint BackgroundAt;
};
TacItemImagePlace PopupItemImagePlace(const TacPopupItemPlace& place);

// The level's extra line copied into the client area beside the first column, as high as the
// background (the first item paints it): at the client's left edge, or its right edge when the
// level reads right to left. Nothing without an extra line or outside the first column.
std::vector<TacImageCopy> PopupExtraLineCopy(const TacPopupItemPlace& place);

// The part of an item of `width` that is its own, without the extra line's space.
TRect ItemSpanBesideExtraLine(TSize item, Integer extraLineSpace, bool rightToLeft);

// Places inside the item image.
struct TacItemPartsFacts {
  TSize Image;
  TSize Glyph;          // the glyph column's glyph
  TSize CheckFrame;     // the check image's frame
  Integer TextWidth = 0;     // the shortcut's text width
  Integer Margin = 2;
  Integer Spacing = 8;
  bool RightToLeft = false;  // mirrored: the glyph column at the right, the shortcut at the left
};
struct TacItemParts {
  TRect Text;      // the caption, from after the glyph column (right to left: up to it)
  TRect ShortCut;  // the shortcut, ending 8 pixels before the image's right edge (right to left:
                   // from 6 pixels after its left edge)
  TPoint Check;    // the check image's top-left
  TPoint Glyph;    // the glyph's top-left
};
TacItemParts PopupItemParts(const TacItemPartsFacts& facts);

// A divider's line inside the item: from after the extra line, the margin and the spacing (at
// least 2 pixels past the icon column) to as far from the right edge.
TRect DividerLine(TSize item, Integer extraLineSpace, Integer iconColumnWidth, Integer margin, Integer spacing);

// The popup window's region: its rectangle less the corner pieces the skin's frame leaves out, or
// less the single pixel (0, 0) when it leaves none out. The cuts are where the picture has them; the
// system mirrors the region of a window laid out right to left (`mirroredWindow`), so they are
// given mirrored across the window's `width` to land there.
std::vector<TRect> PopupRegionCuts(const std::vector<TRect>& cornerRects, Integer width, bool mirroredWindow);

}  // namespace tervane
