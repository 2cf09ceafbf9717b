// A skin change of a shown skinned form under Wine, stepped frame by frame through the frame wait.
// With layered windows the new look fades in on an overlay right above the form, from alpha 0 to
// the form's alpha; without them the old look on the screen is mixed into the new one on a cover
// window cut to the form's region. Either way the form shows its new look afterwards, and nothing
// laid over it stays: also when a frame fails, or when a form is freed while the change's frames
// handle messages (a second form closing itself during a change made by a real click). The cover
// of a form inside another lies right above it. The popup windows the menu skinner posts to the
// application window are answered while popups are skinned, also with no menu skinner to paint
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <memory>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/formskinning/SkinChange.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FencedObject.h"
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

// A form whose use after its free faults at once (what AddressSanitizer reports on host; there is
// none under Wine).
using TFencedForm = TFenced<TForm>;

class SkinChangeAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    SetFramePushObserver([this](HWND window, const TBitmap&, Byte alpha) {
      pushedTo.push_back(window);
      alphas.push_back(alpha);
    });
    WatchFrames();
  }
  // Each frame wait records what it sees (and handles no message).
  void WatchFrames() {
    SetAnimationFrameWait([this](Integer ms) {
      EXPECT_EQ(ms, 12);
      const HWND overlay = pushedTo.empty() ? nullptr : pushedTo.back();
      const HWND cover = ::FindWindowA(nullptr, "acOutputWindow");
      frames.push_back({AnimationPlaying(), overlay, ::GetWindow(form->Handle(), GW_HWNDPREV) == overlay, cover,
                        cover != nullptr && SameRegion(cover, form->Handle()), CoverPixel(cover)});
    });
  }
  // A second skinned form beside the first, shown.
  TForm* ShowSecondForm() {
    TForm* second = NewForm<TFencedForm>(nullptr);
    second->SetBounds(520, 160, 240, 160);
    second->SetCaption("second");
    NewSkinProvider(second);
    second->Show();
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(second->Handle()) != FALSE; }));
    EXPECT_TRUE(PumpUntilIdle());
    return second;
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
    ASSERT_TRUE(PumpUntilIdle());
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

// Frees its form when its OnClose is asked (the form closes itself for good).
class TClosesForGood : public TObject {
 public:
  void Close(TObject*, TCloseAction& action) { action = caFree; }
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
  EXPECT_FALSE(AnimationPlaying());
  ASSERT_TRUE(PumpUntilIdle());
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
  EXPECT_FALSE(AnimationPlaying());
  ASSERT_TRUE(PumpUntilIdle());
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

TEST_F(SkinChangeAnimation, AFormFreedWhileAnotherOneAnimatesIsNeverTouched) {
  ShowSkinned(true);
  TForm* second = ShowSecondForm();
  const HWND secondWindow = second->Handle();
  int waits = 0;
  // The first frame of the first form's change frees the second form, as a form that closes itself
  // while the frame waits handle messages would.
  SetAnimationFrameWait([&](Integer) {
    if (waits++ == 0) FreeComponent(second);
  });

  manager->SetSkinName("tervane");

  EXPECT_FALSE(::IsWindow(secondWindow));
  EXPECT_EQ(waits, 5) << "only the first form's frames";
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_FALSE(SkinLoading());
}

// A second form hidden while the first one's new look fades in is let go with the change like a
// shown one: shown again, its OnPaint runs and its frame is painted, as before the change.
TEST_F(SkinChangeAnimation, AFormHiddenWhileAnotherOneAnimatesIsNotLeftHeld) {
  ShowSkinned(true);
  TForm* second = ShowSecondForm();
  auto* secondSkinner = reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(second, scQueryFormSkinner));
  ASSERT_NE(secondSkinner, nullptr);
  struct TPaints : TObject {
    int Count = 0;
    void Paint(TObject*) { ++Count; }
  } paints;
  second->OnPaint = TNotifyEvent(&paints, &TPaints::Paint);
  int waits = 0;
  SetAnimationFrameWait([&](Integer) {
    if (waits++ == 0) second->Hide();
  });

  manager->SetSkinName("tervane");

