/*
 * Checks the string heap through its public calls: small requests are carved from blocks in
 * classes of 8 bytes, larger ones get a chunk of their own, and the tests read back a chunk's
 * capacity and reference count. A chunk starts at kOneReference, rises with AddRefStr and falls
 * with DisposeBuf until it is free for another request of its class. The tests also pin what
 * becomes of a block's unused end, what Clear forgets, and how text is copied.
 */
#include "data/memory/utilities/StringHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using Heap = TStringHeap;

TEST(StringHeap, LayoutFollowsThePointerSize) {
  EXPECT_EQ(Heap::kBlockDataSize, Heap::kBlockSize - static_cast<Integer>(sizeof(void*)));
  if (sizeof(void*) == 4) {
    EXPECT_EQ(Heap::kBlockDataSize, 16380);
  }
  EXPECT_EQ(Heap::kMaxSmallSize, 2000);
  // The argument counts 8-byte units, not bytes: 250 * 8 is 2000, the largest small size, and 251
  // units would be 2008.
  EXPECT_TRUE(Heap::IsSmallSize(250));
  EXPECT_FALSE(Heap::IsSmallSize(251));
}

TEST(StringHeap, SizeClasses) {
  struct Case {
    Integer size, capacity;
  };
  const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}, {1999, 2000}, {2000, 2000}, {2001, 2001}, {5000, 5000}};
  Heap heap;
  for (const Case& c : cases) {
    void* buffer = heap.NewBuf(c.size);
    EXPECT_EQ(Heap::ChunkCapacity(buffer), c.capacity) << c.size;
    EXPECT_EQ(Heap::ChunkRefCount(buffer), Heap::kOneReference);
    EXPECT_EQ(reinterpret_cast<NativeUInt>(buffer) % 2, 0u);  // UTF-16 text aligns
    std::memset(buffer, 0x5A, static_cast<std::size_t>(c.size));
    heap.DisposeBuf(buffer);  // large chunks go back to the general allocator here
  }
  // The flag stays set although both large chunks, of 2001 and 5000 bytes, were already disposed
  // of; a later test sees Clear reset it.
  EXPECT_TRUE(heap.HasLargeChunks());
  EXPECT_EQ(heap.NewBuf(0), nullptr);
  EXPECT_EQ(heap.NewBuf(-5), nullptr);
}

TEST(StringHeap, ReferencesAndReuse) {
  Heap heap;
  void* buffer = heap.NewBuf(10);
  heap.AddRefStr(buffer);
  // One AddRefStr on a new chunk gives 102, so the count starts at 101 and two disposals are
  // needed below.
  EXPECT_EQ(Heap::ChunkRefCount(buffer), 102);
  heap.DisposeBuf(buffer);
  heap.DisposeBuf(buffer);
  EXPECT_EQ(Heap::ChunkRefCount(buffer), Heap::kFreeCount);
  EXPECT_THROW(heap.DisposeBuf(buffer), EAssertionFailed);  // a third time
  EXPECT_THROW(heap.AddRefStr(buffer), EAssertionFailed);
  void* again = heap.NewBuf(16);  // the same class takes the freed chunk
  EXPECT_EQ(again, buffer);
  EXPECT_EQ(Heap::ChunkRefCount(again), Heap::kOneReference);
  EXPECT_NE(heap.NewBuf(16), buffer);
  heap.AddRefStr(nullptr);
  heap.DisposeBuf(nullptr);
}

TEST(StringHeap, SixteenBitCountRefusesToWrap) {
  Heap heap;
  void* buffer = heap.NewBuf(4);
  for (int i = Heap::kOneReference; i < 0xFFFF; ++i) heap.AddRefStr(buffer);
  EXPECT_EQ(Heap::ChunkRefCount(buffer), 0xFFFF);
  EXPECT_THROW(heap.AddRefStr(buffer), EAssertionFailed);
  EXPECT_EQ(Heap::ChunkRefCount(buffer), 0xFFFF);
}

