#pragma once
// What the rounded corners of a border mask leave out: the runs of key pixels in its corners, as
// rectangles for a window region, and copies of a source into the places where a corner is
// transparent.

#include <vector>

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinRecords.h"

namespace tervane {

// Hit codes that choose the corner of CopyByMaskKeyColour (the platform's HTTOPLEFT and so on).
inline constexpr Integer htTopLeftCorner = 13;
inline constexpr Integer htTopRightCorner = 14;
inline constexpr Integer htBottomLeftCorner = 16;
inline constexpr Integer htBottomRightCorner = 17;

// Appends one rectangle (one row high) for every run of key pixels (0x00FF00FF) in the top corners
// (bottom false: BorderTop rows from the top) or the bottom corners (BorderBottom rows ending at the
// state's last row) of the mask's state-0 image: the left corner's columns 0 .. BorderLeft − 1 as
// they are, the right corner's last BorderRight columns moved to the right edge of a target `width`
// wide. Row r of the scan lands at y + r. A bitmap too small for the scanned area adds nothing.
void AddMaskTransparentRects(std::vector<TRect>& rects, Integer width, const TsMaskData& mask, bool bottom, Integer y);

// Copies source pixels (from sourceRect's top-left) into targetRect where the mask's state-0 image
// has a key pixel at the same place, the rectangle's corner chosen by hitCode laid on the same
// corner of that image (any other code: the top-left corners). A rectangle as large as the
// image's corner border reads that corner; a smaller one its part against the image's edges (the
// outermost pixels, where a rounded corner is cut). With maskIndex −1 instead wherever the
// target's colour bytes are 0xFF00FF. The copy covers the target rectangle as far as the source,
// the target and the state image reach.
void CopyByMaskKeyColour(TDib& target, const TDib& source, const TRect& targetRect, Integer hitCode,
                         const TsMaskArray& images, Integer maskIndex, const TRect& sourceRect);

}  // namespace tervane
