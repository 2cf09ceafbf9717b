// Refresh, record changes and cached updates of the server dataset over the test provider: the
// record kept by its key values after a refresh, a refresh whose rows changed shape, a posted
// detail record that leaves its master, ApplyUpdates in a transaction of its own, and the
// parameter types the updater takes from field descriptors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/common/FailOver.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DATransaction.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/dataset/DataLinks.h"

namespace tervane::testing {
namespace {

constexpr const char* kRefreshOrders = "SELECT ID, PRICE FROM orders";

TTestRows RefreshOrderRows(std::vector<Integer> ids, bool withNote = false) {
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
  if (withNote) rows.Columns.push_back(TableColumn("NOTE", "orders", dtString));
  for (Integer id : ids) {
    rows.Rows.push_back({Variant(id), Variant(id * 10)});
    if (withNote) rows.Rows.back().push_back(Variant(AnsiString("n")));
  }
  return rows;
}

// The dataset's auto-commit flag while its statements run.
struct TAutoCommitProbe {
  TCustomDADataSet* dataSet;
  bool seen = true;
  void Before(TDataSet*, TStatementTypes, TParams*) { seen = dataSet->AutoCommit(); }
};

class DADataSetRecordChangesTest : public DADataSetServiceTestBase {
 protected:
  void OpenOrders(std::vector<Integer> ids) {
    dataSet->Options().SetStrictUpdate(false);
    SetQuery(kRefreshOrders, RefreshOrderRows(std::move(ids)));
    dataSet->Open();
  }
  Integer CurrentId() const { return dataSet->FieldByName("ID")->AsInteger(); }
};

TEST_F(DADataSetRecordChangesTest, RefreshKeepsTheRecordOfTheSameKeyOrGoesToTheFirst) {
  struct Case {
    const char* keyFields;
    std::vector<Integer> after;
    Integer expected;
  };
  const Case cases[] = {
      {"ID", {3, 5, 7, 9}, 5},
      {"ID", {3, 7, 9}, 3},
      {"ID", {5}, 5},
      // Without key fields the values of the data fields find the record.
      {"", {1, 5, 7}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyFields);
    dataSet->Close();
    dataSet->SetKeyFields(c.keyFields);
    OpenOrders({3, 5, 7});
    ASSERT_TRUE(dataSet->Locate("ID", Variant(5), {}));
    Server().SetResult(kRefreshOrders, RefreshOrderRows(c.after));
    dataSet->Refresh();
    EXPECT_EQ(CurrentId(), c.expected);
    EXPECT_EQ(dataSet->RecordCount(), static_cast<Integer>(c.after.size()));
    EXPECT_EQ(dataSet->RowsAffected(), -1);
  }
  dataSet->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DADataSetRecordChangesTest, ARefreshWhoseRowsChangedShapeRebuildsTheFields) {
  OpenOrders({1, 2});
  ASSERT_EQ(dataSet->FieldCount(), 2);
  Server().SetResult(kRefreshOrders, RefreshOrderRows({1, 2}, true));
  dataSet->Refresh();
  EXPECT_TRUE(dataSet->Active());
  ASSERT_EQ(dataSet->FieldCount(), 3);
  EXPECT_EQ(dataSet->FieldByName("NOTE")->AsString(), "n");
}

// A refresh keeps the fields: update information that a reset of the record set's data dropped
// is found again, so the dataset can still write its changes.
TEST_F(DADataSetRecordChangesTest, ARefreshFindsTheUpdateInformationAgainAfterAReset) {
  OpenOrders({1, 2});
  ASSERT_GE(Service().UpdatingTableIndex(), 0);
  Service().ResetUpdateInfo();
  EXPECT_EQ(Service().UpdatingTableIndex(), -1);
  dataSet->Refresh();
  EXPECT_GE(Service().UpdatingTableIndex(), 0);
}

// The notifications a provider's record set sends: rows changed under the cursor make the dataset
// read its buffers again; data that is gone closes it.
TEST_F(DADataSetRecordChangesTest, TheRecordSetsNotificationsRereadOrCloseTheDataSet) {
  OpenOrders({1, 2});
  TCRRecordSet* recordSet = dataSet->IRecordSet();
  ASSERT_TRUE(recordSet->OnDataChanged);
  ASSERT_TRUE(recordSet->OnDataClosed);
  // The first row changes in the store behind the dataset's back (no statement to the server).
  recordSet->SetRecordNo(1);
  Byte* buffer = recordSet->AllocRecBuf();
  recordSet->GetRecord(buffer);
  recordSet->PutFieldAsVariant(2, buffer, Variant(99), false);
  const TDataHook onUpdate = recordSet->OnUpdate;
  recordSet->OnUpdate = nullptr;
  recordSet->UpdateRecord(buffer);
  recordSet->OnUpdate = onUpdate;
  recordSet->FreeRecBuf(buffer);
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 10);
  recordSet->OnDataChanged();
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 99);
  recordSet->OnDataClosed();
  EXPECT_FALSE(dataSet->Active());
}

