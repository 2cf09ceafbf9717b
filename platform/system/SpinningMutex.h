#pragma once
// A mutex for sections of a few instructions that many threads enter at once. A thread that finds
// it held tries again for a short while before it sleeps, as the holder is most likely running on
// another processor and about to let go: sleeping costs a call into the system on both sides (the
// wait and the wake), and once threads sleep on it, every release wakes one and the next taker
// usually finds it held again, so that the lock stays in that slow state. The spin is bounded, so a
// holder that was preempted costs the waiter no more than the spin before it sleeps as usual.
// Taking and letting go of a free lock are one atomic step each: inline, with no call unless the
// lock is contended, where the system lets a program sleep on a word of its own (Linux); elsewhere
// the system's slim lock, which spins likewise. BasicLockable: std::lock_guard works with it.

#include <atomic>

namespace tervane {

#ifdef _WIN32

// The system's slim lock, which takes and lets go in user mode and spins before it sleeps.
class TSpinningMutex {
 public:
  TSpinningMutex() = default;
  TSpinningMutex(const TSpinningMutex&) = delete;
  TSpinningMutex& operator=(const TSpinningMutex&) = delete;

  void lock();
  void unlock();
  bool try_lock();

 private:
  // The slim lock's word (free when null), kept here so that this header needs no system header.
  void* lock_ = nullptr;
};

#else

class TSpinningMutex {
 public:
  TSpinningMutex() = default;
  TSpinningMutex(const TSpinningMutex&) = delete;
  TSpinningMutex& operator=(const TSpinningMutex&) = delete;

  void lock() {
    if (!try_lock()) LockContended();
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kSleptOn) WakeOne();
  }
  bool try_lock() {
    int expected = kFree;
    return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }

 private:
  // Free; held with nobody asleep on it; held, and a taker may sleep on it (its release wakes one).
  enum : int { kFree, kHeld, kSleptOn };

  // Spins, then sleeps until the lock is had.
  void LockContended();
  void WakeOne();

  std::atomic<int> state_{kFree};
};

#endif

}  // namespace tervane
