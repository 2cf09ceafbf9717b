// The connection component's side of error handling and failover: the operation stack, the
// choice of the interrupted operation, the error handler the server connection calls, and the
// transactions' reset and restart around a reconnect.

#include "data/access/common/DataAccessError.h"
#include "data/access/components/ConnectionClients.h"
#include "data/access/components/DAConnection.h"
#include "data/access/server/ConnectionPool.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

Integer TCustomDAConnection::PushOperation(TConnLostCause cause, bool allowFailOver) {
  if (!options_->LocalFailover()) return 0;
  return operations_.Push(cause, allowFailOver);
}

void TCustomDAConnection::PopOperation() {
  if (options_->LocalFailover()) operations_.Pop();
}

bool TCustomDAConnection::IsFailOverAllowed() {
  for (TDATransaction* transaction : TransactionList()) {
    const TCRTransaction* server = transaction->ServerTransaction();
    if (server && server->GetActive() && !server->KeepsRefCountOnReset()) return false;
  }
  return true;
}

void TCustomDAConnection::ResetTransactionsAfterLoss() {
  for (TDATransaction* transaction : TransactionList()) transaction->ResetAfterConnectionLoss();
}

void TCustomDAConnection::RestartTransactions() {
  for (TDATransaction* transaction : TransactionList()) transaction->RestartAfterReconnect();
}

TConnLostCause TCustomDAConnection::DetectConnLostCause(TComponent* component) {
  auto* dataSet = dynamic_cast<IDAConnectionDataSet*>(component);
  const bool countsUse = (dataSet && !dataSet->ClientReturnsRows()) || dynamic_cast<IDAConnectionSQL*>(component);
  TConnLostCause cause = clUnknown;
  bool allowed = true;
  bool usesCounted = false;
  interruptedOperation_ = -1;
  for (Integer i = operations_.Count() - 1; i >= 0; --i) {
    const TFailOverOperation& operation = operations_.Items(i);
    if (operation.Cause > cause) {
      cause = operation.Cause;
      allowed = operation.AllowFailOver;
      interruptedOperation_ = i;
    }
    if (cause == clExecute || cause == clOpen) {
      // The interrupted statement ended its use of the connection when it failed; its repeat
      // needs one again. Counted once, whatever the depth of the stack.
      usesCounted = usesCounted || countsUse;
    } else if (cause == clConnect) {
      // A first connect is never repeated: only a reconnect after disconnected mode closed.
      if (promptAllowed_) cause = clUnknown;
      break;
    }
  }
  if (!allowed) cause = clUnknown;
  if ((cause == clExecute || cause == clOpen || cause == clServiceQuery || cause == clTransStart) &&
      !IsFailOverAllowed())
    cause = clUnknown;
  reconnectCountsUse_ = usesCounted && (cause == clExecute || cause == clOpen);
  return cause;
}

bool TCustomDAConnection::HasInterruptedOperation() const {
  return interruptedOperation_ >= 0 && interruptedOperation_ < operations_.Count();
}

void TCustomDAConnection::HandleError(EDAError& error, bool& fail, bool& reconnect, bool& reexecute,
                                      Integer reconnectAttempt, TConnLostCause& connLostCause) {
  connLostCause = clUnknown;
  reconnectCountsUse_ = false;
  // An override of DetectConnLostCause need not name an operation: none is counted then.
  interruptedOperation_ = -1;
  SQLMonitorClass().ErrorEvent(error);
  const bool fatal = error.IsFatal();
  if (fatal) {
    connLostCause = DetectConnLostCause(error.Component());
    // An operation repeated as often as allowed is not repeated again: the loss is raised. The
    // answer is taken once per loss: a failed reconnect is asked about again, and by then the
    // loss's own repeat is counted.
    if (reconnectAttempt == 0) repeatsExhausted_ = HasInterruptedOperation() &&
                                                   operations_.Items(interruptedOperation_).Repeats >= MaxFailOverRepeats;
    if (repeatsExhausted_) connLostCause = clUnknown;
    reconnect = (GetConnected() || (reconnectAttempt > 0 && options_->LocalFailover()) ||
                 (connLostCause == clConnect && options_->DisconnectedMode())) &&
                (IsFailOverAllowed() || connLostCause == clConnectionApply);
    // A reconnect would lose what the server keeps for an open cursor or a prepared statement.
    for (Integer i = 0; reconnect && i < DataSetCount(); ++i) {
      TDataSet* dataSet = DataSets(i);
      auto* client = dynamic_cast<IDAConnectionDataSet*>(dataSet);
      if (!client) continue;
      const bool harmless = !client->ClientPrepared() &&
                            (!dataSet->Active() || client->ClientFetchAll() || client->ClientFetched() ||
                             (connLostCause == clRefresh && dataSet == error.Component()));
      if (!harmless) reconnect = false;
    }
    for (IDAConnectionSQL* sql : sqlClients_) {
      if (!reconnect) break;
      if (sql->ClientCommandPrepared() && !sql->ClientCommandExecuting()) reconnect = false;
    }
  }
  if (reconnect && options_->LocalFailover()) {
    TRetryMode retryMode = (connLostCause == clUnknown || connLostCause == clExecute) ? rmRaise : rmReconnectExecute;
    if (OnConnectionLost) OnConnectionLost(this, error.Component(), connLostCause, retryMode);
    reconnect = retryMode != rmRaise;
    reexecute = (retryMode == rmReconnectExecute && connLostCause != clUnknown) ||
                (connLostCause == clConnect && retryMode != rmRaise);
    fail = !reexecute;
  } else if (fatal) {
    // Without local failover a lost connection is closed, never reconnected behind the caller's
    // back.
    reconnect = false;
  }
  if (!reexecute) reconnectCountsUse_ = false;
  // One repeat per lost connection, counted where the operation lives: every loop that repeats
  // on EFailOver is bounded by it.
  if (reexecute && reconnectAttempt == 0 && HasInterruptedOperation()) operations_.CountRepeat(interruptedOperation_);
  if (!reexecute && OnError) OnError(this, error, fail);
  if (fatal && serverConnection_) {
    serverConnection_->SetIsValid(false);
    if (TCRLocalConnectionPool* pool = serverConnection_->Pool()) pool->Invalidate();
  }
  if (fatal && reconnectAttempt == 0) ResetTransactionsAfterLoss();
  if (fatal && !reconnect && reconnectAttempt == 0 && !inErrorDisconnect_) {
    inErrorDisconnect_ = true;
    try {
      SetConnected(false);
    } catch (...) {
      // The error being handled is the one the caller must see.
    }
    inErrorDisconnect_ = false;
  }
}

}  // namespace tervane
