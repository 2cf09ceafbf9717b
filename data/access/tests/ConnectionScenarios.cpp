// The connection scenarios over a provider given as a parameter, and the helpers they share with
// the other component tests.

#include "data/access/tests/ConnectionScenarios.h"

#include <gmock/gmock.h>

#include "data/access/common/DataAccessError.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {

// Drives a database connection component through connecting, failing, disconnecting, transactions
// and a lost session, over whichever provider the test parameter creates. The fixture builds the
// provider, then a connection that refers to it, then hooks an event log to that connection; a
// scenario acts on the connection and compares the logged text and use count. Server objects come
// from the provider, so the connection and transaction classes mostly forward to it. The statement
// and dataset clients register themselves with the connection, record its callbacks and unregister
// when destroyed, so a client must be detached or destroyed before its connection goes.
std::string ScenarioProviderName(const ::testing::TestParamInfo<TScenarioProviderFactory>& info) {
  return info.param.name;
}

std::unique_ptr<TCustomDAConnection> TScenarioProvider::CreateConnection() {
  return std::make_unique<TScenarioConnection>(nullptr, *this);
}

std::unique_ptr<TCustomDADataSet> TScenarioProvider::CreateDataSet(TComponent* owner) {
  return std::make_unique<TCustomDADataSet>(owner);
}

// TScenarioTransaction ------------------------------------------------------------------------------

TScenarioTransaction::TScenarioTransaction(TComponent* owner, TScenarioProvider& provider)
    : TDATransaction(owner), provider_(provider) {}

// BeforeDestruction runs here because virtual calls still reach this class's overrides; once the
// base destructor starts, they would resolve to the base versions.
TScenarioTransaction::~TScenarioTransaction() { BeforeDestruction(); }

TCRTransactionClass TScenarioTransaction::GetServerTransactionClass() {
  // An ttMTS transaction takes its server class from the base; the other types take the
  // provider's.
  if (TransactionType() == ttMTS) return TDATransaction::GetServerTransactionClass();
  return provider_.TransactionClass();
}

TDASQLMonitorClass TScenarioTransaction::SQLMonitorClass() {
  // The cast gives null both for no connection and for one of another type; either way the answer
  // is an empty monitor class.
  auto* connection = dynamic_cast<TScenarioConnection*>(UsedConnection());
  return connection ? connection->MonitorClass : TDASQLMonitorClass();
}

// TScenarioConnection ---------------------------------------------------------------------------------

TScenarioConnection::TScenarioConnection(TComponent* owner, TScenarioProvider& provider)
    : TCustomDAConnection(owner), provider_(provider) {
  // Called from the constructor body, when provider_ is bound and the overrides of this class are
  // in effect.
  AfterConstruction();
}

TScenarioConnection::~TScenarioConnection() { BeforeDestruction(); }

void TScenarioConnection::CreateServerConnection() {
  // An existing server connection is kept, so a ServerConnectionFactory set by a test takes effect
  // only when there is none yet.
  if (ServerConnection()) return;
  SetServerConnection(ServerConnectionFactory ? ServerConnectionFactory() : provider_.CreateServerConnection());
}

TCRMetaDataClass TScenarioConnection::GetMetaDataClass() {
  const TCRMetaDataClass metaDataClass = provider_.MetaDataClass();
  return metaDataClass ? metaDataClass : TCustomDAConnection::GetMetaDataClass();
}

std::unique_ptr<TDATransaction> TScenarioConnection::CreateTransaction() {
  auto transaction = std::make_unique<TScenarioTransaction>(nullptr, provider_);
  // The transaction has no owner component, so the returned pointer alone owns it; this link is
  // what ties it to the connection.
  transaction->SetDefaultConnection(this);
  return transaction;
}

// TConnectionEventLog ---------------------------------------------------------------------------------

void TConnectionEventLog::Attach(TCustomDAConnection& connection) {
  // The handlers are bound to this log by address, so the log must stay alive for as long as the
  // connection can fire events. Handlers assigned earlier are replaced.
  connection.BeforeConnect = TNotifyEvent(this, &TConnectionEventLog::BeforeConnect);
  connection.AfterConnect = TNotifyEvent(this, &TConnectionEventLog::AfterConnect);
  connection.BeforeDisconnect = TNotifyEvent(this, &TConnectionEventLog::BeforeDisconnect);
  connection.AfterDisconnect = TNotifyEvent(this, &TConnectionEventLog::AfterDisconnect);
  connection.OnError = TDAConnectionErrorEvent(this, &TConnectionEventLog::OnError);
  connection.OnConnectionLost = TConnectionLostEvent(this, &TConnectionEventLog::OnConnectionLost);
}

