/*
 * Keeps addresses in runs that are each sorted, never empty and ordered among themselves without
 * overlap, so a lookup is two binary searches: one for the run and one inside it. Insert and Erase
 * must keep these rules, because the searches read the first or last address of a run without
 * checking.
 */
#include "data/memory/memstore/BlockAddressSet.h"

#include <algorithm>

namespace tervane {

// Needs at least one run, since stepping back from the end of an empty list is invalid. Insert and
// Erase test for that first.
std::size_t TBlockAddressSet::RunFor(std::uintptr_t value) const {
  auto found = std::partition_point(runs_.begin(), runs_.end(), [value](const Run& run) { return run.back() < value; });
  if (found == runs_.end()) --found;
  return static_cast<std::size_t>(found - runs_.begin());
}

void TBlockAddressSet::Insert(const void* address) {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  if (runs_.empty()) {
    runs_.emplace_back().push_back(value);
    return;
  }
  std::size_t index = RunFor(value);
  Run* run = &runs_[index];
  auto place = std::lower_bound(run->begin(), run->end(), value);
  if (place != run->end() && *place == value) return;
  if (run->size() >= kRunLimit) {
    // Outside a full run's range: a run of its own beside it, so that rising or falling addresses
    // keep the runs full.
    if (place == run->end() || place == run->begin()) {
      const std::size_t at = place == run->end() ? index + 1 : index;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at), Run{value});
      return;
    }
    // Full: the upper half moves to a run of its own.
    const std::size_t half = run->size() / 2;
    // A run of 512 keeps its lower 256 addresses and gives up the other 256.
    Run upper(run->begin() + static_cast<std::ptrdiff_t>(half), run->end());
    run->resize(half);
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(upper));
    // The insertion may have moved the runs, so run and place are looked up again, in the half
    // that takes the value.
    if (value > runs_[index].back()) ++index;
    run = &runs_[index];
    place = std::lower_bound(run->begin(), run->end(), value);
  }
  run->insert(place, value);
}

void TBlockAddressSet::Erase(const void* address) {
  if (runs_.empty()) return;
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  const std::size_t index = RunFor(value);
  Run& run = runs_[index];
  auto place = std::lower_bound(run.begin(), run.end(), value);
  if (place == run.end() || *place != value) return;
  run.erase(place);
  // An empty run would break front() and back() in the searches.
  if (run.empty()) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(index));
}

const void* TBlockAddressSet::Floor(const void* address) const {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  // The last run that starts at or below the address holds the answer.
  auto after = std::partition_point(runs_.begin(), runs_.end(), [value](const Run& run) { return run.front() <= value; });
  if (after == runs_.begin()) return nullptr;
  const Run& run = *(after - 1);
  // The chosen run starts at or below the value, so above is never its beginning and above - 1 is
  // valid.
  auto above = std::upper_bound(run.begin(), run.end(), value);
  return reinterpret_cast<const void*>(*(above - 1));
}

std::size_t TBlockAddressSet::Size() const {
  std::size_t count = 0;
  for (const Run& run : runs_) count += run.size();
  return count;
}

}  // namespace tervane
