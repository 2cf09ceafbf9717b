// Error handling and failover of the connection component over the test provider: what a lost
// connection leads to for each combination of local failover, interrupted operation, active
// transaction and OnConnectionLost's answer, and the bookkeeping around a reconnect.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/access/common/FailOver.h"
#include "data/access/components/DAConnection.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/TestProviderScenario.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

class DAConnectionFailOverTest : public ::testing::Test {
 protected:
  DAConnectionFailOverTest() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    events.Attach(*connection);
  }

  TTestServer& Server() { return provider.Server(); }

  // Runs a statement on the server and names what left it: "EFailOver(<cause>)", "EAbort", the
  // server error's message, or "(no exception)".
  std::string RunStatement(TComponent* component = nullptr) {
    try {
      provider.RunStatement(*connection, component);
    } catch (const EFailOver& failOver) {
      return "EFailOver(" + std::to_string(failOver.ConnLostCause()) + ")";
    } catch (const EAbort&) {
      return "EAbort";
    } catch (const Exception& error) {
      return error.Message();
    }
    return "(no exception)";
  }

  TTestScenarioProvider provider;
  TConnectionEventLog events;
  std::unique_ptr<TScenarioConnection> connection;
};

constexpr const char* kLost = "server closed the connection unexpectedly";

struct TDecisionCase {
  bool localFailover;
  // The operation in progress when the connection is lost; clUnknown: none pushed.
  TConnLostCause cause;
  bool allowFailOver;
  bool activeTransaction;
  // OnConnectionLost's answer; unset: it keeps the proposed mode.
  std::optional<TRetryMode> retryMode;
  // What leaves the statement, the events in order, and whether the connection is open after.
  const char* raised;
  std::vector<std::string> fired;
  bool connected;
};

TEST_F(DAConnectionFailOverTest, ALostConnectionIsReconnectedRepeatedOrClosedAsTheTableSays) {
  using Events = std::vector<std::string>;
  const Events closed = {"OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"};
  const std::vector<TDecisionCase> cases = {
      // Without local failover a lost connection is closed, whatever the operation or the answer.
      {false, clExecute, true, false, std::nullopt, kLost, closed, false},
      {false, clOpen, true, false, rmReconnectExecute, kLost, closed, false},
      // An execute is not repeated unless OnConnectionLost asks.
      {true, clExecute, true, false, std::nullopt, kLost, {"OnConnectionLost(1)", "OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"}, false},
      {true, clExecute, true, false, rmReconnect, kLost, {"OnConnectionLost(1)", "OnError(fatal)", "AfterConnect"}, true},
      {true, clExecute, true, false, rmReconnectExecute, "EFailOver(1)", {"OnConnectionLost(1)", "AfterConnect"}, true},
      // Other operations are repeated unless OnConnectionLost refuses.
      {true, clOpen, true, false, std::nullopt, "EFailOver(2)", {"OnConnectionLost(2)", "AfterConnect"}, true},
      {true, clOpen, true, false, rmRaise, kLost, {"OnConnectionLost(2)", "OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"}, false},
      {true, clOpen, true, false, rmReconnect, kLost, {"OnConnectionLost(2)", "OnError(fatal)", "AfterConnect"}, true},
      {true, clRefresh, true, false, std::nullopt, "EFailOver(3)", {"OnConnectionLost(3)", "AfterConnect"}, true},
      {true, clApply, true, false, std::nullopt, "EFailOver(4)", {"OnConnectionLost(4)", "AfterConnect"}, true},
      {true, clServiceQuery, true, false, std::nullopt, "EFailOver(5)", {"OnConnectionLost(5)", "AfterConnect"}, true},
      // An operation pushed as not repeatable, or none at all: reconnect only when asked, never repeat.
      {true, clOpen, false, false, std::nullopt, kLost, {"OnConnectionLost(0)", "OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"}, false},
      {true, clUnknown, true, false, std::nullopt, kLost, {"OnConnectionLost(0)", "OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"}, false},
      {true, clUnknown, true, false, rmReconnectExecute, kLost, {"OnConnectionLost(0)", "OnError(fatal)", "AfterConnect"}, true},
      // A transaction that cannot be restored forbids the reconnect, except for the updates of
      // several datasets, which restart their transactions themselves.
      {true, clOpen, true, true, rmReconnectExecute, kLost, closed, false},
      {true, clExecute, true, true, rmReconnectExecute, kLost, closed, false},
      {true, clServiceQuery, true, true, std::nullopt, kLost, closed, false},
      {true, clConnectionApply, true, true, std::nullopt, "EFailOver(7)", {"OnConnectionLost(7)", "AfterConnect"}, true},
  };
  for (const TDecisionCase& row : cases) {
    SCOPED_TRACE(std::string("failover ") + (row.localFailover ? "on" : "off") + ", cause " +
                 std::to_string(row.cause) + (row.allowFailOver ? "" : " (not repeatable)") +
                 (row.activeTransaction ? ", in a transaction" : "") + ", mode " +
                 (row.retryMode ? std::to_string(*row.retryMode) : "kept"));
    TConnectionEventLog rowEvents;
    TScenarioConnection rowConnection(nullptr, provider);
    rowConnection.SetLoginPrompt(false);
    provider.Configure(rowConnection);
    rowEvents.Attach(rowConnection);
    rowEvents.retryMode = row.retryMode;
    rowConnection.Options().SetLocalFailover(row.localFailover);
    rowConnection.Open();
    if (row.activeTransaction) rowConnection.StartTransaction();
    const Integer connects = Server().CallCount("Connect");
    if (row.cause != clUnknown) rowConnection.PushOperation(row.cause, row.allowFailOver);
    rowEvents.Take();

    provider.LoseConnection(rowConnection);
    std::string raised;
    try {
      provider.RunStatement(rowConnection, nullptr);
      raised = "(no exception)";
    } catch (const EFailOver& failOver) {
      raised = "EFailOver(" + std::to_string(failOver.ConnLostCause()) + ")";
    } catch (const Exception& error) {
      raised = error.Message();
    }
    if (row.cause != clUnknown) rowConnection.PopOperation();

    EXPECT_EQ(raised, row.raised);
    EXPECT_EQ(rowEvents.Take(), row.fired);
    EXPECT_EQ(rowConnection.Connected(), row.connected);
    EXPECT_EQ(Server().CallCount("Connect") - connects, row.connected ? 1 : 0) << "reconnects";
    EXPECT_FALSE(rowConnection.InTransaction());
    EXPECT_EQ(rowConnection.Operations().Count(), 0);
  }
}

