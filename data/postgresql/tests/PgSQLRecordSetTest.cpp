// The record set against the test cluster: blocks and the end of the data, the fetch connection
// and WITH HOLD cursors, reference cursors, several results in one text, the field types the
// record set gives columns, rounding of time stamps of lower precision, and the catalog query.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "data/access/transport/TcpTransport.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgSQLTransaction.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"

namespace tervane::testing {
namespace pgsql_record_set_test {
namespace {

// Every record of an open record set, each value as a variant (fetching what is still to come).
std::vector<std::vector<Variant>> AllRows(TPgSQLRecordSet& recordSet) {
  std::vector<std::vector<Variant>> rows;
  Byte* recBuf = recordSet.AllocRecBuf();
  recordSet.SetToBegin();
  for (recordSet.GetNextRecord(recBuf); !recordSet.GetEOF(); recordSet.GetNextRecord(recBuf)) {
    std::vector<Variant> row;
    for (Integer fieldNo = 1; fieldNo <= recordSet.FieldCount(); ++fieldNo) {
      // Large objects are blobs: their content is no variant.
      const bool skipped = recordSet.GetNull(fieldNo, recBuf) ||
                           recordSet.Fields().Items(fieldNo - 1)->DataType() == dtPgLargeObject;
      row.push_back(skipped ? Variant() : recordSet.GetFieldAsVariant(fieldNo, recBuf));
    }
    rows.push_back(std::move(row));
  }
  recordSet.FreeRecBuf(recBuf);
  return rows;
}

class PgSQLRecordSetServer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
    recordSet_.SetConnection(&connection_);
  }
  void TearDown() override {
    recordSet_.Close();
    recordSet_.Unprepare();
    if (transaction_.GetActive()) transaction_.Rollback();
  }
  void Begin() {
    transaction_.AddConnection(&connection_);
    transaction_.StartTransaction();
  }
  void Run(const AnsiString& sql) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetSQL(sql);
    command.Execute(1);
  }

  TRecordingPgConnection connection_;
  TPgSQLTransaction transaction_;
  TPgSQLRecordSet recordSet_;
};

TEST_F(PgSQLRecordSetServer, BlocksOfFetchRowsUpToTheEndOfTheData) {
  Begin();
  recordSet_.SetProp(prFetchAll, false);
  recordSet_.SetProp(prFetchRows, 25);
  recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 60) g");
  recordSet_.Open();
  // The statement runs on the connection itself: its transaction holds the cursor.
  EXPECT_EQ(recordSet_.Command().UsedConnection(), &connection_);
  EXPECT_EQ(recordSet_.GetRecordCount(), 25);
  EXPECT_FALSE(recordSet_.EndReached());
  EXPECT_EQ(recordSet_.Command().GetCursorState(), csFetching);
  bool endOfData = false;
  EXPECT_TRUE(recordSet_.FetchBlock(false, endOfData));
  EXPECT_EQ(recordSet_.GetRecordCount(), 50);
  EXPECT_FALSE(endOfData);
  EXPECT_TRUE(recordSet_.FetchBlock(false, endOfData));
  EXPECT_EQ(recordSet_.GetRecordCount(), 60);
  EXPECT_TRUE(endOfData);
  EXPECT_TRUE(recordSet_.EndReached());
  // All fetched: the cursor is closed and a record set opened unprepared lets its command go.
  EXPECT_EQ(recordSet_.Command().GetCursorState(), csInactive);
  EXPECT_FALSE(recordSet_.Fetch(false));
  Variant count;
  ASSERT_TRUE(recordSet_.GetProp(prRowsFetched, count));
  EXPECT_EQ(count.AsInteger(), 60);
  const auto rows = AllRows(recordSet_);
  ASSERT_EQ(rows.size(), 60u);
  EXPECT_EQ(rows.front()[0].AsInteger(), 1);
  EXPECT_EQ(rows.back()[0].AsInteger(), 60);
}

// Every block is read under the command's time-out, which differs from the connection's; none of
// them puts a time-out on the socket, where one could end a receive half done.
TEST_F(PgSQLRecordSetServer, BlocksUnderTheCommandsTimeOutPutNoTimeOutOnTheSocket) {
  Begin();
  auto* vio = dynamic_cast<TCRVioTcp*>(connection_.GetProtocol()->Net().GetVio());
  ASSERT_NE(vio, nullptr);
  recordSet_.SetProp(prFetchAll, false);
  recordSet_.SetProp(prFetchRows, 5);
  recordSet_.Command().SetProp(prCommandTimeout, 7);
  recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 100) g");
  recordSet_.Open();
  bool endOfData = false;
  for (int block = 0; !endOfData && block < 30; ++block) {
    recordSet_.FetchBlock(false, endOfData);
    SCOPED_TRACE(recordSet_.GetRecordCount());
    LongWord receiveMs = 1, sendMs = 1;
    ASSERT_TRUE(GetSocketTimeouts(vio->GetSocket(), receiveMs, sendMs));
    EXPECT_EQ(receiveMs, 0u);
    EXPECT_EQ(sendMs, 0u);
  }
  EXPECT_EQ(recordSet_.GetRecordCount(), 100);
}

// The texts of a fetched block are carved together with their blobs; a blob a caller still holds
// outlives the rows it came from (and the record set's close), a long text as much as a short one.
TEST_F(PgSQLRecordSetServer, FetchedTextsOutliveTheirRows) {
  recordSet_.SetProp(prFetchRows, 7);
  recordSet_.SetSQL("SELECT g, repeat('ab', g) AS short, repeat('z', 5000) || g AS long FROM generate_series(1, 30) g");
  recordSet_.Open();
  std::vector<TBlob*> kept;
  Byte* recBuf = recordSet_.AllocRecBuf();
  recordSet_.SetToBegin();
  for (recordSet_.GetNextRecord(recBuf); !recordSet_.GetEOF(); recordSet_.GetNextRecord(recBuf)) {
    for (Integer fieldNo : {2, 3}) {
      TBlob* blob = recordSet_.GetBlob(fieldNo, recBuf);
      ASSERT_NE(blob, nullptr);
      EXPECT_TRUE(blob->InArena());
      blob->AddRef();
      kept.push_back(blob);
    }
  }
  recordSet_.FreeRecBuf(recBuf);
  recordSet_.Close();
  ASSERT_EQ(kept.size(), 60u);
  for (std::size_t row = 0; row < 30; ++row) {
    std::string text;
    for (std::size_t i = 0; i <= row; ++i) text += "ab";
    EXPECT_EQ(kept[2 * row]->GetAsString(), text);
    EXPECT_EQ(kept[2 * row + 1]->GetAsString(), std::string(5000, 'z') + std::to_string(row + 1));
  }
  for (TBlob* blob : kept) blob->Release();
}

