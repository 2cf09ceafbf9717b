#pragma once
// TPgSQLConnection: the PostgreSQL server connection. It takes the options as property ids,
// chooses and owns the protocol object, runs its set-up statements once the protocol has
// authenticated (client encoding, the server's date-time and bytea forms, the search path) and
// keeps what the command, the record set and the value conversions read of it: the settings
// record and the type registry. It lends its options to two connections of its own: the fetch
// connection, where a cursor that fetches in portions runs in a transaction of its own, and the
// type connection, over which the type registry reads the catalog in the middle of a result.

#include <memory>

#include "data/access/server/ServerConnection.h"
#include "data/postgresql/protocol/PgErrors.h"
#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/server/PgPropIds.h"
#include "data/postgresql/server/PgSQLTypes.h"
#include "data/postgresql/types/PgConnectionSettings.h"

namespace tervane {

class TComponent;
class TPgSQLCommand;
class TPgSQLNotificationsHandler;

enum TProtocolVersion : Integer { pv20 = 0, pv30 = 1 };

// The server's notices, copied and decoded for the owner.
using TPgSQLNoticeEvent = TDelegate<void(TPgErrors& notices)>;
// An asynchronous notification: event name, the sending server process, payload.
using TPgSQLConnectionNotificationEvent =
    TDelegate<void(const AnsiString& name, Integer pid, const AnsiString& payload)>;

class TPgSQLConnection : public TCRConnection {
  TERVANE_CLASS(TPgSQLConnection, TCRConnection)

 public:
  TPgSQLConnection();
  ~TPgSQLConnection() override;

  // Nothing when connected. A failure of the protocol's connect carries the prefix "Cannot
  // connect to database" and a carriage return; a later failure disconnects and passes unchanged.
  void Connect(const AnsiString& connectString) override;
  void Disconnect() override;
  // The options of the source; the application name stays.
  void Assign(TCRConnection* source) override;
  // Borrows the source's protocol object: Disconnect will not terminate it.
  void AssignConnect(TCRConnection* source) override;
  // Never raises: a failed Sync exchange clears the alive flag.
  bool CheckIsValid() override;
  AnsiString GetServerVersion() override;
  AnsiString GetServerVersionFull() override;
  AnsiString GetClientVersion() override { return "8.0 Direct"; }
  bool CanChangeDatabase() const override { return false; }
  bool SetProp(TPropId id, const Variant& value) override;
  bool GetProp(TPropId id, Variant& value) override;

  TProtocolVersion GetProtocolVersion() const { return protocolVersion_; }
  // Null while not connected.
  TPgSQLProtocol* GetProtocol() const { return protocol_; }
  // The socket time-out of a request whose command asks for `seconds` (0: no limit). While Connect
  // runs its start-up exchanges every request runs under the connection time-out instead, so that
  // a server that stalls after the log-in cannot hold Open without limit.
  Integer RequestTimeout(Integer seconds) const { return connecting_ ? connectionTimeout_ : seconds; }
  TPgSQLTypes& GetTypes() { return *types_; }
  // What the type map and the conversions read.
  const TPgConnectionSettings& Settings() const { return settings_; }
  bool VersionIsEqualOrHigher(Integer major, Integer minor) const {
    return settings_.VersionIsEqualOrHigher(major, minor);
  }

  // Sets the text on the internal command and executes it once.
  void ExecSQL(const AnsiString& sql);
  // Runs the connection's own statements through the simple query message.
  TPgSQLCommand& GetInternalCommand();
  AnsiString GetCurrentSchema();
  // The Schema option, or the server's current schema; kept until Disconnect or SetSchema.
  AnsiString GetCachedSchema();
  // "SET search_path TO" the normalised list ("public" for an empty name).
  void SetSchema(const AnsiString& name);
  bool GetInTransaction() const { return inTransaction_; }
  void SetInTransaction(bool value) {
    if (value != inTransaction_) ++transactionGeneration_;
    inTransaction_ = value;
  }
  // Changes whenever a transaction starts or ends and at Disconnect: what the server handed out for
  // the length of a transaction (a large-object descriptor) is valid only while it stays the same.
  // The server's word counts (see TPgSQLProtocol::TransactionEnds): a transaction ended by SQL of
  // the program's own or by a COMMIT the server failed changes it as well.
  Cardinal TransactionGeneration() const {
    return transactionGeneration_ + (protocol_ ? protocol_->TransactionEnds() : 0);
  }
  // A rollback to a savepoint closes the descriptors opened after it; which those were is not
  // kept, so every one is taken as ended (one opened before reopens: a second descriptor for the
  // rest of the transaction, never another object's).
  void SubtransactionRolledBack() { ++transactionGeneration_; }

