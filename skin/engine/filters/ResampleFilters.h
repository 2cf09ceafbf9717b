#pragma once
// The reconstruction filters of the resize: their support radius and the weight of a sample at a
// given distance from a target centre. These constants decide the look of every stretched skin
// element, so they are kept exactly.

#include "platform/core/Types.h"

namespace tervane {

// Filter numbers, in the order the skin's painters use them.
enum TResampleFilter : Integer {
  rfBox = 0,         // nearest sample
  rfTriangle = 1,    // linear
  rfHermite = 2,
  rfBell = 3,        // quadratic bell
  rfBSpline = 4,     // cubic B-spline
  rfLanczos3 = 5,    // sin(πx)·sin(x)/(πx²), radius 3
  rfMitchell = 6,    // B = C = 1/3
};

// Support radius of the filter; only distances below it contribute. 0 for an unknown filter.
float ResampleFilterRadius(Integer filter);

// Weight of a source sample at `distance` = target centre − source index (in source pixels scaled
// to the target). Depends on |distance| only, except for the box filter, which drops the sample
// exactly half a pixel to the right of the centre so that a sample on the boundary counts once.
// Any other filter number weighs 0.
double ResampleFilterWeight(Integer filter, double distance);

}  // namespace tervane
