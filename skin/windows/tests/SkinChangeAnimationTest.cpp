// A skin change of a shown skinned form under Wine, stepped frame by frame through the frame wait.
// With layered windows the new look fades in on an overlay right above the form, from alpha 0 to
// the form's alpha; without them the old look on the screen is mixed into the new one on a cover
// window cut to the form's region. Either way the form shows its new look afterwards, and nothing
// laid over it stays.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skin_change_test {

// A manager that may say the system has no layered windows.
class TChangeManager : public TsSkinManager {
 public:
  TChangeManager(bool layered) : TsSkinManager(nullptr), layered_(layered) {}
  bool LayeredWindowsAvailable() const override { return layered_ && TsSkinManager::LayeredWindowsAvailable(); }

 private:
  bool layered_;
};

COLORREF ScreenPixel(TPoint point) {
  const HDC screen = ::GetDC(nullptr);
  const COLORREF colour = ::GetPixel(screen, point.X, point.Y);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

int ChannelDistance(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

// What one frame wait sees.
struct TFrameSeen {
  bool inProgress;
  HWND overlay;          // the window the last frame went to (layered road)
  bool overlayAboveForm;
  HWND cover;            // the cover window (mixing road)
  bool coverHasFormRegion;
  COLORREF probe;        // the cover's pixel at the title probe
};

class SkinChangeAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    SetFramePushObserver([this](HWND window, const TBitmap&, Byte alpha) {
      pushedTo.push_back(window);
      alphas.push_back(alpha);
    });
    SetAnimationFrameWait([this](Integer ms) {
      EXPECT_EQ(ms, 12);
      const HWND overlay = pushedTo.empty() ? nullptr : pushedTo.back();
      const HWND cover = ::FindWindowA(nullptr, "acOutputWindow");
      frames.push_back({AnimationInProgress(), overlay, ::GetWindow(form->Handle(), GW_HWNDPREV) == overlay, cover,
                        cover != nullptr && SameRegion(cover, form->Handle()), CoverPixel(cover)});
    });
  }
  void TearDown() override {
    SetFramePushObserver(nullptr);
    SetAnimationFrameWait(nullptr);
    if (form) FreeComponent(form);
    manager.reset();
  }

  // The flat skin applied, its change animated over 48 ms (4 steps), and a skinned form shown.
  void ShowSkinned(bool layered) {
    manager = MakeSkinManager<TChangeManager>(
        kFlatTestSkin,
        [](TChangeManager& made) {
          made.AnimEffects().SkinChanging.Active = true;
          made.AnimEffects().SkinChanging.Time = 48;
          made.AnimEffects().SkinChanging.Mode = atFading;
          made.AnimEffects().FormShow.Active = false;
          made.AnimEffects().FormHide.Active = false;
        },
        std::make_unique<TChangeManager>(layered));
    form = NewForm<TForm>(nullptr);
    form->SetBounds(150, 120, 320, 220);
    form->SetCaption("change");
    NewSkinProvider(form);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    PumpFor(150);
  }

  // Inside the caption, away from its icon, text and buttons: a little left of where the new
  // skin's three title buttons begin.
  TPoint TitleProbe() const {
    RECT place{};
    ::GetWindowRect(form->Handle(), &place);
    return {place.right - 1 - 3 * 46 - 10, place.top + 6};
  }

  // What the cover shows at the title probe, read from the window itself: Wine hands what is drawn
  // to the screen only when messages are handled, and the frame waits here handle none.
  COLORREF CoverPixel(HWND cover) const {
    if (cover == nullptr) return CLR_INVALID;
    RECT place{};
    ::GetWindowRect(cover, &place);
    const TPoint probe = TitleProbe();
    const HDC dc = ::GetWindowDC(cover);
    const COLORREF colour = ::GetPixel(dc, probe.X - place.left, probe.Y - place.top);
    ::ReleaseDC(cover, dc);
    return colour;
  }

  // Both without a region (rectangular), or with equal ones.
  static bool SameRegion(HWND a, HWND b) {
    TRegion first(::CreateRectRgn(0, 0, 0, 0));
    TRegion second(::CreateRectRgn(0, 0, 0, 0));
    const int firstKind = ::GetWindowRgn(a, first.Get());
    const int secondKind = ::GetWindowRgn(b, second.Get());
    if (firstKind == ERROR || secondKind == ERROR) return firstKind == secondKind;
    return ::EqualRgn(first.Get(), second.Get()) != FALSE;
  }

  TacWindowSkinning skinning;
  std::unique_ptr<TChangeManager> manager;
  TForm* form = nullptr;
  std::vector<HWND> pushedTo;
  std::vector<int> alphas;
  std::vector<TFrameSeen> frames;
};

