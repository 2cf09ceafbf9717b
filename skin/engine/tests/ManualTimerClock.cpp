/*
 * Replaces real time-outs for timer threads with waits that a test ends by hand. Each event
 * registers its wait in counters held by the clock and sleeps on the clock's one condition
 * variable; Elapse advances a generation number to release the sleepers. All events share the
 * clock's mutex and refer back to the clock, so it must outlive them.
 */
#include "skin/engine/tests/ManualTimerClock.h"

#include <chrono>

namespace tervane::test {

class TManualTimerEvent final : public TacTimerEvent {
 public:
  explicit TManualTimerEvent(TManualTimerClock& clock) : clock_(clock) {
    std::lock_guard lock(clock_.mutex_);
    ++clock_.liveEvents_;
  }
  ~TManualTimerEvent() override {
    std::lock_guard lock(clock_.mutex_);
    --clock_.liveEvents_;
  }

  void SetEvent() override {
    {
      std::lock_guard lock(clock_.mutex_);
      signaled_ = true;
    }
    // Events share this condition variable, so waking just one thread could pick another event's
    // waiter, which would go back to sleep.
    clock_.changed_.notify_all();
  }

  void ResetEvent() override {
    std::lock_guard lock(clock_.mutex_);
    signaled_ = false;
  }

  TWaitResult WaitFor(LongWord timeout) override {
    std::unique_lock lock(clock_.mutex_);
    // Only a generation change after this point ends the wait, so an earlier Elapse cannot release
    // it.
    const std::uint64_t began = clock_.generation_;
    ++clock_.waiting_;
    ++clock_.waitsBegun_;
    clock_.lastTimeout_ = timeout;
    clock_.changed_.notify_all();
    clock_.changed_.wait(lock, [&] { return signaled_ || clock_.generation_ != began; });
    // An elapsed wait was taken off the count by Elapse already.
    if (clock_.generation_ == began) --clock_.waiting_;
    clock_.changed_.notify_all();
    // The signal wins if an Elapse came too, and it stays set until ResetEvent.
    return signaled_ ? wrSignaled : wrTimeout;
  }

 private:
  TManualTimerClock& clock_;
  bool signaled_ = false;  // under the clock's lock
};

TManualTimerClock::TManualTimerClock() { SetThreadedTimerClock(this); }

TManualTimerClock::~TManualTimerClock() { SetThreadedTimerClock(nullptr); }

std::unique_ptr<TacTimerEvent> TManualTimerClock::NewEvent() { return std::make_unique<TManualTimerEvent>(*this); }

void TManualTimerClock::HandleTickException(TObject* timer) {
  ++TickErrors;
  LastFailedTimer = timer;
}

bool TManualTimerClock::Elapse(int timeoutMs) {
  if (!SynchronizeUntil([this] { return Waiting() > 0; }, timeoutMs)) return false;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    // Zeroed here, not by the waking threads, so a second Elapse cannot count waits already ended.
    waiting_ = 0;
  }
  changed_.notify_all();
  return true;
}

int TManualTimerClock::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

int TManualTimerClock::WaitsBegun() const {
  std::lock_guard lock(mutex_);
  return waitsBegun_;
}

LongWord TManualTimerClock::LastTimeout() const {
  std::lock_guard lock(mutex_);
  return lastTimeout_;
}

int TManualTimerClock::LiveEvents() const {
  std::lock_guard lock(mutex_);
  return liveEvents_;
}

bool SynchronizeUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tested before the deadline, so a time-out of 0 still checks once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    CheckSynchronize(5);
  }
}

}  // namespace tervane::test