// Rows changed in the store while a record is edited or inserted do not reread the buffers: the
// record being edited would be replaced by the stored one.
TEST_F(DADataSetRecordChangesTest, RowsChangedUnderAnEditKeepTheRecordBeingEdited) {
  OpenOrders({1, 2});
  TCRRecordSet* recordSet = dataSet->IRecordSet();
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(55));
  recordSet->OnDataChanged();
  EXPECT_EQ(dataSet->State(), dsEdit);
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 55);
  dataSet->Cancel();

  dataSet->Insert();
  dataSet->FieldByName("ID")->SetValue(Variant(9));
  recordSet->OnDataChanged();
  EXPECT_EQ(dataSet->State(), dsInsert);
  EXPECT_EQ(CurrentId(), 9);
  dataSet->Cancel();
  EXPECT_EQ(dataSet->RecordCount(), 2);
}

TEST_F(DADataSetRecordChangesTest, AFailedRefreshClosesTheDataSet) {
  OpenOrders({1, 2});
  Server().FailOn("Execute", Server().CallCount("Execute") + 1, ETestServerError(7, "gone"));
  EXPECT_EQ(RaisedMessage([&] { dataSet->Refresh(); }), "gone");
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DADataSetRecordChangesTest, ApplyUpdatesStartsAndCommitsItsOwnTransaction) {
  dataSet->SetKeyFields("ID");
  dataSet->SetCachedUpdates(true);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  OpenOrders({1, 2});
  // The connection needs explicit transactions from here; none runs.
  connection->MultipleTransactions = true;
  TDATransaction& transaction = *connection->DefaultTransaction();
  ASSERT_FALSE(transaction.Active());
  auto& server = static_cast<TTestTransaction&>(*transaction.ServerTransaction());
  server.Log().Clear();
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(99));
  dataSet->Post();
  TAutoCommitProbe probe{dataSet.get()};
  dataSet->BeforeUpdateExecute = TUpdateExecuteEvent(&probe, &TAutoCommitProbe::Before);
  dataSet->ApplyUpdates();
  EXPECT_FALSE(probe.seen);
  EXPECT_TRUE(dataSet->AutoCommit());
  EXPECT_EQ(server.Log().Count("StartTransaction"), 1);
  EXPECT_EQ(server.Log().Count("Commit"), 1);
  EXPECT_FALSE(transaction.Active());
}

TEST_F(DADataSetRecordChangesTest, ApplyUpdatesRestoresAutoCommitAfterAnError) {
  connection->MultipleTransactions = true;
  dataSet->SetKeyFields("ID");
  dataSet->SetCachedUpdates(true);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  OpenOrders({1});
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(99));
  dataSet->Post();
  Server().FailOn("Execute", Server().CallCount("Execute") + 1, ETestServerError(3, "refused"));
  EXPECT_EQ(RaisedMessage([&] { dataSet->ApplyUpdates(); }), "refused");
  EXPECT_TRUE(dataSet->AutoCommit());
  TDATransaction& transaction = *connection->DefaultTransaction();
  if (transaction.Active()) transaction.Rollback();
}

