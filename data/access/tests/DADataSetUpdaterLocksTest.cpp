// Record locks of the dataset updater over the test provider: savepoint names, the lock undone to
// its savepoint inside a running transaction or with the whole transaction it started, the commit
// of a transaction started for a lock, the lock check of the returned row and the date-time
// tolerance of the value comparison.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DATransaction.h"
#include "data/access/components/DBAccessUtils.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/dataset/Fields.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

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
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  // Edit takes the pessimistic lock.
  dataSet->Edit();
  EXPECT_TRUE(Transaction().Active());
  EXPECT_EQ(Updater().FixedTransaction(), &Transaction());
  EXPECT_EQ(Updater().LockTransactionState(), 1);
  dataSet->FieldByName("PRICE")->SetValue(Variant(12));
  dataSet->Post();
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);
  EXPECT_FALSE(Transaction().Active());
  EXPECT_EQ(ServerTransaction().Log().Count("Commit"), 1);

  // Cancelling an edit undoes the lock; the row matches the record as posted.
  LockReturns(12);
  dataSet->Edit();
  EXPECT_TRUE(Transaction().Active());
  dataSet->Cancel();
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

// A lock set as a savepoint in the running update transaction ends with the change it protected:
// the dataset's next statement runs in the transaction it names then. A transaction that holds
// the cached-updates lock and is freed is forgotten with its lock (AddressSanitizer sees a use).
TEST_F(DADataSetUpdaterLocksTest, ALockTransactionIsLetGoAfterItsChangeAndWhenFreed) {
  connection->MultipleTransactions = true;
  LockReturns(10);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  auto first = connection->CreateTransaction();
  auto second = connection->CreateTransaction();
  dataSet->SetUpdateTransaction(first.get());
  first->StartTransaction();
  dataSet->Edit();
  EXPECT_EQ(Updater().FixedTransaction(), first.get());
  dataSet->FieldByName("PRICE")->SetValue(Variant(12));
  dataSet->Post();
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);
  first->Rollback();
  dataSet->SetUpdateTransaction(second.get());
  first.reset();
  dataSet->SetLockMode(lmNone);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(13));
  dataSet->Post();
  auto* update = dynamic_cast<TCustomDADataSet*>(Updater().UpdateQueryOfKind(stUpdate));
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->Transaction(), second.get());

  // Cached updates: the lock of the pending change lives in the caller's transaction until the
  // updates are applied or cancelled; that transaction freed first, the cancel touches nothing.
  dataSet->Close();
  dataSet->SetCachedUpdates(true);
  dataSet->SetLockMode(lmPessimistic);
  dataSet->SetKeyFields("ID");
  dataSet->Open();
  auto third = connection->CreateTransaction();
  dataSet->SetUpdateTransaction(third.get());
  third->StartTransaction();
  LockReturns(10);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(14));
  dataSet->Post();
  EXPECT_EQ(Updater().FixedTransaction(), third.get());
  third->Rollback();
  third.reset();
  EXPECT_EQ(Updater().FixedTransaction(), nullptr);
  EXPECT_EQ(Updater().LockTransactionState(), 0);
  dataSet->RecordSet()->CancelUpdates();
  dataSet->Resync({});
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 10);
}

