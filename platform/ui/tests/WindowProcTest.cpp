// The WindowProc hook: a replacement sees every message of the control, those sent with Perform
// and the library's notifications included, at the moments the skinning code expects; it can be
// put back; and RecreateWnd keeps the control's text, colour and hook. And the test programs' own
// watch over access violations inside window procedures, which Wine passes over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "cmake/AccessFaults.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/UtilWindow.h"

namespace tervane::test {
namespace {

// Records every message and passes it on to the procedure it replaced.
class TSpy : public TObject {
 public:
  explicit TSpy(TControl& control) : control_(control), saved_(control.WindowProc()) {
    control.SetWindowProc(TWndMethod(this, &TSpy::WndProc));
  }
  ~TSpy() override {
    if (control_.WindowProc() == TWndMethod(this, &TSpy::WndProc)) Restore();
  }
  void Restore() { control_.SetWindowProc(saved_); }
  TWndMethod Saved() const { return saved_; }

  void WndProc(TMessage& message) {
    messages.push_back(message);
    if (message.Msg == WM_SHOWWINDOW && message.WParam) shownWhileVisible = ::IsWindowVisible(handleOf());
    if (message.Msg == CM_SHOWINGCHANGED) visibleAtShowingChanged = ::IsWindowVisible(handleOf()) != FALSE;
    saved_(message);
  }

  bool Saw(Cardinal msg) const { return IndexOf(msg) >= 0; }
  std::ptrdiff_t IndexOf(Cardinal msg) const {
    auto it = std::find_if(messages.begin(), messages.end(), [msg](const TMessage& m) { return m.Msg == msg; });
    return it == messages.end() ? -1 : it - messages.begin();
  }
  const TMessage* Find(Cardinal msg) const {
    auto it = std::find_if(messages.begin(), messages.end(), [msg](const TMessage& m) { return m.Msg == msg; });
    return it == messages.end() ? nullptr : &*it;
  }

  std::vector<TMessage> messages;
  bool visibleAtShowingChanged = true;
  BOOL shownWhileVisible = FALSE;

 private:
  HWND handleOf() const {
    auto* windowed = dynamic_cast<TWinControl*>(&control_);
    return windowed && windowed->HandleAllocated() ? windowed->Handle() : nullptr;
  }

  TControl& control_;
  TWndMethod saved_;
};

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 300, 200);
    panel_ = new TPanel(form_);
    panel_->SetBounds(10, 10, 200, 100);
    panel_->SetParent(form_);
    edit_ = new TEdit(form_);
    edit_->SetBounds(10, 10, 150, 21);
    edit_->SetParent(panel_);
  }
  void TearDown() override { FreeComponent(form_); }

  TForm* form_ = nullptr;
  TPanel* panel_ = nullptr;
  TEdit* edit_ = nullptr;
};

TEST_F(WindowProcTest, AHookInstalledBeforeTheWindowSeesShowingChangedBeforeTheWindowIsShown) {
  EXPECT_FALSE(form_->HandleAllocated());
  TSpy spy(*form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  const auto showingChanged = spy.IndexOf(CM_SHOWINGCHANGED);
  const auto showWindow = spy.IndexOf(WM_SHOWWINDOW);
  ASSERT_GE(showingChanged, 0);
  ASSERT_GE(showWindow, 0);
  EXPECT_LT(showingChanged, showWindow);
  EXPECT_FALSE(spy.visibleAtShowingChanged) << "the window was visible before CM_SHOWINGCHANGED";
  // The window's creation went through the hook too.
  EXPECT_TRUE(spy.Saw(WM_CREATE));
  EXPECT_TRUE(spy.Saw(WM_NCCREATE));
}

TEST_F(WindowProcTest, AHookSeesWindowMessagesPerformAndNotifications) {
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(edit_->Handle()) != FALSE; }));
  TSpy spy(*edit_);

  // Perform goes through the hook, and the hook's result comes back.
  edit_->Perform(0x8123, 11, 22);
  const TMessage* performed = spy.Find(0x8123);
  ASSERT_NE(performed, nullptr);
  EXPECT_EQ(performed->WParam, 11u);
  EXPECT_EQ(performed->LParam, 22);
  // A message sent to the window arrives there too.
  ::SendMessageA(edit_->Handle(), WM_USER + 7, 1, 2);
  EXPECT_TRUE(spy.Saw(WM_USER + 7));

  edit_->SetEnabled(false);
  EXPECT_TRUE(spy.Saw(CM_ENABLEDCHANGED));
  EXPECT_FALSE(::IsWindowEnabled(edit_->Handle()));
  edit_->SetEnabled(true);
  edit_->SetColor(clYellow);
  EXPECT_TRUE(spy.Saw(CM_COLORCHANGED));
  edit_->SetText("abc");
  EXPECT_TRUE(spy.Saw(CM_TEXTCHANGED));
  EXPECT_TRUE(spy.Saw(WM_SETTEXT));

  ::PostMessageA(edit_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(PumpUntil([&] { return spy.Saw(CM_MOUSEENTER); }));
  EXPECT_LT(spy.IndexOf(WM_MOUSEMOVE), spy.IndexOf(CM_MOUSEENTER));
  ::PostMessageA(edit_->Handle(), WM_MOUSELEAVE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return spy.Saw(CM_MOUSELEAVE); }));
  EXPECT_EQ(spy.Find(CM_MOUSELEAVE)->LParam, reinterpret_cast<NativeInt>(edit_));

  edit_->SetVisible(false);
  EXPECT_TRUE(spy.Saw(CM_VISIBLECHANGED));
  EXPECT_EQ(spy.Find(CM_VISIBLECHANGED)->WParam, 0u);
  EXPECT_TRUE(spy.Saw(CM_SHOWINGCHANGED));
  EXPECT_FALSE(::IsWindowVisible(edit_->Handle()));

  // Put back, the hook hears nothing more.
  spy.Restore();
  EXPECT_TRUE(edit_->WindowProc() == spy.Saved());
  const std::size_t seen = spy.messages.size();
  edit_->Perform(0x8124);
  ::SendMessageA(edit_->Handle(), WM_USER + 8, 0, 0);
  EXPECT_EQ(spy.messages.size(), seen);
}

