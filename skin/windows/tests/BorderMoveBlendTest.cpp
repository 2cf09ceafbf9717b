// Blend on moving of a skinned form with extended borders under Wine, dragged by real input on its
// border window's caption. While the system's move loop drags the border window, the pictures the
// fade's ticks push to it carry the whole form (its client area opaque and as the form showed it)
// at the fading alphas, and the form window stays where it was, fully transparent; once the button
// is up the form lies where the border window was let go, shows itself again (not layered, or at
// its own AlphaBlendValue), the flag is clear, the timer freed and the border window cut around
// the client again. With ScreenSnap the border window snaps to the work area and the form follows
// it. Xvfb shows no alpha: the alphas are read from the pushes. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/animation/MoveBlend.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/LayeredProbes.h"

namespace tervane::test {
namespace border_move_blend_test {

// The colour and alpha of a picture's pixel (premultiplied: at alpha 255 the colour itself).
struct TPictureProbe {
  COLORREF Colour = CLR_INVALID;
  int Alpha = -1;
};

TPictureProbe ProbeOf(const TDib& picture, TPoint at) {
  if (at.X < 0 || at.Y < 0 || at.X >= picture.Width() || at.Y >= picture.Height()) return {};
  ::GdiFlush();
  const Byte* pixel = picture.ScanLine(at.Y) + 4 * at.X;
  return {RGB(pixel[2], pixel[1], pixel[0]), pixel[3]};
}

struct TPush {
  HWND Window;
  int Alpha;
  TSize Size;
  TPictureProbe Client;  // at the test's client point (border-window coordinates)
};

TPoint Moved(TPoint point, TPoint by) { return {point.X + by.X, point.Y + by.Y}; }

COLORREF ScreenColourAt(TPoint at) {
  const TScreenDC screen;
  return ::GetPixel(screen.Handle(), at.X, at.Y);
}

// A sizeable form with extended borders over the flat skin and a red panel in its client area,
// blend on moving on over 42 ms (a decrement of 24 toward the default 170); every push to a layered
// window recorded.
class BorderMoveBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    SetFramePushObserver([this](HWND window, const TBitmap& image, Byte alpha) {
      TBitmap& pixels = const_cast<TBitmap&>(image);
      pushes_.push_back({window, alpha, {image.Width(), image.Height()}, ProbeOf(pixels.Dib(), clientInCache_)});
      if (window == borderAtStart_) {
        lastBorderAlpha_ = alpha;
        ++borderPushes_;
      }
      if (provider_) blending_ = (provider_->FormFlags & ffBlendOnMoving) != 0;
    });
    SetBorderPushObserver([this](const TacBorderPush& push) {
      lastUpdate_ = ProbeOf(*push.Bitmap, clientInCache_);
      lastUpdateAlpha_ = push.Alpha;
    });
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(220, 170, 320, 220);
    form_->SetCaption("blend");
    // Under the test's client point: the picture must hold the form's children too.
    auto* panel = new TPanel(form_);
    panel->SetBounds(10, 10, 40, 30);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(0x0000FF);
    panel->SetParent(form_);
    provider_ = NewSkinProvider(form_);
    TComponentLoader loader;
    manager_.reset(loader.Add(new TsSkinManager(nullptr)));
    TacAnimEffects& effects = manager_->AnimEffects();
    effects.SkinChanging.Active = false;
    effects.FormShow.Active = false;
    effects.FormHide.Active = false;
    effects.Minimizing.Active = false;
    effects.BlendOnMoving.Active = true;
    effects.BlendOnMoving.Time = 42;
    manager_->Effects().SetAllowGlowing(false);
    manager_->SetExtendedBorders(true);
    manager_->SetSkinDirectory("Z:" TERVANE_SKINS_FOLDER);
    manager_->SetSkinName("test-flat");
    loader.Finish();
  }
  void TearDown() override {
    SetFramePushObserver(nullptr);
    SetBorderPushObserver(nullptr);
    if (form_) FreeComponent(form_);
    manager_.reset();
  }

