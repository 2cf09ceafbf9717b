#pragma once
// TCustomDAConnection: the connection component. It never talks to a server itself: a descendant
// (the universal connection, or a test's) creates the provider's server connection, and this class
// hands it the settings, connects it, counts the components that use it, binds them to it, and
// decides what happens when one of its server calls fails (OnError, OnConnectionLost, reconnect
// and repeat of the interrupted operation, closing after a fatal error).
//
// Connect:     BeforeConnect, server connect, clients told, AfterConnect.
// Disconnect:  BeforeDisconnect, clients told (datasets close), transactions closed, server
//              disconnect, AfterDisconnect.
//
// Counted use: datasets and statements bracket every server operation with CountedConnect (which
// connects on demand) and CountedDisconnect. ConnectCount counts the users (an explicit connect
// counts one; an explicit disconnect resets it to 0); in disconnected mode the connection closes
// itself when the count returns to 0 outside a transaction and opens again on the next counted
// connect.
//
// Lifetime: a concrete connection class calls AfterConstruction() at the end of its constructor
// (the parts made by virtual factories are created there) and BeforeDestruction() first in its
// destructor, so that disconnecting runs with its own overrides; an owner does the latter itself.

#include <memory>
#include <vector>

#include "data/access/common/FailOver.h"
#include "data/access/components/ConnectDialog.h"
#include "data/access/components/DAConnectionOptions.h"
#include "data/access/components/DAMapRules.h"
#include "data/access/components/DATransaction.h"
#include "data/access/module/FieldTypeInfos.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerConnection.h"
#include "data/access/server/ServerMetaData.h"
#include "data/access/server/ServerRecordSet.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/dataset/Connection.h"
#include "platform/system/Threads.h"
#include "platform/values/Variant.h"

namespace tervane {

class TCustomDADataSet;

class EDAError;
class IDAConnectionSQL;
class TCustomDASQL;
class TDAMetaData;
class TCRIOHandler;

using TDAConnectionErrorEvent = TDelegate<void(TObject* sender, EDAError& error, bool& fail)>;
using TConnectionLostEvent =
    TDelegate<void(TObject* sender, TComponent* component, TConnLostCause cause, TRetryMode& retryMode)>;

class TCustomDAConnection : public TCustomConnection, public IMonitoredConnection {
  TERVANE_CLASS(TCustomDAConnection, TCustomConnection)

 public:
  explicit TCustomDAConnection(TComponent* owner);
  ~TCustomDAConnection() override;

  // Runs the first destruction steps once: disconnect (a failure is swallowed: destruction goes
  // on), leave the I/O handler, take the clients off, free the transactions' bindings.
  void BeforeDestruction() override;

  // Settings. A change of Server, Username, Password, Pooling or IOHandler disconnects first.
  const AnsiString& Server() const { return server_; }
  virtual AnsiString GetServer() const;
  virtual void SetServer(const AnsiString& value);
  const AnsiString& Username() const { return username_; }
  void SetUsername(const AnsiString& value);
  const AnsiString& Password() const { return password_; }
  void SetPassword(const AnsiString& value);
  bool Pooling() const { return pooling_; }
  void SetPooling(bool value);
  TCRIOHandler* IOHandler() const { return ioHandler_; }
  void SetIOHandler(TCRIOHandler* value);
  TCustomConnectDialog* ConnectDialog() const { return connectDialog_; }
  void SetConnectDialog(TCustomConnectDialog* value);
  bool Debug() const { return debug_; }
  // Copied to InternalSQL when it exists.
  void SetDebug(bool value);
  // The auto-commit state the server connection gets back after a transaction (id 5).
  bool AutoCommit() const { return autoCommit_; }
  void SetAutoCommit(bool value) { autoCommit_ = value; }
  // Id 28, passed to an existing server connection.
  bool ConvertEOL() const { return convertEOL_; }
  void SetConvertEOL(bool value);

  // Owned; the setters copy the given object's contents.
  TDAConnectionOptions& Options() const { return *options_; }
  void SetOptions(const TDAConnectionOptions& value) { options_->Assign(&value); }
  TPoolingOptions& PoolingOptions() const { return *poolingOptions_; }
  void SetPoolingOptions(const TPoolingOptions& value) { poolingOptions_->Assign(&value); }
  TDAMapRules& DataTypeMap() const { return *dataTypeMap_; }
  void SetDataTypeMap(const TDAMapRules& value) { dataTypeMap_->Assign(&value); }

  TDAConnectionErrorEvent OnError;
  TConnectionLostEvent OnConnectionLost;

