/*
 * Tests the storage under the in-memory store and the movement of its cursor: blocks of item
 * slots, record numbers, bookmarks, filtering, and long random runs of operations. The block tests
 * drive TBlockManager directly, while the others go through TTestMemData, which needs Start before
 * rows are added. A record's number is its item's Order plus the store's RecordNoOffset, counted
 * over visible records only, and several tests rest on that sum. The random test repeats each
 * operation on a plain vector of ids and compares the two after every step.
 */
#include "data/memory/memstore/MemData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/memory/memstore/tests/MemDataTestSupport.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using test::FieldPlan;
using test::TestRecord;
using test::TTestMemData;

constexpr Integer kId = 1;
constexpr Integer kHide = 2;

// Reads the current record, so the cursor must be on one.
int IdOf(TTestMemData& data) { return data.Value(kId).AsInteger(); }

TEST(BlockManager, LayoutFollowsThePointerSize) {
  // The sums leave no room for padding, so the headers must stay packed. With 8-byte pointers they
  // give 41 and 21, with 4-byte pointers 25 and 13: odd in both cases.
  EXPECT_EQ(kItemHeaderSize, 4 * static_cast<Integer>(sizeof(void*)) + 9);
  EXPECT_EQ(kBlockHeaderSize, 2 * static_cast<Integer>(sizeof(void*)) + 5);
  TTestMemData data({{"ID", dtInt32}, {"NAME", dtString, 20}});
  data.Start();
  for (int k = 0; k < 3; ++k) data.Add({k, "x"});
  // Odd headers and odd records: every record starts at an even distance from its block.
  for (TItemHeader* item = data.FirstItem(); item; item = item->Next) {
    const auto distance = TBlockManager::GetRecordPtr(item) - reinterpret_cast<Byte*>(item->Block);
    EXPECT_EQ(distance % 2, 0);
  }
}

TEST(BlockManager, BlocksComeAndGoWithTheirItems) {
  TBlockManager manager;
  // The slot size depends on the record size, so it is set before the first item is allocated.
  manager.SetRecordSize(5);
  std::vector<TItemHeader*> items;
  for (int k = 0; k < 11; ++k) items.push_back(manager.AllocItem());
  // The highest slot of a new block goes first; the eleventh item needs a second block.
  // Packed members are copied out before the test macros bind references to them.
  TBlockHeader* first = items[0]->Block;
  TBlockHeader* second = items[10]->Block;
  EXPECT_EQ(items[0], manager.Slot(first, 9));
  EXPECT_NE(second, first);
  EXPECT_EQ(Word{first->UsedItems}, 10);
  for (int k = 0; k < 10; ++k) {
    EXPECT_TRUE(manager.IsItemInUse(items[k]));
    // Freeing the tenth item empties the block and releases it, so from then on the first ten
    // pointers may be compared but not followed.
    manager.FreeItem(items[k]);
  }
  // The first block is gone, and none of its slots is left on the free list.
  EXPECT_EQ(manager.FirstBlock(), second);
  TBlockHeader* afterFirst = manager.FirstBlock()->Next;
  EXPECT_EQ(afterFirst, nullptr);
  int freeSlots = 0;
  for (TItemHeader* slot = manager.FirstFree(); slot; slot = slot->Next) {
    TBlockHeader* block = slot->Block;
    EXPECT_EQ(block, second);
    ++freeSlots;
  }
  // The second block has ten slots and items[10] holds one of them.
  EXPECT_EQ(freeSlots, 9);
  EXPECT_FALSE(manager.IsItemInUse(items[3]));
  // A slot on the free list is not in use, and freeing it again must be refused.
  EXPECT_THROW(manager.FreeItem(manager.FirstFree()), EAssertionFailed);
  manager.FreeItem(items[10]);
  EXPECT_EQ(manager.FirstBlock(), nullptr);
}

TEST(MemData, NavigationAtTheEnds) {
  TTestMemData data({{"ID", dtInt32}});
  data.Start();
  data.SetToBegin();
  EXPECT_TRUE(data.GetEOF());  // an empty store keeps EOF
  for (int k = 1; k <= 3; ++k) data.Add({k});
  data.SetToBegin();
  std::vector<int> seen;
  TestRecord record(data);
  // GetNextRecord moves first and reads afterwards, so the first call after SetToBegin gives
  // record 1. The fourth call finds nothing and sets EOF, leaving no current item; stepping back
  // from there gives the last record.
  for (data.GetNextRecord(record); !data.GetEOF(); data.GetNextRecord(record)) seen.push_back(IdOf(data));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(data.CurrentItem(), nullptr);
  data.GetPriorRecord(record);
  EXPECT_EQ(IdOf(data), 3);
  EXPECT_EQ(data.GetRecordNo(), 3);
}

