// The transaction component over the test provider: the counted-use state machine, the
// connections it takes and gives back, its settings, and its end.

#include "data/access/components/DATransaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestTransaction.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// Connections, transactions and test rows in this file hang off one provider object. Locals of a
// test body are destroyed before the fixture, so connections made there go away while the provider
// they refer to still exists.
class DATransactionTest : public ::testing::Test {
 protected:
  // A connection over the fixture's provider, ready to connect.
  std::unique_ptr<TScenarioConnection> MakeConnection(bool disconnectedMode = false) {
    // Returned closed, with the login prompt off so that connecting asks nobody anything. A test
    // that needs an open connection calls Open itself; in disconnected mode the tests leave it
    // closed and let the transaction connect it.
    auto made = std::make_unique<TScenarioConnection>(nullptr, provider);
    made->SetLoginPrompt(false);
    provider.Configure(*made);
    made->Options().SetDisconnectedMode(disconnectedMode);
    return made;
  }

  TTestServer& Server() { return provider.Server(); }

  TTestScenarioProvider provider;
};

// One sequence of calls on a connection's default transaction, and the state it leaves.
//   S StartTransaction   + CountedStart   c CountedCommit(true)   p CountedCommit(false)
//   - CountedEnd         C Commit         R Rollback
struct TCountedUseCase {
  // Read from left to right, one character per call. "++pc" is two counted starts, a commit that
  // is only noted, then a commit that is carried out.
  const char* calls;
  bool disconnectedMode;
  bool implicitCommit;
  // An explicit start counts as a use too: "S+" leaves 2, and "Sc" leaves 1.
  Integer useCount;
  bool startedExplicitly;
  // Commits asked for but not sent to the server. In "+p" the count goes to 1; in "++pc" the later
  // commit reaches the server and brings it back to 0.
  Integer pendingCommits;
  bool active;
  // Differs from active only where a transaction has ended on an ordinary connection, which stays
  // open; a disconnected-mode connection closes with its transaction.
  bool connected;
  // Server calls: commits, commits retaining, rollbacks.
  Integer commits;
  // A commit made while other uses remain goes out in this form, so the transaction stays active:
  // "++c" gives one retaining commit, no plain one, and a use count still at 2.
  Integer retainingCommits;
  Integer rollbacks;
};

// The rows pin down when a commit ends the transaction. With "+c" the single use is the last one,
// so a plain commit is sent and the count falls to 0. With "S+c" the explicit start is still in
// force, so the commit retains and both uses stay. Without implicit commit the same calls send
// nothing and leave one commit pending. An explicit Commit or Rollback drops the count to 0
// whatever it was, as "++R" shows.
TEST_F(DATransactionTest, CountedUseFollowsItsStateMachine) {
  const std::vector<TCountedUseCase> cases = {
      // calls  DM     implicit use explicit pending active connected  C  CR R
      {"+", false, true, 1, false, 0, true, true, 0, 0, 0},
      {"++", false, true, 2, false, 0, true, true, 0, 0, 0},
      {"S+", false, true, 2, true, 0, true, true, 0, 0, 0},
      {"+c", false, true, 0, false, 0, false, true, 1, 0, 0},
      {"++c", false, true, 2, false, 0, true, true, 0, 1, 0},
      {"++pc", false, true, 2, false, 0, true, true, 0, 1, 0},
      {"S+c", false, true, 2, true, 0, true, true, 0, 1, 0},
      {"S+c", false, false, 2, true, 1, true, true, 0, 0, 0},
      {"Sc", false, false, 1, true, 1, true, true, 0, 0, 0},
      {"+p", false, true, 1, false, 1, true, true, 0, 0, 0},
      {"++p-", false, true, 1, false, 1, true, true, 0, 0, 0},
      {"+-", false, true, 1, false, 0, true, true, 0, 0, 0},
      {"SC", false, true, 0, false, 0, false, true, 1, 0, 0},
      {"++R", false, true, 0, false, 0, false, true, 0, 0, 1},
      // On disconnected-mode connections the last use ends the transaction, unless a commit is
      // pending, and the connection closes with it.
      {"+", true, true, 1, false, 0, true, true, 0, 0, 0},
      {"+-", true, true, 0, false, 0, false, false, 0, 0, 1},
      {"++--", true, true, 0, false, 0, false, false, 0, 0, 1},
      {"+p-", true, true, 0, false, 1, true, true, 0, 0, 0},
      {"+c-", true, true, 0, false, 0, false, false, 1, 0, 0},
      {"S+-", true, true, 1, true, 0, true, true, 0, 0, 0},
  };
  // A fresh connection is made for each row, so use counts and pending commits start from zero;
  // the server and its call counters carry on from row to row.
  for (const TCountedUseCase& row : cases) {
    SCOPED_TRACE(std::string(row.calls) + (row.disconnectedMode ? " disconnected mode" : "") +
                 (row.implicitCommit ? "" : " no implicit commit"));
    // Baselines for the differences checked below. They are read after the previous row's
    // connection is gone, so server calls made while it was destroyed do not count against this
    // row.
    const Integer commits = Server().CallCount("Commit");
    const Integer retainingCommits = Server().CallCount("CommitRetaining");
    const Integer rollbacks = Server().CallCount("Rollback");
    auto connection = MakeConnection(row.disconnectedMode);
    // A disconnected-mode connection is left closed here, so that a connected result can come only
    // from the transaction's own start.
    if (!row.disconnectedMode) connection->Open();
    auto& transaction = static_cast<TScenarioTransaction&>(*connection->DefaultTransaction());
    // Set before the first call runs, since the commit letters depend on it: the two "S+c" rows
    // differ in this flag alone and end with a retaining commit or a pending one.
    transaction.ImplicitCommit = row.implicitCommit;
    // The switch has no default, so a letter without a case is skipped silently. A new operation
    // needs a case here as well as an entry in the legend above the struct.
    for (const char* call = row.calls; *call; ++call) {
      switch (*call) {
        case 'S': transaction.StartTransaction(); break;
        case '+': transaction.CountedStart(); break;
        case 'c': transaction.CountedCommit(true); break;
        case 'p': transaction.CountedCommit(false); break;
        case '-': transaction.CountedEnd(); break;
        case 'C': transaction.Commit(); break;
        case 'R': transaction.Rollback(); break;
      }
    }
    EXPECT_EQ(transaction.UseCount(), row.useCount);
    EXPECT_EQ(transaction.StartedExplicitly(), row.startedExplicitly);
    EXPECT_EQ(transaction.PendingCommits(), row.pendingCommits);
    EXPECT_EQ(transaction.Active(), row.active);
    // Expected to match the connection's mode in every row, including those where the transaction
    // has ended and the connection is closed again.
    EXPECT_EQ(transaction.AllDisconnectedMode(), row.disconnectedMode);
    EXPECT_EQ(connection->Connected(), row.connected);
    EXPECT_EQ(Server().CallCount("Commit") - commits, row.commits);
    EXPECT_EQ(Server().CallCount("CommitRetaining") - retainingCommits, row.retainingCommits);
    EXPECT_EQ(Server().CallCount("Rollback") - rollbacks, row.rollbacks);
  }
}

