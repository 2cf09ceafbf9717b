/*
 * Checks how a record set fetches rows block by block, links them into one chain, and frees,
 * filters, sorts and counts them. A test server holds the rows, the connection leads to it, and
 * the record set's command keeps a call log and a cursor state that the tests compare with the
 * chain in memory. Options that shape the fetching, such as fetch-all, one-way reading or a start
 * row, are set before Open, because Open already fetches the first block. The remaining tests
 * cover failed opens, property ids and settings taken from the connection.
 */
#include "data/access/server/ServerRecordSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/memory/store/Blob.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

constexpr const char* kSelect = "select * from t";

// `count` rows of an ID and a blob holding "blob <ID>": the blobs make every row own a value
// object, so rows that are never released show up in the leak check.
TTestRows RowsWithBlobs(Integer count) {
  TTestRows rows;
  // The column order fixes the field numbers used below: ID is field 1 in IdOf, DATA is field 2 in
  // the GetBlob call.
  rows.Columns = {TTestColumn{"ID", dtInt32}, TTestColumn{"DATA", dtBlob}};
  for (Integer i = 1; i <= count; ++i) rows.Rows.push_back({Variant(i), Variant("blob " + std::to_string(i))});
  return rows;
}

// A connected test connection and a record set over "select * from t" with blocks of `fetchRows`.
class RecordSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is picked by name, so this has to come before Connect.
    connection.SetServer(server.Name());
    connection.Connect("");
    recordSet.SetConnection(&connection);
    recordSet.SetSQL(kSelect);
  }

  // The result is registered under the same text SetUp gave the record set as its SQL. With the
  // default of 4 rows per block, 10 rows arrive as 4, 4 and 2.
  void Open(TTestRows rows, Integer fetchRows = 4) {
    server.SetResult(kSelect, std::move(rows));
    recordSet.SetProp(prFetchRows, fetchRows);
    recordSet.Open();
  }

  Integer IdOf(TItemHeader* item) { return recordSet.GetFieldAsVariant(1, TBlockManager::GetRecordPtr(item)).AsInteger(); }
  Integer Current() { return IdOf(recordSet.CurrentItem()); }

  // The IDs GetNextRecord visits until EOF.
  std::vector<Integer> ReadToEnd() {
    std::vector<Integer> ids;
    // Starts from the current position and does not rewind: right after Open that is before the
    // first row. EOF is tested after each step, so an empty result gives an empty list.
    for (recordSet.GetNextRecord(nullptr); !recordSet.GetEOF(); recordSet.GetNextRecord(nullptr))
      ids.push_back(Current());
    return ids;
  }
  // Follows the Next links only and never triggers a fetch, so it shows just the rows held in
  // memory at that moment.
  std::vector<Integer> ChainIds() {
    std::vector<Integer> ids;
    for (TItemHeader* item = recordSet.FirstItem(); item; item = item->Next) ids.push_back(IdOf(item));
    return ids;
  }
  // Counts calls, not blocks that brought rows: a fetch that finds nothing left is counted too.
  Integer FetchCalls() const { return recordSet.Command().Log().Count("FetchRows"); }
  Integer FreeSlots() {
    Integer count = 0;
    for (TItemHeader* slot = recordSet.BlockManager().FirstFree(); slot; slot = slot->Next) {
      // A slot on the free list must also be flagged as free. The braces pass a temporary copy,
      // since EXPECT_EQ takes its arguments by reference.
      EXPECT_EQ(Byte{slot->Flag}, kItemFree);
      ++count;
    }
    return count;
  }
  Integer Blocks() {
    Integer count = 0;
    for (TBlockHeader* block = recordSet.BlockManager().FirstBlock(); block; block = block->Next) ++count;
    return count;
  }
  TCommandCursorState State() { return recordSet.Command().GetCursorState(); }

  // Members are destroyed in reverse order, so the record set goes first, then the connection,
  // then the server. Keep this order, as each one uses those above it.
  TTestServer server;
  TTestConnection connection;
  TTestRecordSet recordSet;
};

