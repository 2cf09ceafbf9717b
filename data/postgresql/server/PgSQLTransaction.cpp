/*
 * Runs a transaction on the first connection in its list by sending SQL text. Starting sets the
 * in-transaction flag on both this object and the connection, and ending clears both, so the two
 * stay in step. Ending and the savepoint calls pass CheckActive before anything is sent.
 */
#include "data/postgresql/server/PgSQLTransaction.h"

#include "data/postgresql/server/PgSQLConnection.h"
#include "platform/core/Exceptions.h"

namespace tervane {

TPgSQLConnection& TPgSQLTransaction::FirstConnection() const {
  if (Connections().Count() == 0) throw Exception("There are no connections in the transaction");
  return static_cast<TPgSQLConnection&>(*Connections().GetItem(0));
}

void TPgSQLTransaction::StartTransaction() {
  TPgSQLConnection& connection = FirstConnection();
  if (!connection.GetConnected()) throw Exception("One of the connections in the transaction is not active");
  // The level must be set before the transaction's first query, so it goes in the same string as
  // BEGIN.
  AnsiString sql = "BEGIN; SET TRANSACTION ISOLATION LEVEL ";
  switch (IsolationLevel()) {
    case ilReadCommitted:
      sql += "READ COMMITTED";
      break;
    case ilReadUnCommitted:
      sql += "READ UNCOMMITTED";
      break;
    case ilRepeatableRead:
      sql += "REPEATABLE READ";
      break;
    case ilSnapshot:
      sql += "SERIALIZABLE";
      break;
    default:
      // Thrown before anything is sent, so the flags stay unchanged.
      throw Exception("Unsupported transaction isolation level");
  }
  if (ReadOnly()) sql += " READ ONLY";
  connection.ExecSQL(sql);
  SetInTransaction(true);
  SetOwnsServerTransaction(true);
  connection.SetInTransaction(true);
}

void TPgSQLTransaction::EndTransaction(const char* statement) {
  CheckActive();
  TPgSQLConnection& connection = FirstConnection();
  // Without ownership only the flags are cleared; no COMMIT or ROLLBACK reaches the server.
  if (OwnsServerTransaction()) connection.ExecSQL(statement);
  SetInTransaction(false);
  connection.SetInTransaction(false);
}

void TPgSQLTransaction::Commit() { EndTransaction("COMMIT"); }

void TPgSQLTransaction::Rollback() { EndTransaction("ROLLBACK"); }

// Doubles embedded quotes and wraps the result, so a"b becomes "a""b"; quoting also keeps the
// server from folding case.
AnsiString TPgSQLTransaction::QuoteSavepointName(const AnsiString& name) {
  AnsiString quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void TPgSQLTransaction::Savepoint(const AnsiString& name) {
  CheckActive();
  FirstConnection().ExecSQL("SAVEPOINT " + QuoteSavepointName(name));
}

void TPgSQLTransaction::ReleaseSavepoint(const AnsiString& name) {
  CheckActive();
  FirstConnection().ExecSQL("RELEASE SAVEPOINT " + QuoteSavepointName(name));
}

// The savepoint itself survives on the server, so the same name can be rolled back to again.
void TPgSQLTransaction::RollbackToSavepoint(const AnsiString& name) {
  CheckActive();
  TPgSQLConnection& connection = FirstConnection();
  connection.ExecSQL("ROLLBACK TO SAVEPOINT " + QuoteSavepointName(name));
  connection.SubtransactionRolledBack();
}

}  // namespace tervane
