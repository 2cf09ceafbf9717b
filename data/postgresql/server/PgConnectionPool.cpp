/*
 * Pools PostgreSQL connections for the whole process. A pooled connect enters through the static
 * GetConnection, which finds or makes one shared manager under a lock and then asks it for a
 * connection outside that lock. The manager makes its pools through CreateConnectionPool, and a
 * pool opens a new session in CreateNewConnection by copying its parameter set into a
 * TPgSQLConnection before connecting. A connection option therefore has to be handled alike in
 * AssignTo, Equals, SetProp and CreateNewConnection.
 */
#include "data/postgresql/server/PgConnectionPool.h"

#include <mutex>

#include "data/memory/store/RecordStore.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {
// A function-local static is built on first use, thread-safely, so the lock exists even for a
// caller that runs during static initialisation. It guards the slot below, not the manager's own
// work.
std::mutex& PgPoolManagerLock() {
  static std::mutex lock;
  return lock;
}
// Shared: a lend under way keeps the manager it lends through, whatever FreeInstance does meanwhile.
std::shared_ptr<TPgConnectionPoolManager>& PgPoolManagerSlot() {
  // Null until the first GetConnection and again after FreeInstance. Whoever touches the slot must
  // hold PgPoolManagerLock.
  static std::shared_ptr<TPgConnectionPoolManager> manager;
  return manager;
}
}  // namespace

// TPgConnectionParameters

std::unique_ptr<TCRConnectionParameters> TPgConnectionParameters::CreateCopy() const {
  auto copy = std::make_unique<TPgConnectionParameters>();
  copy->Assign(this);
  return copy;
}

void TPgConnectionParameters::AssignTo(TPersistent* dest) const {
  TCRConnectionParameters::AssignTo(dest);
  // A destination of another class has already received the base fields at this point and gets
  // nothing more.
  auto* target = dynamic_cast<TPgConnectionParameters*>(dest);
  if (!target) return;
  target->Database = Database;
  target->Port = Port;
  target->ProtocolVersion = ProtocolVersion;
  target->ApplicationName = ApplicationName;
  target->Charset = Charset;
  target->UseUnicode = UseUnicode;
  target->Schema = Schema;
  target->ConnectionTimeout = ConnectionTimeout;
  target->SSLMode = SSLMode;
  target->SSLCACert = SSLCACert;
  target->SSLCert = SSLCert;
  target->SSLKey = SSLKey;
  target->SSLCipherList = SSLCipherList;
}

void TPgConnectionParameters::ConnectionInfo(AnsiString& text) const {
  TCRConnectionParameters::ConnectionInfo(text);
  // Port 5432 and database "db" append "Port=5432\rDatabase=db\r"; the carriage return ends each
  // entry.
  text += Format("Port=%d\rDatabase=%s\r", {Port, Database});
}

bool TPgConnectionParameters::Equals(const TCRConnectionParameters* other) const {
  if (!TCRConnectionParameters::Equals(other)) return false;
  const auto* pg = dynamic_cast<const TPgConnectionParameters*>(other);
  if (!pg) return true;
  // SSLMode is part of this test, so at the final return both sets have the same mode and looking
  // at this set's mode alone is enough.
  if (!(SameText(Database, pg->Database) && SameText(Charset, pg->Charset) && Port == pg->Port &&
        ProtocolVersion == pg->ProtocolVersion && UseUnicode == pg->UseUnicode &&
        ConnectionTimeout == pg->ConnectionTimeout && SSLMode == pg->SSLMode &&
        AnsiSameText(Schema, pg->Schema) && AnsiSameText(ApplicationName, pg->ApplicationName)))
    return false;
  // Without TLS the certificate settings are never used.
  return SSLMode == TSSLMode::smDisable || (SSLCACert == pg->SSLCACert && SSLCert == pg->SSLCert &&
                                            SSLKey == pg->SSLKey && SSLCipherList == pg->SSLCipherList);
}

bool TPgConnectionParameters::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prDatabase:
      Database = value.AsString();
      return true;
    case prPort:
      Port = value.AsInteger();
      return true;
    case prProtocolVersion:
      // Enumerations travel through variants as their integer values, the same form in which
      // CreateNewConnection hands them to the connection.
      ProtocolVersion = static_cast<TProtocolVersion>(value.AsInteger());
      return true;
    case prApplicationName:
      ApplicationName = value.AsString();
      return true;
    case prCharset:
      Charset = value.AsString();
      return true;
    case prUseUnicode:
      UseUnicode = value.AsBoolean();
      return true;
    case prSchema:
      Schema = value.AsString();
      return true;
    case prConnectionTimeout:
      ConnectionTimeout = value.AsInteger();
      return true;
    case prSSLMode:
      SSLMode = static_cast<TSSLMode>(value.AsInteger());
      return true;
    case prSSLCACert:
      SSLCACert = value.AsString();
      return true;
    case prSSLCert:
      SSLCert = value.AsString();
      return true;
    case prSSLKey:
      SSLKey = value.AsString();
      return true;
    case prSSLCipherList:
      SSLCipherList = value.AsString();
      return true;
    default:
      return TCRConnectionParameters::SetProp(id, value);
  }
}

