#pragma once
// TCRConnection: the abstract server connection, one connection of a provider to its server. A
// connection component owns one (or borrows one from a pool) and reaches the server only through
// it. The base keeps what every provider shares: the login data, the options that arrive as
// property ids, the internal transaction, the dialect information and mapping rules, the pool
// bookkeeping, and the error processing with automatic reconnection (failover).

#include <memory>

#include "data/access/common/FailOver.h"
#include "data/access/common/PropIds.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerTransaction.h"
#include "data/access/transport/HttpOptions.h"
#include "data/memory/memstore/MemData.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class EDAError;
class TCRIOHandler;
class TCRConnectionPool;
class TCRLocalConnectionPool;
class TCustomDAConnection;
class TMTSTransaction;
class TSQLInfo;

// The connection component's error handler: it may clear `fail`, ask for a reconnection
// (`reconnect`, preset to retryCount > 0) and for the interrupted operation to be repeated
// (`reexecute`, preset to false), and names the operation that was interrupted.
using TConnectionErrorProc = TDelegate<void(EDAError& error, bool& fail, bool& reconnect, bool& reexecute,
                                            Integer retryCount, TConnLostCause& cause)>;
using TConnectionEvent = TDelegate<void()>;

class TCRConnection : public TObject {
  TERVANE_CLASS(TCRConnection, TObject)

 public:
  // How many reconnections in a row ProcessError tries before it gives up, whatever the handler
  // asks: a dead server must not keep the caller in the loop for ever.
  static constexpr Integer MaxFailedReconnects = 3;

  TCRConnection(const TCRConnection&) = delete;
  TCRConnection& operator=(const TCRConnection&) = delete;
  // Each provider's destructor disconnects: the base can no longer reach the provider's Disconnect.
  ~TCRConnection() override;

  // The provider's command and transaction classes, as its constructor named them.
  const TCRCommandClass& GetCommandClass() const { return commandClass_; }
  const TCRTransactionClass& GetTransactionClass() const { return transactionClass_; }

  // A new dialect object: the command class's SQL-info class over its parser class.
  virtual std::unique_ptr<TSQLInfo> CreateSQLInfo();

  // Join or leave a distributed transaction. The base raises "MS DTC transactions not supported".
  virtual void Enlist(TMTSTransaction* transaction);
  virtual void UnEnlist(TMTSTransaction* transaction);

  // A provider calls this for every server error it is about to raise, with `fail` true, and
  // raises the error afterwards only while `fail` stays true. The connection component's
  // handler decides; a reconnection it asks for is made here, and when it also asks for the
  // operation to be repeated, a successful reconnection raises EFailOver with its cause.
  // Reconnection exceptions never leave; after MaxFailedReconnects failed reconnections the
  // connection gives up and `fail` is set.
  virtual void ProcessError(EDAError& error, bool& fail);

  // The provider opens the server connection, then calls this: it notes the connection time and
  // marks the connection valid. An EFailOver raised while connecting passes unchanged.
  virtual void Connect(const AnsiString& connectString);
  // Harmless when not connected.
  virtual void Disconnect() = 0;

  // Copies server, user name, password, EnableBCD, EnableFMTBCD, the error handler and the I/O
  // handler; auto-commit, ConvertEOL, disconnected mode and the HTTP options stay as they are.
  virtual void Assign(TCRConnection* source);
  // Shares the open server connection of `source`.
  virtual void AssignConnect(TCRConnection* source) = 0;

  virtual void SetUsername(const AnsiString& value);
  virtual void SetPassword(const AnsiString& value);
  virtual void SetServer(const AnsiString& value);

  // Whether the server connection is still usable (the pool asks when it validates).
  virtual bool CheckIsValid() = 0;

  // Gives a pooled connection back to the pool that lent it, which keeps or destroys it; the
  // caller's ownership ends here. EAssertionFailed when the connection has no pool.
  static void ReturnToPool(std::unique_ptr<TCRConnection> connection);

  virtual AnsiString GetServerVersion() = 0;
  virtual AnsiString GetServerVersionFull() = 0;
  virtual AnsiString GetClientVersion() = 0;
  // Whether the database can be changed on an open connection; true in the base.
  virtual bool CanChangeDatabase() const;

  // 5, 28, 31, 38 and 39 (accepted and ignored), 41, 42, 48, 57 to 63; see PropIds.h. Any other
  // id: EAssertionFailed.
  virtual bool SetProp(TPropId id, const Variant& value);
  // 1 the user name, 40 and 49 answer 0. Any other id: EAssertionFailed.
  virtual bool GetProp(TPropId id, Variant& value);

