#pragma once
// The two sides of a handshake between threads that pass often and a thread that comes rarely,
// with no full fence on the frequent side. A frequent thread stores, runs LightProcessBarrier (the
// compiler's barrier only), then loads; the rare thread stores, runs HeavyProcessBarrier (a full
// barrier on every processor that runs a thread of the process, at the cost of a system call),
// then loads. Either the rare thread sees the frequent one's store or the frequent thread sees
// the rare one's.
//
// Where the system offers no such barrier, both sides use sequentially consistent stores and
// loads instead.

#include <atomic>

namespace tervane {

bool HasProcessBarrier();

inline void LightProcessBarrier() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// Only where HasProcessBarrier.
void HeavyProcessBarrier();

}  // namespace tervane
