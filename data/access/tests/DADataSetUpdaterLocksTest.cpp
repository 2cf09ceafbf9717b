// Record locks of the dataset updater over the test provider: savepoint names, the lock undone to
// its savepoint inside a running transaction or with the whole transaction it started, the commit
// of a transaction started for a lock, the lock check of the returned row and the date-time
// tolerance of the value comparison.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "data/access/DAConnection.h"
#include "data/access/DADataSetService.h"
#include "data/access/DADataSetUpdater.h"
#include "data/access/DATransaction.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/Fields.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kLockText = "SELECT ID, PRICE FROM orders WHERE ID = :ID FOR UPDATE";
constexpr const char* kLockNative = "SELECT ID, PRICE FROM orders WHERE ID = ? FOR UPDATE";

class DADataSetUpdaterLocksTest : public DADataSetServiceTestBase {
 protected:
  DADataSetUpdaterLocksTest() {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
    rows.Rows.push_back({Variant(1), Variant(10)});
    SetQuery("SELECT ID, PRICE FROM orders", std::move(rows));
    dataSet->Options().SetStrictUpdate(false);
    dataSet->SetLockMode(lmPessimistic);
    dataSet->SQLLock().SetText(kLockText);
    dataSet->Open();
  }
  TDADataSetUpdater& Updater() const { return dynamic_cast<TDADataSetUpdater&>(*Service().Updater()); }
  TDATransaction& Transaction() const { return *connection->DefaultTransaction(); }
  TTestTransaction& ServerTransaction() const {
    return static_cast<TTestTransaction&>(*Transaction().ServerTransaction());
  }
  // The lock statement returns this row.
  void LockReturns(Integer price) {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
    rows.Rows.push_back({Variant(1), Variant(price)});
    Server().SetResult(kLockNative, std::move(rows));
  }
  void FailNextExecute() {
    Server().FailOn("Execute", Server().CallCount("Execute") + 1, ETestServerError(42, "lock refused"));
  }
};

TEST_F(DADataSetUpdaterLocksTest, SavepointNamesAreCutToThirtyCharacters) {
  EXPECT_EQ(Updater().LockSavepointName(false), "LOCK_Orders");
  EXPECT_EQ(Updater().LockSavepointName(true), "LOCK_CU_Orders");
  const AnsiString forty = "N123456789A123456789B123456789C123456789";
  dataSet->SetName(forty);
  EXPECT_EQ(Updater().LockSavepointName(false), "LOCK_" + forty.substr(0, 25));
  EXPECT_EQ(Updater().LockSavepointName(true), "LOCK_CU_" + forty.substr(0, 22));
  EXPECT_EQ(Updater().LockSavepointName(false).size(), 30u);
}

TEST_F(DADataSetUpdaterLocksTest, AFailedLockInARunningTransactionRollsBackToItsSavepointOnly) {
  Transaction().StartTransaction();
  ServerTransaction().Log().Clear();
  FailNextExecute();
  EXPECT_EQ(RaisedMessage([&] { Updater().BeforeEditRecord(); }), "lock refused");
  EXPECT_THAT(ServerTransaction().Log().Texts("Savepoint"), ElementsAre("Savepoint(LOCK_Orders)"));
  EXPECT_THAT(ServerTransaction().Log().Texts("RollbackToSavepoint"), ElementsAre("RollbackToSavepoint(LOCK_Orders)"));
  EXPECT_THAT(ServerTransaction().Log().Texts("Rollback"), IsEmpty());
  EXPECT_TRUE(Transaction().Active());
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);
  Transaction().Rollback();
}

TEST_F(DADataSetUpdaterLocksTest, AFailedLockWithoutATransactionRollsBackTheOneItStarted) {
  ASSERT_FALSE(Transaction().Active());
  FailNextExecute();
  EXPECT_EQ(RaisedMessage([&] { Updater().BeforeEditRecord(); }), "lock refused");
  EXPECT_EQ(ServerTransaction().Log().Count("StartTransaction"), 1);
  EXPECT_EQ(ServerTransaction().Log().Count("Rollback"), 1);
  EXPECT_EQ(ServerTransaction().Log().Count("Savepoint"), 0);
  EXPECT_FALSE(Transaction().Active());
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);
  EXPECT_EQ(Updater().LockTransactionState(), 0);
}

TEST_F(DADataSetUpdaterLocksTest, ALockStartedForTheRecordIsCommittedAfterTheChange) {
  LockReturns(10);
  Updater().BeforeEditRecord();
  EXPECT_TRUE(Transaction().Active());
  EXPECT_EQ(Updater().FixedTransaction(), &Transaction());
  EXPECT_EQ(Updater().LockTransactionState(), 1);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(12));
  dataSet->Post();
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);
  EXPECT_FALSE(Transaction().Active());
  EXPECT_EQ(ServerTransaction().Log().Count("Commit"), 1);

  // Cancelling an edit undoes the lock; the row matches the record as posted.
  LockReturns(12);
  Updater().BeforeEditRecord();
  EXPECT_TRUE(Transaction().Active());
  Updater().AfterCancelRecord();
  EXPECT_FALSE(Transaction().Active());
  EXPECT_EQ(ServerTransaction().Log().Count("Rollback"), 1);
}

TEST_F(DADataSetUpdaterLocksTest, TheOptimisticLockComparesTheRowWithTheRecord) {
  dataSet->SetLockMode(lmOptimistic);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  LockReturns(10);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(12));
  EXPECT_EQ(RaisedMessage([&] { dataSet->Post(); }), "(no exception)");
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 12);

  // Changed on the server since it was read: the change is refused and the lock undone.
  LockReturns(99);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(13));
  EXPECT_EQ(RaisedMessage([&] { dataSet->Post(); }), "Record was changed by another user");
  dataSet->Cancel();
  EXPECT_FALSE(Transaction().Active());
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);

  // With roBeforeEdit the row is not looked at.
  serviceDataSet->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(14));
  EXPECT_EQ(RaisedMessage([&] { dataSet->Post(); }), "(no exception)");
}

TEST_F(DADataSetUpdaterLocksTest, DateTimesWithinAMillisecondAreEqual) {
  const double ms = 1.0 / 86400000.0;
  const TDateTime base = 46000.5;
  struct Case {
    Variant a;
    Variant b;
    bool equal;
  };
  const Case cases[] = {
      {VarFromDateTime(base), VarFromDateTime(base + 0.5 * ms), true},
      {VarFromDateTime(base), VarFromDateTime(base - 0.5 * ms), true},
      {VarFromDateTime(base), VarFromDateTime(base + 2 * ms), false},
      {VarFromDateTime(base), Variant(base + 0.5 * ms), false},  // a date-time and a number
      {Variant(base), Variant(base + 0.5 * ms), false},          // numbers compare exactly
      {Variant(7), Variant(7), true},
      {Variant(AnsiString("a")), Variant(AnsiString("b")), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Updater().ValuesEqual(cases[i].a, cases[i].b), cases[i].equal);
  }
}

}  // namespace
}  // namespace tervane::testing