TEST(StringHeap, BlockTailBecomesAFreeChunk) {
  Heap heap;
  const Integer chunk = Heap::kMaxSmallSize + Heap::kChunkHeaderSize;
  Integer fitting = Heap::kBlockDataSize / chunk;
  Byte* last = nullptr;
  for (Integer i = 0; i < fitting; ++i) last = static_cast<Byte*>(heap.NewBuf(Heap::kMaxSmallSize));
  Integer tail = Heap::kBlockDataSize - fitting * chunk;
  // The leftover bytes pay for a chunk header first, and the rest is rounded down to a multiple of
  // 8: 326 usable bytes would make a chunk of 320.
  Integer tailCapacity = (tail - Heap::kChunkHeaderSize) / 8 * 8;
  // This request must come first: it moves the heap on from the full block, whose leftover bytes
  // can then serve as a free chunk.
  heap.NewBuf(Heap::kMaxSmallSize);  // does not fit: a new block
  void* fromTail = heap.NewBuf(tailCapacity);  // the tail's class
  EXPECT_EQ(fromTail, last + Heap::kMaxSmallSize + Heap::kChunkHeaderSize);
  EXPECT_EQ(Heap::ChunkCapacity(fromTail), tailCapacity);
  EXPECT_EQ(Heap::ChunkRefCount(fromTail), Heap::kOneReference);
}

TEST(StringHeap, LastChunkTakesARemnantTooSmallForAnother) {
  // A class whose chunks leave 8 to 13 bytes at the end of a block.
  for (Integer sizeClass = 1; sizeClass <= 250; ++sizeClass) {
    Integer chunk = 8 * sizeClass + Heap::kChunkHeaderSize;
    Integer rest = Heap::kBlockDataSize % chunk;
    // Wanted is a remnant of at least 8 bytes yet under kMinTail, too short to become a chunk
    // itself; the last condition keeps the enlarged chunk within the small sizes.
    if (rest < 8 || rest >= Heap::kMinTail || 8 * sizeClass + 8 > Heap::kMaxSmallSize) continue;
    Heap heap;
    void* last = nullptr;
    for (Integer i = 0; i < Heap::kBlockDataSize / chunk; ++i) last = heap.NewBuf(8 * sizeClass);
    EXPECT_EQ(Heap::ChunkCapacity(last), 8 * sizeClass + 8) << sizeClass;
    void* next = heap.NewBuf(8);
    EXPECT_NE(static_cast<Byte*>(next), static_cast<Byte*>(last) + 8 * sizeClass + 8 + Heap::kChunkHeaderSize);
    return;
  }
  FAIL() << "no class leaves such a remnant";
}

TEST(StringHeap, ClearForgetsBlocksButNotLargeChunks) {
  Heap heap;
  EXPECT_TRUE(heap.Empty());
  heap.Clear();
  std::vector<void*> small;
  // 300 bytes round up to 304, so 100 chunks need over 30400 bytes, more than one block holds.
  for (int i = 0; i < 100; ++i) small.push_back(heap.NewBuf(300));  // several blocks
  void* large = heap.NewBuf(4000);
  EXPECT_FALSE(heap.Empty());
  heap.Clear();
  EXPECT_TRUE(heap.Empty());
  EXPECT_FALSE(heap.HasLargeChunks());
  EXPECT_EQ(Heap::ChunkRefCount(large), Heap::kOneReference);  // still its holder's
  heap.DisposeBuf(large);
  void* fresh = heap.NewBuf(300);
  EXPECT_EQ(Heap::ChunkRefCount(fresh), Heap::kOneReference);
}

TEST(StringHeap, CopiesText) {
  Heap heap;
  heap.SetThreadSafe(true);
  char* text = heap.AllocStr("shop  ", true);
  EXPECT_STREQ(text, "shop");
  EXPECT_EQ(Heap::ChunkCapacity(text), 8);
  char* part = heap.AllocStr("abcdef", false, 3);
  EXPECT_STREQ(part, "abc");
  // Trimming away every character still yields a real, empty string, while a null source yields
  // null.
  char* empty = heap.AllocStr("   ", true);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(heap.AllocStr(nullptr), nullptr);
  WideChar* wide = heap.AllocWideStr(u"\uAC00\uB098  ", true);
  EXPECT_EQ(std::u16string(wide), u"\uAC00\uB098");
  EXPECT_EQ(Heap::ChunkCapacity(wide), 8);  // 2 * 2 + 2 bytes asked
  WideChar* widePart = heap.AllocWideStr(u"abcd", false, 2);
  EXPECT_EQ(std::u16string(widePart), u"ab");
  EXPECT_EQ(heap.AllocWideStr(nullptr), nullptr);
  heap.Clear();
}

}  // namespace
}  // namespace tervane