void TConnectionEventLog::OnError(TObject*, EDAError& error, bool& fail) {
  Add(std::string("OnError(") + (error.IsFatal() ? "fatal" : "not fatal") + ")");
  // The flag is only ever lowered: with clearFail unset, the connection's own choice stands.
  if (clearFail) fail = false;
}

void TConnectionEventLog::OnConnectionLost(TObject*, TComponent*, TConnLostCause cause, TRetryMode& mode) {
  // The cause is logged as its enum number, so renumbering TConnLostCause would change the text
  // that scenarios expect.
  Add("OnConnectionLost(" + std::to_string(cause) + ")");
  if (retryMode) mode = *retryMode;
}

// TStatementClient ------------------------------------------------------------------------------------

TStatementClient::TStatementClient(TComponent* owner, TCustomDAConnection* connection)
    : TComponent(owner), connection_(connection) {
  // The connection is used at once, so it must not be null.
  connection_->RegisterClient(this, TConnectChangeEvent(this, &TStatementClient::ConnectChange));
}

TStatementClient::~TStatementClient() {
  if (connection_) connection_->UnRegisterClient(this);
}

// Repeats the statement for as long as a failover asks for it, and returns the number of runs. If
// the first run raises EFailOver with clExecute and the second succeeds, runs goes from 1 to 2 and
// 2 is returned. Any other failure leaves as an exception.
Integer TStatementClient::Execute() {
  // Stands outside the try block: if connecting fails, no operation has been pushed yet, so there
  // is nothing to pop.
  connection_->CountedConnect();
  // Pushed once for all repeats, and popped once on either way out, by the outer catch or after
  // the loop.
  connection_->PushOperation(clExecute, true);
  Integer runs = 0;
  try {
    for (;;) {
      ++runs;
      executing_ = true;
      try {
        // The cast is unchecked, so a client that executes must have been given a
        // TScenarioConnection.
        static_cast<TScenarioConnection*>(connection_)->Provider().RunStatement(*connection_, this);
      } catch (const EFailOver& failOver) {
        // The command's after-execute hook (failure) ended the use; the reconnect took a new one.
        executing_ = false;
        connection_->CountedDisconnect();
        // A throw from this handler skips the catch-all beside it and goes to the outer catch, so
        // the use is not given back twice.
        if (failOver.ConnLostCause() != clExecute) throw;
        // Runs before the repeat, so the statement is executed again only after the transactions
        // have been restarted. No CountedConnect belongs here, because the reconnect has already
        // taken the use that the next run gives back.
        connection_->RestartTransactions();
        continue;
      } catch (...) {
        executing_ = false;
        connection_->CountedDisconnect();
        throw;
      }
      // Cleared before the use is given back, since that may close the connection and the client
      // should then report itself idle. This part is outside the inner try, so an exception from
      // CountedDisconnect does not trigger a second one.
      executing_ = false;
      // The after-execute hook (success) ends the use.
      connection_->CountedDisconnect();
      break;
    }
  } catch (...) {
    connection_->PopOperation();
    throw;
  }
  connection_->PopOperation();
  return runs;
}

void TStatementClient::ClientDetachConnection() {
  log.push_back("DetachConnection");
  // Unregistering needs the pointer, so it is cleared afterwards; the null then tells the
  // destructor that nothing is left to unregister.
  if (connection_) connection_->UnRegisterClient(this);
  connection_ = nullptr;
}

void TStatementClient::ClientDetachTransaction(TDATransaction* value) {
  // A transaction other than the one in use is ignored.
  if (transaction == value) transaction = nullptr;
}

void TStatementClient::ClientConnectChange(TObject* /*sender*/, bool connecting) {
  log.push_back(connecting ? "Connected" : "Disconnecting");
}

void TStatementClient::ClientSetServerConnection(TCRConnection* connection) {
  log.push_back(connection ? "SetServerConnection" : "SetServerConnection(null)");
}

// TDataSetClient --------------------------------------------------------------------------------------

TDataSetClient::TDataSetClient(TComponent* owner, TCustomDAConnection* connection)
    : TArrayDataSet(owner), connection_(connection) {
  connection_->RegisterClient(this, TConnectChangeEvent(this, &TDataSetClient::ConnectChange));
}

