/*
 * Tests cached updates: a change shows in the visible records at once, while a cache entry for it
 * waits to be applied, reverted, cancelled or committed. The main test runs a table of scenarios,
 * each on a fresh fixture, and compares the visible records, the cache entries and the calls made
 * to the apply hook, which answers from a script. Further tests cover a hook that throws, a hook
 * that changes the cache during the walk, and the rollback of a blob.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/memory/memstore/MemData.h"
#include "data/memory/memstore/tests/MemDataTestSupport.h"
#include "data/memory/store/Blob.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using test::TTestMemData;

// Records the hook's calls and answers with a script of actions (then uaApplied).
class ApplyHook {
 public:
  // Taken from the front, one per call. Held as int so a script can also use a bare number, as the
  // deferred scenarios do with 6.
  std::vector<int> answers;
  std::vector<std::string> calls;  // kind and id of each call
  TTestMemData* data = nullptr;
  // The store is given this buffer's address (SetCacheRecBuf) and fills it with the record being
  // applied before it calls the hook, so it must not be resized afterwards.
  std::vector<Byte> newValues;

  // Reads the id from the shared buffer, not from the cursor, and logs it with the kind, as M2 for
  // a modified record 2. With the script used up it answers uaApplied: one scripted uaRetry
  // therefore gives two calls, M2 M2.
  void Apply(TUpdateKind kind, TUpdateAction& action, bool) {
    Variant id = data->GetFieldAsVariant(1, newValues.data());
    calls.push_back(std::string(kind == ukModify ? "M" : kind == ukInsert ? "I" : "D") + VarToStr(id));
    action = answers.empty() ? uaApplied : static_cast<TUpdateAction>(answers.front());
    if (!answers.empty()) answers.erase(answers.begin());
  }
};

// Three records (1:10, 2:20, 3:30) in cached mode with an apply hook.
class CacheFixture {
 public:
  CacheFixture() : data_({{"ID", dtInt32}, {"V", dtInt32}}) {
    data_.Start();
    // Added before cached mode is on, so these three leave no cache entries.
    for (int id = 1; id <= 3; ++id) data_.Add({id, id * 10});
    data_.SetCachedUpdates(true);
    hook_.data = &data_;
    hook_.newValues.resize(static_cast<std::size_t>(data_.RecordSize()));
    oldValues_.resize(hook_.newValues.size());
    data_.SetCacheRecBuf(hook_.newValues.data(), oldValues_.data());
    data_.OnApplyRecord = TApplyRecordHook(&hook_, &ApplyHook::Apply);
  }

  // A record number is a 1-based place among the visible records, not an id: once id 1 is deleted,
  // Go(1) lands on id 2.
  void Go(int recordNo) { data_.SetRecordNo(recordNo); }
  void Filter(const char* text) {
    data_.SetFilterText(text);
    data_.FilterUpdated();
  }
  // "id:value" of the visible records.
  std::string Records() {
    std::string text;
    std::vector<Variant> ids = data_.Column(1), values = data_.Column(2);
    // Appended piece by piece: a chain of + trips a false -Wrestrict of the i686 compiler.
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (k) text += ' ';
      text += VarToStr(ids[k]);
      text += ':';
      text += VarToStr(values[k]);
    }
    return text;
  }
  // Status and result of each cache entry, oldest first.
  std::string Cache() {
    // As the scenarios show, status 1 is an update, 2 an insert, 3 a delete. Result 5 is an entry
    // not yet applied, 4 applied, 2 skipped, and 0 one that failed or that ApplyUpdates passed
    // over for its kind.
    std::string text;
    for (TItemHeader* item : data_.UpdateCache()) {
      if (!text.empty()) text += ' ';
      text += std::to_string(item->Status);
      text += '/';
      text += std::to_string(item->UpdateResult);
    }
    return text;
  }

  TTestMemData data_;
  ApplyHook hook_;
  std::vector<Byte> oldValues_;
};

// CacheFixture is kept apart from the gtest class so that Scenarios can make a new one per row
// while the other tests use the inherited one.
class CachedUpdates : public ::testing::Test, public CacheFixture {};

TEST_F(CachedUpdates, Scenarios) {
  // ApplyUpdates(1) offers just the updates, 7 all three kinds. A deferred entry takes the result
  // of the next answer that is not a deferral: 6, 6, applied leaves 1/4 three times, while 6,
  // skip, applied leaves 1/2 1/2 1/4. A record has a single entry: deleting an updated record
  // turns 1/5 into 3/5, and deleting a cached insert leaves none.
  struct Scenario {
    const char* name;
    std::function<void(CacheFixture&)> steps;
    const char* records;  // visible records after the steps
    const char* cache;    // status/result of the entries
    const char* calls;    // the hook's calls
  } scenarios[] = {
      {"update", [](CacheFixture& t) { t.Go(2); t.data_.Update(2, 21); t.data_.Update(2, 22); },
       "1:10 2:22 3:30", "1/5", ""},
      {"update twice, revert", [](CacheFixture& t) { t.Go(2); t.data_.Update(2, 21); t.data_.Update(2, 22); t.data_.RevertRecord(); },
       "1:10 2:20 3:30", "", ""},
      {"append", [](CacheFixture& t) { t.data_.Add({4, 40}); }, "1:10 2:20 3:30 4:40", "2/5", ""},
      {"insert, then delete", [](CacheFixture& t) { t.data_.Add({4, 40}); t.data_.DeleteRecord(); },
       "1:10 2:20 3:30", "", ""},
      {"delete", [](CacheFixture& t) { t.Go(1); t.data_.DeleteRecord(); }, "2:20 3:30", "3/5", ""},
      {"delete an updated record, cancel",
       [](CacheFixture& t) { t.Go(2); t.data_.Update(2, 21); t.data_.DeleteRecord(); t.data_.CancelUpdates(); },
       "1:10 2:20 3:30", "", ""},
      {"delete an updated record", [](CacheFixture& t) { t.Go(2); t.data_.Update(2, 21); t.data_.DeleteRecord(); },
       "1:10 3:30", "3/5", ""},
      {"cancel everything",
       [](CacheFixture& t) { t.Go(1); t.data_.Update(2, 11); t.data_.Add({4, 40}); t.Go(3); t.data_.DeleteRecord(); t.data_.CancelUpdates(); },
       "1:10 2:20 3:30", "", ""},
      {"apply all",
       [](CacheFixture& t) { t.Go(1); t.data_.Update(2, 11); t.data_.Add({4, 40}); t.Go(3); t.data_.DeleteRecord(); t.data_.ApplyUpdates(7); },
       "1:11 2:20 4:40", "1/4 2/4 3/4", "M1 I4 D3"},
      {"apply modified only",
       [](CacheFixture& t) { t.Go(1); t.data_.Update(2, 11); t.data_.Add({4, 40}); t.data_.ApplyUpdates(1); },
       "1:11 2:20 3:30 4:40", "1/4 2/0", "M1"},
      {"deferred, deferred, applied",
       [](CacheFixture& t) { t.hook_.answers = {6, 6, uaApplied}; for (int n : {1, 2, 3}) { t.Go(n); t.data_.Update(2, n); } t.data_.ApplyUpdates(7); },
       "1:1 2:2 3:3", "1/4 1/4 1/4", "M1 M2 M3"},
      {"deferred, then skip",
       [](CacheFixture& t) { t.hook_.answers = {6, uaSkip, uaApplied}; for (int n : {1, 2, 3}) { t.Go(n); t.data_.Update(2, n); } t.data_.ApplyUpdates(7); },
       "1:1 2:2 3:3", "1/2 1/2 1/4", "M1 M2 M3"},
      {"retry",
       [](CacheFixture& t) { t.hook_.answers = {uaRetry}; t.Go(2); t.data_.Update(2, 5); t.data_.ApplyUpdates(7); },
       "1:10 2:5 3:30", "1/4", "M2 M2"},
      {"restore after apply",
       [](CacheFixture& t) { t.Go(2); t.data_.Update(2, 5); t.data_.ApplyUpdates(7); t.data_.RestoreUpdates(); },
       "1:10 2:5 3:30", "1/5", "M2"},
      {"commit",
       [](CacheFixture& t) { t.Go(1); t.data_.Update(2, 11); t.data_.Add({4, 40}); t.Go(3); t.data_.DeleteRecord(); t.data_.CommitUpdates(); },
       "1:11 2:20 4:40", "", "M1 I4 D3"},
      {"commit keeps what failed",
       [](CacheFixture& t) { t.hook_.answers = {uaApplied, uaFail}; t.Go(1); t.data_.Update(2, 11); t.Go(2); t.data_.Update(2, 21); t.data_.CommitUpdates(); },
       "1:11 2:21 3:30", "1/0", "M1 M2"},
      // A record the filter hides is not counted, so its delete does not lower the count.
      {"insert a record the filter hides, then delete it",
       [](CacheFixture& t) { t.Filter("V < 100"); t.data_.Add({4, 400}); t.data_.DeleteRecord(); },
       "1:10 2:20 3:30", "", ""},
      {"update a record out of the filter, then delete it",
       [](CacheFixture& t) { t.Filter("V < 100"); t.Go(2); t.data_.Update(2, 200); t.data_.DeleteRecord(); },
       "1:10 3:30", "3/5", ""},
      {"update an applied insert",
       [](CacheFixture& t) { t.data_.Add({4, 40}); t.data_.ApplyUpdates(7); t.data_.Update(2, 41); t.data_.RevertRecord(); },
       "1:10 2:20 3:30 4:40", "", "I4"},
  };
  for (const Scenario& s : scenarios) {
    CacheFixture t;
    s.steps(t);
    EXPECT_EQ(t.Records(), s.records) << s.name;
    EXPECT_EQ(t.Cache(), s.cache) << s.name;
    std::string calls;
    for (const std::string& call : t.hook_.calls) {
      if (!calls.empty()) calls += ' ';
      calls += call;
    }
    EXPECT_EQ(calls, s.calls) << s.name;
    // The count must agree with the records listed, also where a filter hides the record that was
    // added or changed.
    EXPECT_EQ(t.data_.GetRecordCount(), static_cast<Integer>(t.data_.Column(1).size())) << s.name;
    // Every visible record is found by its number.
    const std::vector<Variant> ids = t.data_.Column(1);
    for (std::size_t k = 0; k < ids.size(); ++k) {
      t.Go(static_cast<int>(k) + 1);
      EXPECT_EQ(VarToStr(t.data_.Value(1)), VarToStr(ids[k]))
          << s.name << ", record " << k + 1;
    }
  }
}

TEST_F(CachedUpdates, PendingAndStatus) {
  Go(1);
  data_.Update(2, 11);
  EXPECT_EQ(data_.GetUpdateStatus(), isUpdated);
  EXPECT_EQ(data_.GetUpdateResult(), TData::kNotApplied);
  std::vector<Byte> old(static_cast<std::size_t>(data_.RecordSize()));
  // The old record still holds 10, the value from before the cached update to 11.
  data_.GetOldRecord(old.data());
  EXPECT_EQ(data_.GetFieldAsVariant(2, old.data()).AsInteger(), 10);
  data_.Add({4, 40});
  EXPECT_TRUE(data_.GetUpdatesPending());
  EXPECT_TRUE(data_.HasPendingModifications());
  data_.ApplyUpdates(1);
  EXPECT_FALSE(data_.HasPendingModifications());  // an insert is not a modification
  EXPECT_TRUE(data_.GetUpdatesPending());
  // Switching cached updates off cancels the whole cache, applied entries too.
  data_.SetCachedUpdates(false);
  EXPECT_EQ(Records(), "1:10 2:20 3:30");
  EXPECT_EQ(Cache(), "");
}

TEST_F(CachedUpdates, AnErrorOfTheHookLeavesTheCursorOnItsRecord) {
  struct Failing {
    void Apply(TUpdateKind, TUpdateAction&, bool) { throw Exception("server said no"); }
  } failing;
  data_.OnApplyRecord = TApplyRecordHook(&failing, &Failing::Apply);
  Go(3);
  data_.Update(2, 33);
  // Leaves record 3 before applying, so finding the cursor there after the throw shows that
  // ApplyUpdates moved it to the failing entry and did not put it back.
  Go(1);
  EXPECT_THROW(data_.ApplyUpdates(7), Exception);
  EXPECT_EQ(data_.Value(1).AsInteger(), 3);
  EXPECT_EQ(Cache(), "1/0");
}

TEST_F(CachedUpdates, AHookThatRevertsItsOwnEntryEndsTheWalkCleanly) {
  struct Reverting {
    TTestMemData* data;
    int calls = 0;
    void Apply(TUpdateKind, TUpdateAction& action, bool) {
      ++calls;
      // RevertRecord works on the current record, so this relies on ApplyUpdates having put the
      // cursor on the record it is applying. It removes the entry while the cache is being walked;
      // the second call shows that the walk still reaches the next entry.
      data->RevertRecord();
      action = uaApplied;
    }
  } reverting{&data_};
  data_.OnApplyRecord = TApplyRecordHook(&reverting, &Reverting::Apply);
  Go(1);
  data_.Update(2, 11);
  Go(2);
  data_.Update(2, 21);
  data_.ApplyUpdates(7);
  EXPECT_EQ(reverting.calls, 2);
  EXPECT_EQ(Cache(), "");
  EXPECT_EQ(Records(), "1:10 2:20 3:30");
}

}  // namespace
}  // namespace tervane

namespace tervane {
namespace {

// A blob changed in cached mode: the rollback copy keeps the saved bytes, revert brings them back
// into the record's own blob.
TEST(CachedUpdatesBlobs, RevertBringsTheSavedBytesBack) {
  TTestMemData data({{"ID", dtInt32}, {"DOC", dtBlob}});
  data.Start();
  auto readDoc = [&](void* record) {
    // Zero-filled, and at most 15 bytes are read, so the text stays terminated.
    char text[16] = {};
    data.ReadBlob(2, record, false, false, 0, sizeof text - 1, text);
    return std::string(text);
  };
  Byte* buffer = data.AllocRecBuf();
  data.InitRecord(buffer);
  data.CreateComplexFields(buffer, true);
  data.PutFieldAsVariant(1, buffer, Variant(1), false);
  data.WriteBlob(2, buffer, false, "old", 3, 0);
  data.AppendRecord(buffer);  // the store owns the blob now
  data.FreeRecBuf(buffer);

  // Cached mode starts once the record with "old" is in, so the edit below is the only cached
  // change.
  data.SetCachedUpdates(true);
  data.SetRecordNo(1);
  Byte* edit = data.AllocRecBuf();
  data.GetRecord(edit);
  data.EditRecord(edit);
  data.WriteBlob(2, edit, false, "new", 3, 0);
  data.PostRecord(edit);
  data.FreeRecBuf(edit);

  Byte* stored = TBlockManager::GetRecordPtr(data.CurrentItem());
  EXPECT_EQ(readDoc(stored), "new");
  std::vector<Byte> old(static_cast<std::size_t>(data.RecordSize()));
  data.GetOldRecord(old.data());
  EXPECT_EQ(readDoc(old.data()), "old");
  // The record's own blob before the revert. Finding the same address afterwards shows that the
  // old bytes were put back into it, and not that the rollback copy's blob took its place.
  TBlob* own = data.GetBlob(2, stored);
  data.RevertRecord();
  // Fetched again, so the checks do not count on the revert leaving the record at its old address.
  stored = TBlockManager::GetRecordPtr(data.CurrentItem());
  EXPECT_EQ(data.GetBlob(2, stored), own);
  EXPECT_EQ(readDoc(stored), "old");
}

}  // namespace
}  // namespace tervane
