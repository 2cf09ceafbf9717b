#pragma once
// A mutex for sections of a few instructions that many threads enter at once. A thread that finds
// it held tries again for a short while before it sleeps, as the holder is most likely running on
// another processor and about to let go: sleeping costs a call into the system on both sides (the
// wait and the wake), and once threads sleep on it, every release wakes one and the next taker
// usually finds it held again, so that the lock stays in that slow state. The spin is bounded, so a
// holder that was preempted costs the waiter no more than the spin before it sleeps as usual.
// BasicLockable: std::lock_guard works with it.

#include <mutex>

namespace tervane {

class TSpinningMutex {
 public:
  TSpinningMutex() = default;
  TSpinningMutex(const TSpinningMutex&) = delete;
  TSpinningMutex& operator=(const TSpinningMutex&) = delete;

  void lock() {
    for (int tries = kSpinTries; tries > 0; --tries) {
      if (mutex_.try_lock()) return;
      Pause();
    }
    mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

 private:
  // Up to some microseconds of retries (a pause lasts from a few to some hundred cycles): many
  // times the length of a short section.
  static constexpr int kSpinTries = 100;

  // Lets the other hardware thread of the core run while this one waits.
  static void Pause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }

  std::mutex mutex_;
};

}  // namespace tervane