  // State.
  Integer ConnectCount() const { return connectCount_; }
  // A counted connect may show the login prompt; cleared once disconnected mode closed the
  // connection, so a reconnect neither prompts nor counts as a first connect.
  bool PromptAllowed() const { return promptAllowed_; }
  bool ConnectedWhenLoaded() const { return connectedWhenLoaded_; }
  bool InErrorDisconnect() const { return inErrorDisconnect_; }
  // The provider's server connection: owned, or borrowed from a pool; null before the first
  // connect and after the pool took it back.
  TCRConnection* ServerConnection() const { return serverConnection_.get(); }
  const TDATransactions& Transactions() const { return *transactions_; }
  TDATransaction* DefaultTransaction() const { return defaultTransaction_; }
  bool InTransaction() { return GetInTransaction(); }
  // The registered SQL statements, in the order they registered.
  Integer SQLClientCount() const { return static_cast<Integer>(sqlClients_.size()); }
  IDAConnectionSQL* SQLClients(Integer index) const { return sqlClients_.at(static_cast<std::size_t>(index)); }
  const TOperationsStack& Operations() const { return operations_; }
  // The statement component the connection's own services run their statements through; null
  // until CheckInternalSQL makes it.
  TCustomDASQL* InternalSQL() const { return internalSQL_.get(); }

  void SetConnected(bool value) override;
  // Registration may come from other threads: it runs under the clients lock. A SQL statement
  // also joins the SQL clients.
  void RegisterClient(TObject* client, TConnectChangeEvent event = {}) override;
  void UnRegisterClient(TObject* client) override;

  // Introduced operations, in the order of their slots.
  virtual void DetachClients();
  // The base stops with the assertion "Must be overrided"; a descendant names its provider's.
  virtual TCRConnectionClass GetServerConnectionClass();
  virtual TCRCommandClass GetCommandClass();
  // The provider's record set class; the base stops with "Must be overrided" too.
  virtual TCRRecordSetClass GetRecordSetClass();
  // The provider's metadata class; the base stops with "Must be overrided" too.
  virtual TCRMetaDataClass GetMetaDataClass();
  // Whether operations need an explicit transaction of their own; false: one transaction at a
  // time.
  virtual bool IsMultipleTransactionsSupported();
  // Creates the server connection unless there is one; the base creates none and drops any it
  // holds.
  virtual void CreateServerConnection();
  // Binds `connection` (null: none): the SQL statements and datasets are given it, and its error
  // handler, reconnect callbacks and component are this connection's. The one it replaces goes
  // back to its pool or is freed.
  virtual void SetServerConnection(std::unique_ptr<TCRConnection> connection);
  // The components' field type map: InternalSQL's (made when needed).
  virtual TDAFieldTypeMapClass GetFieldTypeMapClass();
  virtual std::unique_ptr<TDAMapRules> CreateDataTypeMap();
  // The base has no monitor class (nothing is traced).
  virtual TDASQLMonitorClass SQLMonitorClass();
  virtual TConnectDialogClass ConnectDialogClass();
  // Ends every transaction with its default close action (errors tolerated), then unbinds their
  // server transactions from the server connection.
  virtual void CloseTransactions();
  virtual void CountedConnect();
  virtual void CountedDisconnect();
  // Connected and not in disconnected mode.
  virtual bool IsConnectedStored();
  virtual bool NeedConnectDialog();
  // With LocalFailover on: records the operation and answers its index; otherwise 0.
  virtual Integer PushOperation(TConnLostCause cause, bool allowFailOver);
  virtual void PopOperation();
  virtual void ResetTransactionsAfterLoss();
  virtual void RestartTransactions();
  // False when a transaction is active that cannot be restored after a reconnect.
  virtual bool IsFailOverAllowed();
  // The operation the lost connection interrupted, from the operation stack.
  virtual TConnLostCause DetectConnLostCause(TComponent* component);
  // DetectConnLostCause named an operation that is still on the stack.
  bool HasInterruptedOperation() const;
  // The server connection's error handler.
  virtual void HandleError(EDAError& error, bool& fail, bool& reconnect, bool& reexecute, Integer reconnectAttempt,
                           TConnLostCause& connLostCause);
  // The server's current schema; empty in the base.
  virtual AnsiString GetCurrentSchema();
  // Whether any transaction of the connection is active.
  virtual bool IsInTransaction(bool defaultOnly);
  virtual bool GetInTransaction();
  // Without multiple transactions: the first active transaction; otherwise, or when none is
  // active, the default transaction.
  virtual TDATransaction* UsedTransaction();
  // Makes InternalSQL by CreateSQL on first use and gives it Debug.
  virtual void CheckInternalSQL();
  // Copies user name, password and server through their setters.
  virtual void AssignConnect(TCustomDAConnection* source);
  virtual std::unique_ptr<TDAConnectionOptions> CreateOptions();
  virtual std::unique_ptr<TPoolingOptions> CreatePoolingOptions();
  virtual void AddTransaction(TDATransaction* transaction);
  virtual void RemoveTransaction(TDATransaction* transaction);
  // Forwarded to the default transaction.
  virtual void CommitRetaining();
  virtual void RollbackRetaining();
  virtual void Savepoint(const AnsiString& name);
  virtual void RollbackToSavepoint(const AnsiString& name);
  virtual void ReleaseSavepoint(const AnsiString& name);
  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();
  // Services without a component on a form ----------------------------------------------------
  // Runs `sql` in InternalSQL with the values given to its parameters in order (parameters beyond
  // the array keep their state); the result parameter's value, or Null without one.
  Variant ExecSQL(const AnsiString& sql, const std::vector<Variant>& values);
  // The same with name/value pairs: empty, an even count, or one Null element; otherwise
  // "Invalid Params array. ..."; the result parameter's value, or Unassigned without one.
  Variant ExecSQLNamed(const AnsiString& sql, const std::vector<Variant>& pairs);
  // Calls stored procedure `name`, its parameters described by the server, with the values in
  // order (the result parameter skipped); the inputs beyond the values are left unbound, so the
  // server uses their defaults. The result parameter's value, or Unassigned.
  Variant ExecProc(const AnsiString& name, const std::vector<Variant>& values);
  // The same with name/value pairs (checked as ExecSQLNamed's); only the named inputs are bound.
  Variant ExecProcNamed(const AnsiString& name, const std::vector<Variant>& pairs);
  // The tables' names, quoted where the dialect needs it: with `allTables` every table as
  // catalog.schema.table; otherwise the local ones, prefixed with their schema when it is not the
  // current schema.
  void GetTableNames(TStrings& list, bool allTables = false);
  void GetDatabaseNames(TStrings& list);
  // The stored procedures' names as GetTableNames gives tables', with a package in front and an
  // overload number behind where the metadata has them.
  void GetStoredProcNames(TStrings& list, bool allProcedures = false);
  // Applies the cached updates of the given datasets of this connection in their update
  // transactions with one commit, or a rollback on error; inactive or non-cached datasets are
  // skipped. Repeated after a failover.
  void ApplyUpdates(const std::vector<TCustomDADataSet*>& dataSets);
  // Every attached server dataset.
  void ApplyUpdates();

