/*
 * Exercises the server connection apart from any component, with most of the weight on
 * ProcessError, the one place where a server error is swallowed, raised or answered with a
 * reconnection. TScriptedHandler plays the component: it answers each OnError call from a list and
 * traces the calls, so a test can compare the whole sequence. A reconnection followed by
 * re-execution leaves as EFailOver, which tells the code above to repeat its operation. The
 * remaining tests cover connecting, lazily made helpers, copying, properties, and returning a
 * connection to its pool.
 */
#include "data/access/server/ServerConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/access/server/ConnectionPool.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "data/access/transport/IOHandler.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Clock.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// A transport handler that is only stored and compared.
class TNullIOHandler : public TCRIOHandler {
 public:
  TNullIOHandler() : TCRIOHandler(nullptr) {}
  TCRIOHandle Connect(const AnsiString&, Integer, const AnsiString&, const AnsiString&, const AnsiString&) override {
    return nullptr;
  }
};

// What the connection component's error handler answers on one call.
struct THandlerAnswer {
  // Asks for a disconnect and a new connect; the handler is asked again if that connect fails.
  bool reconnect;
  // Matters after a successful reconnection: true ends in EFailOver, false just ends the
  // processing.
  bool reexecute;
  // Tells the caller of ProcessError whether the error is still to be raised.
  bool fail;
  // Travels in EFailOver to the code that repeats the operation.
  TConnLostCause cause;
};

// An error handler scripted per call (the last answer repeats), with the reconnect handlers of a
// connection component; it traces what it was called with.
class TScriptedHandler {
 public:
  // The list may be empty only if Install is not called, because HandleError needs at least one
  // answer to choose from.
  TScriptedHandler(TCRConnection& connection, std::vector<THandlerAnswer> answers)
      : connection_(connection), answers_(std::move(answers)) {}

  // The connection then calls back into this object, so the handler has to exist for as long as
  // errors can be raised on the connection.
  void Install() {
    connection_.OnError = TConnectionErrorProc(this, &TScriptedHandler::HandleError);
    connection_.OnReconnectSuccess = TConnectionEvent(this, &TScriptedHandler::ReconnectSuccess);
    connection_.OnReconnectError = TConnectionEvent(this, &TScriptedHandler::ReconnectError);
  }

  std::vector<AnsiString> trace;
  // Run inside the handler's first call, when set.
  std::function<void()> duringFirstCall;
  // Simulates an AfterConnect event that raises after the session itself was opened.
  bool reconnectSuccessRaises = false;

 private:
  void HandleError(EDAError& /*error*/, bool& fail, bool& reconnect, bool& reexecute, Integer retryCount,
                   TConnLostCause& cause) {
    // The values are traced before the answer overwrites them, so the trace shows what
    // ProcessError passed in. On a retry that is reconnect 1, preset by ProcessError.
    trace.push_back("OnError(" + std::to_string(retryCount) + ", reconnect " + std::to_string(reconnect) +
                    ", reexecute " + std::to_string(reexecute) + ")");
    // The counter moves before the callback runs, so a nested or later call would not run it
    // again. If the callback raises, no answer is applied.
    if (calls_++ == 0 && duringFirstCall) duringFirstCall();
    // With two answers the calls use indexes 0, 1, 1 and so on: on the third call min(3, 2) - 1 is
    // 1.
    const THandlerAnswer& answer = answers_[std::min(calls_, answers_.size()) - 1];
    reconnect = answer.reconnect;
    reexecute = answer.reexecute;
    fail = answer.fail;
    cause = answer.cause;
  }
  void ReconnectSuccess() {
    // Traced before raising, so a failing handler is still seen in the sequence.
    trace.push_back("OnReconnectSuccess");
    if (reconnectSuccessRaises) throw Exception("AfterConnect failed");
  }
  void ReconnectError() {
    // Records the connected state at the moment of the call, which can differ from the state after
    // ProcessError has ended.
    trace.push_back("OnReconnectError(connected " + std::to_string(connection_.GetConnected()) + ")");
  }

  TCRConnection& connection_;
  std::vector<THandlerAnswer> answers_;
  std::size_t calls_ = 0;
};

