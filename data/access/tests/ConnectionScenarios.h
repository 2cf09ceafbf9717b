#pragma once
// The connection component's scenarios, written once over a provider given as a parameter: the
// test provider runs every one of them, and a real provider runs them against its server
// (connect, disconnect, transactions, a connection the server ends).
//
// A provider's test executable adds ConnectionScenarios.cpp (and the platform tests'
// ArrayDataSet.cpp, which its dataset client stands on) to its sources and instantiates the suite
// with its own provider:
//
//   INSTANTIATE_TEST_SUITE_P(MyProvider, ConnectionScenarioTest,
//                            ::testing::Values(TScenarioProviderFactory{"MyProvider", &CreateMine}),
//                            ScenarioProviderName);
//
// The helpers here (a connection and a transaction over any provider, an event log, and client
// components that stand for datasets and statements) serve the other component tests too.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/access/components/ConnectionClients.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DATransaction.h"
#include "data/access/server/ServerConnection.h"
#include "platform/classes/Component.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane::testing {

// What a scenario needs of a provider and its server.
class TScenarioProvider {
 public:
  virtual ~TScenarioProvider() = default;

  virtual std::unique_ptr<TCRConnection> CreateServerConnection() = 0;
  virtual TCRTransactionClass TransactionClass() const = 0;
  // The command class the statement components get from the connection.
  virtual TCRCommandClass CommandClass() const = 0;
  // The record set class the datasets get from the connection.
  virtual TCRRecordSetClass RecordSetClass() const = 0;
  // The metadata class the metadata components get from the connection; none (the connection's
  // base answer) unless the provider offers one.
  virtual TCRMetaDataClass MetaDataClass() const { return {}; }
  // The connection of the data scenarios, not yet configured: a TScenarioConnection over this
  // provider unless the provider's road goes through a connection component of its own.
  virtual std::unique_ptr<TCustomDAConnection> CreateConnection();
  // A server dataset of the provider's own kind (its dataset service and field type map): the
  // datasets of the data scenarios. A plain server dataset unless the provider has its own.
  virtual std::unique_ptr<TCustomDADataSet> CreateDataSet(TComponent* owner);
  // Points the connection at the server with a login it accepts.
  virtual void Configure(TCustomDAConnection& connection) = 0;
  // Points the connection at a server that cannot be reached.
  virtual void ConfigureUnreachable(TCustomDAConnection& connection) = 0;
  // Runs a statement on the server over the connection, which is connected; a failure goes through
  // the connection's error handling, naming `component` as the one whose call failed.
  virtual void RunStatement(TCustomDAConnection& connection, TComponent* component) = 0;
  // The server ends the connection's session (as an administrator's terminate does): the next
  // statement finds the connection lost.
  virtual void LoseConnection(TCustomDAConnection& connection) = 0;
};

struct TScenarioProviderFactory {
  std::string name;
  std::function<std::unique_ptr<TScenarioProvider>()> create;
};

std::string ScenarioProviderName(const ::testing::TestParamInfo<TScenarioProviderFactory>& info);

// A transaction over the scenario's provider; it traces to the connection's monitor class.
class TScenarioTransaction : public TDATransaction {
  TERVANE_CLASS(TScenarioTransaction, TDATransaction)

 public:
  TScenarioTransaction(TComponent* owner, TScenarioProvider& provider);
  ~TScenarioTransaction() override;

  TCRTransactionClass GetServerTransactionClass() override;
  TDASQLMonitorClass SQLMonitorClass() override;

  // Whether CountedCommit may commit an explicitly started transaction (true, as the base).
  bool ImplicitCommit = true;
  bool AllowsImplicitCommit() override { return ImplicitCommit; }

 private:
  TScenarioProvider& provider_;
};

// A connection over the scenario's provider, as the universal connection is over its provider.
class TScenarioConnection : public TCustomDAConnection {
  TERVANE_CLASS(TScenarioConnection, TCustomDAConnection)

 public:
  TScenarioConnection(TComponent* owner, TScenarioProvider& provider);
  ~TScenarioConnection() override;

  TScenarioProvider& Provider() const { return provider_; }

  void CreateServerConnection() override;
  TCRCommandClass GetCommandClass() override { return provider_.CommandClass(); }
  TCRRecordSetClass GetRecordSetClass() override { return provider_.RecordSetClass(); }
  TCRMetaDataClass GetMetaDataClass() override;
  std::unique_ptr<TDATransaction> CreateTransaction() override;
  TDASQLMonitorClass SQLMonitorClass() override { return MonitorClass; }
  bool IsMultipleTransactionsSupported() override { return MultipleTransactions; }
  AnsiString GetCurrentSchema() override { return CurrentSchema; }

