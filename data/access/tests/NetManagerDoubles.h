#pragma once
// A clock and a gate for net manager tests: the test sets the tick count, decides whether a wait
// for a scan runs out at once or lasts until the scan is done, and holds machine queries back.
// The gate tells when the last service thread has let go of it, so a test ends only after every
// thread it started.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "data/access/network/NetManager.h"

namespace tervane::testing {

class TTestNetClock : public TCRNetClock {
 public:
  LongWord Ticks() override { return now; }
  TWaitResult WaitFor(TEvent& done, LongWord milliseconds) override {
    waits.push_back(milliseconds);
    // A scan left to finish is still bounded: a broken one fails the test instead of hanging it.
    return done.WaitFor(runsOut ? 0 : 60000);
  }

  LongWord now = 0;
  // True: the wait ends at once, as if its time had passed.
  bool runsOut = false;
  std::vector<LongWord> waits;
};

// What the gate saw; shared by the test and the gate, which the service threads may keep longer.
class TGateLog {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  Integer Entered(const AnsiString& machine) const { return Count(entered_, machine); }
  Integer Left(const AnsiString& machine) const { return Count(left_, machine); }
  // Waits until `machine` was entered (or left) `times` times in all; false after a minute.
  bool WaitEntered(const AnsiString& machine, Integer times) { return WaitFor(entered_, machine, times); }
  bool WaitLeft(const AnsiString& machine, Integer times) { return WaitFor(left_, machine, times); }
  // Waits until the gate is destroyed: every thread that held it has ended.
  bool WaitGone() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return gone_; });
  }

  void Enter(const AnsiString& machine) {
    std::unique_lock lock(mutex_);
    entered_.push_back(machine);
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void Leave(const AnsiString& machine) {
    std::lock_guard lock(mutex_);
    left_.push_back(machine);
    changed_.notify_all();
  }
  void MarkGone() {
    std::lock_guard lock(mutex_);
    gone_ = true;
    changed_.notify_all();
  }

 private:
  Integer Count(const std::vector<AnsiString>& list, const AnsiString& machine) const {
    std::lock_guard lock(mutex_);
    return static_cast<Integer>(std::count(list.begin(), list.end(), machine));
  }
  bool WaitFor(const std::vector<AnsiString>& list, const AnsiString& machine, Integer times) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::count(list.begin(), list.end(), machine) >= times;
    });
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool gone_ = false;
  std::vector<AnsiString> entered_;
  std::vector<AnsiString> left_;
};

class TTestQueryGate : public TCRServiceQueryGate {
 public:
  explicit TTestQueryGate(std::shared_ptr<TGateLog> log) : log_(std::move(log)) {}
  ~TTestQueryGate() override { log_->MarkGone(); }
  void Enter(const AnsiString& machine) override { log_->Enter(machine); }
  void Leave(const AnsiString& machine) override { log_->Leave(machine); }

 private:
  std::shared_ptr<TGateLog> log_;
};

// A manager with the test clock and gate. The test keeps the clock's address while the manager
// lives; End() opens the gate, frees the manager and waits until its threads are gone.
struct TNetManagerRig {
  TNetManagerRig() : log(std::make_shared<TGateLog>()) {
    auto made = std::make_unique<TTestNetClock>();
    clock = made.get();
    manager = std::make_unique<TCRNetManager>(std::move(made), std::make_shared<TTestQueryGate>(log));
  }
  TNetManagerRig(const TNetManagerRig&) = delete;
  TNetManagerRig& operator=(const TNetManagerRig&) = delete;
  ~TNetManagerRig() { End(); }

  bool End() {
    log->Open();
    clock = nullptr;
    manager.reset();
    return log->WaitGone();
  }

  std::shared_ptr<TGateLog> log;
  TTestNetClock* clock = nullptr;
  std::unique_ptr<TCRNetManager> manager;
};

}  // namespace tervane::testing