  // The fetch connection, connected, with its transaction open while it has users.
  TPgSQLConnection& AcquireFetchConnection();
  void ReleaseFetchConnection();
  // Null until the first AcquireFetchConnection.
  TPgSQLConnection* FetchConnection() const { return fetchConnection_.get(); }
  TPgSQLConnection& GetTypeConnection();

  // A copy whose texts are decoded from UTF-8 under UseUnicode.
  std::unique_ptr<EPgError> CreatePgError(const EPgError& error) const;
  // Error processing (the component's handler, failover), then the copy raised, or a silent
  // EAbort when the handler cleared `fail`.
  [[noreturn]] void RaisePgError(const EPgError& error, TComponent* component);
  // Asks the server to cancel what runs on this connection; callable from another thread.
  void CancelExecution();
  // The listener of this connection's alerters: made on the first request and kept.
  TPgSQLNotificationsHandler& GetNotificationsHandler();

  const AnsiString& Database() const { return database_; }
  Integer Port() const { return port_; }
  bool UseUnicode() const { return settings_.UseUnicode; }
  const AnsiString& Charset() const { return charset_; }
  const AnsiString& Schema() const { return schema_; }

  TPgSQLNoticeEvent OnNotice;
  TPgSQLConnectionNotificationEvent OnNotification;

 protected:
  void PrepareReturnToPool() override;
  // A new protocol object of the version; tests hand in their own.
  virtual std::unique_ptr<TPgSQLProtocol> CreateProtocol(TProtocolVersion version);

 private:
  void SetClientEncoding();
  // The first value "show <name>" answers, lower case; empty without a row.
  AnsiString ShowSetting(const AnsiString& name);
  void CheckConnected() const;
  void NoticeHook(TPgErrors& notices);
  void NotificationHook(const AnsiString& name, Integer pid, const AnsiString& payload);
  // Follows a client_encoding the server reports in the middle of a session where the connection
  // reads it, and raises a fatal error where it does not.
  void ParameterStatusHook(const AnsiString& name, const AnsiString& value);
  bool ReadsEncoding(const AnsiString& encoding) const;
  AnsiString DecodeText(const AnsiString& text) const;
  void RefreshVersion();

  friend class TPgRequestTimeout;
  // The time-out on the socket: the connection time-out between requests.
  void SetSocketTimeout(Integer seconds);

  AnsiString database_;
  Integer port_ = 0;
  TProtocolVersion protocolVersion_ = pv30;
  Integer connectionTimeout_ = 15;
  Integer socketTimeout_ = 15;
  bool connecting_ = false;
  AnsiString applicationName_;
  TSSLMode sslMode_ = TSSLMode::smDisable;
  AnsiString sslCACert_;
  AnsiString sslCert_;
  AnsiString sslKey_;
  AnsiString sslCipherList_;
  AnsiString charset_;
  AnsiString schema_;
  AnsiString cachedSchema_;
  TPgConnectionSettings settings_;
  // The protocol in use: the own one, or one borrowed through AssignConnect (not owned).
  TPgSQLProtocol* protocol_ = nullptr;
  std::unique_ptr<TPgSQLProtocol> ownedProtocol_;
  std::unique_ptr<TPgSQLCommand> internalCommand_;
  std::unique_ptr<TPgSQLTypes> types_;
  std::unique_ptr<TPgSQLConnection> fetchConnection_;
  std::unique_ptr<TPgSQLConnection> typeConnection_;
  bool inTransaction_ = false;
  Cardinal transactionGeneration_ = 0;
  bool choosingEncoding_ = false;  // the connection's own SET client_encoding runs
  Integer fetchConnectionUsers_ = 0;
  std::unique_ptr<TPgSQLNotificationsHandler> notificationsHandler_;
};

// One request of a command under the command's time-out: a deadline for the request as a whole
// (every receive and send of its answer together; 0: no limit), and the time-out before it put
// back after it, so that a query's time-out ends with the query and the connection's own
// exchanges (Sync, Close, large objects) keep the connection time-out.
class TPgRequestTimeout {
 public:
  TPgRequestTimeout(TPgSQLConnection& connection, Integer seconds);
  ~TPgRequestTimeout();
  TPgRequestTimeout(const TPgRequestTimeout&) = delete;
  TPgRequestTimeout& operator=(const TPgRequestTimeout&) = delete;

 private:
  TPgSQLConnection& connection_;
  Integer previous_;
  bool ownDeadline_ = false;
};

}  // namespace tervane
