#pragma once
// What the poisoned heap of the skinner tests' program (PoisonedHeap.cpp) tells a test.

#include <cstddef>

namespace tervane::test {

// The freed blocks written to after their deletion since the last call (a write after free that
// crashes nothing: a field set on an object already gone). Counts each block once.
int TakeWritesAfterFree();

// From now on, blocks of this size (the size of the objects a test frees on purpose, made where the
// test cannot make them fenced itself: FencedObject.h) get pages of their own, made inaccessible
// once freed: a read after the free faults at once, where the poison would let it pass (a freed
// flag reads as set, a freed list as empty). 0 ends it; the blocks fenced so far stay so.
void FenceBlocksOfSize(std::size_t size);

}  // namespace tervane::test
