// The status bar: its place at the bottom of the form, text and owner-drawn panels (OnDrawPanel
// painting on the bar's Canvas, seen on screen), and the simple mode that replaces the panels.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classes/PublishedProperties.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// Stands in for a program's OnDrawPanel handler: it fills the rectangle it is given with one known
// colour, so a test can find the painting on screen, and keeps the last arguments and a call
// count, so a test can check what the bar passed.
class TPanelPainter : public TObject {
 public:
  void Draw(TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
    ++calls;
    lastPanel = panel;
    lastRect = rect;
    bar->Canvas()->Brush()->SetColor(static_cast<TColor>(Magenta));
    bar->Canvas()->FillRect(rect);
  }
  int calls = 0;
  TStatusPanel* lastPanel = nullptr;
  TRect lastRect;
};

// Each test starts with a shown, active form whose bar has three panels 100 wide: plain text,
// owner-drawn, and right-aligned text.
class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 420, 200);
    bar_ = new TStatusBar(form_);
    bar_->SetParent(form_);
    const char* texts[] = {"Ready", "", "Right"};
    for (const char* text : texts) {
      TStatusPanel* panel = bar_->Panels()->Add();
      panel->SetText(text);
      panel->SetWidth(100);
    }
    bar_->Panels()->Items(1)->SetStyle(psOwnerDraw);
    bar_->Panels()->Items(2)->SetAlignment(taRightJustify);
    // The event points at a member of the fixture, which outlives the form: TearDown frees the
    // form before the fixture's members are destroyed.
    bar_->OnDrawPanel = TDrawPanelEvent(&painter_, &TPanelPainter::Draw);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }
  // How many pixels of panel 1's inside show the owner-drawn colour.
  int MagentaPixelsInPanel1() {
    bar_->Repaint();
    // EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. The pumping lets the repaint finish before the capture.
    EXPECT_TRUE(PumpUntilIdle());
    const TPixels pixels = CaptureWindow(bar_->Handle());
    const TRect rect = bar_->PanelRect(1);
    int count = 0;
    // Two pixels are left out on each side to skip the panel's edges, so the largest possible
    // count is (width - 4) * (height - 4).
    for (Integer y = rect.Top + 2; y < rect.Bottom - 2; ++y)
      for (Integer x = rect.Left + 2; x < rect.Right - 2; ++x) count += Near(pixels.At(x, y), Magenta) ? 1 : 0;
    return count;
  }
  TStatusBar* bar_ = nullptr;
  TForm* form_ = nullptr;
  TPanelPainter painter_;
};