  ASSERT_EQ(waits, 5) << "only the first form's frames";
  EXPECT_FALSE(::IsWindowVisible(second->Handle()));
  EXPECT_FALSE(secondSkinner->ShowAnimationRunning);
  EXPECT_EQ(secondSkinner->FormFlags & (ffRedrawFrozen | ffSkinChanging), 0u);
  SetAnimationFrameWait(nullptr);
  paints.Count = 0;
  second->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(second->Handle()) != FALSE; }));
  ::RedrawWindow(second->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_TRUE(PumpUntil([&] { return paints.Count > 0; })) << "the form's OnPaint is still skipped";
  FreeComponent(second);
}

// A second form frozen for a change and hidden before the change ends is not drawn on again (that
// would show it), but its skinner counts its redraw as given back: shown again, it lays its
// caption cover where the system would draw its own caption over the skin's.
TEST_F(SkinChangeAnimation, AFormFrozenAndHiddenBeforeTheChangeEndsKeepsNoRedrawLock) {
  ShowSkinned(true);
  TForm* second = ShowSecondForm();
  auto* secondSkinner = reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(second, scQueryFormSkinner));
  ASSERT_NE(secondSkinner, nullptr);
  ASSERT_EQ(secondSkinner->ExtBorderForm(), nullptr);
  // Told of the skin as the manager's forms are (ShowSecondForm's form takes the unskinned road).
  PerformSkinCommand(second, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager.get())));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(secondSkinner->SkinData()->Skinned(true));
  FreezeSkinnedForms(*manager);
  ASSERT_EQ(secondSkinner->RedrawLockCount, 1) << "not frozen";
  second->Hide();

  FinishSkinChange(*manager, false);

  EXPECT_FALSE(::IsWindowVisible(second->Handle()));
  EXPECT_EQ(secondSkinner->RedrawLockCount, 0) << "its redraw lock stays counted";
  second->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(second->Handle()) != FALSE; }));
  secondSkinner->ShowCaptionCover(false);
  EXPECT_NE(secondSkinner->CaptionCoverForm(), nullptr) << "the caption cover is refused for good";
  secondSkinner->HideCaptionCover();
  FreeComponent(second);
}

// Extended borders switched once the skin's files are gone: the reload finds no skin and removes it,
// and no change is played over the forms it leaves unskinned (none frozen, no frame).
TEST_F(SkinChangeAnimation, ExtendedBordersSwitchedAfterTheSkinsFilesWentPlayNoChange) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "tervane-gone-skin";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(fs::path(kFlatTestSkin.Folder) / kFlatTestSkin.Name, folder / kFlatTestSkin.Name,
           fs::copy_options::recursive);
  ShowSkinned(false);  // the change mixed on a cover: frames even without a picture of the form
  manager->SetSkinDirectory(folder.string());
  manager->SetSkinName(kFlatTestSkin.Name);
  ASSERT_TRUE(manager->SkinActive());
  ASSERT_TRUE(PumpUntilIdle());
  fs::remove_all(folder);
  frames.clear();
  const bool extended = manager->ExtendedBorders();

  manager->SetExtendedBorders(!extended);

  EXPECT_FALSE(manager->SkinActive());
  EXPECT_TRUE(frames.empty()) << "a change was played over the unskinned form";
  auto* skinner = reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(form, scQueryFormSkinner));
  ASSERT_NE(skinner, nullptr);
  EXPECT_EQ(skinner->FormFlags & ffRedrawFrozen, 0u);
  EXPECT_FALSE(skinner->ShowAnimationRunning);
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
}

TEST_F(SkinChangeAnimation, TheCoverGoesHoweverTheMixingEnds) {
  ShowSkinned(false);
  // A frame that fails: the cover laid over the form is freed all the same.
  SetAnimationFrameWait([](Integer) { throw std::runtime_error("no frame"); });
  EXPECT_THROW(AnimateSkinChange(form, 48, 255, atFading), std::runtime_error);
  EXPECT_EQ(::FindWindowA(nullptr, "acOutputWindow"), nullptr);
  EXPECT_FALSE(AnimationPlaying());

  // A form freed during its own change takes its cover with it; the next change makes its own.
  TForm* doomed = ShowSecondForm();
  SetAnimationFrameWait([&](Integer) {
    if (doomed != nullptr) FreeComponent(std::exchange(doomed, nullptr));
  });
  AnimateSkinChange(doomed, 48, 255, atFading);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(::FindWindowA(nullptr, "acOutputWindow"), nullptr);
  WatchFrames();
  frames.clear();
  AnimateSkinChange(form, 48, 255, atFading);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_NE(frames.front().cover, nullptr);
  EXPECT_TRUE(frames.front().coverHasFormRegion);
  EXPECT_EQ(::FindWindowA(nullptr, "acOutputWindow"), nullptr);
}

