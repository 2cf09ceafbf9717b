// The subclassing helper on a system EDIT: every message reaches the handler and, passed on, the
// edit; removing puts the chain back only when ours is on top, a later subclasser keeps working when
// ours goes first, and the helper may be deleted inside its own message.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/WindowSubclass.h"

namespace tervane::test {
namespace {

constexpr UINT kFreeYourself = WM_APP + 1;
constexpr UINT kDestroyWindow = WM_APP + 2;

// A handler that records what it sees, passes everything on and can delete its own subclass.
class TRecorder : public TObject {
 public:
  void Hook(HWND window) { subclass = std::make_unique<TWindowSubclass>(window, TWndMethod(this, &TRecorder::WndProc)); }

  void WndProc(TMessage& message) {
    seen.push_back(message.Msg);
    if (message.Msg == kFreeYourself) {
      TWindowSubclass* self = subclass.get();
      self->CallPrevious(message);
      subclass.reset();  // inside its own dispatch
      message.Result = 42;
      return;
    }
    if (message.Msg == kDestroyWindow) {
      ::DestroyWindow(subclass->Window());
      message.Result = 7;
      return;
    }
    subclass->CallPrevious(message);
  }

  bool Saw(UINT msg) const {
    for (UINT m : seen)
      if (m == msg) return true;
    return false;
  }

  std::unique_ptr<TWindowSubclass> subclass;
  std::vector<UINT> seen;
};

// A subclasser of another kind: a plain procedure that counts and passes on.
WNDPROC foreignPrevious = nullptr;
int foreignCount = 0;
LRESULT CALLBACK ForeignProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++foreignCount;
  return ::CallWindowProcA(foreignPrevious, window, msg, wParam, lParam);
}

WNDPROC ProcedureOf(HWND window) { return reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC)); }

class WindowSubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_ = ::CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_AUTOHSCROLL, 10, 10, 200, 24, nullptr, nullptr,
                              ModuleInstance(), nullptr);
    ASSERT_NE(edit_, nullptr);
    original_ = ProcedureOf(edit_);
    foreignCount = 0;
  }
  void TearDown() override {
    if (::IsWindow(edit_)) ::DestroyWindow(edit_);
  }

  std::string Text() const { return WindowText(edit_); }

  HWND edit_ = nullptr;
  WNDPROC original_ = nullptr;
};

TEST_F(WindowSubclassTest, EveryMessageReachesTheHandlerAndThenTheEdit) {
  TRecorder recorder;
  recorder.Hook(edit_);
  EXPECT_TRUE(recorder.subclass->IsOnTop());
  EXPECT_TRUE(TWindowSubclass::IsSubclassProcedure(ProcedureOf(edit_)));
  EXPECT_EQ(recorder.subclass->PreviousProcedure(), original_);

  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc"));
  EXPECT_EQ(Text(), "abc");
  ::PostMessageA(edit_, WM_CHAR, 'd', 0);
  ::SendMessageA(edit_, EM_SETSEL, 3, 3);
  PumpUntil([&] { return recorder.Saw(WM_CHAR); });
  EXPECT_EQ(Text(), "abcd");
  // Answers come back from the edit through the handler.
  EXPECT_EQ(::SendMessageA(edit_, WM_GETTEXTLENGTH, 0, 0), 4);
  for (UINT msg : {UINT(WM_SETTEXT), UINT(WM_GETTEXT), UINT(WM_CHAR), UINT(EM_SETSEL), UINT(WM_GETTEXTLENGTH)})
    EXPECT_TRUE(recorder.Saw(msg)) << "message 0x" << std::hex << msg;
}

TEST_F(WindowSubclassTest, RemovingPutsTheEditsOwnProcedureBack) {
  TRecorder recorder;
  recorder.Hook(edit_);
  EXPECT_TRUE(recorder.subclass->Remove());
  EXPECT_FALSE(recorder.subclass->Hooked());
  EXPECT_EQ(ProcedureOf(edit_), original_);
  recorder.seen.clear();
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("after"));
  EXPECT_EQ(Text(), "after");
  EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(WindowSubclassTest, ALaterSubclasserKeepsWorkingWhenOursIsRemovedFirst) {
  TRecorder recorder;
  recorder.Hook(edit_);
  foreignPrevious = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProcedure)));
  EXPECT_FALSE(recorder.subclass->IsOnTop());

  // Ours is not on top: nothing is restored and the later subclasser stays in place.
  EXPECT_FALSE(recorder.subclass->Remove());
  EXPECT_EQ(ProcedureOf(edit_), &ForeignProcedure);
  recorder.seen.clear();
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("still"));
  EXPECT_EQ(Text(), "still");
  EXPECT_GT(foreignCount, 0);
  EXPECT_TRUE(recorder.seen.empty());

  // When the later one leaves, the next message puts the edit's own procedure back.
  ::SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(foreignPrevious));
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("back"));
  EXPECT_EQ(Text(), "back");
  EXPECT_EQ(ProcedureOf(edit_), original_);
}

