/*
 * Drives a server transaction on behalf of a group of connections. A start runs through
 * PrepareConnections, which connects, picks the server transaction and enlists the server
 * connections; an end runs through EndTransaction and then ReleaseConnections, which undoes what
 * the start took. The counted calls are built on the same start and end, and CloseTransaction
 * picks Commit or Rollback for an end nobody asked for by name. Whether a transaction is active is
 * asked of the server transaction, while holdsConnections_ and useCount_ record what this side
 * still has to give back, so the two can differ, for instance after a reconnect.
 */
#include "data/access/components/DATransaction.h"

#include <exception>
#include <utility>
#include <vector>

#include "data/access/common/DataAccessError.h"
#include "data/access/common/DataAccessText.h"
#include "data/access/common/FailOver.h"
#include "data/access/common/PropIds.h"
#include "data/access/components/ConnectionClients.h"
#include "data/access/components/DAConnection.h"
#include "data/access/distributed/MTSTransaction.h"
#include "data/access/server/ServerConnection.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

namespace {

constexpr const char* kTransactionModule = "DBAccess";

// Copies the list so that a loop can call into connections while they join or leave connections_;
// walking the live list by index would then skip or repeat entries.
std::vector<TCustomDAConnection*> ConnectionsOf(const TDAConnections& list) {
  std::vector<TCustomDAConnection*> connections;
  for (Integer i = 0; i < list.Count(); ++i) connections.push_back(list.GetItem(i));
  return connections;
}

}  // namespace

// No server transaction is made here. CheckServerTransaction installs one at first use, so
// serverTransaction_ can be null and the setters test it before touching it.
TDATransaction::TDATransaction(TComponent* owner)
    : TComponent(owner), connections_(std::make_unique<TDAConnections>()) {}

// The flag makes a second call return at once, which the destructor relies on when a descendant or
// an owner has already called this. The order matters: the end needs the connections still listed,
// and clients are reached through those connections, so both come before the list is emptied.
void TDATransaction::BeforeDestruction() {
  if (destructionStarted_) return;
  destructionStarted_ = true;
  Destroying();
  try {
    CloseTransaction(true);
  } catch (...) {
    // The transaction is going whatever its end said.
  }
  ForEachClient(false, [this](IDAConnectionClient& client) { client.ClientDetachTransaction(this); });
  // Ends because RemoveConnection takes the connection out of the list before it rethrows a failed
  // close, so the count falls on each pass even when an exception is caught.
  while (connections_->Count() > 0) {
    try {
      RemoveConnection(connections_->GetItem(connections_->Count() - 1));
    } catch (...) {
      // It has left; the end it could not make is past helping.
    }
  }
  if (!sharesServerTransaction_) {
    try {
      SQLMonitorClass().ObjectDestroyedEvent(this);
    } catch (...) {
      // A class without a monitor class has nothing to report to.
    }
  }
}

TDATransaction::~TDATransaction() {
  BeforeDestruction();
  // Through this call a borrowed server transaction loses its links to this object before the
  // object is gone; an owned one is deleted by its deleter.
  SetServerTransaction(nullptr);
}

// Settings -----------------------------------------------------------------------------------------

void TDATransaction::SetDefaultConnection(TCustomDAConnection* value) {
  // RemoveConnection also clears defaultConnection_, and the new value is stored last. If leaving
  // the old connection or joining the new one raises, the default is therefore null and not a
  // half-joined connection.
  if (value == defaultConnection_) return;
  if (defaultConnection_) RemoveConnection(defaultConnection_);
  if (value) {
    AddConnection(value);
    FreeNotification(value);
  }
  defaultConnection_ = value;
}

void TDATransaction::SetTransactionType(TTransactionType value) {
  // The check comes before the comparison, so even setting the current value raises while the
  // transaction is active.
  CheckInactive();
  if (value == transactionType_) return;
  SetServerTransaction(nullptr);
  transactionType_ = value;
}

void TDATransaction::SetIsolationLevel(TCRIsolationLevel value) {
  CheckInactive();
  // The server transaction takes the value first; if it raises, isolationLevel_ keeps the old one
  // and the two still agree. With no server transaction yet, SetServerTransaction hands over the
  // stored value later.
  if (serverTransaction_) serverTransaction_->SetProp(prIsolationLevel, Integer{value});
  isolationLevel_ = value;
}

