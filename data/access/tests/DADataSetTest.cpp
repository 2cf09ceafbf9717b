// The server dataset over the test provider: its defaults and FetchRows, the open road with its
// fetch blocks and hooks, the connection use an open, a fetch, a close and an execute take and
// give back (also on failure, in disconnected mode), the record count asked from the server,
// failover retries, the mapping error text, data links over rows fetched on demand, connection
// changes and the stored properties.

#include "data/access/components/DADataSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/tests/DADataSetTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/memory/mapping/DBTypeInfos.h"
#include "platform/classes/Streams.h"
#include "platform/dataset/DataLinks.h"
#include "platform/tests/RecordingLink.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The test server looks up its answer by statement text, so the same constant must go both to the
// server's script and to the dataset's SQL.
constexpr const char* kQuery = "select id from numbers";
constexpr const char* kUpdate = "update numbers set id = id + 1";

// The dataset's fetch and execute hooks, counted.
struct THookLog {
  Integer beforeFetch = 0;
  Integer afterFetch = 0;
  // One entry for each AfterExecute event, so a check against a single true proves both the
  // outcome and that the event fired once.
  std::vector<bool> executed;
  Integer cancelAfter = -1;  // BeforeFetch cancels once this many blocks came

  void Attach(TCustomDADataSet& dataSet) {
    dataSet.BeforeFetch = TBeforeFetchEvent(this, &THookLog::BeforeFetch);
    dataSet.AfterFetch = TAfterFetchEvent(this, &THookLog::AfterFetch);
    dataSet.AfterExecute = TAfterExecuteEvent(this, &THookLog::AfterExecute);
  }
  // The call is counted before the cancel is decided, so beforeFetch includes a refused block.
  // With cancelAfter 1, the first block passes (0 blocks came) and the second is refused (1 came).
  // A negative cancelAfter never cancels.
  void BeforeFetch(TCustomDADataSet*, bool& cancel) {
    ++beforeFetch;
    if (cancelAfter >= 0 && afterFetch >= cancelAfter) cancel = true;
  }
  void AfterFetch(TCustomDADataSet*) { ++afterFetch; }
  void AfterExecute(TObject*, bool result) { executed.push_back(result); }
};

// The members are public because a test body is a class derived from this one, and C++ does not
// let it form &DADataSetTest::BeforeExecuteHandler for a protected member.
class DADataSetTest : public DADataSetTestBase {
 public:
  // Reads the current record, so the dataset must be open. TTestRows::Numbered(n) gives the IDs 1
  // to n in order, which makes the ID the row's position as well.
  Integer CurrentId() { return dataSet->FieldByName("ID")->AsInteger(); }
  // Raises only while failBeforeExecute is set, so a test can leave it attached and choose run by
  // run whether the execute is refused.
  void BeforeExecuteHandler(TObject*) {
    if (failBeforeExecute) throw Exception("refused before the command ran");
  }

  THookLog hooks;
  bool failBeforeExecute = false;
};

TEST_F(DADataSetTest, ANewDataSetHasTheDefaultsAndNoRecordSet) {
  TCustomDADataSet fresh(nullptr);
  EXPECT_EQ(fresh.FetchRows(), 25);
  // Nothing has been executed yet; -1 keeps that apart from a statement that ran and changed 0
  // rows.
  EXPECT_EQ(fresh.RowsAffected(), -1);
  EXPECT_TRUE(fresh.RefreshOptions().Empty());
  EXPECT_TRUE(fresh.AutoCommit());
  EXPECT_FALSE(fresh.FetchAll());
  EXPECT_FALSE(fresh.UniDirectional());
  EXPECT_EQ(fresh.IRecordSet(), nullptr);
  EXPECT_EQ(fresh.ICommand(), nullptr);
  std::vector<bool> lists;
  // Walks the statement kinds by their enum values, so the expected list below depends on the
  // declaration order from stQuery to stBatchUpdate. The second to sixth kinds have a statement
  // list of their own; stQuery and the last four answer null.
  for (Integer kind = stQuery; kind <= stBatchUpdate; ++kind)
    lists.push_back(fresh.StatementSQL(static_cast<TStatementType>(kind)) != nullptr);
  EXPECT_THAT(lists, ElementsAre(false, true, true, true, true, true, false, false, false, false));
  // The dataset's Params and Macros are its statement object's.
  EXPECT_EQ(&fresh.Params(), &fresh.SQLObject().Params());
  EXPECT_EQ(&fresh.Macros(), &fresh.SQLObject().Macros());
  EXPECT_TRUE(fresh.Options().TrimFixedChar());
  EXPECT_TRUE(fresh.Options().LongStrings());
  EXPECT_FALSE(fresh.Options().QueryRecCount());
  // The constructor accepts a missing connection; the error comes only when an open needs one.
  EXPECT_THAT(RaisedMessage([&] { fresh.Open(); }), HasSubstr("Connection is not defined"));
}

