// The guide's whole program run as its user runs it: started with a skin folder, driven by real
// input (a name typed, the check box and the button clicked, the message box answered), closed,
// and ended the ordinary way, by returning from WinMain, with exit code 0.

#include <gtest/gtest.h>

#include "docs/examples/ExampleProgram.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// Clicks the window's centre once nothing covers it there (a skinned window may still be placed
// or faded in).
void ClickWhenReachable(HWND window) {
  ASSERT_TRUE(PumpUntil([&] { return ::WindowFromPoint(POINT{ScreenCenterOf(window).X, ScreenCenterOf(window).Y}) == window; }));
  ClickAt(ScreenCenterOf(window));
}

TEST(FirstProgram, RunsSkinnedAndEndsCleanlyWhenItsFormIsClosed) {
  TExampleProgram program("docs_first_program.exe", "Z:" TERVANE_SKINS_FOLDER " tervane");
  ASSERT_TRUE(program.Started());
  HWND form = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (form = program.Window("TMainForm")) != nullptr; }));
  EXPECT_EQ(WindowText(form), "My first skinned program");
  EXPECT_TRUE(Skinned(form));
  HWND edit = ::FindWindowExA(form, nullptr, "TEdit", nullptr);
  HWND checkBox = ::FindWindowExA(form, nullptr, "TCheckBox", nullptr);
  HWND button = ::FindWindowExA(form, nullptr, "TButton", nullptr);
  ASSERT_TRUE(edit && checkBox && button);
  // Each listed class got its handler.
  EXPECT_TRUE(Skinned(edit));
  EXPECT_TRUE(Skinned(checkBox));
  EXPECT_TRUE(Skinned(button));

  ClickWhenReachable(edit);
  TypeText("Ann");
  EXPECT_TRUE(PumpUntil([&] { return WindowText(edit) == "Ann"; }));
  ClickWhenReachable(checkBox);
  EXPECT_TRUE(PumpUntil([&] { return ::SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }));

  ClickWhenReachable(button);
  HWND box = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (box = program.Window("TMessageForm")) != nullptr; }));
  EXPECT_TRUE(Skinned(box)) << "the message box keeps the system's look";
  // Answered with Enter, which its focused OK button takes, once it is the active window.
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == box; }));
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }));

  // Closed as its close button does; the program returns from WinMain with no more calls.
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExitCode(30000), 0u);
}

}  // namespace
}  // namespace tervane::test
