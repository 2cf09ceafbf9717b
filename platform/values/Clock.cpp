/*
 * Sleeps and reads the tick counters, through the system calls of the same names on Windows and
 * elsewhere through one monotonic clock, which setting the wall clock does not move back.
 */
#include "platform/values/Clock.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <sched.h>
#include <time.h>

#include <cerrno>
#endif

namespace tervane {

#ifdef _WIN32

// The leading :: reaches the system call; without it the function would call itself.
void Sleep(LongWord milliseconds) { ::Sleep(milliseconds); }

LongWord GetTickCount() { return ::GetTickCount(); }

UInt64 GetTickCount64() { return ::GetTickCount64(); }

Int64 QueryPerformanceCounter() {
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

Int64 QueryPerformanceFrequency() {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

#else

namespace {

constexpr Int64 NanosecondsPerSecond = 1000000000;

Int64 MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Int64>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
}

}  // namespace

void Sleep(LongWord milliseconds) {
  // Splits 1500 ms into 1 s and 500000000 ns, because nanosleep rejects a nanosecond part of a
  // whole second or more.
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // Signals interrupt nanosleep; carry on with what is left.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

// The cast keeps the low 32 bits, which gives the wrap to 0 that TicksBetween allows for.
LongWord GetTickCount() { return static_cast<LongWord>(GetTickCount64()); }

UInt64 GetTickCount64() { return static_cast<UInt64>(MonotonicNanoseconds() / 1000000); }

Int64 QueryPerformanceCounter() { return MonotonicNanoseconds(); }

Int64 QueryPerformanceFrequency() { return NanosecondsPerSecond; }

#endif

LongWord TicksSince(LongWord start) { return TicksBetween(start, GetTickCount()); }

}  // namespace tervane
