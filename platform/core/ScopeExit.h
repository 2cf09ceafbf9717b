#pragma once
// TScopeExit: runs an action when the scope is left, whichever way (the finally block of the
// runtime's try/finally). When an exception is already on its way out, one the action raises
// gives way to it; otherwise the action's exception propagates.
//
//   StartWait();
//   TScopeExit stopWait([] { StopWait(); });

#include <exception>
#include <utility>

namespace tervane {

template <class Action>
class TScopeExit {
 public:
  explicit TScopeExit(Action action) : action_(std::move(action)), uncaught_(std::uncaught_exceptions()) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() == uncaught_) {
      action_();
      return;
    }
    try {
      action_();
    } catch (...) {
    }
  }

 private:
  Action action_;
  int uncaught_;
};

}  // namespace tervane
