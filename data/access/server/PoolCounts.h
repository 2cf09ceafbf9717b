#pragma once
// The counts of a connection pool, kept under the pool's lock: connections taken (lent, or held by
// a validation pass), connections pooled (waiting in the ring), and whether a taker waits for a
// slot.
//
// Taken plus pooled never exceeds the maximum: a taker takes a pooled connection with its slot
// when there is one, and a new connection is made only for a slot that came with none. So the
// ring always has room for a connection coming back.
//
// A taker that finds every slot taken marks itself waiting in the step that found them taken; the
// release that then frees a slot clears the mark and is told to wake the taker, so no release is
// missed.

#include "platform/core/Types.h"

namespace tervane {

class TPoolCounts {
 public:
  // A maximum below 0 is taken as 0.
  explicit TPoolCounts(Integer maxTaken) : maxTaken_(maxTaken > 0 ? maxTaken : 0) {}
  TPoolCounts(const TPoolCounts&) = delete;
  TPoolCounts& operator=(const TPoolCounts&) = delete;

  enum class TTake {
    None,           // every slot is taken
    Slot,           // a slot, with no pooled connection: the taker makes one
    SlotAndPooled,  // a slot and the pooled connection at the head, which the taker must pop
  };
  // Takes a slot, with a pooled connection when there is one. With `markWaiting`, a taker that
  // gets none is marked waiting.
  TTake Take(bool markWaiting = false);
  // Takes a slot with a pooled connection, or nothing.
  bool TakePooled();
  // Clears the waiting mark of a taker that gives up.
  void StopWaiting() { waiting_ = false; }

  // One more connection pooled (the slot of a connection stored in the ring is released apart).
  void AddPooled() { ++pooled_; }
  // Releases a slot, counting its connection as pooled with it when `pooled`. True when a taker
  // waits: the caller wakes it.
  bool Release(bool pooled);

  Integer Taken() const { return taken_; }
  Integer Pooled() const { return pooled_; }
  Integer Total() const { return taken_ + pooled_; }

 private:
  Integer taken_ = 0;
  Integer pooled_ = 0;
  bool waiting_ = false;
  const Integer maxTaken_;
};

}  // namespace tervane
