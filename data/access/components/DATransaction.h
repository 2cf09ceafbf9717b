#pragma once
// TDATransaction: the transaction component. It works over one or more connection components,
// owns a provider server transaction (or, as a connection's default transaction, uses the server
// connection's own one) and adds to it: explicit start, commit and rollback with their events and
// monitor traces; counted, implicit use by datasets and statements; a default close action for a
// transaction that must end; savepoints; taking and giving back the connections' counted uses
// (which opens and closes connections in disconnected mode); error handling; and the reset and
// restart around a reconnect.
//
// Counted use: a dataset or statement on a connection that needs explicit transactions calls
// CountedStart before its work (the first one starts the transaction), CountedCommit when a
// statement ended (commits at once when allowed, else counts a pending commit) and CountedEnd
// when its use ends (on disconnected-mode connections the last use closes the transaction unless
// a commit is pending).

#include <memory>
#include <vector>

#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/server/ServerTransaction.h"
#include "platform/classes/Component.h"
#include "platform/classes/List.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class EDAError;
class TCRConnection;
class TCustomDAConnection;

enum TTransactionType : Byte { ttNative = 0, ttMTS = 1 };
enum TCRTransactionAction : Byte { taCommit = 0, taRollback = 1 };

using TDATransactionErrorEvent = TDelegate<void(TObject* sender, EDAError& error, bool& fail)>;

// The connections of a transaction; not owned.
class TDAConnections : public TList {
  TERVANE_CLASS(TDAConnections, TList)

 public:
  TCustomDAConnection* GetItem(Integer index) const { return static_cast<TCustomDAConnection*>(Items(index)); }
};

// A server transaction, owned or borrowed from a server connection (a default transaction's).
struct TServerTransactionRelease {
  bool owned = true;
  void operator()(TCRTransaction* transaction) const {
    if (owned) delete transaction;
  }
};
using TServerTransactionPtr = std::unique_ptr<TCRTransaction, TServerTransactionRelease>;

class TDATransaction : public TComponent, public IMonitoredTransaction {
  TERVANE_CLASS(TDATransaction, TComponent)

 public:
  explicit TDATransaction(TComponent* owner);
  ~TDATransaction() override;

  // Runs once, before the transaction goes: closes an active transaction with its default close
  // action (errors swallowed), takes its users off it and leaves every connection. A concrete
  // class calls it first in its destructor, so that closing runs with its own overrides; an owner
  // calls it itself.
  void BeforeDestruction() override;

  // The connection the transaction was given (free-notified); setting it leaves the old one and
  // joins the new one.
  TCustomDAConnection* DefaultConnection() const { return defaultConnection_; }
  void SetDefaultConnection(TCustomDAConnection* value);
  const TDAConnections& Connections() const { return *connections_; }