// Starts each test with an open session on a scripted server. Tests that need to watch the first
// Connect itself use a plain TEST instead.
class ConnectedTest : public ::testing::Test {
 protected:
  ConnectedTest() {
    connection.SetServer(TTestServer::DefaultName);
    connection.Connect("");
    // Drops the entry of the connect just made, so tests count only reconnections in this log. The
    // server's own call counts are not reset and still include it.
    connection.Log().Clear();
  }

  // Declared before the connection, so it is destroyed after it and is still there when the
  // connection closes.
  TTestServer server;
  TTestConnection connection;
};

// No reconnection, and the error remains to be raised.
constexpr THandlerAnswer kRaise{false, false, true, clUnknown};
// The only difference from kRaise is fail, which marks the error as dealt with.
constexpr THandlerAnswer kSwallow{false, false, false, clUnknown};
// Its cause clOpen is what the tests expect to find in EFailOver.
constexpr THandlerAnswer kReconnectExecute{true, true, false, clOpen};
// Leaves fail true, so the original error is still raised although the connection is back.
constexpr THandlerAnswer kReconnectOnly{true, false, true, clUnknown};
// Used as a second answer, to give up after one failed attempt.
constexpr THandlerAnswer kStopReconnecting{false, false, true, clOpen};

struct TProcessErrorCase {
  const char* name;
  std::vector<THandlerAnswer> answers;  // empty: no handler installed
  // How many of the following connects the server turns down. One makes the first reconnection
  // fail and the second succeed; 1000 is far beyond the bound, so the server acts as dead.
  Integer refusedConnects;
  bool failOver;  // EFailOver leaves ProcessError
  // Compared only when ProcessError returns normally, as fail has no meaning once EFailOver has
  // left.
  bool failAfter;
  std::vector<AnsiString> trace;
  // Attempts made, refused ones included.
  Integer connects;
};

// Each trace lists the handler calls in order. A refused connect leads to another OnError with the
// next retry count and not directly to OnReconnectError, which comes once, when the handler gives
// up or the bound is reached. In the dead server row the handler would go on forever, so the bound
// alone ends it.
const std::vector<TProcessErrorCase> kProcessErrorCases = {
    {"no handler: nothing is retried", {}, 0, false, true, {}, 0},
    {"the handler clears fail", {kSwallow}, 0, false, false, {"OnError(0, reconnect 0, reexecute 0)"}, 0},
    {"the handler lets the error be raised", {kRaise}, 0, false, true, {"OnError(0, reconnect 0, reexecute 0)"}, 0},
    {"reconnect and re-execute: EFailOver after OnReconnectSuccess",
     {kReconnectExecute}, 0, true, false,
     {"OnError(0, reconnect 0, reexecute 0)", "OnReconnectSuccess"}, 1},
    {"reconnect without re-execute ends processing",
     {kReconnectOnly}, 0, false, true,
     {"OnError(0, reconnect 0, reexecute 0)", "OnReconnectSuccess"}, 1},
    {"a failed reconnect calls again with retry 1 and reconnect preset",
     {kReconnectExecute}, 1, true, false,
     {"OnError(0, reconnect 0, reexecute 0)", "OnError(1, reconnect 1, reexecute 0)", "OnReconnectSuccess"}, 2},
    {"the handler stops after a failed reconnect: OnReconnectError once, seeing connected",
     {kReconnectExecute, kStopReconnecting}, 1, false, true,
     {"OnError(0, reconnect 0, reexecute 0)", "OnError(1, reconnect 1, reexecute 0)",
      "OnReconnectError(connected 1)"},
     1},
    {"a dead server: the reconnections stop at the bound and the error is raised",
     {kReconnectExecute}, 1000, false, true,
     {"OnError(0, reconnect 0, reexecute 0)", "OnError(1, reconnect 1, reexecute 0)",
      "OnError(2, reconnect 1, reexecute 0)", "OnReconnectError(connected 1)"},
     TCRConnection::MaxFailedReconnects},
};

class ProcessErrorTest : public ConnectedTest, public ::testing::WithParamInterface<TProcessErrorCase> {};