TEST_F(DADataSetTest, FetchRowsTakesOneTo65535WhileClosed) {
  struct Case {
    Integer value;
    const char* message;
    Integer kept;
  };
  // Both edges of the range and the first value beyond each. A refused value must leave the
  // earlier setting, here the default 25, untouched.
  for (const Case& c : {Case{0, "FetchRows must be 1..65535", 25}, Case{65536, "FetchRows must be 1..65535", 25},
                        Case{65535, "(no exception)", 65535}, Case{1, "(no exception)", 1}}) {
    SCOPED_TRACE(c.value);
    // A new dataset for each case, so that 25 after a refusal is the default and not something an
    // earlier case left behind.
    TCustomDADataSet fresh(nullptr);
    EXPECT_EQ(RaisedMessage([&] { fresh.SetFetchRows(c.value); }), c.message);
    EXPECT_EQ(fresh.FetchRows(), c.kept);
  }

  SetQuery(kQuery, TTestRows::Numbered(3));
  dataSet->Open();
  // 10 is within the range, so this refusal comes from the open state alone.
  EXPECT_EQ(RaisedMessage([&] { dataSet->SetFetchRows(10); }), "Cannot perform this operation on an open dataset");
  EXPECT_EQ(RaisedMessage([&] { dataSet->SetUniDirectional(true); }),
            "Cannot perform this operation on an open dataset");
  EXPECT_EQ(dataSet->FetchRows(), 25);
  // The record set got the dataset's settings when it was made.
  Variant rows;
  EXPECT_EQ(RecordSet().FetchRows(), 25);
  EXPECT_FALSE(RecordSet().UniDirectional());
}

// 60 rows in blocks of 25: the open fetches one block, the rest comes on demand; the open's use of
// the connection ends with the block that reaches the end, and in disconnected mode the
// connection closes then while the dataset keeps its rows.
TEST_F(DADataSetTest, BlocksOf25AreFetchedOnDemandAndTheLastOneEndsTheConnectionUse) {
  SetDisconnectedMode();
  SetQuery(kQuery, TTestRows::Numbered(60));
  hooks.Attach(*dataSet);

  // The 60 rows come as blocks of 25, 25 and 10. The open takes only the first, so 35 rows are
  // still on the server and the cursor needs the connection.
  dataSet->Open();
  EXPECT_EQ(hooks.beforeFetch, 1);
  EXPECT_EQ(hooks.afterFetch, 1);
  // Without QueryRecCount the count covers the rows fetched so far, not the size of the result.
  EXPECT_EQ(dataSet->RecordCount(), 25);
  EXPECT_FALSE(dataSet->Fetched());
  EXPECT_EQ(connection->ConnectCount(), 1);
  EXPECT_TRUE(connection->Connected());
  // The open's after-execute event reports the query's run.
  EXPECT_THAT(hooks.executed, ElementsAre(true));

  // Going to the last row fetches the two remaining blocks, which makes three in all. The short
  // third block reaches the end, and that ends the open's use of the connection.
  dataSet->Last();
  EXPECT_EQ(CurrentId(), 60);
  EXPECT_EQ(hooks.beforeFetch, 3);
  EXPECT_EQ(hooks.afterFetch, 3);
  EXPECT_TRUE(dataSet->Fetched());
  EXPECT_EQ(dataSet->RecordCount(), 60);
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(dataSet->Active());

  // The rows stay readable; closing ends nothing more.
  dataSet->First();
  // Scrolling back reads the rows held in memory; the connection is already closed here.
  EXPECT_EQ(CurrentId(), 1);
  dataSet->Close();
  // The use was given back when the last block arrived. If the close gave it back a second time,
  // the count would no longer be 0.
  EXPECT_EQ(connection->ConnectCount(), 0);

  // Open again: the connection opens for it.
  dataSet->Open();
  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 1);
  // Only the first block was fetched this time, so here the close itself has to give the use back.
  dataSet->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DADataSetTest, FetchAllFetchesEveryRowAtOpenAndSwitchesUniDirectionalOff) {
  SetDisconnectedMode();
  SetQuery(kQuery, TTestRows::Numbered(60));
  hooks.Attach(*dataSet);
  dataSet->SetUniDirectional(true);
  // Fetch-all and UniDirectional exclude each other, and the one switched on last wins. The order
  // of these two calls therefore matters.
  dataSet->SetFetchAllProperty(true);
  EXPECT_FALSE(dataSet->UniDirectional());

  dataSet->Open();
  EXPECT_EQ(dataSet->RecordCount(), 60);
  // BeforeFetch still fires for each block, so a handler can step in between blocks even though
  // the open runs through to the end.
  EXPECT_EQ(hooks.beforeFetch, 3);
  // With fetch-all the AfterFetch event fires once, when the rows end.
  EXPECT_EQ(hooks.afterFetch, 1);
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
  dataSet->Close();

  // Switching it on while open fetches the rest at once; UniDirectional then switches it off.
  dataSet->SetFetchAllProperty(false);
  dataSet->Open();
  EXPECT_EQ(dataSet->RecordCount(), 25);
  // 25 rows are held and 35 are left. The setter fetches them before it returns, which also ends
  // the open's use and closes the connection.
  dataSet->SetFetchAllProperty(true);
  EXPECT_EQ(dataSet->RecordCount(), 60);
  EXPECT_FALSE(connection->Connected());
  dataSet->Close();
  // The same exclusion from the other side: the setting made earlier gives way without an error.
  dataSet->SetUniDirectional(true);
  EXPECT_FALSE(dataSet->FetchAll());
}

