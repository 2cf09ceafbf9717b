#include "data/memory/utilities/ValueArena.h"

#include <cstring>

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
  std::size_t used;       // bytes carved from the data area
  std::size_t lastBlock;  // where the last block carved starts (its chunk address)
  std::size_t live;       // blocks carved and not given back
};

namespace {

constexpr const char* kArenaModule = "MemData";

using ArenaByte = unsigned char;

constexpr std::size_t ArenaRoundUp(std::size_t size) {
  return (size + TValueArena::kAlignment - 1) / TValueArena::kAlignment * TValueArena::kAlignment;
}

// Each block: its chunk's address, then the caller's bytes. The data area follows the chunk's
// header.
constexpr std::size_t kArenaBlockHeader = ArenaRoundUp(sizeof(void*));
constexpr std::size_t kArenaDataOffset = ArenaRoundUp(sizeof(TValueArena::Chunk));
constexpr std::size_t kArenaDataSize = TValueArena::kChunkSize - kArenaDataOffset;
static_assert(kArenaBlockHeader + TValueArena::kMaxBlock <= kArenaDataSize / 8, "a chunk holds many of the largest blocks");

ArenaByte* ArenaDataOf(void* chunk) { return static_cast<ArenaByte*>(chunk) + kArenaDataOffset; }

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

void* TValueArena::Allocate(std::size_t size) {
  if (size > kMaxBlock) return nullptr;
  const std::size_t need = kArenaBlockHeader + ArenaRoundUp(size);
  if (!current_ || current_->used + need > kArenaDataSize) StartChunk();
  Chunk* chunk = current_;
  ArenaByte* at = ArenaDataOf(chunk) + chunk->used;
  TERVANE_UNPOISON(at, need);
  std::memcpy(at, &chunk, sizeof chunk);
  chunk->lastBlock = chunk->used;
  chunk->used += need;
  ++chunk->live;
  return at + kArenaBlockHeader;
}

TValueArena::Chunk* TValueArena::ChunkOf(const void* block) {
  Chunk* chunk;
  std::memcpy(&chunk, static_cast<const ArenaByte*>(block) - kArenaBlockHeader, sizeof chunk);
  return chunk;
}

TValueArena* TValueArena::Of(const void* block) { return ChunkOf(block)->arena; }

void TValueArena::Free(void* block) {
  Chunk* chunk = ChunkOf(block);
  Assert(chunk->live > 0, kArenaModule, __LINE__, "Value arena block freed twice");
  if (--chunk->live > 0) return;
  TValueArena* arena = chunk->arena;
  if (arena && arena->current_ == chunk) {
    // The current chunk is carved again from its start.
    TERVANE_POISON(ArenaDataOf(chunk), chunk->used);
    chunk->used = 0;
    return;
  }
  if (arena) arena->Unlink(chunk);
  FreeChunk(chunk);
}

void TValueArena::Shrink(void* block, std::size_t newSize) {
  Chunk* chunk = ChunkOf(block);
  const std::size_t start = static_cast<std::size_t>(static_cast<ArenaByte*>(block) - kArenaBlockHeader - ArenaDataOf(chunk));
  if (start != chunk->lastBlock) return;
  const std::size_t end = start + kArenaBlockHeader + ArenaRoundUp(newSize);
  if (end >= chunk->used) return;
  TERVANE_POISON(ArenaDataOf(chunk) + end, chunk->used - end);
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
  *chunk = Chunk{this, nullptr, chunks_, 0, 0, 0};
  if (chunks_) chunks_->prev = chunk;
  chunks_ = chunk;
  TERVANE_POISON(ArenaDataOf(chunk), kArenaDataSize);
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
