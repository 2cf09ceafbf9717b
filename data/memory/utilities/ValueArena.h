#pragma once
// TValueArena: the values a fetch creates together (the blob objects of a block of rows, their data
// objects and first pieces, its held texts) carved one after another from 64 KiB chunks instead of
// one heap block each. A fetch of many rows would otherwise spend much of its time in the allocator,
// three calls per text value.
//
// Each value keeps its own lifetime: a chunk counts the values carved from it and is freed when the
// last of them goes and the arena has moved on to a newer chunk (or is gone). So a value that
// outlives its rows (a blob a field still holds after a refresh) keeps its chunk alive, and a
// forward-only walk that frees the rows behind it frees their chunks too.
//
// A value is given back without knowing its arena, so its chunk must be found from its address.
// A block of any size may be preceded by its chunk's address. A small block (a held text, one per
// text value of a fetched row) has no header of its own: it lies in a page (kPageSize bytes at a
// multiple of kPageSize) that starts with its chunk's address, and never crosses into the next page.
// Per row that is a pointer less of fresh memory for every short text.
//
// Values are single-threaded, like the reference counts of shared objects.

#include <cstddef>
#include <new>
#include <utility>

#include "data/memory/utilities/SharedObject.h"

namespace tervane {

class TValueArena {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  // The largest block carved from a chunk; a larger value is its caller's to make on the heap.
  static constexpr std::size_t kMaxBlock = 4096;
  // A small block lies within one such page, whose start holds its chunk's address.
  static constexpr std::size_t kPageSize = 4096;
  // The largest block carved without a header: the room a page's end may leave unused grows with
  // it, so larger ones keep their header.
  static constexpr std::size_t kMaxCompactBlock = 256;
  // Every block starts at a multiple of this: enough for any object placed here.
  static constexpr std::size_t kAlignment = 8;

  TValueArena() = default;
  TValueArena(const TValueArena&) = delete;
  TValueArena& operator=(const TValueArena&) = delete;
  // The chunks that still hold values stay until their last value goes.
  ~TValueArena();

  // Room for `size` bytes, aligned to kAlignment; null when `size` is above kMaxBlock.
  void* Allocate(std::size_t size);
  // Room for `size` bytes (at most kMaxCompactBlock) without a block header, aligned to kAlignment.
  void* AllocateCompact(std::size_t size);
  // Gives a carved block back to its chunk (of any arena, live or gone); FreeCompact for a block of
  // AllocateCompact.
  static void Free(void* block);
  static void FreeCompact(void* block);
  // Cuts a block to `newSize` bytes; when it is the last carved from its chunk, the rest is carved
  // again by the next allocation.
  static void Shrink(void* block, std::size_t newSize);
  // The arena whose chunk holds `block`, or null when that arena is gone.
  static TValueArena* Of(const void* block);
  // The same for a shared object the arena made (New, NewWithRoom), carved either way.
  static void Shrink(TSharedObject& object, std::size_t newSize);
  static TValueArena* Of(const TSharedObject& object);

  // A new shared object carved from this arena: its last Release destroys it and gives the block
  // back. The caller holds its one reference, as with `new`.
  template <class T, class... Args>
  T* New(Args&&... args) {
    static_assert(alignof(T) <= kAlignment, "an object aligned more strictly than the arena's blocks");
    void* memory = Allocate(sizeof(T));
    if (!memory) throw std::bad_alloc();
    return Construct<T>(memory, false, std::forward<Args>(args)...);
  }

  // As New, with `room` bytes after the object for the caller (a value of its own size); null when
  // the whole is above kMaxBlock. A small whole is carved without a block header.
  template <class T, class... Args>
  T* NewWithRoom(std::size_t room, Args&&... args) {
    static_assert(alignof(T) <= kAlignment, "an object aligned more strictly than the arena's blocks");
    if (room > kMaxBlock) return nullptr;
    const bool compact = sizeof(T) + room <= kMaxCompactBlock;
    void* memory = compact ? AllocateCompact(sizeof(T) + room) : Allocate(sizeof(T) + room);
    if (!memory) return nullptr;
    return Construct<T>(memory, compact, std::forward<Args>(args)...);
  }

  // Chunks this arena made that are still allocated (its current one included).
  std::size_t ChunkCount() const;

  // A chunk's header; defined with the arena's code.
  struct Chunk;

 private:
  // Builds the object in its block, giving the block back when the constructor throws, and marks
  // it as the arena's.
  template <class T, class... Args>
  T* Construct(void* memory, bool compact, Args&&... args) {
    T* object;
    try {
      object = ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
      if (compact)
        FreeCompact(memory);
      else
        Free(memory);
      throw;
    }
    static_cast<TSharedObject*>(object)->inArena_ = 1;
    static_cast<TSharedObject*>(object)->compactInArena_ = compact ? 1 : 0;
    return object;
  }

  static Chunk* ChunkOf(const void* block);
  static Chunk* ChunkOfCompact(const void* block);
  static void FreeIn(Chunk* chunk);
  static void ShrinkIn(Chunk* chunk, std::size_t start, std::size_t end);
  // Where the next block of `need` bytes starts in the current chunk, a new one started when needed.
  std::size_t Carve(std::size_t need);
  static void FreeChunk(Chunk* chunk);
  void Unlink(Chunk* chunk);
  // A new current chunk; the old one is freed when it holds no value.
  void StartChunk();

  Chunk* current_ = nullptr;
  // Every chunk made by this arena and not yet freed, newest first.
  Chunk* chunks_ = nullptr;
};

}  // namespace tervane
