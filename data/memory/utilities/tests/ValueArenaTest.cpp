#include "data/memory/utilities/ValueArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>


namespace tervane {
namespace {

class TArenaValue : public TSharedObject {
  TERVANE_CLASS(TArenaValue, TSharedObject)

 public:
  TArenaValue(int& destroyed, int value) : destroyed_(destroyed), value_(value) {}
  ~TArenaValue() override { ++destroyed_; }
  int Value() const { return value_; }

 private:
  int& destroyed_;
  int value_;
};

class TFailingValue : public TSharedObject {
  TERVANE_CLASS(TFailingValue, TSharedObject)

 public:
  TFailingValue() { throw std::runtime_error("refused"); }
};

// How many values of TArenaValue's size fill more than one chunk.
std::size_t ValuesPastAChunk() { return TValueArena::kChunkSize / sizeof(TArenaValue) + 1; }

TEST(ValueArena, AChunkLivesAsLongAsAnyOfItsValues) {
  TValueArena arena;
  int destroyed = 0;
  TArenaValue* survivor = arena.New<TArenaValue>(destroyed, 7);
  EXPECT_TRUE(survivor->InArena());
  std::vector<TArenaValue*> others;
  for (std::size_t i = 0; i < ValuesPastAChunk(); ++i) others.push_back(arena.New<TArenaValue>(destroyed, 0));
  EXPECT_EQ(arena.ChunkCount(), 2u);
  for (TArenaValue* value : others) value->Release();
  EXPECT_EQ(destroyed, static_cast<int>(others.size()));
  // The first chunk keeps its one survivor; the current one stays for the next values.
  EXPECT_EQ(arena.ChunkCount(), 2u);
  EXPECT_EQ(survivor->Value(), 7);
  survivor->AddRef();
  survivor->Release();
  EXPECT_EQ(arena.ChunkCount(), 2u);
  survivor->Release();
  EXPECT_EQ(destroyed, static_cast<int>(others.size()) + 1);
  EXPECT_EQ(arena.ChunkCount(), 1u);
}

TEST(ValueArena, ValuesOutliveTheirArena) {
  int destroyed = 0;
  auto arena = std::make_unique<TValueArena>();
  TArenaValue* first = arena->New<TArenaValue>(destroyed, 1);
  TArenaValue* second = arena->New<TArenaValue>(destroyed, 2);
  EXPECT_EQ(TValueArena::Of(first), arena.get());
  arena.reset();
  EXPECT_EQ(TValueArena::Of(first), nullptr);
  EXPECT_EQ(first->Value() + second->Value(), 3);
  first->Release();
  EXPECT_EQ(second->Value(), 2);
  second->Release();  // the chunk goes with its last value
  EXPECT_EQ(destroyed, 2);
}

TEST(ValueArena, BlocksAreAlignedAndOnlyTheLastOneShrinksInPlace) {
  TValueArena arena;
  std::vector<void*> blocks;
  for (std::size_t size : {1, 3, 8, 13, 100}) {
    void* block = arena.Allocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % TValueArena::kAlignment, 0u) << size;
    blocks.push_back(block);
  }
  EXPECT_EQ(arena.Allocate(TValueArena::kMaxBlock + 1), nullptr);

  // The last block gives back its tail: the next block starts right after what is kept.
  void* last = arena.Allocate(200);
  TValueArena::Shrink(last, 16);
  void* next = arena.Allocate(8);
  void* after = arena.Allocate(8);
  auto distance = [](void* from, void* to) { return reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from); };
  const std::uintptr_t step = distance(next, after);  // a block's own header, then its 8 bytes
  EXPECT_EQ(distance(last, next), 16 + (step - 8));
  // Another block keeps its room.
  TValueArena::Shrink(blocks[4], 8);
  void* end = arena.Allocate(8);
  EXPECT_EQ(end, static_cast<void*>(static_cast<char*>(after) + step));

  for (void* block : blocks) TValueArena::Free(block);
  TValueArena::Free(end);
  TValueArena::Free(last);
  TValueArena::Free(next);
  TValueArena::Free(after);
}

// Small values carry no header: each follows the one before, never across a page's end, and is
// found again by its page, also among larger blocks that do cross pages.
TEST(ValueArena, SmallValuesAreCarvedWithoutHeadersWithinPages) {
  TValueArena arena;
  int destroyed = 0;
  const std::size_t small = 40 - sizeof(TArenaValue);  // room for a 40-byte whole
  std::vector<TArenaValue*> values;
  std::vector<void*> large;
  for (int i = 0; i < 2000; ++i) {
    if (i % 150 == 0) large.push_back(arena.Allocate(1000));
    values.push_back(arena.NewWithRoom<TArenaValue>(small, destroyed, i));
  }
  auto address = [](const void* block) { return reinterpret_cast<std::uintptr_t>(block); };
  int followed = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uintptr_t start = address(values[i]);
    EXPECT_EQ(start % TValueArena::kAlignment, 0u);
    EXPECT_EQ(start / TValueArena::kPageSize, (start + 39) / TValueArena::kPageSize) << i;
    EXPECT_EQ(TValueArena::Of(*values[i]), &arena) << i;
    EXPECT_EQ(values[i]->Value(), static_cast<int>(i));
    if (i > 0 && start == address(values[i - 1]) + 40) ++followed;
  }
  // Only a page's end, a large block or a new chunk comes between two small values.
  EXPECT_GT(followed, 1900);
  const std::size_t chunks = arena.ChunkCount();
  EXPECT_GE(chunks, 2u);
  // A large value keeps its header, also beside small ones.
  TArenaValue* big = arena.NewWithRoom<TArenaValue>(TValueArena::kMaxCompactBlock, destroyed, -1);
  EXPECT_EQ(TValueArena::Of(*big), &arena);
  big->Release();
  for (TArenaValue* value : values) value->Release();
  EXPECT_EQ(destroyed, static_cast<int>(values.size()) + 1);
  EXPECT_EQ(arena.ChunkCount(), chunks);  // the large blocks still hold theirs
  for (void* block : large) TValueArena::Free(block);
  EXPECT_EQ(arena.ChunkCount(), 1u);
}

// The last small value gives back its tail as a block with a header does.
TEST(ValueArena, TheLastSmallValueShrinksInPlace) {
  TValueArena arena;
  int destroyed = 0;
  TArenaValue* first = arena.NewWithRoom<TArenaValue>(200, destroyed, 1);
  TValueArena::Shrink(*first, sizeof(TArenaValue) + 8);
  TArenaValue* second = arena.NewWithRoom<TArenaValue>(0, destroyed, 2);
  EXPECT_EQ(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first),
            static_cast<std::ptrdiff_t>(sizeof(TArenaValue) + 8));
  TValueArena::Shrink(*first, sizeof(TArenaValue));  // no longer the last: keeps its room
  EXPECT_EQ(second->Value(), 2);
  first->Release();
  second->Release();
  EXPECT_EQ(destroyed, 2);
}

TEST(ValueArena, AFailingConstructorGivesItsBlockBack) {
  TValueArena arena;
  void* before = arena.Allocate(8);
  TValueArena::Free(before);  // the current chunk is empty again: carving starts over
  EXPECT_THROW(arena.New<TFailingValue>(), std::runtime_error);
  void* block = arena.Allocate(8);
  EXPECT_EQ(block, before);
  TValueArena::Free(block);
}

}  // namespace
}  // namespace tervane