TEST_F(DADataSetTest, AUniDirectionalDataSetReadsForwardOnly) {
  SetQuery(kQuery, TTestRows::Numbered(60));
  dataSet->SetUniDirectional(true);
  dataSet->Open();
  EXPECT_TRUE(dataSet->IsUniDirectional());
  EXPECT_TRUE(RecordSet().UniDirectional());
  Integer rows = 0;
  Integer last = 0;
  // Counts the rows and keeps the last ID. The two values together show that the walk over three
  // blocks ended at row 60 after exactly 60 steps.
  for (; !dataSet->Eof(); dataSet->Next()) {
    ++rows;
    last = CurrentId();
  }
  EXPECT_EQ(rows, 60);
  EXPECT_EQ(last, 60);
  EXPECT_THROW(dataSet->Prior(), EDatabaseError);
}

TEST_F(DADataSetTest, ClosingWithRowsLeftEndsTheOpensUse) {
  SetDisconnectedMode();
  SetQuery(kQuery, TTestRows::Numbered(60));
  dataSet->Open();
  // Guards the checks below: if the open had not held a use, the count of 0 after the close would
  // prove nothing.
  ASSERT_EQ(connection->ConnectCount(), 1);
  dataSet->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
  // A second close changes nothing.
  dataSet->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DADataSetTest, ACancelledFetchStopsTheBlocksAndTheNextScrollResynchronises) {
  SetQuery(kQuery, TTestRows::Numbered(60));
  hooks.Attach(*dataSet);
  dataSet->Open();
  // Set after the open, so the first block has already arrived. The next BeforeFetch finds one
  // block counted and cancels, and Last has to settle on row 25, the last one held.
  hooks.cancelAfter = 1;
  dataSet->Last();
  EXPECT_EQ(dataSet->RecordCount(), 25);
  EXPECT_EQ(CurrentId(), 25);
  EXPECT_FALSE(dataSet->Fetched());
  // Lifting the cancel is enough. The refused block was not lost and the result was not marked as
  // ended, so the same Last now goes on to row 60.
  hooks.cancelAfter = -1;
  dataSet->Last();
  EXPECT_EQ(CurrentId(), 60);
}

// Answers a fixed record count and counts how often it is asked. It also allows modification,
// which the delete in the test below needs.
class TThousandRowsService : public TDADataSetService {
  TERVANE_CLASS(TThousandRowsService, TDADataSetService)

 public:
  using TDADataSetService::TDADataSetService;
  // Writable as a provider's service is.
  bool CanModify() override { return !DADataSet()->ReadOnly(); }
  // The answer stays 1000 even after a delete, so a dataset that asked again would not show 999.
  Integer GetRecCount() override {
    ++asked;
    return 1000;
  }
  // Static because the dataset creates its service from a class reference and the test holds no
  // instance. The value outlives a test and must be reset before use.
  static inline Integer asked = 0;
};

