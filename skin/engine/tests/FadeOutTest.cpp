// The fade-out under Wine, ticked by hand through the manual clock: the window is shown layered
// and topmost with its picture, each tick pushes the next frame (alpha down, the aero picture
// shrinking to three quarters, centred) and the tick after the last frees the window; a time under
// 12 ms frees it at once; a second fade frees the first window before it shows anything; while
// the application terminates the fade runs to its end before the call returns; the timer freed in
// the middle of a tick, or while a tick is asked for, neither blocks nor pushes again.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/tests/ManualTimerClock.h"

namespace tervane::test {
namespace {

constexpr TPixel32 kOpaqueRed = 0xFFFF0000u;

struct TPush {
  HWND window;
  Byte alpha;
  std::unique_ptr<TDib> image;  // a copy of what was pushed
};

TPixel32 At(const TDib& dib, Integer x, Integer y) { return LoadPixel(dib.ScanLine(y) + 4 * x); }

class FadeOut : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFramePushObserver([this](HWND window, const TBitmap& image, Byte alpha) {
      auto copy = std::make_unique<TDib>(const_cast<TBitmap&>(image).Dib());
      pushes.push_back({window, alpha, std::move(copy)});
      if (onPush) onPush();
    });
  }
  void TearDown() override {
    SetFramePushObserver(nullptr);
    SetAnimationFrameWait(nullptr);
    // The next test's fade timer takes the clock that test installs.
    FreeComponent(FadeTimer());
  }

  // A plain form and an opaque red picture of its size.
  TacFadeForm NewWindow(Integer width, Integer height, Integer left = 200) {
    TacFadeForm form(NewForm<TForm>(nullptr));
    form->SetBorderStyle(bsNone);
    form->SetBounds(left, 150, width, height);
    form->HandleNeeded();
    return form;
  }
  static std::unique_ptr<TBitmap> Picture(Integer width, Integer height) {
    auto picture = std::make_unique<TBitmap>(width, height, pf32bit);
    TDib& dib = picture->Dib();
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x) StorePixel(dib.ScanLine(y) + 4 * x, kOpaqueRed);
    return picture;
  }

  // One elapsed wait of the fade timer's worker and its tick handled; false when no worker waited.
  bool Tick() {
    if (!SynchronizeUntil([this] { return clock.Waiting() > 0; }, 2000)) return false;
    const int begun = clock.WaitsBegun();
    const size_t before = pushes.size();
    if (!clock.Elapse()) return false;
    // Handled once the worker waits again, or the fade has ended (the worker is held then).
    return SynchronizeUntil([&] {
      return clock.WaitsBegun() > begun || pushes.size() > before || FadeTimer() == nullptr ||
             FadeTimer()->AnimForm() == nullptr;
    });
  }

  std::vector<int> Alphas() const {
    std::vector<int> alphas;
    for (const TPush& push : pushes) alphas.push_back(push.alpha);
    return alphas;
  }

  TManualTimerClock clock;
  std::vector<TPush> pushes;
  std::function<void()> onPush;
};

TEST_F(FadeOut, StepsTheAlphaDownAndFreesTheWindowAfterTheLastFrame) {
  TacFadeForm form = NewWindow(40, 30);
  const HWND window = form->Handle();
  StartFadeOut(std::move(form), Picture(40, 30), 48, atFading, 255);  // 4 steps

  // Shown at once with the whole picture, then the first step.
  EXPECT_TRUE(::IsWindowVisible(window));
  const LONG_PTR exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
  EXPECT_NE(exStyle & WS_EX_LAYERED, 0);
  EXPECT_NE(exStyle & WS_EX_NOACTIVATE, 0);
  EXPECT_NE(exStyle & WS_EX_TOPMOST, 0);
  ASSERT_EQ(Alphas(), (std::vector<int>{255, 191}));
  EXPECT_EQ(pushes[0].window, window);
  EXPECT_EQ(At(*pushes[1].image, 20, 15), kOpaqueRed);
  ASSERT_NE(FadeTimer(), nullptr);
  EXPECT_EQ(FadeTimer()->Interval(), 12u);
  EXPECT_TRUE(FadeTimer()->Enabled());

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Tick()) << i;
  EXPECT_EQ(Alphas(), (std::vector<int>{255, 191, 128, 64, 0, 0}));
  EXPECT_TRUE(::IsWindow(window));

  // The tick after the last frame ends the fade: the window and pictures go, the worker is held.
  ASSERT_TRUE(Tick());
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(FadeTimer()->AnimForm(), nullptr);
  EXPECT_EQ(FadeTimer()->SourceImage(), nullptr);
  EXPECT_FALSE(FadeTimer()->OnTimer());
  EXPECT_EQ(pushes.size(), 6u);
  EXPECT_FALSE(Tick());
}

