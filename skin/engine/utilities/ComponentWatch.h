#pragma once
// The skin code's name for the platform's watch over a component's life: an animation's frame
// waits, a broadcast to a form's controls and the skinner's passed-on messages hold a form someone
// else may free meanwhile.

#include "platform/classes/ComponentWatch.h"

namespace tervane {

using TacComponentWatch = TComponentWatch;

}  // namespace tervane
