/*
 * Adapts the base transaction to a universal connection. A native transaction takes its server
 * class from the provider of the default connection, while other types keep the base's choice.
 * Savepoint calls, commit and rollback first pass through RequireActive, so on an inactive
 * transaction they raise an error before the base operation is entered.
 */
#include "data/access/universal/UniTransaction.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniConnection.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane {

TUniTransaction::TUniTransaction(TComponent* owner) : TDATransaction(owner) {}

// Virtual calls made inside still reach this class; after this body they would reach the base
// versions.
TUniTransaction::~TUniTransaction() { BeforeDestruction(); }

TUniConnection* TUniTransaction::DefaultConnection() const {
  return dynamic_cast<TUniConnection*>(TDATransaction::DefaultConnection());
}

void TUniTransaction::SetDefaultConnection(TUniConnection* value) { TDATransaction::SetDefaultConnection(value); }

TCRTransactionClass TUniTransaction::GetServerTransactionClass() {
  if (TransactionType() != ttNative) return TDATransaction::GetServerTransactionClass();
  TUniConnection* connection = DefaultConnection();
  // A default connection of another kind also answers null and ends in this error.
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  return connection->GetProvider()->GetTransactionClass();
}

TDASQLMonitorClass TUniTransaction::SQLMonitorClass() { return TDASQLMonitorClass::Of<TUniSQLMonitor>(); }

void TUniTransaction::RequireActive() {
  if (!Active()) throw Exception(AnsiString(da_text::STransactionInactive));
}

void TUniTransaction::Savepoint(const AnsiString& name) {
  RequireActive();
  TDATransaction::Savepoint(name);
}

void TUniTransaction::ReleaseSavepoint(const AnsiString& name) {
  RequireActive();
  TDATransaction::ReleaseSavepoint(name);
}

void TUniTransaction::RollbackToSavepoint(const AnsiString& name) {
  RequireActive();
  TDATransaction::RollbackToSavepoint(name);
}

void TUniTransaction::Commit() {
  RequireActive();
  TDATransaction::Commit();
}

void TUniTransaction::Rollback() {
  RequireActive();
  TDATransaction::Rollback();
}

}  // namespace tervane