TEST_F(FadeOut, AeroShrinksThePictureToThreeQuartersCentred) {
  TacFadeForm form = NewWindow(96, 64);
  StartFadeOut(std::move(form), Picture(96, 64), 48, atAero, 255);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Tick()) << i;
  ASSERT_EQ(pushes.size(), 6u);

  // The first step shows the whole picture; the last one three quarters of it, centred, with
  // transparent black around.
  const TDib& first = *pushes[1].image;
  EXPECT_EQ(At(first, 0, 0), kOpaqueRed);
  EXPECT_EQ(At(first, 95, 63), kOpaqueRed);
  const TDib& last = *pushes[5].image;
  const struct {
    Integer x, y;
    TPixel32 pixel;
  } probes[] = {{11, 32, 0}, {12, 32, kOpaqueRed}, {83, 32, kOpaqueRed}, {84, 32, 0},
                {48, 7, 0},  {48, 8, kOpaqueRed},  {48, 55, kOpaqueRed}, {48, 56, 0}};
  for (const auto& probe : probes) EXPECT_EQ(At(last, probe.x, probe.y), probe.pixel) << probe.x << "," << probe.y;
}

TEST_F(FadeOut, ATimeUnderOneStepFreesTheWindowAtOnce) {
  TacFadeForm form = NewWindow(40, 30);
  const HWND window = form->Handle();
  StartFadeOut(std::move(form), Picture(40, 30), 11, atAero, 255);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(pushes.empty());
}

TEST_F(FadeOut, ASecondFadeFreesTheFirstWindowBeforeItStarts) {
  TacFadeForm first = NewWindow(40, 30, 200);
  const HWND firstWindow = first->Handle();
  StartFadeOut(std::move(first), Picture(40, 30), 120, atFading, 255);
  ASSERT_TRUE(Tick());

  TacFadeForm second = NewWindow(50, 20, 300);
  const HWND secondWindow = second->Handle();
  bool firstGoneAtSecondsFirstPush = false;
  onPush = [&] {
    if (pushes.back().window == secondWindow && !firstGoneAtSecondsFirstPush)
      firstGoneAtSecondsFirstPush = !::IsWindow(firstWindow);
  };
  const size_t before = pushes.size();
  StartFadeOut(std::move(second), Picture(50, 20), 24, atFading, 200);  // 2 steps
  EXPECT_TRUE(firstGoneAtSecondsFirstPush);
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(Tick());
  EXPECT_FALSE(::IsWindow(secondWindow));
  std::vector<int> secondAlphas;
  for (size_t i = before; i < pushes.size(); ++i) {
    EXPECT_EQ(pushes[i].window, secondWindow);
    secondAlphas.push_back(pushes[i].alpha);
  }
  EXPECT_EQ(secondAlphas, (std::vector<int>{200, 100, 0, 0}));
}

TEST_F(FadeOut, WhileTheApplicationTerminatesItRunsToItsEndAtOnce) {
  clock.Terminating = true;
  int waits = 0;
  SetAnimationFrameWait([&](Integer ms) {
    EXPECT_EQ(ms, 12);
    ++waits;
  });
  TacFadeForm form = NewWindow(40, 30);
  const HWND window = form->Handle();
  StartFadeOut(std::move(form), Picture(40, 30), 36, atFading, 255);  // 3 steps
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(Alphas(), (std::vector<int>{255, 170, 85, 0, 0}));
  EXPECT_EQ(waits, 4);
}

TEST_F(FadeOut, FreedInTheMiddleOfItsTickItNeitherBlocksNorPushesAgain) {
  TacFadeForm form = NewWindow(40, 30);
  const HWND window = form->Handle();
  StartFadeOut(std::move(form), Picture(40, 30), 120, atFading, 255);
  onPush = [] { FreeComponent(FadeTimer()); };
  ASSERT_TRUE(Tick());
  EXPECT_EQ(FadeTimer(), nullptr);
  EXPECT_FALSE(::IsWindow(window));
  const size_t pushed = pushes.size();
  EXPECT_TRUE(SynchronizeUntil([&] { return clock.LiveEvents() == 0; }));
  EXPECT_FALSE(clock.Elapse(100));
  EXPECT_EQ(pushes.size(), pushed);
}

TEST_F(FadeOut, FreedWhileItsTickIsAskedForTheTickIsDropped) {
  TacFadeForm form = NewWindow(40, 30);
  StartFadeOut(std::move(form), Picture(40, 30), 120, atFading, 255);
  ASSERT_TRUE(SynchronizeUntil([this] { return clock.Waiting() > 0; }));
  const size_t pushed = pushes.size();
  ASSERT_TRUE(clock.Elapse());
  // Without answering Synchronize: the worker is on its way to, or blocked in, its tick.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (clock.Waiting() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FreeComponent(FadeTimer());
  EXPECT_EQ(pushes.size(), pushed);
  EXPECT_TRUE(SynchronizeUntil([&] { return clock.LiveEvents() == 0; }));
  EXPECT_EQ(pushes.size(), pushed);
}

}  // namespace
}  // namespace tervane::test
