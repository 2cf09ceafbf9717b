/*
 * Supplies pooled test connections through one manager for the whole process. GetConnection
 * creates the manager on demand and hands it the request, the manager builds pools through
 * CreateConnectionPool, and a pool makes its connections in CreateNewConnection. One lock guards
 * the manager's creation and release.
 */
#include "data/access/tests/provider/TestConnectionPool.h"

#include <mutex>

#include "data/access/tests/provider/TestConnection.h"

namespace tervane::testing {

namespace {
std::mutex& TestManagerLock() {
  static std::mutex lock;
  return lock;
}
std::unique_ptr<TTestConnectionPoolManager>& TestManagerSlot() {
  static std::unique_ptr<TTestConnectionPoolManager> manager;
  return manager;
}
}  // namespace

std::unique_ptr<TCRConnectionParameters> TTestConnectionParameters::CreateCopy() const {
  auto copy = std::make_unique<TTestConnectionParameters>();
  copy->Assign(this);
  return copy;
}

bool TTestConnectionParameters::SetProp(TPropId id, const Variant& value) {
  Log.Record("SetProp", {id, value});
  return true;
}

std::unique_ptr<TCRConnection> TTestConnectionPool::CreateNewConnection(const TConnectionErrorProc& onError) {
  const TCRConnectionParameters& parameters = ConnectionParameters();
  auto connection = std::make_unique<TTestConnection>();
  connection->SetServer(parameters.Server);
  connection->SetUsername(parameters.Username);
  connection->SetPassword(parameters.Password);
  connection->SetIOHandler(parameters.IOHandler);
  // Set before Connect, so a refused connect already reaches the handler.
  connection->OnError = onError;
  connection->Connect("");
  // Counts only successful connects; when Connect throws, the new connection is freed and this
  // line isn't reached.
  ++created_;
  return connection;
}

std::unique_ptr<TCRConnection> TTestConnectionPoolManager::GetConnection(const TCRConnectionParameters& parameters,
                                                                         const TDASQLMonitorClass& monitorClass) {
  TTestConnectionPoolManager* manager;
  {
    std::lock_guard guard(TestManagerLock());
    auto& slot = TestManagerSlot();
    if (!slot) slot = std::make_unique<TTestConnectionPoolManager>();
    manager = slot.get();
  }
  // Runs outside the lock, so a slow request doesn't hold up others. The plain pointer is good
  // only until FreeInstance, which must not run while a request is under way.
  manager->SetSQLMonitorClass(monitorClass);
  return manager->InternalGetConnection(parameters);
}

void TTestConnectionPoolManager::FreeInstance() {
  std::lock_guard guard(TestManagerLock());
  // A later GetConnection builds a new manager.
  TestManagerSlot().reset();
}

std::unique_ptr<TCRConnectionPool> TTestConnectionPoolManager::CreateConnectionPool(
    const TCRConnectionParameters& parameters) {
  return std::make_unique<TTestConnectionPool>(this, parameters);
}

}  // namespace tervane::testing
