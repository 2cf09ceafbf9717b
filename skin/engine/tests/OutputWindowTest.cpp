// The cover window under Wine: without a parent a popup owned by the application window, topmost
// only for a topmost owner, a child inside a parent; it erases nothing and paints no frame, so
// what is drawn into its window DC stays.

#include <gtest/gtest.h>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/OutputWindow.h"

namespace tervane::test {
namespace {

// The tests create cover windows against a shown form and mostly ask Windows itself about styles,
// owner, parent and pixels. SetUp pumps messages until the form is visible and idle, so its handle
// exists and its own painting is over before a cover appears. A test frees its cover before
// TearDown frees the form that was passed to the cover as owner.
class OutputWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = NewForm<TForm>(nullptr);
    owner->SetBounds(120, 120, 260, 180);
    owner->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(owner->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override { FreeComponent(owner); }

  TForm* owner = nullptr;
};

TEST_F(OutputWindow, IsAPopupOfTheApplicationTopmostOnlyForATopmostOwner) {
  for (const bool topmost : {false, true}) {
    SCOPED_TRACE(topmost ? "topmost owner" : "plain owner");
    ::SetWindowPos(owner->Handle(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A new cover is made in each pass, after the form's topmost state was switched, so the second
    // pass can't inherit the style of the first window.
    auto* cover = new TOutputWindow(owner);
    const HWND window = cover->Handle();
    EXPECT_EQ(WindowText(window), "acOutputWindow");
    EXPECT_EQ(cover->Tag(), -98);
    EXPECT_FALSE(::IsWindowVisible(window));
    const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_EQ(style & (WS_CHILD | WS_CAPTION | WS_BORDER), 0);
    EXPECT_EQ((::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, topmost);
    EXPECT_EQ(::GetWindow(window, GW_OWNER), Application->Handle());
    FreeComponent(cover);
  }
}

TEST_F(OutputWindow, InAParentItIsAChild) {
  auto* cover = new TOutputWindow(owner);
  // The parent is set before Handle() is called, so the handle tested below belongs to the cover
  // in its child state. GetParent alone would not prove that, since for a popup it returns the
  // owner; hence the WS_CHILD check as well.
  cover->SetParent(owner);
  cover->SetBounds(10, 10, 50, 40);
  const HWND window = cover->Handle();
  EXPECT_NE(::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(::GetParent(window), owner->Handle());
  FreeComponent(cover);
}

TEST_F(OutputWindow, KeepsWhatIsDrawnIntoItsWindow) {
  auto* cover = new TOutputWindow(owner);
  cover->SetBounds(150, 150, 60, 40);
  const HWND window = cover->Handle();
  ::ShowWindow(window, SW_SHOWNA);
  ASSERT_TRUE(PumpUntilIdle());
  const COLORREF green = RGB(0, 200, 0);
  {
    TWindowDC dc(window);
    const TOwnedBrush brush(::CreateSolidBrush(green));
    RECT all{0, 0, 60, 40};
    ::FillRect(dc.Handle(), &all, brush.Get());
  }
  {
    TWindowDC dc(window);
    EXPECT_EQ(::SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Handle()), 0), 1);
  }
  ::SendMessageA(window, WM_NCPAINT, 1, 0);
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  // The pixel at 0,0 would show a painted frame, and the one at 30,20, the middle of 60 by 40, an
  // erased background.
  TWindowDC dc(window);
  EXPECT_EQ(::GetPixel(dc.Handle(), 0, 0), green);
  EXPECT_EQ(::GetPixel(dc.Handle(), 30, 20), green);
  SaveScreenshot("output-window");
  FreeComponent(cover);
}

}  // namespace
}  // namespace tervane::test
