/*
 * Alternates between handling queued messages and sleeping for whatever remains of the wait.
 */
#include "skin/engine/ui/MessageWait.h"

#include "platform/system/Threads.h"
#include "platform/ui/windows/Application.h"

namespace tervane {

void WaitProcessingMessages(Integer ms) {
  const ULONGLONG start = ::GetTickCount64();
  const ULONGLONG wait = ms > 0 ? static_cast<ULONGLONG>(ms) : 0;
  for (;;) {
    if (Application != nullptr) {
      Application->ProcessMessages();
    } else {
      CheckSynchronize();
    }
    const ULONGLONG passed = ::GetTickCount64() - start;
    // Leaving here keeps the unsigned subtraction below from wrapping: 30 of 50 ms passed gives a
    // sleep of at most 20.
    if (passed >= wait) return;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait - passed), QS_ALLINPUT);
  }
}

}  // namespace tervane
