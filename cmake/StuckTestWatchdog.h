#pragma once
// A test that runs for minutes is stuck: on Windows, mostly a modal loop (a menu, a move or size
// loop, a message box) waiting for input that never comes. Left alone it holds the program until
// ctest's time-out, which names the program but not the test, nor what was on the screen.
//
// The watchdog names the test that has run longer than its limit, describes the main thread's
// input state and the program's windows (Windows), and ends the program with kStuckTestExitCode,
// so that the run fails at once with its cause in the output.

#include <chrono>

namespace tervane::testing_support {

inline constexpr int kStuckTestExitCode = 3;

// Installs the watchdog for the rest of the program; call it from the main thread after
// GoogleTest is initialised. A zero limit installs nothing.
void InstallStuckTestWatchdog(std::chrono::seconds limit);

// The limit: TERVANE_STUCK_TEST_SECONDS when set (0 turns the watchdog off), else 180 s, which
// the slowest test under a loaded machine stays well below.
std::chrono::seconds StuckTestLimit();

}  // namespace tervane::testing_support
