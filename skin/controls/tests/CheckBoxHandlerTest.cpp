// The check box and group box handlers under Wine, on system buttons made as a dialog holds them
// and driven by real clicks and keys: the state image of each kind of button (box, radio,
// three-state) follows its state from the GLOBALINFO images of skins/test-flat, the space bar
// toggles a focused box, the focus frame and caption are drawn, a disabled box lets 40 per cent
// of what lies behind show through; a group box shows its frame from the middle of its caption
// band and answers the band's height; a box the skin has no section for gives the buttons in it its
// parent's background. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace check_box_handler_test {

// Places in the flat skin's tables.
constexpr int kGlobalSection = 0;
constexpr int kCheckBoxSection = 10;
constexpr int kGroupBoxSection = 12;
constexpr int kBoxChecked = 0, kBoxUnchecked = 1, kBoxGrayed = 2, kRadioChecked = 3, kRadioUnchecked = 4;

COLORREF Colour(flat_skin::Rgb rgb) { return RGB(rgb.R, rgb.G, rgb.B); }
COLORREF Behind() { return Colour(flat_skin::SectionColour(kGlobalSection, false)); }
COLORREF Icon(int index) { return Colour(flat_skin::IconColour(index, 0)); }

class CheckBoxHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    form_->SetBounds(60, 60, 360, 260);
    ShowForm();
    box_ = Make("Remember me", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 150, 21);
    radio1_ = Make("First", BS_AUTORADIOBUTTON | WS_GROUP, 10, 40, 100, 21);
    radio2_ = Make("Second", BS_AUTORADIOBUTTON, 10, 65, 100, 21);
    three_ = Make("Maybe", BS_AUTO3STATE, 10, 95, 100, 21);
    group_ = Make("Options", BS_GROUPBOX, 170, 10, 170, 120);
    for (HWND check : {box_, radio1_, radio2_, three_})
      checks_.push_back(TacMainWnd::Create<TacCheckBoxWnd>(check, nullptr, nullptr, ""));
    groupHandler_ = TacMainWnd::Create<TacGroupBoxWnd>(group_, nullptr, nullptr, "");
    ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    checks_.clear();
    groupHandler_.reset();
    SkinnedFormFixture::TearDown();
  }
  HWND Make(const char* text, DWORD style, int x, int y, int w, int h) {
    HWND window = ::CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, form_->Handle(),
                                    nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
    return window;
  }
  // The state image's middle: frames of the flat skin are 8 x 8, at the left, centred vertically.
  static COLORREF ImageColour(HWND check) {
    const TPixels pixels = CaptureWindow(check);
    return pixels.At(4, (pixels.Height - 8) / 2 + 4);
  }
  TPixels Shot(const char* name, HWND window) {
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot(std::string("check-box-") + name);
    return CaptureWindow(window);
  }

  HWND box_ = nullptr, radio1_ = nullptr, radio2_ = nullptr, three_ = nullptr, group_ = nullptr;
  std::vector<TacHandlerPtr<TacCheckBoxWnd>> checks_;
  TacHandlerPtr<TacGroupBoxWnd> groupHandler_;
};

