#pragma once
// Blend on moving (Windows): while the user drags a skinned form by its title, the form fades from
// its opacity to the skin manager's BlendValue over BlendOnMoving's time (TacMoveFade's numbers),
// follows the mouse in the system's move loop, and is opaque again once the button is released.
// A threaded timer shows each opacity of the fade every 12 ms; its ticks keep coming inside the
// move loop.
//
// Without extended borders the form window itself is made layered and dragged. With them the
// border window shows the picture of the whole form (frame and client) and is what the move loop
// drags, snapping to the work area with the form's ScreenSnap; the form window stays behind it,
// fully transparent, and jumps to the border window's new place once the button is up.
//
// Entry point for the form skinner's window procedure and the border window: `StartBlendOnMoving`
// when the left button goes down on the caption (the caller checks that the animation is active
// and the form neither zoomed nor iconic); it returns when the drag has ended.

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
  // Disabled, owned by the provider, ticking every 12 ms once enabled. The drag goes on the
  // provider's border window when it has one now.
  TacMoveTimer(TsSkinProvider& provider, const TacMoveFade& fade);

  TacMoveFade& Fade() { return fade_; }
  HWND FormWnd() const { return formWnd_; }
  bool OnBorderWindow() const { return onBorderWindow_; }

 protected:
  // While enabled: the fade's current opacity given to the border window's picture of the form, or
  // to the form window itself; the opacity then falls one step.
  void TimerStep() override;

 private:
  TsSkinProvider& provider_;
  TacMoveFade fade_;
  HWND formWnd_;
  bool onBorderWindow_;
};

// `StartBlendOnMoving`: runs the whole drag; nothing when it runs already or BlendOnMoving is off.
void StartBlendOnMoving(TsSkinProvider& provider);
// `EndBlendOnMoving`: the form opaque (or at its own alpha) again, where the drag left it, the flag
// cleared, the timer freed.
void EndBlendOnMoving(TsSkinProvider& provider);

}  // namespace tervane
