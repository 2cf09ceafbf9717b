#pragma once
// The show and hide animations of a form skinned by a form skinner (Windows). Neither draws into
// the real window while it runs: the form's picture (its cache with the form and its controls
// printed over it) is shown in a layered overlay laid exactly over the form, stepped every 12 ms,
// and the form is uncovered at the end.
//
// A show blocks the main thread for about its time, waiting between frames by the animation frame
// wait (LayeredFrames.h), which tests replace to step it. A hide hands the form's cover and picture
// to the fade-out (HideTimer.h) and returns: the fade runs by the timer's ticks, or to its end at
// once while the application terminates.
//
// A form with an extended-borders window is shown and hidden without animation for now: the
// border window is not handed to the form skinner yet.

#include "skin/engine/library/SkinConstants.h"

namespace tervane {

class TsSkinProvider;
class TacAnimEffects;

// The animation options of the skinner's manager, or the defaults when it has none.
const TacAnimEffects& AnimEffectsOf(TsSkinProvider& provider);

// `AnimateShowProviderForm`: fades (and for `atAero` zooms) the form in over `time` milliseconds
// to the constant alpha `alpha`; called while the form's redrawing is off. Nothing without skin
// data; ends at once without the skinner's cache. The form skinner's OnAfterAnimation gets
// aeShowing at the end.
void AnimateShowProviderForm(TsSkinProvider* provider, Integer time, Byte alpha, TacAnimType kind);

// `AnimateHideProviderForm`: fades the form out with the skin manager's FormHide time and mode,
// from a cover laid over it; nothing for an MDI child or without the skinner's cache.
void AnimateHideProviderForm(TsSkinProvider* provider);

}  // namespace tervane
