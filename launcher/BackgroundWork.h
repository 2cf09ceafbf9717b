#pragma once
// Runs a piece of database work (a connect, a query) on a thread of its own while the main thread
// goes on processing its messages: the form that waits for the server stays drawn, movable and
// closable for as long as the server keeps it waiting.
//
// What the work uses is the worker's alone until the wait is over: the caller touches neither the
// connection nor the datasets bound to it meanwhile (the handlers that run during the wait check
// for that).

#include <functional>

namespace tervane {

class TBackgroundWork {
 public:
  // Runs `work` and returns once it is done; its exception is raised again here. `checkpoint` runs
  // on this thread before each wait for the next messages: it may end the process, and the worker
  // with it, when the caller has no more use for the work. Once the application has been told to
  // terminate, or the system cannot watch the messages, no more messages are processed and the
  // work is waited for alone.
  static void Run(const std::function<void()>& work, const std::function<void()>& checkpoint);
};

}  // namespace tervane