TEST_F(StatusBarTest, SitsAtTheBottomAndDrawsItsOwnerDrawnPanel) {
  EXPECT_EQ(ClassNameOf(bar_->Handle()), "TStatusBar");
  EXPECT_EQ(bar_->Top() + bar_->Height(), form_->ClientHeight());
  EXPECT_EQ(bar_->Width(), form_->ClientWidth());
  EXPECT_EQ(::SendMessageA(bar_->Handle(), SB_GETPARTS, 0, 0), 3);

  const TRect inside = bar_->PanelRect(1);
  // The panels' widths give the parts' right edges.
  EXPECT_NEAR(bar_->PanelRect(0).Right, 100, 4);
  // Panel 1 ends where the first two widths add up, 100 + 100 = 200, give or take 4 pixels.
  EXPECT_NEAR(inside.Right, 200, 4);
  // At least nine tenths of the inside must be painted: for a panel of 96 by 20 that is 92 * 16 =
  // 1472 pixels, so the count must exceed 1324.
  EXPECT_GT(MagentaPixelsInPanel1(), (inside.Width() - 4) * (inside.Height() - 4) * 9 / 10);
  // The number of repaints isn't fixed, so only the fact of a call is checked.
  EXPECT_GT(painter_.calls, 0);
  EXPECT_EQ(painter_.lastPanel, bar_->Panels()->Items(1));
  EXPECT_EQ(painter_.lastRect.Left, inside.Left);
  // The canvas drew on the system's DC only for the time of the call.
  EXPECT_FALSE(bar_->Canvas()->HandleAllocated());
  SaveScreenshot("statusbar-owner-drawn-panel");

  // Text panels carry their text, the right-aligned one after the system's two tabs.
  char text[64] = {};
  ::SendMessageA(bar_->Handle(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Ready");
  ::SendMessageA(bar_->Handle(), SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "\t\tRight");
  // A text changed while the window exists must reach the system's control at once; nothing is
  // pumped before it is read back.
  bar_->Panels()->Items(0)->SetText("Busy");
  ::SendMessageA(bar_->Handle(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Busy");
}

TEST_F(StatusBarTest, AnOwnerDrawnPanelWithoutAHandlerStaysEmpty) {
  bar_->OnDrawPanel = nullptr;
  EXPECT_EQ(MagentaPixelsInPanel1(), 0);
  // With the handler back the colour returns, which shows that the zero above came from the
  // missing handler and not from a failed capture.
  bar_->OnDrawPanel = TDrawPanelEvent(&painter_, &TPanelPainter::Draw);
  EXPECT_GT(MagentaPixelsInPanel1(), 0);
}

TEST_F(StatusBarTest, TheSimplePanelReplacesThePanelsAndGivesThemBack) {
  bar_->SetSimpleText("Loading");
  bar_->SetSimplePanel(true);
  EXPECT_TRUE(::SendMessageA(bar_->Handle(), SB_ISSIMPLE, 0, 0));
  // The simple part answers by its own id on Windows and as part 0 under Wine.
  char text[64] = {};
  ::SendMessageA(bar_->Handle(), SB_GETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
  // Were panel 0 still in force, this would read "Ready" and the comparison would fail.
  if (!*text) ::SendMessageA(bar_->Handle(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Loading");
  // Showing the form may already have called the handler, so the count starts afresh here.
  painter_.calls = 0;
  bar_->Repaint();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(painter_.calls, 0);

  bar_->SetSimplePanel(false);
  EXPECT_FALSE(::SendMessageA(bar_->Handle(), SB_ISSIMPLE, 0, 0));
  EXPECT_GT(MagentaPixelsInPanel1(), 0);
  // Read by name through the published properties: leaving the simple mode clears the flag but
  // keeps the simple text, the handler and the panels.
  EXPECT_EQ(GetOrdProp(*bar_, "SimplePanel"), 0);
  EXPECT_EQ(GetStrProp(*bar_, "SimpleText"), "Loading");
  EXPECT_TRUE(IsEventAssigned(*bar_, "OnDrawPanel"));
  EXPECT_EQ(GetObjectProp(*bar_, "Panels"), bar_->Panels());
  EXPECT_EQ(GetStrProp(*bar_->Panels()->Items(0), "Text"), "Ready");
}

TEST_F(StatusBarTest, BorderWidthKeepsABandInTheBarsColourAroundThePanels) {
  bar_->SetColor(static_cast<TColor>(RGB(0, 128, 0)));
  bar_->SetBorderWidth(4);
  bar_->Repaint();
  ASSERT_TRUE(PumpUntilIdle());
  RECT client{};
  ::GetClientRect(bar_->Handle(), &client);
  // The band takes 4 pixels from each side, so 8 from the width and 8 from the height.
  EXPECT_EQ(client.right, bar_->Width() - 8);
  EXPECT_EQ(client.bottom, bar_->Height() - 8);
  TPixels pixels = CaptureWindow(bar_->Handle());
  // The points count from the window's corner, not the client area's, and each lies at most 2
  // pixels from an edge, inside the band of 4.
  for (const TPoint at : {TPoint{1, 1}, TPoint{bar_->Width() / 2, 2}, TPoint{bar_->Width() - 2, bar_->Height() - 2}})
    EXPECT_EQ(pixels.At(at.X, at.Y), RGB(0, 128, 0)) << at.X << "," << at.Y;
  SaveScreenshot("statusbar-border-width");

  bar_->SetBorderWidth(0);
  ::GetClientRect(bar_->Handle(), &client);
  EXPECT_EQ(client.right, bar_->Width());
}

}  // namespace
}  // namespace tervane::test