// A lock clause ("FOR ...") follows the record's refresh statement (the dataset's, or the
// generated one), never goes alone, and is never joined to the refresh before edit: the refresh
// runs first as a statement of its own.
TEST_F(DADataSetUpdaterLocksTest, ALockClauseFollowsTheRefreshStatementAndRunsAfterTheRefresh) {
  struct TStatementLog {
    TDADataSetUpdater* updater;
    std::vector<std::pair<TStatementTypes, AnsiString>> runs;
    void Before(TDataSet*, TStatementTypes kinds, TParams*) {
      runs.emplace_back(kinds, TrimRight(TDBAccessUtils::GetSQL(updater->UpdateQuery()).Text()));
    }
  } log{&Updater(), {}};
  dataSet->BeforeUpdateExecute = TUpdateExecuteEvent(&log, &TStatementLog::Before);
  dataSet->SetKeyFields("ID");
  serviceDataSet->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
  struct Case {
    const char* lock;
    const char* refresh;
  };
  const Case cases[] = {
      {"FOR UPDATE", ""},
      {"  for update nowait", ""},
      {"FOR UPDATE", "SELECT ID, PRICE FROM orders WHERE ID = :ID"},
      {kLockText, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + " | " + c.refresh);
    dataSet->SQLLock().SetText(c.lock);
    dataSet->SQLRefresh().SetText(c.refresh);
    log.runs.clear();
    EXPECT_EQ(RaisedMessage([&] { dataSet->Edit(); }), "(no exception)");
    dataSet->Cancel();
    ASSERT_EQ(log.runs.size(), 2u);
    EXPECT_EQ(log.runs[0].first, TStatementTypes{stRefresh});
    EXPECT_EQ(log.runs[1].first, TStatementTypes{stLock});
    const AnsiString clause = Trim(AnsiString(c.lock));
    if (UpperCase(clause).starts_with("FOR")) {
      // The refresh's select list and table, its key condition (named: the lock text is the
      // dataset's own), then the clause.
      const AnsiString& refresh = log.runs[0].second;
      EXPECT_THAT(log.runs[1].second, ::testing::StartsWith(refresh.substr(0, refresh.find("WHERE"))));
      EXPECT_THAT(log.runs[1].second, ::testing::HasSubstr("WHERE"));
      EXPECT_THAT(log.runs[1].second, ::testing::EndsWith("\r\n" + clause));
    } else {
      EXPECT_EQ(log.runs[1].second, clause);
    }
  }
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

namespace tervane::testing {
namespace {

class DADataSetQuickRefreshTest : public DADataSetServiceTestBase {
 protected:
  DADataSetQuickRefreshTest() {
    SetQuery(kQuickOrders, Rows({{1, 10}, {2, 20}, {3, 30}}));
    dataSet->SetKeyFields("ID");
    dataSet->Options().SetStrictUpdate(true);
    dataSet->Open();
  }
  static TTestRows Rows(std::vector<std::pair<Integer, Integer>> values) {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
    for (auto [id, price] : values) rows.Rows.push_back({Variant(id), Variant(price)});
    return rows;
  }
  // The rows the server now returns for the check for deleted records (the key column in key
  // order) and for the quick refresh (the base generator's: the final SQL with the key condition).
  void ServerNowHas(TStatementType kind, TTestRows rows) {
    Server().SetResult(kind == stRefreshCheckDeleted ? "SELECT ID FROM orders ORDER BY ID"
                                                     : "SELECT ID, PRICE FROM orders\r\nWHERE ID = ?",
                       std::move(rows));
  }
  std::vector<AnsiString> Records() {
    std::vector<AnsiString> records;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
      records.push_back(dataSet->FieldByName("ID")->AsString() + "=" + dataSet->FieldByName("PRICE")->AsString());
    return records;
  }
  TDADataSetUpdater& Updater() const { return dynamic_cast<TDADataSetUpdater&>(*Service().Updater()); }

  static constexpr const char* kQuickOrders = "SELECT ID, PRICE FROM orders";
};

TEST_F(DADataSetQuickRefreshTest, NewKeysAreAppendedAndTheCurrentRecordStays) {
  ServerNowHas(stRefreshQuick, Rows({{1, 11}, {2, 20}, {3, 30}, {4, 40}}));
  dataSet->Locate("ID", Variant(2), {});
  Updater().RefreshQuick(false);
  EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 2);
  EXPECT_TRUE(dataSet->Options().StrictUpdate());
  // Nothing was posted for the appended row.
  EXPECT_EQ(Updater().UpdateQueryOfKind(stInsert), nullptr);
  EXPECT_THAT(Records(), ElementsAre("1=11", "2=20", "3=30", "4=40"));
}

// A row the server holds and memory does not becomes a record of the dataset only: none of an
// insert's events run, a required field is not checked as one the user left empty, nothing is
// sent to the server and, in cached updates, no change waits to be applied.
TEST_F(DADataSetQuickRefreshTest, ANewRowIsAddedWithoutTheEventsAndChecksOfAnInsert) {
  std::vector<std::string> events;
  struct TEventLog {
    std::vector<std::string>* events;
    void NewRecord(TDataSet*) { events->push_back("OnNewRecord"); }
    void BeforePost(TDataSet*) { events->push_back("BeforePost"); }
    void AfterPost(TDataSet*) { events->push_back("AfterPost"); }
  } log{&events};
  dataSet->OnNewRecord = TDataSetNotifyEvent(&log, &TEventLog::NewRecord);
  dataSet->BeforePost = TDataSetNotifyEvent(&log, &TEventLog::BeforePost);
  dataSet->AfterPost = TDataSetNotifyEvent(&log, &TEventLog::AfterPost);
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached updates" : "direct");
    dataSet->Close();
    dataSet->SetCachedUpdates(cached);
    dataSet->Open();
    dataSet->FieldByName("PRICE")->SetRequired(true);
    ServerNowHas(stRefreshQuick, Rows({{2, 22}, {4, 40}}));
    dataSet->Locate("ID", Variant(2), {});
    Updater().RefreshQuick(false);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(dataSet->RecordCount(), 4);
    EXPECT_FALSE(dataSet->RecordSet()->GetUpdatesPending());
    EXPECT_EQ(Updater().UpdateQueryOfKind(stInsert), nullptr);
    EXPECT_THAT(Records(), ElementsAre("1=10", "2=22", "3=30", "4=40"));
  }
}

TEST_F(DADataSetQuickRefreshTest, TheCheckForDeletedRecordsRemovesThemFromMemoryOnly) {
  ServerNowHas(stRefreshCheckDeleted, Rows({{1, 0}, {3, 0}}));
  ServerNowHas(stRefreshQuick, Rows({{1, 10}, {3, 30}}));
  dataSet->Locate("ID", Variant(2), {});
  Updater().RefreshQuick(true);
  EXPECT_EQ(Updater().UpdateQueryOfKind(stDelete), nullptr);  // no DELETE was sent
  EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 1);  // the current record is gone: the first
  EXPECT_THAT(Records(), ElementsAre("1=10", "3=30"));
}

