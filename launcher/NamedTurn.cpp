#include "launcher/NamedTurn.h"

#include "platform/ui/windows/Application.h"

namespace tervane {

TNamedTurn::TNamedTurn(const char* name) : mutex_(::CreateMutexA(nullptr, FALSE, name)) {
  if (!mutex_) {
    granted_ = true;
    return;
  }
  while (!Application->Terminated()) {
    const DWORD result = ::MsgWaitForMultipleObjectsEx(1, &mutex_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // An abandoned turn is held all the same: its holder ended without letting go.
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) {
      held_ = granted_ = true;
      return;
    }
    if (result == WAIT_FAILED) {
      granted_ = true;
      return;
    }
    Application->ProcessMessages();
  }
}

TNamedTurn::~TNamedTurn() {
  if (held_) {
    ::AllowSetForegroundWindow(ASFW_ANY);
    ::ReleaseMutex(mutex_);
  }
  if (mutex_) ::CloseHandle(mutex_);
}

}  // namespace tervane
