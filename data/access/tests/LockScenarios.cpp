// Record locks against a real server: a pessimistic lock holds the row for another session from
// Edit to Post or Cancel, a row another session holds refuses the edit with the server's error and
// leaves the caller's transaction as it was, and an optimistic lock refuses a change made on a row
// another session changed since it was read.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "data/access/tests/DataScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;
using ::testing::Not;

constexpr const char* kNotRaised = "(no exception)";

}  // namespace

void LockScenarioTest::SetUp() {
  DataScenarioTest::SetUp();
  stock = CreateTable("stock", "id integer PRIMARY KEY, qty integer, name varchar(20)");
  Exec("INSERT INTO " + stock + " VALUES (1, 10, 'one'), (2, 20, 'two')");
}

bool LockScenarioTest::OthersCanLock(Integer id) {
  return RaisedMessage([&] {
           Rows("SELECT id FROM " + stock + " WHERE id = " + std::to_string(id) + " FOR UPDATE NOWAIT",
                &SecondConnection());
         }) == kNotRaised;
}

TCustomDADataSet& LockScenarioTest::OpenStock(TLockMode mode) {
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty, name FROM " + stock + " ORDER BY id");
  dataSet.SetKeyFields("id");
  dataSet.Options().SetStrictUpdate(true);
  dataSet.SetLockMode(mode);
  dataSet.Open();
  return dataSet;
}

std::vector<std::string> LockScenarioTest::Stock() {
  return Rows("SELECT id, qty, name FROM " + stock + " ORDER BY id");
}

TEST_P(LockScenarioTest, APessimisticLockHoldsTheRowFromEditToPostOrCancel) {
  TCustomDADataSet& dataSet = OpenStock(lmPessimistic);
  ASSERT_TRUE(OthersCanLock(1));

  dataSet.Edit();
  EXPECT_FALSE(OthersCanLock(1));
  EXPECT_TRUE(OthersCanLock(2));
  dataSet.FieldByName("qty")->SetAsInteger(11);
  dataSet.Post();
  EXPECT_TRUE(OthersCanLock(1));
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_THAT(Stock(), ElementsAre("1|11|one", "2|20|two"));

  dataSet.Edit();
  EXPECT_FALSE(OthersCanLock(1));
  dataSet.FieldByName("qty")->SetAsInteger(12);
  dataSet.Cancel();
  EXPECT_TRUE(OthersCanLock(1));
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_THAT(Stock(), ElementsAre("1|11|one", "2|20|two"));

  // A delete locks the row first, and the delete ends the lock.
  dataSet.Last();
  dataSet.Delete();
  EXPECT_TRUE(OthersCanLock(2));
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_THAT(Stock(), ElementsAre("1|11|one"));
}

// A row another session holds: the server's refusal reaches the caller, the record stays as it
// was, nothing is written; once the row is free the edit goes through.
TEST_P(LockScenarioTest, ARowAnotherSessionHoldsRefusesTheEdit) {
  TCustomDADataSet& dataSet = OpenStock(lmPessimistic);
  TCustomDAConnection& other = SecondConnection();
  other.StartTransaction();
  Exec("UPDATE " + stock + " SET name = 'held' WHERE id = 1", &other);

  EXPECT_THAT(RaisedMessage([&] { dataSet.Edit(); }), Not(kNotRaised));
  EXPECT_EQ(dataSet.State(), dsBrowse);
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_EQ(CurrentRow(dataSet), "1|10|one");
  EXPECT_THAT(RaisedMessage([&] { dataSet.Delete(); }), Not(kNotRaised));
  EXPECT_EQ(dataSet.RecordCount(), 2);
  other.Rollback();
  EXPECT_THAT(Stock(), ElementsAre("1|10|one", "2|20|two"));

  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(11);
  dataSet.Post();
  EXPECT_THAT(Stock(), ElementsAre("1|11|one", "2|20|two"));
}