TEST_F(SkinChangeAnimation, TheCoverOfAFormInsideAnotherLiesRightAboveIt) {
  ShowSkinned(false);
  TForm* inner = NewForm<TForm>(form);
  inner->SetBorderStyle(bsNone);
  inner->SetParent(form);
  inner->SetBounds(10, 10, 120, 80);
  inner->Show();
  auto* later = new TPanel(form);
  later->SetParent(form);
  later->SetBounds(60, 40, 120, 80);
  later->HandleNeeded();
  ::SetWindowPos(later->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(inner->Handle(), later->Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntilIdle());

  CoverFormForSkinChange(inner);
  const HWND cover = ::FindWindowExA(form->Handle(), nullptr, nullptr, "acOutputWindow");
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(::GetWindow(inner->Handle(), GW_HWNDPREV), cover) << "right above the form";
  EXPECT_EQ(::GetWindow(cover, GW_HWNDPREV), later->Handle()) << "under the form's later sibling";
  EXPECT_TRUE(::IsWindowVisible(cover));
  AnimateSkinChange(inner, 0, 255, atFading);
  EXPECT_FALSE(::IsWindow(cover));
}

// By real input, with the frame waits handling messages as in the program: a click on the form's
// button changes the skin, and a second form closes itself for good (its OnClose frees it) while
// the first form's new look fades in. The change goes on with the first form alone.
TEST_F(SkinChangeAnimation, ASkinChangeByAClickWhileASecondFormClosesItself) {
  SetAnimationFrameWait(nullptr);
  ShowSkinned(true);
  TForm* second = ShowSecondForm();
  const HWND secondWindow = second->Handle();
  TClosesForGood closing;
  second->OnClose = TCloseEvent(&closing, &TClosesForGood::Close);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(20, 20, 120, 30);
  button->SetCaption("change");
  ASSERT_TRUE(PumpUntilIdle());
  const COLORREF oldLook = ScreenPixel(TitleProbe());
  bool closed = false;
  bool pictured = false;
  SetFramePushObserver([&](HWND window, const TBitmap&, Byte alpha) {
    pushedTo.push_back(window);
    alphas.push_back(alpha);
    if (!closed) {
      closed = true;
      second->Close();  // freed from the message loop: during this change's frame waits
    } else if (!pictured && alpha >= 128) {
      pictured = true;
      SaveScreenshot("skin-change-by-click-mid");
    }
  });
  // The change runs from the click's handler.
  struct TChange : TObject {
    TChangeManager* manager;
    void Run(TObject*) { manager->SetSkinName("tervane"); }
  } change;
  change.manager = manager.get();
  button->OnClick = TNotifyEvent(&change, &TChange::Run);

  ClickAt(ScreenCenterOf(button));

  EXPECT_TRUE(closed);
  EXPECT_FALSE(::IsWindow(secondWindow)) << "the second form freed itself during the change";
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_FALSE(SkinLoading());
  ASSERT_FALSE(alphas.empty());
  EXPECT_EQ(alphas.back(), 255);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("skin-change-by-click-after");
  EXPECT_GT(ChannelDistance(ScreenPixel(TitleProbe()), oldLook), 8) << "the form still shows its old look";
}

// The main-window hook answers a posted popup paint while the manager skins popups, whether or not
// a menu skinner is there to paint the window, and leaves it to the application window otherwise.
TEST(MainWindowHook, PostedPopupPaintsAreAnsweredWhilePopupsAreSkinned) {
  TsSkinManager manager(nullptr);  // made with no window skinning: it has no menu skinner
  ASSERT_EQ(manager.SkinableMenus(), nullptr);
  TacFormSkinChange hook;
  for (const UINT msg : {kPopupPaintMessage, kPopupPaintLastMessage})
    for (const bool skinned : {true, false}) {
      SCOPED_TRACE(::testing::Message() << std::hex << msg << (skinned ? " skinned" : " not skinned"));
      manager.SetSkinnedPopups(skinned);
      TMessage message{msg, 0, 0, 0};
      EXPECT_EQ(hook.MainWindowMessage(manager, message), skinned);
      EXPECT_EQ(message.Result, skinned ? 1 : 0);
    }
}

}  // namespace skin_change_test
}  // namespace tervane::test
