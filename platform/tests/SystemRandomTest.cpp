#include "platform/system/SystemRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tervane {
namespace {

TEST(SystemRandom, FillsEveryByteAndDiffersBetweenCalls) {
  // 4 KiB of all-zero output, or two equal draws, has no real chance from a working source.
  std::vector<unsigned char> first(4096), second(4096);
  FillSystemRandom(first.data(), first.size());
  FillSystemRandom(second.data(), second.size());
  EXPECT_NE(first, second);
  std::array<int, 256> seen{};
  for (unsigned char b : first) ++seen[b];
  int distinct = 0;
  for (int count : seen) distinct += count > 0;
  EXPECT_GT(distinct, 200);
}

TEST(SystemRandom, ZeroCountTouchesNothing) {
  unsigned char byte = 0x5A;
  FillSystemRandom(&byte, 0);
  EXPECT_EQ(byte, 0x5A);
}

}  // namespace
}  // namespace tervane
