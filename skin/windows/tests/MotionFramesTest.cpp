// The minimise and restore frames and the move fade as plain numbers: step counts, the opacity
// sequences with ties to even, the frame reaching the target and coming back (a nearly transparent
// form's too), turning round in the middle, the target by the taskbar's edge or button, where a frame goes in its buffer, and the
// decrements of the fade while a form is dragged.

#include <gtest/gtest.h>

#include <vector>

#include "skin/windows/motion/MinimizeFrames.h"
#include "skin/windows/motion/MoveFade.h"

namespace tervane {
namespace {

const TRect Start = Rect(200, 100, 500, 300);  // centre (350, 200)
const TRect Target = Rect(600, 1040, 640, 1080);

TacMinimizeFrames Prepared(Integer timeMs, Byte fullAlpha = 255) {
  TacMinimizeFrames frames;
  frames.Prepare(timeMs, fullAlpha, true, Start, [](TPoint) { return Target; });
  return frames;
}

void ExpectFrame(const TacMinimizeFrames& frames, const TRect& r, const char* where) {
  EXPECT_NEAR(frames.CurFrame[0], r.Left, 1e-9) << where;
  EXPECT_NEAR(frames.CurFrame[1], r.Top, 1e-9) << where;
  EXPECT_NEAR(frames.CurFrame[2], r.Right, 1e-9) << where;
  EXPECT_NEAR(frames.CurFrame[3], r.Bottom, 1e-9) << where;
}

TEST(MinimizeFrames, StepCountsByTheTime) {
  const std::pair<Integer, Integer> cases[] = {{200, 13}, {30, 2}, {29, 1}, {15, 1}, {14, 1}, {0, 1}, {-5, 1}};
  for (auto [time, steps] : cases) EXPECT_EQ(MinimizeStepCount(time), steps) << time;
}

TEST(MinimizeFrames, ShrinkIntoTheTargetAndGrowBackWithRoundedOpacities) {
  TacMinimizeFrames frames = Prepared(200);
  EXPECT_EQ(frames.Steps, 13);
  EXPECT_DOUBLE_EQ(frames.OpacityStep, 21.25);
  EXPECT_EQ(frames.StartCentreX, 350);
  EXPECT_EQ(frames.TargetCentreY, 1060);
  ExpectFrame(frames, Start, "prepared");

  std::vector<int> down;
  bool ended = false;
  while (!ended && down.size() < 20) {
    ended = frames.StepMinimize();
    down.push_back(frames.Opacity);
  }
  // 233.75, 212.75, ... each rounded from the previous rounded value; 2.75 − 21.25 stops at 0.
  EXPECT_EQ(down, (std::vector<int>{234, 213, 192, 171, 150, 129, 108, 87, 66, 45, 24, 3, 0}));
  ExpectFrame(frames, Target, "minimised");
  EXPECT_TRUE(frames.RestoreDirection);

  std::vector<int> up;
  ended = false;
  while (!ended && up.size() < 20) {
    ended = frames.StepRestore();
    up.push_back(frames.Opacity);
  }
  EXPECT_EQ(up, (std::vector<int>{21, 42, 63, 84, 105, 126, 147, 168, 189, 210, 231, 252, 255}));
  ExpectFrame(frames, Start, "restored");
  EXPECT_FALSE(frames.RestoreDirection);
}

TEST(MinimizeFrames, ATimeUnderOneTickEndsAtTheFirstTick) {
  TacMinimizeFrames frames = Prepared(10);
  EXPECT_EQ(frames.Steps, 1);
  EXPECT_TRUE(frames.StepMinimize());
  EXPECT_EQ(frames.Opacity, 0);
  ExpectFrame(frames, Target, "one step");
  EXPECT_TRUE(frames.StepRestore());
  EXPECT_EQ(frames.Opacity, 255);
}

TEST(MinimizeFrames, ATranslucentFormFadesFromItsOwnAlphaAndEndsThere) {
  TacMinimizeFrames frames = Prepared(200, 200);
  EXPECT_EQ(frames.Opacity, 200);
  EXPECT_EQ(frames.RestoreAlpha, 200);
  // Steps of 200 / 12: 183, 166, ... 13, then 0 after twelve ticks (the rounding gains a tick on
  // a full 255); back up 17, 34, ... 187, 204 after twelve.
  EXPECT_NEAR(frames.OpacityStep, 200.0 / 12, 1e-12);
  int ticks = 1;
  while (!frames.StepMinimize()) ++ticks;
  EXPECT_EQ(ticks, 12);
  EXPECT_EQ(frames.Opacity, 0);
  ticks = 1;
  while (!frames.StepRestore()) ++ticks;
  EXPECT_EQ(ticks, 12);
  EXPECT_EQ(frames.Opacity, 204);
}

// A nearly transparent form (its alpha under the step count) still steps by at least one: the
// minimise reaches 0 and the restore its alpha again, instead of rounding back to the same opacity
// at every tick for good.
TEST(MinimizeFrames, ANearlyTransparentFormStillEnds) {
  const struct {
    Integer Time;
    Byte Alpha;
  } cases[] = {{200, 6}, {200, 1}, {1000, 32}, {1000, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Time << " ms, alpha " << int{c.Alpha});
    TacMinimizeFrames frames = Prepared(c.Time, c.Alpha);
    int ticks = 1;
    while (!frames.StepMinimize() && ticks <= frames.Steps) ++ticks;
    EXPECT_LE(ticks, frames.Steps);
    EXPECT_EQ(frames.Opacity, 0);
    ticks = 1;
    while (!frames.StepRestore() && ticks <= frames.Steps) ++ticks;
    EXPECT_LE(ticks, frames.Steps);
    EXPECT_EQ(frames.Opacity, c.Alpha);
  }
}

TEST(MinimizeFrames, TurnsRoundFromTheCurrentFrameAndOpacity) {
  TacMinimizeFrames frames = Prepared(200);
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(frames.StepMinimize());
  ASSERT_EQ(frames.Opacity, 150);
  const double left = frames.CurFrame[0];
  // A new preparation in the middle (a minimise asked again while a restore runs) keeps the frame.
  frames.Prepare(200, 255, false, Rect(0, 0, 10, 10), [](TPoint) { return Rect(0, 0, 0, 0); });
  EXPECT_DOUBLE_EQ(frames.CurFrame[0], left);
  EXPECT_EQ(frames.TargetBounds, Target);
  std::vector<int> up;
  bool ended = false;
  while (!ended) {
    ended = frames.StepRestore();
    up.push_back(frames.Opacity);
  }
  EXPECT_EQ(up, (std::vector<int>{171, 192, 213, 234, 255}));
  ExpectFrame(frames, Start, "back");

  // Prepared while minimised, the picture starts from the target.
  TacMinimizeFrames minimised = Prepared(200);
  while (!minimised.StepMinimize()) {
  }
  minimised.CurFrame[0] = -1;
  minimised.Prepare(200, 255, false, Rect(0, 0, 10, 10), nullptr);
  ExpectFrame(minimised, Target, "from the target");
  EXPECT_EQ(minimised.StartBounds, Start);
}

TEST(MinimizeFrames, TargetByTheTaskbarsEdgeOrButton) {
  const TPoint centre{350, 200};
  const TRect button = Rect(300, 1045, 460, 1075);
  struct TCase {
    const char* name;
    TacTaskbarFacts facts;
    TRect target;
    TacTaskbarEdge edge;
  };
  const TCase cases[] = {
      {"no taskbar", {false, false, Rect(0, 1040, 1920, 1080), button}, Rect(0, 0, 0, 0), teNone},
      {"bottom", {true, true, Rect(0, 1040, 1920, 1080), {}}, Rect(350, 1040, 350, 1040), teBottom},
      {"bottom, left -4", {true, true, Rect(-4, 1040, 1924, 1084), {}}, Rect(350, 1040, 350, 1040), teBottom},
      {"low, left 100", {true, true, Rect(100, 1040, 1920, 1080), {}}, Rect(100, 200, 100, 200), teRight},
      {"right", {true, true, Rect(1860, 0, 1920, 1080), {}}, Rect(1860, 200, 1860, 200), teRight},
      {"top", {true, true, Rect(0, 0, 1920, 40), {}}, Rect(350, 40, 350, 40), teTop},
      {"left", {true, true, Rect(0, 0, 60, 1080), {}}, Rect(60, 200, 60, 200), teLeft},
      {"button", {true, false, Rect(0, 1040, 1920, 1080), button}, button, teNone},
      {"button under composition", {true, true, Rect(0, 1040, 1920, 1080), button}, Rect(350, 1040, 350, 1040),
       teBottom},
      {"no button found", {true, false, Rect(0, 1040, 1920, 1080), {}}, Rect(350, 1040, 350, 1040), teBottom},
  };
  for (const TCase& c : cases) {
    const TacMinimizeTarget target = MinimizeTargetOf(c.facts, centre);
    EXPECT_EQ(target.Bounds, c.target) << c.name;
    EXPECT_EQ(target.Edge, c.edge) << c.name;
  }
}

TEST(MinimizeFrames, PlacesTheFrameCentredInItsBuffer) {
  TacMinimizeFrames frames;
  struct TCase {
    double frame[4];
    TRect dest;
    TPoint position;
  };
  const TCase cases[] = {
      {{200, 100, 300, 180}, Rect(0, 0, 100, 80), {200, 100}},  // the whole buffer, where the form was
      // w 50.5 rounds to 50 and 100 − 50.5 to 50 (ties to even); the centre 235.5 rounds to 236
      {{210.25, 120.5, 260.75, 160.5}, Rect(25, 20, 75, 60), {186, 100}},
      {{400, 300, 390, 290}, Rect(50, 40, 50, 40), {350, 260}},  // turned inside out: nothing drawn
  };
  for (const TCase& c : cases) {
    for (int i = 0; i < 4; ++i) frames.CurFrame[i] = c.frame[i];
    const TacMinimizePlacement placement = frames.Placement({100, 80});
    EXPECT_EQ(placement.Dest, c.dest) << c.frame[0];
    EXPECT_EQ(placement.Position, c.position) << c.frame[0];
  }
}

TEST(MoveFade, DecrementsByTheTimeAndStopsAtTheFirstValueNotAboveTheTarget) {
  struct TCase {
    Byte start, target;
    Integer time;
    Byte decrement;
    std::vector<int> ticks;
  };
  const TCase cases[] = {
      {255, 170, 1000, 1, {255, 254, 253}},      // the default: 85 / 83.3 rounds to 1
      {255, 170, 12, 85, {255, 170, 170}},       // 12 ms or less: at once
      {255, 170, 0, 85, {255, 170, 170}},
      {255, 170, 42, 24, {255, 231, 207, 183, 159, 159}},  // ends below the target
      {255, 250, 120, 0, {255, 255}},            // 0.5 rounds to 0 (ties to even): no fade
      {255, 250, 40, 2, {255, 253, 251, 249, 249}},  // 1.5 rounds to 2
      {255, 255, 1000, 0, {255, 255}},           // blend on moving not allowed: the target is 255
      {200, 170, 1000, 1, {200, 199}},           // a translucent form starts from its own alpha
      {255, 0, 13, 235, {255, 20, 0, 0}},        // never below 0
  };
  for (const TCase& c : cases) {
    TacMoveFade fade(c.start, c.target, c.time);
    EXPECT_EQ(fade.AlphaDecrement(), c.decrement) << c.time << " " << int(c.target);
    std::vector<int> seen;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) seen.push_back(fade.Tick());
    EXPECT_EQ(seen, c.ticks) << c.time << " " << int(c.target);
  }
}

}  // namespace
}  // namespace tervane
