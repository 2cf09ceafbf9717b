/*
 * Holds one boolean that each set overwrites, so nested animations are not counted.
 */
#include "skin/engine/ui/AnimationState.h"

namespace tervane {
namespace {

bool inProgress = false;

}  // namespace

bool AnimationPlaying() { return inProgress; }
void SetAnimationInProgress(bool value) { inProgress = value; }

}  // namespace tervane
