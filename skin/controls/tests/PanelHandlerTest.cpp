// The panel and speed button handlers on a form under Wine, reached through the control adapter
// as a program registers them: with class lists that name "TPanel" and "TSpeedButton" the panel
// (lowered outer and raised inner bevels) paints from "GROUPBOX" with its caption, and its flat and
// raised speed buttons from "SPEEDBUTTON_SMALL" and "SPEEDBUTTON", hot under the real mouse and
// pressed while it is held (the caption one pixel lower and to the right); with the launcher's
// stored lists (only "TButton") neither gets a handler. A panel paints nothing while updating and
// repaints when the update ends; a speed button's update flag is cleared when the update ends. A
// speed button's 32-bit glyph is laid over its look by its alpha, one pixel lower and to the right
// while pressed.
// Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/panels/PanelHandler.h"
#include "skin/controls/speedbuttons/SpeedButtonHandler.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace panel_handler_test {

constexpr int kGroupBoxSection = 12;
constexpr int kSmallSpeedButtonSection = 38;
constexpr int kSpeedButtonSection = 43;

COLORREF Colour(int section, bool hot) {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(section, hot);
  return RGB(rgb.R, rgb.G, rgb.B);
}

// The box around the pixels of a rectangle that differ from the face colour (the caption).
TRect InkBox(const TPixels& pixels, const TRect& area, COLORREF face) {
  TRect box{area.Right, area.Bottom, area.Left - 1, area.Top - 1};
  for (Integer y = area.Top + 4; y < area.Bottom - 4; ++y)
    for (Integer x = area.Left + 4; x < area.Right - 4; ++x) {
      if (pixels.At(x, y) == face) continue;
      box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
    }
  return box;
}

class PanelHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    RegisterButtonHandlerKinds();
    RegisterCheckBoxHandlerKinds();
    RegisterPanelHandlerKind();
    RegisterSpeedButtonHandlerKind();
    form_->SetBounds(60, 60, 360, 240);
    panel_ = new TPanel(form_);
    panel_->SetParent(form_);
    panel_->SetBounds(10, 10, 300, 170);
    panel_->SetBevelOuter(bvLowered);
    panel_->SetBevelInner(bvRaised);
    panel_->SetCaption("Panel");
    flat_ = AddButton("OK", 20, true);
    raised_ = AddButton("Cancel", 130, false);
    provider_ = NewSkinProvider(form_);
    ShowForm();
  }
  void TearDown() override {
    LeftButton(false);
    adapter_.reset();
    SkinnedFormFixture::TearDown();
  }
  TSpeedButton* AddButton(const char* caption, Integer left, bool flat) {
    auto* button = new TSpeedButton(form_);
    button->SetParent(panel_);
    button->SetBounds(left, 120, 90, 28);
    button->SetFlat(flat);
    button->SetCaption(caption);
    return button;
  }
  // The class lists as the launcher stores them (only "TButton"), or with the panel and speed
  // button classes named too.
  void Adapt(bool nameThem) {
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) {
      const char* name = kind == tpButton                          ? "TButton"
                         : nameThem && kind == tpPanel             ? "TPanel"
                         : nameThem && kind == tpSpeedButton       ? "TSpeedButton"
                                                                   : " ";
      manager_->ThirdParty().SetItem(kind, name);
    }
    manager_->InitThirdPartyLists(false);
    adapter_ = std::make_unique<TacCtrlAdapter>(*provider_);
    adapter_->AdaptChildren();
    Repaint();
  }
  void Repaint() {
    ::RedrawWindow(panel_->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle());
  }
  TPixels Shot(const char* name) {
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot(std::string("panel-") + name);
    return CaptureWindow(panel_->Handle());
  }
  static COLORREF FaceOf(const TPixels& pixels, const TSpeedButton* button) {
    return pixels.At(button->Left() + 4, button->Top() + 4);
  }
  static TRect AreaOf(const TSpeedButton* button) { return button->BoundsRect(); }

  TPanel* panel_ = nullptr;
  TSpeedButton* flat_ = nullptr;
  TSpeedButton* raised_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  std::unique_ptr<TacCtrlAdapter> adapter_;
};

