#include "data/access/server/CallsUnderWay.h"

#include <thread>

#include "platform/system/ProcessBarrier.h"
#include "platform/system/ThreadExitKey.h"

namespace tervane {

namespace {

// The mark of one thread: the calls it is in a call of, or null. A mark is never freed: a thread
// that ends leaves it to the next thread that needs one, so there are only as many marks as the
// most threads that ever entered calls at once, and the waiter may read them without a lock.
struct alignas(64) TMarkPlace {
  std::atomic<const TCallsUnderWay*> inCall{nullptr};
  std::atomic<bool> held{true};
  TMarkPlace* next = nullptr;
};

std::atomic<TMarkPlace*> marks{nullptr};

void TERVANE_THREAD_EXIT_CALL ReleaseMark(void* mark) {
  static_cast<TMarkPlace*>(mark)->held.store(false, std::memory_order_release);
}

TMarkPlace& TakeMarkPlace() {
  for (TMarkPlace* mark = marks.load(std::memory_order_acquire); mark; mark = mark->next) {
    bool held = false;
    if (!mark->held.load(std::memory_order_relaxed) &&
        mark->held.compare_exchange_strong(held, true, std::memory_order_acquire))
      return *mark;
  }
  // Owned by the list of marks, which lives as long as the process.
  auto* mark = new TMarkPlace;
  mark->next = marks.load(std::memory_order_relaxed);
  while (!marks.compare_exchange_weak(mark->next, mark, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return *mark;
}

}  // namespace

void TCallsUnderWay::TakeMark() {
  static TThreadExitKey exitKey(&ReleaseMark);
  TMarkPlace& place = TakeMarkPlace();
  exitKey.Set(&place);
  thisThread_.lightBarrier = HasProcessBarrier();
  thisThread_.inCall = &place.inCall;
}

void TCallsUnderWay::WaitForNone() const {
  if (HasProcessBarrier()) HeavyProcessBarrier();
  for (const TMarkPlace* mark = marks.load(); mark; mark = mark->next)
    while (mark->inCall.load() == this) std::this_thread::yield();
  while (nested_.load() != 0) std::this_thread::yield();
}

}  // namespace tervane