void TDATransaction::SetReadOnly(bool value) {
  CheckInactive();
  if (serverTransaction_) serverTransaction_->SetProp(prTransactionReadOnly, value);
  readOnly_ = value;
}

void TDATransaction::CheckInactive() {
  if (GetActive(false)) throw Exception(AnsiString(da_text::STransactionActive));
}

void TDATransaction::CheckActive() {
  if (!GetActive(false)) throw Exception(AnsiString(da_text::STransactionInactive));
}

TComponent* TDATransaction::MonitorConnection() const { return defaultConnection_; }

void TDATransaction::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == defaultConnection_) {
    // The connection is past its own class here (it leaves its transactions before that, so this
    // is a fallback): forget it without calling it.
    connections_->Remove(component);
    defaultConnection_ = nullptr;
  }
  TComponent::Notification(component, operation);
}

// The server transaction --------------------------------------------------------------------------

TCRTransactionClass TDATransaction::GetServerTransactionClass() {
  if (transactionType_ == ttMTS) return TCRTransactionClass::Of<TMTSTransaction>();
  Assert(false, kTransactionModule, __LINE__, da_text::SMustBeOverrided);
  return {};
}

// Passing null just drops the current one. Settings and handlers are applied here, so a server
// transaction put in place by another route would lack the isolation level, the read-only flag and
// the error callback.
void TDATransaction::SetServerTransaction(TServerTransactionPtr transaction) {
  if (serverTransaction_ && !serverTransaction_.get_deleter().owned) {
    // A borrowed one lives on with its server connection: it must not call back here.
    serverTransaction_->OnError.Clear();
    serverTransaction_->SetComponent(nullptr);
  }
  // The move assignment frees the old pointer with its own deleter and only then takes over the
  // new deleter, so the owned flag always belongs to the transaction being freed.
  serverTransaction_ = std::move(transaction);
  if (!serverTransaction_) return;
  serverTransaction_->SetProp(prIsolationLevel, Integer{isolationLevel_});
  serverTransaction_->SetProp(prTransactionReadOnly, readOnly_);
  serverTransaction_->OnError = TTransactionErrorProc(this, &TDATransaction::ServerTransactionError);
  serverTransaction_->SetComponent(this);
}

void TDATransaction::CheckServerTransaction() {
  const TCRTransactionClass transactionClass = GetServerTransactionClass();
  // The comparison is for the exact class, by address of the class info; an instance of a
  // descendant class does not match and is replaced.
  if (serverTransaction_ && &serverTransaction_->ClassType() == &transactionClass.Info()) return;
  SetServerTransaction(nullptr);
  if (sharesServerTransaction_) {
    Assert(defaultConnection_ != nullptr, kTransactionModule, __LINE__);
    Assert(defaultConnection_->ServerConnection() != nullptr, kTransactionModule, __LINE__);
    // The false in the deleter marks the pointer as borrowed: dropping it leaves the server
    // connection's transaction alive.
    SetServerTransaction(
        TServerTransactionPtr(&defaultConnection_->ServerConnection()->GetInternalTransaction(), {false}));
  } else {
    SetServerTransaction(TServerTransactionPtr(transactionClass.Create().release(), {true}));
  }
}

void TDATransaction::DetachServerConnection(TCRConnection* connection) {
  if (sharesServerTransaction_)
    SetServerTransaction(nullptr);
  else if (serverTransaction_)
    serverTransaction_->RemoveConnection(connection);
}

bool TDATransaction::GetActive(bool /*ownOnly*/) { return serverTransaction_ && serverTransaction_->GetActive(); }

// The monitor and OnError see the error before the transaction is closed, and OnError may change
// `fail`. Only a fatal error ends the transaction. That end can itself fail and come back into
// this handler, and inErrorClose_ stops the nested call from closing again.
void TDATransaction::ServerTransactionError(EDAError& error, bool& fail) {
  SQLMonitorClass().ErrorEvent(error);
  if (OnError) OnError(this, error, fail);
  if (!error.IsFatal() || inErrorClose_) return;
  inErrorClose_ = true;
  try {
    CloseTransaction(true);
  } catch (...) {
    // The error being handled is the one the caller must see.
  }
  inErrorClose_ = false;
}

