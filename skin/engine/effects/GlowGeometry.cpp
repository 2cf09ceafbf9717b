/*
 * Turns an element's rectangle, the glow image's borders and a margin into the uncropped halo
 * size, the four crops and the halo's screen rectangle. The crops come first, because both the
 * final size and the final position are derived from them.
 */
#include "skin/engine/effects/GlowGeometry.h"

namespace tervane {

TacGlowPlacement PlaceGlow(const TRect& element, const TRect& visible, const TacGlowBorders& borders, Integer margin) {
  TacGlowPlacement place;
  const Integer elementWidth = element.Width();
  const Integer elementHeight = element.Height();
  place.Width = elementWidth + borders.Left + borders.Right - 2 * margin;
  place.Height = elementHeight + borders.Top + borders.Bottom - 2 * margin;

  Integer width = place.Width;
  Integer height = place.Height;
  if (visible.Width() != elementWidth || visible.Height() != elementHeight) {
    const Integer visibleWidth = visible.Width();
    const Integer visibleHeight = visible.Height();
    // With borders of 8, a margin of 2 and an element 100 wide of which 30 to 100 shows, the halo
    // is 112 wide, CropLeft is 36 and 76 remain; the window then starts 30 right of the element,
    // exactly where the visible part begins.
    place.CropLeft = visible.Left != 0 ? borders.Left + visible.Left - margin : 0;
    place.CropTop = visible.Top != 0 ? borders.Top + visible.Top - margin : 0;
    if (visible.Right == elementWidth)
      place.CropRight = 0;
    else if (place.CropLeft != 0)
      place.CropRight = place.Width - place.CropLeft - visibleWidth;
    else
      place.CropRight = elementWidth + borders.Right - visibleWidth - margin;
    if (visible.Bottom == elementHeight)
      place.CropBottom = 0;
    else if (place.CropTop != 0)
      place.CropBottom = place.Height - place.CropTop - visibleHeight;
    else
      place.CropBottom = elementHeight + borders.Bottom - visibleHeight - margin;
    width -= place.CropLeft + place.CropRight;
    height -= place.CropTop + place.CropBottom;
  }
  const Integer x = element.Left + place.CropLeft + margin - borders.Left;
  const Integer y = element.Top + place.CropTop + margin - borders.Top;
  place.Bounds = Bounds(x, y, width, height);
  return place;
}

}  // namespace tervane