// Differs from its base only in the service class it names, which is how a descendant puts its own
// service behind the dataset.
class TRecCountDataSet : public TCustomDADataSet {
  TERVANE_CLASS(TRecCountDataSet, TCustomDADataSet)

 public:
  using TCustomDADataSet::TCustomDADataSet;
  // Closes while the object is still a TRecCountDataSet. Once the base destructor runs, virtual
  // calls no longer reach the overrides of this class.
  ~TRecCountDataSet() override {
    Destroying();
    Close();
  }

 protected:
  TDataSetServiceClass GetDataSetServiceClass() override {
    return TDataSetServiceClass::Of<TThousandRowsService>();
  }
};

// With QueryRecCount the count combines the server's answer with the rows fetched and held.
TEST_F(DADataSetTest, TheRecordCountAskedAtOpenCountsRowsNotYetFetched) {
  TRecCountDataSet counted(nullptr);
  counted.SetConnection(connection.get());
  Server().SetResult(kQuery, TTestRows::Numbered(1000));
  counted.SQL().SetText(kQuery);
  // The counter is shared by the whole process, so a repeated run of this test would otherwise
  // start with the old value.
  TThousandRowsService::asked = 0;

  counted.Open();
  EXPECT_EQ(counted.RecordCount(), 25);  // QueryRecCount is off: nothing asked
  EXPECT_EQ(TThousandRowsService::asked, 0);
  counted.Close();

  counted.Options().SetQueryRecCount(true);
  counted.Open();
  EXPECT_EQ(TThousandRowsService::asked, 1);
  // Only 25 rows have been fetched; the other 975 are known from the server's answer alone.
  EXPECT_EQ(counted.RecordCount(), 1000);
  // The delete reaches the server through the dataset's own statement.
  counted.SQLDelete().SetText("DELETE FROM T WHERE ID = :ID");
  // The server's script names the statement with "?" because the named parameter :ID reaches it as
  // a positional marker. The final 1 is the number of affected rows.
  Server().SetStatement("DELETE FROM T WHERE ID = ?", TTestStatement{{}, {}, 1});
  counted.Delete();
  // The delete lowers the combined count by one, 1000 to 999, without a second question to the
  // server.
  EXPECT_EQ(counted.RecordCount(), 999);
  counted.Close();

  // Fetch-all asks nothing: every row is there.
  counted.SetFetchAllProperty(true);
  counted.Open();
  // Still 1: neither the delete nor this open asked again. The count below comes from the rows
  // themselves.
  EXPECT_EQ(TThousandRowsService::asked, 1);
  EXPECT_EQ(counted.RecordCount(), 1000);
}

TEST_F(DADataSetTest, ExecuteOfAStatementWithoutRowsSetsRowsAffectedAndStaysClosed) {
  SetDisconnectedMode();
  // The last value, 7, is the affected row count the server reports and RowsAffected must return.
  Server().SetStatement(kUpdate, TTestStatement{{}, {}, 7});
  dataSet->SQL().SetText(kUpdate);
  hooks.Attach(*dataSet);

  dataSet->Execute();
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(dataSet->RowsAffected(), 7);
  EXPECT_THAT(hooks.executed, ElementsAre(true));
  EXPECT_EQ(Server().CallCount("Execute"), 1);
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());

  // A statement that returns rows is opened over the cursor its execute left: it runs once (a
  // statement with side effects that also returns rows must not run twice).
  SetQuery(kQuery, TTestRows::Numbered(3));
  dataSet->Execute();
  EXPECT_TRUE(dataSet->Active());
  EXPECT_EQ(dataSet->RecordCount(), 3);
  // One call for the update and one for the query. A 2 here means that the open took over the
  // cursor of the execute.
  EXPECT_EQ(Server().CallCount("Execute"), 2);
  // All 3 rows fit into the first block, so the end is reached at once and the use is given back
  // although the dataset stays open.
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
  // Known to return rows now: the next execute opens directly, once again.
  dataSet->Execute();
  EXPECT_EQ(dataSet->RecordCount(), 3);
  // The dataset was still open with its old rows when this execute was called, and the statement
  // runs exactly once more.
  EXPECT_EQ(Server().CallCount("Execute"), 3);
  // A plain open after such an execute executes again.
  dataSet->Close();
  dataSet->Open();
  // The cursor an execute leaves serves one open only. A later plain open must not reuse it and
  // sends the statement again.
  EXPECT_EQ(Server().CallCount("Execute"), 4);
  EXPECT_EQ(dataSet->RecordCount(), 3);
}