TEST_F(CheckBoxHandlerTest, ClicksAndTheSpaceBarChangeTheStateImages) {
  EXPECT_EQ(checks_[0]->SkinData()->SkinSection, "CHECKBOX");
  EXPECT_EQ(ImageColour(box_), Icon(kBoxUnchecked));
  EXPECT_EQ(ImageColour(radio1_), Icon(kRadioUnchecked));
  EXPECT_EQ(ImageColour(three_), Icon(kBoxUnchecked));
  const TPixels idle = Shot("idle", box_);
  // CHECKBOX is wholly transparent over the form inside the border mask it takes from PANEL.
  EXPECT_EQ(idle.At(idle.Width - 6, idle.Height / 2), Behind());
  // The caption in the section's font colour, without a box behind it.
  const COLORREF text = Colour(flat_skin::SectionColour(kCheckBoxSection, true));
  EXPECT_GT(CountColour(idle, text), 5);
  EXPECT_EQ(CountColour(idle, RGB(0, 0, 0)), 0);  // no focus frame yet

  ClickAt(ScreenCenterOf(box_));
  ASSERT_EQ(::SendMessageA(box_, BM_GETCHECK, 0, 0), BST_CHECKED);
  const TPixels checked = Shot("checked", box_);
  EXPECT_EQ(checked.At(4, (checked.Height - 8) / 2 + 4), Icon(kBoxChecked));
  EXPECT_GT(CountColour(checked, RGB(0, 0, 0)), 4);  // the clicked box has the focus: dotted frame

  // The focused box toggles on the space bar, and repaints.
  ParkCursor();
  PressKey(VK_SPACE);
  ASSERT_EQ(::SendMessageA(box_, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ImageColour(box_), Icon(kBoxUnchecked));

  ClickAt(ScreenCenterOf(radio1_));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ImageColour(radio1_), Icon(kRadioChecked));
  ClickAt(ScreenCenterOf(radio2_));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ImageColour(radio2_), Icon(kRadioChecked));
  EXPECT_EQ(ImageColour(radio1_), Icon(kRadioUnchecked));

  // Three states: checked, indeterminate (the grey box), unchecked.
  const int cycle[] = {kBoxChecked, kBoxGrayed, kBoxUnchecked};
  for (int image : cycle) {
    ClickAt(ScreenCenterOf(three_));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(ImageColour(three_), Icon(image)) << image;
    if (image == kBoxGrayed) Shot("indeterminate", three_);
  }
}

TEST_F(CheckBoxHandlerTest, ADisabledBoxLetsWhatLiesBehindShowThrough) {
  ::EnableWindow(box_, FALSE);
  ASSERT_TRUE(PumpUntilIdle());
  const TPixels disabled = Shot("disabled", box_);
  const COLORREF image = disabled.At(4, (disabled.Height - 8) / 2 + 4);
  EXPECT_TRUE(Close(image, Dimmed(Icon(kBoxUnchecked), Behind()))) << std::hex << image;
}

TEST_F(CheckBoxHandlerTest, TheGroupFrameStartsInTheMiddleOfTheCaptionBand) {
  EXPECT_EQ(groupHandler_->SkinData()->SkinSection, "GROUPBOX");
  const TRect band = groupHandler_->CaptionRect();
  EXPECT_EQ(SendSkinCommand(group_, scQueryHostInfo), band.Height());
  EXPECT_GE(band.Height(), 6);
  const TPixels pixels = Shot("group", group_);
  const COLORREF frame = Colour(flat_skin::SectionColour(kGroupBoxSection, false));
  const Integer half = band.Height() / 2, middle = pixels.Width - 20;  // right of the caption
  EXPECT_EQ(pixels.At(middle, half - 1), Behind());
  EXPECT_EQ(pixels.At(middle, half), frame);
  EXPECT_EQ(pixels.At(pixels.Width / 2, pixels.Height / 2), frame);
  // The caption is written over the parent's background in the band.
  EXPECT_GT(CountPixelsUnlike(pixels, TRect{band.Left, 0, band.Right, band.Bottom}, Behind()), 5);
}

TEST_F(CheckBoxHandlerTest, AButtonInAGroupBoxTheSkinHasNoSectionForStandsOnTheParentsBackground) {
  // Such a box shows its parent's background inside: the buttons in it are given that ground too,
  // not a colour of the box's own.
  HWND plain = Make("Plain", BS_GROUPBOX, 170, 140, 170, 80);
  auto plainHandler = TacMainWnd::Create<TacGroupBoxWnd>(plain, nullptr, nullptr, "NO-SUCH-SECTION");
  HWND inner = ::CreateWindowExA(0, "BUTTON", "In", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 24, 150, 21,
                                 plain, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  auto innerHandler = TacMainWnd::Create<TacCheckBoxWnd>(inner, nullptr, nullptr, "");
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const TPixels pixels = Shot("radio-in-plain-group", inner);
  const COLORREF ground = pixels.At(pixels.Width - 10, pixels.Height / 2);  // right of the caption
  EXPECT_EQ(ground, Behind()) << std::hex << ground;
}

}  // namespace check_box_handler_test
}  // namespace tervane::test
