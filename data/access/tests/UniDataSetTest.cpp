// The universal dataset over the test provider: the road of a query on a closed connection (text,
// a parameter by name, open, fields, close), parameters bound by name, the option lines on their
// way to the record set, service and command, connection macros, and provider errors as EUniError.

#include "data/access/universal/UniDataSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/components/DBAccessUtils.h"
#include "data/access/sql/SqlClauses.h"
#include "data/access/universal/UniMetaData.h"
#include "data/access/universal/UniTransaction.h"
#include "data/access/universal/UniUpdateSQL.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/UniTestFixture.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestDataSetService.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestTransaction.h"

namespace tervane::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;


// The dataset is given the named form, while canned results and logged calls carry the form with
// ?, because that is the text the command executes. The two texts must change together, or
// SetResult no longer matches the query.
constexpr const char* kVersionQuery = "select * from tb_version where code = :code";
constexpr const char* kVersionNative = "select * from tb_version where code = ?";

// Tests read these fields by position, CODE as Fields()[0] and VERSION as Fields()[1], so the
// column order has to stay.
TTestRows VersionRows() {
  TTestRows rows;
  rows.Columns = {TTestColumn{"CODE", dtString, 10}, TTestColumn{"VERSION", dtString, 20}};
  rows.Rows = {{Variant("main"), Variant("1.2.3")}};
  return rows;
}

// Three rows give a one-row fetch something to leave behind, which VersionRows with its single row
// cannot do.
TTestRows ThreeVersionRows() {
  TTestRows rows = VersionRows();
  rows.Rows.push_back({Variant("main"), Variant("1.2.4")});
  rows.Rows.push_back({Variant("main"), Variant("1.2.5")});
  return rows;
}

// The ids-47 switches the record set received, in order.
std::vector<AnsiString> LockSwitches(const TTestRecordSet& recordSet) {
  // The comma belongs to the prefix compared below: without it an id such as 470 would also pass
  // for 47.
  std::vector<AnsiString> switches;
  for (const AnsiString& call : recordSet.Log().Texts("SetProp"))
    if (call.rfind("SetProp(47,", 0) == 0) switches.push_back(call);
  return switches;
}

// Answers what the dataset asks its provider about array field names.
class TArrayNamesQuery : public TUniQuery {
 public:
  using TUniQuery::TUniQuery;
  using TCustomUniDataSet::NeedIndexedArrayFieldNames;
};

// Each test starts with a query attached to the base's connection but not yet opened. The helpers
// below cast what the query and connection hold to the test provider's classes, whose logs show
// what arrived. RecordSet(), Command() and Executes() need a record set, so tests call them only
// once the query has been opened, prepared or executed.
class UniDataSetTest : public UniComponentTestBase {
 protected:
  UniDataSetTest() {
    query = std::make_unique<TUniQuery>(nullptr);
    query->SetConnection(connection.get());
  }
  // The query goes first because base members, the connection it points to among them, are
  // destroyed only after this body.
  ~UniDataSetTest() override { query.reset(); }

  // A cast to a reference throws std::bad_cast when the object is of another class, so a wrong
  // provider fails the test instead of passing unnoticed.
  TTestRecordSet& RecordSet() const { return dynamic_cast<TTestRecordSet&>(*query->IRecordSet()); }
  TTestCommand& Command() const { return RecordSet().Command(); }
  std::vector<AnsiString> Executes() const { return Command().Log().Texts("Execute"); }
  TTestUniProvider& Provider() const { return dynamic_cast<TTestUniProvider&>(*connection->GetProvider()); }
  // The server transaction's starts; none before it exists.
  static std::size_t Starts(TDATransaction& transaction) {
    // A pointer cast is used here on purpose: casting null gives null, so a transaction with no
    // server side yet counts as 0 starts.
    auto* server = dynamic_cast<TTestTransaction*>(transaction.ServerTransaction());
    return server ? server->Log().Texts("StartTransaction").size() : 0;
  }

  std::unique_ptr<TUniQuery> query;
};

