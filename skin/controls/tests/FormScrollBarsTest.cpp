// An AutoScroll form skinned by its form skinner under Wine, with a child below its client area:
// its vertical bar is painted from the skin, a real click on the bar's down arrow scrolls the
// form, and the skinner still paints and answers for the frame around the bar. Writes a
// screenshot to artifacts/.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/controls/scrolling/FormScrollBars.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace form_scroll_bars_test {

constexpr int kScrollSliderV = 22;

class FormScrollBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterFormScrollBars();
    form_ = NewForm<TForm>(nullptr);
    form_->SetCaption("Scrolled");
    form_->SetBounds(80, 60, 360, 260);
    form_->SetAutoScroll(true);
    auto* below = new TPanel(form_);
    below->SetParent(form_);
    below->SetBounds(10, 600, 100, 40);
    skinner_ = NewSkinProvider(form_);
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(false);
    });
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Form()) != FALSE; }));
    ::SetForegroundWindow(Form());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == Form(); })) << "the form in front";
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
    SetFormScrollFactory(nullptr);
    ParkCursor();
  }

  HWND Form() const { return form_->Handle(); }
  // The client area in window coordinates.
  TRect ClientInWindow() const {
    RECT window{};
    ::GetWindowRect(Form(), &window);
    RECT client{};
    ::GetClientRect(Form(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(Form(), &origin);
    const Integer left = origin.x - window.left;
    const Integer top = origin.y - window.top;
    return {left, top, left + client.right, top + client.bottom};
  }
  // Where the vertical bar lies (window coordinates): the strip right of the client area, the
  // system's bar width wide, whichever code draws it.
  TRect VerticalBarStrip() const {
    const TRect client = ClientInWindow();
    return {client.Right, client.Top, client.Right + ::GetSystemMetrics(SM_CXVSCROLL), client.Bottom};
  }

  TacWindowSkinning windowSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* skinner_ = nullptr;
};

TEST_F(FormScrollBarsTest, TheVerticalBarShowsTheSkinAndTheFrameStaysTheSkinners) {
  ASSERT_TRUE(form_->VertScrollBar()->IsScrollBarVisible());
  SaveScreenshot("form-scroll-bars");
  const TPixels shown = CaptureWindow(Form());
  const TRect strip = VerticalBarStrip();
  EXPECT_GT(CountColour(shown, FlatSection(kScrollSliderV), strip) +
                CountColour(shown, FlatSection(kScrollSliderV, true), strip),
            20)
      << "the bar's thumb is the skin's slider";
  EXPECT_EQ(CountColour(shown, ::GetSysColor(COLOR_SCROLLBAR), strip), 0) << "no system track";

  // The skinner still paints the frame: the caption and the left edge are its cache's.
  TBitmap* cache = skinner_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  for (const TPoint at : {TPoint{form_->Width() / 2, skinner_->TopFrameHeight() / 3},
                          TPoint{1, form_->Height() / 2}}) {
    const DWORD rgb = ColourAt(*cache, at.X, at.Y);
    EXPECT_TRUE(Near(shown.At(at.X, at.Y), RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)))
        << at.X << "," << at.Y;
  }
  // Both hooks answer hit tests: the skinner on the caption, the bar on the bar.
  RECT window{};
  ::GetWindowRect(Form(), &window);
  struct {
    TPoint at;
    LRESULT hit;
  } const cases[] = {
      {{window.left + form_->Width() / 2, window.top + skinner_->TopFrameHeight() / 2}, HTCAPTION},
      {{window.left + (strip.Left + strip.Right) / 2, window.top + (strip.Top + strip.Bottom) / 2}, HTVSCROLL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(::SendMessageA(Form(), WM_NCHITTEST, 0, MAKELPARAM(c.at.X, c.at.Y)), c.hit) << c.at.X << "," << c.at.Y;
}

TEST_F(FormScrollBarsTest, AClickOnTheDownArrowScrollsTheForm) {
  ASSERT_EQ(form_->VertScrollBar()->Position(), 0);
  const TRect strip = VerticalBarStrip();
  RECT window{};
  ::GetWindowRect(Form(), &window);
  ClickAt({window.left + (strip.Left + strip.Right) / 2, window.top + strip.Bottom - 4});
  EXPECT_TRUE(PumpUntil([&] { return form_->VertScrollBar()->Position() > 0; }));
  ASSERT_TRUE(SettleInput());
  // The moved bar and the frame around the scrolled client area are still the skin's.
  const TPixels shown = CaptureWindow(Form());
  EXPECT_GT(CountColour(shown, FlatSection(kScrollSliderV), strip) +
                CountColour(shown, FlatSection(kScrollSliderV, true), strip),
            20);
  TBitmap* cache = skinner_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const TPoint caption{form_->Width() / 2, skinner_->TopFrameHeight() / 3};
  const DWORD rgb = ColourAt(*cache, caption.X, caption.Y);
  EXPECT_TRUE(Near(shown.At(caption.X, caption.Y), RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
}

}  // namespace form_scroll_bars_test
}  // namespace tervane::test
