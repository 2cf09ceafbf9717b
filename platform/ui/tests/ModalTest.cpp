// Modal loops: the library's message form, the system message box of the exception display, and
// work that must reach the main thread while one runs (window timers, Synchronize), also inside the
// system's move loop. A watcher thread finds the modal window and answers it.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "platform/core/ApplicationException.h"
#include "platform/system/Threads.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Timer.h"

namespace tervane::test {
namespace {

// What a message box shows: its window text and the non-empty texts of its Static children. The
// watcher thread fills it without a lock, and the tests read it only after the watcher's scope has
// closed.
struct TBoxContents {
  std::string Caption;
  std::vector<std::string> Texts;
};

// The data value is the address of the TBoxContents on ReadMessageBox's stack. That holds because
// EnumChildWindows calls back before it returns.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM data) {
  if (ClassNameOf(child) == "Static") {
    const std::string text = WindowText(child);
    // A Static that holds only an icon has no text and would add an empty entry.
    if (!text.empty()) reinterpret_cast<TBoxContents*>(data)->Texts.push_back(text);
  }
  // FALSE would end the enumeration at the first child.
  return TRUE;
}

TBoxContents ReadMessageBox(HWND box) {
  TBoxContents contents;
  contents.Caption = WindowText(box);
  ::EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&contents));
  return contents;
}

// Last resort of a watcher that did not find its window: close whatever modal window is open, so a
// failing test fails instead of hanging.
void CloseModalWindows() {
  // #32770 is the window class of the system's dialogs, message boxes included. WM_CLOSE is
  // posted, so the watcher does not wait for the thread that owns the window.
  for (const char* name : {"#32770", "TMessageForm"})
    if (HWND window = FindProcessWindow(name)) ::PostMessageA(window, WM_CLOSE, 0, 0);
}

// An OnTimer target. The count is atomic because the main thread raises it while a watcher reads
// it.
class TCounter : public TObject {
 public:
  void Tick(TObject*) { ++ticks; }
  std::atomic<int> ticks{0};
};

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override { ParkCursor(); }
};