// A fetch holds short texts without blobs until one is asked for. Every read answers the server's
// value, in UTF-16 and in the ANSI code page; a blob asked for after the rows were read is the
// stored record's value: a write through it is what the record read again shows, and the blob
// outlives the record set's close. A text too long to hold is a blob from the start.
TEST_F(PgSQLRecordSetServer, TextsAreBlobsWhenAskedFor) {
  for (bool unicode : {true, false}) {
    // Without UseUnicode the bytes are the client encoding's, which the test role leaves at UTF-8.
    const AnsiString third = unicode ? "chr(54620) || chr(44544) || ' text'" : "'some text'";
    SCOPED_TRACE(unicode ? "UseUnicode" : "8-bit");
    TRecordingPgConnection connection;
    SetUpTestConnection(connection, "rqvt", "wfxo3962");
    connection.SetProp(prUseUnicode, unicode);
    connection.Connect("");
    TPgSQLRecordSet recordSet;
    recordSet.SetConnection(&connection);
    recordSet.SetProp(prFetchRows, 3);
    recordSet.SetSQL("SELECT g, CASE g WHEN 1 THEN NULL WHEN 2 THEN '' WHEN 3 THEN " + third +
                     " WHEN 4 THEN repeat('x', 5000) ELSE 'row ' || g END AS t FROM generate_series(1, 8) g");
    recordSet.Open();
    ASSERT_EQ(recordSet.FieldByNumber(2)->DataType(), unicode ? dtWideMemo : dtMemo);
    const std::vector<WideString> texts = {u"", u"", unicode ? u"\uD55C\uAE00 text" : u"some text", WideString(5000, u'x'), u"row 5",
                                           u"row 6", u"row 7", u"row 8"};
    Byte* recBuf = recordSet.AllocRecBuf();
    auto nthRecord = [&](int n) {
      recordSet.SetToBegin();
      for (int k = 0; k < n; ++k) recordSet.GetNextRecord(recBuf);
    };
    for (int row = 1; row <= 8; ++row) {
      SCOPED_TRACE(row);
      nthRecord(row);
      const WideString& text = texts[static_cast<std::size_t>(row) - 1];
      const AnsiString ansi = WideToAnsi(text);
      EXPECT_EQ(recordSet.GetNull(2, recBuf), row == 1);
      if (row != 1) {
        EXPECT_EQ(VarToWideStr(recordSet.GetFieldAsVariant(2, recBuf)), text);
      }
      EXPECT_EQ(recordSet.GetBlobSize(2, recBuf, false, false), ansi.size());
      EXPECT_EQ(recordSet.GetBlobSize(2, recBuf, true, false), 2 * text.size());
      std::string read(ansi.size() + 8, '\0');
      read.resize(recordSet.ReadBlob(2, recBuf, false, false, 0, static_cast<Cardinal>(read.size()), read.data()));
      EXPECT_EQ(read, ansi);
      WideString units(text.size() + 4, u'\0');
      units.resize(recordSet.ReadBlob(2, recBuf, true, false, 0, static_cast<Cardinal>(2 * units.size()), units.data()) / 2);
      EXPECT_EQ(units, text);
    }
    nthRecord(5);
    TBlob* blob = recordSet.GetBlob(2, recBuf);
    EXPECT_TRUE(blob->InArena());
    EXPECT_EQ(recordSet.GetObject(2, recBuf), blob);
    const AnsiString changed = "changed \xC7\xD1";
    recordSet.WriteBlob(2, recBuf, false, changed.data(), static_cast<Cardinal>(changed.size()), 0);
    nthRecord(5);
    EXPECT_EQ(recordSet.GetBlob(2, recBuf), blob);
    EXPECT_EQ(recordSet.GetFieldAsVariant(2, recBuf).AsString(), changed);
    nthRecord(4);
    EXPECT_TRUE(recordSet.GetBlob(2, recBuf)->InArena());
    blob->AddRef();
    recordSet.FreeRecBuf(recBuf);
    recordSet.Close();
    EXPECT_EQ(blob->GetAsString(), changed);
    blob->Release();
  }
}

TEST_F(PgSQLRecordSetServer, PreparedCursorOfTheSimpleRoadClosesOnce) {
  Begin();
  recordSet_.SetProp(prUnpreparedExecute, true);
  recordSet_.SetProp(prFetchAll, false);
  recordSet_.SetProp(prFetchRows, 4);
  recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 10) g");
  recordSet_.Prepare();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    recordSet_.Open();
    EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM pg_cursors"), "1");
    EXPECT_EQ(AllRows(recordSet_).size(), 10u);
    EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM pg_cursors"), "0");
    recordSet_.Close();
    // Closing sent nothing that failed: the transaction goes on.
    EXPECT_EQ(QueryText(connection_, "SELECT 'alive'"), "alive");
  }
  transaction_.Commit();
}

TEST_F(PgSQLRecordSetServer, FetchAllOffOutsideATransactionUsesTheFetchConnection) {
  recordSet_.SetProp(prFetchAll, false);
  recordSet_.SetProp(prFetchRows, 25);
  recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 60) g");
  recordSet_.Open();
  TPgSQLConnection* fetch = connection_.FetchConnection();
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(recordSet_.Command().UsedConnection(), fetch);
  EXPECT_TRUE(fetch->GetInTransaction());
  EXPECT_FALSE(connection_.GetInTransaction());
  EXPECT_EQ(recordSet_.GetRecordCount(), 25);
  EXPECT_EQ(AllRows(recordSet_).size(), 60u);
  // The last block closed the cursor and gave the fetch connection back.
  EXPECT_FALSE(fetch->GetInTransaction());
  EXPECT_EQ(recordSet_.Command().UsedConnection(), &connection_);
}