TEST_F(DAConnectionFailOverTest, ALostFirstConnectIsNeverRetriedButALostReconnectIs) {
  connection->Options().SetLocalFailover(true);
  connection->Options().SetDisconnectedMode(true);
  Server().RefuseConnects(1);
  EXPECT_EQ(RaisedMessage([&] { connection->CountedConnect(); }), "could not connect to server \"scenario\"");
  EXPECT_THAT(events.Take(), ElementsAre("BeforeConnect", "OnError(fatal)"));
  EXPECT_EQ(Server().CallCount("Connect"), 1);
  EXPECT_FALSE(connection->Connected());

  // Disconnected mode closed the connection after its first use: reopening is a reconnect.
  connection->CountedConnect();
  connection->CountedDisconnect();
  EXPECT_FALSE(connection->Connected());
  events.Take();
  Server().LoseConnectionOn("Connect", Server().CallCount("Connect") + 1);
  connection->CountedConnect();
  EXPECT_THAT(events.Take(), ElementsAre("BeforeConnect", "OnConnectionLost(8)", "AfterConnect"));
  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 1);
}

TEST_F(DAConnectionFailOverTest, TheOperationStackGrowsByFiftyAndOnlyWithLocalFailover) {
  EXPECT_EQ(connection->PushOperation(clOpen, true), 0);
  EXPECT_EQ(connection->Operations().Count(), 0);
  EXPECT_EQ(connection->DetectConnLostCause(nullptr), clUnknown);

  connection->Options().SetLocalFailover(true);
  std::vector<Integer> capacities;
  for (Integer i = 0; i < 120; ++i) {
    EXPECT_EQ(connection->PushOperation(i % 2 ? clExecute : clApply, true), i);
    if (i == 0 || i == 50 || i == 100) capacities.push_back(connection->Operations().Capacity());
  }
  EXPECT_THAT(capacities, ElementsAre(50, 100, 150));
  EXPECT_EQ(connection->Operations().Count(), 120);
  EXPECT_EQ(connection->DetectConnLostCause(nullptr), clApply);
  for (Integer i = 0; i < 120; ++i) connection->PopOperation();
  EXPECT_EQ(connection->Operations().Count(), 0);
}