TEST_F(WindowProcTest, AParentHearsOfItsChildrenComingAndGoing) {
  TSpy spy(*panel_);
  auto* extra = new TEdit(form_);
  extra->SetParent(panel_);
  // Inserting: CM_CONTROLLISTCHANGING, then CM_CONTROLLISTCHANGE, both before the child is in.
  const std::ptrdiff_t changing = spy.IndexOf(CM_CONTROLLISTCHANGING);
  const std::ptrdiff_t change = spy.IndexOf(CM_CONTROLLISTCHANGE);
  ASSERT_GE(changing, 0);
  ASSERT_GE(change, 0);
  EXPECT_LT(changing, change);
  for (std::ptrdiff_t index : {changing, change}) {
    EXPECT_EQ(spy.messages[static_cast<std::size_t>(index)].WParam, reinterpret_cast<NativeUInt>(extra));
    EXPECT_EQ(spy.messages[static_cast<std::size_t>(index)].LParam, 1);
  }
  EXPECT_LT(change, spy.IndexOf(CM_CONTROLCHANGE));
  spy.messages.clear();
  delete extra;
  // Removing: CM_CONTROLLISTCHANGING first, CM_CONTROLLISTCHANGE once the child is out.
  const std::ptrdiff_t removing = spy.IndexOf(CM_CONTROLLISTCHANGING);
  const std::ptrdiff_t removed = spy.IndexOf(CM_CONTROLLISTCHANGE);
  ASSERT_GE(removing, 0);
  ASSERT_GE(removed, 0);
  EXPECT_LT(removing, spy.IndexOf(CM_CONTROLCHANGE));
  EXPECT_LT(spy.IndexOf(CM_CONTROLCHANGE), removed);
  EXPECT_EQ(spy.messages[static_cast<std::size_t>(removing)].LParam, 0);
  EXPECT_EQ(spy.messages[static_cast<std::size_t>(removed)].LParam, 0);
}

TEST_F(WindowProcTest, RecreateWndKeepsTextColourAndTheHook) {
  const char text[] = "\xBA\xB9\xBF\xF8 \xBD\xC3\xC7\xE8";  // 복원 시험
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(edit_->Handle()) != FALSE; }));
  edit_->SetText(text);
  edit_->SetColor(clYellow);
  TSpy spy(*edit_);
  const TWndMethod hook = edit_->WindowProc();
  HWND before = edit_->Handle();

  edit_->RecreateWnd();
  EXPECT_TRUE(spy.Saw(CM_RECREATEWND));
  HWND after = edit_->Handle();
  EXPECT_FALSE(SameWindow(after, before));
  EXPECT_FALSE(::IsWindow(before));
  EXPECT_TRUE(::IsWindowVisible(after));
  EXPECT_EQ(WindowText(after), text);
  EXPECT_EQ(edit_->Text(), text);
  EXPECT_EQ(ClassNameOf(after), "TEdit");
  EXPECT_EQ(TWinControl::FindControl(after), edit_);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(after, GWLP_WNDPROC)),
            TWinControl::StandardWindowProcedure());
  EXPECT_TRUE(edit_->WindowProc() == hook);
  spy.messages.clear();
  ::SendMessageA(after, WM_USER + 9, 0, 0);
  EXPECT_TRUE(spy.Saw(WM_USER + 9));

  // The edit answers its colour to the parent's colour query, as before.
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::SendMessageA(panel_->Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(after));
  EXPECT_EQ(::GetBkColor(dc), ColorToRGB(clYellow));
  ::DeleteDC(dc);
  EXPECT_TRUE(spy.Saw(CN_CTLCOLOREDIT));
}