TEST(MemData, InsertInTheFirstHalfRenumbersBackward) {
  TTestMemData data({{"ID", dtInt32}});
  data.Start();
  for (int k = 1; k <= 1000; ++k) data.Add({k});
  data.SetRecordNo(2);
  // Passing false inserts before the current record, here as number 2. Only the one record in
  // front is renumbered, from Order 1 to 0, and the offset of 1 makes up for it: 0 + 1 is still
  // record 1, and the last record becomes 1000 + 1 = 1001.
  data.Add({0}, false);
  EXPECT_EQ(Integer{data.FirstItem()->Order}, 0);
  EXPECT_EQ(data.RecordNoOffset(), 1);
  data.SetRecordNo(1);
  EXPECT_EQ(IdOf(data), 1);
  data.SetRecordNo(2);
  EXPECT_EQ(IdOf(data), 0);
  data.SetRecordNo(1001);
  EXPECT_EQ(IdOf(data), 1000);
}

TEST(MemData, SetRecordNoPastTheRowsAsksForMore) {
  TTestMemData data({{"ID", dtInt32}});
  data.Start();
  for (int k = 1; k <= 3; ++k) data.Add({k});
  data.SetRecordNo(2);
  data.SetRecordNo(7);
  EXPECT_GE(data.fetchCalls, 1);
  EXPECT_EQ(IdOf(data), 2);  // nothing found: the cursor stays
}

TEST(MemData, BookmarksOfAnEarlierOpeningResolveByNumberOnly) {
  TTestMemData data({{"ID", dtInt32}});
  data.Prepare();
  data.Start();
  for (int k = 1; k <= 5; ++k) data.Add({k});
  data.SetRecordNo(4);
  TDataBookmark bookmark;
  data.GetBookmark(&bookmark);
  data.Close();
  data.Open();
  for (int k = 11; k <= 15; ++k) data.Add({k});
  // Moves the cursor away from record 4, so that arriving there can only be the bookmark's doing.
  // The bookmark was made on id 4, but the fourth row of the new opening is 14.
  data.SetRecordNo(1);
  data.SetToBookmark(&bookmark);
  EXPECT_EQ(IdOf(data), 14);
}

TEST(MemData, BookmarkOfAFreedBlockIsNotRead) {
  TTestMemData data({{"ID", dtInt32}});
  data.Start();
  for (int k = 1; k <= 25; ++k) data.Add({k});
  data.SetRecordNo(1);
  TDataBookmark bookmark;
  data.GetBookmark(&bookmark);
  // Deleting every record frees every block; the bookmark's item must not be touched.
  while (data.GetRecordCount() > 0) {
    data.SetRecordNo(1);
    data.DeleteRecord();
  }
  data.Add({99});
  // It still names record 1, so it resolves by number.
  EXPECT_TRUE(data.BookmarkValid(&bookmark));
  // Leaves the record first, so that the bookmark has to bring the cursor back to it.
  data.SetToEnd();
  data.SetToBookmark(&bookmark);
  EXPECT_EQ(IdOf(data), 99);
  TDataBookmark other;
  data.GetBookmark(&other);
  EXPECT_EQ(data.CompareBookmarks(&bookmark, &other), 0);
}

TEST(MemData, FilterExpressionOnATable) {
  TTestMemData data({{"ID", dtInt32}, {"NAME", dtString, 10}});
  data.Start();
  const char* names[] = {"Kim", "Lee", "Kang", "Park", "Ko", nullptr};
  for (int k = 0; k < 6; ++k) data.Add({k + 1, names[k] ? Variant(names[k]) : Null()});
  auto ids = [&] {
    std::vector<int> values;
    for (const Variant& v : data.Column(1)) values.push_back(v.AsInteger());
    return values;
  };
  // AND binds tighter than OR. Kim matches the pattern but fails ID > 1, Kang and Ko pass both
  // parts, and row 6 passes through its null name alone.
  data.SetFilterText("ID > 1 AND NAME LIKE 'K%' OR NAME IS NULL");
  data.FilterUpdated();
  EXPECT_EQ(ids(), (std::vector<int>{3, 5, 6}));
  EXPECT_EQ(data.GetRecordCount(), 3);
  // Record numbers count visible rows only, so number 2 is id 5 although it was the fifth row
  // added.
  data.SetRecordNo(2);
  EXPECT_EQ(IdOf(data), 5);
  // A record added under the filter is visible only when it passes.
  data.Add({7, "Kwon"});
  data.Add({8, "Choi"});
  EXPECT_EQ(ids(), (std::vector<int>{3, 5, 6, 7}));
  EXPECT_EQ(data.GetRecordCount(), 4);
  data.SetFilterText("");
  data.FilterUpdated();
  // Without a filter the rejected rows count again, Choi included: it was stored although it was
  // not visible.
  EXPECT_EQ(data.GetRecordCount(), 8);
}

// The store against a list of ids in display order, after random inserts, deletes and moves.
class RandomOperations : public ::testing::TestWithParam<int> {};

