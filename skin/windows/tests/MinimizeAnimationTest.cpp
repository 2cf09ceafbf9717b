// The minimise and restore animation of a skinned form under Wine, ticked by hand through the
// manual clock: the form goes layered and transparent while a cover shows its picture shrinking
// (every frame pushed through the layered-frame seam, its alpha and the cover's place read in
// process), the minimise ends with the form iconic, no longer layered and the flags clear, the
// restore ends with the form back at its place and opacity; the system's own animation setting is
// the same afterwards (read from a setting of the test's own: Wine keeps none). A timer freed or
// left without its window mid-way gives the form back; a moved taskbar gives a new target. A fake taskbar of this process gives the target: its button for the
// application window, else its inner edge. A form with AlphaBlend gets its value back, a request
// for the other direction turns round from the current frame, and the option off animates nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/tests/ManualTimerClock.h"
#include "skin/windows/tests/LayeredProbes.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/animation/MinimizeAnimation.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace {

struct TPush {
  HWND window;
  int alpha;
  TRect place;  // the window's screen rectangle after the push
  TPoint size;
};

// A taskbar of this process as the shell builds its own: a tray window holding a rebar, the task
// switcher and its toolbar of buttons, each button's data the window it stands for.
class TFakeTaskbar {
 public:
  TFakeTaskbar(const TRect& place, const std::vector<TBBUTTON>& buttons) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    ::InitCommonControlsEx(&controls);
    Register("Shell_TrayWnd");
    Register("MSTaskSwWClass");
    tray_ = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Shell_TrayWnd", nullptr, WS_POPUP | WS_VISIBLE,
                              place.Left, place.Top, place.Width(), place.Height(), nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
    rebar_ = ::CreateWindowExA(0, REBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, place.Width(),
                               place.Height(), tray_, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    tasks_ = ::CreateWindowExA(0, "MSTaskSwWClass", nullptr, WS_CHILD | WS_VISIBLE, 40, 0, place.Width() - 40,
                               place.Height(), rebar_, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    toolbar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER,
                                10, 2, place.Width() - 60, place.Height() - 4, tasks_, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageA(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(120, 28));
    std::vector<TBBUTTON> copy = buttons;
    ::SendMessageA(toolbar, TB_ADDBUTTONSA, copy.size(), reinterpret_cast<LPARAM>(copy.data()));
  }
  ~TFakeTaskbar() {
    ::DestroyWindow(tray_);
    ::UnregisterClassA("Shell_TrayWnd", ::GetModuleHandleA(nullptr));
    ::UnregisterClassA("MSTaskSwWClass", ::GetModuleHandleA(nullptr));
  }
  TFakeTaskbar(const TFakeTaskbar&) = delete;
  TFakeTaskbar& operator=(const TFakeTaskbar&) = delete;

  HWND Tray() const { return tray_; }
  TRect ButtonRect(int index) const {
    RECT item{};
    ::SendMessageA(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    const TRect bar = ScreenRect(toolbar);
    return Rect(item.left + bar.Left, item.top + bar.Top, item.right + bar.Left, item.bottom + bar.Top);
  }

  HWND toolbar = nullptr;

 private:
  static void Register(const char* name) {
    WNDCLASSA window{};
    window.lpfnWndProc = ::DefWindowProcA;
    window.hInstance = ::GetModuleHandleA(nullptr);
    window.lpszClassName = name;
    ::RegisterClassA(&window);
  }

  HWND tray_ = nullptr;
  HWND rebar_ = nullptr;
  HWND tasks_ = nullptr;
};

TBBUTTON Button(int id, DWORD_PTR data, BYTE style = BTNS_BUTTON, BYTE state = TBSTATE_ENABLED) {
  TBBUTTON button{};
  button.iBitmap = I_IMAGENONE;
  button.idCommand = id;
  button.fsState = state;
  button.fsStyle = style;
  button.dwData = data;
  button.iString = -1;
  return button;
}

class MinimizeAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    minAnimationBefore = GetWindowsMinAnimation();
    manager = new TacSkinManagerCore(nullptr);
    form = NewForm<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(140, 110, 280, 190);
    provider = NewSkinProvider(form);
    provider->SkinData()->SkinManager = manager;
    SetFramePushObserver([this](HWND window, const TBitmap& image, Byte alpha) {
      pushes.push_back({window, alpha, ScreenRect(window), {image.Width(), image.Height()}});
    });
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    provider->SkinData()->CacheBitmap = std::make_unique<TBitmap>(form->Width(), form->Height(), pf32bit);
    FillBitmapRect32(provider->SkinData()->CacheBitmap->Dib(), {0, 0, form->Width(), form->Height()}, 0x3060C0);
    start = ScreenRect(form->Handle());
  }
  void TearDown() override {
    SetWindowsMinAnimationStore({});
    SetFramePushObserver(nullptr);
    FreeComponent(form);
    FreeComponent(manager);
    EXPECT_EQ(GetWindowsMinAnimation(), minAnimationBefore);
  }

