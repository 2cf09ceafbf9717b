// Connection services over the test provider: statements and stored procedures run with values
// from an array (the name/value array's validity, inputs left unbound for the server's defaults),
// table, database and procedure names from the metadata, and the cached updates of several
// datasets applied with one commit, or rolled back when one fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/DATransaction.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/classes/Strings.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// The result is registered on the server under this exact text, and Prepare gives datasets the
// same text, so the two uses have to stay identical for the rows to be found.
constexpr const char* kServiceOrders = "SELECT ID, PRICE FROM orders";

// The orders are registered in the constructor, before a test body opens anything: ID 1 at price
// 10 and ID 2 at price 20. Tests change prices through ChangePrice and read the effect from the
// server's call counts, the transaction's log and each record set's pending flag.
class DAConnectionServicesTest : public DADataSetServiceTestBase {
 protected:
  DAConnectionServicesTest() {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
    rows.Rows = {{Variant(1), Variant(10)}, {Variant(2), Variant(20)}};
    Server().SetResult(kServiceOrders, std::move(rows));
  }
  // A cached dataset over the orders, its update statement set.
  void Prepare(TCustomDADataSet& target, const char* name, bool cached = true) {
    target.SetName(name);
    target.SetConnection(connection.get());
    target.SQL().SetText(kServiceOrders);
    target.SetKeyFields("ID");
    target.Options().SetStrictUpdate(false);
    target.SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
    // Set before Open, so that a later Post keeps the change in the dataset until ApplyUpdates.
    // Passing false gives the open dataset without cached updates that ApplyUpdates has to skip.
    target.SetCachedUpdates(cached);
    target.Open();
  }
  // Changes the row the dataset stands on. After Open that is the first one, so ChangePrice(first,
  // 11) turns order 1 from 10 to 11. With cached updates the posted change stays pending.
  static void ChangePrice(TCustomDADataSet& target, Integer price) {
    target.Edit();
    target.FieldByName("PRICE")->SetValue(Variant(price));
    target.Post();
  }
  // The cast is unchecked and holds only because the test provider makes the server transactions.
  // The default transaction must already have one, as the pointer is dereferenced here.
  TTestTransaction& ServerTransaction() const {
    return static_cast<TTestTransaction&>(*connection->DefaultTransaction()->ServerTransaction());
  }
};

// The size alone does not decide. A single Null counts as no values while a single 3 is refused,
// and a pair is refused when its first entry is not a string.
TEST_F(DAConnectionServicesTest, TheNamedArrayMustBeEmptyPairedOrOneNull) {
  connection->Open();
  struct Case {
    std::vector<Variant> pairs;
    bool valid;
  };
  const Case cases[] = {
      {{}, true},
      {{Variant(Null())}, true},
      {{Variant(AnsiString("ID")), Variant(3)}, true},
      {{Variant(AnsiString("ID")), Variant(3), Variant(AnsiString("X"))}, false},
      {{Variant(3)}, false},
      {{Variant(7), Variant(3)}, false},  // a name that is not a string
  };
  for (const Case& c : cases) {
    // Sizes 1 and 2 occur twice, once valid and once not, so a failure is placed by the size
    // together with the expectation that failed.
    SCOPED_TRACE(c.pairs.size());
    // RaisedMessage answers "(no exception)" when the call raises nothing, which lets both
    // outcomes be compared as text.
    const AnsiString message =
        RaisedMessage([&] { connection->ExecSQLNamed("DELETE FROM orders WHERE ID = :ID", c.pairs); });
    if (c.valid)
      EXPECT_EQ(message, "(no exception)");
    else
      EXPECT_EQ(message, "Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]");
  }
}

