// The logon form's layout as real windows: window classes, rectangles, painted pixels, tab order;
// then the keyboard: Tab and Enter move the focus, OnKeyPress changes and swallows keys, OnEnter and
// OnExit fire in order, the password edit masks, SelectAll selects.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/ui/tests/LogonTestForm.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

class LogonFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TLogonTestForm>(nullptr);
  }
  void TearDown() override { FreeComponent(form_); }

  void ShowAndFocus() {
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); })) << "the active control did not get the focus";
  }

  TControl* Control(const char* name) { return dynamic_cast<TControl*>(form_->FindComponent(name)); }

  TLogonTestForm* form_ = nullptr;
};

TEST_F(LogonFormTest, ControlsAreWindowsOfTheirClassesAtTheirPlaces) {
  // The window is made when needed, not before.
  EXPECT_FALSE(form_->HandleAllocated());
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(ClassNameOf(form_->Handle()), "TLogonTestForm");
  EXPECT_EQ(WindowText(form_->Handle()), text::kCaption);
  RECT client{};
  ::GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(client.right, 340);
  EXPECT_EQ(client.bottom, 184);
  // Single border with system menu and minimise only, stay-on-top, centred.
  const LONG_PTR style = ::GetWindowLongPtrA(form_->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(::GetWindowLongPtrA(form_->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT window{};
  ::GetWindowRect(form_->Handle(), &window);
  EXPECT_NEAR((window.left + window.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  for (const TExpectedBounds& expected : kLogonLayout) {
    SCOPED_TRACE(expected.Name);
    TControl* control = Control(expected.Name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->BoundsRect(), expected.Bounds);
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!expected.ClassName) {
      EXPECT_EQ(windowed, nullptr) << "graphic controls have no window";
      continue;
    }
    ASSERT_NE(windowed, nullptr);
    ASSERT_TRUE(windowed->HandleAllocated());
    EXPECT_EQ(ClassNameOf(windowed->Handle()), expected.ClassName);
    RECT rect{};
    ::GetWindowRect(windowed->Handle(), &rect);
    ::MapWindowPoints(nullptr, ::GetParent(windowed->Handle()), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(FromRECT(rect), expected.Bounds);
    EXPECT_EQ(TWinControl::FindControl(windowed->Handle()), windowed);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(windowed->Handle(), GWLP_WNDPROC)),
              TWinControl::StandardWindowProcedure());
  }
  // The system classes under our superclasses answer as themselves.
  EXPECT_EQ(::SendMessageA(form_->EdtPass->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(::SendMessageA(form_->CmbName->Handle(), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(WindowText(form_->Edit1->Handle()), "C:\\TERVANE");
  EXPECT_FALSE(::IsWindowEnabled(form_->Edit1->Handle()));
  // The edit the form shows on top of EdtLoginName lies above it.
  EXPECT_TRUE(SameWindow(::GetWindow(form_->Edit1->Handle(), GW_HWNDNEXT), form_->EdtLoginName->Handle()));
}

TEST_F(LogonFormTest, EveryControlPaintsSomethingBesidesItsBackground) {
  ShowAndFocus();
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  const TPixels pixels = CaptureWindow(form_->Handle());
  SaveScreenshot("logon-form");

  RECT window{};
  ::GetWindowRect(form_->Handle(), &window);
  for (const TExpectedBounds& expected : kLogonLayout) {
    SCOPED_TRACE(expected.Name);
    TControl* control = Control(expected.Name);
    const TPoint topLeft = control->Parent()->ClientToScreen(control->BoundsRect().TopLeft());
    TRect rect = Bounds(topLeft.X - window.left, topLeft.Y - window.top, control->Width(), control->Height());
    // The background of a graphic control is its parent's.
    const TColor background = dynamic_cast<TWinControl*>(control) ? control->Color() : control->Parent()->Color();
    EXPECT_GT(CountPixelsUnlike(pixels, rect, ColorToRGB(background)), 10);
  }
  // The panels and the disabled edit fill their own colours.
  for (TWinControl* control :
       std::initializer_list<TWinControl*>{form_->Panel1, form_->Panel2, form_->Panel6, form_->Edit1}) {
    SCOPED_TRACE(control->Name());
    const TRect rect = RectInWindow(form_->Handle(), control->Handle());
    const int area = rect.Width() * rect.Height();
    EXPECT_GT(area - CountPixelsUnlike(pixels, rect, ColorToRGB(control->Color())), area / 3);
  }
}

TEST_F(LogonFormTest, TabOrderFollowsTheStoredOrder) {
  EXPECT_EQ(form_->EdtLoginName->TabOrder(), 0);
  EXPECT_EQ(form_->CmbName->TabOrder(), 1);
  EXPECT_EQ(form_->EdtPass->TabOrder(), 2);
  EXPECT_EQ(form_->Panel2->TabOrder(), 3);
  EXPECT_EQ(form_->Edit1->TabOrder(), 8);
  std::vector<TWinControl*> order;
  form_->GetTabOrderList(order);
  std::vector<TWinControl*> focusable;
  for (TWinControl* control : order)
    if (control->TabStop()) focusable.push_back(control);
  const std::vector<TWinControl*> expected{form_->EdtLoginName, form_->CmbName, form_->EdtPass, form_->Edit1};
  EXPECT_EQ(focusable, expected);
  // Tab skips the disabled edit and the panels, and wraps round.
  EXPECT_EQ(form_->FindNextControl(form_->CmbName, true, true, false), form_->EdtPass);
  EXPECT_EQ(form_->FindNextControl(form_->EdtPass, true, true, false), form_->EdtLoginName);
  EXPECT_EQ(form_->FindNextControl(form_->EdtLoginName, false, true, false), form_->EdtPass);
}

TEST_F(LogonFormTest, TabAndEnterMoveTheFocusInTabOrder) {
  ShowAndFocus();
  form_->FocusLog.clear();
  PressKey(VK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  PressKey(VK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtLoginName->Focused(); }));
  // Enter in EdtLoginName and in the combo box goes on to the next control (their OnKeyPress).
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); }));
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  const std::vector<std::string> expected{"exit:CmbName",      "enter:EdtPass", "exit:EdtPass", "enter:EdtLoginName",
                                          "exit:EdtLoginName", "enter:CmbName", "exit:CmbName", "enter:EdtPass"};
  EXPECT_EQ(form_->FocusLog, expected);
  EXPECT_EQ(form_->ActiveControl(), form_->EdtPass);
}

TEST_F(LogonFormTest, KeyPressCanChangeAndSwallowKeys) {
  ShowAndFocus();
  // EdtPass swallows Enter and runs the login; the other keys reach the edit, masked.
  Click(form_->EdtPass);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  TypeText("1234");
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return form_->LoginRuns == 1; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(form_->EdtPass->Text(), "1234");
  EXPECT_EQ(form_->LoginRuns, 1);
  EXPECT_TRUE(::GetWindowLongPtrA(form_->EdtPass->Handle(), GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(::SendMessageA(form_->EdtPass->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  // SelectAll selects the whole text.
  form_->EdtPass->SetSelStart(2);
  EXPECT_EQ(form_->EdtPass->SelLength(), 0);
  form_->EdtPass->SelectAll();
  EXPECT_EQ(form_->EdtPass->SelStart(), 0);
  EXPECT_EQ(form_->EdtPass->SelLength(), 4);
  EXPECT_EQ(form_->EdtPass->SelText(), "1234");
}

// The pixels of a control's window as they are on screen now.
std::vector<COLORREF> PixelsOf(TWinControl& control) {
  ::RedrawWindow(control.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const TPixels pixels = CaptureWindow(control.Handle());
  std::vector<COLORREF> result;
  for (Integer y = 0; y < pixels.Height; ++y)
    for (Integer x = 0; x < pixels.Width; ++x) result.push_back(pixels.At(x, y));
  return result;
}

TEST_F(LogonFormTest, ThePasswordEditShowsStarsForItsText) {
  ShowAndFocus();
  form_->EdtPass->SetText("1234");
  // Unfocused, so neither caret nor selection is drawn.
  ASSERT_TRUE(form_->CmbName->Focused());
  const std::vector<COLORREF> masked = PixelsOf(*form_->EdtPass);
  form_->EdtPass->SetPasswordChar(0);
  const std::vector<COLORREF> plain = PixelsOf(*form_->EdtPass);
  form_->EdtPass->SetText("****");
  const std::vector<COLORREF> stars = PixelsOf(*form_->EdtPass);
  EXPECT_EQ(form_->EdtPass->Text(), "****");
  EXPECT_NE(masked, plain) << "the password was drawn as typed";
  EXPECT_EQ(masked, stars) << "the password is not drawn as stars";
}

class KeyChanger : public TObject {
 public:
  void KeyPress(TObject*, char& key) {
    if (key == 'a') key = 'b';
    if (key == 'x') key = 0;
  }
};

TEST_F(LogonFormTest, AChangedKeyIsTheOneTyped) {
  ShowAndFocus();
  KeyChanger changer;
  form_->EdtLoginName->OnKeyPress = TKeyPressEvent(&changer, &KeyChanger::KeyPress);
  Click(form_->EdtLoginName);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtLoginName->Focused(); }));
  TypeText("axc");
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtLoginName->Text().size() >= 2; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(form_->EdtLoginName->Text(), "bc");
}

TEST_F(LogonFormTest, AFlatSpeedButtonClicksAndShowsWhenTheMouseIsOver) {
  ShowAndFocus();
  EXPECT_FALSE(form_->BBOK->MouseInControl());
  MoveTo(ScreenCenterOf(form_->BBOK));
  ASSERT_TRUE(PumpUntil([&] { return form_->BBOK->MouseInControl(); }));
  LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return form_->BBOK->State() == bsDown; }));
  LeftButton(false);
  ASSERT_TRUE(PumpUntil([&] { return form_->LoginClicks == 1; }));
  EXPECT_EQ(form_->BBOK->State(), bsUp);
  // Above its panel: the panel hears that the pointer left it.
  MoveTo(ScreenPointOf(form_->BBOK, {form_->BBOK->Width() / 2, -20}));
  ASSERT_TRUE(PumpUntil([&] { return !form_->BBOK->MouseInControl(); }));
}

// Moves the focus to another control the first time the control it is set to is left.
class FocusMover : public TObject {
 public:
  explicit FocusMover(TWinControl* target) : target_(target) {}
  void Exit(TObject*) {
    if (moves_++ == 0) target_->SetFocus();
  }

 private:
  TWinControl* target_;
  int moves_ = 0;
};

// A handler that moves the focus while the focus is on its way elsewhere wins: the control the
// user clicked neither keeps the keys nor believes it has the focus, so a later click on it takes
// the focus again.
TEST_F(LogonFormTest, AFocusMovedByAnExitHandlerIsWhereKeysGo) {
  ShowAndFocus();
  FocusMover mover(form_->EdtLoginName);
  form_->CmbName->OnExit = TNotifyEvent(&mover, &FocusMover::Exit);
  Click(form_->EdtPass);
  EXPECT_TRUE(PumpUntil([&] { return form_->EdtLoginName->Focused(); }));
  EXPECT_EQ(form_->ActiveControl(), form_->EdtLoginName);
  TypeText("ab");
  EXPECT_EQ(form_->EdtLoginName->Text(), "ab");
  EXPECT_EQ(form_->EdtPass->Text(), "");

  Click(form_->EdtPass);
  EXPECT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); })) << "the clicked edit did not take the focus";
  EXPECT_EQ(form_->ActiveControl(), form_->EdtPass);
  TypeText("12");
  EXPECT_EQ(form_->EdtPass->Text(), "12");
  EXPECT_EQ(form_->EdtLoginName->Text(), "ab");
}

