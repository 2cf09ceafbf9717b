#pragma once
// Where a button puts its glyph and its caption.

#include "platform/core/Geometry.h"

namespace tervane {

// The flag of right-to-left reading: the glyph and the caption change sides.
constexpr Integer glRightToLeft = 2;

// Places a glyph and a caption inside a button's client rectangle. layout: 0 glyph left of the
// caption, 1 right, 2 above, 3 below (the button layouts); alignment: 0 left, 1 right, 2 centre
// (along a horizontal layout). spacing is the gap between glyph and caption (0 when either is
// missing; below 0: shared out with the margin); margin −1 chooses one. The results are in the
// client rectangle's coordinates.
void CalcGlyphTextLayout(const TRect& clientRect, TSize glyphSize, TSize textSize, Integer flags, TRect& textRect,
                         TPoint& glyphPos, Integer spacing, Integer margin, Integer alignment, Integer layout);

}  // namespace tervane
