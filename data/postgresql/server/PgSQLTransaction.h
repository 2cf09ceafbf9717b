#pragma once
// TPgSQLTransaction: a PostgreSQL transaction by plain SQL statements on the first connection of
// its list (one server connection per transaction).

#include "data/access/server/ServerTransaction.h"

namespace tervane {

class TPgSQLConnection;

class TPgSQLTransaction : public TCRTransaction {
  TERVANE_CLASS(TPgSQLTransaction, TCRTransaction)

 public:
  TPgSQLTransaction() = default;

  // "BEGIN; SET TRANSACTION ISOLATION LEVEL ..." in one simple query. ilIsolated and ilCustom:
  // "Unsupported transaction isolation level".
  void StartTransaction() override;
  // Send COMMIT or ROLLBACK only for a transaction this object started.
  void Commit() override;
  void Rollback() override;
  // The name goes into the statement as a quoted identifier.
  void Savepoint(const AnsiString& name) override;
  void ReleaseSavepoint(const AnsiString& name) override;
  void RollbackToSavepoint(const AnsiString& name) override;

  // The name as a quoted identifier: in double quotes, inner double quotes doubled.
  static AnsiString QuoteSavepointName(const AnsiString& name);

 private:
  TPgSQLConnection& FirstConnection() const;
  void EndTransaction(const char* statement);
};

}  // namespace tervane
