// The program entry: a second start, while a window titled like the launcher's application window
// exists and the running launcher's mark is held, shows a message and ends without a logon form.

#include <gtest/gtest.h>

#include <string>

#include "launcher/LauncherTexts.h"
#include "launcher/NamedMark.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"

namespace tervane::test {
namespace {

TEST(LauncherEntry, ASecondInstanceShowsTheMessageAndEndsWithoutALogonForm) {
  // This process stands for the running instance: it holds the running launcher's mark and its
  // application window has the title.
  const TNamedMark running(kLauncherRunningMark);
  const AnsiString previousTitle = Application->Title();
  Application->SetTitle(launcher_text::kApplicationTitle);
  // Made here, not by whichever test happened to run first: the window is what the second start looks for.
  ASSERT_NE(Application->Handle(), nullptr);
  ASSERT_EQ(::FindWindowA(nullptr, launcher_text::kApplicationTitle), Application->Handle());

  TLauncherProcess launcher(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(launcher.Started());
  HWND box = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return (box = VisibleWindowOf(launcher.Id(), "TMessageForm")) != nullptr; }))
      << "no message";
  EXPECT_EQ(VisibleWindowOf(launcher.Id(), "TfrmLocalLogOn"), nullptr);
  if (box) {
    // One look and one language with the launcher's other boxes: its title, its skin (which draws
    // the title buttons itself) and its Korean button. The other program skins the box as it
    // shows it; waited for, with its button, since this process cannot see that program rest.
    HWND button = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
      button = ::FindWindowExA(box, nullptr, "TButton", nullptr);
      return button && (::GetWindowLongPtrA(box, GWL_STYLE) & WS_SYSMENU) == 0;
    })) << "the box is not skinned";
    EXPECT_EQ(WindowText(box), launcher_text::kApplicationTitle);
    EXPECT_EQ(::GetWindowLongPtrA(box, GWL_STYLE) & WS_SYSMENU, 0) << "the box is not skinned";
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(WindowText(button), launcher_text::kOkButton);
    SaveScreenshot("launcher-already-running");
    ::PostMessageA(box, WM_CLOSE, 0, 0);
  }
  EXPECT_TRUE(launcher.WaitForEnd(10000));
  EXPECT_EQ(launcher.ExitCode(), 0u);
  Application->SetTitle(previousTitle);
}

}  // namespace
}  // namespace tervane::test