// A cursor on the fetch connection whose closing fails (the connection was lost) still gives the
// fetch connection back: its use count and transaction do not outlive the record set's cursor,
// and the user's connection goes on.
TEST_F(PgSQLRecordSetServer, AFailedUnprepareGivesTheFetchConnectionBack) {
  recordSet_.SetProp(prFetchAll, false);
  recordSet_.SetProp(prFetchRows, 25);
  recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 60) g");
  recordSet_.Prepare();
  recordSet_.Open();
  TPgSQLConnection* fetch = connection_.FetchConnection();
  ASSERT_NE(fetch, nullptr);
  ASSERT_EQ(recordSet_.Command().UsedConnection(), fetch);
  const AnsiString pid = IntToStr(fetch->GetProtocol()->ProcessID());
  EXPECT_EQ(QueryText(connection_, "SELECT pg_terminate_backend(" + pid + ")::int"), "1");
  // The signal is sent; the backend is gone once the server lists it no more.
  for (int i = 0; i < 6000 && QueryText(connection_, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  try {
    recordSet_.Command().Unprepare();
    ADD_FAILURE() << "the cursor closed on a lost connection";
  } catch (const Exception&) {
  }
  EXPECT_EQ(recordSet_.Command().UsedConnection(), &connection_);
  EXPECT_EQ(QueryText(connection_, "SELECT 'alive'"), "alive");
}

// Forward-only fetching asks for the next blocks before the current one is read, pipelined up to
// a window of about 1,000 rows. The rows come whole and in order on every road and for result
// sizes around the block and window edges, also when other statements use the connection between
// blocks (the blocks in flight are then kept aside for the cursor); the requests in flight grow
// beyond one on a long result and never beyond the window.
TEST_F(PgSQLRecordSetServer, ForwardOnlyReadAheadKeepsEveryRowInOrder) {
  struct Road {
    const char* name;
    bool transaction;  // outside one the cursor runs on the fetch connection
    bool unprepared;   // a cursor of the simple query road
    bool between;      // a statement of the connection's own between blocks
  };
  const Road roads[] = {
      {"prepared, in a transaction", true, false, false},
      {"prepared, on the fetch connection", false, false, false},
      {"simple query cursor", true, true, false},
      {"prepared, statements between blocks", true, false, true},
      {"simple query cursor, statements between blocks", true, true, true},
  };
  const Integer window = TPgSQLProtocol::ReadAheadWindowRows;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    for (const Integer fetchRows : {1, 7, 25, 1000}) {
      SCOPED_TRACE("FetchRows " + std::to_string(fetchRows));
      std::vector<Integer> counts = {0, 1, fetchRows, fetchRows + 1, window - 1, window, window + 1,
                                     2 * window + fetchRows + 1};
      // The long result only where one block is short: it is the one that fills the window.
      if (fetchRows > 25) counts.pop_back();
      std::sort(counts.begin(), counts.end());
      counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
      for (const Integer count : counts) {
        SCOPED_TRACE("rows " + std::to_string(count));
        if (road.transaction) Begin();
        recordSet_.SetProp(prUniDirectional, true);
        recordSet_.SetProp(prFetchRows, fetchRows);
        recordSet_.SetProp(prUnpreparedExecute, road.unprepared);
        recordSet_.SetSQL("SELECT g AS n, 'r' || g AS label FROM generate_series(1, " + IntToStr(count) + ") g");
        recordSet_.Open();
        TPgSQLProtocol* protocol = recordSet_.Command().UsedConnection()->GetProtocol();
        // The first block was the execution's own; one more was asked for while it was read, unless
        // it ended the rows.
        EXPECT_EQ(protocol->ReadAheadRequests(), count >= fetchRows ? 1 : 0);
        std::vector<Integer> seen;
        Integer mostInFlight = 0;
        Byte* recBuf = recordSet_.AllocRecBuf();
        for (recordSet_.GetNextRecord(recBuf); !recordSet_.GetEOF(); recordSet_.GetNextRecord(recBuf)) {
          const Integer n = recordSet_.GetFieldAsVariant(1, recBuf).AsInteger();
          EXPECT_EQ(recordSet_.GetFieldAsVariant(2, recBuf).AsString(), "r" + IntToStr(n));
          seen.push_back(n);
          mostInFlight = std::max(mostInFlight, protocol->ReadAheadRequests());
          if (road.between && n % 97 == 3) {
            EXPECT_EQ(QueryText(connection_, "SELECT 'between ' || " + IntToStr(n)), "between " + IntToStr(n));
          }
        }
        recordSet_.FreeRecBuf(recBuf);
        std::vector<Integer> expected;
        for (Integer n = 1; n <= count; ++n) expected.push_back(n);
        EXPECT_EQ(seen, expected);
        EXPECT_LE(mostInFlight, std::max(1, window / fetchRows));
        if (count > window + fetchRows && fetchRows <= 25) {
          EXPECT_GT(mostInFlight, 1);
        }
        // The end of the rows dropped what was still in flight.
        EXPECT_EQ(protocol->ReadAheadRequests(), 0);
        recordSet_.Close();
        recordSet_.Unprepare();
        if (transaction_.GetActive()) transaction_.Commit();
      }
    }
  }
}

// A portal the server reported complete is not run again: a result with no rows, or fewer than a
// block, costs the one Execute that opened it; a result that ends on a block's edge needs one more
// to learn that nothing follows (forward-only: the two blocks asked for together after the second
// block, the first of which finds the end). Every row is read and the transaction goes on.
TEST_F(PgSQLRecordSetServer, ARowsEndTheServerReportedRunsThePortalNoMore) {
  constexpr Integer fetchRows = 5;
  struct Case {
    Integer rows;
    Integer forwardOnlyExecutes;
    Integer scrollableExecutes;  // FetchAll off, the rows kept
  };
  const Case cases[] = {
      {0, 1, 1},
      {3, 1, 1},
      {fetchRows, 2, 2},
      {2 * fetchRows, 4, 3},
  };
  for (const bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly ? "forward-only" : "FetchAll off");
    for (const Case& c : cases) {
      SCOPED_TRACE("rows " + std::to_string(c.rows));
      Begin();
      recordSet_.SetProp(prUniDirectional, forwardOnly);
      recordSet_.SetProp(prFetchAll, false);
      recordSet_.SetProp(prFetchRows, fetchRows);
      recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, " + IntToStr(c.rows) + ") g");
      recordSet_.Prepare();
      const Integer executesBefore = connection_.Log.Executes;
      recordSet_.Open();
      std::vector<Integer> seen;
      Byte* recBuf = recordSet_.AllocRecBuf();
      for (recordSet_.GetNextRecord(recBuf); !recordSet_.GetEOF(); recordSet_.GetNextRecord(recBuf))
        seen.push_back(recordSet_.GetFieldAsVariant(1, recBuf).AsInteger());
      recordSet_.FreeRecBuf(recBuf);
      EXPECT_EQ(connection_.Log.Executes - executesBefore, forwardOnly ? c.forwardOnlyExecutes : c.scrollableExecutes);
      std::vector<Integer> expected;
      for (Integer n = 1; n <= c.rows; ++n) expected.push_back(n);
      EXPECT_EQ(seen, expected);
      EXPECT_TRUE(recordSet_.EndReached());
      recordSet_.Close();
      recordSet_.Unprepare();
      EXPECT_EQ(QueryText(connection_, "SELECT 'alive'"), "alive");
      transaction_.Commit();
    }
  }
}

