#include "skin/engine/timers/ThreadedTimer.h"

#include <condition_variable>
#include <mutex>

#include "platform/core/FlagGuard.h"

namespace tervane {

class TacTimerLink {
 public:
  TacTimerLink(TacThreadedTimer* timer, TacTimerClock* clock)
      : timer_(timer), clock_(clock), event_(clock->NewEvent()) {}

  TacTimerEvent& Event() { return *event_; }

  // Worker: blocks while the worker is held; false once it is to end.
  bool WaitWhileSuspended() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !suspended_ || stopping_; });
    return !stopping_;
  }

  bool Suspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
  }

  void SetSuspended(bool value) {
    {
      std::lock_guard lock(mutex_);
      suspended_ = value;
    }
    changed_.notify_all();
  }

  // Ends the worker's loop at its next look: the gate opens, the wait under way ends.
  void Interrupt() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    event_->SetEvent();
  }

  // Main thread, from the timer's destruction: the timer is gone for the worker. True when the
  // timer's own tick is under way, whose worker is blocked until it returns.
  bool Stop() {
    timer_ = nullptr;
    Interrupt();
    return inTick_;
  }

  // Main thread, synchronised by the worker after a wait timed out: the tick, unless the timer
  // is going, held meanwhile or the application is terminating. Answers whether the worker goes on.
  bool Tick() {
    if (timer_ == nullptr || Stopping() || clock_->ApplicationTerminating()) return false;
    if (Suspended()) return true;
    TacThreadedTimer* timer = timer_;
    {
      TFlagGuard scope(inTick_);
      try {
        timer->Tick();
      } catch (...) {
        clock_->HandleTickException(timer_);
      }
    }
    return timer_ != nullptr;
  }

 private:

  bool Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // The main thread's alone.
  TacThreadedTimer* timer_;
  TacTimerClock* clock_;
  bool inTick_ = false;

  const std::unique_ptr<TacTimerEvent> event_;
  mutable std::mutex mutex_;  // guards the gate below
  std::condition_variable changed_;
  bool suspended_ = false;
  bool stopping_ = false;
};

// TacTimerThread

TacTimerThread::TacTimerThread(std::shared_ptr<TacTimerLink> link) : link_(std::move(link)) {}

TacTimerThread::~TacTimerThread() {
  // The last resort of an owner that did not wait (see TThread): the loop must end first.
  link_->Interrupt();
}

bool TacTimerThread::Suspended() const { return link_->Suspended(); }

void TacTimerThread::SetSuspended(bool value) { link_->SetSuspended(value); }

void TacTimerThread::Execute() {
  TacTimerLink& link = *link_;
  while (!Terminated() && link.WaitWhileSuspended()) {
    if (link.Event().WaitFor(Interval()) != wrTimeout) return;
    bool goOn = false;
    Synchronize([&link, &goOn] { goOn = link.Tick(); });
    if (!goOn) return;
  }
}

// TacThreadedTimer

TacThreadedTimer::TacThreadedTimer(TComponent* owner) : TComponent(owner), clock_(&ThreadedTimerClock()) {
  if (clock_->ApplicationTerminating()) return;
  enabled_ = true;
  interval_ = 1000;
  StartWorker();
}

TacThreadedTimer::TacThreadedTimer(TComponent* owner, bool useStep) : TacThreadedTimer(owner) {
  SetEnabled(false);
  stepOwner_ = owner;
  if (useStep) SetOnTimer(TNotifyEvent(this, &TacThreadedTimer::StepTimer));
}

TacThreadedTimer::~TacThreadedTimer() { StopWorker(); }

void TacThreadedTimer::StartWorker() {
  link_ = std::make_shared<TacTimerLink>(this, clock_);
  auto worker = std::make_unique<TacTimerThread>(link_);
  worker->SetInterval(interval_);
  worker->SetPriority(threadPriority_);
  link_->Event().ResetEvent();
  worker->Start();
  worker_ = std::move(worker);
}

void TacThreadedTimer::StopWorker() {
  if (!worker_) return;
  if (link_->Stop()) {
    // Destroyed by its own tick: the worker is blocked in that tick, so it cannot be waited for
    // here; it ends by itself once the tick returns.
    TThread::Detach(std::move(worker_));
  } else {
    worker_->WaitFor();
    worker_.reset();
  }
  link_.reset();
}

void TacThreadedTimer::UpdateWorker() {
  if (!worker_) return;
  worker_->SetSuspended(interval_ == 0 || !enabled_ || !onTimer_);
}

void TacThreadedTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateWorker();
}

void TacThreadedTimer::SetInterval(LongWord value) {
  if (value == interval_) return;
  interval_ = value;
  if (!worker_) return;
  worker_->SetInterval(value);
  UpdateWorker();
}

void TacThreadedTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = handler;
  UpdateWorker();
}

void TacThreadedTimer::SetThreadPriority(TThreadPriority value) {
  if (value == threadPriority_) return;
  threadPriority_ = value;
  if (!worker_) return;
  worker_->SetPriority(value);
  UpdateWorker();
}

void TacThreadedTimer::Tick() {
  if (onTimer_) onTimer_(this);
}

void TacThreadedTimer::StepTimer(TObject*) { TimerStep(); }

}  // namespace tervane