// Every use an open or an execute takes goes back when it fails: in disconnected mode the
// connection is closed again and its count is as before.
TEST_F(DADataSetTest, AFailedOpenOrExecuteLeavesTheConnectionCountUnchanged) {
  SetDisconnectedMode();
  struct Case {
    const char* name;
    // Arms the failure for one case. The server's call counts run on through all the cases, so
    // each script takes the current count plus one to hit the very next call.
    std::function<void()> script;
    bool execute;
  };
  const std::vector<Case> cases = {
      {"open: the server refuses the statement",
       [this] { Server().FailOn("Execute", Server().CallCount("Execute") + 1, ETestServerError(42, "bad")); },
       false},
      {"open: the first fetch fails",
       [this] { Server().FailOn("Fetch", Server().CallCount("Fetch") + 1, ETestServerError(42, "bad")); },
       false},
      {"open: BeforeExecute raises before the command runs",
       [this] { failBeforeExecute = true; }, false},
      {"execute: the server refuses the statement",
       [this] { Server().FailOn("Execute", Server().CallCount("Execute") + 1, ETestServerError(42, "bad")); },
       true},
      {"execute: BeforeExecute raises before the command runs",
       [this] { failBeforeExecute = true; }, true},
  };
  Server().SetStatement(kUpdate, TTestStatement{{}, {}, 1});
  // The cast gives the event an object pointer of the same class as the method. In a test body,
  // this points to the class TEST_F derives.
  dataSet->BeforeExecute = TBeforeExecuteEvent(static_cast<DADataSetTest*>(this), &DADataSetTest::BeforeExecuteHandler);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case may have set; otherwise that refusal would hide the failure
    // this case is about.
    failBeforeExecute = false;
    if (c.execute)
      dataSet->SQL().SetText(kUpdate);
    else
      SetQuery(kQuery, TTestRows::Numbered(60));
    // Runs after the statement is in place and directly before the call, so the count it reads is
    // still valid when the call is made.
    c.script();
    EXPECT_THROW(c.execute ? dataSet->Execute() : dataSet->Open(), Exception);
    EXPECT_FALSE(dataSet->Active());
    // Checked after each case, so one use that is not given back shows up under the name of its
    // own case.
    EXPECT_EQ(connection->ConnectCount(), 0);
    EXPECT_FALSE(connection->Connected());
  }
  // And the dataset still works afterwards.
  failBeforeExecute = false;
  SetQuery(kQuery, TTestRows::Numbered(60));
  dataSet->Open();
  // With 60 rows the open keeps its use after the first block. The 1 shows that the earlier
  // failures left neither a surplus nor a deficit.
  EXPECT_EQ(connection->ConnectCount(), 1);
}

TEST_F(DADataSetTest, APrepareHoldsOneUseUntilUnPrepareAndAFailedPrepareHoldsNone) {
  SetDisconnectedMode();
  SetQuery(kQuery, TTestRows::Numbered(3));
  // Only the first Prepare call fails, so the second attempt below runs against a working server.
  Server().FailOn("Prepare", 1, ETestServerError(42, "bad"));
  EXPECT_THROW(dataSet->Prepare(), ETestServerError);
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());

  dataSet->Prepare();
  EXPECT_TRUE(dataSet->IsPrepared());
  EXPECT_EQ(connection->ConnectCount(), 1);
  // Opening and closing a prepared dataset takes and gives back the open's own use. The one held
  // by the prepare must survive, or the statement would lose its connection.
  dataSet->Open();
  dataSet->Close();
  EXPECT_TRUE(dataSet->IsPrepared());
  EXPECT_EQ(connection->ConnectCount(), 1);
  dataSet->UnPrepare();
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DADataSetTest, ALostConnectionDuringOpenIsReconnectedAndTheOpenRepeated) {
  connection->Options().SetLocalFailover(true);
  SetQuery(kQuery, TTestRows::Numbered(10));
  // The explicit connect comes first, so the loss strikes a live connection and the count has a
  // known base of 1.
  connection->Open();
  Server().LoseConnectionOn("Execute", 1);
  dataSet->Open();
  EXPECT_EQ(dataSet->RecordCount(), 10);
  // One execute that lost the connection and one that succeeded; in the same way one explicit
  // connect and one reconnect.
  EXPECT_EQ(Server().CallCount("Execute"), 2);
  EXPECT_EQ(Server().CallCount("Connect"), 2);
  // The explicit connect's use only: the open's ended with its last row.
  EXPECT_EQ(connection->ConnectCount(), 1);
}