TEST_F(UniDataSetTest, AQueryOnAClosedConnectionConnectsBindsItsParameterByNameAndReadsTheRow) {
  server.SetResult(kVersionNative, VersionRows());
  query->SQL().SetText(kVersionQuery);
  // ASSERT ends the test here if the text gave no parameter, before ParamByName is asked for it.
  ASSERT_EQ(query->Params().Count(), 1);
  query->ParamByName("code")->SetAsString("main");

  query->Open();

  EXPECT_TRUE(connection->Connected());
  // Comparing class objects demands exactly TTestRecordSet; the cast inside RecordSet() would also
  // accept a descendant.
  EXPECT_EQ(&RecordSet().ClassType(), &TTestRecordSet::StaticClass());
  EXPECT_EQ(query->Fields().Count(), 2);
  EXPECT_EQ(query->Fields()[0]->AsString(), "main");
  EXPECT_EQ(query->Fields()[1]->AsString(), "1.2.3");
  // One line checks two things: :code was rewritten to ?, and the value main was bound to it.
  // ElementsAre also proves that the open executed only once.
  EXPECT_THAT(Executes(), ElementsAre(AnsiString("Execute(") + kVersionNative + ", 1, main)"));

  // Closing the dataset ends its own use but leaves the connection open, although it was the
  // dataset that opened it.
  query->Close();
  EXPECT_FALSE(query->Active());
  EXPECT_TRUE(connection->Connected());
}

// Both :code markers share one parameter object, so the count is 1 and the value is set once. The
// native text has two ? markers, and the value is sent once for each, hence "all, all" in the log.
// The quoted 'all' is a literal and passes through unchanged.
TEST_F(UniDataSetTest, ANameWrittenTwiceGetsItsValueInBothPlaces) {
  server.SetResult("select * from tb_version where code = ? or ? = 'all'", VersionRows());
  query->SQL().SetText("select * from tb_version where code = :code or :code = 'all'");
  ASSERT_EQ(query->Params().Count(), 1);
  query->ParamByName("code")->SetAsString("all");

  query->Open();

  EXPECT_THAT(Executes(), ElementsAre("Execute(select * from tb_version where code = ? or ? = 'all', 1, all, all)"));
  EXPECT_EQ(query->RecordCount(), 1);
}

TEST_F(UniDataSetTest, OptionLinesReachTheRecordSetServiceAndCommandAndChangeOnlyWhileClosed) {
  server.SetResult(kVersionNative, VersionRows());
  query->SQL().SetText(kVersionQuery);
  // Lines are accepted with the provider prefix, as here, and without it, as in the next two.
  query->SpecificOptions().Add("Test.FetchAll=True");
  query->SpecificOptions().Add("KeySequence=seq_version");
  query->SpecificOptions().Add("AutoCommit=False");

  query->Open();

  // Contains is used because the record set receives more than one property during an open; both
  // checks read the same log.
  EXPECT_THAT(RecordSet().Log().Texts("SetProp"), Contains("SetProp(22, True)"));
  EXPECT_THAT(RecordSet().Log().Texts("SetProp"), Contains("SetProp(47, False)"));
  EXPECT_TRUE(query->FetchAll());
  auto& service = dynamic_cast<TTestDataSetService&>(*query->DataSetService());
  // ElementsAre shows that the service got the KeySequence line alone: the FetchAll and AutoCommit
  // lines went to other objects.
  EXPECT_THAT(service.Log().Texts("SetProp"), ElementsAre("SetProp(1101, seq_version)"));
  EXPECT_FALSE(Command().AutoCommit());

  EXPECT_EQ(RaisedMessage([&] { query->SpecificOptions().SetValue("Test.FetchAll", "False"); }),
            "Cannot perform this operation on an open dataset");
  // The refused change must not leave a trace, so the line still holds its earlier value.
  EXPECT_EQ(query->SpecificOptions().Values("Test.FetchAll"), "True");

  // Closed, a change reaches the same objects at the next use of the connection.
  query->Close();
  // The pointer is kept to show after the reopen that the record set was reused, so the new values
  // must have been applied to an existing object.
  TCRRecordSet* recordSet = query->IRecordSet();
  query->SpecificOptions().SetValue("Test.FetchAll", "False");
  // AutoCommit was added without the prefix and is now set with it; after the reopen the command
  // follows this later value.
  query->SpecificOptions().SetValue("Test.AutoCommit", "True");
  // Emptying the log makes sure that the SetProp(22, False) found below comes from the second
  // open.
  RecordSet().Log().Clear();
  query->Open();
  EXPECT_EQ(query->IRecordSet(), recordSet);
  EXPECT_THAT(RecordSet().Log().Texts("SetProp"), Contains("SetProp(22, False)"));
  EXPECT_FALSE(query->FetchAll());
  EXPECT_TRUE(Command().AutoCommit());
  // Once the open has passed the lines on, the holder no longer reports a pending change.
  EXPECT_FALSE(query->SpecificOptionsHolder().IsModified());
}

