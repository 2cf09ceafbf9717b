#pragma once
// TacThreadedTimer: a timer whose clock is a worker thread (TacTimerThread) instead of a window
// timer. The worker waits on an event with the interval as its time-out and, on each time-out,
// has the timer's Tick run on the main thread (Synchronize), so ticks keep coming while the main
// thread is in a modal loop or a long paint; the animations step by it. Descendants put their
// step in TimerStep and are made disabled with CreateOwned (the second constructor).
//
// The worker runs from creation on, and waits without ticking (it is held at a gate, the stand-in
// for suspending a thread) while the timer is disabled, its interval is 0 or it has no OnTimer. It
// ends when the timer is destroyed or the application terminates. A timer created while the
// application terminates has no worker and never ticks.
//
// Everything but the worker's own loop runs on the main thread: the ticks, the setters and the
// destruction. Destroying the timer from its own OnTimer is safe: the worker, blocked until that
// tick returns, is handed its own end and ticks no more. The waits go by the clock that
// ThreadedTimerClock() gives at creation (TimerClock.h).

#include <atomic>
#include <memory>

#include "platform/classes/Component.h"
#include "platform/system/Threads.h"
#include "skin/engine/timers/TimerClock.h"

namespace tervane {

class TacThreadedTimer;
// What a timer and its worker share; it outlives whichever of them goes first.
class TacTimerLink;

class TacTimerThread final : public TThread {
  TERVANE_CLASS(TacTimerThread, TThread)

 public:
  explicit TacTimerThread(std::shared_ptr<TacTimerLink> link);
  ~TacTimerThread() override;

  // The time-out of the worker's next wait; a wait under way keeps the one it began with.
  LongWord Interval() const { return interval_.load(); }
  void SetInterval(LongWord value) { interval_.store(value); }

  // A suspended worker neither waits nor ticks until it is resumed; a tick whose wait ended
  // meanwhile is dropped. Main thread only.
  bool Suspended() const;
  void SetSuspended(bool value);

 protected:
  void Execute() override;

 private:
  std::shared_ptr<TacTimerLink> link_;
  std::atomic<LongWord> interval_{1000};
};

class TacThreadedTimer : public TComponent {
  TERVANE_CLASS(TacThreadedTimer, TComponent)

 public:
  // Create: enabled, interval 1000, the worker started (none while the application terminates).
  explicit TacThreadedTimer(TComponent* owner);
  // CreateOwned: as Create, then disabled, with `owner` as StepOwner and, with useStep, an
  // OnTimer of its own that runs TimerStep.
  TacThreadedTimer(TComponent* owner, bool useStep);
  ~TacThreadedTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  LongWord Interval() const { return interval_; }
  void SetInterval(LongWord value);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  // Always re-evaluates the worker, also for the handler set already.
  void SetOnTimer(TNotifyEvent handler);
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority value);

  // Null when the timer was created while the application terminated.
  TacTimerThread* WorkerThread() const { return worker_.get(); }
  // The owner given to CreateOwned (the form skinner an animation belongs to), else null.
  TComponent* StepOwner() const { return stepOwner_; }

  // Set by descendants around their step: a re-entry guard.
  bool InStep = false;

 protected:
  // Does nothing here; the animation step of descendants.
  virtual void TimerStep() {}
  // Calls OnTimer with the timer as sender, when assigned.
  virtual void Tick();

 private:
  friend class TacTimerLink;

  void StartWorker();
  void StopWorker();
  // Holds the worker unless the timer is enabled, with a non-zero interval and a handler.
  void UpdateWorker();
  void StepTimer(TObject* sender);

  bool enabled_ = false;
  LongWord interval_ = 0;
  TNotifyEvent onTimer_;
  TThreadPriority threadPriority_ = tpNormal;
  TComponent* stepOwner_ = nullptr;
  TacTimerClock* clock_;
  std::shared_ptr<TacTimerLink> link_;
  std::unique_ptr<TacTimerThread> worker_;
};

}  // namespace tervane
