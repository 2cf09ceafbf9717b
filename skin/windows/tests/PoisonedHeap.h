#pragma once
// What the poisoned heap of the skinner tests' program (PoisonedHeap.cpp) tells a test.

namespace tervane::test {

// The freed blocks written to after their deletion since the last call (a write after free that
// crashes nothing: a field set on an object already gone). Counts each block once.
int TakeWritesAfterFree();

}  // namespace tervane::test
