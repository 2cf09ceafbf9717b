// The launcher's other controls: combo box items and drop-down, progress bar, label, default
// button; each keeps what it holds when its window is made again.

#include <gtest/gtest.h>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// Gives each test a form that is not yet shown, so controls can be filled before they have a
// window. ShowForm makes the windows, and the form frees the controls it owns in TearDown.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 400, 300);
  }
  void TearDown() override { FreeComponent(form_); }
  void ShowForm() {
    form_->Show();
    // Waits for activation because keys and focus only go to an active form. A failed ASSERT here
    // leaves this helper only, not the test that called it.
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
  }

  TForm* form_ = nullptr;
};

TEST_F(ControlsTest, ComboBoxItemsSurviveRecreateWnd) {
  auto* combo = new TComboBox(form_);
  combo->SetBounds(10, 10, 200, 21);
  combo->SetParent(form_);
  // Serves only as an address to find again in Objects(0).
  TObject tag;
  combo->Items()->AddObject("first", &tag);
  combo->Items()->Add("second");
  combo->Items()->Add("third");
  combo->SetItemIndex(1);
  EXPECT_FALSE(combo->HandleAllocated()) << "items need no window";
  ShowForm();
  // Kept to prove below that RecreateWnd really made another window.
  HWND window = combo->Handle();
  // Asked of the window itself: the three items added before it existed must have been handed over
  // when it was made.
  EXPECT_EQ(::SendMessageA(window, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "second");
  EXPECT_EQ(combo->Items()->Objects(0), &tag);
  // This text matches no item, so it can't be restored from an item index; it has to be kept by
  // itself.
  combo->SetText("typed");
  combo->RecreateWnd();
  EXPECT_FALSE(SameWindow(combo->Handle(), window));
  EXPECT_EQ(combo->Items()->Count(), 3);
  EXPECT_EQ(combo->Items()->Strings(2), "third");
  EXPECT_EQ(combo->Items()->Objects(0), &tag);
  EXPECT_EQ(combo->Text(), "typed");
  // The height is that of the closed box, as given to SetBounds, without the drop-down list.
  EXPECT_EQ(combo->Height(), 21);
  combo->Items()->Delete(0);
  // The deletion must reach the new window as well: 3 items less 1 leaves 2.
  EXPECT_EQ(::SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 2);
  combo->Items()->Clear();
  EXPECT_EQ(combo->Items()->Count(), 0);
  EXPECT_EQ(combo->Text(), "typed") << "clearing the list keeps the typed text";
}

TEST_F(ControlsTest, ADroppedComboBoxShowsDropDownCountItems) {
  auto* combo = new TComboBox(form_);
  combo->SetBounds(10, 10, 200, 21);
  combo->SetParent(form_);
  // Six items against a limit of three, so the count has to come from DropDownCount and not from
  // the number of items.
  for (const char* item : {"a", "b", "c", "d", "e", "f"}) combo->Items()->Add(item);
  combo->SetDropDownCount(3);
  TEventCounter dropped;
  combo->OnDropDown = TNotifyEvent(&dropped, &TEventCounter::Count);
  ShowForm();
  combo->SetDroppedDown(true);
  ASSERT_TRUE(PumpUntil([&] { return combo->DroppedDown(); }));
  EXPECT_EQ(dropped.count, 1);
  RECT list{};
  ::GetClientRect(combo->ListHandle(), &list);
  const int itemHeight = combo->ItemHeight();
  ASSERT_GT(itemHeight, 0);
  // Whole rows that fit in the list. The division drops a remainder: with rows of 15 pixels, a
  // client height of 45 to 59 gives 3.
  EXPECT_EQ(list.bottom / itemHeight, 3) << "list client height " << list.bottom << ", item height " << itemHeight;
  combo->SetDroppedDown(false);
  EXPECT_EQ(combo->Height(), 21);
}

TEST_F(ControlsTest, ChoosingAnItemClicksAndChanges) {
  auto* combo = new TComboBox(form_);
  combo->SetParent(form_);
  combo->Items()->Add("one");
  combo->Items()->Add("two");
  TEventCounter clicks;
  TEventCounter changes;
  combo->OnClick = TNotifyEvent(&clicks, &TEventCounter::Count);
  combo->OnChange = TNotifyEvent(&changes, &TEventCounter::Count);
  ShowForm();
  Click(combo);  // its edit part: the focus, the list stays closed
  ASSERT_TRUE(PumpUntil([&] { return combo->Focused(); }));
  // No item is chosen yet, so the first Down selects item 0, "one".
  PressKey(VK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return clicks.count > 0; }));
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), "one");
  // At least one change is asked for, as the exact number isn't part of what is tested.
  EXPECT_GE(changes.count, 1);
}

TEST_F(ControlsTest, AProgressBarKeepsItsRangeAndPosition) {
  auto* bar = new TProgressBar(form_);
  bar->SetBounds(10, 50, 200, 16);
  // Max is set before the position because SetPosition holds the value within the range, as the
  // 9999 below shows. All of this happens before the bar has a window.
  bar->SetMax(500);
  bar->SetPosition(120);
  bar->SetParent(form_);
  ShowForm();
  EXPECT_EQ(ClassNameOf(bar->Handle()), "TProgressBar");
  EXPECT_EQ(::SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0), 120);
  // With FALSE the message answers the upper limit of the range; TRUE would answer the lower one.
  EXPECT_EQ(::SendMessageA(bar->Handle(), PBM_GETRANGE, FALSE, 0), 500);
  bar->SetStep(100);
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 220);
  bar->SetPosition(9999);
  EXPECT_EQ(bar->Position(), 500);
  bar->SetPosition(450);
  // 450 + 100 = 550 is 50 beyond the maximum of 500, so the bar goes on at 50 instead of stopping
  // at 500.
  bar->StepIt();  // past Max: round again from Min
  EXPECT_EQ(bar->Position(), 50);
  bar->RecreateWnd();
  EXPECT_EQ(::SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0), 50);
}

