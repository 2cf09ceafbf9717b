#include "platform/values/Clock.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

TEST(Clock, TickDifferencesSurviveTheWrap) {
  struct Case {
    LongWord start, now, elapsed;
  };
  const Case cases[] = {
      {100, 250, 150},
      {7, 7, 0},
      {0xFFFFFFF0u, 0x10u, 0x20u},  // the counter wrapped in between
      {0xFFFFFFFFu, 0u, 1u},
  };
  for (const Case& c : cases) EXPECT_EQ(TicksBetween(c.start, c.now), c.elapsed) << c.start << " " << c.now;
}

TEST(Clock, CountersAdvanceAcrossASleep) {
  const LongWord ticks = GetTickCount();
  const UInt64 ticks64 = GetTickCount64();
  const Int64 counter = QueryPerformanceCounter();
  const Int64 frequency = QueryPerformanceFrequency();
  ASSERT_GT(frequency, 0);
  // The two tick counters are one clock: the 32-bit one is the low half of the other.
  EXPECT_LT(TicksBetween(static_cast<LongWord>(ticks64), ticks), 1000u);

  Sleep(30);
  // "At least", with room for the Windows tick granularity of about 16 ms.
  EXPECT_GE(TicksSince(ticks), 14u);
  EXPECT_GE(GetTickCount64() - ticks64, 14u);
  EXPECT_GE(QueryPerformanceCounter() - counter, frequency / 100);
  Sleep(0);  // only yields
}

}  // namespace
}  // namespace tervane