TEST_F(DADataSetTest, ALostConnectionDuringExecuteIsRepeatedWhenTheHandlerAsksForIt) {
  TConnectionEventLog events;
  events.Attach(*connection);
  // An execute may have side effects, so the test has the handler ask for the repeat through its
  // retry mode.
  events.retryMode = rmReconnectExecute;
  connection->Options().SetLocalFailover(true);
  Server().SetStatement(kUpdate, TTestStatement{{}, {}, 3});
  dataSet->SQL().SetText(kUpdate);
  connection->Open();
  Server().LoseConnectionOn("Execute", 1);
  dataSet->Execute();
  EXPECT_EQ(Server().CallCount("Execute"), 2);
  // The 3 comes from the repeated execute, as the first one ended in the connection loss.
  EXPECT_EQ(dataSet->RowsAffected(), 3);
  EXPECT_EQ(connection->ConnectCount(), 1);
  EXPECT_THAT(events.Take(), ::testing::Contains("OnConnectionLost(1)"));
  // The log goes before the connection: nothing may reach it any more.
  connection->Close();
  connection->BeforeDisconnect.Clear();
  connection->AfterDisconnect.Clear();
}

TEST_F(DADataSetTest, AMappingRuleWithoutAConverterFailsTheOpenNamingBothTypes) {
  constexpr Word dbNumber = 931;
  // The type registry is shared and outlives the test, so the type is added only if it is not
  // there yet.
  if (!DBTypeInfos().FindTypeInfo(dbNumber)) DBTypeInfos().Add(dbNumber, "testnumber", true, true);
  TTestRows rows;
  // The 10 and the 2 are the length and scale that reappear as "(10,2)" in the expected error
  // text.
  rows.Columns.push_back(TTestColumn{"ID", dtInt32, 0, 0, dbNumber, 10, 2});
  rows.Rows.push_back({Variant(1)});
  SetDisconnectedMode();
  SetQuery(kQuery, rows);
  TDAMapRule* rule = dataSet->DataTypeMap().AddRule();
  rule->SetDBType(dbNumber);
  rule->SetFieldType(ftGuid);

  EXPECT_EQ(RaisedMessage([&] { dataSet->Open(); }),
            "Unsupported data type mapping: \"testnumber(10,2)\" to \"Guid\"");
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(connection->ConnectCount(), 0);
}

