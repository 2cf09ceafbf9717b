// The single-instance road of the launcher: a second start that looks for a window titled like the
// application finds the first instance's hidden application window; closing the first instance's
// main form ends it.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

struct TProcess {
  PROCESS_INFORMATION Info{};
  bool Started = false;
  ~TProcess() {
    if (!Started) return;
    if (::WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(Info.hProcess, 99);
    ::CloseHandle(Info.hThread);
    ::CloseHandle(Info.hProcess);
  }
  DWORD Wait(DWORD timeoutMs) {
    if (::WaitForSingleObject(Info.hProcess, timeoutMs) != WAIT_OBJECT_0) return 0xFFFFFFFF;
    DWORD code = 0;
    ::GetExitCodeProcess(Info.hProcess, &code);
    return code;
  }
};

std::string ProbePath() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + "tervane_ui_probe.exe";
}

void Start(TProcess& process, const std::string& arguments) {
  // Appended step by step: g++ 12 warns falsely (-Wrestrict) about "literal" + string.
  std::string command;
  command.append(1, '"').append(ProbePath()).append("\" ").append(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  process.Started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                     &process.Info) != FALSE;
  ASSERT_TRUE(process.Started) << "cannot start " << command;
}

struct TWindowOfProcess {
  DWORD Process;
  const char* ClassName;
  HWND Found = nullptr;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM data) {
  auto* context = reinterpret_cast<TWindowOfProcess*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == context->Process && ClassNameOf(window) == context->ClassName) {
    context->Found = window;
    return FALSE;
  }
  return TRUE;
}

TEST(InstanceTest, ASecondStartFindsTheFirstInstancesApplicationWindow) {
  const std::string title = "Tervane probe " + std::to_string(::GetCurrentProcessId());
  TProcess first;
  Start(first, "hold \"" + title + "\"");
  HWND found = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (found = ::FindWindowA(nullptr, title.c_str())) != nullptr; }));
  EXPECT_EQ(ClassNameOf(found), "TApplication");
  EXPECT_FALSE(::IsWindowVisible(found));
  DWORD owner = 0;
  ::GetWindowThreadProcessId(found, &owner);
  EXPECT_EQ(owner, first.Info.dwProcessId);

  TProcess second;
  Start(second, "check \"" + title + "\"");
  EXPECT_EQ(second.Wait(20000), 3u) << "the second start did not find the first one's application window";
  TProcess alone;
  Start(alone, "check \"" + title + " (none)\"");
  EXPECT_EQ(alone.Wait(20000), 0u);

  // Closing the first instance's main form ends its message loop and the program.
  TWindowOfProcess mainForm{first.Info.dwProcessId, "TForm"};
  ASSERT_TRUE(WaitUntil(
      [&] {
        ::EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&mainForm));
        return mainForm.Found && ::IsWindowVisible(mainForm.Found);
      }));
  ::PostMessageA(mainForm.Found, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(20000), 0u);
}

}  // namespace
}  // namespace tervane::test
