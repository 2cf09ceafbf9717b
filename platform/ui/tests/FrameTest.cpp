// Frames: a frame derived in code carries its controls onto a form; they are the frame's
// components and children, reached through it, and take mouse and key input in place.

#include <gtest/gtest.h>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Frame.h"

namespace tervane::test {
namespace {

// The constructor gives both controls the frame as owner and as parent. Ownership lets
// FindComponent on the frame find them by name and ties their lifetime to it; parenting puts their
// windows inside the frame's. The two pointers are plain references for the tests and dangle once
// the frame is freed.
class TAddressFrame : public TFrame {
  TERVANE_CLASS(TAddressFrame, TFrame)

 public:
  explicit TAddressFrame(TComponent* owner) : TFrame(owner) {
    SetName("AddressFrame");
    SetBounds(0, 0, 240, 80);
    edit_ = new TEdit(this);
    edit_->SetName("AddressEdit");
    edit_->SetBounds(10, 10, 150, 21);
    // The edit is parented before the button, which makes it Controls(0).
    edit_->SetParent(this);
    button_ = new TButton(this);
    button_->SetName("LookupButton");
    button_->SetCaption("Lookup");
    button_->SetBounds(10, 40, 75, 25);
    button_->SetParent(this);
  }

  TEdit* edit_;
  TButton* button_;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 400, 260);
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }

  TForm* form_ = nullptr;
};

TEST_F(FrameTest, AFrameCarriesItsControlsOntoTheFormAndTheyAreReachedThroughIt) {
  auto* frame = new TAddressFrame(form_);
  frame->SetLeft(30);
  frame->SetTop(50);
  frame->SetParent(form_);
  auto* plain = new TFrame(form_);
  plain->SetBounds(280, 50, 60, 60);
  plain->SetParent(form_);
  form_->Show();
  // Typed keys go to the active window, so the form has to be active before any real input is
  // sent.
  ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));

  EXPECT_EQ(ClassNameOf(frame->Handle()), "TAddressFrame") << "a derived frame's class is its own";
  EXPECT_EQ(ClassNameOf(plain->Handle()), "TFrame");
  EXPECT_TRUE(SameWindow(::GetParent(frame->Handle()), form_->Handle()));
  EXPECT_EQ(form_->FindComponent("AddressFrame"), frame);
  EXPECT_EQ(form_->FindComponent("AddressEdit"), nullptr) << "the frame's controls are its own components";
  EXPECT_EQ(frame->FindComponent("AddressEdit"), frame->edit_);
  EXPECT_EQ(frame->FindComponent("LookupButton"), frame->button_);
  ASSERT_EQ(frame->ControlCount(), 2);
  EXPECT_EQ(frame->Controls(0), frame->edit_);
  EXPECT_TRUE(SameWindow(::GetParent(frame->edit_->Handle()), frame->Handle()));
  EXPECT_TRUE(::IsWindowVisible(frame->edit_->Handle()));
  EXPECT_EQ(GetParentForm(frame->button_), form_);
  // Both rectangles are measured from the same form window, so the frame's own offset and any form
  // border cancel out. What remains is the edit's Left of 10 within the frame.
  const TRect inForm = RectInWindow(form_->Handle(), frame->edit_->Handle());
  const TRect frameInForm = RectInWindow(form_->Handle(), frame->Handle());
  EXPECT_EQ(inForm.Left - frameInForm.Left, 10) << "the edit sits in the frame's client area";

  // Real input reaches the frame's controls: a click focuses the edit, keys type into it, a click
  // on the button runs its OnClick.
  TEventCounter lookups;
  frame->button_->OnClick = TNotifyEvent(&lookups, &TEventCounter::Count);
  const TPoint editPoint = frame->edit_->ClientToScreen({20, 10});
  const TPoint buttonPoint = frame->button_->ClientToScreen({30, 12});
  // These flags order the two sides: typed tells the test body that the keys were sent, and
  // clicked lets the watcher finish once the focus check is done.
  std::atomic<bool> typed{false};
  std::atomic<bool> clicked{false};
  {
    TWatcher watcher([&] {
      ClickAt(editPoint);
      TypeText("seoul 12");
      typed = true;
      WaitUntil([&] { return clicked.load(); });
    });
    // Sent keys may still be queued when typed turns true, so the wait also needs the finished
    // text.
    ASSERT_TRUE(PumpUntil([&] { return typed.load() && frame->edit_->Text() == "seoul 12"; }))
        << frame->edit_->Text();
    EXPECT_EQ(form_->ActiveControl(), frame->edit_);
    clicked = true;
  }
  {
    TWatcher watcher([&] { ClickAt(buttonPoint); });
    ASSERT_TRUE(PumpUntil([&] { return lookups.count == 1; }));
  }
  SaveScreenshot("frame-on-form");

  // Deleting the frame takes its controls along.
  FreeComponent(frame);
  // The form had two child controls, the derived frame and the plain one; only the plain one is
  // left, and it goes with the form in TearDown.
  EXPECT_EQ(form_->ControlCount(), 1);
}

}  // namespace
}  // namespace tervane::test