// Processes this thread's messages until the mouse button is up, as an exit handler does that
// waits for something while processing messages: the release of the click that moved the focus is
// handled inside it.
class ReleaseTaker : public TObject {
 public:
  void Exit(TObject*) { took_ = PumpUntil([] { return ::GetKeyState(VK_LBUTTON) >= 0; }); }
  bool Took() const { return took_; }

 private:
  bool took_ = false;
};

// The click into the password edit leaves the shop list, whose exit handler takes the click's
// release: the edit keeps no hold of the mouse afterwards, and the next click reaches the login
// button.
TEST_F(LogonFormTest, AClickWhoseReleaseAnExitHandlerTookLeavesTheMouseFree) {
  ShowAndFocus();
  ReleaseTaker taker;
  form_->CmbName->OnExit = TNotifyEvent(&taker, &ReleaseTaker::Exit);
  Click(form_->EdtPass);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  ASSERT_TRUE(taker.Took()) << "the exit handler did not see the release";
  EXPECT_EQ(::GetCapture(), nullptr) << "the mouse is held by " << ClassNameOf(::GetCapture());
  Click(form_->BBOK);
  EXPECT_TRUE(PumpUntil([&] { return form_->LoginClicks == 1; })) << "the click on the login button was lost";
}

// Controls that want the arrow keys keep them: the combo box changes its choice, an edit moves
// its caret; the form does not take them to move the focus.
TEST_F(LogonFormTest, ArrowKeysStayWithTheControlsThatWantThem) {
  ShowAndFocus();
  form_->CmbName->SetItemIndex(0);
  PressKey(VK_DOWN);
  EXPECT_TRUE(form_->CmbName->Focused());
  EXPECT_EQ(form_->CmbName->ItemIndex(), 1);
  EXPECT_EQ(form_->CmbName->Text(), text::kShop2);
  PressKey(VK_UP);
  EXPECT_TRUE(form_->CmbName->Focused());
  EXPECT_EQ(form_->CmbName->ItemIndex(), 0);

  Click(form_->EdtLoginName);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtLoginName->Focused(); }));
  TypeText("abc");
  PressKeys({VK_LEFT, VK_LEFT});
  EXPECT_TRUE(form_->EdtLoginName->Focused());
  EXPECT_EQ(form_->EdtLoginName->SelStart(), 1);
  PressKey(VK_DOWN);
  EXPECT_TRUE(form_->EdtLoginName->Focused());
}

// The rows of the combo box's list reach past the font's glyph box (Hangul glyphs fill the cell
// of ascent and descent that the system makes a row of, so rows of that height touch).
TEST_F(LogonFormTest, ComboBoxRowsFollowTheFont) {
  ShowAndFocus();
  for (Integer height : {-13, -16, -24}) {
    SCOPED_TRACE(height);
    form_->CmbName->Font()->SetHeight(height);
    HWND list = form_->CmbName->ListHandle();
    HDC dc = ::GetDC(list);
    HGDIOBJ previous = ::SelectObject(dc, form_->CmbName->Font()->Handle());
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    OUTLINETEXTMETRICA outline{};
    outline.otmSize = sizeof outline;
    ASSERT_NE(::GetOutlineTextMetricsA(dc, sizeof outline, &outline), 0u);
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
    const LRESULT rows = ::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    EXPECT_EQ(form_->CmbName->ItemHeight(), rows);
    EXPECT_GT(rows, metrics.tmHeight);
    EXPECT_GT(rows, outline.otmrcFontBox.top - outline.otmrcFontBox.bottom + 1);
  }
}

}  // namespace
}  // namespace tervane::test
