// A skinned frame on a real window under Wine: a form whose non-client paint copies the strips of
// the flat skin's whole-window cache shows exactly the cache there, byte for byte, drawn active
// and inactive, and its client background is the cache's client part; a title button repainted
// on its own reaches the window in its state's colour.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/nonclient/FrameCopy.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/FlatSkinPixels.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane::test {
namespace {

// A sizeable form whose frame is the flat skin's, painted from a cache the test keeps: its window
// procedure answers WM_NCPAINT and WM_NCACTIVATE by copying the frame strips.
class NonClientWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(skin_, &source, {});
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(120, 120, 300, 200);
    saved_ = form_->WindowProc();
    form_->SetWindowProc(TWndMethod(this, &NonClientWindowTest::FormProc));
    form_->Show();
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    form_->SetWindowProc(saved_);
    FreeComponent(form_);
  }

  // The frame facts read from the window as the form skinner reads them.
  TacFormFrameFacts Facts() const {
    const HWND window = form_->Handle();
    RECT windowRect, clientRect;
    ::GetWindowRect(window, &windowRect);
    ::GetClientRect(window, &clientRect);
    const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
    TacFormFrameFacts facts;
    facts.Style.ThickFrame = (style & WS_THICKFRAME) != 0;
    facts.Style.Border = (style & WS_BORDER) != 0;
    facts.Style.Caption = (style & WS_CAPTION) == WS_CAPTION;
    facts.System = {::GetSystemMetrics(SM_CXFRAME),   ::GetSystemMetrics(SM_CXDLGFRAME),
                    ::GetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYSMCAPTION),
                    ::GetSystemMetrics(SM_CYMENU),    ::GetSystemMetrics(SM_CYHSCROLL)};
    facts.FormCaptionHeight = facts.System.CaptionHeight;
    facts.HasFrame = true;
    facts.Window = {windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
    facts.Client = {clientRect.right, clientRect.bottom};
    facts.Manager = &skin_;
    return facts;
  }

  void Repaint(bool active, const TacButtonStateMap& states = {}) {
    metrics_ = std::make_unique<TacFrameMetrics>(Facts());
    TacTitleButtonFacts buttons;
    TacSysMenuFacts menu;
    menu.SystemMenu = menu.BiMinimize = menu.BiMaximize = menu.SingleOrSizeable = true;
    buttons.Answers = SystemMenuAnswers(menu);
    buttons.SingleOrSizeable = true;
    buttons.Images = *LoadTitleButtonImages(&skin_, true, false, false);
    layout_ = LayoutTitleButtons(*metrics_, buttons);
    TacNonClientLook look;
    look.Form.SectionIndex = SectionIndexOf(&skin_, "FORM");
    look.Form.SectionName = "FORM";
    look.Form.BorderMaskIndex = ImageIndexOf(&skin_, "FORM", "BORDERSMASK");
    look.TitleSection = SectionIndexOf(&skin_, "FORMTITLE");
    look.TitleSectionName = "FORMTITLE";
    look.DrawnActive = active;
    painter_ = std::make_unique<TacNonClientPainter>(*metrics_, skin_, layout_, look);
    painter_->Paint(cache_, states);
    strips_ = FrameStrips(*metrics_, false, 0);
    ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle()) << "the repaint came to rest";
  }

  void FormProc(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND && !cache_.Empty()) {
      CopyClientToDC(reinterpret_cast<HDC>(message.WParam), cache_, *metrics_, 0);
      message.Result = 1;
      return;
    }
    if ((message.Msg == WM_NCPAINT || message.Msg == WM_NCACTIVATE) && !cache_.Empty()) {
      const TWindowDC dc(form_->Handle());
      CopyFrameToDC(dc.Handle(), cache_, strips_);
      ++framePaints_;
      message.Result = message.Msg == WM_NCACTIVATE ? TRUE : 0;
      return;
    }
    saved_(message);
  }

  // Every pixel of the four strips on the window against the cache at the strip's source.
  void ExpectStripsEqualTheCache() const {
    const TPixels shown = CaptureWindow(form_->Handle());
    ASSERT_EQ(shown.Width, cache_.Width());
    Integer compared = 0, differing = 0;
    for (const TacFrameStrip* strip : {&strips_.Top, &strips_.Left, &strips_.Bottom, &strips_.Right}) {
      for (Integer y = strip->Target.Top; y < strip->Target.Bottom; ++y) {
        for (Integer x = strip->Target.Left; x < strip->Target.Right; ++x) {
          const Integer sx = strip->Source.X + x - strip->Target.Left, sy = strip->Source.Y + y - strip->Target.Top;
          ++compared;
          if (shown.At(x, y) != CachePixel(cache_, sx, sy) && ++differing <= 5)
            ADD_FAILURE() << "window " << x << "," << y << " shows " << std::hex << shown.At(x, y) << ", the cache "
                          << CachePixel(cache_, sx, sy);
        }
      }
    }
    EXPECT_GT(compared, 2 * 300);
    EXPECT_EQ(differing, 0);
  }

  TacSkinTableStore skin_;
  TForm* form_ = nullptr;
  TWndMethod saved_;
  std::unique_ptr<TacFrameMetrics> metrics_;
  TacTitleButtonLayout layout_;
  std::unique_ptr<TacNonClientPainter> painter_;
  TDib cache_;
  TacFrameStrips strips_;
  int framePaints_ = 0;
};

