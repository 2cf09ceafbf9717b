#pragma once
// The window region of a skinned form, decided from plain facts: the form rectangle less the key
// pixels of the skin's frame and title corners, the inner part alone with extended borders (the
// border form draws the rest), the rectangle inside the system frame when maximized, or none.
// The form skinner turns the plan into a region handle.

#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// `BuildRegionList`: one rectangle, one pixel high, per run of key pixels in the corners of the
// form's frame image (top corners at y 0, bottom corners at formHeight - its bottom border) and
// of the title section's frame image (its top corners; found through the parent sections), in
// form-window coordinates, the right corners placed at `nonClientWidth`. Missing images add
// nothing.
std::vector<TRect> BuildRegionList(const TacSkinTables* tables, Integer frameImageIndex, Integer titleSectionIndex,
                                   const AnsiString& titleSectionName, Integer nonClientWidth, Integer formHeight);

// What ApplyRegion does.
enum class TacRegionKind {
  Keep,        // leave the window's region as it is
  Remove,      // no region (SetWindowRgn with none)
  Rectangle,   // exactly Rect
  CutCorners,  // Rect less the region list's rectangles
};

struct TacRegionPlan {
  TacRegionKind Kind = TacRegionKind::Keep;
  TRect Rect;
};

struct TacRegionFacts {
  bool DrawNonClientArea = true;
  bool HandleAllocated = true;
  bool InMDIMenu = false;
  bool HasFrame = false;
  bool Iconic = false;
  bool ThickFrame = false;
  bool OptedOut = false;  // answered the opt-out question before the first non-client paint
  bool Docked = false;    // a parent and DragKind dkDock
  bool HasBorderForm = false;
  bool Zoomed = false;
  bool Constrained = false;  // MaxWidth or MaxHeight set
  bool MDIChild = false;
  TSize Form;                  // the form's Width and Height
  Integer NonClientWidth = 0;  // TacFrameMetrics::NonClientWidth
  Integer SystemFrame = 0;     // FormFrameWidth without a border form
  Integer CaptionHeight = 0;   // FormCaptionHeight of the form
};

// The opt-out question asked before the first non-client paint: a window that answers the wParam
// keeps its own region. Nothing in this system answers it.
inline constexpr Cardinal kRegionOptOutMessage = 0xBC4D;
inline constexpr NativeUInt kRegionOptOutParam = 0x41A2;

TacRegionPlan PlanWindowRegion(const TacRegionFacts& facts);

// Whether the region a plan describes (with `cutRects` for CutCorners) contains the point.
bool RegionContains(const TacRegionPlan& plan, const std::vector<TRect>& cutRects, TPoint point);

}  // namespace tervane
