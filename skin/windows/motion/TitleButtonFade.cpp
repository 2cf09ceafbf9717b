/*
 * Turns title button state changes and timer ticks into outcomes for the window code to carry out.
 * Start and SetState begin a fade for a changed state and give its first alpha at once, Update
 * redirects a fade already set up, and Tick moves the shared StepCounter up or down, the alpha
 * being AlphaStep times the counter. With 10 steps a fade-in shows 25, 50 and so on to 225, then
 * 255. The free functions at the end size and place the overlay.
 */
#include "skin/windows/motion/TitleButtonFade.h"

#include <algorithm>

namespace tervane {

namespace title_button_fade {

Integer Clamped(Integer alpha) { return std::clamp<Integer>(alpha, 0, 255); }

}  // namespace title_button_fade

Integer TitleFadeSteps(Integer state) { return state == 2 ? kPressFadeSteps : kHoverFadeSteps; }

Integer TacTitleButtonFade::AlphaStep() const {
  // A completed fade-in keeps -1 as its total; a total of 0 would divide by zero.
  if (StepTotal == 0) return 255;
  // A total of -1 gives -255 here, which the bound turns into 0.
  return std::max<Integer>(0, 255 / StepTotal);
}

TacFadeOutcome TacTitleButtonFade::Start(Integer state, Integer steps) {
  Running = false;
  StepTotal = steps;
  return SetState(state, true);
}

TacFadeOutcome TacTitleButtonFade::Update(Integer state, Integer steps, bool fadeIn) {
  TacFadeOutcome outcome;
  if (fadeIn) AnimState = state;
  // Replaces the -1 of a completed fade-in, with which a fade-out would show alpha 0 throughout.
  StepTotal = steps;
  FadingIn = fadeIn;
  Running = true;
  if (state == 2) {
    // With the counter equal to the total, the next fade-in tick shows 255 straight away.
    StepCounter = steps;
    outcome.FreePicture = true;
    outcome.RedrawPicture = true;
  }
  return outcome;
}

TacFadeOutcome TacTitleButtonFade::SetState(Integer state, bool fadeIn) {
  TacFadeOutcome outcome;
  if (state == AnimState) return outcome;
  AnimState = state;
  if (state != 0) {
    outcome.FreePicture = state == 2;
    StepCounter = 1;
    FadingIn = fadeIn;
    outcome.ShowAlpha = std::min<Integer>(AlphaStep(), 255);
    StepCounter = 2;
  } else {
    FadingIn = false;
    --StepCounter;
    outcome.ShowAlpha = std::min<Integer>(AlphaStep(), 255);
  }
  if (StepTotal > 1) Running = true;
  return outcome;
}

TacFadeOutcome TacTitleButtonFade::Tick() {
  TacFadeOutcome outcome;
  if (!Running) return outcome;
  if (FadingIn) {
    if (StepCounter >= StepTotal) {
      outcome.CheckMouse = true;
      if (StepTotal != -1) {
        StepTotal = -1;
        outcome.ShowAlpha = 255;
      }
    } else {
      outcome.ShowAlpha = title_button_fade::Clamped(AlphaStep() * StepCounter);
      ++StepCounter;
    }
    return outcome;
  }
  if (StepCounter <= 0) {
    // -1 matches none of the states 0 to 2, so the next SetState is not skipped as unchanged.
    AnimState = -1;
    Running = false;
    outcome.Finished = true;
  } else {
    outcome.ShowAlpha = title_button_fade::Clamped(AlphaStep() * StepCounter);
    --StepCounter;
  }
  return outcome;
}

Integer TitleGlowMargin(bool glowingAllowed, Integer animState, Integer hitCode, const Integer (&margins)[3]) {
  if (!glowingAllowed || animState != 1) return 0;
  switch (hitCode) {
    case 20: return margins[0];
    case 9: return margins[1];
    case 8: return margins[2];
    default: return 0;
  }
}

TRect TitleOverlayRect(TPoint windowOrigin, const TRect& button, Integer glowMargin, std::optional<TSize> glowSize) {
  const TRect moved = Bounds(windowOrigin.X + button.Left, windowOrigin.Y + button.Top, button.Width(), button.Height());
  if (glowMargin == 0 || !glowSize) return moved;
  return Bounds(moved.Left - glowMargin, moved.Top - glowMargin, glowSize->cx, glowSize->cy);
}

TRect TitleOverlayPlace(const TRect& rect, TSize picture) {
  if (rect.Width() == picture.cx) return Bounds(rect.Left, rect.Top, picture.cx, picture.cy);
  // A 30 by 30 picture over a 20 by 20 rectangle goes 5 left and 5 up.
  const Integer dx = (picture.cx - rect.Width()) / 2;
  const Integer dy = (picture.cy - rect.Height()) / 2;
  return Bounds(rect.Left - dx, rect.Top - dy, picture.cx, picture.cy);
}

}  // namespace tervane
