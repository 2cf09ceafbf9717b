#include "StuckTestWatchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tervane::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// The test under way, shared by the listener (main thread) and the watchdog's thread.
struct TTestUnderWay {
  std::mutex mutex;
  std::string name;  // empty between tests
  Clock::time_point started;
};

class TTestStartListener final : public ::testing::EmptyTestEventListener {
 public:
  explicit TTestStartListener(std::shared_ptr<TTestUnderWay> underWay) : underWay_(std::move(underWay)) {}

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::lock_guard lock(underWay_->mutex);
    underWay_->name = std::string(info.test_suite_name()) + "." + info.name();
    underWay_->started = Clock::now();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(underWay_->mutex);
    underWay_->name.clear();
  }

 private:
  std::shared_ptr<TTestUnderWay> underWay_;
};

#ifdef _WIN32

DWORD mainThreadId = 0;

// A window's text without waiting on a thread that no longer answers.
std::string TextOf(HWND window) {
  char text[256] = {};
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, 300, &copied))
    return "(no answer)";
  return std::string(text, copied < sizeof text ? copied : sizeof text - 1);
}

std::string Describe(HWND window) {
  if (!window) return "none";
  char className[128] = {};
  ::GetClassNameA(window, className, sizeof className);
  RECT rect{};
  ::GetWindowRect(window, &rect);
  char line[512];
  std::snprintf(line, sizeof line, "%p %s \"%s\" (%ld,%ld)-(%ld,%ld)%s%s", static_cast<void*>(window),
                className, TextOf(window).c_str(), rect.left, rect.top, rect.right, rect.bottom,
                ::IsWindowVisible(window) ? "" : " hidden", ::IsWindowEnabled(window) ? "" : " disabled");
  return line;
}

void DescribeInputState() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(mainThreadId, &info)) {
    std::fprintf(stderr, "  the main thread has no input state (error %lu)\n", ::GetLastError());
    return;
  }
  std::string loops;
  if (info.flags & GUI_INMENUMODE) loops += " menu mode";
  if (info.flags & GUI_POPUPMENUMODE) loops += ", a drop-down open";
  if (info.flags & GUI_SYSTEMMENUMODE) loops += ", the system menu";
  if (info.flags & GUI_INMOVESIZE) loops += " a move or size loop";
  std::fprintf(stderr, "  main thread:%s\n", loops.empty() ? " in no system loop" : loops.c_str());
  std::fprintf(stderr, "    active  %s\n", Describe(info.hwndActive).c_str());
  std::fprintf(stderr, "    focus   %s\n", Describe(info.hwndFocus).c_str());
  std::fprintf(stderr, "    capture %s\n", Describe(info.hwndCapture).c_str());
  if (info.hwndMenuOwner) std::fprintf(stderr, "    menu of %s\n", Describe(info.hwndMenuOwner).c_str());
  if (info.hwndMoveSize) std::fprintf(stderr, "    sizing  %s\n", Describe(info.hwndMoveSize).c_str());
}

BOOL CALLBACK DescribeChild(HWND child, LPARAM) {
  std::fprintf(stderr, "      %s\n", Describe(child).c_str());
  return TRUE;
}

// The program's top-level windows, top of the z-order first, with the children of those shown
// (a message box's text is in its children).
BOOL CALLBACK DescribeTopLevel(HWND window, LPARAM) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId()) return TRUE;
  std::fprintf(stderr, "    %s\n", Describe(window).c_str());
  if (::IsWindowVisible(window)) ::EnumChildWindows(window, &DescribeChild, 0);
  return TRUE;
}

void DescribeWindows() {
  DescribeInputState();
  std::fprintf(stderr, "  the program's windows, topmost first:\n");
  ::EnumWindows(&DescribeTopLevel, 0);
}

#else

void DescribeWindows() {}

#endif

[[noreturn]] void Watch(std::shared_ptr<TTestUnderWay> underWay, std::chrono::seconds limit) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string stuck;
    {
      std::lock_guard lock(underWay->mutex);
      if (!underWay->name.empty() && Clock::now() - underWay->started >= limit) stuck = underWay->name;
    }
    if (stuck.empty()) continue;
    std::fflush(stdout);
    std::fprintf(stderr, "\n*** %s has run for %lld s without ending; the program ends here.\n", stuck.c_str(),
                 static_cast<long long>(limit.count()));
    DescribeWindows();
    std::fflush(stderr);
#ifdef _WIN32
    // Not ExitProcess: its libraries' detach calls could wait for a lock the stuck thread holds.
    ::TerminateProcess(::GetCurrentProcess(), kStuckTestExitCode);
#endif
    std::_Exit(kStuckTestExitCode);
  }
}

}  // namespace

std::chrono::seconds StuckTestLimit() {
  if (const char* value = std::getenv("TERVANE_STUCK_TEST_SECONDS"); value && *value)
    return std::chrono::seconds(std::strtoll(value, nullptr, 10));
  return std::chrono::seconds(180);
}

void InstallStuckTestWatchdog(std::chrono::seconds limit) {
  if (limit.count() <= 0) return;
#ifdef _WIN32
  mainThreadId = ::GetCurrentThreadId();
#endif
  auto underWay = std::make_shared<TTestUnderWay>();
  // GoogleTest owns its listeners; the thread is never joined: it ends with the process. A death
  // test runs its child as a new process (a forked child would have no watchdog of its own, and
  // GoogleTest warns against forking beside another thread).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::UnitTest::GetInstance()->listeners().Append(new TTestStartListener(underWay));
  std::thread(&Watch, underWay, limit).detach();
}

}  // namespace tervane::testing_support
