#include "data/access/server/ServerConnection.h"

#include "data/access/common/DataAccessError.h"
#include "data/access/common/DataAccessText.h"
#include "data/access/server/ConnectionPool.h"
#include "data/access/sql/SQLInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";

// Sets a flag for the lifetime of the scope, whichever way the scope is left.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  ~TFlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

TCRConnection::TCRConnection(TCRCommandClass commandClass, TCRTransactionClass transactionClass)
    : commandClass_(commandClass),
      transactionClass_(transactionClass),
      httpOptions_(std::make_unique<THttpOptions>()) {
  internalTransaction_ = transactionClass_.Create();
  internalTransaction_->AddConnection(this);
  mapRules_ = CreateMapRules();
}

TCRConnection::~TCRConnection() = default;

std::unique_ptr<TSQLInfo> TCRConnection::CreateSQLInfo() {
  return commandClass_.GetSQLInfoClass().Create(commandClass_.GetParserClass());
}

std::unique_ptr<TCRMapRules> TCRConnection::CreateMapRules() const { return commandClass_.GetMapRulesClass().Create(); }

TSQLInfo& TCRConnection::GetSQLInfo() {
  if (!sqlInfo_) sqlInfo_ = CreateSQLInfo();
  return *sqlInfo_;
}

void TCRConnection::Enlist(TMTSTransaction* /*transaction*/) { throw Exception(AnsiString(da_text::SMTSNotSupported)); }

void TCRConnection::UnEnlist(TMTSTransaction* /*transaction*/) {
  throw Exception(AnsiString(da_text::SMTSNotSupported));
}

void TCRConnection::ProcessError(EDAError& error, bool& fail) {
  // An error raised while a handler or a reconnection of an earlier one runs is left to that one.
  if (inProcessError_) return;

  Integer retryCount = 0;
  TConnLostCause cause = clUnknown;
  for (;;) {
    bool reconnect = retryCount > 0;
    bool reexecute = false;
    if (OnError) {
      TFlagScope processing(inProcessError_);
      OnError(error, fail, reconnect, reexecute, retryCount, cause);
    }
    if (reconnect) {
      ReconnectAfterError(retryCount);
      if (reconnected_ && reexecute) throw EFailOver(cause);
      ++retryCount;
      if (!reconnected_ && retryCount >= MaxFailedReconnects) {
        // The server stays away: stop asking, and let the error be raised.
        reconnect = false;
        fail = true;
      }
    }
    if (!reconnect && retryCount > 0 && !reconnected_) ReportReconnectError();
    if (!reconnect || reconnected_) break;
  }
}

void TCRConnection::ReconnectAfterError(Integer retryCount) {
  reconnected_ = false;
  TFlagScope processing(inProcessError_);
  if (retryCount == 0) {
    try {
      Disconnect();
    } catch (...) {
      // The connection is broken already; what closing it says adds nothing.
    }
  }
  try {
    Connect(AnsiString());
    if (OnReconnectSuccess) OnReconnectSuccess();
    reconnected_ = true;
  } catch (...) {
    // The error being processed decides what happens next.
  }
}

void TCRConnection::ReportReconnectError() {
  if (!OnReconnectError) return;
  TFlagScope processing(inProcessError_);
  // The handler disconnects the owning component, which only does its work on a connection that
  // reports itself connected.
  connected_ = true;
  try {
    OnReconnectError();
  } catch (...) {
    // The error being processed is what the caller must see.
  }
  connected_ = false;
}

void TCRConnection::Connect(const AnsiString& /*connectString*/) {
  connectionTime_ = GetTickCount();
  isValid_ = true;
}

void TCRConnection::Assign(TCRConnection* source) {
  server_ = source->server_;
  username_ = source->username_;
  password_ = source->password_;
  enableBCD_ = source->enableBCD_;
  enableFMTBCD_ = source->enableFMTBCD_;
  OnError = source->OnError;
  ioHandler_ = source->ioHandler_;
}

void TCRConnection::SetUsername(const AnsiString& value) { username_ = value; }

void TCRConnection::SetPassword(const AnsiString& value) { password_ = value; }

void TCRConnection::SetServer(const AnsiString& value) { server_ = value; }

void TCRConnection::ReturnToPool(std::unique_ptr<TCRConnection> connection) {
  Assert(connection && connection->pool_, kModule, __LINE__);
  // The pool lives at least until the connection is in it (or destroyed by it); it goes here when
  // its manager has gone and this was its last connection out.
  const std::shared_ptr<TCRConnectionPool> hold = std::move(connection->poolHold_);
  TCRLocalConnectionPool* pool = connection->pool_;
  connection->PrepareReturnToPool();
  connection = pool->PutThroughManager(std::move(connection));
  pool->PutConnection(std::move(connection));
}

void TCRConnection::PrepareReturnToPool() {
  OnError.Clear();
  component_ = nullptr;
}

bool TCRConnection::CanChangeDatabase() const { return true; }

bool TCRConnection::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prAutoCommit:
      autoCommit_ = value.AsBoolean();
      return true;
    case prConvertEOL:
      convertEOL_ = value.AsBoolean();
      return true;
    case prDisconnectedMode:
      disconnectedMode_ = value.AsBoolean();
      return true;
    case prDatabase:
    case prPort:
      // Providers that know a database or a port handle these themselves.
      return true;
    case prEnableBCD:
      enableBCD_ = value.AsBoolean();
      return true;
    case prEnableFMTBCD:
      enableFMTBCD_ = value.AsBoolean();
      return true;
    case prDefaultSortType:
      defaultSortType_ = static_cast<TSortType>(value.AsInteger());
      return true;
    case prHttpUrl:
      httpOptions_->SetUrl(value.AsString());
      return true;
    case prHttpUsername:
      httpOptions_->SetUsername(value.AsString());
      return true;
    case prHttpPassword:
      httpOptions_->SetPassword(value.AsString());
      return true;
    case prProxyHostname:
      httpOptions_->ProxyOptions()->SetHostname(value.AsString());
      return true;
    case prProxyPort:
      httpOptions_->ProxyOptions()->SetPort(value.AsInteger());
      return true;
    case prProxyUsername:
      httpOptions_->ProxyOptions()->SetUsername(value.AsString());
      return true;
    case prProxyPassword:
      httpOptions_->ProxyOptions()->SetPassword(value.AsString());
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

bool TCRConnection::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prUsername:
      value = username_;
      return true;
    case prMaxStringSize:
      value = Integer{0};
      return true;
    case prLastInsertId:
      value = Int64{0};
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

}  // namespace tervane
