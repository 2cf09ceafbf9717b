/*
 * Checks while compiling that the default background has no bitmap and is not ready.
 */
#include "skin/engine/library/SkinConstants.h"

namespace tervane {

static_assert(DefaultBackgroundInfo.Bmp == nullptr && !DefaultBackgroundInfo.Ready);

}  // namespace tervane