// Runs one row: the handler is scripted, the server is told how many connects to refuse, and
// ProcessError is called directly, without an operation around it.
TEST_P(ProcessErrorTest, FollowsTheHandler) {
  const TProcessErrorCase& c = GetParam();
  TScriptedHandler handler(connection, c.answers);
  if (!c.answers.empty()) handler.Install();
  server.RefuseConnects(c.refusedConnects);

  ETestServerError error(TTestServer::ConnectionLost, "lost", true);
  // Starts as true, the state in which the error would be raised; only a handler can clear it.
  bool fail = true;
  bool failedOver = false;
  try {
    connection.ProcessError(error, fail);
  } catch (const EFailOver& e) {
    failedOver = true;
    EXPECT_EQ(e.ConnLostCause(), clOpen);
    // EFailOver is a signal and not a message for the user, so its text is empty and the cause
    // carries the information.
    EXPECT_EQ(e.Message(), "");
  }
  EXPECT_EQ(failedOver, c.failOver);
  if (!c.failOver) {
    EXPECT_EQ(fail, c.failAfter);
  }
  EXPECT_THAT(handler.trace, ElementsAreArray(c.trace));
  EXPECT_EQ(connection.Log().Count("Connect"), c.connects);
  // Only the first pass disconnects before reconnecting.
  EXPECT_EQ(connection.Log().Count("Disconnect"), c.connects > 0 ? 1 : 0);
  // Untouched without a reconnection; otherwise connected exactly when the last one succeeded.
  const bool reconnected = !handler.trace.empty() && handler.trace.back() == "OnReconnectSuccess";
  EXPECT_EQ(connection.GetConnected(), c.connects == 0 || reconnected);
}

// The tests are named by index because the descriptive names hold spaces and punctuation, which
// GoogleTest does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessErrorTest, ::testing::ValuesIn(kProcessErrorCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ConnectedTest, AFailingReconnectSuccessHandlerCountsAsAFailedReconnection) {
  // The first answer reconnects, which works on the server, but the success handler raises.
  // ProcessError must then ask again with retry 1 instead of letting that exception out, and the
  // second answer stops it.
  TScriptedHandler handler(connection, {kReconnectExecute, kStopReconnecting});
  handler.Install();
  handler.reconnectSuccessRaises = true;
  ETestServerError error(TTestServer::ConnectionLost, "lost", true);
  bool fail = true;
  EXPECT_NO_THROW(connection.ProcessError(error, fail));
  EXPECT_THAT(handler.trace, ElementsAre("OnError(0, reconnect 0, reexecute 0)", "OnReconnectSuccess",
                                         "OnError(1, reconnect 1, reexecute 0)", "OnReconnectError(connected 1)"));
}

TEST_F(ConnectedTest, AnErrorRaisedWhileTheHandlerRunsIsNotProcessedAgain) {
  TScriptedHandler handler(connection, {kSwallow});
  handler.Install();
  bool innerFail = true;
  // Raises a second error on the same connection while the first is still being handled, as a
  // query made inside an error event would.
  handler.duringFirstCall = [&] {
    ETestServerError inner(7, "inner");
    connection.ProcessError(inner, innerFail);
  };
  ETestServerError error(7, "outer");
  bool fail = true;
  connection.ProcessError(error, fail);
  EXPECT_THAT(handler.trace, ElementsAre("OnError(0, reconnect 0, reexecute 0)"));
  // The nested call returned without asking the handler, so its flag is untouched and the inner
  // error would be raised by its own caller.
  EXPECT_TRUE(innerFail);
  // The outer error is still decided by the handler's answer, here kSwallow.
  EXPECT_FALSE(fail);

  // The guard is down again afterwards.
  fail = true;
  connection.ProcessError(error, fail);
  // A guard left up would have skipped the handler, and the trace would still hold one entry.
  EXPECT_EQ(handler.trace.size(), 2u);
}

TEST_F(ConnectedTest, AHandlerThatRaisesLeavesTheGuardDown) {
  TScriptedHandler handler(connection, {kRaise});
  handler.Install();
  handler.duringFirstCall = [] { throw Exception("handler failed"); };
  ETestServerError error(7, "outer");
  bool fail = true;
  // The handler's exception passes through ProcessError, so the guard has to come down on that way
  // out as well as on a normal return.
  EXPECT_THROW(connection.ProcessError(error, fail), Exception);
  connection.ProcessError(error, fail);
  // Two entries show that the second error reached the handler. The callback that raises runs only
  // on the first call, so this one returns normally.
  EXPECT_EQ(handler.trace.size(), 2u);
}

