/*
 * Checks the pointer list, its notifying, owning and locking variants, through their public calls.
 * The plain list tests store addresses from a static array and turn them back into numbers, so the
 * expected contents read as short integer sequences with -1 for a null item. Derived test types
 * record what a list does to its items: one logs notifications, the other counts live objects. The
 * last test fills one list from several threads.
 */
#include "platform/classes/List.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tervane {
namespace {

using ::testing::ElementsAre;

// Pointers into a static array, so tests can name items by number.
int values[10];
// Only the address matters; the integers stay unread. The index must be 0 to 9 for the pointer to
// name an element.
void* P(int i) { return &values[i]; }
// Reverses P by pointer subtraction, so it is valid only for addresses inside values. Null has to
// be handled before the call, as Numbers does.
int N(void* p) { return static_cast<int>(static_cast<int*>(p) - values); }

std::vector<int> Numbers(const TList& list) {
  std::vector<int> numbers;
  for (void* item : list) numbers.push_back(item ? N(item) : -1);
  return numbers;
}

class TRecordingList : public TList {
 public:
  std::vector<std::string> log;

 protected:
  void Notify(void* item, TListNotification action) override {
    // Indexed by the numeric value of the action, so the order must match TListNotification: 0
    // added, 1 extracted, 2 deleted.
    static const char* names[] = {"added", "extracted", "deleted"};
    // The list no longer holds a deleted or extracted item when it is told.
    std::string held = IndexOf(item) >= 0 ? "+held" : "";
    log.push_back(std::string(names[action]) + " " + std::to_string(N(item)) + held);
  }
};

TEST(List, IndexErrorsNameTheIndex) {
  TList list;
  list.Add(P(0));
  list.Add(P(1));
  // With two items, index 2 is the first bad one for access, but Insert may append at 2, so its
  // first bad position is 3. Capacity 1 fails because it is below the count. Last on an empty list
  // asks for index 0 - 1, hence -1 in its message.
  const std::vector<std::pair<std::function<void()>, const char*>> cases = {
      {[&] { list.Items(2); }, "List index out of bounds (2)"},
      {[&] { list.Items(-1); }, "List index out of bounds (-1)"},
      {[&] { list.Delete(2); }, "List index out of bounds (2)"},
      {[&] { list.Insert(3, P(2)); }, "List index out of bounds (3)"},
      {[&] { list.SetItems(5, P(2)); }, "List index out of bounds (5)"},
      {[&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
      {[&] { list.Move(0, 7); }, "List index out of bounds (7)"},
      {[&] { TList().First(); }, "List index out of bounds (0)"},
      {[&] { TList().Last(); }, "List index out of bounds (-1)"},
      {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
      {[&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
      {[&] { list.SetCount(TList::MaxListSize + 1); }, "List count out of bounds (134217728)"},
  };
  for (const auto& [call, message] : cases) {
    try {
      call();
      ADD_FAILURE() << "no error for " << message;
    } catch (const EListError& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }
  // The rejected calls must leave the contents as they were.
  EXPECT_THAT(Numbers(list), ElementsAre(0, 1));
}

TEST(List, EditingAndSearching) {
  TList list;
  EXPECT_EQ(list.Add(P(1)), 0);
  EXPECT_EQ(list.Add(P(3)), 1);
  list.Insert(0, P(0));
  list.Insert(2, P(2));
  list.Add(nullptr);
  list.Add(P(1));
  EXPECT_THAT(Numbers(list), ElementsAre(0, 1, 2, 3, -1, 1));
  EXPECT_EQ(list.IndexOf(P(1)), 1);
  EXPECT_EQ(list.IndexOf(P(9)), -1);
  // Remove returns the index the item had, here 1, and leaves the later P(1) at the end in place.
  EXPECT_EQ(list.Remove(P(1)), 1);  // the first occurrence
  EXPECT_EQ(list.Remove(P(9)), -1);
  EXPECT_EQ(list.Extract(P(9)), nullptr);
  EXPECT_EQ(list.Extract(P(3)), P(3));
  EXPECT_THAT(Numbers(list), ElementsAre(0, 2, -1, 1));
  list.Pack();
  EXPECT_THAT(Numbers(list), ElementsAre(0, 2, 1));
  list.Exchange(0, 2);
  EXPECT_THAT(Numbers(list), ElementsAre(1, 2, 0));
  // The target is the index after the item has been taken out: 1, 2, 0 loses the 1 and gets it
  // back at position 2, giving 2, 0, 1.
  list.Move(0, 2);
  EXPECT_THAT(Numbers(list), ElementsAre(2, 0, 1));
  list.Move(2, 0);
  EXPECT_THAT(Numbers(list), ElementsAre(1, 2, 0));
  EXPECT_EQ(N(list.First()), 1);
  EXPECT_EQ(N(list.Last()), 0);
  // Raising the count fills the new places with null; lowering it drops items from the end.
  list.SetCount(5);
  EXPECT_THAT(Numbers(list), ElementsAre(1, 2, 0, -1, -1));
  list.SetCount(1);
  EXPECT_THAT(Numbers(list), ElementsAre(1));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(List, CapacityGrowsAheadOfCount) {
  TList list;
  for (int i = 0; i < 100; ++i) {
    list.Add(P(i % 10));
    EXPECT_GE(list.Capacity(), list.Count());
  }
  list.SetCapacity(500);
  EXPECT_EQ(list.Capacity(), 500);
  EXPECT_EQ(list.Count(), 100);
  TList full;
  full.SetCapacity(4);
  for (int i = 0; i < 4; ++i) full.Add(P(i));
  // The list is full at 4 of 4, so Expand has to enlarge it. It returns the list, which allows the
  // chained call.
  EXPECT_GT(full.Expand()->Capacity(), 4);
}

TEST(List, SortIsStableAndUsesTheCompareFunction) {
  // Items compare by value / 10 only, so equal keys must keep their order.
  static int data[] = {31, 10, 32, 20, 11, 33};
  TList list;
  for (int& value : data) list.Add(&value);
  // The keys are 3, 1, 3, 2, 1, 3. Group 1 keeps 10 before 11 and group 3 keeps 31, 32, 33, the
  // order in which they were added.
  list.Sort([](void* a, void* b) { return *static_cast<int*>(a) / 10 - *static_cast<int*>(b) / 10; });
  std::vector<int> sorted;
  for (void* item : list) sorted.push_back(*static_cast<int*>(item));
  EXPECT_THAT(sorted, ElementsAre(10, 11, 20, 31, 32, 33));
}

TEST(List, NotifiesAfterEachChangeButNeverForNil) {
  TRecordingList list;
  list.Add(P(1));
  list.Add(nullptr);
  list.Insert(0, P(2));
  // Replacing an item reports the old one as deleted first, then the new one as added.
  list.SetItems(0, P(3));
  list.SetItems(0, P(3));  // same pointer: no change
  list.Extract(P(1));
  list.Add(P(4));
  list.Add(P(5));
  list.Delete(0);
  list.Remove(P(4));
  list.Add(P(6));
  list.Add(P(7));
  // Move and Exchange log nothing, but they fix the order Clear reports. The list goes from null,
  // 5, 6, 7 to 5, 6, null, 7 and then 6, 5, null, 7; Clear tells it from back to front, skipping
  // null: 7, 5, 6.
  list.Move(0, 2);
  list.Exchange(0, 1);
  list.Clear();
  EXPECT_THAT(list.log, ElementsAre("added 1+held", "added 2+held", "deleted 2", "added 3+held", "extracted 1",
                                    "added 4+held", "added 5+held", "deleted 3", "deleted 4", "added 6+held",
                                    "added 7+held", "deleted 7", "deleted 5", "deleted 6"));
}

// Counts live instances in a caller's integer, which must outlive every instance because the
// destructor still writes to it.
class TCounted : public TObject {
 public:
  explicit TCounted(int& alive) : alive_(alive) { ++alive_; }
  ~TCounted() override { --alive_; }

 private:
  int& alive_;
};

TEST(ObjectList, DeletesWhatItOwnsAndHandsBackWhatIsExtracted) {
  int alive = 0;
  std::unique_ptr<TObject> extracted;
  {
    TObjectList list;
    list.Add(std::make_unique<TCounted>(alive));
    list.Add(std::make_unique<TCounted>(alive));
    list.Add(std::make_unique<TCounted>(alive));
    list.Add(std::make_unique<TCounted>(alive));
    EXPECT_EQ(alive, 4);
    list.Delete(0);
    EXPECT_EQ(alive, 3);
    // Extract gives up ownership without deleting, so the unique_ptr must take the object over. It
    // is declared outside the block to survive the list.
    extracted.reset(list.Extract(list.Items(0)));
    EXPECT_EQ(alive, 3);
    list.SetItems(0, nullptr);  // replacing deletes the old one
    EXPECT_EQ(alive, 2);
    list.Add(std::make_unique<TCounted>(alive));
    EXPECT_EQ(alive, 3);
  }
  EXPECT_EQ(alive, 1);  // only the extracted one is left
  extracted.reset();

  TCounted kept(alive);
  {
    // With false the list does not own its items. That is essential here, since kept is a local
    // object that must not be deleted through the list.
    TObjectList borrowed(false);
    borrowed.Add(&kept);
    borrowed.Clear();
  }
  EXPECT_EQ(alive, 1);
}

TEST(ThreadList, SharedBetweenThreads) {
  constexpr int Threads = 4;
  constexpr int PerThread = 500;
  static int slots[Threads * PerThread];
  TThreadList list;
  std::vector<std::thread> workers;
  // Each thread fills its own range of slots, thread 1 taking 500 to 999, so no address is shared
  // and the final count must be 4 * 500 = 2000.
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([&list, t] {
      for (int i = 0; i < PerThread; ++i) {
        list.Add(&slots[t * PerThread + i]);
        list.Add(&slots[t * PerThread + i]);  // a duplicate is ignored
      }
    });
  for (auto& worker : workers) worker.join();
  {
    auto locked = list.Locked();
    EXPECT_EQ(locked->Count(), Threads * PerThread);
    // The lock nests within one thread.
    TList* again = list.LockList();
    EXPECT_EQ(again, &*locked);
    list.UnlockList();
  }
  list.Remove(&slots[0]);
  // LockList leaves the lock held after the expression, so the UnlockList below must follow on
  // every path; EXPECT_EQ does not return early on a mismatch.
  EXPECT_EQ(list.LockList()->IndexOf(&slots[0]), -1);
  list.UnlockList();
}

}  // namespace
}  // namespace tervane
