// The show, hide and skin-change animations of a skinned form with extended borders under Wine,
// stepped frame by frame through the frame wait and the fade timer's steps. The border window
// itself carries the frames: laid around the form without its region while the picture rises,
// given its region back afterwards; handed to the fade-out on a hide; on a skin change the old
// border window fades the old look out while a new one fades the new look in. Xvfb shows no alpha,
// so the alphas are read from the pushes; nothing laid over the form is left afterwards. A skin
// asking for blur behind gets the border window updated for its region after a show. The steps of
// a skin change: the forms pictured are the forms frozen, a form minimized while frozen draws again
// and is let go, the frozen border window's region changes without a redraw, a manager still
// loading takes no pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/tests/ManualTimerClock.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/formskinning/SkinChange.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace border_animation_test {

TRect WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

bool HasRegion(HWND window) {
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  return ::GetWindowRgn(window, region.Get()) != ERROR;
}

// The visible forms of this thread (the form, border windows, overlays).
std::vector<HWND> VisibleWindows() {
  std::vector<HWND> windows;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM list) {
        char name[32] = {};
        ::GetClassNameA(window, name, sizeof name);
        if (::IsWindowVisible(window) && std::string(name) == "TForm")
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

struct TPush {
  HWND Window;
  int Alpha;
  TPoint Size;
};

// What one frame wait sees.
struct TFrameSeen {
  bool InProgress;
  HWND Border;  // the form's border window now
  TRect BorderRect;
  TRect Around;  // where the border window belongs around the form
  bool BorderHasRegion;
  bool BorderLocked;
  bool BorderRightAboveForm;
};

class BorderAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    SetFramePushObserver([this](HWND window, const TBitmap& image, Byte alpha) {
      pushes.push_back({window, alpha, {image.Width(), image.Height()}});
    });
    SetAnimationFrameWait([this](Integer ms) {
      EXPECT_EQ(ms, 12);
      if (!AnimationPlaying() || provider == nullptr) return;
      TacBorderFormSlot* border = provider->ExtBorderForm();
      const HWND window = border ? border->Window() : nullptr;
      frames.push_back({AnimationPlaying(), window, window ? WindowRectOf(window) : TRect{},
                        border ? border->PlaceAroundForm() : TRect{}, window && HasRegion(window),
                        border && border->UpdateLocked(),
                        window && ::GetWindow(form->Handle(), GW_HWNDPREV) == window});
    });
  }
  void TearDown() override {
    SetFramePushObserver(nullptr);
    SetAnimationFrameWait(nullptr);
    // The form first: freed while shown, it may start a fade of its own.
    if (form) FreeComponent(form);
    FreeComponent(FadeTimer());
    manager.reset();
  }

  // A form with a skinner, and the flat skin with extended borders, every form animation over
  // 48 ms (4 steps).
  void MakeManager() {
    // The form first: a manager made before it would leave it to a later skin change.
    form = NewForm<TForm>(nullptr);
    form->SetBounds(180, 140, 320, 220);
    form->SetCaption("borders");
    provider = NewSkinProvider(form);
    manager = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      made.SetExtendedBorders(true);
      for (TacFormAnimation* animation : std::initializer_list<TacFormAnimation*>{
               &made.AnimEffects().FormShow, &made.AnimEffects().FormHide, &made.AnimEffects().SkinChanging}) {
        animation->Active = true;
        animation->Time = 48;
        animation->Mode = atFading;
      }
    });
  }

  void ShowAndSettle() {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    // The show's animation over (it runs inside the show) and what the show left to paint painted.
    ASSERT_TRUE(PumpUntil([&] { return !provider->ShowAnimationRunning && !AnimationPlaying() && PumpUntilIdle(); }))
        << "the show did not come to rest";
    ASSERT_NE(provider->ExtBorderForm(), nullptr);
    ASSERT_NE(provider->ExtBorderForm()->Window(), nullptr);
  }

  std::vector<int> AlphasTo(HWND window) const {
    std::vector<int> alphas;
    for (const TPush& push : pushes)
      if (push.Window == window) alphas.push_back(push.Alpha);
    return alphas;
  }

  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager;
  TForm* form = nullptr;
  TsSkinProvider* provider = nullptr;
  std::vector<TPush> pushes;
  std::vector<TFrameSeen> frames;
};