// A window is also bounded in bytes: with wide rows fewer requests are in flight than the rows
// alone would allow, and never fewer than one.
TEST_F(PgSQLRecordSetServer, ForwardOnlyReadAheadKeepsItsBytesWithinTheWindow) {
  struct Case {
    Integer fetchRows;
    Integer width;  // bytes of text per row
  };
  for (const Case c : {Case{1, 20000}, Case{4, 20000}, Case{25, 40000}}) {
    SCOPED_TRACE("FetchRows " + std::to_string(c.fetchRows) + ", width " + std::to_string(c.width));
    Begin();
    recordSet_.SetProp(prUniDirectional, true);
    recordSet_.SetProp(prFetchRows, c.fetchRows);
    recordSet_.SetSQL("SELECT g AS n, repeat('w', " + IntToStr(c.width) + ") AS wide FROM generate_series(1, 200) g");
    recordSet_.Open();
    TPgSQLProtocol* protocol = recordSet_.Command().UsedConnection()->GetProtocol();
    const Int64 blockBytes = Int64{c.fetchRows} * c.width;
    const Int64 byBytes = std::max<Int64>(1, TPgSQLProtocol::ReadAheadWindowBytes / blockBytes);
    Integer mostInFlight = 0;
    Integer rows = 0;
    Byte* recBuf = recordSet_.AllocRecBuf();
    for (recordSet_.GetNextRecord(recBuf); !recordSet_.GetEOF(); recordSet_.GetNextRecord(recBuf)) {
      ++rows;
      EXPECT_EQ(recordSet_.GetFieldAsVariant(1, recBuf).AsInteger(), rows);
      mostInFlight = std::max(mostInFlight, protocol->ReadAheadRequests());
    }
    recordSet_.FreeRecBuf(recBuf);
    EXPECT_EQ(rows, 200);
    EXPECT_LE(mostInFlight, byBytes);
    // Pipelined where the window holds more than one block.
    EXPECT_EQ(mostInFlight > 1, byBytes > 1);
    recordSet_.Close();
    transaction_.Commit();
  }
}

// A close while blocks are in flight drops their answers: the next statement on the connection
// reads its own, a transaction goes on, and the cursor opened again starts from its first row.
// Closed after one record only the first read-ahead is out; after many the window is.
TEST_F(PgSQLRecordSetServer, ClosingWithBlocksInFlightLeavesTheConnectionUsable) {
  struct Case {
    Integer fetchRows;
    Integer recordsRead;
  };
  for (const bool inTransaction : {true, false}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "on the fetch connection");
    for (const Case c : {Case{5, 1}, Case{25, 700}, Case{1, 300}}) {
      SCOPED_TRACE("FetchRows " + std::to_string(c.fetchRows) + ", read " + std::to_string(c.recordsRead));
      if (inTransaction) Begin();
      recordSet_.SetProp(prUniDirectional, true);
      recordSet_.SetProp(prFetchRows, c.fetchRows);
      recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 5000) g");
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        recordSet_.Open();
        TPgSQLConnection* used = recordSet_.Command().UsedConnection();
        Byte* recBuf = recordSet_.AllocRecBuf();
        for (Integer n = 1; n <= c.recordsRead; ++n) {
          recordSet_.GetNextRecord(recBuf);
          ASSERT_EQ(recordSet_.GetFieldAsVariant(1, recBuf).AsInteger(), n);
        }
        recordSet_.FreeRecBuf(recBuf);
        ASSERT_TRUE(used->GetProtocol()->ReadAheadPending());
        if (c.recordsRead > 100) {
          EXPECT_GT(used->GetProtocol()->ReadAheadRequests(), 1);
        }
        recordSet_.Close();
        EXPECT_EQ(QueryText(*used, "SELECT 'next'"), "next");
        EXPECT_FALSE(used->GetProtocol()->ReadAheadPending());
      }
      if (inTransaction) {
        // Nothing failed inside the transaction.
        EXPECT_EQ(QueryText(connection_, "SELECT 'alive'"), "alive");
        transaction_.Commit();
      }
      recordSet_.Unprepare();
    }
  }
}

// A refresh half-way through, with blocks in flight, reads the rows again from the first, whole
// and in order.
TEST_F(PgSQLRecordSetServer, RefreshingAForwardOnlyCursorHalfWayStartsAgain) {
  for (const bool unprepared : {false, true}) {
    SCOPED_TRACE(unprepared ? "simple query cursor" : "prepared");
    Begin();
    recordSet_.SetProp(prUniDirectional, true);
    recordSet_.SetProp(prFetchRows, 25);
    recordSet_.SetProp(prUnpreparedExecute, unprepared);
    recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 3000) g");
    recordSet_.Open();
    TPgSQLProtocol* protocol = recordSet_.Command().UsedConnection()->GetProtocol();
    Byte* recBuf = recordSet_.AllocRecBuf();
    for (Integer n = 1; n <= 800; ++n) recordSet_.GetNextRecord(recBuf);
    EXPECT_EQ(recordSet_.GetFieldAsVariant(1, recBuf).AsInteger(), 800);
    EXPECT_GT(protocol->ReadAheadRequests(), 1);
    recordSet_.Reopen();
    std::vector<Integer> seen;
    recordSet_.SetToBegin();
    for (recordSet_.GetNextRecord(recBuf); !recordSet_.GetEOF(); recordSet_.GetNextRecord(recBuf))
      seen.push_back(recordSet_.GetFieldAsVariant(1, recBuf).AsInteger());
    recordSet_.FreeRecBuf(recBuf);
    std::vector<Integer> expected;
    for (Integer n = 1; n <= 3000; ++n) expected.push_back(n);
    EXPECT_EQ(seen, expected);
    recordSet_.Close();
    recordSet_.Unprepare();
    EXPECT_EQ(QueryText(connection_, "SELECT 'alive'"), "alive");
    transaction_.Commit();
  }
}

