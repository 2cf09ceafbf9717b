// The push button handler under Wine, driven by real input: the button's pixels in the normal,
// hot (mouse over), pressed (button held: the caption one pixel lower and to the right), focused
// (the dotted focus frame) and disabled (40 per cent of what lies behind) states against the
// colours of skins/test-flat; the key-coloured corners show what lies behind. Saves a screenshot
// of each state to artifacts/. A bitmap button draws a glyph kept in the device's own format.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/controls/BitBtn.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace {

constexpr int kGlobalSection = 0;  // "GLOBALINFO" in the generator's table
constexpr int kButtonSection = 4;  // "BUTTON"

COLORREF Expected(flat_skin::Rgb rgb) { return RGB(rgb.R, rgb.G, rgb.B); }
// What lies behind the button: the form is not skinned, so its window answers the background
// question with the skin's global colour.
COLORREF Behind() { return Expected(flat_skin::SectionColour(kGlobalSection, false)); }

// The box around the pixels of the button's middle that differ from its face colour (the caption
// and focus frame), in window coordinates.
TRect CaptionInkBox(const TPixels& pixels, COLORREF face) {
  TRect box{pixels.Width, pixels.Height, -1, -1};
  for (Integer y = 4; y < pixels.Height - 4; ++y)
    for (Integer x = 4; x < pixels.Width - 4; ++x) {
      if (Close(pixels.At(x, y), face)) continue;
      box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
    }
  return box;
}

class ButtonHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 100, 24);
    button_ = new TButton(form_);
    button_->SetParent(form_);
    button_->SetBounds(40, 80, 120, 36);
    button_->SetCaption("OK");
    ShowForm();
    data_ = std::make_unique<TsCommonData>(button_, true);
    data_->OwnerControl = button_;
    handler_ = TacMainWnd::Create<TacBtnWnd>(button_->Handle(), data_.get(), nullptr, "");
    // The keyboard focus goes to the edit the way a user puts it there.
    Click(edit_);
    ParkCursor();
    SettleInput();
    ::RedrawWindow(button_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    LeftButton(false);
    handler_.reset();
    data_.reset();
    SkinnedFormFixture::TearDown();
  }
  TPixels Shot(const char* name) {
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot(std::string("push-button-") + name);
    return CaptureWindow(button_->Handle());
  }
  COLORREF Face(const TPixels& pixels) const { return pixels.At(4, pixels.Height / 2); }

  TEdit* edit_ = nullptr;
  TButton* button_ = nullptr;
  std::unique_ptr<TsCommonData> data_;
  TacHandlerPtr<TacBtnWnd> handler_;
};

TEST_F(ButtonHandlerTest, TheStatesReachedByInputShowTheSkinsColours) {
  const COLORREF normal = Expected(flat_skin::SectionColour(kButtonSection, false));
  const COLORREF hot = Expected(flat_skin::SectionColour(kButtonSection, true));
  const COLORREF black = RGB(0, 0, 0);
  EXPECT_EQ(data_->SkinSection, "BUTTON");

  const TPixels idle = Shot("normal");
  EXPECT_EQ(Face(idle), normal);
  EXPECT_EQ(idle.At(0, 0), Behind());  // the staircase corner shows what lies behind
  EXPECT_EQ(CountColour(idle, black), 0);   // no focus frame
  EXPECT_EQ(CountColour(idle, RGB(255, 255, 255)), 0);  // the caption is written without a box

  MoveTo(ScreenCenterOf(button_));
  ASSERT_TRUE(PumpUntil([&] { return data_->MouseAbove; }));
  const TPixels over = Shot("hot");
  EXPECT_EQ(Face(over), hot);
  EXPECT_EQ(handler_->ButtonState(), 1);

  LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return handler_->IsPushed(); }));
  const TPixels pressed = Shot("pressed");
  EXPECT_EQ(Face(pressed), hot);  // the skin has two states: pressed shows the last one
  EXPECT_EQ(handler_->ButtonState(), 2);

  LeftButton(false);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == button_->Handle(); }));
  const TPixels released = Shot("released");
  const TRect down = CaptionInkBox(pressed, hot), up = CaptionInkBox(released, hot);
  ASSERT_GT(up.Right, up.Left);
  EXPECT_EQ(down.Left, up.Left + 1);
  EXPECT_EQ(down.Top, up.Top + 1);
  EXPECT_EQ(down.Right, up.Right + 1);
  EXPECT_EQ(down.Bottom, up.Bottom + 1);

  ParkCursor();
  ASSERT_TRUE(PumpUntil([&] { return !data_->MouseAbove; }));
  const TPixels focused = Shot("focused");
  EXPECT_EQ(Face(focused), hot);  // the focus keeps the hot look
  EXPECT_GT(CountColour(focused, black), 4);

  button_->SetEnabled(false);
  const TPixels disabled = Shot("disabled");
  EXPECT_TRUE(Close(Face(disabled), Dimmed(normal, Behind())))
      << std::hex << Face(disabled) << " " << Dimmed(normal, Behind());
  EXPECT_EQ(CountColour(disabled, black), 0);
}

// A glyph in the device's own format has no pixels to read as it is: the bitmap button draws it
// through a converted copy, and the button's own glyph stays as it was.
class BitBtnHandlerTest : public SkinnedFormFixture {};

TEST_F(BitBtnHandlerTest, AGlyphInTheDevicesFormatIsDrawn) {
  auto* button = new TBitBtn(form_);
  button->SetParent(form_);
  button->SetBounds(40, 80, 120, 36);
  TBitmap glyph(16, 16, pf24bit);
  glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
  glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
  // The bottom-left pixel names the transparent colour of a glyph drawn by its images.
  glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 255, 255)));
  glyph.Canvas()->FillRect(Rect(0, 15, 16, 16));
  glyph.SetPixelFormat(pfDevice);
  button->SetGlyph(glyph);
  button->SetNumGlyphs(1);
  ASSERT_EQ(button->Glyph()->PixelFormat(), pfDevice);
  ShowForm();
  TsCommonData data(button, true);
  data.OwnerControl = button;
  {
    TacHandlerPtr<TacBitBtnWnd> handler = TacMainWnd::Create<TacBitBtnWnd>(button->Handle(), &data, nullptr, "");
    ::RedrawWindow(button->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
    SaveScreenshot("bit-button-device-glyph");
    const TRect rect = handler->GlyphRect();
    ASSERT_EQ(rect.Width(), 16);
    const TPixels pixels = CaptureWindow(button->Handle());
    EXPECT_EQ(pixels.At(rect.Left + 8, rect.Top + 4), RGB(200, 0, 0));
  }
  EXPECT_EQ(button->Glyph()->PixelFormat(), pfDevice);
}

}  // namespace
}  // namespace tervane::test