// The provider's side: a server error goes through ProcessError before it is raised.
TEST_F(ConnectedTest, ALostConnectionDuringAnOperationIsReconnectedAndTheOperationRepeated) {
  // The cause clTransStart differs from the clOpen of the shared answers, which shows that the
  // value in EFailOver comes from the handler.
  TScriptedHandler handler(connection, {{true, true, false, clTransStart}});
  handler.Install();
  server.LoseConnectionOn("StartTransaction", 1);
  TCRTransaction& transaction = connection.GetInternalTransaction();
  try {
    transaction.StartTransaction();
    FAIL() << "no EFailOver";
  } catch (const EFailOver& e) {
    EXPECT_EQ(e.ConnLostCause(), clTransStart);
  }
  EXPECT_TRUE(connection.GetConnected());
  // The start never took effect, so the transaction must not claim to be active, or the repeated
  // start would not be a clean one.
  EXPECT_FALSE(transaction.GetInTransaction());
  // The new session works: the repeated start succeeds.
  transaction.StartTransaction();
  EXPECT_TRUE(transaction.GetInTransaction());
  // One connect by the fixture and one by the reconnection.
  EXPECT_EQ(server.CallCount("Connect"), 2);
  // The lost session no longer counts, so just the new one is open.
  EXPECT_EQ(server.OpenSessionCount(), 1);
}

TEST_F(ConnectedTest, ADeadServerEndsInTheServerErrorNotInAnEndlessLoop) {
  TScriptedHandler handler(connection, {kReconnectExecute});
  handler.Install();
  server.SetDown(true);
  try {
    connection.GetInternalTransaction().StartTransaction();
    FAIL() << "no exception";
  } catch (const ETestServerError& e) {
    // The error that comes out is the original one from the server, not the refusal of the last
    // reconnection.
    EXPECT_EQ(e.ErrorCode(), TTestServer::ConnectionLost);
    EXPECT_TRUE(e.IsFatal());
  }
  // The added 1 is the fixture's connect, because the server counts from its creation and not from
  // the cleared connection log.
  EXPECT_EQ(server.CallCount("Connect"), 1 + TCRConnection::MaxFailedReconnects);
  EXPECT_EQ(handler.trace.back(), "OnReconnectError(connected 1)");
  // During OnReconnectError the connection still reported itself as connected, so that handler
  // sees the old state; it is down once the error has left.
  EXPECT_FALSE(connection.GetConnected());
}

TEST_F(ConnectedTest, AnErrorTheHandlerClearsEndsTheOperationSilently) {
  TScriptedHandler handler(connection, {kSwallow});
  handler.Install();
  server.FailOn("Savepoint", 1, ETestServerError(42, "no such savepoint"));
  // The handler cleared fail, yet the operation did not succeed and must not go on as if it had.
  // EAbort unwinds it without a message for the user.
  EXPECT_THROW(connection.GetInternalTransaction().Savepoint("a"), EAbort);
}

TEST(ServerConnection, ConnectLetsEFailOverPassUnchanged) {
  TTestServer server;
  TTestConnection connection;
  connection.SetServer(TTestServer::DefaultName);
  TScriptedHandler handler(connection, {{true, true, false, clConnect}});
  handler.Install();
  // The first connect is refused and the handler asks for another, which succeeds. EFailOver then
  // leaves Connect although the connection is open, so a caller must not read an exception from
  // Connect as a closed connection.
  server.RefuseConnects(1);
  try {
    connection.Connect("");
    FAIL() << "no EFailOver";
  } catch (const EFailOver& e) {
    EXPECT_EQ(e.ConnLostCause(), clConnect);
  }
  EXPECT_TRUE(connection.GetConnected());
  EXPECT_EQ(server.CallCount("Connect"), 2);
}

TEST(ServerConnection, ConnectNotesTheTimeAndValidity) {
  TTestServer server;
  TTestConnection connection;
  EXPECT_FALSE(connection.GetConnected());
  // A connection counts as valid before it was ever opened; validity and being connected are
  // separate states.
  EXPECT_TRUE(connection.IsValid());
  EXPECT_TRUE(connection.OwnsNativeConnection());
  // Marked invalid on purpose, so the check after Connect shows that connecting sets the flag
  // again.
  connection.SetIsValid(false);
  connection.SetServer(TTestServer::DefaultName);
  connection.Connect("");
  EXPECT_TRUE(connection.GetConnected());
  EXPECT_TRUE(connection.IsValid());
  // A wide limit that a slow machine will not reach, but a connection time that was never set
  // would be likely to.
  EXPECT_LT(TicksSince(connection.ConnectionTime()), 60000u);
  EXPECT_TRUE(connection.CheckIsValid());
  server.SetDown(true);
  // CheckIsValid notices that the server is down and also stores the result, which IsValid then
  // repeats.
  EXPECT_FALSE(connection.CheckIsValid());
  EXPECT_FALSE(connection.IsValid());
}