TEST_F(BorderAnimation, AShowFadesThePictureInOnTheBorderWindowWhichTakesItsRegionBackAfterwards) {
  MakeManager();
  ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  const HWND border = provider->ExtBorderForm()->Window();

  // Every frame went to the border window: nothing first, five frames rising, the whole picture,
  // which is as large as the border window (frame and shadow around the form).
  EXPECT_EQ(AlphasTo(border), (std::vector<int>{0, 64, 128, 191, 255, 255, 255}));
  EXPECT_EQ(AlphasTo(border).size(), pushes.size()) << "a frame went to another window";
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes.back().Size, (TPoint{WindowRectOf(border).Width(), WindowRectOf(border).Height()}));
  ASSERT_EQ(frames.size(), 5u);
  for (const TFrameSeen& frame : frames) {
    EXPECT_TRUE(frame.InProgress);
    EXPECT_EQ(frame.Border, border);
    EXPECT_FALSE(frame.Around.IsEmpty());
    EXPECT_EQ(frame.BorderRect, frame.Around) << "the border window does not lie around the form";
    EXPECT_FALSE(frame.BorderHasRegion) << "the picture's client part is cut out";
    EXPECT_TRUE(frame.BorderLocked);
    EXPECT_TRUE(frame.BorderRightAboveForm);
  }

  // Afterwards: the form shown, the flags cleared, the border window unlocked around the form with
  // the client hole in its region, and no other window left.
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_FALSE(provider->ShowAnimationRunning);
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  EXPECT_FALSE(provider->ExtBorderForm()->UpdateLocked());
  EXPECT_EQ(WindowRectOf(border), provider->ExtBorderForm()->PlaceAroundForm());
  ASSERT_TRUE(HasRegion(border));
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  ::GetWindowRgn(border, region.Get());
  const TRect borderRect = WindowRectOf(border);
  const TRect formRect = WindowRectOf(form->Handle());
  const TPoint clientCentre{(formRect.Left + formRect.Right) / 2 - borderRect.Left,
                            (formRect.Top + formRect.Bottom) / 2 - borderRect.Top};
  EXPECT_FALSE(::PtInRegion(region.Get(), clientCentre.X, clientCentre.Y)) << "no client hole";
  EXPECT_TRUE(::PtInRegion(region.Get(), borderRect.Width() / 2, 12)) << "the title is cut away";
  EXPECT_EQ(VisibleWindows(), (std::vector<HWND>{border, form->Handle()}));
  SaveScreenshot("skin_windows_border_show_animation");

  // A time under one step shows the form at once on a new show: one push at the end alone.
  manager->AnimEffects().FormShow.Time = 11;
  form->Hide();
  // The hide's fade runs by its timer's ticks: over when it holds its window no more.
  ASSERT_TRUE(PumpUntil([&] { return FadeTimer() == nullptr || FadeTimer()->AnimForm() == nullptr; }))
      << "the hide's fade did not end";
  ASSERT_TRUE(PumpUntilIdle());
  FreeComponent(FadeTimer());
  pushes.clear();
  frames.clear();
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  EXPECT_TRUE(frames.empty());
  const HWND again = provider->ExtBorderForm()->Window();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(AlphasTo(again), (std::vector<int>{255, 255}));
  EXPECT_TRUE(HasRegion(again));
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_EQ(VisibleWindows(), (std::vector<HWND>{again, form->Handle()}));
}

