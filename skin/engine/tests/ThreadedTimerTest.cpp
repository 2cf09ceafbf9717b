// The threaded timer, ticked by hand through the manual clock: ticks run on the main thread once
// per elapsed wait; the worker is held while the timer is disabled, has interval 0 or no handler,
// and goes on after; an interval change applies from the next wait; an application that
// terminates stops it; destruction never waits for a tick, also from the timer's own tick.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "skin/engine/tests/ManualTimerClock.h"
#include "skin/engine/timers/ThreadedTimer.h"

namespace tervane {
namespace {

using test::SynchronizeUntil;
using test::TManualTimerClock;

// Records each tick: its sender and whether it ran on the main thread.
class TTickLog : public TObject {
 public:
  void Tick(TObject* sender) {
    senders.push_back(sender);
    if (!IsMainThread()) ++offMainThread;
    if (onTick) onTick();
  }
  TNotifyEvent Handler() { return TNotifyEvent(this, &TTickLog::Tick); }
  int Count() const { return static_cast<int>(senders.size()); }

  std::vector<TObject*> senders;
  int offMainThread = 0;
  std::function<void()> onTick;
};

class TStepCounter : public TacThreadedTimer {
 public:
  TStepCounter(TComponent* owner, bool useStep) : TacThreadedTimer(owner, useStep) {}
  int steps = 0;