TEST_F(DAConnectionServicesTest, ExecSQLGivesValuesInOrderAndAnswersNullWithoutAResult) {
  connection->Open();
  // One value for two parameters: 4 goes to ID, the first in the text, and PRICE is given none.
  // That is accepted, unlike an unpaired entry in a named array.
  const Variant result = connection->ExecSQL("DELETE FROM orders WHERE ID = :ID AND PRICE = :PRICE", {Variant(4)});
  EXPECT_TRUE(VarIsNull(result));
  // The internal SQL is reused by the next call, so its parameter is read before ExecSQLNamed
  // runs.
  EXPECT_EQ(connection->InternalSQL()->ParamByName("ID")->Value().AsInteger(), 4);
  // The named form answers Unassigned here, not the Null of ExecSQL, hence VarIsEmpty and not
  // VarIsNull.
  EXPECT_TRUE(VarIsEmpty(connection->ExecSQLNamed("DELETE FROM orders", {})));
}

TEST_F(DAConnectionServicesTest, ApplyUpdatesCommitsOnceAndSkipsDataSetsNotToApply) {
  connection->MultipleTransactions = false;
  TServiceTestDataSet first(nullptr);
  TServiceTestDataSet second(nullptr);
  // The last two datasets each miss one condition: notCached is open but caches nothing, inactive
  // caches but was never opened. Listing them must neither raise nor add a transaction.
  TServiceTestDataSet notCached(nullptr);
  TServiceTestDataSet inactive(nullptr);
  Prepare(first, "First");
  Prepare(second, "Second");
  Prepare(notCached, "NotCached", false);
  inactive.SetConnection(connection.get());
  inactive.SetCachedUpdates(true);
  ChangePrice(first, 11);
  ChangePrice(second, 21);
  // Cleared after the datasets were opened and edited, so the counts below cover the ApplyUpdates
  // call alone.
  ServerTransaction().Log().Clear();
  connection->ApplyUpdates({&first, &second, &notCached, &inactive});
  EXPECT_EQ(ServerTransaction().Log().Count("StartTransaction"), 1);
  EXPECT_EQ(ServerTransaction().Log().Count("Commit"), 1);
  // The transaction that the apply started is also ended by it, and AutoCommit has to read true
  // again below.
  EXPECT_FALSE(connection->DefaultTransaction()->Active());
  EXPECT_FALSE(first.RecordSet()->GetUpdatesPending());
  EXPECT_FALSE(second.RecordSet()->GetUpdatesPending());
  EXPECT_TRUE(first.AutoCommit());
}

TEST_F(DAConnectionServicesTest, ApplyUpdatesRollsBackWhenOneDataSetFails) {
  TServiceTestDataSet first(nullptr);
  TServiceTestDataSet second(nullptr);
  Prepare(first, "First");
  Prepare(second, "Second");
  ChangePrice(first, 11);
  ChangePrice(second, 21);
  ServerTransaction().Log().Clear();
  // Call numbers run from the server's start, so the ones already made by opening are added. With
  // 2 executed so far, call 3 is the first dataset's update and passes, and call 4, the second's,
  // is refused.
  Server().FailOn("Execute", Server().CallCount("Execute") + 2, ETestServerError(5, "refused"));
  EXPECT_EQ(RaisedMessage([&] { connection->ApplyUpdates(); }), "refused");
  EXPECT_EQ(ServerTransaction().Log().Count("Rollback"), 1);
  EXPECT_EQ(ServerTransaction().Log().Count("Commit"), 0);
  EXPECT_TRUE(second.RecordSet()->GetUpdatesPending());
  // The rollback undid the first dataset's change too: the next apply sends both again.
  const Integer executed = Server().CallCount("Execute");
  // The failure was tied to one call number that has passed, so this apply succeeds. Two
  // executions, one for each dataset, show that the first dataset's change had become pending
  // again.
  connection->ApplyUpdates();
  EXPECT_EQ(Server().CallCount("Execute") - executed, 2);
  EXPECT_FALSE(first.RecordSet()->GetUpdatesPending());
  EXPECT_FALSE(second.RecordSet()->GetUpdatesPending());
}

