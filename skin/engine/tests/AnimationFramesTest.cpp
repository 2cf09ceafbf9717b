// The frames of the form animations: the step count of an animation time, the alpha of every
// frame of a show and a fade-out, and where the aero zoom puts the image (three quarters, centred,
// to full size on a show; the other way on a fade-out).

#include <gtest/gtest.h>

#include <vector>

#include "skin/engine/animation/AnimationFrames.h"

namespace tervane {
namespace {

template <class TFrames>
std::vector<TacAnimFrame> AllFrames(TFrames frames) {
  std::vector<TacAnimFrame> all;
  for (Integer i = 0; i < frames.FrameCount(); ++i) all.push_back(frames.Next());
  return all;
}

std::vector<int> Alphas(const std::vector<TacAnimFrame>& frames) {
  std::vector<int> alphas;
  for (const TacAnimFrame& frame : frames) alphas.push_back(frame.Alpha);
  return alphas;
}

TEST(AnimationStepCount, IsTheTimeInWholeTwelveMillisecondSteps) {
  const std::pair<Integer, Integer> cases[] = {{-12, 0}, {0, 0}, {11, 0}, {12, 1}, {23, 1}, {24, 2}, {200, 16}};
  for (const auto& [time, steps] : cases) EXPECT_EQ(AnimationStepCount(time), steps) << time;
}

TEST(ShowFrames, AlphaRisesToTheTargetAndStaysThere) {
  struct TCase {
    Integer steps;
    Byte target;
    bool dialog;
    std::vector<int> alphas;
  };
  const TCase cases[] = {
      {4, 200, false, {50, 100, 150, 200, 200}},
      {3, 255, false, {85, 170, 255, 255}},
      {1, 255, false, {255, 255}},
      // A dialog divides by the frame count: its last frame is the first at the target.
      {4, 200, true, {40, 80, 120, 160, 200}},
      {7, 100, false, {14, 29, 43, 57, 71, 86, 100, 100}},
  };
  for (const TCase& c : cases) {
    const auto frames = AllFrames(TacShowFrames(50, 40, c.steps, c.target, atFading, c.dialog));
    EXPECT_EQ(Alphas(frames), c.alphas) << c.steps << " steps to " << int(c.target);
    for (const TacAnimFrame& frame : frames) EXPECT_FALSE(frame.Zoomed);
  }
}

TEST(ShowFrames, AeroGrowsFromThreeQuartersCentredToFullSize) {
  const auto frames = AllFrames(TacShowFrames(96, 64, 4, 255, atAero));
  ASSERT_EQ(frames.size(), 5u);
  const TRect expected[] = {Rect(12, 8, 84, 56), Rect(9, 6, 87, 58), Rect(6, 4, 90, 60), Rect(3, 2, 93, 62),
                            Rect(0, 0, 96, 64)};
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].Zoomed) << i;
    EXPECT_EQ(frames[i].Dest, expected[i]) << i;
  }
  EXPECT_EQ(Alphas(frames), (std::vector<int>{64, 128, 191, 255, 255}));
}

TEST(ShowFrames, AeroCopiesUnscaledOncePastTheEdge) {
  // 100 / 8 does not divide by 3 steps: the last rectangle lands a hair outside the image.
  const auto frames = AllFrames(TacShowFrames(100, 100, 3, 255, atAero));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].Dest, Bounds(12, 12, 75, 75));  // 12.5 to the even neighbour
  const TacAnimFrame& last = frames.back();
  EXPECT_TRUE(!last.Zoomed || last.Dest == Rect(0, 0, 100, 100));
}

TEST(FadeOutFrames, AlphaFallsToZeroAndAeroEndsAtThreeQuarters) {
  const auto aero = AllFrames(TacFadeOutFrames(96, 64, 4, 255, atAero));
  ASSERT_EQ(aero.size(), 5u);
  // 255 − k × 63.75, each to the nearest integer (127.5 to the even 128).
  EXPECT_EQ(Alphas(aero), (std::vector<int>{191, 128, 64, 0, 0}));
  const TRect expected[] = {Rect(0, 0, 96, 64), Rect(3, 2, 93, 62), Rect(6, 4, 90, 60), Rect(9, 6, 87, 58),
                            Rect(12, 8, 84, 56)};
  for (size_t i = 0; i < aero.size(); ++i) {
    EXPECT_TRUE(aero[i].Zoomed) << i;
    EXPECT_EQ(aero[i].Dest, expected[i]) << i;
  }

  const auto fading = AllFrames(TacFadeOutFrames(96, 64, 2, 200, atFading));
  EXPECT_EQ(Alphas(fading), (std::vector<int>{100, 0, 0}));
  for (const TacAnimFrame& frame : fading) EXPECT_FALSE(frame.Zoomed);
}

}  // namespace
}  // namespace tervane

namespace tervane {
namespace {

// A clock the waits move: every slice handed out passes that many milliseconds.
struct TSlicedWait {
  Integer now = 0;
  std::vector<Integer> slices;
  Integer doneAt = -1;  // the animation ends once this much time has passed (-1: never)

  bool Wait(Integer limit) {
    return WaitBounded([this] { return doneAt >= 0 && now >= doneAt; },
                       [this](Integer ms) {
                         slices.push_back(ms);
                         now += ms;
                       },
                       [this] { return now; }, limit);
  }
};

TEST(WaitBounded, HandsOutFrameSlicesUntilTheAnimationEnds) {
  TSlicedWait wait;
  wait.doneAt = 30;
  EXPECT_TRUE(wait.Wait(1000));
  EXPECT_EQ(wait.slices, (std::vector<Integer>{12, 12, 12}));
}

TEST(WaitBounded, GivesUpAtTheLimitWithoutOverrunningIt) {
  TSlicedWait wait;  // an animation that never ends (its timer stopped): the wait still returns
  EXPECT_FALSE(wait.Wait(30));
  EXPECT_EQ(wait.slices, (std::vector<Integer>{12, 12, 6}));
  EXPECT_EQ(wait.now, 30);
}

TEST(WaitBounded, AnEndedAnimationIsNotWaitedFor) {
  TSlicedWait wait;
  wait.doneAt = 0;
  EXPECT_TRUE(wait.Wait(0));
  EXPECT_TRUE(wait.slices.empty());
}

}  // namespace
}  // namespace tervane