TEST_F(SkinChangeAnimation, TheNewLookFadesInOnAnOverlayRightAboveTheForm) {
  ShowSkinned(true);
  const COLORREF oldLook = ScreenPixel(TitleProbe());
  pushedTo.clear();
  alphas.clear();

  manager->SetSkinName("tervane");

  // The first push shows nothing yet, five frames rise to the form's alpha, the last push is the
  // whole new look.
  EXPECT_EQ(alphas, (std::vector<int>{0, 64, 128, 191, 255, 255, 255}));
  ASSERT_EQ(frames.size(), 5u);
  const HWND overlay = pushedTo.front();
  EXPECT_NE(overlay, form->Handle());
  for (const TFrameSeen& frame : frames) {
    EXPECT_TRUE(frame.inProgress);
    EXPECT_EQ(frame.overlay, overlay);
    EXPECT_TRUE(frame.overlayAboveForm);
  }
  EXPECT_FALSE(::IsWindow(overlay));
  EXPECT_FALSE(AnimationInProgress());
  PumpFor(100);
  SaveScreenshot("skin-change-layered");
  EXPECT_GT(ChannelDistance(ScreenPixel(TitleProbe()), oldLook), 8) << "the form still shows its old look";
  // The new skin's title buttons are drawn through their masks: away from its glyph the minimize
  // button shows the title bar.
  RECT place{};
  ::GetWindowRect(form->Handle(), &place);
  const TPoint besideGlyph{place.right - 1 - 3 * 46 + 3, place.top + 4};
  EXPECT_LE(ChannelDistance(ScreenPixel(besideGlyph), ScreenPixel(TitleProbe())), 2);
}

TEST_F(SkinChangeAnimation, WithoutLayeredWindowsTheOldLookIsMixedIntoTheNewOneOnACover) {
  ShowSkinned(false);
  const COLORREF oldLook = ScreenPixel(TitleProbe());

  manager->SetSkinName("tervane");

  EXPECT_TRUE(alphas.empty());  // nothing layered
  ASSERT_EQ(frames.size(), 5u);
  for (const TFrameSeen& frame : frames) {
    EXPECT_TRUE(frame.inProgress);
    EXPECT_NE(frame.cover, nullptr);
    EXPECT_TRUE(frame.coverHasFormRegion);
  }
  EXPECT_EQ(::FindWindowA(nullptr, "acOutputWindow"), nullptr);
  EXPECT_FALSE(AnimationInProgress());
  PumpFor(100);
  SaveScreenshot("skin-change-mixed");
  const COLORREF newLook = ScreenPixel(TitleProbe());
  ASSERT_GT(ChannelDistance(newLook, oldLook), 8) << "the form still shows its old look";

  // The first frame is the old look (but 1/256 of it), the last all but 3/256 the new one, and
  // every frame lies nearer the new look than the one before.
  EXPECT_LE(ChannelDistance(frames.front().probe, oldLook), 1);
  EXPECT_LE(ChannelDistance(frames.back().probe, newLook), 3);
  for (size_t i = 1; i < frames.size(); ++i)
    EXPECT_LT(ChannelDistance(frames[i].probe, newLook), ChannelDistance(frames[i - 1].probe, newLook)) << i;
}

}  // namespace skin_change_test
}  // namespace tervane::test