// An error the server meets at a later row surfaces at the fetch that reads that row's block, not
// at the one during which that block was asked for, also when the row is beyond the first window
// and many blocks are in flight behind it; the blocks before it come whole and the connection
// stays usable.
TEST_F(PgSQLRecordSetServer, AnErrorOfALaterRowSurfacesAtTheFetchOfItsBlock) {
  struct Case {
    Integer fetchRows;
    Integer failingRow;
  };
  struct Road {
    const char* name;
    bool inTransaction;  // outside one the cursor runs on the fetch connection
    bool unprepared;     // a cursor of the simple query road
  };
  for (const Road road : {Road{"prepared, in a transaction", true, false}, Road{"on the fetch connection", false, false},
                          Road{"simple query cursor", true, true}}) {
    SCOPED_TRACE(road.name);
    const bool inTransaction = road.inTransaction;
    for (const Case c : {Case{25, 30}, Case{10, 30}, Case{1, 30}, Case{25, 1530}, Case{7, 2500}}) {
      SCOPED_TRACE("FetchRows " + std::to_string(c.fetchRows) + ", row " + std::to_string(c.failingRow));
      if (inTransaction) Begin();
      recordSet_.SetProp(prUniDirectional, true);
      recordSet_.SetProp(prUnpreparedExecute, road.unprepared);
      recordSet_.SetProp(prFetchRows, c.fetchRows);
      recordSet_.SetSQL("SELECT g AS n, 1 / (" + IntToStr(c.failingRow) + " - g) AS q FROM generate_series(1, " +
                        IntToStr(c.failingRow + 500) + ") g");
      recordSet_.Open();
      TPgSQLProtocol* protocol = recordSet_.Command().UsedConnection()->GetProtocol();
      const Integer failingBlock = (c.failingRow + c.fetchRows - 1) / c.fetchRows;
      bool endOfData = false;
      // The blocks before the one of the failing row come whole.
      for (Integer block = 2; block < failingBlock; ++block) ASSERT_TRUE(recordSet_.FetchBlock(false, endOfData));
      Variant fetched;
      ASSERT_TRUE(recordSet_.GetProp(prRowsFetched, fetched));
      EXPECT_EQ(fetched.AsInteger(), (failingBlock - 1) * c.fetchRows);
      if (c.failingRow > 1000) {
        EXPECT_GT(protocol->ReadAheadRequests(), 1);
      }
      AnsiString message;
      try {
        recordSet_.FetchBlock(false, endOfData);
      } catch (const Exception& e) {
        message = e.Message();
      }
      EXPECT_NE(message.find("division by zero"), AnsiString::npos) << message;
      // The blocks asked for behind it are dropped.
      EXPECT_EQ(protocol->ReadAheadRequests(), 0);
      recordSet_.Close();
      recordSet_.Unprepare();
      if (inTransaction) transaction_.Rollback();
      EXPECT_EQ(QueryText(connection_, "SELECT 'after'"), "after");
      // The connection that read the rows reads the next cursor whole.
      if (inTransaction) Begin();
      recordSet_.SetSQL("SELECT g AS n FROM generate_series(1, 2000) g");
      recordSet_.Open();
      EXPECT_EQ(AllRows(recordSet_).size(), 2000u);
      recordSet_.Close();
      recordSet_.Unprepare();
      if (inTransaction) transaction_.Commit();
    }
  }
}

TEST_F(PgSQLRecordSetServer, WithHoldCursorNeedsNoTransaction) {
  recordSet_.SetProp(prFetchAll, false);
  recordSet_.SetProp(prFetchRows, 25);
  recordSet_.SetProp(prCursorWithHold, true);
  recordSet_.SetSQL("SELECT g AS n, 'r' || g AS label FROM generate_series(1, 60) g");
  recordSet_.Open();
  EXPECT_EQ(connection_.FetchConnection(), nullptr);
  EXPECT_EQ(recordSet_.Command().UsedConnection(), &connection_);
  // Through the simple query road, as a holdable cursor of this session.
  ASSERT_FALSE(connection_.Log.Queries.empty());
  EXPECT_EQ(connection_.Log.Queries.back(), "SELECT g AS n, 'r' || g AS label FROM generate_series(1, 60) g");
  EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM pg_cursors WHERE is_holdable"), "1");
  EXPECT_EQ(recordSet_.GetRecordCount(), 25);
  const auto rows = AllRows(recordSet_);
  ASSERT_EQ(rows.size(), 60u);
  EXPECT_EQ(rows[59][1].AsString(), "r60");
  EXPECT_FALSE(connection_.GetInTransaction());
  EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM pg_cursors"), "0");
}

TEST_F(PgSQLRecordSetServer, RefCursorOutputShowsTheCursorRows) {
  Run("CREATE FUNCTION pg_temp.three_rows(base integer) RETURNS refcursor LANGUAGE plpgsql AS $$ "
      "DECLARE c refcursor := 'three_rows'; BEGIN OPEN c FOR SELECT base + g AS n, 'k' || g AS k "
      "FROM generate_series(1, 3) g; RETURN c; END $$");
  // Reference cursors live in a transaction.
  recordSet_.SetSQL("SELECT pg_temp.three_rows(:base)");
  TPgSQLCommand& command = recordSet_.Command();
  command.GetParam(0)->SetDataType(dtInt32);
  command.GetParam(0)->SetValue(10);
  TParamDesc* cursor = command.AddParam();
  cursor->SetName("c");
  cursor->SetParamType(ptOutput);
  cursor->SetDataType(dtCursor);
  EXPECT_THROW(recordSet_.Open(), Exception);

  Begin();
  recordSet_.Open();
  auto* refCursor = dynamic_cast<TPgRefCursor*>(cursor->GetObject());
  ASSERT_NE(refCursor, nullptr);
  EXPECT_EQ(refCursor->CursorName(), "three_rows");
  EXPECT_TRUE(recordSet_.NeedDescribeAfterExecute() || command.IsOwnCursor());
  ASSERT_EQ(recordSet_.FieldCount(), 2);
  EXPECT_EQ(recordSet_.Fields().Items(0)->Name(), "n");
  const auto rows = AllRows(recordSet_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].AsInteger(), 11);
  EXPECT_EQ(rows[2][1].AsString(), "k3");
  recordSet_.Close();
  EXPECT_TRUE(command.IsOwnCursor());

  TPgRefCursor* empty = new TPgRefCursor();
  EXPECT_FALSE(empty->CanFetch());
  empty->AssignCursor(&connection_, "c");
  EXPECT_TRUE(empty->CanFetch());
  empty->Release();
}

