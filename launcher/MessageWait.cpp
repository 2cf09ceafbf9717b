#include "launcher/MessageWait.h"

#include "platform/ui/windows/Application.h"

namespace tervane {

TMessageWaitEnd WaitProcessingMessages(HANDLE object, DWORD timeoutMs, const std::function<void()>& checkpoint) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    if (checkpoint) checkpoint();
    if (Application->Terminated()) return TMessageWaitEnd::Terminated;
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      const ULONGLONG passed = ::GetTickCount64() - start;
      // Messages that keep coming do not stretch the bound: past it, the object is asked once more.
      left = passed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - passed);
    }
    const DWORD result = left == 0 ? ::WaitForSingleObject(object, 0)
                                   : ::MsgWaitForMultipleObjectsEx(1, &object, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0) return TMessageWaitEnd::Signalled;
    if (result == WAIT_ABANDONED_0) return TMessageWaitEnd::Abandoned;
    if (result == WAIT_TIMEOUT) return TMessageWaitEnd::TimedOut;
    // Anything else than messages is a wait the system refused (the handle is no object to wait
    // for): asked again, it would fail again at once.
    if (result != WAIT_OBJECT_0 + 1) return TMessageWaitEnd::Failed;
    Application->ProcessMessages();
  }
}

}  // namespace tervane
