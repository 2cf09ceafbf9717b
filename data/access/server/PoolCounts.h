#pragma once
// The counts of a connection pool in one atomic word, so that a lend or a return changes them in
// one step and a reader sees them together: connections taken (lent, or held by a validation
// pass), connections pooled (waiting in the ring), whether a taker waits for a slot, and whether a
// release is waking it.
//
// Taken plus pooled never exceeds the maximum: a taker takes a pooled connection with its slot
// when there is one, and a new connection is made only for a slot that came with none. So the
// ring always has room for a connection coming back.
//
// A taker that finds every slot taken marks itself waiting in the step that found them taken; the
// release that then frees a slot clears the mark and sets the waking flag in its own step, wakes
// the taker and clears the flag last (one release at a time wakes). So no release is missed, and
// the pool's destructor, which waits for the flag to clear, never frees what a release still
// touches.

#include <atomic>
#include <cstdint>

#include "platform/core/Types.h"

namespace tervane {

class TPoolCounts {
 public:
  // A maximum below 0 is taken as 0.
  explicit TPoolCounts(Integer maxTaken) : maxTaken_(maxTaken > 0 ? static_cast<std::uint64_t>(maxTaken) : 0) {}
  TPoolCounts(const TPoolCounts&) = delete;
  TPoolCounts& operator=(const TPoolCounts&) = delete;

  enum class TTake {
    None,           // every slot is taken
    Slot,           // a slot, with no pooled connection: the taker makes one
    SlotAndPooled,  // a slot and the pooled connection at the head, which the taker must pop
  };
  // Takes a slot, with a pooled connection when there is one. With `markWaiting`, a taker that
  // gets none is marked waiting in the same step.
  TTake Take(bool markWaiting = false);
  // Takes a slot with a pooled connection, or nothing.
  bool TakePooled();
  // Clears the waiting mark of a taker that gives up.
  void StopWaiting() { word_.fetch_and(~Waiting); }

  // One more connection pooled (the slot of a connection stored in the ring is released apart).
  void AddPooled() { word_.fetch_add(OnePooled); }
  // Releases a slot, storing its connection in the ring with it when `pooled`. True when a taker
  // waits: the caller wakes it and then calls WakeDone.
  bool Release(bool pooled);
  void WakeDone() { word_.fetch_and(~Waking); }
  // Returns once no release is waking a taker.
  void WaitForWaking() const;

  Integer Taken() const { return TakenOf(word_.load()); }
  Integer Pooled() const { return PooledOf(word_.load()); }
  Integer Total() const {
    const std::uint64_t word = word_.load();
    return TakenOf(word) + PooledOf(word);
  }

 private:
  // Pooled in bits 0-30, the waiting mark in bit 31, taken in bits 32-62, the waking flag in bit 63.
  static constexpr std::uint64_t OnePooled = 1;
  static constexpr std::uint64_t Waiting = std::uint64_t{1} << 31;
  static constexpr std::uint64_t OneTaken = std::uint64_t{1} << 32;
  static constexpr std::uint64_t Waking = std::uint64_t{1} << 63;
  static constexpr std::uint64_t CountMask = Waiting - 1;

  static Integer PooledOf(std::uint64_t word) { return static_cast<Integer>(word & CountMask); }
  static Integer TakenOf(std::uint64_t word) { return static_cast<Integer>((word / OneTaken) & CountMask); }

  // Lends and returns change it from every thread: the pool keeps it on one line with the other
  // words that they change.
  std::atomic<std::uint64_t> word_{0};
  const std::uint64_t maxTaken_;
};

}  // namespace tervane