// The order of AddConnection matters: the first connection has to be reached before the refusal
// for there to be a use to give back. The error comes through unchanged, and afterwards neither
// connection is held or counted.
TEST_F(DATransactionTest, WhenTheSecondDisconnectedConnectionFailsTheFirstGetsItsUseBack) {
  TTestServer other("other");
  auto first = MakeConnection(true);
  auto second = MakeConnection(true);
  second->SetServer("other");
  // One refusal: it is spent on the first start, which lets the second start further down reach
  // both servers.
  other.RefuseConnects(1);
  TScenarioTransaction transaction(nullptr, provider);
  transaction.AddConnection(first.get());
  transaction.AddConnection(second.get());

  EXPECT_EQ(RaisedMessage([&] { transaction.StartTransaction(); }), "could not connect to server \"other\"");
  EXPECT_FALSE(first->Connected());
  EXPECT_EQ(first->ConnectCount(), 0);
  EXPECT_FALSE(second->Connected());
  EXPECT_FALSE(transaction.Active());
  EXPECT_FALSE(transaction.HoldsConnections());

  // Both reachable: both connected by the start, both closed by the commit.
  transaction.StartTransaction();
  EXPECT_TRUE(first->Connected());
  EXPECT_TRUE(second->Connected());
  EXPECT_TRUE(transaction.AllDisconnectedMode());
  transaction.Commit();
  EXPECT_FALSE(first->Connected());
  EXPECT_FALSE(second->Connected());
}

// Mixes an open connection with one in disconnected mode. The same transaction object is started
// and ended twice, so a use left behind by the commit would show up in the counts of the rollback
// pass.
TEST_F(DATransactionTest, AnEndingTransactionGivesBackOnlyTheUsesItTook) {
  auto open = MakeConnection(false);
  auto disconnected = MakeConnection(true);
  open->Open();
  // A second use on top of the one from Open, giving the count of 2 that must survive both ends.
  open->CountedConnect();
  TScenarioTransaction transaction(nullptr, provider);
  transaction.AddConnection(open.get());
  transaction.AddConnection(disconnected.get());
  for (const char* end : {"Commit", "Rollback"}) {
    SCOPED_TRACE(end);
    transaction.StartTransaction();
    // Still 2 while the transaction is running: it takes no use of a connection that is outside
    // disconnected mode. The other connection goes from 0 to 1, and that one use is what the end
    // returns.
    EXPECT_EQ(open->ConnectCount(), 2);
    EXPECT_EQ(disconnected->ConnectCount(), 1);
    if (std::string(end) == "Commit")
      transaction.Commit();
    else
      transaction.Rollback();
    // The open connection's two users are still there; the disconnected one closed.
    EXPECT_EQ(open->ConnectCount(), 2);
    EXPECT_EQ(disconnected->ConnectCount(), 0);
    EXPECT_FALSE(disconnected->Connected());
  }
}

