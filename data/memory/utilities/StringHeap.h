#pragma once
// TStringHeap: the allocator of a record store's text values. Small chunks are carved from 16 KB
// blocks and recycled by size class (class k holds 8k bytes, k = 1..250); a request above 2000
// bytes is a large chunk of its own. Each chunk carries its capacity and a 16-bit reference count
// in a 6-byte header just before the data address that callers hold:
//
//   chunk:  capacity (int32) | count (uint16) | data ...
//   block:  link to the previous block (a pointer) | chunks, filled from the front
//
// Count 101 is one reference; a chunk on a free list has 100. Clear frees every block at once (a
// closing record set visits no small value); large chunks stay until their holder disposes of them.
// Headers lie at any address, so they are read and written through memcpy.

#include <array>
#include <memory>
#include <mutex>

#include "platform/core/Types.h"

namespace tervane {

class TStringHeap {
 public:
  static constexpr Integer kBlockSize = 16384;
  static constexpr Integer kBlockHeaderSize = static_cast<Integer>(sizeof(void*));
  // Bytes of chunks per block: 16380 with 4-byte pointers.
  static constexpr Integer kBlockDataSize = kBlockSize - kBlockHeaderSize;
  static constexpr Integer kChunkHeaderSize = 6;
  static constexpr Integer kGranularity = 8;
  static constexpr Integer kSmallClassCount = 250;
  static constexpr Integer kMaxSmallSize = kSmallClassCount * kGranularity;  // 2000
  // A block tail smaller than this cannot hold a chunk and is given to the chunk before it.
  static constexpr Integer kMinTail = kChunkHeaderSize + kGranularity;
  static constexpr Word kFreeCount = 100;
  static constexpr Word kOneReference = 101;

  TStringHeap();
  ~TStringHeap();
  TStringHeap(const TStringHeap&) = delete;
  TStringHeap& operator=(const TStringHeap&) = delete;

  // A chunk of at least `size` bytes with one reference; null for a size below 1.
  void* NewBuf(Integer size);
  // A zero-terminated copy of `length` characters (-1: up to the text's terminator), with trailing
  // blanks dropped first when `trim`; null for no text.
  char* AllocStr(const char* text, bool trim = false, Integer length = -1);
  WideChar* AllocWideStr(const WideChar* text, bool trim = false, Integer length = -1);
  // Drops one reference; the last one returns the chunk to its free list (or a large chunk to the
  // general allocator). Nothing for null.
  void DisposeBuf(void* buffer);
  // Adds one reference; nothing for null.
  void AddRefStr(void* buffer);
  // Forgets everything handed out from blocks.
  void Clear();

  static bool IsSmallSize(Integer sizeClass) { return sizeClass < kSmallClassCount + 1; }
  // The header fields of a chunk handed out.
  static Integer ChunkCapacity(const void* buffer);
  static Word ChunkRefCount(const void* buffer);

  bool Empty() const { return empty_; }
  bool HasLargeChunks() const { return largeChunks_; }
  // Makes NewBuf, DisposeBuf and Clear hold a lock while they work. Off unless switched on.
  void SetThreadSafe(bool threadSafe);

 private:
  void* NewBufUnlocked(Integer size);
  void DisposeBufUnlocked(void* buffer);
  void ClearUnlocked();
  void StartBlock();
  void PushFree(Byte* chunk, Integer capacity);
  std::unique_lock<std::mutex> Lock();

  std::array<Byte*, kSmallClassCount + 1> smallTab_{};  // index 0 unused; heads of the free lists
  Integer freeBytes_ = kBlockDataSize;
  Byte* block_ = nullptr;  // the newest block
  bool empty_ = true;
  bool largeChunks_ = false;
  std::unique_ptr<std::mutex> lock_;
};

}  // namespace tervane