TEST_F(UniDataSetTest, ALineTheProviderRejectsAtTheNextUseGivesTheUseBack) {
  server.SetResult(kVersionNative, VersionRows());
  query->SQL().SetText(kVersionQuery);
  query->Open();
  query->Close();
  // Taken while the query is closed, this is the count the failed open has to return to.
  const Integer uses = connection->ConnectCount();
  // Setting the line raises nothing; the value maybe is converted, and refused, only when the next
  // open applies the options.
  query->SpecificOptions().SetValue("Test.FetchAll", "maybe");

  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "Invalid value: maybe for option FetchAll");

  EXPECT_FALSE(query->Active());
  EXPECT_EQ(connection->ConnectCount(), uses);
}

TEST_F(UniDataSetTest, AConnectionMacroChangeReachesTheCommandBeforeTheNextOpen) {
  // The macro object is kept so that its value can be changed between the two opens, without
  // touching the query's SQL text.
  TUniMacro* table = connection->Macros().AddMacro("tbl", "tb_version");
  server.SetResult(kVersionNative, VersionRows());
  // Both tables answer with the same row, so the field check alone could not tell them apart; the
  // executed text shows which one was read.
  server.SetResult("select * from tb_archive where code = ?", VersionRows());
  query->SQL().SetText("select * from {tbl} where code = :code");
  query->ParamByName("code")->SetAsString("main");
  query->Open();
  query->Close();

  table->SetValue("tb_archive");
  query->Open();

  // back() is the latest execution: {tbl} now expands to tb_archive, and the value main, set
  // before the change, is still bound.
  EXPECT_EQ(Executes().back(), "Execute(select * from tb_archive where code = ?, 1, main)");
  EXPECT_EQ(query->Fields()[1]->AsString(), "1.2.3");
}

// The query stays prepared while the macro changes, so the second Execute must notice that its
// prepared text is out of date. The first run deletes from orders, the second from archive, and
// both send id 8 although the parameter was set only once.
TEST_F(UniDataSetTest, AConnectionMacroChangeReachesAPreparedExecuteWithTheParameterValues) {
  TUniMacro* table = connection->Macros().AddMacro("tbl", "orders");
  query->SQL().SetText("delete from {tbl} where id = :id");
  query->ParamByName("id")->SetAsInteger(8);
  query->Prepare();
  query->Execute();
  table->SetValue("archive");

  query->Execute();

  EXPECT_THAT(Executes(), ElementsAre("Execute(delete from orders where id = ?, 1, 8)",
                                      "Execute(delete from archive where id = ?, 1, 8)"));
}

TEST_F(UniDataSetTest, ProviderErrorsOfAnOpenLeaveAsEUniErrorAndTheConnectionIsGivenBack) {
  server.SetResult(kVersionNative, VersionRows());
  query->SQL().SetText(kVersionQuery);
  // The failure is placed on the execution, so the connect succeeds and the error comes from the
  // statement itself.
  server.FailOn("Execute", 1, ETestServerError(7, "relation does not exist"));
  try {
    query->Open();
    // FAIL() records a failure and returns from the test; it does not throw, so the handler below
    // sees only what Open raised.
    FAIL() << "no error";
  } catch (const EUniError& error) {
    EXPECT_EQ(error.Message(), "relation does not exist");
    // The outer error repeats the message, and the provider's own exception stays reachable
    // through InnerError.
    EXPECT_NE(dynamic_cast<const ETestServerError*>(error.InnerError()), nullptr);
  }
  EXPECT_FALSE(query->Active());
  // This query was the connection's only user, so giving the use back brings the count to 0.
  EXPECT_EQ(connection->ConnectCount(), 0);

  // A connect on demand that fails leaves as the connection's EUniError, wrapped once.
  connection->Close();
  server.RefuseConnects(1);
  try {
    query->Open();
    FAIL() << "no error";
  } catch (const EUniError& error) {
    // An EUniError found inside another would mean that the error was wrapped a second time on its
    // way through the dataset.
    EXPECT_EQ(dynamic_cast<const EUniError*>(error.InnerError()), nullptr);
    EXPECT_NE(dynamic_cast<const ETestServerError*>(error.InnerError()), nullptr);
  }
}

