// A title button's fade as plain numbers: the alphas shown tick by tick on the way to hot, back to
// normal and to pressed (always drawn afresh, shown at once), a fade-in that completed ticking on
// only to check the mouse, the alpha step of every step total (none divides by zero), and where the
// overlay goes with and without a glow image.

#include <gtest/gtest.h>

#include <vector>

#include "skin/windows/motion/TitleButtonFade.h"

namespace tervane {
namespace title_button_fade_test {

// The alphas the ticks show until the fade stops running or `limit` ticks passed; a tick that
// only checks the mouse (a completed fade-in) adds -1 and ends the list, the end of a fade-out -2.
std::vector<Integer> TickAlphas(TacTitleButtonFade& fade, int limit = 30) {
  std::vector<Integer> alphas;
  for (int i = 0; i < limit && fade.Running; ++i) {
    const TacFadeOutcome outcome = fade.Tick();
    if (outcome.Finished) {
      alphas.push_back(-2);
      break;
    }
    alphas.push_back(outcome.ShowAlpha.value_or(-1));
    if (outcome.CheckMouse && !outcome.ShowAlpha) break;
  }
  return alphas;
}

TEST(TitleButtonFade, HotFadesInThenBackToNormalAndInAgain) {
  TacTitleButtonFade fade;
  TacFadeOutcome first = fade.Start(1, TitleFadeSteps(1));
  EXPECT_EQ(first.ShowAlpha, 25);
  EXPECT_FALSE(first.FreePicture);
  EXPECT_TRUE(fade.Running);
  // Eight steps up, the full look with the first mouse check, then only mouse checks.
  EXPECT_EQ(TickAlphas(fade), (std::vector<Integer>{50, 75, 100, 125, 150, 175, 200, 225, 255, -1}));
  EXPECT_EQ(fade.StepTotal, -1);
  EXPECT_TRUE(fade.Running) << "a completed fade-in keeps checking the mouse";

  // Back to normal: from the full step down to nothing, then the picture goes.
  const TacFadeOutcome leave = fade.Update(0, TitleFadeSteps(0), false);
  EXPECT_FALSE(leave.ShowAlpha);
  EXPECT_EQ(TickAlphas(fade), (std::vector<Integer>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25, -2}));
  EXPECT_FALSE(fade.Running);
  EXPECT_EQ(fade.AnimState, -1);

  // Hot again on the same fade: from nothing up.
  fade.Update(1, TitleFadeSteps(1), true);
  EXPECT_EQ(fade.AnimState, 1);
  EXPECT_EQ(TickAlphas(fade), (std::vector<Integer>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 255, -1}));
}

TEST(TitleButtonFade, ALeaveHalfwayFadesOutFromWhereItIs) {
  TacTitleButtonFade fade;
  fade.Start(1, 10);
  for (int i = 0; i < 3; ++i) fade.Tick();  // 50, 75, 100 shown
  fade.Update(0, 10, false);
  EXPECT_EQ(TickAlphas(fade), (std::vector<Integer>{125, 100, 75, 50, 25, -2}));
}

TEST(TitleButtonFade, APressIsDrawnAfreshAndShownAtOnce) {
  TacTitleButtonFade fade;
  fade.Start(1, 10);
  fade.Tick();
  const TacFadeOutcome press = fade.Update(2, TitleFadeSteps(2), true);
  EXPECT_TRUE(press.FreePicture);
  EXPECT_TRUE(press.RedrawPicture) << "never the cached hot picture";
  EXPECT_EQ(fade.AnimState, 2);
  EXPECT_EQ(TickAlphas(fade), (std::vector<Integer>{255, -1}));
  // Released: a short fade-out from the one step the press took.
  fade.Update(0, 10, false);
  EXPECT_EQ(TickAlphas(fade), (std::vector<Integer>{25, -2}));

  // A first press on a button without a fade: freed first, full at once, no ticks.
  TacTitleButtonFade fresh;
  const TacFadeOutcome first = fresh.Start(2, TitleFadeSteps(2));
  EXPECT_TRUE(first.FreePicture);
  EXPECT_EQ(first.ShowAlpha, 255);
  EXPECT_FALSE(fresh.Running);
}

TEST(TitleButtonFade, OneStepShowsAtOnceAndANormalStartDoesNothing) {
  TacTitleButtonFade once;
  EXPECT_EQ(once.Start(1, 1).ShowAlpha, 255);
  EXPECT_FALSE(once.Running) << "one step: the timer never runs";
  EXPECT_FALSE(once.Tick().ShowAlpha);

  TacTitleButtonFade normal;
  const TacFadeOutcome outcome = normal.Start(0, 10);
  EXPECT_FALSE(outcome.ShowAlpha);
  EXPECT_FALSE(normal.Running);
}

TEST(TitleButtonFade, AlphaStepOfEveryTotal) {
  const std::pair<Integer, Integer> cases[] = {{10, 25}, {1, 255}, {3, 85}, {300, 0}, {-1, 0}, {-5, 0}, {0, 255}};
  for (auto [total, step] : cases) {
    TacTitleButtonFade fade;
    fade.StepTotal = total;
    EXPECT_EQ(fade.AlphaStep(), step) << total;
  }
  // No steps at all: the look is shown whole at once.
  TacTitleButtonFade none;
  EXPECT_EQ(none.Start(1, 0).ShowAlpha, 255);
}

TEST(TitleButtonFade, GlowMarginsAndOverlayPlaces) {
  const Integer margins[3] = {7, 6, 5};  // close, maximize, minimize
  struct Case {
    bool allowed;
    Integer state, code, margin;
  } cases[] = {{true, 1, 20, 7}, {true, 1, 9, 6}, {true, 1, 8, 5}, {true, 1, 21, 0}, {true, 1, 1000, 0},
               {true, 2, 20, 0}, {true, 0, 20, 0}, {false, 1, 20, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TitleGlowMargin(c.allowed, c.state, c.code, margins), c.margin) << c.code << " " << c.state;

  const TRect button = Rect(200, 4, 220, 22);
  EXPECT_EQ(TitleOverlayRect({100, 50}, button, 0, TSize{40, 38}), Rect(300, 54, 320, 72));
  EXPECT_EQ(TitleOverlayRect({100, 50}, button, 7, std::nullopt), Rect(300, 54, 320, 72)) << "no glow image";
  EXPECT_EQ(TitleOverlayRect({100, 50}, button, 7, TSize{40, 38}), Rect(293, 47, 333, 85));
  // A picture wider than the place is centred on it; one as wide keeps the place's corner.
  EXPECT_EQ(TitleOverlayPlace(Rect(300, 54, 320, 72), {40, 38}), Rect(290, 44, 330, 82));
  EXPECT_EQ(TitleOverlayPlace(Rect(300, 54, 320, 72), {20, 18}), Rect(300, 54, 320, 72));
}

}  // namespace title_button_fade_test
}  // namespace tervane
