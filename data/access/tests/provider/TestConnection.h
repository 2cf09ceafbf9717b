#pragma once
// The test provider's server connection: it connects to the TTestServer its Server names, records
// every call it receives, and handles the server's errors as a provider does (error processing,
// then raise unless the handler cleared `fail`).

#include <atomic>

#include "data/access/server/ServerConnection.h"
#include "data/access/tests/provider/TestCallLog.h"
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {

class TTestConnection : public TCRConnection {
  TERVANE_CLASS(TTestConnection, TCRConnection)

 public:
  TTestConnection();
  ~TTestConnection() override;

  // For tests that lend from many threads: a borrower sets the mark while it holds the connection
  // (relaxed, so that it orders nothing itself) and writes plain data, so a connection lent to two
  // at once, or handed over without ordering, shows.
  std::atomic<bool> Borrowed{false};
  Integer Payload = 0;

  const TTestCallLog& Log() const { return log_; }
  TTestCallLog& Log() { return log_; }

  std::unique_ptr<TSQLInfo> CreateSQLInfo() override;
  // Enlisting is an operation of the server ("Enlist", "UnEnlist"): it succeeds unless scripted.
  void Enlist(TMTSTransaction* transaction) override;
  void UnEnlist(TMTSTransaction* transaction) override;
  // Opens a session on the server; a refused connect goes through error processing.
  void Connect(const AnsiString& connectString) override;
  // Closes the session when this connection owns it.
  void Disconnect() override;
  void Assign(TCRConnection* source) override;
  // Shares the session of `source`, which must be a test connection.
  void AssignConnect(TCRConnection* source) override;
  void SetUsername(const AnsiString& value) override;
  void SetPassword(const AnsiString& value) override;
  void SetServer(const AnsiString& value) override;
  // "Ping" on the server; a failure clears IsValid.
  bool CheckIsValid() override;
  AnsiString GetServerVersion() override;
  AnsiString GetServerVersionFull() override;
  AnsiString GetClientVersion() override;
  // Database (38) and Port (39) are kept; an empty database reads back as the name of the server
  // of the open session, as a server's default database.
  bool SetProp(TPropId id, const Variant& value) override;
  bool GetProp(TPropId id, Variant& value) override;

  // Runs `operation` on the server: a server error is processed and raised as a provider does,
  // naming `component` as the component whose call failed.
  void ServerCall(const AnsiString& operation, TComponent* component = nullptr);
  // The server of the open session, or null.
  TTestServer* SessionServer() const;

 protected:
  void PrepareReturnToPool() override;

 private:
  // Error processing, then the error raised unless the handler cleared `fail` (then a silent abort).
  [[noreturn]] void RaiseError(EDAError& error);

  TTestCallLog log_;
  AnsiString sessionServer_;
  TTestServer::TSessionId session_ = 0;
  AnsiString serverVersion_;
  AnsiString database_;
  Integer port_ = 0;
};

}  // namespace tervane::testing
