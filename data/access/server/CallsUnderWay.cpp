#include "data/access/server/CallsUnderWay.h"

#include <thread>

#include "platform/system/ProcessBarrier.h"
#include "platform/system/ThreadExitKey.h"

namespace tervane {

namespace {

// The mark of one thread: the calls it is in a call of, or null. A mark is never freed: a thread
// that ends leaves it to the next thread that needs one, so there are only as many marks as the
// most threads that ever entered calls at once, and the waiter may read them without a lock.
struct alignas(64) TThreadMark {
  std::atomic<const TCallsUnderWay*> inCall{nullptr};
  std::atomic<bool> held{true};
  TThreadMark* next = nullptr;
};

std::atomic<TThreadMark*> marks{nullptr};

void TERVANE_THREAD_EXIT_CALL ReleaseMark(void* mark) {
  static_cast<TThreadMark*>(mark)->held.store(false, std::memory_order_release);
}

TThreadMark& TakeMark() {
  for (TThreadMark* mark = marks.load(std::memory_order_acquire); mark; mark = mark->next) {
    bool held = false;
    if (!mark->held.load(std::memory_order_relaxed) &&
        mark->held.compare_exchange_strong(held, true, std::memory_order_acquire))
      return *mark;
  }
  // Owned by the list of marks, which lives as long as the process.
  auto* mark = new TThreadMark;
  mark->next = marks.load(std::memory_order_relaxed);
  while (!marks.compare_exchange_weak(mark->next, mark, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return *mark;
}

TThreadMark& ThreadMark() {
  static TThreadExitKey exitKey(&ReleaseMark);
  thread_local TThreadMark* mark = nullptr;
  if (!mark) {
    mark = &TakeMark();
    exitKey.Set(mark);
  }
  return *mark;
}

}  // namespace

TCallsUnderWay::TGuard::TGuard(TCallsUnderWay& calls) : calls_(calls), mark_(&ThreadMark().inCall) {
  if (mark_->load(std::memory_order_relaxed) == nullptr) {
    if (HasProcessBarrier()) {
      mark_->store(&calls, std::memory_order_relaxed);
      LightProcessBarrier();
    } else {
      mark_->store(&calls);
    }
    return;
  }
  mark_ = nullptr;
  calls.nested_.fetch_add(1);
}

TCallsUnderWay::TGuard::~TGuard() {
  if (mark_)
    mark_->store(nullptr, std::memory_order_release);
  else
    calls_.nested_.fetch_sub(1, std::memory_order_release);
}

void TCallsUnderWay::WaitForNone() const {
  if (HasProcessBarrier()) HeavyProcessBarrier();
  for (const TThreadMark* mark = marks.load(); mark; mark = mark->next)
    while (mark->inCall.load() == this) std::this_thread::yield();
  while (nested_.load() != 0) std::this_thread::yield();
}

}  // namespace tervane
