#pragma once
// The universal transaction: its server transaction class comes from the provider of its default
// connection. Ending or savepointing a transaction that is not active raises before anything
// reaches the server, and a transaction started explicitly is never ended by the automatic end of
// a statement's use.

#include "data/access/components/DATransaction.h"

namespace tervane {

class TUniConnection;

class TUniTransaction : public TDATransaction {
  TERVANE_CLASS(TUniTransaction, TDATransaction)

 public:
  explicit TUniTransaction(TComponent* owner);
  ~TUniTransaction() override;

  TUniConnection* DefaultConnection() const;
  void SetDefaultConnection(TUniConnection* value);

  // ttNative: the provider's class ("Connection is not defined" without a default connection,
  // the connection's provider errors without a provider); ttMTS: the distributed transaction.
  TCRTransactionClass GetServerTransactionClass() override;
  bool AllowsImplicitCommit() override { return false; }
  TDASQLMonitorClass SQLMonitorClass() override;
  // Each raises "Can't perform operation on inactive transaction" on an inactive transaction.
  void Savepoint(const AnsiString& name) override;
  void ReleaseSavepoint(const AnsiString& name) override;
  void RollbackToSavepoint(const AnsiString& name) override;
  void Commit() override;
  void Rollback() override;

 private:
  void RequireActive();
};

}  // namespace tervane
