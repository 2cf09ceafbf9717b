#pragma once
// Opens a database connection on a thread of its own while the main thread goes on processing its
// messages: the form that waits for the server stays drawn, movable and closable for as long as
// the connect's own time-outs let it wait.
//
// The connection is the worker's alone until the wait is over: the caller touches neither it nor
// the datasets bound to it meanwhile (the handlers that run during the wait check for that).

#include <functional>

namespace tervane {

class TCustomConnection;

class TBackgroundConnect {
 public:
  // Opens `connection` and returns once it is open; the connect's exception is raised again here.
  // `betweenMessages` runs on this thread after each batch of messages processed during the wait.
  static void Open(TCustomConnection& connection, const std::function<void()>& betweenMessages);
};

}  // namespace tervane
