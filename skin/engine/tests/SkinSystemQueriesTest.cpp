// The skinning code's system queries under Wine, checked against the system asked directly: the
// portable test can only check that they answer consistently.

#include <gtest/gtest.h>

#include "platform/core/Win32.h"
#include "skin/engine/utilities/SkinSystem.h"

namespace tervane {
namespace {

// Each query answers what the system itself says, asked here directly.
TEST(SkinSystem, QueriesAnswerAsTheSystemDoes) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(CaptionFontHeight(), metrics.lfCaptionFont.lfHeight);

  ANIMATIONINFO animation{};
  animation.cbSize = sizeof animation;
  ASSERT_TRUE(::SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0));
  EXPECT_EQ(GetWindowsMinAnimation(), animation.iMinAnimate != 0);

  EXPECT_EQ(DebuggerAttached(), ::IsDebuggerPresent() != FALSE);
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  EXPECT_EQ(RunningUnderWow64(), wow64 != FALSE);
}

}  // namespace
}  // namespace tervane