TEST_F(RecordSetTest, OpenFetchesOneBlockAndNavigationFetchesTheRest) {
  Open(RowsWithBlobs(10));
  EXPECT_EQ(FetchCalls(), 1);
  EXPECT_THAT(ChainIds(), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(recordSet.GetRecordCount(), 4);
  // A full first block does not tell whether more rows follow, so the cursor stays in the fetching
  // state.
  EXPECT_EQ(State(), csFetching);
  EXPECT_FALSE(recordSet.EndReached());
  EXPECT_FALSE(recordSet.GetEOF());

  EXPECT_THAT(ReadToEnd(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  // Blocks of 4, 4 and 2: the short one reads to the end, so no fetch follows it.
  EXPECT_EQ(FetchCalls(), 3);
  EXPECT_EQ(State(), csFetched);
  EXPECT_TRUE(recordSet.EndReached());
  EXPECT_EQ(recordSet.GetRecordCount(), 10);
  // Its two empty slots went to the free list (and their blobs were released: the leak check).
  EXPECT_EQ(FreeSlots(), 2);
  EXPECT_EQ(Word{recordSet.LastItem()->Block->UsedItems}, 2);
  EXPECT_EQ(Integer{recordSet.LastItem()->Order}, 10);
  EXPECT_EQ(recordSet.GetBlob(2, TBlockManager::GetRecordPtr(recordSet.LastItem()))->GetAsString(), "blob 10");

  // Back and forth over what is fetched, without fetching again.
  recordSet.GetPriorRecord(nullptr);
  // After EOF the position is behind the last row, so one step back lands on row 10, not on 9.
  EXPECT_EQ(Current(), 10);
  recordSet.SetToBegin();
  recordSet.GetNextRecord(nullptr);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(FetchCalls(), 3);
}

TEST_F(RecordSetTest, BlocksThatFillExactlyEndWithAnEmptyFetch) {
  Open(RowsWithBlobs(8));
  EXPECT_THAT(ReadToEnd(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
  // Two full blocks of 4 leave the end unknown, so a third call is needed to find that no row is
  // left.
  EXPECT_EQ(FetchCalls(), 3);
  EXPECT_EQ(State(), csFetched);
  // The end flag comes from a block that is returned short. Here an empty fetch finished the
  // cursor, so the flag stays false although the state is csFetched. Code that wants to know
  // whether all rows are in should look at the state.
  EXPECT_FALSE(recordSet.EndReached());
  EXPECT_EQ(FreeSlots(), 0);
  EXPECT_EQ(Blocks(), 2);
}

TEST_F(RecordSetTest, FetchAllReadsEveryBlockAtOpen) {
  recordSet.SetProp(prFetchAll, true);
  Open(RowsWithBlobs(10), 3);
  // 10 rows in blocks of 3 come as 3, 3, 3 and 1. The short last block ends the loop, so there is
  // no fifth call.
  EXPECT_EQ(FetchCalls(), 4);
  EXPECT_EQ(recordSet.GetRecordCount(), 10);
  EXPECT_EQ(State(), csFetched);
  EXPECT_THAT(ChainIds(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

TEST_F(RecordSetTest, UnidirectionalKeepsOnlyTheCurrentBlock) {
  recordSet.SetProp(prUniDirectional, true);
  Open(RowsWithBlobs(10));
  std::vector<Integer> ids;
  for (recordSet.GetNextRecord(nullptr); !recordSet.GetEOF(); recordSet.GetNextRecord(nullptr)) {
    ids.push_back(Current());
    // The rows of earlier blocks are gone: their blocks are freed and the chain starts anew.
    EXPECT_EQ(Blocks(), 1);
    EXPECT_TRUE(recordSet.FirstItem()->Prev == nullptr);
    EXPECT_TRUE(recordSet.LastItem()->Next == nullptr);
  }
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  EXPECT_THAT(ChainIds(), ElementsAre(9, 10));

  // Rows 9 and 10 are still in the chain, yet a step back from the end does not reach them: it
  // goes straight to BOF with no current row.
  recordSet.SetToEnd();
  recordSet.GetPriorRecord(nullptr);
  EXPECT_TRUE(recordSet.GetBOF());
  EXPECT_EQ(recordSet.CurrentItem(), nullptr);
}

TEST_F(RecordSetTest, FilterUpdatedKeepsEOFClearWhileRowsMayCome) {
  Open(RowsWithBlobs(10));
  struct TRejectAll {
    bool Filter(void*) { return false; }
  } rejectAll;
  recordSet.FilterFunc = TFilterRecordHook(&rejectAll, &TRejectAll::Filter);
  for (TCommandCursorState state : {csFetching, csFetchingAll}) {
    // The state is forced on the command to reach each case without a real fetch. With no row
    // passing the filter, EOF depends on the state alone: a later block could still bring a
    // matching row while fetching is under way.
    recordSet.Command().SetCursorState(state);
    recordSet.FilterUpdated();
    EXPECT_EQ(recordSet.GetRecordCount(), 0);
    EXPECT_FALSE(recordSet.GetEOF()) << int(state);
  }
  for (TCommandCursorState state : {csInactive, csFetched}) {
    recordSet.Command().SetCursorState(state);
    recordSet.FilterUpdated();
    EXPECT_TRUE(recordSet.GetEOF()) << int(state);
  }
}

TEST_F(RecordSetTest, FilteredRowsAreSkippedAndFetchedPast) {
  Open(RowsWithBlobs(10));
  struct TEvenOnly {
    TTestRecordSet* recordSet;
    bool Filter(void* record) { return recordSet->GetFieldAsVariant(1, record).AsInteger() % 2 == 0; }
  } evenOnly{&recordSet};
  recordSet.FilterFunc = TFilterRecordHook(&evenOnly, &TEvenOnly::Filter);
  // Applies the new filter to the block already in memory, where 2 and 4 remain. Later blocks are
  // filtered as they are fetched.
  recordSet.FilterUpdated();
  EXPECT_THAT(ReadToEnd(), ElementsAre(2, 4, 6, 8, 10));
  // Rows of later blocks were numbered as they came.
  EXPECT_EQ(recordSet.GetRecordCount(), 5);
}

TEST_F(RecordSetTest, FetchBackReadsTheRowsBeforeTheStart) {
  recordSet.SetCanFetchBack(true);
  // Skips 8 rows, so the first block holds rows 9 to 12. Earlier rows are fetched only when
  // navigation steps back past row 9, and are linked in front of the chain.
  recordSet.Command().SetStartRow(8);
  Open(RowsWithBlobs(12));
  EXPECT_THAT(ChainIds(), ElementsAre(9, 10, 11, 12));
  EXPECT_THAT(ReadToEnd(), ElementsAre(9, 10, 11, 12));
  std::vector<Integer> ids;
  for (recordSet.GetPriorRecord(nullptr); !recordSet.GetBOF(); recordSet.GetPriorRecord(nullptr))
    ids.push_back(Current());
  EXPECT_THAT(ids, ElementsAre(12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1));
  EXPECT_THAT(ChainIds(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  // Numbers run on below the first fetched row.
  EXPECT_EQ(Integer{recordSet.FirstItem()->Order}, 1 - 8);
}

TEST_F(RecordSetTest, BreakFetchFromAnotherThreadStopsFetchAll) {
  recordSet.SetProp(prFetchAll, true);
  Integer blocks = 0;
  struct TBreaker {
    Integer* blocks;
    TTestRecordSet* recordSet;
    void BeforeFetch(bool& /*cancel*/) {
      // The third block's fetch asks a second thread to break off, and waits until it has.
      if (++*blocks == 3) std::thread([this] { recordSet->BreakFetch(); }).join();
    }
  } breaker{&blocks, &recordSet};
  recordSet.OnBeforeFetch = TBeforeFetchProc(&breaker, &TBreaker::BeforeFetch);
  Open(RowsWithBlobs(20), 2);
  // The break does not drop the block in progress: the third fetch completes, giving 3 blocks of 2
  // rows, and the loop stops before a fourth.
  EXPECT_EQ(FetchCalls(), 3);
  EXPECT_EQ(recordSet.GetRecordCount(), 6);
  EXPECT_EQ(State(), csFetching);
  // Rows are still waiting on the server, so the connection is needed.
  EXPECT_FALSE(recordSet.CanDisconnect());
}

TEST_F(RecordSetTest, FailedOpenResetsTheCursorAndUnpreparesWhatItPrepared) {
  server.FailOn("Fetch", 1, ETestServerError(9, "fetch failed"));
  // The helper registers the three rows before its Open fails, so the later plain Open calls find
  // them.
  EXPECT_EQ(RaisedMessage([&] { Open(RowsWithBlobs(3)); }), "fetch failed");
  EXPECT_EQ(State(), csInactive);
  EXPECT_EQ(recordSet.Command().Log().Count("Unprepare"), 1);
  EXPECT_FALSE(recordSet.Active());

  // A prepared record set stays prepared.
  recordSet.Prepare();
  EXPECT_TRUE(recordSet.Prepared());
  EXPECT_EQ(recordSet.FieldCount(), 2);
  // The count runs on from the failure above: the next Open makes the second fetch, and the Open
  // after it succeeds.
  server.FailOn("Fetch", 2, ETestServerError(9, "fetch failed again"));
  EXPECT_EQ(RaisedMessage([&] { recordSet.Open(); }), "fetch failed again");
  // The count is still 1: a failed Open undoes only a preparation it made itself, not the
  // caller's.
  EXPECT_EQ(recordSet.Command().Log().Count("Unprepare"), 1);
  EXPECT_TRUE(recordSet.Prepared());
  recordSet.Open();
  EXPECT_EQ(recordSet.GetRecordCount(), 3);
  recordSet.Close();
  recordSet.Unprepare();
  EXPECT_EQ(recordSet.Command().Log().Count("Unprepare"), 2);
}

TEST_F(RecordSetTest, PrepareDescribesOnlyAStatementWithRows) {
  server.SetResult(kSelect, TTestRows::Numbered(2));
  recordSet.Prepare();
  EXPECT_TRUE(recordSet.ReturnsRows());
  EXPECT_EQ(recordSet.FieldCount(), 1);
  recordSet.Unprepare();
  recordSet.SetSQL("delete from t");
  // The command type is not known from the text alone; Prepare finds out that this statement
  // returns no rows and so describes no fields.
  EXPECT_EQ(recordSet.CommandType(), ctUnknown);
  recordSet.Prepare();
  EXPECT_TRUE(recordSet.Prepared());
  EXPECT_FALSE(recordSet.IsQuery());
  EXPECT_EQ(recordSet.FieldCount(), 0);
}

TEST_F(RecordSetTest, OptionsAsPropertyIds) {
  Variant value;
  recordSet.SetProp(prFetchAll, true);
  recordSet.SetProp(prUniDirectional, true);
  recordSet.GetProp(prFetchAll, value);
  // One-way reading switches fetch-all off, and the next lines show that turning it on again is
  // ignored without an error while one-way reading lasts.
  EXPECT_EQ(value, Variant(false));
  recordSet.SetProp(prFetchAll, true);
  recordSet.GetProp(prFetchAll, value);
  EXPECT_EQ(value, Variant(false));
  recordSet.SetProp(prUniDirectional, false);
  // The lock works the same way: the request below is dropped, not remembered, so it has to be
  // repeated once the lock is off.
  recordSet.SetProp(prFetchAllLocked, true);
  recordSet.SetProp(prFetchAll, true);
  EXPECT_FALSE(recordSet.FetchAllRows());
  recordSet.SetProp(prFetchAllLocked, false);
  recordSet.SetProp(prFetchAll, true);
  EXPECT_TRUE(recordSet.FetchAllRows());

  for (TPropId id : {prExtendedFieldsInfo, prDefaultValues, prFieldsOrigin}) {
    recordSet.SetProp(id, true);
    recordSet.GetProp(id, value);
    EXPECT_EQ(value, Variant(true)) << id;
  }
  EXPECT_TRUE(recordSet.SetProp(prLongStrings, false) && !recordSet.LongStrings());
  EXPECT_TRUE(recordSet.SetProp(prFlatBuffers, false) && !recordSet.FlatBuffers());
  EXPECT_TRUE(recordSet.SetProp(prReadOnly, true) && recordSet.SetProp(prRefreshOptions, 3));
  recordSet.SetProp(prCompressBlobMode, 2);
  EXPECT_EQ(recordSet.Command().CompressBlobMode(), 2);
  recordSet.SetProp(prEncryptedFields, "A;B");
  EXPECT_EQ(recordSet.EncryptedFields(), "A;B");
  EXPECT_THAT(RaisedMessage([&] { recordSet.SetProp(prAutoCommit, true); }), StartsWith("5 ("));
  // The block size can be set, as Open does, but asking for it raises an error.
  EXPECT_THAT(RaisedMessage([&] { recordSet.GetProp(prFetchRows, value); }), StartsWith("21 ("));
}

TEST_F(RecordSetTest, SortingFetchesEverythingInTheConnectionsSortType) {
  connection.SetProp(prDefaultSortType, static_cast<Integer>(stCaseInsensitive));
  Open(RowsWithBlobs(10));
  // Only 4 of the 10 rows are in memory here. Sorting them alone would give a wrong order, so
  // setting the sort fetches the rest and relinks the chain itself.
  recordSet.SetProp(prIndexFieldNames, "ID DESC");
  // Stops the test here if no sort column was made, because the next line reads element 0.
  ASSERT_EQ(recordSet.SortColumns().size(), 1u);
  EXPECT_EQ(recordSet.SortColumns()[0]->SortType, stCaseInsensitive);
  EXPECT_EQ(State(), csFetched);
  EXPECT_THAT(ChainIds(), ElementsAre(10, 9, 8, 7, 6, 5, 4, 3, 2, 1));
}

TEST_F(RecordSetTest, ConnectionOptionsAndDisconnectStates) {
  EXPECT_FALSE(recordSet.GetConvertEOL());
  connection.SetProp(prConvertEOL, true);
  // The option was changed after the record set got its connection, and the change is still seen.
  EXPECT_TRUE(recordSet.GetConvertEOL());
  EXPECT_TRUE(recordSet.CanDisconnect());
  Open(RowsWithBlobs(3));
  // Three rows do not fill a block of 4, so Open alone reads to the end and the connection is no
  // longer needed.
  EXPECT_EQ(State(), csFetched);
  EXPECT_TRUE(recordSet.CanDisconnect());
  EXPECT_TRUE(recordSet.CanCompareLinkValues());
  TTestRecordSet detached;
  // Without a connection the answer is false instead of a failure.
  EXPECT_FALSE(detached.GetConvertEOL());
}

}  // namespace
}  // namespace tervane::testing
