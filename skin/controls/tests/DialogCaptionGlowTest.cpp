// The skinned dialog window's caption under Wine over the flat test skin's caption variant: the
// text section's glow (the "CAPTION" section's hot size and colour while drawn active, its normal
// ones while inactive) changes only pixels of the title band, each towards the glow colour.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"

namespace tervane::test {
namespace dialog_caption_glow_test {

struct Rgb {
  int R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb PixelOf(const TDib& dib, Integer x, Integer y) {
  const Byte* pixel = dib.ScanLine(y) + 4 * x;
  return {pixel[2], pixel[1], pixel[0]};
}

bool MovedTowards(Rgb before, Rgb after, Rgb glow) {
  auto between = [](int from, int to, int target) {
    return target >= from ? to >= from && to <= target : to <= from && to >= target;
  };
  return between(before.R, after.R, glow.R) && between(before.G, after.G, glow.G) && between(before.B, after.B, glow.B);
}

INT_PTR CALLBACK QuietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

class DialogCaptionGlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_LINK_CLASS | ICC_USEREX_CLASSES};
    ::InitCommonControlsEx(&init);
  }
  void SetUp() override {
    ParkCursor();
    RegisterButtonHandlerKinds();
    RegisterDialogChildHandlers();
    TComponentLoader loader;
    manager_.reset(loader.Add(new TsSkinManager(nullptr)));
    TacAnimEffects& effects = manager_->AnimEffects();
    effects.SkinChanging.Active = false;
    effects.FormShow.Active = false;
    effects.FormHide.Active = false;
    effects.DialogShow.Active = false;
    effects.DialogHide.Active = false;
    effects.BlendOnMoving.Active = false;
    manager_->SetSkinDirectory("Z:" TERVANE_TEST_FLAT_VARIANTS);
    manager_->SetSkinName("test-flat-caption");
    loader.Finish();
    ASSERT_TRUE(manager_->SkinActive());
    captionSection_ = SectionIndexOf(manager_.get(), "CAPTION");
    ASSERT_GE(captionSection_, 0);
  }
  void TearDown() override {
    if (dialog_ && ::IsWindow(dialog_)) ::DestroyWindow(dialog_);
    PumpFor(50);
    manager_.reset();
    UnregisterDialogChildHandlers();
    PumpFor(50);
  }

  TsGeneralData& CaptionData() { return manager_->SectionTable()[static_cast<std::size_t>(captionSection_)]; }

  TDib PaintedCache(TacDialogWnd& handler, bool active) {
    handler.DrawnActive = active;
    handler.SkinData()->BackgroundChanged = true;
    handler.PaintAll();
    TBitmap* cache = handler.SkinData()->CacheBitmap.get();
    cache->FreeContext();
    ::GdiFlush();
    return cache->Dib();
  }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
  Integer captionSection_ = -1;
  HWND dialog_ = nullptr;
};

TEST_F(DialogCaptionGlow, TheCaptionGlowsInItsSectionsColourInTheTitleOnly) {
  dialog_ = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &QuietProc, 0);
  ASSERT_NE(dialog_, nullptr);
  ::SetWindowPos(dialog_, nullptr, 90, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(dialog_, SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog_) != FALSE; }));
  PumpFor(150);
  const TacProvider* provider = FindDialogProvider(dialog_);
  ASSERT_NE(provider, nullptr);
  auto* handler = dynamic_cast<TacDialogWnd*>(provider->DialogHandler());
  ASSERT_NE(handler, nullptr);

  struct Case {
    bool Active;
    Rgb Colour;
  };
  for (const Case& c : {Case{true, {0, 255, 255}}, Case{false, {255, 255, 0}}}) {
    SCOPED_TRACE(c.Active ? "active" : "inactive");
    CaptionData().HGSize = 0;
    CaptionData().GSize = 0;
    const TDib plain = PaintedCache(*handler, c.Active);
    CaptionData().HGSize = 5;
    CaptionData().GSize = 3;
    const TDib glowing = PaintedCache(*handler, c.Active);
    ASSERT_EQ(glowing.Width(), plain.Width());
    const Integer title = handler->TopFrameHeight();
    int changed = 0, outside = 0, astray = 0;
    for (Integer y = 0; y < plain.Height(); ++y)
      for (Integer x = 0; x < plain.Width(); ++x) {
        const Rgb before = PixelOf(plain, x, y), after = PixelOf(glowing, x, y);
        if (before == after) continue;
        ++changed;
        if (y >= title) ++outside;
        if (!MovedTowards(before, after, c.Colour)) ++astray;
      }
    EXPECT_GT(changed, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(astray, 0);
  }
  ::RedrawWindow(dialog_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  SaveScreenshot("dialog-caption-glow");
}

}  // namespace dialog_caption_glow_test
}  // namespace tervane::test