  // A new transaction without owner whose default connection is this one.
  virtual std::unique_ptr<TDATransaction> CreateTransaction();
  // A new statement component without owner bound to this connection.
  virtual std::unique_ptr<TCustomDASQL> CreateSQL();
  // A new dataset without owner bound to this connection.
  virtual std::unique_ptr<TCustomDADataSet> CreateDataSet();
  // A new metadata component without owner bound to this connection.
  virtual std::unique_ptr<TDAMetaData> CreateMetaData();

  // A new server command of GetCommandClass, bound to no server connection yet (its statement
  // binds it).
  std::unique_ptr<TCRCommand> CreateServerCommand();
  // A new record set of GetRecordSetClass, bound to the server connection (null before the first
  // connect).
  std::unique_ptr<TCRRecordSet> CreateServerRecordSet();

  // IMonitoredConnection
  AnsiString MonitorUsername() const override { return username_; }
  AnsiString MonitorServer() const override { return server_; }

 protected:
  // The parts made by virtual factories: the default transaction, the options and the rules.
  void AfterConstruction();

  void AssignTo(TPersistent* dest) const override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() const override;

  // The connect steps of an explicit connect.
  void PerformConnect();
  // Gives the server connection back to its pool, or frees it, after unbinding the transactions.
  void ReleaseServerConnection();

 private:
  // A copy of Transactions, for loops whose steps may bind or unbind transactions.
  std::vector<TDATransaction*> TransactionList() const;
  void SendDisconnectEvent();
  void ConnectThroughDialog();
  void ReconnectSucceeded();
  void ReconnectFailed();
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool Reading() const { return ComponentState().Contains(csReading); }

  std::unique_ptr<TDATransactions> transactions_;
  AnsiString username_;
  bool autoCommit_ = true;
  bool inErrorDisconnect_ = false;
  TCustomConnectDialog* connectDialog_ = nullptr;
  bool debug_ = false;
  bool convertEOL_ = false;
  std::unique_ptr<TDAConnectionOptions> options_;
  std::unique_ptr<TPoolingOptions> poolingOptions_;
  bool pooling_ = false;
  mutable TCriticalSection clientsLock_;
  std::unique_ptr<TDAMapRules> dataTypeMap_;
  TDATransaction* defaultTransaction_ = nullptr;  // owned as a component
  Integer connectCount_ = 0;
  std::vector<IDAConnectionSQL*> sqlClients_;
  std::unique_ptr<TCRConnection> serverConnection_;
  bool connectedWhenLoaded_ = false;
  AnsiString server_;
  AnsiString password_;
  bool promptAllowed_ = true;
  TOperationsStack operations_;
  std::unique_ptr<TCustomDASQL> internalSQL_;
  TCRIOHandler* ioHandler_ = nullptr;
  // The operation the lost connection interrupted ended its connection use already: the
  // reconnect that repeats it counts one use for it.
  bool reconnectCountsUse_ = false;
  // The stack index of the operation the last lost connection interrupted; -1: none.
  Integer interruptedOperation_ = -1;
  // The interrupted operation had all its repeats when its connection was lost; kept for the
  // reconnects retried for the same loss.
  bool repeatsExhausted_ = false;
  bool destructionStarted_ = false;
  bool disconnecting_ = false;
};

}  // namespace tervane
