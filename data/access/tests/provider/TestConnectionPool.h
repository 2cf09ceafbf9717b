#pragma once
// The test provider's connection parameters and pool classes. The pool lends TTestConnection
// objects connected to the test server its parameters name; they stand on the server layer only,
// so the pool's tests link no component or universal code.

#include <atomic>
#include <memory>

#include "data/access/server/ConnectionPool.h"
#include "data/access/tests/provider/TestCallLog.h"

namespace tervane::testing {

// Connection parameters that record the options applied to them.
class TTestConnectionParameters : public TCRConnectionParameters {
  TERVANE_CLASS(TTestConnectionParameters, TCRConnectionParameters)

 public:
  std::unique_ptr<TCRConnectionParameters> CreateCopy() const override;
  // Records every id; accepts them all.
  bool SetProp(TPropId id, const Variant& value) override;

  TTestCallLog Log;
};

// Creates and connects a TTestConnection for each taker that finds no waiting connection. A
// refused connect (TTestServer::RefuseConnects) fails the creation.
class TTestConnectionPool : public TCRLocalConnectionPool {
  TERVANE_CLASS(TTestConnectionPool, TCRLocalConnectionPool)

 public:
  using TCRLocalConnectionPool::TCRLocalConnectionPool;
  Integer CreatedCount() const { return created_.load(); }

 protected:
  std::unique_ptr<TCRConnection> CreateNewConnection(const TConnectionErrorProc& onError) override;

 private:
  std::atomic<Integer> created_{0};
};

class TTestConnectionPoolManager : public TCRConnectionPoolManager {
  TERVANE_CLASS(TTestConnectionPoolManager, TCRConnectionPoolManager)

 public:
  using TCRConnectionPoolManager::TCRConnectionPoolManager;
  // Cut loose from its pools before any of it goes: a connection returned meanwhile finds no
  // manager half destroyed.
  ~TTestConnectionPoolManager() override { DetachPools(); }

  // The process's manager of the test provider, made on first request.
  static std::unique_ptr<TCRConnection> GetConnection(const TCRConnectionParameters& parameters,
                                                      const TDASQLMonitorClass& monitorClass);
  // Frees the process's manager (UnRegisterTestProvider does).
  static void FreeInstance();

 protected:
  std::unique_ptr<TCRConnectionPool> CreateConnectionPool(const TCRConnectionParameters& parameters) override;
};

}  // namespace tervane::testing
