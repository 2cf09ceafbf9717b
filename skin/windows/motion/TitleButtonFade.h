#pragma once
// The fade of a title button between its looks, as plain numbers: the new look (hot, pressed, or
// back to normal) is shown on a small overlay over the button whose opacity the fade steps, one
// step per tick. Hot and normal take `kHoverFadeSteps` steps, pressed one (shown at once, and its
// picture is always drawn afresh so it is never the cached hot one). A fade-in that completed
// keeps ticking only to notice that the mouse has left the button.
//
// The window code asks the fade what to do and does it: show the overlay at an alpha, draw the
// picture again, free the picture and the overlay, check the mouse.

#include <optional>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// Milliseconds between two ticks of a title button's fade.
inline constexpr Integer kTitleFadeInterval = 12;
// Steps of a fade to hot and back to normal; a press is shown in one.
inline constexpr Integer kHoverFadeSteps = 10;
inline constexpr Integer kPressFadeSteps = 1;

// The steps of the fade towards `state` (0 normal, 1 hot, 2 pressed).
Integer TitleFadeSteps(Integer state);

// What one change or tick asks of the window code, in this order.
struct TacFadeOutcome {
  bool FreePicture = false;     // free the overlay and its picture first (a press draws afresh)
  bool RedrawPicture = false;   // then make the overlay and draw the picture now
  std::optional<Integer> ShowAlpha;  // show the overlay at this alpha (the picture made when missing)
  bool Finished = false;        // the fade-out ended: free the picture and the overlay
  bool CheckMouse = false;      // after the show: stop and tell the owner when the mouse left the button
};

class TacTitleButtonFade {
 public:
  // `AnimateTitleButton` for a button without a fade yet: `steps` per fade, then the state set as
  // a fade-in.
  TacFadeOutcome Start(Integer state, Integer steps);
  // `AnimateTitleButton` for a button with one: the direction (`fadeIn`) and the step count
  // change and the ticks run on; a fade-in takes `state` as the look shown, a press starts from
  // the last step with its picture drawn afresh.
  TacFadeOutcome Update(Integer state, Integer steps, bool fadeIn);
  // `SetState`.
  TacFadeOutcome SetState(Integer state, bool fadeIn);
  // `Tick`: nothing while not running.
  TacFadeOutcome Tick();
  // The owner stopped the ticks (the mouse left the button).
  void Stop() { Running = false; }

  // `AlphaStep`: 255 div the step total, not below 0. A total of 0 (no steps) shows at once.
  Integer AlphaStep() const;

  Integer StepCounter = 0;
  Integer AnimState = 0;  // 0 normal, 1 hot, 2 pressed; -1 after a finished fade-out
  bool FadingIn = false;
  Integer StepTotal = 0;  // -1 once a fade-in has completed
  bool Running = false;   // the timer is enabled
};

// `GlowMargin`: the skin's glow margin of a hot close (20), maximize (9) or minimize (8) button
// when glowing is allowed; 0 otherwise. `margins` are the skin's close, maximize and minimize
// margins in this order.
Integer TitleGlowMargin(bool glowingAllowed, Integer animState, Integer hitCode, const Integer (&margins)[3]);

// `ImageRect`: the overlay's screen rectangle: the button's rectangle (cache coordinates) moved by
// the origin of the window that shows the cache; with a glow margin and a glow image, `margin` up
// and left of the button and as large as the glow image.
TRect TitleOverlayRect(TPoint windowOrigin, const TRect& button, Integer glowMargin, std::optional<TSize> glowSize);

// `ShowImage`'s placement: a rectangle not as wide as the picture grows by half the differences on
// each side; the overlay goes at its top-left with the picture's size.
TRect TitleOverlayPlace(const TRect& rect, TSize picture);

}  // namespace tervane
