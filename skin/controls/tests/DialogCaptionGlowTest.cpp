// The skinned dialog window's caption under Wine over the flat test skin's caption variant: the
// text section's glow (the "CAPTION" section's hot size and colour while drawn active, its normal
// ones while inactive) changes only pixels of the title band, each towards the glow colour; a glow
// reaching the close button lies under it, so the button's own repaint keeps it; and,
// by real mouse input, the close button's fades with glowing allowed: hot shows the skin's glow
// image on an overlay around the button while the cache keeps the normal look, a press shows the
// pressed image at once, away the overlay fades out, and a move of the dialog ends the fades.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/animation/TitleButtonAnimation.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/tests/TestSkinManager.h"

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

TRect ScreenRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void SendButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  ::SendInput(1, &input, sizeof(INPUT));
  SettleInput();
}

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
    manager_ = MakeSkinManager({"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-caption"}, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().DialogShow.Active = false;
      made.AnimEffects().DialogHide.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
    });
    ASSERT_TRUE(manager_->SkinActive());
    captionSection_ = SectionIndexOf(manager_.get(), "CAPTION");
    ASSERT_GE(captionSection_, 0);
  }
  void TearDown() override {
    if (dialog_ && ::IsWindow(dialog_)) ::DestroyWindow(dialog_);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
    UnregisterDialogChildHandlers();
    EXPECT_TRUE(PumpUntilIdle());
  }

  TsGeneralData& CaptionData() { return manager_->SectionTable()[static_cast<std::size_t>(captionSection_)]; }

  TacDialogWnd* ShowDialog() {
    dialog_ = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &QuietProc, 0);
    if (!dialog_) return nullptr;
    ::SetWindowPos(dialog_, nullptr, 90, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(dialog_, SW_SHOW);
    if (!PumpUntil([&] { return ::IsWindowVisible(dialog_) != FALSE; })) return nullptr;
    if (!PumpUntilIdle()) return nullptr;
    const TacProvider* provider = FindDialogProvider(dialog_);
    return provider ? dynamic_cast<TacDialogWnd*>(provider->DialogHandler()) : nullptr;
  }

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
  TacDialogWnd* handler = ShowDialog();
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

TEST_F(DialogCaptionGlow, AGlowReachingTheCloseButtonLiesUnderItAndOutlastsItsRepaint) {
  TacDialogWnd* handler = ShowDialog();
  ASSERT_NE(handler, nullptr);
  // A caption that runs up to the button, and a glow wider than the gap the text leaves before it.
  ::SetWindowTextA(dialog_, std::string(120, 'W').c_str());
  ASSERT_TRUE(PumpUntilIdle());
  CaptionData().HGSize = 0;
  CaptionData().GSize = 0;
  PaintedCache(*handler, true);
  ASSERT_NE(handler->Painter(), nullptr);
  ASSERT_NE(handler->Painter()->ButtonsBackup(), nullptr);
  const TDib plainStrip = *handler->Painter()->ButtonsBackup();
  CaptionData().HGSize = 16;
  CaptionData().GSize = 16;
  const TDib glowing = PaintedCache(*handler, true);
  const TacTitleButtonState& close = handler->CloseButton;
  ASSERT_FALSE(close.Rect.IsEmpty());
  // The strip saved under the buttons holds the glow where it reaches under the button.
  const TDib& glowingStrip = *handler->Painter()->ButtonsBackup();
  const TRect strip = handler->Painter()->ButtonsBackupArea();
  const TRect under = Intersection(close.Rect, strip);
  ASSERT_FALSE(under.IsEmpty());
  int glowUnderButton = 0;
  for (Integer y = under.Top; y < under.Bottom; ++y)
    for (Integer x = under.Left; x < under.Right; ++x)
      if (!(PixelOf(plainStrip, x - strip.Left, y - strip.Top) == PixelOf(glowingStrip, x - strip.Left, y - strip.Top)))
        ++glowUnderButton;
  EXPECT_GT(glowUnderButton, 0) << "the glow reaches under the button";

  // The button's repaint lays the strip saved under it, then its picture: nothing changes.
  TDib repainted = glowing;
  ASSERT_NE(handler->Painter(), nullptr);
  ASSERT_TRUE(handler->Painter()->RepaintButton(repainted, close.Code, close.State, 0));
  int changed = 0;
  for (Integer y = 0; y < glowing.Height(); ++y)
    for (Integer x = 0; x < glowing.Width(); ++x)
      if (!(PixelOf(repainted, x, y) == PixelOf(glowing, x, y))) ++changed;
  EXPECT_EQ(changed, 0);
}

