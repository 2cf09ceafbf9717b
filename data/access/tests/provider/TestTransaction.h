#pragma once
// The test provider's transaction: it records every call it receives and runs its start, end and
// savepoints on the server of each of its connections, which must be test connections.

#include "data/access/server/ServerTransaction.h"
#include "data/access/tests/provider/TestCallLog.h"

namespace tervane::testing {

class TTestConnection;

class TTestTransaction : public TCRTransaction {
  TERVANE_CLASS(TTestTransaction, TCRTransaction)

 public:
  const TTestCallLog& Log() const { return log_; }
  TTestCallLog& Log() { return log_; }

  bool AddConnection(TCRConnection* connection) override;
  bool RemoveConnection(TCRConnection* connection) override;
  bool SetProp(TPropId id, const Variant& value) override;
  bool GetProp(TPropId id, Variant& value) override;
  void AssignConnect(TCRTransaction* source) override;
  // "StartTransaction", "Commit", "Rollback" on each connection's server. Commit and rollback send
  // nothing for a transaction this object does not own.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  // "CommitRetaining", "RollbackRetaining" on each connection's server; the transaction stays.
  void CommitRetaining() override;
  void RollbackRetaining() override;
  // "Savepoint", "ReleaseSavepoint", "RollbackToSavepoint" on each connection's server.
  void Savepoint(const AnsiString& name) override;
  void ReleaseSavepoint(const AnsiString& name) override;
  void RollbackToSavepoint(const AnsiString& name) override;
  void Reset() override;

 private:
  void CallServers(const AnsiString& operation);

  TTestCallLog log_;
};

}  // namespace tervane::testing