TEST_F(DATransactionTest, SettingsThatAnActiveTransactionCannotChangeRaiseAndKeepTheirValue) {
  auto connection = MakeConnection();
  connection->Open();
  TDATransaction& transaction = *connection->DefaultTransaction();
  // Both settings are made before the start and are read from the server's transaction after it,
  // which shows that they are handed over.
  transaction.SetIsolationLevel(ilRepeatableRead);
  transaction.SetReadOnly(true);
  connection->StartTransaction();
  auto& server = static_cast<TTestTransaction&>(*transaction.ServerTransaction());
  EXPECT_EQ(server.IsolationLevel(), ilRepeatableRead);
  EXPECT_TRUE(server.ReadOnly());

  const char* active = "Can't perform operation on active transaction";
  EXPECT_EQ(RaisedMessage([&] { transaction.SetIsolationLevel(ilIsolated); }), active);
  EXPECT_EQ(transaction.IsolationLevel(), ilRepeatableRead);
  EXPECT_EQ(RaisedMessage([&] { transaction.SetReadOnly(false); }), active);
  EXPECT_TRUE(transaction.ReadOnly());
  EXPECT_EQ(RaisedMessage([&] { transaction.SetTransactionType(ttMTS); }), active);
  EXPECT_EQ(transaction.TransactionType(), ttNative);
  // The refused change did not reach the server's transaction either, so the component and the
  // server still agree.
  EXPECT_EQ(server.IsolationLevel(), ilRepeatableRead);

  connection->Rollback();
  transaction.SetIsolationLevel(ilReadUnCommitted);
  // No new start is needed: once the transaction has ended, the setter passes the level to the
  // existing server transaction, the one the reference was taken from while it was active.
  EXPECT_EQ(server.IsolationLevel(), ilReadUnCommitted);
}

// Uses a separate transaction in place of the connection's default one, so it can be destroyed
// while the connection lives on and can be inspected.
TEST_F(DATransactionTest, DestroyingAnActiveTransactionEndsItWithItsDefaultCloseAction) {
  auto connection = MakeConnection(true);
  for (TCRTransactionAction action : {taRollback, taCommit}) {
    SCOPED_TRACE(action == taRollback ? "rollback" : "commit");
    const Integer commits = Server().CallCount("Commit");
    const Integer rollbacks = Server().CallCount("Rollback");
    auto transaction = std::make_unique<TScenarioTransaction>(nullptr, provider);
    transaction->SetDefaultConnection(connection.get());
    transaction->SetDefaultCloseAction(action);
    transaction->StartTransaction();
    EXPECT_TRUE(connection->Connected());
    // The destructor has to end the transaction, take it off the connection's list and return its
    // use. The same connection serves the second pass, so anything left behind would disturb it.
    transaction.reset();
    EXPECT_EQ(Server().CallCount("Rollback") - rollbacks, action == taRollback ? 1 : 0);
    EXPECT_EQ(Server().CallCount("Commit") - commits, action == taCommit ? 1 : 0);
    // What remains is the connection's own default transaction.
    EXPECT_EQ(connection->Transactions().Count(), 1);
    // Its use of the disconnected-mode connection went with it.
    EXPECT_FALSE(connection->Connected());
  }
}

TEST_F(DATransactionTest, EndingATransactionThatIsNotActiveRaisesAndTouchesNothing) {
  auto connection = MakeConnection(true);
  TDATransaction& transaction = *connection->DefaultTransaction();
  // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
  for (const auto& end : {std::function<void()>([&] { transaction.Commit(); }),
                          std::function<void()>([&] { transaction.Rollback(); }),
                          std::function<void()>([&] { transaction.CommitRetaining(); })}) {
    EXPECT_EQ(RaisedMessage(end), "Can't perform operation on inactive transaction");
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->ConnectCount(), 0);
    // An absolute count, with no baseline: the check comes before anything in this test connects,
    // so the refusal must happen before the connection is touched.
    EXPECT_EQ(Server().CallCount("Connect"), 0);
  }
}

