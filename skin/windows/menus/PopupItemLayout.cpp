/*
 * Works out, from the numbers of one popup item and its level, which rectangles to copy, fill or
 * draw in; it paints nothing itself. The places that depend on the extra line go through one
 * helper, so an item of a later column is treated as if the level had none. Right-to-left levels
 * use the same numbers with the sides exchanged.
 */
#include "skin/windows/menus/PopupItemLayout.h"

#include <algorithm>

namespace tervane {

namespace {
Integer FirstColumnSpace(const TacPopupItemPlace& place) { return place.FirstColumn ? place.ExtraLineSpace : 0; }
}  // namespace

std::vector<TRect> PopupFrameStrips(const TacPopupItemPlace& place) {
  const Integer width = place.Level.cx, height = place.Level.cy, border = place.BorderWidth;
  std::vector<TRect> strips;
  if (place.FirstVisible) {
    strips.push_back({0, 0, width, border});
    // The wider of the two borders counts: an extra line of 20 with borders of 5 and 3 gives a
    // strip 25 wide. It overlaps the top strip in the corner, which is harmless as both copy the
    // same picture.
    strips.push_back({0, 0, FirstColumnSpace(place) + std::max(place.SkinBorderWidth, border), height});
  }
  if (place.LastVisible) strips.push_back({0, height - border, width, height});
  strips.push_back({width - border, border + place.Item.Top, width, border + place.Item.Bottom});
  if (place.RightToLeft)
    for (TRect& strip : strips) strip = MirroredIn(strip, width);
  return strips;
}

std::vector<TacImageCopy> PopupColumnFills(const TacPopupItemPlace& place) {
  constexpr Integer o = kPopupClientOffset;
  const TRect& item = place.Item;
  // The client height: a level 200 high leaves 194 after 3 pixels at the top and at the bottom.
  const Integer innerBottom = place.Level.cy - 2 * o;
  std::vector<TacImageCopy> fills;
  if (place.NextStartsColumn || (place.LastVisible && item.Bottom < innerBottom))
    fills.push_back({{item.Left, item.Bottom, item.Right, innerBottom}, {item.Left + o, item.Bottom + o}});
  // These 4 pixels are the gap that `PopupLevelSize` adds between two columns.
  if (place.StartsColumn)
    fills.push_back({{item.Left - 4, item.Top, item.Left, item.Top + innerBottom}, {item.Left - 4 + o, item.Top + o}});
  return fills;
}

TacItemImagePlace PopupItemImagePlace(const TacPopupItemPlace& place) {
  const TRect span = ItemSpanBesideExtraLine({place.Item.Width(), place.Item.Height()}, FirstColumnSpace(place),
                                             place.RightToLeft);
  const TPoint at{place.Item.Left + span.Left, place.Item.Top};
  // An extra line wider than the item would make the span negative, so the size stops at 0.
  return {at, {std::max(span.Width(), 0), std::max(place.Item.Height(), 0)},
          {at.X + kPopupClientOffset, at.Y + kPopupClientOffset}};
}

std::vector<TacImageCopy> PopupExtraLineCopy(const TacPopupItemPlace& place) {
  constexpr Integer o = kPopupClientOffset;
  const Integer e = FirstColumnSpace(place);
  if (e <= 0) return {};
  if (!place.RightToLeft) return {{{0, 0, e, place.Level.cy}, {o, o}}};
  // For a level 200 wide with an extra line of 20, the client's right edge is 194: the target runs
  // from 174 to 194 and its source starts at 177.
  const Integer clientRight = place.Level.cx - 2 * o;
  return {{{clientRight - e, 0, clientRight, place.Level.cy}, {clientRight - e + o, o}}};
}

TRect ItemSpanBesideExtraLine(TSize item, Integer extraLineSpace, bool rightToLeft) {
  return rightToLeft ? TRect{0, 0, item.cx - extraLineSpace, item.cy} : TRect{extraLineSpace, 0, item.cx, item.cy};
}

TacItemParts PopupItemParts(const TacItemPartsFacts& f) {
  TacItemParts parts;
  const Integer glyphColumn = f.Glyph.cx + 2 * f.Margin + f.Spacing;
  // Also serves as the glyph's distance from the side, so the glyph is as far from the edge as
  // from the top: 2 and 2 for a 16 pixel glyph in an image 20 high.
  const Integer top = (f.Image.cy - f.Glyph.cy) / 2;
  const Integer checkTop = (f.Image.cy - f.CheckFrame.cy) / 2;
  if (f.RightToLeft) {
    // The left-to-right places mirrored in the image; the check stands 2 pixels inside its right
    // edge.
    parts.Text = {0, 0, f.Image.cx - glyphColumn, f.Image.cy};
    parts.ShortCut = {6, 0, f.Image.cx - 8, f.Image.cy};
    parts.Check = {f.Image.cx - 2 - f.CheckFrame.cx, checkTop};
    parts.Glyph = {f.Image.cx - top - f.Glyph.cx, top};
    return parts;
  }
  parts.Text = {glyphColumn, 0, f.Image.cx, f.Image.cy};
  // From the image's own right edge, so a shortcut is whole in a later column and beside an
  // extra line as well.
  parts.ShortCut = {f.Image.cx - 8 - f.TextWidth, 0, f.Image.cx - 8, f.Image.cy};
  parts.Check = {f.Margin, checkTop};
  parts.Glyph = {top, top};
  return parts;
}

TRect DividerLine(TSize item, Integer extraLineSpace, Integer iconColumnWidth, Integer margin, Integer spacing) {
  TRect line{extraLineSpace + margin + spacing, 0, item.cx - margin, item.cy};
  // With margin 2, spacing 8 and an icon column of 26, the line would start at 10 and is moved to
  // 28.
  if (line.Left < extraLineSpace + iconColumnWidth) line.Left = extraLineSpace + iconColumnWidth + 2;
  return line;
}

std::vector<TRect> PopupRegionCuts(const std::vector<TRect>& cornerRects, Integer width, bool mirroredWindow) {
  // The list is copied, so mirroring leaves the caller's corners as they are.
  std::vector<TRect> cuts = cornerRects.empty() ? std::vector<TRect>{{0, 0, 1, 1}} : cornerRects;
  if (mirroredWindow)
    for (TRect& cut : cuts) cut = MirroredIn(cut, width);
  return cuts;
}

}  // namespace tervane
