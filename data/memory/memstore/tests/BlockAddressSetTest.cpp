/*
 * Checks the set's floor lookup, the highest stored address not above a given one, first on a few
 * hand-picked addresses and then against a std::set given the same insertions and erasures. Since
 * each change goes to both, a difference in size or in a probe points at the set under test. The
 * generator's seed is fixed, so it draws the same numbers on each run.
 */
#include "data/memory/memstore/BlockAddressSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace tervane {
namespace {

// Addresses stand for blocks here and are never read.
const void* BlockAt(std::uintptr_t value) { return reinterpret_cast<const void*>(value); }

// upper_bound gives the first address above value, so the one before it is the floor; when even
// the first lies above, there is none. With 1000 and 2000 stored, 1999 gives 1000 and 999 gives
// null.
const void* FloorInModel(const std::set<std::uintptr_t>& model, std::uintptr_t value) {
  auto above = model.upper_bound(value);
  return above == model.begin() ? nullptr : BlockAt(*--above);
}

TEST(BlockAddressSet, FloorFindsTheBlockBelowAnAddress) {
  TBlockAddressSet set;
  EXPECT_EQ(set.Floor(BlockAt(500)), nullptr);
  for (std::uintptr_t value : {1000u, 3000u, 2000u}) set.Insert(BlockAt(value));
  EXPECT_EQ(set.Floor(BlockAt(999)), nullptr);
  EXPECT_EQ(set.Floor(BlockAt(1000)), BlockAt(1000));
  EXPECT_EQ(set.Floor(BlockAt(2999)), BlockAt(2000));
  EXPECT_EQ(set.Floor(BlockAt(9999)), BlockAt(3000));
  // 2000 is already there, so the size stays 3; erasing the absent 2500 below changes nothing
  // either.
  set.Insert(BlockAt(2000));
  EXPECT_EQ(set.Size(), 3u);
  set.Erase(BlockAt(2000));
  set.Erase(BlockAt(2500));
  EXPECT_EQ(set.Floor(BlockAt(2999)), BlockAt(1000));
  set.Clear();
  EXPECT_TRUE(set.Empty());
}

// Rising, falling and scattered addresses, many runs' worth, then erasures down to nothing: every
// answer agrees with an ordered set.
TEST(BlockAddressSet, AgreesWithAnOrderedSet) {
  std::mt19937 random(30);
  TBlockAddressSet set;
  std::set<std::uintptr_t> model;
  const std::size_t count = 5 * TBlockAddressSet::kRunLimit;
  auto insert = [&](std::uintptr_t value) {
    set.Insert(BlockAt(value));
    model.insert(value);
  };
  for (std::size_t k = 0; k < count; ++k) insert(0x100000 + k * 64);
  for (std::size_t k = 0; k < count; ++k) insert(0x100000 - 64 - k * 64);
  // Multiples of 16 below 0x400000: a value that repeats or hits an address already stored must
  // count once on both sides.
  for (std::size_t k = 0; k < count; ++k) insert(16 * (random() % 0x40000));
  ASSERT_EQ(set.Size(), model.size());
  auto agree = [&] {
    for (int probe = 0; probe < 2000; ++probe) {
      const std::uintptr_t value = random() % 0x200000;
      ASSERT_EQ(set.Floor(BlockAt(value)), FloorInModel(model, value)) << value;
    }
  };
  agree();
  std::vector<std::uintptr_t> present(model.begin(), model.end());
  std::shuffle(present.begin(), present.end(), random);
  for (std::size_t k = 0; k < present.size(); ++k) {
    set.Erase(BlockAt(present[k]));
    model.erase(present[k]);
    if (k % 1000 == 0) agree();
  }
  EXPECT_TRUE(set.Empty());
  EXPECT_EQ(set.Floor(BlockAt(0x100000)), nullptr);
}

}  // namespace
}  // namespace tervane
