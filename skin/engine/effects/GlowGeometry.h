#pragma once
// Where a glow halo goes: the halo is the element grown by the glow image's borders, less the
// margin on every side; of an element that shows only in part, the halo keeps the part around
// what shows (the crop is taken off the halo image's left and top).

#include "platform/core/Geometry.h"

namespace tervane {

struct TacGlowBorders {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TacGlowPlacement {
  Integer Width = 0;       // the halo image before cropping
  Integer Height = 0;
  Integer CropLeft = 0;    // taken off the halo image
  Integer CropTop = 0;
  Integer CropRight = 0;
  Integer CropBottom = 0;
  TRect Bounds;            // the halo window on screen (cropped)
};

// False when cropping leaves no width or height: such a halo is not made.
constexpr bool GlowShows(const TacGlowPlacement& place) { return !place.Bounds.IsEmpty(); }

// element: the element's screen rectangle; visible: the part that shows, in the element's own
// coordinates (the whole element when its size is the element's).
TacGlowPlacement PlaceGlow(const TRect& element, const TRect& visible, const TacGlowBorders& borders, Integer margin);

}  // namespace tervane