  // Shows the form and notes where its client area lies and what it shows there.
  void ShowForm() {
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ::SetForegroundWindow(form_->Handle());
    // Settled: active and painted, so that the pixels read next are the form's.
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form_->Handle() && PumpUntilIdle(); }))
        << "the form never became the active window";
    borderAtStart_ = Border();
    ASSERT_NE(borderAtStart_, nullptr);
    POINT client{0, 0};
    ::ClientToScreen(form_->Handle(), &client);
    clientPoint_ = {client.x + 20, client.y + 20};
    const TRect border = ScreenRect(Border());
    clientInCache_ = {clientPoint_.X - border.Left, clientPoint_.Y - border.Top};
    const TRect window = ScreenRect(form_->Handle());
    clientColour_ = CaptureWindow(form_->Handle()).At(clientPoint_.X - window.Left, clientPoint_.Y - window.Top);
    ASSERT_EQ(clientColour_, RGB(255, 0, 0)) << "the panel";
  }

  HWND Border() const { return provider_->ExtBorderForm() ? provider_->ExtBorderForm()->Window() : nullptr; }

  // A point of the border window's caption away from the icon and the buttons.
  TPoint CaptionPoint() const {
    const TRect border = ScreenRect(Border());
    return {border.Left + border.Width() / 2 - 40, border.Top + provider_->ShadowMargins().Top + 8};
  }

  // Drags by real input on the border window's caption (its move loop runs inside the dispatch).
  // `during` runs on the helper thread after the last move, once `ticks` pictures went to the
  // border window.
  void DragBy(TPoint from, TPoint by, int ticks, const std::function<void()>& during) {
    ASSERT_TRUE(DragThroughMoveLoop(from, by, [&] {
      WaitUntil([&] { return borderPushes_.load() >= ticks; });
      during();
    }));
  }

  std::vector<int> AlphasTo(HWND window) const {
    std::vector<int> alphas;
    for (const TPush& push : pushes_)
      if (push.Window == window) alphas.push_back(push.Alpha);
    return alphas;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  const TFullWindowDragging fullWindow_;

  HWND borderAtStart_ = nullptr;
  TPoint clientPoint_;    // on the screen, 20 pixels into the client area (on the panel)
  TPoint clientInCache_;  // the same point in the border window (and the cache)
  COLORREF clientColour_ = CLR_INVALID;
  std::vector<TPush> pushes_;
  std::atomic<int> borderPushes_{0};
  std::atomic<int> lastBorderAlpha_{-1};
  std::atomic<bool> blending_{false};
  TPictureProbe lastUpdate_;
  int lastUpdateAlpha_ = -1;
};

struct TBlendCase {
  const char* name;
  int alphaBlend;  // the form's AlphaBlendValue; 0: AlphaBlend off
  bool allowed;    // the form skinner's AllowBlendOnMoving
  TPoint by;
  std::vector<int> firstAlphas;  // of the pictures the ticks push to the border window
};

class BorderMoveBlendCases : public BorderMoveBlend, public ::testing::WithParamInterface<TBlendCase> {};