// The platform dataset tests' window table, over rows the dataset fetches five at a time.
TEST_F(DADataSetTest, ADataLinkSeesTheSameWindowAsOverTheMemoryDataSetWithRowsFetchedOnDemand) {
  SetQuery(kQuery, TTestRows::Numbered(20));
  dataSet->SetFetchRows(5);
  TDataSource source(nullptr);
  source.SetDataSet(dataSet.get());
  TRecordingLink link;
  // The link's window and the fetch block are both 5 rows, so moving the window downwards
  // regularly needs rows that have not been fetched yet.
  link.SetBufferCount(5);
  link.SetDataSource(&source);

  dataSet->Open();
  ASSERT_TRUE(link.Active());
  EXPECT_THAT(link.Window(), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(link.ActiveRecord(), 0);
  const Integer fetchesAtOpen = Server().CallCount("Fetch");
  // Opening must not read far ahead: the window needs only the first 5 of the 20 rows.
  EXPECT_LE(fetchesAtOpen, 2);

  for (Integer id = 2; id <= 20; ++id) {
    dataSet->Next();
    ASSERT_EQ(CurrentId(), id);
    // The window stays at 1 to 5 until the cursor leaves it, then follows one row at a time. For
    // id 3 it is 1 to 5 with active record 2; for id 6 it is 2 to 6 with active record 4.
    EXPECT_EQ(link.Window(), IdRange(std::max(1, id - 4), std::max(5, id))) << id;
    EXPECT_EQ(link.ActiveRecord(), std::min(id - 1, 4)) << id;
  }
  // 19 moves in all: the four to rows 2 to 5 stay inside the window and report 0, the fifteen to
  // rows 6 to 20 shift it by 1.
  std::vector<Integer> expected(4, 0);
  expected.insert(expected.end(), 15, 1);
  EXPECT_EQ(link.scrolls, expected);
  EXPECT_GT(Server().CallCount("Fetch"), fetchesAtOpen);

  link.scrolls.clear();
  // There is no row after 20. The step sets Eof and the link sees a scroll of 0.
  dataSet->Next();
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_THAT(link.scrolls, ElementsAre(0));

  link.scrolls.clear();
  // Six steps back from row 20, where the window is 16 to 20. Rows 19 to 16 are inside it and
  // report 0; rows 15 and 14 each shift it by -1, which leaves 14 to 18.
  for (Integer id = 19; id >= 14; --id) dataSet->Prior();
  EXPECT_THAT(link.scrolls, ElementsAre(0, 0, 0, 0, -1, -1));
  EXPECT_THAT(link.Window(), ElementsAre(14, 15, 16, 17, 18));

  link.scrolls.clear();
  link.changes = 0;
  // A jump rebuilds the window, so the link gets one change notice and no scroll distance.
  dataSet->Last();
  EXPECT_TRUE(link.scrolls.empty());
  EXPECT_EQ(link.changes, 1);
  EXPECT_THAT(link.Window(), ElementsAre(16, 17, 18, 19, 20));

  // Locate puts the found row in the middle of the window: row 10 has two rows before it and two
  // after it.
  ASSERT_TRUE(dataSet->Locate("ID", 10, {}));
  EXPECT_THAT(link.Window(), ElementsAre(8, 9, 10, 11, 12));
  EXPECT_EQ(link.ActiveRecord(), 2);

  // Leaving the connection closes the dataset.
  dataSet->SetConnection(nullptr);
  EXPECT_FALSE(dataSet->Active());
  link.SetDataSource(nullptr);
}

TEST_F(DADataSetTest, ADisconnectClosesTheDataSetExceptInDisconnectedMode) {
  SetQuery(kQuery, TTestRows::Numbered(60));
  dataSet->Open();
  // The open still holds a use because 35 rows are missing. An explicit close of the connection
  // goes ahead all the same and takes the prepared state with it.
  connection->Close();
  EXPECT_FALSE(dataSet->Active());
  EXPECT_FALSE(dataSet->IsPrepared());

  SetDisconnectedMode();
  connection->Open();
  dataSet->Open();
  // In disconnected mode the same call leaves the dataset open with the 25 rows it holds; the
  // other 35 have not been fetched.
  connection->Close();
  EXPECT_TRUE(dataSet->Active());
  EXPECT_EQ(dataSet->RecordCount(), 25);
  EXPECT_EQ(CurrentId(), 1);
  dataSet->Close();
  // The disconnect already dropped the uses, so closing the dataset afterwards must not count
  // below 0.
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DADataSetTest, LookUpsOfFieldsAndStatementTexts) {
  TCustomDADataSet fresh(nullptr);
  EXPECT_EQ(RaisedMessage([&] { fresh.GetDataType("ID"); }), "Field ID not found");
  // Without a record set this lookup answers null, whereas GetDataType raises. Callers of
  // GetFieldDesc have to check the result.
  EXPECT_EQ(fresh.GetFieldDesc(1), nullptr);

  SetQuery(kQuery, TTestRows::Numbered(2));
  dataSet->Open();
  EXPECT_EQ(dataSet->GetDataType("ID"), dtInt32);
  // Field numbers start at 1, so 0 names no field even on an open dataset.
  EXPECT_EQ(dataSet->GetFieldDesc(0), nullptr);
  ASSERT_NE(dataSet->GetFieldDesc(1), nullptr);
  EXPECT_EQ(dataSet->GetFieldDesc(1)->Name(), "ID");
  EXPECT_THAT(RaisedMessage([&] { dataSet->GetDataType("NAME"); }), HasSubstr("NAME"));

  // The update statement texts are scanned for macros with the SQL text.
  dataSet->SQLUpdate().SetText("update &tab set id = 1");
  EXPECT_NE(dataSet->Macros().FindMacro("tab"), nullptr);
}

TEST_F(DADataSetTest, AStoredProcedureNameTravelsThroughTheStreamMethods) {
  TCustomDADataSet source(nullptr);
  EXPECT_FALSE(source.StoresStoredProcName());
  EXPECT_FALSE(source.StoresStoredProcIsQuery());
  EXPECT_FALSE(source.StoresParamData(nullptr));
  source.SQL().SetText("select :a");
  source.Params().CreateParam(ftInteger, "a", ptInput);
  EXPECT_TRUE(source.StoresParamData(nullptr));
  // Compared with an ancestor that has the same parameters there is no difference to store; with
  // no ancestor, having a parameter is reason enough.
  EXPECT_FALSE(source.StoresParamData(&source));

  TMemoryStream stream;
  TCustomDADataSet named(nullptr);
  TMemoryStream nameSource;
  const Byte storedName[] = {6, 4, 'p', 'r', 'o', 'c'};
  nameSource.WriteBuffer(storedName, sizeof(storedName));
  // Writing left the position at the end, and the reader starts from the current position.
  nameSource.SetPosition(0);
  named.ReadStoredProcName(nameSource);
  EXPECT_TRUE(named.StoresStoredProcName());
  named.WriteStoredProcName(stream);
  named.WriteStoredProcIsQuery(stream);
  stream.SetPosition(0);

  TCustomDADataSet target(nullptr);
  // Both values lie one after the other in the stream without names, so they must be read in the
  // order in which they were written.
  target.ReadStoredProcName(stream);
  target.ReadStoredProcIsQuery(stream);
  EXPECT_EQ(target.SQLObject().StoredProcName(), "proc");
  EXPECT_FALSE(target.SQLObject().StoredProcIsQuery());
}

TEST_F(DADataSetTest, ADataSetStoredAsOpenStaysClosedWhenItsConnectionKeepsNoDesignState) {
  SetQuery(kQuery, TTestRows::Numbered(2));
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    connection->Options().SetKeepDesignConnected(keep);
    TComponentLoader loader;
    auto* loaded = loader.Add(new TCustomDADataSet(&loader));
    loaded->SetConnection(connection.get());
    loaded->SQL().SetText(kQuery);
    loaded->SetActive(true);
    loader.Finish();
    // The stored Active is checked only after the loader has finished, and it takes effect exactly
    // when the connection keeps its design state.
    EXPECT_EQ(loaded->Active(), keep);
    loaded->Close();
  }
}

