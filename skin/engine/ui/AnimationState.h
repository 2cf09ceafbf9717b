#pragma once
// The process-wide flag that a form animation runs (a show, hide or skin change prints the form
// into a picture meanwhile): painting and repaint requests that would reach the screen under the
// overlay are left out while it is set. Main thread only.

namespace tervane {

// `AnimationPlaying`.
bool AnimationPlaying();
void SetAnimationInProgress(bool value);

}  // namespace tervane