TEST_F(PgSQLRecordSetServer, TwoSelectsInOneTextLeaveTheSecondsRows) {
  recordSet_.SetProp(prUnpreparedExecute, true);
  recordSet_.SetSQL("SELECT 1 AS a UNION ALL SELECT 2; SELECT 'x' AS b, 7 AS c UNION ALL SELECT 'y', 8 "
                    "UNION ALL SELECT 'z', 9");
  recordSet_.Open();
  ASSERT_EQ(recordSet_.FieldCount(), 2);
  EXPECT_EQ(recordSet_.Fields().Items(0)->Name(), "b");
  const auto rows = AllRows(recordSet_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0].AsString(), "z");
  EXPECT_EQ(rows[2][1].AsInteger(), 9);
  EXPECT_EQ(recordSet_.GetRecordCount(), 3);
}

TEST_F(PgSQLRecordSetServer, StatementWithoutRowsDoesNotOpen) {
  recordSet_.SetSQL("SET search_path TO public");
  try {
    recordSet_.Open();
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "SQL statement doesn't return rows");
  }
  EXPECT_FALSE(recordSet_.Active());
}

TEST_F(PgSQLRecordSetServer, TimeStampsOfLowerPrecisionAreRounded) {
  recordSet_.SetSQL("SELECT '2024-01-02 03:04:05'::timestamp(0) AS t0, '2024-01-02 03:04:05'::timestamp(3) AS t3, "
                    "'2024-01-02 03:04:05'::timestamp AS t6");
  recordSet_.Open();
  ASSERT_EQ(recordSet_.FieldCount(), 3);
  Byte* recBuf = recordSet_.AllocRecBuf();
  recordSet_.SetToBegin();
  recordSet_.GetNextRecord(recBuf);
  // Values come in the record store's exchange form: milliseconds from 0001-01-01 (day 1).
  const double day = 45293.0;  // 2024-01-02
  const double minuteMs = (day + 693594.0) * 86400000.0 + (3 * 3600 + 4 * 60) * 1000.0;
  struct Case {
    Integer fieldNo;
    double givenMs;    // milliseconds of the minute written
    double expectedS;  // seconds of the minute stored
  } cases[] = {{1, 5679, 6.0}, {1, 5400, 5.0}, {2, 5679, 5.679}, {3, 5679, 5.679}, {3, 5001, 5.001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldNo);
    SCOPED_TRACE(c.givenMs);
    EXPECT_EQ(recordSet_.Fields().Items(c.fieldNo - 1)->DataType(), dtDateTime);
    const double given = minuteMs + c.givenMs;
    recordSet_.PutField(c.fieldNo, recBuf, false, false, &given);
    const double stored = recordSet_.GetFieldAsVariant(c.fieldNo, recBuf).AsDouble();
    const double seconds = (stored - day) * 86400.0 - (3 * 3600 + 4 * 60);
    EXPECT_NEAR(seconds, c.expectedS, 1e-6);
  }
  recordSet_.FreeRecBuf(recBuf);
}

TEST_F(PgSQLRecordSetServer, FieldTypesOfTheRecordSet) {
  recordSet_.SetSQL(Ansi("SELECT oid, relname, 0::oid AS other, '가나다 판매점'::text AS shop, "
                         "'라마바'::varchar(20) AS short FROM pg_class WHERE relname = 'pg_class'"));
  recordSet_.Open();
  ASSERT_EQ(recordSet_.FieldCount(), 5);
  // The system oid column is a number, another oid column a large object.
  EXPECT_EQ(recordSet_.Fields().Items(0)->DataType(), dtInt32);
  EXPECT_EQ(recordSet_.Fields().Items(2)->DataType(), dtPgLargeObject);
  const Word shopType = recordSet_.Fields().Items(3)->DataType();
  EXPECT_TRUE(shopType == dtWideMemo || shopType == dtWideString || shopType == dtHeapWideString) << shopType;
  EXPECT_EQ(recordSet_.Fields().Items(4)->DataType(), dtWideString);
  const auto rows = AllRows(recordSet_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].AsInteger(), 1259);
  EXPECT_EQ(rows[0][1].AsString(), "pg_class");
  EXPECT_EQ(rows[0][3].AsWideString(), Utf8ToWide("가나다 판매점"));
  EXPECT_EQ(rows[0][4].AsWideString(), Utf8ToWide("라마바"));
  recordSet_.Close();
  // A system column named oid (here the table's) is a number too.
  recordSet_.SetSQL("SELECT tableoid AS oid FROM pg_class WHERE relname = 'pg_class'");
  recordSet_.Open();
  EXPECT_EQ(recordSet_.Fields().Items(0)->DataType(), dtInt32);
  EXPECT_EQ(AllRows(recordSet_).at(0)[0].AsInteger(), 1259);
  recordSet_.Close();
  // A catalog's row identifier under another name (a record refresh selects "oid AS _0") is still
  // a number; another oid column of a catalog is not the identifier.
  recordSet_.SetSQL("SELECT oid AS _0, relnamespace AS _1 FROM pg_class WHERE relname = 'pg_class'");
  recordSet_.Open();
  EXPECT_EQ(recordSet_.Fields().Items(0)->DataType(), dtInt32);
  EXPECT_EQ(recordSet_.Fields().Items(1)->DataType(), dtPgLargeObject);
  recordSet_.Close();

  // The same values fetched in binary form and in text form through the simple query road.
  for (bool unprepared : {false, true}) {
    SCOPED_TRACE(unprepared);
    TPgSQLRecordSet values;
    values.SetConnection(&connection_);
    values.SetProp(prUnpreparedExecute, unprepared);
    values.SetSQL(Ansi("SELECT 42::int2 AS s, 1234567890123::int8 AS l, 2.5::float8 AS f, true AS b, "
                       "'2024-05-06'::date AS d, '3.25'::numeric(10,2) AS n, '한글'::varchar(10) AS w, NULL::int4 AS z"));
    values.Open();
    const auto valueRows = AllRows(values);
    ASSERT_EQ(valueRows.size(), 1u);
    const auto& v = valueRows[0];
    EXPECT_EQ(v[0].AsInteger(), 42);
    EXPECT_EQ(v[1].AsInt64(), 1234567890123LL);
    EXPECT_DOUBLE_EQ(v[2].AsDouble(), 2.5);
    EXPECT_TRUE(v[3].AsBoolean());
    EXPECT_DOUBLE_EQ(v[4].AsDouble(), 45418.0);
    EXPECT_DOUBLE_EQ(v[5].AsDouble(), 3.25);
    EXPECT_EQ(v[6].AsWideString(), Utf8ToWide("한글"));
    EXPECT_TRUE(VarIsNull(v[7]) || VarIsEmpty(v[7]));
  }
}

