// The size grip, transparent container, up-down and track bar handlers under Wine, on a parent
// that answers the background question with the "PANEL" colour of skins/test-flat: the grip image
// at the bottom-right corner and hit code 17 (also disabled); a container showing the parent's
// background around its children; the up-down halves in their normal, hot and pressed looks
// reached by real input; the track bar's channel, thumb and ticks from the section "TRACKBAR" for
// each tick style, their pressed states while the left button is held, a thumb that follows a real
// drag, and the dimmed look of a disabled bar. Screenshots go to artifacts/.

#include <gtest/gtest.h>

#include "platform/core/Win32Extras.h"
#include "skin/controls/commoncontrols/SizeGripHandler.h"
#include "skin/controls/commoncontrols/SpinHandler.h"
#include "skin/controls/commoncontrols/TrackBarHandler.h"
#include "skin/controls/commoncontrols/TransparentPanelHandler.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/engine/description/SkinLookups.h"

namespace tervane::test {
namespace common_control_handler_test {

COLORREF Panel() { return FlatSection(kFlatPanel); }

class CommonControlHandlerTest : public SkinnedParentFixture {
 protected:
  template <class Handler>
  TacHandlerPtr<Handler> Hook(HWND window, const char* section) {
    return TacMainWnd::Create<Handler>(window, nullptr, nullptr, section, true);
  }
  TPoint Centre(const TRect& r) const { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
};

TEST_F(CommonControlHandlerTest, TheSizeGripShowsTheGripImageAndAlwaysAnswersBottomRight) {
  HWND grip = Child("scrollbar", "", SBS_SIZEGRIP, 0, TRect{280, 160, 300, 180});
  auto handler = Hook<TacSizerWnd>(grip, "CHECKBOX");
  const TPixels pixels = Shot(grip, "size-grip");
  // An 8 x 8 image with a one-pixel key border, at the bottom-right corner of 20 x 20.
  EXPECT_EQ(pixels.At(15, 15), FlatIcon(kFlatGripIcon, 0));
  EXPECT_EQ(pixels.At(13, 13), FlatIcon(kFlatGripIcon, 0));
  EXPECT_EQ(pixels.At(12, 12), Panel());
  EXPECT_EQ(pixels.At(2, 2), Panel());

  MoveTo(ScreenPointOfWindow(grip, TPoint{10, 10}));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_NE(manager_->HoverWindow(), grip);
  const TPoint inside = ScreenPointOfWindow(grip, TPoint{10, 10});
  for (BOOL enabled : {TRUE, FALSE}) {
    ::EnableWindow(grip, enabled);
    EXPECT_EQ(::SendMessageA(grip, WM_NCHITTEST, 0, MAKELPARAM(inside.X, inside.Y)), HTBOTTOMRIGHT) << enabled;
  }
}

TEST_F(CommonControlHandlerTest, ATransparentContainerShowsTheParentAroundItsChildren) {
  static const ATOM atom = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OwnColourContainer";
    windowClass.hbrBackground = ::CreateSolidBrush(RGB(250, 0, 0));
    return ::RegisterClassA(&windowClass);
  }();
  ASSERT_NE(atom, 0);
  HWND container = Child("OwnColourContainer", "", WS_CLIPCHILDREN, 0, TRect{10, 10, 170, 110});
  HWND button = ::CreateWindowExA(0, "button", "Child", WS_CHILD | WS_VISIBLE, 20, 20, 60, 24, container, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(button, nullptr);
  const TPixels own = Shot(container, "container-own");
  EXPECT_EQ(own.At(5, 5), RGB(250, 0, 0));

  auto handler = Hook<TacTransPanelWnd>(container, "CHECKBOX");
  const TPixels pixels = Shot(container, "container-skinned");
  EXPECT_EQ(pixels.At(5, 5), Panel());
  EXPECT_EQ(pixels.At(150, 90), Panel());
  EXPECT_EQ(CountColour(pixels, RGB(250, 0, 0)), 0);
  EXPECT_EQ(CountColour(pixels, Panel(), TRect{22, 22, 78, 42}), 0);  // the button paints itself
}

class SpinHandlerTest : public CommonControlHandlerTest {
 protected:
  void SetUp() override {
    CommonControlHandlerTest::SetUp();
    // The arrows: the skin's three-state close icon stands for both, so each look shows its own
    // glyph colour.
    const Integer glyph = ImageIndexOf(manager_.get(), "GLOBALINFO", "BICONCLOSE");
    ASSERT_GE(glyph, 0);
    for (SmallInt& index : manager_->CommonIndexes().ScrollBtnGlyphs) index = static_cast<SmallInt>(glyph);
    spin_ = Child(UPDOWN_CLASSA, "", 0, 0, TRect{100, 40, 117, 81});  // 17 x 41
    handler_ = Hook<TacSpinWnd>(spin_, "SPEEDBUTTON_SMALL");
    handler_->ButtonOffset = 2;
  }
  void TearDown() override {
    LeftButtonAt(false);
    handler_.reset();
    CommonControlHandlerTest::TearDown();
  }
  // The glyph colour and the face colour at the middle of each half (rows 0-20 and 20-40).
  static COLORREF Glyph(const TPixels& p, int half) { return p.At(9, half == 0 ? 10 : 30); }
  static COLORREF Face(const TPixels& p, int half) { return p.At(4, half == 0 ? 4 : 36); }

