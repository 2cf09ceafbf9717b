#pragma once
// An example program of the guides run as its user runs it: started beside the test program with
// its command line, its windows found by class, ended if it still runs when the object goes.

#include <string>

#include "platform/core/Win32.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane::test {

// Whether a window of the program answers as a skinned one.
inline bool Skinned(HWND window) { return SendSkinCommand(window, scQueryHandled) == 1; }

class TExampleProgram {
 public:
  // `program` is the executable's file name in the test program's folder.
  TExampleProgram(const std::string& program, const std::string& arguments) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command(path);
    command.erase(command.find_last_of("\\/") + 1);
    command.insert(0, 1, '"').append(program).append("\" ").append(arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_))
      info_ = {};
  }
  ~TExampleProgram() {
    if (!info_.hProcess) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 99);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  TExampleProgram(const TExampleProgram&) = delete;
  TExampleProgram& operator=(const TExampleProgram&) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  DWORD ProcessId() const { return info_.dwProcessId; }
  // The exit code once it ended within the time, else STILL_ACTIVE.
  DWORD WaitForExitCode(DWORD timeoutMs) const {
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0) ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  // Whether it waits for input with nothing left to handle (what it was given is handled and
  // painted) within the time.
  bool WaitForInputIdle(DWORD timeoutMs) const { return ::WaitForInputIdle(info_.hProcess, timeoutMs) == 0; }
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

}  // namespace tervane::test
