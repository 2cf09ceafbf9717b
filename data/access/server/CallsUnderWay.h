#pragma once
// A count of calls under way that many threads enter and leave at once, spread over cache lines:
// each thread counts on a line of its own (threads share one only when there are more of them than
// lines), so that entering and leaving move no line between processors. Only the waiter reads
// them all.
//
// A caller enters and then reads the object it calls; the waiter first makes that object
// unreachable and then waits. Both in sequentially consistent steps, so either the caller sees
// the object gone or the waiter sees the call counted.

#include <array>
#include <atomic>
#include <cstddef>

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
    explicit TGuard(TCallsUnderWay& calls) : count_(calls.lines_[ThreadLine()].count) { count_.fetch_add(1); }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
    ~TGuard() { count_.fetch_sub(1, std::memory_order_release); }

   private:
    std::atomic<Integer>& count_;
  };

  // Returns once every call counted in before has left.
  void WaitForNone() const;

 private:
  static constexpr std::size_t Lines = 16;
  // The line of the calling thread, given on its first call.
  static std::size_t ThreadLine();

  struct alignas(64) TLine {
    std::atomic<Integer> count{0};
  };
  std::array<TLine, Lines> lines_;
};

}  // namespace tervane
