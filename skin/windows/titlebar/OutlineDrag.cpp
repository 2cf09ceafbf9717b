/*
 * Works out the rectangles of a title or border drag as plain functions that keep nothing between
 * calls. A hit code is first turned into the set of edges that move, then the sizing function
 * shifts those edges by the mouse's distance from the starting bounds and holds them to a minimum
 * size. Snapping and stretching are separate steps that fit a place or a rectangle to the work
 * area and leave room for the shadows.
 */
#include "skin/windows/titlebar/OutlineDrag.h"

#include <algorithm>
#include <cstdlib>

#include "skin/windows/titlebar/NonClientHitTest.h"

namespace tervane {

Integer SnapCoordinate(Integer p, Integer edge, Integer distance, Integer extra) {
  // The comparison is strict: with edge 1920, extra 800 and distance 10, p = 1115 gives 5 and
  // snaps to 1120, while p = 1110 gives 10 and stays.
  return std::abs(p + extra - edge) < distance ? edge - extra : p;
}

TPoint SnapToWorkArea(TPoint place, const TacSnapFacts& facts) {
  const TRect& area = facts.WorkArea;
  place.X = SnapCoordinate(place.X, area.Right, facts.Distance, facts.Size.cx + facts.SideShadow);
  place.Y = SnapCoordinate(place.Y, area.Bottom, facts.Distance, facts.Size.cy + facts.SideShadow);
  // Runs on the already snapped place, so this result stands when both sides are near. The
  // negative extra turns into an addition: area.Left 0 and a side shadow of 8 put the form at 8.
  place.X = SnapCoordinate(place.X, area.Left, facts.Distance, -facts.SideShadow);
  place.Y = SnapCoordinate(place.Y, area.Top, facts.Distance, -facts.TopShadow);
  return place;
}

TacDragEdges DragEdgesOf(Integer hitCode) {
  switch (hitCode) {
    case kHitCaption: return {true, true, true, true};
    case kHitLeft: return {true, false, false, false};
    case kHitRight: return {false, false, true, false};
    case kHitTop: return {false, true, false, false};
    case kHitTopLeft: return {true, true, false, false};
    case kHitTopRight: return {false, true, true, false};
    case kHitBottom: return {false, false, false, true};
    case kHitBottomLeft: return {true, false, false, true};
    case kHitBottomRight: return {false, false, true, true};
    // No edge moves for other codes, so SizedOutline hands back the bounds unchanged.
    default: return {};
  }
}

TRect SizedOutline(const TRect& bounds, Integer hitCode, TPoint delta, TSize minimum) {
  const TacDragEdges edges = DragEdgesOf(hitCode);
  TRect outline = bounds;
  // For bounds 0 to 300, a minimum of 100 and a delta of 250, the left edge stops at 200 instead
  // of 250.
  if (edges.Left) outline.Left = std::min(bounds.Left + delta.X, outline.Right - minimum.cx);
  if (edges.Right) outline.Right = std::max(bounds.Right + delta.X, outline.Left + minimum.cx);
  if (edges.Top) outline.Top = std::min(bounds.Top + delta.Y, outline.Bottom - minimum.cy);
  if (edges.Bottom) outline.Bottom = std::max(bounds.Bottom + delta.Y, outline.Top + minimum.cy);
  return outline;
}

TRect MovedOutline(const TRect& bounds, TPoint delta) {
  return {bounds.Left + delta.X, bounds.Top + delta.Y, bounds.Right + delta.X, bounds.Bottom + delta.Y};
}

TRect StretchedBounds(const TRect& bounds, bool horizontal, bool stretched, const TRect& saved, const TRect& workArea,
                      Integer sideShadow, Integer topShadow) {
  if (horizontal) {
    if (stretched) return Bounds(saved.Left, bounds.Top, saved.Width(), bounds.Height());
    return Bounds(workArea.Left + sideShadow, bounds.Top, workArea.Width() - 2 * sideShadow, bounds.Height());
  }
  if (stretched) return Bounds(bounds.Left, saved.Top, bounds.Width(), saved.Height());
  // The bottom leaves room for sideShadow: a work area 1040 high with topShadow 4 and sideShadow 8
  // gives a height of 1028.
  return Bounds(bounds.Left, workArea.Top + topShadow, bounds.Width(), workArea.Height() - topShadow - sideShadow);
}

}  // namespace tervane