// The pessimistic lock of cached changes set a savepoint in the caller's running transaction: the
// apply commits its work keeping that transaction open, never ending it as its own.
TEST_F(DADataSetRecordChangesTest, ApplyUpdatesKeepsTheCallersTransactionThatHoldsTheLocks) {
  connection->MultipleTransactions = true;
  dataSet->SetKeyFields("ID");
  dataSet->SetCachedUpdates(true);
  dataSet->SetLockMode(lmPessimistic);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  OpenOrders({1, 2});
  // The caller's transaction (the open may have started it already).
  TDATransaction& transaction = *connection->DefaultTransaction();
  if (!transaction.Active()) transaction.StartTransaction();
  auto& server = static_cast<TTestTransaction&>(*transaction.ServerTransaction());
  server.Log().Clear();
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(99));
  dataSet->Post();
  EXPECT_EQ(server.Log().Count("Savepoint"), 2) << "the cached-updates lock's and the record lock's";
  dataSet->ApplyUpdates();
  EXPECT_TRUE(transaction.Active());
  EXPECT_EQ(server.Log().Count("Commit"), 0);
  EXPECT_EQ(server.Log().Count("CommitRetaining"), 1);
  transaction.Rollback();
}

// A server that takes every reconnect and drops the connection again at each statement: the apply
// is repeated a bounded number of times, then the lost connection's error reaches the caller.
TEST_F(DADataSetRecordChangesTest, AnApplyLostAgainAfterEveryReconnectEndsInTheError) {
  connection->Options().SetLocalFailover(true);
  dataSet->SetAutoCommit(false);
  dataSet->SetKeyFields("ID");
  dataSet->SetCachedUpdates(true);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  OpenOrders({1});
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(99));
  dataSet->Post();
  const Integer executed = Server().CallCount("Execute");
  for (Integer nth = executed + 1; nth <= executed + 20; ++nth) Server().LoseConnectionOn("Execute", nth);
  EXPECT_THAT(RaisedMessage([&] { dataSet->ApplyUpdates(); }),
              ::testing::HasSubstr("server closed the connection unexpectedly"));
  EXPECT_LE(Server().CallCount("Execute") - executed, MaxFailOverRepeats + 1);
  EXPECT_GT(Server().CallCount("Execute") - executed, 1) << "the apply was repeated after a reconnect";
}

// The bound lives on the interrupted operation, so every loop that repeats after a reconnect has
// it: a refresh against a server that drops each reopen ends in the loss after the last repeat
// instead of running until the server gives in.
TEST_F(DADataSetRecordChangesTest, ARefreshLostAgainAfterEveryReconnectEndsInTheError) {
  connection->Options().SetLocalFailover(true);
  dataSet->SetKeyFields("ID");
  OpenOrders({1, 2});
  const Integer executed = Server().CallCount("Execute");
  for (Integer nth = executed + 1; nth <= executed + 20; ++nth) Server().LoseConnectionOn("Execute", nth);
  EXPECT_THAT(RaisedMessage([&] { dataSet->Refresh(); }),
              ::testing::HasSubstr("server closed the connection unexpectedly"));
  EXPECT_EQ(Server().CallCount("Execute") - executed, MaxFailOverRepeats + 1);
  EXPECT_EQ(connection->Operations().Count(), 0);
}

// A reconnect that fails and is retried belongs to the same loss: it neither counts a second
// repeat nor finds the loss's own repeat already spent, so every loss gets its repeat.
TEST_F(DADataSetRecordChangesTest, ALossWhoseFirstReconnectFailsStillGetsItsRepeat) {
  connection->Options().SetLocalFailover(true);
  dataSet->SetKeyFields("ID");
  OpenOrders({1, 2});
  const Integer executed = Server().CallCount("Execute");
  const Integer connects = Server().CallCount("Connect");
  for (Integer nth = executed + 1; nth <= executed + 20; ++nth) Server().LoseConnectionOn("Execute", nth);
  // Every loss's first reconnect is refused, its second one succeeds.
  for (Integer nth = connects + 1; nth <= connects + 40; nth += 2)
    Server().FailOn("Connect", nth, ETestServerError(TTestServer::ConnectRefused, "could not connect", true));
  EXPECT_THAT(RaisedMessage([&] { dataSet->Refresh(); }),
              ::testing::HasSubstr("server closed the connection unexpectedly"));
  EXPECT_EQ(Server().CallCount("Execute") - executed, MaxFailOverRepeats + 1);
  EXPECT_EQ(connection->Operations().Count(), 0);
}