TEST_F(WindowSubclassTest, TwoOfOursStackAndComeOffInEitherOrder) {
  TRecorder lower;
  TRecorder upper;
  lower.Hook(edit_);
  upper.Hook(edit_);
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
  EXPECT_TRUE(upper.Saw(WM_SETTEXT));
  EXPECT_TRUE(lower.Saw(WM_SETTEXT));
  EXPECT_EQ(Text(), "x");

  // The lower one first: it stays as a forwarder while the upper one works on.
  EXPECT_FALSE(lower.subclass->Remove());
  upper.seen.clear();
  lower.seen.clear();
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("y"));
  EXPECT_TRUE(upper.Saw(WM_SETTEXT));
  EXPECT_TRUE(lower.seen.empty());
  EXPECT_EQ(Text(), "y");

  EXPECT_TRUE(upper.subclass->Remove());
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("z"));
  EXPECT_EQ(Text(), "z");
  EXPECT_EQ(ProcedureOf(edit_), original_);
}

TEST_F(WindowSubclassTest, DeletedInsideItsOwnMessage) {
  TRecorder recorder;
  recorder.Hook(edit_);
  EXPECT_EQ(::SendMessageA(edit_, kFreeYourself, 0, 0), 42);
  EXPECT_EQ(recorder.subclass, nullptr);
  EXPECT_EQ(ProcedureOf(edit_), original_);
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("fine"));
  EXPECT_EQ(Text(), "fine");

  // Deleted inside its own message while a later subclasser is on top: the later one works on.
  recorder.Hook(edit_);
  foreignPrevious = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProcedure)));
  EXPECT_EQ(::SendMessageA(edit_, kFreeYourself, 0, 0), 42);
  EXPECT_EQ(recorder.subclass, nullptr);
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("later"));
  EXPECT_EQ(Text(), "later");
  EXPECT_TRUE(::DestroyWindow(edit_));
}

TEST_F(WindowSubclassTest, TheWindowDestroyedInsideTheHandlerLetsGoOfIt) {
  TRecorder recorder;
  recorder.Hook(edit_);
  EXPECT_EQ(::SendMessageA(edit_, kDestroyWindow, 0, 0), 7);
  EXPECT_FALSE(::IsWindow(edit_));
  EXPECT_TRUE(recorder.Saw(WM_NCDESTROY));
  EXPECT_FALSE(recorder.subclass->Hooked());
  EXPECT_TRUE(recorder.subclass->Remove());
  recorder.subclass.reset();
}

TEST_F(WindowSubclassTest, RefusesWindowsItCannotSubclass) {
  TRecorder recorder;
  EXPECT_THROW(TWindowSubclass(nullptr, TWndMethod(&recorder, &TRecorder::WndProc)), EInvalidOperation);
  std::vector<std::unique_ptr<TRecorder>> many;
  for (int i = 0; i < TWindowSubclass::kMaxPerWindow; ++i) {
    many.push_back(std::make_unique<TRecorder>());
    many.back()->Hook(edit_);
  }
  EXPECT_THROW(TWindowSubclass(edit_, TWndMethod(&recorder, &TRecorder::WndProc)), EInvalidOperation);
  ::SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("deep"));
  EXPECT_EQ(Text(), "deep");
  while (!many.empty()) many.pop_back();  // the last on top first: each one restores
  EXPECT_EQ(ProcedureOf(edit_), original_);
  HWND gone = ::CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, ModuleInstance(), nullptr);
  ::DestroyWindow(gone);
  EXPECT_THROW(TWindowSubclass(gone, TWndMethod(&recorder, &TRecorder::WndProc)), EInvalidOperation);
}

}  // namespace
}  // namespace tervane::test
