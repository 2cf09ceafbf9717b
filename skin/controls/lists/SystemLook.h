#pragma once
// The system as version-dependent skinning sees it (Windows): its major version and whether the
// application's windows are drawn with visual styles. Tests put another look in place to reach
// the branches of systems they do not run on.

#include "skin/controls/lists/GridColours.h"

namespace tervane {

// GetVersionEx and IsAppThemed, or the look a test put in place.
TacSystemLook SystemLook();
// Replaces the system's look (null: the real one again).
void SetSystemLook(const TacSystemLook* look);

}  // namespace tervane