// Where the caption item lies in the title band: the pixels that differ from a paint without a
// caption.
TRect CaptionItemPlace(const TDib& bare, const TDib& captioned, Integer titleBottom) {
  TRect item{bare.Width(), bare.Height(), -1, -1};
  for (Integer y = 0; y < titleBottom; ++y)
    for (Integer x = 0; x < bare.Width(); ++x)
      if (!(PixelOf(bare, x, y) == PixelOf(captioned, x, y))) {
        item.Left = std::min(item.Left, x);
        item.Top = std::min(item.Top, y);
        item.Right = std::max(item.Right, x + 1);
        item.Bottom = std::max(item.Bottom, y + 1);
      }
  return item;
}

TEST_F(DialogCaptionGlow, TheCaptionItemRunsToTheButtonsOwnWidthAndLiesOverTheTitle) {
  TacDialogWnd* handler = ShowDialog();
  ASSERT_NE(handler, nullptr);
  CaptionData().HGSize = 0;
  CaptionData().GSize = 0;
  ASSERT_EQ(handler->ButtonLayout().Buttons.size(), 1u) << "the template shows its close button alone";
  auto paintWith = [&](const std::string& caption) {
    ::SetWindowTextA(dialog_, caption.c_str());
    EXPECT_TRUE(PumpUntilIdle());
    return PaintedCache(*handler, true);
  };
  const TDib bare = paintWith("");

  // A long caption of narrow letters: its item reaches 6 pixels before the buttons' own widths
  // from the right, past the frame and margin the buttons keep at their right.
  const TDib narrow = paintWith(std::string(400, 'l'));
  const TacTitleButtonState& close = handler->CloseButton;
  ASSERT_FALSE(close.Rect.IsEmpty());
  const TRect reach = CaptionItemPlace(bare, narrow, handler->TopFrameHeight());
  ASSERT_LT(reach.Left, reach.Right);
  EXPECT_GT(reach.Right, close.Rect.Left - 6) << "the caption stopped before the buttons' margins";
  EXPECT_LE(reach.Right, bare.Width() - close.Rect.Width() - 6);

  // With a border mask whose corners are the key colour, those corners show the title band as it
  // was, not the item's own fill.
  const Integer title = SectionIndexOf(manager_.get(), "DIALOGTITLE");
  ASSERT_GE(title, 0);
  CaptionData().BordersMaskIndex = manager_->SectionTable()[static_cast<std::size_t>(title)].BordersMaskIndex;
  ASSERT_GE(CaptionData().BordersMaskIndex, 0);
  const TDib masked = paintWith("Masked caption");
  const TRect item = CaptionItemPlace(bare, masked, handler->TopFrameHeight());
  ASSERT_LT(item.Left, item.Right);
  for (const TPoint corner : {TPoint{item.Left, item.Top}, TPoint{item.Left, item.Bottom - 1}}) {
    SCOPED_TRACE(std::to_string(corner.X) + "," + std::to_string(corner.Y));
    EXPECT_TRUE(PixelOf(bare, corner.X, corner.Y) == PixelOf(masked, corner.X, corner.Y));
  }
}