TEST_F(DAConnectionFailOverTest, TheInterruptedOperationIsTheLargestCauseBelowAFirstConnect) {
  struct TCase {
    std::vector<TFailOverOperation> stack;
    bool promptAllowed;
    TConnLostCause cause;
  };
  const std::vector<TCase> cases = {
      {{{clOpen, true}, {clExecute, true}}, true, clOpen},
      {{{clExecute, true}, {clOpen, false}}, true, clUnknown},
      {{{clOpen, false}, {clRefresh, true}}, true, clRefresh},
      {{{clConnect, true}, {clOpen, true}}, true, clUnknown},
      {{{clConnect, true}, {clOpen, true}}, false, clConnect},
      // Below a connect the walk stops: an outer operation plays no part.
      {{{clConnectionApply, true}, {clConnect, true}}, false, clConnect},
  };
  connection->Options().SetLocalFailover(true);
  connection->Options().SetDisconnectedMode(true);
  // The rows that need a reconnect come last: once disconnected mode closed the connection, the
  // next connect is one.
  for (const TCase& row : cases) {
    if (!row.promptAllowed && connection->PromptAllowed()) {
      connection->CountedConnect();
      connection->CountedDisconnect();
    }
    ASSERT_EQ(connection->PromptAllowed(), row.promptAllowed);
    for (const TFailOverOperation& operation : row.stack) connection->PushOperation(operation.Cause, operation.AllowFailOver);
    EXPECT_EQ(connection->DetectConnLostCause(nullptr), row.cause);
    for (std::size_t i = 0; i < row.stack.size(); ++i) connection->PopOperation();
  }
}

// The statement's use ended when it failed; the reconnect that repeats it counts one use for it,
// once, however many entries the stack holds and however many attempts the reconnect takes.
TEST_F(DAConnectionFailOverTest, AReconnectThatRepeatsAStatementCountsItsUseOnce) {
  connection->Options().SetLocalFailover(true);
  connection->Options().SetDisconnectedMode(true);
  events.retryMode = rmReconnectExecute;
  TStatementClient statement(nullptr, connection.get());
  connection->CountedConnect();
  // An outer operation of the same kind, as a dataset that executes through its statement.
  connection->PushOperation(clExecute, true);
  Server().RefuseConnects(1);
  provider.LoseConnection(*connection);
  events.Take();

  EXPECT_EQ(statement.Execute(), 2);
  EXPECT_THAT(events.Take(), ElementsAre("OnConnectionLost(1)", "OnConnectionLost(1)", "AfterConnect"));
  connection->PopOperation();
  EXPECT_EQ(connection->ConnectCount(), 1);
  connection->CountedDisconnect();
  EXPECT_FALSE(connection->Connected()) << "disconnected mode closes once the count is back at 0";
}

TEST_F(DAConnectionFailOverTest, AServerThatStaysAwayEndsTheRetriesAndTheError) {
  connection->Options().SetLocalFailover(true);
  connection->Open();
  connection->PushOperation(clOpen, true);
  provider.LoseConnection(*connection);
  Server().RefuseConnects(100);
  events.Take();
  EXPECT_EQ(RunStatement(), kLost);
  connection->PopOperation();
  EXPECT_THAT(events.Take(), ElementsAre("OnConnectionLost(2)", "OnConnectionLost(2)", "OnConnectionLost(2)",
                                         "BeforeDisconnect", "AfterDisconnect"));
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DAConnectionFailOverTest, OnErrorThatClearsFailKeepsTheErrorFromTheCaller) {
  events.clearFail = true;
  connection->Open();
  Server().FailOn("Execute", 1, ETestServerError(5, "duplicate key"));
  EXPECT_EQ(RunStatement(), "EAbort");
  EXPECT_TRUE(connection->Connected());

  // A fatal one is not raised either, but the connection is closed.
  provider.LoseConnection(*connection);
  EXPECT_EQ(RunStatement(), "EAbort");
  EXPECT_FALSE(connection->Connected());
  EXPECT_THAT(events.Take(), ElementsAre("BeforeConnect", "AfterConnect", "OnError(not fatal)", "OnError(fatal)",
                                         "BeforeDisconnect", "AfterDisconnect"));
}

// What a reconnect would lose: an open cursor with rows still to fetch, a prepared statement.
TEST_F(DAConnectionFailOverTest, OpenCursorsAndPreparedStatementsForbidTheReconnect) {
  struct TCase {
    const char* name;
    std::function<void(TDataSetClient&, TStatementClient&)> set;
    bool reconnects;
  };
  const std::vector<TCase> cases = {
      {"nothing open", [](TDataSetClient&, TStatementClient&) {}, true},
      {"an open cursor with rows to fetch", [](TDataSetClient& d, TStatementClient&) { d.OpenWithRows(3); }, false},
      {"an open cursor fetched to the end",
       [](TDataSetClient& d, TStatementClient&) {
         d.OpenWithRows(3);
         d.fetched = true;
       },
       true},
      {"an open cursor fetching everything",
       [](TDataSetClient& d, TStatementClient&) {
         d.OpenWithRows(3);
         d.fetchAll = true;
       },
       true},
      {"a prepared dataset", [](TDataSetClient& d, TStatementClient&) { d.prepared = true; }, false},
      {"a prepared statement", [](TDataSetClient&, TStatementClient& s) { s.commandPrepared = true; }, false},
  };
  connection->Options().SetLocalFailover(true);
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TDataSetClient dataSet(nullptr, connection.get());
    TStatementClient statement(nullptr, connection.get());
    connection->Open();
    row.set(dataSet, statement);
    connection->PushOperation(clOpen, true);
    provider.LoseConnection(*connection);
    EXPECT_EQ(RunStatement(), row.reconnects ? "EFailOver(2)" : kLost);
    connection->PopOperation();
    EXPECT_EQ(connection->Connected(), row.reconnects);
  }
}