// A sizing frame without a frame of the skin: a ring of four strips around the window, each
// from its own place in the cache, meeting without a gap or an overlap.
TEST(ThickFrameStrips, ARingAroundTheWindowFromTheSamePlaceInTheCache) {
  const TacFrameStrips strips = ThickFrameStrips({300, 200}, 7);
  EXPECT_EQ(strips.Top.Target, (TRect{0, 0, 300, 7}));
  EXPECT_EQ(strips.Left.Target, (TRect{0, 7, 7, 193}));
  EXPECT_EQ(strips.Bottom.Target, (TRect{0, 193, 300, 200}));
  EXPECT_EQ(strips.Right.Target, (TRect{293, 7, 300, 193}));
  Integer area = 0;
  for (const TacFrameStrip* strip : {&strips.Top, &strips.Left, &strips.Bottom, &strips.Right}) {
    EXPECT_EQ(strip->Source, strip->Target.TopLeft());
    area += strip->Target.Width() * strip->Target.Height();
  }
  EXPECT_EQ(area, 300 * 200 - (300 - 14) * (200 - 14));
}

TEST_F(NonClientWindowTest, TheFrameStripsShowTheCacheActiveAndInactive) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    const int before = framePaints_;
    Repaint(active);
    EXPECT_GT(framePaints_, before);
    ExpectStripsEqualTheCache();
    // The left frame at mid height is FORM's colour of the state, on the window too.
    const TPixels shown = CaptureWindow(form_->Handle());
    EXPECT_EQ(shown.At(1, shown.Height / 2), ColourOf(flat_skin::SectionColour(flat_skin::kFormSection, active)));
    // The client background is the cache's client part, which is FORM's background of the state.
    const TPoint origin{metrics_->LeftFrameWidth(), metrics_->TopFrameHeight(0)};
    const TSize client = metrics_->Facts().Client;
    Integer differing = 0;
    for (Integer y = origin.Y; y < origin.Y + client.cy; y += 2)
      for (Integer x = origin.X; x < origin.X + client.cx; x += 2)
        if (shown.At(x, y) != CachePixel(cache_, x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shown.At(origin.X + client.cx / 2, origin.Y + client.cy / 2),
              ColourOf(flat_skin::SectionColour(flat_skin::kFormSection, active)));
  }
  SaveScreenshot("skin_windows_nonclient_frame");
}

TEST_F(NonClientWindowTest, ATitleButtonRepaintedAloneReachesTheWindowInItsState) {
  Repaint(true);
  const TacPlacedButton& close = *layout_.Find(kCloseCode);
  const TPoint probe{close.Rect.Left + 2, close.Rect.Top + 2};
  for (const Integer state : {kButtonHot, kButtonPressed, kButtonNormal}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(painter_->RepaintButton(cache_, kCloseCode, state, 0));
    {
      const TWindowDC dc(form_->Handle());
      CopyCacheRect(dc.Handle(), cache_, close.Rect, close.Rect.TopLeft());
    }
    EXPECT_EQ(CaptureWindow(form_->Handle()).At(probe.X, probe.Y),
              ColourOf(flat_skin::IconColour(flat_skin::kCloseIcon, state)));
  }
  ExpectStripsEqualTheCache();
}

}  // namespace
}  // namespace tervane::test
