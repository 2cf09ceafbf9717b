/*
 * Moves a pool's taken and pooled counts together.
 */
#include "data/access/server/PoolCounts.h"

namespace tervane {

TPoolCounts::TTake TPoolCounts::Take(bool markWaiting) {
  if (taken_ >= maxTaken_) {
    if (markWaiting) waiting_ = true;
    return TTake::None;
  }
  ++taken_;
  if (pooled_ == 0) return TTake::Slot;
  // With a maximum of 5, 3 taken and 2 pooled become 4 and 1: the total stays 5.
  --pooled_;
  return TTake::SlotAndPooled;
}

bool TPoolCounts::TakePooled() {
  if (pooled_ == 0 || taken_ >= maxTaken_) return false;
  ++taken_;
  --pooled_;
  return true;
}

bool TPoolCounts::Release(bool pooled) {
  --taken_;
  if (pooled) ++pooled_;
  const bool wake = waiting_;
  waiting_ = false;
  return wake;
}

}  // namespace tervane
