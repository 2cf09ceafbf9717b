#pragma once
// A count of calls under way that many threads enter and leave at once, and that one thread
// rarely waits to see empty. A thread marks the call it is in on a line of its own, with plain
// stores and no fence, so that entering and leaving cost no more than a few instructions and move
// no line between processors; only the waiter reads every thread's mark, after a barrier across
// the process.
//
// A caller enters and then reads the object it calls; the waiter first makes that object
// unreachable (in a sequentially consistent store) and then waits. The barriers on both sides
// see to it that either the caller sees the object gone or the waiter sees the call marked.

#include <atomic>

#include "platform/core/Types.h"

namespace tervane {

class TCallsUnderWay {
 public:
  TCallsUnderWay() = default;
  TCallsUnderWay(const TCallsUnderWay&) = delete;
  TCallsUnderWay& operator=(const TCallsUnderWay&) = delete;

  // Counts a call of this thread in until the guard goes.
  class TGuard {
   public:
    explicit TGuard(TCallsUnderWay& calls);
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
    ~TGuard();

   private:
    TCallsUnderWay& calls_;
    // The thread's mark; null for a call made within another (counted in `nested_`).
    std::atomic<const TCallsUnderWay*>* mark_;
  };

  // Returns once every call counted in before has left.
  void WaitForNone() const;

 private:
  // Calls entered while the thread's mark already stands for an outer call.
  std::atomic<Integer> nested_{0};
};

}  // namespace tervane
