// The show animation of a skinned form under Wine, stepped frame by frame through the frame wait:
// the overlay lies over the form (topmost for a topmost form, else right above it) and shows the
// form's picture at rising alpha; at the end the form is visible at its target alpha with its
// window region as before, the overlay is gone and the animation flag is cleared; a time under
// one step uncovers the form at once; without the cache nothing is animated, but the form is
// uncovered at its alpha. The hide hands a cover with the cache's picture to the fade-out.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/LayeredProbes.h"

namespace tervane::test {
namespace {

// The flat test skin as the skinner's manager, with the form's frame image.
struct TFlatSkin {
  TacSkinTableStore tables;
  TFlatSkin() {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(tables, &source, {});
  }
  void Give(TsSkinProvider& provider) {
    provider.SkinData()->SkinManager = &tables;
    provider.SkinData()->BorderMaskIndex =
        tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "FORM"))].BordersMaskIndex;
  }
};

// What one frame wait sees.
struct TFrameState {
  bool inProgress;
  HWND overlay;
  bool overlayTopmost;
  bool overlayRightAboveForm;
};

class FormAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form = NewForm<TForm>(nullptr);
    form->SetBounds(140, 110, 280, 190);
    provider = NewSkinProvider(form);
    skin.Give(*provider);
    provider->OnAfterAnimation = TacAfterAnimation(this, &FormAnimation::AfterAnimation);
    SetFramePushObserver([this](HWND window, const TBitmap& image, Byte alpha) {
      pushedTo.push_back(window);
      alphas.push_back(alpha);
      lastSize = {image.Width(), image.Height()};
    });
    SetAnimationFrameWait([this](Integer ms) {
      EXPECT_EQ(ms, 12);
      // The one wait after the form is uncovered, with desktop composition on, is not a frame.
      if (!AnimationPlaying()) return;
      const HWND overlay = pushedTo.empty() ? nullptr : pushedTo.back();
      frames.push_back({AnimationPlaying(), overlay,
                        (::GetWindowLongPtrA(overlay, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0,
                        ::GetWindow(form->Handle(), GW_HWNDPREV) == overlay});
    });
  }
  void TearDown() override {
    SetFramePushObserver(nullptr);
    SetAnimationFrameWait(nullptr);
    FreeComponent(FadeTimer());
    FreeComponent(form);
  }

  // Shown with its skinned region and a cache of its size in one colour, its redrawing off as
  // the skinner leaves it before the animation.
  void ShowWithCache() {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    provider->BuildRegionList();
    provider->ApplyRegion(true);
    provider->SkinData()->CacheBitmap = std::make_unique<TBitmap>(form->Width(), form->Height(), pf32bit);
    FillBitmapRect32(provider->SkinData()->CacheBitmap->Dib(), {0, 0, form->Width(), form->Height()}, 0x3060C0);
    ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);
  }

  void AfterAnimation(TacAnimEvent event) { events.push_back(event); }

  TRegion FormRegion() {
    TRegion region(::CreateRectRgn(0, 0, 0, 0));
    EXPECT_NE(::GetWindowRgn(form->Handle(), region.Get()), ERROR);
    return region;
  }

  TFlatSkin skin;
  TForm* form = nullptr;
  TsSkinProvider* provider = nullptr;
  std::vector<TacAnimEvent> events;
  std::vector<HWND> pushedTo;
  std::vector<int> alphas;
  TPoint lastSize;
  std::vector<TFrameState> frames;
};

