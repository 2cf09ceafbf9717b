// The guide's whole program run as its user runs it: started with a skin folder, driven by real
// input (a name typed, the check box and the button clicked, the message box answered), closed,
// and ended the ordinary way, by returning from WinMain, with exit code 0.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane::test {
namespace {

// The program, ended if it still runs when this goes.
class TProgram {
 public:
  explicit TProgram(const std::string& arguments) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command(path);
    command.erase(command.find_last_of("\\/") + 1);
    command.insert(0, 1, '"').append("docs_first_program.exe\" ").append(arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_))
      info_ = {};
  }
  ~TProgram() {
    if (!info_.hProcess) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 99);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  // The exit code once it ended within the time, else STILL_ACTIVE.
  DWORD WaitForExitCode(DWORD timeoutMs) const {
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0) ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  // Its visible top-level window of the class, or null.
  HWND Window(const char* className) const {
    TSearch search{info_.dwProcessId, className};
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.Found;
  }

 private:
  struct TSearch {
    DWORD Process;
    const char* ClassName;
    HWND Found = nullptr;
  };
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TSearch*>(data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != search->Process || !::IsWindowVisible(window) || ClassNameOf(window) != search->ClassName)
      return TRUE;
    search->Found = window;
    return FALSE;
  }

  PROCESS_INFORMATION info_{};
};

TPoint CentreOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Clicks the window's centre once nothing covers it there (a skinned window may still be placed
// or faded in).
void ClickWhenReachable(HWND window) {
  ASSERT_TRUE(PumpUntil([&] { return ::WindowFromPoint(POINT{CentreOf(window).X, CentreOf(window).Y}) == window; }));
  ClickAt(CentreOf(window));
}

bool Skinned(HWND window) { return SendSkinCommand(window, scQueryHandled) == 1; }

TEST(FirstProgram, RunsSkinnedAndEndsCleanlyWhenItsFormIsClosed) {
  TProgram program("Z:" TERVANE_SKINS_FOLDER " tervane");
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