TEST_F(ControlsTest, ALabelSizesItselfToItsText) {
  auto* label = new TLabel(form_);
  label->SetParent(form_);
  label->SetCaption("a fairly long caption");
  const Integer longWidth = label->Width();
  label->SetCaption("short");
  EXPECT_LT(label->Width(), longWidth);
  EXPECT_GT(label->Width(), 0);
  // A negative font height measures the characters without the internal leading, so a line of text
  // is at least 30 pixels high.
  label->Font()->SetHeight(-30);
  EXPECT_GE(label->Height(), 30);
  // Turned off before SetBounds, so the width of 10 is kept when the longer caption arrives.
  label->SetAutoSize(false);
  label->SetBounds(5, 5, 10, 10);
  label->SetCaption("does not grow now");
  EXPECT_EQ(label->Width(), 10);
  EXPECT_EQ(label->Color(), form_->Color()) << "a label takes its parent's colour";
}

// A word-wrapped status line laid out while loading with no caption yet, and given one afterwards
// that fits its width: measured while still empty, it shrank to one blank's width and the caption
// later wrapped after every word.
TEST_F(ControlsTest, AWrappedLabelCaptionedAfterLoadingKeepsItsWidth) {
  TLabel* status = nullptr;
  {
    // Everything set up to Finish happens while the label counts as loading, which is the state
    // this test is about.
    TComponentLoader loader;
    status = loader.Add(new TLabel(form_));
    status->SetParent(form_);
    status->SetBounds(16, 20, 290, 40);
    status->SetWordWrap(true);
    loader.Finish();
  }
  EXPECT_EQ(status->Width(), 290) << "measured without a caption";
  status->SetCaption("Skin: tervane");
  // A label without word wrap serves as the measure: equal height means the wrapped label needed
  // one line, whatever the font.
  auto* oneLine = new TLabel(form_);
  oneLine->SetParent(form_);
  oneLine->SetCaption("Skin: tervane");
  EXPECT_EQ(status->Height(), oneLine->Height()) << "the caption wrapped in 290 pixels";
  EXPECT_EQ(status->Width(), oneLine->Width());
}

TEST_F(ControlsTest, ADoubleBufferedControlShowsWhatAPlainOneShows) {
  TPanel* panels[2];
  for (int i = 0; i < 2; ++i) {
    panels[i] = new TPanel(form_);
    // The panels lie at 10 and 160 and are 120 wide, so they don't overlap and both fit into one
    // capture.
    panels[i]->SetBounds(10 + 150 * i, 10, 120, 40);
    panels[i]->SetCaption("Caption");
    panels[i]->SetBevelInner(bvLowered);
    panels[i]->SetParent(form_);
  }
  panels[1]->SetDoubleBuffered(true);
  ShowForm();
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  const TPixels pixels = CaptureWindow(form_->Handle());
  const TRect plain = RectInWindow(form_->Handle(), panels[0]->Handle());
  const TRect buffered = RectInWindow(form_->Handle(), panels[1]->Handle());
  int differences = 0;
  // Compares the two panels pixel by pixel, each from its own top-left corner. Taking both from
  // one capture rules out differences between two moments.
  for (Integer y = 0; y < plain.Height(); ++y)
    for (Integer x = 0; x < plain.Width(); ++x)
      if (pixels.At(plain.Left + x, plain.Top + y) != pixels.At(buffered.Left + x, buffered.Top + y)) ++differences;
  EXPECT_EQ(differences, 0);
  // Two blank panels would also be equal; this makes sure that caption and bevel were painted.
  EXPECT_GT(CountPixelsUnlike(pixels, buffered, ColorToRGB(clBtnFace)), 20) << "nothing painted";
}

TEST_F(ControlsTest, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
  // Created first, so it comes first in the tab order and gets the focus. The keys then go to the
  // edit, and the form has to pass them to the buttons.
  auto* edit = new TEdit(form_);
  edit->SetParent(form_);
  auto* ok = new TButton(form_);
  ok->SetBounds(10, 40, 75, 25);
  ok->SetDefault(true);
  ok->SetParent(form_);
  auto* cancel = new TButton(form_);
  cancel->SetBounds(100, 40, 75, 25);
  cancel->SetCancel(true);
  cancel->SetParent(form_);
  TEventCounter okClicks;
  TEventCounter cancelClicks;
  ok->OnClick = TNotifyEvent(&okClicks, &TEventCounter::Count);
  cancel->OnClick = TNotifyEvent(&cancelClicks, &TEventCounter::Count);
  ShowForm();
  ASSERT_TRUE(PumpUntil([&] { return edit->Focused(); }));
  EXPECT_EQ(ClassNameOf(ok->Handle()), "TButton");
  EXPECT_TRUE(::GetWindowLongPtrA(ok->Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return okClicks.count == 1; }));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return cancelClicks.count == 1; }));
  // Escape must not click the default button as well, and neither key may take the focus from the
  // edit.
  EXPECT_EQ(okClicks.count, 1);
  EXPECT_TRUE(edit->Focused());
}

}  // namespace
}  // namespace tervane::test