  // What a test changes.
  TDASQLMonitorClass MonitorClass;
  bool MultipleTransactions = false;
  // What the server's current schema is said to be.
  AnsiString CurrentSchema;
  // Replaces the provider's server connection for the next one made.
  std::function<std::unique_ptr<TCRConnection>()> ServerConnectionFactory;

  using TCustomDAConnection::PerformConnect;

 private:
  TScenarioProvider& provider_;
};

// The events of a connection and of its clients, as text in the order they fired.
class TConnectionEventLog {
 public:
  std::vector<std::string> entries;

  void Attach(TCustomDAConnection& connection);
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
  // Everything so far, then forgets it.
  std::vector<std::string> Take() { return std::exchange(entries, {}); }

  // OnConnectionLost answers this mode (unchanged when unset), and records the cause.
  std::optional<TRetryMode> retryMode;
  // OnError clears Fail.
  bool clearFail = false;

 private:
  void BeforeConnect(TObject*) { Add("BeforeConnect"); }
  void AfterConnect(TObject*) { Add("AfterConnect"); }
  void BeforeDisconnect(TObject*) { Add("BeforeDisconnect"); }
  void AfterDisconnect(TObject*) { Add("AfterDisconnect"); }
  void OnError(TObject*, EDAError& error, bool& fail);
  void OnConnectionLost(TObject*, TComponent* component, TConnLostCause cause, TRetryMode& retryMode);
};

// A statement on a connection, as the SQL statement component uses it: a counted use around each
// execute, the operation pushed for failover, the use ended when the execute ends (also when it
// fails), and a repeat after a reconnect that asks for it.
class TStatementClient : public TComponent, public IDAConnectionSQL {
  TERVANE_CLASS(TStatementClient, TComponent)

 public:
  TStatementClient(TComponent* owner, TCustomDAConnection* connection);
  ~TStatementClient() override;

  // Runs the statement on the server; answers how often it ran.
  Integer Execute();

  TCustomDAConnection* Connection() const { return connection_; }
  std::vector<std::string> log;
  bool commandPrepared = false;
  TDATransaction* transaction = nullptr;

  void ClientDetachConnection() override;
  TDATransaction* ClientUsedTransaction() const override { return transaction; }
  void ClientDetachTransaction(TDATransaction* value) override;
  void ClientConnectChange(TObject* sender, bool connecting) override;
  bool ClientCommandPrepared() const override { return commandPrepared; }
  bool ClientCommandExecuting() const override { return executing_; }
  void ClientSetServerConnection(TCRConnection* connection) override;
  void ClientDisconnect() override { log.push_back("Disconnect"); }

 private:
  void ConnectChange(TObject* sender, bool connecting) { ClientConnectChange(sender, connecting); }

  TCustomDAConnection* connection_;
  bool executing_ = false;
};

// A dataset on a connection: it closes when the connection disconnects, and reports what a test
// sets about its cursor.
class TDataSetClient : public TArrayDataSet, public IDAConnectionDataSet {
  TERVANE_CLASS(TDataSetClient, TArrayDataSet)

 public:
  TDataSetClient(TComponent* owner, TCustomDAConnection* connection);
  ~TDataSetClient() override;

  // Opens over one integer field.
  void OpenWithRows(Integer rows);

  TCustomDAConnection* Connection() const { return connection_; }
  std::vector<std::string> log;
  bool prepared = false;
  bool fetchAll = false;
  bool fetched = false;
  bool returnsRows = true;
  bool hasRecordSet = true;
  TDATransaction* transaction = nullptr;
  // The connect-change handler raises this fatal error (every time when `raiseAlways`).
  bool raiseFatalOnDisconnect = false;
  bool raiseAlways = false;

  void ClientDetachConnection() override;
  TDATransaction* ClientUsedTransaction() const override { return transaction; }
  void ClientDetachTransaction(TDATransaction* value) override;
  void ClientConnectChange(TObject* sender, bool connecting) override;
  bool ClientPrepared() const override { return prepared; }
  bool ClientFetchAll() const override { return fetchAll; }
  bool ClientFetched() const override { return fetched; }
  bool ClientHasRecordSet() const override { return hasRecordSet; }
  bool ClientReturnsRows() const override { return returnsRows; }
  void ClientSetServerConnection(TCRConnection* connection) override;
  void ClientForceUnprepare() override { log.push_back("ForceUnprepare"); }

 private:
  void ConnectChange(TObject* sender, bool connecting) { ClientConnectChange(sender, connecting); }

  TCustomDAConnection* connection_;
};

// The scenario suite's fixture: a provider made from the parameter, and a connection over it that
// does not prompt for a login (as the program's connection).
class ConnectionScenarioTest : public ::testing::TestWithParam<TScenarioProviderFactory> {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<TScenarioProvider> provider;
  std::unique_ptr<TScenarioConnection> connection;
  TConnectionEventLog events;
};

}  // namespace tervane::testing