TEST_F(PgSQLRecordSetServer, ExtendedFieldInfoReadsDefaultsAndRealNames) {
  Run("CREATE TEMP TABLE ext_info_t (id serial PRIMARY KEY, name varchar(20) NOT NULL DEFAULT 'none', qty int)");
  recordSet_.SetProp(prExtendedFieldsInfo, true);
  recordSet_.SetProp(prDefaultValues, true);
  recordSet_.SetSQL("SELECT t.id, t.name AS label, qty FROM ext_info_t t");
  recordSet_.Open();
  ASSERT_EQ(recordSet_.FieldCount(), 3);
  auto field = [&](Integer i) { return static_cast<TPgSQLFieldDesc*>(recordSet_.Fields().Items(i)); };
  EXPECT_TRUE(field(0)->IsAutoIncrement());
  EXPECT_FALSE(field(0)->Required());
  EXPECT_NE(field(0)->DefaultExpr().find("nextval"), AnsiString::npos);
  EXPECT_EQ(field(1)->Name(), "label");
  EXPECT_EQ(field(1)->ActualName(), "name");
  EXPECT_TRUE(field(1)->Required());
  EXPECT_EQ(field(1)->DefaultExpr(), "'none'::character varying");
  EXPECT_FALSE(field(2)->Required());
  EXPECT_TRUE(field(2)->DefaultExpr().empty());
  for (Integer i = 0; i < 3; ++i) {
    ASSERT_NE(field(i)->TableInfo(), nullptr);
    EXPECT_EQ(field(i)->TableInfo()->GetTableName(), "ext_info_t");
  }
  EXPECT_TRUE(AllRows(recordSet_).empty());
}

TEST(PgSQLRecordSet, ValueObjectsCompareAndCopyByValue) {
  TPgSQLConnection connection;
  SetUpTestConnection(connection, "rqvt", "wfxo3962");
  connection.SetProp(prUseDateTimeObjects, true);
  connection.SetProp(prUseGeometricObjects, true);
  connection.SetProp(prIntervalsAsText, false);
  connection.Connect("");
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(&connection);
  recordSet.SetSQL("SELECT '2024-01-02 03:04:05'::timestamp AS ts, '1 day 02:00'::interval AS iv, "
                   "point(1, 2) AS pt, '2024-01-02'::date AS d");
  recordSet.Open();
  ASSERT_EQ(recordSet.FieldCount(), 4);
  EXPECT_EQ(recordSet.Fields().Items(0)->DataType(), dtPgTimeStamp);
  EXPECT_EQ(recordSet.Fields().Items(1)->DataType(), dtPgInterval);
  EXPECT_EQ(recordSet.Fields().Items(2)->DataType(), dtPgPoint);
  EXPECT_EQ(recordSet.Fields().Items(3)->DataType(), dtPgDate);
  Byte* recBuf = recordSet.AllocRecBuf();
  recordSet.SetToBegin();
  recordSet.GetNextRecord(recBuf);
  auto* stamp = dynamic_cast<TPgTimeStamp*>(recordSet.GetObject(1, recBuf));
  ASSERT_NE(stamp, nullptr);
  const double dateTime = 45293.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0;
  EXPECT_NEAR(stamp->GetAsDateTime(), dateTime, 1e-9);
  auto* interval = dynamic_cast<TPgInterval*>(recordSet.GetObject(2, recBuf));
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval->Days(), 1);

  struct Case {
    Integer fieldNo;
    Word keyType;
    AnsiString key;
    int expected;
  } cases[] = {
      {1, dtString, "2024-01-02 03:04:06", 1},  {1, dtString, "2024-01-02 03:04:05", 0},
      {1, dtString, "2024-01-01 00:00:00", -1}, {2, dtString, "1 day 02:00:00", 0},
      {2, dtString, "3 days", 1},               {3, dtString, "(1,2)", 0},
      {3, dtString, "(0,9)", -1},               {4, dtString, "2024-01-03", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(recordSet.CompareFields(c.key.c_str(), c.keyType, 0, recBuf, recordSet.Fields().Items(c.fieldNo - 1)),
              c.expected);
  }
  EXPECT_EQ(recordSet.CompareFields(&dateTime, dtDateTime, 0, recBuf, recordSet.Fields().Items(0)), 0);

  // A copy holds objects of its own with the same values.
  Byte* copy = recordSet.AllocRecBuf();
  recordSet.InitRecord(copy);
  recordSet.CreateComplexFields(copy, true);
  recordSet.CopyComplexFields(recBuf, copy, false);
  auto* copied = dynamic_cast<TPgTimeStamp*>(recordSet.GetObject(1, copy));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, stamp);
  EXPECT_NEAR(copied->GetAsDateTime(), dateTime, 1e-9);
  EXPECT_EQ(dynamic_cast<TPgPoint*>(recordSet.GetObject(3, copy))->GetAsString(), "(1,2)");
  recordSet.FreeComplexFields(copy, true);
  recordSet.FreeRecBuf(copy);
  recordSet.FreeRecBuf(recBuf);
}

// Protocol 2.0 messages of a scripted server of version 7.3.
std::string RowDescV2(const std::vector<std::string>& names) {
  std::string message = 'T' + Int16(static_cast<Integer>(names.size()));
  for (const std::string& name : names) message += Str(name) + Int32(25) + Int16(-1) + Int32(-1);
  return message;
}
// An AsciiRow; "\x01NULL" stands for NULL.
std::string DataRowV2(const std::vector<std::string>& values) {
  std::string bitmap((values.size() + 7) / 8, '\0');
  std::string fields;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == "\x01NULL") continue;
    bitmap[i / 8] = static_cast<char>(bitmap[i / 8] | (0x80 >> (i % 8)));
    fields += Int32(static_cast<Integer>(values[i].size()) + 4) + values[i];
  }
  return 'D' + bitmap + fields;
}
std::string QueryTextV2(TSocketHandle& connection) {
  std::string type, text;
  if (!ReceiveExactly(connection, type, 1) || type != "Q") return "(closed)";
  for (std::string c; ReceiveExactly(connection, c, 1) && c[0] != '\0';) text += c;
  return text;
}

