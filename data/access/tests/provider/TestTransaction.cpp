/*
 * Lets a test see each transaction operation twice: in the transaction's own log and as a named
 * call on the connections' servers. Every override logs first, so a call that a state check then
 * refuses is still recorded. Connection, property and reset calls go on to the base class, while
 * start, end and savepoint calls go through CallServers instead.
 */
#include "data/access/tests/provider/TestTransaction.h"

#include "data/access/tests/provider/TestConnection.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {

bool TTestTransaction::AddConnection(TCRConnection* connection) {
  log_.Record("AddConnection");
  return TCRTransaction::AddConnection(connection);
}

bool TTestTransaction::RemoveConnection(TCRConnection* connection) {
  log_.Record("RemoveConnection");
  return TCRTransaction::RemoveConnection(connection);
}

bool TTestTransaction::SetProp(TPropId id, const Variant& value) {
  log_.Record("SetProp", {id, value});
  return TCRTransaction::SetProp(id, value);
}

bool TTestTransaction::GetProp(TPropId id, Variant& value) {
  log_.Record("GetProp", {id});
  return TCRTransaction::GetProp(id, value);
}

void TTestTransaction::AssignConnect(TCRTransaction* source) {
  log_.Record("AssignConnect");
  TCRTransaction::AssignConnect(source);
}

void TTestTransaction::StartTransaction() {
  log_.Record("StartTransaction");
  CheckInactive();
  // The state changes only after all server calls return: if the second of three connections
  // throws, the first has had its call, the third gets none and the transaction is not marked
  // active.
  CallServers("StartTransaction");
  SetInTransaction(true);
  SetOwnsServerTransaction(true);
}

void TTestTransaction::Commit() {
  log_.Record("Commit");
  CheckActive();
  if (OwnsServerTransaction()) CallServers("Commit");
  SetInTransaction(false);
}

void TTestTransaction::Rollback() {
  log_.Record("Rollback");
  CheckActive();
  if (OwnsServerTransaction()) CallServers("Rollback");
  SetInTransaction(false);
}

void TTestTransaction::CommitRetaining() {
  log_.Record("CommitRetaining");
  CheckActive();
  CallServers("CommitRetaining");
}

void TTestTransaction::RollbackRetaining() {
  log_.Record("RollbackRetaining");
  CheckActive();
  CallServers("RollbackRetaining");
}

void TTestTransaction::Savepoint(const AnsiString& name) {
  log_.Record("Savepoint", {name});
  // The name goes into the log only; the servers receive just the operation.
  CallServers("Savepoint");
}

void TTestTransaction::ReleaseSavepoint(const AnsiString& name) {
  log_.Record("ReleaseSavepoint", {name});
  CallServers("ReleaseSavepoint");
}

void TTestTransaction::RollbackToSavepoint(const AnsiString& name) {
  log_.Record("RollbackToSavepoint", {name});
  CallServers("RollbackToSavepoint");
}

void TTestTransaction::Reset() {
  log_.Record("Reset");
  TCRTransaction::Reset();
}

void TTestTransaction::CallServers(const AnsiString& operation) {
  const TCRConnections& connections = Connections();
  for (Integer i = 0; i < connections.Count(); ++i) {
    // The type is checked inside the loop, so connections listed ahead of a foreign one have
    // already had their call when the assertion fails.
    auto* connection = dynamic_cast<TTestConnection*>(connections.GetItem(i));
    Assert(connection != nullptr, "TestProvider", __LINE__, "Not a test connection");
    connection->ServerCall(operation);
  }
}

}  // namespace tervane::testing