TEST_F(BorderAnimation, AHideHandsTheBorderWindowWithTheWholePictureToTheFadeOut) {
  MakeManager();
  manager->AnimEffects().FormShow.Active = false;
  ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  const HWND border = provider->ExtBorderForm()->Window();
  const TRect borderRect = WindowRectOf(border);
  pushes.clear();

  // What the form skinner hands over when its form hides.
  AnimateHideProviderForm(provider);
  TacHideTimer* timer = FadeTimer();
  ASSERT_NE(timer, nullptr);
  timer->SetEnabled(false);  // the steps are taken here
  ASSERT_NE(timer->AnimForm(), nullptr);

  // The border window itself fades out, where it was, no longer owned by the form (which it would
  // follow when freed), without its region: the whole picture shows, the client part opaque.
  EXPECT_EQ(timer->AnimForm()->Handle(), border);
  EXPECT_EQ(provider->ExtBorderForm()->Window(), nullptr);
  EXPECT_EQ(WindowRectOf(border), borderRect);
  EXPECT_EQ(reinterpret_cast<HWND>(::GetWindowLongPtrA(border, GWLP_HWNDPARENT)), nullptr);
  EXPECT_FALSE(HasRegion(border));
  EXPECT_TRUE(::IsWindowVisible(border));
  EXPECT_NE(::GetWindowLongPtrA(border, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  TBitmap* picture = timer->SourceImage();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ((TPoint{picture->Width(), picture->Height()}), (TPoint{borderRect.Width(), borderRect.Height()}));
  const TRect formRect = WindowRectOf(form->Handle());
  const TDib& pixels = picture->Dib();
  const Byte* centre = pixels.ScanLine((formRect.Top + formRect.Bottom) / 2 - borderRect.Top) +
                       4 * ((formRect.Left + formRect.Right) / 2 - borderRect.Left);
  EXPECT_EQ(centre[3], 255) << "the client part of the picture is not opaque";

  while (FadeTimer() == timer && timer->AnimForm() != nullptr) timer->FadeStep(timer);
  const std::vector<int> alphas = AlphasTo(border);
  ASSERT_GE(alphas.size(), 5u);
  EXPECT_EQ(alphas.front(), 255);
  EXPECT_EQ(alphas.back(), 0);
  for (size_t i = 1; i < alphas.size(); ++i) EXPECT_LE(alphas[i], alphas[i - 1]) << i;
  EXPECT_FALSE(::IsWindow(border));
  EXPECT_FALSE(AnimationPlaying());

  // The next update gives the form a border window of its own again.
  provider->ExtBorderForm()->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(provider->ExtBorderForm(), nullptr);
  EXPECT_NE(provider->ExtBorderForm()->Window(), nullptr);
  EXPECT_TRUE(HasRegion(provider->ExtBorderForm()->Window()));
}

// A skinned form that hides itself fades out: its whole picture, taken while it was still shown,
// stays on the screen in its stead (on its border window, or without extended borders on a cover
// laid over it) while the form is already hidden, and the fade timer's ticks take it down; the
// tick after the last frame frees it, and nothing is left on the screen. Shown again, the form
// gets a border window of its own.
class BorderHideAnimation : public BorderAnimation {
 protected:
  void SetUp() override {
    BorderAnimation::SetUp();
    ASSERT_EQ(FadeTimer(), nullptr) << "a fade timer made before the test's clock";
  }
  TManualTimerClock clock;  // the fade timer a hide makes ticks when the test says
};

TEST_F(BorderHideAnimation, AFormHidingItselfFadesItsPictureOutByTheFadeTimersTicks) {
  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "extended borders" : "without extended borders");
    MakeManager();
    manager->AnimEffects().FormShow.Active = false;
    manager->SetExtendedBorders(extended);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    const HWND border = extended && provider->ExtBorderForm() ? provider->ExtBorderForm()->Window() : nullptr;
    ASSERT_EQ(border != nullptr, extended);
    const TRect place = WindowRectOf(extended ? border : form->Handle());
    const TRect formRect = WindowRectOf(form->Handle());
    pushes.clear();

    form->Hide();

    EXPECT_FALSE(::IsWindowVisible(form->Handle()));
    TacHideTimer* timer = FadeTimer();
    ASSERT_NE(timer, nullptr) << "the form went at once";
    ASSERT_NE(timer->AnimForm(), nullptr);
    const HWND fading = timer->AnimForm()->Handle();
    if (extended) {
      EXPECT_EQ(fading, border);
    }
    EXPECT_NE(fading, form->Handle());
    EXPECT_TRUE(::IsWindowVisible(fading));
    EXPECT_EQ(WindowRectOf(fading), place);
    // The picture is the whole form: as large as the window it fades on, its client part opaque.
    TBitmap* picture = timer->SourceImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ((TPoint{picture->Width(), picture->Height()}), (TPoint{place.Width(), place.Height()}));
    const Byte* centre = picture->Dib().ScanLine((formRect.Top + formRect.Bottom) / 2 - place.Top) +
                         4 * ((formRect.Left + formRect.Right) / 2 - place.Left);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(AlphasTo(fading), (std::vector<int>{255, 191}));

    // 48 ms: four steps, each by one tick of the injected clock; the tick after the last frees it.
    const auto tick = [&] {
      if (!SynchronizeUntil([&] { return clock.Waiting() > 0; }, 2000)) return false;
      const int begun = clock.WaitsBegun();
      const size_t before = pushes.size();
      if (!clock.Elapse()) return false;
      return SynchronizeUntil([&] {
        return clock.WaitsBegun() > begun || pushes.size() > before || FadeTimer()->AnimForm() == nullptr;
      });
    };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tick()) << i;
    EXPECT_TRUE(::IsWindowVisible(fading)) << "gone before its last frame";
    EXPECT_EQ(AlphasTo(fading), (std::vector<int>{255, 191, 128, 64, 0, 0}));
    ASSERT_TRUE(tick());
    EXPECT_FALSE(::IsWindow(fading));
    EXPECT_EQ(FadeTimer()->AnimForm(), nullptr);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(VisibleWindows().empty());
    EXPECT_FALSE(provider->NoNextAnimation);
    EXPECT_FALSE(AnimationPlaying());

    // Shown again as before, with a border window of its own where it has extended borders.
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    if (extended) {
      ASSERT_NE(provider->ExtBorderForm(), nullptr);
      const HWND again = provider->ExtBorderForm()->Window();
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(HasRegion(again));
      EXPECT_EQ(VisibleWindows(), (std::vector<HWND>{again, form->Handle()}));
    } else {
      EXPECT_EQ(VisibleWindows(), (std::vector<HWND>{form->Handle()}));
    }
    FreeComponent(std::exchange(form, nullptr));
    FreeComponent(FadeTimer());
    provider = nullptr;
    manager.reset();
  }
}