TEST(ServerConnection, TheInternalTransactionListsTheConnection) {
  TTestConnection connection;
  TCRTransaction& transaction = connection.GetInternalTransaction();
  // IsExactly compares the type itself, so the connection has to create the test provider's
  // transaction class and not a related one.
  EXPECT_TRUE(IsExactly<TTestTransaction>(transaction));
  ASSERT_EQ(transaction.Connections().Count(), 1);
  EXPECT_EQ(transaction.Connections().GetItem(0), &connection);
}

TEST(ServerConnection, TheSQLInfoIsCreatedOnceFromTheCommandClass) {
  TTestConnection connection;
  // Nothing is created until someone asks. The first GetSQLInfo makes the object, and the later
  // call returns the same address without another creation.
  EXPECT_EQ(connection.Log().Count("CreateSQLInfo"), 0);
  TSQLInfo& info = connection.GetSQLInfo();
  EXPECT_EQ(&connection.GetSQLInfo(), &info);
  EXPECT_EQ(connection.Log().Count("CreateSQLInfo"), 1);
  EXPECT_TRUE(IsExactly<TSQLInfo>(info));
  EXPECT_STREQ(info.ParserClass().ClassName(), "TSQLParser");
  EXPECT_TRUE(IsExactly<TTestMapRules>(connection.MapRules()));
}

TEST(ServerConnection, TheBaseCommandClassNamesNoParser) {
  // The base has no parser to offer, so a provider's command class has to name one. For the other
  // three helpers the base classes themselves are a valid default.
  EXPECT_THROW(TCRCommand::GetParserClass(), EAssertionFailed);
  EXPECT_EQ(TCRCommand::GetSQLInfoClass(), TSQLInfoClass::Of<TSQLInfo>());
  EXPECT_EQ(TCRCommand::GetMapRulesClass(), TCRMapRulesClass::Of<TCRMapRules>());
  EXPECT_EQ(TCRCommand::GetTableInfoClass(), TCRTableInfoClass::Of<TCRTableInfo>());
}

TEST(ServerConnection, AssignCopiesTheLoginAndHandlersButNotTheOptions) {
  TTestConnection source;
  TScriptedHandler handler(source, {kRaise});
  handler.Install();
  TNullIOHandler ioHandlerObject;
  TCRIOHandler* ioHandler = &ioHandlerObject;
  source.SetServer("srv");
  source.SetUsername("user");
  source.SetPassword("pw");
  source.SetProp(prEnableBCD, true);
  source.SetProp(prEnableFMTBCD, true);
  source.SetIOHandler(ioHandler);
  // From here on the options are ones that Assign leaves behind, although they are set through
  // SetProp just like the two BCD switches above, which it copies.
  source.SetProp(prAutoCommit, true);
  source.SetProp(prConvertEOL, true);
  source.SetProp(prDisconnectedMode, true);
  source.SetProp(prHttpUrl, "http://tunnel");

  TTestConnection target;
  target.Assign(&source);
  EXPECT_EQ(target.Server(), "srv");
  EXPECT_EQ(target.Username(), "user");
  EXPECT_EQ(target.Password(), "pw");
  EXPECT_TRUE(target.EnableBCD());
  EXPECT_TRUE(target.EnableFMTBCD());
  EXPECT_EQ(target.IOHandler(), ioHandler);
  // The copied event is bound to the same handler object, so errors on the target would be
  // reported to the handler made for the source.
  EXPECT_TRUE(target.OnError == source.OnError);
  // Install also set this event on the source, so an empty one here shows that Assign takes over
  // only some of the handlers.
  EXPECT_FALSE(target.OnReconnectError);
  EXPECT_FALSE(target.AutoCommit());
  EXPECT_FALSE(target.ConvertEOL());
  EXPECT_FALSE(target.DisconnectedMode());
  EXPECT_EQ(target.HttpOptions().Url(), "");
}