TEST_F(DATransactionTest, OneTransactionAtATimeOnAConnectionWithoutMultipleTransactions) {
  auto connection = MakeConnection();
  connection->Open();
  TScenarioTransaction other(nullptr, provider);
  other.SetDefaultConnection(connection.get());
  connection->StartTransaction();
  // The refusal is tied to the connection being in use by another transaction, not to the state of
  // this one: the same call succeeds after the commit below.
  EXPECT_EQ(RaisedMessage([&] { other.StartTransaction(); }), "Multiple transactions are not supported by the database");
  // The failed start must not displace the transaction that is already running.
  EXPECT_EQ(connection->UsedTransaction(), connection->DefaultTransaction());
  connection->Commit();
  other.StartTransaction();
  EXPECT_EQ(connection->UsedTransaction(), &other);
  other.Rollback();
}

TEST_F(DATransactionTest, SavepointsNeedConnectedConnectionsAndTakeNoUse) {
  auto connection = MakeConnection(true);
  EXPECT_EQ(RaisedMessage([&] { connection->Savepoint("a"); }), "One of the connections in the transaction is not active");
  connection->StartTransaction();
  // Taken after the start, so it already includes the transaction's own use. The three savepoint
  // calls must leave it as it is.
  const Integer count = connection->ConnectCount();
  connection->Savepoint("a");
  connection->RollbackToSavepoint("a");
  connection->ReleaseSavepoint("a");
  EXPECT_EQ(connection->ConnectCount(), count);
  auto& server = static_cast<TTestTransaction&>(*connection->DefaultTransaction()->ServerTransaction());
  EXPECT_THAT(server.Log().Texts("Savepoint"), ElementsAre("Savepoint(a)"));
  EXPECT_THAT(server.Log().Texts("RollbackToSavepoint"), ElementsAre("RollbackToSavepoint(a)"));
  EXPECT_THAT(server.Log().Texts("ReleaseSavepoint"), ElementsAre("ReleaseSavepoint(a)"));
  connection->Commit();
}

// Here the connection itself succeeds and the server refuses the start, so the use has already
// been taken when the error arrives and has to be undone.
TEST_F(DATransactionTest, AFailedStartGivesBackTheUsesItTook) {
  auto connection = MakeConnection(true);
  // The number is the position of the failing call in the server's count, so the first start fails
  // and the second, below, goes through.
  Server().FailOn("StartTransaction", 1, ETestServerError(9, "start refused"));
  TDATransaction& transaction = *connection->DefaultTransaction();
  EXPECT_EQ(RaisedMessage([&] { transaction.CountedStart(); }), "start refused");
  EXPECT_EQ(transaction.UseCount(), 0);
  EXPECT_FALSE(transaction.HoldsConnections());
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);

  transaction.CountedStart();
  EXPECT_EQ(transaction.UseCount(), 1);
  // The last use ends the transaction with nothing pending, which closes the connection, as in the
  // "+-" row for disconnected mode.
  transaction.CountedEnd();
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DATransactionTest, TheEventsFollowEachEnd) {
  auto connection = MakeConnection();
  connection->Open();
  std::vector<std::string> fired;
  // Holds a reference to the list, so the handlers and the final check see the same strings.
  struct TProbe {
    std::vector<std::string>& fired;
    void Start(TObject*) { fired.push_back("OnStart"); }
    void Commit(TObject*) { fired.push_back("OnCommit"); }
    void Rollback(TObject*) { fired.push_back("OnRollback"); }
  } probe{fired};
  TDATransaction& transaction = *connection->DefaultTransaction();
  transaction.OnStart = TNotifyEvent(&probe, &TProbe::Start);
  transaction.OnCommit = TNotifyEvent(&probe, &TProbe::Commit);
  transaction.OnRollback = TNotifyEvent(&probe, &TProbe::Rollback);
  transaction.StartTransaction();
  // This call and the Commit after it yield a single OnCommit between them.
  transaction.CommitRetaining();
  transaction.Commit();
  transaction.StartTransaction();
  transaction.Rollback();
  // Calls are counted from the start of the test and one Commit has already run, so the target is
  // the current count plus one: call 2.
  Server().FailOn("Commit", Server().CallCount("Commit") + 1, ETestServerError(3, "commit refused"));
  transaction.StartTransaction();
  EXPECT_EQ(RaisedMessage([&] { transaction.Commit(); }), "commit refused");
  // A refused commit leaves the transaction active and adds no OnCommit, so the list ends with the
  // OnStart before it.
  EXPECT_TRUE(transaction.Active());
  EXPECT_THAT(fired, ElementsAre("OnStart", "OnCommit", "OnStart", "OnRollback", "OnStart"));
  // Ends the transaction while the probe and the list still exist. The connection is declared
  // before them and outlives them, so an end left to its destruction could call a handler on a
  // destroyed probe.
  transaction.Rollback();
}

}  // namespace
}  // namespace tervane::testing
