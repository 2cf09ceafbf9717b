// Connection services over the test provider: statements run with values from an array (the
// name/value array's validity), and the cached updates of several datasets applied with one
// commit, or rolled back when one fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/DAConnection.h"
#include "data/access/DADataSet.h"
#include "data/access/DATransaction.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestTransaction.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* kServiceOrders = "SELECT ID, PRICE FROM orders";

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
    target.SetCachedUpdates(cached);
    target.Open();
  }
  static void ChangePrice(TCustomDADataSet& target, Integer price) {
    target.Edit();
    target.FieldByName("PRICE")->SetValue(Variant(price));
    target.Post();
  }
  TTestTransaction& ServerTransaction() const {
    return static_cast<TTestTransaction&>(*connection->DefaultTransaction()->ServerTransaction());
  }
};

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
    SCOPED_TRACE(c.pairs.size());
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
  const Variant result = connection->ExecSQL("DELETE FROM orders WHERE ID = :ID AND PRICE = :PRICE", {Variant(4)});
  EXPECT_TRUE(VarIsNull(result));
  EXPECT_EQ(connection->InternalSQL()->ParamByName("ID")->Value().AsInteger(), 4);
  EXPECT_TRUE(VarIsEmpty(connection->ExecSQLNamed("DELETE FROM orders", {})));
}

TEST_F(DAConnectionServicesTest, ApplyUpdatesCommitsOnceAndSkipsDataSetsNotToApply) {
  connection->MultipleTransactions = false;
  TCustomDADataSet first(nullptr);
  TCustomDADataSet second(nullptr);
  TCustomDADataSet notCached(nullptr);
  TCustomDADataSet inactive(nullptr);
  Prepare(first, "First");
  Prepare(second, "Second");
  Prepare(notCached, "NotCached", false);
  inactive.SetConnection(connection.get());
  inactive.SetCachedUpdates(true);
  ChangePrice(first, 11);
  ChangePrice(second, 21);
  ServerTransaction().Log().Clear();
  connection->ApplyUpdates({&first, &second, &notCached, &inactive});
  EXPECT_EQ(ServerTransaction().Log().Count("StartTransaction"), 1);
  EXPECT_EQ(ServerTransaction().Log().Count("Commit"), 1);
  EXPECT_FALSE(connection->DefaultTransaction()->Active());
  EXPECT_FALSE(first.RecordSet()->GetUpdatesPending());
  EXPECT_FALSE(second.RecordSet()->GetUpdatesPending());
  EXPECT_TRUE(first.AutoCommit());
}

TEST_F(DAConnectionServicesTest, ApplyUpdatesRollsBackWhenOneDataSetFails) {
  TCustomDADataSet first(nullptr);
  TCustomDADataSet second(nullptr);
  Prepare(first, "First");
  Prepare(second, "Second");
  ChangePrice(first, 11);
  ChangePrice(second, 21);
  ServerTransaction().Log().Clear();
  Server().FailOn("Execute", Server().CallCount("Execute") + 2, ETestServerError(5, "refused"));
  EXPECT_EQ(RaisedMessage([&] { connection->ApplyUpdates(); }), "refused");
  EXPECT_EQ(ServerTransaction().Log().Count("Rollback"), 1);
  EXPECT_EQ(ServerTransaction().Log().Count("Commit"), 0);
  EXPECT_TRUE(second.RecordSet()->GetUpdatesPending());
}

TEST_F(DAConnectionServicesTest, ADataSetOfAnotherConnectionIsRefused) {
  TCustomDADataSet other(nullptr);
  other.SetName("Other");
  connection->SetName("Main");
  EXPECT_EQ(RaisedMessage([&] { connection->ApplyUpdates({&other}); }), "Cannot update, Other is not owned by Main");
}

}  // namespace
}  // namespace tervane::testing