TEST_F(UniDataSetTest, TheDataSetsPartsAreTheUniversalOnes) {
  EXPECT_NE(dynamic_cast<TUniSQL*>(&query->SQLObject()), nullptr);
  EXPECT_NE(dynamic_cast<TUniDataSetOptions*>(&query->Options()), nullptr);
  EXPECT_NE(dynamic_cast<TUniEncryptionOptions*>(&query->Encryption()), nullptr);
  EXPECT_TRUE(query->Options().SetFieldsReadOnly());
  EXPECT_TRUE(query->Options().TrimFixedChar());
  EXPECT_TRUE(query->Options().LongStrings());
  EXPECT_EQ(query->Options().UpdateBatchSize(), 1);
  EXPECT_EQ(query->FetchRows(), 25);
  EXPECT_FALSE(query->FetchAll());

  // The connection's factory methods return pointers to general types, so the casts check which
  // class was really made. The dataset also comes already attached to the connection.
  std::unique_ptr<TCustomDADataSet> made = connection->CreateDataSet();
  EXPECT_NE(dynamic_cast<TUniQuery*>(made.get()), nullptr);
  EXPECT_EQ(made->Connection(), connection.get());
  std::unique_ptr<TCustomDASQL> statement = connection->CreateSQL();
  EXPECT_NE(dynamic_cast<TUniSQL*>(statement.get()), nullptr);

  TUniQuery lonely(nullptr);
  EXPECT_EQ(RaisedMessage([&] { lonely.GetProvider(); }), "Connection is not defined");
  // The text can be set without a connection; only asking for the provider or opening needs one.
  lonely.SQL().SetText("select 1");
  EXPECT_EQ(RaisedMessage([&] { lonely.Open(); }), "Connection is not defined");
}

TEST_F(UniDataSetTest, TheSelectTextServicesExpandAnAddedConditionAndOrderList) {
  connection->Macros().AddMacro("active", "state = 1");
  connection->Macros().AddMacro("ord", "name desc");
  const TSQLParserClass parser = TSQLParserClass::Of<TSQLParser>();
  // The expected text is built by AddWhere itself from the expanded condition, so this checks that
  // {active} became "state = 1", not how a where clause is laid out.
  EXPECT_EQ(query->SQLAddWhere("select * from t", "{active}"), AddWhere("select * from t", "state = 1", parser, false));
  EXPECT_EQ(query->SQLGetWhere("select * from t where a = 1 order by b"), "a = 1");
  // The order list is set and read back in one go: {ord} must already be expanded inside the
  // statement for "name desc" to come out.
  EXPECT_EQ(query->SQLGetOrderBy(query->SQLSetOrderBy("select * from t", "{ord}")), "name desc");
  EXPECT_EQ(query->SQLGetFrom("select * from t where a = 1"), "t");
}

TEST_F(UniDataSetTest, UpdateStatementsMayBeUniversalComponentsOnly) {
  TUniUpdateSQL update(nullptr);
  TUniSQL statement(nullptr);
  TCustomDASQL plain(nullptr);
  update.SetModifyObject(&statement);
  EXPECT_EQ(update.ModifyObject(), &statement);
  // A TCustomDASQL pointer can hold a TUniSQL, as CreateSQL shows, but an object of the plain
  // class is refused when it is assigned.
  EXPECT_EQ(RaisedMessage([&] { update.SetInsertObject(&plain); }),
            "Only TCustomUniDataSet and TUniSQL objects are allowed in update properties");
  // Passing the same query twice makes it its own update component, the shortest possible circle.
  EXPECT_THAT(RaisedMessage([&] { update.CheckUpdateComponent(query.get(), query.get()); }),
              HasSubstr("Circular references"));
}

