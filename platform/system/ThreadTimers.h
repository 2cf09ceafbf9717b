#pragma once
// Timers of a thread without windows. A TThreadTimer belongs to the thread that created it and
// ticks only while that thread pumps its queue (PumpThreadTimers), as a window timer ticks only
// while its thread reads its messages. Ticks coalesce the same way: a timer that fell behind
// ticks once when the queue is pumped, not once per missed interval.
//
// A timer is created, started, stopped, pumped and destroyed on its own thread. A timer that
// outlives its thread never ticks again; it may then be destroyed on another thread.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class TThreadTimerQueue;

class TThreadTimer {
 public:
  using TTickEvent = TDelegate<void()>;
  using TClock = std::chrono::steady_clock;

  // Intervals below this count as this, as for window timers.
  static constexpr Cardinal MinimumInterval = 10;

  // Joins the calling thread's queue, stopped.
  explicit TThreadTimer(TTickEvent onTick);
  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;
  ~TThreadTimer();

  // Due `interval` milliseconds from now and every `interval` after; restarts a running timer.
  void Start(Cardinal interval);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }

 private:
  friend class TThreadTimerQueue;

  TTickEvent onTick_;
  std::shared_ptr<TThreadTimerQueue> queue_;  // the creating thread's, kept alive by its timers
  std::uint64_t id_;
  bool running_ = false;
  std::chrono::milliseconds interval_{0};
  TClock::time_point due_{};
};

// Waits until a timer of the calling thread is due, or `timeout` milliseconds have passed, then
// ticks every timer that is due (earliest first) and answers how many ticked. With no timer due
// within the time-out it sleeps the whole time-out and answers 0; PumpThreadTimers(0) only ticks
// what is due now. An exception from a tick propagates; the timers not yet ticked stay due.
Integer PumpThreadTimers(Cardinal timeout);

}  // namespace tervane