TEST(PgSQLRecordSet, ExtendedFieldInfoOverProtocol20CompletesTheSelectList) {
  std::vector<std::string> queries;
  TTestPeer peer([&queries](TSocketHandle& connection) {
    ReceiveStartup(connection);
    SendAll(connection, 'R' + Int32(0) + 'K' + Int32(4242) + Int32(777) + "Z");
    for (;;) {
      const std::string sql = QueryTextV2(connection);
      if (sql == "(closed)") return;
      queries.push_back(sql);
      if (sql == "SELECT VERSION()")
        SendAll(connection, 'P' + Str("blank") + RowDescV2({"version"}) +
                                DataRowV2({"PostgreSQL 7.3.4 on i686-pc-linux-gnu, compiled by GCC 2.96"}) + 'C' +
                                Str("SELECT") + "Z");
      else if (sql.rfind("SELECT * FROM shop", 0) == 0)
        SendAll(connection, 'P' + Str("blank") + RowDescV2({"code", "name", "note"}) +
                                DataRowV2({"A1", "first", "\x01NULL"}) + 'C' + Str("SELECT") + "Z");
      else if (sql.rfind("select pa.attname", 0) == 0)
        SendAll(connection, 'P' + Str("blank") + RowDescV2({"attname", "idx", "attnotnull", "adsrc"}) +
                                DataRowV2({"code", "0", "t", "\x01NULL"}) + DataRowV2({"name", "0", "f", "'x'::text"}) +
                                DataRowV2({"note", "0", "f", "\x01NULL"}) + 'C' + Str("SELECT") + "Z");
      else
        SendAll(connection, 'C' + Str("SET") + "Z");
    }
  });
  TPgSQLConnection connection;
  connection.SetServer("127.0.0.1");
  connection.SetProp(prPort, peer.Port());
  connection.SetProp(prProtocolVersion, static_cast<Integer>(pv20));
  connection.Connect("");
  {
    TPgSQLRecordSet recordSet;
    recordSet.SetConnection(&connection);
    recordSet.SetProp(prExtendedFieldsInfo, true);
    recordSet.SetSQL("SELECT * FROM shop");
    recordSet.Open();
    ASSERT_EQ(recordSet.FieldCount(), 3);
    auto field = [&](Integer i) { return static_cast<TPgSQLFieldDesc*>(recordSet.Fields().Items(i)); };
    EXPECT_TRUE(field(0)->Required());
    EXPECT_TRUE(field(0)->DefaultExpr().empty());
    EXPECT_FALSE(field(1)->Required());
    EXPECT_EQ(field(1)->DefaultExpr(), "'x'::text");
    for (Integer i = 0; i < 3; ++i) {
      ASSERT_NE(field(i)->TableInfo(), nullptr) << i;
      EXPECT_EQ(field(i)->TableInfo()->GetTableName(), "shop");
    }
    const auto rows = AllRows(recordSet);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].AsString(), "first");
    recordSet.Close();
  }
  connection.Disconnect();
  peer.Join();
  ASSERT_FALSE(queries.empty());
  const std::string& catalog = queries.back();
  EXPECT_NE(catalog.find("join pg_catalog.pg_namespace pn on (pc.relnamespace = pn.oid)"), std::string::npos);
  EXPECT_NE(catalog.find("((pc.relname = 'shop') and (pn.nspname = current_schema()))"), std::string::npos) << catalog;
  EXPECT_EQ(catalog.find("pc.oid, pa.attnum"), std::string::npos);
}

TEST_F(PgSQLRecordSetServer, OutputParametersTakeValuesAndObjects) {
  // Output parameters are read through a record set: scalars as values, a blob into the
  // parameter's blob or as text into a string parameter.
  for (bool unprepared : {false, true}) {
    SCOPED_TRACE(unprepared);
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetProp(prUnpreparedExecute, unprepared);
    command.SetSQL(Ansi("SELECT 7::int2, '2024-01-02 03:04:05'::timestamp, '\\x0102ff'::bytea, '한글 본문'::text, "
                        "'plain'::text"));
    const Word types[] = {dtInt16, dtDateTime, dtBlob, dtWideString, dtMemo};
    std::vector<TParamDesc*> params;
    for (Word type : types) {
      TParamDesc* param = command.AddParam();
      param->SetParamType(ptOutput);
      param->SetDataType(type);
      params.push_back(param);
    }
    auto blob = TSharedRef<TBlob>::Adopt(new TBlob());
    params[2]->SetObject(blob.Get());
    command.Execute(1);
    EXPECT_EQ(params[0]->GetValue().AsInteger(), 7);
    EXPECT_NEAR(params[1]->GetValue().AsDouble(), 45293.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0, 1e-9);
    EXPECT_EQ(blob->GetAsString(), AnsiString("\x01\x02\xff", 3));
    EXPECT_EQ(params[3]->GetValue().AsWideString(), Utf8ToWide("한글 본문"));
    EXPECT_EQ(params[4]->GetValue().AsString(), "plain");
  }

  // Date-time objects: into the parameter's own object, or one made for it.
  TPgSQLConnection objects;
  SetUpTestConnection(objects, "rqvt", "wfxo3962");
  objects.SetProp(prUseDateTimeObjects, true);
  objects.Connect("");
  TPgSQLCommand command;
  command.SetConnection(&objects);
  command.SetSQL("SELECT '2024-01-02 03:04:05'::timestamp, '2024-05-06'::date");
  TParamDesc* stamp = command.AddParam();
  stamp->SetParamType(ptOutput);
  stamp->SetDataType(dtPgTimeStamp);
  TParamDesc* date = command.AddParam();
  date->SetParamType(ptOutput);
  date->SetDataType(dtPgDate);
  auto own = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  stamp->SetObject(own.Get());
  command.Execute(1);
  EXPECT_EQ(stamp->GetObject(), own.Get());
  EXPECT_NEAR(own->GetAsDateTime(), 45293.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0, 1e-9);
  auto* made = dynamic_cast<TPgDate*>(date->GetObject());
  ASSERT_NE(made, nullptr);
  EXPECT_DOUBLE_EQ(made->GetAsDateTime(), 45418.0);
}

}  // namespace
}  // namespace pgsql_record_set_test
}  // namespace tervane::testing