  // Changing these while active raises "Can't perform operation on active transaction" and keeps
  // the value. A changed type drops the server transaction (a new one comes at the next use).
  TTransactionType TransactionType() const { return transactionType_; }
  void SetTransactionType(TTransactionType value);
  TCRIsolationLevel IsolationLevel() const { return isolationLevel_; }
  void SetIsolationLevel(TCRIsolationLevel value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  TCRTransactionAction DefaultCloseAction() const { return defaultCloseAction_; }
  void SetDefaultCloseAction(TCRTransactionAction value) { defaultCloseAction_ = value; }

  bool Active() { return GetActive(false); }
  Integer UseCount() const { return useCount_; }
  Integer PendingCommits() const { return pendingCommits_; }
  // One statement counted as ended without commit needs none after all (a record lock's).
  void ForgetPendingCommit() {
    if (pendingCommits_ > 0) --pendingCommits_;
  }
  bool StartedExplicitly() const { return startedExplicitly_; }
  bool AllDisconnectedMode() const { return allDisconnectedMode_; }
  bool HoldsConnections() const { return holdsConnections_; }
  Integer SavedUseCount() const { return savedUseCount_; }

  TCRTransaction* ServerTransaction() const { return serverTransaction_.get(); }
  // Set for a connection's default transaction: its server transaction is the server
  // connection's own and is never freed here.
  bool SharesServerTransaction() const { return sharesServerTransaction_; }
  void SetSharesServerTransaction(bool value) { sharesServerTransaction_ = value; }

  TDATransactionErrorEvent OnError;
  TNotifyEvent OnStart;
  TNotifyEvent OnCommit;
  TNotifyEvent OnRollback;

  // The class of a new server transaction: the distributed transaction for ttMTS; a descendant
  // names its provider's class for ttNative (the base stops with an assertion).
  virtual TCRTransactionClass GetServerTransactionClass();
  // Installs `transaction` with this transaction's isolation level, read-only flag and error
  // handler; the one it replaces is dropped.
  virtual void SetServerTransaction(TServerTransactionPtr transaction);
  virtual bool GetActive(bool ownOnly);
  // Ends an active transaction with DefaultCloseAction. With `force` a failure is swallowed (and
  // the server transaction forgets it is active); a fatal error is swallowed while destroying.
  virtual void CloseTransaction(bool force);
  virtual void CountedStart();
  // `commitNow`: the user's statement asks for auto-commit.
  virtual void CountedCommit(bool commitNow);
  virtual void CountedEnd();
  // Whether CountedCommit may commit a transaction that was started explicitly.
  virtual bool AllowsImplicitCommit();
  // The base stops with an assertion; a descendant names its monitor class.
  virtual TDASQLMonitorClass SQLMonitorClass();
  // DefaultConnection, else the first connection, else null.
  virtual TCustomDAConnection* UsedConnection();
  // "Can't perform operation on inactive transaction" when not active.
  virtual void CommitRetaining();
  virtual void RollbackRetaining();
  // Savepoints need every connection connected; they take no counted use.
  virtual void Savepoint(const AnsiString& name);
  virtual void ReleaseSavepoint(const AnsiString& name);
  virtual void RollbackToSavepoint(const AnsiString& name);
  virtual void AddConnection(TCustomDAConnection* connection);
  virtual void RemoveConnection(TCustomDAConnection* connection);
  virtual void StartTransaction();
  // Both raise "Can't perform operation on inactive transaction" on an inactive transaction and
  // then change nothing.
  virtual void Commit();
  virtual void Rollback();

  // What the connections call.
  // Makes sure the server transaction is of GetServerTransactionClass (the server connection's own
  // for a shared one; the default connection and its server connection must exist then).
  void CheckServerTransaction();
  // Forgets `connection`'s server connection, which goes away: a shared transaction drops its
  // server transaction, another one takes the server connection out of it.
  void DetachServerConnection(TCRConnection* connection);
  // After a lost connection: ends the transaction as far as that is possible and keeps its use
  // count when the server transaction can be restored.
  void ResetAfterConnectionLoss();
  // After the reconnect: starts the server transaction again when a use count was kept.
  void RestartAfterReconnect();

  // IMonitoredTransaction
  TComponent* MonitorConnection() const override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

  // Every connection connected (disconnected-mode ones are connected here by a counted connect,
  // unless only a savepoint is wanted), the server transaction checked and every server
  // connection listed in it.
  void PrepareConnections(bool savepointOnly);
  // When the connections are held: one counted use of each given back, and their auto-commit
  // state restored.
  void ReleaseConnections();

 private:
  void CheckInactive();
  void CheckActive();
  void ServerTransactionError(EDAError& error, bool& fail);
  // Calls `action` for each client of each connection (of those with multiple transactions
  // only, when asked): the datasets and metadata components, then the SQL statements.
  template <class Action>
  void ForEachClient(bool multipleTransactionsOnly, Action action);
  // The clients whose transaction in use is this one react to its end (connecting = false).
  void NotifyClientsOfEnd();
  // Commit (true) or Rollback (false).
  void EndTransaction(bool commit);
  // CommitRetaining (true) or RollbackRetaining (false).
  void EndRetaining(bool commit);
  using TSavepointTrace = void (TDASQLMonitorClass::*)(TObject*, const AnsiString&, bool, Integer&) const;
  using TSavepointCall = void (TCRTransaction::*)(const AnsiString&);
  // A savepoint operation, traced before and after.
  void SavepointOperation(const AnsiString& name, TSavepointTrace trace, TSavepointCall call);

  TCustomDAConnection* defaultConnection_ = nullptr;
  Integer useCount_ = 0;
  Integer pendingCommits_ = 0;
  bool startedExplicitly_ = false;
  bool allDisconnectedMode_ = false;
  Integer savedUseCount_ = 0;
  bool holdsConnections_ = false;
  // The connections PrepareConnections took a counted use of, once per use.
  std::vector<TCustomDAConnection*> countedConnections_;
  TTransactionType transactionType_ = ttNative;
  TCRTransactionAction defaultCloseAction_ = taRollback;
  TCRIsolationLevel isolationLevel_ = ilReadCommitted;
  bool readOnly_ = false;
  bool inErrorClose_ = false;
  bool destructionStarted_ = false;
  TServerTransactionPtr serverTransaction_;
  bool sharesServerTransaction_ = false;
  std::unique_ptr<TDAConnections> connections_;
};

// The transactions of a connection; not owned.
class TDATransactions : public TList {
  TERVANE_CLASS(TDATransactions, TList)

 public:
  TDATransaction* GetItem(Integer index) const { return static_cast<TDATransaction*>(Items(index)); }
};

}  // namespace tervane