TEST_F(ModalTest, ShowMessageShowsAMessageFormWithAButton) {
  std::string formCaption;
  std::string buttonClass;
  std::string buttonText;
  bool found = false;
  bool closed = false;
  {
    // ShowMessage returns only once the form is closed, so another thread has to find the form and
    // answer it. The outcomes go into locals that are checked after the scope.
    TWatcher watcher([&] {
      HWND dialog = nullptr;
      // The condition stores the handle as it tests it, so dialog is set once the wait succeeds.
      if (!WaitUntil([&] { return (dialog = FindProcessWindow("TMessageForm")) != nullptr; })) {
        CloseModalWindows();
        return;
      }
      // Without a title to match, this takes the first direct child of class TButton, whatever its
      // caption.
      HWND button = ::FindWindowExA(dialog, nullptr, "TButton", nullptr);
      found = button != nullptr;
      formCaption = WindowText(dialog);
      WatchedInput()->Painted(dialog);
      SaveScreenshot("message-form");
      if (button) {
        buttonClass = ClassNameOf(button);
        buttonText = WindowText(button);
        closed = ClickToClose(ScreenCenterOf(button), dialog);
      } else {
        ::PostMessageA(dialog, WM_CLOSE, 0, 0);
      }
    });
    ShowMessage("\xBD\xC7\xC6\xD0\xC7\xDF\xBD\xC0\xB4\xCF\xB4\xD9");  // 실패했습니다
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(closed) << "a click on the button did not close the message";
  EXPECT_EQ(formCaption, Application->Title());
  EXPECT_EQ(buttonClass, "TButton");
  EXPECT_EQ(buttonText, "OK");
}

// A program in another language names the buttons in it; the width follows the caption.
TEST_F(ModalTest, AMessageDialogsButtonsTakeTheCaptionsTheProgramSets) {
  // The captions are shared by the whole program, so the old one is kept and put back as soon as
  // the dialog exists. The dialog made in between keeps the caption it was built with.
  const AnsiString previous = MsgDlgButtonCaption(mbOK);
  SetMsgDlgButtonCaption(mbOK, "\xC8\xAE\xC0\xCE");  // 확인
  std::unique_ptr<TForm> dialog = CreateMessageDialog("text", mtCustom, {mbOK});
  SetMsgDlgButtonCaption(mbOK, previous);
  // The button is looked up by its component name, which stays "OK" whatever caption it shows.
  auto* ok = dynamic_cast<TButton*>(dialog->FindComponent("OK"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Caption(), "\xC8\xAE\xC0\xCE");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_EQ(MsgDlgButtonCaption(mbOK), "OK");
  // A second dialog shows that the restored caption is used again for new buttons.
  std::unique_ptr<TForm> english = CreateMessageDialog("text", mtCustom, {mbOK});
  EXPECT_EQ(dynamic_cast<TButton*>(english->FindComponent("OK"))->Caption(), "OK");
}

TEST_F(ModalTest, AMessageDialogHoldsTheTextAndItsButtons) {
  // The dialog is created but not shown, so this test needs no watcher.
  std::unique_ptr<TForm> dialog = CreateMessageDialog("Continue?", mtConfirmation, mbYesNoCancel);
  EXPECT_STREQ(dialog->ClassName(), "TMessageForm");
  auto* message = static_cast<TMessageForm*>(dialog.get())->MessageLabel();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Caption(), "Continue?");
  auto* yes = dynamic_cast<TButton*>(dialog->FindComponent("Yes"));
  auto* no = dynamic_cast<TButton*>(dialog->FindComponent("No"));
  auto* cancel = dynamic_cast<TButton*>(dialog->FindComponent("Cancel"));
  ASSERT_TRUE(yes && no && cancel);
  EXPECT_TRUE(yes->Default());
  // With a Cancel button present, that one takes Escape and No does not. The next test has only
  // Yes and No, and there Escape has to give mrNo.
  EXPECT_TRUE(cancel->Cancel());
  EXPECT_FALSE(no->Cancel());
  EXPECT_EQ(yes->ModalResult(), mrYes);
  EXPECT_EQ(dialog->ActiveControl(), yes);
  EXPECT_LT(yes->Left(), no->Left());
  EXPECT_LT(no->Left(), cancel->Left());
  EXPECT_EQ(dialog->BorderStyle(), bsDialog);
}

TEST_F(ModalTest, EscapeAnswersTheCancelButtonOfAModalDialog) {
  TWatcher watcher([] {
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = FindProcessWindow("TMessageForm")) != nullptr; })) {
      CloseModalWindows();
      return;
    }
    // Typed where the box's focus is, as a user would press it.
    PressKey(VK_ESCAPE);
  });
  // MessageDlg blocks this thread until the watcher's Escape closes the form, then returns the
  // modal result of the button that was answered.
  EXPECT_EQ(MessageDlg("Stop?", mtWarning, mbYesNo), mrNo);
}

// Event handlers for the exception tests: two that raise, one that counts, and one that keeps the
// message an exception handler was given. Forms and Application hold pointers to it, so they must
// let go before it leaves the stack.
class TThrower : public TObject {
 public:
  void KeyPress(TObject*, char&) {
    throw Exception("\xBD\xC7\xC6\xD0\xC7\xDF\xBD\xC0\xB4\xCF\xB4\xD9");  // 실패했습니다
  }
  void Exit(TObject*) { throw Exception("cannot leave"); }
  void Enter(TObject*) { ++entered; }
  void Report(TObject*, const Exception& error) { reported = error.Message(); }
  int entered = 0;
  AnsiString reported;
};