// The program's main form hidden once the application has been told to end: no tick of the fade
// timer comes any more, so the hide's fade runs to its end inside the hide (its picture falling to
// nothing on its border window or its cover), the window it faded on is freed, nothing is left on
// the screen, and the border object goes with it at once; then the forms go as the program ends.
// Each case in a process of its own, which ends with its application: returns the process's exit
// code, 0 when all held, else the failures were written to the error output.
int HideMainFormAtExit(bool extended) {
  int failures = 0;
  const auto check = [&](bool holds, const char* what) {
    if (holds) return;
    ++failures;
    std::fprintf(stderr, "%s\n", what);
  };
  std::vector<TPush> pushes;
  SetFramePushObserver([&](HWND window, const TBitmap& image, Byte alpha) {
    pushes.push_back({window, alpha, {image.Width(), image.Height()}});
  });
  {
    TacWindowSkinning skinning;
    auto* form = Application->CreateForm<TForm>();
    check(Application->MainForm() == form, "the form is not the main form");
    form->SetBounds(180, 140, 320, 220);
    form->SetCaption("ending");
    TsSkinProvider* provider = NewSkinProvider(form);
    auto manager = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.SetExtendedBorders(extended);
      made.AnimEffects().FormHide.Active = true;
      made.AnimEffects().FormHide.Time = 48;
      made.AnimEffects().FormHide.Mode = atFading;
    });
    form->Show();
    check(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }), "the form did not show");
    check(PumpUntil([&] { return provider->CurrentCache() != nullptr; }), "the form has no cache");
    check((provider->ExtBorderForm() != nullptr) == extended, "the border object");
    pushes.clear();

    Application->Terminate();
    form->Hide();

    check(!::IsWindowVisible(form->Handle()), "the form still shows");
    check(!pushes.empty(), "no frame of the fade");
    const HWND fading = pushes.empty() ? nullptr : pushes.front().Window;
    std::vector<int> alphas;
    for (const TPush& push : pushes)
      if (push.Window == fading) alphas.push_back(push.Alpha);
    check(alphas.size() >= 5 && alphas.front() == 255 && alphas.back() == 0, "the fade did not run to nothing");
    check(std::is_sorted(alphas.rbegin(), alphas.rend()), "the fade's alphas rose");
    check(fading != form->Handle(), "the fade ran on the form itself");
    check(!::IsWindow(fading), "the faded window is left");
    check(FadeTimer() == nullptr || FadeTimer()->AnimForm() == nullptr, "the fade timer still holds its window");
    check(VisibleWindows().empty(), "a window is left on the screen");
    check(!AnimationPlaying(), "the animation is still under way");
    if (extended) check(provider->ExtBorderForm() == nullptr, "the border object stayed");

    // The forms go while the skinning exists, as a program ends.
    Application->DestroyComponents();
    manager.reset();
  }
  SetFramePushObserver(nullptr);
  return failures == 0 ? 0 : 1;
}

