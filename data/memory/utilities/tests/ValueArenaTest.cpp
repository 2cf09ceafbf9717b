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