// Inside the caller's transaction a refused lock is undone to its savepoint: what the transaction
// did before stays and can be committed.
TEST_P(LockScenarioTest, ARefusedLockKeepsTheCallersTransaction) {
  TCustomDADataSet& dataSet = OpenStock(lmPessimistic);
  TCustomDAConnection& other = SecondConnection();
  other.StartTransaction();
  Rows("SELECT id FROM " + stock + " WHERE id = 1 FOR UPDATE", &other);

  connection->StartTransaction();
  Exec("INSERT INTO " + stock + " VALUES (3, 30, 'three')");
  EXPECT_THAT(RaisedMessage([&] { dataSet.Edit(); }), Not(kNotRaised));
  EXPECT_TRUE(connection->InTransaction());
  // The transaction still works.
  dataSet.Next();
  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(21);
  dataSet.Post();
  EXPECT_TRUE(connection->InTransaction());
  connection->Commit();
  other.Rollback();
  EXPECT_THAT(Stock(), ElementsAre("1|10|one", "2|21|two", "3|30|three"));
}

// The row was deleted after it was read: the lock finds no row.
TEST_P(LockScenarioTest, ALockOnARowDeletedMeanwhileFindsNoRow) {
  TCustomDADataSet& dataSet = OpenStock(lmPessimistic);
  Exec("DELETE FROM " + stock + " WHERE id = 1", &SecondConnection());
  EXPECT_EQ(RaisedMessage([&] { dataSet.Edit(); }), "Refresh failed. Found 0 records");
  EXPECT_EQ(dataSet.State(), dsBrowse);
  EXPECT_FALSE(connection->InTransaction());
}

// The optimistic lock reads the row when the change is posted and compares it with the values the
// record was read with, server values of every kind included.
TEST_P(LockScenarioTest, AnOptimisticLockRefusesARowChangedSinceItWasRead) {
  const AnsiString stamped =
      CreateTable("stamped", "id integer PRIMARY KEY, qty integer, at timestamp(6), price numeric(12,4), memo varchar(20)");
  Exec("INSERT INTO " + stamped + " VALUES (1, 10, '2024-03-15 12:34:56.789123', 1.2345, 'a'), " +
       "(2, 20, '2024-03-15 12:34:56.000001', NULL, NULL)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty, at, price, memo FROM " + stamped + " ORDER BY id");
  dataSet.SetKeyFields("id");
  dataSet.SetLockMode(lmOptimistic);
  dataSet.Open();

  // Unchanged rows pass.
  for (Integer qty : {11, 21}) {
    dataSet.Edit();
    dataSet.FieldByName("qty")->SetAsInteger(qty);
    EXPECT_EQ(RaisedMessage([&] { dataSet.Post(); }), kNotRaised);
    dataSet.Next();
  }
  EXPECT_FALSE(connection->InTransaction());

  Exec("UPDATE " + stamped + " SET memo = 'b' WHERE id = 1", &SecondConnection());
  dataSet.First();
  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(12);
  EXPECT_EQ(RaisedMessage([&] { dataSet.Post(); }), "Record was changed by another user");
  dataSet.Cancel();
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_THAT(RaisedMessage([&] { dataSet.Delete(); }), "Record was changed by another user");
  EXPECT_THAT(Rows("SELECT id, qty, memo FROM " + stamped + " ORDER BY id"), ElementsAre("1|11|b", "2|21|<null>"));
}

// In cached-updates mode the pessimistic lock of the first change holds every row changed after it
// until the changes are applied, or until they are cancelled.
TEST_P(LockScenarioTest, CachedChangesHoldTheirLocksUntilApplied) {
  TCustomDADataSet& dataSet = OpenStock(lmPessimistic);
  dataSet.Close();
  dataSet.SetCachedUpdates(true);
  dataSet.Open();
  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(11);
  dataSet.Post();
  dataSet.Next();
  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(21);
  dataSet.Post();
  EXPECT_FALSE(OthersCanLock(1));
  EXPECT_FALSE(OthersCanLock(2));
  EXPECT_THAT(Stock(), ElementsAre("1|10|one", "2|20|two"));

  dataSet.ApplyUpdates();
  dataSet.CommitUpdates();
  EXPECT_TRUE(OthersCanLock(1));
  EXPECT_TRUE(OthersCanLock(2));
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_THAT(Stock(), ElementsAre("1|11|one", "2|21|two"));
}

}  // namespace tervane::testing
