#pragma once
// A clock for threaded timers whose waits end only when the test says so, installed for the timers
// created while it lives. Elapse ends the waits under way as time-outs (one tick each); a timer's
// destruction ends them as signalled. The main thread keeps answering the workers' Synchronize
// calls while the helpers here wait, so a worker is never left blocked in a tick.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "skin/engine/timers/TimerClock.h"

namespace tervane::test {

class TManualTimerClock final : public TacTimerClock {
 public:
  TManualTimerClock();
  ~TManualTimerClock() override;

  std::unique_ptr<TacTimerEvent> NewEvent() override;
  bool ApplicationTerminating() override { return Terminating; }
  // Counts, and lets the timer go on.
  void HandleTickException(TObject* timer) override;

  // Waits (answering Synchronize calls) up to `timeoutMs` for a worker to wait, then ends every
  // wait under way as timed out. False when no worker waited in time.
  bool Elapse(int timeoutMs = 5000);
  // Workers waiting now (not counting waits that Elapse ended), the waits begun so far, and the
  // time-out the last wait began with.
  int Waiting() const;
  int WaitsBegun() const;
  LongWord LastTimeout() const;
  // Events not yet destroyed (a timer's event goes with the last of the timer and its worker).
  int LiveEvents() const;

  bool Terminating = false;
  int TickErrors = 0;
  TObject* LastFailedTimer = nullptr;

 private:
  friend class TManualTimerEvent;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;  // one more with every Elapse
  int waiting_ = 0;
  int waitsBegun_ = 0;
  int liveEvents_ = 0;
  LongWord lastTimeout_ = 0;
};

// Answers Synchronize calls on the main thread until `condition` holds or `timeoutMs` passed;
// answers the condition.
bool SynchronizeUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace tervane::test