TEST_F(DAConnectionServicesTest, ApplyUpdatesSendsEveryChangeAgainAfterAReconnect) {
  // Without local failover the lost session would reach the caller as an error; with it the apply
  // starts over on a new session.
  connection->Options().SetLocalFailover(true);
  TServiceTestDataSet first(nullptr);
  TServiceTestDataSet second(nullptr);
  Prepare(first, "First");
  Prepare(second, "Second");
  ChangePrice(first, 11);
  ChangePrice(second, 21);
  const Integer executed = Server().CallCount("Execute");
  // The second dataset's statement loses the session, and with it the first one's change.
  Server().LoseConnectionOn("Execute", executed + 2);

  connection->ApplyUpdates();

  // Four executions: the first update, the second one that loses the session, then both again
  // after the reconnect. Three would mean that the first change, gone with the old session, was
  // not sent again.
  EXPECT_EQ(Server().CallCount("Execute") - executed, 4);
  EXPECT_FALSE(first.RecordSet()->GetUpdatesPending());
  EXPECT_FALSE(second.RecordSet()->GetUpdatesPending());
}

TEST_F(DAConnectionServicesTest, ADataSetOfAnotherConnectionIsRefused) {
  TServiceTestDataSet other(nullptr);
  // This dataset has no connection at all, which is refused like a foreign one. Both components
  // are named because the message quotes their names.
  other.SetName("Other");
  connection->SetName("Main");
  EXPECT_EQ(RaisedMessage([&] { connection->ApplyUpdates({&other}); }), "Cannot update, Other is not owned by Main");
}

// A procedure with a result and three inputs; its call returns 42.
class DAConnectionProcTest : public DAConnectionServicesTest {
 protected:
  DAConnectionProcTest() {
    TTestStatement procedure;
    procedure.Params = {{"RESULT", dtInt32, ptResult}, {"A", dtInt32, ptInput}, {"B", dtInt32, ptInput},
                        {"C", dtInt32, ptInput}};
    // The procedure is registered under two texts. Its bare name yields the parameter
    // descriptions, from which the call is built, and the call text yields the result. The call
    // needs one marker for each description, here RESULT, A, B and C, so a change to Params
    // changes that text too.
    Server().SetStatement("add_order", procedure);
    Server().SetStatement("CALL add_order(?, ?, ?, ?)", TTestStatement{{}, {{"RESULT", Variant(42)}}, 1});
    connection->Open();
  }
  // Whether each description the command executed with was bound, in order.
  std::vector<bool> BoundFlags() const {
    // Reads the command of the connection's internal SQL, so the flags describe the latest call
    // only.
    std::vector<bool> flags;
    TCRCommand& command = *connection->InternalSQL()->Command();
    for (Integer i = 0; i < command.GetParamCount(); ++i) flags.push_back(command.GetParam(i)->GetIsBound());
    return flags;
  }
};

TEST_F(DAConnectionProcTest, FewerValuesLeaveTheRemainingInputsUnbound) {
  const Variant result = connection->ExecProc("add_order", {Variant(1)});
  EXPECT_EQ(result.AsInteger(), 42);
  EXPECT_EQ(connection->InternalSQL()->SQL().Text(), "CALL add_order(:RESULT, :A, :B, :C)\r\n");
  EXPECT_EQ(connection->InternalSQL()->ParamByName("A")->Value().AsInteger(), 1);
  // The first flag belongs to RESULT, which is bound although no value is passed for it. The given
  // values start at A, so {1} binds A and leaves B and C to the server's defaults.
  EXPECT_THAT(BoundFlags(), ElementsAre(true, true, false, false));
  // Every value given: every input bound.
  connection->ExecProc("add_order", {Variant(1), Variant(2), Variant(3)});
  // The same internal SQL runs again, so flags left over from the shorter call would show here as
  // false for B and C.
  EXPECT_THAT(BoundFlags(), ElementsAre(true, true, true, true));
}

