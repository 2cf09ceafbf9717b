// A skinned form's title buttons under Wine, by real mouse input: a user title button's hint
// shown below right of the cursor while the button is hot and gone when the mouse leaves it, none
// for a button without a hint; on the direct road (no title button fades), a hot close button
// repainted at once on the screen with the skin's halo around it while glowing is allowed, the
// halo released when the button goes normal or the form is hidden.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace title_button_hint_test {

using flat_skin::IconColour;
using flat_skin::kCloseIcon;

constexpr const char kHint[] = "Pin the window";

TRect WindowBounds(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

COLORREF ScreenPixel(TPoint at) {
  const HDC screen = ::GetDC(nullptr);
  const COLORREF colour = ::GetPixel(screen, at.X, at.Y);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

// Waits until the screen shows `colour` at `at`. A window shown or gone over it reaches the display
// through the X server, whose news of what it uncovered comes back later: this thread's being idle
// does not say the screen shows it yet.
bool ScreenShows(TPoint at, COLORREF colour) {
  return PumpUntil([&] { return ScreenPixel(at) == colour; });
}

class TitleButtonHints : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(200, 160, 400, 220);
    form_->SetCaption("hints");
    provider_ = NewSkinProvider(form_);
    TsTitleButton* withHint = provider_->TitleButtons()->Add();
    withHint->SetHint(kHint);
    provider_->TitleButtons()->Add();  // no hint
    manager_ = MakeSkinManager({"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-caption"}, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
      made.SetExtendedBorders(false);
    });
    ASSERT_TRUE(manager_->SkinActive());

    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ::SetForegroundWindow(form_->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form_->Handle() && PumpUntilIdle(); }))
        << "the form did not become the active window";
    ASSERT_NE(provider_->CurrentCache(), nullptr);
  }
  void TearDown() override {
    ParkCursor();
    if (form_) FreeComponent(form_);
    manager_.reset();
    EXPECT_EQ(GlowEffectCount(), 0);
  }

  TPoint OnScreen(const TRect& inWindow) const {
    const TRect window = WindowBounds(form_->Handle());
    return {window.Left + (inWindow.Left + inWindow.Right) / 2, window.Top + (inWindow.Top + inWindow.Bottom) / 2};
  }
  TPoint ClientPoint() const {
    const TRect window = WindowBounds(form_->Handle());
    return {window.Left + window.Width() / 2, window.Top + window.Height() / 2};
  }
  TsTitleButton& User(Integer index) const { return *provider_->TitleButtons()->Items(index); }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
};