TEST(MainFormHideAtExitDeathTest, TheFadeRunsToItsEndInsideTheHideAndLeavesNothingBehind) {
  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "extended borders" : "without extended borders");
    EXPECT_EXIT(std::_Exit(HideMainFormAtExit(extended)), ::testing::ExitedWithCode(0), "");
  }
}

// A form that frees itself when closed.
class TFreeOnClose : public TObject {
 public:
  void Close(TObject*, TCloseAction& action) { action = caFree; }
};

// The picture a hide fades out has the form's graphic controls; while it stands (it took the
// cache's place), a print of the form leaves them out rather than paint them over it again.
TEST_F(BorderAnimation, TheHidePictureHasTheGraphicControlsAndAPrintMeanwhileLeavesThemOut) {
  MakeManager();
  manager->AnimEffects().FormShow.Active = false;
  auto* label = new TLabel(form);
  label->SetAutoSize(false);
  label->SetCaption("WWWWWW");
  label->SetAlign(alTop);
  label->SetHeight(30);
  label->SetParent(form);
  TFreeOnClose freeOnClose;
  form->OnClose = TCloseEvent(&freeOnClose, &TFreeOnClose::Close);
  ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  // The cache has the client's background without the label: the label's letters are the pixels
  // of its place that differ from it.
  TBitmap* cache = provider->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  const TDib background = cache->Dib();
  const TRect place = label->BoundsRect();
  const Integer left = provider->LeftFrameWidth(), top = provider->TopFrameHeight();
  const auto letters = [&](TBitmap& picture) {
    picture.FreeContext();
    ::GdiFlush();
    int count = 0;
    for (Integer y = top + place.Top; y < top + place.Bottom; ++y)
      for (Integer x = left + place.Left; x < left + place.Right; ++x)
        count += std::memcmp(picture.Dib().ScanLine(y) + 4 * x, background.ScanLine(y) + 4 * x, 3) != 0;
    return count;
  };

  for (const bool hiding : {false, true}) {
    SCOPED_TRACE(hiding ? "hide picture taken" : "shown");
    if (hiding) provider->FormFlags |= ffHideSnapshot;
    TBitmap printed(background.Width(), background.Height(), pf32bit);
    {
      TCanvasLock lock(*printed.Canvas());
      ::SendMessageA(form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                     PRF_CLIENT | PRF_NONCLIENT);
    }
    provider->FormFlags &= ~static_cast<Cardinal>(ffHideSnapshot);
    if (hiding) {
      EXPECT_EQ(letters(printed), 0);
    } else {
      EXPECT_GT(letters(printed), 20) << "the label's text is missing";
    }
  }

  // Closed to be freed, the form takes its picture while it still shows: it becomes the cache.
  ::SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
  TBitmap* picture = provider->CurrentCache();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture, cache);
  EXPECT_GT(letters(*picture), 20) << "the picture lacks the label";
}

