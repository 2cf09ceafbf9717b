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
// A skin change fades the form's new look in over the old one: on a layered overlay where the
// system has layered windows, else by mixing the two looks into a cover window frame by frame.
//
// A form with an extended-borders window animates on that window: the show fades the form's
// picture in on it (its region taken off meanwhile), the hide hands it over to the fade-out, and a
// skin change fades the old look out on the old border window while a new one fades the new look
// in.

#include "skin/engine/library/SkinConstants.h"

namespace tervane {

class TCustomForm;
class TsSkinProvider;
class TacAnimEffects;

// The animation options of the skinner's manager, or the defaults when it has none.
const TacAnimEffects& AnimEffectsOf(TsSkinProvider& provider);

// `AnimateShowProviderForm`: fades (and for `atAero` zooms) the form in over `time` milliseconds
// to the constant alpha `alpha`; called while the form's redrawing is off. Nothing without skin
// data; ends at once without the skinner's cache. The form skinner's OnAfterAnimation gets
// aeShowing at the end of a show that ran (not one that ended at once, nor one whose form was freed
// while its waits handled messages: nothing of the form is touched then, nor one on a border window
// whose border object went meanwhile).
void AnimateShowProviderForm(TsSkinProvider* provider, Integer time, Byte alpha, TacAnimType kind);

// `AnimateHideProviderForm`: fades the form out with the skin manager's FormHide time and mode,
// from a cover laid over it; nothing for an MDI child or without the skinner's cache.
void AnimateHideProviderForm(TsSkinProvider* provider);

// `CoverFormForSkinChange`: takes what the screen shows under the form (the old look) and lays a
// cover window over it, a child of the form's parent for a form inside another control.
void CoverFormForSkinChange(TCustomForm* form);

// `AnimateSkinChange`: after the new skin was applied to the form (its drawing still held), fades
// the new look in over `time` milliseconds to the constant alpha `alpha`, then frees what it laid
// over the form. Returns when done; the caller redraws the form.
void AnimateSkinChange(TCustomForm* form, Integer time, Byte alpha, TacAnimType kind);

}  // namespace tervane
