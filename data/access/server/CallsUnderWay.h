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
#include "platform/system/ProcessBarrier.h"

namespace tervane {

class TCallsUnderWay {
 public:
  TCallsUnderWay() = default;
  TCallsUnderWay(const TCallsUnderWay&) = delete;
  TCallsUnderWay& operator=(const TCallsUnderWay&) = delete;

  // Counts a call of this thread in until the guard goes. Entering and leaving are inline: they
  // run on every return of a pooled connection.
  class TGuard {
   public:
    explicit TGuard(TCallsUnderWay& calls) : calls_(calls) {
      const TThreadMark& thread = ThisThread();
      mark_ = thread.inCall;
      if (mark_->load(std::memory_order_relaxed) == nullptr) {
        if (thread.lightBarrier) {
          mark_->store(&calls, std::memory_order_relaxed);
          LightProcessBarrier();
        } else {
          mark_->store(&calls);
        }
        return;
      }
      mark_ = nullptr;
      calls.nested_.fetch_add(1);
    }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
    ~TGuard() {
      if (mark_)
        mark_->store(nullptr, std::memory_order_release);
      else
        calls_.nested_.fetch_sub(1, std::memory_order_release);
    }

   private:
    TCallsUnderWay& calls_;
    // The thread's mark; null for a call made within another (counted in `nested_`).
    std::atomic<const TCallsUnderWay*>* mark_;
  };

  // Returns once every call counted in before has left.
  void WaitForNone() const;

 private:
  // What a thread enters calls with: its mark, and whether the process barrier stands in for a
  // fence after the mark is set.
  struct TThreadMark {
    std::atomic<const TCallsUnderWay*>* inCall = nullptr;
    bool lightBarrier = false;
  };
  static const TThreadMark& ThisThread() {
    if (!thisThread_.inCall) TakeMark();
    return thisThread_;
  }
  // Gives the calling thread its mark.
  static void TakeMark();
  static thread_local TThreadMark thisThread_;

  // Calls entered while the thread's mark already stands for an outer call.
  std::atomic<Integer> nested_{0};
};

inline thread_local TCallsUnderWay::TThreadMark TCallsUnderWay::thisThread_{};

}  // namespace tervane