TEST_F(DAConnectionProcTest, NamedValuesBindOnlyTheirInputs) {
  EXPECT_EQ(connection->ExecProcNamed("add_order", {Variant(AnsiString("C")), Variant(3)}).AsInteger(), 42);
  EXPECT_EQ(connection->InternalSQL()->ParamByName("C")->Value().AsInteger(), 3);
  // Flags follow the declared order and not the order of the names given: RESULT and C are bound,
  // A and B between them are not.
  EXPECT_THAT(BoundFlags(), ElementsAre(true, false, false, true));
  EXPECT_EQ(RaisedMessage([&] { connection->ExecProcNamed("add_order", {Variant(AnsiString("C"))}); }),
            "Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]");
  // Without a result parameter the answer is Unassigned.
  TTestStatement noResult;
  noResult.Params = {{"A", dtInt32, ptInput}};
  // The shorter description also shows that the parameters of add_order are gone from the internal
  // SQL: one flag remains, and it is false as no value was passed.
  Server().SetStatement("close_day", noResult);
  EXPECT_TRUE(VarIsEmpty(connection->ExecProc("close_day", {})));
  EXPECT_THAT(BoundFlags(), ElementsAre(false));
}

// The catalog spreads its names over two schemas and includes names with a space, so that both the
// schema prefix and the quoting show in the lists.
class DAConnectionNamesTest : public DAConnectionServicesTest {
 protected:
  DAConnectionNamesTest() {
    TTestCatalog catalog;
    catalog.AddTable("public", "orders");
    catalog.AddTable("public", "Order Lines");
    catalog.AddTable("sales", "items");
    catalog.Procedures = {{"public", "add_order"}, {"sales", "close day"}};
    Server().SetCatalog(catalog);
  }
  // Copies the list into a vector, which ElementsAre can compare in order and print on failure.
  static std::vector<AnsiString> Lines(const TStrings& list) {
    std::vector<AnsiString> lines;
    for (Integer i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
  }
};

TEST_F(DAConnectionNamesTest, TableNamesOfOtherSchemasCarryTheirSchema) {
  SetDisconnectedMode();
  connection->CurrentSchema = "public";
  TStringList list;
  // An entry from before the call, to show that the list is emptied first and not appended to.
  list.Add("left over");
  connection->GetTableNames(list, false);
  // Names in the current schema stand alone, and items from sales gets its prefix. Order Lines is
  // quoted because it could not be written as a plain identifier.
  EXPECT_THAT(Lines(list), ElementsAre("orders", "\"Order Lines\"", "sales.items"));
  connection->GetTableNames(list, true);
  // Full names carry database and schema even for the current schema.
  EXPECT_THAT(Lines(list), ElementsAre("test.public.orders", "test.public.\"Order Lines\"", "test.sales.items"));
  // Without a current schema nothing is prefixed.
  connection->CurrentSchema = "";
  connection->GetTableNames(list, false);
  EXPECT_THAT(Lines(list), ElementsAre("orders", "\"Order Lines\"", "items"));
  // The counted uses went back: in disconnected mode the connection was open for the question only.
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DAConnectionNamesTest, DatabaseAndProcedureNames) {
  TStringList list;
  connection->GetDatabaseNames(list);
  EXPECT_THAT(Lines(list), ElementsAre("test"));
  connection->GetStoredProcNames(list, false);
  // This test sets no current schema, so close day appears without its sales prefix, as table
  // names do in that case.
  EXPECT_THAT(Lines(list), ElementsAre("add_order", "\"close day\""));
  connection->GetStoredProcNames(list, true);
  // Quoting applies to each part by itself: only close day is quoted, not the whole dotted name.
  EXPECT_THAT(Lines(list), ElementsAre("test.public.add_order", "test.sales.\"close day\""));
}

}  // namespace
}  // namespace tervane::testing