TEST_F(WindowProcTest, RecreatingAFormKeepsItsCaptionSizeChildrenAndHook) {
  form_->SetBorderStyle(bsSingle);
  form_->SetCaption("\xBA\xB9\xBF\xF8");  // 복원
  form_->SetClientWidth(280);
  form_->SetClientHeight(150);
  TSpy spy(*form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(edit_->Handle()) != FALSE; }));
  edit_->SetText("inside");
  HWND formBefore = form_->Handle();
  HWND editBefore = edit_->Handle();
  spy.messages.clear();

  form_->RecreateWnd();
  EXPECT_FALSE(SameWindow(form_->Handle(), formBefore));
  EXPECT_FALSE(SameWindow(edit_->Handle(), editBefore));
  EXPECT_TRUE(::IsWindowVisible(form_->Handle()));
  EXPECT_TRUE(::IsWindowVisible(edit_->Handle()));
  EXPECT_TRUE(SameWindow(::GetParent(edit_->Handle()), panel_->Handle()));
  EXPECT_EQ(WindowText(form_->Handle()), "\xBA\xB9\xBF\xF8");
  EXPECT_EQ(WindowText(edit_->Handle()), "inside");
  RECT client{};
  ::GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(client.right, 280);
  EXPECT_EQ(client.bottom, 150);
  EXPECT_TRUE(spy.Saw(CM_RECREATEWND));
  EXPECT_TRUE(spy.Saw(WM_NCCREATE)) << "the new window's creation went through the hook";
  EXPECT_LT(spy.IndexOf(CM_SHOWINGCHANGED), spy.IndexOf(WM_SHOWWINDOW));
}

TEST_F(WindowProcTest, AWindowDestroyedFromOutsideIsMadeAgainOnDemand) {
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(edit_->Handle()) != FALSE; }));
  HWND old = edit_->Handle();
  form_->Hide();
  ::DestroyWindow(form_->Handle());
  // The objects let go of the windows the system destroyed.
  EXPECT_FALSE(form_->HandleAllocated());
  EXPECT_FALSE(edit_->HandleAllocated());
  EXPECT_FALSE(::IsWindow(old));
  EXPECT_EQ(TWinControl::FindControl(old), nullptr);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return edit_->HandleAllocated() && ::IsWindowVisible(edit_->Handle()); }));
  EXPECT_TRUE(SameWindow(::GetParent(edit_->Handle()), panel_->Handle()));
}

// A hidden window whose procedure, once armed, reads an address nothing is mapped at when it is
// told of a change of its place.
class TFaultingWindow : public TObject {
 public:
  HWND Handle() const { return window_.Handle(); }
  void Arm() { armed_ = true; }
  bool Faulted() const { return faulted_; }

 private:
  void WndProc(TMessage& message) {
    if (message.Msg == WM_WINDOWPOSCHANGING && armed_) {
      armed_ = false;
      faulted_ = true;
      message.Result = *reinterpret_cast<volatile const int*>(std::uintptr_t{16});
    } else {
      window_.Default(message);
    }
  }

  bool armed_ = false;
  bool faulted_ = false;
  TUtilWindow window_{TWndMethod(this, &TFaultingWindow::WndProc)};
};

// A message the system sends on its own (the place changing): Wine passes over the fault, the
// call returns and the program goes on, so only the count the test program's main keeps (and
// fails a test on) shows it. (A message this thread sends itself is not passed over: the program
// ends, as it should.)
TEST(AccessFaultWatch, CountsAFaultInsideAWindowProcedureThatTheSystemPassesOver) {
  TFaultingWindow window;
  testing_support::TakeAccessFaults();

  window.Arm();
  ::SetWindowPos(window.Handle(), nullptr, 10, 10, 20, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  const int faults = testing_support::TakeAccessFaults();

  EXPECT_TRUE(window.Faulted());
  EXPECT_EQ(faults, 1);
}

}  // namespace
}  // namespace tervane::test
