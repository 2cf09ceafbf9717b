#pragma once
// Access violations raised in a test program, counted as they are raised. Wine passes over one
// raised inside a window procedure that the system called back (a message sent or dispatched):
// it reports it nowhere and the program goes on as if nothing happened, so a read of freed memory
// there crashes nothing. The count shows it: every test that raised one fails (the test program's
// main installs the watch), and one raised after the tests ended ends the program with
// kAccessFaultExitCode. On other systems nothing is counted.

namespace tervane::testing_support {

inline constexpr int kAccessFaultExitCode = 4;

// The access violations raised since the last call (a test that raises one on purpose takes it).
int TakeAccessFaults();

// Installs the count and the check after each test; call it from the main thread after GoogleTest
// is initialised.
void InstallAccessFaultWatch();

// The tests have ended: false when faults were raised since the last test's check (written to
// standard error). A fault from now on (a static's destruction, a window's last messages) is
// written there too and ends the program at once.
bool AccessFaultsEndTheProgram();

}  // namespace tervane::testing_support
