/*
 * Holds a session on a test server that is looked up by name on each use, so a server that has
 * gone shows up as a lost connection and not as a stale pointer. Connect opens the session,
 * ServerCall runs operations on it, and Disconnect closes it if this object owns it. Errors from
 * Connect and ServerCall end in RaiseError, which leaves by an exception either way; CheckIsValid
 * instead turns them into a false answer.
 */
#include "data/access/tests/provider/TestConnection.h"

#include "data/access/common/PropIds.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {

TTestConnection::TTestConnection()
    : TCRConnection(TCRCommandClass::Of<TTestCommand>(), TCRTransactionClass::Of<TTestTransaction>()) {}

// Closes an owned session while the members it needs still exist. A virtual call from a destructor
// runs this class's version.
TTestConnection::~TTestConnection() { Disconnect(); }

std::unique_ptr<TSQLInfo> TTestConnection::CreateSQLInfo() {
  log_.Record("CreateSQLInfo");
  return TCRConnection::CreateSQLInfo();
}

void TTestConnection::Enlist(TMTSTransaction* /*transaction*/) {
  log_.Record("Enlist");
  ServerCall("Enlist");
}

void TTestConnection::UnEnlist(TMTSTransaction* /*transaction*/) {
  log_.Record("UnEnlist");
  ServerCall("UnEnlist");
}

void TTestConnection::Connect(const AnsiString& connectString) {
  log_.Record("Connect", {connectString});
  // A repeated connect is logged but opens no second session, which would leave the first one
  // unclosed.
  if (GetConnected()) return;
  try {
    TTestServer* server = TTestServer::Find(Server());
    if (!server)
      throw ETestServerError(TTestServer::ConnectRefused, "could not connect to server \"" + Server() + "\"", true);
    session_ = server->OpenSession();
    serverVersion_ = server->Version();
  } catch (EDAError& error) {
    // An EFailOver from the error processing is no EDAError: it passes unchanged.
    RaiseError(error);
  }
  // Remembers the name used for this session, so a later SetServer doesn't redirect calls or the
  // closing to another server.
  sessionServer_ = Server();
  SetConnected(true);
  SetOwnsNativeConnection(true);
  TCRConnection::Connect(connectString);
}

void TTestConnection::Disconnect() {
  log_.Record("Disconnect");
  if (!GetConnected()) return;
  SetConnected(false);
  // A session taken over by AssignConnect is left for its owner to close. If the server is gone
  // there is nothing to close.
  if (OwnsNativeConnection())
    if (TTestServer* server = TTestServer::Find(sessionServer_)) server->CloseSession(session_);
  session_ = 0;
}

void TTestConnection::Assign(TCRConnection* source) {
  log_.Record("Assign");
  TCRConnection::Assign(source);
}

void TTestConnection::AssignConnect(TCRConnection* source) {
  log_.Record("AssignConnect");
  auto* test = dynamic_cast<TTestConnection*>(source);
  Assert(test != nullptr, "TestProvider", __LINE__, "Not a test connection");
  // Must run before the fields below are overwritten, since it needs the old server name and
  // session number to close this object's own session.
  Disconnect();
  Assign(source);
  sessionServer_ = test->sessionServer_;
  session_ = test->session_;
  serverVersion_ = test->serverVersion_;
  SetConnected(test->GetConnected());
  // Keeps this object's Disconnect from closing the session it shares. The source has to stay
  // connected for as long as the session is used here.
  SetOwnsNativeConnection(false);
  GetInternalTransaction().AssignConnect(&test->GetInternalTransaction());
}

void TTestConnection::SetUsername(const AnsiString& value) {
  log_.Record("SetUsername", {value});
  TCRConnection::SetUsername(value);
}

void TTestConnection::SetPassword(const AnsiString& value) {
  log_.Record("SetPassword", {value});
  TCRConnection::SetPassword(value);
}

void TTestConnection::SetServer(const AnsiString& value) {
  log_.Record("SetServer", {value});
  TCRConnection::SetServer(value);
}

// An already invalid connection isn't pinged again. The ping goes straight to the server and not
// through ServerCall, so a failure skips error processing and raises nothing.
bool TTestConnection::CheckIsValid() {
  log_.Record("CheckIsValid");
  if (!IsValid()) return false;
  try {
    TTestServer* server = TTestServer::Find(sessionServer_);
    if (!server) throw ETestServerError(TTestServer::ConnectionLost, "server is gone", true);
    server->Call(session_, "Ping");
  } catch (const EDAError&) {
    SetIsValid(false);
  }
  return IsValid();
}

AnsiString TTestConnection::GetServerVersion() {
  log_.Record("GetServerVersion");
  return serverVersion_;
}

AnsiString TTestConnection::GetServerVersionFull() {
  log_.Record("GetServerVersionFull");
  return "Tervane test server " + serverVersion_;
}

AnsiString TTestConnection::GetClientVersion() {
  log_.Record("GetClientVersion");
  return "test";
}

bool TTestConnection::SetProp(TPropId id, const Variant& value) {
  log_.Record("SetProp", {id, value});
  if (id == prDatabase) database_ = value.AsString();
  if (id == prPort) port_ = value.AsInteger();
  return TCRConnection::SetProp(id, value);
}

bool TTestConnection::GetProp(TPropId id, Variant& value) {
  log_.Record("GetProp", {id});
  switch (id) {
    case prDatabase:
      // A database that was set wins even while connected; with none set and no session, the
      // answer is empty.
      value = database_.empty() && GetConnected() ? sessionServer_ : database_;
      return true;
    case prPort:
      value = port_;
      return true;
    default:
      return TCRConnection::GetProp(id, value);
  }
}

void TTestConnection::ServerCall(const AnsiString& operation, TComponent* component) {
  try {
    TTestServer* server = TTestServer::Find(sessionServer_);
    // Thrown inside the try so that a missing connection takes the same path as an error from the
    // server.
    if (!GetConnected() || !server)
      throw ETestServerError(TTestServer::ConnectionLost, "no connection to the server", true);
    server->Call(session_, operation);
  } catch (EDAError& error) {
    // Set before error processing, so that the handler already sees which component failed.
    error.SetComponent(component);
    RaiseError(error);
  }
}

TTestServer* TTestConnection::SessionServer() const {
  return GetConnected() ? TTestServer::Find(sessionServer_) : nullptr;
}

void TTestConnection::PrepareReturnToPool() {
  // The log entry is "ReturnToPool", not the method's name; a test has to look for that.
  log_.Record("ReturnToPool");
  TCRConnection::PrepareReturnToPool();
}

// ProcessError may clear `fail` through the reference. Then Abort leaves without the error itself,
// so code after a failed ServerCall doesn't run in either case.
void TTestConnection::RaiseError(EDAError& error) {
  bool fail = true;
  ProcessError(error, fail);
  if (fail) error.Raise();
  Abort();
}

}  // namespace tervane::testing