TEST_F(UniDataSetTest, TheConnectionsMetaDataIsUniversalAndAnswersFromTheProvider) {
  TTestCatalog catalog;
  TTestCatalogColumn code;
  code.Name = "code";
  catalog.AddTable("public", "tb_version").Columns = {code};
  // The catalog is filled before the open because the metadata records are read from it: one table
  // gives one record.
  server.SetCatalog(catalog);
  std::unique_ptr<TDAMetaData> metaData = connection->CreateMetaData();
  ASSERT_NE(dynamic_cast<TUniMetaData*>(metaData.get()), nullptr);
  metaData->SetMetaDataKind("Tables");

  metaData->Open();

  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(metaData->RecordCount(), 1);
  EXPECT_EQ(metaData->FieldByName("TABLE_NAME")->AsString(), "tb_version");
  // No transaction was set on the metadata, so it falls back to the connection's default one.
  EXPECT_EQ(metaData->UsedTransaction(), connection->DefaultTransaction());
  metaData->Close();
}

TEST_F(UniDataSetTest, TheProvidersTransactionIsTheConnectionsDefaultOne) {
  connection->Open();
  EXPECT_FALSE(query->PSInTransaction());
  // The start goes through the dataset and is seen on the connection; the rollback below goes
  // through the connection and is seen on the dataset. Both sides must therefore share one
  // transaction.
  query->PSStartTransaction();
  EXPECT_TRUE(query->PSInTransaction());
  EXPECT_TRUE(connection->InTransaction());
  connection->Rollback();
  EXPECT_FALSE(query->PSInTransaction());
}

// Transaction() is what was assigned, ClientUsedTransaction() what the query works in. The two may
// differ while a prepare or an open still holds a use in the old transaction, since a use has to
// end where it began.
TEST_F(UniDataSetTest, ANewTransactionTakesEffectWhenTheUsesHeldInTheOldOneHaveEnded) {
  Provider().SetMultipleTransactions(true);
  connection->Options().SetDisconnectedMode(true);
  // Both transactions are locals and are destroyed before the fixture's query, which copes with
  // that as the next test shows.
  TUniTransaction first(nullptr);
  TUniTransaction second(nullptr);
  first.SetDefaultConnection(connection.get());
  second.SetDefaultConnection(connection.get());
  server.SetResult(kVersionNative, ThreeVersionRows());
  query->SQL().SetText(kVersionQuery);
  query->ParamByName("code")->SetAsString("main");
  query->SetTransaction(&first);

  // Prepared and fetching: both uses were taken in the first transaction and end there.
  query->Prepare();
  // Fetching one row of three leaves the fetch unfinished, so the open keeps its use next to the
  // one held by Prepare: the count is 2.
  query->SetFetchRows(1);
  query->Open();
  EXPECT_EQ(first.UseCount(), 2);
  query->SetTransaction(&second);
  EXPECT_EQ(query->Transaction(), &second);
  EXPECT_EQ(query->ClientUsedTransaction(), &first);
  // Closing ends the use of the fetch, but the prepared statement still holds the other, so the
  // query stays with first.
  query->Close();
  EXPECT_EQ(query->ClientUsedTransaction(), &first);
  // The last use ends here: first drops to 0 and is no longer active, and only now does the query
  // move to second. Second is not started by that, only chosen.
  query->UnPrepare();
  EXPECT_FALSE(first.Active());
  EXPECT_EQ(first.UseCount(), 0);
  EXPECT_FALSE(second.Active());
  EXPECT_EQ(query->ClientUsedTransaction(), &second);

  // Remembered by a use that is over: the next use takes the new one.
  query->SetTransaction(&first);
  // The check makes the query remember first but holds no use of it afterwards, so assigning
  // second takes effect at once.
  TDBAccessUtils::CheckConnection(query.get());
  EXPECT_EQ(query->ClientUsedTransaction(), &first);
  query->SetTransaction(&second);
  EXPECT_EQ(query->ClientUsedTransaction(), &second);
  // Starts are compared as a difference, so any made earlier in the test do not matter.
  const std::size_t secondStarts = Starts(second);
  query->Open();
  EXPECT_EQ(Starts(second), secondStarts + 1);
  // The query is not prepared this time, so the open alone holds a use: 1 here, against 2 above.
  EXPECT_EQ(second.UseCount(), 1);
  query->Close();
  EXPECT_EQ(second.UseCount(), 0);
  first.Rollback();
}