TDataSetClient::~TDataSetClient() {
  // The dataset is closed here, while its own members still exist and it is still registered, and
  // leaves the connection last.
  Destroying();
  Close();
  if (connection_) connection_->UnRegisterClient(this);
}

void TDataSetClient::OpenWithRows(Integer rows) {
  FieldDefs().Clear();
  FieldDefs().Add("ID", ftInteger);
  Open();
  // Appends the IDs 1 to rows, so 3 gives 1, 2, 3 and 0 leaves an open, empty dataset. First then
  // takes the cursor back to the start.
  for (Integer i = 1; i <= rows; ++i) AppendRecord({i});
  First();
}

void TDataSetClient::ClientDetachConnection() {
  log.push_back("DetachConnection");
  if (connection_) connection_->UnRegisterClient(this);
  connection_ = nullptr;
}

void TDataSetClient::ClientDetachTransaction(TDATransaction* value) {
  if (transaction == value) transaction = nullptr;
}

void TDataSetClient::ClientConnectChange(TObject* /*sender*/, bool connecting) {
  log.push_back(connecting ? "Connected" : "Disconnecting");
  if (connecting) return;
  // Closing comes before the raise, so the dataset is closed even when the handler ends in an
  // exception.
  Close();
  if (raiseFatalOnDisconnect) {
    // Rearms or disarms before throwing, as nothing after the throw runs: with raiseAlways false
    // the error comes once, with true on every disconnect.
    raiseFatalOnDisconnect = raiseAlways;
    class ELostWhileClosing : public EDAError {
     public:
      ELostWhileClosing() : EDAError(2, "connection lost while closing") {}
      // Makes the error fatal by itself, whatever its code of 2 would mean to the base class.
      bool IsFatal() const override { return true; }
    };
    throw ELostWhileClosing();
  }
}

void TDataSetClient::ClientSetServerConnection(TCRConnection* connection) {
  log.push_back(connection ? "SetServerConnection" : "SetServerConnection(null)");
}

// The fixture -----------------------------------------------------------------------------------------

void ConnectionScenarioTest::SetUp() {
  provider = GetParam().create();
  connection = std::make_unique<TScenarioConnection>(nullptr, *provider);
  connection->SetLoginPrompt(false);
  provider->Configure(*connection);
  // Attached last, so the log holds nothing from the configuration steps.
  events.Attach(*connection);
}

// Members are destroyed in reverse order, which would end the event log before the connection.
// Resetting the connection first lets any events of its closing reach a live log, with the
// provider still there too.
void ConnectionScenarioTest::TearDown() { connection.reset(); }

// The scenarios ---------------------------------------------------------------------------------------

