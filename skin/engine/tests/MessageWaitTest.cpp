// The wait that handles the application's messages: a wait of nothing (or less) still handles what
// is queued, and a longer one handles the messages that come while it waits and returns once its
// time has passed on the system's tick count. The shell's icon of a file: the program's own, none
// for a file that does not exist or a folder.

#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/ui/MessageWait.h"
#include "skin/engine/ui/ShellIcons.h"

namespace tervane::test {
namespace message_wait_test {

int posted = 0;
int ticks = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    ++posted;
    return 0;
  }
  if (msg == WM_TIMER) {
    ++ticks;
    return 0;
  }
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

TEST(MessageWait, OnePassAlwaysRunsAndALongerWaitLastsItsTime) {
  ASSERT_NE(Application, nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &CountingProc;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "TervaneMessageWaitProbe";
  ::RegisterClassA(&windowClass);
  HWND window = ::CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  for (const Integer ms : {0, -5}) {
    posted = 0;
    ::PostMessageA(window, WM_APP, 0, 0);
    WaitProcessingMessages(ms);
    EXPECT_EQ(posted, 1) << "a wait of " << ms << " ms handles the queued message";
  }

  ticks = 0;
  ::SetTimer(window, 1, 20, nullptr);
  const ULONGLONG start = ::GetTickCount64();
  WaitProcessingMessages(150);
  EXPECT_GE(::GetTickCount64() - start, 150u);
  EXPECT_GE(ticks, 1) << "the timer's messages came and were handled during the wait";
  ::KillTimer(window, 1);
  ::DestroyWindow(window);
}

TEST(ShellIcons, TheProgramsIconAndNoneForWhatIsNoFile) {
  char path[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  const auto small = ShellFileIcon(path, SHGFI_SMALLICON);
  ASSERT_NE(small, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(small->Handle(), &info)) << "a real icon handle";
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  EXPECT_EQ(ShellFileIcon(AnsiString(path) + ".missing", SHGFI_SMALLICON), nullptr);
  char folder[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  EXPECT_EQ(ShellFileIcon(folder, SHGFI_SMALLICON), nullptr) << "a folder is not a file";
}

}  // namespace message_wait_test
}  // namespace tervane::test