TEST_F(BorderAnimation, ASkinChangeFadesTheOldLookOutOnTheOldBorderWindowAndTheNewOneInOnANewOne) {
  MakeManager();
  manager->AnimEffects().FormShow.Active = false;
  ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  const HWND oldBorder = provider->ExtBorderForm()->Window();
  std::vector<HWND> before = VisibleWindows();
  pushes.clear();
  frames.clear();

  manager->SetSkinName("tervane");

  ASSERT_EQ(frames.size(), 5u);
  const HWND newBorder = frames.front().Border;
  ASSERT_NE(newBorder, nullptr);
  EXPECT_NE(newBorder, oldBorder);
  for (const TFrameSeen& frame : frames) {
    EXPECT_TRUE(frame.InProgress);
    EXPECT_EQ(frame.Border, newBorder);
    EXPECT_EQ(frame.BorderRect, frame.Around);
    EXPECT_FALSE(frame.BorderHasRegion);
    EXPECT_TRUE(frame.BorderLocked);
  }
  // The new look rises as a show does; the old one is shown whole first, then falls three times as
  // fast: (255 - new) × 3, at most 255.
  EXPECT_EQ(AlphasTo(newBorder), (std::vector<int>{0, 64, 128, 191, 255, 255, 255}));
  EXPECT_EQ(AlphasTo(oldBorder), (std::vector<int>{255, 255, 255, 192, 0, 0}));
  EXPECT_FALSE(::IsWindow(oldBorder));

  EXPECT_FALSE(AnimationPlaying());
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(provider->ExtBorderForm()->Window(), newBorder);
  EXPECT_FALSE(provider->ExtBorderForm()->UpdateLocked());
  EXPECT_TRUE(HasRegion(newBorder));
  EXPECT_EQ(WindowRectOf(newBorder), provider->ExtBorderForm()->PlaceAroundForm());
  // The same windows show as before, the new border window for the old one.
  std::replace(before.begin(), before.end(), oldBorder, newBorder);
  std::vector<HWND> after = VisibleWindows();
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  SaveScreenshot("skin_windows_border_skin_change");
}

// A show ends with the border window given its region back and, when the skin asks for blur
// behind it, updated at full alpha: the blur is made anew for the frame around the client hole.
TEST_F(BorderAnimation, AShowEndsWithTheBorderWindowUpdatedForItsBlurWhenTheSkinAsksForIt) {
  MakeManager();
  manager->AnimEffects().FormShow.Active = false;
  ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  for (const bool blur : {false, true}) {
    SCOPED_TRACE(blur ? "aero blur" : "no blur");
    manager->LoadedSkin().AeroBlur = blur;
    std::vector<int> updates;  // the alphas of the border window's own updates
    std::vector<bool> blurs;   // blur behind asked on (true) or off
    SetBorderPushObserver([&](const TacBorderPush& push) { updates.push_back(push.Alpha); });
    SetBorderBlurObserver([&](HWND, bool enable, HRGN) { blurs.push_back(enable); });
    ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);

    AnimateShowProviderForm(provider, 48, 255, atFading);

    SetBorderPushObserver(nullptr);
    SetBorderBlurObserver(nullptr);
    EXPECT_TRUE(HasRegion(provider->ExtBorderForm()->Window()));
    EXPECT_EQ(updates, blur ? std::vector<int>{255} : std::vector<int>{});
    EXPECT_EQ(blurs, blur ? std::vector<bool>{true} : std::vector<bool>{});
  }
}

