#include "data/memory/utilities/ValueArena.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/core/Exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TERVANE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TERVANE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TERVANE_POISON(address, size) ((void)(address), (void)(size))
#define TERVANE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace tervane {

struct TValueArena::Chunk {
  TValueArena* arena;  // null once the arena is gone
  Chunk* prev;         // in the arena's list
  Chunk* next;
  std::size_t used;        // bytes carved, from the chunk's start (its header included)
  std::size_t lastBlock;   // where the last block carved starts (its header, when it has one)
  std::size_t live;        // blocks carved and not given back
  std::size_t markedPage;  // where the last page that starts with the chunk's address starts, or 0
};

namespace {

constexpr const char* kArenaModule = "MemData";

using ArenaByte = unsigned char;

constexpr std::size_t ArenaRoundUp(std::size_t size, std::size_t unit = TValueArena::kAlignment) {
  return (size + unit - 1) / unit * unit;
}

// A block with a header: its chunk's address, then the caller's bytes. The chunk's header comes
// first in the chunk; a page of small blocks starts with the chunk's address. Pages lie at multiples
// of their size, so the part of a chunk before its first page boundary holds only blocks with a
// header (a chunk comes from the ordinary heap: asking it for page-aligned chunks made it trim and
// grow again at every open, which cost more than that part).
constexpr std::size_t kArenaBlockHeader = ArenaRoundUp(sizeof(void*));
constexpr std::size_t kArenaPageMark = ArenaRoundUp(sizeof(void*));
constexpr std::size_t kArenaDataOffset = ArenaRoundUp(sizeof(TValueArena::Chunk));
static_assert(kArenaBlockHeader + TValueArena::kMaxBlock <= (TValueArena::kChunkSize - kArenaDataOffset) / 8,
              "a chunk holds many of the largest blocks");
static_assert(kArenaPageMark + TValueArena::kMaxCompactBlock <= TValueArena::kPageSize / 8,
              "a page holds many of the largest small blocks");

ArenaByte* ArenaBytesOf(void* chunk) { return static_cast<ArenaByte*>(chunk); }

}  // namespace

TValueArena::~TValueArena() {
  for (Chunk* chunk = chunks_; chunk;) {
    Chunk* next = chunk->next;
    chunk->arena = nullptr;
    chunk->prev = chunk->next = nullptr;
    if (chunk->live == 0) FreeChunk(chunk);
    chunk = next;
  }
  chunks_ = current_ = nullptr;
}

std::size_t TValueArena::Carve(std::size_t need) {
  if (!current_ || current_->used + need > kChunkSize) StartChunk();
  Chunk* chunk = current_;
  const std::size_t at = chunk->used;
  TERVANE_UNPOISON(ArenaBytesOf(chunk) + at, need);
  chunk->lastBlock = at;
  chunk->used += need;
  ++chunk->live;
  return at;
}

void* TValueArena::Allocate(std::size_t size) {
  if (size > kMaxBlock) return nullptr;
  const std::size_t need = kArenaBlockHeader + ArenaRoundUp(size);
  const std::size_t at = Carve(need);
  ArenaByte* block = ArenaBytesOf(current_) + at;
  std::memcpy(block, &current_, sizeof current_);
  return block + kArenaBlockHeader;
}

void* TValueArena::AllocateCompact(std::size_t size) {
  Assert(size <= kMaxCompactBlock, kArenaModule, __LINE__, "Value arena block too large to carve without a header");
  const std::size_t need = ArenaRoundUp(size == 0 ? 1 : size);
  // A small block goes where its page starts with the chunk's address, never across the page's end:
  // else the next page gets the address and the block starts after it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!current_) StartChunk();
    Chunk* chunk = current_;
    const auto base = reinterpret_cast<std::uintptr_t>(chunk);
    const std::uintptr_t at = base + chunk->used;
    const std::uintptr_t page = at / kPageSize * kPageSize;
    if (chunk->markedPage != 0 && page == base + chunk->markedPage && at + need <= page + kPageSize &&
        chunk->used + need <= kChunkSize)
      return ArenaBytesOf(chunk) + Carve(need);
    const std::size_t next = static_cast<std::size_t>(ArenaRoundUp(at, kPageSize) - base);
    if (next + kArenaPageMark + need <= kChunkSize) {
      ArenaByte* mark = ArenaBytesOf(chunk) + next;
      TERVANE_UNPOISON(mark, kArenaPageMark);
      std::memcpy(mark, &chunk, sizeof chunk);
      chunk->markedPage = next;
      chunk->used = next + kArenaPageMark;
      return ArenaBytesOf(chunk) + Carve(need);
    }
    StartChunk();
  }
  Assert(false, kArenaModule, __LINE__, "A new value arena chunk has no page for a small block");
  return nullptr;
}

