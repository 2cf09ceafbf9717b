#include "launcher/NamedTurn.h"

#include "launcher/MessageWait.h"

namespace tervane {

TNamedTurn::TNamedTurn(const char* name, DWORD timeoutMs) : mutex_(::CreateMutexA(nullptr, FALSE, name)) {
  if (!mutex_) {
    granted_ = true;
    return;
  }
  switch (WaitProcessingMessages(mutex_, timeoutMs)) {
    // An abandoned turn is held all the same: its holder ended without letting go.
    case TMessageWaitEnd::Signalled:
    case TMessageWaitEnd::Abandoned:
      held_ = granted_ = true;
      break;
    // As without a turn: the system cannot wait for this one.
    case TMessageWaitEnd::Failed:
      granted_ = true;
      break;
    case TMessageWaitEnd::TimedOut:
    case TMessageWaitEnd::Terminated:
      break;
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