TEST_F(UniDataSetTest, ADestroyedTransactionIsNoLongerRemembered) {
  Provider().SetMultipleTransactions(true);
  auto transaction = std::make_unique<TUniTransaction>(nullptr);
  transaction->SetDefaultConnection(connection.get());
  server.SetResult(kVersionNative, VersionRows());
  query->SQL().SetText(kVersionQuery);
  query->SetTransaction(transaction.get());
  // Preparing makes the query use the transaction, so it is destroyed below while still remembered
  // and in use.
  query->Prepare();
  EXPECT_EQ(query->ClientUsedTransaction(), transaction.get());

  transaction.reset();

  // With its own transaction gone the query has none assigned, and the connection's default takes
  // over.
  EXPECT_EQ(query->Transaction(), nullptr);
  EXPECT_EQ(query->ClientUsedTransaction(), connection->DefaultTransaction());
}

TEST_F(UniDataSetTest, TheOneRowOpenForFieldInformationLocksTheRecordSetsFetchAll) {
  server.SetResult(kVersionNative, ThreeVersionRows());
  query->SQL().SetText(kVersionQuery);
  query->ParamByName("code")->SetAsString("main");
  query->SpecificOptions().Add("Test.FetchAll=True");

  // QuickOpen stores here what it changes, and RestoreAfterQuickOpen needs the same object to put
  // it back.
  TCustomDADataSet::TQuickOpenState state;
  query->QuickOpen(state, false);

  ASSERT_TRUE(query->Active());
  // The option line came while locked: the one-row open did not fetch everything.
  EXPECT_FALSE(RecordSet().FetchAllRows());
  // The server has three rows; a count of 1 shows that the open stopped after the first in spite
  // of the FetchAll=True line.
  EXPECT_EQ(query->RecordCount(), 1);
  EXPECT_THAT(LockSwitches(RecordSet()), Contains("SetProp(47, True)"));
  // The last switch must turn the lock off, or later changes to FetchAll would be ignored by the
  // record set.
  EXPECT_EQ(LockSwitches(RecordSet()).back(), "SetProp(47, False)");
  EXPECT_FALSE(RecordSet().FetchAllLocked());

  // Cleared so that the exact list below holds only the switches made by the restore.
  RecordSet().Log().Clear();
  query->RestoreAfterQuickOpen(state, true);
  EXPECT_FALSE(query->Active());
  // Setting FetchAll back lifts the lock for that one call.
  EXPECT_THAT(LockSwitches(RecordSet()),
              ElementsAre("SetProp(47, True)", "SetProp(47, False)", "SetProp(47, True)", "SetProp(47, False)"));
  // The line the lock held off reaches the record set at the next open.
  query->Open();
  EXPECT_TRUE(query->FetchAll());
  // All three rows are counted straight after the open, so FetchAll is really in force and not
  // just reported.
  EXPECT_EQ(query->RecordCount(), 3);
}

TEST_F(UniDataSetTest, ArrayFieldNamesAreIndexedWhenTheProviderSaysSo) {
  TArrayNamesQuery names(nullptr);
  EXPECT_FALSE(names.NeedIndexedArrayFieldNames());  // no connection, no provider
  names.SetConnection(connection.get());
  EXPECT_FALSE(names.NeedIndexedArrayFieldNames());
  // The answer changes without reattaching the connection, so the query asks its provider at each
  // call and keeps no copy.
  Provider().SetIndexedArrayFieldNames(true);
  EXPECT_TRUE(names.NeedIndexedArrayFieldNames());
}

}  // namespace
}  // namespace tervane::testing