TValueArena::Chunk* TValueArena::ChunkOf(const void* block) {
  Chunk* chunk;
  std::memcpy(&chunk, static_cast<const ArenaByte*>(block) - kArenaBlockHeader, sizeof chunk);
  return chunk;
}

TValueArena::Chunk* TValueArena::ChunkOfCompact(const void* block) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  Chunk* chunk;
  std::memcpy(&chunk, reinterpret_cast<const void*>(address / kPageSize * kPageSize), sizeof chunk);
  return chunk;
}

TValueArena* TValueArena::Of(const void* block) { return ChunkOf(block)->arena; }

TValueArena* TValueArena::Of(const TSharedObject& object) {
  const void* block = dynamic_cast<const void*>(&object);
  return (object.compactInArena_ ? ChunkOfCompact(block) : ChunkOf(block))->arena;
}

void TValueArena::Free(void* block) { FreeIn(ChunkOf(block)); }

void TValueArena::FreeCompact(void* block) { FreeIn(ChunkOfCompact(block)); }

void TValueArena::FreeIn(Chunk* chunk) {
  Assert(chunk->live > 0, kArenaModule, __LINE__, "Value arena block freed twice");
  if (--chunk->live > 0) return;
  TValueArena* arena = chunk->arena;
  if (arena && arena->current_ == chunk) {
    // The current chunk is carved again from its start.
    TERVANE_POISON(ArenaBytesOf(chunk) + kArenaDataOffset, chunk->used - kArenaDataOffset);
    chunk->used = kArenaDataOffset;
    chunk->markedPage = 0;
    return;
  }
  if (arena) arena->Unlink(chunk);
  FreeChunk(chunk);
}

void TValueArena::Shrink(void* block, std::size_t newSize) {
  Chunk* chunk = ChunkOf(block);
  const std::size_t start = static_cast<std::size_t>(static_cast<ArenaByte*>(block) - kArenaBlockHeader - ArenaBytesOf(chunk));
  ShrinkIn(chunk, start, start + kArenaBlockHeader + ArenaRoundUp(newSize));
}

void TValueArena::Shrink(TSharedObject& object, std::size_t newSize) {
  void* block = dynamic_cast<void*>(&object);
  if (!object.compactInArena_) {
    Shrink(block, newSize);
    return;
  }
  Chunk* chunk = ChunkOfCompact(block);
  const std::size_t start = static_cast<std::size_t>(static_cast<ArenaByte*>(block) - ArenaBytesOf(chunk));
  ShrinkIn(chunk, start, start + ArenaRoundUp(newSize == 0 ? 1 : newSize));
}

void TValueArena::ShrinkIn(Chunk* chunk, std::size_t start, std::size_t end) {
  if (start != chunk->lastBlock || end >= chunk->used) return;
  TERVANE_POISON(ArenaBytesOf(chunk) + end, chunk->used - end);
  chunk->used = end;
}

std::size_t TValueArena::ChunkCount() const {
  std::size_t count = 0;
  for (Chunk* chunk = chunks_; chunk; chunk = chunk->next) ++count;
  return count;
}

void TValueArena::FreeChunk(Chunk* chunk) {
  TERVANE_UNPOISON(chunk, kChunkSize);
  ::operator delete(chunk);
}

void TValueArena::Unlink(Chunk* chunk) {
  if (chunk->prev)
    chunk->prev->next = chunk->next;
  else
    chunks_ = chunk->next;
  if (chunk->next) chunk->next->prev = chunk->prev;
  chunk->prev = chunk->next = nullptr;
}

void TValueArena::StartChunk() {
  auto* chunk = static_cast<Chunk*>(::operator new(kChunkSize));
  *chunk = Chunk{this, nullptr, chunks_, kArenaDataOffset, 0, 0, 0};
  if (chunks_) chunks_->prev = chunk;
  chunks_ = chunk;
  TERVANE_POISON(ArenaBytesOf(chunk) + kArenaDataOffset, kChunkSize - kArenaDataOffset);
  Chunk* old = current_;
  current_ = chunk;
  if (old && old->live == 0) {
    Unlink(old);
    FreeChunk(old);
  }
}

}  // namespace tervane

#undef TERVANE_POISON
#undef TERVANE_UNPOISON
