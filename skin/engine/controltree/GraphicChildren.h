#pragma once
// Painting a container's graphic children (labels, speed buttons and other controls without a
// window) over the container's skinned background (Windows). Each child is painted into one buffer
// the container's size, over what lies behind it there, and copied into the target only when it
// painted something: a child whose top-left pixel is still the key colour is left out.

#include "platform/core/Win32.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

// Paints the container's visible graphic children into dc, each at its position plus offset.
// Nothing while a paint of graphic children is already under way (their own paint handlers may
// call back), for an invisible container with onlyWhenVisible, or for a container without
// children. A dc whose clip box is empty only marks the container partly hidden (scFlagPartlyHidden).
// A child whose paint fails is skipped.
void PaintChildrenForAnimation(HDC dc, TWinControl* container, TPoint offset, bool onlyWhenVisible);

// True while PaintChildrenForAnimation runs.
bool PaintingGraphicChildren();

}  // namespace tervane