struct TSetPropCase {
  TPropId id;
  Variant value;
  // Reads the option back through its own getter, because GetProp does not report the stored
  // options.
  std::function<Variant(const TCRConnection&)> read;
};

TEST(ServerConnection, SetPropStoresEachOption) {
  const std::vector<TSetPropCase> cases = {
      {prAutoCommit, true, [](const TCRConnection& c) { return Variant(c.AutoCommit()); }},
      {prConvertEOL, true, [](const TCRConnection& c) { return Variant(c.ConvertEOL()); }},
      {prDisconnectedMode, true, [](const TCRConnection& c) { return Variant(c.DisconnectedMode()); }},
      {prEnableBCD, true, [](const TCRConnection& c) { return Variant(c.EnableBCD()); }},
      {prEnableFMTBCD, true, [](const TCRConnection& c) { return Variant(c.EnableFMTBCD()); }},
      {prDefaultSortType, Integer{stBinary},
       [](const TCRConnection& c) { return Variant(Integer{c.DefaultSortType()}); }},
      {prHttpUrl, "http://t", [](const TCRConnection& c) { return Variant(c.HttpOptions().Url()); }},
      {prHttpUsername, "hu", [](const TCRConnection& c) { return Variant(c.HttpOptions().Username()); }},
      {prHttpPassword, "hp", [](const TCRConnection& c) { return Variant(c.HttpOptions().Password()); }},
      {prProxyHostname, "proxy",
       [](const TCRConnection& c) { return Variant(c.HttpOptions().ProxyOptions()->Hostname()); }},
      {prProxyPort, Integer{3128},
       [](const TCRConnection& c) { return Variant(c.HttpOptions().ProxyOptions()->Port()); }},
      {prProxyUsername, "pu",
       [](const TCRConnection& c) { return Variant(c.HttpOptions().ProxyOptions()->Username()); }},
      {prProxyPassword, "pp",
       [](const TCRConnection& c) { return Variant(c.HttpOptions().ProxyOptions()->Password()); }},
  };
  for (const TSetPropCase& c : cases) {
    SCOPED_TRACE(c.id);
    // A new connection per row, so no option set by an earlier row can be mistaken for this one.
    TTestConnection connection;
    // The test value has to differ from the default; otherwise the row would pass even if SetProp
    // stored nothing.
    EXPECT_NE(c.read(connection), c.value);
    EXPECT_TRUE(connection.SetProp(c.id, c.value));
    EXPECT_EQ(c.read(connection), c.value);
  }
}

TEST(ServerConnection, DatabaseAndPortAreAcceptedAndChangeNothing) {
  TTestConnection connection;
  EXPECT_TRUE(connection.SetProp(prDatabase, "db"));
  EXPECT_TRUE(connection.SetProp(prPort, Integer{5432}));
  EXPECT_EQ(connection.Server(), "");
  EXPECT_FALSE(connection.GetConnected());
  // The port goes nowhere, and in particular not to the proxy port, which has an id of its own.
  EXPECT_EQ(connection.HttpOptions().ProxyOptions()->Port(), 0);
  // The calls reach the provider's log, so the values are visible to a provider even though the
  // base ignores them.
  EXPECT_THAT(connection.Log().Texts("SetProp"), ElementsAre("SetProp(38, db)", "SetProp(39, 5432)"));
}

TEST(ServerConnection, GetPropAnswersTheUserNameAndTwoZeros) {
  TTestConnection connection;
  connection.SetUsername("scott");
  Variant value;
  EXPECT_TRUE(connection.GetProp(prUsername, value));
  EXPECT_EQ(value.AsString(), "scott");
  EXPECT_TRUE(connection.GetProp(prMaxStringSize, value));
  EXPECT_EQ(value.AsInteger(), 0);
  EXPECT_TRUE(connection.GetProp(prLastInsertId, value));
  // The type is checked as well as the value, since the id must come as a 64-bit integer even when
  // it is 0.
  EXPECT_EQ(VarType(value), varInt64);
  EXPECT_EQ(value.AsInt64(), 0);
}

TEST(ServerConnection, AnUnknownPropIdRaisesTheAssertionNamingIt) {
  TTestConnection connection;
  Variant value;
  try {
    // An unknown id is a programming error and raises an assertion; it does not return false.
    connection.SetProp(1001, true);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), StartsWith("1001 ("));
  }
  // Options the connection stores are not values it reports.
  try {
    connection.GetProp(prAutoCommit, value);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), StartsWith("5 ("));
  }
}

