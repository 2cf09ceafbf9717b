/*
 * Holds the formulas behind the resampling weights: one function gives how far a filter reaches,
 * the other its value at a distance. A filter needs a case in both, since radius 0 leaves it
 * without samples.
 */
#include "skin/engine/filters/ResampleFilters.h"

#include <cmath>
#include <numbers>

namespace tervane {

float ResampleFilterRadius(Integer filter) {
  switch (filter) {
    // Slightly above 0.5, so that a sample at exactly 0.5 passes a test for distances below the
    // radius.
    case rfBox: return 0.51f;
    case rfTriangle:
    case rfHermite: return 1.0f;
    case rfBell: return 1.5f;
    case rfBSpline:
    case rfMitchell: return 2.0f;
    case rfLanczos3: return 3.0f;
    default: return 0.0f;
  }
}

double ResampleFilterWeight(Integer filter, double distance) {
  const double x = std::fabs(distance);
  switch (filter) {
    case rfBox:
      // Enlarging 2 pixels to 4 puts target 1 at centre 0.5: source 0 has distance 0.5 and counts,
      // source 1 has -0.5 and does not.
      if (distance == -0.5) return 0.0;
      return x <= 0.5 ? 1.0 : 0.0;
    case rfTriangle: return x < 1.0 ? 1.0 - x : 0.0;
    case rfHermite: return x < 1.0 ? x * x * (2.0 * x - 3.0) + 1.0 : 0.0;
    case rfBell:
      if (x < 0.5) return 0.75 - x * x;
      if (x < 1.5) return (x - 1.5) * (x - 1.5) * 0.5;
      return 0.0;
    case rfBSpline:
      if (x < 1.0) return x * x * (x / 2.0 - 1.0) + 2.0 / 3.0;
      if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
      return 0.0;
    case rfLanczos3:
      // The formula below would divide 0 by 0 here; 1 is its limit.
      if (x == 0.0) return 1.0;
      if (x < 3.0) return std::sin(std::numbers::pi * x) * std::sin(x) / (std::numbers::pi * x * x);
      return 0.0;
    case rfMitchell:
      if (x < 1.0) return x * x * (7.0 / 6.0 * x - 2.0) + 8.0 / 9.0;
      if (x < 2.0) return x * x * (-7.0 / 18.0 * x + 2.0) - 10.0 / 3.0 * x + 16.0 / 9.0;
      return 0.0;
    default: return 0.0;
  }
}

}  // namespace tervane
