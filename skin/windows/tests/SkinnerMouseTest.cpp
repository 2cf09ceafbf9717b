// The form skinner's non-client mouse under Wine, by real input: a press on the caption of a
// maximized form that is not active only activates it (no move loop starts, the form stays where
// it is and maximized). Wine never moves a zoomed window in its move loop, so a loop started
// would not show in the form's place: the move requested of the system (SC_MOVE) is what shows it.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_mouse_test {

TRect WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return FromRECT(rect);
}

// Counts the move requests (WM_SYSCOMMAND SC_MOVE) sent to one window of this thread while it lives.
class TMoveRequests {
 public:
  explicit TMoveRequests(HWND window)
      : hook_(::SetWindowsHookExA(WH_CALLWNDPROC, &TMoveRequests::Seen, nullptr, ::GetCurrentThreadId())) {
    watched_ = window;
    count_ = 0;
  }
  ~TMoveRequests() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    watched_ = nullptr;
  }
  TMoveRequests(const TMoveRequests&) = delete;
  TMoveRequests& operator=(const TMoveRequests&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  static int Count() { return count_; }
  static WPARAM LastRequest() { return lastRequest_; }

 private:
  static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == watched_ && sent->message == WM_SYSCOMMAND &&
        (sent->wParam & 0xFFF0) == SC_MOVE)
      lastRequest_ = sent->wParam, ++count_;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline HWND watched_ = nullptr;
  static inline int count_ = 0;
  static inline WPARAM lastRequest_ = 0;
  HHOOK hook_;
};

TEST(SkinnerMouse, APressOnAMaximizedFormsCaptionOnlyActivatesIt) {
  ParkCursor();
  TacWindowSkinning skinning;
  auto manager = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.AnimEffects().Minimizing.Active = false;
    made.Effects().SetAllowGlowing(false);
    made.SetExtendedBorders(false);
  });
  TForm* maximized = NewForm<TForm>(nullptr);
  maximized->SetCaption("maximized");
  TsSkinProvider* skinner = NewSkinProvider(maximized);
  maximized->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(maximized->Handle()) != FALSE; }));
  ::ShowWindow(maximized->Handle(), SW_MAXIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(maximized->Handle()) != FALSE; }));
  // Another form on top, active, away from the maximized form's caption.
  TForm* other = NewForm<TForm>(nullptr);
  other->SetCaption("other");
  other->SetBounds(300, 300, 200, 150);
  NewSkinProvider(other);
  other->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(other->Handle()) != FALSE; }));
  ::SetForegroundWindow(other->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == other->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  // Made after the skin was applied, before its form had a window: skinned all the same.
  ASSERT_TRUE(skinner->SkinData()->Skinned(true)) << "the form is skinned";

  const TRect before = WindowRectOf(maximized->Handle());
  const TPoint caption{before.Left + 120, before.Top + skinner->TopFrameHeight() / 2 + 2};
  // Pressed, moved and let go: a move would follow the mouse.
  const TMoveRequests moves(maximized->Handle());
  ASSERT_TRUE(moves.Hooked());
  Drag(caption, {caption.X + 40, caption.Y + 60});
  EXPECT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == maximized->Handle(); })) << "activated";
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TMoveRequests::Count(), 0) << "a move was asked of the system: " << std::hex << TMoveRequests::LastRequest();
  EXPECT_TRUE(::IsZoomed(maximized->Handle()));
  const TRect after = WindowRectOf(maximized->Handle());
  EXPECT_EQ(after.Left, before.Left);
  EXPECT_EQ(after.Top, before.Top);
  SaveScreenshot("skinner_maximized_caption");

  FreeComponent(other);
  FreeComponent(maximized);
  EXPECT_TRUE(PumpUntilIdle());
}

}  // namespace skinner_mouse_test
}  // namespace tervane::test