  HWND spin_ = nullptr;
  TacHandlerPtr<TacSpinWnd> handler_;
};

TEST_F(SpinHandlerTest, HalvesShowTheirLooksReachedByRealInput) {
  const COLORREF normal = FlatSection(kFlatSpeedButton), hot = FlatSection(kFlatSpeedButton, true);
  const TPixels idle = Shot(spin_, "updown-normal");
  for (int half : {0, 1}) {
    EXPECT_EQ(Glyph(idle, half), FlatIcon(flat_skin::kCloseIcon, 0)) << half;
    EXPECT_EQ(Face(idle, half), normal) << half;
  }
  // The two columns at the left edge are the dialog's, not painted from the skin.
  EXPECT_EQ(CountColour(idle, normal, TRect{0, 0, 2, 41}), 0);
  EXPECT_EQ(idle.At(2, 20), normal);

  MoveTo(ScreenPointOfWindow(spin_, TPoint{9, 30}));
  ASSERT_TRUE(PumpUntil([&] { return handler_->SecondButtonState == 1; }));
  const TPixels over = Shot(spin_, "updown-hot");
  EXPECT_EQ(Glyph(over, 0), FlatIcon(flat_skin::kCloseIcon, 0));
  EXPECT_EQ(Glyph(over, 1), FlatIcon(flat_skin::kCloseIcon, 1));
  EXPECT_EQ(Face(over, 0), normal);
  EXPECT_EQ(Face(over, 1), hot);

  LeftButtonAt(true);
  EXPECT_TRUE(handler_->MouseDown);
  const TPixels pressed = Look(spin_);
  SaveScreenshot("updown-pressed");
  EXPECT_EQ(handler_->FirstButtonState, 0);
  EXPECT_EQ(handler_->SecondButtonState, 2);
  EXPECT_EQ(Glyph(pressed, 0), FlatIcon(flat_skin::kCloseIcon, 0));
  EXPECT_EQ(Glyph(pressed, 1), FlatIcon(flat_skin::kCloseIcon, 2));

  // Pressed but outside: both halves normal.
  MoveTo(ScreenPointOfWindow(spin_, TPoint{60, 30}));
  const TPixels away = Shot(spin_, "updown-pressed-outside");
  EXPECT_EQ(Glyph(away, 0), FlatIcon(flat_skin::kCloseIcon, 0));
  EXPECT_EQ(Glyph(away, 1), FlatIcon(flat_skin::kCloseIcon, 0));
  LeftButtonAt(false);
  EXPECT_FALSE(handler_->MouseDown);
}

TEST_F(SpinHandlerTest, AnUpDownOfNoSizeAndAHorizontalOneWithAnOffset) {
  // Nothing to paint and nothing divided, but the paint is ended: the window is left valid.
  ::SetWindowPos(spin_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
  ::InvalidateRect(spin_, nullptr, FALSE);
  ::SendMessageA(spin_, WM_PAINT, 0, 0);
  EXPECT_FALSE(::GetUpdateRect(spin_, nullptr, FALSE));
  EXPECT_EQ(handler_->WindowSize.cx, 0);

  HWND horizontal = Child(UPDOWN_CLASSA, "", UDS_HORZ, 0, TRect{150, 40, 190, 57});
  auto handler = Hook<TacSpinWnd>(horizontal, "SPEEDBUTTON_SMALL");
  handler->ButtonOffset = 2;
  const TPixels pixels = Shot(horizontal, "updown-horizontal");
  EXPECT_EQ(pixels.At(0, 8), FlatSection(kFlatSpeedButton));  // no offset across
  EXPECT_EQ(pixels.At(10, 8), FlatIcon(flat_skin::kCloseIcon, 0));
  EXPECT_EQ(pixels.At(30, 8), FlatIcon(flat_skin::kCloseIcon, 0));
}

class TrackBarHandlerTest : public CommonControlHandlerTest {
 protected:
  HWND MakeTrackBar(DWORD style, TRect bounds = TRect{20, 30, 240, 80}) {
    HWND track = Child(TRACKBAR_CLASSA, "", TBS_AUTOTICKS | style, 0, bounds);
    ::SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    return track;
  }
  static TRect Reported(HWND track, UINT message) {
    RECT r{};
    ::SendMessageA(track, message, 0, reinterpret_cast<LPARAM>(&r));
    return {r.left, r.top, r.right, r.bottom};
  }
  static int TickPixels(const TPixels& p, int state, const TRect& area) {
    return CountColour(p, FlatTrackImage(2, state), area);
  }
};

TEST_F(TrackBarHandlerTest, ChannelThumbAndTicksComeFromTheSkinForEachTickStyle) {
  struct Case {
    const char* name;
    DWORD style;
    int below, above;  // tick rows expected below and above the channel
  };
  const Case cases[] = {
      {"bottom", 0, 1, 0},
      {"top", TBS_TOP, 0, 1},
      {"both", TBS_BOTH, 1, 1},
      {"none", TBS_NOTICKS, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND track = MakeTrackBar(c.style);
    auto handler = Hook<TacTrackWnd>(track, "TRACKBAR");
    const TPixels pixels = Shot(track, std::string("trackbar-") + c.name);
    const TRect channel = Reported(track, TBM_GETCHANNELRECT), thumb = Reported(track, TBM_GETTHUMBRECT);
    const Integer ticks = static_cast<Integer>(::SendMessageA(track, TBM_GETNUMTICS, 0, 0));
    EXPECT_EQ(ticks, c.style == TBS_NOTICKS ? 0 : 11);
    EXPECT_EQ(pixels.At(1, 1), FlatSection(kFlatTrackBar));
    EXPECT_EQ(pixels.At(channel.Right - 4, (channel.Top + channel.Bottom) / 2), FlatTrackImage(0, 0));
    EXPECT_TRUE(Close(pixels.At(Centre(thumb).X, Centre(thumb).Y), FlatTrackImage(1, 0), 2));
    const Integer middle = (channel.Top + channel.Bottom) / 2;
    const TRect below{0, middle, pixels.Width, pixels.Height}, above{0, 0, pixels.Width, middle};
    EXPECT_EQ(TickPixels(pixels, 0, below), c.below * ticks * 8);  // 2 x 4 each
    EXPECT_EQ(TickPixels(pixels, 0, above), c.above * ticks * 8);
    handler.reset();
    ::DestroyWindow(track);
  }
}

TEST_F(TrackBarHandlerTest, PressedStatesWhileHeldAndTheThumbFollowsARealDrag) {
  HWND track = MakeTrackBar(0);
  auto handler = Hook<TacTrackWnd>(track, "TRACKBAR");
  Shot(track, "trackbar-idle");
  const TRect thumb = Reported(track, TBM_GETTHUMBRECT);
  MoveTo(ScreenPointOfWindow(track, Centre(thumb)));
  LeftButtonAt(true);
  ASSERT_TRUE(handler->ThumbPressed);
  const TPixels held = Look(track);
  SaveScreenshot("trackbar-pressed");
  EXPECT_EQ(held.At(1, 1), FlatSection(kFlatTrackBar, true));
  EXPECT_TRUE(Close(held.At(Centre(thumb).X, Centre(thumb).Y), FlatTrackImage(1, 1), 2));
  EXPECT_EQ(TickPixels(held, 1, TRect{0, 0, held.Width, held.Height}), 11 * 8);

  MoveTo(ScreenPointOfWindow(track, TPoint{Centre(thumb).X + 100, Centre(thumb).Y}));
  ASSERT_TRUE(PumpUntilIdle());
  LeftButtonAt(false);
  EXPECT_FALSE(handler->ThumbPressed);
  const LRESULT position = ::SendMessageA(track, TBM_GETPOS, 0, 0);
  EXPECT_GE(position, 4);
  const TRect moved = Reported(track, TBM_GETTHUMBRECT);
  EXPECT_GT(moved.Left, thumb.Left + 60);
  const TPixels after = Shot(track, "trackbar-dragged");
  EXPECT_TRUE(Close(after.At(Centre(moved).X, Centre(moved).Y), FlatTrackImage(1, 0), 2));
  EXPECT_EQ(after.At(Centre(thumb).X, 1), FlatSection(kFlatTrackBar));
  EXPECT_NE(after.At(Centre(thumb).X, Centre(thumb).Y), FlatTrackImage(1, 0));
}

TEST_F(TrackBarHandlerTest, ADisabledBarIsDimmedTowardsItsParent) {
  HWND track = MakeTrackBar(0);
  auto handler = Hook<TacTrackWnd>(track, "TRACKBAR");
  ::EnableWindow(track, FALSE);
  const TPixels pixels = Shot(track, "trackbar-disabled");
  EXPECT_TRUE(Close(pixels.At(1, 1), Dimmed(FlatSection(kFlatTrackBar), Panel()), 1))
      << std::hex << pixels.At(1, 1) << " " << Dimmed(FlatSection(kFlatTrackBar), Panel());
}

TEST_F(TrackBarHandlerTest, ATrackBarOfNoRangeOrNoSizeIsPaintedWithoutFault) {
  HWND track = MakeTrackBar(TBS_BOTH);
  ::SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(5, 5));
  auto handler = Hook<TacTrackWnd>(track, "TRACKBAR");
  const TPixels pixels = Shot(track, "trackbar-no-range");
  EXPECT_EQ(pixels.At(1, 1), FlatSection(kFlatTrackBar));
  // No size: the paint is ended all the same (the window is left valid).
  ::SetWindowPos(track, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
  ::InvalidateRect(track, nullptr, FALSE);
  ::SendMessageA(track, WM_PAINT, 0, 0);
  EXPECT_FALSE(::GetUpdateRect(track, nullptr, FALSE));
  EXPECT_EQ(handler->WindowSize.cx, 0);
  // Three pixels square: the section's look, nothing of the system's own painting.
  ::SetWindowPos(track, nullptr, 0, 0, 3, 3, SWP_NOMOVE | SWP_NOZORDER);
  const TPixels tiny = Shot(track, "trackbar-tiny");
  ASSERT_EQ(tiny.Width, 3);
  EXPECT_EQ(tiny.At(0, 0), FlatSection(kFlatTrackBar));
}

}  // namespace common_control_handler_test
}  // namespace tervane::test