TEST_P(RandomOperations, AgreeWithAModel) {
  const int mode = GetParam();  // 0 anywhere, 1 mostly in front (backward fetch), 2 with a filter
  TTestMemData data({{"ID", dtInt32}, {"HIDE", dtInt32}});
  data.Start();
  // Set while the store is empty, so there are no rows yet to be filtered again.
  if (mode == 2) data.SetFilterText("HIDE = 0");
  std::mt19937 random(20261212u + static_cast<unsigned>(mode));
  std::vector<int> model;  // visible ids in order
  std::vector<std::pair<TDataBookmark, int>> bookmarks;
  int nextId = 1;

  // An ASSERT in here leaves only the lambda, so the main loop has to look for a failure itself
  // after each call. The probes also move the cursor, which is why every operation positions it
  // anew.
  auto check = [&](int step) {
    ASSERT_EQ(data.GetRecordCount(), static_cast<Integer>(model.size())) << "step " << step;
    // The whole list now and then; the probes below at every step.
    Integer expected = (step < 300 || step % 20 == 0) ? 1 : static_cast<Integer>(model.size()) + 1;
    // On steps without a full walk, expected starts beyond the model's size and the loop body does
    // not run.
    for (TItemHeader* item = data.FirstItem(); item && expected <= static_cast<Integer>(model.size()); item = item->Next) {
      // Hidden items take no number, so expected advances only for visible ones.
      if (data.OmitRecord(item)) continue;
      ASSERT_EQ(item->Order + data.RecordNoOffset(), expected) << "step " << step;
      ASSERT_EQ(data.GetFieldAsVariant(kId, TBlockManager::GetRecordPtr(item)).AsInteger(),
                model[static_cast<std::size_t>(expected - 1)])
          << "step " << step;
      ++expected;
    }
    if (model.empty()) return;
    const Integer probe = static_cast<Integer>(random() % model.size()) + 1;
    data.SetRecordNo(probe);
    ASSERT_EQ(data.GetRecordNo(), probe);
    ASSERT_EQ(IdOf(data), model[static_cast<std::size_t>(probe - 1)]);
    for (auto& [bookmark, id] : bookmarks) {
      auto place = std::find(model.begin(), model.end(), id);
      // The bookmarked record may have been deleted since; nothing is expected of its bookmark
      // then.
      if (place == model.end()) continue;
      ASSERT_TRUE(data.BookmarkValid(&bookmark));
      data.SetToBookmark(&bookmark);
      ASSERT_EQ(IdOf(data), id) << "step " << step;
    }
    if (bookmarks.size() >= 2) {
      auto a = std::find(model.begin(), model.end(), bookmarks[0].second);
      auto b = std::find(model.begin(), model.end(), bookmarks[1].second);
      if (a != model.end() && b != model.end()) {
        ASSERT_EQ(data.CompareBookmarks(&bookmarks[0].first, &bookmarks[1].first), (a < b) ? -1 : (a > b ? 1 : 0));
      }
    }
  };

  for (int step = 0; step < 10000; ++step) {
    // Out of 20 draws, 9 insert, 8 delete and 3 only move, so the list grows slowly while
    // deletions stay frequent. An empty model forces an insert.
    const unsigned choice = random() % 20;
    if (choice < 9 || model.empty()) {
      const int id = nextId++;
      const int hide = (mode == 2 && random() % 3 == 0) ? 1 : 0;
      std::size_t at;
      if (mode == 1 || model.empty() || random() % 4 == 0) {
        // The new row goes to the front in mode 1 or when nothing is visible, otherwise to the
        // end. The second argument of Add follows from this: false inserts before, true appends.
        at = (mode == 1 || model.empty()) ? 0 : model.size();
        if (at == 0) data.SetToBegin();
        else data.SetToEnd();
        data.Add({id, hide}, at != 0);
      } else {
        at = random() % model.size();
        data.SetRecordNo(static_cast<Integer>(at) + 1);
        data.Add({id, hide}, false);
      }
      // A hidden row goes into the store but not into the model, which holds visible ids only.
      if (!hide) model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), id);
    } else if (choice < 17) {
      const std::size_t at = random() % model.size();
      data.SetRecordNo(static_cast<Integer>(at) + 1);
      // Checks that the cursor is on the intended row before deleting it, so a wrong position is
      // reported here and not as a later mismatch.
      ASSERT_EQ(IdOf(data), model[at]);
      data.DeleteRecord();
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      // Move: to a record, and keep a bookmark to it now and then.
      const std::size_t at = random() % model.size();
      data.SetRecordNo(static_cast<Integer>(at) + 1);
      if (bookmarks.size() < 4 || random() % 8 == 0) {
        TDataBookmark bookmark;
        data.GetBookmark(&bookmark);
        // At most four bookmarks are kept, and the oldest makes way for a new one.
        if (bookmarks.size() >= 4) bookmarks.erase(bookmarks.begin());
        bookmarks.emplace_back(bookmark, model[at]);
      }
    }
    check(step);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(MemData, RandomOperations, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace tervane