// Connections --------------------------------------------------------------------------------------

void TDATransaction::AddConnection(TCustomDAConnection* connection) {
  // A native transaction cannot take in a connection midway, so it is ended with the default close
  // action; this is an unforced close, so a failure raises and the connection does not join. A
  // distributed one stays active and enlists the server connection at once.
  if (GetActive(false)) {
    if (transactionType_ == ttMTS) {
      if (connection->ServerConnection()) serverTransaction_->AddConnection(connection->ServerConnection());
    } else {
      CloseTransaction(false);
    }
  }
  // Each side is added only where it is missing, so joining twice leaves one entry in either list.
  if (connections_->IndexOf(connection) < 0) connections_->Add(connection);
  if (connection->Transactions().IndexOf(this) < 0) connection->AddTransaction(this);
}

void TDATransaction::RemoveConnection(TCustomDAConnection* connection) {
  // The connection leaves even when ending the transaction fails: neither side may keep a
  // reference to the other.
  std::exception_ptr closeFailure;
  if (GetActive(false) && transactionType_ != ttMTS) {
    try {
      CloseTransaction(false);
    } catch (...) {
      closeFailure = std::current_exception();
    }
  }
  if (connection == defaultConnection_) {
    RemoveFreeNotification(connection);
    defaultConnection_ = nullptr;
  }
  connections_->Remove(connection);
  // A shared server transaction belongs to the server connection itself, so there is nothing to
  // take out of it.
  if (!sharesServerTransaction_ && serverTransaction_ && connection->ServerConnection())
    serverTransaction_->RemoveConnection(connection->ServerConnection());
  if (connection->Transactions().IndexOf(this) >= 0) connection->RemoveTransaction(this);
  if (closeFailure) std::rethrow_exception(closeFailure);
}

TCustomDAConnection* TDATransaction::UsedConnection() {
  if (defaultConnection_) return defaultConnection_;
  return connections_->Count() > 0 ? connections_->GetItem(0) : nullptr;
}

// The first pass raises before anything is connected, so a refusal there leaves nothing to undo.
// For a savepoint even a disconnected-mode connection must already be open; for a start it may be
// closed, since the next pass opens it.
void TDATransaction::PrepareConnections(bool savepointOnly) {
  const std::vector<TCustomDAConnection*> connections = ConnectionsOf(*connections_);
  for (TCustomDAConnection* connection : connections)
    if (!connection->Connected() && (savepointOnly || !connection->Options().DisconnectedMode()))
      throw Exception(AnsiString(da_text::SConnectionInTransactionNotActive));

  if (!savepointOnly) {
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (!connections[i]->Options().DisconnectedMode()) continue;
      try {
        connections[i]->CountedConnect();
        countedConnections_.push_back(connections[i]);
      } catch (...) {
        // Gives back the connects of this pass before rethrowing. If index 2 fails, the
        // disconnected-mode connections at 0 and 1 are released, and 2 as well if it reports
        // itself connected.
        for (std::size_t j = 0; j <= i; ++j)
          if (connections[j]->Options().DisconnectedMode() && connections[j]->Connected()) {
            connections[j]->CountedDisconnect();
            std::erase(countedConnections_, connections[j]);
          }
        throw;
      }
    }
  }

  // Placed after the connects because a shared transaction asserts that the default connection has
  // a server connection to borrow from.
  CheckServerTransaction();
  // Stays true only while no connection outside disconnected mode is met; with two connections,
  // one of each mode, it ends false and CountedEnd will not close on the last use.
  allDisconnectedMode_ = true;
  for (TCustomDAConnection* connection : connections) {
    if (connection->ServerConnection()) serverTransaction_->AddConnection(connection->ServerConnection());
    allDisconnectedMode_ = allDisconnectedMode_ && connection->Options().DisconnectedMode();
  }
  // A savepoint pass takes no counted uses, so it leaves the flag false and a later Commit or
  // Rollback prepares the connections in full.
  holdsConnections_ = !savepointOnly;
}