TEST_P(BorderMoveBlendCases, TheBorderWindowCarriesTheFadingFormAndTheFormFollowsWhenLetGo) {
  const TBlendCase& param = GetParam();
  if (param.alphaBlend > 0) {
    form_->SetAlphaBlend(true);
    form_->SetAlphaBlendValue(static_cast<Byte>(param.alphaBlend));
  }
  provider_->AllowBlendOnMoving = param.allowed;
  ShowForm();
  const HWND window = form_->Handle();
  const TRect formBefore = ScreenRect(window);
  const TRect borderBefore = ScreenRect(Border());

  TRect formMeanwhile, borderMeanwhile;
  bool layeredMeanwhile = false;
  int formAlphaMeanwhile = -2;
  DragBy(CaptionPoint(), param.by, 8, [&] {
    WaitUntil([&] { return ScreenRect(Border()).TopLeft() == Moved(borderBefore.TopLeft(), param.by); });
    formMeanwhile = ScreenRect(window);
    borderMeanwhile = ScreenRect(Border());
    layeredMeanwhile = Layered(window);
    formAlphaMeanwhile = LayeredAlpha(window);
    SaveScreenshot(std::string("border-move-blend-") + param.name + "-dragging");
  });

  // While it moved: the border window went with the mouse, the form stayed behind, transparent.
  EXPECT_EQ(borderMeanwhile.TopLeft(), Moved(borderBefore.TopLeft(), param.by));
  EXPECT_EQ(formMeanwhile, formBefore);
  EXPECT_TRUE(layeredMeanwhile);
  if (param.alphaBlend > 0) {
    EXPECT_EQ(formAlphaMeanwhile, 0) << "its own alpha hides it";
  } else {
    const std::vector<int> formAlphas = AlphasTo(window);
    ASSERT_FALSE(formAlphas.empty());
    EXPECT_EQ(formAlphas.front(), 0);
    for (const TPush& push : pushes_) {
      if (push.Window == window) {
        EXPECT_EQ(push.Size, (TSize{formBefore.Width(), formBefore.Height()}));
      }
    }
  }
  // The ticks' pictures: the whole form, its client opaque as the form showed it, fading.
  std::vector<TPush> ticks;
  for (const TPush& push : pushes_)
    if (push.Window == borderAtStart_) ticks.push_back(push);
  ASSERT_GE(ticks.size(), param.firstAlphas.size() + 1);
  ticks.pop_back();  // the end's picture, at the form's own alpha
  const std::vector<int> alphas = AlphasTo(borderAtStart_);
  EXPECT_EQ(std::vector<int>(alphas.begin(), alphas.begin() + static_cast<std::ptrdiff_t>(param.firstAlphas.size())),
            param.firstAlphas);
  for (std::size_t i = param.firstAlphas.size(); i < ticks.size(); ++i)
    EXPECT_EQ(ticks[i].Alpha, param.firstAlphas.back()) << "the fade stays where it ended, tick " << i;
  for (const TPush& tick : ticks) {
    EXPECT_EQ(tick.Size, (TSize{borderBefore.Width(), borderBefore.Height()}));
    EXPECT_EQ(tick.Client.Alpha, 255);
    EXPECT_EQ(tick.Client.Colour, clientColour_);
  }
  EXPECT_EQ(alphas.back(), param.alphaBlend > 0 ? param.alphaBlend : 255);

  // Let go: the form lies where the border window was let go and shows itself again.
  const TRect borderAfter = ScreenRect(Border());
  EXPECT_EQ(borderAfter, (Rect(borderBefore.Left + param.by.X, borderBefore.Top + param.by.Y,
                               borderBefore.Right + param.by.X, borderBefore.Bottom + param.by.Y)));
  EXPECT_EQ(ScreenRect(window), (Rect(formBefore.Left + param.by.X, formBefore.Top + param.by.Y,
                                      formBefore.Right + param.by.X, formBefore.Bottom + param.by.Y)));
  if (param.alphaBlend > 0) {
    EXPECT_TRUE(Layered(window));
    EXPECT_EQ(LayeredAlpha(window), param.alphaBlend);
  } else {
    EXPECT_FALSE(Layered(window));
  }
  EXPECT_EQ(provider_->FormFlags & ffBlendOnMoving, 0u);
  EXPECT_EQ(provider_->AnimationTimer, nullptr);
  // The border window is cut around the client again, and its picture has the hole.
  EXPECT_EQ(Border(), borderAtStart_);
  EXPECT_EQ(lastUpdate_.Alpha, 0);
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(::GetWindowRgn(Border(), region.Get()), ERROR);
  EXPECT_FALSE(::PtInRegion(region.Get(), clientInCache_.X, clientInCache_.Y));
  EXPECT_EQ(CaptureWindow(window).At(clientPoint_.X - formBefore.Left, clientPoint_.Y - formBefore.Top),
            clientColour_);
  SaveScreenshot(std::string("border-move-blend-") + param.name + "-after");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BorderMoveBlendCases,
    ::testing::Values(TBlendCase{"Opaque", 0, true, {90, 60}, {255, 231, 207, 183, 159}},
                      TBlendCase{"AlphaBlend200", 200, true, {-70, 50}, {200, 176, 152}},
                      TBlendCase{"NotAllowed", 0, false, {40, -30}, {255, 255, 255, 255, 255}},
                      TBlendCase{"LetGoWhereItWas", 0, true, {0, 0}, {255, 231, 207, 183, 159}}),
    [](const ::testing::TestParamInfo<TBlendCase>& info) { return std::string(info.param.name); });

