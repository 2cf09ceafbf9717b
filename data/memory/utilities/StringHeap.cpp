/*
 * Hands out reference-counted chunks for text copies, taking a small request first from the free
 * list of its size class, then from the unused end of the newest block, and a large one straight
 * from malloc. Disposal reads the capacity and count stored before the data to decide whether to
 * drop a reference, recycle the chunk or free it. The public entry points that change the lists
 * take the optional lock and then call their Unlocked counterparts. Clearing releases the chained
 * blocks and resets the lists that point into them.
 */
#include "data/memory/utilities/StringHeap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";

static_assert(TStringHeap::kGranularity >= sizeof(void*), "a free chunk holds its list link");
static_assert(sizeof(void*) != 4 || TStringHeap::kBlockDataSize == 16380, "a block holds 16380 bytes of chunks");

// The capacity starts 6 bytes before the data and the count 2 bytes before it, so the data pointer
// alone is enough to find both.
Integer ReadCapacity(const Byte* data) { return ReadUnaligned<Integer>(data - TStringHeap::kChunkHeaderSize); }
void WriteCapacity(Byte* data, Integer capacity) {
  WriteUnaligned<Integer>(data - TStringHeap::kChunkHeaderSize, capacity);
}
Word ReadCount(const Byte* data) { return ReadUnaligned<Word>(data - sizeof(Word)); }
void WriteCount(Byte* data, Word count) { WriteUnaligned<Word>(data - sizeof(Word), count); }

Byte* Allocate(std::size_t size) {
  void* memory = std::malloc(size);
  if (!memory) throw std::bad_alloc();
  return static_cast<Byte*>(memory);
}

}  // namespace

TStringHeap::TStringHeap() = default;

TStringHeap::~TStringHeap() { ClearUnlocked(); }

void TStringHeap::SetThreadSafe(bool threadSafe) {
  if (threadSafe && !lock_) lock_ = std::make_unique<std::mutex>();
  if (!threadSafe) lock_.reset();
}

// With no mutex the returned guard owns nothing and its release does nothing, so callers need no
// second code path.
std::unique_lock<std::mutex> TStringHeap::Lock() {
  return lock_ ? std::unique_lock<std::mutex>(*lock_) : std::unique_lock<std::mutex>();
}

Integer TStringHeap::ChunkCapacity(const void* buffer) { return ReadCapacity(static_cast<const Byte*>(buffer)); }
Word TStringHeap::ChunkRefCount(const void* buffer) { return ReadCount(static_cast<const Byte*>(buffer)); }

void* TStringHeap::NewBuf(Integer size) {
  auto guard = Lock();
  return NewBufUnlocked(size);
}

void TStringHeap::StartBlock() {
  Byte* block = Allocate(kBlockSize);
  WriteUnaligned<Byte*>(block, block_);
  block_ = block;
  freeBytes_ = kBlockDataSize;
}

// `capacity` must be a multiple of 8 from 8 to 2000, as it picks the list directly: 24 goes to
// class 3. The link to the former head overwrites the chunk's first data bytes.
void TStringHeap::PushFree(Byte* data, Integer capacity) {
  Integer sizeClass = capacity / kGranularity;
  WriteCapacity(data, capacity);
  WriteCount(data, kFreeCount);
  WriteUnaligned<Byte*>(data, smallTab_[static_cast<std::size_t>(sizeClass)]);
  smallTab_[static_cast<std::size_t>(sizeClass)] = data;
}

void* TStringHeap::NewBufUnlocked(Integer size) {
  if (size < 1) return nullptr;
  empty_ = false;
  // Rounds up in 64 bits, so a size near the Integer maximum cannot overflow: 13 gives class 2 (16
  // bytes), 2000 gives 250, and 2001 gives 251, which is large.
  Int64 sizeClass = (Int64{size} + kGranularity - 1) / kGranularity;
  Byte* data;
  if (IsSmallSize(static_cast<Integer>(sizeClass))) {
    std::size_t index = static_cast<std::size_t>(sizeClass);
    if (Byte* reused = smallTab_[index]) {
      smallTab_[index] = ReadUnaligned<Byte*>(reused);
      WriteCount(reused, kOneReference);
      return reused;
    }
    Integer capacity = static_cast<Integer>(sizeClass) * kGranularity;
    Integer needed = capacity + kChunkHeaderSize;
    // `freeBytes_` holds a full block's worth before any block exists, hence the separate test of
    // `block_`.
    if (!block_ || freeBytes_ < kMinTail) {
      StartBlock();
    } else if (freeBytes_ < needed) {
      // The rest of the block becomes a free chunk of the class that fits it.
      Byte* tail = block_ + kBlockSize - freeBytes_ + kChunkHeaderSize;
      // Here at least 14 bytes remain, so the chunk gets 8 or more: 100 left gives (100 - 6) / 8 *
      // 8 = 88, class 11.
      PushFree(tail, (freeBytes_ - kChunkHeaderSize) / kGranularity * kGranularity);
      StartBlock();
    }
    // Chunks fill from the front, so the first unused byte is the block's end less `freeBytes_`.
    data = block_ + kBlockSize - freeBytes_ + kChunkHeaderSize;
    freeBytes_ -= needed;
    if (freeBytes_ < kMinTail) {
      // Too little left for another chunk: this one takes it when it stays small. The next
      // request starts a new block.
      Integer extra = freeBytes_ / kGranularity * kGranularity;
      // With 12 bytes left, a 16-byte chunk grows to 24 and will later be recycled as class 3. A
      // 2000-byte one stays as it is, since 2008 would make disposal treat it as a large chunk.
      if (capacity + extra <= kMaxSmallSize) capacity += extra;
      freeBytes_ = 0;
    }
    WriteCapacity(data, capacity);
  } else {
    data = Allocate(static_cast<std::size_t>(size) + kChunkHeaderSize) + kChunkHeaderSize;
    // The exact size, unrounded, is above 2000, which is how disposal knows to free this chunk by
    // itself.
    WriteCapacity(data, size);
    largeChunks_ = true;
  }
  WriteCount(data, kOneReference);
  return data;
}

