#pragma once
// Access violations raised in the test program, counted as they are raised. Wine ignores one raised
// in a window procedure that the system called back (a message sent or dispatched): the program
// goes on as if nothing happened, so a read of a freed (fenced) object there crashes nothing and
// only this count shows it.

namespace tervane::test {

// The access violations raised since the last call.
int TakeAccessFaults();

}  // namespace tervane::test
