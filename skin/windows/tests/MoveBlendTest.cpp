// Blend on moving under Wine. Ticked by hand through the manual clock, the move timer sets the
// form's layered alpha to each value of the fade in turn. Dragged by real input (the left button
// pressed on the form starts the blend, as the skinner's caption does, and the system's move loop
// follows the mouse), the form is translucent at the blend value while it moves (its layered
// attributes read in process) and, once the button is up, opaque at its new place, no longer
// layered, the flag clear and the timer gone; a form with AlphaBlend keeps its own value.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/tests/ManualTimerClock.h"
#include "skin/windows/tests/LayeredProbes.h"
#include "skin/windows/animation/MoveBlend.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace {

void SendButton(DWORD flag) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flag;
  ::SendInput(1, &input, sizeof(INPUT));
}

class MoveBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    manager = new TacSkinManagerCore(nullptr);
    manager->AnimEffects().BlendOnMoving.Active = true;
    form = NewForm<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(160, 120, 260, 180);
    provider = NewSkinProvider(form);
    provider->SkinData()->SkinManager = manager;
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  }
  void TearDown() override {
    FreeComponent(form);
    FreeComponent(manager);
  }

  // Drags the form by real input from `from` by `by`, the blend started by the button going down;
  // answers the alphas the form had while it moved, each once `expected` held (or 3 s passed).
  std::vector<int> DragBy(TPoint from, TPoint by, const std::function<bool(int)>& expected) {
    std::vector<int> seen;
    form->OnMouseDown = TMouseEvent(this, &MoveBlend::StartBlend);
    std::atomic<bool> done{false};
    {
      TWatcher watcher([&] {
        MoveTo(from);
        SendButton(MOUSEEVENTF_LEFTDOWN);
        for (int step = 1; step <= 4; ++step) {
          MoveTo({from.X + by.X * step / 4, from.Y + by.Y * step / 4});
          // Each step lets the fade's ticks come in the move loop.
          WaitUntil([&] { return expected(LayeredAlpha(form->Handle())); });
          seen.push_back(LayeredAlpha(form->Handle()));
        }
        SendButton(MOUSEEVENTF_LEFTUP);
        done = true;
      });
      PumpUntil([&] { return done.load() && blendReturned; });
    }
    form->OnMouseDown = TMouseEvent();
    return seen;
  }

  void StartBlend(TObject*, TMouseButton, TShiftState, Integer, Integer) {
    StartBlendOnMoving(*provider);
    blendReturned = true;
    flagsAfter = provider->FormFlags;
    timerAfter = provider->AnimationTimer != nullptr;
  }

  TacSkinManagerCore* manager = nullptr;
  TForm* form = nullptr;
  TsSkinProvider* provider = nullptr;
  bool blendReturned = false;
  Cardinal flagsAfter = 0xFFFF;
  bool timerAfter = true;
};

TEST_F(MoveBlend, TheTimerSetsEachAlphaOfTheFade) {
  TManualTimerClock clock;
  auto timer = std::make_unique<TacMoveTimer>(*provider, TacMoveFade(255, 170, 42));
  EXPECT_EQ(timer->Interval(), 12u);
  EXPECT_FALSE(timer->Enabled());
  timer->SetEnabled(true);
  std::vector<int> alphas;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(SynchronizeUntil([&] { return clock.Waiting() > 0; }, 2000));
    const int begun = clock.WaitsBegun();
    ASSERT_TRUE(clock.Elapse());
    ASSERT_TRUE(SynchronizeUntil([&] { return clock.WaitsBegun() > begun; }));
    alphas.push_back(LayeredAlpha(form->Handle()));
  }
  EXPECT_EQ(alphas, (std::vector<int>{255, 231, 207, 183, 159}));
  EXPECT_TRUE(Layered(form->Handle()));
}

TEST_F(MoveBlend, ADragByRealInputIsTranslucentWhileMovingAndOpaqueAfter) {
  manager->AnimEffects().BlendOnMoving.Time = 12;  // at the blend value from the second tick on
  const TRect before = ScreenRect(form->Handle());
  const std::vector<int> seen = DragBy({before.Left + 40, before.Top + 30}, {60, 40}, [](int a) { return a == 170; });
  ASSERT_TRUE(blendReturned);
  EXPECT_EQ(seen, (std::vector<int>{170, 170, 170, 170}));
  // The flag and the timer were gone when the drag returned; the form is opaque where it was let go.
  EXPECT_EQ(flagsAfter & ffBlendOnMoving, 0u);
  EXPECT_FALSE(timerAfter);
  EXPECT_FALSE(Layered(form->Handle()));
  const TRect after = ScreenRect(form->Handle());
  EXPECT_EQ(after.Left, before.Left + 60);
  EXPECT_EQ(after.Top, before.Top + 40);
  SaveScreenshot("move-blend-after");
}

TEST_F(MoveBlend, NotAllowedItStaysOpaqueAndATranslucentFormKeepsItsAlpha) {
  provider->AllowBlendOnMoving = false;
  TRect before = ScreenRect(form->Handle());
  EXPECT_EQ(DragBy({before.Left + 40, before.Top + 30}, {20, 0}, [](int a) { return a == 255; }),
            (std::vector<int>{255, 255, 255, 255}));
  EXPECT_FALSE(Layered(form->Handle()));

  // From its own 200 down by 24 a tick (the decrement of a 255 to 170 fade over 42 ms).
  provider->AllowBlendOnMoving = true;
  manager->AnimEffects().BlendOnMoving.Time = 42;
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(200);
  blendReturned = false;
  before = ScreenRect(form->Handle());
  const std::vector<int> seen = DragBy({before.Left + 40, before.Top + 30}, {20, 0}, [](int a) { return a < 200; });
  for (const int alpha : seen) {
    EXPECT_LT(alpha, 200);
    EXPECT_EQ((200 - alpha) % 24, 0) << alpha;
  }
  EXPECT_TRUE(Layered(form->Handle()));
  EXPECT_EQ(LayeredAlpha(form->Handle()), 200);
}

}  // namespace
}  // namespace tervane::test