TEST_F(TitleButtonHints, AUserButtonsHintShowsWhileItIsHotAndGoesWhenTheMouseLeaves) {
  const TPoint button = OnScreen(User(0).ButtonState().Rect);
  MoveTo(button);
  ASSERT_TRUE(PumpUntil([&] { return User(0).HintWindow && User(0).HintWindow->IsHintShowing(); }));
  EXPECT_EQ(User(0).ButtonState().State, tbsHot);
  THintWindow& hint = *User(0).HintWindow;
  const HWND window = hint.Handle();
  EXPECT_EQ(WindowText(window), kHint);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  const TRect bounds = WindowBounds(window);
  const TRect needed = hint.CalcHintRect(800, kHint);
  EXPECT_EQ(bounds.TopLeft(), (TPoint{cursor.x + 8, cursor.y + 16}));
  EXPECT_EQ(bounds.Width(), needed.Width());
  EXPECT_EQ(bounds.Height(), needed.Height() + 4);
  EXPECT_NE(::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(::GetActiveWindow(), form_->Handle());
  // Past a fade-in: the hint shows its own colour.
  EXPECT_TRUE(ScreenShows({bounds.Right - 3, bounds.Bottom - 3}, ::GetSysColor(COLOR_INFOBK))) << "the hint is not shown";
  SaveScreenshot("title-button-hint");
  EXPECT_EQ(ScreenPixel({bounds.Right - 3, bounds.Bottom - 3}), ::GetSysColor(COLOR_INFOBK));

  // Into the client area: the button is normal and its hint gone.
  MoveTo(ClientPoint());
  ASSERT_TRUE(PumpUntil([&] { return !User(0).HintWindow; }));
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(User(0).ButtonState().State, tbsNormal);

  // Reached from the client area (whose leave message comes after the title's mouse move), a
  // button without a hint goes hot and shows none.
  MoveTo(OnScreen(User(1).ButtonState().Rect));
  ASSERT_TRUE(PumpUntil([&] { return User(1).ButtonState().State == tbsHot; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(User(1).HintWindow);
  EXPECT_FALSE(User(0).HintWindow);
}

TEST_F(TitleButtonHints, TheApplicationOwnsAHintAndMayFreeItBeforeTheButtonDoes) {
  MoveTo(OnScreen(User(0).ButtonState().Rect));
  ASSERT_TRUE(PumpUntil([&] { return User(0).HintWindow && User(0).HintWindow->IsHintShowing(); }));
  THintWindow* hint = User(0).HintWindow.get();
  EXPECT_EQ(hint->Owner(), Application);
  // Freed by its owner first (the application going while the hint shows): the button forgets it,
  // and letting the button go normal frees nothing twice.
  const HWND window = hint->Handle();
  FreeComponent(hint);
  EXPECT_FALSE(User(0).HintWindow);
  EXPECT_FALSE(::IsWindow(window));
  MoveTo(ClientPoint());
  ASSERT_TRUE(PumpUntil([&] { return User(0).ButtonState().State == tbsNormal; }));
  EXPECT_FALSE(User(0).HintWindow);
}

TEST_F(TitleButtonHints, AHotCloseButtonGlowsOnTheDirectRoadOnlyWhileGlowingIsAllowed) {
  // A form stretched to the work area's height by a double click on its border keeps a flag that
  // sends its title buttons' repaints down the direct road.
  provider_->FormFlags |= ffStretchedVertically;
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "glowing allowed" : "glowing off");
    manager_->Effects().SetAllowGlowing(allowed);
    TacTitleButtonState& close = provider_->ButtonClose;
    const TPoint centre = OnScreen(close.Rect);
    MoveTo(centre);
    ASSERT_TRUE(PumpUntil([&] { return close.State == tbsHot; }));
    ASSERT_TRUE(PumpUntilIdle());
    // Repainted at once: no fade overlay, the hot frame on the window itself.
    EXPECT_EQ(close.Animation, nullptr);
    const flat_skin::Rgb hot = IconColour(kCloseIcon, 1);
    EXPECT_TRUE(ScreenShows(centre, RGB(hot.R, hot.G, hot.B))) << "the hot button is not shown";
    EXPECT_EQ(ScreenPixel(centre), RGB(hot.R, hot.G, hot.B));
    if (allowed) {
      ASSERT_GE(close.GlowId, 0);
      TacGlowEffect* halo = GlowEffect(close.GlowId);
      ASSERT_NE(halo, nullptr);
      const HWND glow = halo->Window();
      ASSERT_NE(glow, nullptr);
      EXPECT_TRUE(::IsWindowVisible(glow));
      EXPECT_NE(::GetWindowLongPtrA(glow, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
      // Around the button on the screen, by the margin of 4.
      const TRect button = Bounds(WindowBounds(form_->Handle()).Left + close.Rect.Left,
                                  WindowBounds(form_->Handle()).Top + close.Rect.Top, close.Rect.Width(),
                                  close.Rect.Height());
      const TRect around = WindowBounds(glow);
      EXPECT_EQ(Intersection(around, button), button);
      EXPECT_LT(around.Left, button.Left);
      EXPECT_LT(around.Top, button.Top);
      SaveScreenshot("title-button-direct-glow");
    } else {
      EXPECT_EQ(close.GlowId, -1);
      EXPECT_EQ(GlowEffectCount(), 0);
    }

    MoveTo(ClientPoint());
    ASSERT_TRUE(PumpUntil([&] { return close.State == tbsNormal; }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(close.GlowId, -1);
    EXPECT_EQ(GlowEffectCount(), 0);
    const flat_skin::Rgb normal = IconColour(kCloseIcon, 0);
    EXPECT_TRUE(ScreenShows(centre, RGB(normal.R, normal.G, normal.B))) << "the normal button is not shown";
    EXPECT_EQ(ScreenPixel(centre), RGB(normal.R, normal.G, normal.B));
  }

  // A form hidden under a glowing button takes the halo with it.
  manager_->Effects().SetAllowGlowing(true);
  MoveTo(OnScreen(provider_->ButtonClose.Rect));
  ASSERT_TRUE(PumpUntil([&] { return provider_->ButtonClose.GlowId >= 0; }));
  form_->Hide();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(provider_->ButtonClose.GlowId, -1);
  EXPECT_EQ(GlowEffectCount(), 0);
}

}  // namespace title_button_hint_test
}  // namespace tervane::test
