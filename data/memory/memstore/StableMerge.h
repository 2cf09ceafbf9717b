#pragma once
// The memory record store's stable sort: a merge sort of a vector of items (record items, or the
// keys of a sort) that keeps equal items in their order, is O(n log n) whatever the input and has no
// recursion that deepens with the vector. Four runs merge at a time: the comparisons stay those of
// a two-way merge, but half as many passes walk the items.
//
// Which items are compared, and in what order, depends on the count alone: two sorts of the same
// items by the same comparison give the same order, even for a comparison that is not a strict weak
// order (a NaN compares equal to every number).

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tervane {

// `compare(a, b)` answers below 0, 0 or above 0 as a goes before, with or after b.
// `prefetch(item)` is called for items a merge will read soon (a hint; it may do nothing).
template <class Item, class Compare, class Prefetch>
void StableMergeSort(std::vector<Item>& items, Compare&& compare, Prefetch&& prefetch) {
  const std::size_t count = items.size();
  if (count < 2) return;
  std::vector<Item> buffer(count);
  // Once the runs outgrow the cache every comparison may wait for memory. A merge knows which items
  // it reads next, so it hints them a few items ahead.
  constexpr std::size_t kAhead = 16;
  constexpr std::size_t kWays = 4;
  // Runs this short end before a hint kAhead items into them could help: the merges of such runs
  // hint the whole next group of runs instead, while merging the current one.
  constexpr std::size_t kShortGroup = 4 * kAhead;
  for (std::size_t width = 1; width < count; width *= kWays) {
    for (std::size_t left = 0; left < count; left += kWays * width) {
      if (kWays * width <= kShortGroup)
        for (std::size_t k = left + kWays * width, stop = std::min(left + 2 * kWays * width, count); k < stop; ++k)
          prefetch(items[k]);
      std::size_t next[kWays], end[kWays];
      for (std::size_t r = 0; r < kWays; ++r) {
        next[r] = std::min(left + r * width, count);
        end[r] = std::min(left + (r + 1) * width, count);
      }
      // Whether run r's head goes before run s's head, for r < s: an equal item of the earlier run
      // goes first.
      auto goesBefore = [&](std::size_t r, std::size_t s) {
        if (next[r] == end[r]) return false;
        if (next[s] == end[s]) return true;
        return compare(items[next[s]], items[next[r]]) >= 0;
      };
      // A tournament: the winners of runs 0-1 and 2-3, then the winner of those two.
      std::size_t low = goesBefore(0, 1) ? 0 : 1;
      std::size_t high = goesBefore(2, 3) ? 2 : 3;
      for (std::size_t k = left, stop = end[kWays - 1]; k < stop; ++k) {
        const std::size_t winner = goesBefore(low, high) ? low : high;
        buffer[k] = items[next[winner]++];
        if (next[winner] + kAhead < end[winner]) prefetch(items[next[winner] + kAhead]);
        if (winner < 2) low = goesBefore(0, 1) ? 0 : 1;
        else high = goesBefore(2, 3) ? 2 : 3;
      }
    }
    items.swap(buffer);
  }
}

}  // namespace tervane
