#pragma once
// Time for waits and measurements: sleeping, the millisecond tick counters and the
// high-resolution performance counter. On Windows these are the system's own calls; elsewhere a
// monotonic clock stands in for them.
//
// The names match the Windows calls on purpose; inside namespace tervane they are ours, and code
// that includes Win32.h reaches the system ones as ::Sleep, ::GetTickCount...

#include "platform/core/Types.h"

namespace tervane {

// Suspends the calling thread for at least `milliseconds` (0 gives up the rest of the time slice).
void Sleep(LongWord milliseconds);

// Milliseconds since an arbitrary start; wraps to 0 after about 49.7 days. Compare two readings
// only through their unsigned difference (TicksSince), never with < or >.
LongWord GetTickCount();

// The milliseconds elapsed since `start` (a GetTickCount reading), correct across one wrap.
inline LongWord TicksBetween(LongWord start, LongWord now) { return now - start; }
LongWord TicksSince(LongWord start);

// Milliseconds since an arbitrary start, without wrapping.
UInt64 GetTickCount64();

// The high-resolution counter and its ticks per second.
Int64 QueryPerformanceCounter();
Int64 QueryPerformanceFrequency();

}  // namespace tervane
