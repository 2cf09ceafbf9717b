#pragma once
// Blend on moving (Windows): while the user drags a skinned form by its title, the form fades from
// its opacity to the skin manager's BlendValue over BlendOnMoving's time (TacMoveFade's numbers),
// follows the mouse in the system's move loop, and is opaque again once the button is released.
// The form window itself is made layered for the drag; a threaded timer sets its alpha every
// 12 ms, and its ticks keep coming inside the move loop.
//
// Entry point for the form skinner's window procedure and the border window: `StartBlendOnMoving`
// when the left button goes down on the caption (the caller checks that the animation is active
// and the form neither zoomed nor iconic); it returns when the drag has ended. A form with an
// extended-borders window is dragged without the blend for now (its border window is not handed
// to the form skinner yet).

#include "platform/core/Win32.h"
#include "skin/engine/timers/ThreadedTimer.h"
#include "skin/windows/motion/MoveFade.h"
#include "skin/windows/provider/FormSkinnerSlots.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

// The `FormFlags` bit set while blend on moving runs (the caption cover is not shown meanwhile).
inline constexpr Cardinal ffBlendOnMoving = ffNoCaptionCover;

class TacMoveTimer final : public TacThreadedTimer, public TacFormAnimationSlot {
  TERVANE_CLASS(TacMoveTimer, TacThreadedTimer)

 public:
  // Disabled, owned by the provider, ticking every 12 ms once enabled.
  TacMoveTimer(TsSkinProvider& provider, const TacMoveFade& fade);

  TacMoveFade& Fade() { return fade_; }
  HWND FormWnd() const { return formWnd_; }

 protected:
  // While enabled: the form's alpha set to the fade's current value, which then falls one step.
  void TimerStep() override;

 private:
  TacMoveFade fade_;
  HWND formWnd_;
};

// `StartBlendOnMoving`: runs the whole drag; nothing when it runs already or BlendOnMoving is off.
void StartBlendOnMoving(TsSkinProvider& provider);
// `EndBlendOnMoving`: the form opaque (or at its own alpha) again, the flag cleared, the timer freed.
void EndBlendOnMoving(TsSkinProvider& provider);

}  // namespace tervane
