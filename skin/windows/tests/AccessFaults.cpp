#include "skin/windows/tests/AccessFaults.h"

namespace {

volatile LONG accessFaults = 0;

// First of the handlers: it only counts, and lets the exception go on its way.
LONG CALLBACK CountAccessFault(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ::InterlockedIncrement(&accessFaults);
  return EXCEPTION_CONTINUE_SEARCH;
}

const PVOID countingHandler = ::AddVectoredExceptionHandler(1, &CountAccessFault);

}  // namespace

namespace tervane::test {

int TakeAccessFaults() { return static_cast<int>(::InterlockedExchange(&accessFaults, 0)); }

}  // namespace tervane::test
