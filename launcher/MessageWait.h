#pragma once
// A wait for a kernel object during which this thread's messages are processed as they come, so
// the windows of the thread stay drawn, movable and closable. The wait is bounded when asked, ends
// once the application has been told to terminate, and ends when the system cannot wait for the
// object: it never spins.

#include <functional>

#include "platform/core/Win32.h"

namespace tervane {

enum class TMessageWaitEnd { Signalled, Abandoned, TimedOut, Terminated, Failed };

// Waits for `object`, at most `timeoutMs` (INFINITE: no bound). `checkpoint` runs on this thread
// before each wait for the object or the next messages, the first included, so it also sees a
// termination asked for before the wait or by the messages just processed; it may end the wait's
// caller by an exception or end the process.
TMessageWaitEnd WaitProcessingMessages(HANDLE object, DWORD timeoutMs, const std::function<void()>& checkpoint = {});

}  // namespace tervane