  bool GetConnected() const { return connected_; }
  TCRTransaction& GetInternalTransaction() const { return *internalTransaction_; }
  // Created by CreateSQLInfo on first use; the connection's commands share it.
  TSQLInfo& GetSQLInfo();
  TCRMapRules& MapRules() const { return *mapRules_; }
  THttpOptions& HttpOptions() const { return *httpOptions_; }

  const AnsiString& Username() const { return username_; }
  const AnsiString& Password() const { return password_; }
  const AnsiString& Server() const { return server_; }
  bool AutoCommit() const { return autoCommit_; }
  bool ConvertEOL() const { return convertEOL_; }
  bool DisconnectedMode() const { return disconnectedMode_; }
  bool EnableBCD() const { return enableBCD_; }
  bool EnableFMTBCD() const { return enableFMTBCD_; }
  TSortType DefaultSortType() const { return defaultSortType_; }
  // The tick count of the last successful Connect.
  LongWord ConnectionTime() const { return connectionTime_; }
  bool OwnsNativeConnection() const { return ownsNativeConnection_; }

  // True after creation and every successful Connect; the component clears it when an error
  // means the connection is lost, and a pool never takes back an invalid connection.
  bool IsValid() const { return isValid_; }
  void SetIsValid(bool value) { isValid_ = value; }

  // The pool that lent this connection, or null; not owned.
  TCRLocalConnectionPool* Pool() const { return pool_; }
  void SetPool(TCRLocalConnectionPool* pool) { pool_ = pool; }
  // Keeps the lending pool alive while the connection is out (none for a pool that is not held
  // by a shared reference).
  void HoldPool(std::shared_ptr<TCRConnectionPool> pool) { poolHold_ = std::move(pool); }
  // The pool's invalidation version when the connection was lent or last validated.
  Integer PoolVersion() const { return poolVersion_; }
  void SetPoolVersion(Integer value) { poolVersion_ = value; }
  // The pool's link from a connection given back to the one given back before it, while the pool
  // keeps them in its list of recent returns; not owned.
  TCRConnection* NextReturned() const { return nextReturned_; }
  void SetNextReturned(TCRConnection* next) { nextReturned_ = next; }

  // The component that uses the connection; not owned.
  TCustomDAConnection* Component() const { return component_; }
  void SetComponent(TCustomDAConnection* component) { component_ = component; }

  // The transport handler the provider sends through, or null; not owned.
  TCRIOHandler* IOHandler() const { return ioHandler_; }
  void SetIOHandler(TCRIOHandler* handler) { ioHandler_ = handler; }

  // Installed by the connection component when it takes the connection.
  TConnectionErrorProc OnError;
  // A reconnection was asked for and failed; the component disconnects itself.
  TConnectionEvent OnReconnectError;
  // A reconnection succeeded; the component fires its AfterConnect.
  TConnectionEvent OnReconnectSuccess;

 protected:
  // A provider names its command and transaction classes here: the base creates the internal
  // transaction and the mapping rules from them while it is constructed, where a virtual call
  // would not reach the provider yet.
  TCRConnection(TCRCommandClass commandClass, TCRTransactionClass transactionClass);

  void SetConnected(bool value) { connected_ = value; }
  void SetOwnsNativeConnection(bool value) { ownsNativeConnection_ = value; }

  // What a connection forgets before it goes back to its pool: its error handler and component.
  // A provider that installs more clears them too, then calls this.
  virtual void PrepareReturnToPool();

 private:
  std::unique_ptr<TCRMapRules> CreateMapRules() const;
  void ReconnectAfterError(Integer retryCount);
  void ReportReconnectError();

  TCRCommandClass commandClass_;
  TCRTransactionClass transactionClass_;
  LongWord connectionTime_ = 0;
  std::unique_ptr<TSQLInfo> sqlInfo_;
  std::unique_ptr<TCRMapRules> mapRules_;
  std::unique_ptr<TCRTransaction> internalTransaction_;
  bool connected_ = false;
  bool ownsNativeConnection_ = true;
  AnsiString username_;
  AnsiString password_;
  AnsiString server_;
  bool autoCommit_ = false;
  bool convertEOL_ = false;
  bool isValid_ = true;
  TCRLocalConnectionPool* pool_ = nullptr;
  std::shared_ptr<TCRConnectionPool> poolHold_;
  Integer poolVersion_ = 0;
  TCRConnection* nextReturned_ = nullptr;
  TCustomDAConnection* component_ = nullptr;
  bool disconnectedMode_ = false;
  bool enableBCD_ = false;
  bool enableFMTBCD_ = false;
  bool inProcessError_ = false;
  bool reconnected_ = false;
  TSortType defaultSortType_ = stCaseSensitive;
  TCRIOHandler* ioHandler_ = nullptr;
  std::unique_ptr<THttpOptions> httpOptions_;
};

// A reference to a provider's connection class, created without arguments.
using TCRConnectionClass = TMetaClass<TCRConnection>;

}  // namespace tervane
