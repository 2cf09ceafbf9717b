#pragma once
// The start addresses of a block manager's live blocks, in address order, so that the block an
// arbitrary address would lie in is found without reading memory that may have been freed.
//
// Kept as a list of sorted runs of at most kRunLimit addresses: a node per block would cost about
// half a block header per record, and one flat array would move every address above an inserted
// one. Blocks usually arrive at rising or falling addresses; those fill a run and then start a new
// one beside it, so runs stay full.

#include <cstdint>
#include <vector>

namespace tervane {

class TBlockAddressSet {
 public:
  static constexpr std::size_t kRunLimit = 512;

  void Insert(const void* address);
  // Nothing when the address is not in the set.
  void Erase(const void* address);
  // The greatest address in the set that is not above `address`; null when there is none.
  const void* Floor(const void* address) const;
  void Clear() { runs_.clear(); }
  bool Empty() const { return runs_.empty(); }
  std::size_t Size() const;

 private:
  using Run = std::vector<std::uintptr_t>;
  // The run an address belongs in: the first whose last address is not below it (the last run
  // when it is above all).
  std::size_t RunFor(std::uintptr_t value) const;

  std::vector<Run> runs_;
};

}  // namespace tervane