 protected:
  void TimerStep() override { ++steps; }
};

// Without pumping: the worker's wait has ended (it is on its way to, or blocked in, its tick).
bool WaitUntilNoneWaits(const TManualTimerClock& clock) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (clock.Waiting() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ThreadedTimer : public ::testing::Test {
 protected:
  // The worker is back in its wait: the tick before has been handled completely.
  bool WorkerWaits() {
    return SynchronizeUntil([this] { return clock.Waiting() > 0; });
  }
  // One elapsed wait and its tick handled (the worker began its next wait); answers the ticks
  // logged.
  int TickOnce() {
    EXPECT_TRUE(WorkerWaits());
    const int begun = clock.WaitsBegun();
    EXPECT_TRUE(clock.Elapse());
    EXPECT_TRUE(SynchronizeUntil([&] { return clock.WaitsBegun() > begun; }));
    return log.Count();
  }

  TManualTimerClock clock;
  TTickLog log;
};

TEST_F(ThreadedTimer, TicksRunOnTheMainThreadOncePerElapsedWait) {
  TacThreadedTimer timer(nullptr);
  timer.SetOnTimer(log.Handler());
  ASSERT_TRUE(WorkerWaits());
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(TickOnce(), i);
  EXPECT_EQ(log.offMainThread, 0);
  EXPECT_EQ(log.senders, std::vector<TObject*>(3, &timer));
  EXPECT_EQ(clock.LastTimeout(), 1000u);
}

TEST_F(ThreadedTimer, CreateRunsTheWorkerAtOnceAndCreateOwnedMakesItDisabled) {
  {
    TacThreadedTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_EQ(timer.ThreadPriority(), tpNormal);
    EXPECT_EQ(timer.StepOwner(), nullptr);
    EXPECT_FALSE(timer.InStep);
    ASSERT_NE(timer.WorkerThread(), nullptr);
    EXPECT_FALSE(timer.WorkerThread()->Suspended());
    // It waits before any handler is set; such a tick does nothing and the worker goes on.
    ASSERT_TRUE(clock.Elapse());
    EXPECT_TRUE(WorkerWaits());
  }

  TComponent owner(nullptr);
  auto* stepping = new TStepCounter(&owner, true);
  auto* plain = new TStepCounter(&owner, false);
  for (TStepCounter* owned : {stepping, plain}) {
    EXPECT_FALSE(owned->Enabled());
    EXPECT_EQ(owned->StepOwner(), &owner);
    EXPECT_EQ(owned->Owner(), &owner);
    EXPECT_TRUE(owned->WorkerThread()->Suspended());
  }
  EXPECT_TRUE(stepping->OnTimer().Assigned());
  EXPECT_FALSE(plain->OnTimer().Assigned());

  plain->SetEnabled(true);  // no handler: still held
  EXPECT_TRUE(plain->WorkerThread()->Suspended());
  delete plain;  // its first wait may still be under way: only the stepping timer waits below
  stepping->SetInterval(12);
  stepping->SetEnabled(true);
  EXPECT_FALSE(stepping->WorkerThread()->Suspended());
  ASSERT_TRUE(clock.Elapse());
  ASSERT_TRUE(SynchronizeUntil([&] { return stepping->steps == 1; }));
  // The wait that began at creation kept its time-out; the next one has the new interval.
  ASSERT_TRUE(WorkerWaits());
  EXPECT_EQ(clock.LastTimeout(), 12u);
}

TEST_F(ThreadedTimer, AHeldWorkerNeitherWaitsNorTicksAndGoesOnWhenReleased) {
  struct TCase {
    const char* name;
    std::function<void(TacThreadedTimer&)> hold;
    std::function<void(TacThreadedTimer&)> release;
  };
  const TNotifyEvent handler = log.Handler();
  const TCase cases[] = {
      {"disabled", [](TacThreadedTimer& t) { t.SetEnabled(false); }, [](TacThreadedTimer& t) { t.SetEnabled(true); }},
      {"interval 0", [](TacThreadedTimer& t) { t.SetInterval(0); }, [](TacThreadedTimer& t) { t.SetInterval(20); }},
      {"no handler", [](TacThreadedTimer& t) { t.SetOnTimer(nullptr); },
       [&handler](TacThreadedTimer& t) { t.SetOnTimer(handler); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.senders.clear();
    TacThreadedTimer timer(nullptr);
    timer.SetOnTimer(handler);
    ASSERT_TRUE(WorkerWaits());
    ASSERT_EQ(TickOnce(), 1);

    c.hold(timer);
    EXPECT_TRUE(timer.WorkerThread()->Suspended());
    // The wait under way when it was held ends without a tick; no further wait begins.
    ASSERT_TRUE(clock.Elapse());
    EXPECT_FALSE(clock.Elapse(150));
    EXPECT_EQ(log.Count(), 1);

    c.release(timer);
    EXPECT_FALSE(timer.WorkerThread()->Suspended());
    EXPECT_EQ(TickOnce(), 2);
  }
}

TEST_F(ThreadedTimer, AnIntervalChangeAppliesFromTheNextWait) {
  TacThreadedTimer timer(nullptr);
  timer.SetOnTimer(log.Handler());
  ASSERT_TRUE(WorkerWaits());
  timer.SetInterval(20);
  EXPECT_EQ(timer.WorkerThread()->Interval(), 20u);
  EXPECT_EQ(clock.LastTimeout(), 1000u);  // the wait under way keeps its time-out
  EXPECT_EQ(TickOnce(), 1);
  EXPECT_EQ(clock.LastTimeout(), 20u);
}

TEST_F(ThreadedTimer, OnlyTheHandlerIsReEvaluatedWhenSetToTheSameValue) {
  TacThreadedTimer timer(nullptr);
  timer.SetOnTimer(log.Handler());
  TacTimerThread& worker = *timer.WorkerThread();
  worker.SetSuspended(true);
  timer.SetEnabled(true);
  timer.SetInterval(1000);
  timer.SetThreadPriority(tpNormal);
  EXPECT_TRUE(worker.Suspended());
  timer.SetOnTimer(log.Handler());
  EXPECT_FALSE(worker.Suspended());

  worker.SetSuspended(true);
  timer.SetThreadPriority(tpHigher);
  EXPECT_EQ(worker.Priority(), tpHigher);
  EXPECT_FALSE(worker.Suspended());
}

TEST_F(ThreadedTimer, ATimerMadeWhileTheApplicationTerminatesHasNoWorker) {
  clock.Terminating = true;
  TacThreadedTimer timer(nullptr);
  EXPECT_EQ(timer.WorkerThread(), nullptr);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 0u);
  timer.SetEnabled(true);
  timer.SetInterval(10);
  timer.SetThreadPriority(tpLower);
  timer.SetOnTimer(log.Handler());
  EXPECT_EQ(timer.WorkerThread(), nullptr);
  EXPECT_EQ(clock.LiveEvents(), 0);
}

TEST_F(ThreadedTimer, TicksStopOnceTheApplicationTerminates) {
  TacThreadedTimer timer(nullptr);
  timer.SetOnTimer(log.Handler());
  ASSERT_TRUE(WorkerWaits());
  ASSERT_EQ(TickOnce(), 1);
  clock.Terminating = true;
  ASSERT_TRUE(clock.Elapse());
  EXPECT_TRUE(SynchronizeUntil([&] { return timer.WorkerThread()->Finished(); }));
  EXPECT_EQ(log.Count(), 1);
}

TEST_F(ThreadedTimer, DestroyingEndsTheWorkerWithoutWaitingForATimeOut) {
  // Held at its gate, and in the middle of a wait.
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "waiting" : "held");
    auto timer = std::make_unique<TacThreadedTimer>(nullptr);
    timer->SetOnTimer(log.Handler());
    timer->SetEnabled(enabled);
    if (enabled) {
      ASSERT_TRUE(WorkerWaits());
    }
    timer.reset();
    EXPECT_EQ(clock.LiveEvents(), 0);
    EXPECT_EQ(clock.Waiting(), 0);
  }
  EXPECT_EQ(log.Count(), 0);
}

TEST_F(ThreadedTimer, DestroyingWhileATickIsRequestedDropsThatTick) {
  auto timer = std::make_unique<TacThreadedTimer>(nullptr);
  timer->SetOnTimer(log.Handler());
  ASSERT_TRUE(WorkerWaits());
  ASSERT_TRUE(clock.Elapse());
  // The worker asks for its tick; the main thread answers only inside the destruction.
  ASSERT_TRUE(WaitUntilNoneWaits(clock));
  timer.reset();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(clock.LiveEvents(), 0);
}

TEST_F(ThreadedTimer, ATimerFreedByItsOwnTickNeitherBlocksNorTicksAgain) {
  auto* timer = new TacThreadedTimer(nullptr);
  timer->SetOnTimer(log.Handler());
  log.onTick = [&timer] { delete std::exchange(timer, nullptr); };
  ASSERT_TRUE(clock.Elapse());
  ASSERT_TRUE(SynchronizeUntil([&] { return timer == nullptr; }));
  // The worker ends by itself once the tick has returned, and takes the event with it.
  EXPECT_TRUE(SynchronizeUntil([&] { return clock.LiveEvents() == 0; }));
  EXPECT_FALSE(clock.Elapse(100));
  EXPECT_EQ(log.Count(), 1);
}

TEST_F(ThreadedTimer, AHandlerThatRaisesIsReportedAndTheTimerGoesOn) {
  TacThreadedTimer timer(nullptr);
  timer.SetOnTimer(log.Handler());
  log.onTick = [] { throw Exception("tick failed"); };
  ASSERT_TRUE(WorkerWaits());
  EXPECT_EQ(TickOnce(), 1);
  EXPECT_EQ(clock.TickErrors, 1);
  EXPECT_EQ(clock.LastFailedTimer, &timer);
  EXPECT_EQ(TickOnce(), 2);
  EXPECT_EQ(clock.TickErrors, 2);
}

}  // namespace
}  // namespace tervane