  TacMinTimer* Timer() const { return dynamic_cast<TacMinTimer*>(provider->AnimationTimer.get()); }

  // One elapsed wait of the timer's worker and its tick handled; false when no worker waited.
  bool Tick() {
    if (!SynchronizeUntil([this] { return clock.Waiting() > 0; }, 2000)) return false;
    const int begun = clock.WaitsBegun();
    if (!clock.Elapse()) return false;
    return SynchronizeUntil([&] { return clock.WaitsBegun() > begun || !Timer()->Enabled(); });
  }
  // Ticks until the timer stops (at most `limit` ticks); answers how many it took.
  int TickToEnd(int limit = 40) {
    int ticks = 0;
    while (Timer() != nullptr && Timer()->Enabled() && ticks < limit && Tick()) ++ticks;
    return ticks;
  }
  std::vector<int> Alphas(std::size_t from = 0) const {
    std::vector<int> alphas;
    for (std::size_t i = from; i < pushes.size(); ++i) alphas.push_back(pushes[i].alpha);
    return alphas;
  }

  void Minimize() {
    StartMinimizeAnimation(provider);
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(form->Handle(), SW_MINIMIZE);
  }
  bool Restore() {
    if (!StartRestoreAnimation(*provider)) return false;
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(form->Handle(), SW_RESTORE);
    return true;
  }

  TManualTimerClock clock;
  bool minAnimationBefore = false;
  TacSkinManagerCore* manager = nullptr;
  TForm* form = nullptr;
  TsSkinProvider* provider = nullptr;
  std::vector<TPush> pushes;
  TRect start;
};

TEST_F(MinimizeAnimation, MinimiseAndRestoreEndInTheirStates) {
  const HWND window = form->Handle();
  Minimize();
  ASSERT_NE(Timer(), nullptr);
  EXPECT_TRUE(::IsIconic(window));
  EXPECT_EQ(provider->FormFlags & ffMinimizing, ffMinimizing);
  EXPECT_TRUE(provider->ShowAnimating);
  EXPECT_TRUE(Layered(window));
  EXPECT_EQ(LayeredAlpha(window), 0);
  EXPECT_EQ(Timer()->Interval(), 15u);
  EXPECT_TRUE(Timer()->Enabled());
  const HWND cover = Timer()->AnimWindow()->Handle();

  EXPECT_EQ(TickToEnd(), 13);
  EXPECT_EQ(Alphas(), (std::vector<int>{234, 213, 192, 171, 150, 129, 108, 87, 66, 45, 24, 3}));
  for (const TPush& push : pushes) {
    EXPECT_EQ(push.window, cover);
    EXPECT_EQ(push.size.X, start.Width());
    EXPECT_EQ(push.size.Y, start.Height());
  }
  // The last frame is one step from the target, wherever the system's tray window puts it (the
  // taskbar's rules are tested natively and with a fake taskbar below).
  const TRect target = Timer()->Frames().TargetBounds;
  const TRect last = pushes.back().place;
  const double step = std::hypot(start.Left + start.Width() / 2 - (target.Left + target.Width() / 2),
                                 start.Top + start.Height() / 2 - (target.Top + target.Height() / 2)) / 13;
  EXPECT_LT(std::hypot(last.Left + last.Width() / 2 - (target.Left + target.Width() / 2),
                       last.Top + last.Height() / 2 - (target.Top + target.Height() / 2)),
            step + 2);
  EXPECT_FALSE(Timer()->Enabled());
  EXPECT_EQ(provider->FormFlags & ffMinimizing, 0u);
  EXPECT_FALSE(Layered(window));
  EXPECT_FALSE(::IsWindowVisible(cover));
  EXPECT_TRUE(::IsIconic(window));
  EXPECT_EQ(GetWindowsMinAnimation(), minAnimationBefore);

  pushes.clear();
  ASSERT_TRUE(Restore());
  EXPECT_EQ(provider->FormFlags & ffRestoring, ffRestoring);
  EXPECT_EQ(LayeredAlpha(window), 0);
  EXPECT_EQ(TickToEnd(), 13);
  // Twelve growing frames, then the whole picture at the form's place and opacity.
  EXPECT_EQ(Alphas(), (std::vector<int>{21, 42, 63, 84, 105, 126, 147, 168, 189, 210, 231, 252, 255}));
  EXPECT_EQ(pushes.back().place.Left, start.Left);
  EXPECT_EQ(pushes.back().place.Top, start.Top);
  EXPECT_FALSE(::IsIconic(window));
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(ScreenRect(window), start);
  EXPECT_FALSE(Layered(window));
  EXPECT_EQ(provider->FormFlags, 0u);
  EXPECT_FALSE(provider->ShowAnimating);
  EXPECT_EQ(Timer()->AnimWindow(), nullptr);
  EXPECT_FALSE(::IsWindow(cover));
  EXPECT_EQ(GetWindowsMinAnimation(), minAnimationBefore);
  SaveScreenshot("minimize-restored");
}