// TPgLocalConnectionPool

std::unique_ptr<TPgSQLConnection> TPgLocalConnectionPool::CreatePgConnection() {
  return std::make_unique<TPgSQLConnection>();
}

std::unique_ptr<TCRConnection> TPgLocalConnectionPool::CreateNewConnection(const TConnectionErrorProc& onError) {
  StartWait();
  // Bound to the scope so that a throw from any step below, Connect included, still ends the wait
  // begun above.
  TScopeExit stopWait([] { StopWait(); });
  // A parameter set of another class connects with the PostgreSQL defaults.
  TPgConnectionParameters defaults;
  // The cast decides only where the PostgreSQL options come from. Server, user name, password and
  // IO handler are read through the base reference, so they are honoured for a parameter set of
  // any class.
  const auto* pg = dynamic_cast<const TPgConnectionParameters*>(&ConnectionParameters());
  const TPgConnectionParameters& parameters = pg ? *pg : defaults;
  const TCRConnectionParameters& base = ConnectionParameters();

  // Owned from here on: a failing step frees it on the way out.
  std::unique_ptr<TPgSQLConnection> connection = CreatePgConnection();
  // The options, handlers and credentials all go in before Connect, which opens the session with
  // them; a setting added after that call would miss the connect.
  connection->SetProp(prDatabase, parameters.Database);
  connection->SetProp(prPort, parameters.Port);
  connection->SetProp(prProtocolVersion, static_cast<Integer>(parameters.ProtocolVersion));
  connection->SetProp(prCharset, parameters.Charset);
  connection->SetProp(prUseUnicode, parameters.UseUnicode);
  connection->SetProp(prSchema, parameters.Schema);
  connection->SetProp(prConnectionTimeout, parameters.ConnectionTimeout);
  connection->SetProp(prApplicationName, parameters.ApplicationName);
  connection->SetProp(prSSLMode, static_cast<Integer>(parameters.SSLMode));
  connection->SetProp(prSSLCACert, parameters.SSLCACert);
  connection->SetProp(prSSLCert, parameters.SSLCert);
  connection->SetProp(prSSLKey, parameters.SSLKey);
  connection->SetProp(prSSLCipherList, parameters.SSLCipherList);
  connection->SetIOHandler(base.IOHandler);
  connection->OnError = onError;
  connection->SetUsername(base.Username);
  connection->SetPassword(base.Password);
  connection->SetServer(base.Server);
  connection->Connect("");
  return connection;
}

// TPgConnectionPoolManager

std::unique_ptr<TCRConnection> TPgConnectionPoolManager::GetConnection(const TCRConnectionParameters& parameters,
                                                                       const TDASQLMonitorClass& monitorClass) {
  // Declared outside the locked block so that this share lasts until InternalGetConnection
  // returns. Connecting can wait on the network, and doing it under the lock would hold up every
  // other pooled connect.
  std::shared_ptr<TPgConnectionPoolManager> manager;
  {
    std::lock_guard guard(PgPoolManagerLock());
    auto& slot = PgPoolManagerSlot();
    if (!slot) {
      slot = std::make_shared<TPgConnectionPoolManager>();
      // Runs only for the connect that makes the manager; a monitor class passed by a later
      // connect has no effect while that manager stays in the slot.
      slot->SetSQLMonitorClass(monitorClass);
    }
    manager = slot;
  }
  return manager->InternalGetConnection(parameters);
}

TPgConnectionPoolManager* TPgConnectionPoolManager::Instance() {
  std::lock_guard guard(PgPoolManagerLock());
  // The raw pointer holds no share of the manager, so it must not be used past FreeInstance.
  return PgPoolManagerSlot().get();
}

void TPgConnectionPoolManager::FreeInstance() {
  // Takes the slot's share out of the locked block. If it is the last one, the manager is
  // destroyed after the lock is released; destroying it under the lock would deadlock should
  // anything on that path ask for the manager again, as std::mutex is not recursive.
  std::shared_ptr<TPgConnectionPoolManager> manager;
  {
    std::lock_guard guard(PgPoolManagerLock());
    // The move leaves the slot null, so a later GetConnection starts a fresh manager.
    manager = std::move(PgPoolManagerSlot());
  }
}

std::unique_ptr<TCRConnectionPool> TPgConnectionPoolManager::CreateConnectionPool(
    const TCRConnectionParameters& parameters) {
  return std::make_unique<TPgLocalConnectionPool>(this, parameters);
}

}  // namespace tervane