TEST_F(DADataSetTest, AssignCopiesTheStatementAndTheSettings) {
  SetQuery(kQuery, TTestRows::Numbered(2));
  // The values differ from the defaults where those are known, 7 against 25 and AutoCommit off
  // against on, so a setting that Assign missed would show.
  dataSet->SetFetchRows(7);
  dataSet->SetDebug(true);
  dataSet->SetAutoCommit(false);
  dataSet->SQLInsert().SetText("insert into numbers values (:id)");
  dataSet->SetKeyFields("ID");
  dataSet->SetUpdatingTable("numbers");
  dataSet->SetLockMode(lmPessimistic);
  dataSet->SetDMLRefresh(true);
  TCustomDADataSet copy(nullptr);
  copy.Assign(dataSet.get());
  EXPECT_EQ(copy.Connection(), connection.get());
  EXPECT_EQ(copy.SQL().Text(), dataSet->SQL().Text());
  EXPECT_EQ(copy.SQLInsert().Text(), dataSet->SQLInsert().Text());
  EXPECT_EQ(copy.FetchRows(), 7);
  EXPECT_TRUE(copy.Debug());
  EXPECT_FALSE(copy.AutoCommit());
  EXPECT_EQ(copy.KeyFields(), "ID");
  EXPECT_EQ(copy.UpdatingTable(), "numbers");
  EXPECT_EQ(copy.LockMode(), lmPessimistic);
  EXPECT_TRUE(copy.DMLRefresh());
  // The copy opens with nothing set by hand, which proves that the connection and the statement it
  // received are enough to work with.
  copy.Open();
  EXPECT_EQ(copy.RecordCount(), 2);
}

TEST_F(DADataSetTest, AReadOnlyTheRecordSetRefusesLeavesTheFlagAsItWas) {
  SetQuery(kQuery, TTestRows::Numbered(2));
  dataSet->Open();
  // Makes the record set raise for this one property, so the setter fails after the dataset has
  // been opened normally.
  RecordSet().RefuseProp(prReadOnly);
  // Published as a descendant publishes it.
  struct TPublished : TCustomDADataSet {
    using TCustomDADataSet::SetReadOnly;
  };
  // The using declaration makes the name accessible but does not change the class the method
  // belongs to. The pointer is therefore one to a base class member and can be applied to a plain
  // TCustomDADataSet.
  auto setReadOnly = &TPublished::SetReadOnly;
  EXPECT_EQ(RaisedMessage([&] { (dataSet.get()->*setReadOnly)(true); }), "property refused by the record set");
  // The dataset and its record set must agree: after a refusal the flag still reads false, as the
  // record set was never switched.
  EXPECT_FALSE(dataSet->ReadOnly());
}

}  // namespace

}  // namespace tervane::testing
