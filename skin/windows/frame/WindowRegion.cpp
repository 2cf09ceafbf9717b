/*
 * Decides which region a skinned form's window gets and which pixels are cut from it.
 * PlanWindowRegion runs its checks in order and the first match wins; only its CutCorners outcome
 * needs the rectangles of BuildRegionList. RegionContains answers for a point from both, without
 * touching a window.
 */
#include "skin/windows/frame/WindowRegion.h"

#include <algorithm>

#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskRegions.h"

namespace tervane {

std::vector<TRect> BuildRegionList(const TacSkinTables* tables, Integer frameImageIndex, Integer titleSectionIndex,
                                   const AnsiString& titleSectionName, Integer nonClientWidth, Integer formHeight) {
  std::vector<TRect> rects;
  if (ImageIndexValid(tables, frameImageIndex)) {
    const TsMaskData& frame = tables->ImageTable()[static_cast<std::size_t>(frameImageIndex)];
    AddMaskTransparentRects(rects, nonClientWidth, frame, false, 0);
    // With a form height of 300 and a bottom border of 4, the bottom corners start at y 296.
    AddMaskTransparentRects(rects, nonClientWidth, frame, true, formHeight - MaskBottomWidth(*tables, frameImageIndex));
  }
  if (SectionIndexValid(tables, titleSectionIndex)) {
    const Integer titleImage = InheritedImageIndexOf(tables, titleSectionIndex, titleSectionName, "BORDERSMASK");
    if (ImageIndexValid(tables, titleImage))
      AddMaskTransparentRects(rects, nonClientWidth, tables->ImageTable()[static_cast<std::size_t>(titleImage)], false,
                              0);
  }
  return rects;
}

TacRegionPlan PlanWindowRegion(const TacRegionFacts& facts) {
  if (!facts.DrawNonClientArea || !facts.HandleAllocated || facts.InMDIMenu) return {};
  if (!facts.HasFrame && !facts.Iconic && !facts.ThickFrame) return {};
  // Tested before docking, so a docked window that opted out keeps its region instead of losing
  // it.
  if (facts.OptedOut) return {};
  if (facts.Docked) return {TacRegionKind::Remove, {}};
  if (facts.HasBorderForm) {
    // A frame of 4 and a caption of 19 on a 200 by 100 form leave {4, 23, 196, 96}.
    const Integer top = facts.SystemFrame + facts.CaptionHeight;
    return {TacRegionKind::Rectangle,
            {facts.SystemFrame, top, facts.Form.cx - facts.SystemFrame, facts.Form.cy - facts.SystemFrame}};
  }
  // A maximized form with size limits, or a maximized MDI child, falls through to the cut corners.
  if (facts.Zoomed && !facts.Constrained && !facts.MDIChild) {
    TRect rect{0, 0, facts.Form.cx, facts.Form.cy};
    rect.Inflate(-facts.SystemFrame, -facts.SystemFrame);
    return {TacRegionKind::Rectangle, rect};
  }
  return {TacRegionKind::CutCorners, {0, 0, facts.NonClientWidth, facts.Form.cy}};
}

bool RegionContains(const TacRegionPlan& plan, const std::vector<TRect>& cutRects, TPoint point) {
  switch (plan.Kind) {
    // Neither kind carries a rectangle to test, so every point counts as inside.
    case TacRegionKind::Keep:
    case TacRegionKind::Remove:
      return true;
    case TacRegionKind::Rectangle:
      return plan.Rect.Contains(point);
    case TacRegionKind::CutCorners:
      return plan.Rect.Contains(point) &&
             std::none_of(cutRects.begin(), cutRects.end(), [&](const TRect& cut) { return cut.Contains(point); });
  }
  return true;
}

}  // namespace tervane
