/*
 * Runs one distributed transaction over a group of connections through the system's coordinator.
 * StartTransaction begins a coordinator transaction and enlists the connections in it one by one;
 * Commit and Rollback both go through CompleteMTSTransaction, which ends it and unenlists them.
 * Between those two points transaction_ holds the running transaction, and AddConnection and
 * RemoveConnection test it to decide whether a connection must also join or leave at once.
 * Savepoints bypass the coordinator and go to each connection's internal transaction.
 */
#include "data/access/distributed/MTSTransaction.h"

#include <exception>

#include "data/access/common/DataAccessText.h"
#include "data/access/distributed/MTSCall.h"
#include "data/access/server/ServerConnection.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MTSCall";

// E_POINTER: a call that reported success without handing over its object.
constexpr HResult kNoObject = static_cast<HResult>(0x80004003u);

// The coordinator's constant for an isolation level; "Transaction isolation level is not
// supported with MTS" for a level it has none for.
Integer CoordinatorIsolation(TCRIsolationLevel level) {
  switch (level) {
    case ilReadCommitted: return 0x1000;
    case ilReadUnCommitted: return 0x100;
    case ilRepeatableRead: return 0x10000;
    case ilIsolated: return 0x100000;
    default: throw Exception(AnsiString(da_text::SMTSIsolationNotSupported));
  }
}

}  // namespace

TMTSTransaction::TMTSTransaction() = default;

TMTSTransaction::~TMTSTransaction() = default;

bool TMTSTransaction::AddConnection(TCRConnection* connection) {
  const bool added = TCRTransaction::AddConnection(connection);
  if (added && transaction_) EnlistConnection(connection);
  return added;
}

bool TMTSTransaction::RemoveConnection(TCRConnection* connection) {
  const bool removed = TCRTransaction::RemoveConnection(connection);
  if (removed && transaction_) UnEnlistConnection(connection);
  return removed;
}

void TMTSTransaction::StartTransaction() {
  CheckInactive();
  // Connections are checked before anything is begun, so a disconnected one raises while there is
  // still nothing to roll back.
  const TCRConnections& connections = Connections();
  for (Integer i = 0; i < connections.Count(); ++i)
    if (!connections.GetItem(i)->GetConnected())
      throw Exception(AnsiString(da_text::SConnectionInTransactionNotActive));

  StartMTSTransaction();
  // Must precede the enlisting loop: its handler calls Rollback, which starts with CheckActive.
  SetInTransaction(true);
  for (Integer i = 0; i < connections.Count(); ++i) {
    try {
      EnlistConnection(connections.GetItem(i));
    } catch (...) {
      // Kept before Rollback runs, because that may raise an error of its own. If the second of
      // three connections fails to enlist, Rollback aborts the transaction and unenlists all
      // three, then this error goes to the caller.
      const std::exception_ptr enlistError = std::current_exception();
      try {
        Rollback();
      } catch (...) {
        // Unenlisting connections that never enlisted may fail too; the enlistment's error is
        // the one that tells the caller what went wrong.
      }
      std::rethrow_exception(enlistError);
    }
  }
}

void TMTSTransaction::Commit() {
  CheckActive();
  CompleteMTSTransaction(true);
}

void TMTSTransaction::Rollback() {
  CheckActive();
  CompleteMTSTransaction(false);
}

void TMTSTransaction::Savepoint(const AnsiString& name) {
  const TCRConnections& connections = Connections();
  for (Integer i = 0; i < connections.Count(); ++i) connections.GetItem(i)->GetInternalTransaction().Savepoint(name);
}

void TMTSTransaction::ReleaseSavepoint(const AnsiString& name) {
  const TCRConnections& connections = Connections();
  for (Integer i = 0; i < connections.Count(); ++i)
    connections.GetItem(i)->GetInternalTransaction().ReleaseSavepoint(name);
}

void TMTSTransaction::RollbackToSavepoint(const AnsiString& name) {
  const TCRConnections& connections = Connections();
  for (Integer i = 0; i < connections.Count(); ++i)
    connections.GetItem(i)->GetInternalTransaction().RollbackToSavepoint(name);
}

TComRef<ICRTransactionDispenserSC> TMTSTransaction::CreateDispenser() {
  LoadDtcLibrary();
  void* object = nullptr;
  const HResult result =
      DtcGetTransactionManagerEx(nullptr, nullptr, IID_ICRTransactionDispenserSC, 0, nullptr, &object);
  // Takes ownership before the result is checked, so a reference handed over together with a
  // failure code is still released when OleCheck raises.
  TComRef<ICRTransactionDispenserSC> dispenser(static_cast<ICRTransactionDispenserSC*>(object));
  OleCheck(result);
  if (!dispenser) OleCheck(kNoObject);
  return dispenser;
}

void TMTSTransaction::StartMTSTransaction() {
  // The dispenser is kept for later transactions; if creating it raises, the member stays empty
  // and the next start tries again.
  if (!dispenser_) dispenser_ = CreateDispenser();
  const Integer isolation = CoordinatorIsolation(IsolationLevel());
  ICRTransactionSC* object = nullptr;
  const HResult result = dispenser_->BeginTransaction(nullptr, isolation, 0, nullptr, &object);
  TComRef<ICRTransactionSC> transaction(object);
  OleCheck(result);
  if (!transaction) OleCheck(kNoObject);
  // Reached only after both checks, so a failed begin leaves transaction_ empty.
  transaction_ = std::move(transaction);
}

void TMTSTransaction::CompleteMTSTransaction(bool commit) {
  Assert(static_cast<bool>(transaction_), kModule, __LINE__);
  // Cleared before the outcome is known: a failed commit also leaves this object out of the
  // transaction.
  SetInTransaction(false);

  std::exception_ptr firstError;
  {
    // The move empties transaction_, and the block's end releases the reference before the
    // connections are unenlisted.
    const TComRef<ICRTransactionSC> transaction = std::move(transaction_);
    const HResult result = commit ? transaction->Commit(0, 0, 0) : transaction->Abort(nullptr, 0, 0);
    // Stored instead of thrown so that the loop below still runs. If both the commit and a later
    // unenlisting fail, the caller gets the commit's error.
    if (Failed(result)) firstError = std::make_exception_ptr(EOleSysError(AnsiString(), result));
  }
  // Every connection leaves the ended transaction, also when the end or another connection failed.
  const TCRConnections& connections = Connections();
  for (Integer i = 0; i < connections.Count(); ++i) {
    try {
      UnEnlistConnection(connections.GetItem(i));
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
  if (firstError) std::rethrow_exception(firstError);
}

void TMTSTransaction::EnlistConnection(TCRConnection* connection) { connection->Enlist(this); }

void TMTSTransaction::UnEnlistConnection(TCRConnection* connection) { connection->UnEnlist(this); }

}  // namespace tervane