TEST_F(FormAnimation, TheFormIsUncoveredAtItsAlphaWithItsRegionAfterTheFrames) {
  for (const bool topmost : {false, true}) {
    SCOPED_TRACE(topmost ? "topmost form" : "plain form");
    if (topmost) form->SetFormStyle(fsStayOnTop);
    form->SetAlphaBlend(true);
    ShowWithCache();
    const TRegion before = FormRegion();
    pushedTo.clear();
    alphas.clear();
    frames.clear();
    events.clear();

    AnimateShowProviderForm(provider, 48, 200, atAero);  // 4 steps

    // The first push shows nothing yet; five frames rise to the target; the last push is the
    // whole picture at the target.
    EXPECT_EQ(alphas, (std::vector<int>{0, 50, 100, 150, 200, 200, 200}));
    ASSERT_EQ(frames.size(), 5u);
    const HWND overlay = pushedTo.front();
    EXPECT_NE(overlay, form->Handle());
    for (const TFrameState& frame : frames) {
      EXPECT_TRUE(frame.inProgress);
      EXPECT_EQ(frame.overlay, overlay);
      EXPECT_EQ(frame.overlayTopmost, topmost);
      if (!topmost) {
        EXPECT_TRUE(frame.overlayRightAboveForm);
      }
    }
    EXPECT_EQ(lastSize.X, form->Width());
    EXPECT_EQ(lastSize.Y, form->Height());

    EXPECT_FALSE(::IsWindow(overlay));
    EXPECT_FALSE(AnimationPlaying());
    EXPECT_FALSE(provider->ShowAnimating);
    EXPECT_TRUE(::IsWindowVisible(form->Handle()));
    EXPECT_EQ(form->AlphaBlendValue(), 200);
    const TRegion after = FormRegion();
    EXPECT_TRUE(::EqualRgn(before.Get(), after.Get()));
    EXPECT_EQ(events, std::vector<TacAnimEvent>{aeShowing});
    SaveScreenshot(topmost ? "form-show-topmost" : "form-show");
    form->Hide();
    ASSERT_TRUE(PumpUntilIdle());
  }
}

TEST_F(FormAnimation, ATimeUnderOneStepUncoversTheFormAtOnce) {
  ShowWithCache();
  AnimateShowProviderForm(provider, 11, 255, atFading);
  EXPECT_EQ(alphas, (std::vector<int>{255, 255}));
  EXPECT_TRUE(frames.empty());
  EXPECT_FALSE(::IsWindow(pushedTo.front()));
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_EQ(events, std::vector<TacAnimEvent>{aeShowing});
}

TEST_F(FormAnimation, WithoutTheCacheNothingIsAnimatedButTheFormIsUncovered) {
  // No cache, and none can be painted (no skin to paint it with).
  provider->SkinData()->SkinManager = nullptr;
  // The caller hid the form behind alpha 0 and stopped its drawing for the animation.
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(0);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);
  provider->ShowAnimating = true;

  AnimateShowProviderForm(provider, 120, 230, atAero);
  EXPECT_TRUE(alphas.empty());
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_FALSE(provider->ShowAnimating);
  EXPECT_EQ(form->AlphaBlendValue(), 230);
  EXPECT_EQ(LayeredAlpha(form->Handle()), 230);
  EXPECT_TRUE(::IsWindowVisible(form->Handle())) << "its drawing is on again";

  AnimateHideProviderForm(provider);
  EXPECT_TRUE(alphas.empty());
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(FadeTimer(), nullptr);
  provider->SkinData()->SkinManager = &skin.tables;
}

TEST_F(FormAnimation, TheHideFadesACoverWithTheCachesPictureByTheManagersTimeAndMode) {
  ShowWithCache();
  ::SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
  TacSkinManagerCore manager(nullptr);
  manager.AnimEffects().FormHide.Time = 36;  // 3 steps
  manager.AnimEffects().FormHide.Mode = atFading;
  provider->SkinData()->SkinManager = &manager;

  AnimateHideProviderForm(provider);
  EXPECT_FALSE(AnimationPlaying());
  // Shown whole and opaque, then the first step at once; the rest by the timer's real ticks.
  ASSERT_GE(alphas.size(), 2u);
  EXPECT_EQ(alphas[0], 255);
  EXPECT_EQ(alphas[1], 170);
  EXPECT_EQ(lastSize.X, form->Width());
  const HWND cover = pushedTo.front();
  EXPECT_NE(cover, form->Handle());
  EXPECT_NE(::GetWindowLongPtrA(cover, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_NE(FadeTimer(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return FadeTimer()->AnimForm() == nullptr; }));
  EXPECT_FALSE(::IsWindow(cover));
  EXPECT_EQ(alphas, (std::vector<int>{255, 170, 85, 0, 0}));
  provider->SkinData()->SkinManager = &skin.tables;
}

}  // namespace
}  // namespace tervane::test
