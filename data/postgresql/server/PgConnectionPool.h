#pragma once
// The pool classes of the PostgreSQL provider: a parameter set that carries the PostgreSQL
// connection options as well, a local pool that creates and connects TPgSQLConnection objects and
// the process-wide pool manager that a pooled connect goes through.

#include <memory>

#include "data/access/server/ConnectionPool.h"
#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/server/PgSQLConnection.h"

namespace tervane {

class TPgConnectionParameters : public TCRConnectionParameters {
  TERVANE_CLASS(TPgConnectionParameters, TCRConnectionParameters)

 public:
  std::unique_ptr<TCRConnectionParameters> CreateCopy() const override;
  // The base text, then "Port=%d\rDatabase=%s\r".
  void ConnectionInfo(AnsiString& text) const override;
  // The base comparison and, against another PostgreSQL set, the options below; the SSL texts
  // count only when SSL is not disabled.
  bool Equals(const TCRConnectionParameters* other) const override;
  // The ids of the options below; any other goes to the base.
  bool SetProp(TPropId id, const Variant& value) override;

  AnsiString Database;
  Integer Port = 0;
  TProtocolVersion ProtocolVersion = pv30;
  AnsiString ApplicationName;
  AnsiString Charset;
  bool UseUnicode = false;
  AnsiString Schema;
  // Seconds.
  Integer ConnectionTimeout = 15;
  TSSLMode SSLMode = TSSLMode::smDisable;
  AnsiString SSLCACert;
  AnsiString SSLCert;
  AnsiString SSLKey;
  AnsiString SSLCipherList;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TPgLocalConnectionPool : public TCRLocalConnectionPool {
  TERVANE_CLASS(TPgLocalConnectionPool, TCRLocalConnectionPool)

 public:
  using TCRLocalConnectionPool::TCRLocalConnectionPool;

 protected:
  // A connected TPgSQLConnection; a failing step frees it and passes its exception on.
  std::unique_ptr<TCRConnection> CreateNewConnection(const TConnectionErrorProc& onError) override;
  // The connection before its options are set (tests hand in their own).
  virtual std::unique_ptr<TPgSQLConnection> CreatePgConnection();
};

class TPgConnectionPoolManager : public TCRConnectionPoolManager {
  TERVANE_CLASS(TPgConnectionPoolManager, TCRConnectionPoolManager)

 public:
  using TCRConnectionPoolManager::TCRConnectionPoolManager;
  // Cut loose from its pools before any of it goes: a connection returned meanwhile finds no
  // manager half destroyed.
  ~TPgConnectionPoolManager() override { DetachPools(); }

  // The process's manager, made by the first pooled connect with that connect's monitor class.
  static std::unique_ptr<TCRConnection> GetConnection(const TCRConnectionParameters& parameters,
                                                      const TDASQLMonitorClass& monitorClass);
  // The process's manager, or null before the first pooled connect.
  static TPgConnectionPoolManager* Instance();
  // Frees the process's manager with its pools and pooled connections (at unregistration).
  static void FreeInstance();

 protected:
  std::unique_ptr<TCRConnectionPool> CreateConnectionPool(const TCRConnectionParameters& parameters) override;
};

}  // namespace tervane