// The border window shows what it showed when its form is frozen for a change that was not
// pictured beforehand (the skin's hue changed): the old border window fades the skinner's cache out
// as it was, not the form rendered again in the middle of the change.
TEST_F(BorderAnimation, AChangeNotPicturedBeforehandFadesTheCacheOutAsItWas) {
  MakeManager();
  manager->AnimEffects().FormShow.Active = false;
  ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  const HWND oldBorder = provider->ExtBorderForm()->Window();
  TBitmap* cache = provider->SkinData()->CacheBitmap.get();
  ASSERT_NE(cache, nullptr);
  const TDib before = cache->Dib();
  std::vector<TDib> oldLooks;
  SetFramePushObserver([&](HWND window, const TBitmap& image, Byte alpha) {
    pushes.push_back({window, alpha, {image.Width(), image.Height()}});
    if (window == oldBorder) oldLooks.push_back(const_cast<TBitmap&>(image).Dib());
  });

  manager->SetHueOffset(120);

  ASSERT_FALSE(oldLooks.empty());
  const TDib& oldLook = oldLooks.front();
  ASSERT_EQ(oldLook.Width(), before.Width());
  ASSERT_EQ(oldLook.Height(), before.Height());
  int differences = 0;
  for (Integer y = 0; y < before.Height(); ++y)
    differences += std::memcmp(oldLook.ScanLine(y), before.ScanLine(y), 4 * static_cast<size_t>(before.Width())) != 0;
  EXPECT_EQ(differences, 0) << "rows of the old look that are not the cache as it was";
  EXPECT_FALSE(::IsWindow(oldBorder));
}

// What a window procedure of this thread is sent, seen by a hook: the freeze and thaw of a skin
// change are told by WM_SETREDRAW, and a region by the position change SetWindowRgn makes.
class TSentMessages {
 public:
  struct TSent {
    HWND Window;
    UINT Msg;
    WPARAM WParam;
    UINT PositionFlags;  // of a WM_WINDOWPOSCHANGING
  };
  TSentMessages() {
    current = this;
    hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, ::GetCurrentThreadId());
  }
  ~TSentMessages() {
    ::UnhookWindowsHookEx(hook_);
    current = nullptr;
  }
  TSentMessages(const TSentMessages&) = delete;
  TSentMessages& operator=(const TSentMessages&) = delete;

  std::vector<TSent> Sent;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && current != nullptr && (sent->message == WM_SETREDRAW || sent->message == WM_WINDOWPOSCHANGING)) {
      const UINT flags =
          sent->message == WM_WINDOWPOSCHANGING ? reinterpret_cast<const WINDOWPOS*>(sent->lParam)->flags : 0;
      current->Sent.push_back({sent->hwnd, sent->message, sent->wParam, flags});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline TSentMessages* current = nullptr;
  HHOOK hook_;
};

// The steps of a skin change on a shown form with extended borders, run one by one.
class BorderSkinChangeSteps : public BorderAnimation {
 protected:
  void SetUp() override {
    BorderAnimation::SetUp();
    MakeManager();
    manager->AnimEffects().FormShow.Active = false;
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
  }
  bool Frozen() const { return (provider->FormFlags & ffRedrawFrozen) != 0; }
  bool LetGo() const {
    return !provider->ShowAnimationRunning && (provider->FormFlags & (ffSkinChanging | ffRedrawFrozen)) == 0 &&
           provider->SkinChangePicture == nullptr;
  }
  TacFormSkinChange change;
};

// A form whose window does not show (its drawing is off) is neither pictured nor frozen: a form
// pictured but never frozen would never be thawed, and stay held as if a change still ran.
TEST_F(BorderSkinChangeSteps, AFormWhoseWindowDoesNotShowIsNeitherPicturedNorFrozen) {
  ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);
  ASSERT_TRUE(form->Visible());

  manager->SetSkinName("tervane");

  ::SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
  EXPECT_TRUE(frames.empty()) << "animated";
  EXPECT_TRUE(LetGo());
}

// A finished change lets its forms go, animated or not: held, a form would not paint its frame.
TEST_F(BorderSkinChangeSteps, AFinishedChangeLetsItsFormsGo) {
  for (const bool animate : {true, false}) {
    SCOPED_TRACE(animate ? "animated" : "not animated");
    change.PrepareSkinChange(*manager);
    FreezeSkinnedForms(*manager);
    ASSERT_TRUE(Frozen());
    FinishSkinChange(*manager, animate);
    EXPECT_TRUE(LetGo());
    EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  }
}