namespace {

using ::testing::ElementsAre;

// Programs that carry the scenarios for their helpers without a provider to run them on (the
// dataset, SQL and dump tests) leave them uninstantiated.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConnectionScenarioTest);

TEST_P(ConnectionScenarioTest, ConnectAndDisconnectFireTheirEventsInOrder) {
  TStatementClient statement(nullptr, connection.get());

  connection->Open();
  EXPECT_TRUE(connection->Connected());
  // An explicit Open counts as one use, just as a CountedConnect does.
  EXPECT_EQ(connection->ConnectCount(), 1);
  EXPECT_THAT(events.Take(), ElementsAre("BeforeConnect", "AfterConnect"));
  EXPECT_THAT(statement.log, ElementsAre("SetServerConnection", "Connected"));
  statement.log.clear();

  connection->Close();
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_THAT(events.Take(), ElementsAre("BeforeDisconnect", "AfterDisconnect"));
  EXPECT_THAT(statement.log, ElementsAre("Disconnecting"));

  // The same connection connects again.
  connection->Open();
  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(statement.Execute(), 1);
}

TEST_P(ConnectionScenarioTest, AFailedConnectLeavesTheConnectionClosedAndItsCountAsBefore) {
  // Replaces the reachable settings that SetUp made. Both ways of connecting are then tried, and
  // neither may leave a use behind.
  provider->ConfigureUnreachable(*connection);

  EXPECT_THROW(connection->CountedConnect(), EDAError);
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_THROW(connection->Open(), EDAError);
  EXPECT_EQ(connection->ConnectCount(), 0);
  // The error reached OnError before the caller, once per attempt.
  EXPECT_THAT(events.Take(), ElementsAre("BeforeConnect", "OnError(fatal)", "BeforeConnect", "OnError(fatal)"));
}

TEST_P(ConnectionScenarioTest, DisconnectedModeClosesOnTheLastCountedUseOutsideATransaction) {
  connection->Options().SetDisconnectedMode(true);
  connection->CountedConnect();
  connection->CountedConnect();
  EXPECT_EQ(connection->ConnectCount(), 2);
  // The count goes from 2 to 1 here and the connection stays open; the next call takes it to 0 and
  // closes it.
  connection->CountedDisconnect();
  EXPECT_TRUE(connection->Connected());
  connection->CountedDisconnect();
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(connection->PromptAllowed());

  // Inside a transaction the last use keeps the connection open; the commit closes it.
  connection->StartTransaction();
  // The connection was closed just before, so starting the transaction must have opened it.
  EXPECT_TRUE(connection->Connected());
  connection->CountedConnect();
  connection->CountedDisconnect();
  EXPECT_TRUE(connection->Connected());
  connection->Commit();
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_P(ConnectionScenarioTest, TransactionsStartAndEndOnTheServer) {
  connection->Open();
  // Held by reference to check that the connection's own StartTransaction and Commit act on this
  // default transaction.
  TDATransaction& transaction = *connection->DefaultTransaction();
  connection->StartTransaction();
  EXPECT_TRUE(connection->InTransaction());
  EXPECT_EQ(RaisedMessage([&] { connection->StartTransaction(); }), "Can't perform operation on active transaction");
  connection->Commit();
  EXPECT_FALSE(transaction.Active());

  connection->StartTransaction();
  connection->Rollback();
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_EQ(RaisedMessage([&] { connection->Commit(); }), "Can't perform operation on inactive transaction");
  // Neither the rollback nor the refused commit may cost the connection.
  EXPECT_TRUE(connection->Connected());
}

TEST_P(ConnectionScenarioTest, ALostConnectionWithoutFailoverIsClosedAndReported) {
  TStatementClient statement(nullptr, connection.get());
  connection->Open();
  events.Take();
  // The client side does not notice the loss yet; the next statement runs into it.
  provider->LoseConnection(*connection);

  EXPECT_THROW(statement.Execute(), EDAError);
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
  // No OnConnectionLost appears, because local failover was not switched on.
  EXPECT_THAT(events.Take(), ElementsAre("OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"));

  // The next use connects again.
  EXPECT_EQ(statement.Execute(), 1);
  EXPECT_TRUE(connection->Connected());
}

TEST_P(ConnectionScenarioTest, ALostConnectionWithFailoverReconnectsAndRepeatsTheStatement) {
  connection->Options().SetLocalFailover(true);
  connection->Options().SetDisconnectedMode(true);
  events.retryMode = rmReconnectExecute;
  TStatementClient statement(nullptr, connection.get());
  // This outer use is held across the failover, so the count must come back to 1 and not to 0
  // after the statement.
  connection->CountedConnect();
  provider->LoseConnection(*connection);
  events.Take();

  EXPECT_EQ(statement.Execute(), 2);
  // A failover reconnect shows neither OnError nor the disconnect events, and no BeforeConnect,
  // only the question and the completed connect.
  EXPECT_THAT(events.Take(), ElementsAre("OnConnectionLost(1)", "AfterConnect"));
  EXPECT_TRUE(connection->Connected());
  // The repeated statement's use was counted once and given back once.
  EXPECT_EQ(connection->ConnectCount(), 1);
  // Gives back the outer use; as the last one in disconnected mode, it closes the connection.
  connection->CountedDisconnect();
  EXPECT_FALSE(connection->Connected());
}

TEST_P(ConnectionScenarioTest, ALostConnectionInsideATransactionIsNotReconnected) {
  connection->Options().SetLocalFailover(true);
  // The log would answer with a reconnect if asked, but the expected events hold no
  // OnConnectionLost: an active transaction rules out failover before the handler is consulted.
  events.retryMode = rmReconnectExecute;
  TStatementClient statement(nullptr, connection.get());
  connection->Open();
  connection->StartTransaction();
  provider->LoseConnection(*connection);
  events.Take();

  EXPECT_THROW(statement.Execute(), EDAError);
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_FALSE(connection->Connected());
  EXPECT_THAT(events.Take(), ElementsAre("OnError(fatal)", "BeforeDisconnect", "AfterDisconnect"));
}

}  // namespace
}  // namespace tervane::testing