TEST_F(MinimizeAnimation, TheSystemAnimationIsSwitchedOffAndPutBackExactly) {
  // Wine keeps no animation setting (it always answers off): a setting of the test's own stands in
  // for the system's, so that "off" inside and "as before" after are both seen to happen.
  bool setting = false;
  std::vector<bool> writes;
  SetWindowsMinAnimationStore({[&] { return setting; }, [&](bool on) {
                                 setting = on;
                                 writes.push_back(on);
                               }});
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on before" : "off before");
    setting = on;
    writes.clear();
    {
      const TacSystemMinAnimationOff quiet;
      EXPECT_FALSE(GetWindowsMinAnimation());
    }
    EXPECT_EQ(setting, on);
    // Written only when it was on: off, then on again.
    EXPECT_EQ(writes, on ? (std::vector<bool>{false, true}) : std::vector<bool>{});
  }
  // The end of a restore shows the form with the system's animation off, and puts it back.
  setting = true;
  Minimize();
  TickToEnd();
  ASSERT_TRUE(Restore());
  writes.clear();
  EXPECT_EQ(TickToEnd(), 13);
  EXPECT_EQ(writes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(setting);
  SetWindowsMinAnimationStore({});
}

TEST_F(MinimizeAnimation, ATimerThatCannotGoOnGivesTheFormBack) {
  const HWND window = form->Handle();
  // Freed in the middle of a minimise (blend on moving, or the skinner, frees it).
  StartMinimizeAnimation(provider);
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(Tick());
  ASSERT_EQ(LayeredAlpha(window), 0);
  const HWND cover = Timer()->AnimWindow()->Handle();
  provider->AnimationTimer.reset();
  EXPECT_EQ(provider->FormFlags & (ffMinimizing | ffRestoring), 0u);
  EXPECT_FALSE(provider->ShowAnimating);
  EXPECT_FALSE(Layered(window));
  EXPECT_FALSE(::IsWindow(cover));

  // A later minimise is not refused; its frames lose their window (the cover destroyed) and the
  // next tick gives the form back the same way.
  StartMinimizeAnimation(provider);
  ASSERT_NE(Timer(), nullptr);
  EXPECT_TRUE(Timer()->Enabled());
  ASSERT_TRUE(Tick());
  ::DestroyWindow(Timer()->AnimWindow()->Handle());
  ASSERT_TRUE(Tick());
  EXPECT_FALSE(Timer()->Enabled());
  EXPECT_EQ(provider->FormFlags & (ffMinimizing | ffRestoring), 0u);
  EXPECT_FALSE(provider->ShowAnimating);
  EXPECT_FALSE(Layered(window));

  // A form with AlphaBlend keeps its own alpha; a timer left with the form minimised lets go of
  // ShowAnimating too.
  provider->AnimationTimer.reset();
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(180);
  Minimize();
  TickToEnd();
  ASSERT_TRUE(provider->ShowAnimating);
  provider->AnimationTimer.reset();
  EXPECT_FALSE(provider->ShowAnimating);
  EXPECT_EQ(provider->FormFlags & (ffMinimizing | ffRestoring), 0u);
  ::ShowWindow(window, SW_RESTORE);
  EXPECT_EQ(LayeredAlpha(window), 180);
}

TRect BottomBar() {
  const Integer height = ::GetSystemMetrics(SM_CYSCREEN);
  return Rect(0, height - 40, ::GetSystemMetrics(SM_CXSCREEN), height);
}

TEST_F(MinimizeAnimation, AFakeTaskbarGivesTheApplicationsButton) {
  const auto application = reinterpret_cast<DWORD_PTR>(Application->Handle());
  // A separator, a hidden button and another window's button come before the application's.
  TFakeTaskbar taskbar(BottomBar(), {Button(1, application, BTNS_SEP), Button(2, application, BTNS_BUTTON, TBSTATE_HIDDEN),
                                     Button(3, 0x1234), Button(4, application)});
  const TRect button = taskbar.ButtonRect(3);
  ASSERT_GT(button.Width(), 0);
  EXPECT_EQ(FindTaskbarButtonRect(), button);
  Minimize();
  EXPECT_EQ(Timer()->Frames().TargetBounds, button);
  EXPECT_EQ(Timer()->TaskbarEdge(), teNone);
  ASSERT_TRUE(Tick());
  // Every frame lies right below the taskbar.
  EXPECT_EQ(::GetWindow(taskbar.Tray(), GW_HWNDNEXT), Timer()->AnimWindow()->Handle());
  EXPECT_EQ(TickToEnd(), 12);
  ASSERT_TRUE(Restore());
  EXPECT_EQ(TickToEnd(), 13);
  EXPECT_EQ(ScreenRect(form->Handle()), start);
}