// The form's old place, uncovered by the border window's move, shows what lies below it: the form
// window is a hole while its picture is dragged.
TEST_F(BorderMoveBlend, TheFormsOldPlaceShowsWhatLiesBelowWhileItsPictureIsDragged) {
  ShowForm();
  const TRect border = ScreenRect(Border());
  const TPoint by{border.Width(), 0};
  COLORREF meanwhile = CLR_INVALID;
  bool blendingMeanwhile = false;
  DragBy(CaptionPoint(), by, 3, [&] {
    // The border has followed the pointer, and the blend is drawn over the client: waited for,
    // what was seen last is checked below.
    WaitUntil([&] { return ScreenRect(Border()).Left == border.Left + by.X; });
    WaitUntil([&] {
      meanwhile = ScreenColourAt(clientPoint_);
      blendingMeanwhile = blending_.load();
      return blendingMeanwhile && meanwhile != clientColour_;
    });
  });
  EXPECT_TRUE(blendingMeanwhile);
  EXPECT_NE(meanwhile, clientColour_);
  EXPECT_EQ(ScreenColourAt(Moved(clientPoint_, by)), clientColour_) << "shown again where it was let go";
}

// The frame of a form with AlphaBlend is as translucent as the form, whatever alpha an update asks.
TEST_F(BorderMoveBlend, TheFrameOfAFormWithAlphaBlendGoesWithItsOwnValue) {
  form_->SetAlphaBlend(true);
  form_->SetAlphaBlendValue(200);
  ShowForm();
  provider_->ExtBorderForm()->UpdateBorderWindow(true, 255);
  EXPECT_EQ(lastUpdateAlpha_, 200);
  form_->SetAlphaBlend(false);
  provider_->ExtBorderForm()->UpdateBorderWindow(true, 255);
  EXPECT_EQ(lastUpdateAlpha_, 255);
}

// Let go near the work area's left edge with ScreenSnap on: the border window's frame meets the
// edge (the shadow beyond it), and the form goes with it.
TEST_F(BorderMoveBlend, WithScreenSnapTheBorderWindowSnapsToTheWorkAreaAndTheFormFollows) {
  provider_->ScreenSnap = true;
  provider_->SnapBuffer = 12;
  ShowForm();
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  ::GetMonitorInfoA(::MonitorFromWindow(form_->Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const TRect shadow = provider_->ShadowMargins();
  const Integer alignOffset = manager_->LoadedSkin().AlignOffset;
  const TRect border = ScreenRect(Border());
  const TRect form = ScreenRect(form_->Handle());
  // The frame 6 pixels right of the edge: within the distance.
  const TPoint by{monitor.rcWork.left - shadow.Left + alignOffset + 6 - border.Left, 20};
  DragBy(CaptionPoint(), by, 3, [] {});
  const TRect snapped = ScreenRect(Border());
  EXPECT_EQ(snapped.Left + shadow.Left - alignOffset, monitor.rcWork.left);
  EXPECT_EQ(snapped.Top, border.Top + 20);
  const TRect formAfter = ScreenRect(form_->Handle());
  EXPECT_EQ(formAfter.Left - snapped.Left, form.Left - border.Left);
  EXPECT_EQ(formAfter.Top - snapped.Top, form.Top - border.Top);
}

}  // namespace border_move_blend_test
}  // namespace tervane::test