// Clearing the flag first makes a repeated or nested call return at once, so the uses go back a
// single time. The error paths depend on this, since EndTransaction and CloseTransaction can both
// get here for the same failure.
void TDATransaction::ReleaseConnections() {
  if (!holdsConnections_) return;
  holdsConnections_ = false;
  useCount_ = 0;
  startedExplicitly_ = false;
  pendingCommits_ = 0;
  const std::vector<TCustomDAConnection*> connections = ConnectionsOf(*connections_);
  // Puts back the auto-commit setting that StartTransaction switched off on connections limited to
  // one transaction.
  for (TCustomDAConnection* connection : connections)
    if (!connection->IsMultipleTransactionsSupported() && connection->ServerConnection())
      connection->ServerConnection()->SetProp(prAutoCommit, connection->AutoCommit());
  // Only the uses PrepareConnections took go back: a connection outside disconnected mode gave
  // the transaction none, and its users' counts are not the transaction's to lower.
  const std::vector<TCustomDAConnection*> counted = std::exchange(countedConnections_, {});
  // A connection that has left the list in the meantime is not touched.
  for (TCustomDAConnection* connection : counted)
    if (connections_->IndexOf(connection) >= 0) connection->CountedDisconnect();
}

template <class Action>
void TDATransaction::ForEachClient(bool multipleTransactionsOnly, Action action) {
  // The clients of a connection are collected before the action runs, since an action may make a
  // client leave and shift the indexes. Datasets that do not implement the client interface are
  // skipped.
  for (TCustomDAConnection* connection : ConnectionsOf(*connections_)) {
    if (multipleTransactionsOnly && !connection->IsMultipleTransactionsSupported()) continue;
    std::vector<IDAConnectionClient*> clients;
    for (Integer i = 0; i < connection->DataSetCount(); ++i)
      if (auto* client = dynamic_cast<IDAConnectionClient*>(connection->DataSets(i))) clients.push_back(client);
    for (Integer i = 0; i < connection->SQLClientCount(); ++i) clients.push_back(connection->SQLClients(i));
    for (IDAConnectionClient* client : clients) action(*client);
  }
}

void TDATransaction::NotifyClientsOfEnd() {
  ForEachClient(true, [this](IDAConnectionClient& client) {
    if (client.ClientUsedTransaction() == this) client.ClientConnectChange(this, false);
  });
}

// Start and end -------------------------------------------------------------------------------------

void TDATransaction::StartTransaction() {
  CheckInactive();
  // A connection limited to one transaction must not already be in one, perhaps begun by another
  // component; this is checked before any counted use is taken.
  const std::vector<TCustomDAConnection*> connections = ConnectionsOf(*connections_);
  for (TCustomDAConnection* connection : connections)
    if (!connection->IsMultipleTransactionsSupported() && connection->InTransaction())
      throw Exception(AnsiString(da_text::SMultipleTransactionsNotSupported));

  PrepareConnections(false);
  const TDASQLMonitorClass monitor = SQLMonitorClass();
  Integer messageID = 0;
  monitor.TransactionStartEvent(this, true, messageID);

  // Restarting after a lost connection is tried only with exactly one connection. With two or
  // more, `single` is null and the failover exception goes to the caller. The pushed operation
  // must be popped on both the success and the failure path.
  TCustomDAConnection* single = connections.size() == 1 ? connections.front() : nullptr;
  if (single) single->PushOperation(clTransStart, single->IsFailOverAllowed());
  try {
    for (;;) {
      try {
        serverTransaction_->StartTransaction();
        break;
      } catch (const EFailOver& failOver) {
        // The connection was lost while starting and is back: start again on it.
        if (!single || failOver.ConnLostCause() != clTransStart) throw;
        // Preparing again enlists the server connection as it is after the reconnect, and then the
        // loop repeats the start. An exception from these two calls leaves the loop for the outer
        // handler.
        single->RestartTransactions();
        PrepareConnections(false);
      }
    }
  } catch (...) {
    if (single) single->PopOperation();
    // The counted uses the start took go back, and with them everything the start set.
    if (!GetActive(false)) ReleaseConnections();
    throw;
  }
  if (single) single->PopOperation();

  for (TCustomDAConnection* connection : connections)
    if (!connection->IsMultipleTransactionsSupported() && connection->ServerConnection())
      connection->ServerConnection()->SetProp(prAutoCommit, false);
  // An explicit start counts as one use, so a dataset that comes and goes takes the count from 1
  // to 2 and back and cannot end the transaction. CountedStart corrects both fields after this
  // method returns, so OnStart sees the values set here in either case.
  useCount_ = 1;
  startedExplicitly_ = true;
  monitor.TransactionStartEvent(this, false, messageID);
  if (OnStart) OnStart(this);
}