// The check for deleted records looks each record up in the server's keys sorted by the key (a
// binary search), whatever order the records are in; the keys' own order is put back after.
TEST_F(DADataSetQuickRefreshTest, TheCheckForDeletedRecordsFindsKeysInAnyRecordOrder) {
  dataSet->Close();
  std::vector<std::pair<Integer, Integer>> held;
  for (Integer id = 300; id >= 1; --id) held.push_back({id, id * 10});
  SetQuery(kQuickOrders, Rows(held));
  dataSet->Open();
  std::vector<std::pair<Integer, Integer>> kept;
  for (Integer id = 1; id <= 300; ++id)
    if (id % 3 != 0) kept.push_back({id, 0});
  ServerNowHas(stRefreshCheckDeleted, Rows(kept));
  ServerNowHas(stRefreshQuick, Rows({}));
  Updater().RefreshQuick(true);
  EXPECT_EQ(dataSet->RecordCount(), 200);
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
    ASSERT_NE(dataSet->FieldByName("ID")->AsInteger() % 3, 0) << dataSet->FieldByName("ID")->AsInteger();
  }
  auto* query = dynamic_cast<TMemDataSet*>(Updater().UpdateQueryOfKind(stRefreshCheckDeleted));
  ASSERT_NE(query, nullptr) << "the check ran through no query of its own";
  EXPECT_EQ(query->IndexFieldNames(), "");
}

// In cached updates a refresh keeps every change that waits to be applied: an insert the server
// does not hold, a record whose key was edited (the server's row of its old key neither
// overwrites it nor comes in beside it), an edited value and a deletion.
TEST_F(DADataSetQuickRefreshTest, ChangesWaitingToBeAppliedOutliveTheRefresh) {
  dataSet->Close();
  SetQuery(kQuickOrders, Rows({{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
  dataSet->SetCachedUpdates(true);
  dataSet->Open();
  dataSet->Locate("ID", Variant(2), {});
  dataSet->Edit();
  dataSet->FieldByName("ID")->SetValue(Variant(22));
  dataSet->Post();
  dataSet->Locate("ID", Variant(3), {});
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(33));
  dataSet->Post();
  dataSet->Locate("ID", Variant(4), {});
  dataSet->Delete();
  dataSet->Append();
  dataSet->FieldByName("ID")->SetValue(Variant(5));
  dataSet->FieldByName("PRICE")->SetValue(Variant(50));
  dataSet->Post();
  for (const bool checkDeleted : {true, false}) {
    SCOPED_TRACE(checkDeleted ? "with the check for deleted records" : "quick refresh only");
    ServerNowHas(stRefreshCheckDeleted, Rows({{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    ServerNowHas(stRefreshQuick, Rows({{1, 11}, {2, 21}, {3, 31}, {4, 41}}));
    Updater().RefreshQuick(checkDeleted);
    EXPECT_THAT(Records(), ElementsAre("1=11", "22=20", "3=33", "5=50"));
    dataSet->SetUpdateRecordTypes(TUpdateRecordTypes{rtDeleted});
    EXPECT_THAT(Records(), ElementsAre("4=40"));
    dataSet->SetUpdateRecordTypes(TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified});
  }
}

TEST_F(DADataSetQuickRefreshTest, KeyFieldsAreRequired) {
  dataSet->Close();
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "")};
  SetQuery("SELECT 1 AS ID", std::move(rows));
  dataSet->SetKeyFields("");
  dataSet->Open();
  EXPECT_EQ(RaisedMessage([&] { Updater().RefreshQuick(false); }), "Unique keyfields required");
}

// On a connection that needs explicit transactions, a lock statement without rows ends like any
// statement without auto-commit: counted as waiting for a commit. The lock takes that count back,
// since the change it protects ends the transaction.
TEST_F(DADataSetUpdaterLocksTest, ALockWithoutRowsLeavesNoCommitPending) {
  connection->MultipleTransactions = true;
  dataSet->SQLLock().SetText("UPDATE orders SET PRICE = PRICE WHERE ID = :ID");
  Transaction().StartTransaction();
  dataSet->Edit();
  EXPECT_EQ(Updater().FixedTransaction(), &Transaction());
  EXPECT_EQ(Transaction().PendingCommits(), 0);
  dataSet->Cancel();
  // A statement of the dataset that is not a lock still counts.
  dataSet->SetLockMode(lmNone);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  dataSet->SetAutoCommit(false);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(11));
  dataSet->Post();
  EXPECT_EQ(Transaction().PendingCommits(), 1);
  Transaction().Rollback();
}

}  // namespace
}  // namespace tervane::testing