TEST_F(ModalTest, AnExceptionInAHandlerIsShownInASystemMessageBox) {
  auto* form = NewForm<TForm>(nullptr);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  TThrower thrower;
  edit->OnKeyPress = TKeyPressEvent(&thrower, &TThrower::KeyPress);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return edit->Focused(); }));
  // A click on the edit: the keyboard goes to it.
  auto clickIntoTheEdit = [&] {
    // Needed before each typed key, since the box takes the foreground away from the form in
    // between.
    Click(edit);
    return PumpUntil([&] { return ::GetForegroundWindow() == form->Handle() && edit->Focused(); });
  };
  ASSERT_TRUE(clickIntoTheEdit()) << "the click did not bring the keyboard to the edit";

  TBoxContents contents;
  bool closedByClick = false;
  {
    // The key's handling runs the box's loop, which takes the watcher's click on OK.
    TWatcher watcher([&] {
      HWND box = nullptr;
      // The answer is a click at a screen position, so the box must be visible and not merely
      // created.
      if (WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr && ::IsWindowVisible(box); })) {
        contents = ReadMessageBox(box);
        WatchedInput()->Painted(box);
        SaveScreenshot("exception-box");
        closedByClick = ClickToClose(ScreenCenterOf(::GetDlgItem(box, IDOK)), box);
      }
    });
    TypeText("x");
  }
  EXPECT_TRUE(closedByClick) << "a click on OK did not close the box";
  EXPECT_EQ(contents.Caption, Application->Title());
  // The box ends the message with a full stop that the thrown text does not have.
  const std::string expected = "\xBD\xC7\xC6\xD0\xC7\xDF\xBD\xC0\xB4\xCF\xB4\xD9.";
  EXPECT_NE(std::find(contents.Texts.begin(), contents.Texts.end(), expected), contents.Texts.end())
      << "the box did not show the exception's message";
  // The exception leaves OnKeyPress before the edit inserts the character, so "x" never arrives.
  EXPECT_EQ(edit->Text(), "") << "the key of a handler that raised was typed";
  EXPECT_EQ(FindProcessWindow("#32770"), nullptr);

  // With OnException set, the handler gets the exception instead of a box.
  ASSERT_TRUE(clickIntoTheEdit()) << "the click did not bring the keyboard back to the edit";
  Application->OnException = TExceptionEvent(&thrower, &TThrower::Report);
  TypeText("y");
  EXPECT_TRUE(PumpUntil([&] { return !thrower.reported.empty(); }));
  EXPECT_EQ(FindProcessWindow("#32770"), nullptr);
  // Application outlives this test, so a handler left set would point to a thrower that is gone.
  Application->OnException = TExceptionEvent();
  FreeComponent(form);
}

// Code below the application layer (a data module's timer) hands its exceptions on through the
// seam; the application is the handler there.
TEST_F(ModalTest, AnExceptionHandedOnFromBelowTheApplicationReachesOnException) {
  TThrower thrower;
  Application->OnException = TExceptionEvent(&thrower, &TThrower::Report);
  try {
    throw Exception("detail refresh failed");
  } catch (...) {
    // The exception is not passed as an argument. The call must stay inside the catch block, where
    // the exception is still the current one.
    HandleApplicationException(nullptr);
  }
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(thrower.reported, "detail refresh failed");
}

TEST_F(ModalTest, AnExceptionInOnExitIsShownAndTheFocusStillMoves) {
  auto* form = NewForm<TForm>(nullptr);
  auto* first = new TEdit(form);
  first->SetParent(form);
  auto* second = new TEdit(form);
  second->SetTop(30);
  second->SetParent(form);
  TThrower thrower;
  // Moving from first to second raises in the one's OnExit and must still reach the other's
  // OnEnter.
  first->OnExit = TNotifyEvent(&thrower, &TThrower::Exit);
  second->OnEnter = TNotifyEvent(&thrower, &TThrower::Enter);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return first->Focused(); }));

  TBoxContents contents;
  bool boxClosed = false;
  {
    TWatcher watcher([&] {
      HWND box = nullptr;
      if (WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr; })) {
        contents = ReadMessageBox(box);
        boxClosed = ClickToClose(ScreenCenterOf(::GetDlgItem(box, IDOK)), box);
      }
    });
    // The click moves the focus, which runs OnExit and with it the box, so the watcher must
    // already be waiting.
    Click(second);
  }
  EXPECT_TRUE(boxClosed) << "a click on OK did not close the box";
  ASSERT_TRUE(PumpUntil([&] { return second->Focused(); }));
  EXPECT_NE(std::find(contents.Texts.begin(), contents.Texts.end(), "cannot leave."), contents.Texts.end());
  // Exactly one: the box that opens during the focus change must neither swallow OnEnter nor cause
  // a second one.
  EXPECT_EQ(thrower.entered, 1);
  EXPECT_EQ(form->ActiveControl(), second);
  FreeComponent(form);
}

