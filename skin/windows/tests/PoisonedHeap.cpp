// The test program's heap overwrites memory as it is freed: an object read after its deletion
// then holds pointers that fault at once (0xFD... is not an address), so a use after free crashes
// every time instead of passing while the freed bytes happen to be left as they were. A freed block
// is kept aside for a while before it goes back (never handed out again meanwhile), and one written
// to after its deletion is found when it goes back or when a test asks (PoisonedHeap.h). Blocks of
// a size a test names are fenced instead: pages of their own, inaccessible once freed.

#include "skin/windows/tests/PoisonedHeap.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char kFreedByte = 0xFD;

// The blocks kept aside: the last ones freed, up to a count and a size in all.
constexpr std::size_t kKeptBlocks = 8192;
constexpr std::size_t kKeptBytes = 64u << 20;

struct TKeptBlock {
  void* Block;
  std::size_t Size;
};

// Plain data, ready before any constructor runs: operator delete may be called from them.
TKeptBlock kept[kKeptBlocks];
std::size_t keptFirst = 0, keptCount = 0, keptBytes = 0;
int writtenAfterFree = 0;
SRWLOCK keptLock = SRWLOCK_INIT;

class TKeptLock {
 public:
  TKeptLock() { ::AcquireSRWLockExclusive(&keptLock); }
  ~TKeptLock() { ::ReleaseSRWLockExclusive(&keptLock); }
  TKeptLock(const TKeptLock&) = delete;
  TKeptLock& operator=(const TKeptLock&) = delete;
};

bool StillPoisoned(const TKeptBlock& kept) {
  const auto* bytes = static_cast<const unsigned char*>(kept.Block);
  for (std::size_t i = 0; i < kept.Size; ++i)
    if (bytes[i] != kFreedByte) return false;
  return true;
}

// Gives the oldest kept block back to the heap (the lock held).
void LetOldestGo() {
  TKeptBlock& oldest = kept[keptFirst];
  if (!StillPoisoned(oldest)) ++writtenAfterFree;
  keptBytes -= oldest.Size;
  std::free(oldest.Block);
  keptFirst = (keptFirst + 1) % kKeptBlocks;
  --keptCount;
}

// The fenced blocks (FenceBlocksOfSize) still in use, by address; a full table fences no more.
constexpr std::size_t kFencedBlocks = 4096;
void* fenced[kFencedBlocks];
std::atomic<std::size_t> fencedSize{0};

// A fenced block: pages of its own, page-aligned (so never a block from malloc, which aligns to 16
// and keeps a header before each block).
void* AllocateFenced(std::size_t size) noexcept {
  const TKeptLock lock;
  for (void*& entry : fenced) {
    if (entry) continue;
    entry = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    return entry;
  }
  return nullptr;
}

// Makes a fenced block inaccessible for good (its pages stay reserved); false for another block.
bool ReleaseFenced(void* block) noexcept {
  if (reinterpret_cast<std::uintptr_t>(block) % 4096 != 0) return false;
  const TKeptLock lock;
  for (void*& entry : fenced) {
    if (entry != block) continue;
    entry = nullptr;
    MEMORY_BASIC_INFORMATION pages{};
    ::VirtualQuery(block, &pages, sizeof pages);
    DWORD before = 0;
    ::VirtualProtect(block, pages.RegionSize, PAGE_NOACCESS, &before);
    return true;
  }
  return false;
}

void* Allocate(std::size_t size) noexcept {
  if (size != 0 && size == fencedSize)
    if (void* block = AllocateFenced(size)) return block;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

void Release(void* block) noexcept {
  if (!block || ReleaseFenced(block)) return;
  const std::size_t size = _msize(block);
  std::memset(block, kFreedByte, size);
  if (size > kKeptBytes / 4) {
    std::free(block);
    return;
  }
  const TKeptLock lock;
  while (keptCount > 0 && (keptCount == kKeptBlocks || keptBytes + size > kKeptBytes)) LetOldestGo();
  kept[(keptFirst + keptCount) % kKeptBlocks] = {block, size};
  ++keptCount;
  keptBytes += size;
}

}  // namespace

namespace tervane::test {

void FenceBlocksOfSize(std::size_t size) { fencedSize = size; }

int TakeWritesAfterFree() {
  const TKeptLock lock;
  int written = writtenAfterFree;
  for (std::size_t i = 0; i < keptCount; ++i) {
    TKeptBlock& block = kept[(keptFirst + i) % kKeptBlocks];
    if (!StillPoisoned(block)) {
      ++written;
      std::memset(block.Block, kFreedByte, block.Size);  // counted once
    }
  }
  writtenAfterFree = 0;
  return written;
}

}  // namespace tervane::test

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
