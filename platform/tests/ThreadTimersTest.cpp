/*
 * Checks thread timers by arming them and then pumping the thread that made them. A log keeps one
 * entry for each timer it makes; the timer's tick event calls that entry, which appends its name
 * to the shared list and then runs an optional action. The pump's return value and the list
 * together show which timers ticked and in what order.
 */
#include "platform/system/ThreadTimers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tervane {
namespace {

using namespace std::chrono_literals;

// Records the ticks of named timers, in order, and may act on a tick.
class TTickLog {
 public:
  struct TEntry {
    TTickLog* Log;
    std::string Name;
    std::function<void()> Action;
    void Tick() {
      // The name goes in before the action runs, so a tick that throws or destroys its own timer
      // is still recorded.
      Log->Ticks.push_back(Name);
      if (Action) Action();
    }
  };

  std::unique_ptr<TThreadTimer> Make(const std::string& name, std::function<void()> action = {}) {
    // Entries are heap objects, so the address given to the tick event stays valid when the vector
    // grows. The log must outlive every tick of its timers.
    entries_.push_back(std::make_unique<TEntry>(TEntry{this, name, std::move(action)}));
    return std::make_unique<TThreadTimer>(TThreadTimer::TTickEvent(entries_.back().get(), &TEntry::Tick));
  }

  std::vector<std::string> Ticks;

 private:
  std::vector<std::unique_ptr<TEntry>> entries_;
};

TEST(ThreadTimersTest, ALateTimerTicksOncePerPumpNotOncePerMissedInterval) {
  TTickLog log;
  auto timer = log.Make("a");
  timer->Start(10);
  std::this_thread::sleep_for(150ms);
  // 150 ms covers about fifteen intervals of 10 ms, yet the pump counts one tick, and the second
  // pump finds no backlog.
  EXPECT_EQ(PumpThreadTimers(0), 1);
  EXPECT_EQ(PumpThreadTimers(0), 0);
  EXPECT_EQ(log.Ticks.size(), 1u);
  EXPECT_TRUE(timer->Running());
}

TEST(ThreadTimersTest, PumpWaitsForTheFirstDueTimerAndNoLonger) {
  TTickLog log;
  auto timer = log.Make("a");
  timer->Start(30);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PumpThreadTimers(20000), 1);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The bound lies below the 20000 ms time-out, so a pump that slept its whole time-out would
  // fail, while a slow machine still has ample room.
  EXPECT_GE(elapsed, 30ms);
  EXPECT_LT(elapsed, 15s);
}

TEST(ThreadTimersTest, StoppedOrUnstartedTimersNeverTickAndThePumpSleepsItsTimeOut) {
  TTickLog log;
  auto unstarted = log.Make("unstarted");
  auto stopped = log.Make("stopped");
  stopped->Start(10);
  stopped->Stop();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PumpThreadTimers(60), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  EXPECT_TRUE(log.Ticks.empty());
}

TEST(ThreadTimersTest, StartRestartsTheInterval) {
  TTickLog log;
  auto timer = log.Make("a");
  timer->Start(10);
  std::this_thread::sleep_for(50ms);
  // Due at the first start's interval, were it kept; the new one is far beyond any pause.
  timer->Start(600000);
  EXPECT_EQ(PumpThreadTimers(0), 0);
}

TEST(ThreadTimersTest, DueTimersTickEarliestFirst) {
  TTickLog log;
  auto late = log.Make("late");
  auto early = log.Make("early");
  // The later timer is made and started first, so neither creation order nor start order gives the
  // expected list; only the due times do.
  late->Start(60);
  early->Start(10);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(PumpThreadTimers(0), 2);
  EXPECT_EQ(log.Ticks, (std::vector<std::string>{"early", "late"}));
}

TEST(ThreadTimersTest, ATickMayDestroyItsOwnTimerOrAnotherDueOne) {
  TTickLog log;
  std::unique_ptr<TThreadTimer> second;
  std::unique_ptr<TThreadTimer> first;
  first = log.Make("first", [&] {
    second.reset();
    // This destroys the timer whose tick is still on the stack. The running closure belongs to the
    // log's entry, not to the timer, so it survives the reset.
    first.reset();
  });
  second = log.Make("second");
  first->Start(10);
  std::this_thread::sleep_for(30ms);
  second->Start(10);
  std::this_thread::sleep_for(100ms);
  // Both timers were due when the pump began, but the second was gone before its turn, so one tick
  // is counted.
  EXPECT_EQ(PumpThreadTimers(0), 1);
  EXPECT_EQ(log.Ticks, (std::vector<std::string>{"first"}));
  EXPECT_EQ(first, nullptr);
}

TEST(ThreadTimersTest, ATickThatRaisesLeavesTheOtherDueTimersForTheNextPump) {
  TTickLog log;
  auto failing = log.Make("failing", [] { throw std::runtime_error("tick failed"); });
  auto other = log.Make("other");
  failing->Start(10);
  std::this_thread::sleep_for(30ms);
  other->Start(10);
  std::this_thread::sleep_for(100ms);
  EXPECT_THROW(PumpThreadTimers(0), std::runtime_error);
  // The exception left the first pump before it reached the other timer, which is still due. The
  // failing one keeps running, but its next interval has not passed yet.
  EXPECT_EQ(PumpThreadTimers(0), 1);
  EXPECT_EQ(log.Ticks, (std::vector<std::string>{"failing", "other"}));
  EXPECT_TRUE(failing->Running());
}

TEST(ThreadTimersTest, ATimerTicksOnlyOnItsOwnThreadAndNeverAfterIt) {
  TTickLog log;
  std::unique_ptr<TThreadTimer> workerTimer;
  Integer workerTicks = 0;
  std::thread worker([&] {
    workerTimer = log.Make("worker");
    workerTimer->Start(10);
    std::this_thread::sleep_for(50ms);
    workerTicks = PumpThreadTimers(0);
  });
  worker.join();
  // The join orders the worker's writes before this read, so a plain variable is enough.
  EXPECT_EQ(workerTicks, 1);
  // Not this thread's timer: this thread's pump leaves it alone.
  workerTimer->Start(10);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(PumpThreadTimers(0), 0);
  // The timer is destroyed here after the thread it first ran on has ended; the log still holds
  // just the worker's tick.
  workerTimer.reset();
  EXPECT_EQ(log.Ticks.size(), 1u);
}

}  // namespace
}  // namespace tervane