char* TStringHeap::AllocStr(const char* text, bool trim, Integer length) {
  if (!text) return nullptr;
  std::size_t count = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  if (trim)
    while (count > 0 && text[count - 1] == ' ') --count;
  // Leaves room for the terminator in an Integer size. That size is at least 1, so empty text
  // still gets a chunk.
  if (count >= static_cast<std::size_t>(INT32_MAX)) throw EAssertionFailed("Text too long for the heap", kModule, __LINE__);
  char* copy = static_cast<char*>(NewBuf(static_cast<Integer>(count) + 1));
  std::memcpy(copy, text, count);
  copy[count] = '\0';
  return copy;
}

WideChar* TStringHeap::AllocWideStr(const WideChar* text, bool trim, Integer length) {
  if (!text) return nullptr;
  std::size_t count = 0;
  if (length < 0) {
    while (text[count]) ++count;
  } else {
    count = static_cast<std::size_t>(length);
  }
  if (trim)
    while (count > 0 && text[count - 1] == u' ') --count;
  if (count >= static_cast<std::size_t>(INT32_MAX / 2)) throw EAssertionFailed("Text too long for the heap", kModule, __LINE__);
  // Chunk data lies at an even address (headers and capacities are even), so UTF-16 units align.
  void* copy = NewBuf(2 * static_cast<Integer>(count) + 2);
  std::memcpy(copy, text, 2 * count);
  WriteUnaligned<WideChar>(static_cast<Byte*>(copy) + 2 * count, 0);
  return static_cast<WideChar*>(copy);
}

void TStringHeap::DisposeBuf(void* buffer) {
  auto guard = Lock();
  DisposeBufUnlocked(buffer);
}

void TStringHeap::DisposeBufUnlocked(void* buffer) {
  if (!buffer) return;
  Byte* data = static_cast<Byte*>(buffer);
  Word count = ReadCount(data);
  // A count of 100 or less marks a chunk that is not in use, such as one already on a free list.
  if (count <= kFreeCount) throw EAssertionFailed("DisposeBuf failed", kModule, __LINE__);
  if (count != kOneReference) {
    WriteCount(data, static_cast<Word>(count - 1));
    return;
  }
  WriteCount(data, kFreeCount);
  Integer capacity = ReadCapacity(data);
  if (capacity < 1) throw EAssertionFailed("SmallTab in DisposeBuf failed", kModule, __LINE__);
  if (capacity <= kMaxSmallSize)
    PushFree(data, capacity);
  else
    std::free(data - kChunkHeaderSize);
}

void TStringHeap::AddRefStr(void* buffer) {
  if (!buffer) return;
  Byte* data = static_cast<Byte*>(buffer);
  Word count = ReadCount(data);
  if (count <= kFreeCount) throw EAssertionFailed("AddRefStr failed", kModule, __LINE__);
  // The count is 16 bits: refuse rather than wrap into a premature free.
  if (count == UINT16_MAX) throw EAssertionFailed("AddRefStr failed: too many references", kModule, __LINE__);
  WriteCount(data, static_cast<Word>(count + 1));
}

void TStringHeap::Clear() {
  auto guard = Lock();
  ClearUnlocked();
}

void TStringHeap::ClearUnlocked() {
  if (empty_) return;
  while (block_) {
    // The link lies inside the block, so it is read before the block is freed.
    Byte* previous = ReadUnaligned<Byte*>(block_);
    std::free(block_);
    block_ = previous;
  }
  freeBytes_ = kBlockDataSize;
  smallTab_.fill(nullptr);
  empty_ = true;
  largeChunks_ = false;
}

}  // namespace tervane
