// Scrolling forms: AutoScroll stays off by default; with it on, controls beyond the client area
// give the form scroll bars whose range reaches them, and scrolling moves the controls' windows.

#include <gtest/gtest.h>

#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"

namespace tervane::test {
namespace {

class ScrollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 300, 200);
    form_->SetClientWidth(300);
    form_->SetClientHeight(200);
    below_ = new TEdit(form_);
    below_->SetBounds(10, 400, 120, 21);
    below_->SetParent(form_);
    right_ = new TPanel(form_);
    right_->SetBounds(500, 10, 60, 40);
    right_->SetParent(form_);
  }
  void TearDown() override { FreeComponent(form_); }

  // Where the edit's window really is, in the form's client coordinates.
  TPoint EditWindowOrigin() const {
    RECT rect{};
    ::GetWindowRect(below_->Handle(), &rect);
    POINT origin{rect.left, rect.top};
    ::ScreenToClient(form_->Handle(), &origin);
    return {origin.x, origin.y};
  }

  bool HasStyle(LONG_PTR bits) const { return (::GetWindowLongPtrA(form_->Handle(), GWL_STYLE) & bits) == bits; }

  TForm* form_ = nullptr;
  TEdit* below_ = nullptr;
  TPanel* right_ = nullptr;
};

TEST_F(ScrollingTest, WithoutAutoScrollNothingScrolls) {
  EXPECT_FALSE(form_->AutoScroll());
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(below_->Handle()) != FALSE; }));
  EXPECT_FALSE(HasStyle(WS_VSCROLL));
  EXPECT_FALSE(HasStyle(WS_HSCROLL));
  EXPECT_FALSE(form_->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(ScrollingTest, ControlsBeyondTheClientAreaScrollIntoView) {
  form_->SetAutoScroll(true);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(below_->Handle()) != FALSE; }));
  TControlScrollBar& vert = *form_->VertScrollBar();
  TControlScrollBar& horz = *form_->HorzScrollBar();
  EXPECT_TRUE(HasStyle(WS_VSCROLL | WS_HSCROLL));
  EXPECT_TRUE(vert.IsScrollBarVisible());
  EXPECT_TRUE(horz.IsScrollBarVisible());
  EXPECT_EQ(vert.Range(), 421);
  EXPECT_EQ(horz.Range(), 560);

  // An arrow click scrolls by Increment; the edit's window moves with its Top.
  ::SendMessageA(form_->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(vert.Position(), 8);
  EXPECT_EQ(below_->Top(), 392);
  EXPECT_EQ(EditWindowOrigin().Y, 392);

  // To the end: the edit's bottom meets the client area's bottom, and no further.
  ::SendMessageA(form_->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  const Integer clientHeight = form_->ClientHeight();
  EXPECT_EQ(vert.Position(), 421 - clientHeight);
  EXPECT_EQ(below_->Top() + below_->Height(), clientHeight);
  EXPECT_EQ(EditWindowOrigin().Y, below_->Top());
  ::SendMessageA(form_->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(vert.Position(), 421 - clientHeight);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  ::GetScrollInfo(form_->Handle(), SB_VERT, &info);
  EXPECT_EQ(info.nPos, vert.Position());

  // Sideways, and back into view on request.
  horz.SetPosition(100);
  EXPECT_EQ(right_->Left(), 400);
  form_->ScrollInView(below_);
  EXPECT_GE(below_->Left(), 0);
  vert.SetPosition(0);
  EXPECT_EQ(below_->Top(), 400);
  form_->ScrollInView(below_);
  EXPECT_EQ(below_->Top() + below_->Height(), form_->ClientHeight());
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("scrolling-form");
}

TEST_F(ScrollingTest, TheRangeFollowsTheControls) {
  form_->SetAutoScroll(true);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(below_->Handle()) != FALSE; }));
  below_->SetTop(150);
  right_->SetLeft(100);
  EXPECT_FALSE(form_->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(form_->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(HasStyle(WS_VSCROLL));
  // The vertical bar narrows the client area, and then the panel at the right edge needs the
  // horizontal one.
  right_->SetLeft(form_->ClientWidth() - right_->Width() - 2);
  EXPECT_FALSE(form_->HorzScrollBar()->IsScrollBarVisible());
  below_->SetTop(600);
  EXPECT_TRUE(form_->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(form_->VertScrollBar()->Range(), 621);
  EXPECT_TRUE(form_->HorzScrollBar()->IsScrollBarVisible());
  // Switching AutoScroll off scrolls back and drops the bars.
  form_->VertScrollBar()->SetPosition(50);
  form_->SetAutoScroll(false);
  EXPECT_EQ(below_->Top(), 600);
  EXPECT_FALSE(HasStyle(WS_VSCROLL));
}

}  // namespace
}  // namespace tervane::test