// A form minimized while it is frozen (while another form's change animates) is told to draw again
// and let go; it is not animated.
TEST_F(BorderSkinChangeSteps, AFormMinimizedWhileFrozenDrawsAgainAndIsLetGo) {
  FreezeSkinnedForms(*manager);
  ASSERT_TRUE(Frozen());
  ASSERT_TRUE(provider->ShowAnimationRunning);
  ::ShowWindow(form->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(::IsIconic(form->Handle()));
  TSentMessages seen;

  FinishSkinChange(*manager, true);

  bool toldToDraw = false;
  for (const TSentMessages::TSent& sent : seen.Sent)
    toldToDraw |= sent.Window == form->Handle() && sent.Msg == WM_SETREDRAW && sent.WParam == 1;
  EXPECT_TRUE(toldToDraw);
  EXPECT_TRUE(LetGo());
  EXPECT_TRUE(frames.empty()) << "animated while minimized";
  ::ShowWindow(form->Handle(), SW_RESTORE);
  EXPECT_TRUE(PumpUntilIdle());
}

// Frozen for a change pictured beforehand, the border window shows the whole form's picture: its
// region (the client hole) goes without a redraw, and comes back when the change is done.
TEST_F(BorderSkinChangeSteps, TheFrozenBorderWindowLosesItsHoleWithoutARedraw) {
  const HWND border = provider->ExtBorderForm()->Window();
  ASSERT_TRUE(HasRegion(border));
  change.PrepareSkinChange(*manager);
  ASSERT_NE(provider->SkinChangePicture, nullptr);
  std::vector<UINT> regionChanges;
  {
    TSentMessages seen;
    FreezeSkinnedForms(*manager);
    for (const TSentMessages::TSent& sent : seen.Sent)
      if (sent.Window == border && sent.Msg == WM_WINDOWPOSCHANGING && (sent.PositionFlags & SWP_FRAMECHANGED))
        regionChanges.push_back(sent.PositionFlags);
  }
  EXPECT_FALSE(HasRegion(border));
  ASSERT_EQ(regionChanges.size(), 1u);
  EXPECT_NE(regionChanges.front() & SWP_NOREDRAW, 0u);

  FinishSkinChange(*manager, true);
  EXPECT_TRUE(LetGo());
  ASSERT_NE(provider->ExtBorderForm()->Window(), nullptr);
  EXPECT_TRUE(HasRegion(provider->ExtBorderForm()->Window()));
}

// A change prepared for a load that then finds no skin: the skin is removed, no freeze or finish
// follows, and the forms pictured for it are let go (held, they would paint no frame again).
TEST_F(BorderSkinChangeSteps, AFormPreparedForALoadThatFindsNoSkinIsLetGo) {
  manager->AnimEffects().SkinChanging.Active = true;
  ASSERT_TRUE(manager->SkinActive());
  ASSERT_TRUE(LetGo());

  // No folder of that name and no stored skin: the load finds nothing and says nothing.
  manager->SetSkinName("no such skin");

  EXPECT_FALSE(manager->SkinActive());
  EXPECT_TRUE(LetGo());
  EXPECT_FALSE(SkinLoading());
}

// A manager that stays in its loading state once read (its Loaded is not run), as one whose own
// loading has not ended yet.
class TStillLoadingManager : public TsSkinManager {
 public:
  TStillLoadingManager() : TsSkinManager(nullptr) {}
  void EndOfLoading() { TsSkinManager::Loaded(); }

 protected:
  void Loaded() override {}
};

// A manager still loading takes no pictures of its forms for a change.
TEST_F(BorderSkinChangeSteps, AManagerStillLoadingTakesNoPictures) {
  TStillLoadingManager loading;
  loading.BeginLoading();
  loading.EndLoading();
  ASSERT_TRUE(loading.ComponentState().Contains(csLoading));
  ASSERT_FALSE(loading.Reading());
  // The form as one of the loading manager's.
  TacSkinTables* own = provider->SkinData()->SkinManager;
  provider->SkinData()->SkinManager = &loading;
  loading.AnimEffects().SkinChanging.Active = true;

  change.PrepareSkinChange(loading);

  provider->SkinData()->SkinManager = own;
  EXPECT_TRUE(LetGo());
  EXPECT_FALSE(SkinLoading());
  loading.EndOfLoading();
}

}  // namespace border_animation_test
}  // namespace tervane::test