// A refresh reads its rows again, so the cursor of the dataset whose refresh failed does not hold
// the reconnect back; another dataset's cursor does, and so does its own on any other operation.
TEST_F(DAConnectionFailOverTest, ARefreshingDataSetsOwnCursorDoesNotForbidTheReconnect) {
  struct TCase {
    const char* name;
    TConnLostCause cause;
    bool erringIsOpen;
    const char* raised;
  };
  const TCase cases[] = {
      {"a refresh, its own cursor open", clRefresh, true, "EFailOver(3)"},
      {"a refresh, another dataset's cursor open", clRefresh, false, kLost},
      {"an open, its own cursor open", clOpen, true, kLost},
  };
  connection->Options().SetLocalFailover(true);
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TDataSetClient erring(nullptr, connection.get());
    TDataSetClient other(nullptr, connection.get());
    connection->Open();
    (row.erringIsOpen ? erring : other).OpenWithRows(3);
    connection->PushOperation(row.cause, true);
    provider.LoseConnection(*connection);
    EXPECT_EQ(RunStatement(&erring), row.raised);
    connection->PopOperation();
    EXPECT_EQ(connection->Connected(), row.raised != std::string(kLost));
  }
}

TEST_F(DAConnectionFailOverTest, TheTransactionsAreResetAfterTheLossAndRestartedAfterTheReconnect) {
  connection->Options().SetLocalFailover(true);
  TDataSetClient dataSet(nullptr, connection.get());
  TStatementClient statement(nullptr, connection.get());
  TStatementClient other(nullptr, connection.get());
  connection->Open();
  TDATransaction& transaction = *connection->DefaultTransaction();
  dataSet.transaction = &transaction;
  statement.transaction = &transaction;
  // Applying the updates of several datasets pushes its operation, then starts its transaction.
  connection->PushOperation(clConnectionApply, connection->IsFailOverAllowed());
  transaction.CountedStart();
  dataSet.log.clear();
  statement.log.clear();
  other.log.clear();
  provider.LoseConnection(*connection);

  EXPECT_EQ(RunStatement(), "EFailOver(7)");
  connection->PopOperation();
  EXPECT_FALSE(transaction.Active());
  EXPECT_EQ(transaction.UseCount(), 0);
  EXPECT_EQ(transaction.SavedUseCount(), 0) << "the test provider's transaction cannot be restored";
  EXPECT_THAT(dataSet.log, ElementsAre("ForceUnprepare"));
  EXPECT_THAT(statement.log, ElementsAre("Disconnect"));
  EXPECT_THAT(other.log, ElementsAre()) << "it runs in no transaction of this connection";
  connection->RestartTransactions();
  EXPECT_FALSE(transaction.Active());
  EXPECT_TRUE(connection->Connected());
}

TEST_F(DAConnectionFailOverTest, AStartLostOnTheWayIsStartedAgainAfterTheReconnect) {
  connection->Options().SetLocalFailover(true);
  connection->Open();
  Server().LoseConnectionOn("StartTransaction", 1);
  events.Take();
  connection->StartTransaction();
  EXPECT_TRUE(connection->InTransaction());
  EXPECT_EQ(Server().CallCount("StartTransaction"), 2);
  EXPECT_THAT(events.Take(), ElementsAre("OnConnectionLost(6)", "AfterConnect"));
  EXPECT_EQ(connection->DefaultTransaction()->UseCount(), 1);
  connection->Commit();
}

// A server that takes every reconnect and drops the connection again at each start: the start is
// repeated a bounded number of times, then the lost connection's error reaches the caller.
TEST_F(DAConnectionFailOverTest, AStartLostAgainAfterEveryReconnectEndsInTheError) {
  connection->Options().SetLocalFailover(true);
  connection->Open();
  for (Integer nth = 1; nth <= 20; ++nth) Server().LoseConnectionOn("StartTransaction", nth);
  EXPECT_THAT(RaisedMessage([&] { connection->StartTransaction(); }), ::testing::HasSubstr(kLost));
  EXPECT_EQ(Server().CallCount("StartTransaction"), MaxFailOverRepeats + 1);
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_EQ(connection->DefaultTransaction()->UseCount(), 0);
}

}  // namespace
}  // namespace tervane::testing