void TDATransaction::Commit() { EndTransaction(true); }

void TDATransaction::Rollback() { EndTransaction(false); }

void TDATransaction::EndTransaction(bool commit) {
  // Nothing to end: raise before any connection is touched, as the universal transaction does.
  CheckActive();
  // The server transaction can be active without the connections being held, as after
  // RestartAfterReconnect. Preparing them now sets the flag, without which ReleaseConnections
  // would do nothing at the end.
  if (!holdsConnections_) PrepareConnections(false);
  const TDASQLMonitorClass monitor = SQLMonitorClass();
  Integer messageID = 0;
  if (commit)
    monitor.CommitEvent(this, true, messageID);
  else
    monitor.RollbackEvent(this, true, messageID);
  // Clients are told while the server transaction is still active, before its end is sent.
  NotifyClientsOfEnd();
  try {
    if (commit)
      serverTransaction_->Commit();
    else
      serverTransaction_->Rollback();
  } catch (...) {
    // If the server transaction is still active after the failure, the counted uses are kept, so
    // the caller can try to end it again.
    if (!GetActive(false)) ReleaseConnections();
    throw;
  }
  if (!GetActive(false)) ReleaseConnections();
  if (commit) {
    monitor.CommitEvent(this, false, messageID);
    if (OnCommit) OnCommit(this);
  } else {
    monitor.RollbackEvent(this, false, messageID);
    if (OnRollback) OnRollback(this);
  }
}

void TDATransaction::CommitRetaining() { EndRetaining(true); }

void TDATransaction::RollbackRetaining() { EndRetaining(false); }

void TDATransaction::EndRetaining(bool commit) {
  CheckActive();
  const TDASQLMonitorClass monitor = SQLMonitorClass();
  const auto trace = commit ? &TDASQLMonitorClass::CommitRetainingEvent : &TDASQLMonitorClass::RollbackRetainingEvent;
  Integer messageID = 0;
  (monitor.*trace)(this, messageID, true);
  if (commit)
    serverTransaction_->CommitRetaining();
  else
    serverTransaction_->RollbackRetaining();
  // The transaction goes on, so the use count and the held connections stay; only the pending
  // commits are settled, and only when the server call has not raised.
  pendingCommits_ = 0;
  (monitor.*trace)(this, messageID, false);
}

void TDATransaction::Savepoint(const AnsiString& name) {
  SavepointOperation(name, &TDASQLMonitorClass::SavepointEvent, &TCRTransaction::Savepoint);
}

void TDATransaction::ReleaseSavepoint(const AnsiString& name) {
  SavepointOperation(name, &TDASQLMonitorClass::ReleaseSavepointEvent, &TCRTransaction::ReleaseSavepoint);
}

void TDATransaction::RollbackToSavepoint(const AnsiString& name) {
  SavepointOperation(name, &TDASQLMonitorClass::RollbackToSavepointEvent, &TCRTransaction::RollbackToSavepoint);
}

void TDATransaction::SavepointOperation(const AnsiString& name, TSavepointTrace trace, TSavepointCall call) {
  // Besides checking the connections, this makes sure a server transaction exists for the member
  // call below.
  if (!holdsConnections_) PrepareConnections(true);
  const TDASQLMonitorClass monitor = SQLMonitorClass();
  Integer messageID = 0;
  (monitor.*trace)(this, name, true, messageID);
  (serverTransaction_.get()->*call)(name);
  (monitor.*trace)(this, name, false, messageID);
}

void TDATransaction::CloseTransaction(bool force) {
  if (!GetActive(false)) return;
  try {
    if (defaultCloseAction_ == taCommit)
      Commit();
    else
      Rollback();
  } catch (const EDAError& error) {
    // Tested before `force`, so a fatal error during destruction is swallowed even by an unforced
    // close.
    if (ComponentState().Contains(csDestroying) && error.IsFatal()) return;
    if (!force) throw;
    serverTransaction_->Reset();
    // Forgotten, so the counted uses it held go back too (the connections would stay open in
    // disconnected mode otherwise).
    ReleaseConnections();
  } catch (...) {
    if (!force) throw;
  }
}