TEST_F(DialogCaptionGlow, TheCloseButtonFadesToItsGlowAndBackOnAnOverlay) {
  ASSERT_TRUE(manager_->Effects().AllowGlowing());
  struct TPush {
    HWND Window;
    Byte Alpha;
    TSize Size;
  };
  std::vector<TPush> pushes;
  SetFramePushObserver([&](HWND window, const TBitmap& image, Byte alpha) {
    pushes.push_back({window, alpha, {image.Width(), image.Height()}});
  });
  TacDialogWnd* handler = ShowDialog();
  ASSERT_NE(handler, nullptr);
  TacTitleButtonState& close = handler->CloseButton;
  ASSERT_FALSE(close.Rect.IsEmpty());
  const TsMaskData& closeImage = manager_->ImageTable()[static_cast<std::size_t>(close.ImageIndex)];
  const Integer glowIndex = ImageIndexOf(manager_.get(), "GLOBALINFO", closeImage.KeyName + "GLOW0");
  ASSERT_GE(glowIndex, 0) << "the variant has a glow image for the close button";
  const TRect glowSource = manager_->ImageTable()[static_cast<std::size_t>(glowIndex)].SourceRect;
  TBitmap* cache = handler->SkinData()->CacheBitmap.get();
  ASSERT_NE(cache, nullptr);
  const TPoint inButton{close.Rect.Left + 2, close.Rect.Top + 2};
  cache->FreeContext();
  const Rgb normalLook = PixelOf(cache->Dib(), inButton.X, inButton.Y);
  const TRect bounds = ScreenRect(dialog_);
  const TPoint closeCentre{bounds.Left + (close.Rect.Left + close.Rect.Right) / 2,
                           bounds.Top + (close.Rect.Top + close.Rect.Bottom) / 2};

  // Hot: the glow image, 4 pixels (the skin's margin) up and left of the button, fades in to full.
  MoveTo(closeCentre);
  ASSERT_EQ(close.State, 1);
  auto* fade = dynamic_cast<TacSBAnimation*>(close.Animation.get());
  ASSERT_NE(fade, nullptr) << "glowing is allowed: the button fades";
  const HWND overlay = fade->GlowWindow();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !pushes.empty() && pushes.back().Window == overlay && pushes.back().Alpha == 255; }));
  EXPECT_LT(pushes.front().Alpha, 255) << "it fades in";
  EXPECT_EQ(pushes.back().Size, (TSize{glowSource.Width(), glowSource.Height()}));
  const TRect shown = ScreenRect(overlay);
  EXPECT_EQ(shown.Left, bounds.Left + close.Rect.Left - 4);
  EXPECT_EQ(shown.Top, bounds.Top + close.Rect.Top - 4);
  EXPECT_EQ(shown.Width(), glowSource.Width());
  EXPECT_EQ(::GetWindowLongPtrA(overlay, GWL_EXSTYLE) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT) << "never takes the mouse";
  cache->FreeContext();
  EXPECT_EQ(PixelOf(cache->Dib(), inButton.X, inButton.Y), normalLook) << "the cache keeps the normal look";
  SaveScreenshot("dialog-close-glowing");

  // Pressed: its own picture, the button's size, shown at once.
  pushes.clear();
  SendButton(MOUSEEVENTF_LEFTDOWN);
  ASSERT_EQ(close.State, 2);
  ASSERT_TRUE(PumpUntil([&] { return !pushes.empty() && pushes.back().Alpha == 255; }));
  EXPECT_EQ(pushes.back().Size, (TSize{close.Rect.Width(), close.Rect.Height()}));

  // Away, released: nothing happens, and the overlay fades out and goes.
  MoveTo({bounds.Left + close.Rect.Left - 60, closeCentre.Y});
  SendButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(::IsWindowVisible(dialog_));
  EXPECT_EQ(close.State, 0);
  EXPECT_TRUE(PumpUntil([&] { return fade->GlowWindow() == nullptr; }));

  // Hot again, then the dialog moves: the fade is freed with its overlay.
  MoveTo(closeCentre);
  ASSERT_NE(close.Animation, nullptr);
  ::SetWindowPos(dialog_, nullptr, 120, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(close.Animation, nullptr);
  SetFramePushObserver(nullptr);
  ParkCursor();
}

}  // namespace dialog_caption_glow_test
}  // namespace tervane::test