// The parameter's type, size and National flag follow the descriptor.
TEST_F(DADataSetRecordChangesTest, AMemoParameterOfTwoHundredFiftySixCharactersIsAString) {
  struct Case {
    Word dataType;
    Word length;
    bool fixed;
    TFieldType expected;
    bool national;  // the descriptor holds UTF-16 text
  };
  const Case cases[] = {
      {dtMemo, 256, false, ftString, false},  {dtMemo, 255, false, ftMemo, false},
      {dtString, 10, true, ftFixedChar, false}, {dtString, 10, false, ftString, false},
      {dtInt32, 4, false, ftInteger, false},    {dtWideString, 10, false, ftWideString, true},
      {dtWideString, 10, true, ftFixedWideChar, true},
  };
  OpenOrders({1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TCRFieldDesc desc;
    desc.SetDataType(c.dataType);
    desc.SetLength(c.length);
    desc.SetFixed(c.fixed);
    TDAParam param(nullptr);
    param.SetNational(!c.national);
    dataSet->AssignFieldTypeToParam(param, &desc);
    EXPECT_EQ(param.DataType(), c.expected);
    EXPECT_EQ(param.Size(), c.length);
    EXPECT_EQ(param.National(), c.national);
  }
}

TEST_F(DADataSetRecordChangesTest, KeyValuesAreOneValueOrAnArray) {
  dataSet->SetKeyFields("ID");
  OpenOrders({4});
  std::vector<TField*> fields;
  Variant values;
  dataSet->GetKeyFieldsAndValues(fields, values);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0], dataSet->FieldByName("ID"));
  EXPECT_EQ(values.AsInteger(), 4);

  dataSet->Close();
  dataSet->SetKeyFields("ID;PRICE");
  dataSet->Open();
  dataSet->GetKeyFieldsAndValues(fields, values);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(VarIsArray(values));
  EXPECT_EQ(values.GetElement(1).AsInteger(), 40);
}

// A detail posted with a link value of another master leaves the detail's rows.
class DADataSetDetailPostTest : public DADataSetServiceTestBase {
 protected:
  DADataSetDetailPostTest() {
    master = std::make_unique<TCustomDADataSet>(nullptr);
    master->SetConnection(connection.get());
    TTestRows orders;
    orders.Columns = {TTestColumn{"ID", dtInt32}};
    orders.Rows = {{Variant(1)}, {Variant(2)}};
    Server().SetResult("select id from orders", std::move(orders));
    master->SQL().SetText("select id from orders");
    master->Open();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(master.get());
    TTestRows items;
    items.Columns = {TableColumn("ORDER_ID", "items"), TableColumn("QTY", "items")};
    items.Rows = {{Variant(1), Variant(5)}, {Variant(1), Variant(6)}};
    Server().SetResult("select * from items where (qty > 0) AND ORDER_ID = ? ", std::move(items));
    dataSet->SQL().SetText("select * from items where qty > 0");
    dataSet->SQLUpdate().SetText("update items set order_id = :order_id where qty = :qty");
    dataSet->Options().SetStrictUpdate(false);
    dataSet->SetMasterSource(source.get());
    dataSet->SetMasterFields("ID");
    dataSet->SetDetailFields("ORDER_ID");
  }
  ~DADataSetDetailPostTest() override {
    dataSet.reset();
    source.reset();
    master.reset();
  }
  void MoveFirstItemToOrder2() {
    dataSet->Edit();
    dataSet->FieldByName("ORDER_ID")->SetValue(Variant(2));
    dataSet->Post();
  }

  std::unique_ptr<TCustomDADataSet> master;
  std::unique_ptr<TDataSource> source;
};

TEST_F(DADataSetDetailPostTest, ARecordThatLeavesItsMasterIsRemoved) {
  dataSet->Open();
  ASSERT_EQ(dataSet->RecordCount(), 2);
  dataSet->Edit();
  dataSet->FieldByName("QTY")->SetValue(Variant(8));
  dataSet->Post();
  EXPECT_EQ(dataSet->RecordCount(), 2);
  MoveFirstItemToOrder2();
  EXPECT_EQ(dataSet->RecordCount(), 1);
  EXPECT_EQ(dataSet->FieldByName("QTY")->AsInteger(), 6);
}

TEST_F(DADataSetDetailPostTest, WithCachedUpdatesALeavingRecordIsAnError) {
  dataSet->SetCachedUpdates(true);
  dataSet->Open();
  EXPECT_THAT(RaisedMessage([&] { MoveFirstItemToOrder2(); }),
            ::testing::HasSubstr("Can not use Master/Detail with CachedUpdates"));
}

}  // namespace
}  // namespace tervane::testing