TEST_F(PanelHandlerTest, ListedPanelsAndSpeedButtonsPaintFromTheSkin) {
  Adapt(true);
  auto* handler = dynamic_cast<TacPanelWnd*>(GetWindowHandler(panel_->Handle()));
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->SkinData()->SkinSection, "GROUPBOX");
  EXPECT_EQ(adapter_->GraphicItemCount(), 2);
  EXPECT_EQ(PerformSkinCommand(flat_, scQueryHandled), 1);

  const TPixels pixels = Shot("named");
  const COLORREF panel = Colour(kGroupBoxSection, false);
  EXPECT_EQ(pixels.At(pixels.Width - 10, 10), panel);
  // The caption on one line in the middle.
  const Integer middle = pixels.Height / 2;
  EXPECT_GT(CountPixelsUnlike(pixels, TRect{100, middle - 8, 200, middle + 8}, panel), 5);
  const COLORREF small = Colour(kSmallSpeedButtonSection, false), raised = Colour(kSpeedButtonSection, false);
  EXPECT_EQ(FaceOf(pixels, flat_), small);
  EXPECT_EQ(FaceOf(pixels, raised_), raised);

  const COLORREF hot = Colour(kSmallSpeedButtonSection, true);
  MoveTo(ScreenCenterOf(flat_));
  ASSERT_TRUE(PumpUntil([&] { return FaceOf(CaptureWindow(panel_->Handle()), flat_) == hot; }));
  const TPixels over = Shot("speed-button-hot");
  EXPECT_EQ(FaceOf(over, raised_), raised);

  LeftButton(true);
  ASSERT_EQ(flat_->State(), bsDown);
  const TPixels pressed = Shot("speed-button-pressed");
  EXPECT_EQ(FaceOf(pressed, flat_), hot);  // two skin states: pressed shows the last one
  const TRect up = InkBox(over, AreaOf(flat_), hot), down = InkBox(pressed, AreaOf(flat_), hot);
  ASSERT_GT(up.Right, up.Left);
  EXPECT_EQ(down.Left, up.Left + 1);
  EXPECT_EQ(down.Top, up.Top + 1);
  LeftButton(false);

  ParkCursor();
  ASSERT_TRUE(PumpUntil([&] { return FaceOf(CaptureWindow(panel_->Handle()), flat_) == small; }));
}

TEST_F(PanelHandlerTest, TheLaunchersStoredListsLeavePanelsAndSpeedButtonsAlone) {
  const TWndMethod own = flat_->WindowProc();
  Adapt(false);
  EXPECT_EQ(GetWindowHandler(panel_->Handle()), nullptr);
  EXPECT_EQ(adapter_->GraphicItemCount(), 0);
  EXPECT_TRUE(flat_->WindowProc() == own);
  EXPECT_EQ(PerformSkinCommand(flat_, scQueryHandled), 0);
  Shot("stored-lists");
}

TEST_F(PanelHandlerTest, UpdatingHoldsThePaintingUntilTheUpdateEnds) {
  Adapt(true);
  TacMainWnd* handler = GetWindowHandler(panel_->Handle());
  ASSERT_NE(handler, nullptr);
  TsCommonData& data = *handler->SkinData();
  const COLORREF green = RGB(0, 255, 0);
  {
    HDC dc = ::GetDC(panel_->Handle());
    HBRUSH brush = ::CreateSolidBrush(green);
    RECT all{0, 0, panel_->Width(), panel_->Height()};
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(panel_->Handle(), dc);
  }
  data.SetUpdating(true);
  Repaint();
  EXPECT_EQ(CaptureWindow(panel_->Handle()).At(panel_->Width() - 10, 10), green);
  EXPECT_TRUE(data.Updating);
  SendSkinCommand(panel_->Handle(), scUpdateFinished);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(data.Updating);
  EXPECT_EQ(CaptureWindow(panel_->Handle()).At(panel_->Width() - 10, 10), Colour(kGroupBoxSection, false));

  // A speed button of its own: the end of the update clears its flag.
  TsCommonData buttonData(raised_, true);
  buttonData.OwnerControl = raised_;
  auto speed = TacSpeedButtonHandler::Create(*raised_, "SPEEDBUTTON", nullptr, buttonData);
  buttonData.SetUpdating(true);
  EXPECT_EQ(PerformSkinCommand(raised_, scUpdateFinished), 0);
  EXPECT_FALSE(buttonData.Updating);
}