// Counted use ----------------------------------------------------------------------------------------

void TDATransaction::CountedStart() {
  // StartTransaction sets useCount_ to 1, and on failure ReleaseConnections may set it to 0, so
  // the count is kept in a local and written back afterwards. A first use goes from 0 to 1 and
  // starts; a second goes from 1 to 2 and only counts. A use that finds the transaction already
  // active starts nothing.
  const Integer count = ++useCount_;
  if (count == 1 && !GetActive(false)) {
    try {
      StartTransaction();
    } catch (...) {
      useCount_ = count - 1;
      throw;
    }
    startedExplicitly_ = false;
  }
  useCount_ = count;
}

void TDATransaction::CountedCommit(bool commitNow) {
  // With one use left the transaction can really end. With more, say 2, the others still work in
  // it, so it is committed with retaining and the count stays 2.
  if (commitNow && (!startedExplicitly_ || AllowsImplicitCommit())) {
    if (useCount_ == 1)
      Commit();
    else if (useCount_ > 1)
      CommitRetaining();
    return;
  }
  ++pendingCommits_;
}

void TDATransaction::CountedEnd() {
  if (useCount_ > 1) {
    // Other uses remain, such as the one an explicit start counts for itself. When the count is 1
    // and some connection is outside disconnected mode, neither branch applies: the count stays 1
    // and the transaction stays open.
    --useCount_;
  } else if (useCount_ == 1 && allDisconnectedMode_) {
    // With nothing pending the default close action ends the transaction, and ReleaseConnections
    // zeroes the count. With a pending commit the transaction stays active at count 0, leaving the
    // decision to an explicit Commit or Rollback.
    if (pendingCommits_ == 0)
      CloseTransaction(false);
    else
      useCount_ = 0;
  }
}

// While this returns true, startedExplicitly_ does not hold back a commit in CountedCommit; a
// descendant returns false to protect explicitly started transactions.
bool TDATransaction::AllowsImplicitCommit() { return true; }

TDASQLMonitorClass TDATransaction::SQLMonitorClass() {
  Assert(false, kTransactionModule, __LINE__, da_text::SMustBeOverrided);
  return {};
}

// Failover ---------------------------------------------------------------------------------------------

void TDATransaction::ResetAfterConnectionLoss() {
  if (GetActive(false)) {
    // Saved before anything below can clear the count; 0 tells RestartAfterReconnect to do
    // nothing.
    savedUseCount_ = serverTransaction_->KeepsRefCountOnReset() ? useCount_ : 0;
    ForEachClient(false, [this](IDAConnectionClient& client) {
      if (client.ClientUsedTransaction() != this) return;
      try {
        if (auto* dataSet = dynamic_cast<IDAConnectionDataSet*>(&client)) {
          if (dataSet->ClientHasRecordSet()) dataSet->ClientForceUnprepare();
        } else if (auto* sql = dynamic_cast<IDAConnectionSQL*>(&client)) {
          sql->ClientDisconnect();
        }
      } catch (...) {
        // Their server objects are gone with the connection; what they say about it adds nothing.
      }
    });
    // Calls the server transaction directly, so the monitor events, OnCommit and OnRollback do not
    // fire for this end. If it fails, Reset drops the active state instead.
    try {
      if (defaultCloseAction_ == taCommit)
        serverTransaction_->Commit();
      else
        serverTransaction_->Rollback();
    } catch (...) {
      serverTransaction_->Reset();
    }
    if (useCount_ == 1)
      for (TCustomDAConnection* connection : ConnectionsOf(*connections_)) connection->CountedDisconnect();
  } else {
    savedUseCount_ = 0;
  }
  // ReleaseConnections clears these only while the connections are held, so they are cleared here
  // for the other case too.
  useCount_ = 0;
  startedExplicitly_ = false;
  pendingCommits_ = 0;
  ReleaseConnections();
}

// Restores the count, for example 2, so that the users that were counted before the loss can still
// call CountedEnd. The connections are not held again here; EndTransaction prepares them when the
// transaction ends.
void TDATransaction::RestartAfterReconnect() {
  if (savedUseCount_ <= 0) return;
  if (!GetActive(false)) serverTransaction_->StartTransaction();
  useCount_ = savedUseCount_;
}

}  // namespace tervane
