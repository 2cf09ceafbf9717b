/*
 * Gives threaded timers their events and their view of the application: waits run on TSimpleEvent,
 * and on Windows the terminating state and tick exceptions go to Application. A timer keeps the
 * clock it took at creation, so installing another one affects later timers only.
 */
#include "skin/engine/timers/TimerClock.h"

#ifdef _WIN32
#include "platform/ui/windows/Application.h"
#endif

namespace tervane {
namespace {

class TSystemTimerEvent final : public TacTimerEvent {
 public:
  void SetEvent() override { event_.SetEvent(); }
  void ResetEvent() override { event_.ResetEvent(); }
  TWaitResult WaitFor(LongWord timeout) override { return event_.WaitFor(timeout); }

 private:
  TSimpleEvent event_;
};

class TSystemTimerClock final : public TacTimerClock {
 public:
  std::unique_ptr<TacTimerEvent> NewEvent() override { return std::make_unique<TSystemTimerEvent>(); }

  bool ApplicationTerminating() override {
#ifdef _WIN32
    return Application != nullptr && Application->Terminated();
#else
    return false;
#endif
  }

  void HandleTickException(TObject* timer) override {
#ifdef _WIN32
    if (Application != nullptr) {
      Application->HandleException(timer);
      return;
    }
#endif
    (void)timer;
    // A bare throw re-raises the exception being handled, so this is valid only inside the
    // caller's catch block.
    throw;
  }
};

TSystemTimerClock systemClock;
TacTimerClock* currentClock = nullptr;

}  // namespace

TacTimerClock& ThreadedTimerClock() { return currentClock != nullptr ? *currentClock : systemClock; }

void SetThreadedTimerClock(TacTimerClock* clock) { currentClock = clock; }

}  // namespace tervane
