#include "data/access/server/PoolCounts.h"

#include <thread>

namespace tervane {

TPoolCounts::TTake TPoolCounts::Take(bool markWaiting) {
  std::uint64_t word = word_.load(std::memory_order_relaxed);
  for (;;) {
    TTake take = TTake::None;
    std::uint64_t next = word;
    if (static_cast<std::uint64_t>(TakenOf(word)) < maxTaken_) {
      next += OneTaken;
      take = TTake::Slot;
      if (PooledOf(word) > 0) {
        next -= OnePooled;
        take = TTake::SlotAndPooled;
      }
    } else if (markWaiting) {
      next |= Waiting;
    } else {
      return TTake::None;
    }
    if (word_.compare_exchange_weak(word, next)) return take;
  }
}

bool TPoolCounts::TakePooled() {
  std::uint64_t word = word_.load(std::memory_order_relaxed);
  while (PooledOf(word) > 0 && static_cast<std::uint64_t>(TakenOf(word)) < maxTaken_) {
    if (word_.compare_exchange_weak(word, word + OneTaken - OnePooled)) return true;
  }
  return false;
}

bool TPoolCounts::Release(bool pooled) {
  std::uint64_t word = word_.load(std::memory_order_relaxed);
  for (;;) {
    std::uint64_t next = word - OneTaken + (pooled ? OnePooled : 0);
    const bool wake = (word & Waiting) != 0;
    if (wake && (word & Waking)) {
      // The taker was woken and marked itself again before the last waker finished: one waker at a
      // time, so that the flag is cleared by the last.
      std::this_thread::yield();
      word = word_.load(std::memory_order_relaxed);
      continue;
    }
    if (wake) next = (next & ~Waiting) | Waking;
    if (word_.compare_exchange_weak(word, next)) return wake;
  }
}

void TPoolCounts::WaitForWaking() const {
  // Setting an event: a few microseconds, unless the releaser lost its processor.
  while (word_.load() & Waking) std::this_thread::yield();
}

}  // namespace tervane