TEST(ServerConnection, DistributedTransactionsAreNotSupportedByTheBase) {
  TTestConnection connection;
  try {
    // The qualified name calls the base method directly, whatever TTestConnection overrides.
    connection.TCRConnection::Enlist(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "MS DTC transactions not supported");
  }
  EXPECT_THROW(connection.TCRConnection::UnEnlist(nullptr), Exception);
  EXPECT_TRUE(connection.CanChangeDatabase());
}

// A pool that keeps what it is given, and a manager that notes what passes it.
class TRecordingManager : public TCRConnectionPoolManager {
 public:
  // Notes the address and passes the ownership on, so the pool still receives the connection
  // afterwards.
  std::unique_ptr<TCRConnection> InternalPutConnection(std::unique_ptr<TCRConnection> connection) override {
    mapped = connection.get();
    return connection;
  }
  TCRConnection* mapped = nullptr;

 protected:
  // The test builds its pool itself, so none is made here.
  std::unique_ptr<TCRConnectionPool> CreateConnectionPool(const TCRConnectionParameters&) override { return nullptr; }
};

class TRecordingPool : public TCRLocalConnectionPool {
 public:
  explicit TRecordingPool(TCRConnectionPoolManager* manager)
      : TCRLocalConnectionPool(manager, TCRConnectionParameters()) {}
  // Holding on to the connection keeps it alive, which lets the test look at it after the return.
  void PutConnection(std::unique_ptr<TCRConnection> connection) override { returned = std::move(connection); }
  std::unique_ptr<TCRConnection> CreateNewConnection(const TConnectionErrorProc&) override { return nullptr; }
  std::unique_ptr<TCRConnection> returned;
};

TEST(ServerConnection, ReturnToPoolForgetsTheComponentAndGoesThroughTheManager) {
  TRecordingManager manager;
  TRecordingPool pool(&manager);
  auto connection = std::make_unique<TTestConnection>();
  // Taken before the ownership moves away, since the unique pointer is empty after the call below.
  TTestConnection* raw = connection.get();
  TScriptedHandler handler(*raw, {kRaise});
  handler.Install();
  raw->SetComponent(reinterpret_cast<TCustomDAConnection*>(&handler));  // compared only, never used
  raw->SetPool(&pool);

  // Takes the ownership. The connection has to pass the manager and then arrive at its pool, the
  // same object in both places.
  TCRConnection::ReturnToPool(std::move(connection));
  EXPECT_EQ(manager.mapped, raw);
  ASSERT_EQ(pool.returned.get(), raw);
  // The handler and the component belong to the previous user of the connection. If they stayed,
  // an error in the pool or at the next user would call into an object that may be gone.
  EXPECT_FALSE(raw->OnError);
  EXPECT_EQ(raw->Component(), nullptr);
  EXPECT_EQ(raw->Log().Count("ReturnToPool"), 1);
}

TEST(ServerConnection, ReturnToPoolWithoutAPoolIsAnAssertion) {
  // No pool was set, so there is nowhere to hand the connection to.
  EXPECT_THROW(TCRConnection::ReturnToPool(std::make_unique<TTestConnection>()), EAssertionFailed);
}

TEST(ServerConnection, AssignConnectSharesTheSessionWithoutOwningIt) {
  TTestServer server;
  TTestConnection source;
  source.SetServer(TTestServer::DefaultName);
  source.Connect("");
  // Started on the source before the copy is made, so the copy has an active transaction to take
  // over.
  source.GetInternalTransaction().StartTransaction();

  TTestConnection copy;
  copy.AssignConnect(&source);
  EXPECT_TRUE(copy.GetConnected());
  EXPECT_FALSE(copy.OwnsNativeConnection());
  EXPECT_TRUE(copy.GetInternalTransaction().GetInTransaction());
  // The copy knows that a transaction is running but does not own it, just as it does not own the
  // session.
  EXPECT_FALSE(copy.GetInternalTransaction().OwnsServerTransaction());
  copy.Disconnect();
  // Disconnecting the copy must leave the session open, because it belongs to the source, which is
  // still using it.
  EXPECT_EQ(server.OpenSessionCount(), 1);
}

}  // namespace
}  // namespace tervane::testing