TEST_F(ModalTest, ATimerTicksWhileAMessageBoxIsOpen) {
  TCounter counter;
  // Declared after the counter and so destroyed before it: the timer cannot call a handler whose
  // object is gone.
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.SetOnTimer(TNotifyEvent(&counter, &TCounter::Tick));
  EXPECT_TRUE(timer.Running());
  // Stays -1 if the watcher never finds the box, which also fails the check for three ticks.
  std::atomic<int> ticksInBox{-1};
  {
    TWatcher watcher([&] {
      HWND box = nullptr;
      if (!WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr; })) return;
      // Ticks from before the box was found do not count. With start at 2 the wait ends at 5, and
      // 3 is noted.
      const int start = counter.ticks;
      WaitUntil([&] { return counter.ticks >= start + 3; });
      ticksInBox = counter.ticks - start;
      ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    Application->MessageBox("tick", "Timer", MB_OK);
  }
  EXPECT_GE(ticksInBox.load(), 3);
}

// Hands three calls to the main thread. A call counts only if it really runs there, so a total of
// 3 proves both that each arrived and where it ran.
class TSyncThread : public TThread {
 public:
  // Only a reference is kept, so the counter must outlive the thread; the test declares it first.
  explicit TSyncThread(std::atomic<int>& runs) : runs_(runs) {}

 protected:
  void Execute() override {
    for (int i = 0; i < 3; ++i) {
      Synchronize([this] {
        if (IsMainThread()) ++runs_;
      });
    }
  }

 private:
  std::atomic<int>& runs_;
};

TEST_F(ModalTest, SynchronizeReachesTheMainThreadInsideAMessageBox) {
  std::atomic<int> runs{0};
  TSyncThread thread(runs);
  {
    TWatcher watcher([&] {
      HWND box = nullptr;
      if (!WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr; })) return;
      // Started only once the box is open, so that the box's own loop has to serve the Synchronize
      // calls.
      thread.Start();
      // The box stays open until the thread has finished. Closed earlier, it would leave remaining
      // calls to some other point of the main thread.
      WaitUntil([&] { return thread.Finished(); });
      ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    Application->MessageBox("sync", "Synchronize", MB_OK);
  }
  thread.WaitFor();
  EXPECT_EQ(runs.load(), 3);
}

// Puts itself in front of a control's window procedure and notes when the system's move loop
// begins and ends. The old procedure is saved before the new one is set, and gets every message
// afterwards. The control keeps pointing here, so the spy must outlive it.
class TMoveSpy : public TObject {
 public:
  explicit TMoveSpy(TControl& control) : saved_(control.WindowProc()) {
    control.SetWindowProc(TWndMethod(this, &TMoveSpy::WndProc));
  }
  void WndProc(TMessage& message) {
    if (message.Msg == WM_ENTERSIZEMOVE) entered = true;
    if (message.Msg == WM_EXITSIZEMOVE) exited = true;
    saved_(message);
  }
  // Both flags are set on the form's thread and read by the watcher.
  std::atomic<bool> entered{false};
  std::atomic<bool> exited{false};

 private:
  TWndMethod saved_;
};

TEST_F(ModalTest, ATimerTicksWhileTheFormIsMoved) {
  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(200, 200, 300, 200);
  TMoveSpy spy(*form);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  TCounter counter;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.SetOnTimer(TNotifyEvent(&counter, &TCounter::Tick));
  std::atomic<int> ticksInMove{-1};
  HWND window = form->Handle();
  {
    // The SC_MOVE sent below returns only when the move loop ends, so the watcher does the
    // counting and then ends the loop.
    TWatcher watcher([&] {
      if (WaitUntil([&] { return spy.entered.load(); })) {
        const int start = counter.ticks;
        WaitUntil([&] { return counter.ticks >= start + 3; });
        // Ticks count only if the loop is still running after the wait. If it has ended, the value
        // stays -1 and the test fails.
        if (!spy.exited) ticksInMove = counter.ticks - start;
      }
      PressKey(VK_ESCAPE);  // the move loop reads the keyboard itself
    });
    ::SendMessageA(window, WM_SYSCOMMAND, SC_MOVE, 0);
  }
  EXPECT_TRUE(spy.entered);
  EXPECT_TRUE(spy.exited);
  EXPECT_GE(ticksInMove.load(), 3);
  ParkCursor();
  FreeComponent(form);  // before the spy it still calls
}

}  // namespace
}  // namespace tervane::test
