#pragma once
// A turn shared by the processes that open the same name: one holds it at a time, the others wait
// until it is handed on to them, one after another. The wait keeps processing this thread's messages,
// so windows of the waiting process (the application window) still answer, and it is bounded: any
// process can hold the name, and one that never lets go must not keep the others waiting for ever.
// A holder that ends without letting go passes the turn on all the same.

#include "platform/core/Win32.h"

namespace tervane {

class TNamedTurn {
 public:
  // Waits for the turn of `name`, at most `timeoutMs`, or until the application is terminated
  // meanwhile. Without a turn to wait for (the name cannot be opened), the caller goes ahead at once.
  TNamedTurn(const char* name, DWORD timeoutMs);
  // Lets go of the turn, if held, and lets whoever takes it next come to the foreground: this
  // process had the user's input, the next one did not.
  ~TNamedTurn();
  TNamedTurn(const TNamedTurn&) = delete;
  TNamedTurn& operator=(const TNamedTurn&) = delete;

  // Whether the caller goes ahead: it holds the turn, or there was none to take.
  bool Granted() const { return granted_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
  bool granted_ = false;
};

}  // namespace tervane
