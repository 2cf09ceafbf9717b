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

// The cross-fade without layered windows: the old look's weight falls by 255 div steps from 255,
// and every channel moves from the old value towards the new one by that weight.
TEST(SkinChangeMix, TheOldLookFadesIntoTheNewOneChannelByChannel) {
  std::vector<int> weights;
  for (Integer frame = 0; frame <= 4; ++frame) weights.push_back(SkinChangeMixWeight(4, frame));
  EXPECT_EQ(weights, (std::vector<int>{255, 192, 129, 66, 3}));
  // A long change (255 div 300 is 0) still fades, by 1 a frame, and the weight stops at 0.
  EXPECT_EQ(SkinChangeMixWeight(300, 100), 155);
  EXPECT_EQ(SkinChangeMixWeight(300, 300), 0);

  TDib oldLook(3, 2), newLook(3, 2), frame(2, 2);
  for (Integer y = 0; y < 2; ++y)
    for (Integer i = 0; i < 12; ++i) {
      oldLook.ScanLine(y)[i] = 200;
      newLook.ScanLine(y)[i] = static_cast<Byte>(i % 2 == 0 ? 40 : 250);
    }
  const std::pair<int, std::vector<int>> cases[] = {
      // weight, then a darker and a lighter channel of the new look
      {255, {199, 201}},  // all but 1/256 of the old look (the quotient cut towards 0)
      {128, {120, 225}},  // half way: 40 + 128 × 160 / 256, 250 − 128 × 50 / 256
      {0, {40, 250}},     // the new look
  };
  for (const auto& [weight, expected] : cases) {
    MixSkinChangeFrame(oldLook, newLook, static_cast<Byte>(weight), frame);
    EXPECT_EQ(frame.ScanLine(1)[6], expected[0]) << weight;
    EXPECT_EQ(frame.ScanLine(1)[7], expected[1]) << weight;
  }
  // Only the area the three share is written, and other formats are left alone.
  TDib narrow(1, 1);
  MixSkinChangeFrame(oldLook, newLook, 0, narrow);
  EXPECT_EQ(narrow.ScanLine(0)[0], 40);
  TDib grey(3, 2, pf8bit);
  MixSkinChangeFrame(oldLook, grey, 0, frame);
  EXPECT_EQ(frame.ScanLine(0)[0], 40);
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