TEST_F(MinimizeAnimation, AFakeTaskbarWithoutTheApplicationsButtonGivesItsEdge) {
  const TRect bar = BottomBar();
  TFakeTaskbar taskbar(bar, {Button(3, 0x1234)});
  EXPECT_EQ(FindTaskbarButtonRect(), TRect{});
  Minimize();
  // The bottom edge, level with the form's centre.
  const Integer centreX = start.Left + start.Width() / 2;
  EXPECT_EQ(Timer()->Frames().TargetBounds, Rect(centreX, bar.Top, centreX, bar.Top));
  EXPECT_EQ(Timer()->TaskbarEdge(), teBottom);
  EXPECT_EQ(TickToEnd(), 13);
}

TEST_F(MinimizeAnimation, AMovedTaskbarGivesANewTarget) {
  const Integer centreX = start.Left + start.Width() / 2;
  std::unique_ptr<TFakeTaskbar> taskbar = std::make_unique<TFakeTaskbar>(BottomBar(), std::vector<TBBUTTON>{});
  Minimize();
  TickToEnd();
  ASSERT_EQ(Timer()->TaskbarEdge(), teBottom);
  // The taskbar goes to the top of the screen while the form is minimised: the restore grows out
  // of its new place once the work area's change is told.
  taskbar.reset();
  const TRect top = Rect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), 40);
  taskbar = std::make_unique<TFakeTaskbar>(top, std::vector<TBBUTTON>{});
  ::SendMessageA(form->Handle(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_EQ(Timer()->TaskbarEdge(), teTop);
  EXPECT_EQ(Timer()->Frames().TargetBounds, Rect(centreX, top.Bottom, centreX, top.Bottom));
  ASSERT_TRUE(Restore());
  EXPECT_EQ(TickToEnd(), 13);
  EXPECT_EQ(ScreenRect(form->Handle()), start);
}

TEST_F(MinimizeAnimation, ATranslucentFormGetsItsAlphaBack) {
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(200);
  Minimize();
  TickToEnd();
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes.front().alpha, 183);  // 200 − 200 / 12
  pushes.clear();
  ASSERT_TRUE(Restore());
  TickToEnd();
  EXPECT_EQ(pushes.back().alpha, 200);
  EXPECT_TRUE(Layered(form->Handle()));
  EXPECT_EQ(LayeredAlpha(form->Handle()), 200);
}

TEST_F(MinimizeAnimation, ARequestTheOtherWayTurnsRoundFromTheCurrentFrame) {
  StartMinimizeAnimation(provider);  // the form is never really minimised here
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Tick());
  ASSERT_EQ(Timer()->Frames().Opacity, 150);
  const HWND cover = Timer()->AnimWindow()->Handle();
  ASSERT_TRUE(StartRestoreAnimation(*provider));
  EXPECT_FALSE(StartRestoreAnimation(*provider));  // one restore at a time
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Timer()->Frames().Opacity, 171);
  // Back to minimising: no new picture or cover, the frame goes on from where it is.
  StartMinimizeAnimation(provider);
  EXPECT_EQ(provider->FormFlags & (ffMinimizing | ffRestoring), ffMinimizing);
  EXPECT_EQ(Timer()->AnimWindow()->Handle(), cover);
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Timer()->Frames().Opacity, 150);
  StartRestoreAnimation(*provider);
  EXPECT_EQ(TickToEnd(), 5);
  EXPECT_EQ(Timer()->Frames().Opacity, 255);
  EXPECT_EQ(ScreenRect(form->Handle()), start);
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(provider->FormFlags, 0u);
}

TEST_F(MinimizeAnimation, ShortOrSwitchedOffAnimations) {
  manager->AnimEffects().Minimizing.Time = 10;  // under one tick: over at the first
  Minimize();
  EXPECT_EQ(TickToEnd(), 1);
  EXPECT_TRUE(Alphas().empty());
  ASSERT_TRUE(Restore());
  EXPECT_EQ(TickToEnd(), 1);
  EXPECT_FALSE(::IsIconic(form->Handle()));

  provider->AnimationTimer.reset();
  manager->AnimEffects().Minimizing.Active = false;
  pushes.clear();
  Minimize();
  EXPECT_TRUE(provider->AnimationTimer == nullptr);
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(provider->FormFlags, 0u);
  EXPECT_TRUE(::IsIconic(form->Handle()));
  EXPECT_FALSE(Restore());
  EXPECT_TRUE(pushes.empty());
}

}  // namespace
}  // namespace tervane::test