TEST_F(PanelHandlerTest, AnAlphaGlyphIsLaidOverTheLookAndMovesWhenPressed) {
  Adapt(false);  // the panel stays the form's own: the button is handled alone
  TBitmap glyph(16, 16, pf32bit);
  for (Integer y = 0; y < 16; ++y)
    for (Integer x = 0; x < 16; ++x) {
      Byte* pixel = glyph.Dib().ScanLine(y) + x * 4;
      pixel[0] = 255, pixel[1] = 0, pixel[2] = 0, pixel[3] = 128;  // blue, half opaque
    }
  raised_->SetGlyph(glyph);
  raised_->SetNumGlyphs(1);
  TsCommonData data(raised_, true);
  data.OwnerControl = raised_;
  auto handler = TacSpeedButtonHandler::Create(*raised_, "SPEEDBUTTON", nullptr, data);
  raised_->Repaint();
  ASSERT_TRUE(PumpUntilIdle());

  const COLORREF face = Colour(kSpeedButtonSection, false);
  auto blended = [](COLORREF under) {
    auto mix = [](int s, int t) { return static_cast<int>((s * 128 + t * 127 + 127) / 255); };
    return RGB(mix(0, GetRValue(under)), mix(0, GetGValue(under)), mix(255, GetBValue(under)));
  };
  const TRect rest = handler->GlyphRect();
  ASSERT_EQ(rest.Width(), 16);
  const TPixels idle = Shot("speed-button-glyph");
  const TPoint origin{raised_->Left(), raised_->Top()};
  EXPECT_EQ(idle.At(origin.X + rest.Left, origin.Y + rest.Top), blended(face));
  EXPECT_EQ(idle.At(origin.X + rest.Right, origin.Y + rest.Bottom), face);

  MoveTo(ScreenCenterOf(raised_));
  LeftButton(true);
  ASSERT_EQ(raised_->State(), bsDown);
  const TPixels pressed = Shot("speed-button-glyph-pressed");
  const COLORREF hot = Colour(kSpeedButtonSection, true);
  EXPECT_EQ(pressed.At(origin.X + rest.Left, origin.Y + rest.Top), hot);  // one pixel right and down
  EXPECT_EQ(pressed.At(origin.X + rest.Right, origin.Y + rest.Bottom), blended(hot));
  LeftButton(false);
}

TEST_F(PanelHandlerTest, AGlyphInTheDevicesFormatIsDrawnThroughAConvertedCopy) {
  Adapt(false);
  TBitmap glyph(16, 16, pf24bit);
  glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
  glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
  // The bottom-left pixel names the transparent colour of a glyph drawn by its images.
  glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 255, 255)));
  glyph.Canvas()->FillRect(Rect(0, 15, 16, 16));
  glyph.SetPixelFormat(pfDevice);
  raised_->SetGlyph(glyph);
  raised_->SetNumGlyphs(1);
  ASSERT_EQ(raised_->Glyph()->PixelFormat(), pfDevice);
  TsCommonData data(raised_, true);
  data.OwnerControl = raised_;
  auto handler = TacSpeedButtonHandler::Create(*raised_, "SPEEDBUTTON", nullptr, data);
  raised_->Repaint();
  ASSERT_TRUE(PumpUntilIdle());
  const TRect rest = handler->GlyphRect();
  const TPixels pixels = Shot("speed-button-device-glyph");
  EXPECT_EQ(pixels.At(raised_->Left() + rest.Left + 8, raised_->Top() + rest.Top + 4), RGB(200, 0, 0));
  EXPECT_EQ(raised_->Glyph()->PixelFormat(), pfDevice);  // the button's own glyph is left as it was
}

}  // namespace panel_handler_test
}  // namespace tervane::test
