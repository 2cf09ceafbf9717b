#include "platform/system/SpinningMutex.h"

#ifdef _WIN32
#include <windows.h>

namespace tervane {

namespace {

PSRWLOCK SlimLock(void*& word) {
  static_assert(sizeof(SRWLOCK) == sizeof(void*));
  return reinterpret_cast<PSRWLOCK>(&word);
}

}  // namespace

void TSpinningMutex::lock() { ::AcquireSRWLockExclusive(SlimLock(lock_)); }
void TSpinningMutex::unlock() { ::ReleaseSRWLockExclusive(SlimLock(lock_)); }
bool TSpinningMutex::try_lock() { return ::TryAcquireSRWLockExclusive(SlimLock(lock_)) != 0; }

}  // namespace tervane

#else
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tervane {

namespace {

// Up to some microseconds of retries (a pause lasts from a few to some hundred cycles): many
// times the length of a short section.
constexpr int kSpinTries = 100;

// Lets the other hardware thread of the core run while this one waits.
void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// The word is the atomic's own: an int with no padding.
int* WordOf(std::atomic<int>& state) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  return reinterpret_cast<int*>(&state);
}

}  // namespace

void TSpinningMutex::LockContended() {
  for (int tries = kSpinTries; tries > 0; --tries) {
    Pause();
    // Read before trying, so that spinning takers do not take the line from the holder.
    if (state_.load(std::memory_order_relaxed) == kFree && try_lock()) return;
  }
  // Marked as slept on, so that the holder's release wakes a sleeper; a taker woken marks it again,
  // as others may still sleep.
  while (state_.exchange(kSleptOn, std::memory_order_acquire) != kFree)
    ::syscall(SYS_futex, WordOf(state_), FUTEX_WAIT_PRIVATE, kSleptOn, nullptr, nullptr, 0);
}

void TSpinningMutex::WakeOne() { ::syscall(SYS_futex, WordOf(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

}  // namespace tervane

#endif
